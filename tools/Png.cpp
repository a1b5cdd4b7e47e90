/*
 * Reads and writes 8-bit RGB or RGBA PNG files through libpng's simplified memory API, with the
 * file I/O done by FileBytes.h. ReadPng reads every byte before decoding, and WritePng encodes the
 * whole picture before the file is replaced.
 */
#include "Png.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

#include "FileBytes.h"

// After png_image_begin_read_from_memory fills in the header, setting Image.format asks libpng to
// convert whatever the file holds to Channels channels. PNG_IMAGE_SIZE then sizes a buffer of
// packed rows for that format.
TPicture ReadPng(const std::string& FileName, int Channels)
{
    std::vector<uint8_t> Bytes;
    std::string Error;
    if (!ReadFileBytes(FileName, Bytes, Error))
        throw std::runtime_error(FileName + ": " + Error);
    png_image Image;
    std::memset(&Image, 0, sizeof Image);
    Image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&Image, Bytes.data(), Bytes.size()))
        throw std::runtime_error(FileName + ": " + Image.message);
    Image.format = Channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    TPicture P;
    P.Width = int(Image.width);
    P.Height = int(Image.height);
    P.Channels = Channels;
    P.Pixels.resize(PNG_IMAGE_SIZE(Image));
    // A row stride of 0 means rows are packed with no padding, which matches TPicture::At.
    if (!png_image_finish_read(&Image, nullptr, P.Pixels.data(), 0, nullptr)) {
        const std::string Reason = Image.message;
        // The reason is copied out first, then the reader state is released before throwing.
        png_image_free(&Image);
        throw std::runtime_error(FileName + ": " + Reason);
    }
    return P;
}

// Runs in two passes. With a null buffer, the first call only stores the needed size in Size; the
// second fills a buffer of that size, and Size is trimmed to what was written. Pixels must hold
// Width * Height * Channels bytes.
std::vector<uint8_t> EncodePng(const TPicture& P)
{
    png_image Image;
    std::memset(&Image, 0, sizeof Image);
    Image.version = PNG_IMAGE_VERSION;
    Image.width = png_uint_32(P.Width);
    Image.height = png_uint_32(P.Height);
    Image.format = P.Channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t Size = 0;
    if (!png_image_write_to_memory(&Image, nullptr, &Size, 0, P.Pixels.data(), 0, nullptr))
        throw std::runtime_error(Image.message);
    std::vector<uint8_t> Bytes(Size);
    if (!png_image_write_to_memory(&Image, Bytes.data(), &Size, 0, P.Pixels.data(), 0, nullptr))
        throw std::runtime_error(Image.message);
    Bytes.resize(Size);
    return Bytes;
}

void WritePng(const std::string& FileName, const TPicture& P)
{
    std::string Error;
    // Encoding runs before the file is touched, so an encoder error leaves the target as it was;
    // those errors do not name the file.
    if (!WriteFileBytes(FileName, EncodePng(P), Error))
        throw std::runtime_error(FileName + ": " + Error);
}
