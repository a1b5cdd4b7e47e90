// The pixel store of BitmapData: premultiplied storage and the colours it reads back, and the
// operations where clipping and overlap matter.
#include <gtest/gtest.h>

#include <cstdint>

#include "Bitmap.h"

using namespace swf::render;

namespace {

TEST(Bitmap, StoredColoursReadBackAsFlashRoundsThem)
{
    struct Case {
        bool Transparent;
        uint32_t Set, Read;
    };
    const Case Cases[] = {
        {true, 0xAABBCCDD, 0xAABBCCDC},  // a half rounds down when read back
        {true, 0x12345678, 0x12395571},  // low alpha: the channels come back coarse
        {true, 0x98765432, 0x98755432},
        {true, 0x80FFFFFF, 0x80FFFFFF},
        {true, 0x00FFFFFF, 0x00000000},  // no alpha, no colour
        {true, 0xFF102030, 0xFF102030},
        {false, 0xAABBCCDD, 0xFFBBCCDD},  // an opaque bitmap drops the alpha
        {false, 0x00FFFFFF, 0xFFFFFFFF},
    };
    for (const Case& C : Cases) {
        Bitmap B(2, 1, C.Transparent, 0);
        B.Set(1, 0, C.Set);
        EXPECT_EQ(B.Get(1, 0), C.Read) << std::hex << C.Set;
        EXPECT_EQ(B.Get(2, 0), 0u);  // outside
        EXPECT_EQ(B.Get(-1, 0), 0u);
    }
}

TEST(Bitmap, SetRgbKeepsAlpha)
{
    Bitmap B(1, 1, true, 0x80FFFFFF);
    B.SetRgb(0, 0, 0xFFBBBBBB);
    EXPECT_EQ(B.Get(0, 0), 0x80BBBBBBu);
}

TEST(Bitmap, FillAndFloodFillStayInsideTheBitmap)
{
    Bitmap B(4, 3, false, 0xFF000000);
    B.FillRect({-2, 1, 4, 10}, 0xFF00FF00);  // clipped to x 0..1, y 1..2
    EXPECT_EQ(B.Get(1, 2), 0xFF00FF00u);
    EXPECT_EQ(B.Get(2, 2), 0xFF000000u);
    EXPECT_EQ(B.Get(1, 0), 0xFF000000u);
    // The black area is 4-connected around the green corner.
    EXPECT_TRUE(B.FloodFill(3, 0, 0xFFFF0000));
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 4; ++X)
            EXPECT_EQ(B.Get(X, Y), X < 2 && Y > 0 ? 0xFF00FF00u : 0xFFFF0000u) << X << "," << Y;
    EXPECT_FALSE(B.FloodFill(3, 0, 0xFFFF0000));  // the colour already there
    EXPECT_FALSE(B.FloodFill(4, 0, 0xFF0000FF));  // outside
}

TEST(Bitmap, ScrollLeavesUncoveredPixels)
{
    Bitmap B(3, 1, false, 0xFF000000);
    B.Set(0, 0, 0xFF0000FF);
    B.Set(1, 0, 0xFF00FF00);
    B.Scroll(1, 0);
    EXPECT_EQ(B.Get(0, 0), 0xFF0000FFu);
    EXPECT_EQ(B.Get(1, 0), 0xFF0000FFu);
    EXPECT_EQ(B.Get(2, 0), 0xFF00FF00u);
}

TEST(Bitmap, CopyPixelsOntoItselfClipsAndOverlaps)
{
    Bitmap B(4, 1, true, 0);
    for (int X = 0; X < 4; ++X)
        B.Set(X, 0, 0xFF000000u | X);
    B.CopyPixels(B, {0, 0, 4, 1}, 1, 0, nullptr, 0, 0, false);
    EXPECT_EQ(B.Get(0, 0), 0xFF000000u);
    EXPECT_EQ(B.Get(1, 0), 0xFF000000u);
    EXPECT_EQ(B.Get(3, 0), 0xFF000002u);
    // A source rectangle beginning left of the source moves the destination with it.
    const std::optional<CopyArea> A = ClipCopy(B, {-2, 0, 4, 1}, B, 0, 0);
    ASSERT_TRUE(A);
    EXPECT_EQ(A->From, (PixelRect{0, 0, 2, 1}));
    EXPECT_EQ(A->ToX, 2);
    EXPECT_FALSE(ClipCopy(B, {0, 0, 4, 1}, B, 4, 0));
}

TEST(Bitmap, CopyPixelsWithAlphaBitmapAndMerge)
{
    Bitmap Dst(1, 1, true, 0xFF0000FF), Src(1, 1, true, 0xFFFF0000), Alpha(1, 1, true, 0x80000000);
    Bitmap Replaced = Dst;
    Replaced.CopyPixels(Src, {0, 0, 1, 1}, 0, 0, &Alpha, 0, 0, false);
    EXPECT_EQ(Replaced.Get(0, 0), 0x80FF0000u);
    Dst.CopyPixels(Src, {0, 0, 1, 1}, 0, 0, &Alpha, 0, 0, true);
    EXPECT_EQ(Dst.Get(0, 0), 0xFF80007Fu);
}

// A partly transparent source pixel takes its alpha times the alpha bitmap's, shifted down, on its
// colour unpremultiplied; an opaque destination lets (255 - alpha) / 255 of itself through, rounded down.
TEST(Bitmap, CopyPixelsScalesPartlyTransparentSourcesByTheAlphaBitmap)
{
    struct Case {
        uint32_t Source, Mask;
        uint32_t Alpha;   // in a transparent destination
        uint32_t OnRed;   // over opaque red
    } Cases[] = {
        {0xAA2288DD, 0x66000000, 67, 0xFFC5243A},
        {0xAA2288DD, 0xEE000000, 158, 0xFF775589},
        {0x44888888, 0x66000000, 27, 0xFFF20E0E},
        {0x44888888, 0xEE000000, 63, 0xFFE12121},
    };
    for (const Case& K : Cases) {
        const Bitmap Src(1, 1, true, K.Source), Alpha(1, 1, true, K.Mask);
        Bitmap Clear(1, 1, true, 0), Red(1, 1, false, 0xFFFF0000);
        Clear.CopyPixels(Src, {0, 0, 1, 1}, 0, 0, &Alpha, 0, 0, false);
        Red.CopyPixels(Src, {0, 0, 1, 1}, 0, 0, &Alpha, 0, 0, false);
        EXPECT_EQ(Clear.Get(0, 0) >> 24, K.Alpha) << std::hex << K.Source << " " << K.Mask;
        EXPECT_EQ(Red.Get(0, 0), K.OnRed) << std::hex << K.Source << " " << K.Mask;
    }
}

TEST(Bitmap, ChannelsThresholdAndColourBounds)
{
    Bitmap B(3, 3, true, 0xFF112233);
    Bitmap Src(3, 3, true, 0xFF445566);
    B.CopyChannel(Src, {0, 0, 2, 2}, 1, 1, Channel::Green, Channel::Blue);
    EXPECT_EQ(B.Get(1, 1), 0xFF112255u);
    EXPECT_EQ(B.Get(0, 0), 0xFF112233u);
    EXPECT_EQ(B.ColorBounds(0xFFFFFFFF, 0xFF112255, true), (PixelRect{1, 1, 2, 2}));
    EXPECT_EQ(B.ColorBounds(0xFFFFFFFF, 0xFF112255, false), (PixelRect{0, 0, 3, 3}));
    EXPECT_EQ(B.ColorBounds(0xFFFFFFFF, 0xFF000000, true), (PixelRect{}));
    EXPECT_EQ(B.Threshold(B, {0, 0, 3, 3}, 0, 0, Comparison::Equal, 0x55, 0xFF000000, 0xFF, false), 4u);
    EXPECT_EQ(B.Get(2, 2), 0xFF000000u);
    EXPECT_EQ(B.Get(0, 2), 0xFF112233u);
}

TEST(Bitmap, NoiseFollowsTheParkMillerSequence)
{
    // Seed 1 draws 16807 (0x41A7), 282475249 (0x10D63AF1), 1622650073 (0x60B7ACD9), ...
    struct Case {
        int32_t Seed;
        int Low, High;
        uint32_t Channels;
        bool Gray, Transparent;
        uint32_t First, Second;
    };
    const Case Cases[] = {
        {1, 0, 255, 7, false, false, 0xFFA7F1D9, 0xFF2A82C8},
        {0, 0, 255, 7, false, false, 0xFFA7F1D9, 0xFF2A82C8},   // 0 and less: 1 - seed
        {-1, 0, 255, 7, false, false, 0xFF4EE2B3, 0xFF540590},
        {1, 0, 255, 1, true, false, 0xFFA7A7A7, 0xFFF1F1F1},    // one grey a pixel
        {1, 0, 255, 2, false, false, 0xFF00A700, 0xFF00F100},   // only the chosen channels draw
        {1, 10, 11, 7, false, false, 0xFF0B0B0B, 0xFF0A0A0A},   // 10 + value mod 2
        {1, 10, 2, 7, false, false, 0xFF0A0A0A, 0xFF0A0A0A},    // high below low: low
        {128, 0, 255, 15, true, true, 0x907F7F7F, 0x3AE0E0E0},  // grey, then alpha
        {128, 0, 255, 15, true, false, 0xFF808080, 0xFF909090}, // an opaque bitmap draws no alpha
    };
    for (const Case& C : Cases) {
        Bitmap B(2, 1, C.Transparent, 0);
        B.Noise(C.Seed, C.Low, C.High, C.Channels, C.Gray);
        EXPECT_EQ(B.Get(0, 0), C.First) << C.Seed << " " << C.Low << " " << C.High;
        EXPECT_EQ(B.Get(1, 0), C.Second) << C.Seed << " " << C.Low << " " << C.High;
    }
}

TEST(Bitmap, DifferenceOfTwoBitmaps)
{
    Bitmap A(3, 1, true, 0xFF102030), B(3, 1, true, 0xFF102030);
    EXPECT_FALSE(A.Difference(B));
    B.Set(1, 0, 0xFF203040);
    B.Set(2, 0, 0xFE102030);
    const std::optional<Bitmap> D = A.Difference(B);
    ASSERT_TRUE(D);
    EXPECT_EQ(D->Get(0, 0), 0u);
    EXPECT_EQ(D->Get(1, 0), 0xFFF0F0F0u);  // channels subtracted modulo 256
    EXPECT_EQ(D->Get(2, 0), 0x01FFFFFFu);  // only alpha differs
}

}  // namespace
