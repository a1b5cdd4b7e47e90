// The HTML subset of text fields: plain text and the formatting of the first run.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "HtmlText.h"

using namespace swf::text;

// Each case goes through ParseHtml with its default arguments and checks only the plain text.
// Paragraph ends, item ends and <br> each add "\r", other tags add nothing, and a '<' that starts
// no tag stays as written. A tag that never closes, an unterminated quoted value or an unquoted
// value stops the text where that tag begins.
TEST(HtmlText, PlainTextOfATable)
{
    // Html is the input; Text is the whole plain text ParseHtml must give for it, with "\r" for
    // every line break.
    const struct {
        const char* Html;
        const char* Text;
    } Cases[] = {
        {R"(<p align="center"><font face="Arial" size="24" color="#ffffff" letterSpacing="0" kerning="0"><b>Hello</b></font></p>)",
         "Hello\r"},
        {"<P ALIGN=\"LEFT\"><FONT FACE=\"Arial\">one</FONT></P><P ALIGN=\"LEFT\"><FONT FACE=\"Arial\">two</FONT></P>",
         "one\rtwo\r"},
        {"<p></p><p>b</p>", "\rb\r"},
        {"<p>a</p><p></p>", "a\r\r"},
        {"<p>a</p>", "a\r"},
        {"a<br>b<BR/>c<br />", "a\rb\rc\r"},
        {"<b>bold <i>both</i></b> <u>under</u> <a href='x.html'>link</a><span class='s'>span</span>",
         "bold both under linkspan"},
        {"a<p>b</p>c", "ab\rc"},
        {"<li>one</li><li>two</li>", "one\rtwo\r"},
        {"x<img src='a.jpg' width='10'>y<blink>z</blink><!-- note <b> -->!", "xyz!"},
        {"&lt;b&gt; &amp; &quot;q&quot; &apos;s&apos;&nbsp;.", "<b> & \"q\" 's'\xC2\xA0."},
        {"&LT;&#65;&#x42;&#X43;&#233;&#x5de5;&#x1F600;", "<ABC\xC3\xA9\xE5\xB7\xA5\xF0\x9F\x98\x80"},
        {"&#0;&#xD800;&#99999999;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"&unknown; & &#; &#x; &#12a; a&b", "&unknown; & &#; &#x; &#12a; a&b"},
        {"1 < 2 <3 <=", "1 < 2 <3 <="},
        {"<font color=\"#ff0000>unterminated attribute", ""},
        {"ok<b", "ok"},
        {"ok<font size=12", "ok"},
        // A value without quotes ends the text where its tag starts.
        {"ok<font color=#00FF00>green</font> more", "ok"},
        {"<b>a</b><p align=left>b</p>", "a"},
        {"ok<!-- never closed", "ok"},
        {"<b><i>unclosed", "unclosed"},
        {"</b></font>stray closers</p>", "stray closers"},
        {"", ""},
    };
    // Streaming C.Html into the assertion names the failing input, since the loop gives no other
    // clue to which row failed.
    for (const auto& C : Cases)
        EXPECT_EQ(ParseHtml(C.Html).Text, C.Text) << C.Html;
}

// First is the format in force at the first character, so later runs, and tags closed before any
// text, do not reach it.
TEST(HtmlText, FirstRunFormatting)
{
    HtmlFormat F = ParseHtml(R"(<p align="center"><font face="Arial" size="24" color="#ffffff" letterSpacing="0" kerning="0"><b>Hello</b></font></p>)").First;
    // Alignment is numeric: "center" gives 2 here and "right" gives 1 below.
    EXPECT_EQ(F.Align, 2);
    EXPECT_EQ(F.Face, "Arial");
    EXPECT_EQ(F.Size, 24.0);
    EXPECT_EQ(F.Color, 0xFFFFFFu);
    EXPECT_EQ(F.Bold, true);
    // Italic is an optional, and EXPECT_FALSE passes only when it holds no value; an Italic
    // explicitly set to false would fail.
    EXPECT_FALSE(F.Italic);
    // kerning="0" sets false rather than leaving the value unset.
    EXPECT_EQ(F.Kerning, false);
    EXPECT_EQ(F.LetterSpacing, 0.0);
    F = ParseHtml(R"(<font letterSpacing="2" kerning="1">x</font>)").First;
    EXPECT_EQ(F.Kerning, true);
    EXPECT_EQ(F.LetterSpacing, 2.0);

    // Upper-case names, single and double quotes; later runs do not count.
    F = ParseHtml("<TEXTFORMAT LEFTMARGIN='4' RIGHTMARGIN='6' INDENT=\"8\" LEADING=\"-2\"><P ALIGN='right'>"
                  "<FONT FACE='Times New Roman' SIZE=\"18\" COLOR=\"#00Ff80\"><I>first</I></FONT>"
                  "<FONT SIZE='40' COLOR='#123456'><B>second</B></FONT></P></TEXTFORMAT>")
            .First;
    // TEXTFORMAT attributes are read with either quote style, and LEADING may be negative.
    EXPECT_EQ(F.LeftMargin, 4.0);
    EXPECT_EQ(F.RightMargin, 6.0);
    EXPECT_EQ(F.Indent, 8.0);
    EXPECT_EQ(F.Leading, -2.0);
    EXPECT_EQ(F.Align, 1);
    EXPECT_EQ(F.Face, "Times New Roman");
    EXPECT_EQ(F.Size, 18.0);
    // Hex digits are read in either case, so "#00Ff80" gives 0x00FF80.
    EXPECT_EQ(F.Color, 0x00FF80u);
    EXPECT_EQ(F.Italic, true);
    EXPECT_FALSE(F.Bold);

    // A closed tag's formatting ends with it; relative sizes add to the size in force.
    F = ParseHtml("<b>x</b>").First;
    EXPECT_EQ(F.Bold, true);
    // <b></b> closes before any character, so "y" starts without bold and Bold stays unset.
    F = ParseHtml("<b></b>y").First;
    EXPECT_FALSE(F.Bold);
    // A signed size is relative: "+4" adds to the outer 20, giving 24.
    F = ParseHtml("<font size='20'><font size='+4'>z</font></font>").First;
    EXPECT_EQ(F.Size, 24.0);
    // Bad values are ignored, not guessed.
    F = ParseHtml("<p align='middle'><font size='big' color='red'>w</font></p>").First;
    // Each value is unparsable, so each optional stays empty instead of taking a default.
    EXPECT_FALSE(F.Align);
    EXPECT_FALSE(F.Size);
    EXPECT_FALSE(F.Color);
    // Line breaks do not start the first run.
    EXPECT_EQ(ParseHtml("<p></p><br><p align='right'>r</p>").First.Align, 1);
    // A text with no characters keeps what its tags set.
    EXPECT_EQ(ParseHtml("<p align='center'><font size='30'></font></p>").First.Align, 2);
}

// Line breaks as Flash makes them: by paragraphs and list items in multiline fields (and in any
// field before SWF 7), by the text's own line ends always; white space alone between tags is
// dropped before SWF 8.
TEST(HtmlText, LineBreaksByFieldAndVersion)
{
    // Each row gives the expected text under three settings of ParseHtml's second and third
    // arguments, paired as in the loop below.
    const struct {
        const char* Html;
        const char* Multiline;  // SWF 8
        const char* Single;     // SWF 8
        const char* Swf7;       // multiline
    } Cases[] = {
        {"<p>test</p>\n", "test\r\r", "test\r", "test\r"},
        {"\ntest\r\n", "\rtest\r", "\rtest\r", "\rtest\r"},
        {"<p></p>", "\r", "", "\r"},
        {" <p>test</p>  <p>test</p> ", " test\r  test\r ", " test  test ", "test\rtest\r"},
        {"<p>a<p>b</p>c<p>d</p>e</p>", "ab\rcd\re", "abcde", "ab\rcd\re"},
        {"<li>a <li>test</li> b</li>", "a \rtest\r b\r", "a test b", "a \rtest\r b\r"},
        {"text<li></li>", "text\r\r", "text", "text\r\r"},
        {"<p><li>test</li></p>", "test\r\r", "test", "test\r\r"},
        {"<p>line 1</p> <br> <p>line 2</p>", "line 1\r \r line 2\r", "line 1  line 2", "line 1\r\rline 2\r"},
        {" <b> </b> ", "   ", "   ", ""},
    };
    // Trace of "<p>test</p>\n": multiline SWF 8 gives "test\r\r", the paragraph end then the
    // text's own "\n"; single-line drops the paragraph break, leaving "\r"; multiline before SWF 8
    // drops the white-only "\n" after the tag, leaving "test\r".
    for (const auto& C : Cases) {
        EXPECT_EQ(ParseHtml(C.Html, true, true).Text, C.Multiline) << C.Html;
        EXPECT_EQ(ParseHtml(C.Html, false, true).Text, C.Single) << C.Html;
        EXPECT_EQ(ParseHtml(C.Html, true, false).Text, C.Swf7) << C.Html;
    }
    // Unlike the raw "\r\n" in the table above, which becomes one "\r", escaped line ends must
    // come back unchanged.
    EXPECT_EQ(ParseHtml(EscapeHtml("a\nb\r\nc<")).Text, "a\nb\r\nc<") << "escaped text comes back as it was";
    const HtmlText Item = ParseHtml("a<li>b</li>");
    ASSERT_EQ(Item.Runs.size(), 2u);
    EXPECT_EQ(Item.Runs[0].second.Bullet, std::nullopt);
    // The second run is "b" plus the break after it, so its length is 2.
    EXPECT_EQ(Item.Runs[1].first, 2u);
    EXPECT_EQ(Item.Runs[1].second.Bullet, true) << "the item's text and its end are in the list";
}

// Each input must finish parsing: 100000 nesting levels, a megabyte of stray '&' or '<', and one
// huge unfinished tag.
TEST(HtmlText, HostileInputEnds)
{
    // Each long string holds 1 << 20 characters; stray '&' and '<' stay as text, so output length
    // equals input length.
    std::string Deep, Amps(1 << 20, '&'), Lt(1 << 20, '<'), OpenTag = "<font" + std::string(1 << 20, ' ');
    for (int I = 0; I < 100000; ++I)
        Deep += "<b><font size='+1'>";
    Deep += "deep";
    EXPECT_EQ(ParseHtml(Deep).Text, "deep");
    EXPECT_EQ(ParseHtml(Amps).Text.size(), Amps.size());
    EXPECT_EQ(ParseHtml(Lt).Text.size(), Lt.size());
    EXPECT_EQ(ParseHtml(OpenTag).Text, "");
    // The length argument keeps the embedded NUL, which must pass through as an ordinary
    // character.
    const std::string Nul("a\0b", 3);
    EXPECT_EQ(ParseHtml(Nul).Text, Nul);
}

TEST(HtmlText, FormattedTextParsesBack)
{
    HtmlFormat F;
    F.Face = "Arial";
    F.Size = 12.5;
    F.Color = 0xFF0000;
    F.Align = 2;
    F.Bold = true;
    // Each "\r" starts a new paragraph that repeats the full P, FONT and B wrapping; "<", ">", "&"
    // and the double quote become entities, and SIZE is a whole number, so 12.5 is written as 13.
    const std::string Html = FormatHtml("a<b>&\"c\"\rsecond", F);
    EXPECT_EQ(Html,
              "<P ALIGN=\"CENTER\"><FONT FACE=\"Arial\" SIZE=\"13\" COLOR=\"#FF0000\" LETTERSPACING=\"0\" "
              "KERNING=\"0\"><B>a&lt;b&gt;&amp;&quot;c&quot;</B></FONT></P>"
              "<P ALIGN=\"CENTER\"><FONT FACE=\"Arial\" SIZE=\"13\" COLOR=\"#FF0000\" LETTERSPACING=\"0\" "
              "KERNING=\"0\"><B>second</B></FONT></P>");
    const HtmlText Back = ParseHtml(Html);
    EXPECT_EQ(Back.Text, "a<b>&\"c\"\rsecond\r") << "each paragraph's end is a line break";
    EXPECT_EQ(Back.First.Face, "Arial");
    EXPECT_EQ(Back.First.Size, 13.0) << "sizes are whole numbers in HTML";
    EXPECT_EQ(Back.First.Color, 0xFF0000u);
    EXPECT_EQ(Back.First.Align, 2);
    EXPECT_EQ(Back.First.Bold, true);
    // Empty paragraphs survive: "\r\rx\r" is four paragraphs, the last empty, and parses back with
    // one more "\r" ending the last.
    for (const std::string Text : {"", "\r", "\r\rx\r", "x\r\r"})
        EXPECT_EQ(ParseHtml(FormatHtml(Text, F)).Text, Text + "\r") << "empty paragraphs stay";
}

TEST(HtmlText, ColoursAreHexDigitsAfterTheHashOfWhichTheLastSixCount)
{
    // Trace: "#2345678" has seven digits and keeps the last six, 0x345678; "#abfg" stops at 'g',
    // giving 0xABF; "#abc" is not widened; white space after the hash is skipped; no digits or no
    // hash leaves the colour unset.
    const struct {
        const char* Value;
        std::optional<uint32_t> Want;
    } Cases[] = {
        {"#abc", 0xABCu},      {"#2345678", 0x345678u}, {"#23456789a", 0x56789Au}, {"# \t234567", 0x234567u},
        {"#abfg", 0xABFu},     {"#g101010", std::nullopt}, {"202020", std::nullopt}, {"#", std::nullopt},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ParseHtml(std::string("<font color='") + C.Value + "'>x</font>").First.Color, C.Want) << C.Value;
}

// A closing tag ends the innermost element only when it names it; </p> and </li> end theirs where
// they are. The break ending a <p> is in its last character's values (none in an empty one), with
// the font values of the last <font> closed empty; other breaks are in the values in force.
TEST(HtmlText, ClosingTagsAndTheFormatOfBreaks)
{
    // At is an index into Text; an empty optional means that value must be unset there.
    struct Want {
        size_t At;
        std::optional<uint32_t> Color;
        std::optional<bool> Bold, Italic, Bullet;
    };
    // Trace of the first row: </b> inside <i> names no innermost element and is skipped, so "b"
    // and "c" stay bold and italic; </i> then closes <i>, "d" is bold only, and the last </b>
    // leaves "e" plain.
    const struct {
        const char* Html;
        const char* Text;
        std::vector<Want> Chars;
    } Cases[] = {
        {"<b>a<i>b</b>c</i>d</b>e", "abcde", {{2, {}, true, true, {}}, {3, {}, true, {}, {}}, {4, {}, {}, {}, {}}}},
        {"<p><li><p>test</p></li></p>", "test\r\r", {{4, {}, {}, {}, true}, {5, {}, {}, {}, true}}},
        {"<p><p><li>test</li></p></p>", "test\r\r", {{4, {}, {}, {}, true}, {5, {}, {}, {}, {}}}},
        {"<p><font color='#111111'></font></p>", "\r", {{0, 0x111111u, {}, {}, {}}}},
        {"<p>t<font color='#121212'></font><p>t</p></p>", "tt\r", {{2, 0x121212u, {}, {}, {}}}},
        {"<p><font color='#010101'>t<b></b></font></p>", "t\r", {{1, 0x010101u, {}, {}, {}}}},
        {"<b><p align='right'></p></b>", "\r", {{0, {}, {}, {}, {}}}},
        {"<li><font color='#010101'>t</font></li>", "t\r", {{1, {}, {}, {}, true}}},
        {"<font color='#010101'><i><br></i></font>", "\r", {{0, 0x010101u, {}, true, {}}}},
    };
    // Start is each run's first index; the run whose [Start, Start + Length) holds W.At supplies
    // the values, e.g. with lengths 2 and 3, index 3 falls in the second run.
    for (const auto& C : Cases) {
        const HtmlText H = ParseHtml(C.Html);
        EXPECT_EQ(H.Text, C.Text) << C.Html;
        for (const Want& W : C.Chars) {
            size_t Start = 0;
            for (const auto& [Length, F] : H.Runs) {
                if (W.At < Start + Length) {
                    EXPECT_EQ(F.Color, W.Color) << C.Html << " at " << W.At;
                    EXPECT_EQ(F.Bold, W.Bold) << C.Html << " at " << W.At;
                    EXPECT_EQ(F.Italic, W.Italic) << C.Html << " at " << W.At;
                    EXPECT_EQ(F.Bullet, W.Bullet) << C.Html << " at " << W.At;
                    break;
                }
                Start += Length;
            }
        }
    }
}

// BaseSize is what a relative size adds to when no <font> sets one, so "+1" over 6 gives 7.
TEST(HtmlText, SizesTargetsTabStopsAndKerningByVersion)
{
    HtmlOptions Six;
    Six.BaseSize = 6;
    EXPECT_EQ(ParseHtml("<font size='+1'>x</font>", Six).First.Size, 7.0) << "from the field's size";
    EXPECT_EQ(ParseHtml("<font size='20'><font size='-3'>x</font></font>", Six).First.Size, 17.0);
    // Sizes above MaxHtmlSize are clamped to it, whether written directly or reached by a relative
    // step.
    EXPECT_EQ(ParseHtml("<font size='300'>x</font>").First.Size, MaxHtmlSize);
    EXPECT_EQ(ParseHtml("<font size='120'><font size='+20'>x</font></font>").First.Size, MaxHtmlSize);
    EXPECT_EQ(ParseHtml("<a href='u' target='_blank'>x</a>").First.Target, "_blank");
    // Entries that are not numbers are skipped, and spaces around numbers are allowed.
    EXPECT_EQ(ParseHtml("<textformat tabstops='10, 20,x,30' blockindent='4'>x</textformat>").First.TabStops,
              (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(ParseHtml("<textformat blockindent='4'>x</textformat>").First.BlockIndent, 4.0);
    EXPECT_EQ(ParseHtml("<font kerning='1'>x</font>").First.Kerning, true);
    HtmlOptions Seven;
    Seven.Kerning = false;
    // With Kerning off in the options, the attribute is not read and the value stays unset rather
    // than false.
    EXPECT_EQ(ParseHtml("<font kerning='1'>x</font>", Seven).First.Kerning, std::nullopt);
}

// Keys are tag names or a dot and a class; a tag takes its name's style, then its class's, so the
// class wins where both set a value.
TEST(HtmlText, AStyleSheetFormatsTagsByNameThenByClass)
{
    HtmlFormat Link, Red, Small;
    Link.Bold = true;
    Link.Color = 0x0000FF;
    Red.Color = 0xFF0000;
    Small.Size = 8;
    // O.Styles holds only a pointer, so the map must outlive every ParseHtml call given O.
    const std::map<std::string, HtmlFormat> Styles{{"a", Link}, {".red", Red}, {".small", Small}, {"font", Red},
                                                   {"p", Red}, {"span", Red}};
    HtmlOptions O;
    O.Styles = &Styles;
    // Trace: "a" takes Link; "b" takes Link's bold, then red's colour; "c" takes p's red and
    // small's size 8; "d" names a class the sheet lacks and stays unset.
    const HtmlText H = ParseHtml("<a>a</a><a class='red'>b</a><p class='small'>c</p><b class='nope'>d</b>", O);
    ASSERT_EQ(H.Text, "abc\rd");
    ASSERT_EQ(H.Runs.size(), 4u);
    EXPECT_EQ(H.Runs[0].second.Color, 0x0000FFu);
    EXPECT_EQ(H.Runs[0].second.Bold, true);
    EXPECT_EQ(H.Runs[1].second.Color, 0xFF0000u) << "the class after the tag's name";
    EXPECT_EQ(ParseHtml("<b class='RED'>x</b>", O).First.Color, 0xFF0000u) << "classes in any case";
    EXPECT_EQ(H.Runs[1].second.Bold, true);
    EXPECT_EQ(H.Runs[2].second.Size, 8.0);
    EXPECT_EQ(H.Runs[3].second.Color, std::nullopt) << "a class the sheet lacks";
    EXPECT_EQ(H.Runs[2].second.Color, 0xFF0000u);
    EXPECT_EQ(ParseHtml("<span class='red'>b</span>").First.Color, std::nullopt) << "no sheet";
    EXPECT_EQ(ParseHtml("<font>x</font>", O).First.Color, std::nullopt) << "font takes no style by its name";
    EXPECT_EQ(ParseHtml("<span>x</span>", O).First.Color, std::nullopt) << "nor does span";
    EXPECT_EQ(ParseHtml("<font class='red' color='#00FF00'>x</font>", O).First.Color, 0x00FF00u)
        << "attributes over the sheet";
}

// With CondenseWhite on, each run of white space becomes one space and white space at the start of
// a line is dropped.
TEST(HtmlText, CondensedWhiteSpace)
{
    const struct {
        const char* Html;
        const char* Multiline;
        const char* Single;
    } Cases[] = {
        {"\n \n", "", ""},
        {" \n \tasdf \t  \n", "asdf ", "asdf "},
        {"test \ntest\n\ntest", "test test test", "test test test"},
        {" <b> </b> ", "", ""},
        {"<b>test</b> \n", "test ", "test "},
        {"\n <p>t\ne s\tt </p> \n", "t e s t \r", "t e s t "},
        {" <p>test</p>  <p>test</p> ", "test\rtest\r", "test test "},
        {"<li>test</li>\n", "test\r", "test "},
        {"a \b \t \n \v b|a \f \r b", "a \b \v b|a \f b", "a \b \v b|a \f b"},
    };
    HtmlOptions O;
    O.CondenseWhite = true;
    // In the last row "\b", "\v" and "\f" stay as characters, while the " \t \n " between "\b" and
    // "\v" becomes one space.
    for (const auto& C : Cases) {
        O.Paragraphs = true;
        EXPECT_EQ(ParseHtml(C.Html, O).Text, C.Multiline) << C.Html;
        O.Paragraphs = false;
        EXPECT_EQ(ParseHtml(C.Html, O).Text, C.Single) << C.Html;
    }
    // Before SWF 8 a paragraph may start with one, and each text counts on its own.
    O.WhiteRuns = false;
    EXPECT_EQ(ParseHtml("\n \tasdf \t  \n", O).Text, " asdf ");
    EXPECT_EQ(ParseHtml(" <b> test1 </b> <i> test2 </i> ", O).Text, " test1  test2 ");
}
