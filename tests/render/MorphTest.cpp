// Morph shapes between their start and end: points, styles and edges at a ratio, and drawn.
#include <gtest/gtest.h>

#include <vector>

#include "Canvas.h"
#include "Morph.h"
#include "ShapeRender.h"

using namespace swf::render;
using swf::FillStyle;
using swf::LineStyle;
using swf::Rgba;
using swf::ShapeRecord;

namespace {

// Absolute points a shape's edges end at (and curves' control points), in order.
struct Point2 {
    // Absolute coordinates in twips, found by summing every delta that comes before them.
    int32_t X, Y;
    // The defaulted equality lets EXPECT_EQ compare whole point lists.
    bool operator==(const Point2&) const = default;
};

// Replays the records with a pen that starts at the origin. A style change with a move sets the
// pen absolutely and emits it, and one without a move emits nothing. A straight edge adds its
// delta. A curve adds its control delta, then its anchor delta (relative to the control point),
// and emits both points.
std::vector<Point2> PointsOf(const std::vector<ShapeRecord>& Records)
{
    std::vector<Point2> Out;
    int32_t X = 0, Y = 0;
    for (const ShapeRecord& R : Records) {
        if (R.Type == ShapeRecord::StyleChange) {
            if (R.HasMove) {
                X = R.X;
                Y = R.Y;
                Out.push_back({X, Y});
            }
            continue;
        }
        X += R.X;
        Y += R.Y;
        Out.push_back({X, Y});
        if (R.Type == ShapeRecord::CurvedEdge) {
            X += R.AnchorX;
            Y += R.AnchorY;
            Out.push_back({X, Y});
        }
    }
    return Out;
}

// The move is absolute, to (X, Y). The four deltas go right, down, left and up by Side, so the pen
// ends where it started. Style indices count from 1, so 1 selects the first fill and the first
// line.
std::vector<ShapeRecord> Square(int32_t X, int32_t Y, int32_t Side, bool WithStyles)
{
    ShapeRecord First = ShapeRecord::MoveTo(X, Y);
    if (WithStyles) {
        First.HasFill0 = First.HasLine = true;
        First.Fill0 = First.Line = 1;
    }
    return {First, ShapeRecord::LineTo(Side, 0), ShapeRecord::LineTo(0, Side), ShapeRecord::LineTo(-Side, 0),
            ShapeRecord::LineTo(0, -Side)};
}

// A red square of 100 twips with a 20-twip green line at the origin that becomes a blue square
// of 200 twips at (200, 100) with a 100-twip line.
swf::DefineMorphShape SquareMorph()
{
    swf::DefineMorphShape M;
    // The first test expects this Id to come through MorphAt.
    M.Id = 3;
    // Fields are XMin, XMax, YMin, YMax. The start box is the 0..100 square widened by half the
    // 20-twip line, and the end box is 200..400 by 100..300 widened by 50.
    M.StartBounds = swf::Rect{-10, 110, -10, 110};
    M.EndBounds = swf::Rect{150, 450, 50, 350};
    swf::MorphFillStyle F;
    F.Start.Color = Rgba{255, 0, 0, 255};
    F.End.Color = Rgba{0, 0, 255, 55};
    M.Styles.Fills = {F};
    swf::MorphLineStyle L;
    L.Start.Width = 20;
    L.End.Width = 100;
    L.Start.Color = L.End.Color = Rgba{0, 255, 0, 255};
    M.Styles.Lines = {L};
    M.StartEdges.Records = Square(0, 0, 100, true);
    // The end edges carry no style indices, yet the first test expects the start record's Fill0
    // and Line at every ratio.
    M.EndEdges.Records = Square(200, 100, 200, false);
    return M;
}

}  // namespace

TEST(Morph, PointsStylesAndBoundsMoveLinearlyWithTheRatio)
{
    // Twips round to the nearest, colour channels are truncated.
    struct Case {
        uint16_t Ratio;
        std::vector<Point2> Points;
        Rgba Fill;
        uint16_t Width;
        swf::Rect Bounds;
    };
    // Ratio 32768 gives t = 32768 / 65535, just over a half. So x = 200t = 100.0015 rounds to 100,
    // red 255(1 - t) = 127.498 truncates to 127, alpha 255 - 200t = 154.998 truncates to 154, and
    // width 20 + 80t gives 60. At 16384 alpha is 204.999, hence 204.
    const std::vector<Case> Cases = {
        {0, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, Rgba{255, 0, 0, 255}, 20, swf::Rect{-10, 110, -10, 110}},
        {65535, {{200, 100}, {400, 100}, {400, 300}, {200, 300}, {200, 100}}, Rgba{0, 0, 255, 55}, 100,
         swf::Rect{150, 450, 50, 350}},
        {32768, {{100, 50}, {250, 50}, {250, 200}, {100, 200}, {100, 50}}, Rgba{127, 0, 127, 154}, 60,
         swf::Rect{70, 280, 20, 230}},
        {16384, {{50, 25}, {175, 25}, {175, 150}, {50, 150}, {50, 25}}, Rgba{191, 0, 63, 204}, 40,
         swf::Rect{30, 195, 5, 170}},
    };
    const swf::DefineMorphShape M = SquareMorph();
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Ratio);
        // The result must be a version 3 shape that keeps the morph's Id.
        const swf::DefineShape S = MorphAt(M, C.Ratio);
        EXPECT_EQ(S.Version, 3);
        EXPECT_EQ(S.Id, 3);
        EXPECT_EQ(PointsOf(S.Geometry.Records), C.Points);
        ASSERT_EQ(S.Geometry.Styles.Fills.size(), 1u);
        EXPECT_EQ(S.Geometry.Styles.Fills[0].Color, C.Fill);
        ASSERT_EQ(S.Geometry.Styles.Lines.size(), 1u);
        EXPECT_EQ(S.Geometry.Styles.Lines[0].Width, C.Width);
        EXPECT_EQ(S.Bounds, C.Bounds);
        ASSERT_FALSE(S.Geometry.Records.empty());
        EXPECT_EQ(S.Geometry.Records[0].Fill0, 1u);
        EXPECT_EQ(S.Geometry.Records[0].Line, 1u);
    }
}

TEST(Morph, EdgesPairInOrderWhateverTheirKind)
{
    // Start: a line then a curve; end: a curve then a line; one edge fewer at the end is kept as
    // the start draws it, from where the end's pen is.
    swf::DefineMorphShape M;
    M.StartEdges.Records = {ShapeRecord::MoveTo(0, 0), ShapeRecord::LineTo(100, 0), ShapeRecord::CurveTo(0, 100, -100, 0),
                            ShapeRecord::LineTo(0, -100)};
    M.EndEdges.Records = {ShapeRecord::MoveTo(0, 0), ShapeRecord::CurveTo(100, 100, 100, -100),
                          ShapeRecord::LineTo(0, 200)};
    struct Case {
        uint16_t Ratio;
        std::vector<ShapeRecord::Kind> Kinds;
        std::vector<Point2> Points;
    };
    // At 65535 the end's curve gives (100, 100) and (200, 0). Its line becomes a curve with
    // control (200, 100) ending at (200, 200). The start's unpaired line (0, -100) then ends at
    // (200, 100).
    const std::vector<Case> Cases = {
        // The start's line becomes a curve with its control point at its middle.
        {0,
         {ShapeRecord::StyleChange, ShapeRecord::CurvedEdge, ShapeRecord::CurvedEdge, ShapeRecord::StraightEdge},
         {{0, 0}, {50, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}},
        {65535,
         {ShapeRecord::StyleChange, ShapeRecord::CurvedEdge, ShapeRecord::CurvedEdge, ShapeRecord::StraightEdge},
         {{0, 0}, {100, 100}, {200, 0}, {200, 100}, {200, 200}, {200, 100}}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Ratio);
        const swf::DefineShape S = MorphAt(M, C.Ratio);
        std::vector<ShapeRecord::Kind> Kinds;
        for (const ShapeRecord& R : S.Geometry.Records)
            Kinds.push_back(R.Type);
        EXPECT_EQ(Kinds, C.Kinds);
        EXPECT_EQ(PointsOf(S.Geometry.Records), C.Points);
    }
}

TEST(Morph, GradientsMatricesAndFocalPointsMove)
{
    FillStyle A, B;
    A.Type = B.Type = swf::FillType::FocalGradient;
    A.Grad.SpreadMode = B.Grad.SpreadMode = 2;
    A.Grad.Records = {{0, Rgba{0, 0, 0, 255}}, {200, Rgba{100, 100, 100, 0}}};
    B.Grad.Records = {{100, Rgba{200, 0, 0, 255}}, {255, Rgba{100, 200, 0, 255}}};
    A.Grad.FocalPoint = -256;
    B.Grad.FocalPoint = 256;
    A.Transform.TranslateX = 100;
    B.Transform.HasScale = true;
    B.Transform.ScaleX = 0x30000;
    B.Transform.ScaleY = 0x10000;
    B.Transform.HasRotate = true;
    B.Transform.RotateSkew0 = 0x20000;
    B.Transform.TranslateX = 300;
    // With t just over a half, the stop ratios 0→100 and 200→255 give 50 and 227.5, truncated to
    // 227. The second stop's blue 100 - 100t = 49.999 truncates to 49 and its alpha 255t to 127.
    // The focal point -256 + 512t = 0.004 gives 0.
    const FillStyle F = MorphFill(A, B, 32768);  // just past the middle
    EXPECT_EQ(F.Type, swf::FillType::FocalGradient);
    EXPECT_EQ(F.Grad.SpreadMode, 2);
    ASSERT_EQ(F.Grad.Records.size(), 2u);
    EXPECT_EQ(F.Grad.Records[0].Ratio, 50);
    EXPECT_EQ(F.Grad.Records[0].Color, (Rgba{100, 0, 0, 255}));
    EXPECT_EQ(F.Grad.Records[1].Ratio, 227);
    EXPECT_EQ(F.Grad.Records[1].Color, (Rgba{100, 150, 49, 127}));
    EXPECT_EQ(F.Grad.FocalPoint, 0);
    EXPECT_TRUE(F.Transform.HasScale && F.Transform.HasRotate);
    EXPECT_EQ(F.Transform.ScaleX, 0x20001);  // from the identity's 1
    EXPECT_EQ(F.Transform.ScaleY, 0x10000);
    // A has no rotation, so RotateSkew0 starts at 0, and 0x20000t = 65537 = 0x10001. ScaleX
    // likewise is 0x10000 + 0x20000t.
    EXPECT_EQ(F.Transform.RotateSkew0, 0x10001);
    EXPECT_EQ(F.Transform.RotateSkew1, 0);
    // 100 + 200t = 200.0015 rounds to 200.
    EXPECT_EQ(F.Transform.TranslateX, 200);

    LineStyle L1, L2;
    L1.Width = 0;
    L2.Width = 41;
    L1.Join = L2.Join = 2;
    L1.MiterLimit = L2.MiterLimit = 0x300;
    L1.HasFill = L2.HasFill = true;
    L1.Fill = A;
    L2.Fill = B;
    const LineStyle L = MorphLine(L1, L2, 32768);
    // 41t = 20.5003 rounds to 21. Join and MiterLimit are equal on both sides, so the test cannot
    // tell which side they come from.
    EXPECT_EQ(L.Width, 21);
    EXPECT_EQ(L.Join, 2);
    EXPECT_EQ(L.MiterLimit, 0x300);
    ASSERT_TRUE(L.HasFill);
    // The line's gradient fill is morphed too, so its first stop lands on 50 as above.
    EXPECT_EQ(L.Fill.Grad.Records[0].Ratio, 50);
}

TEST(Morph, DrawsTheShapeOfItsRatio)
{
    // Halfway the square covers 5..12.5 x 2.5..10 pixels: inside is its colour, outside is clear.
    swf::DefineMorphShape M = SquareMorph();
    M.Styles.Lines.clear();
    M.StartEdges.Records[0].HasLine = false;
    // With an opaque end, the midpoint fill is 127 red, 127 blue and full alpha, which reads back
    // as 0xFF7F007F.
    M.Styles.Fills[0].End.Color = Rgba{0, 0, 255, 255};
    Canvas C(20, 20);
    // Cleared to transparent so that every pixel outside the square reads 0.
    C.Clear(Rgba{0, 0, 0, 0});
    // The 1/20 scale maps twips to pixels, so the halfway square from (100, 50) with a 150-twip
    // side spans 5..12.5 by 2.5..10.
    DrawShape(C, CompileShape(MorphAt(M, 32768)), Transform2D::Scale(1 / 20.0, 1 / 20.0), ColorXform{}, nullptr);
    EXPECT_EQ(C.Pixel(8, 6), 0xFF7F007Fu);
    // The probes at x 4 and 13 and at y 1 and 11 fall just outside that span.
    EXPECT_EQ(C.Pixel(4, 6), 0u);
    EXPECT_EQ(C.Pixel(13, 6), 0u);
    EXPECT_EQ(C.Pixel(8, 1), 0u);
    EXPECT_EQ(C.Pixel(8, 11), 0u);
}
