// Painting a control window into an 8-bit halftone bitmap as a host does: a DIB section whose
// colour table is the halftone palette, all white, painted by WM_ERASEBKGND then WM_PAINT with
// its device context in WParam.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Dib.h"

namespace olehost {

struct Capture8 {
    int W = 0, H = 0;
    std::vector<RGBQUAD> Table;
    std::vector<uint8_t> Pixels;  // top row first, W bytes a row

    uint8_t Index(int X, int Y) const { return Pixels[size_t(Y) * size_t(W) + size_t(X)]; }
    uint32_t Rgb(int X, int Y) const
    {
        const RGBQUAD Q = Table[Index(X, Y)];
        return uint32_t(Q.rgbRed) << 16 | uint32_t(Q.rgbGreen) << 8 | Q.rgbBlue;
    }
    // Pixels in the rectangle whose colour is not white.
    int Inked(int X0, int Y0, int X1, int Y1) const
    {
        int N = 0;
        for (int Y = Y0; Y < Y1; ++Y)
            for (int X = X0; X < X1; ++X)
                N += Rgb(X, Y) != 0xFFFFFF;
        return N;
    }
    int Exactly(int X0, int Y0, int X1, int Y1, uint32_t Colour) const
    {
        int N = 0;
        for (int Y = Y0; Y < Y1; ++Y)
            for (int X = X0; X < X1; ++X)
                N += Rgb(X, Y) == Colour;
        return N;
    }
    std::vector<uint8_t> Region(int X0, int Y0, int X1, int Y1) const
    {
        std::vector<uint8_t> Out;
        for (int Y = Y0; Y < Y1; ++Y)
            for (int X = X0; X < X1; ++X)
                Out.push_back(Index(X, Y));
        return Out;
    }
};

// The halftone palette as a colour table of 256 entries.
inline std::vector<RGBQUAD> HalftoneTable()
{
    HDC Screen = GetDC(nullptr);
    HPALETTE Pal = CreateHalftonePalette(Screen);
    ReleaseDC(nullptr, Screen);
    PALETTEENTRY E[256] = {};
    const UINT N = GetPaletteEntries(Pal, 0, 256, E);
    DeleteObject(Pal);
    std::vector<RGBQUAD> T(256);
    for (UINT I = 0; I < 256 && I < N; ++I)
        T[I] = RGBQUAD{E[I].peBlue, E[I].peGreen, E[I].peRed, 0};
    return T;
}

// Paints Control into a fresh W x H bitmap at (0, 0).
inline Capture8 PaintTo8Bit(HWND Control, int W, int H)
{
    Capture8 C;
    C.W = W;
    C.H = H;
    C.Table = HalftoneTable();
    dib::Indexed Bi(W, H, C.Table.data(), 256, true);  // bottom-up, as a framework bitmap
    void* Bits = nullptr;
    HDC Dc = CreateCompatibleDC(nullptr);
    HBITMAP Bmp = CreateDIBSection(Dc, Bi.Info(), DIB_RGB_COLORS, &Bits, nullptr, 0);
    const int Stride = (W + 3) & ~3;
    // White: find it in the table (entry 255 in the halftone palette).
    uint8_t White = 255;
    for (int I = 0; I < 256; ++I)
        if (C.Table[size_t(I)].rgbRed == 255 && C.Table[size_t(I)].rgbGreen == 255 && C.Table[size_t(I)].rgbBlue == 255)
            White = uint8_t(I);
    std::fill_n(static_cast<uint8_t*>(Bits), size_t(Stride) * size_t(H), White);
    HGDIOBJ Old = SelectObject(Dc, Bmp);
    SendMessageW(Control, WM_ERASEBKGND, reinterpret_cast<WPARAM>(Dc), 0);
    SendMessageW(Control, WM_PAINT, reinterpret_cast<WPARAM>(Dc), 0);
    GdiFlush();
    C.Pixels.resize(size_t(W) * size_t(H));
    for (int Y = 0; Y < H; ++Y) {
        const uint8_t* Row = static_cast<uint8_t*>(Bits) + size_t(H - 1 - Y) * size_t(Stride);
        std::copy_n(Row, W, C.Pixels.begin() + ptrdiff_t(size_t(Y) * size_t(W)));
    }
    SelectObject(Dc, Old);
    DeleteObject(Bmp);
    DeleteDC(Dc);
    return C;
}

// A DIB section of Bits bits a pixel (8: with Table as its colour table), W x H, bottom-up as a
// framework bitmap, filled with Fill, selected into a DC of its own.
struct Section {
    HDC Dc = nullptr;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ Old = nullptr;
    uint8_t* Bits = nullptr;
    int W = 0, H = 0, Stride = 0;

    Section(int Width, int Height, int BitCount, const std::vector<RGBQUAD>& Table, uint8_t Fill) : W(Width), H(Height)
    {
        dib::Indexed Bi(W, H, Table.data(), UINT(Table.size()), true);
        Bi.Header = dib::Header(W, H, WORD(BitCount), true);
        if (BitCount == 8)
            Bi.Header.biClrUsed = DWORD(Table.size());
        Dc = CreateCompatibleDC(nullptr);
        void* P = nullptr;
        Bitmap = CreateDIBSection(Dc, Bi.Info(), DIB_RGB_COLORS, &P, nullptr, 0);
        Bits = static_cast<uint8_t*>(P);
        Stride = (W * BitCount / 8 + 3) & ~3;
        if (Bits)
            std::fill_n(Bits, size_t(Stride) * size_t(H), Fill);
        Old = SelectObject(Dc, Bitmap);
    }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;
    ~Section()
    {
        SelectObject(Dc, Old);
        DeleteObject(Bitmap);
        DeleteDC(Dc);
    }
    // The bytes as GDI left them, top row first.
    std::vector<uint8_t> Rows()
    {
        GdiFlush();
        std::vector<uint8_t> Out;
        for (int Y = H - 1; Y >= 0; --Y)
            Out.insert(Out.end(), Bits + size_t(Y) * size_t(Stride), Bits + size_t(Y + 1) * size_t(Stride));
        return Out;
    }
};

// WM_ERASEBKGND then WM_PAINT with Dc, the control's (0, 0) at (X, Y) and nothing beyond its
// W x H touched, as the framework's PaintTo has them.
inline void PaintAt(HWND Control, HDC Dc, int X, int Y, int W, int H)
{
    const int Saved = SaveDC(Dc);
    OffsetViewportOrgEx(Dc, X, Y, nullptr);
    IntersectClipRect(Dc, 0, 0, W, H);
    SendMessageW(Control, WM_ERASEBKGND, reinterpret_cast<WPARAM>(Dc), 0);
    SendMessageW(Control, WM_PAINT, reinterpret_cast<WPARAM>(Dc), 0);
    RestoreDC(Dc, Saved);
}

}  // namespace olehost
