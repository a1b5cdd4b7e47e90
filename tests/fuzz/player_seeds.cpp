// Writes seed movies for fuzz_player into the directory given: the sample movie (tests/SwfSample.h)
// as SWF 8 and 6, and small movies that reach each part of the player: paints (gradients of every
// kind and spread, bitmap fills of the four kinds, lossless bitmaps of each format, JPEG tags with
// tables and alpha, strokes with caps and joins, a mask, colour transforms) and scripts (bound
// device-font fields scrolled the way the ticker does, multiline wrapped text, static text,
// sprites with gotos, removals, onEnterFrame, intervals, Date, arrays and strings, try and throw).
#include <zlib.h>

#include <cstdint>
#include <cstdio>  // before jpeglib.h
#include <string>
#include <vector>

#include <jpeglib.h>

#include "../SwfSample.h"
#include "Assembler.h"
#include "Encoder.h"
#include "SeedFolder.h"

using namespace swf;
using swfsample::Place;
using swfsample::Script;

namespace {

using Bytes = std::vector<uint8_t>;

// Program name for SeedFolder's messages; Count goes up once for each seed written and is printed
// by Done.
SeedFolder Seeds("player_seeds");

Movie Stage(uint8_t Version, std::vector<TagValue> Tags)
{
    Movie M;
    M.Header.Version = Version;
    M.Header.FrameSize = Rect{0, 4000, 0, 2000};
    M.Header.FrameRate = 12 << 8;
    for (TagValue& V : Tags) {
        if (std::holds_alternative<ShowFrame>(V))
            ++M.Header.FrameCount;
        M.Tags.emplace_back(std::move(V));
    }
    M.Tags.emplace_back(EndTag{});
    return M;
}

// A 16 x 8 JPEG (left half red, right half blue); with Tables, its tables come separately.
Bytes Jpeg(Bytes* Tables)
{
    // Uses libjpeg with in-memory output. With Tables, it makes two streams: a tables-only stream
    // and then an image without tables, which DefineBits pairs with JpegTables.
    jpeg_compress_struct C;
    jpeg_error_mgr E;
    C.err = jpeg_std_error(&E);
    jpeg_create_compress(&C);
    C.image_width = 16;
    C.image_height = 8;
    C.input_components = 3;
    C.in_color_space = JCS_RGB;
    jpeg_set_defaults(&C);
    jpeg_set_quality(&C, 80, TRUE);
    unsigned char* Buffer = nullptr;
    unsigned long Size = 0;
    // Copies the buffer that jpeg_mem_dest allocated and frees it. Resetting Buffer and Size makes
    // the next jpeg_mem_dest allocate a new buffer instead of writing into the freed one.
    auto Take = [&] {
        Bytes Out(Buffer, Buffer + Size);
        std::free(Buffer);
        Buffer = nullptr;
        Size = 0;
        return Out;
    };
    if (Tables) {
        jpeg_mem_dest(&C, &Buffer, &Size);
        // This writes only the quantisation and Huffman tables. It also marks them as sent, so the
        // FALSE passed to jpeg_start_compress below leaves them out of the image stream.
        jpeg_write_tables(&C);
        *Tables = Take();
    }
    jpeg_mem_dest(&C, &Buffer, &Size);
    jpeg_start_compress(&C, Tables ? FALSE : TRUE);
    uint8_t Row[16 * 3] = {};
    for (int X = 0; X < 16; ++X)
        Row[X * 3 + (X < 8 ? 0 : 2)] = 255;
    while (C.next_scanline < C.image_height) {
        JSAMPROW R = Row;
        jpeg_write_scanlines(&C, &R, 1);
    }
    jpeg_finish_compress(&C);
    Bytes Out = Take();
    jpeg_destroy_compress(&C);
    return Out;
}

// Uses zlib level 9 and shrinks the output to the compressed length. A failed compress aborts,
// since a seed built from broken data would be useless.
Bytes Deflate(const Bytes& Data)
{
    uLongf Size = compressBound(static_cast<uLong>(Data.size()));
    Bytes Out(Size);
    if (compress2(Out.data(), &Size, Data.data(), static_cast<uLong>(Data.size()), 9) != Z_OK)
        std::abort();
    Out.resize(Size);
    return Out;
}

// A colour-mapped 5 x 3 bitmap (rows padded to 4 bytes) with three colours, RGB or RGBA.
DefineBitsLossless Mapped(uint16_t Id, int Version)
{
    // Format 3 is colour-mapped. ColorTableSize 2 goes with the three table entries that follow: 4
    // bytes each (12 in all) for version 2, 3 bytes each (9 in all) for version 1.
    DefineBitsLossless B;
    B.Version = Version;
    B.Id = Id;
    B.Format = 3;
    B.Width = 5;
    B.Height = 3;
    B.ColorTableSize = 2;
    Bytes Raw = Version == 2 ? Bytes{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0} : Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255};
    // Rows are 8 bytes because 5 is padded up to a multiple of 4. Pixel (X, Y) takes index (X + Y)
    // % 3, so (4, 1) gets index 2, and the padding bytes are 0.
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 8; ++X)
            Raw.push_back(uint8_t(X < 5 ? (X + Y) % 3 : 0));
    B.ZlibData = Deflate(Raw);
    return B;
}

// 15-bit and 24-bit lossless bitmaps (format 4 and 5, version 1), 4 x 2.
DefineBitsLossless Direct(uint16_t Id, uint8_t Format)
{
    DefineBitsLossless B;
    B.Version = 1;
    B.Id = Id;
    B.Format = Format;
    B.Width = 4;
    B.Height = 2;
    Bytes Raw;
    // Eight pixels make the 4 x 2 image. Format 4 packs three 5-bit fields into 16 bits, high byte
    // first: for I = 7 the fields are 28, 3 and 16. Format 5 uses four bytes per pixel, starting
    // with 0.
    for (int I = 0; I < 8; ++I) {
        if (Format == 4) {
            const uint16_t P = uint16_t((I * 4) << 10 | (31 - I * 4) << 5 | 16);
            Raw.push_back(uint8_t(P >> 8));
            Raw.push_back(uint8_t(P));
        } else {
            Raw.insert(Raw.end(), {0, uint8_t(I * 30), uint8_t(255 - I * 30), 128});
        }
    }
    B.ZlibData = Deflate(Raw);
    return B;
}

// A style index of 0 means no change, so each Has flag is set only when its index is not zero.
ShapeRecord StyleAt(int32_t X, int32_t Y, uint32_t Fill0, uint32_t Fill1, uint32_t Line)
{
    ShapeRecord S = ShapeRecord::MoveTo(X, Y);
    S.HasFill0 = Fill0 != 0;
    S.Fill0 = Fill0;
    S.HasFill1 = Fill1 != 0;
    S.Fill1 = Fill1;
    S.HasLine = Line != 0;
    S.Line = Line;
    return S;
}

// A W x H box at (X, Y) in twips with fill 1 on its right side and line style Line.
DefineShape Box(uint16_t Id, int Version, FillStyle F, int32_t X, int32_t Y, int32_t W, int32_t H,
                std::vector<LineStyle> Lines = {})
{
    // Bounds reach 100 twips past the edges on every side, leaving room for strokes. The path
    // moves to (X, Y), runs right by W, and goes down the right side through two curve halves of
    // H/2 each; their x offsets of 200 and -200 cancel out. It then goes left by W and up by H,
    // closing the box with fill 1.
    DefineShape S;
    S.Version = Version;
    S.Id = Id;
    S.Bounds = Rect{X - 100, X + W + 100, Y - 100, Y + H + 100};
    S.EdgeBounds = Rect{X, X + W, Y, Y + H};
    S.Geometry.Styles.Fills = {F};
    S.Geometry.Styles.Lines = std::move(Lines);
    // The box uses line style 1 only when a line style was given; otherwise 0, which means no
    // line.
    const uint32_t Line = S.Geometry.Styles.Lines.empty() ? 0 : 1;
    S.Geometry.Records = {StyleAt(X, Y, 0, 1, Line), ShapeRecord::LineTo(W, 0), ShapeRecord::CurveTo(200, H / 2, -200, H / 2),
                          ShapeRecord::LineTo(-W, 0), ShapeRecord::LineTo(0, -H)};
    return S;
}

// All gradients share the same transform and three stops, at ratios 0, 100 and 255.
// InterpolationMode 1 is set only for spread 1. Focal is used only by focal gradients.
FillStyle GradientFill(uint8_t Type, uint8_t Spread, int16_t Focal = 0)
{
    FillStyle F;
    F.Type = Type;
    F.Transform.HasScale = true;
    F.Transform.ScaleX = F.Transform.ScaleY = 0x3000;
    F.Transform.HasRotate = true;
    F.Transform.RotateSkew0 = 0x0800;
    F.Transform.TranslateX = 500;
    F.Transform.TranslateY = 400;
    F.Grad.SpreadMode = Spread;
    F.Grad.InterpolationMode = Spread == 1 ? 1 : 0;
    F.Grad.FocalPoint = Focal;
    F.Grad.Records = {{0, Rgba{255, 0, 0, 255}}, {100, Rgba{0, 255, 0, 128}}, {255, Rgba{0, 0, 255, 255}}};
    return F;
}

// Rotation is set only for repeating bitmaps, so the clipped and non-smoothed kinds keep just the
// scale.
FillStyle BitmapFill(uint8_t Type, uint16_t Id)
{
    FillStyle F;
    F.Type = Type;
    F.BitmapId = Id;
    F.Transform.HasScale = true;
    F.Transform.ScaleX = F.Transform.ScaleY = 30 << 16;
    F.Transform.HasRotate = Type == FillType::RepeatingBitmap;
    F.Transform.RotateSkew0 = 0x4000;
    return F;
}

LineStyle Stroke(uint16_t Width, uint8_t Cap, uint8_t Join)
{
    LineStyle L;
    L.Width = Width;
    L.Color = Rgba{20, 20, 20, 200};
    L.StartCap = L.EndCap = Cap;
    L.Join = Join;
    L.MiterLimit = 2 << 8;
    return L;
}

// Uses bitmap ids 1 to 3 for the JPEG tags and 4 to 7 for the lossless ones. Shapes start at id
// 20, and each Add takes the next id and the next depth.
Movie Paints()
{
    std::vector<TagValue> T;
    T.push_back(SetBackgroundColor{Rgb{240, 240, 220}});
    Bytes Tables;
    const Bytes Abbreviated = Jpeg(&Tables);
    T.push_back(JpegTables{Tables});
    T.push_back(DefineBits{1, Abbreviated});
    DefineBitsJpeg J2;
    J2.Id = 2;
    J2.ImageData = Jpeg(nullptr);
    T.push_back(J2);
    DefineBitsJpeg J3 = J2;
    J3.Version = 3;
    J3.Id = 3;
    Bytes Alpha(16 * 8);
    for (size_t I = 0; I < Alpha.size(); ++I)
        Alpha[I] = uint8_t(I * 2);
    J3.AlphaData = Deflate(Alpha);
    T.push_back(J3);
    T.push_back(Mapped(4, 1));
    T.push_back(Mapped(5, 2));
    T.push_back(Direct(6, 4));
    T.push_back(Direct(7, 5));
    uint16_t Id = 20, Depth = 1;
    // Add ignores the id the shape was built with, replacing it with Id, and places the shape with
    // an optional colour transform.
    auto Add = [&](DefineShape S, std::optional<CxForm> Cx = {}) {
        S.Id = Id;
        T.push_back(S);
        PlaceObject2 P = Place(Depth++, Id++);
        P.ColorTransform = Cx;
        T.push_back(P);
    };
    int32_t X = 0;
    // Makes three columns, 700 twips apart, one per spread mode. Each column has linear, radial
    // and focal gradients stacked 600 twips apart.
    for (uint8_t Spread = 0; Spread < 3; ++Spread) {
        Add(Box(0, 3, GradientFill(FillType::LinearGradient, Spread), X, 0, 600, 500));
        Add(Box(0, 3, GradientFill(FillType::RadialGradient, Spread), X, 600, 600, 500));
        Add(Box(0, 4, GradientFill(FillType::FocalGradient, Spread, Spread == 2 ? -0x00C0 : 0x00C0), X, 1200, 600, 500));
        X += 700;
    }
    const uint8_t Kinds[] = {FillType::RepeatingBitmap, FillType::ClippedBitmap, FillType::NonSmoothedRepeatingBitmap,
                             FillType::NonSmoothedClippedBitmap};
    // Every bitmap gets a box. Bitmap B uses kind B % 4, in column B % 4 and row B / 4: bitmap 5
    // is a ClippedBitmap at (2550, 450).
    for (uint16_t B = 1; B <= 7; ++B)
        Add(Box(0, 3, BitmapFill(Kinds[B % 4], B), 2100 + (B % 4) * 450, (B / 4) * 450, 400, 400));
    CxForm Cx;
    Cx.HasMult = Cx.HasAdd = true;
    Cx.RedMult = 141;
    Cx.GreenMult = 141;
    Cx.BlueMult = 141;
    Cx.AlphaMult = 200;
    Cx.RedAdd = Cx.GreenAdd = Cx.BlueAdd = 115;
    // Cap and join take the same value in each of the three boxes, with widths 40, 80 and 120.
    // Every box shares the colour transform Cx.
    for (uint8_t Cap = 0; Cap < 3; ++Cap)
        Add(Box(0, 4, swfsample::Solid(Rgba{0, 0, 200, 100}), 2200 + Cap * 550, 1000, 400, 300,
                {Stroke(uint16_t(40 + 40 * Cap), Cap, Cap)}),
            Cx);
    // A mask over the next two depths, then a hairline.
    DefineShape Mask = Box(0, 3, swfsample::Solid(Rgba{0, 0, 0, 255}), 100, 100, 3000, 1500);
    Mask.Id = Id;
    T.push_back(Mask);
    PlaceObject2 M = Place(Depth, Id++);
    // The mask occupies depth Depth and has ClipDepth Depth + 2. Incrementing Depth afterwards
    // puts the next placement under the mask.
    M.ClipDepth = uint16_t(Depth + 2);
    T.push_back(M);
    ++Depth;
    // Version 1 shape with a stroke of width 0.
    Add(Box(0, 1, swfsample::Solid(Rgba{255, 0, 0, 255}), 0, 1500, 4000, 400, {Stroke(0, 0, 0)}));
    T.push_back(ShowFrame{});
    return Stage(8, std::move(T));
}

// ReadOnly and NoSelect are always added to Flags. FontId 40 is the device font defined in
// Scripts. A null Text leaves InitialText unset.
DefineEditText Field(uint16_t Id, const char* Variable, uint16_t Flags, uint8_t Align, const char* Text)
{
    DefineEditText E;
    E.Id = Id;
    E.Bounds = Rect{0, 2400, 0, 800};
    E.Flags = Flags | EditFlag::ReadOnly | EditFlag::NoSelect;
    E.FontId = 40;
    E.FontHeight = 320;
    E.TextColor = Rgba{204, 204, 204, 255};
    E.TextLayout = DefineEditText::Layout{Align, 40, 60, 20, 40};
    E.VariableName = Variable;
    if (Text)
        E.InitialText = Text;
    return E;
}

Movie Scripts(uint8_t Version)
{
    std::vector<TagValue> T;
    // No glyphs are given for font 40, only the name "Arial", so it goes through the device-font
    // path.
    DefineFont2 Arial;
    Arial.Id = 40;
    Arial.Flags = FontFlag::WideCodes | FontFlag::Bold;
    Arial.Name = "Arial";
    T.push_back(Arial);
    T.push_back(swfsample::Font(41));
    T.push_back(swfsample::Text(42, 41));
    T.push_back(Field(43, "msginf1", 0, 0, nullptr));
    T.push_back(Field(44, "story", EditFlag::Multiline | EditFlag::WordWrap | EditFlag::Border, 2,
                      "a few words that wrap\nover lines 中文"));
    // An empty variable name gives a field with no binding. Font 41 is the embedded font, which
    // UseOutlines needs.
    DefineEditText Outlined = Field(45, "", EditFlag::UseOutlines, 1, "IOIO");
    Outlined.FontId = 41;
    T.push_back(Outlined);
    T.push_back(Box(46, 3, swfsample::Solid(Rgba{0, 128, 0, 255}), 0, 0, 300, 300));
    // The ticker: frame 1 sets up, frame 2 scrolls, frame 3 loops back.
    DefineSprite Ticker;
    Ticker.Id = 50;
    Ticker.FrameCount = 3;
    // Frame 1 resets hscroll and msginf1. Frame 2 appends _root.osdstr and padding to msginf1 and
    // adds 7 to hscroll. Once hscroll is no longer below maxhscroll, the If does not jump and
    // hscroll is set back to 0.
    Ticker.Tags = {
        TypedTag(Place(1, 43, 0, 0, "str1")),
        TypedTag(Script(Asm().Push("str1").GetVariable().Push("hscroll", 0).SetMember()
                            .Push("str_space", "    ").SetVariable().Push("msginf1", "").SetVariable().Take())),
        TypedTag(ShowFrame{}),
        TypedTag(Script(Asm().Push("msginf1", "str_space").GetVariable().Push("_root").GetVariable().Push("osdstr")
                            .GetMember().Add2().Push("str_space").GetVariable().Add2().SetVariable()
                            .Push("str1").GetVariable().Push("hscroll", "str1").GetVariable().Push("hscroll")
                            .GetMember().Push(7).Add2().SetMember()
                            .Push("str1").GetVariable().Push("hscroll").GetMember()
                            .Push("str1").GetVariable().Push("maxhscroll").GetMember().Less2().If("keep")
                            .Push("str1").GetVariable().Push("hscroll", 0).SetMember().Label("keep").Take())),
        TypedTag(ShowFrame{}),
        TypedTag(Script(Asm().GotoFrame(1).Play().Take())),
        TypedTag(ShowFrame{}),
        TypedTag(EndTag{})};
    T.push_back(Ticker);
    T.push_back(Place(1, 50, 200, 100, "ticker"));
    T.push_back(Place(2, 44, 200, 900, "story"));
    T.push_back(Place(3, 42, 2800, 900));
    T.push_back(Place(4, 45, 2800, 1300));
    T.push_back(Place(5, 46, 3600, 100, "box"));
    // Sets osdstr, w and h, the same variables fuzz_player's host calls touch. It also traces
    // numbers at the edges of number formatting (1/3, 1e21, a large integer, -0.000001) and covers
    // Date, array sort and join, substr, and a 100 ms setInterval whose id is stored in iv.
    T.push_back(Script(
        Asm()
            .Push("osdstr", "ovix工作室硬解控件").SetVariable()
            .Push("w", 1024).SetVariable().Push("h", 100).SetVariable()
            .Push("d", 0, "Date").NewObject().SetVariable()
            .Push("d").GetVariable().Push(0, "d").GetVariable().Push("getHours").CallMethod().Trace()
            .Push(1.0 / 3).Trace().Push(1e21).Trace().Push(123456789012345680.0).Trace().Push(-0.000001).Trace()
            .Push("a", 3, 2, 1, 3).InitArray().SetVariable()
            .Push(0, "a").GetVariable().Push("sort").CallMethod().Pop()
            .Push(",", 1, "a").GetVariable().Push("join").CallMethod().Trace()
            .Push(2, 1, "hello").Push(2).Push("substr").CallMethod().Trace()
            .DefineFunction("tick", {}, Asm().Push("count").GetVariable().Increment().PushDuplicate()
                                             .Push("count").StackSwap().SetVariable().Trace().Take())
            .Push(100, "tick").GetVariable().Push(2, "setInterval").CallFunction().Push("iv").StackSwap()
            .SetVariable()
            .Push("box").GetVariable().Push("onEnterFrame")
            .DefineFunction("", {}, Asm().Push("this").GetVariable().Push("_rotation", "this").GetVariable()
                                        .Push("_rotation").GetMember().Push(15).Add2().SetMember()
                                        .Push("this").GetVariable().Push("_alpha", 60).SetMember().Take())
            .SetMember()
            .Try([] {
                // The catch traces the thrown value through e, and the finally block runs after
                // it.
                TryBlock B;
                B.Flags = TryFlag::Catch | TryFlag::Finally;
                B.CatchName = "e";
                B.Try = Asm().Push("thrown").Throw().Take();
                B.Catch = Asm().Push("e").GetVariable().Trace().Take();
                B.Finally = Asm().Push("finally").Trace().Take();
                return B;
            }())
            .Take()));
    T.push_back(ShowFrame{});
    // Removes the static text placed at depth 3 during the first frame.
    RemoveObject Gone;
    Gone.Depth = 3;
    T.push_back(Gone);
    T.push_back(Script(Asm().Push("story").GetVariable().Push("scroll", 2).SetMember()
                           .Push("story").GetVariable().Push("maxscroll").GetMember().Trace().Take()));
    T.push_back(ShowFrame{});
    // While the count from tick is below 5, the If jumps to again, which runs GotoFrame(1).
    // Otherwise the script runs GotoFrame(0) and jumps past that branch.
    T.push_back(Script(Asm().Push("count").GetVariable().Push(5).Less2().If("again").GotoFrame(0).Play()
                           .Jump("done").Label("again").GotoFrame(1).Label("done").Take()));
    T.push_back(ShowFrame{});
    return Stage(Version, std::move(T));
}

}  // namespace

int main(int argc, char** argv)
{
    // A missing or extra argument prints usage and exits with 2, before any file is written.
    if (!Seeds.Open(argc, argv))
        return 2;
    // Each Write exits with 1 on failure, so reaching Done means all five seeds were written.
    Seeds.Write("sample-v8.swf", EncodeMovie(swfsample::SampleMovie(true, 8)));
    Seeds.Write("sample-v6.swf", EncodeMovie(swfsample::SampleMovie(false, 6)));
    Seeds.Write("paints.swf", EncodeMovie(Paints()));
    Seeds.Write("scripts-v8.swf", EncodeMovie(Scripts(8)));
    Seeds.Write("scripts-v6.swf", EncodeMovie(Scripts(6)));
    Seeds.Done();
    return 0;
}
