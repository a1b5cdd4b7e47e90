// TJPEGImage: a JPEG picture decoded with libjpeg into a 32-bit device-independent bitmap, drawn
// into a device context at any size. Windows only.
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

#include "Classes.h"
#include "Graphics.h"  // EInvalidGraphic

class TJPEGImage {
public:
    TJPEGImage() = default;
    ~TJPEGImage();
    TJPEGImage(const TJPEGImage&) = delete;
    TJPEGImage& operator=(const TJPEGImage&) = delete;

    // Decodes the JPEG data (baseline or progressive, grey or colour); raises EInvalidGraphic
    // with libjpeg's reason and keeps the previous picture when the data is no JPEG it can read.
    void LoadFromMemory(const void* Data, size_t Size);
    // The same from the rest of a stream, from its position.
    void LoadFromStream(TStream& Stream);

    bool Empty() const { return FBitmap == nullptr; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Pixel (X, Y) as 0x00RRGGBB.
    uint32_t Pixel(int X, int Y) const;

    // Draws the picture into Rect of DC, stretched to fill it.
    void Draw(HDC DC, const RECT& Rect) const;

private:
    HBITMAP FBitmap = nullptr;
    uint32_t* FBits = nullptr;  // top-down rows of 0x00RRGGBB
    int FWidth = 0;
    int FHeight = 0;
};
