#include "HitTest.h"

#include <algorithm>
#include <cmath>

namespace swf::render {

namespace {

// Curves are followed as this many straight pieces: a few twips off at most for any curve a
// movie draws, which no hit test notices.
constexpr int CurvePieces = 16;

// Calls Segment(a, b) for each straight piece of E.
template <class F>
void ForEachPiece(const ShapeEdge& E, F Segment)
{
    const Point From{double(E.X0), double(E.Y0)}, To{double(E.X1), double(E.Y1)};
    if (!E.Curve) {
        Segment(From, To);
        return;
    }
    const Point Control{double(E.CX), double(E.CY)};
    Point Last = From;
    for (int I = 1; I <= CurvePieces; ++I) {
        const double T = double(I) / CurvePieces, U = 1 - T;
        const Point Next = I == CurvePieces ? To
                                            : Point{U * U * From.X + 2 * U * T * Control.X + T * T * To.X,
                                                    U * U * From.Y + 2 * U * T * Control.Y + T * T * To.Y};
        Segment(Last, Next);
        Last = Next;
    }
}

// The winding number of the contours around P, counting crossings of the ray to P's right; the
// half-open rule counts a vertex on the ray once.
int Winding(const std::vector<ShapeContour>& Contours, Point P)
{
    int W = 0;
    for (const ShapeContour& C : Contours)
        for (const ShapeEdge& E : C.Edges)
            ForEachPiece(E, [&](Point A, Point B) {
                if ((A.Y <= P.Y) == (B.Y <= P.Y))
                    return;
                const double X = A.X + (P.Y - A.Y) * (B.X - A.X) / (B.Y - A.Y);
                if (X > P.X)
                    W += B.Y > A.Y ? 1 : -1;
            });
    return W;
}

double DistanceSquared(Point P, Point A, Point B)
{
    const double DX = B.X - A.X, DY = B.Y - A.Y, Length = DX * DX + DY * DY;
    double T = Length > 0 ? ((P.X - A.X) * DX + (P.Y - A.Y) * DY) / Length : 0;
    T = std::clamp(T, 0.0, 1.0);
    const double X = A.X + T * DX - P.X, Y = A.Y + T * DY - P.Y;
    return X * X + Y * Y;
}

bool NearLine(const CompiledShape::Line& L, Point P)
{
    const double Half = std::max(double(L.Style.Width), 20.0) / 2;
    bool Near = false;
    for (const ShapeContour& C : L.Subpaths)
        for (const ShapeEdge& E : C.Edges) {
            ForEachPiece(E, [&](Point A, Point B) { Near = Near || DistanceSquared(P, A, B) <= Half * Half; });
            if (Near)
                return true;
        }
    return false;
}

}  // namespace

bool ShapeContains(const CompiledShape& S, Point P)
{
    for (const CompiledShape::Layer& L : S.Layers) {
        for (const CompiledShape::Fill& F : L.Fills) {
            const int W = Winding(F.Contours, P);
            if (S.Rule == FillRule::NonZero ? W != 0 : (W & 1) != 0)
                return true;
        }
        for (const CompiledShape::Line& Line : L.Lines)
            if (NearLine(Line, P))
                return true;
    }
    return false;
}

}  // namespace swf::render
