// The headers of the device-independent bitmaps the code hands to GDI (header only: <windows.h>).
#pragma once

#include <windows.h>

#include <algorithm>

namespace dib {

// An uncompressed DIB of Width x Height pixels of Bits bits; rows top-down unless BottomUp.
inline BITMAPINFOHEADER Header(int Width, int Height, WORD Bits, bool BottomUp = false)
{
    BITMAPINFOHEADER H{};
    H.biSize = sizeof H;
    H.biWidth = Width;
    H.biHeight = BottomUp ? Height : -Height;
    H.biPlanes = 1;
    H.biBitCount = Bits;
    H.biCompression = BI_RGB;
    return H;
}

// An 8-bit DIB's header with its colour table of Count entries (at most 256).
struct Indexed {
    BITMAPINFOHEADER Header;
    RGBQUAD Colours[256];

    Indexed(int Width, int Height, const RGBQUAD* Table, UINT Count, bool BottomUp = false)
        : Header(dib::Header(Width, Height, 8, BottomUp)), Colours{}
    {
        Count = std::min(Count, 256u);
        Header.biClrUsed = Count;
        std::copy(Table, Table + Count, Colours);
    }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(this); }
};

}  // namespace dib
