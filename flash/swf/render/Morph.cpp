/*
 * Builds the shape a morph shows at a given ratio by interpolating each part of a start and an end
 * definition. MorphAt makes a plain shape definition and fills it in: bounds through MixRect, each
 * paired fill and line style through MorphFill and MorphLine, and the edge list through
 * MixRecords. MixRecords walks both edge lists in step, keeping a pen for each input and one for
 * the output. Colours and gradient ratios are mixed on the raw 16-bit ratio, while everything else
 * uses the fraction from MorphFraction.
 */
#include "Morph.h"

#include <algorithm>
#include <cmath>

namespace swf::render {

namespace {

double Mix(double A, double B, double T) { return A + (B - A) * T; }

// Rounds to the nearest integer and clamps into int32 range, so extreme inputs saturate instead of
// overflowing the cast.
int32_t MixInt(int32_t A, int32_t B, double T)
{
    const double V = std::round(Mix(A, B, T));
    return int32_t(std::clamp(V, double(INT32_MIN), double(INT32_MAX)));
}

// The weights always sum to 65535 and the division truncates. For example, A=0, B=255 and
// Ratio=32768 gives 255*32768/65535, which is 127.5 and becomes 127.
uint8_t MixByte(uint8_t A, uint8_t B, uint16_t Ratio)
{
    return uint8_t((uint32_t(A) * (65535u - Ratio) + uint32_t(B) * Ratio) / 65535u);
}

swf::Rgba MixColor(const swf::Rgba& A, const swf::Rgba& B, uint16_t Ratio)
{
    return swf::Rgba{MixByte(A.R, B.R, Ratio), MixByte(A.G, B.G, Ratio), MixByte(A.B, B.B, Ratio),
                     MixByte(A.A, B.A, Ratio)};
}

swf::Matrix MixMatrix(const swf::Matrix& A, const swf::Matrix& B, double T)
{
    swf::Matrix M;
    // A side without a scale counts as a scale of 0x10000 and a side without rotation counts as
    // zero skew. The result carries a part whenever either side has it.
    M.HasScale = A.HasScale || B.HasScale;
    M.ScaleX = MixInt(A.HasScale ? A.ScaleX : 0x10000, B.HasScale ? B.ScaleX : 0x10000, T);
    M.ScaleY = MixInt(A.HasScale ? A.ScaleY : 0x10000, B.HasScale ? B.ScaleY : 0x10000, T);
    M.HasRotate = A.HasRotate || B.HasRotate;
    M.RotateSkew0 = MixInt(A.HasRotate ? A.RotateSkew0 : 0, B.HasRotate ? B.RotateSkew0 : 0, T);
    M.RotateSkew1 = MixInt(A.HasRotate ? A.RotateSkew1 : 0, B.HasRotate ? B.RotateSkew1 : 0, T);
    M.TranslateX = MixInt(A.TranslateX, B.TranslateX, T);
    M.TranslateY = MixInt(A.TranslateY, B.TranslateY, T);
    return M;
}

swf::Rect MixRect(const swf::Rect& A, const swf::Rect& B, double T)
{
    return swf::Rect{MixInt(A.XMin, B.XMin, T), MixInt(A.XMax, B.XMax, T), MixInt(A.YMin, B.YMin, T),
                     MixInt(A.YMax, B.YMax, T)};
}

// One edge as absolute points; a straight edge's control point is its middle.
struct Quad {
    // CX and CY are the control point, and X1 and Y1 are the edge's end point, both absolute.
    double CX, CY, X1, Y1;
    bool Curve;
};

// X and Y are the pen before the edge. A curve's control point is pen plus (E.X, E.Y), and its end
// is that control point plus the anchor delta.
Quad QuadOf(const swf::ShapeRecord& E, int64_t X, int64_t Y)
{
    if (E.Type == swf::ShapeRecord::CurvedEdge)
        return Quad{double(X + E.X), double(Y + E.Y), double(X + E.X + E.AnchorX), double(Y + E.Y + E.AnchorY), true};
    return Quad{X + E.X / 2.0, Y + E.Y / 2.0, double(X + E.X), double(Y + E.Y), false};
}

// Clamps to ±2^30 so that later subtractions between two such values cannot overflow int32.
int32_t Twip(double V) { return int32_t(std::clamp(std::round(V), -double(1 << 30), double(1 << 30))); }

// The edges between Start and End: style changes keep Start's styles; End's style changes move only.
std::vector<swf::ShapeRecord> MixRecords(const swf::Shape& Start, const swf::Shape& End, double T)
{
    std::vector<swf::ShapeRecord> Out;
    Out.reserve(Start.Records.size());
    int64_t SX = 0, SY = 0, EX = 0, EY = 0;  // pens of the two shapes
    int32_t OX = 0, OY = 0;                  // pen of the output
    size_t J = 0;
    bool Moved = false;  // End moved on its own: the next edge starts with a move
    auto EndMove = [&](const swf::ShapeRecord& E) {
        if (E.HasMove) {
            EX = E.X;
            EY = E.Y;
            return true;
        }
        return false;
    };
    for (const swf::ShapeRecord& S : Start.Records) {
        if (S.Type == swf::ShapeRecord::StyleChange) {
            swf::ShapeRecord R;
            R.HasFill0 = S.HasFill0;
            R.HasFill1 = S.HasFill1;
            R.HasLine = S.HasLine;
            R.Fill0 = S.Fill0;
            R.Fill1 = S.Fill1;
            R.Line = S.Line;
            // An End move left over from the previous edge pass is folded into this record.
            bool Move = Moved;
            if (S.HasMove) {
                SX = S.X;
                SY = S.Y;
                Move = true;
            }
            // At most one End style change pairs with a Start style change. Its move counts even
            // if Start's record does not move.
            if (J < End.Records.size() && End.Records[J].Type == swf::ShapeRecord::StyleChange)
                Move = EndMove(End.Records[J++]) || Move;
            if (Move) {
                R.HasMove = true;
                R.X = OX = Twip(Mix(double(SX), double(EX), T));
                R.Y = OY = Twip(Mix(double(SY), double(EY), T));
            }
            Moved = false;
            // A record left with no move and no style flags is dropped.
            if (R.HasMove || R.HasFill0 || R.HasFill1 || R.HasLine)
                Out.push_back(R);
            continue;
        }
        // End style changes that Start has no counterpart for are consumed here, and only their
        // moves survive, as a separate MoveTo.
        while (J < End.Records.size() && End.Records[J].Type == swf::ShapeRecord::StyleChange)
            Moved = EndMove(End.Records[J++]) || Moved;
        if (Moved) {
            swf::ShapeRecord R = swf::ShapeRecord::MoveTo(OX = Twip(Mix(double(SX), double(EX), T)),
                                                          OY = Twip(Mix(double(SY), double(EY), T)));
            Out.push_back(R);
            Moved = false;
        }
        // Once End runs out, S pairs with itself, applied from End's current pen.
        const swf::ShapeRecord& E = J < End.Records.size() ? End.Records[J++] : S;
        const Quad A = QuadOf(S, SX, SY), B = QuadOf(E, EX, EY);
        // Both pens advance by each record's own deltas, through the control point to the anchor
        // for curves.
        SX += S.X + (S.Type == swf::ShapeRecord::CurvedEdge ? S.AnchorX : 0);
        SY += S.Y + (S.Type == swf::ShapeRecord::CurvedEdge ? S.AnchorY : 0);
        EX += E.X + (E.Type == swf::ShapeRecord::CurvedEdge ? E.AnchorX : 0);
        EY += E.Y + (E.Type == swf::ShapeRecord::CurvedEdge ? E.AnchorY : 0);
        // Absolute points are rounded first, and each delta is taken from the previous rounded
        // point. Rounding error therefore never accumulates along the path.
        const int32_t X1 = Twip(Mix(A.X1, B.X1, T)), Y1 = Twip(Mix(A.Y1, B.Y1, T));
        if (A.Curve || B.Curve) {
            const int32_t CX = Twip(Mix(A.CX, B.CX, T)), CY = Twip(Mix(A.CY, B.CY, T));
            // The control delta is measured from the output pen and the anchor delta from the
            // control point. This mirrors how QuadOf reads them.
            Out.push_back(swf::ShapeRecord::CurveTo(CX - OX, CY - OY, X1 - CX, Y1 - CY));
        } else {
            Out.push_back(swf::ShapeRecord::LineTo(X1 - OX, Y1 - OY));
        }
        OX = X1;
        OY = Y1;
    }
    return Out;
}

}  // namespace

swf::FillStyle MorphFill(const swf::FillStyle& Start, const swf::FillStyle& End, uint16_t Ratio)
{
    const double T = MorphFraction(Ratio);
    // Copying Start keeps its fill type, bitmap and every other field that is not mixed below.
    swf::FillStyle F = Start;
    F.Color = MixColor(Start.Color, End.Color, Ratio);
    F.Transform = MixMatrix(Start.Transform, End.Transform, T);
    F.Grad.FocalPoint = int16_t(MixInt(Start.Grad.FocalPoint, End.Grad.FocalPoint, T));
    // Only as many gradient stops as both sides have are mixed. Extra Start stops stay unchanged.
    for (size_t I = 0; I < F.Grad.Records.size() && I < End.Grad.Records.size(); ++I) {
        F.Grad.Records[I].Ratio = MixByte(Start.Grad.Records[I].Ratio, End.Grad.Records[I].Ratio, Ratio);
        F.Grad.Records[I].Color = MixColor(Start.Grad.Records[I].Color, End.Grad.Records[I].Color, Ratio);
    }
    return F;
}

swf::LineStyle MorphLine(const swf::LineStyle& Start, const swf::LineStyle& End, uint16_t Ratio)
{
    swf::LineStyle L = Start;
    // The mixed width is clamped back into the 16-bit range before the cast.
    L.Width = uint16_t(std::clamp(MixInt(Start.Width, End.Width, MorphFraction(Ratio)), 0, 0xFFFF));
    L.Color = MixColor(Start.Color, End.Color, Ratio);
    // The fill is morphed only when Start has one, and End's fill is then read as its pair.
    if (Start.HasFill)
        L.Fill = MorphFill(Start.Fill, End.Fill, Ratio);
    return L;
}

swf::DefineShape MorphAt(const swf::DefineMorphShape& M, uint16_t Ratio)
{
    const double T = MorphFraction(Ratio);
    swf::DefineShape S;
    // Version 2 morphs become DefineShape4 and all others become DefineShape3.
    S.Version = M.Version == 2 ? 4 : 3;
    S.Id = M.Id;
    S.Bounds = MixRect(M.StartBounds, M.EndBounds, T);
    S.EdgeBounds = MixRect(M.StartEdgeBounds, M.EndEdgeBounds, T);
    // Only the low two bits of Flags2 carry over.
    S.Flags4 = M.Flags2 & 0x03;
    for (const swf::MorphFillStyle& F : M.Styles.Fills)
        S.Geometry.Styles.Fills.push_back(MorphFill(F.Start, F.End, Ratio));
    for (const swf::MorphLineStyle& L : M.Styles.Lines)
        S.Geometry.Styles.Lines.push_back(MorphLine(L.Start, L.End, Ratio));
    // Edges are mixed with the same fraction T that the bounds use.
    S.Geometry.Records = MixRecords(M.StartEdges, M.EndEdges, T);
    return S;
}

}  // namespace swf::render
