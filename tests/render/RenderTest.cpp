#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <fstream>
#include <iterator>

#include "Canvas.h"
#include "Geometry.h"
#include "Paint.h"
#include "Raster.h"
#include "HitTest.h"
#include "Quality.h"
#include "ShapeRender.h"

using namespace swf::render;
using swf::FillStyle;
using swf::LineStyle;
using swf::Rgba;
using swf::ShapeRecord;

namespace {

const Transform2D TwipsToPixels = Transform2D::Scale(1 / 20.0, 1 / 20.0);
constexpr Rgba Red{255, 0, 0, 255}, Blue{0, 0, 255, 255}, Green{0, 255, 0, 255};
constexpr Argb OpaqueRed = 0xFFFF0000, OpaqueBlue = 0xFF0000FF, OpaqueGreen = 0xFF00FF00;

int32_t Twips(double Px) { return static_cast<int32_t>(std::lround(Px * 20)); }

// Builds a DefineShape in pixel coordinates (20 twips each).
struct ShapeBuilder {
    swf::DefineShape S;
    int32_t X = 0, Y = 0;

    explicit ShapeBuilder(int Version = 3) { S.Version = Version; }
    swf::StyleArrays& Styles() { return S.Geometry.Styles; }
    uint32_t Fill(const FillStyle& F)
    {
        Styles().Fills.push_back(F);
        return static_cast<uint32_t>(Styles().Fills.size());
    }
    uint32_t Line(const LineStyle& L)
    {
        Styles().Lines.push_back(L);
        return static_cast<uint32_t>(Styles().Lines.size());
    }
    void Move(double Px, double Py, uint32_t F0, uint32_t F1, uint32_t L)
    {
        ShapeRecord R = ShapeRecord::Styles(F0, F1, L);
        R.HasMove = true;
        R.X = X = Twips(Px);
        R.Y = Y = Twips(Py);
        S.Geometry.Records.push_back(R);
    }
    void To(double Px, double Py)
    {
        S.Geometry.Records.push_back(ShapeRecord::LineTo(Twips(Px) - X, Twips(Py) - Y));
        X = Twips(Px);
        Y = Twips(Py);
    }
    void Curve(double Cx, double Cy, double Px, double Py)
    {
        S.Geometry.Records.push_back(
            ShapeRecord::CurveTo(Twips(Cx) - X, Twips(Cy) - Y, Twips(Px) - Twips(Cx), Twips(Py) - Twips(Cy)));
        X = Twips(Px);
        Y = Twips(Py);
    }
    // Clockwise on screen: the inside is on the right of the edges.
    void Rect(double X0, double Y0, double X1, double Y1, uint32_t F0, uint32_t F1, uint32_t L = 0)
    {
        Move(X0, Y0, F0, F1, L);
        To(X1, Y0);
        To(X1, Y1);
        To(X0, Y1);
        To(X0, Y0);
    }
};

FillStyle Solid(Rgba C)
{
    FillStyle F;
    F.Color = C;
    return F;
}

swf::Matrix MatrixOf(double Sx, double Sy, double Tx, double Ty)
{
    swf::Matrix M;
    M.HasScale = true;
    M.ScaleX = static_cast<int32_t>(std::lround(Sx * 65536));
    M.ScaleY = static_cast<int32_t>(std::lround(Sy * 65536));
    M.TranslateX = Twips(Tx);
    M.TranslateY = Twips(Ty);
    return M;
}

// A two-stop gradient whose square spans X0..X1 pixels horizontally (and as much vertically around
// CenterY).
FillStyle Gradient(uint8_t Type, double X0, double X1, double CenterY, uint8_t Spread = 0)
{
    FillStyle F;
    F.Type = Type;
    const double Scale = (X1 - X0) * 20 / 32768;
    F.Transform = MatrixOf(Scale, Scale, (X0 + X1) / 2, CenterY);
    F.Grad.SpreadMode = Spread;
    F.Grad.Records = {{0, Red}, {255, Blue}};
    return F;
}

Canvas Draw(const ShapeBuilder& B, int W, int H, const ColorXform& Cx = {}, const BitmapSource* Bitmaps = nullptr)
{
    Canvas C(W, H);
    DrawShape(C, B.S, TwipsToPixels, Cx, Bitmaps);
    return C;
}

std::string Hex(Argb V)
{
    char S[16];
    std::snprintf(S, sizeof S, "0x%08X", unsigned(V));
    return S;
}

::testing::AssertionResult Near(Argb Got, Argb Want, int Tolerance)
{
    for (int Shift = 0; Shift < 32; Shift += 8)
        if (std::abs(int((Got >> Shift) & 0xFF) - int((Want >> Shift) & 0xFF)) > Tolerance)
            return ::testing::AssertionFailure() << Hex(Got) << " is not near " << Hex(Want);
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(Canvas, ClearStoresPremultipliedBgraBytes)
{
    Canvas C(3, 2);
    C.Clear({200, 100, 50, 128});
    ASSERT_EQ(C.Stride(), 12);
    const uint8_t* P = C.Data() + C.Stride() + 4 * 2;
    EXPECT_EQ(P[0], 25);   // B 50 * 128 / 255
    EXPECT_EQ(P[1], 50);   // G
    EXPECT_EQ(P[2], 100);  // R
    EXPECT_EQ(P[3], 128);
    EXPECT_EQ(C.Pixel(2, 1), 0x80643219u);
}

TEST(Canvas, BlendSpanIsSourceOverOfPremultipliedColour)
{
    struct Case {
        Rgba Background;
        uint8_t Coverage;
        Argb Want;
    } Cases[] = {
        {{0, 0, 0, 0}, 255, 0x80800000},        // half red over nothing stays premultiplied
        {{255, 255, 255, 255}, 255, 0xFFFF7F7F},  // over white
        {{0, 0, 0, 0}, 128, 0x40400000},        // half coverage halves everything
    };
    for (const Case& K : Cases) {
        Canvas C(2, 1);
        C.Clear(K.Background);
        C.BlendSpan(0, 0, 1, K.Coverage, Premultiply({255, 0, 0, 128}));
        EXPECT_EQ(C.Pixel(0, 0), K.Want);
        EXPECT_EQ(C.Pixel(1, 0), Premultiply(K.Background));
    }
}

TEST(Canvas, BlendMatchesTheChannelFormulaForEveryAlphaAndCoverage)
{
    // Per channel: S' = round(S * K / 255), then D' = min(255, S' + round(D * (255 - A') / 255)),
    // for premultiplied colours of every alpha, invalid ones (a channel above alpha) too.
    auto Div = [](uint32_t V) { return (V + 127) / 255; };
    uint32_t Noise = 12345;
    auto Next = [&Noise] { return Noise = Noise * 1664525u + 1013904223u; };
    for (uint32_t A = 0; A <= 255; ++A) {
        for (int Trial = 0; Trial < 40; ++Trial) {
            const uint32_t R = Next() >> 8, K = Trial < 2 ? 255 * Trial : Next() >> 24;
            uint32_t Ch[3];
            for (int I = 0; I < 3; ++I)
                Ch[I] = Trial % 8 == 7 ? (R >> (8 * I)) & 0xFF : A ? ((R >> (8 * I)) & 0xFF) % (A + 1) : 0;
            const Argb S = MakeArgb(A, Ch[0], Ch[1], Ch[2]);
            const Argb D = Next();
            Canvas C(1, 1);
            std::memcpy(C.Data(), &D, 4);  // bytes B, G, R, A of a little-endian word
            C.BlendSpan(0, 0, 1, uint8_t(K), S);
            Argb Want = D;
            if (K != 0 && S != 0) {
                const uint32_t SA = Div(A * K);
                Want = 0;
                for (int Shift = 0; Shift < 32; Shift += 8) {
                    const uint32_t Sc = Div(((S >> Shift) & 0xFF) * K), Dc = (D >> Shift) & 0xFF;
                    Want |= std::min(255u, Sc + Div(Dc * (255 - SA))) << Shift;
                }
            }
            ASSERT_EQ(Hex(C.Pixel(0, 0)), Hex(Want)) << "S " << Hex(S) << " K " << K << " D " << Hex(D);
        }
    }
}

TEST(Canvas, SpansOfEveryLengthBlendAsTheirPixelsDoOneByOne)
{
    // Runs are blended several pixels at a time where the machine allows: every length, under a
    // clip mask and without, each pixel as the formula of one pixel has it.
    auto Div = [](uint32_t V) { return (V + 127) / 255; };
    auto One = [&](Argb D, Argb S, uint32_t K) {
        if (K == 0 || S == 0)
            return D;
        const uint32_t SA = Div((S >> 24) * K);
        Argb Out = 0;
        for (int Shift = 0; Shift < 32; Shift += 8) {
            const uint32_t Sc = Div(((S >> Shift) & 0xFF) * K), Dc = (D >> Shift) & 0xFF;
            Out |= std::min(255u, Sc + Div(Dc * (255 - SA))) << Shift;
        }
        return Out;
    };
    uint32_t Noise = 99;
    auto Next = [&Noise] { return Noise = Noise * 1664525u + 1013904223u; };
    auto Colour = [&] {
        const uint32_t A = Next() >> 24, R = Next();
        if (R % 5 == 0)
            return Argb(R);  // not premultiplied: a channel above alpha
        return MakeArgb(A, ((R >> 8) & 0xFF) % (A + 1), ((R >> 16) & 0xFF) % (A + 1), (R >> 24) % (A + 1));
    };
    Mask Clip(24, 1);
    for (int X = 0; X < 24; ++X)
        Clip.AddSpan(X, 0, 1, uint8_t(X % 4 == 0 ? 255 : X % 4 == 1 ? 0 : Next() >> 24));
    for (int Len = 0; Len <= 19; ++Len)
        for (bool Clipped : {false, true})
            for (int Trial = 0; Trial < 6; ++Trial) {
                Argb Under[24], Colors[24], Solid = Colour();
                uint8_t Cov[24];
                for (int I = 0; I < 24; ++I) {
                    Under[I] = Next();
                    Colors[I] = Colour();
                    Cov[I] = uint8_t(I % 3 == 0 ? 0 : Next() >> 24);
                }
                const uint8_t Flat = uint8_t(Trial == 0 ? 255 : Next() >> 24);
                Canvas A(24, 1), B(24, 1), C(24, 1);
                for (Canvas* T : {&A, &B, &C}) {
                    std::memcpy(T->Data(), Under, sizeof Under);
                    T->SetClipMask(Clipped ? &Clip : nullptr);
                }
                A.BlendSpan(3, 0, Len, Flat, Colors);
                B.BlendSpan(3, 0, Len, Flat, Solid);
                C.BlendCoverages(3, 0, Len, Cov, Solid);
                for (int I = 0; I < 24; ++I) {
                    const bool In = I >= 3 && I < 3 + Len;
                    const uint32_t M = Clipped ? Clip.At(I, 0) : 255;
                    const uint32_t K = Clipped ? Div(Flat * M) : Flat;
                    const uint32_t KC = In ? (Clipped ? Div(Cov[I - 3] * M) : Cov[I - 3]) : 0;
                    ASSERT_EQ(Hex(A.Pixel(I, 0)), Hex(In ? One(Under[I], Colors[I - 3], K) : Under[I])) << Len << " " << I;
                    ASSERT_EQ(Hex(B.Pixel(I, 0)), Hex(In ? One(Under[I], Solid, K) : Under[I])) << Len << " " << I;
                    ASSERT_EQ(Hex(C.Pixel(I, 0)), Hex(One(Under[I], Solid, KC))) << Len << " " << I;
                }
            }
}

TEST(Canvas, ARecordingPlaysBackWhatWasBlended)
{
    // Spans of one colour and of many, partly covered, with and without alpha, over a background.
    auto Paint = [](Canvas& C) {
        const Argb Row[5] = {0xFF102030, 0x80402010, 0x00000000, 0x40404040, 0xC0A08060};
        C.BlendSpan(0, 0, 5, 255, Row);
        C.BlendSpan(1, 1, 5, 100, Row);
        C.BlendSpan(2, 2, 4, 255, Premultiply({10, 200, 30, 90}));
        C.BlendSpan(0, 1, 6, 33, Premultiply({250, 0, 0, 255}));
        C.BlendSpan(0, 2, 2, 0, 0xFFFFFFFF);
    };
    Canvas Direct(6, 3), Recorded(6, 3), Played(6, 3);
    for (Canvas* C : {&Direct, &Recorded, &Played})
        C->Clear({90, 120, 150, 200});
    Paint(Direct);
    Recording R;
    Recorded.SetRecording(&R);
    Paint(Recorded);
    Recorded.SetRecording(nullptr);
    Played.Play(R);
    const std::vector<uint8_t> Want(Direct.Data(), Direct.Data() + 6 * 3 * 4);
    EXPECT_EQ(std::vector<uint8_t>(Recorded.Data(), Recorded.Data() + Want.size()), Want);
    EXPECT_EQ(std::vector<uint8_t>(Played.Data(), Played.Data() + Want.size()), Want);

    // Past its cap a recording is full and holds nothing; the drawing itself goes on.
    Recording Small(8);
    Canvas Capped(6, 3);
    Capped.Clear({90, 120, 150, 200});
    Capped.SetRecording(&Small);
    Paint(Capped);
    EXPECT_TRUE(Small.Full());
    EXPECT_EQ(Small.Pixels(), 0u);
    EXPECT_EQ(std::vector<uint8_t>(Capped.Data(), Capped.Data() + Want.size()), Want);
}

TEST(Canvas, AReplayOverTheSamePixelsPutsBackWhatThePlayLeftAndBlendsOverOthers)
{
    // Overlapping runs, colours with and without alpha and pixels that show nothing.
    auto Paint = [](Canvas& C) {
        const Argb Row[6] = {0xFF102030, 0x80402010, 0x00000000, 0x40404040, 0xC0A08060, 0x10080402};
        C.BlendSpan(0, 0, 6, 255, Row);
        C.BlendSpan(1, 0, 5, 100, Row);
        C.BlendSpan(2, 1, 4, 255, Premultiply({10, 200, 30, 90}));
        C.BlendSpan(0, 2, 6, 33, Row);
    };
    Recording R;
    {
        Canvas Recorded(6, 3);
        Recorded.SetRecording(&R);
        Paint(Recorded);
        Recorded.SetRecording(nullptr);
    }
    for (Rgba Under : {Rgba{90, 120, 150, 200}, Rgba{90, 120, 150, 200}, Rgba{90, 120, 150, 200}, Rgba{1, 2, 3, 4},
                       Rgba{90, 120, 150, 200}}) {
        Canvas Direct(6, 3), Replayed(6, 3);
        Direct.Clear(Under);
        Replayed.Clear(Under);
        Paint(Direct);
        Replayed.Replay(R);
        ASSERT_EQ(0, std::memcmp(Direct.Data(), Replayed.Data(), 6 * 3 * 4)) << int(Under.A);
    }
    // One pixel under the runs changed: blended again, not put back.
    Canvas Direct(6, 3), Replayed(6, 3);
    Direct.Clear({90, 120, 150, 200});
    Replayed.Clear({90, 120, 150, 200});
    const uint8_t Odd[4] = {7, 7, 7, 7};
    std::memcpy(Direct.Data() + 4 * 4 + Direct.Stride(), Odd, 4);
    std::memcpy(Replayed.Data() + 4 * 4 + Replayed.Stride(), Odd, 4);
    Paint(Direct);
    Replayed.Replay(R);
    EXPECT_EQ(0, std::memcmp(Direct.Data(), Replayed.Data(), 6 * 3 * 4));
}

TEST(Geometry, TransformFromMatrixComposesAndInverts)
{
    swf::Matrix M = MatrixOf(2, 3, 1, 2);  // translate 20, 40 twips
    M.HasRotate = true;
    M.RotateSkew0 = 0x8000;   // b = 0.5
    M.RotateSkew1 = -0x4000;  // c = -0.25
    const Transform2D T = Transform2D::FromMatrix(M);
    EXPECT_EQ(T, (Transform2D{2, 0.5, -0.25, 3, 20, 40}));
    EXPECT_EQ(T.Apply({4, 8}), (Point{2 * 4 - 0.25 * 8 + 20, 0.5 * 4 + 3 * 8 + 40}));
    const Transform2D S = Transform2D::Translate(1, 1) * Transform2D::Scale(10, 10);
    EXPECT_EQ(S.Apply({2, 3}), (Point{21, 31}));
    const Point Back = T.Inverse()->Apply(T.Apply({5, -7}));
    EXPECT_NEAR(Back.X, 5, 1e-9);
    EXPECT_NEAR(Back.Y, -7, 1e-9);
    EXPECT_FALSE(Transform2D::Scale(0, 1).Inverse());
}

TEST(Geometry, MappedRectIsTheBoxAroundItsCornersInWholeUnits)
{
    const swf::Rect Local{0, 100, 0, 50};
    // A quarter turn: (x, y) -> (-y, x), then moved by 10.5, 0.
    const Transform2D Turn{0, 1, -1, 0, 10.5, 0};
    const MappedBox B = MapBox(Turn, Local);
    EXPECT_DOUBLE_EQ(B.XMin, -39.5);
    EXPECT_DOUBLE_EQ(B.XMax, 10.5);
    EXPECT_DOUBLE_EQ(B.YMin, 0);
    EXPECT_DOUBLE_EQ(B.YMax, 100);
    // Halves round away from zero.
    EXPECT_EQ(MapRect(Turn, Local), (swf::Rect{-40, 11, 0, 100}));
    // Edges beyond the int32 range stop at its ends.
    EXPECT_EQ(MapRect(Transform2D::Scale(1e9, -1e9), Local), (swf::Rect{0, 2147483647, -2147483647, 0}));
}

TEST(Geometry, ColorXformAppliesAndComposes)
{
    swf::CxForm Half;
    Half.HasMult = true;
    Half.AlphaMult = 128;
    swf::CxForm Tint;
    Tint.HasAdd = true;
    Tint.RedAdd = 100;
    Tint.GreenAdd = -300;
    const ColorXform H = ColorXform::FromCxForm(Half), A = ColorXform::FromCxForm(Tint);
    struct Case {
        ColorXform X;
        Rgba In, Want;
    } Cases[] = {
        {H, {10, 20, 30, 255}, {10, 20, 30, 128}},
        {A, {10, 20, 30, 255}, {110, 0, 30, 255}},
        {A, {200, 20, 30, 40}, {255, 0, 30, 40}},
        {H * A, {10, 20, 30, 200}, {110, 0, 30, 100}},  // the add first, then the halving
        {ColorXform{0.5, 1, 1, 1, 0, 0, 0, 0} * ColorXform{1, 1, 1, 1, 100, 0, 0, 0}, {10, 0, 0, 255}, {55, 0, 0, 255}},
    };
    for (const Case& K : Cases)
        EXPECT_EQ(K.X.Apply(K.In), K.Want);
    EXPECT_TRUE(ColorXform{}.IsIdentity());
    EXPECT_FALSE(H.IsIdentity());
    EXPECT_EQ(H.ApplyPremultiplied(0xFFFF0000), 0x80800000u);
}

TEST(Shape, SolidSquareCoversExactPixels)
{
    ShapeBuilder B;
    B.Rect(2, 3, 10, 7, 0, B.Fill(Solid(Red)));
    const Canvas C = Draw(B, 12, 10);
    for (int Y = 0; Y < 10; ++Y)
        for (int X = 0; X < 12; ++X) {
            const bool Inside = X >= 2 && X < 10 && Y >= 3 && Y < 7;
            ASSERT_EQ(C.Pixel(X, Y), Inside ? OpaqueRed : 0u) << X << "," << Y;
        }
}

TEST(Shape, CurvedEdgeCoversTheAreaUnderIt)
{
    // Between the chord and a quadratic curve lies 2/3 of the control triangle: 2/3 * 16 * 16 / 2.
    ShapeBuilder B;
    B.Move(0, 0, 0, B.Fill(Solid(Red)), 0);
    B.S.Geometry.Records.push_back(ShapeRecord::CurveTo(Twips(8), Twips(16), Twips(8), Twips(-16)));
    B.X = B.Y = 0;  // back along the chord
    B.S.Geometry.Records.push_back(ShapeRecord::LineTo(Twips(-16), 0));
    const Canvas C = Draw(B, 20, 20);
    double Area = 0;
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 20; ++X)
            Area += AlphaOf(C.Pixel(X, Y)) / 255.0;
    EXPECT_NEAR(Area, 2.0 / 3 * 128, 0.5);
    EXPECT_EQ(C.Pixel(8, 6), OpaqueRed);
    EXPECT_EQ(C.Pixel(8, 9), 0u);  // the curve peaks at y = 8
}

TEST(Shape, GeometryFarOutsideIsClipped)
{
    ShapeBuilder B;
    B.Rect(-5e5, -3, 4, 5e5, 0, B.Fill(Solid(Red)));
    LineStyle L;
    L.Color = Blue;
    B.Move(-5e5, 6.5, 0, 0, B.Line(L));  // a hairline through the canvas from far away
    B.To(5e5, 6.5);
    const Canvas C = Draw(B, 8, 8);
    EXPECT_EQ(C.Pixel(0, 0), OpaqueRed);
    EXPECT_EQ(C.Pixel(3, 7), OpaqueRed);
    EXPECT_EQ(C.Pixel(4, 7), 0u);
    EXPECT_EQ(C.Pixel(2, 6), OpaqueBlue);
    EXPECT_EQ(C.Pixel(6, 6), OpaqueBlue);
    EXPECT_EQ(C.Pixel(6, 5), 0u);

    // Only the far corners' diagonal y = x crosses the canvas.
    ShapeBuilder T;
    T.Move(-1e5, -1e5, T.Fill(Solid(Red)), 0, 0);
    T.To(1e5, 1e5);
    T.To(-1e5, 1e5);
    T.To(-1e5, -1e5);
    const Canvas D = Draw(T, 8, 8);
    EXPECT_EQ(D.Pixel(1, 5), OpaqueRed);
    EXPECT_EQ(D.Pixel(5, 1), 0u);
    EXPECT_NEAR(int(AlphaOf(D.Pixel(3, 3))), 128, 2);
}

TEST(Shape, ClippingFarGeometryKeepsWhatIsVisible)
{
    // A circle of eight quadratics with a thick outline, drawn whole and through a small window
    // whose guard box it passes.
    ShapeBuilder B;
    LineStyle L;
    L.Width = 200;
    L.Color = {0, 0, 255, 160};
    const double Pi = std::acos(-1.0), R = 90, K = R / std::cos(Pi / 8);
    B.Move(100 + R, 100, 0, B.Fill(Solid(Red)), B.Line(L));
    for (int I = 1; I <= 8; ++I)
        B.Curve(100 + K * std::cos((I - 0.5) * Pi / 4), 100 + K * std::sin((I - 0.5) * Pi / 4),
                100 + R * std::cos(I * Pi / 4), 100 + R * std::sin(I * Pi / 4));
    Canvas Whole(200, 200), Window(16, 16);
    DrawShape(Whole, B.S, TwipsToPixels, {}, nullptr);
    DrawShape(Window, B.S, Transform2D::Translate(-2, -92) * TwipsToPixels, {}, nullptr);
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 0; X < 16; ++X)
            ASSERT_TRUE(Near(Window.Pixel(X, Y), Whole.Pixel(X + 2, Y + 92), 1)) << X << "," << Y;
    EXPECT_EQ(Whole.Pixel(100, 100), OpaqueRed);
    EXPECT_NE(Window.Pixel(8, 8), Window.Pixel(15, 8));  // the window shows the outline's edge
}

TEST(Shape, EdgePixelsGetTheirCoveredArea)
{
    ShapeBuilder B;
    B.Rect(2.5, 2, 6.25, 6, 0, B.Fill(Solid(Red)));
    B.Rect(2, 8.5, 4.5, 9.5, 0, 1);  // quarter-covered corner pixels at x = 4
    const Canvas C = Draw(B, 8, 11);
    struct Case {
        int X, Y;
        int Alpha;
    } Cases[] = {{2, 3, 128}, {3, 3, 255}, {5, 3, 255}, {6, 3, 64}, {7, 3, 0}, {4, 8, 64}, {4, 9, 64}, {3, 9, 128}};
    for (const Case& K : Cases) {
        const Argb P = C.Pixel(K.X, K.Y);
        EXPECT_NEAR(int(AlphaOf(P)), K.Alpha, 2) << K.X << "," << K.Y;
        EXPECT_EQ(RedOf(P), AlphaOf(P));  // premultiplied opaque red
    }
}

TEST(Shape, Fill0AndFill1ShareAnEdgeWithoutSeamOrOverlap)
{
    // Translucent styles show any double coverage; the shared edge at x = 6 has red on its right
    // (going down) and blue on its left.
    ShapeBuilder B;
    const uint32_t R = B.Fill(Solid({255, 0, 0, 128})), Bl = B.Fill(Solid({0, 0, 255, 128}));
    B.Move(2, 2, 0, R, 0);
    B.To(6, 2);
    ShapeRecord Shared = ShapeRecord::Styles(Bl, R, 0);
    B.S.Geometry.Records.push_back(Shared);
    B.To(6, 10);
    B.S.Geometry.Records.push_back(ShapeRecord::Styles(0, R, 0));
    B.To(2, 10);
    B.To(2, 2);
    B.Move(6, 2, 0, Bl, 0);
    B.To(10, 2);
    B.To(10, 10);
    B.To(6, 10);
    const Canvas C = Draw(B, 12, 12);
    for (int Y = 2; Y < 10; ++Y) {
        EXPECT_EQ(C.Pixel(5, Y), 0x80800000u);
        EXPECT_EQ(C.Pixel(6, Y), 0x80000080u);
    }
    EXPECT_EQ(C.Pixel(10, 5), 0u);
}

TEST(Shape, SameStyleOnBothSidesLeavesNoSeam)
{
    // The edge at x = 6.5 between two halves of one style must not show.
    ShapeBuilder B;
    const uint32_t R = B.Fill(Solid(Red));
    B.Move(2, 2, 0, R, 0);
    B.To(6.5, 2);
    B.S.Geometry.Records.push_back(ShapeRecord::Styles(R, R, 0));
    B.To(6.5, 10);
    B.S.Geometry.Records.push_back(ShapeRecord::Styles(0, R, 0));
    B.To(2, 10);
    B.To(2, 2);
    B.Move(6.5, 2, 0, R, 0);
    B.To(10, 2);
    B.To(10, 10);
    B.To(6.5, 10);
    const Canvas C = Draw(B, 12, 12);
    for (int Y = 2; Y < 10; ++Y)
        EXPECT_EQ(C.Pixel(6, Y), OpaqueRed) << Y;
}

TEST(Shape, EdgesInAnyOrderChainIntoOneClosedContour)
{
    ShapeBuilder B;
    const uint32_t R = B.Fill(Solid(Red));
    // The square's sides as separate moves, out of order, two of them with the fill on the left.
    B.Move(10, 2, 0, R, 0);
    B.To(10, 10);
    B.Move(2, 2, R, 0, 0);
    B.To(2, 10);
    B.Move(2, 2, 0, R, 0);
    B.To(10, 2);
    B.Move(2, 10, R, 0, 0);
    B.To(10, 10);
    const CompiledShape S = CompileShape(B.S);
    ASSERT_EQ(S.Layers.size(), 1u);
    ASSERT_EQ(S.Layers[0].Fills.size(), 1u);
    ASSERT_EQ(S.Layers[0].Fills[0].Contours.size(), 1u);
    EXPECT_TRUE(S.Layers[0].Fills[0].Contours[0].Closed);
    EXPECT_EQ(S.Layers[0].Fills[0].Contours[0].Edges.size(), 4u);
    const Canvas C = Draw(B, 12, 12);
    EXPECT_EQ(C.Pixel(5, 5), OpaqueRed);
    EXPECT_EQ(C.Pixel(11, 5), 0u);
}

TEST(Shape, InnerContourOfTheSameStyleIsAHole)
{
    for (int Version : {3, 4}) {
        ShapeBuilder B(Version);
        B.S.Flags4 = Version == 4 ? 0x04 : 0;  // non-zero winding for the DefineShape4
        const uint32_t R = B.Fill(Solid(Red));
        B.Rect(2, 2, 14, 14, 0, R);
        B.Rect(6, 6, 10, 10, R, 0);  // clockwise with the fill outside
        const Canvas C = Draw(B, 16, 16);
        EXPECT_EQ(C.Pixel(4, 4), OpaqueRed) << Version;
        EXPECT_EQ(C.Pixel(8, 8), 0u) << Version;
        EXPECT_EQ(C.Pixel(10, 10), OpaqueRed) << Version;
    }
}

TEST(Shape, WindingFlagFillsOverlapsOfOneStyle)
{
    struct Case {
        uint8_t Flags4;
        Argb Overlap;
    } Cases[] = {{0, 0u}, {0x04, OpaqueRed}};
    for (const Case& K : Cases) {
        ShapeBuilder B(4);
        B.S.Flags4 = K.Flags4;
        const uint32_t R = B.Fill(Solid(Red));
        B.Rect(2, 2, 8, 8, 0, R);
        B.Rect(5, 5, 11, 11, 0, R);
        const Canvas C = Draw(B, 12, 12);
        EXPECT_EQ(C.Pixel(3, 3), OpaqueRed);
        EXPECT_EQ(C.Pixel(6, 6), K.Overlap);
    }
}

TEST(Shape, NewStylesStartALayerAbove)
{
    ShapeBuilder B;
    B.Rect(2, 2, 10, 10, 0, B.Fill(Solid(Red)));
    swf::StyleArrays Next;
    Next.Fills = {Solid(Blue)};
    ShapeRecord R = ShapeRecord::Styles(0, 1, 0);
    R.NewStyles = {Next};
    B.S.Geometry.Records.push_back(R);
    B.Rect(6, 6, 14, 14, 0, 1);  // index 1 of the new styles
    const Canvas C = Draw(B, 16, 16);
    EXPECT_EQ(C.Pixel(4, 4), OpaqueRed);
    EXPECT_EQ(C.Pixel(8, 8), OpaqueBlue);
    EXPECT_EQ(C.Pixel(12, 12), OpaqueBlue);
    EXPECT_EQ(CompileShape(B.S).Layers.size(), 2u);
}

TEST(Shape, LinesHaveTheirWidthCapsAndHairlines)
{
    struct Case {
        uint16_t Width;  // twips
        uint8_t Cap;
        double Y;        // of the line, pixels
        std::map<int, int> RowAlpha;  // at x = 8
        int AlphaBeforeStart;         // at (2, row of the line), before the start at x = 3
    } Cases[] = {
        {40, 1, 8, {{6, 0}, {7, 255}, {8, 255}, {9, 0}}, 0},     // 2 px, no caps
        {40, 0, 8, {{6, 0}, {7, 255}, {8, 255}, {9, 0}}, 100},   // a round cap covers some of the pixel
        {80, 2, 8, {{5, 0}, {6, 255}, {9, 255}, {10, 0}}, 255},  // 4 px, square caps
        {0, 1, 8.5, {{7, 0}, {8, 255}, {9, 0}}, 0},              // hairline: one pixel
        {5, 1, 8.5, {{7, 0}, {8, 255}, {9, 0}}, 0},              // thinner than a pixel: one pixel
    };
    for (const Case& K : Cases) {
        ShapeBuilder B(4);
        LineStyle L;
        L.Width = K.Width;
        L.Color = Red;
        L.StartCap = L.EndCap = K.Cap;
        B.Move(3, K.Y, 0, 0, B.Line(L));
        B.To(13, K.Y);
        const Canvas C = Draw(B, 16, 16);
        for (auto [Row, Alpha] : K.RowAlpha)
            EXPECT_NEAR(int(AlphaOf(C.Pixel(8, Row))), Alpha, 2) << K.Width << " row " << Row;
        const int Before = AlphaOf(C.Pixel(2, int(K.Y)));
        if (K.AlphaBeforeStart == 0 || K.AlphaBeforeStart == 255)
            EXPECT_NEAR(Before, K.AlphaBeforeStart, 2) << K.Width;
        else
            EXPECT_GT(Before, 0) << K.Width;
        EXPECT_EQ(RedOf(C.Pixel(8, int(K.Y))), 255u);
    }
}

TEST(Shape, LineJoinsShapeTheOuterCorner)
{
    // An 8 px line from (4, 20) to (20, 20) then down to (20, 36): a right-angle corner whose outer
    // square is (20..24, 16..20). A miter fills its tip at (23.5, 16.5) unless its limit cuts it off
    // (which keeps the pixel beside it); a bevel cuts the corner
    // off (the tip and the pixel beside it stay empty), a round join covers the square's inner part.
    struct Case {
        uint8_t Join;
        uint16_t MiterLimit;
        int Tip, NearTip;  // alpha at (23, 16) and (22, 17)
    } Cases[] = {
        {2, 3 << 8, 255, 255},  // miter
        {2, 1 << 8, 0, 255},    // a miter over its limit is cut off short of the tip
        {1, 0, 0, 0},           // bevel
        {0, 0, 0, 255},         // round: the tip is outside the arc, the pixel beside it inside
    };
    for (const Case& K : Cases) {
        ShapeBuilder B(4);
        LineStyle L;
        L.Width = 160;
        L.Color = Red;
        L.StartCap = L.EndCap = 1;
        L.Join = K.Join;
        L.MiterLimit = K.MiterLimit;
        B.Move(4, 20, 0, 0, B.Line(L));
        B.To(20, 20);
        B.To(20, 36);
        const Canvas C = Draw(B, 40, 40);
        EXPECT_NEAR(int(AlphaOf(C.Pixel(23, 16))), K.Tip, 40) << int(K.Join) << " limit " << K.MiterLimit;
        EXPECT_NEAR(int(AlphaOf(C.Pixel(22, 17))), K.NearTip, 40) << int(K.Join) << " limit " << K.MiterLimit;
        EXPECT_EQ(AlphaOf(C.Pixel(12, 20)), 255u) << "the line itself";
        EXPECT_EQ(AlphaOf(C.Pixel(12, 25)), 0u) << "below the line";
    }
}

TEST(Shape, LinesAreDrawnAfterFills)
{
    ShapeBuilder B;
    LineStyle L;
    L.Width = 40;
    L.Color = Blue;
    B.Rect(2, 2, 10, 10, 0, B.Fill(Solid(Red)), B.Line(L));
    const Canvas C = Draw(B, 12, 12);
    EXPECT_EQ(C.Pixel(6, 2), OpaqueBlue);  // the line over the fill's edge
    EXPECT_EQ(C.Pixel(6, 6), OpaqueRed);
    EXPECT_EQ(C.Pixel(1, 6), OpaqueBlue);  // the outer half of the line
}

// Points in pixels against shapes of each kind: fills by their rule, curves, lines by half their
// width.
TEST(HitTest, PointsOnFillsCurvesAndLines)
{
    auto Hits = [](const ShapeBuilder& B, double Px, double Py) {
        return ShapeContains(CompileShape(B.S), Point{Px * 20, Py * 20});
    };
    for (uint8_t Flags4 : {uint8_t(0), uint8_t(0x04)}) {
        ShapeBuilder B(4);  // two overlapping squares of one style
        B.S.Flags4 = Flags4;
        const uint32_t R = B.Fill(Solid(Red));
        B.Rect(2, 2, 8, 8, 0, R);
        B.Rect(5, 5, 11, 11, 0, R);
        EXPECT_TRUE(Hits(B, 3, 3));
        EXPECT_EQ(Hits(B, 6, 6), Flags4 != 0) << "the overlap counts only for non-zero winding";
        EXPECT_FALSE(Hits(B, 9, 3));
    }
    ShapeBuilder Hole;
    const uint32_t R = Hole.Fill(Solid(Red));
    Hole.Rect(2, 2, 14, 14, 0, R);
    Hole.Rect(6, 6, 10, 10, R, 0);
    EXPECT_TRUE(Hits(Hole, 4, 4));
    EXPECT_FALSE(Hits(Hole, 8, 8));

    ShapeBuilder Bump;  // a flat base with a curve bulging up to y = 2 at its middle
    const uint32_t F = Bump.Fill(Solid(Red));
    Bump.Move(0, 10, 0, F, 0);
    Bump.Curve(8, -6, 16, 10);
    Bump.To(0, 10);
    EXPECT_TRUE(Hits(Bump, 8, 3));
    EXPECT_FALSE(Hits(Bump, 8, 1));
    EXPECT_FALSE(Hits(Bump, 1, 3)) << "inside the curve's box, outside the curve";

    ShapeBuilder Stroke;  // a 4-pixel line, no fill
    LineStyle L;
    L.Width = 80;
    Stroke.Move(2, 10, 0, 0, Stroke.Line(L));
    Stroke.To(20, 10);
    EXPECT_TRUE(Hits(Stroke, 10, 11.9));
    EXPECT_FALSE(Hits(Stroke, 10, 12.5));
    EXPECT_FALSE(Hits(Stroke, 23, 10));
}

TEST(Paint, LinearGradientEndsAndMiddle)
{
    struct Case {
        uint8_t Interpolation;
        Argb Middle;
        int EndTolerance;  // t is 1/128 from the ends, which linear RGB makes a larger step
    } Cases[] = {{0, 0xFF7F0080, 3}, {1, 0xFFBA00BD, 24}};  // t = 32.5 / 64; linear RGB mixes brighter
    for (const Case& K : Cases) {
        ShapeBuilder B;
        FillStyle F = Gradient(swf::FillType::LinearGradient, 0, 64, 0);
        F.Grad.InterpolationMode = K.Interpolation;
        B.Rect(0, 0, 64, 1, 0, B.Fill(F));
        const Canvas C = Draw(B, 64, 1);
        EXPECT_TRUE(Near(C.Pixel(0, 0), OpaqueRed, K.EndTolerance));
        EXPECT_TRUE(Near(C.Pixel(63, 0), OpaqueBlue, K.EndTolerance));
        EXPECT_TRUE(Near(C.Pixel(32, 0), K.Middle, 3)) << int(K.Interpolation);
    }
}

TEST(Paint, GradientStepsAndMixesTruncate)
{
    // Over 64 pixels the square's 256 steps are 4 a pixel: pixel x takes step 4x + 2. Red to blue
    // mixes whole values; red to dark green leaves fractions of green, which are dropped.
    struct Case {
        Rgba To;
        int X;
        Argb Expected;
    } Cases[] = {
        {Blue, 0, 0xFFFD0002}, {Blue, 63, 0xFF0100FE}, {Blue, 31, 0xFF81007E},
        {{0, 100, 0, 255}, 0, 0xFFFD0000}, {{0, 100, 0, 255}, 63, 0xFF016300}, {{0, 100, 0, 255}, 21, 0xFFA92100},
    };
    for (const Case& K : Cases) {
        ShapeBuilder B;
        FillStyle F = Gradient(swf::FillType::LinearGradient, 0, 64, 0);
        F.Grad.Records[1].Color = K.To;
        B.Rect(0, 0, 64, 1, 0, B.Fill(F));
        const Canvas C = Draw(B, 64, 1);
        EXPECT_EQ(Hex(C.Pixel(K.X, 0)), Hex(K.Expected)) << K.X;
    }
}

TEST(Paint, GradientSpreadModes)
{
    // The gradient spans pixels 16..48; t at a pixel centre is (x + 0.5 - 16) / 32.
    struct Case {
        uint8_t Spread;
        int X;
        double T;
    } Cases[] = {
        {0, 4, 0}, {0, 60, 1}, {0, 31, 0.484},     // pad
        {2, 4, 0.641}, {2, 60, 0.391},             // repeat
        {1, 4, 0.359}, {1, 60, 0.609},             // reflect
    };
    for (const Case& K : Cases) {
        ShapeBuilder B;
        B.Rect(0, 0, 64, 1, 0, B.Fill(Gradient(swf::FillType::LinearGradient, 16, 48, 0, K.Spread)));
        const Canvas C = Draw(B, 64, 1);
        const int R = int(std::lround(255 * (1 - K.T)));
        EXPECT_TRUE(Near(C.Pixel(K.X, 0), MakeArgb(255, R, 0, 255 - R), 3)) << int(K.Spread) << " x " << K.X;
    }
}

TEST(Paint, RadialGradientCentreEdgeAndFocus)
{
    struct Case {
        uint8_t Type;
        int16_t Focal;
        int X, Y;
        double T, Tolerance;
    } Cases[] = {
        {swf::FillType::RadialGradient, 0, 32, 32, 0.02, 4},
        {swf::FillType::RadialGradient, 0, 48, 32, 0.516, 3},
        {swf::FillType::RadialGradient, 0, 0, 0, 1, 0},  // outside the circle: padded
        {swf::FillType::RadialGradient, 0, 63, 32, 0.985, 3},
        {swf::FillType::FocalGradient, 128, 48, 32, 0.03, 6},  // the focus is half way to the right
        {swf::FillType::FocalGradient, 128, 16, 32, 0.67, 6},
    };
    for (const Case& K : Cases) {
        ShapeBuilder B(4);
        FillStyle F = Gradient(K.Type, 0, 64, 32);
        F.Grad.FocalPoint = K.Focal;
        B.Rect(0, 0, 64, 64, 0, B.Fill(F));
        const Canvas C = Draw(B, 64, 64);
        const int R = int(std::lround(255 * (1 - K.T)));
        EXPECT_TRUE(Near(C.Pixel(K.X, K.Y), MakeArgb(255, R, 0, 255 - R), int(K.Tolerance)))
            << K.X << "," << K.Y << " focal " << K.Focal;
    }
}

namespace {

// Red, green / blue, half-transparent white, premultiplied.
struct TwoByTwo final : BitmapSource {
    uint32_t Pixels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80808080};
    std::optional<BitmapView> Find(uint16_t Id) const override
    {
        if (Id != 7)
            return std::nullopt;
        return BitmapView{Pixels, 2, 2};
    }
};

}  // namespace

TEST(Paint, BitmapFillNearestSmoothedClippedRepeating)
{
    struct Case {
        uint8_t Type;
        int X, Y;
        Argb Want;
        int Tolerance;
    } Cases[] = {
        {swf::FillType::NonSmoothedClippedBitmap, 3, 1, OpaqueRed, 0},
        {swf::FillType::NonSmoothedClippedBitmap, 4, 1, OpaqueGreen, 0},
        {swf::FillType::NonSmoothedClippedBitmap, 1, 5, OpaqueBlue, 0},
        {swf::FillType::NonSmoothedClippedBitmap, 6, 6, 0x80808080, 0},
        {swf::FillType::NonSmoothedClippedBitmap, 9, 1, OpaqueGreen, 0},  // the edge goes on
        {swf::FillType::NonSmoothedRepeatingBitmap, 9, 1, OpaqueRed, 0},  // wraps
        {swf::FillType::ClippedBitmap, 0, 0, OpaqueRed, 0},               // corner: nothing to mix
        {swf::FillType::ClippedBitmap, 3, 1, 0xFF9F6000, 1},              // 3/8 of the way to green
        {swf::FillType::ClippedBitmap, 4, 1, 0xFF609F00, 1},
        {swf::FillType::RepeatingBitmap, 0, 1, 0xF9915A1A, 1},            // mixes with the wrapped column and row
    };
    for (const Case& K : Cases) {
        ShapeBuilder B;
        FillStyle F;
        F.Type = K.Type;
        F.BitmapId = 7;
        F.Transform = MatrixOf(80, 80, 0, 0);  // a bitmap pixel is 4 canvas pixels
        B.Rect(0, 0, 12, 8, 0, B.Fill(F));
        TwoByTwo Bitmap;
        const Canvas C = Draw(B, 12, 8, {}, &Bitmap);
        EXPECT_TRUE(Near(C.Pixel(K.X, K.Y), K.Want, K.Tolerance)) << int(K.Type) << " at " << K.X << "," << K.Y;
    }
}

TEST(Paint, MissingBitmapDrawsNothing)
{
    ShapeBuilder B;
    FillStyle F;
    F.Type = swf::FillType::ClippedBitmap;
    F.BitmapId = 8;
    B.Rect(0, 0, 4, 4, 0, B.Fill(F));
    TwoByTwo Bitmap;
    EXPECT_EQ(Draw(B, 4, 4, {}, &Bitmap).Pixel(1, 1), 0u);
    EXPECT_EQ(Draw(B, 4, 4).Pixel(1, 1), 0u);
}

TEST(Paint, ColorTransformOfFills)
{
    struct Case {
        ColorXform Cx;
        Argb Want;
    } Cases[] = {
        {{1, 1, 1, 0.5, 0, 0, 0, 0}, 0x80800000},      // half alpha: half coverage of red
        {{1, 1, 1, 1, 0, 100, 0, 0}, 0xFFFF6400},      // add green
        {{0, 1, 1, 1, 0, 0, 40, -155}, 0x64000010},    // red off, blue 40, alpha cut to 100
    };
    for (const Case& K : Cases) {
        ShapeBuilder B;
        B.Rect(0, 0, 4, 4, 0, B.Fill(Solid(Red)));
        EXPECT_EQ(Draw(B, 4, 4, K.Cx).Pixel(1, 1), K.Want);
    }
    // Bitmap pixels are transformed as straight colour.
    ShapeBuilder B;
    FillStyle F;
    F.Type = swf::FillType::NonSmoothedClippedBitmap;
    F.BitmapId = 7;
    F.Transform = MatrixOf(80, 80, 0, 0);
    B.Rect(0, 0, 8, 8, 0, B.Fill(F));
    TwoByTwo Bitmap;
    const Canvas C = Draw(B, 8, 8, {1, 1, 1, 1, 0, 0, 0, -64}, &Bitmap);
    EXPECT_EQ(C.Pixel(6, 6), 0x40404040u);  // straight (255,255,255,128) to alpha 64
    EXPECT_EQ(C.Pixel(1, 1), 0xBFBF0000u);
}

TEST(Mask, ShapeCoverageClipsLaterDrawing)
{
    ShapeBuilder MaskShape;
    MaskShape.Rect(2, 2, 6.5, 8, 0, MaskShape.Fill(Solid({0, 0, 0, 10})));  // the colour does not matter
    Mask M(10, 10);
    DrawShape(M, MaskShape.S, TwipsToPixels);
    EXPECT_EQ(M.At(3, 3), 255);
    EXPECT_NEAR(M.At(6, 3), 128, 2);
    EXPECT_EQ(M.At(7, 3), 0);

    ShapeBuilder Content;
    Content.Rect(0, 0, 10, 10, 0, Content.Fill(Solid(Red)));
    Canvas C(10, 10);
    C.SetClipMask(&M);
    DrawShape(C, Content.S, TwipsToPixels, {}, nullptr);
    EXPECT_EQ(C.Pixel(3, 3), OpaqueRed);
    EXPECT_EQ(C.Pixel(1, 1), 0u);
    EXPECT_EQ(C.Pixel(8, 3), 0u);
    EXPECT_NEAR(int(AlphaOf(C.Pixel(6, 3))), 128, 2);
}

TEST(Mask, ClipMaskMultipliesAddedCoverage)
{
    ShapeBuilder Outer;
    Outer.Rect(2, 0, 6.5, 10, 0, Outer.Fill(Solid(Red)));
    Mask Clip(10, 10);
    DrawShape(Clip, Outer.S, TwipsToPixels);

    ShapeBuilder Inner;
    Inner.Rect(0, 2, 10, 8.5, 0, Inner.Fill(Solid(Red)));
    Mask M(10, 10);
    M.SetClipMask(&Clip);
    DrawShape(M, Inner.S, TwipsToPixels);
    struct Case {
        int X, Y, Want;
    } Cases[] = {
        {3, 3, 255},  // inside both
        {1, 3, 0},    // outside the clip
        {3, 1, 0},    // outside the shape
        {6, 3, 128},  // the clip's half-covered column
        {3, 8, 128},  // the shape's half-covered row
        {6, 8, 64},   // both halves: the product
    };
    for (const Case& K : Cases)
        EXPECT_NEAR(M.At(K.X, K.Y), K.Want, 2) << K.X << "," << K.Y;

    M.SetClipMask(nullptr);
    DrawShape(M, Inner.S, TwipsToPixels);
    EXPECT_EQ(M.At(1, 3), 255) << "unclipped again";
}

namespace {

// Glyph outlines of Liberation Sans Bold ("Arial" bold) as pixel paths, unhinted, y up, with
// their advances.
struct TestFont {
    FT_Library Lib = nullptr;
    FT_Face Face = nullptr;
    std::vector<uint8_t> Bytes;
    TestFont()
    {
        std::ifstream In("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", std::ios::binary);
        Bytes.assign(std::istreambuf_iterator<char>(In), {});
        if (Bytes.empty() || FT_Init_FreeType(&Lib) || FT_New_Memory_Face(Lib, Bytes.data(), FT_Long(Bytes.size()), 0, &Face))
            Face = nullptr;
    }
    ~TestFont()
    {
        if (Face)
            FT_Done_Face(Face);
        if (Lib)
            FT_Done_FreeType(Lib);
    }
    // Appends the glyph of C at Size pixels, mapped by Map from glyph pixels; returns its advance.
    template <class F>
    double Append(Path& P, char32_t C, double Size, F Map)
    {
        FT_Set_Char_Size(Face, 0, FT_F26Dot6(std::lround(Size * 64)), 72, 72);
        if (FT_Load_Glyph(Face, FT_Get_Char_Index(Face, C), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
            return 0;
        struct Target {
            Path* Out;
            F* Map;
        } T{&P, &Map};
        FT_Outline_Funcs Funcs{};
        Funcs.move_to = [](const FT_Vector* To, void* U) {
            auto* T = static_cast<Target*>(U);
            T->Out->MoveTo((*T->Map)(To->x / 64.0, To->y / 64.0));
            return 0;
        };
        Funcs.line_to = [](const FT_Vector* To, void* U) {
            auto* T = static_cast<Target*>(U);
            T->Out->LineTo((*T->Map)(To->x / 64.0, To->y / 64.0));
            return 0;
        };
        Funcs.conic_to = [](const FT_Vector* C, const FT_Vector* To, void* U) {
            auto* T = static_cast<Target*>(U);
            T->Out->QuadTo((*T->Map)(C->x / 64.0, C->y / 64.0), (*T->Map)(To->x / 64.0, To->y / 64.0));
            return 0;
        };
        Funcs.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector* To, void* U) {
            auto* T = static_cast<Target*>(U);
            T->Out->LineTo((*T->Map)(To->x / 64.0, To->y / 64.0));
            return 0;
        };
        FT_Outline_Decompose(&Face->glyph->outline, &Funcs, &T);
        return Face->glyph->advance.x / 64.0;
    }
};

// A line of text as one path of glyph pieces: the pen starts at (X, Y) and moves by each advance
// times Spacing (below 1 the glyphs overlap); Slant shears it.
Path TextLine(TestFont& F, const std::u32string& Text, double Size, double X, double Y, double Spacing,
              double Slant, std::vector<size_t>& Starts)
{
    Path P;
    Starts.clear();
    double Pen = X;
    for (char32_t C : Text) {
        Starts.push_back(P.Contours().size());
        const double At = Pen;
        Pen += Spacing * F.Append(P, C, Size, [&](double Gx, double Gy) { return Point{At + Gx + Slant * Gy, Y - Gy}; });
    }
    return P;
}

class BlendSink final : public SpanSink {
public:
    explicit BlendSink(Canvas& C) : FCanvas(C) {}
    void Span(int X, int Y, int Len, uint8_t Coverage) override { FCanvas.BlendSpan(X, Y, Len, Coverage, 0xC0602010); }
    void Coverages(int X, int Y, int Len, const uint8_t* Coverage) override
    {
        FCanvas.BlendCoverages(X, Y, Len, Coverage, 0xC0602010);
    }

private:
    Canvas& FCanvas;
};

class AddSink final : public SpanSink {
public:
    explicit AddSink(Mask& M) : FMask(M) {}
    void Span(int X, int Y, int Len, uint8_t Coverage) override { FMask.AddSpan(X, Y, Len, Coverage); }
    void Coverages(int X, int Y, int Len, const uint8_t* Coverage) override { FMask.AddCoverages(X, Y, Len, Coverage); }

private:
    Mask& FMask;
};

}  // namespace

TEST(Raster, FillingGlyphsInGroupsGivesTheBytesOfFillingThemTogether)
{
    TestFont F;
    ASSERT_NE(F.Face, nullptr) << "Liberation Sans Bold (fonts-liberation2) is needed";
    // A background that is not flat, and a clip mask with soft edges, so that every blend counts.
    Mask Clip(160, 48);
    {
        Path R;
        R.MoveTo({10.3, 3.6});
        R.LineTo({150.7, 3.6});
        R.LineTo({150.7, 44.2});
        R.LineTo({10.3, 44.2});
        AddSink Ink(Clip);
        FillPath(R, FillRule::NonZero, 160, 48, Ink);
    }
    auto Background = [](Canvas& C) {
        for (int Y = 0; Y < C.Height(); ++Y)
            for (int X = 0; X < C.Width(); ++X) {
                const uint8_t V = uint8_t(X * 7 + Y * 13), Px[4] = {V, uint8_t(255 - V), 90, 255};
                std::memcpy(C.Data() + Y * C.Stride() + 4 * X, Px, 4);
            }
    };
    struct Case {
        const char* What;
        double Size, X, Y, Spacing, Slant;
        bool Clipped;
        FillRule Rule;
    } Cases[] = {
        {"apart", 18, 4.3, 30.2, 1.25, 0, false, FillRule::NonZero},
        {"touching, as laid out", 20, 2.71875, 31.25, 1, 0, false, FillRule::NonZero},
        {"overlapping", 22, 0.4, 33, 0.7, 0, false, FillRule::NonZero},
        {"overlapping, even-odd", 22, 0.4, 33, 0.7, 0, false, FillRule::EvenOdd},
        {"slanted into each other", 20, -3.2, 30.55, 0.95, 0.35, true, FillRule::NonZero},
        {"off the left and top edges", 40, -17.5, 22.125, 1, 0, true, FillRule::NonZero},
        {"far outside on the left", 30, -400.5, 30, 1, 0, false, FillRule::NonZero},
        {"large, past the guard box", 90, -60.3, 80.4, 1, 0, false, FillRule::NonZero},
    };
    const std::u32string Text = U"Wave ovix WW:12 fifty %&@";
    CoverageCache Cache;
    for (const Case& K : Cases)
        for (double Step : {0.0, 0.0, 1.0, 0.375, 3.0}) {  // again, then whole and part pixels on
            std::vector<size_t> Starts;
            const Path P = TextLine(F, Text, K.Size, K.X + Step, K.Y + Step, K.Spacing, K.Slant, Starts);
            Canvas Whole(160, 48), Grouped(160, 48);
            Background(Whole);
            Background(Grouped);
            Whole.SetClipMask(K.Clipped ? &Clip : nullptr);
            Grouped.SetClipMask(K.Clipped ? &Clip : nullptr);
            BlendSink A(Whole), B(Grouped);
            FillPath(P, K.Rule, 160, 48, A);
            const size_t Before = Cache.Entries();
            FillPieces(P, Starts, K.Rule, 160, 48, B, Cache);
            ASSERT_EQ(0, std::memcmp(Whole.Data(), Grouped.Data(), size_t(Whole.Stride()) * 48))
                << K.What << ", moved by " << Step;
            // Moved by whole pixels, text laid out on 1/64 pixels is found again, at the edges too.
            if (Step == 1.0 && K.Spacing == 1 && K.Slant == 0) {
                EXPECT_EQ(Cache.Entries(), Before) << K.What;
            }
            // Into a mask: the union of coverage.
            Mask MA(160, 48), MB(160, 48);
            MA.SetClipMask(K.Clipped ? &Clip : nullptr);
            MB.SetClipMask(K.Clipped ? &Clip : nullptr);
            AddSink SA(MA), SB(MB);
            FillPath(P, K.Rule, 160, 48, SA);
            FillPieces(P, Starts, K.Rule, 160, 48, SB, Cache);
            for (int Y = 0; Y < 48; ++Y)
                ASSERT_EQ(0, std::memcmp(MA.Row(Y), MB.Row(Y), 160)) << K.What << ", row " << Y;
        }
    EXPECT_GT(Cache.Entries(), 0u);
    EXPECT_LE(Cache.Bytes(), size_t(4) << 20);
}

TEST(Raster, TheCoverageCacheStaysWithinItsBytes)
{
    TestFont F;
    ASSERT_NE(F.Face, nullptr);
    CoverageCache Small(64 * 1024);
    Canvas C(400, 60);
    BlendSink Ink(C);
    size_t Most = 0;
    for (int I = 0; I < 200; ++I) {
        std::vector<size_t> Starts;
        // A new place within the pixel every time: nothing is found again.
        const Path P = TextLine(F, U"Subtitle 12:34:56", 30, 3 + I / 64.0, 40, 1, 0, Starts);
        FillPieces(P, Starts, FillRule::NonZero, 400, 60, Ink, Small);
        Most = std::max(Most, Small.Bytes());
    }
    EXPECT_LE(Most, size_t(64 * 1024));
    EXPECT_GT(Most, size_t(16 * 1024));
}

// FreeType's stroker skips a curve whose points lie within a unit of 1/64 pixel without starting
// the subpath's borders; a subpath of nothing else must not reach its end unstarted.
// Aliased fills decide each pixel by its exact centre, however close an edge passes: a centre on
// a left or top edge is in, one on a right or bottom edge is out.
TEST(Raster, AliasedFillsTestExactPixelCentres)
{
    auto Rect = [](Path& P, double L, double T, double R, double B, bool Clockwise) {
        P.MoveTo({L, T});
        if (Clockwise) {
            P.LineTo({R, T});
            P.LineTo({R, B});
            P.LineTo({L, B});
        } else {
            P.LineTo({L, B});
            P.LineTo({R, B});
            P.LineTo({R, T});
        }
        P.Close();
    };
    struct Case {
        const char* Name;
        void (*Build)(Path&, decltype(Rect)&);
        FillRule Rule;
        const char* Want;  // rows of 8 pixels: '#' covered, '.' not
    } Cases[] = {
        {"edges a 200th of a pixel beside the centres",
         [](Path& P, decltype(Rect)& R) { R(P, 1.505, 0.495, 5.495, 3.505, true); }, FillRule::NonZero,
         "..###..."
         "..###..."
         "..###..."
         "..###..."
         "........"
         "........"},
        {"edges through the centres",
         [](Path& P, decltype(Rect)& R) { R(P, 1.5, 0.5, 4.5, 2.5, true); }, FillRule::NonZero,
         ".###...."
         ".###...."
         "........"
         "........"
         "........"
         "........"},
        {"a slanted edge", [](Path& P, decltype(Rect)&) {
             P.MoveTo({0, 0});
             P.LineTo({6.01, 0});
             P.LineTo({0, 6.01});
             P.Close();
         },
         FillRule::NonZero,
         "######.."
         "#####..."
         "####...."
         "###....."
         "##......"
         "#......."},
        {"overlapping contours, non-zero",
         [](Path& P, decltype(Rect)& R) {
             R(P, 0, 0, 4, 4, true);
             R(P, 2, 2, 6, 6, true);
         },
         FillRule::NonZero,
         "####...."
         "####...."
         "######.."
         "######.."
         "..####.."
         "..####.."},
        {"overlapping contours, even-odd, either direction",
         [](Path& P, decltype(Rect)& R) {
             R(P, 0, 0, 4, 4, true);
             R(P, 2, 2, 6, 6, false);
         },
         FillRule::EvenOdd,
         "####...."
         "####...."
         "##..##.."
         "##..##.."
         "..####.."
         "..####.."},
    };
    for (const Case& K : Cases) {
        Path P;
        K.Build(P, Rect);
        Canvas C(8, 6);
        BlendSink Ink(C);
        SetAliased(true);
        FillPath(P, K.Rule, 8, 6, Ink);
        SetAliased(false);
        std::string Got;
        for (int Y = 0; Y < 6; ++Y)
            for (int X = 0; X < 8; ++X)
                Got += C.Pixel(X, Y) ? '#' : '.';
        EXPECT_EQ(Got, K.Want) << K.Name;
    }
}

// An edge given in twips passes through pixel centres although its pixel coordinates are not
// exact: those centres are on it, so in on a left edge.
TEST(Raster, AliasedFillsKeepCentresOnEdgesInTwips)
{
    const double X0 = 2338 / 20.0, Y0 = 5802 / 20.0, X1 = 2306 / 20.0, Y1 = 5834 / 20.0;  // x + y = 407
    Path P;
    P.MoveTo({X0, Y0});
    P.LineTo({120, Y0});
    P.LineTo({120, Y1});
    P.LineTo({X1, Y1});
    P.Close();
    Canvas C(120, 300);
    BlendSink Ink(C);
    SetAliased(true);
    FillPath(P, FillRule::NonZero, 120, 300, Ink);
    SetAliased(false);
    for (int Y = 290; Y <= 291; ++Y) {
        const int X = 406 - Y;  // the centre on the edge
        EXPECT_NE(C.Pixel(X, Y), 0u) << Y;
        EXPECT_EQ(C.Pixel(X - 1, Y), 0u) << Y;
    }
}

// Aliased fills take their vertices in 1/256 pixel: an edge given in twips that exact
// arithmetic passes within a hair of a centre can leave it on the other side.
TEST(Raster, AliasedFillsTakeVerticesInSubpixelUnits)
{
    struct Case {
        const char* Name;
        int X0, Y0, X1, Y1;  // the edge in twips, top first
        bool FilledRight;
        int PixelX, PixelY;
        bool In;
    } Cases[] = {
        {"left edge 0.0002 pixel left of the centre", 5237, 1223, 5175, 1639, true, 261, 63, false},
        {"right edge exactly through the centre, kept", 2382, 6176, 2252, 7111, false, 116, 327, true},
        {"right edge exactly through the centre, dropped", 5495, 3884, 5365, 4816, false, 271, 217, false},
    };
    for (const Case& K : Cases) {
        const Point Top{K.X0 / 20.0, K.Y0 / 20.0}, Bottom{K.X1 / 20.0, K.Y1 / 20.0};
        const double Side = K.FilledRight ? std::max(Top.X, Bottom.X) + 5 : std::min(Top.X, Bottom.X) - 5;
        Path P;
        P.MoveTo(Top);
        P.LineTo(Bottom);
        P.LineTo({Side, Bottom.Y});
        P.LineTo({Side, Top.Y});
        P.Close();
        Canvas C(300, 400);
        BlendSink Ink(C);
        SetAliased(true);
        FillPath(P, FillRule::NonZero, 300, 400, Ink);
        SetAliased(false);
        EXPECT_EQ(C.Pixel(K.PixelX, K.PixelY) != 0, K.In) << K.Name;
        const int Inward = K.FilledRight ? 1 : -1;
        EXPECT_NE(C.Pixel(K.PixelX + Inward, K.PixelY), 0u) << K.Name;
        EXPECT_EQ(C.Pixel(K.PixelX - Inward, K.PixelY), 0u) << K.Name;
    }
}

// Aliased fills flatten a curve into chords whose inner ends are held in whole twips: a centre
// between the chord through the exact midpoint and the one through the rounded midpoint follows
// the rounded one.
TEST(Raster, AliasedCurvesBreakIntoChordsAtWholeTwips)
{
    struct Case {
        int X0, Y0, CX, CY, X1, Y1;  // the curve in twips, drawn upwards with the fill on its right
        int PixelX, PixelY;
        bool In;
    } Cases[] = {
        {129, 116, 153, 112, 179, 95, 7, 5, false},  // the exact midpoint would put the centre in
        {111, 133, 135, 135, 164, 114, 6, 6, true},  // the exact midpoint would leave the centre out
    };
    for (const Case& K : Cases) {
        Path P;
        P.MoveTo({K.X0 / 20.0, K.Y0 / 20.0});
        P.QuadTo({K.CX / 20.0, K.CY / 20.0}, {K.X1 / 20.0, K.Y1 / 20.0});
        P.LineTo({20, K.Y1 / 20.0});
        P.LineTo({20, K.Y0 / 20.0});
        P.Close();
        Canvas C(24, 24);
        BlendSink Ink(C);
        SetAliased(true);
        FillPath(P, FillRule::NonZero, 24, 24, Ink);
        SetAliased(false);
        EXPECT_EQ(C.Pixel(K.PixelX, K.PixelY) != 0, K.In) << K.X0 << "," << K.Y0;
        EXPECT_NE(C.Pixel(K.PixelX + 1, K.PixelY), 0u) << K.X0 << "," << K.Y0;
        EXPECT_EQ(C.Pixel(K.PixelX - 1, K.PixelY), 0u) << K.X0 << "," << K.Y0;
    }
}

// Aliased strokes decide each pixel by its exact centre as aliased fills do: a centre on the
// stroke's left edge is in, one on its right edge out, and one a little beyond the radius of a
// round join or cap out.
TEST(Raster, AliasedStrokesTestExactPixelCentres)
{
    Path P;
    P.MoveTo({2, 0});
    P.LineTo({2, 4.45});
    P.LineTo({8, 4.45});
    Canvas C(10, 6);
    BlendSink Ink(C);
    SetAliased(true);
    StrokePath(P, StrokeStyle{1, Cap::Round, Join::Round, 3}, 10, 6, Ink);
    SetAliased(false);
    std::string Got;
    for (int Y = 0; Y < 6; ++Y)
        for (int X = 0; X < 10; ++X)
            Got += C.Pixel(X, Y) ? '#' : '.';
    EXPECT_EQ(Got, ".#........"
                   ".#........"
                   ".#........"
                   ".#........"
                   "..######.."
                   "..........");
}

TEST(Raster, StrokesOfSubpixelCurvesAreSafe)
{
    const double U = 1.0 / 64;
    struct Case {
        const char* Name;
        bool Closed;
        Cap Caps;
    } Cases[] = {{"open, round caps", false, Cap::Round}, {"open, no caps", false, Cap::None}, {"closed", true, Cap::Round}};
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        Path P;
        P.MoveTo({10, 10});
        P.QuadTo({10 + U, 10}, {10 + U, 10 + U});
        P.QuadTo({10 + 2 * U, 10 + U}, {10 + 2 * U, 10});
        if (K.Closed)
            P.Close();
        P.MoveTo({20, 20});  // a later contour still draws
        P.LineTo({30, 20});
        Canvas C(40, 40);
        BlendSink Ink(C);
        StrokePath(P, StrokeStyle{4, K.Caps, Join::Round, 3}, 40, 40, Ink);
        EXPECT_NE(C.Pixel(25, 20), 0u);
        EXPECT_EQ(C.Pixel(25, 30), 0u);
    }
}
