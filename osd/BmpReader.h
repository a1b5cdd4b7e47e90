// 8-bit BMP file images read from a stream: the two headers, the colour table and the rows.
// Shared by the OSD converters and the OSD frame.
//
// Portable: no Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Classes.h"

constexpr int BmpFileHeaderSize = 14;
constexpr int BmpInfoHeaderSize = 40;
constexpr int BmpColourTableSize = 256 * 4;

// The fields of the 40-byte BMP info header, decoded from little-endian bytes.
struct TBmpInfoHeader {
    uint32_t Size = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t Planes = 0;
    uint16_t BitCount = 0;
    uint32_t Compression = 0;
    uint32_t SizeImage = 0;
    int32_t XPelsPerMeter = 0;
    int32_t YPelsPerMeter = 0;
    uint32_t ClrUsed = 0;
    uint32_t ClrImportant = 0;

    static TBmpInfoHeader Decode(const uint8_t (&Bytes)[BmpInfoHeaderSize]);
};

// A BMP whose header would make a reader write outside its blocks or produce an OSD header that
// cannot hold its own size. The message names the field.
class EInvalidBitmap : public Exception {
public:
    using Exception::Exception;
};

// The file and info headers from the start of Source; Source is left at the colour table.
TBmpInfoHeader ReadBmpHeaders(TStream& Source);

// Colour-table entries the header stands for: 0 and 1 mean a full table. More than 256 raises
// EInvalidBitmap (Reader names the caller in the message).
int BmpColourCount(const TBmpInfoHeader& Info, const char* Reader);

// Width and height of a bottom-up bitmap: negative (top-down) raises EInvalidBitmap.
void CheckBmpBottomUp(const TBmpInfoHeader& Info, const char* Reader);

// Table := N entries (blue, green, red, reserved) read from Source, then zeros up to 256.
void ReadBmpColourTable(TStream& Source, int N, uint8_t (&Table)[BmpColourTableSize]);

// A row of Count pixel indices, changed in place while it is in the cache.
using TBmpRowFilter = void (*)(uint8_t* Row, size_t Count);

// The Width x Height indices of the rows at Source's position (bottom row first, each filled to
// 4 bytes), top row first, each row through Filter (none: as stored); a block of at least one
// byte. A picture the rest of Source cannot fill is refused before any memory is taken
// (EReadError); filler missing after the last row is no error.
std::unique_ptr<uint8_t[]> ReadBmpRows(TStream& Source, int32_t Width, int32_t Height, TBmpRowFilter Filter);
