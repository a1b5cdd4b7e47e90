/*
 * Reads the parts of an 8-bit BMP file image from a TStream in the order they are stored.
 * ReadBmpHeaders rewinds and decodes the info header, ReadBmpColourTable then takes the colour
 * table, and ReadBmpRows takes the pixel rows that follow it. The check helpers raise
 * EInvalidBitmap, naming the caller in the message.
 */
#include "BmpReader.h"

#include <cstring>
#include <string>

namespace {

// Little-endian: bytes 28 00 00 00 give 40. The top byte is widened to uint32_t first, so shifting
// it by 24 cannot overflow an int.
uint32_t LE32(const uint8_t* P) { return P[0] | P[1] << 8 | P[2] << 16 | uint32_t(P[3]) << 24; }
uint16_t LE16(const uint8_t* P) { return uint16_t(P[0] | P[1] << 8); }

}  // namespace

TBmpInfoHeader TBmpInfoHeader::Decode(const uint8_t (&B)[BmpInfoHeaderSize])
{
    TBmpInfoHeader H;
    H.Size = LE32(B + 0);
    // Reinterpreted as signed, so a stored value with its top bit set comes out negative, and
    // CheckBmpBottomUp refuses it.
    H.Width = static_cast<int32_t>(LE32(B + 4));
    H.Height = static_cast<int32_t>(LE32(B + 8));
    H.Planes = LE16(B + 12);
    H.BitCount = LE16(B + 14);
    H.Compression = LE32(B + 16);
    H.SizeImage = LE32(B + 20);
    H.XPelsPerMeter = static_cast<int32_t>(LE32(B + 24));
    H.YPelsPerMeter = static_cast<int32_t>(LE32(B + 28));
    H.ClrUsed = LE32(B + 32);
    H.ClrImportant = LE32(B + 36);
    return H;
}

TBmpInfoHeader ReadBmpHeaders(TStream& Source)
{
    uint8_t FileHeader[BmpFileHeaderSize];
    uint8_t InfoBytes[BmpInfoHeaderSize];
    Source.SetPosition(0);
    // The file header is read only to step past it; its fields are not decoded.
    Source.ReadBuffer(FileHeader, sizeof FileHeader);
    Source.ReadBuffer(InfoBytes, sizeof InfoBytes);
    return TBmpInfoHeader::Decode(InfoBytes);
}

int BmpColourCount(const TBmpInfoHeader& Info, const char* Reader)
{
    if (Info.ClrUsed > 256)
        throw EInvalidBitmap(std::string(Reader) + ": colours used is " + std::to_string(Info.ClrUsed) +
                             ", more than 256");
    return Info.ClrUsed <= 1 ? 256 : static_cast<int>(Info.ClrUsed);
}

void CheckBmpBottomUp(const TBmpInfoHeader& Info, const char* Reader)
{
    if (Info.Width < 0 || Info.Height < 0)
        throw EInvalidBitmap(std::string(Reader) + ": a bitmap of " + std::to_string(Info.Width) + " x " +
                             std::to_string(Info.Height) +
                             " pixels; only bottom-up bitmaps of positive size are read");
}

void ReadBmpColourTable(TStream& Source, int N, uint8_t (&Table)[BmpColourTableSize])
{
    std::memset(Table, 0, sizeof Table);
    Source.ReadBuffer(Table, N * 4);
}

std::unique_ptr<uint8_t[]> ReadBmpRows(TStream& Source, int32_t Width, int32_t Height, TBmpRowFilter Filter)
{
    if (Width <= 0 || Height <= 0)
        return std::unique_ptr<uint8_t[]>(new uint8_t[1]);
    const uint64_t Count = uint64_t(Width) * uint64_t(Height);
    const int64_t Left = Source.Size() - Source.Position();
    // Only the pixel bytes are counted here, not the row filler.
    if (Left < 0 || Count > uint64_t(Left))
        throw EReadError();
    std::unique_ptr<uint8_t[]> Pixels(new uint8_t[Count]);

    const size_t W = static_cast<size_t>(Width);
    // Stored rows are padded to a multiple of 4 bytes: Width 5 gives 3 filler bytes, and Width 8
    // gives none.
    const int Filler = (4 - Width % 4) % 4;
    uint8_t Skip[3];
    // Stored rows run bottom to top, so the first row read lands in the block's last row and the
    // result comes out top row first.
    for (int32_t y = Height - 1; y >= 0; --y) {
        uint8_t* Row = Pixels.get() + W * static_cast<size_t>(y);
        Source.ReadBuffer(Row, Width);
        if (Filter)
            Filter(Row, W);
        if (Filler)
            Source.Read(Skip, Filler);
    }
    return Pixels;
}
