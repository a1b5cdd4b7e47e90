// Offscreen layers: blend modes on premultiplied pixels, putting a layer back through a clip, and
// the filters' box blur, shadows and glows.
#include <gtest/gtest.h>

#include <cstdint>

#include "Layer.h"

using namespace swf::render;

namespace {

TEST(Layer, BlendModesOnOpaquePixels)
{
    struct Case {
        Blend Mode;
        Argb Src, Dst, Out;
    };
    const Argb Src = 0xFF4080C0, Dst = 0xFFC08040;
    const Case Cases[] = {
        {Blend::Normal, Src, Dst, Src},
        {Blend::Layer, Src, Dst, Src},
        {Blend::Multiply, Src, Dst, 0xFF304030},  // s * d
        {Blend::Screen, Src, Dst, 0xFFD0C0D0},    // s + d - s * d
        {Blend::Lighten, Src, Dst, 0xFFC080C0},
        {Blend::Darken, Src, Dst, 0xFF408040},
        {Blend::Difference, Src, Dst, 0xFF800080},
        {Blend::Add, Src, Dst, 0xFFFFFFFF},
        {Blend::Add, 0xFF102030, 0xFF010203, 0xFF112233},
        {Blend::Subtract, Src, Dst, 0xFF800000},  // d - s, not below 0
        {Blend::Invert, Src, Dst, 0xFF3F7FBF},    // 255 - d
        {Blend::Alpha, 0x80000000, Dst, 0x80604020},  // d * sa, alpha too
        {Blend::Erase, 0x80000000, Dst, 0x7F604020},  // d * (1 - sa)
        {Blend::HardLight, Src, Dst, 0xFF6080A1},  // multiplied or screened by the source
        {Blend::Overlay, Src, Dst, 0xFFA18060},  // hard light with the two swapped
        {Blend::Normal, 0x80400000, 0xFF0000FF, 0xFF40007F},  // a translucent source goes over
    };
    for (const Case& C : Cases)
        EXPECT_EQ(BlendPixel(C.Mode, C.Src, C.Dst), C.Out) << int(C.Mode) << " " << std::hex << C.Src;
    // Stored numbers outside 1..14 are normal.
    EXPECT_EQ(BlendFrom(0), Blend::Normal);
    EXPECT_EQ(BlendFrom(15), Blend::Normal);
    EXPECT_EQ(BlendFrom(12), Blend::Erase);
}

TEST(Layer, CompositeKeepsToTheCanvasAndTheClip)
{
    Canvas C(4, 1);
    C.Clear({0, 0, 255, 255});
    Mask M(4, 1);
    M.AddSpan(0, 0, 2, 255);
    M.AddSpan(2, 0, 1, 128);
    Layer L{-1, 0, 5, 1, std::vector<Argb>(5, 0xFFFF0000)};
    Composite(C, L, Blend::Normal, &M);
    EXPECT_EQ(C.Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(C.Pixel(1, 0), 0xFFFF0000u);
    EXPECT_EQ(C.Pixel(2, 0), 0xFF80007Fu);  // half covered
    EXPECT_EQ(C.Pixel(3, 0), 0xFF0000FFu);  // outside the clip
}

TEST(Layer, CopyOpaquePartFindsWhatIsDrawn)
{
    Canvas C(8, 6);
    C.Clear({0, 0, 0, 0});
    C.BlendSpan(2, 1, 3, 255, 0xFF102030);
    C.BlendSpan(3, 4, 1, 255, 0x80000000);
    const Layer L = CopyOpaquePart(C);
    EXPECT_EQ(L.X, 2);
    EXPECT_EQ(L.Y, 1);
    EXPECT_EQ(L.W, 3);
    EXPECT_EQ(L.H, 4);
    EXPECT_EQ(L.At(0, 0), 0xFF102030u);
    EXPECT_EQ(L.At(1, 3), 0x80000000u);
    C.Clear({0, 0, 0, 0});
    EXPECT_TRUE(CopyOpaquePart(C).Empty());
}

TEST(Layer, BoxBlurSpreadsTruncatedMeans)
{
    // One white pixel through a 5 x 5 box: 25 pixels of 255 / 25, truncated; two passes spread
    // twice as far.
    Layer L{10, 10, 1, 1, {0xFFFFFFFF}};
    BoxBlur(L, 5, 5, 1);
    EXPECT_EQ(L.X, 8);
    EXPECT_EQ(L.Y, 8);
    ASSERT_EQ(L.W, 5);
    ASSERT_EQ(L.H, 5);
    for (Argb P : L.Px)
        EXPECT_EQ(P, 0x0A0A0A0Au);
    Layer Twice{0, 0, 1, 1, {0xFF000000}};
    BoxBlur(Twice, 3, 1, 2);
    EXPECT_EQ(Twice.X, -2);
    EXPECT_EQ(Twice.W, 5);
    EXPECT_EQ(Twice.H, 1);
    EXPECT_EQ(Twice.At(0, 0), 0x1C000000u);  // 85 / 3
    EXPECT_EQ(Twice.At(1, 0), 0x38000000u);  // 170 / 3
    EXPECT_EQ(Twice.At(2, 0), 0x55000000u);  // 255 / 3
    // An even box covers the pixels at its ends by half.
    Layer Even{0, 0, 1, 1, {0xFF000000}};
    BoxBlur(Even, 2, 1, 1);
    ASSERT_EQ(Even.W, 3);
    EXPECT_EQ(Even.X, -1);
    EXPECT_EQ(Even.At(0, 0), 0x3F000000u);  // 255 / 4
    EXPECT_EQ(Even.At(1, 0), 0x7F000000u);  // 255 / 2
    EXPECT_EQ(Even.At(2, 0), 0x3F000000u);
    // A blur whose picture would pass 2880 pixels across is left out.
    swf::FilterParams Wide = swf::DefaultFilter(swf::FilterParams::Blur);
    Wide.BlurX = 255;
    Wide.Quality = 15;  // 15 passes of 127 each side: 3810 more
    Layer Kept{0, 0, 1, 1, {0xFF000000}};
    ApplyFilter(Kept, Wide, 1);
    EXPECT_EQ(Kept, (Layer{0, 0, 1, 1, {0xFF000000}}));
    Wide.Quality = 11;  // 2794 more: drawn
    ApplyFilter(Kept, Wide, 1);
    EXPECT_EQ(Kept.W, 2795);
    EXPECT_EQ(BoxSize(5, 1), 5);
    EXPECT_EQ(BoxSize(5, 2), 10);
    EXPECT_EQ(BoxSize(0.5, 1), 1);
}

TEST(Layer, ShadowsAndGlows)
{
    const Layer Square{0, 0, 4, 4, std::vector<Argb>(16, 0xFF00FF00)};
    swf::FilterParams Shadow;
    Shadow.Type = swf::FilterParams::DropShadow;
    Shadow.BlurX = Shadow.BlurY = 0;
    Shadow.Angle = 0;
    Shadow.Distance = 3;
    Shadow.Color = 0xFF0000;
    Layer L = Square;
    ApplyFilter(L, Shadow, 1);
    // The unblurred shadow is the square moved 3 to the right, under the object.
    EXPECT_EQ(L.X, 0);
    EXPECT_EQ(L.W, 7);
    EXPECT_EQ(L.At(0, 0), 0xFF00FF00u);
    EXPECT_EQ(L.At(3, 0), 0xFF00FF00u);
    EXPECT_EQ(L.At(6, 3), 0xFFFF0000u);
    // Knocked out, the object leaves a hole in its shadow.
    Shadow.Knockout = true;
    L = Square;
    ApplyFilter(L, Shadow, 2);  // at twice the scale the shadow moves 6
    EXPECT_EQ(L.W, 10);
    EXPECT_EQ(L.At(0, 0), 0u);
    EXPECT_EQ(L.At(9, 0), 0xFFFF0000u);

    swf::FilterParams Glow = swf::DefaultFilter(swf::FilterParams::Glow);
    Glow.BlurX = Glow.BlurY = 3;
    Glow.Color = 0x0000FF;
    Glow.Strength = 1;
    Glow.Inner = true;
    L = Square;
    ApplyFilter(L, Glow, 1);
    // An inner glow stays inside the object: strongest at its corners, nothing at its middle
    // when the box does not reach beyond it.
    EXPECT_EQ(L.X, 0);
    EXPECT_EQ(L.W, 4);
    EXPECT_EQ(L.At(0, 0), 0xFF00718Eu);  // 255 - 113 of blue over the green
    EXPECT_EQ(L.At(1, 1), 0xFF00FF00u);
}

}  // namespace
