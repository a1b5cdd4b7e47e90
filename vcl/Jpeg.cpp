#include "Jpeg.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

struct ErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr C)
{
    auto* E = reinterpret_cast<ErrorManager*>(C->err);
    (*C->err->format_message)(C, E->Message);
    std::longjmp(E->Jump, 1);
}

void OnMessage(j_common_ptr) {}

constexpr JDIMENSION MaxSide = 16384;

// Decodes into Rows (RGB, top-down); false with Message set on a libjpeg error. Kept free of C++
// objects with destructors between setjmp and longjmp.
bool Decode(const unsigned char* Data, unsigned long Size, std::vector<unsigned char>& Rgb, int& W, int& H, char* Message)
{
    jpeg_decompress_struct J;
    ErrorManager E;
    J.err = jpeg_std_error(&E.Base);
    E.Base.error_exit = OnError;
    E.Base.output_message = OnMessage;
    jpeg_create_decompress(&J);
    if (setjmp(E.Jump)) {
        std::snprintf(Message, JMSG_LENGTH_MAX, "%s", E.Message);
        jpeg_destroy_decompress(&J);
        return false;
    }
    jpeg_mem_src(&J, Data, Size);
    jpeg_read_header(&J, TRUE);
    if (J.image_width > MaxSide || J.image_height > MaxSide) {
        std::snprintf(Message, JMSG_LENGTH_MAX, "a picture of %u x %u pixels is larger than supported",
                      J.image_width, J.image_height);
        jpeg_destroy_decompress(&J);
        return false;
    }
    J.out_color_space = JCS_RGB;
    jpeg_start_decompress(&J);
    W = int(J.output_width);
    H = int(J.output_height);
    Rgb.resize(size_t(W) * H * 3);
    while (J.output_scanline < J.output_height) {
        JSAMPROW Row = Rgb.data() + size_t(J.output_scanline) * W * 3;
        jpeg_read_scanlines(&J, &Row, 1);
    }
    jpeg_finish_decompress(&J);
    jpeg_destroy_decompress(&J);
    return true;
}

}  // namespace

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
    if (!Decode(static_cast<const unsigned char*>(Data), static_cast<unsigned long>(Size), Rgb, W, H, Message))
        throw EInvalidGraphic(std::string("JPEG error: ") + Message);

    BITMAPINFO Info = {};
    Info.bmiHeader.biSize = sizeof Info.bmiHeader;
    Info.bmiHeader.biWidth = W;
    Info.bmiHeader.biHeight = -H;  // top-down
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = BI_RGB;
    void* Bits = nullptr;
    HBITMAP Bitmap = CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    if (!Bitmap || !Bits)
        throw EInvalidGraphic("Cannot make a bitmap of " + std::to_string(W) + " x " + std::to_string(H) + " pixels");
    auto* Out = static_cast<uint32_t*>(Bits);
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
    const int64_t Size = Stream.Size() - Stream.Position();
    if (Size <= 0 || Size > INT32_MAX)
        throw EInvalidGraphic("JPEG error: " + std::string(Size <= 0 ? "no data" : "more data than supported"));
    std::vector<uint8_t> Data(static_cast<size_t>(Size));
    Stream.ReadBuffer(Data.data(), static_cast<int32_t>(Size));
    LoadFromMemory(Data.data(), Data.size());
}

uint32_t TJPEGImage::Pixel(int X, int Y) const
{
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
