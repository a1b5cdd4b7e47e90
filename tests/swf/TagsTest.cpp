// Typed tags: known byte layouts written field by field, round trips of every typed tag, errors.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Assembler.h"
#include "Encoder.h"
#include "TagTable.h"
#include "Tags.h"

using namespace swf;

namespace {

// Packs a string of '0'/'1' (other characters ignored) most significant bit first, zero padded.
std::vector<uint8_t> FromBits(const std::string& Bits)
{
    std::vector<uint8_t> Out;
    int N = 0;
    for (char C : Bits) {
        if (C != '0' && C != '1')
            continue;
        // A new byte starts every 8 accepted bits, so a last partial byte keeps zeros in its low
        // bits: the 13 bits 01000 00000000 give two bytes, 0x40 and 0x00.
        if (N % 8 == 0)
            Out.push_back(0);
        if (C == '1')
            Out.back() |= uint8_t(0x80 >> (N % 8));
        ++N;
    }
    return Out;
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> Parts)
{
    std::vector<uint8_t> Out;
    for (const auto& P : Parts)
        Out.insert(Out.end(), P.begin(), P.end());
    return Out;
}

std::vector<uint8_t> Str(const std::string& S)
{
    // A SWF STRING is the characters followed by one NUL byte.
    std::vector<uint8_t> Out(S.begin(), S.end());
    Out.push_back(0);
    return Out;
}

Tag RawTag(uint16_t Code, std::vector<uint8_t> Body)
{
    // Only Code and Body are set; every other field of the tag keeps its default.
    Tag T;
    T.Code = Code;
    T.Body = std::move(Body);
    return T;
}

// Decoded offsets and stored lengths tile a tag list from Start: each tag begins where the one
// before it ends. Returns the end of the list.
size_t ExpectTiled(const std::vector<TypedTag>& Tags, size_t Start, uint8_t Version)
{
    size_t At = Start;
    for (const TypedTag& T : Tags) {
        SCOPED_TRACE(TagName(CodeOf(T.Value)));
        EXPECT_EQ(T.Offset, At);
        // The stored length must equal what re-encoding the decoded value produces, so a length
        // field and the encoder's output cannot disagree.
        EXPECT_EQ(T.BodyLength, EncodeTag(T, Version).Body.size());
        // A short header holds lengths up to 62, because 0x3F there means a UI32 length follows;
        // 63 or more bytes, or a header stored long, take 6 bytes.
        const size_t Header = T.LongHeader || T.BodyLength >= 0x3F ? 6 : 2;
        // A sprite's children start after its header and the 4 bytes of sprite id and frame count,
        // and must tile exactly up to the end of the sprite body.
        if (const auto* S = std::get_if<DefineSprite>(&T.Value)) {
            EXPECT_EQ(ExpectTiled(S->Tags, At + Header + 4, Version), At + Header + T.BodyLength);
        }
        At += Header + T.BodyLength;
    }
    return At;
}

template <class T>
T DecodeAs(uint16_t Code, const std::vector<uint8_t>& Body, uint8_t Version = 8)
{
    // On a wrong alternative the test records the failure and gets a default T, so the following
    // field checks still run instead of std::get throwing.
    const TagValue V = DecodeTag(RawTag(Code, Body), Version);
    EXPECT_TRUE(std::holds_alternative<T>(V)) << "tag " << Code << " decoded as alternative " << V.index();
    return std::holds_alternative<T>(V) ? std::get<T>(V) : T{};
}

// Encodes V as a typed tag with default header settings and keeps only the body bytes, for
// comparing with hand-written layouts.
std::vector<uint8_t> BodyOf(const TagValue& V, uint8_t Version = 8) { return EncodeTag(TypedTag(V), Version).Body; }

// A 100 x 100 twip square filled red, as DefineShape (1): every field written out.
std::vector<uint8_t> SquareShapeBody()
{
    // The RECT uses 8-bit fields, since 100 fits in 8 signed bits. The edge bits: one fill bit and
    // no line bits; a style change record with the fill0 and move flags set, a zero-width move and
    // fill0 = 1. Each straight edge has NumBits 0110, meaning 6 + 2 = 8 bits, then the
    // general-line flag 0 and a vertical flag choosing horizontal or vertical; -100 is 10011100 in
    // 8 bits. Six zero bits end the records.
    return Cat({{0x01, 0x00},                                                          // id 1
                FromBits("01000 00000000 01100100 00000000 01100100"),                // RECT 0..100 x 0..100
                {0x01, 0x00, 0xFF, 0x00, 0x00},                                      // 1 fill: solid RGB red
                {0x00},                                                              // 0 lines
                FromBits("0001 0000"                                                 // fill bits 1, line bits 0
                         "0 0 0 0 1 1  00000  1"                                     // style change: move (0 bits), fill0 1
                         "1 1 0110 0 0 01100100"                                     // horizontal +100
                         "1 1 0110 0 1 01100100"                                     // vertical +100
                         "1 1 0110 0 0 10011100"                                     // horizontal -100
                         "1 1 0110 0 1 10011100"                                     // vertical -100
                         "0 00000")});                                               // end
}

// A DefineMorphShape from a red 100 x 100 twip triangle to a blue one twice as wide: every field
// written out. The end edges' offset field is at body bytes 13..16.
std::vector<uint8_t> MorphShapeBody()
{
    // 200 needs 9 signed bits, so the end RECT's width field is 01001. The offset 0x16 = 22 counts
    // from the byte after it to the end edges: the 10-byte fill array, the line count byte and 81
    // bits of start edges padded to 11 bytes. A morph fill is a type byte plus start and end RGBA.
    // The last start edge is a general line, flag 1, with both deltas; the end edges carry no
    // style bits and use NumBits 0111 for 9-bit deltas.
    return Cat({{0x01, 0x00},                                                           // id 1
                FromBits("01000 00000000 01100100 00000000 01100100"),                 // start RECT 0..100 x 0..100
                FromBits("01001 000000000 011001000 000000000 001100100"),             // end RECT 0..200 x 0..100
                {0x16, 0x00, 0x00, 0x00},                                             // end edges 22 bytes on
                {0x01, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF},         // 1 fill: red to blue
                {0x00},                                                               // 0 lines
                FromBits("0001 0000"                                                  // fill bits 1, line bits 0
                         "0 0 0 0 1 1  00000  1"                                      // move (0 bits), fill0 1
                         "1 1 0110 0 0 01100100"                                      // horizontal +100
                         "1 1 0110 0 1 01100100"                                      // vertical +100
                         "1 1 0110 1 10011100 10011100"                               // -100, -100
                         "0 00000"),                                                  // end
                FromBits("0000 0000"                                                  // no style bits
                         "0 0 0 0 0 1  00000"                                         // move (0 bits)
                         "1 1 0111 0 0 011001000"                                     // horizontal +200
                         "1 1 0110 0 1 01100100"                                      // vertical +100
                         "1 1 0111 1 100111000 110011100"                             // -200, -100
                         "0 00000")});                                                // end
}

}  // namespace

TEST(Tags, KnownLayoutsDecodeToTheirFieldsAndEncodeBack)
{
    // Each case: the tag's bytes written from the format's field list, checked after decoding and
    // encoded back to the same bytes.
    {
        const auto Body = SquareShapeBody();
        // Code 2 is DefineShape itself, decoded with Version 1.
        const auto S = DecodeAs<DefineShape>(2, Body);
        EXPECT_EQ(S.Version, 1);
        EXPECT_EQ(S.Bounds.XMax, 100);
        ASSERT_EQ(S.Geometry.Styles.Fills.size(), 1u);
        EXPECT_EQ(S.Geometry.Styles.Fills[0].Color, (Rgba{255, 0, 0, 255}));
        // Five records: the style change and four edges; the end-of-shape marker is not kept as a
        // record.
        ASSERT_EQ(S.Geometry.Records.size(), 5u);
        EXPECT_EQ(S.Geometry.Records[0].Fill0, 1u);
        EXPECT_EQ(S.Geometry.Records[3].X, -100);
        EXPECT_EQ(S.Geometry.Records[4].LineForm, ShapeRecord::Vertical);
        EXPECT_EQ(S.Geometry.Records[4].Y, -100);
        EXPECT_EQ(BodyOf(S), Body);

        // Built fresh, the same square gets the same minimal encoding.
        DefineShape Fresh;
        Fresh.Version = 1;
        Fresh.Id = 1;
        Fresh.Bounds = Rect{0, 100, 0, 100};
        FillStyle Red;
        Red.Color = Rgba{255, 0, 0, 255};
        Fresh.Geometry.Styles.Fills = {Red};
        ShapeRecord Start = ShapeRecord::MoveTo(0, 0);
        Start.HasFill0 = true;
        Start.Fill0 = 1;
        // MoveTo(0, 0) with fill0 set must become the zero-width move, and LineTo deltas with one
        // zero component the short horizontal or vertical form with 8-bit deltas, for the
        // encoder's output to equal the hand-written bytes.
        Fresh.Geometry.Records = {Start, ShapeRecord::LineTo(100, 0), ShapeRecord::LineTo(0, 100),
                                  ShapeRecord::LineTo(-100, 0), ShapeRecord::LineTo(0, -100)};
        EXPECT_EQ(BodyOf(Fresh), Body);
    }
    {
        const auto Body = MorphShapeBody();
        const auto M = DecodeAs<DefineMorphShape>(46, Body);
        EXPECT_EQ(M.Version, 1);
        EXPECT_EQ(M.StartBounds.XMax, 100);
        EXPECT_EQ(M.EndBounds.XMax, 200);
        ASSERT_EQ(M.Styles.Fills.size(), 1u);
        EXPECT_EQ(M.Styles.Fills[0].Start.Color, (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(M.Styles.Fills[0].End.Color, (Rgba{0, 0, 255, 255}));
        EXPECT_TRUE(M.Styles.Lines.empty());
        // Four start records: the style change and three edges, the last being the general line to
        // (-100, -100).
        ASSERT_EQ(M.StartEdges.Records.size(), 4u);
        EXPECT_EQ(M.StartEdges.Records[0].Fill0, 1u);
        EXPECT_EQ(M.StartEdges.Records[3].Y, -100);
        ASSERT_EQ(M.EndEdges.Records.size(), 4u);
        // The end edges' first record is a zero-width move with only its move flag set and no
        // style changes.
        EXPECT_TRUE(M.EndEdges.Records[0].HasMove);
        EXPECT_EQ(M.EndEdges.Records[1].X, 200);
        EXPECT_EQ(M.EndEdges.Records[3].X, -200);
        EXPECT_EQ(BodyOf(M), Body);
    }
    {
        // PlaceObject2: character 5 at depth 7, translate (20, 40), name "str1".
        const auto Body = Cat({{0x26, 0x07, 0x00, 0x05, 0x00},
                               FromBits("0 0 00111 0010100 0101000"),
                               Str("str1")});
        // Flags 0x26 set the name, matrix and character bits and leave the move bit clear; depth 7
        // and character 5 follow. The matrix has no scale or rotate part and 7-bit translations 20
        // and 40, then comes the name as a STRING.
        const auto P = DecodeAs<PlaceObject2>(26, Body);
        EXPECT_FALSE(P.Move);
        EXPECT_EQ(P.Depth, 7);
        EXPECT_EQ(P.CharacterId, 5);
        ASSERT_TRUE(P.Transform);
        EXPECT_EQ(P.Transform->TranslateY, 40);
        EXPECT_EQ(P.Name, "str1");
        EXPECT_FALSE(P.ColorTransform || P.Ratio || P.ClipDepth || P.Actions);
        EXPECT_EQ(BodyOf(P), Body);
    }
    {
        // DefineEditText: read-only, not selectable, font 2 at 640 twips, #CCCCCC, layout with
        // leading 40, variable "msginf1", no initial text.
        const auto Body = Cat({{0x03, 0x00},
                               FromBits("00000"),                                   // RECT of 0 bits
                               FromBits("0000 1 1 0 1  0 0 1 1 0 0 0 0"),            // flags
                               {0x02, 0x00, 0x80, 0x02, 0xCC, 0xCC, 0xCC, 0xFF},
                               {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x28, 0x00},
                               Str("msginf1")});
        // Body: id 3, a RECT with 0-bit fields in one byte, two flag bytes, then font 2, height
        // 0x0280 = 640, an RGBA colour and 9 layout bytes: alignment, left and right margins and
        // indent of 0, and leading 0x0028 = 40. The flags set ReadOnly, NoSelect and the font,
        // colour and layout presence bits; with the text bit clear no initial text follows the
        // variable name.
        const auto E = DecodeAs<DefineEditText>(37, Body);
        EXPECT_TRUE(E.Has(EditFlag::ReadOnly) && E.Has(EditFlag::NoSelect));
        EXPECT_FALSE(E.Has(EditFlag::Border) || E.Has(EditFlag::Multiline) || E.Has(EditFlag::HasText));
        EXPECT_EQ(E.FontId, 2);
        EXPECT_EQ(E.FontHeight, 640);
        EXPECT_EQ(E.TextColor, (Rgba{0xCC, 0xCC, 0xCC, 0xFF}));
        ASSERT_TRUE(E.TextLayout);
        EXPECT_EQ(E.TextLayout->Leading, 40);
        EXPECT_EQ(E.VariableName, "msginf1");
        EXPECT_FALSE(E.InitialText);
        EXPECT_EQ(BodyOf(E), Body);
    }
    {
        // DefineText: one record with font 1, colour, x offset 10, height 320 and two glyphs.
        const auto Body = Cat({{0x04, 0x00, 0x00, 0x00, 0x02, 0x08},
                               {0x8D, 0x01, 0x00, 0x11, 0x22, 0x33, 0x0A, 0x00, 0x40, 0x01, 0x02},
                               FromBits("01 01100100 10 11101100"),
                               {0x00}});
        // Body: id 4, a one-byte RECT and MATRIX with no fields, 2 glyph bits and 8 advance bits.
        // Record byte 0x8D announces font, colour and x offset; then font 1, RGB 11 22 33 (alpha
        // 255 after decoding), x offset 10, height 0x0140 = 320 and 2 glyphs. The entries 01
        // 01100100 and 10 11101100 give index 1 advance 100 and index 2 advance -20; 0x00 ends the
        // records.
        const auto T = DecodeAs<DefineText>(11, Body);
        ASSERT_EQ(T.Records.size(), 1u);
        const TextRecord& Rec = T.Records[0];
        EXPECT_EQ(Rec.FontId, 1);
        EXPECT_EQ(Rec.Color, (Rgba{0x11, 0x22, 0x33, 0xFF}));
        EXPECT_EQ(Rec.XOffset, 10);
        EXPECT_FALSE(Rec.YOffset);
        EXPECT_EQ(Rec.Height, 320);
        ASSERT_EQ(Rec.Glyphs.size(), 2u);
        EXPECT_EQ(Rec.Glyphs[1].Index, 2u);
        EXPECT_EQ(Rec.Glyphs[1].Advance, -20);
        EXPECT_EQ(BodyOf(T), Body);
    }
    {
        // A device font: DefineFont2 "Arial" bold, wide codes, no glyphs, code table offset 2.
        const auto Body = Cat({{0x02, 0x00, 0x05, 0x01, 0x05, 'A', 'r', 'i', 'a', 'l', 0x00, 0x00, 0x02, 0x00}});
        // Body: id 2, flags 0x05, language 1, a 5-byte name with no terminator, glyph count 0 and
        // a 16-bit code table offset of 2. Flags 0x05 equal WideCodes | Bold, as the fresh value
        // below shows.
        const auto F = DecodeAs<DefineFont2>(48, Body);
        EXPECT_EQ(F.Name, "Arial");
        EXPECT_EQ(F.Flags & FontFlag::Bold, FontFlag::Bold);
        EXPECT_TRUE(F.Glyphs.empty());
        EXPECT_TRUE(F.HasCodeTableOffset);
        EXPECT_EQ(BodyOf(F), Body);
        DefineFont2 Fresh;
        Fresh.Id = 2;
        Fresh.Flags = FontFlag::WideCodes | FontFlag::Bold;
        Fresh.Language = 1;
        Fresh.Name = "Arial";
        // A fresh font with no glyphs must still get the code table offset 2 written, matching the
        // decoded device font.
        EXPECT_EQ(BodyOf(Fresh), Body);
    }
}

TEST(Tags, ButtonLayoutsDecodeToTheirFieldsAndEncodeBack)
{
    // DefineButton2 3: character 1 up at depth 1, moved (200, 100) twips, red added 255 and blue
    // -255; character 2 over and down at depth 2; then an action on the Enter key (13) and one on
    // OverDownToOverUp.
    const auto Up = Cat({{0x01, 0x01, 0x00, 0x01, 0x00},
                         FromBits("0 0 01001 011001000 001100100"),
                         FromBits("1 0 1001 011111111 000000000 100000001 000000000")});
    // The second record: state 0x06, character 2, depth 2, an empty matrix byte and an empty
    // colour transform byte.
    const auto OverDown = std::vector<uint8_t>{0x06, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00};
    // The action offset counts from its own first byte: its 2 bytes, both records and the 0x00
    // that ends the records, so it lands on the first action record.
    const uint8_t ActionOffset = uint8_t(2 + Up.size() + OverDown.size() + 1);
    // Each action record starts with its size (6, or 0 for the last) and a little-endian condition
    // word; 13 << 1 in the high byte makes 0x1A00, key code 13 in bits 9 to 15. The actions are
    // Play then End, and Stop then End for condition 0x0008.
    const auto Body2 = Cat({{0x03, 0x00, 0x00, ActionOffset, 0x00}, Up, OverDown, {0x00},
                            {0x06, 0x00, 0x00, 13 << 1, 0x06, 0x00},
                            {0x00, 0x00, 0x08, 0x00, 0x07, 0x00}});
    const auto B = DecodeAs<DefineButton>(34, Body2);
    EXPECT_EQ(B.Version, 2);
    EXPECT_EQ(B.Id, 3);
    ASSERT_EQ(B.Records.size(), 2u);
    EXPECT_EQ(B.Records[0].Flags, ButtonState::Up);
    EXPECT_EQ(B.Records[0].CharacterId, 1);
    EXPECT_EQ(B.Records[0].Depth, 1);
    EXPECT_EQ(B.Records[0].Transform.TranslateX, 200);
    EXPECT_EQ(B.Records[0].Transform.TranslateY, 100);
    EXPECT_TRUE(B.Records[0].ColorTransform.HasAdd);
    EXPECT_FALSE(B.Records[0].ColorTransform.HasMult);
    EXPECT_EQ(B.Records[0].ColorTransform.RedAdd, 255);
    EXPECT_EQ(B.Records[0].ColorTransform.BlueAdd, -255);
    EXPECT_EQ(B.Records[1].Flags, ButtonState::Over | ButtonState::Down);
    EXPECT_EQ(B.Records[1].CharacterId, 2);
    EXPECT_FALSE(B.Records[1].Filters || B.Records[1].BlendMode);
    ASSERT_EQ(B.CondActions.size(), 2u);
    EXPECT_EQ(B.CondActions[0].KeyCode(), 13);
    // No transition bits are set alongside the key code.
    EXPECT_EQ(B.CondActions[0].Conditions & 0x01FF, 0);
    // Action lists keep their End action, so Play and End make two.
    ASSERT_EQ(B.CondActions[0].Actions.Actions.size(), 2u);
    EXPECT_EQ(B.CondActions[0].Actions.Actions[0].Code, ActionCode::Play);
    EXPECT_EQ(B.CondActions[1].Conditions, 0x08);                // OverDownToOverUp
    ASSERT_EQ(B.CondActions[1].Actions.Actions.size(), 2u);
    EXPECT_EQ(B.CondActions[1].Actions.Actions[0].Code, ActionCode::Stop);
    EXPECT_EQ(BodyOf(B), Body2);

    // DefineButton 4: character 1 in all four states at depth 1, then Play on release.
    const std::vector<uint8_t> Body1 = {0x04, 0x00, 0x0F, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00};
    // Body: id 4, one record with all four state bits 0x0F, character 1, depth 1 and an empty
    // matrix, the 0x00 end of records, then Play and End. This layout has no action offset and no
    // colour transform in its records.
    const auto B1 = DecodeAs<DefineButton>(7, Body1);
    EXPECT_EQ(B1.Version, 1);
    EXPECT_EQ(B1.Id, 4);
    ASSERT_EQ(B1.Records.size(), 1u);
    EXPECT_EQ(B1.Records[0].Flags, 0x0F);
    ASSERT_EQ(B1.Actions.Actions.size(), 2u);
    EXPECT_EQ(B1.Actions.Actions[0].Code, ActionCode::Play);
    EXPECT_EQ(BodyOf(B1), Body1);

    // DefineButtonCxform for button 4: green multiplied by 0.5.
    const auto BodyCx = Cat({{0x04, 0x00}, FromBits("0 1 1001 100000000 010000000 100000000")});
    // The CXFORM has no alpha terms: multiply flag set, add flag clear, 9-bit factors 256, 128 and
    // 256 in 8.8, that is 1.0, 0.5 and 1.0.
    const auto Cx = DecodeAs<DefineButtonCxform>(23, BodyCx);
    EXPECT_EQ(Cx.ButtonId, 4);
    EXPECT_TRUE(Cx.ColorTransform.HasMult);
    EXPECT_EQ(Cx.ColorTransform.GreenMult, 128);
    EXPECT_EQ(BodyOf(Cx), BodyCx);

    // Actions offset past the records: the bytes between are skipped with a warning.
    auto Gap = Body2;
    // The offset grows by 2 and two filler bytes go in where the actions used to begin, at 3 +
    // ActionOffset because the offset field is at byte 3; records and actions are unchanged.
    Gap[3] = uint8_t(ActionOffset + 2);
    Gap.insert(Gap.begin() + 3 + ActionOffset, {0xEE, 0xEE});
    std::vector<std::string> Warnings;
    const TagValue V = DecodeTag(RawTag(34, Gap), 8, &Warnings);
    // The decoded value equals the original button, so the skipped bytes leave no trace in it.
    EXPECT_EQ(std::get<DefineButton>(V), B);
    ASSERT_EQ(Warnings.size(), 1u);
    EXPECT_NE(Warnings[0].find("2 bytes before the button actions ignored"), std::string::npos) << Warnings[0];
}

TEST(Tags, ClipEventFlagsFollowTheMovieVersion)
{
    // PlaceObject2 with an onClipEvent(enterFrame) whose actions are only End.
    const std::vector<uint8_t> V6 = {0x82, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                                     0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Both bodies: flags 0x82 for clip actions and character, depth 1, character 1, two reserved
    // bytes, the all-events flags, one record's event flags, a UI32 action size of 1 and the End
    // action, then zero end flags. Under version 6 each flags field takes 4 bytes and under
    // version 5 two, so the same events take 24 bytes in V6 and 18 in V5.
    const std::vector<uint8_t> V5 = {0x82, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00,
                                     0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    for (const auto& [Version, Body] : {std::pair{uint8_t(6), V6}, std::pair{uint8_t(5), V5}}) {
        const auto P = DecodeAs<PlaceObject2>(26, Body, Version);
        ASSERT_TRUE(P.Actions) << int(Version);
        ASSERT_EQ(P.Actions->Records.size(), 1u);
        EXPECT_EQ(P.Actions->Records[0].Events, ClipEvent::EnterFrame);
        EXPECT_EQ(P.Actions->AllEvents, ClipEvent::EnterFrame);
        EXPECT_EQ(BodyOf(P, Version), Body);
    }
    PlaceObject2 KeyPress;
    KeyPress.Depth = 1;
    KeyPress.Actions = ClipActions{};
    KeyPress.Actions->Records.push_back(ClipActionRecord{ClipEvent::KeyPress, 13, {}});
    EXPECT_THROW(BodyOf(KeyPress, 5), SwfError);  // needs the 32-bit flags of SWF 6
    // Under version 6 the key press record is written with its key code, which decodes back as 13.
    const auto Back = DecodeAs<PlaceObject2>(26, BodyOf(KeyPress, 6), 6);
    EXPECT_EQ(Back.Actions->Records[0].KeyCode, 13);
}

TEST(Tags, LosslessPixelsArePremultipliedArgb)
{
    // Four RGBA pixels, row by row, for a 2 x 2 image.
    const std::vector<uint8_t> Rgba = {255, 0, 0, 128, 10, 20, 30, 255, 9, 9, 9, 0, 200, 100, 50, 51};
    const DefineBitsLossless B = MakeLossless2(7, 2, 2, Rgba);
    EXPECT_EQ(B.Format, 5);
    const std::vector<uint32_t> Px = DecodeLosslessPixels(B);
    // Each pixel becomes alpha then the colour scaled by alpha / 255: (255, 0, 0, 128) gives red
    // 0x80, so 0x80800000; alpha 255 leaves 0x0A141E; alpha 0 gives zero; (200, 100, 50, 51) gives
    // 40, 20 and 10, so 0x3328140A.
    EXPECT_EQ(Px, (std::vector<uint32_t>{0x80800000, 0xFF0A141E, 0x00000000, 0x3328140A}));
    const auto Body = BodyOf(B);
    // The body starts with id 7, format 5, width 2 and height 2, the 16-bit values little-endian.
    EXPECT_EQ(std::vector<uint8_t>(Body.begin(), Body.begin() + 7), (std::vector<uint8_t>{7, 0, 5, 2, 0, 2, 0}));
    EXPECT_EQ(DecodeAs<DefineBitsLossless>(36, Body), B);

    DefineBitsLossless Short = B;
    Short.Height = 3;  // the data holds two rows only
    EXPECT_THROW(DecodeLosslessPixels(Short), SwfError);
    DefineBitsLossless Huge = B;
    Huge.Width = Huge.Height = 65535;
    // Width and height of 65535 are refused as well.
    EXPECT_THROW(DecodeLosslessPixels(Huge), SwfError);
}

// Every typed tag, built fresh, survives encode -> decode -> encode with equal values and bytes.
TEST(Tags, EveryTypedTagRoundTripsInAMovie)
{
    Movie M;
    // Compressed is set, so the whole round trip also passes through the CWS path.
    M.Header.Compressed = true;
    M.Header.Version = 8;
    // 20480 needs 16 signed bits, so the stage RECT is 5 + 4 x 16 = 69 bits, padded to the 9 bytes
    // counted below.
    M.Header.FrameSize = Rect{0, 20480, 0, 2000};
    M.Header.FrameRate = 0x0C00;
    M.Header.FrameCount = 1;
    // Long forces a 6-byte header even where the body would fit a short one, to check that the
    // choice survives the round trip.
    auto Add = [&](TagValue V, bool Long = false) { M.Tags.emplace_back(std::move(V), Long); };

    Add(FileAttributes{0});
    Add(Metadata{"<rdf/>"});
    Add(SetBackgroundColor{Rgb{255, 255, 255}});
    Add(ScriptLimits{1000, 60});
    Add(Protect{{'x', 'y', 0}});
    Add(JpegTables{{0xFF, 0xD8, 0xFF, 0xD9}});
    Add(DefineBits{1, {0xFF, 0xD8, 0xFF, 0xD9}});
    // JPEG version 2 with an empty alpha part and a forced long header; version 3 on the next line
    // carries alpha bytes.
    Add(DefineBitsJpeg{2, 2, {0xFF, 0xD8, 0xFF, 0xD9}, {}}, true);
    Add(DefineBitsJpeg{3, 3, {0xFF, 0xD8, 0xFF, 0xD9}, {0x78, 0x9C, 0x03, 0x00}});
    Add(MakeLossless2(4, 2, 2, std::vector<uint8_t>(16, 0x80)), true);
    DefineBitsLossless Mapped;
    Mapped.Version = 1;
    Mapped.Id = 5;
    Mapped.Format = 3;
    Mapped.Width = 3;
    Mapped.Height = 1;
    Mapped.ColorTableSize = 1;
    Mapped.ZlibData = {0x78, 0x9C, 0x01, 0x02};
    // A colour-mapped lossless bitmap, format 3, built directly with its compressed data given as
    // bytes.
    Add(Mapped);

    // Shapes of all four versions with gradients, bitmap fills, new styles and curves.
    for (int Version = 1; Version <= 4; ++Version) {
        DefineShape S;
        S.Version = Version;
        S.Id = uint16_t(10 + Version);
        S.Bounds = Rect{-200, 2000, -50, 1500};
        // Edge bounds and the extra flag byte are set only for version 4 and stay default for the
        // other versions.
        if (Version == 4) {
            S.EdgeBounds = Rect{-190, 1990, -40, 1490};
            S.Flags4 = 0x05;
        }
        FillStyle Grad;
        Grad.Type = Version == 4 ? FillType::FocalGradient : FillType::RadialGradient;
        Grad.Transform.HasScale = true;
        Grad.Transform.ScaleX = Grad.Transform.ScaleY = 0x8000;
        // Alpha other than 255 is given only from version 3 on, so versions 1 and 2 hold colours
        // that compare equal after decoding.
        Grad.Grad.Records = {{0, Rgba{255, 255, 255, Version >= 3 ? uint8_t(200) : uint8_t(255)}}, {255, Rgba{0, 0, 80, 255}}};
        Grad.Grad.FocalPoint = Version == 4 ? int16_t(-128) : int16_t(0);
        FillStyle Bitmap;
        Bitmap.Type = FillType::ClippedBitmap;
        Bitmap.BitmapId = 4;
        Bitmap.Transform.HasRotate = true;
        Bitmap.Transform.RotateSkew0 = -300;
        Bitmap.Transform.RotateSkew1 = 300;
        S.Geometry.Styles.Fills = {Grad, Bitmap};
        LineStyle Line;
        Line.Width = 40;
        Line.Color = Rgba{10, 20, 30, Version >= 3 ? uint8_t(128) : uint8_t(255)};
        // Join 2 with MiterLimit 0x0300, 3.0 in 8.8, end caps and pixel hinting are set only for
        // version 4.
        if (Version == 4) {
            Line.Join = 2;
            Line.MiterLimit = 0x0300;
            Line.EndCap = 2;
            Line.PixelHinting = true;
        }
        S.Geometry.Styles.Lines = {Line};
        ShapeRecord A = ShapeRecord::MoveTo(-200, 1500);
        A.HasFill1 = A.HasLine = true;
        A.Fill1 = 1;
        A.Line = 1;
        // CurveTo takes control then anchor deltas; the curve ends 600 to the right, and the last
        // line closes the path.
        S.Geometry.Records = {A, ShapeRecord::CurveTo(300, -700, 300, 700), ShapeRecord::LineTo(-600, 0)};
        // Style arrays inside the records are used only from version 2.
        if (Version >= 2) {
            ShapeRecord New = ShapeRecord::MoveTo(1000, 1000);
            StyleArrays Arrays;
            for (int I = 0; I < 300; ++I)  // forces the extended count
                Arrays.Fills.push_back(Bitmap);
            if (Version == 4) {
                LineStyle Filled;
                Filled.Width = 20;
                Filled.HasFill = true;
                Filled.Fill = Grad;
                Arrays.Lines = {Filled};
            }
            New.NewStyles = {Arrays};
            ShapeRecord Pick;
            Pick.HasFill0 = true;
            // Index 300 points into the new 300-entry fill array, so the fill bits grow to 9.
            Pick.Fill0 = 300;
            S.Geometry.Records.push_back(New);
            S.Geometry.Records.push_back(Pick);
            S.Geometry.Records.push_back(ShapeRecord::LineTo(500, 250));
        }
        Add(S, Version == 1);  // a forced long header where the body is short
    }

    // Morph shapes of both versions: solid, gradient (focal in 2) and bitmap fills, plain and (2)
    // filled lines, end edges that pair a line with a curve.
    for (int Version = 1; Version <= 2; ++Version) {
        DefineMorphShape M;
        M.Version = Version;
        M.Id = uint16_t(60 + Version);
        M.StartBounds = Rect{0, 1000, 0, 1000};
        M.EndBounds = Rect{-500, 2000, 100, 900};
        if (Version == 2) {
            M.StartEdgeBounds = Rect{10, 990, 10, 990};
            M.EndEdgeBounds = Rect{-490, 1990, 110, 890};
            M.Flags2 = 0x01;
        }
        MorphFillStyle Solid;
        Solid.Start.Color = Rgba{255, 0, 0, 255};
        // The end colour's alpha of 100 checks that morph colours keep alpha in both versions.
        Solid.End.Color = Rgba{0, 0, 255, 100};
        MorphFillStyle Grad;
        Grad.Start.Type = Grad.End.Type = Version == 2 ? FillType::FocalGradient : FillType::LinearGradient;
        Grad.Start.Transform.HasScale = true;
        Grad.Start.Transform.ScaleX = Grad.Start.Transform.ScaleY = 0x8000;
        Grad.End.Transform.TranslateX = 400;
        Grad.Start.Grad.SpreadMode = Grad.End.Grad.SpreadMode = 1;
        Grad.Start.Grad.Records = {{0, Rgba{1, 2, 3, 4}}, {255, Rgba{5, 6, 7, 8}}};
        Grad.End.Grad.Records = {{30, Rgba{9, 10, 11, 12}}, {200, Rgba{13, 14, 15, 16}}};
        if (Version == 2) {
            Grad.Start.Grad.FocalPoint = 128;
            Grad.End.Grad.FocalPoint = -64;
        }
        MorphFillStyle Bitmap;
        Bitmap.Start.Type = Bitmap.End.Type = FillType::RepeatingBitmap;
        Bitmap.Start.BitmapId = Bitmap.End.BitmapId = 4;
        Bitmap.End.Transform.HasRotate = true;
        Bitmap.End.Transform.RotateSkew0 = 100;
        M.Styles.Fills = {Solid, Grad, Bitmap};
        MorphLineStyle Line;
        Line.Start.Width = 20;
        Line.End.Width = 200;
        Line.Start.Color = Rgba{0, 255, 0, 255};
        Line.End.Color = Rgba{0, 0, 0, 0};
        M.Styles.Lines = {Line};
        if (Version == 2) {
            MorphLineStyle Filled = Line;
            Filled.Start.Join = Filled.End.Join = 2;
            Filled.Start.MiterLimit = Filled.End.MiterLimit = 0x0280;
            Filled.Start.HasFill = Filled.End.HasFill = true;
            Filled.Start.Fill = Grad.Start;
            Filled.End.Fill = Grad.End;
            Filled.Start.Color = Filled.End.Color = Rgba{};
            M.Styles.Lines.push_back(Filled);
        }
        ShapeRecord First = ShapeRecord::MoveTo(0, 0);
        First.HasFill0 = First.HasLine = true;
        First.Fill0 = 2;
        First.Line = uint32_t(Version);
        M.StartEdges.Records = {First, ShapeRecord::LineTo(1000, 0), ShapeRecord::LineTo(0, 1000),
                                ShapeRecord::LineTo(-1000, -1000)};
        // End edges pair with the start edges by position: the first line becomes a curve, and
        // both lists return to their starting point.
        M.EndEdges.Records = {ShapeRecord::MoveTo(-500, 100), ShapeRecord::CurveTo(1250, -100, 1250, 100),
                              ShapeRecord::LineTo(0, 800), ShapeRecord::LineTo(-2500, -800)};
        Add(M);
    }

    DefineFont Font1;
    Font1.Id = 20;
    Shape Glyph;
    ShapeRecord G0 = ShapeRecord::MoveTo(0, -700);
    G0.HasFill1 = true;
    G0.Fill1 = 1;
    Glyph.Records = {G0, ShapeRecord::LineTo(400, 0), ShapeRecord::LineTo(-200, 700), ShapeRecord::LineTo(-200, -700)};
    // The same outline serves both glyphs.
    Font1.Glyphs = {Glyph, Glyph};
    Add(Font1);
    // Two info tags for font 20, each with two codes for its two glyphs; 0x4E2D is above 255.
    Add(DefineFontInfo{1, 20, "Tri", 0x01, 0, {65, 0x4E2D}});
    Add(DefineFontInfo{2, 20, "Tri", 0x01, 1, {65, 66}});

    DefineFont2 Font3;
    // Version 3 with wide codes and a layout: one code, advance and bound per glyph, plus one
    // kerning pair.
    Font3.Version = 3;
    Font3.Id = 21;
    Font3.Flags = FontFlag::WideCodes | FontFlag::Italic;
    Font3.Name = "Tri";
    Font3.Glyphs = {Glyph, Glyph, Glyph};
    Font3.Codes = {65, 66, 0x4E2D};
    FontLayout Layout;
    Layout.Ascent = 900;
    Layout.Descent = 200;
    Layout.Leading = -10;
    Layout.Advances = {400, 410, 1024};
    Layout.Bounds = {Rect{0, 400, -700, 0}, Rect{0, 400, -700, 0}, Rect{}};
    Layout.Kerning = {{65, 66, -30}};
    Font3.Layout = Layout;
    Add(Font3);
    Add(DefineFontName{21, "Tri", "(c) nobody"});
    Add(DefineFontAlignZones{21, 0x40, {{{{0x1234, 0x0F00}, {0, 0x3C00}}, 0x03}, {{}, 0x00}}});

    DefineText Text;
    Text.Version = 2;
    Text.Id = 22;
    Text.Bounds = Rect{0, 3000, -700, 200};
    TextRecord Rec;
    Rec.FontId = 21;
    Rec.Height = 480;
    Rec.Color = Rgba{1, 2, 3, 4};
    Rec.YOffset = 600;
    Rec.Glyphs = {{0, 400}, {2, 1024}};
    TextRecord Rec2;
    // The second record carries no font, colour or height, only an x offset and one glyph with a
    // negative advance.
    Rec2.XOffset = -5;
    Rec2.Glyphs = {{1, -3}};
    Text.Records = {Rec, Rec2};
    Add(Text);
    Add(CsmTextSettings{22, 0x48, 0.5f, -1.25f, 0});
    DefineFont2 Device;  // DefineFont2: a device font, no glyphs
    Device.Id = 24;
    Device.Flags = FontFlag::WideCodes | FontFlag::Bold;
    Device.Name = "Arial";
    Add(Device);
    DefineText Text1 = Text;  // DefineText: RGB colours
    Text1.Version = 1;
    Text1.Id = 25;
    Text1.Records[0].FontId = 24;
    // Version 1 colours come back with alpha 255, so the copy sets it to compare equal.
    Text1.Records[0].Color = Rgba{1, 2, 3, 255};
    Add(Text1);

    DefineEditText Edit;
    Edit.Id = 23;
    Edit.Bounds = Rect{-40, 11247, -40, 835};
    // With a max length, layout and initial text also set, this edit text has more optional fields
    // present than the hand-written one above.
    Edit.Flags = EditFlag::ReadOnly | EditFlag::NoSelect | EditFlag::WordWrap | EditFlag::Html | EditFlag::UseOutlines;
    Edit.FontId = 21;
    Edit.FontHeight = 700;
    Edit.TextColor = Rgba{255, 0, 0, 255};
    Edit.MaxLength = 80;
    Edit.TextLayout = DefineEditText::Layout{2, 20, 20, 5, -2};
    Edit.VariableName = "timers";
    Edit.InitialText = "12:00:00";
    Add(Edit);

    DefineSprite Sprite;
    Sprite.Id = 30;
    Sprite.FrameCount = 2;
    PlaceObject2 Child;
    Child.Depth = 1;
    Child.CharacterId = 11;
    Child.Transform = Matrix{};
    Sprite.Tags.emplace_back(Child);
    Sprite.Tags.emplace_back(FrameLabel{"loop", std::nullopt});
    Sprite.Tags.emplace_back(ShowFrame{});
    Sprite.Tags.emplace_back(RemoveObject{2, 0, 1});
    Sprite.Tags.emplace_back(UnknownTag{15, {1, 2, 3}});  // StartSound stays raw
    Sprite.Tags.emplace_back(ShowFrame{});
    // The child list ends with its own End tag, kept as a tag.
    Sprite.Tags.emplace_back(EndTag{});
    Add(Sprite);
    // Init actions for sprite 30 with an empty action block.
    Add(DoInitAction{30, {}});
    Add(ExportAssets{{{30, "clip"}, {23, "field"}}});

    PlaceObject Old;
    Old.CharacterId = 11;
    Old.Depth = 2;
    CxForm Plain;
    Plain.HasAdd = true;
    Plain.RedAdd = -20;
    Old.ColorTransform = Plain;
    Add(Old);
    Add(RemoveObject{1, 11, 2});
    PlaceObject2 Rich;
    Rich.Version = 3;
    Rich.Depth = 3;
    Rich.CharacterId = 30;
    Rich.Name = "emblem";
    Rich.Ratio = 5;
    Rich.ClipDepth = 9;
    CxForm Cx;
    Cx.HasMult = true;
    Cx.HasAdd = true;
    Cx.RedMult = Cx.GreenMult = Cx.BlueMult = 141;
    Cx.RedAdd = Cx.GreenAdd = Cx.BlueAdd = 115;
    Cx.AlphaMult = 205;
    Rich.ColorTransform = Cx;
    // Scale with both 16.16 factors at 22282, no rotation, translation (17460, 140).
    Rich.Transform = Matrix{true, 22282, 22282, false, 0, 0, 17460, 140};
    // Filters are kept as an id and raw bytes: id 1 with 9 bytes, id 4 with 30.
    Rich.Filters = std::vector<Filter>{{1, std::vector<uint8_t>(9, 1)}, {4, Cat({{2}, std::vector<uint8_t>(10 + 19, 3)})}};
    Rich.BlendMode = 2;
    // Version 3 of PlaceObject2 also carries the blend mode, bitmap cache and class name.
    Rich.BitmapCache = 1;
    Rich.ClassName = "Emblem";
    Add(Rich);
    Add(FrameLabel{"start", uint8_t(1)});
    Asm Script;  // decoding names labels L1, L2 … in address order
    // The If jumps back to L1; since decoding assigns label names in address order, the label must
    // be named L1 for the decoded block to equal this one.
    Script.Push("w", 1024).SetVariable().Label("L1").Push("w").GetVariable().If("L1").Stop().End();
    Add(DoAction{ActionBlock{Script.Take(), {}}});
    ClipActions Events;
    Events.AllEvents = ClipEvent::EnterFrame | ClipEvent::KeyPress;
    Asm OnFrame;
    OnFrame.NextFrame().End();
    // AllEvents lists both event kinds, and the key press record carries key 32 with no actions.
    Events.Records = {{ClipEvent::EnterFrame, 0, {OnFrame.Take(), {}}}, {ClipEvent::KeyPress, 32, {}}};
    PlaceObject2 WithEvents;
    WithEvents.Depth = 4;
    WithEvents.CharacterId = 30;
    WithEvents.Actions = Events;
    Add(WithEvents);
    DefineButton Button1;
    Button1.Version = 1;
    Button1.Id = 40;
    Button1.Records = {ButtonRecord{ButtonState::Up | ButtonState::HitTest, 6, 1, Matrix{}, {}, {}, {}}};
    Asm OnRelease;
    OnRelease.Push("w").GetVariable().Stop().End();
    Button1.Actions = ActionBlock{OnRelease.Take(), {}};
    Add(Button1);
    CxForm NoAlpha;  // CXFORM holds no alpha terms
    NoAlpha.HasAdd = true;
    NoAlpha.RedAdd = -40;
    NoAlpha.BlueAdd = 90;
    Add(DefineButtonCxform{40, NoAlpha});
    DefineButton Button2;
    Button2.Id = 41;
    Button2.Flags = 0x01;
    // The state flags announce a filter list and a blend mode, so this record carries Rich's
    // filters, matrix and colour transform and blend mode 3.
    ButtonRecord Layered{ButtonState::HasFilterList | ButtonState::HasBlendMode | ButtonState::Over, 6, 2,
                         Rich.Transform.value(), Cx, Rich.Filters, uint8_t(3)};
    // A default record comes first.
    Button2.Records = {ButtonRecord{}, Layered};
    Asm Released;
    Released.Play().End();
    // The first action fires on 0x0008, the second on key 13 in bits 9 to 15, with no actions.
    Button2.CondActions = {{0x0008, {Released.Take(), {}}}, {uint16_t(13 << 9), {}}};
    Add(Button2);
    // 0x3FF is the largest 10-bit code; with an empty body and a forced long header it stays an
    // unknown raw tag.
    Add(UnknownTag{0x3FF, {}}, true);
    Add(ShowFrame{});
    Add(EndTag{});

    // Encode, decode and encode again: the values must match tag by tag, and the second encoding
    // must reproduce the first bytes exactly.
    const std::vector<uint8_t> Bytes = EncodeMovie(M);
    const Movie Back = DecodeMovie(Bytes);
    EXPECT_TRUE(Back.Warnings.empty()) << Back.Warnings.front();
    ASSERT_EQ(Back.Tags.size(), M.Tags.size());
    for (size_t I = 0; I < M.Tags.size(); ++I)
        EXPECT_TRUE(Back.Tags[I] == M.Tags[I]) << "tag " << I << " (" << TagName(CodeOf(M.Tags[I].Value)) << ")";
    EXPECT_EQ(EncodeMovie(Back), Bytes);
    EXPECT_EQ(ExpectTiled(Back.Tags, 8 + 9 + 4, 8), Back.Header.DataLength);  // a 9-byte stage rect
    // The tag list's end, computed from offsets and lengths, must equal the stored length, which
    // counts uncompressed bytes although this movie is written compressed.
    EXPECT_EQ(Back.Header.DataLength, Back.Header.FileLength);

    // The movie holds every code that the tag table decodes, sprite children included.
    std::set<uint16_t> Codes;
    // The lambda takes itself as an argument so that it can recurse into sprite children.
    auto Collect = [&](auto& Self, const std::vector<TypedTag>& Tags) -> void {
        for (const TypedTag& T : Tags) {
            Codes.insert(CodeOf(T.Value));
            if (const auto* S = std::get_if<DefineSprite>(&T.Value))
                Self(Self, S->Tags);
        }
    };
    Collect(Collect, Back.Tags);
    // Descriptors without a Decode function stay raw and are not required here.
    for (const TagDescriptor& D : TagDescriptors()) {
        if (D.Decode) {
            EXPECT_TRUE(Codes.count(D.Code)) << D.Name << " has no round trip here";
        }
    }
}

TEST(Tags, TheTagTableNamesCodesAndKeepsUntypedTagsRaw)
{
    const std::vector<uint8_t> Body{1, 2, 3};
    // For each table entry the name and the lookup must agree, and an entry without a decoder must
    // return the body untouched as UnknownTag.
    for (const TagDescriptor& D : TagDescriptors()) {
        EXPECT_EQ(TagName(D.Code), D.Name);
        EXPECT_EQ(FindTag(D.Code), &D);
        if (!D.Decode) {
            EXPECT_EQ(DecodeTag(RawTag(D.Code, Body), 8), TagValue(UnknownTag{D.Code, Body})) << D.Name;
        }
    }
    struct Case {
        uint16_t Code;
        const char* Name;
    };
    // Codes absent from the table are named "tag N" in decimal, so 0x3FF becomes "tag 1023".
    for (const Case& C : {Case{0, "End"}, Case{8, "JPEGTables"}, Case{26, "PlaceObject2"}, Case{70, "PlaceObject3"},
                          Case{74, "CSMTextSettings"}, Case{91, "DefineFont4"}, Case{3, "tag 3"}, Case{92, "tag 92"},
                          Case{0x3FF, "tag 1023"}})
        EXPECT_EQ(TagName(C.Code), C.Name);
    // Codes without a descriptor decode to UnknownTag as well.
    for (uint16_t Code : {3, 16, 92, 0x3FF}) {
        EXPECT_EQ(FindTag(Code), nullptr);
        EXPECT_EQ(DecodeTag(RawTag(Code, Body), 8), TagValue(UnknownTag{Code, Body}));
    }
}

TEST(Tags, DamagedTagsFailWithTheirOffset)
{
    struct Case {
        const char* What;
        uint16_t Code;
        std::vector<uint8_t> Body;
        size_t Offset;  // file offset of the fault; bodies start at 2
    };
    auto Square = SquareShapeBody();
    // Dropping 3 bytes leaves the edge records without their end; the fault is at the last byte
    // still present.
    std::vector<uint8_t> CutSquare(Square.begin(), Square.end() - 3);
    // Byte 8 follows the 2-byte id, the 5-byte RECT and the fill count, so the first fill's type
    // is what changes.
    std::vector<uint8_t> BadFill = Square;
    BadFill[8] = 0x20;  // fill type
    auto Morph = MorphShapeBody();
    std::vector<uint8_t> CutMorph(Morph.begin(), Morph.end() - 3);
    // With 21 instead of 22, the start edges run one byte past the declared end edges and are
    // reported where they end, 17 + 22 = 39.
    std::vector<uint8_t> FarOffset = Morph, ShortOffset = Morph, BadMorphFill = Morph;
    // 64 bytes past the offset field reaches beyond the 50-byte body, so the fault is reported at
    // 17, right after the field.
    FarOffset[13] = 0x40;
    ShortOffset[13] = 0x15;    // one byte before the start edges end
    BadMorphFill[18] = 0x20;   // fill type
    // Other cases: morph shape 2 cut after 5 bytes of bounds; an edit text whose variable name has
    // no NUL, failing where the name starts; a text record byte 0x40 whose type bit is clear but
    // which is not 0; glyph fields of 0 bits with a count of 255; a code table offset that does
    // not match; DefineFont offsets 4 then 2; a JPEG3 alpha offset of 16 with one byte left; an
    // unknown filter id 9; button records and action offsets that overlap, overrun or declare
    // sizes shorter than a header.
    const std::vector<Case> Cases = {
        {"shape records cut short", 2, CutSquare, 2 + CutSquare.size() - 1},
        {"morph end edges cut short", 46, CutMorph, 2 + CutMorph.size() - 1},
        {"morph end edges offset past the tag", 46, FarOffset, 2 + 17},
        {"morph start edges past the end edges offset", 46, ShortOffset, 2 + 39},
        {"unknown morph fill style type", 46, BadMorphFill, 2 + 18},
        {"morph shape 2 cut in its bounds", 84, {0x01, 0x00, 0x00, 0x00, 0x00}, 2 + 5},
        {"unknown fill style type", 2, BadFill, 2 + 8},
        {"edit text without its variable name terminator", 37, {0x01, 0x00, 0x00, 0x00, 0x00, 'a', 'b'}, 2 + 5},
        {"text record of type 0", 11, {0x04, 0x00, 0x00, 0x00, 0x02, 0x08, 0x40}, 2 + 6},
        {"glyph entries of zero bits", 11, {0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF}, 2 + 8},
        {"font code table offset disagrees", 48, {0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00}, 2 + 9},
        {"DefineFont glyph offsets out of order", 10, {0x01, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10}, 2 + 6},
        {"JPEG3 alpha offset past the end", 35, {0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0xFF}, 2 + 6},
        {"lossless format 7", 36, {0x01, 0x00, 0x07, 0x01, 0x00}, 2 + 2},
        {"clip action record past the tag", 26,
         {0x82, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00},
         2 + 19},
        {"unknown filter", 70, {0x00, 0x01, 0x01, 0x00, 0x01, 0x09}, 2 + 6},
        {"button record cut short", 34, {0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01}, 2 + 8},
        {"button records without their end", 7, {0x04, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00}, 2 + 8},
        {"button actions inside the records", 34,
         {0x03, 0x00, 0x00, 0x03, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 2 + 13},
        {"button actions past the tag", 34,
         {0x03, 0x00, 0x00, 0x40, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 2 + 13},
        {"button action size shorter than its header", 34,
         {0x03, 0x00, 0x00, 0x0A, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}, 2 + 13},
        {"button action past the tag", 34,
         {0x03, 0x00, 0x00, 0x0A, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00}, 2 + 15},
    };
    for (const Case& C : Cases) {
        try {
            DecodeTag(RawTag(C.Code, C.Body), 8);
            ADD_FAILURE() << C.What << ": decoded";
        } catch (const SwfError& E) {
            // Each failure must carry its exact offset, not just any error.
            EXPECT_EQ(E.Offset(), C.Offset) << C.What << ": " << E.what();
        }
    }
}

TEST(Tags, SpritesNestedTooDeepAreRefused)
{
    // Each level wraps the previous in a DefineSprite with long headers.
    std::vector<uint8_t> Body = {0x00, 0x00};  // End
    // Each level is a sprite body: id 1, frame count 1, a long header 0x09FF for code 39 with the
    // inner size, the inner body and an End; 40 levels inside the outer tag must be refused.
    for (int Level = 0; Level < 40; ++Level) {
        std::vector<uint8_t> Outer = {0x01, 0x00, 0x01, 0x00};
        Outer.insert(Outer.end(), {0xFF, 0x09});
        const uint32_t N = uint32_t(Body.size());
        Outer.insert(Outer.end(), {uint8_t(N), uint8_t(N >> 8), uint8_t(N >> 16), uint8_t(N >> 24)});
        Outer.insert(Outer.end(), Body.begin(), Body.end());
        Outer.insert(Outer.end(), {0x00, 0x00});
        Body = Outer;
    }
    EXPECT_THROW(DecodeTag(RawTag(39, Body), 8), SwfError);
}

TEST(Tags, BytesLeftInATypedTagAreAWarning)
{
    std::vector<std::string> Warnings;
    // Code 28 with depth 5 and one spare byte: the value is still decoded, and the spare byte
    // becomes one warning.
    const TagValue V = DecodeTag(RawTag(28, {0x05, 0x00, 0xAA}), 8, &Warnings);
    EXPECT_EQ(std::get<RemoveObject>(V).Depth, 5);
    ASSERT_EQ(Warnings.size(), 1u);
    // Offset 4 is the body start 2 plus the 2 bytes read.
    EXPECT_EQ(Warnings[0], "offset 4: 1 bytes after the end of RemoveObject2 ignored");

    // In a movie the stored length stays on record, here for a sprite's child.
    SwfMovie Raw;
    Raw.Header.FrameSize = Rect{0, 20, 0, 20};
    // Sprite 1 holding a RemoveObject2 with a byte over, then End.
    Raw.Tags = {RawTag(39, {1, 0, 1, 0, 0x03, 0x07, 0x05, 0x00, 0xAA, 0, 0}), RawTag(0, {})};
    const Movie M = DecodeMovie(Encode(Raw));
    ASSERT_EQ(M.Warnings.size(), 1u);
    const auto& Sprite = std::get<DefineSprite>(M.Tags.at(0).Value);
    EXPECT_EQ(M.Tags[0].BodyLength, 11u);
    EXPECT_EQ(Sprite.Tags.at(0).BodyLength, 3u);
    // The child starts after the sprite's 2-byte short header and its 4 bytes of id and frame
    // count.
    EXPECT_EQ(Sprite.Tags[0].Offset, M.Tags[0].Offset + 2 + 4);
}

TEST(Tags, NaNFloatsEqualThemselvesAndKeepTheirBits)
{
    // CSMTextSettings with a NaN thickness (0xFFF800FF) and sharpness -0.0.
    const std::vector<uint8_t> Body = {0x16, 0x00, 0x48, 0xFF, 0x00, 0xF8, 0xFF, 0x00, 0x00, 0x00, 0x80, 0x00};
    // Body: id 22, flags 0x48, thickness bytes FF 00 F8 FF, sharpness bytes 00 00 00 80, then one
    // zero byte.
    const auto S = DecodeAs<CsmTextSettings>(74, Body);
    // A NaN field must compare equal to itself, so equality cannot rest on plain float comparison.
    EXPECT_EQ(S, S);
    // The NaN payload and the sign of zero are written back unchanged.
    EXPECT_EQ(BodyOf(S), Body);
    CsmTextSettings Zero = S;
    Zero.Sharpness = 0.0f;
    EXPECT_NE(Zero, S) << "0.0 and -0.0 are different bytes";
}
