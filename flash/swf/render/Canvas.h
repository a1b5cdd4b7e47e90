// Render targets: the premultiplied BGRA Canvas and the 8-bit coverage Mask.
#pragma once

#include <cstdint>
#include <cstddef>
#include <vector>

#include "Pixels.h"
#include "Records.h"

namespace swf::render {

// Coverage 0..255 per pixel, rows top-down. Shapes drawn into it add coverage (union); a Canvas
// can multiply what it draws by it, and so can another Mask (intersection).
class Mask {
public:
    Mask(int Width, int Height);
    int Width() const { return W; }
    int Height() const { return H; }
    uint8_t At(int X, int Y) const { return Cov[static_cast<size_t>(Y) * W + X]; }
    const uint8_t* Row(int Y) const { return Cov.data() + static_cast<size_t>(Y) * W; }
    void Clear(uint8_t Value = 0);
    // m = m + c - m*c over Len pixels, c being Coverage times the clip mask if there is one; the
    // run must lie inside the mask.
    void AddSpan(int X, int Y, int Len, uint8_t Coverage);
    // The same with a coverage for each pixel.
    void AddCoverages(int X, int Y, int Len, const uint8_t* Coverage);

    // From now on added coverage is multiplied by M (nullptr: none). It must have this mask's
    // size, be a different mask and outlive its use.
    void SetClipMask(const Mask* M) { Clip = M; }
    const Mask* ClipMask() const { return Clip; }

private:
    int W, H;
    std::vector<uint8_t> Cov;
    const Mask* Clip = nullptr;
};

// What a canvas blended while it recorded: runs of premultiplied colours already scaled by their
// coverage (pixels where nothing shows are left out). Played onto a canvas in the state the
// recording one had, it gives the same bytes.
class Recording {
public:
    // A recording that would pass Cap pixels stops and is Full (and holds nothing).
    explicit Recording(size_t Cap = SIZE_MAX) : FCap(Cap) {}
    size_t Pixels() const { return Colors.size(); }
    bool Full() const { return FFull; }

private:
    friend class Canvas;
    struct Run {
        int X, Y, Len;
    };
    bool Take(int X, int Y, int Len);  // room for a run of Len pixels from (X, Y)
    std::vector<Run> Runs;
    std::vector<Argb> Colors;
    // What lay under the runs before and after the last Replay (as many pixels as Colors).
    std::vector<Argb> Before, After;
    size_t FCap;
    bool FFull = false;
};

// Bytes B, G, R, A per pixel, premultiplied, rows top-down, stride 4 * Width.
class Canvas {
public:
    Canvas(int Width, int Height);
    int Width() const { return W; }
    int Height() const { return H; }
    int Stride() const { return 4 * W; }
    uint8_t* Data() { return Bytes.data(); }
    const uint8_t* Data() const { return Bytes.data(); }
    Argb Pixel(int X, int Y) const;

    void Clear(swf::Rgba Straight);

    // From now on coverage is multiplied by the mask (nullptr: none). It must have the canvas size
    // and outlive its use.
    void SetClipMask(const Mask* M) { Clip = M; }
    const Mask* ClipMask() const { return Clip; }

    // Source-over of Len premultiplied colours, scaled by Coverage, onto row Y from X. The run
    // must lie inside the canvas.
    void BlendSpan(int X, int Y, int Len, uint8_t Coverage, const Argb* Colors);
    void BlendSpan(int X, int Y, int Len, uint8_t Coverage, Argb Color);
    // One colour over Len pixels, each scaled by its own coverage.
    void BlendCoverages(int X, int Y, int Len, const uint8_t* Coverage, Argb Color);

    // From now on what is blended is also added to R (nullptr: not), scaled by the clip mask in
    // force: it plays back the same where the clip is the same.
    void SetRecording(Recording* R) { Rec = R; }
    bool IsRecording() const { return Rec != nullptr; }
    // Blends what R holds, as it was blended when recorded.
    void Play(const Recording& R);
    // The same, keeping in R what lay under its runs before and after (twice R's pixels): when
    // the same pixels lie there again, what that play left is put back instead of blending.
    void Replay(Recording& R);

private:
    template <class ColourAt, class CoverageAt>
    void Record(int X, int Y, int Len, ColourAt Colour, CoverageAt Coverage);
    int W, H;
    std::vector<uint8_t> Bytes;
    const Mask* Clip = nullptr;
    Recording* Rec = nullptr;
};

}  // namespace swf::render
