/*
 * Builds the demo movie as a compressed SWF. The rendered artwork becomes lossless bitmaps, each
 * drawn by a rectangle shape, and three sprites combine these with vector shapes, device-font text
 * fields and scripts. The emblem sprite fades its ring and turns its light over 110 frames. The
 * clock sprite loops two frames that rewrite a "timers" variable shown by its field, and the
 * ticker loops two frames that rebuild and scroll "msginf1". Build defines every character before
 * the tags that use it, places the sprites on the root's first frame and stops the root on its
 * second; Kind picks the Builtin text source or the Test look.
 */
#include "Assembler.h"
#include "Encoder.h"
#include "Movies.h"

#include <cmath>
#include <numbers>
#include <string>

#include "Artwork.h"

using namespace swf;

namespace movies {

namespace {

// SWF stores coordinates and line widths in twips, twentieths of a pixel.
constexpr int Twips = 20;

// Character ids.
enum : uint16_t {
    // Ids count up from 1 in this order; defining and placing tags refer to characters by these
    // values.
    FontBold = 1, FontRegular,
    BitmapA, BitmapB, BitmapC, BitmapPlate,
    ShapeA, ShapeB, ShapeC, ShapePlate,
    ShapeScreenRim, ShapeScreenLine, ShapeCaptions,
    SpriteEmblem, FieldClock, SpriteClock, FieldTicker, SpriteTicker,
};

// Rounds to the nearest twip: 291.75 pixels becomes 5835.
int32_t ToTwips(double Pixels) { return static_cast<int32_t>(std::lround(Pixels * Twips)); }
// 16.16 fixed point, as SWF matrices use for scale and rotation: 1.75 becomes 114688.
int32_t Fixed(double V) { return static_cast<int32_t>(std::lround(V * 65536)); }

Matrix Translate(int32_t X, int32_t Y)
{
    Matrix M;
    M.TranslateX = X;
    M.TranslateY = Y;
    return M;
}

// Scale S and clockwise rotation by Degrees (y points down), then translation in twips.
Matrix Transform(double S, double Degrees, int32_t X, int32_t Y)
{
    Matrix M = Translate(X, Y);
    const double A = Degrees * std::numbers::pi / 180;
    // With Cos on the diagonal, Sin in RotateSkew0 and -Sin in RotateSkew1, (x, y) maps to S times
    // (x cos - y sin, x sin + y cos), which turns clockwise when y points down.
    const int32_t Cos = Fixed(S * std::cos(A)), Sin = Fixed(S * std::sin(A));
    M.HasScale = true;
    M.ScaleX = M.ScaleY = Cos;
    // At 0 degrees Sin rounds to 0 and only the scale is written; at 180 degrees the scale -65536
    // alone turns the shape.
    if (Sin != 0) {
        M.HasRotate = true;
        M.RotateSkew0 = Sin;
        M.RotateSkew1 = -Sin;
    }
    return M;
}

// Multiplies only alpha, in 8.8 fixed point: 256 keeps it, 205 leaves about 80 percent.
CxForm AlphaMult(int16_t Alpha)
{
    CxForm C;
    C.HasMult = true;
    C.AlphaMult = Alpha;
    return C;
}

// Outlines in pixel units, stored as twip edges. Positions are rounded absolutely, so the edges
// of a closed path meet exactly.
class Path {
public:
    // R is filled in place and must outlive the Path; F and L are 1-based style indices, 0 meaning
    // none.
    explicit Path(std::vector<ShapeRecord>& Records, uint32_t Fill1, uint32_t Line) : R(Records), F(Fill1), L(Line) {}

    void MoveTo(double X, double Y)
    {
        ShapeRecord S = ShapeRecord::MoveTo(ToTwips(X), ToTwips(Y));
        // Only the first move carries styles, so later sub-paths of the shape share them.
        if (!Styled) {
            S.HasFill1 = S.HasLine = true;
            S.Fill1 = F;
            S.Line = L;
            Styled = true;
        }
        // PX and PY hold the absolute twip pen position; each edge is a difference of rounded
        // absolute points, so rounding never accumulates and a closed path ends exactly on its
        // start.
        PX = S.X;
        PY = S.Y;
        R.push_back(S);
    }
    void LineTo(double X, double Y)
    {
        const int32_t TX = ToTwips(X), TY = ToTwips(Y);
        // Zero-length edges, as when a capsule is as wide as tall, are left out.
        if (TX != PX || TY != PY)
            R.push_back(ShapeRecord::LineTo(TX - PX, TY - PY));
        PX = TX;
        PY = TY;
    }
    void CurveTo(double CX, double CY, double X, double Y)
    {
        const int32_t TCX = ToTwips(CX), TCY = ToTwips(CY), TX = ToTwips(X), TY = ToTwips(Y);
        // Deltas run pen to control, then control to end.
        R.push_back(ShapeRecord::CurveTo(TCX - PX, TCY - PY, TX - TCX, TY - TCY));
        PX = TX;
        PY = TY;
    }
    // A circular arc about (CX, CY) from angle A0 to A1 (degrees, clockwise on screen), in
    // quadratic pieces of at most 45 degrees; the pen must be at its start.
    void Arc(double CX, double CY, double Radius, double A0, double A1)
    {
        // A 90-degree corner gives 2 pieces of 45 degrees.
        const int Pieces = static_cast<int>(std::ceil(std::abs(A1 - A0) / 45));
        const double Step = (A1 - A0) / Pieces * std::numbers::pi / 180;
        double A = A0 * std::numbers::pi / 180;
        for (int I = 0; I < Pieces; ++I, A += Step) {
            // The control point is where the tangents at both ends of a piece meet, Radius /
            // cos(Step / 2) out along the middle angle: about 1.082 times the radius for 45-degree
            // steps.
            const double Mid = A + Step / 2, Far = Radius / std::cos(Step / 2);
            CurveTo(CX + Far * std::cos(Mid), CY + Far * std::sin(Mid), CX + Radius * std::cos(A + Step),
                    CY + Radius * std::sin(A + Step));
        }
    }

    void RoundedRect(double X0, double Y0, double X1, double Y1, double Radius)
    {
        // Runs clockwise on screen from the end of the top-left corner, ending at this start
        // point.
        MoveTo(X0 + Radius, Y0);
        LineTo(X1 - Radius, Y0);
        Arc(X1 - Radius, Y0 + Radius, Radius, -90, 0);
        LineTo(X1, Y1 - Radius);
        Arc(X1 - Radius, Y1 - Radius, Radius, 0, 90);
        LineTo(X0 + Radius, Y1);
        Arc(X0 + Radius, Y1 - Radius, Radius, 90, 180);
        LineTo(X0, Y0 + Radius);
        Arc(X0 + Radius, Y0 + Radius, Radius, 180, 270);
    }

    // Half the height as radius makes both ends semicircles: 136..160 gives radius 12.
    void Capsule(double X0, double Y0, double X1, double Y1) { RoundedRect(X0, Y0, X1, Y1, (Y1 - Y0) / 2); }

private:
    std::vector<ShapeRecord>& R;
    uint32_t F, L;
    bool Styled = false;
    int32_t PX = 0, PY = 0;
};

// Field order is x min, x max, y min, y max.
Rect PixelRect(double X0, double Y0, double X1, double Y1) { return Rect{ToTwips(X0), ToTwips(X1), ToTwips(Y0), ToTwips(Y1)}; }

// Splits 0xRRGGBB into bytes: 0xFFD23F gives 255, 210, 63.
Rgba Hex(uint32_t Rgb, uint8_t A = 255) { return Rgba{uint8_t(Rgb >> 16), uint8_t(Rgb >> 8), uint8_t(Rgb), A}; }

LineStyle Stroke(double WidthPixels, uint32_t Colour)
{
    LineStyle L;
    L.Width = static_cast<uint16_t>(ToTwips(WidthPixels));
    L.Color = Hex(Colour);
    return L;
}

// A rectangle of the bitmap's size filled with it, origin at (OriginX, OriginY) pixels of the bitmap.
DefineShape BitmapShape(uint16_t Id, uint16_t Bitmap, int Width, int Height, double OriginX, double OriginY)
{
    DefineShape S;
    S.Version = 3;
    S.Id = Id;
    S.Bounds = PixelRect(-OriginX, -OriginY, Width - OriginX, Height - OriginY);
    FillStyle Fill;
    Fill.Type = FillType::ClippedBitmap;
    Fill.BitmapId = Bitmap;
    // Bitmap fill matrices map bitmap pixels to twips, so scale 20 draws one bitmap pixel per
    // screen pixel; the translation puts bitmap pixel (OriginX, OriginY) at the shape's origin,
    // the point the placing matrix scales and turns about.
    Fill.Transform = Transform(Twips, 0, ToTwips(-OriginX), ToTwips(-OriginY));
    S.Geometry.Styles.Fills = {Fill};
    Path P(S.Geometry.Records, 1, 0);
    P.MoveTo(-OriginX, -OriginY);
    P.LineTo(Width - OriginX, -OriginY);
    P.LineTo(Width - OriginX, Height - OriginY);
    P.LineTo(-OriginX, Height - OriginY);
    P.LineTo(-OriginX, -OriginY);
    return S;
}

DefineBitsLossless Bitmap(uint16_t Id, const art::Image& I)
{
    return MakeLossless2(Id, static_cast<uint16_t>(I.Width), static_cast<uint16_t>(I.Height), I.Rgba);
}

// The screen outline of the emblem, drawn with one stroke.
DefineShape ScreenShape(uint16_t Id, double Width, uint32_t Colour, double Radius)
{
    DefineShape S;
    S.Version = 3;
    S.Id = Id;
    // Bounds grow by half the centred stroke on each side: 14 pixels adds 7.
    S.Bounds = PixelRect(7 - Width / 2, 7 - Width / 2, 428 + Width / 2, 240 + Width / 2);
    S.Geometry.Styles.Lines = {Stroke(Width, Colour)};
    Path P(S.Geometry.Records, 0, 1);
    P.RoundedRect(7, 7, 428, 240, Radius);
    return S;
}

DefineShape CaptionShape(uint16_t Id, double Shorten)
{
    DefineShape S;
    S.Version = 3;
    S.Id = Id;
    // Widened by 2.5, half the 5-pixel stroke; Shorten pulls both right ends in.
    S.Bounds = PixelRect(232 - 2.5, 136 - 2.5, 404 - Shorten + 2.5, 196 + 2.5);
    FillStyle Yellow;
    Yellow.Color = Hex(0xFFD23F);
    S.Geometry.Styles.Fills = {Yellow};
    S.Geometry.Styles.Lines = {Stroke(5, 0x0A1E3F)};
    Path P(S.Geometry.Records, 1, 1);
    // Both capsules share the first move's styles, one shape with two outlines.
    P.Capsule(232, 136, 404 - Shorten, 160);
    P.Capsule(256, 172, 380 - Shorten, 196);
    return S;
}

PlaceObject2 Place(uint16_t Depth, uint16_t Character, Matrix M)
{
    PlaceObject2 P;
    P.Depth = Depth;
    P.CharacterId = Character;
    P.Transform = M;
    return P;
}

// Changes the object already at Depth; only fields set on the result change.
PlaceObject2 Move(uint16_t Depth)
{
    PlaceObject2 P;
    P.Move = true;
    P.Depth = Depth;
    return P;
}

DoAction Script(Asm& A)
{
    // Closes the action list before its bytes are taken; callers then reuse the same Asm for their
    // next script.
    A.End();
    return DoAction{ActionBlock{A.Take(), {}}};
}

DefineSprite Emblem(Kind K)
{
    // Badge layers: scale 1.75 about their centre, which sits at (122, 123.5) emblem units.
    constexpr double BadgeScale = 1.75;
    // The badge shapes have their origin at the emblem centre, so this puts that centre here and
    // the scale and turn act about it.
    const int32_t BadgeX = ToTwips(122), BadgeY = ToTwips(123.5);
    DefineSprite S;
    S.Id = SpriteEmblem;
    S.FrameCount = 110;
    // Period 55 frames, two breaths per loop: frames 0 and 55 give 256, frames 27 and 28 the
    // lowest, 103.
    auto BreathAlpha = [](int F) {
        return static_cast<int16_t>(std::lround(256 * (0.7 + 0.3 * std::cos(2 * std::numbers::pi * F / 55))));
    };
    S.Tags.emplace_back(Place(1, ShapeScreenRim, Matrix{}));
    S.Tags.emplace_back(Place(2, ShapeScreenLine, Matrix{}));
    S.Tags.emplace_back(Place(3, ShapeCaptions, Matrix{}));
    PlaceObject2 A = Place(4, ShapeA, Transform(BadgeScale, 0, BadgeX, BadgeY));
    // Each channel c becomes c × 141 / 256 + 115: 0 turns to 115, 255 stays about 255.
    if (K == Kind::Test) {
        CxForm Washed;
        Washed.HasMult = Washed.HasAdd = true;
        Washed.RedMult = Washed.GreenMult = Washed.BlueMult = 141;
        Washed.RedAdd = Washed.GreenAdd = Washed.BlueAdd = 115;
        A.ColorTransform = Washed;
    }
    S.Tags.emplace_back(A);
    PlaceObject2 B = Place(5, ShapeB, Transform(BadgeScale, 0, BadgeX, BadgeY));
    B.ColorTransform = AlphaMult(BreathAlpha(0));
    S.Tags.emplace_back(B);
    S.Tags.emplace_back(Place(6, ShapeC, Transform(BadgeScale, 0, BadgeX, BadgeY)));
    // Frame 1 ends here; later frames only move depths 5 and 6.
    S.Tags.emplace_back(ShowFrame{});
    for (int F = 1; F < 110; ++F) {
        PlaceObject2 Ring = Move(5);
        Ring.ColorTransform = AlphaMult(BreathAlpha(F));
        S.Tags.emplace_back(Ring);
        PlaceObject2 Light = Move(6);
        // One turn per 110 frames, about 3.27 degrees each; frame 110 would equal frame 0, so the
        // loop has no jump.
        Light.Transform = Transform(BadgeScale, 360.0 * F / 110, BadgeX, BadgeY);
        S.Tags.emplace_back(Light);
        S.Tags.emplace_back(ShowFrame{});
    }
    S.Tags.emplace_back(EndTag{});
    return S;
}

DefineFont2 DeviceFont(uint16_t Id, bool Bold)
{
    DefineFont2 F;
    F.Id = Id;
    // Only name and flags are set, no glyphs, so text is drawn with the system font of that name.
    F.Flags = FontFlag::WideCodes | (Bold ? FontFlag::Bold : 0);
    F.Name = "Arial";
    return F;
}

// A read-only, unselectable single-line field of Width x Height pixels in the device font.
DefineEditText Field(uint16_t Id, double Width, double Height, uint16_t Font, uint16_t HeightTwips, uint32_t Colour,
                     const char* Variable)
{
    DefineEditText E;
    E.Id = Id;
    E.Bounds = PixelRect(0, 0, Width, Height);
    E.Flags = EditFlag::ReadOnly | EditFlag::NoSelect;
    E.FontId = Font;
    // Font height is in twips: 700 is 35 pixels.
    E.FontHeight = HeightTwips;
    E.TextColor = Hex(Colour);
    E.TextLayout = DefineEditText::Layout{};
    // The field shows this variable's value, so scripts change its text by setting the variable.
    E.VariableName = Variable;
    return E;
}

// Clock: frame 1 places the plate and the time field and writes the time; frame 2 removes the
// field and goes back to frame 1.
DefineSprite Clock()
{
    DefineSprite S;
    S.Id = SpriteClock;
    S.FrameCount = 2;
    S.Tags.emplace_back(Place(1, ShapePlate, Translate(ToTwips(0.75), ToTwips(7.7))));
    S.Tags.emplace_back(Place(3, FieldClock, Translate(ToTwips(57.8), ToTwips(19.55))));

    Asm A;
    // mytime = new Date() with no arguments; then t_h, t_m and t_s each get their method's result
    // on mytime.
    A.Push("mytime", 0, "Date").NewObject().SetVariable();
    const struct {
        const char *Value, *Method, *Text;
    } Parts[] = {{"t_h", "getHours", "shi"}, {"t_m", "getMinutes", "fen"}, {"t_s", "getSeconds", "miao"}};
    for (const auto& P : Parts)
        A.Push(P.Value, 0, "mytime").GetVariable().Push(P.Method).CallMethod().SetVariable();
    for (const auto& P : Parts) {
        const std::string Taken = std::string(P.Text) + "_taken", Done = std::string(P.Text) + "_done";
        // Pads to two digits: below 10 gets "0" in front, so 7 gives "07"; otherwise the value is
        // copied. Labels are built from Text so each part has its own pair.
        A.Push(P.Value).GetVariable().Push(10).Less2().Not().If(Taken);
        A.Push(P.Text, "0", P.Value).GetVariable().Add2().SetVariable().Jump(Done);
        A.Label(Taken).Push(P.Text, P.Value).GetVariable().SetVariable();
        A.Label(Done);
    }
    // timers = shi + ":" + fen + ":" + miao, e.g. "09:05:30".
    A.Push("timers", "shi").GetVariable().Push(":").Add2().Push("fen").GetVariable().Add2();
    A.Push(":").Add2().Push("miao").GetVariable().Add2().SetVariable();
    S.Tags.emplace_back(Script(A));
    S.Tags.emplace_back(ShowFrame{});

    // With the field removed, the jump back to frame 1 places it afresh; the plate at depth 1
    // stays.
    RemoveObject Remove;
    Remove.Depth = 3;
    S.Tags.emplace_back(Remove);
    // Index 0 is the first frame, so the time is rebuilt every second frame, six times a second at
    // 12 frames per second.
    A.GotoFrame(0).Play();
    S.Tags.emplace_back(Script(A));
    S.Tags.emplace_back(ShowFrame{});
    S.Tags.emplace_back(EndTag{});
    return S;
}

// Ticker: frame 1 places "str1" and sets it up; frame 2 refreshes the text and scrolls by 2,
// back to 0 at the end; frame 3 goes back to frame 2.
DefineSprite Ticker(Kind K)
{
    DefineSprite S;
    S.Id = SpriteTicker;
    S.FrameCount = 3;
    PlaceObject2 Str1 = Place(1, FieldTicker, Translate(ToTwips(291.75), ToTwips(16)));
    Str1.Name = "str1";
    S.Tags.emplace_back(Str1);

    Asm A;
    // Scroll starts at the left and the field's background is off.
    A.Push("str1").GetVariable().Push("hscroll", 0).SetMember();
    A.Push("str1").GetVariable().Push("background", false).SetMember();
    // Padding on both sides lets the text scroll in from blank and out to blank.
    A.Push("str_space", std::string(TickerPadding, ' ')).SetVariable();
    A.Push("msginf1", "").SetVariable();
    S.Tags.emplace_back(Script(A));
    S.Tags.emplace_back(ShowFrame{});

    // msginf1 = str_space + text + str_space, rebuilt each pass, so a changed _root.osdstr shows
    // on the next pass.
    A.Push("msginf1", "str_space").GetVariable();
    if (K == Kind::Builtin)
        A.Push("_root").GetVariable().Push("osdstr").GetMember();
    else
        A.Push(DefaultText);
    A.Add2().Push("str_space").GetVariable().Add2().SetVariable();
    // hscroll grows by 2; once it is no longer below maxhscroll it returns to 0 and the text
    // starts over.
    A.Push("str1").GetVariable().Push("hscroll", "str1").GetVariable().Push("hscroll").GetMember();
    A.Push(2).Add2().SetMember();
    A.Push("str1").GetVariable().Push("hscroll").GetMember();
    A.Push("str1").GetVariable().Push("maxhscroll").GetMember().Less2().If("scrolled");
    A.Push("str1").GetVariable().Push("hscroll", 0).SetMember();
    A.Label("scrolled");
    S.Tags.emplace_back(Script(A));
    S.Tags.emplace_back(ShowFrame{});

    // Index 1 is frame 2, so frames 2 and 3 loop and frame 1's setup runs once.
    A.GotoFrame(1).Play();
    S.Tags.emplace_back(Script(A));
    S.Tags.emplace_back(ShowFrame{});
    S.Tags.emplace_back(EndTag{});
    return S;
}

}  // namespace

Movie Build(Kind K)
{
    Movie M;
    // FrameRate is 8.8 fixed point, 0x0C00 being 12 frames per second; the stage is 1024 x 100
    // pixels.
    M.Header.Compressed = true;
    M.Header.Version = 8;
    M.Header.FrameSize = Rect{0, 1024 * Twips, 0, 100 * Twips};
    M.Header.FrameRate = 0x0C00;
    M.Header.FrameCount = 2;
    auto Add = [&](TagValue V) { M.Tags.emplace_back(std::move(V)); };

    Add(FileAttributes{0});
    Add(SetBackgroundColor{Rgb{255, 255, 255}});
    // Sets osdstr on the root, where the Builtin ticker reads it through _root; w and h repeat the
    // stage size.
    if (K == Kind::Builtin) {
        Asm A;
        A.Push("osdstr", DefaultText).SetVariable();
        A.Push("w", 1024).SetVariable();
        A.Push("h", 100).SetVariable();
        Add(Script(A));
    }

    // Definitions precede their users: bitmaps before the shapes filled with them, shapes and
    // fields before the sprites placing them.
    Add(DeviceFont(FontBold, true));
    Add(DeviceFont(FontRegular, false));
    const art::Image A = art::EmblemLayer(0), B = art::EmblemLayer(1), C = art::EmblemLayer(2), Plate = art::ClockPlate();
    Add(Bitmap(BitmapA, A));
    Add(Bitmap(BitmapB, B));
    Add(Bitmap(BitmapC, C));
    Add(Bitmap(BitmapPlate, Plate));
    // The badge layers take the emblem centre as origin; the plate keeps its top-left corner.
    Add(BitmapShape(ShapeA, BitmapA, A.Width, A.Height, art::EmblemCentreX, art::EmblemCentreY));
    Add(BitmapShape(ShapeB, BitmapB, B.Width, B.Height, art::EmblemCentreX, art::EmblemCentreY));
    Add(BitmapShape(ShapeC, BitmapC, C.Width, C.Height, art::EmblemCentreX, art::EmblemCentreY));
    Add(BitmapShape(ShapePlate, BitmapPlate, Plate.Width, Plate.Height, 0, 0));
    const bool Test = K == Kind::Test;
    Add(ScreenShape(ShapeScreenRim, 14, 0x0A1E3F, Test ? 30 : 33));
    Add(ScreenShape(ShapeScreenLine, 8, 0xD6E6F8, Test ? 30 : 33));
    Add(CaptionShape(ShapeCaptions, Test ? 4 : 0));
    Add(Emblem(K));
    Add(Field(FieldClock, 171.95, 43.8, FontRegular, 700, 0xFF0000, "timers"));
    Add(Clock());
    Add(Field(FieldTicker, 560.35, 39.75, FontBold, 640, 0xCCCCCC, "msginf1"));
    Add(Ticker(K));

    // Scale 0.34 makes the badge 1.75 × 0.34 = 0.595 overall; alpha 205 / 256 is about 80 percent.
    PlaceObject2 Emblem = Place(1, SpriteEmblem, Transform(0.34, 0, ToTwips(873), ToTwips(7)));
    CxForm Faded = AlphaMult(205);
    Emblem.ColorTransform = Faded;
    Add(Emblem);
    Add(Place(3, SpriteClock, Matrix{}));
    Add(Place(7, SpriteTicker, Matrix{}));
    Add(ShowFrame{});

    // Stops only the root timeline; the sprites go on with their own loops.
    Asm Stop;
    Stop.Stop();
    Add(Script(Stop));
    Add(ShowFrame{});
    Add(EndTag{});
    return M;
}

// Builds the movie afresh on each call and encodes it to bytes.
std::vector<uint8_t> Write(Kind K) { return EncodeMovie(Build(K)); }

}  // namespace movies
