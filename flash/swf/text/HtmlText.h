// The HTML subset of text fields: <p align>, <br>, <font face size color>, <b>, <i>, <u>, <a href target>,
// <li>, <span>, <textformat leftmargin rightmargin indent leading> and <img> (not shown); the
// entities &lt; &gt; &amp; &quot; &apos; &nbsp; and &#NN; / &#xHH;. Tag and attribute names are
// not case-sensitive; unknown tags are dropped and their text kept.
//
// The result is the field's plain text, as its `text` property gives it: a paragraph's end and
// <br> become "\r". The formatting comes as what is in force at the first character and as runs
// along the text.
#pragma once

#include <compare>
#include <map>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace swf::text {

// Formatting an HTML text sets; what it does not set stays empty.
struct HtmlFormat {
    std::optional<std::string> Face;
    std::optional<double> Size;       // pixels
    std::optional<uint32_t> Color;    // 0xRRGGBB
    std::optional<bool> Bold, Italic, Underline;
    std::optional<uint8_t> Align;     // 0 left, 1 right, 2 centre, 3 justify
    std::optional<double> LeftMargin, RightMargin, Indent, Leading;  // pixels
    std::optional<double> LetterSpacing, BlockIndent;                 // pixels
    std::optional<bool> Kerning;
    std::optional<bool> Bullet;  // in <li>
    std::optional<std::vector<double>> TabStops;  // pixels
    std::optional<std::string> Url, Target;
    auto operator<=>(const HtmlFormat&) const = default;
};

struct HtmlText {
    std::string Text;   // UTF-8, "\r" between paragraphs
    HtmlFormat First;   // in force at the first character (or at the end of a text with none)
    // The formatting of each stretch of Text in order: its length in characters (code points).
    std::vector<std::pair<size_t, HtmlFormat>> Runs;
};

// Tags nested deeper than this do not change the formatting.
constexpr size_t MaxHtmlDepth = 64;
// The largest font size an HTML text sets, and the most tab stops it gives a paragraph.
constexpr double MaxHtmlSize = 127;
constexpr size_t MaxTabStops = 64;

struct HtmlOptions {
    // Line ends in the text end paragraphs. With Paragraphs (a multiline field, or any field
    // before SWF 7) <br> and the end of a <p> or <li> end one too, and <li> starts on a line of
    // its own; a <p> inside another is dropped.
    bool Paragraphs = true;
    bool WhiteRuns = true;       // without (before SWF 8) text of white space alone between tags is dropped
    double BaseSize = 12;        // a relative <font size> with no size in force counts from it
    bool Kerning = true;         // without (before SWF 8) <font kerning> is ignored
    // Spaces, tabs and line ends are one space, none at the start of a paragraph or after another.
    bool CondenseWhite = false;
    // A style sheet's formats by tag name and by ".class": p, li and a take their name's,
    // any tag its class's (whatever its case: the keys are in lower case), and then what its
    // attributes set.
    const std::map<std::string, HtmlFormat>* Styles = nullptr;
};

// The values Style sets, over F.
void ApplyStyle(HtmlFormat& F, const HtmlFormat& Style);

// Never fails: a '<' that starts no tag is text, a tag cut off by the end of the input is dropped,
// an unknown entity stays as written.
HtmlText ParseHtml(std::string_view Html, const HtmlOptions& Options);
HtmlText ParseHtml(std::string_view Html, bool Paragraphs = true, bool WhiteRuns = true);

// Text with <, >, &, " and "\n" as entities, so that ParseHtml gives it back.
std::string EscapeHtml(std::string_view Text);

// Plain text as one <P ALIGN=..><FONT ...>..</FONT></P> per paragraph (ended by "\r"; a lone "\n"
// stays in its paragraph), the way a field gives its text
// as HTML. F's Face, Size, Color and Align should be set; Bold, Italic and Underline add <B>, <I>, <U>.
std::string FormatHtml(std::string_view Text, const HtmlFormat& F);

}  // namespace swf::text
