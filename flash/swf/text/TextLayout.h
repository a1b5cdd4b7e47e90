// Text field layout with device fonts (FreeType faces from a FontSource, a fallback font for the
// characters the family lacks) or with a font embedded in the movie, lines (with word wrap when asked), alignment, margins, indent,
// leading, and the horizontal scroll range of a single-line field.
//
// Units are pixels. Like Flash's text fields, text sits 2 pixels inside the field's bounds on
// every side (the gutter); X and Y of glyphs are relative to the field's top left corner before
// scrolling.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FontSource.h"

namespace swf::text {

constexpr double Gutter = 2;
// The room a bulleted paragraph's text leaves on its left for the bullet, in pixels.
constexpr double BulletIndent = 36;
constexpr char32_t BulletChar = 0x2022;
// A tab in a paragraph without tab stops is as wide as this many spaces.
constexpr int TabSpaces = 6;

// FreeType faces opened from font data, kept while the cache lives.
class FaceCache {
public:
    FaceCache();
    ~FaceCache();
    FaceCache(const FaceCache&) = delete;
    FaceCache& operator=(const FaceCache&) = delete;

    FT_Face Open(const FontData& Font);  // nullptr when FreeType cannot read it
    FT_Library Library() const { return FLib; }

private:
    struct Entry {
        std::shared_ptr<const std::vector<uint8_t>> Bytes;
        FT_Face Face = nullptr;
    };
    FT_Library FLib = nullptr;
    std::map<std::string, Entry> FFaces;
};

// A font the movie embeds (DefineFont2/3 glyphs): which glyph shows a character, and the advances
// and line metrics in its em square. Its glyph shapes stay with the movie; a layout names them by
// index.
struct EmbeddedFont {
    double EmSize = 1024;            // 20480 for DefineFont3
    double Ascent = 0, Descent = 0;  // em units
    std::map<char32_t, unsigned> Glyphs;
    std::vector<double> Advances;    // em units, one per glyph
};

struct TextStyle {
    std::string Family = "Arial";
    bool Bold = false, Italic = false;
    double Size = 12;               // the font height in pixels
    uint8_t Align = 0;              // 0 left, 1 right, 2 centre, 3 justify (laid out as left)
    double LeftMargin = 0, RightMargin = 0, Indent = 0, Leading = 0;
    double LetterSpacing = 0;       // pixels added after each character
    double BlockIndent = 0;         // pixels, added to the left margin
    // Where tabs stop, in pixels from the left margin, in order. Without stops a tab is as wide as
    // TabSpaces spaces; past the last stop it takes no room.
    std::vector<double> TabStops;
    bool Bullet = false;            // the paragraph's text is BulletIndent further in, after a bullet
    bool TrailingSpacesCount = false;  // in the width of lines not left-aligned (movies before SWF 8)
    bool Multiline = false, WordWrap = false;
    double Width = 100, Height = 100;  // the field's bounds
    const EmbeddedFont* Embedded = nullptr;  // set: only its glyphs are shown, no device font
    bool operator==(const TextStyle&) const = default;
};

struct PlacedGlyph {
    FT_Face Face = nullptr;  // nullptr: a glyph of the style's embedded font
    unsigned Index = 0;      // glyph index in Face or in the embedded font
    char32_t Ch = 0;         // a tab ('\t') takes room and shows nothing
    double X = 0, Y = 0;  // pen position on the baseline
    double Advance = 0;
    uint32_t Run = 0;  // the style run it is in
};

struct LaidLine {
    size_t First = 0, Count = 0;  // glyphs
    double Width = 0;             // of the text, without margins
    double Ascent = 0, Descent = 0, Baseline = 0;
};

struct Layout {
    // The characters' glyphs in order, then the bullets of bulleted paragraphs (in no line).
    std::vector<PlacedGlyph> Glyphs;
    std::vector<LaidLine> Lines;
    double TextWidth = 0;   // the widest line
    double TextHeight = 0;  // all lines, leading included
    int MaxHScroll = 0;     // pixels a single-line field can scroll
    std::vector<char32_t> Missing;  // characters no font could show
    bool Cut = false;               // the text had more than MaxLaidOut characters
};

// The bytes a layout holds.
inline size_t LayoutBytes(const Layout& L)
{
    return sizeof(Layout) + L.Glyphs.capacity() * sizeof(PlacedGlyph) + L.Lines.capacity() * sizeof(LaidLine) +
           L.Missing.capacity() * sizeof(char32_t);
}

// Characters laid out at most; the rest of a longer text is not shown (a field this long is
// past reading, and a hostile movie's would cost seconds and hundreds of megabytes a frame).
constexpr size_t MaxLaidOut = size_t(1) << 16;

// UTF-8 to code points; a byte that does not start a valid sequence becomes U+FFFD.
// At most Max code points.
std::u32string DecodeUtf8(std::string_view Utf8, size_t Max = SIZE_MAX);

Layout LayOut(FaceCache& Faces, FontSource& Fonts, std::string_view Utf8, const TextStyle& Style);

// A stretch of text in one style: Length characters (code points).
struct StyleRun {
    size_t Length = 0;
    TextStyle Style;
    bool operator==(const StyleRun&) const = default;
};

// Text in runs of styles, in order (the text past the last run is in the last run's style). A
// paragraph is laid out (alignment, margins, indent, leading, word wrap) in the style of its first
// character; its lines are as high as their highest glyphs.
Layout LayOut(FaceCache& Faces, FontSource& Fonts, std::string_view Utf8, std::span<const StyleRun> Runs);

}  // namespace swf::text
