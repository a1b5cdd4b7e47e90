#include "Graphics.h"

#include "WinUtils.h"

COLORREF ColorToRGB(TColor Color)
{
    if (Color & clSystemColor)
        return GetSysColor(Color & 0xFF);
    return static_cast<COLORREF>(Color) & 0xFFFFFF;
}

int ScreenPixelsPerInch()
{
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

void TFont::Changed()
{
    HFONT Old = FHandle;
    FHandle = nullptr;
    if (OnChange)
        OnChange();
    if (Old)
        DeleteObject(Old);
}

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

int TFont::Size() const { return -MulDiv(FHeight, 72, ScreenPixelsPerInch()); }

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
