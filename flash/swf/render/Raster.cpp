#include "Raster.h"

#include "Quality.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <span>
#include <stdexcept>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

namespace swf::render {

void Path::MoveTo(Point P)
{
    Cs.push_back({Pts.size(), 1, false});
    Pts.push_back(P);
    On.push_back(1);
}

void Path::LineTo(Point P)
{
    if (Cs.empty())
        MoveTo(P);
    Pts.push_back(P);
    On.push_back(1);
    ++Cs.back().Count;
}

void Path::QuadTo(Point Control, Point P)
{
    if (Cs.empty())
        MoveTo(Control);
    Pts.push_back(Control);
    On.push_back(0);
    Pts.push_back(P);
    On.push_back(1);
    Cs.back().Count += 2;
}

void Path::Close()
{
    if (!Cs.empty())
        Cs.back().Closed = true;
}

void SpanSink::Coverages(int X, int Y, int Len, const uint8_t* Coverage)
{
    for (int I = 0; I < Len;) {
        int J = I + 1;
        while (J < Len && Coverage[J] == Coverage[I])
            ++J;
        if (Coverage[I])
            Span(X + I, Y, J - I, Coverage[I]);
        I = J;
    }
}

void Path::Clear()
{
    Pts.clear();
    On.clear();
    Cs.clear();
}

namespace {

// One FreeType library and stroker per thread.
struct FreeType {
    FT_Library Lib = nullptr;
    FT_Stroker Stroker = nullptr;
    FreeType()
    {
        if (FT_Init_FreeType(&Lib) != 0 || FT_Stroker_New(Lib, &Stroker) != 0)
            throw std::runtime_error("FreeType initialisation failed");
    }
    ~FreeType()
    {
        FT_Stroker_Done(Stroker);
        FT_Done_FreeType(Lib);
    }
    FreeType(const FreeType&) = delete;
    FreeType& operator=(const FreeType&) = delete;
};

FreeType& Ft()
{
    thread_local FreeType Instance;
    return Instance;
}

constexpr size_t MaxOutlinePoints = 32767;
constexpr double MaxPixel = 1 << 22;  // keeps 26.6 values in 32-bit FT_Pos with room for stroking

// std::lround for the values ToFt makes (well inside 2^31), without the library call: the
// fraction V - trunc(V) is exact there.
inline FT_Pos Round(double V)
{
    const FT_Pos T = static_cast<FT_Pos>(V);
    const double F = V - static_cast<double>(T);
    return T + (F >= 0.5) - (F <= -0.5);
}

FT_Vector ToFt(Point P)
{
    auto C = [](double V) {
        if (!(V == V))
            V = 0;
        return Round(std::clamp(V, -MaxPixel, MaxPixel) * 64);
    };
    return {C(P.X), C(P.Y)};
}

struct SpanContext {
    SpanSink* Sink;
    int ClipW, ClipH;
};

thread_local bool AliasedMode = false;

void GraySpans(int Y, int Count, const FT_Span* Spans, void* User)
{
    const auto& Ctx = *static_cast<SpanContext*>(User);
    if (Y < 0 || Y >= Ctx.ClipH)
        return;
    for (int I = 0; I < Count; ++I) {
        const int X0 = std::max<int>(Spans[I].x, 0);
        const int X1 = std::min<int>(Spans[I].x + Spans[I].len, Ctx.ClipW);
        if (X1 > X0 && Spans[I].coverage != 0)
            Ctx.Sink->Span(X0, Y, X1 - X0, Spans[I].coverage);
    }
}

void Render(FT_Outline& O, int ClipW, int ClipH, SpanSink& Sink)
{
    if (O.n_points == 0 || ClipW <= 0 || ClipH <= 0)
        return;
    SpanContext Ctx{&Sink, ClipW, ClipH};
    FT_Raster_Params Params{};
    Params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    Params.gray_spans = GraySpans;
    Params.user = &Ctx;
    Params.clip_box = {0, 0, ClipW, ClipH};
    FT_Outline_Render(Ft().Lib, &O, &Params);
}

// FT_Outline over our own arrays.
struct OutlineBuffer {
    std::vector<FT_Vector> Points;
    std::vector<char> Tags;
    std::vector<short> Ends;

    void Clear()
    {
        Points.clear();
        Tags.clear();
        Ends.clear();
    }
    FT_Outline View(int Flags)
    {
        FT_Outline O{};
        O.n_contours = static_cast<short>(Ends.size());
        O.n_points = static_cast<short>(Points.size());
        O.points = Points.data();
        O.tags = Tags.data();
        O.contours = Ends.data();
        O.flags = Flags;
        return O;
    }
};

// Geometry reaching far beyond the target is cut down to a guard box before FreeType sees it:
// its coordinate range is limited. A segment is split where it crosses the box's lines (x = X0,
// x = X1, y = Y0, y = Y1); each piece then lies in one cell of the 3x3 grid these lines make.
struct Box {
    double X0, Y0, X1, Y1;
    bool Contains(Point P) const { return P.X > X0 && P.X < X1 && P.Y > Y0 && P.Y < Y1; }
    Point Clamp(Point P) const { return {std::clamp(P.X, X0, X1), std::clamp(P.Y, Y0, Y1)}; }
};

bool Finite(Point P) { return std::isfinite(P.X) && std::isfinite(P.Y); }

bool NeedsClip(const Path& P, const Box& B)
{
    for (Point Q : P.Points())
        if (!Finite(Q) || Q.X < B.X0 || Q.X > B.X1 || Q.Y < B.Y0 || Q.Y > B.Y1)
            return true;
    return false;
}

// A line (C unused) or a quadratic from P0 through C to P1.
struct Segment {
    Point P0, C, P1;
    bool Curve;
    Point At(double T) const
    {
        const double U = 1 - T;
        if (!Curve)
            return {U * P0.X + T * P1.X, U * P0.Y + T * P1.Y};
        return {U * U * P0.X + 2 * U * T * C.X + T * T * P1.X, U * U * P0.Y + 2 * U * T * C.Y + T * T * P1.Y};
    }
    // The piece between T0 and T1.
    Segment Piece(double T0, double T1) const
    {
        const double U0 = 1 - T0, U1 = 1 - T1, M = U0 * T1 + T0 * U1;
        const Point Ctl{U0 * U1 * P0.X + M * C.X + T0 * T1 * P1.X, U0 * U1 * P0.Y + M * C.Y + T0 * T1 * P1.Y};
        return {At(T0), Curve ? Ctl : At(T0), At(T1), Curve};
    }
};

// Parameters in (0, 1) where coordinate V (x or y by Axis) equals Line.
void Crossings(const Segment& S, int Axis, double Line, std::vector<double>& Out)
{
    auto V = [Axis](Point P) { return Axis == 0 ? P.X : P.Y; };
    const double A = S.Curve ? V(S.P0) - 2 * V(S.C) + V(S.P1) : 0;
    const double B = S.Curve ? 2 * (V(S.C) - V(S.P0)) : V(S.P1) - V(S.P0);
    const double C = V(S.P0) - Line;
    auto Add = [&Out](double T) {
        if (T > 0 && T < 1)
            Out.push_back(T);
    };
    if (std::fabs(A) < 1e-12) {
        if (B != 0)
            Add(-C / B);
        return;
    }
    const double D = B * B - 4 * A * C;
    if (D < 0)
        return;
    const double R = std::sqrt(D);
    Add((-B - R) / (2 * A));
    Add((-B + R) / (2 * A));
}

// Calls Emit(piece, inside) for the pieces of S between box line crossings, in order.
template <typename F>
void SplitAtBox(const Segment& S, const Box& B, F&& Emit)
{
    std::vector<double> Ts{0, 1};
    Crossings(S, 0, B.X0, Ts);
    Crossings(S, 0, B.X1, Ts);
    Crossings(S, 1, B.Y0, Ts);
    Crossings(S, 1, B.Y1, Ts);
    std::sort(Ts.begin(), Ts.end());
    for (size_t I = 0; I + 1 < Ts.size(); ++I)
        if (Ts[I + 1] > Ts[I])
            Emit(S.Piece(Ts[I], Ts[I + 1]), B.Contains(S.At((Ts[I] + Ts[I + 1]) / 2)));
}

template <typename F>
void ForEachSegment(const Path& P, const Path::Contour& C, F&& Visit)
{
    const auto& Pts = P.Points();
    const auto& On = P.OnCurve();
    const size_t End = C.First + C.Count;
    Point Last = Pts[C.First];
    for (size_t I = C.First + 1; I < End;) {
        if (!On[I] && I + 1 < End) {
            Visit(Segment{Last, Pts[I], Pts[I + 1], true});
            Last = Pts[I + 1];
            I += 2;
        } else {
            Visit(Segment{Last, Last, Pts[I], false});
            Last = Pts[I];
            I += 1;
        }
    }
}

void Append(Path& Out, const Segment& S)
{
    if (S.Curve)
        Out.QuadTo(S.C, S.P1);
    else
        Out.LineTo(S.P1);
}

// Pieces outside the box are pressed onto it: within one grid cell that keeps the winding of
// every point inside the box, so the fill there does not change.
Path ClipForFill(const Path& P, const Box& B)
{
    Path Out;
    for (const Path::Contour& C : P.Contours()) {
        if (C.Count < 2)
            continue;
        Out.MoveTo(B.Clamp(P.Points()[C.First]));
        ForEachSegment(P, C, [&](const Segment& S) {
            if (!Finite(S.P0) || !Finite(S.C) || !Finite(S.P1))
                return;
            SplitAtBox(S, B, [&](const Segment& Piece, bool Inside) {
                if (Inside)
                    Append(Out, Piece);
                else
                    Out.LineTo(B.Clamp(Piece.P1));
            });
        });
    }
    return Out;
}

// Pieces outside the box are dropped; a subpath broken there goes on as an open one.
Path ClipForStroke(const Path& P, const Box& B)
{
    Path Out;
    for (const Path::Contour& C : P.Contours()) {
        if (C.Count < 2)
            continue;
        bool Broken = false, Pen = false;
        const size_t FirstOut = Out.Contours().size();
        ForEachSegment(P, C, [&](const Segment& S) {
            if (!Finite(S.P0) || !Finite(S.C) || !Finite(S.P1)) {
                Broken = true;
                Pen = false;
                return;
            }
            SplitAtBox(S, B, [&](const Segment& Piece, bool Inside) {
                if (!Inside) {
                    Broken = true;
                    Pen = false;
                    return;
                }
                if (!Pen)
                    Out.MoveTo(Piece.P0);
                Pen = true;
                Append(Out, Piece);
            });
        });
        if (C.Closed && !Broken && Out.Contours().size() == FirstOut + 1)
            Out.Close();
    }
    return Out;
}

constexpr double GuardMargin = 64;

bool Fillable(const Path::Contour& C) { return C.Count >= 2 && C.Count <= MaxOutlinePoints; }

// A contour's points in 26.6 units as the rasteriser takes them.
void AppendContour(OutlineBuffer& Buf, const Path& P, const Path::Contour& C)
{
    for (size_t I = C.First; I < C.First + C.Count; ++I) {
        Buf.Points.push_back(ToFt(P.Points()[I]));
        Buf.Tags.push_back(P.OnCurve()[I] ? FT_CURVE_TAG_ON : FT_CURVE_TAG_CONIC);
    }
    // A contour may not end on a control point: close it explicitly on its start.
    if (!P.OnCurve()[C.First + C.Count - 1]) {
        Buf.Points.push_back(ToFt(P.Points()[C.First]));
        Buf.Tags.push_back(FT_CURVE_TAG_ON);
    }
    Buf.Ends.push_back(static_cast<short>(Buf.Points.size() - 1));
}

// Aliased filling straight from the path in double precision: a pixel is in when its centre
// is, a centre on a left or top edge counting as inside. Curves become chords that stray a
// tenth of a pixel at most, their inner ends in whole twips. Even-odd fills contour by contour,
// each flipping the pixels it covers.
constexpr double MaxChordError = 0.1;
// A crossing this close to a pixel's centre is on it: the rounding of twips into pixels does
// not move a centre off an edge that passes through it.
constexpr double TieEpsilon = 1e-7;
// Vertices and control points are taken in 1/256 pixel first: a centre that exact arithmetic
// puts a hair's breadth to one side of an edge given in twips may lie on the other.
constexpr double VertexUnit = 256;

Point ToVertexGrid(Point P)
{
    return {std::round(P.X * VertexUnit) / VertexUnit, std::round(P.Y * VertexUnit) / VertexUnit};
}

// The points between a curve's chords are held in whole twips, a half rounding up.
Point ToTwips(Point P)
{
    return {std::floor(P.X * 20 + 0.5 + TieEpsilon) / 20, std::floor(P.Y * 20 + 0.5 + TieEpsilon) / 20};
}

struct AliasedEdge {
    double X0, Y0, X1, Y1;  // Y0 < Y1
    int Dir;                // +1 going down, -1 going up
    size_t Contour;
};

void AddAliasedLine(std::vector<AliasedEdge>& Edges, Point A, Point B, size_t Contour)
{
    if (A.Y == B.Y || !Finite(A) || !Finite(B))
        return;
    if (A.Y < B.Y)
        Edges.push_back({A.X, A.Y, B.X, B.Y, 1, Contour});
    else
        Edges.push_back({B.X, B.Y, A.X, A.Y, -1, Contour});
}

void FillAliased(const Path& P, FillRule Rule, int ClipW, int ClipH, SpanSink& Sink)
{
    thread_local std::vector<AliasedEdge> Edges;
    Edges.clear();
    const auto& Cs = P.Contours();
    for (size_t K = 0; K < Cs.size(); ++K) {
        if (Cs[K].Count < 2)
            continue;
        const size_t Contour = Rule == FillRule::EvenOdd ? K : 0;
        ForEachSegment(P, Cs[K], [&](const Segment& Exact) {
            const Segment S{ToVertexGrid(Exact.P0), ToVertexGrid(Exact.C), ToVertexGrid(Exact.P1), Exact.Curve};
            if (!S.Curve) {
                AddAliasedLine(Edges, S.P0, S.P1, Contour);
                return;
            }
            const double Dx = S.P0.X - 2 * S.C.X + S.P1.X, Dy = S.P0.Y - 2 * S.C.Y + S.P1.Y;
            const double Deviation = std::sqrt(Dx * Dx + Dy * Dy) / 4;
            // N chords stray Deviation / N^2 from the curve at most.
            const int N = std::clamp(int(std::ceil(std::sqrt(Deviation / MaxChordError))), 1, 256);
            Point Last = S.P0;
            for (int I = 1; I <= N; ++I) {
                const Point Next = I == N ? S.P1 : ToVertexGrid(ToTwips(Exact.At(double(I) / N)));
                AddAliasedLine(Edges, Last, Next, Contour);
                Last = Next;
            }
        });
        // A contour is closed on its start.
        const Point Start = ToVertexGrid(P.Points()[Cs[K].First]);
        const Point End = ToVertexGrid(P.Points()[Cs[K].First + Cs[K].Count - 1]);
        if (!(Start == End))
            AddAliasedLine(Edges, End, Start, Contour);
    }
    if (Edges.empty())
        return;
    double Top = Edges[0].Y0, Bottom = Edges[0].Y1;
    for (const AliasedEdge& E : Edges) {
        Top = std::min(Top, E.Y0);
        Bottom = std::max(Bottom, E.Y1);
    }
    // Rows whose centres lie in [Top, Bottom).
    const int Row0 = std::max(0, int(std::ceil(Top - 0.5))), Row1 = std::min(ClipH, int(std::ceil(Bottom - 0.5)));
    std::sort(Edges.begin(), Edges.end(), [](const AliasedEdge& A, const AliasedEdge& B) { return A.Y0 < B.Y0; });
    struct Crossing {
        double X;
        int Dir;
        size_t Contour;
    };
    thread_local std::vector<Crossing> Xs;
    thread_local std::vector<int> Winding;
    std::vector<size_t> Active;
    Winding.assign(Rule == FillRule::EvenOdd ? Cs.size() : 1, 0);
    size_t Next = 0;
    for (int Row = Row0; Row < Row1; ++Row) {
        const double Yc = Row + 0.5;
        while (Next < Edges.size() && Edges[Next].Y0 <= Yc)
            Active.push_back(Next++);
        std::erase_if(Active, [&](size_t I) { return Edges[I].Y1 <= Yc; });
        Xs.clear();
        for (size_t I : Active) {
            const AliasedEdge& E = Edges[I];
            Xs.push_back({E.X0 + (Yc - E.Y0) * (E.X1 - E.X0) / (E.Y1 - E.Y0), E.Dir, E.Contour});
        }
        std::sort(Xs.begin(), Xs.end(), [](const Crossing& A, const Crossing& B) { return A.X < B.X; });
        // Inside: a non-zero winding (non-zero), or an odd number of contours winding (even-odd).
        // Every contour is closed, so each row leaves all windings at zero again.
        int Wound = 0;
        for (size_t I = 0; I < Xs.size(); ++I) {
            int& W = Winding[Xs[I].Contour];
            const bool Was = W != 0;
            W += Xs[I].Dir;
            Wound += int(W != 0) - int(Was);
            const bool In = Rule == FillRule::EvenOdd ? Wound % 2 == 1 : Wound != 0;
            if (!In || I + 1 == Xs.size())
                continue;
            // Pixels whose centres X + 0.5 lie in [Xs[I].X, Xs[I + 1].X).
            const double L = std::clamp(std::ceil(Xs[I].X - 0.5 - TieEpsilon), 0.0, double(ClipW));
            const double R = std::clamp(std::ceil(Xs[I + 1].X - 0.5 - TieEpsilon), 0.0, double(ClipW));
            if (R > L)
                Sink.Span(int(L), Row, int(R - L), 255);
        }
    }
}

// An outline back in pixels, its cubic arcs (the stroker's round joins and caps) as chords
// that stray MaxChordError at most.
Path PathOf(const FT_Outline& O)
{
    struct Out {
        Path P;
        Point Last;
    } Res;
    FT_Outline_Funcs Funcs{};
    Funcs.move_to = [](const FT_Vector* To, void* U) {
        auto& R = *static_cast<Out*>(U);
        R.Last = {To->x / 64.0, To->y / 64.0};
        R.P.MoveTo(R.Last);
        return 0;
    };
    Funcs.line_to = [](const FT_Vector* To, void* U) {
        auto& R = *static_cast<Out*>(U);
        R.Last = {To->x / 64.0, To->y / 64.0};
        R.P.LineTo(R.Last);
        return 0;
    };
    Funcs.conic_to = [](const FT_Vector* C, const FT_Vector* To, void* U) {
        auto& R = *static_cast<Out*>(U);
        R.Last = {To->x / 64.0, To->y / 64.0};
        R.P.QuadTo({C->x / 64.0, C->y / 64.0}, R.Last);
        return 0;
    };
    Funcs.cubic_to = [](const FT_Vector* C1, const FT_Vector* C2, const FT_Vector* To, void* U) {
        auto& R = *static_cast<Out*>(U);
        const Point P0 = R.Last, P1{C1->x / 64.0, C1->y / 64.0}, P2{C2->x / 64.0, C2->y / 64.0},
                    P3{To->x / 64.0, To->y / 64.0};
        auto Len = [](double X, double Y) { return std::sqrt(X * X + Y * Y); };
        // N chords stray 3/4 of the larger second difference over N^2 at most.
        const double D = std::max(Len(P0.X - 2 * P1.X + P2.X, P0.Y - 2 * P1.Y + P2.Y),
                                  Len(P1.X - 2 * P2.X + P3.X, P1.Y - 2 * P2.Y + P3.Y));
        const int N = std::clamp(int(std::ceil(std::sqrt(0.75 * D / MaxChordError))), 1, 256);
        for (int I = 1; I < N; ++I) {
            const double T = double(I) / N, V = 1 - T;
            const double A = V * V * V, B = 3 * V * V * T, C = 3 * V * T * T, E = T * T * T;
            R.P.LineTo({A * P0.X + B * P1.X + C * P2.X + E * P3.X, A * P0.Y + B * P1.Y + C * P2.Y + E * P3.Y});
        }
        R.Last = P3;
        R.P.LineTo(P3);
        return 0;
    };
    FT_Outline_Decompose(const_cast<FT_Outline*>(&O), &Funcs, &Res);
    return std::move(Res.P);
}

}  // namespace

void SetAliased(bool Aliased) { AliasedMode = Aliased; }
bool Aliased() { return AliasedMode; }

void FillPath(const Path& Original, FillRule Rule, int ClipW, int ClipH, SpanSink& Sink)
{
    const Box Guard{-GuardMargin, -GuardMargin, ClipW + GuardMargin, ClipH + GuardMargin};
    Path Clipped;
    const bool Clip = NeedsClip(Original, Guard);
    if (Clip)
        Clipped = ClipForFill(Original, Guard);
    const Path& P = Clip ? Clipped : Original;
    if (AliasedMode) {
        FillAliased(P, Rule, ClipW, ClipH, Sink);
        return;
    }
    OutlineBuffer Buf;
    const int Flags = Rule == FillRule::EvenOdd ? FT_OUTLINE_EVEN_ODD_FILL : FT_OUTLINE_NONE;
    auto Flush = [&] {
        FT_Outline O = Buf.View(Flags);
        Render(O, ClipW, ClipH, Sink);
        Buf.Clear();
    };
    for (const Path::Contour& C : P.Contours()) {
        if (!Fillable(C))
            continue;
        if (Buf.Points.size() + C.Count > MaxOutlinePoints)
            Flush();
        AppendContour(Buf, P, C);
    }
    Flush();
}

void CoverageCache::Clear()
{
    FEntries.clear();
    FBytes = 0;
}

// The pieces of one FillPieces call: the outline FillPath would hand over, with the points and
// contours where each piece starts, and the whole pixels each piece's points lie in (a 26.6
// unit wider on every side, for the rounding of the curves' subdivision).
struct CoverageCache::Scratch {
    struct Piece {
        size_t Point0, Point1, End0, End1;
        int64_t X0, Y0, X1, Y1;
        size_t Root;
    };
    OutlineBuffer Buf;
    std::vector<Piece> Pieces;
    std::vector<size_t> Order, Active;
    std::vector<FT_Vector> Moved;
    Entry Fresh;
};

CoverageCache::CoverageCache(size_t MaxBytes) : FMaxBytes(MaxBytes), FScratch(std::make_unique<Scratch>()) {}

CoverageCache::~CoverageCache() = default;

namespace {

// Floor division by 64: the whole pixel of a 26.6 coordinate.
int64_t PixelOf(int64_t V) { return V >= 0 ? V / 64 : -((-V + 63) / 64); }

// The runs of one rasterisation as rows of coverage: runs that follow each other on a row, or
// leave a gap of a few pixels (filled with coverage 0, which changes nothing), make one row.
class RowRecorder final : public SpanSink {
public:
    explicit RowRecorder(CoverageCache::Entry& E) : FEntry(E) {}
    void Span(int X, int Y, int Len, uint8_t Coverage) override
    {
        auto& Rows = FEntry.Rows;
        auto& Bytes = FEntry.Coverage;
        constexpr int MaxGap = 8;
        if (Rows.empty() || Rows.back().Y != Y || X < Rows.back().X + Rows.back().Len ||
            X > Rows.back().X + Rows.back().Len + MaxGap)
            Rows.push_back({X, Y, 0, uint32_t(Bytes.size())});
        CoverageCache::Row& R = Rows.back();
        const int Gap = X - (R.X + R.Len);
        Bytes.insert(Bytes.end(), size_t(Gap), 0);
        Bytes.insert(Bytes.end(), size_t(Len), Coverage);
        R.Len += Gap + Len;
    }

private:
    CoverageCache::Entry& FEntry;
};

uint64_t Mix(uint64_t H, uint64_t V)
{
    H ^= V + 0x9E3779B97F4A7C15ull + (H << 6) + (H >> 2);
    return H;
}

}  // namespace

void FillPieces(const Path& P, const std::vector<size_t>& Starts, FillRule Rule, int ClipW, int ClipH, SpanSink& Sink,
                CoverageCache& Cache)
{
    const Box Guard{-GuardMargin, -GuardMargin, ClipW + GuardMargin, ClipH + GuardMargin};
    // Paths that FillPath cuts to the guard box or hands over in batches go to it whole, and
    // aliased ones, which the cache does not keep.
    if (ClipW <= 0 || ClipH <= 0 || AliasedMode || NeedsClip(P, Guard)) {
        FillPath(P, Rule, ClipW, ClipH, Sink);
        return;
    }
    CoverageCache::Scratch& Sc = *Cache.FScratch;
    using Piece = CoverageCache::Scratch::Piece;
    OutlineBuffer& Buf = Sc.Buf;
    std::vector<Piece>& Pieces = Sc.Pieces;
    Buf.Clear();
    Pieces.clear();
    size_t Next = 0;  // into Starts
    const auto& Cs = P.Contours();
    for (size_t K = 0; K < Cs.size(); ++K) {
        bool Begins = Pieces.empty();
        while (Next < Starts.size() && Starts[Next] <= K) {
            Begins = Begins || Starts[Next] == K;
            ++Next;
        }
        if (Begins && (Pieces.empty() || Pieces.back().Point1 > Pieces.back().Point0))
            Pieces.push_back({Buf.Points.size(), Buf.Points.size(), Buf.Ends.size(), Buf.Ends.size(), 0, 0, -1, -1, 0});
        if (!Fillable(Cs[K]))
            continue;
        if (Buf.Points.size() + Cs[K].Count > MaxOutlinePoints) {
            FillPath(P, Rule, ClipW, ClipH, Sink);
            return;
        }
        AppendContour(Buf, P, Cs[K]);
        Pieces.back().Point1 = Buf.Points.size();
        Pieces.back().End1 = Buf.Ends.size();
    }
    if (Buf.Points.size() > MaxOutlinePoints) {
        FillPath(P, Rule, ClipW, ClipH, Sink);
        return;
    }
    std::erase_if(Pieces, [](const Piece& Pc) { return Pc.Point1 == Pc.Point0; });
    if (Pieces.empty())
        return;
    constexpr int64_t Slack = 2;
    for (size_t I = 0; I < Pieces.size(); ++I) {
        Piece& Pc = Pieces[I];
        int64_t XMin = INT64_MAX, YMin = INT64_MAX, XMax = INT64_MIN, YMax = INT64_MIN;
        for (size_t K = Pc.Point0; K < Pc.Point1; ++K) {
            XMin = std::min<int64_t>(XMin, Buf.Points[K].x);
            XMax = std::max<int64_t>(XMax, Buf.Points[K].x);
            YMin = std::min<int64_t>(YMin, Buf.Points[K].y);
            YMax = std::max<int64_t>(YMax, Buf.Points[K].y);
        }
        Pc.X0 = PixelOf(XMin - Slack);
        Pc.X1 = PixelOf(XMax + Slack);
        Pc.Y0 = PixelOf(YMin - Slack);
        Pc.Y1 = PixelOf(YMax + Slack);
        Pc.Root = I;
    }

    // Groups of pieces whose pixel boxes meet, through a sweep from left to right; each group is
    // then a stretch of Order, its pieces in path order.
    auto Root = [&](size_t I) {
        while (Pieces[I].Root != I)
            I = Pieces[I].Root = Pieces[Pieces[I].Root].Root;
        return I;
    };
    std::vector<size_t>& Order = Sc.Order;
    std::vector<size_t>& Active = Sc.Active;
    Order.resize(Pieces.size());
    for (size_t I = 0; I < Pieces.size(); ++I)
        Order[I] = I;
    std::sort(Order.begin(), Order.end(), [&](size_t A, size_t B) { return Pieces[A].X0 < Pieces[B].X0; });
    Active.clear();
    for (size_t I : Order) {
        const Piece& A = Pieces[I];
        std::erase_if(Active, [&](size_t J) { return Pieces[J].X1 < A.X0; });
        for (size_t J : Active)
            if (Pieces[J].Y0 <= A.Y1 && A.Y0 <= Pieces[J].Y1) {
                const size_t RJ = Root(J), RI = Root(I);
                Pieces[std::max(RJ, RI)].Root = std::min(RJ, RI);
            }
        Active.push_back(I);
    }
    for (size_t I = 0; I < Pieces.size(); ++I) {
        Pieces[I].Root = Root(I);
        Order[I] = I;
    }
    std::stable_sort(Order.begin(), Order.end(), [&](size_t A, size_t B) { return Pieces[A].Root < Pieces[B].Root; });

    CoverageCache::Entry& Fresh = Sc.Fresh;
    for (size_t First = 0; First < Order.size();) {
        size_t Last = First + 1;
        while (Last < Order.size() && Pieces[Order[Last]].Root == Pieces[Order[First]].Root)
            ++Last;
        const std::span<const size_t> G(Order.data() + First, Last - First);
        First = Last;
        int64_t X0 = INT64_MAX, Y0 = INT64_MAX, X1 = INT64_MIN, Y1 = INT64_MIN;
        size_t Points = 0, Ends = 0;
        for (size_t I : G) {
            X0 = std::min(X0, Pieces[I].X0);
            Y0 = std::min(Y0, Pieces[I].Y0);
            X1 = std::max(X1, Pieces[I].X1);
            Y1 = std::max(Y1, Pieces[I].Y1);
            Points += Pieces[I].Point1 - Pieces[I].Point0;
            Ends += Pieces[I].End1 - Pieces[I].End0;
        }
        // The key: the group's outline moved to its first whole pixel.
        const FT_Pos DX = FT_Pos(X0 * 64), DY = FT_Pos(Y0 * 64);
        uint64_t Hash = Mix(Rule == FillRule::EvenOdd ? 1 : 2, Points);
        for (size_t I : G)
            for (size_t K = Pieces[I].Point0; K < Pieces[I].Point1; ++K)
                Hash = Mix(Hash, uint64_t(uint32_t(Buf.Points[K].x - DX)) << 32 ^ uint32_t(Buf.Points[K].y - DY) ^
                                     uint64_t(uint8_t(Buf.Tags[K])) << 24);
        auto Same = [&](const CoverageCache::Entry& E) {
            if (E.Rule != Rule || E.Tags.size() != Points || E.Ends.size() != Ends)
                return false;
            size_t At = 0, End = 0;
            for (size_t I : G) {
                const Piece& Pc = Pieces[I];
                for (size_t K = Pc.End0; K < Pc.End1; ++K, ++End)
                    if (E.Ends[End] != Buf.Ends[K] - short(Pc.Point0) + short(At))
                        return false;
                for (size_t K = Pc.Point0; K < Pc.Point1; ++K, ++At)
                    if (E.Points[2 * At] != Buf.Points[K].x - DX || E.Points[2 * At + 1] != Buf.Points[K].y - DY ||
                        E.Tags[At] != Buf.Tags[K])
                        return false;
            }
            return true;
        };
        const CoverageCache::Entry* Found = nullptr;
        for (auto [It, Last] = Cache.FEntries.equal_range(Hash); It != Last && !Found; ++It)
            if (Same(It->second))
                Found = &It->second;
        if (!Found) {
            Fresh.Rule = Rule;
            Fresh.Points.clear();
            Fresh.Tags.clear();
            Fresh.Ends.clear();
            Fresh.Rows.clear();
            Fresh.Coverage.clear();
            std::vector<FT_Vector>& Moved = Sc.Moved;
            Moved.clear();
            for (size_t I : G) {
                const Piece& Pc = Pieces[I];
                for (size_t K = Pc.End0; K < Pc.End1; ++K)
                    Fresh.Ends.push_back(short(Buf.Ends[K] - short(Pc.Point0) + short(Moved.size())));
                for (size_t K = Pc.Point0; K < Pc.Point1; ++K) {
                    Moved.push_back({Buf.Points[K].x - DX, Buf.Points[K].y - DY});
                    Fresh.Points.push_back(int32_t(Moved.back().x));
                    Fresh.Points.push_back(int32_t(Moved.back().y));
                    Fresh.Tags.push_back(Buf.Tags[K]);
                }
            }
            FT_Outline O{};
            O.n_contours = static_cast<short>(Fresh.Ends.size());
            O.n_points = static_cast<short>(Moved.size());
            O.points = Moved.data();
            O.tags = Fresh.Tags.data();
            O.contours = Fresh.Ends.data();
            O.flags = Rule == FillRule::EvenOdd ? FT_OUTLINE_EVEN_ODD_FILL : FT_OUTLINE_NONE;
            // The group's whole box is its clip: nothing of it is cut away here.
            RowRecorder Recorder(Fresh);
            Render(O, int(X1 - X0 + 1), int(Y1 - Y0 + 1), Recorder);
            const size_t Cost = sizeof(CoverageCache::Entry) + Fresh.Points.size() * sizeof(int32_t) +
                                Fresh.Tags.size() + Fresh.Ends.size() * sizeof(short) +
                                Fresh.Rows.size() * sizeof(CoverageCache::Row) + Fresh.Coverage.size();
            Found = &Fresh;
            if (Cost <= Cache.FMaxBytes / 4) {
                if (Cache.FBytes + Cost > Cache.FMaxBytes)
                    Cache.Clear();
                Cache.FBytes += Cost;
                Found = &Cache.FEntries.emplace(Hash, Fresh)->second;
            }
        }
        // The rows where the group stands, cut to the clip as FillPath cuts its runs.
        for (const CoverageCache::Row& R : Found->Rows) {
            const int64_t Y = Y0 + R.Y;
            if (Y < 0 || Y >= ClipH)
                continue;
            const int64_t From = X0 + R.X, A = std::max<int64_t>(From, 0), B = std::min<int64_t>(From + R.Len, ClipW);
            if (B > A)
                Sink.Coverages(int(A), int(Y), int(B - A), Found->Coverage.data() + R.Offset + (A - From));
        }
    }
}

namespace {

FT_Stroker_LineCap FtCap(Cap C)
{
    switch (C) {
    case Cap::None: return FT_STROKER_LINECAP_BUTT;
    case Cap::Square: return FT_STROKER_LINECAP_SQUARE;
    default: return FT_STROKER_LINECAP_ROUND;
    }
}

FT_Stroker_LineJoin FtJoin(Join J)
{
    switch (J) {
    case Join::Bevel: return FT_STROKER_LINEJOIN_BEVEL;
    case Join::Miter: return FT_STROKER_LINEJOIN_MITER_VARIABLE;
    default: return FT_STROKER_LINEJOIN_ROUND;
    }
}

// FreeType's stroker passes over a curve this small without starting the subpath's borders, and
// ends such a subpath out of bounds; it is stroked as a line instead.
bool Tiny(FT_Vector A, FT_Vector C, FT_Vector B)
{
    auto Small = [](FT_Pos D) { return D > -2 && D < 2; };
    return Small(A.x - C.x) && Small(A.y - C.y) && Small(C.x - B.x) && Small(C.y - B.y);
}

// Pieces of a long subpath are stroked separately so that no exported outline passes the
// FreeType point limit; the generous bound per segment covers joins, arcs and caps.
constexpr size_t SegmentsPerPiece = 256;
constexpr size_t PointsPerSegmentBound = 48;
bool Overflows(size_t Segments) { return Segments * PointsPerSegmentBound > 32000; }

}  // namespace

void StrokePath(const Path& Original, const StrokeStyle& Style, int ClipW, int ClipH, SpanSink& Sink)
{
    FT_Stroker S = Ft().Stroker;
    const double Radius = std::clamp(Style.Width, 0.0, 1e5) / 2;
    // Beyond the margin neither caps at the cuts nor the miters of dropped corners reach the target.
    const double Margin = GuardMargin + Radius * std::max(2.0, std::clamp(Style.MiterLimit, 1.0, 1000.0));
    const Box Guard{-Margin, -Margin, ClipW + Margin, ClipH + Margin};
    Path Clipped;
    const bool Clip = NeedsClip(Original, Guard);
    if (Clip)
        Clipped = ClipForStroke(Original, Guard);
    const Path& P = Clip ? Clipped : Original;
    FT_Stroker_Set(S, static_cast<FT_Fixed>(std::lround(Radius * 64)), FtCap(Style.Caps), FtJoin(Style.Joins),
                   static_cast<FT_Fixed>(std::lround(std::clamp(Style.MiterLimit, 1.0, 1000.0) * 65536)));
    size_t Pending = 0;
    OutlineBuffer Buf;
    auto Flush = [&] {
        if (Pending == 0)
            return;
        FT_UInt NPoints = 0, NContours = 0;
        if (FT_Stroker_GetCounts(S, &NPoints, &NContours) == 0 && NPoints > 0 && NPoints <= MaxOutlinePoints &&
            NContours <= MaxOutlinePoints) {
            Buf.Points.assign(NPoints, FT_Vector{});
            Buf.Tags.assign(NPoints, 0);
            Buf.Ends.assign(NContours, 0);
            FT_Outline O = Buf.View(FT_OUTLINE_NONE);
            O.n_points = 0;
            O.n_contours = 0;
            FT_Stroker_Export(S, &O);
            if (AliasedMode)
                FillAliased(PathOf(O), FillRule::NonZero, ClipW, ClipH, Sink);
            else
                Render(O, ClipW, ClipH, Sink);
        }
        FT_Stroker_Rewind(S);
        Pending = 0;
    };

    const auto& Pts = P.Points();
    const auto& On = P.OnCurve();
    for (const Path::Contour& C : P.Contours()) {
        if (C.Count < 2)
            continue;
        if (Overflows(Pending + std::min(C.Count, 2 * SegmentsPerPiece + 1)))
            Flush();
        // Degenerate segments are dropped; tiny curves and those with a control point on an end are lines.
        size_t I = C.First;
        const size_t End = C.First + C.Count;
        FT_Vector Start = ToFt(Pts[I]);
        FT_Vector Last = Start;
        bool Open = false;
        size_t InPiece = 0;
        const bool Closed = C.Closed;
        auto Begin = [&](FT_Vector At, bool OpenPath) {
            FT_Stroker_BeginSubPath(S, &At, OpenPath);
            Open = true;
            InPiece = 0;
        };
        // A closed contour is split only when long, then stroked as open pieces.
        const bool Split = C.Count > 2 * SegmentsPerPiece;
        const bool AsOpen = !Closed || Split;
        for (++I; I < End;) {
            FT_Vector Ctl{}, To{};
            bool Curve = false;
            if (!On[I] && I + 1 < End) {
                Ctl = ToFt(Pts[I]);
                To = ToFt(Pts[I + 1]);
                Curve = true;
                I += 2;
            } else {
                To = ToFt(Pts[I]);
                I += 1;
            }
            if (To.x == Last.x && To.y == Last.y && (!Curve || (Ctl.x == Last.x && Ctl.y == Last.y)))
                continue;
            if (!Open)
                Begin(Last, AsOpen);
            if (Curve && !((Ctl.x == Last.x && Ctl.y == Last.y) || (Ctl.x == To.x && Ctl.y == To.y)) &&
                !Tiny(Last, Ctl, To))
                FT_Stroker_ConicTo(S, &Ctl, &To);
            else
                FT_Stroker_LineTo(S, &To);
            Last = To;
            ++Pending;
            if (++InPiece >= SegmentsPerPiece && Split) {
                FT_Stroker_EndSubPath(S);
                Open = false;
                if (Overflows(Pending + SegmentsPerPiece + 1))
                    Flush();
            }
        }
        if (Open) {
            // Closing a contour split into pieces: the last piece runs back to the start.
            if (Closed && Split && (Last.x != Start.x || Last.y != Start.y))
                FT_Stroker_LineTo(S, &Start);
            FT_Stroker_EndSubPath(S);
            Open = false;
        }
    }
    Flush();
}

}  // namespace swf::render
