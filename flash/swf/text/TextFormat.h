// Character formatting of text fields: a TextFormat's values (each may be unset), and the runs of
// formats over a field's text. Positions count characters (code points) of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace swf::text {

enum class Display : uint8_t { Block, Inline, None };

// What a TextFormat sets. Unset values read as null to scripts; over a range of text a value the
// characters do not share is unset too.
struct TextFormat {
    std::optional<std::string> Font;
    std::optional<double> Size;  // pixels
    std::optional<uint32_t> Color;  // 0xRRGGBB
    std::optional<bool> Bold, Italic, Underline, Bullet, Kerning;
    std::optional<std::string> Url, Target;
    std::optional<uint8_t> Align;  // 0 left, 1 right, 2 centre, 3 justify
    std::optional<double> LeftMargin, RightMargin, Indent, BlockIndent, Leading, LetterSpacing;
    std::optional<std::vector<double>> TabStops;
    Display Shown = Display::Block;
    bool operator==(const TextFormat&) const = default;

    // The values Other sets replace these.
    void Apply(const TextFormat& Other);
    // Only the values both have alike stay set.
    void KeepCommon(const TextFormat& Other);
    // Every value set (a format text can be shown in).
    bool Complete() const;
    // The values that belong to whole paragraphs (align, margins, indents, leading, bullet, tab
    // stops), and the others, of the characters.
    TextFormat ParagraphPart() const;
    TextFormat CharacterPart() const;
    size_t Bytes() const;
};

struct FormatRun {
    size_t Length = 0;
    TextFormat Format;
    bool operator==(const FormatRun&) const = default;
};

// A text's formatting: runs covering it in order, no run empty, neighbours unlike.
class FormattedText {
public:
    size_t Length() const;
    const std::vector<FormatRun>& Runs() const { return FRuns; }
    // The whole text of Length characters in F.
    void Reset(size_t Length, const TextFormat& F);
    // Length more characters in F at the end.
    void Append(size_t Length, const TextFormat& F);
    // The values F sets, over [Begin, End) (clamped to the text).
    void Apply(size_t Begin, size_t End, const TextFormat& F);
    // The values the characters of [Begin, End) share; all unset for an empty range.
    TextFormat Common(size_t Begin, size_t End) const;
    // The format of the character at I (the last one's past the end); nothing for an empty text.
    std::optional<TextFormat> At(size_t I) const;
    // [Begin, End) replaced by Count characters in F.
    void Replace(size_t Begin, size_t End, size_t Count, const TextFormat& F);
    size_t Bytes() const;

private:
    void Split(size_t At);  // a run boundary at At
    void Join();            // merges like neighbours and drops empty runs
    std::vector<FormatRun> FRuns;
};

// Text (UTF-8, paragraphs ended by "\r") in its runs as the HTML a field gives: per paragraph
// <TEXTFORMAT> (for margins, indents, leading and tab stops that are not zero), <P ALIGN> or <LI>,
// and <FONT> with the paragraph's first face, size, colour, letter spacing and kerning; inside,
// a run <FONT> with what differs, <A>, <B>, <I> and <U>. Empty text gives one paragraph in Empty.
std::string FormatHtmlRuns(std::string_view Text, const FormattedText& Runs, const TextFormat& Empty);

}  // namespace swf::text
