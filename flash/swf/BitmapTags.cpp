// Bitmap tag decoders: DefineBits, JPEGTables, DefineBitsJPEG2/3, DefineBitsLossless/2, and the
// lossless pixels.
#include <zlib.h>

#include <algorithm>
#include <limits>

#include "TagCodecs.h"

namespace swf {

namespace {

// Copies the bytes into an owned vector.
std::vector<uint8_t> ToVector(std::span<const uint8_t> B) { return {B.begin(), B.end()}; }

// 2^26 pixels, which is at most 256 MiB of 32-bit output.
constexpr uint64_t MaxLosslessPixels = uint64_t(1) << 26;

// Inflates exactly Expected bytes, growing the output only as data arrives.
std::vector<uint8_t> InflateExactly(std::span<const uint8_t> In, size_t Expected, const char* What)
{
    // The output grows in chunks of at most 256 KiB as inflate fills them, so a large Expected
    // with little data does not allocate everything up front. Compressed data beyond Expected
    // bytes is not read.
    std::vector<uint8_t> Out;
    z_stream Z{};
    if (inflateInit(&Z) != Z_OK)
        throw SwfError(0, std::string("zlib cannot start inflating ") + What);
    // inflateEnd runs on every exit, including the throws below.
    struct Ender {
        z_stream* Z;
        ~Ender() { inflateEnd(Z); }
    } End{&Z};
    Z.next_in = const_cast<Bytef*>(In.data());
    // avail_in is a uInt, so larger inputs are clipped to its maximum.
    Z.avail_in = static_cast<uInt>(std::min<size_t>(In.size(), std::numeric_limits<uInt>::max()));
    int Rc = Z_OK;
    while (Out.size() < Expected && Rc == Z_OK) {
        const size_t Old = Out.size();
        const size_t Chunk = std::min<size_t>(Expected - Old, 256 * 1024);
        Out.resize(Old + Chunk);
        Z.next_out = Out.data() + Old;
        Z.avail_out = static_cast<uInt>(Chunk);
        Rc = inflate(&Z, Z_NO_FLUSH);
        // The chunk is shrunk to the bytes inflate actually produced.
        Out.resize(Old + (Chunk - Z.avail_out));
        // Z_BUF_ERROR means no progress was possible; the short output is reported by the size
        // check below.
        if (Rc == Z_BUF_ERROR)
            break;
    }
    if (Rc != Z_OK && Rc != Z_STREAM_END && Rc != Z_BUF_ERROR)
        throw SwfError(Z.total_in, std::string(What) + ": zlib data damaged (" + (Z.msg ? Z.msg : "error") + ")");
    if (Out.size() < Expected)
        throw SwfError(Z.total_in, std::string(What) + " holds " + std::to_string(Out.size()) + " bytes, " +
                                       std::to_string(Expected) + " needed");
    return Out;
}

// Widens 5 bits to 8 by repeating the top bits in the low ones: 31 gives 255, 0 gives 0, and 16
// gives 128 | 4 = 132.
uint8_t Expand5(uint32_t V) { return static_cast<uint8_t>(V << 3 | V >> 2); }

}  // namespace

TagValue DecodeDefineBits(Reader& R, const TagContext&)
{
    DefineBits B;
    B.Id = R.UI16();
    B.JpegData = ToVector(R.Rest());
    return B;
}

TagValue DecodeJpegTables(Reader& R, const TagContext&) { return JpegTables{ToVector(R.Rest())}; }

TagValue DecodeDefineBitsJpeg(Reader& R, const TagContext& C)
{
    DefineBitsJpeg B;
    // Tag code 21 is version 2; any other code is treated as version 3.
    B.Version = C.Code == 21 ? 2 : 3;
    B.Id = R.UI16();
    if (B.Version == 2) {
        B.ImageData = ToVector(R.Rest());
    } else {
        // This is the number of image bytes after the field; everything after them is alpha data.
        const uint32_t AlphaOffset = R.UI32();
        if (AlphaOffset > R.Remaining())
            R.Fail("alpha data offset " + std::to_string(AlphaOffset) + " is past the end of DefineBitsJPEG3");
        B.ImageData = ToVector(R.Bytes(AlphaOffset));
        B.AlphaData = ToVector(R.Rest());
    }
    return B;
}

TagValue DecodeDefineBitsLossless(Reader& R, const TagContext& C)
{
    DefineBitsLossless B;
    B.Version = C.Code == 20 ? 1 : 2;
    B.Id = R.UI16();
    const size_t At = R.Offset();
    B.Format = R.UI8();
    // Formats 3 and 5 are accepted in both versions; format 4 is accepted only in version 1.
    if (B.Format != 3 && B.Format != 5 && !(B.Format == 4 && B.Version == 1))
        throw SwfError(At, "unknown lossless bitmap format " + std::to_string(B.Format));
    B.Width = R.UI16();
    B.Height = R.UI16();
    if (B.Format == 3)
        B.ColorTableSize = R.UI8();
    B.ZlibData = ToVector(R.Rest());
    return B;
}

std::vector<uint32_t> DecodeLosslessPixels(const DefineBitsLossless& B)
{
    // Pixels are produced as 0xAARRGGBB in row order. The product is taken in 64 bits and checked
    // before anything is inflated.
    const uint64_t Pixels = uint64_t(B.Width) * B.Height;
    if (Pixels > MaxLosslessPixels)
        throw SwfError(0, "bitmap " + std::to_string(B.Id) + " of " + std::to_string(B.Width) + " x " +
                              std::to_string(B.Height) + " pixels is larger than supported");
    const bool Alpha = B.Version == 2;
    std::vector<uint32_t> Out;
    if (B.Format == 3) {
        // The stored size is one less than the count, so 255 means 256 colours. Entries are RGB,
        // or RGBA in version 2.
        const size_t Colors = size_t(B.ColorTableSize) + 1, Entry = Alpha ? 4 : 3;
        // Rows are padded to a multiple of 4 bytes; for example, width 5 gives stride 8.
        const size_t Stride = (size_t(B.Width) + 3) & ~size_t(3);
        const std::vector<uint8_t> Data =
            InflateExactly(B.ZlibData, Colors * Entry + Stride * B.Height, "colour-mapped bitmap");
        Out.reserve(static_cast<size_t>(Pixels));  // the data is there
        std::vector<uint32_t> Table(Colors);
        for (size_t I = 0; I < Colors; ++I) {
            const uint8_t* E = &Data[I * Entry];
            Table[I] = uint32_t(Alpha ? E[3] : 255) << 24 | uint32_t(E[0]) << 16 | uint32_t(E[1]) << 8 | E[2];
        }
        const uint8_t* Rows = Data.data() + Colors * Entry;
        for (size_t Y = 0; Y < B.Height; ++Y)
            for (size_t X = 0; X < B.Width; ++X) {
                const uint8_t Index = Rows[Y * Stride + X];
                // An index past the table gives 0, which is transparent black.
                Out.push_back(Index < Colors ? Table[Index] : 0);
            }
    } else if (B.Format == 4) {
        // Each pixel is 2 bytes, padded per row; for example, width 3 gives 6 bytes, padded to 8.
        const size_t Stride = (size_t(B.Width) * 2 + 3) & ~size_t(3);
        const std::vector<uint8_t> Data = InflateExactly(B.ZlibData, Stride * B.Height, "15-bit bitmap");
        Out.reserve(static_cast<size_t>(Pixels));  // the data is there
        for (size_t Y = 0; Y < B.Height; ++Y)
            for (size_t X = 0; X < B.Width; ++X) {
                // Pixels are big-endian 16-bit words with red in bits 10 to 14, green in 5 to 9
                // and blue in 0 to 4; the top bit is not used.
                const uint32_t P = uint32_t(Data[Y * Stride + 2 * X]) << 8 | Data[Y * Stride + 2 * X + 1];
                Out.push_back(0xFF000000u | uint32_t(Expand5(P >> 10 & 31)) << 16 | uint32_t(Expand5(P >> 5 & 31)) << 8 |
                              Expand5(P & 31));
            }
    } else if (B.Format == 5) {
        // At 4 bytes per pixel every row is already a multiple of 4, so no padding is applied.
        const std::vector<uint8_t> Data = InflateExactly(B.ZlibData, static_cast<size_t>(Pixels) * 4, "32-bit bitmap");
        Out.reserve(static_cast<size_t>(Pixels));  // the data is there
        for (size_t I = 0; I < Pixels; ++I) {
            const uint8_t* P = &Data[I * 4];
            // The bytes are stored A, R, G, B. Version 1 ignores the first byte and makes the
            // pixel opaque.
            Out.push_back(uint32_t(Alpha ? P[0] : 255) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3]);
        }
    } else {
        // A DefineBitsLossless built without DecodeDefineBitsLossless can carry any format, so the
        // format is checked here as well.
        throw SwfError(0, "unknown lossless bitmap format " + std::to_string(B.Format));
    }
    return Out;
}

}  // namespace swf
