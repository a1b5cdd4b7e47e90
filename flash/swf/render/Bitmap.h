// A bitmap scripts draw into (BitmapData): premultiplied ARGB words, opaque or transparent, and
// the pixel operations on it. Colours go in and come out as straight 0xAARRGGBB; storing a colour
// premultiplies it (rounded), reading unpremultiplies it, so a colour that is not opaque may read
// back a little different, as in Flash. Storing into an opaque bitmap makes the colour opaque, and
// reading from one gives the stored word as it is (threshold may put a word that is not opaque
// into it, as Flash does). Comparisons (threshold, getColorBoundsRect) see the stored words.
//
// Rectangles are clipped to the bitmaps; what falls outside is left alone. A rectangle of negative
// width or height stands for the one from its corner back to its origin.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Geometry.h"
#include "Paint.h"
#include "Pixels.h"

namespace swf::render {

struct PixelRect {
    int X = 0, Y = 0, W = 0, H = 0;
    bool operator==(const PixelRect&) const = default;
};
PixelRect Normalized(PixelRect R);

// Channel bits, as BitmapData.RED_CHANNEL and the others.
namespace Channel {
enum : uint32_t { Red = 1, Green = 2, Blue = 4, Alpha = 8 };
}

enum class Comparison : uint8_t { Less, LessOrEqual, Greater, GreaterOrEqual, Equal, NotEqual };

class Bitmap {
public:
    Bitmap() = default;
    // Filled with Fill (straight ARGB); sides must be positive.
    Bitmap(int Width, int Height, bool Transparent, uint32_t Fill);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Transparent() const { return FTransparent; }
    PixelRect Bounds() const { return {0, 0, FWidth, FHeight}; }
    BitmapView View() const { return {FPixels.data(), FWidth, FHeight}; }
    const std::vector<Argb>& Pixels() const { return FPixels; }
    // Frees the pixels: an empty bitmap of no size.
    void Clear();

    // What storing Straight gives (its alpha 255 in an opaque bitmap), and what reading Stored gives.
    Argb Store(uint32_t Straight) const;
    static uint32_t Read(Argb Stored);
    static Argb Premultiplied(uint32_t Straight);

    // Straight ARGB of a pixel (an opaque bitmap's word as stored); 0 outside.
    uint32_t Get(int X, int Y) const;
    Argb StoredAt(int X, int Y) const { return FPixels[size_t(Y) * FWidth + X]; }
    void Set(int X, int Y, uint32_t Straight);
    // A premultiplied colour as it is (made opaque in an opaque bitmap).
    void Put(int X, int Y, Argb Premultiplied);
    // The colour's red, green and blue; the pixel keeps its alpha.
    void SetRgb(int X, int Y, uint32_t Rgb);

    void FillRect(PixelRect R, uint32_t Straight);
    // Fills the 4-connected area of the pixel's colour around (X, Y); false when (X, Y) is
    // outside or already has the colour.
    bool FloodFill(int X, int Y, uint32_t Straight);
    // Moves the content by (Dx, Dy); the pixels nothing moves onto keep what they had.
    void Scroll(int Dx, int Dy);

    // Src's rectangle R copied to (Dx, Dy). With Alpha, each copied pixel's alpha is multiplied by
    // the alpha of Alpha's pixel at the same place relative to (Ax, Ay), and pixels beyond Alpha
    // are not copied; an opaque Alpha changes nothing. With MergeAlpha the source is blended over what is there, else it replaces
    // it; an opaque bitmap always blends it.
    void CopyPixels(const Bitmap& Src, PixelRect R, int Dx, int Dy, const Bitmap* Alpha, int Ax, int Ay,
                    bool MergeAlpha);
    // One channel of Src's rectangle R (straight values) into one channel here, at (Dx, Dy). A
    // source that names no channel gives 0; a destination that names none is left alone.
    void CopyChannel(const Bitmap& Src, PixelRect R, int Dx, int Dy, uint32_t From, uint32_t To);
    // Straight channels of R through Cx.
    void Transform(PixelRect R, const ColorXform& Cx);
    // Per channel (straight): (src * mult + dst * (256 - mult)) / 256.
    void Merge(const Bitmap& Src, PixelRect R, int Dx, int Dy, const uint32_t (&Mult)[4]);
    // For each pixel of Src's R: when (stored word & Mask) Op (Threshold & Mask), the pixel at
    // the same place from (Dx, Dy) becomes Color premultiplied, else, with CopySource, Src's
    // stored word; an opaque bitmap takes these words as they are. How many passed.
    uint32_t Threshold(const Bitmap& Src, PixelRect R, int Dx, int Dy, Comparison Op, uint32_t Threshold,
                       uint32_t Color, uint32_t Mask, bool CopySource);

    // The smallest rectangle holding every pixel whose colour matches (Find), or every pixel whose
    // colour does not (!Find); empty (0, 0, 0, 0) when there is none. A stored word matches when
    // (word & Mask) == (Color & Mask); in an opaque bitmap alpha does not count: (word & Mask) ==
    // Color, both without alpha.
    PixelRect ColorBounds(uint32_t Mask, uint32_t Color, bool Find) const;
    // Whether some pixel of R has an alpha of at least Alpha.
    bool AnyAlpha(PixelRect R, uint32_t Alpha) const;

    // noise: every pixel from a Park-Miller sequence (16807 * s mod 2^31 - 1) started at Seed (a
    // seed of 0 or less counts as 1 - Seed); each value drawn is Low + s mod (High - Low + 1), or
    // Low when High < Low. Row by row, a pixel draws red, green and blue for the channels chosen
    // (0 for the others) or one grey for all three with Gray, then alpha when the bitmap is
    // transparent and alpha is chosen (else 255).
    void Noise(int32_t Seed, int Low, int High, uint32_t Channels, bool Gray);

    // compare: for bitmaps of one size, a transparent bitmap of their differences, nothing when
    // they are the same. Where red, green or blue differ its pixel is 0xFF and this minus Other
    // per channel (modulo 256); where only alpha differs, the alpha difference and white; else 0.
    std::optional<Bitmap> Difference(const Bitmap& Other) const;

private:
    // R within this bitmap.
    PixelRect Clip(PixelRect R) const;
    int FWidth = 0, FHeight = 0;
    bool FTransparent = true;
    std::vector<Argb> FPixels;
};

// What of Src's rectangle R lands inside Dst at (Dx, Dy): the source rectangle, and
// the destination point moved with it. Nothing when it is empty.
struct CopyArea {
    PixelRect From;
    int ToX = 0, ToY = 0;
};
std::optional<CopyArea> ClipCopy(const Bitmap& Src, PixelRect R, const Bitmap& Dst, int Dx, int Dy);

}  // namespace swf::render
