// Painting clip trees: the built-in movie's first frame with its fields filled as its scripts
// fill them, the show-all mapping, static text and a field's clipping and scrolling, mask layers
// and the state scripts set on display objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "DebianFonts.h"
#include "Encoder.h"
#include "Scene.h"

using namespace swf;
using namespace swf::player;

namespace {

std::vector<uint8_t> ReadFile(const std::string& Name)
{
    std::ifstream In(Name, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// Straight RGB of a pixel (the canvas is opaque wherever the background was painted).
struct Rgb3 {
    int R, G, B;
};
Rgb3 At(const render::Canvas& C, int X, int Y)
{
    const render::Argb P = C.Pixel(X, Y);
    return {int(P >> 16 & 0xFF), int(P >> 8 & 0xFF), int(P & 0xFF)};
}

// Counts pixels in [X0, X1) x [Y0, Y1) for which Test holds.
template <class F>
int Count(const render::Canvas& C, int X0, int Y0, int X1, int Y1, F Test)
{
    int N = 0;
    for (int Y = Y0; Y < Y1; ++Y)
        for (int X = X0; X < X1; ++X)
            N += Test(At(C, X, Y));
    return N;
}

bool White(Rgb3 P) { return P.R == 255 && P.G == 255 && P.B == 255; }

// TARNEL_SCENE_DUMP=DIR writes the canvas as DIR/NAME.ppm, to look at.
void Dump(const render::Canvas& C, const std::string& Name)
{
    const char* Dir = std::getenv("TARNEL_SCENE_DUMP");
    if (!Dir)
        return;
    std::ofstream Out(std::string(Dir) + "/" + Name + ".ppm", std::ios::binary);
    Out << "P6\n" << C.Width() << " " << C.Height() << "\n255\n";
    for (int Y = 0; Y < C.Height(); ++Y)
        for (int X = 0; X < C.Width(); ++X) {
            const Rgb3 P = At(C, X, Y);
            Out.put(char(P.R)).put(char(P.G)).put(char(P.B));
        }
}

// Small movies for the mask and script-state cases: a 100 x 100 px stage on a white background,
// drawn onto a 100 x 100 canvas (20 twips a pixel), one frame.
constexpr Rgba Red{255, 0, 0, 255}, Blue{0, 0, 255, 255}, Green{0, 160, 0, 255}, Black{0, 0, 0, 255};

int32_t Tw(double Px) { return static_cast<int32_t>(std::lround(Px * 20)); }

// A closed outline of lines and quadratic curves in pixels, filled on the right of its edges
// (clockwise on screen).
struct Outline {
    DefineShape S;
    int32_t X = 0, Y = 0;

    Outline(uint16_t Id, Rgba Color, double X0, double Y0)
    {
        S.Id = Id;
        FillStyle F;
        F.Color = Color;
        S.Geometry.Styles.Fills = {F};
        ShapeRecord Start = ShapeRecord::Styles(0, 1, 0);
        Start.HasMove = true;
        Start.X = X = Tw(X0);
        Start.Y = Y = Tw(Y0);
        S.Geometry.Records.push_back(Start);
    }
    Outline& To(double Px, double Py)
    {
        S.Geometry.Records.push_back(ShapeRecord::LineTo(Tw(Px) - X, Tw(Py) - Y));
        X = Tw(Px);
        Y = Tw(Py);
        return *this;
    }
    Outline& Curve(double Cx, double Cy, double Px, double Py)
    {
        S.Geometry.Records.push_back(ShapeRecord::CurveTo(Tw(Cx) - X, Tw(Cy) - Y, Tw(Px) - Tw(Cx), Tw(Py) - Tw(Cy)));
        X = Tw(Px);
        Y = Tw(Py);
        return *this;
    }
};

DefineShape Box(uint16_t Id, Rgba Color, double X0, double Y0, double X1, double Y1)
{
    return Outline(Id, Color, X0, Y0).To(X1, Y0).To(X1, Y1).To(X0, Y1).To(X0, Y0).S;
}

// Eight quadratic arcs.
DefineShape Disc(uint16_t Id, Rgba Color, double Cx, double Cy, double R)
{
    const double Step = std::acos(-1.0) / 4, Reach = R / std::cos(Step / 2);
    Outline O(Id, Color, Cx + R, Cy);
    for (int K = 0; K < 8; ++K)
        O.Curve(Cx + Reach * std::cos((K + 0.5) * Step), Cy + Reach * std::sin((K + 0.5) * Step),
                Cx + R * std::cos((K + 1) * Step), Cy + R * std::sin((K + 1) * Step));
    return O.S;
}

PlaceObject2 Put(uint16_t Depth, uint16_t Id, uint16_t ClipDepth = 0, double Dx = 0, double Dy = 0)
{
    PlaceObject2 P;
    P.Depth = Depth;
    P.CharacterId = Id;
    Matrix M;
    M.TranslateX = Tw(Dx);
    M.TranslateY = Tw(Dy);
    P.Transform = M;
    if (ClipDepth)
        P.ClipDepth = ClipDepth;
    return P;
}

DefineSprite Sprite(uint16_t Id, std::vector<TypedTag> Tags)
{
    DefineSprite S;
    S.Id = Id;
    S.FrameCount = 1;
    S.Tags = std::move(Tags);
    S.Tags.emplace_back(ShowFrame{});
    S.Tags.emplace_back(EndTag{});
    return S;
}

Movie Stage(std::vector<TypedTag> Tags)
{
    Movie M;
    M.Header.FrameSize = Rect{0, 2000, 0, 2000};
    M.Header.FrameCount = 1;
    M.Tags = std::move(Tags);
    M.Tags.emplace_back(ShowFrame{});
    M.Tags.emplace_back(EndTag{});
    return M;
}

// A DefineFont with one glyph, a 1024-unit square standing on the baseline.
DefineFont SquareFont(uint16_t Id)
{
    DefineFont F;
    F.Id = Id;
    Shape Square;
    ShapeRecord Start = ShapeRecord::MoveTo(0, -1024);
    Start.HasFill1 = true;
    Start.Fill1 = 1;
    Square.Records = {Start, ShapeRecord::LineTo(1024, 0), ShapeRecord::LineTo(0, 1024), ShapeRecord::LineTo(-1024, 0),
                      ShapeRecord::LineTo(0, -1024)};
    F.Glyphs = {Square};
    return F;
}

// Two green squares of that font, 10 px each, at x 10..20 and 30..40, y 10..20 px.
DefineText TwoSquares(uint16_t Id, uint16_t FontId)
{
    DefineText T;
    T.Id = Id;
    TextRecord R;
    R.FontId = FontId;
    R.Height = 200;
    R.Color = Rgba{0, 255, 0, 255};
    R.XOffset = 200;
    R.YOffset = 400;
    R.Glyphs = {{0, 400}, {0, 400}};
    T.Records = {R};
    return T;
}

// Renders the movie's first frame after Change has had its way with the display list.
render::Canvas RenderFrame(Movie M, const std::function<void(Clip&)>& Change = {}, text::FontSource* Fonts = nullptr)
{
    Library Lib(std::move(M));
    Clip Root(Lib, Lib.Root(), nullptr);
    Root.Advance();
    if (Change)
        Change(Root);
    Scene S(Lib, Fonts);
    render::Canvas C(100, 100);
    S.Render(Root, C);
    EXPECT_TRUE(S.Warnings().empty()) << S.Warnings().front();
    return C;
}

// A pixel and the straight colour expected there, each channel within 3.
struct Probe {
    int X, Y;
    Rgb3 Want;
    const char* What;
};
constexpr Rgb3 WhitePx{255, 255, 255}, RedPx{255, 0, 0}, BluePx{0, 0, 255}, GreenPx{0, 160, 0};

void ExpectProbes(const render::Canvas& C, const std::vector<Probe>& Probes, const std::string& Case = {})
{
    for (const Probe& P : Probes) {
        const Rgb3 Got = At(C, P.X, P.Y);
        EXPECT_TRUE(std::abs(Got.R - P.Want.R) <= 3 && std::abs(Got.G - P.Want.G) <= 3 && std::abs(Got.B - P.Want.B) <= 3)
            << Case << (Case.empty() ? "" : ": ") << P.What << " at (" << P.X << ", " << P.Y << ") is " << Got.R << ","
            << Got.G << "," << Got.B << ", not " << P.Want.R << "," << P.Want.G << "," << P.Want.B;
    }
}

}  // namespace

TEST(Scene, BuiltInMovieFirstFrame)
{
    Library Lib(DecodeMovie(ReadFile(std::string(SOURCE_DIR) + "/osd/resources/ovixosd.swf")));
    Clip Root(Lib, Lib.Root(), nullptr);
    Root.Advance();
    testfonts::DebianFonts Fonts;
    Scene S(Lib, &Fonts);
    const std::string Ticker = std::string(51, ' ') + "ovix工作室硬解控件" + std::string(51, ' ');
    int TickerScroll = 0;
    S.SetFieldContent([&](const Clip&, const DisplayObject&, const DefineEditText& Def) {
        FieldState F;
        if (Def.VariableName == "timers")
            F.Text = "12:34:56";
        else {
            F.Text = Ticker;
            F.HScroll = TickerScroll;
        }
        return F;
    });

    render::Canvas C(1024, 100);
    S.Render(Root, C);
    Dump(C, "builtin-frame1");
    EXPECT_TRUE(S.Warnings().empty()) << S.Warnings().front();

    // Background and the empty gaps stay white.
    EXPECT_TRUE(White(At(C, 5, 95)));
    EXPECT_TRUE(White(At(C, 860, 50)));
    // The plate: dark, from (0.75, 7.7) for 281 x 65, with red digits from x 57.8 on.
    const int Dark = Count(C, 10, 20, 280, 65, [](Rgb3 P) { return P.R < 90 && P.G < 90 && P.B < 90; });
    const int Red = Count(C, 58, 20, 230, 63, [](Rgb3 P) { return P.R > 180 && P.G < 80 && P.B < 80; });
    EXPECT_GT(Dark, 270 * 45 / 2);
    EXPECT_GT(Red, 300) << "the clock digits";
    EXPECT_EQ(Count(C, 282, 0, 1024, 100, [](Rgb3 P) { return P.R > 180 && P.G < 80 && P.B < 80; }), 0)
        << "red only on the clock panel";
    // The ticker: the padded text starts with 51 spaces, so at scroll 0 the field shows only the
    // spaces' width: nothing in its first part.
    EXPECT_EQ(Count(C, 294, 16, 600, 56, [](Rgb3 P) { return !White(P); }), 0);
    // The emblem at the right end: coloured pixels there, nothing past x 1022.
    const int Emblem = Count(C, 873, 7, 1021, 91, [](Rgb3 P) { return !White(P); });
    EXPECT_GT(Emblem, 148 * 84 / 4);
    EXPECT_EQ(Count(C, 1023, 0, 1024, 100, [](Rgb3 P) { return !White(P); }), 0);

    // Scrolled far enough, the ticker's text shows in grey (#CCCCCC) inside the field only.
    const text::Layout L = S.Measure(*std::get_if<DefineEditText>(Lib.Character(17)), Ticker);
    TickerScroll = L.MaxHScroll;
    S.Render(Root, C);
    Dump(C, "builtin-scrolled");
    const int Grey = Count(C, 292, 16, 852, 56, [](Rgb3 P) { return !White(P); });
    EXPECT_GT(Grey, 500);
    EXPECT_EQ(Count(C, 852, 16, 872, 56, [](Rgb3 P) { return !White(P); }), 0) << "clipped to the field";
    const int Light = Count(C, 292, 16, 852, 56, [](Rgb3 P) { return P.R > 190 && P.R == P.G && P.G == P.B && P.R < 255; });
    EXPECT_GT(Light, 100);
}

TEST(Scene, ShowAllScalesUniformlyAndCentres)
{
    Movie M;
    M.Header.FrameSize = Rect{0, 20480, 0, 2000};
    M.Header.FrameCount = 1;
    Library Lib(std::move(M));
    Scene S(Lib, nullptr);
    const render::Transform2D T = S.StageTransform(640, 480);
    const double Scale = 640.0 / 20480;
    EXPECT_DOUBLE_EQ(T.A, Scale);
    EXPECT_DOUBLE_EQ(T.D, Scale);
    EXPECT_DOUBLE_EQ(T.Tx, 0);
    EXPECT_DOUBLE_EQ(T.Ty, (480 - 2000 * Scale) / 2);
    const render::Transform2D Tall = S.StageTransform(100, 640);
    EXPECT_DOUBLE_EQ(Tall.A, 100.0 / 20480);
}

TEST(Scene, StaticTextDrawsItsGlyphs)
{
    Movie M;
    M.Header.FrameSize = Rect{0, 2000, 0, 1000};
    M.Header.FrameCount = 1;
    M.Tags = {TypedTag(SquareFont(1)), TypedTag(TwoSquares(2, 1)), TypedTag(Put(1, 2)), TypedTag(ShowFrame{}),
              TypedTag(EndTag{})};
    Library Lib(std::move(M));
    Clip Root(Lib, Lib.Root(), nullptr);
    Root.Advance();
    Scene S(Lib, nullptr);
    render::Canvas C(100, 50);  // 1 px per 20 twips
    S.Render(Root, C);
    auto Green = [&](int X, int Y) { const Rgb3 P = At(C, X, Y); return P.G == 255 && P.R == 0 && P.B == 0; };
    EXPECT_TRUE(Green(15, 15));  // first glyph: x 10..20, y 10..20
    EXPECT_TRUE(Green(35, 15));  // second: x 30..40
    EXPECT_TRUE(White(At(C, 25, 15)));
    EXPECT_TRUE(White(At(C, 15, 25)));
}

TEST(Scene, MaskLayerClipsTheDepthsUpToItsClipDepth)
{
    // Depth 1: a black disc (centre 50,50, radius 25) masking depths 2..3. Red covers the top
    // (y < 40), blue the bottom (y >= 60); green at depth 4, the left strip, is beyond the mask.
    const render::Canvas C = RenderFrame(Stage({TypedTag(Disc(1, Black, 50, 50, 25)), TypedTag(Box(2, Red, 0, 0, 100, 40)),
                                                TypedTag(Box(3, Blue, 0, 60, 100, 100)), TypedTag(Box(4, Green, 0, 0, 10, 100)),
                                                TypedTag(Put(1, 1, 3)), TypedTag(Put(2, 2)), TypedTag(Put(3, 3)),
                                                TypedTag(Put(4, 4))}));
    Dump(C, "mask-disc");
    ExpectProbes(C, {
        {50, 30, RedPx, "inside the disc"},
        {50, 70, BluePx, "inside the disc at the clip depth"},
        {50, 50, WhitePx, "the mask itself"},
        {70, 30, WhitePx, "outside the disc"},
        {50, 20, WhitePx, "outside the disc above"},
        {30, 70, WhitePx, "outside the disc"},
        {90, 90, WhitePx, "outside the disc"},
        {5, 50, GreenPx, "beyond the clip depth"},
        {5, 95, GreenPx, "beyond the clip depth"},
    });
    // The disc's rim is anti-aliased: along y 30 the red fades out through partial pixels.
    int Partial = 0;
    for (int X = 0; X < 100; ++X) {
        const Rgb3 P = At(C, X, 30);
        Partial += P.R == 255 && P.G > 20 && P.G < 235;
    }
    EXPECT_GE(Partial, 2);
}

TEST(Scene, MaskCoverageIsAntiAliased)
{
    // A rectangle mask with half-pixel edges at x 60.5 and y 50.5 over a red square.
    const render::Canvas C = RenderFrame(Stage({TypedTag(Box(1, Black, 20, 10, 60.5, 50.5)), TypedTag(Box(2, Red, 0, 0, 100, 100)),
                                                TypedTag(Put(1, 1, 2)), TypedTag(Put(2, 2))}));
    ExpectProbes(C, {
        {40, 30, RedPx, "inside"},
        {60, 30, {255, 128, 128}, "half covered column"},
        {40, 50, {255, 128, 128}, "half covered row"},
        {60, 50, {255, 191, 191}, "quarter covered corner"},
        {61, 30, WhitePx, "outside"},
        {19, 30, WhitePx, "outside"},
    });
}

TEST(Scene, SpriteSubtreeAsMaskWithItsTransform)
{
    // Sprite 10 holds two bars (x 10..30 and 60..80) and is placed 10 px to the right as the mask of
    // depth 2, a red square.
    const render::Canvas C = RenderFrame(Stage({TypedTag(Box(1, Black, 10, 10, 30, 90)), TypedTag(Box(2, Black, 60, 10, 80, 90)),
                                                TypedTag(Sprite(10, {TypedTag(Put(1, 1)), TypedTag(Put(2, 2))})),
                                                TypedTag(Box(3, Red, 0, 0, 100, 100)), TypedTag(Put(1, 10, 2, 10)),
                                                TypedTag(Put(2, 3))}));
    Dump(C, "mask-sprite");
    ExpectProbes(C, {
        {25, 50, RedPx, "first bar, moved"},
        {85, 50, RedPx, "second bar, moved"},
        {15, 50, WhitePx, "where the first bar was before the move"},
        {50, 50, WhitePx, "between the bars"},
        {25, 5, WhitePx, "above the bars"},
    });
}

TEST(Scene, NestedMasksIntersect)
{
    // Outer mask: x 0..60.5 on depth 1. Inside it the inner mask, x 40..100 and y 0..50.5 (on the
    // same timeline or in a sprite), then red everywhere; the outer mask alone then reaches blue.
    struct Case {
        const char* Name;
        std::vector<TypedTag> Tags;
    } Cases[] = {
        {"one timeline",
         {TypedTag(Put(1, 1, 10)), TypedTag(Put(2, 2, 5)), TypedTag(Put(3, 3)), TypedTag(Put(6, 4))}},
        {"inner mask in a masked sprite",
         {TypedTag(Sprite(10, {TypedTag(Put(1, 2, 2)), TypedTag(Put(2, 3))})), TypedTag(Put(1, 1, 10)),
          TypedTag(Put(2, 10)), TypedTag(Put(6, 4))}},
    };
    for (Case& K : Cases) {
        std::vector<TypedTag> Tags = {TypedTag(Box(1, Black, 0, 0, 60.5, 100)), TypedTag(Box(2, Black, 40, 0, 100, 50.5)),
                                      TypedTag(Box(3, Red, 0, 0, 100, 100)), TypedTag(Box(4, Blue, 0, 70, 100, 100))};
        Tags.insert(Tags.end(), K.Tags.begin(), K.Tags.end());
        const render::Canvas C = RenderFrame(Stage(std::move(Tags)));
        ExpectProbes(C, {
            {50, 30, RedPx, "inside both"},
            {20, 30, WhitePx, "inside the outer mask only"},
            {80, 30, WhitePx, "inside the inner mask only"},
            {50, 60, WhitePx, "below the inner mask"},
            {60, 30, {255, 128, 128}, "the outer mask's half column"},
            {50, 50, {255, 128, 128}, "the inner mask's half row"},
            {60, 50, {255, 191, 191}, "both halves"},
            {20, 80, BluePx, "the outer mask alone"},
            {80, 80, WhitePx, "outside the outer mask"},
        }, K.Name);
    }
}

TEST(Scene, ScriptSetStateOfDisplayObjects)
{
    // Depth 1 masks depth 2 (red, x 0..100, y 0..40) to x 0..50; blue at depth 3 (x 70..90,
    // y 60..80); sprite 10 at depth 4 holds green (x 10..30, y 60..80).
    auto Movie = [] {
        return Stage({TypedTag(Box(1, Black, 0, 0, 50, 100)), TypedTag(Box(2, Red, 0, 0, 100, 40)),
                      TypedTag(Box(3, Blue, 70, 60, 90, 80)), TypedTag(Box(4, Green, 10, 60, 30, 80)),
                      TypedTag(Sprite(10, {TypedTag(Put(1, 4))})), TypedTag(Put(1, 1, 2)), TypedTag(Put(2, 2)),
                      TypedTag(Put(3, 3)), TypedTag(Put(4, 10))});
    };
    struct Case {
        const char* Name;
        std::function<void(Clip&)> Change;
        std::vector<Probe> Probes;
    } Cases[] = {
        {"as placed", nullptr,
         {{25, 20, RedPx, "masked red"}, {75, 20, WhitePx, "red outside the mask"}, {80, 70, BluePx, "blue"},
          {20, 70, GreenPx, "the sprite's green"}}},
        {"hidden shape", [](Clip& R) { R.ChildAt(3)->Visible = false; },
         {{80, 70, WhitePx, "hidden blue"}, {20, 70, GreenPx, "green"}}},
        {"hidden sprite", [](Clip& R) { R.ChildAt(4)->Visible = false; },
         {{20, 70, WhitePx, "the hidden sprite's green"}, {80, 70, BluePx, "blue"}}},
        {"hidden mask", [](Clip& R) { R.ChildAt(1)->Visible = false; },
         {{25, 20, RedPx, "red"}, {75, 20, RedPx, "red, no longer masked"}, {25, 50, WhitePx, "the hidden mask"}}},
        {"moved by a script",
         [](Clip& R) {
             R.ChildAt(3)->ScriptControlled = true;
             R.ChildAt(3)->Place.Transform.TranslateX = Tw(-30);
         },
         {{80, 70, WhitePx, "where blue was"}, {50, 70, BluePx, "blue, moved"}}},
        {"colour transform set by a script",
         [](Clip& R) {
             CxForm& Cx = R.ChildAt(3)->Place.ColorTransform;
             Cx.HasAdd = true;
             Cx.RedAdd = 255;
         },
         {{80, 70, {255, 0, 255}, "blue plus red"}}},
    };
    for (const Case& K : Cases)
        ExpectProbes(RenderFrame(Movie(), K.Change), K.Probes, K.Name);
}

TEST(Scene, TextMasksAndIsMasked)
{
    // Static text as the mask of a red square: red only in its two glyph squares.
    const render::Canvas Squares = RenderFrame(Stage({TypedTag(SquareFont(1)), TypedTag(TwoSquares(2, 1)),
                                                      TypedTag(Box(3, Red, 0, 0, 100, 100)), TypedTag(Put(1, 2, 2)),
                                                      TypedTag(Put(2, 3))}));
    ExpectProbes(Squares, {
        {15, 15, RedPx, "first glyph"},
        {35, 15, RedPx, "second glyph"},
        {25, 15, WhitePx, "between the glyphs"},
        {15, 25, WhitePx, "below them"},
    });

    // A device-font field under a mask of its left half: its glyphs stay inside the mask too.
    DefineEditText Field;
    Field.Id = 2;
    Field.Bounds = Rect{0, 2000, 0, 2000};
    Field.FontHeight = 800;  // 40 px
    Field.InitialText = "MMMMMMMMMM";
    testfonts::DebianFonts Fonts;
    const render::Canvas Text = RenderFrame(Stage({TypedTag(Box(1, Black, 0, 0, 50, 100)), TypedTag(Field),
                                                   TypedTag(Put(1, 1, 2)), TypedTag(Put(2, 2))}),
                                            {}, &Fonts);
    Dump(Text, "mask-field");
    EXPECT_GT(Count(Text, 0, 0, 50, 100, [](Rgb3 P) { return P.R < 128; }), 100) << "glyphs inside the mask";
    EXPECT_EQ(Count(Text, 50, 0, 100, 100, [](Rgb3 P) { return !White(P); }), 0) << "none outside it";
}

TEST(Scene, EditTextWithAnEmbeddedFont)
{
    // A DefineFont3 (20480 units an em) whose 'I' is a square of 0.8 em standing on the baseline,
    // advancing 1 em; ascent 0.8 em, descent 0.2 em. At 10 px the field (100 x 100 px) draws it
    // from the gutter: x 2..10 (then 12..20), y 2..10.
    DefineFont2 Font;
    Font.Version = 3;
    Font.Id = 1;
    Font.Name = "Tarnel Squares";
    Shape Square;
    ShapeRecord Start = ShapeRecord::MoveTo(0, -16384);
    Start.HasFill1 = true;
    Start.Fill1 = 1;
    Square.Records = {Start, ShapeRecord::LineTo(16384, 0), ShapeRecord::LineTo(0, 16384), ShapeRecord::LineTo(-16384, 0),
                      ShapeRecord::LineTo(0, -16384)};
    Font.Glyphs = {Square};
    Font.Codes = {'I'};
    FontLayout L;
    L.Ascent = 16384;
    L.Descent = 4096;
    L.Advances = {20480};
    L.Bounds = {Rect{0, 16384, -16384, 0}};
    Font.Layout = L;
    auto Field = [](uint16_t Flags, uint8_t Align, const char* Text) {
        DefineEditText E;
        E.Id = 2;
        E.Bounds = Rect{0, 2000, 0, 2000};
        E.Flags = Flags;
        E.FontId = 1;
        E.FontHeight = 200;
        E.TextColor = Green;
        E.TextLayout = DefineEditText::Layout{Align, 0, 0, 0, 0};
        E.InitialText = Text;
        return E;
    };
    struct Case {
        const char* Name;
        DefineEditText Def;
        std::vector<Probe> Probes;
    } Cases[] = {
        {"left", Field(EditFlag::UseOutlines, 0, "II"),
         {{6, 6, GreenPx, "first glyph"}, {16, 6, GreenPx, "second glyph"}, {11, 6, WhitePx, "between"},
          {6, 12, WhitePx, "below the baseline"}, {24, 6, WhitePx, "after the text"}}},
        {"a character the font lacks is left out", Field(EditFlag::UseOutlines, 0, "IXI"),
         {{6, 6, GreenPx, "first glyph"}, {16, 6, GreenPx, "the next one in its place"}, {26, 6, WhitePx, "no third"}}},
        {"right aligned", Field(EditFlag::UseOutlines, 1, "II"),
         {{6, 6, WhitePx, "nothing on the left"}, {82, 6, GreenPx, "first glyph"}, {92, 6, GreenPx, "second glyph"}}},
        {"an HTML field shows its text in its first run's alignment",
         Field(EditFlag::UseOutlines | EditFlag::Html, 0, "<P ALIGN='RIGHT'><FONT FACE='Other'>I&#73;</FONT></P>"),
         {{6, 6, WhitePx, "nothing on the left"}, {82, 6, GreenPx, "first glyph"}, {92, 6, GreenPx, "second glyph"}}},
        {"an HTML field draws each run in its colour",
         Field(EditFlag::UseOutlines | EditFlag::Html, 0, "<FONT COLOR='#FF0000'>I</FONT>I"),
         {{6, 6, RedPx, "the red run"}, {16, 6, GreenPx, "then the field's colour"}}},
        {"without outlines the font's name is a device font", Field(0, 0, "II"),
         {{6, 6, WhitePx, "no device font to draw with"}}},
    };
    for (Case& K : Cases) {
        Library Lib(Stage({TypedTag(Font), TypedTag(K.Def), TypedTag(Put(1, 2))}));
        Clip Root(Lib, Lib.Root(), nullptr);
        Root.Advance();
        Scene S(Lib, nullptr);
        render::Canvas C(100, 100);
        S.Render(Root, C);
        Dump(C, std::string("embedded-") + K.Name);
        ExpectProbes(C, K.Probes, K.Name);
        const bool Lacks = std::string(K.Def.InitialText.value_or("")).find('X') != std::string::npos;
        EXPECT_EQ(S.Warnings(), Lacks ? std::vector<std::string>{"no font has the character U+88"} : std::vector<std::string>{})
            << K.Name;
    }
    // The measures scripts read (textWidth, maxhscroll) come from the same layout.
    Library Lib(Stage({TypedTag(Font), TypedTag(Field(EditFlag::UseOutlines, 0, "II")), TypedTag(Put(1, 2))}));
    Scene S(Lib, nullptr);
    const text::Layout Laid = S.Measure(*std::get_if<DefineEditText>(Lib.Character(2)), "IXI");
    EXPECT_DOUBLE_EQ(Laid.TextWidth, 20);
    EXPECT_DOUBLE_EQ(Laid.TextHeight, 10);
    EXPECT_EQ(Laid.Missing, std::vector<char32_t>{U'X'});
}

TEST(Scene, FieldBoxesLieOnWholePixels)
{
    // A bordered field of 10 x 10 px at (20.25, 30.5): its box rounds to x 20..30, y 30..40 (a
    // half going down). The border's top and left lines are on the box's first pixels, its right
    // and bottom ones just past it, the corner past both left out.
    DefineEditText Field;
    Field.Id = 1;
    Field.Bounds = Rect{0, 200, 0, 200};
    Field.Flags = EditFlag::Border;
    const render::Canvas C = RenderFrame(Stage({TypedTag(Field), TypedTag(Put(1, 1, 0, 20.25, 30.5))}));
    constexpr Rgb3 BlackPx{0, 0, 0};
    ExpectProbes(C, {
        {20, 30, BlackPx, "top left"},
        {30, 30, BlackPx, "top right"},
        {20, 40, BlackPx, "bottom left"},
        {30, 40, WhitePx, "bottom right, left out"},
        {25, 30, BlackPx, "top"},
        {20, 35, BlackPx, "left"},
        {30, 35, BlackPx, "right"},
        {25, 40, BlackPx, "bottom"},
        {25, 35, WhitePx, "inside"},
        {19, 35, WhitePx, "left of the box"},
        {31, 35, WhitePx, "right of the box"},
        {25, 29, WhitePx, "above the box"},
        {25, 41, WhitePx, "below the box"},
    });
}

TEST(Scene, ObjectsDrawnAsBitmapsLieOnWholePixels)
{
    // A 10 x 10 px box at (20.4, 30.6), drawn as a bitmap (filtered or cached): the top left of
    // its bounds moves to the nearest whole pixel, (20, 31), so that it covers x 20..29, y 31..40
    // whole, with no partly covered pixels around.
    struct Case {
        const char* Name;
        std::function<void(Placement&)> Set;
    };
    const Case Cases[] = {
        {"cached", [](Placement& P) { P.CacheAsBitmap = true; }},
        {"filtered", [](Placement& P) { P.Filters = {swf::DefaultFilter(FilterParams::ColorMatrix)}; }},
    };
    for (const Case& K : Cases) {
        Library Lib(Stage({TypedTag(Box(1, Red, 0, 0, 10, 10)), TypedTag(Put(1, 1, 0, 20.4, 30.6))}));
        Clip Root(Lib, Lib.Root(), nullptr);
        Root.Advance();
        K.Set(Root.ChildAt(1)->Place);
        Scene S(Lib, nullptr);
        S.SetBoundsOf([](const DisplayObject&, const Library&) { return std::optional<Rect>(Rect{0, Tw(10), 0, Tw(10)}); });
        render::Canvas C(100, 100);
        S.Render(Root, C);
        ExpectProbes(C,
                     {{20, 35, RedPx, "left column"},
                      {29, 35, RedPx, "right column"},
                      {19, 35, WhitePx, "left"},
                      {30, 35, WhitePx, "right"},
                      {25, 31, RedPx, "top row"},
                      {25, 40, RedPx, "bottom row"},
                      {25, 30, WhitePx, "above"},
                      {25, 41, WhitePx, "below"}},
                     K.Name);
    }
}

TEST(Scene, DecodedBitmapsHaveABudget)
{
    // Two 10 x 10 bitmaps (red, blue) filling boxes at x 0..10 and 20..30; room for 150 pixels.
    auto Filled = [](uint16_t Id, uint16_t Bitmap, double X0) {
        DefineShape S = Box(Id, Black, X0, 0, X0 + 10, 10);
        FillStyle F;
        F.Type = FillType::NonSmoothedClippedBitmap;
        F.BitmapId = Bitmap;
        F.Transform.HasScale = true;
        F.Transform.ScaleX = F.Transform.ScaleY = 20 << 16;
        F.Transform.TranslateX = Tw(X0);
        S.Geometry.Styles.Fills = {F};
        return S;
    };
    auto Pixels = [](uint8_t R, uint8_t B) {
        std::vector<uint8_t> Rgba;
        for (int I = 0; I < 100; ++I)
            Rgba.insert(Rgba.end(), {R, 0, B, 255});
        return Rgba;
    };
    Library Lib(Stage({TypedTag(MakeLossless2(1, 10, 10, Pixels(255, 0))), TypedTag(MakeLossless2(2, 10, 10, Pixels(0, 255))),
                       TypedTag(Filled(3, 1, 0)), TypedTag(Filled(4, 2, 20)), TypedTag(Put(1, 3)), TypedTag(Put(2, 4))}));
    Clip Root(Lib, Lib.Root(), nullptr);
    Root.Advance();
    Scene S(Lib, nullptr, avm1::MakeBudget(800));  // 600 bytes admitted: the first bitmap's 100 pixels only
    render::Canvas C(100, 100);
    S.Render(Root, C);
    ExpectProbes(C, {{5, 5, RedPx, "the first bitmap"}, {25, 5, WhitePx, "the second, past the budget"}});
    EXPECT_EQ(S.Warnings(), std::vector<std::string>{"bitmap 2 not shown: it would fill the movie's memory budget of 800 bytes"});

    Scene Roomy(Lib, nullptr);
    Roomy.Render(Root, C);
    ExpectProbes(C, {{5, 5, RedPx, "the first bitmap"}, {25, 5, BluePx, "the second"}});
    EXPECT_TRUE(Roomy.Warnings().empty());
}

namespace {

ButtonRecord Record(uint8_t States, uint16_t Id, uint16_t Depth, double Dx, double Dy, CxForm Cx = {})
{
    ButtonRecord R;
    R.Flags = States;
    R.CharacterId = Id;
    R.Depth = Depth;
    R.Transform.TranslateX = Tw(Dx);
    R.Transform.TranslateY = Tw(Dy);
    R.ColorTransform = Cx;
    return R;
}

DefineButton Button(int Version, uint16_t Id, std::vector<ButtonRecord> Records)
{
    DefineButton B;
    B.Version = Version;
    B.Id = Id;
    B.Records = std::move(Records);
    return B;
}

// Red to green: red multiplied by 0, green added in full.
CxForm RedToGreen()
{
    CxForm C;
    C.HasMult = C.HasAdd = true;
    C.RedMult = 0;
    C.GreenAdd = 255;
    return C;
}

}  // namespace

TEST(Scene, ButtonsShowTheirUpState)
{
    using namespace ButtonState;
    // Shape 1 is a red 10 px square at the origin, 2 the same in blue, 3 a black 10 px square at
    // (5, 5). Buttons are placed scaled by 2 and moved to (30, 20); records move their character by
    // (5, 10), so the red square lands on 40..60 x 40..60 (record, then placement).
    PlaceObject2 Scaled = Put(1, 10, 0, 30, 20);
    Scaled.Transform->HasScale = true;
    Scaled.Transform->ScaleX = Scaled.Transform->ScaleY = 2 << 16;
    PlaceObject2 Halved = Scaled;  // placement's colour transform: green halved
    CxForm HalfGreen;
    HalfGreen.HasMult = true;
    HalfGreen.GreenMult = 128;
    Halved.ColorTransform = HalfGreen;
    DefineButtonCxform ToGreen{10, RedToGreen()};
    const std::vector<Probe> RedUp = {
        {50, 50, RedPx, "the up record"},      {41, 41, RedPx, "its top left"},
        {58, 58, RedPx, "its bottom right"},   {38, 50, WhitePx, "left of it"},
        {62, 50, WhitePx, "right of it"},      {50, 38, WhitePx, "above it"},
    };
    struct Case {
        const char* What;
        std::vector<TypedTag> Defs;
        PlaceObject2 Place;
        std::vector<Probe> Probes;
    };
    const std::vector<Case> Cases = {
        {"Button2: up in red, over, down and hit test in blue",
         {TypedTag(Button(2, 10, {Record(Up, 1, 1, 5, 10), Record(Over | Down | HitTest, 2, 2, 5, 10),
                                  Record(Over, 2, 3, 0, 0)}))},
         Scaled, RedUp},
        {"Button2: records in depth order, not record order",
         {TypedTag(Button(2, 10, {Record(Up | Over, 1, 2, 5, 10), Record(Up | Down, 3, 1, 5, 10)}))},
         Scaled,
         {{50, 50, RedPx, "the red record above the black"}, {57, 57, RedPx, "its bottom right"},
          {61, 61, {0, 0, 0}, "black below right, where the red ends"}}},
        {"Button2: the record's colour transform",
         {TypedTag(Button(2, 10, {Record(Up, 1, 1, 5, 10, RedToGreen())}))},
         Scaled,
         {{50, 50, {0, 255, 0}, "red made green"}, {38, 50, WhitePx, "left of it"}}},
        {"Button2: the record's colour transform, then the placement's",
         {TypedTag(Button(2, 10, {Record(Up, 1, 1, 5, 10, RedToGreen())}))},
         Halved,
         {{50, 50, {0, 128, 0}, "green, halved"}}},
        {"DefineButton: its up record",
         {TypedTag(Button(1, 10, {Record(Down, 2, 1, 5, 10), Record(Up | HitTest, 1, 2, 5, 10)}))},
         Scaled, RedUp},
        {"DefineButton with DefineButtonCxform",
         {TypedTag(Button(1, 10, {Record(Up, 1, 1, 5, 10)})), TypedTag(ToGreen)},
         Scaled,
         {{50, 50, {0, 255, 0}, "red made green"}}},
        {"Button2: a sprite in the up state",
         {TypedTag(Sprite(20, {TypedTag(Put(1, 1))})), TypedTag(Button(2, 10, {Record(Up, 20, 1, 5, 10)}))},
         Scaled, RedUp},
        {"Button2: without an up record nothing shows",
         {TypedTag(Button(2, 10, {Record(Over | Down | HitTest, 2, 1, 5, 10)}))},
         Scaled,
         {{50, 50, WhitePx, "no record"}}},
    };
    for (const Case& C : Cases) {
        std::vector<TypedTag> Tags = {TypedTag(Box(1, Red, 0, 0, 10, 10)), TypedTag(Box(2, Blue, 0, 0, 10, 10)),
                                      TypedTag(Box(3, Black, 5, 5, 15, 15))};
        Tags.insert(Tags.end(), C.Defs.begin(), C.Defs.end());
        Tags.emplace_back(C.Place);
        const render::Canvas Shown = RenderFrame(Stage(Tags));
        ExpectProbes(Shown, C.Probes, C.What);
        EXPECT_EQ(Count(Shown, 0, 0, 100, 100, [](Rgb3 P) { return P.B > 128 && P.R < 128 && P.G < 128; }), 0)
            << C.What << ": blue from the over, down or hit test state";
    }
}
