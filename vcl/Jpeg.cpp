/*
 * Decodes JPEG data to packed RGB through jpegrgb::Decode, repacks it into a 32-bit DIB section,
 * and copies or stretches that section into a device context. The section and its pixel pointer
 * replace the previous ones only after decoding and allocation have both succeeded, so a failed
 * load leaves the old picture in place.
 */
#include "Jpeg.h"

#include <cstdint>
#include <string>
#include <vector>

#include "Dib.h"
#include "JpegRgb.h"

TJPEGImage::~TJPEGImage()
{
    if (FBitmap)
        DeleteObject(FBitmap);
}

void TJPEGImage::LoadFromMemory(const void* Data, size_t Size)
{
    std::vector<unsigned char> Rgb;
    int W = 0, H = 0;
    char Message[JMSG_LENGTH_MAX] = {};
    if (!Data || Size == 0)
        throw EInvalidGraphic("JPEG error: no data");
    if (!jpegrgb::Decode(static_cast<const unsigned char*>(Data), static_cast<unsigned long>(Size), Rgb, W, H, Message))
        throw EInvalidGraphic(std::string("JPEG error: ") + Message);

    BITMAPINFO Info = {};
    Info.bmiHeader = dib::Header(W, H, 32);
    void* Bits = nullptr;
    HBITMAP Bitmap = CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    if (!Bitmap || !Bits)
        throw EInvalidGraphic("Cannot make a bitmap of " + std::to_string(W) + " x " + std::to_string(H) + " pixels");
    auto* Out = static_cast<uint32_t*>(Bits);
    // Each RGB triple becomes 0x00RRGGBB: bytes 10, 20, 30 give 0x000A141E, the blue, green, red,
    // unused byte order a 32-bit DIB reads.
    for (size_t I = 0; I < size_t(W) * H; ++I)
        Out[I] = uint32_t(Rgb[I * 3]) << 16 | uint32_t(Rgb[I * 3 + 1]) << 8 | Rgb[I * 3 + 2];
    if (FBitmap)
        DeleteObject(FBitmap);
    FBitmap = Bitmap;
    FBits = Out;
    FWidth = W;
    FHeight = H;
}

void TJPEGImage::LoadFromStream(TStream& Stream)
{
    // Everything from the current position to the end is read. The 32-bit limit matches the
    // int32_t count passed to ReadBuffer.
    const int64_t Size = Stream.Size() - Stream.Position();
    if (Size <= 0 || Size > INT32_MAX)
        throw EInvalidGraphic("JPEG error: " + std::string(Size <= 0 ? "no data" : "more data than supported"));
    std::vector<uint8_t> Data(static_cast<size_t>(Size));
    Stream.ReadBuffer(Data.data(), static_cast<int32_t>(Size));
    LoadFromMemory(Data.data(), Data.size());
}

uint32_t TJPEGImage::Pixel(int X, int Y) const
{
    // Outside the picture, or with no picture, returns 0, the same value as a black pixel.
    if (!FBits || X < 0 || Y < 0 || X >= FWidth || Y >= FHeight)
        return 0;
    return FBits[size_t(Y) * FWidth + X];
}

void TJPEGImage::Draw(HDC DC, const RECT& Rect) const
{
    if (!FBitmap)
        return;
    HDC Source = CreateCompatibleDC(DC);
    HGDIOBJ Old = SelectObject(Source, FBitmap);
    const int W = Rect.right - Rect.left, H = Rect.bottom - Rect.top;
    // Equal sizes copy directly. Otherwise HALFTONE stretching is used, which calls for the brush
    // origin to be set after selecting it, and the previous stretch mode is put back.
    if (W == FWidth && H == FHeight) {
        BitBlt(DC, Rect.left, Rect.top, W, H, Source, 0, 0, SRCCOPY);
    } else {
        const int OldMode = SetStretchBltMode(DC, HALFTONE);
        SetBrushOrgEx(DC, 0, 0, nullptr);
        StretchBlt(DC, Rect.left, Rect.top, W, H, Source, 0, 0, FWidth, FHeight, SRCCOPY);
        SetStretchBltMode(DC, OldMode);
    }
    SelectObject(Source, Old);
    DeleteDC(Source);
}
