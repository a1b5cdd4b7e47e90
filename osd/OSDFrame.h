// The OSD frame: the one OSD bitmap of a fixed size that is filled from the movie's picture and
// handed to the card. Its steps: a blank 8-bit bitmap of the frame's size, the frame loaded from
// an OSD bitmap, the palette and pixels of a captured 8-bit bitmap copied in from the capture
// origin (clipped to the frame), the checkerboard of transparent pixels (x + y even), and hiding.
//
// Portable: no Windows headers.
#pragma once

#include <cstdint>
#include <memory>

#include "Classes.h"
#include "UnitOSDFunctions.h"

// An OSD bitmap the frame cannot take (a total length shorter than a whole frame).
class EOSDFrame : public Exception {
public:
    using Exception::Exception;
};

// The 8-byte header of an OSD bitmap.
struct TOSDHeader {
    int32_t TotalLength = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// Stream := the BMP file image of a white Width x Height 8-bit bitmap with ColourTable (256
// entries: blue, green, red, reserved; white is the last), bottom-up. Nothing for an empty size.
void MakeBlankBmp(int32_t Width, int32_t Height, const uint8_t* ColourTable, TMemoryStream& Stream);

// Lay transparent pixels where x + y is even over a Width x Height block.
void LayMesh(uint8_t* Pixels, int32_t Width, int32_t Height);

// Target := the W x H pixel indices of the 8-bit BMP file image in Source, top row first, 255
// turned into 127. Negative sizes and more than 256 colours raise EInvalidBitmap, a short source
// EReadError.
void ExtractPixels(TStream& Source, TMemoryStream& Target);

class TOSDFrame {
public:
    // A frame of Width x Height pixels whose captures land at (CaptureLeft, CaptureTop).
    TOSDFrame(int32_t Width, int32_t Height, int32_t CaptureLeft, int32_t CaptureTop);
    ~TOSDFrame();
    TOSDFrame(const TOSDFrame&) = delete;
    TOSDFrame& operator=(const TOSDFrame&) = delete;

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // The frame's bytes (null before the first load) and the length a submit hands over: the
    // total length of the last OSD bitmap loaded (0 after one whose total length is 0).
    uint8_t* Block() const { return FBlock.get(); }
    int32_t Size() const { return FSize; }
    uint8_t* Palette() const { return FBlock ? FBlock.get() + OSDHeaderSize : nullptr; }
    uint8_t* Pixels() const { return FBlock ? FBlock.get() + OSDPixelOffset : nullptr; }
    // The block holds a whole frame of the frame's size.
    bool Whole() const { return FBlock && FBlockSize >= OSDPixelOffset + FWidth * FHeight; }

    // The checkerboard on loads and captures (on by default).
    bool Mesh = true;

    // Stream := a white bitmap of the frame's size (MakeBlankBmp).
    void MakeBlankBitmap(const uint8_t* ColourTable, TMemoryStream& Stream) const;

    // The header of the OSD bitmap at the start of Stream.
    static TOSDHeader ReadHeader(TStream& Stream);
    // The OSD bitmap in Stream (its header already read into Header, total length not 0) becomes
    // the frame; returned is a working copy of it, meshed, for the card. A total length shorter
    // than a frame raises EOSDFrame and a short stream EReadError; either changes nothing.
    std::unique_ptr<uint8_t[]> Load(TStream& Stream, const TOSDHeader& Header);
    // The total length 0: the frame keeps its bytes and submits nothing.
    void LoadEmpty() { FSize = 0; }

    // The palette := the first 1024 bytes of Stream (nothing without a frame or when it holds
    // fewer).
    void LoadPalette(TStream& Stream);
    // The captured picture, an 8-bit BMP file image (empty when the picture has no area, and
    // then nothing changes): its palette, then its pixels from the capture origin, 255 turned
    // into 127, clipped to the frame and meshed.
    void Capture(TMemoryStream& Bmp);
    // Every pixel transparent.
    void Hide();

    // The frame moves to a fresh copy of itself; the old block is returned (the caller owns it).
    // Without memory for the copy the frame is left empty.
    std::unique_ptr<uint8_t[]> Renew();
    // The frame is left empty.
    void Clear();

private:
    int32_t FWidth, FHeight, FCaptureLeft, FCaptureTop;
    std::unique_ptr<uint8_t[]> FBlock;
    int32_t FBlockSize = 0;
    int32_t FSize = 0;
};
