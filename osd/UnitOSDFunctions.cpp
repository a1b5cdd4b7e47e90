/*
 * Converts an 8-bit BMP into the OSD bitmap, or its colour table alone into the OSD palette. The
 * headers are read and the geometry checked against the OSD header's 16- and 24-bit fields. The
 * 256 colour entries become alpha/Y/U/V, and pixel indices are folded to 0..127. The output is
 * written as a big-endian header, then the palette, then the pixels.
 */
#include "UnitOSDFunctions.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

int Clamp255(int V) { return V < 0 ? 0 : V > 255 ? 255 : V; }

// Width and height must fit the OSD header's 16-bit fields and the total its 24 bits.
void CheckGeometry(const TBmpInfoHeader& Info)
{
    auto Check = [](const char* Field, int32_t V) {
        if (V < 0)
            throw EInvalidBitmap(std::string("BMP info header: ") + Field + " is " + std::to_string(V) +
                                 "; negative (top-down) bitmaps are not supported");
        if (V > 0xFFFF)
            throw EInvalidBitmap(std::string("BMP info header: ") + Field + " is " + std::to_string(V) +
                                 ", more than the OSD header's 16-bit field holds (65535)");
    };
    Check("width", Info.Width);
    Check("height", Info.Height);
    // The product is taken in 64 bits so it cannot overflow. 4000 x 4000 gives 16,001,032 bytes
    // and passes; 4096 x 4096 gives 16,778,248 bytes and fails.
    const uint64_t Total = OSDPixelOffset + uint64_t(Info.Width) * uint64_t(Info.Height);
    if (Total > OSDMaxTotalLength)
        throw EInvalidBitmap("BMP info header: width x height is " + std::to_string(Info.Width) + " x " +
                             std::to_string(Info.Height) + ", an OSD total length of " + std::to_string(Total) +
                             " bytes, more than its 24-bit field holds (16777215)");
}

// Reads N colour-table entries and converts them. Entries from N to 255, which the source
// does not give, are converted from black: opaque black, and 127 transparent as always.
void ReadPalette(TStream& Source, int N, uint8_t* OSDPalette)
{
    uint8_t Table[BmpColourTableSize];
    ReadBmpColourTable(Source, N, Table);
    // All 256 entries are converted, not only N.
    ConvertPalette(256, Table, OSDPalette);
}

// A working block from the heap, released with its owner; contents start undefined.
std::unique_ptr<uint8_t[]> Scratch(size_t Size) { return std::unique_ptr<uint8_t[]>(new uint8_t[Size]); }

// AND every byte with 0x7F, eight at a time.
void ClearTopBits(uint8_t* P, size_t Count)
{
    constexpr uint64_t Mask = 0x7F7F7F7F7F7F7F7FULL;
    size_t i = 0;
    for (; i + 8 <= Count; i += 8) {
        uint64_t Word;
        // memcpy lets the 8-byte word be read and written at any alignment.
        std::memcpy(&Word, P + i, 8);
        Word &= Mask;
        std::memcpy(P + i, &Word, 8);
    }
    for (; i < Count; ++i)
        P[i] &= 0x7F;
}

// Size 0, position 0; the block is kept for the next conversion into the same stream.
void Empty(TMemoryStream& Stream)
{
    Stream.SetSize(0);
    Stream.SetPosition(0);
}

}  // namespace

int RGBToY(uint8_t R, uint8_t G, uint8_t B)
{
    // White (255, 255, 255) gives 235045 / 1000 = 235, and black gives 16.
    return std::min((257 * R + 504 * G + 98 * B + 16000) / 1000, 255);
}

int RGBToU(uint8_t R, uint8_t G, uint8_t B)
{
    // Division truncates toward zero before the clamp; white gives 0 + 128000 over 1000 = 128.
    return Clamp255((-148 * R - 291 * G + 439 * B + 128000) / 1000);
}

int RGBToV(uint8_t R, uint8_t G, uint8_t B)
{
    return Clamp255((439 * R - 368 * G - 71 * B + 128000) / 1000);
}

void ConvertPalette(int N, const uint8_t* Source, uint8_t* Target)
{
    for (int i = 0; i < N; ++i) {
        const uint8_t Blue = Source[4 * i], Green = Source[4 * i + 1], Red = Source[4 * i + 2];
        uint8_t* E = Target + 4 * i;
        // Only entry 127 gets alpha 0; every other entry is opaque.
        E[0] = i == OSDTransparentIndex ? 0x00 : 0xFF;
        E[1] = static_cast<uint8_t>(RGBToY(Red, Green, Blue));
        E[2] = static_cast<uint8_t>(RGBToU(Red, Green, Blue));
        E[3] = static_cast<uint8_t>(RGBToV(Red, Green, Blue));
    }
}

void FlipRows(uint8_t* Pixels, int32_t Width, int32_t Height)
{
    if (Width <= 0 || Height <= 0)
        return;
    // Rows are swapped pairwise through one row of scratch: one pass, no second frame.
    const size_t Row = static_cast<size_t>(Width);
    auto Temp = Scratch(Row);
    // Stops when the indices meet, so a middle row of odd height stays put and a height of 1 swaps
    // nothing.
    for (int32_t Top = 0, Bottom = Height - 1; Top < Bottom; ++Top, --Bottom) {
        uint8_t* A = Pixels + Row * Top;
        uint8_t* B = Pixels + Row * Bottom;
        std::memcpy(Temp.get(), A, Row);
        std::memcpy(A, B, Row);
        std::memcpy(B, Temp.get(), Row);
    }
}

void WriteOSDBitmap(TStream& Source, TStream& Target, const TBmpInfoHeader& Info)
{
    const int N = BmpColourCount(Info, "BMP info header");
    CheckGeometry(Info);
    const int32_t W = Info.Width, H = Info.Height;
    const size_t PixelCount = size_t(W) * size_t(H);

    std::vector<uint8_t> Palette(OSDPaletteSize);
    ReadPalette(Source, N, Palette.data());
    // 128..255 become 0..127.
    const auto Pixels = ReadBmpRows(Source, W, H, ClearTopBits);

    // CheckGeometry has already bounded Total to 24 bits; a width of 720 is stored as 0x02, 0xD0.
    const uint32_t Total = uint32_t(OSDPixelOffset + PixelCount);
    const uint8_t Header[OSDHeaderSize] = {
        OSDBitmapType,
        uint8_t(Total >> 16), uint8_t(Total >> 8), uint8_t(Total),
        uint8_t(W >> 8), uint8_t(W),
        uint8_t(H >> 8), uint8_t(H),
    };
    Target.WriteBuffer(Header, sizeof Header);
    Target.WriteBuffer(Palette.data(), OSDPaletteSize);
    // PixelCount is at most 0xFFFFFF, so it fits int32_t.
    Target.WriteBuffer(Pixels.get(), static_cast<int32_t>(PixelCount));
}

bool BmpToOSDBitmap(TStream& Source, TMemoryStream& Target)
{
    Empty(Target);
    try {
        const TBmpInfoHeader Info = ReadBmpHeaders(Source);
        WriteOSDBitmap(Source, Target, Info);
    } catch (...) {
        Empty(Target);  // nothing half-written stays behind
        throw;
    }
    return true;
}

bool BmpToOSDPalette(TMemoryStream& Source, TMemoryStream& Target)
{
    // An empty source returns before Target is emptied.
    if (Source.Size() == 0)
        return false;
    Empty(Target);
    const TBmpInfoHeader Info = ReadBmpHeaders(Source);
    // Target has already been emptied here, so a false return leaves it at size 0.
    if (Info.BitCount != 7 && Info.BitCount != 8)
        return false;
    std::vector<uint8_t> Palette(OSDPaletteSize);
    ReadPalette(Source, BmpColourCount(Info, "BMP info header"), Palette.data());
    Target.WriteBuffer(Palette.data(), OSDPaletteSize);
    return true;
}
