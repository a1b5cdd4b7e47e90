// Anti-aliased filling and stroking of paths in pixel space with FreeType's smooth rasteriser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Geometry.h"

namespace swf::render {

// Contours of lines and quadratic Béziers in pixels (y down).
class Path {
public:
    struct Contour {
        size_t First = 0, Count = 0;  // into the points
        bool Closed = false;          // strokes only: join the end to the start
    };

    void MoveTo(Point P);
    void LineTo(Point P);
    void QuadTo(Point Control, Point P);
    // Marks the current contour closed (fills always are).
    void Close();
    bool Empty() const { return Pts.empty(); }
    void Clear();

    const std::vector<Point>& Points() const { return Pts; }
    const std::vector<uint8_t>& OnCurve() const { return On; }  // 0: control point
    const std::vector<Contour>& Contours() const { return Cs; }

private:
    std::vector<Point> Pts;
    std::vector<uint8_t> On;
    std::vector<Contour> Cs;
};

enum class FillRule : uint8_t { NonZero, EvenOdd };

// Receives coverage runs inside the clip box, row by row.
class SpanSink {
public:
    virtual ~SpanSink() = default;
    virtual void Span(int X, int Y, int Len, uint8_t Coverage) = 0;
    // Len pixels of row Y from X, each with its own coverage (0: none); by default as runs of
    // equal coverage.
    virtual void Coverages(int X, int Y, int Len, const uint8_t* Coverage);
};

enum class Cap : uint8_t { Round, None, Square };
enum class Join : uint8_t { Round, Bevel, Miter };

struct StrokeStyle {
    double Width = 1;  // pixels
    Cap Caps = Cap::Round;
    Join Joins = Join::Round;
    double MiterLimit = 3;  // miter length over width
};

// Both clip to 0 <= x < ClipW, 0 <= y < ClipH; geometry far outside is cut to a guard box first,
// which leaves the visible result as it is. A path with more than 32767 points is filled in
// batches of whole contours (FreeType's outline limit).
void FillPath(const Path& P, FillRule Rule, int ClipW, int ClipH, SpanSink& Sink);
void StrokePath(const Path& P, const StrokeStyle& Style, int ClipW, int ClipH, SpanSink& Sink);

// The coverage runs of filled outlines, kept by the outline as the rasteriser gets it (26.6
// fixed point) moved to its first whole pixel: an outline filled again at another whole-pixel
// position gives the same runs there. At most MaxBytes of outlines and runs are kept; past that
// the cache starts afresh.
class CoverageCache {
public:
    explicit CoverageCache(size_t MaxBytes = size_t(4) << 20);
    ~CoverageCache();
    CoverageCache(const CoverageCache&) = delete;
    CoverageCache& operator=(const CoverageCache&) = delete;
    size_t Bytes() const { return FBytes; }
    size_t Entries() const { return FEntries.size(); }
    void Clear();

    // Coverage of pixels X .. X+Len-1 of row Y (from the outline's first whole pixel), at
    // Offset in the entry's bytes.
    struct Row {
        int32_t X, Y, Len;
        uint32_t Offset;
    };
    struct Entry {
        FillRule Rule;
        std::vector<int32_t> Points;  // x, y
        std::vector<char> Tags;
        std::vector<short> Ends;
        std::vector<Row> Rows;
        std::vector<uint8_t> Coverage;
    };

private:
    friend void FillPieces(const Path&, const std::vector<size_t>&, FillRule, int, int, SpanSink&, CoverageCache&);
    struct Scratch;  // FillPieces' working arrays, kept between calls
    std::unordered_multimap<uint64_t, Entry> FEntries;
    size_t FBytes = 0;
    size_t FMaxBytes;
    std::unique_ptr<Scratch> FScratch;
};

// Fills P as FillPath does, with the same result, for a path made of pieces (the glyphs of a
// text): piece K is the contours from Starts[K] up to the next start. Pieces whose pixels meet
// are filled together, each such group through Cache. Pieces whose pixels stay apart do not
// change each other's coverage, which is what makes filling them one by one exact.
void FillPieces(const Path& P, const std::vector<size_t>& Starts, FillRule Rule, int ClipW, int ClipH, SpanSink& Sink,
                CoverageCache& Cache);

}  // namespace swf::render
