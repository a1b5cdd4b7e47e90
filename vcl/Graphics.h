// Colours, fonts and (further down) the drawing surface and bitmaps of the framework layer.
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
