// Bitmap tag encoders, and lossless bitmaps made from RGBA pixels.
#include <zlib.h>

#include "Encoder.h"
#include "TagEncoders.h"

namespace swf {

// Writes the id and then the stored JPEG bytes. The third argument is unused.
void EncodeDefineBits(const DefineBits& T, Writer& W, uint8_t)
{
    W.UI16(T.Id);
    W.Bytes(T.JpegData);
}

void EncodeJpegTables(const JpegTables& T, Writer& W, uint8_t) { W.Bytes(T.Data); }

void EncodeDefineBitsJpeg(const DefineBitsJpeg& T, Writer& W, uint8_t)
{
    W.UI16(T.Id);
    // Version 3 puts the image size first as a UI32 so that alpha data can follow. Any other
    // version must have no alpha data.
    if (T.Version == 3) {
        W.UI32(static_cast<uint32_t>(T.ImageData.size()));
        W.Bytes(T.ImageData);
        W.Bytes(T.AlphaData);
    } else {
        if (!T.AlphaData.empty())
            throw SwfError(W.Size(), "DefineBitsJPEG2 cannot hold alpha data");
        W.Bytes(T.ImageData);
    }
}

void EncodeDefineBitsLossless(const DefineBitsLossless& T, Writer& W, uint8_t)
{
    // Only formats 3 and 5 can be written, plus format 4 when Version is 1.
    if (T.Format != 3 && T.Format != 5 && !(T.Format == 4 && T.Version == 1))
        throw SwfError(W.Size(), "lossless bitmap format " + std::to_string(T.Format) + " cannot be written");
    W.UI16(T.Id);
    W.UI8(T.Format);
    W.UI16(T.Width);
    W.UI16(T.Height);
    // The color table size byte is written only for format 3.
    if (T.Format == 3)
        W.UI8(T.ColorTableSize);
    W.Bytes(T.ZlibData);
}

uint16_t TagCodeOf(const DefineBits&) { return 6; }
uint16_t TagCodeOf(const JpegTables&) { return 8; }
uint16_t TagCodeOf(const DefineBitsJpeg& T) { return T.Version == 3 ? 35 : 21; }
uint16_t TagCodeOf(const DefineBitsLossless& T) { return T.Version == 1 ? 20 : 36; }

// Turns RGBA pixels into premultiplied ARGB, deflates them at zlib level 9, and returns a version
// 2, format 5 bitmap.
DefineBitsLossless MakeLossless2(uint16_t Id, uint16_t Width, uint16_t Height, std::span<const uint8_t> Rgba)
{
    const size_t Pixels = size_t(Width) * Height;
    if (Rgba.size() != Pixels * 4)
        throw SwfError(0, "bitmap " + std::to_string(Id) + ": " + std::to_string(Rgba.size()) + " bytes given for " +
                              std::to_string(Width) + " x " + std::to_string(Height) + " RGBA pixels");
    std::vector<uint8_t> Argb(Pixels * 4);
    for (size_t I = 0; I < Pixels; ++I) {
        const uint8_t* S = &Rgba[I * 4];
        const unsigned A = S[3];
        uint8_t* D = &Argb[I * 4];
        // The alpha byte moves to the front of each pixel.
        D[0] = static_cast<uint8_t>(A);
        for (int C = 0; C < 3; ++C)
            D[1 + C] = static_cast<uint8_t>((S[C] * A + 127) / 255);
    }
    // The buffer starts at zlib's worst-case size, and is trimmed to the real length after
    // compression.
    uLongf Size = compressBound(static_cast<uLong>(Argb.size()));
    DefineBitsLossless B;
    B.Version = 2;
    B.Id = Id;
    B.Format = 5;
    B.Width = Width;
    B.Height = Height;
    B.ZlibData.resize(Size);
    if (compress2(B.ZlibData.data(), &Size, Argb.data(), static_cast<uLong>(Argb.size()), 9) != Z_OK)
        throw SwfError(0, "zlib cannot compress bitmap " + std::to_string(Id));
    B.ZlibData.resize(Size);
    return B;
}

}  // namespace swf
