/*
 * Builds white 8-bit BMP file images, reads captured BMPs and OSD bitmaps, and keeps one OSD frame
 * in a heap block laid out as header, palette at OSDHeaderSize and pixels at OSDPixelOffset. Load
 * creates the block. LoadPalette, Capture and Hide change it in place and do nothing until it
 * exists; Capture and Hide also need a whole frame. Renew hands the block to the caller and
 * carries on with a copy, and Clear drops it.
 */
#include "OSDFrame.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "BmpReader.h"

namespace {

void EmptyStream(TMemoryStream& Stream)
{
    if (Stream.Size() > 0)
        Stream.SetSize(0);
    Stream.SetPosition(0);
}

void Put16(uint8_t* P, uint32_t V)
{
    P[0] = static_cast<uint8_t>(V);
    P[1] = static_cast<uint8_t>(V >> 8);
}

void Put32(uint8_t* P, uint32_t V)
{
    Put16(P, V & 0xFFFF);
    Put16(P + 2, V >> 16);
}

// Index 255, the last colour-table entry and the one MakeBlankBmp fills with, becomes
// OSDTransparentIndex.
void WhiteToTransparent(uint8_t* Row, size_t Count)
{
    for (size_t x = 0; x < Count; ++x)
        if (Row[x] == 255)
            Row[x] = OSDTransparentIndex;
}

// The pixels of an 8-bit BMP file image behind its colour table, top row first.
std::unique_ptr<uint8_t[]> ReadPixels(TStream& Source, const TBmpInfoHeader& Info, int Colours)
{
    CheckBmpBottomUp(Info, "ExtractPixels");
    uint8_t Table[BmpColourTableSize];
    // The table is read only to move Source on to the pixel rows; its contents are dropped.
    ReadBmpColourTable(Source, Colours, Table);
    return ReadBmpRows(Source, Info.Width, Info.Height, WhiteToTransparent);
}

}  // namespace

void MakeBlankBmp(int32_t Width, int32_t Height, const uint8_t* ColourTable, TMemoryStream& Stream)
{
    EmptyStream(Stream);
    if (Width <= 0 || Height <= 0)
        return;
    // Rows are padded to 4 bytes. Width 5 gives Stride 8, so a 5 x 3 bitmap has ImageSize 24 and a
    // file size of 1078 + 24 = 1102.
    const uint32_t Stride = (static_cast<uint32_t>(Width) + 3) & ~3u;
    const uint32_t ImageSize = Stride * static_cast<uint32_t>(Height);
    constexpr uint32_t Offset = BmpFileHeaderSize + BmpInfoHeaderSize + BmpColourTableSize;
    uint8_t Header[Offset] = {};
    Header[0] = 'B';
    Header[1] = 'M';
    Put32(Header + 2, Offset + ImageSize);  // file size
    Put32(Header + 10, Offset);             // pixels start
    uint8_t* Info = Header + BmpFileHeaderSize;
    Put32(Info, BmpInfoHeaderSize);
    Put32(Info + 4, static_cast<uint32_t>(Width));
    Put32(Info + 8, static_cast<uint32_t>(Height));
    Put16(Info + 12, 1);  // planes
    Put16(Info + 14, 8);  // bits per pixel
    Put32(Info + 20, ImageSize);
    Put32(Info + 32, 256);  // colours used
    std::memcpy(Header + BmpFileHeaderSize + BmpInfoHeaderSize, ColourTable, BmpColourTableSize);
    Stream.WriteBuffer(Header, Offset);

    std::unique_ptr<uint8_t[]> Row(new uint8_t[Stride]);
    std::memset(Row.get(), 0, Stride);
    // Pixel bytes hold index 255 and filler stays 0; since every row is the same, their order does
    // not matter.
    std::memset(Row.get(), 255, static_cast<size_t>(Width));
    for (int32_t y = 0; y < Height; ++y)
        Stream.WriteBuffer(Row.get(), static_cast<int32_t>(Stride));
}

void LayMesh(uint8_t* Pixels, int32_t Width, int32_t Height)
{
    for (int32_t y = 0; y < Height; ++y) {
        uint8_t* Row = Pixels + static_cast<size_t>(y) * Width;
        // Starting at y & 1 marks x + y even; rows are taken as Width bytes apart, with no filler.
        for (int32_t x = y & 1; x < Width; x += 2)
            Row[x] = OSDTransparentIndex;
    }
}

void ExtractPixels(TStream& Source, TMemoryStream& Target)
{
    EmptyStream(Target);
    const TBmpInfoHeader Info = ReadBmpHeaders(Source);
    const int Colours = BmpColourCount(Info, "ExtractPixels");
    const auto Pixels = ReadPixels(Source, Info, Colours);
    // A zero width or height gives Count 0 and leaves Target empty; the one-byte block from
    // ReadBmpRows is not written.
    const uint64_t Count = uint64_t(Info.Width) * uint64_t(Info.Height);
    if (Count)
        Target.WriteBuffer(Pixels.get(), static_cast<int32_t>(Count));
}

// ---- TOSDFrame ------------------------------------------------------------------------------

TOSDFrame::TOSDFrame(int32_t Width, int32_t Height, int32_t CaptureLeft, int32_t CaptureTop)
    : FWidth(Width), FHeight(Height), FCaptureLeft(CaptureLeft), FCaptureTop(CaptureTop)
{
}

TOSDFrame::~TOSDFrame() = default;

void TOSDFrame::MakeBlankBitmap(const uint8_t* ColourTable, TMemoryStream& Stream) const
{
    MakeBlankBmp(FWidth, FHeight, ColourTable, Stream);
}

TOSDHeader TOSDFrame::ReadHeader(TStream& Stream)
{
    uint8_t H[OSDHeaderSize];
    Stream.SetPosition(0);
    Stream.ReadBuffer(H, sizeof H);
    // Big-endian, unlike the BMP, and byte 0 is skipped. Bytes 00 00 04 40 00 10 00 08 give a
    // length of 1088, a width of 16 and a height of 8.
    return {H[1] << 16 | H[2] << 8 | H[3], H[4] << 8 | H[5], H[6] << 8 | H[7]};
}

std::unique_ptr<uint8_t[]> TOSDFrame::Load(TStream& Stream, const TOSDHeader& Header)
{
    // Only TotalLength is used; Header's width and height are not compared with the frame's.
    const int32_t Size = Header.TotalLength;
    // The mesh and every later write cover a whole frame of the frame's size.
    const int32_t Least = OSDPixelOffset + FWidth * FHeight;
    if (Size < Least)
        throw EOSDFrame("LoadFrame: the OSD bitmap's total length is " + std::to_string(Size) +
                        " bytes, less than the " + std::to_string(Least) + " of a " + std::to_string(FWidth) +
                        " x " + std::to_string(FHeight) + " frame");

    // Read first: a short stream leaves the frame as it was, and takes no memory.
    if (Stream.Size() < Size)
        throw EReadError();
    std::unique_ptr<uint8_t[]> Work(new uint8_t[static_cast<size_t>(Size)]);
    std::unique_ptr<uint8_t[]> Fresh(new uint8_t[static_cast<size_t>(Size)]);
    Stream.SetPosition(0);
    Stream.ReadBuffer(Work.get(), Size);

    if (Mesh)
        LayMesh(Work.get() + OSDPixelOffset, FWidth, FHeight);
    // The copy is made after meshing, so the kept frame and the returned copy hold the same meshed
    // bytes.
    std::memcpy(Fresh.get(), Work.get(), static_cast<size_t>(Size));
    FBlock = std::move(Fresh);
    FBlockSize = FSize = Size;
    return Work;
}

void TOSDFrame::LoadPalette(TStream& Stream)
{
    if (Stream.Size() == 0 || !FBlock || Stream.Size() < OSDPaletteSize)
        return;
    Stream.SetPosition(0);
    Stream.ReadBuffer(Palette(), OSDPaletteSize);
}

void TOSDFrame::Capture(TMemoryStream& Bmp)
{
    if (Bmp.Size() == 0)
        return;
    const TBmpInfoHeader Info = ReadBmpHeaders(Bmp);
    if (Info.BitCount != 7 && Info.BitCount != 8)
        return;
    uint8_t Table[BmpColourTableSize];
    ReadBmpColourTable(Bmp, BmpColourCount(Info, "BMP info header"), Table);
    // The full 256-entry table is converted; entries beyond the header's count are the zeros
    // ReadBmpColourTable left.
    if (FBlock)
        ConvertPalette(256, Table, Palette());
    CheckBmpBottomUp(Info, "ExtractPixels");
    const int32_t W = Info.Width, H = Info.Height;
    // The rows are read even when the frame is not whole, so a bad bitmap still raises.
    const auto P = ReadBmpRows(Bmp, W, H, WhiteToTransparent);

    if (!Whole())
        return;
    // Clipped to the frame: FWidth 720, CaptureLeft 700 and W 100 give CopyW 20; an origin past
    // the edge gives 0.
    const int32_t CopyW = std::max(0, std::min(W, FWidth - FCaptureLeft));
    const int32_t CopyH = std::max(0, std::min(H, FHeight - FCaptureTop));
    uint8_t* Frame = Pixels();
    for (int32_t r = 0; r < CopyH; ++r) {
        uint8_t* Row = Frame + static_cast<size_t>(FCaptureTop + r) * FWidth + FCaptureLeft;
        std::memcpy(Row, P.get() + static_cast<size_t>(r) * W, static_cast<size_t>(CopyW));
        // The parity counts from the capture origin (r + c even). It matches LayMesh's pattern
        // only when CaptureLeft + CaptureTop is even.
        if (Mesh)
            for (int32_t c = r & 1; c < CopyW; c += 2)
                Row[c] = OSDTransparentIndex;
    }
}

void TOSDFrame::Hide()
{
    if (Whole())
        std::memset(Pixels(), OSDTransparentIndex, static_cast<size_t>(FWidth) * FHeight);
}

std::unique_ptr<uint8_t[]> TOSDFrame::Renew()
{
    // Because FBlock is moved out first, the old block is what gets returned in both cases. FSize
    // stays as it was when the copy succeeds.
    std::unique_ptr<uint8_t[]> Old = std::move(FBlock);
    const int32_t Size = FBlockSize;
    try {
        FBlock.reset(new uint8_t[static_cast<size_t>(Size)]);
    } catch (const std::bad_alloc&) {
        FBlockSize = FSize = 0;
        return Old;
    }
    std::memcpy(FBlock.get(), Old.get(), static_cast<size_t>(Size));
    return Old;
}

void TOSDFrame::Clear()
{
    FBlock.reset();
    FBlockSize = FSize = 0;
}
