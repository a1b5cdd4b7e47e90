// Text field layout with the fonts the project installs (Liberation Sans for "Arial", WenQuanYi
// Micro Hei for Chinese), read from their Debian paths so that the test runs the same under Wine.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "DebianFonts.h"
#include "TextLayout.h"

using namespace swf::text;
using testfonts::DebianFonts;

namespace {

TextStyle Ticker()
{
    TextStyle S;
    S.Bold = true;
    S.Size = 32;
    S.Width = 560.35;
    S.Height = 39.75;
    return S;
}

}  // namespace

TEST(TextLayout, Utf8DecodesAndReplacesBadBytes)
{
    EXPECT_EQ(DecodeUtf8("a\xC3\xA9\xE5\xB7\xA5\xF0\x9F\x98\x80"), (std::u32string{U'a', 0xE9, 0x5DE5, 0x1F600}));
    EXPECT_EQ(DecodeUtf8("\xC3"), std::u32string{0xFFFD});              // cut short
    EXPECT_EQ(DecodeUtf8("\xC0\xAF" "b"), (std::u32string{0xFFFD, 0xFFFD, U'b'}));  // overlong
    EXPECT_EQ(DecodeUtf8("\xED\xA0\x80"), (std::u32string{0xFFFD, 0xFFFD, 0xFFFD}));  // surrogate
    EXPECT_EQ(DecodeUtf8("\xFF" "x"), (std::u32string{0xFFFD, U'x'}));
}

TEST(TextLayout, ChineseFallsBackAndTheTickerScrolls)
{
    FaceCache Faces;
    DebianFonts Fonts;
    const std::string Text = "ovix工作室硬解控件";
    const Layout L = LayOut(Faces, Fonts, Text, Ticker());
    ASSERT_TRUE(L.Missing.empty());
    ASSERT_EQ(L.Glyphs.size(), 11u);
    ASSERT_EQ(L.Lines.size(), 1u);
    for (const PlacedGlyph& G : L.Glyphs)
        EXPECT_NE(G.Index, 0u) << "U+" << std::hex << uint32_t(G.Ch);
    EXPECT_NE(L.Glyphs[0].Face, L.Glyphs[4].Face) << "Latin from the family, Chinese from the fallback";
    EXPECT_EQ(L.Glyphs[4].Face, L.Glyphs[10].Face);
    EXPECT_GT(Fonts.Fallbacks, 0);
    // Glyphs follow each other on one baseline inside the gutter.
    EXPECT_DOUBLE_EQ(L.Glyphs[0].X, Gutter);
    for (size_t I = 1; I < L.Glyphs.size(); ++I) {
        EXPECT_NEAR(L.Glyphs[I].X, L.Glyphs[I - 1].X + L.Glyphs[I - 1].Advance, 1e-9);
        EXPECT_EQ(L.Glyphs[I].Y, L.Glyphs[0].Y);
    }
    EXPECT_GT(L.Glyphs[4].Advance, 28.0) << "a CJK glyph is about one em wide";
    EXPECT_LT(L.TextWidth, 560.35 - 4);
    EXPECT_EQ(L.MaxHScroll, 0) << "the short text fits";

    // Padded with 51 spaces on both sides, as the ticker does, it no longer fits: it can scroll
    // by exactly the overflow.
    const std::string Pad(51, ' ');
    const Layout P = LayOut(Faces, Fonts, Pad + Text + Pad, Ticker());
    EXPECT_NEAR(P.TextWidth, L.TextWidth + 2 * 51 * P.Glyphs[0].Advance, 1e-6);
    EXPECT_EQ(P.MaxHScroll, static_cast<int>(std::ceil(P.TextWidth + 4 - 560.35)));
    EXPECT_GT(P.MaxHScroll, 100);
}

TEST(TextLayout, LinesAlignmentMarginsAndWrap)
{
    FaceCache Faces;
    DebianFonts Fonts;
    TextStyle S;
    S.Size = 20;
    S.Width = 200;
    S.Multiline = true;
    S.Leading = 3;

    const Layout Two = LayOut(Faces, Fonts, "one\rtwo\nthree", S);
    ASSERT_EQ(Two.Lines.size(), 3u);
    const double LineHeight = Two.Lines[0].Ascent + Two.Lines[0].Descent + 3;
    EXPECT_NEAR(Two.Lines[1].Baseline - Two.Lines[0].Baseline, LineHeight, 1e-9);
    EXPECT_NEAR(Two.TextHeight, 3 * LineHeight - 3, 1e-9) << "no leading under the last of several lines";
    EXPECT_NEAR(LayOut(Faces, Fonts, "one", S).TextHeight, LineHeight, 1e-9) << "a single line's leading counts";

    TextStyle Single = S;
    Single.Multiline = false;
    EXPECT_EQ(LayOut(Faces, Fonts, "one\rtwo\r\nthree", Single).Lines.size(), 4u)
        << "a single-line field breaks at the line ends of its text too, \"\\r\\n\" being two";

    // Centre and right alignment place the line inside the room left by the margins.
    TextStyle Centre = S;
    Centre.Align = 2;
    Centre.LeftMargin = 10;
    Centre.RightMargin = 30;
    const Layout C = LayOut(Faces, Fonts, "mid", Centre);
    const double Room = 200 - 4 - 10 - 30;
    EXPECT_NEAR(C.Glyphs[0].X, Gutter + 10 + (Room - C.Lines[0].Width) / 2, 1e-9);
    Centre.Align = 1;
    const Layout R = LayOut(Faces, Fonts, "mid", Centre);
    EXPECT_NEAR(R.Glyphs.back().X + R.Glyphs.back().Advance, Gutter + 10 + Room, 1e-9);

    // Word wrap breaks after spaces and keeps every line inside the field; Chinese breaks anywhere.
    TextStyle Wrap = S;
    Wrap.WordWrap = true;
    Wrap.Width = 120;
    for (const std::string Text : {"the quick brown fox jumps over the lazy dog", "工作室硬解控件工作室硬解控件"}) {
        const Layout W = LayOut(Faces, Fonts, Text, Wrap);
        EXPECT_GT(W.Lines.size(), 1u) << Text;
        size_t Glyphs = 0;
        for (const LaidLine& Line : W.Lines) {
            EXPECT_LE(Line.Width, 120 - 4 + 1e-9) << Text;
            Glyphs += Line.Count;
        }
        EXPECT_EQ(Glyphs, DecodeUtf8(Text).size()) << "nothing lost: " << Text;
        if (Text[0] == 't') {
            for (size_t I = 1; I < W.Lines.size(); ++I)
                EXPECT_EQ(W.Glyphs[W.Lines[I - 1].First + W.Lines[I - 1].Count - 1].Ch, U' ') << "breaks after a space";
        }
    }
}

TEST(TextLayout, RunsOfStylesShareLinesAndParagraphsTakeTheirFirstStyle)
{
    FaceCache Faces;
    DebianFonts Fonts;
    TextStyle Small;
    Small.Size = 10;
    Small.Width = 300;
    Small.Multiline = true;
    TextStyle Big = Small;
    Big.Size = 30;
    Big.Align = 1;
    Big.Leading = 5;

    // One run gives what the style alone gives.
    const StyleRun One[] = {{3, Small}};
    const Layout A = LayOut(Faces, Fonts, "ab\rcd", One), B = LayOut(Faces, Fonts, "ab\rcd", Small);
    ASSERT_EQ(A.Glyphs.size(), B.Glyphs.size());
    for (size_t I = 0; I < A.Glyphs.size(); ++I) {
        EXPECT_EQ(A.Glyphs[I].X, B.Glyphs[I].X);
        EXPECT_EQ(A.Glyphs[I].Y, B.Glyphs[I].Y);
        EXPECT_EQ(A.Glyphs[I].Run, 0u);
    }
    EXPECT_EQ(A.TextHeight, B.TextHeight);

    // "aA" then a paragraph "bB": a line is as high as its biggest glyph; the second paragraph
    // starts in Big and is right-aligned with Big's leading under the first line's.
    const StyleRun Two[] = {{1, Small}, {3, Big}, {1, Small}};
    const Layout L = LayOut(Faces, Fonts, "aA\rbB", Two);
    ASSERT_EQ(L.Glyphs.size(), 4u);
    ASSERT_EQ(L.Lines.size(), 2u);
    EXPECT_EQ(L.Glyphs[0].Run, 0u);
    EXPECT_EQ(L.Glyphs[1].Run, 1u);
    EXPECT_EQ(L.Glyphs[3].Run, 2u);
    EXPECT_GT(L.Glyphs[1].Advance, 2 * L.Glyphs[0].Advance) << "each run in its own size";
    const Layout BigAlone = LayOut(Faces, Fonts, "A", Big);
    EXPECT_NEAR(L.Lines[0].Ascent, BigAlone.Lines[0].Ascent, 1e-9);
    EXPECT_NEAR(L.Glyphs[0].X, Gutter, 1e-9) << "the first paragraph is Small's, left-aligned";
    EXPECT_NEAR(L.Glyphs[3].X + L.Glyphs[3].Advance, 300 - Gutter, 1e-9) << "the second is Big's, right-aligned";
    EXPECT_NEAR(L.Lines[1].Baseline - L.Lines[0].Baseline, L.Lines[0].Descent + L.Lines[1].Ascent, 1e-9)
        << "the first paragraph's leading (none) under its line";
}

TEST(TextLayout, TrailingSpacesCountInLeftAlignedLinesOnlyFromSwf8)
{
    FaceCache Faces;
    DebianFonts Fonts;
    TextStyle S;
    S.Size = 20;
    S.Width = 300;
    const double Bare = LayOut(Faces, Fonts, "aa", S).TextWidth, Space = LayOut(Faces, Fonts, " ", S).TextWidth;
    ASSERT_GT(Space, 0.0);
    struct Case {
        uint8_t Align;
        bool Before8;
        bool Counted;
    } Cases[] = {{0, false, true}, {1, false, false}, {2, false, false}, {3, false, false}, {1, true, true}, {2, true, true}};
    for (const Case& C : Cases) {
        S.Align = C.Align;
        S.TrailingSpacesCount = C.Before8;
        EXPECT_NEAR(LayOut(Faces, Fonts, "aa ", S).TextWidth, Bare + (C.Counted ? Space : 0), 1e-9)
            << int(C.Align) << " " << C.Before8;
    }
}

TEST(TextLayout, TabsGoToTheNextStopOrTakeSixSpaces)
{
    FaceCache Faces;
    DebianFonts Fonts;
    TextStyle S;
    S.Size = 20;
    S.Width = 400;
    S.Multiline = S.WordWrap = true;
    const double A = LayOut(Faces, Fonts, "a", S).TextWidth, Space = LayOut(Faces, Fonts, " ", S).TextWidth;
    ASSERT_GT(A, 0.0);
    struct Case {
        std::vector<double> Stops;
        double SecondA;  // where the "a" after the tab starts, from the left margin
        double Width;
    } Cases[] = {
        {{}, A + 6 * Space, 2 * A + 6 * Space},       // no stops: six spaces
        {{50, 100}, 50, 50 + A},                      // the next stop
        {{100, 50}, 50, 50 + A},                      // the nearest one ahead, in any order
        {{A / 2}, A, 2 * A},                          // none ahead: no room
        {{A, 80}, 80, 80 + A},                        // a stop where the pen is counts as passed
    };
    for (const Case& C : Cases) {
        S.TabStops = C.Stops;
        const Layout L = LayOut(Faces, Fonts, "a\ta", S);
        ASSERT_EQ(L.Glyphs.size(), 3u);
        EXPECT_EQ(L.Glyphs[1].Ch, U'\t');
        EXPECT_NEAR(L.Glyphs[2].X - Gutter, C.SecondA, 1e-9) << C.Stops.size();
        EXPECT_NEAR(L.TextWidth, C.Width, 1e-9) << C.Stops.size();
    }
    // Stops count from the left margin; a tab is no place to wrap, so a line too long breaks
    // inside its word.
    S.TabStops = {300};
    S.LeftMargin = 20;
    const Layout M = LayOut(Faces, Fonts, "a\tbbbbbbbbbbbbbbbb", S);
    EXPECT_NEAR(M.Glyphs[2].X, Gutter + 20 + 300, 1e-9);
    ASSERT_EQ(M.Lines.size(), 2u);
    EXPECT_GT(M.Lines[0].Count, 3u);
    // A tab carried to the next line with its word stops anew there.
    S.LeftMargin = 0;
    S.Width = 4 + 305;
    const Layout C = LayOut(Faces, Fonts, "x a\tbb", S);
    ASSERT_GE(C.Lines.size(), 2u);
    const PlacedGlyph& Carried = C.Glyphs[C.Lines[1].First + 1];
    ASSERT_EQ(Carried.Ch, U'\t');
    EXPECT_NEAR(Carried.X + Carried.Advance - Gutter, 300, 1e-9);
}

TEST(TextLayout, BulletsIndentTheirParagraphsAndAnEmptyLastLineAddsNoHeight)
{
    FaceCache Faces;
    DebianFonts Fonts;
    TextStyle S;
    S.Size = 20;
    S.Width = 200;
    S.Leading = 4;
    S.Multiline = S.WordWrap = true;
    const Layout Plain = LayOut(Faces, Fonts, "ab\rcd", S);
    TextStyle B = S;
    B.Bullet = true;
    B.LeftMargin = 10;
    const Layout L = LayOut(Faces, Fonts, "ab\rcd", B);
    ASSERT_EQ(L.Lines.size(), 2u);
    ASSERT_EQ(L.Glyphs.size(), 6u) << "four characters and two bullets after them";
    EXPECT_NEAR(L.Glyphs[0].X, Gutter + 10 + BulletIndent, 1e-9);
    EXPECT_NEAR(L.TextWidth, Plain.TextWidth, 1e-9) << "the bullet's room is not the text's width";
    for (size_t Para = 0; Para < 2; ++Para) {
        const PlacedGlyph& Bullet = L.Glyphs[4 + Para];
        EXPECT_EQ(Bullet.Ch, BulletChar);
        EXPECT_NEAR(Bullet.X, Gutter + 10, 1e-9);
        EXPECT_EQ(Bullet.Y, L.Lines[Para].Baseline);
    }
    // The room for the text is narrower by the bullet's: a line that fits without it wraps.
    B.LeftMargin = 0;
    S.Width = B.Width = 4 + LayOut(Faces, Fonts, "ab ab ab ab ab", S).TextWidth + 1;
    EXPECT_EQ(LayOut(Faces, Fonts, "ab ab ab ab ab", S).Lines.size(), 1u);
    EXPECT_EQ(LayOut(Faces, Fonts, "ab ab ab ab ab", B).Lines.size(), 2u);

    // A final line break leaves an empty line that adds neither its height nor takes the
    // leading from the line above it.
    S.Width = 200;
    const double Line = Plain.Lines[0].Ascent + Plain.Lines[0].Descent + 4;
    EXPECT_NEAR(Plain.TextHeight, 2 * Line - 4, 1e-9);
    EXPECT_NEAR(LayOut(Faces, Fonts, "ab\rcd\r", S).TextHeight, 2 * Line, 1e-9);
}

TEST(TextLayout, WithoutFontsNothingIsShownAndEverythingIsReported)
{
    FaceCache Faces;
    struct NoFonts : FontSource {
        std::optional<FontData> Find(const std::string&, bool, bool) override { return std::nullopt; }
        std::optional<FontData> Fallback(char32_t, bool, bool) override { return FontData{"bad", std::make_shared<const std::vector<uint8_t>>(10, 0), 0}; }
    } None;
    const Layout L = LayOut(Faces, None, "ab", Ticker());
    EXPECT_TRUE(L.Glyphs.empty());
    EXPECT_EQ(L.Missing, (std::vector<char32_t>{U'a', U'b'}));
    EXPECT_EQ(L.MaxHScroll, 0);
}

TEST(TextLayout, AVeryLongTextIsCut)
{
    DebianFonts Fonts;
    FaceCache Faces;
    // Two-byte characters, so that the cut counts characters, not bytes.
    std::string Long;
    for (size_t I = 0; I < MaxLaidOut + 10; ++I)
        Long += "é";
    const Layout L = LayOut(Faces, Fonts, Long, Ticker());
    EXPECT_TRUE(L.Cut);
    EXPECT_EQ(L.Glyphs.size(), MaxLaidOut);
    const Layout Short = LayOut(Faces, Fonts, Long.substr(0, 2 * MaxLaidOut), Ticker());
    EXPECT_FALSE(Short.Cut);
    EXPECT_EQ(Short.Glyphs.size(), MaxLaidOut);
    EXPECT_EQ(DecodeUtf8("aéb", 2), U"aé");
}

TEST(TextLayout, TheSystemSourceFindsArialAndChinese)
{
    auto System = MakeSystemFontSource();
    if (!System)
        GTEST_SKIP() << "this build asks the host for fonts";
    FaceCache Faces;
    const auto Arial = System->Find("Arial", true, false);
    ASSERT_TRUE(Arial);
    FT_Face F = Faces.Open(*Arial);
    ASSERT_TRUE(F);
    EXPECT_STREQ(F->family_name, "Liberation Sans");
    EXPECT_TRUE(F->style_flags & FT_STYLE_FLAG_BOLD);
    const auto Chinese = System->Fallback(0x5DE5, false, false);
    ASSERT_TRUE(Chinese);
    EXPECT_NE(FT_Get_Char_Index(Faces.Open(*Chinese), 0x5DE5), 0u);
}
