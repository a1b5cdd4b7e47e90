/*
 * Tests for Drawing, which records fills and strokes in twips and compiles them into a
 * CompiledShape of layers, and for painting that shape on a Canvas with DrawShape. The helpers
 * take whole pixels and multiply by Px, and PaintDrawing paints through a transform that divides
 * by Px. The cases check which calls close a fill, how later fills and their lines stack, what
 * Clear forgets, and LOW-quality coverage by pixel centres, which SetAliased turns on only around
 * one paint.
 */
#include <gtest/gtest.h>

#include <string>

#include "Canvas.h"
#include "Drawing.h"
#include "Quality.h"
#include "ShapeRender.h"

using namespace swf::render;

namespace {

constexpr int32_t Px = 20;  // twips
// Dividing by Px puts a coordinate of 60 twips at pixel 3.
const Transform2D TwipsToPixels = Transform2D::Scale(1.0 / Px, 1.0 / Px);
constexpr Argb OpaqueRed = 0xFFFF0000, OpaqueBlue = 0xFF0000FF;

swf::FillStyle Solid(swf::Rgba C)
{
    swf::FillStyle F;
    F.Color = C;
    return F;
}

swf::LineStyle Line(uint16_t Width, swf::Rgba C)
{
    swf::LineStyle L;
    L.Width = Width;
    L.Color = C;
    return L;
}

// Only three sides are drawn, ending back at (X0, Y1), so whatever ends the fill must supply the
// fourth edge.
void Square(Drawing& D, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1)
{
    D.MoveTo(X0 * Px, Y0 * Px);
    D.LineTo(X1 * Px, Y0 * Px);
    D.LineTo(X1 * Px, Y1 * Px);
    D.LineTo(X0 * Px, Y1 * Px);
}

// The default ColorXform and the null last argument leave the shape's colours as they are.
Canvas PaintDrawing(const Drawing& D, int W, int H)
{
    Canvas C(W, H);
    DrawShape(C, D.Shape(), TwipsToPixels, ColorXform{}, nullptr);
    return C;
}

}  // namespace

// Fills close back to where their contour began, whichever call ends them; a call that closes
// one strokes the closing edge with the current line style.
TEST(Drawing, FillsCloseWhateverEndsThem)
{
    struct Case {
        const char* Name;
        void (*End)(Drawing&);
        // Edges in the stroked subpath: 4 when the ending call also strokes the closing edge, 3
        // when nothing ends the fill, though the fill still closes.
        size_t Stroked;
    } Cases[] = {
        {"endFill", [](Drawing& D) { D.EndFill(); }, 4},
        {"a new fill", [](Drawing& D) { D.BeginFill(Solid({0, 0, 255, 255})); }, 4},
        {"moveTo", [](Drawing& D) { D.MoveTo(0, 0); }, 4},
        {"nothing", [](Drawing&) {}, 3},
    };
    for (const Case& K : Cases) {
        Drawing D;
        D.SetLine(Line(20, {0, 255, 0, 255}));
        D.BeginFill(Solid({255, 0, 0, 255}));
        Square(D, 2, 2, 8, 8);  // three sides drawn
        K.End(D);
        const CompiledShape& S = D.Shape();
        ASSERT_FALSE(S.Layers.empty()) << K.Name;
        const CompiledShape::Layer& L = S.Layers.front();
        ASSERT_EQ(L.Fills.size(), 1u) << K.Name;
        ASSERT_EQ(L.Fills[0].Contours.size(), 1u) << K.Name;
        EXPECT_EQ(L.Fills[0].Contours[0].Edges.size(), 4u) << K.Name;
        EXPECT_TRUE(L.Fills[0].Contours[0].Closed) << K.Name;
        ASSERT_EQ(L.Lines.size(), 1u) << K.Name;
        ASSERT_EQ(L.Lines[0].Subpaths.size(), 1u) << K.Name;
        EXPECT_EQ(L.Lines[0].Subpaths[0].Edges.size(), K.Stroked) << K.Name;
        // Pixel (5, 5) lies inside the square from 2 to 8.
        EXPECT_EQ(PaintDrawing(D, 10, 10).Pixel(5, 5), OpaqueRed) << K.Name;
    }
}

// Each fill lies above what was drawn before it; its lines lie above it.
TEST(Drawing, LaterFillsAndTheirLinesLieAbove)
{
    Drawing D;
    D.BeginFill(Solid({0, 0, 255, 255}));
    Square(D, 0, 0, 10, 10);
    D.BeginFill(Solid({255, 0, 0, 255}));
    // This square overlaps the right part of the first; pixel 2 stays blue and pixel 5 turns red.
    Square(D, 4, 0, 10, 10);
    D.EndFill();
    D.SetLine(Line(2 * Px, {0, 0, 255, 255}));
    D.MoveTo(7 * Px, 0);
    // A 2 pixel line centred on x 7 covers pixels 6 and 7, drawn blue above the red fill.
    D.LineTo(7 * Px, 10 * Px);
    const Canvas C = PaintDrawing(D, 10, 10);
    EXPECT_EQ(C.Pixel(2, 5), OpaqueBlue);
    EXPECT_EQ(C.Pixel(5, 5), OpaqueRed);
    EXPECT_EQ(C.Pixel(7, 5), OpaqueBlue);
    // Two fills give two layers; the line that follows the second adds none of its own.
    EXPECT_EQ(D.Shape().Layers.size(), 2u);
}

TEST(Drawing, ClearForgetsShapesAndStyles)
{
    Drawing D;
    D.SetLine(Line(Px, {0, 0, 0, 255}));
    D.BeginFill(Solid({255, 0, 0, 255}));
    Square(D, 0, 0, 4, 4);
    D.Clear();
    EXPECT_TRUE(D.Empty());
    EXPECT_FALSE(D.Line());
    D.MoveTo(0, 0);
    D.LineTo(4 * Px, 4 * Px);  // no line style: draws nothing
    EXPECT_TRUE(D.Shape().Layers.empty());
}

// At LOW quality a pixel is covered, fully, when its centre is; a centre on a left or top edge
// counts, one on a right or bottom edge does not. Even-odd overlaps stay holes.
TEST(Aliased, PixelsAreCoveredByTheirCentres)
{
    struct Case {
        const char* Name;
        void (*Draw)(Drawing&);
        const char* Want;  // rows of 8 pixels: '#' covered, '.' not
    } Cases[] = {
        {"a square on pixel centres",
         [](Drawing& D) {
             D.BeginFill(Solid({255, 0, 0, 255}));
             // 30 to 90 twips is 1.5 to 4.5 pixels: the centre of pixel 1 lies on the left edge
             // and counts, the centre of pixel 4 lies on the right edge and does not.
             D.MoveTo(30, 30);
             D.LineTo(90, 30);
             D.LineTo(90, 90);
             D.LineTo(30, 90);
             D.EndFill();
         },
         "........"
         ".###...."
         ".###...."
         ".###...."
         "........"
         "........"},
        {"a one pixel line on a pixel edge",
         [](Drawing& D) {
             D.SetLine(Line(Px, {255, 0, 0, 255}));
             D.MoveTo(3 * Px, Px);
             D.LineTo(3 * Px, 5 * Px);
         },
         "........"
         "..#....."
         "..#....."
         "..#....."
         "..#....."
         "........"},
        {"even-odd overlap",
         [](Drawing& D) {
             D.BeginFill(Solid({255, 0, 0, 255}));
             Square(D, 0, 0, 4, 4);
             // The overlap from 2 to 4 is covered twice, so even-odd leaves it a hole.
             Square(D, 2, 2, 6, 6);
             D.EndFill();
         },
         "####...."
         "####...."
         "##..##.."
         "##..##.."
         "..####.."
         "..####.."},
    };
    for (const Case& K : Cases) {
        Drawing D;
        K.Draw(D);
        // The setting is switched back right after painting so the other tests draw at the default
        // quality.
        SetAliased(true);
        const Canvas C = PaintDrawing(D, 8, 6);
        SetAliased(false);
        std::string Got;
        for (int Y = 0; Y < 6; ++Y)
            for (int X = 0; X < 8; ++X) {
                const Argb P = C.Pixel(X, Y);
                // Aliased coverage is all or nothing, so each pixel is either untouched or exactly
                // opaque red.
                EXPECT_TRUE(P == 0 || P == OpaqueRed) << K.Name << " " << X << "," << Y;
                Got += P ? '#' : '.';
            }
        EXPECT_EQ(Got, K.Want) << K.Name;
    }
}
