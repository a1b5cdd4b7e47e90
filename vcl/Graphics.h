// Colours, fonts, brushes and pens, the drawing surface (TCanvas) and the 8-bit halftone bitmap
// (TBitmap) of the framework layer.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "Classes.h"

// A colour: 0x00BBGGRR, or a system colour 0x80000000 | COLOR_xxx.
using TColor = int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clSystemColor = static_cast<TColor>(0x80000000);
constexpr TColor clInactiveCaption = clSystemColor | COLOR_INACTIVECAPTION;
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
constexpr TColor clInactiveCaptionText = clSystemColor | COLOR_INACTIVECAPTIONTEXT;
constexpr TColor clNone = 0x1FFFFFFF;

// The RGB value of a colour, system colours looked up.
COLORREF ColorToRGB(TColor Color);

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

class TFontStyles {
public:
    TFontStyles() = default;
    TFontStyles(std::initializer_list<TFontStyle> Items)
    {
        for (TFontStyle S : Items)
            FBits |= Bit(S);
    }
    bool Contains(TFontStyle S) const { return (FBits & Bit(S)) != 0; }
    bool operator==(const TFontStyles&) const = default;

private:
    static uint8_t Bit(TFontStyle S) { return static_cast<uint8_t>(1u << S); }
    uint8_t FBits = 0;
};

// A logical font. The GDI font is made on first use of Handle and made again after a change;
// OnChange runs after each change, and the old GDI font is deleted after OnChange.
class TFont {
public:
    TFont() = default;
    ~TFont();
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    void Assign(const TFont& Source);  // every property; one OnChange

    const std::wstring& Name() const { return FName; }
    void SetName(const std::wstring& Value);
    // Height in pixels: negative for the character height, positive for the cell height.
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    // Size in points at the screen's pixels per inch.
    int Size() const;
    void SetSize(int Value);
    BYTE Charset() const { return FCharset; }
    void SetCharset(BYTE Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);

    HFONT Handle();

    std::function<void()> OnChange;

private:
    void Changed();

    std::wstring FName = L"Tahoma";
    int FHeight = -11;  // 8 points at 96 pixels per inch
    BYTE FCharset = DEFAULT_CHARSET;
    TColor FColor = clWindowText;
    TFontStyles FStyle;
    HFONT FHandle = nullptr;
};

// Pixels per inch of the screen.
int ScreenPixelsPerInch();

class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

enum TBrushStyle { bsSolid, bsClear };

class TBrush {
public:
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

class TPen {
public:
    TColor Color = clBlack;
    int Width = 1;
};

// A drawing surface over a device context the canvas does not own. Each operation selects the
// canvas's brush, pen and font into the context for its own duration.
class TCanvas {
public:
    explicit TCanvas(HDC DC = nullptr) : FHandle(DC) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    HDC Handle() const { return FHandle; }
    void SetHandle(HDC DC) { FHandle = DC; }

    void FillRect(const RECT& Rect);  // with Brush
    void Rectangle(int X1, int Y1, int X2, int Y2);  // outline with Pen, inside with Brush
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);  // with Pen
    void TextOut(int X, int Y, const std::wstring& Text);  // with Font, transparent background
    COLORREF Pixel(int X, int Y) const;

    TBrush Brush;
    TPen Pen;
    TFont Font;

private:
    void RequireHandle(const char* Operation) const;

    HDC FHandle;
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// The platform's 256-colour halftone palette (CreateHalftonePalette) as a DIB colour table:
// entry 0 black, entry 255 white.
const RGBQUAD* HalftoneColorTable();

// An 8-bit bitmap with the halftone colour table, in a DIB section. A new or enlarged area
// is white (index 255). Drawing goes through Canvas; pixels can be read and written through
// ScanLine. An empty bitmap (no width or no height) has no pixels and a canvas that draws
// nothing.
class TBitmap : public TPersistent {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    TPixelFormat PixelFormat() const { return pf8bit; }
    // Only pf8bit is made; any other format raises EInvalidGraphic.
    void SetPixelFormat(TPixelFormat Value);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetWidth(int Value) { SetSize(Value, FHeight); }
    void SetHeight(int Value) { SetSize(FWidth, Value); }
    // The picture keeps its top-left part; new area is white.
    void SetSize(int AWidth, int AHeight);
    bool Empty() const { return FWidth == 0 || FHeight == 0; }

    TCanvas& Canvas() { return FCanvas; }
    HBITMAP Handle() const { return FBitmap; }
    // Row Row (0 = top) of Width index bytes; GDI drawing is flushed first.
    uint8_t* ScanLine(int Row);
    // Bytes per stored row: Width rounded up to a multiple of 4.
    int RowStride() const { return (FWidth + 3) & ~3; }

    // The BMP file image: 14-byte file header, 40-byte info header (8 bits, colours used 256),
    // the 1024-byte colour table, then the rows bottom row first, each filled with zero bytes
    // to a multiple of 4. An empty bitmap writes nothing.
    void SaveToStream(TStream& Stream);

private:
    HDC FDC = nullptr;
    HBITMAP FBitmap = nullptr;
    HGDIOBJ FOldBitmap = nullptr;
    uint8_t* FBits = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    TCanvas FCanvas;
};
