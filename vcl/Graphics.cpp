/*
 * Implements colour conversion, the logical font with its lazily made GDI font, the canvas drawing
 * calls and the 8-bit halftone bitmap with its BMP writer. Each canvas call first checks for a
 * device context. It then selects a pen, brush or font for that call only, through a scoped helper
 * that puts back what was selected before. The halftone colour table is built once from the
 * platform palette and used for each bitmap's DIB section and for the saved file's colour table. A
 * bitmap keeps its own memory context with its current DIB section selected, so the canvas draws
 * straight into the pixels that ScanLine and SaveToStream read.
 */
#include "Graphics.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Dib.h"
#include "WinUtils.h"

COLORREF ColorToRGB(TColor Color)
{
    // A system colour keeps its COLOR_ index in the low byte: clBtnFace is 0x80000000 |
    // COLOR_BTNFACE, so masking with 0xFF hands COLOR_BTNFACE to GetSysColor. Any other value
    // keeps only its low 24 bits.
    if (Color & clSystemColor)
        return GetSysColor(Color & 0xFF);
    return static_cast<COLORREF>(Color) & 0xFFFFFF;
}

int ScreenPixelsPerInch()
{
    // Falls back to 96 when no screen context can be had or it reports a value that is not
    // positive.
    HDC DC = GetDC(nullptr);
    const int Result = DC ? GetDeviceCaps(DC, LOGPIXELSY) : 96;
    if (DC)
        ReleaseDC(nullptr, DC);
    return Result > 0 ? Result : 96;
}

// ---- TFont -------------------------------------------------------------------------

TFont::~TFont()
{
    if (FHandle)
        DeleteObject(FHandle);
}

// The handle is cleared before OnChange, so a handler that calls Handle gets a new GDI font with
// the new properties. The old font is deleted only after OnChange returns.
void TFont::Changed()
{
    HFONT Old = FHandle;
    FHandle = nullptr;
    if (OnChange)
        OnChange();
    if (Old)
        DeleteObject(Old);
}

// Self-assignment returns at once; otherwise all five properties are copied and Changed runs once,
// even if nothing differed.
void TFont::Assign(const TFont& Source)
{
    if (&Source == this)
        return;
    FName = Source.FName;
    FHeight = Source.FHeight;
    FCharset = Source.FCharset;
    FColor = Source.FColor;
    FStyle = Source.FStyle;
    Changed();
}

void TFont::SetName(const std::wstring& Value)
{
    if (Value != FName) {
        FName = Value;
        Changed();
    }
}

void TFont::SetHeight(int Value)
{
    if (Value != FHeight) {
        FHeight = Value;
        Changed();
    }
}

// Converts the pixel height back to points, negated: at 96 pixels per inch, FHeight -11 gives
// -MulDiv(-11, 72, 96) = -(-8) = 8, since MulDiv rounds -8.25 to -8.
int TFont::Size() const { return -MulDiv(FHeight, 72, ScreenPixelsPerInch()); }

// SetSize(8) at 96 pixels per inch: MulDiv(8, 96, 72) rounds 10.67 to 11, stored as -11, a
// character height.
void TFont::SetSize(int Value) { SetHeight(-MulDiv(Value, ScreenPixelsPerInch(), 72)); }

void TFont::SetCharset(BYTE Value)
{
    if (Value != FCharset) {
        FCharset = Value;
        Changed();
    }
}

void TFont::SetColor(TColor Value)
{
    if (Value != FColor) {
        FColor = Value;
        Changed();
    }
}

void TFont::SetStyle(TFontStyles Value)
{
    if (!(Value == FStyle)) {
        FStyle = Value;
        Changed();
    }
}

// The GDI font is built only when none is cached; lstrcpynW cuts the face name to LF_FACESIZE - 1
// characters. On failure FHandle stays null, so the next call tries again.
HFONT TFont::Handle()
{
    if (!FHandle) {
        LOGFONTW Log = {};
        Log.lfHeight = FHeight;
        Log.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
        Log.lfItalic = FStyle.Contains(fsItalic);
        Log.lfUnderline = FStyle.Contains(fsUnderline);
        Log.lfStrikeOut = FStyle.Contains(fsStrikeOut);
        Log.lfCharSet = FCharset;
        Log.lfOutPrecision = OUT_DEFAULT_PRECIS;
        Log.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        Log.lfQuality = DEFAULT_QUALITY;
        Log.lfPitchAndFamily = DEFAULT_PITCH;
        lstrcpynW(Log.lfFaceName, FName.c_str(), LF_FACESIZE);
        FHandle = CreateFontIndirectW(&Log);
        if (!FHandle)
            RaiseLastOSError("CreateFontIndirect");
    }
    return FHandle;
}

// ---- TCanvas -----------------------------------------------------------------------

namespace {

// Selects a GDI object into a context for one scope and deletes the object it made.
class TSelected {
public:
    // The object selected before is remembered so the destructor can put it back; a GDI object
    // must be out of the context before DeleteObject frees it.
    TSelected(HDC DC, HGDIOBJ Object, bool Owned) : FDC(DC), FObject(Object), FOwned(Owned)
    {
        FOld = SelectObject(DC, Object);
    }
    ~TSelected()
    {
        SelectObject(FDC, FOld);
        if (FOwned)
            DeleteObject(FObject);
    }
    TSelected(const TSelected&) = delete;
    TSelected& operator=(const TSelected&) = delete;

private:
    HDC FDC;
    HGDIOBJ FObject;
    HGDIOBJ FOld;
    bool FOwned;
};

// A clear brush is the stock null brush, which is not to be deleted, so callers pass Owned false
// for it.
HGDIOBJ MakeBrush(const TBrush& Brush)
{
    return Brush.Style == bsClear ? GetStockObject(NULL_BRUSH) : CreateSolidBrush(ColorToRGB(Brush.Color));
}

}  // namespace

// Raises EInvalidGraphic naming the operation rather than handing a null context to GDI.
void TCanvas::RequireHandle(const char* Operation) const
{
    if (!FHandle)
        throw EInvalidGraphic(std::string("Canvas does not allow drawing: ") + Operation + " without a device context");
}

// A clear brush fills nothing. Otherwise a solid brush is made for this call alone and deleted
// afterwards; the pen plays no part.
void TCanvas::FillRect(const RECT& Rect)
{
    RequireHandle("FillRect");
    if (Brush.Style == bsClear)
        return;
    HBRUSH B = CreateSolidBrush(ColorToRGB(Brush.Color));
    ::FillRect(FHandle, &Rect, B);
    DeleteObject(B);
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2)
{
    RequireHandle("Rectangle");
    TSelected P(FHandle, CreatePen(PS_SOLID, Pen.Width, ColorToRGB(Pen.Color)), true);
    // Destructors run in reverse order, so the brush is deselected before the pen, each restoring
    // what was there before.
    TSelected B(FHandle, MakeBrush(Brush), Brush.Style != bsClear);
    ::Rectangle(FHandle, X1, Y1, X2, Y2);
}

void TCanvas::MoveTo(int X, int Y)
{
    RequireHandle("MoveTo");
    MoveToEx(FHandle, X, Y, nullptr);
}

void TCanvas::LineTo(int X, int Y)
{
    // Draws from the current position left by MoveTo or a previous LineTo, and GDI then moves that
    // position to (X, Y).
    RequireHandle("LineTo");
    TSelected P(FHandle, CreatePen(PS_SOLID, Pen.Width, ColorToRGB(Pen.Color)), true);
    ::LineTo(FHandle, X, Y);
}

void TCanvas::TextOut(int X, int Y, const std::wstring& Text)
{
    RequireHandle("TextOut");
    // The font is not owned, so it stays cached in Font. Background mode and text colour are not
    // GDI objects, so they are saved and restored by hand.
    TSelected F(FHandle, Font.Handle(), false);
    const int OldMode = SetBkMode(FHandle, TRANSPARENT);
    const COLORREF OldColor = SetTextColor(FHandle, ColorToRGB(Font.Color()));
    TextOutW(FHandle, X, Y, Text.c_str(), static_cast<int>(Text.size()));
    SetTextColor(FHandle, OldColor);
    SetBkMode(FHandle, OldMode);
}

COLORREF TCanvas::Pixel(int X, int Y) const
{
    RequireHandle("Pixel");
    // GetPixel's value as is, CLR_INVALID for a point outside the clipping region.
    return GetPixel(FHandle, X, Y);
}

// ---- Halftone colour table ---------------------------------------------------------

const RGBQUAD* HalftoneColorTable()
{
    // Built once, on the first call. If the initialiser throws, the static stays uninitialised and
    // the next call tries again.
    static const std::vector<RGBQUAD> Table = [] {
        HDC Screen = GetDC(nullptr);
        HPALETTE Palette = Screen ? CreateHalftonePalette(Screen) : nullptr;
        if (Screen)
            ReleaseDC(nullptr, Screen);
        if (!Palette)
            RaiseLastOSError("CreateHalftonePalette");
        PALETTEENTRY Entries[256] = {};
        const UINT N = GetPaletteEntries(Palette, 0, 256, Entries);
        DeleteObject(Palette);
        if (N != 256)
            throw EInvalidGraphic("The halftone palette has " + std::to_string(N) + " entries, not 256");
        std::vector<RGBQUAD> Result(256);
        // PALETTEENTRY is red, green, blue, while RGBQUAD is blue, green, red, reserved, hence the
        // reordering.
        for (int I = 0; I < 256; ++I)
            Result[I] = {Entries[I].peBlue, Entries[I].peGreen, Entries[I].peRed, 0};
        return Result;
    }();
    return Table.data();
}

// ---- TBitmap -----------------------------------------------------------------------

TBitmap::TBitmap()
{
    // A memory context compatible with the screen; the canvas draws into whatever bitmap SetSize
    // has selected into it.
    FDC = CreateCompatibleDC(nullptr);
    if (!FDC)
        RaiseLastOSError("CreateCompatibleDC for a bitmap");
    FCanvas.SetHandle(FDC);
}

TBitmap::~TBitmap()
{
    // Deselects the DIB section first so DeleteObject can free it, then deletes the context.
    if (FOldBitmap)
        SelectObject(FDC, FOldBitmap);
    if (FBitmap)
        DeleteObject(FBitmap);
    DeleteDC(FDC);
}

void TBitmap::SetPixelFormat(TPixelFormat Value)
{
    // pf8bit is the only format, so it changes nothing, and any other value raises.
    if (Value != pf8bit)
        throw EInvalidGraphic("Bitmap pixel format " + std::to_string(static_cast<int>(Value)) +
                              " is not supported: only pf8bit");
}

void TBitmap::SetSize(int AWidth, int AHeight)
{
    // The same size returns before the negative check. The new section is made and filled before
    // the old one is released, so a failure to allocate leaves the bitmap as it was. A zero width
    // or height makes no section: the bitmap becomes empty with FBits null.
    if (AWidth == FWidth && AHeight == FHeight)
        return;
    if (AWidth < 0 || AHeight < 0)
        throw EInvalidGraphic("Invalid bitmap size " + std::to_string(AWidth) + " x " + std::to_string(AHeight));

    HBITMAP NewBitmap = nullptr;
    uint8_t* NewBits = nullptr;
    // RowStride still reflects the old width here, so the new stride is computed from AWidth:
    // width 5 gives (5 + 3) & ~3 = 8.
    const int NewStride = (AWidth + 3) & ~3;
    if (AWidth > 0 && AHeight > 0) {
        // Bottom-up, as the file stores it.
        dib::Indexed Info(AWidth, AHeight, HalftoneColorTable(), 256, true);
        void* Bits = nullptr;
        NewBitmap = CreateDIBSection(FDC, Info.Info(), DIB_RGB_COLORS, &Bits, nullptr, 0);
        if (!NewBitmap || !Bits)
            throw EInvalidGraphic("Cannot create a bitmap of " + std::to_string(AWidth) + " x " +
                                  std::to_string(AHeight) + " pixels: out of resources");
        NewBits = static_cast<uint8_t*>(Bits);
        // White, the old picture in the top-left corner; row filler stays zero.
        GdiFlush();
        // The copy is clamped to the overlap. Growing 3x2 to 5x3 copies 3 bytes into each of the
        // top 2 rows after they are set to 255. With an empty old bitmap both limits are 0 and
        // FBits is never read.
        const int KeepW = std::min(AWidth, FWidth), KeepH = std::min(AHeight, FHeight);
        for (int Y = 0; Y < AHeight; ++Y) {
            // Y counts from the top; in the bottom-up layout, top row Y is stored at buffer row
            // AHeight - 1 - Y.
            uint8_t* Row = NewBits + static_cast<size_t>(AHeight - 1 - Y) * NewStride;
            std::memset(Row, 255, static_cast<size_t>(AWidth));
            if (Y < KeepH)
                std::memcpy(Row, FBits + static_cast<size_t>(FHeight - 1 - Y) * RowStride(), static_cast<size_t>(KeepW));
        }
    }
    // Putting the original bitmap back deselects the old section so it can be deleted.
    if (FOldBitmap) {
        SelectObject(FDC, FOldBitmap);
        FOldBitmap = nullptr;
    }
    if (FBitmap)
        DeleteObject(FBitmap);
    FBitmap = NewBitmap;
    FBits = NewBits;
    FWidth = AWidth;
    FHeight = AHeight;
    if (FBitmap)
        FOldBitmap = SelectObject(FDC, FBitmap);
}

uint8_t* TBitmap::ScanLine(int Row)
{
    // An empty bitmap has height 0, so any row raises. The flush makes canvas drawing reach memory
    // before the caller reads or writes. Row 0 maps to the last stored row because the section is
    // bottom-up.
    if (Row < 0 || Row >= FHeight)
        throw EInvalidGraphic("Scan line index " + std::to_string(Row) + " out of range 0.." +
                              std::to_string(FHeight - 1));
    GdiFlush();
    return FBits + static_cast<size_t>(FHeight - 1 - Row) * RowStride();
}

void TBitmap::SaveToStream(TStream& Stream)
{
    if (Empty())
        return;
    GdiFlush();
    // Pixels start at 14 + 40 + 1024 = 1078. For a 5x3 bitmap the stride is 8, the image 24 bytes
    // and the file size 1102. Put16 and Put32 write little-endian, and unwritten fields (reserved
    // words, resolution, important colours) stay zero.
    const uint32_t Stride = static_cast<uint32_t>(RowStride());
    const uint32_t ImageSize = Stride * static_cast<uint32_t>(FHeight);
    constexpr uint32_t Offset = 14 + 40 + 256 * 4;
    uint8_t Header[Offset] = {};
    auto Put16 = [&](int At, uint32_t V) {
        Header[At] = static_cast<uint8_t>(V);
        Header[At + 1] = static_cast<uint8_t>(V >> 8);
    };
    auto Put32 = [&](int At, uint32_t V) {
        Put16(At, V & 0xFFFF);
        Put16(At + 2, V >> 16);
    };
    Header[0] = 'B';
    Header[1] = 'M';
    Put32(2, Offset + ImageSize);  // file size
    Put32(10, Offset);             // pixels start
    Put32(14, 40);
    Put32(18, static_cast<uint32_t>(FWidth));
    Put32(22, static_cast<uint32_t>(FHeight));
    Put16(26, 1);  // planes
    Put16(28, 8);  // bits per pixel
    Put32(30, BI_RGB);
    Put32(34, ImageSize);
    Put32(46, 256);  // colours used
    std::memcpy(Header + 54, HalftoneColorTable(), 1024);
    Stream.WriteBuffer(Header, Offset);

    // Only Width bytes per row come from the section into a zeroed buffer, so the written row
    // filler is zero whatever the section holds there.
    std::vector<uint8_t> Row(Stride, 0);
    for (int Y = 0; Y < FHeight; ++Y) {  // FBits holds the bottom row first already
        std::memcpy(Row.data(), FBits + static_cast<size_t>(Y) * Stride, static_cast<size_t>(FWidth));
        Stream.WriteBuffer(Row.data(), static_cast<int32_t>(Stride));
    }
}
