/*
 * Implements TextFormat's value operations and FormattedText, an ordered vector of format runs
 * over a text, plus the conversion of text and runs to field HTML. EachValue visits the same
 * optional members for Apply, KeepCommon and Complete. A range edit follows one pattern: Split
 * cuts runs at both ends of the range, whole runs inside are changed or replaced, and Join merges
 * equal neighbours and drops empty runs. FormatHtmlRuns decodes the UTF-8 text and cuts it at each
 * "\r" or "\n". It gathers each paragraph's pieces of runs, and Paragraph writes that paragraph's
 * tags, nesting FONT elements by what each run changes.
 */
#include "TextFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "HtmlText.h"
#include "TextLayout.h"
#include "Utf8Append.h"

namespace swf::text {

namespace {

// Calls F(member) for every optional value of a TextFormat pair.
template <class Fn>
void EachValue(TextFormat& A, const TextFormat& B, Fn F)
{
    // Shown is not visited, so Apply, KeepCommon and Complete never touch it; a new optional
    // member must be listed here for those methods to see it.
    F(A.Font, B.Font);
    F(A.Size, B.Size);
    F(A.Color, B.Color);
    F(A.Bold, B.Bold);
    F(A.Italic, B.Italic);
    F(A.Underline, B.Underline);
    F(A.Bullet, B.Bullet);
    F(A.Kerning, B.Kerning);
    F(A.Url, B.Url);
    F(A.Target, B.Target);
    F(A.Align, B.Align);
    F(A.LeftMargin, B.LeftMargin);
    F(A.RightMargin, B.RightMargin);
    F(A.Indent, B.Indent);
    F(A.BlockIndent, B.BlockIndent);
    F(A.Leading, B.Leading);
    F(A.LetterSpacing, B.LetterSpacing);
    F(A.TabStops, B.TabStops);
}

}  // namespace

void TextFormat::Apply(const TextFormat& Other)
{
    // Only values set in Other are copied, so Apply can set or change a value but never unset one.
    EachValue(*this, Other, [](auto& Mine, const auto& Theirs) {
        if (Theirs)
            Mine = Theirs;
    });
}

void TextFormat::KeepCommon(const TextFormat& Other)
{
    // A value survives only when both sides hold it equal; set on one side only, or set
    // differently (Size 12 against 14), it becomes unset, while Bold true against true stays true.
    EachValue(*this, Other, [](auto& Mine, const auto& Theirs) {
        if (Mine != Theirs)
            Mine.reset();
    });
}

bool TextFormat::Complete() const
{
    bool All = true;
    // EachValue takes a mutable first format, so a copy is passed in; only the copy's values are
    // tested and the copy is discarded.
    TextFormat Copy = *this;
    EachValue(Copy, *this, [&](auto& Mine, const auto&) { All = All && Mine.has_value(); });
    return All;
}

TextFormat TextFormat::ParagraphPart() const
{
    // Starts from a default format, so every character value is unset and Shown is Block.
    TextFormat P;
    P.Align = Align;
    P.LeftMargin = LeftMargin;
    P.RightMargin = RightMargin;
    P.Indent = Indent;
    P.BlockIndent = BlockIndent;
    P.Leading = Leading;
    P.Bullet = Bullet;
    P.TabStops = TabStops;
    return P;
}

TextFormat TextFormat::CharacterPart() const
{
    // Resets the eight members that ParagraphPart copies and keeps the rest, Shown included, so
    // the two parts split a format between them.
    TextFormat C = *this;
    C.Align.reset();
    C.LeftMargin.reset();
    C.RightMargin.reset();
    C.Indent.reset();
    C.BlockIndent.reset();
    C.Leading.reset();
    C.Bullet.reset();
    C.TabStops.reset();
    return C;
}

size_t TextFormat::Bytes() const
{
    // Counts string and vector capacity rather than size, because capacity is the storage held.
    return sizeof(TextFormat) + (Font ? Font->capacity() : 0) + (Url ? Url->capacity() : 0) +
           (Target ? Target->capacity() : 0) + (TabStops ? TabStops->capacity() * sizeof(double) : 0);
}

size_t FormattedText::Length() const
{
    // Linear in the number of runs; Apply, Replace and At each walk the runs again as well.
    size_t N = 0;
    for (const FormatRun& R : FRuns)
        N += R.Length;
    return N;
}

void FormattedText::Reset(size_t Length, const TextFormat& F)
{
    // A zero Length leaves no runs at all, which keeps the no-empty-run rule.
    FRuns.clear();
    if (Length)
        FRuns.push_back({Length, F});
}

void FormattedText::Append(size_t Length, const TextFormat& F)
{
    // Zero-length appends are ignored, and a format equal to the last run's extends that run, so
    // neighbours stay unlike.
    if (!Length)
        return;
    if (!FRuns.empty() && FRuns.back().Format == F)
        FRuns.back().Length += Length;
    else
        FRuns.push_back({Length, F});
}

// Only a position strictly inside a run splits it; 0, an existing boundary or a position past the
// end leaves the runs unchanged. Runs 5,3 split at 7 become 5,2,1.
void FormattedText::Split(size_t At)
{
    size_t Start = 0;
    for (size_t I = 0; I < FRuns.size(); ++I) {
        const size_t End = Start + FRuns[I].Length;
        if (At > Start && At < End) {
            FormatRun Tail{End - At, FRuns[I].Format};
            FRuns[I].Length = At - Start;
            // The tail goes right after the cut run; only one run can contain At, so the walk
            // stops here.
            FRuns.insert(FRuns.begin() + std::ptrdiff_t(I) + 1, std::move(Tail));
            return;
        }
        Start = End;
    }
}

// Rebuilds the vector, dropping zero-length runs and merging equal formats, including formats that
// Apply or Replace made equal.
void FormattedText::Join()
{
    std::vector<FormatRun> Out;
    Out.reserve(FRuns.size());
    for (FormatRun& R : FRuns) {
        if (!R.Length)
            continue;
        if (!Out.empty() && Out.back().Format == R.Format)
            Out.back().Length += R.Length;
        else
            Out.push_back(std::move(R));
    }
    FRuns = std::move(Out);
}

void FormattedText::Apply(size_t Begin, size_t End, const TextFormat& F)
{
    // End is clamped to the text; a range that is then empty or reversed changes nothing.
    End = std::min(End, Length());
    if (Begin >= End)
        return;
    // After both splits every run lies wholly inside or wholly outside the range. One run of 10
    // with Apply(3, 6) becomes 3,3,4; only the middle run takes F, and Join merges it back when F
    // changed nothing.
    Split(Begin);
    Split(End);
    size_t Start = 0;
    for (FormatRun& R : FRuns) {
        if (Start >= Begin && Start + R.Length <= End)
            R.Format.Apply(F);
        Start += R.Length;
    }
    Join();
}

TextFormat FormattedText::Common(size_t Begin, size_t End) const
{
    std::optional<TextFormat> Shared;
    size_t Start = 0;
    for (const FormatRun& R : FRuns) {
        // A run counts when it starts before End and ends after Begin. With runs 4,4,4, Common(3,
        // 5) intersects the first two.
        if (Start < End && Start + R.Length > Begin) {
            if (Shared)
                Shared->KeepCommon(R.Format);
            else
                Shared = R.Format;
        }
        Start += R.Length;
    }
    // When no run overlaps the range, for example when the text has no runs, the result is a
    // default format with every value unset.
    if (!Shared) {
        TextFormat None;
        return None;
    }
    // The result's Shown is Block whatever the runs held.
    Shared->Shown = Display::Block;
    return *Shared;
}

std::optional<TextFormat> FormattedText::At(size_t I) const
{
    size_t Start = 0;
    for (const FormatRun& R : FRuns) {
        if (I < Start + R.Length)
            return R.Format;
        Start += R.Length;
    }
    if (FRuns.empty())
        return std::nullopt;
    return FRuns.back().Format;
}

void FormattedText::Replace(size_t Begin, size_t End, size_t Count, const TextFormat& F)
{
    // Begin is clamped to End after End is clamped to the length, so 0 <= Begin <= End <= N holds
    // below.
    const size_t N = Length();
    End = std::min(End, N);
    Begin = std::min(Begin, End);
    Split(Begin);
    Split(End);
    std::vector<FormatRun> Out;
    size_t Start = 0;
    bool Placed = false;
    for (FormatRun& R : FRuns) {
        const size_t L = R.Length;
        // The new run goes in front of the first run starting at or after Begin. One run of 10
        // with Replace(2, 5, 1, F) splits to 2,3,5 and yields 2, then 1 in F, then 5.
        if (!Placed && Start >= Begin) {
            Out.push_back({Count, F});
            Placed = true;
        }
        // Runs inside [Begin, End) are dropped. A Count of 0 leaves an empty run that Join
        // removes, so such a Replace only deletes.
        if (Start < Begin || Start >= End)
            Out.push_back(std::move(R));
        Start += L;
    }
    // Begin at the end of the text has no run starting there, so the new run is appended.
    if (!Placed)
        Out.push_back({Count, F});
    FRuns = std::move(Out);
    Join();
}

size_t FormattedText::Bytes() const
{
    // Unused vector capacity counts as bare FormatRun slots. Each used run adds its format's heap
    // bytes; sizeof(TextFormat) is subtracted because sizeof(FormatRun) already includes it.
    size_t N = sizeof(FormattedText) + (FRuns.capacity() - FRuns.size()) * sizeof(FormatRun);
    for (const FormatRun& R : FRuns)
        N += R.Format.Bytes() - sizeof(TextFormat) + sizeof(FormatRun);
    return N;
}

namespace {

std::string Number(double V)
{
    char B[32];
    // Non-finite values are written as 0; %g keeps six significant digits, so 20 prints as "20"
    // and 1.5 as "1.5".
    std::snprintf(B, sizeof B, "%g", std::isfinite(V) ? V : 0.0);
    return B;
}

std::string Hex(uint32_t C)
{
    char B[8];
    // Only the low 24 bits are written, as six upper-case hex digits: 0xFF8000 gives "FF8000".
    std::snprintf(B, sizeof B, "%06X", unsigned(C & 0xFFFFFF));
    return B;
}

// The <FONT> attributes of F that Base does not share (all of them without Base).
std::string FontAttributes(const TextFormat& F, const TextFormat* Base)
{
    std::string A;
    // Without Base every attribute differs, so all five are written. Unset values are written as
    // defaults: an empty face, size 12, colour 000000, spacing 0 and kerning 0. Size is rounded to
    // a whole number.
    auto Differs = [&](auto Member) { return !Base || F.*Member != Base->*Member; };
    if (Differs(&TextFormat::Font))
        A += " FACE=\"" + EscapeHtml(F.Font.value_or("")) + "\"";
    if (Differs(&TextFormat::Size))
        A += " SIZE=\"" + std::to_string(std::lround(F.Size.value_or(12))) + "\"";
    if (Differs(&TextFormat::Color))
        A += " COLOR=\"#" + Hex(F.Color.value_or(0)) + "\"";
    if (Differs(&TextFormat::LetterSpacing))
        A += " LETTERSPACING=\"" + Number(F.LetterSpacing.value_or(0)) + "\"";
    if (Differs(&TextFormat::Kerning))
        A += std::string(" KERNING=\"") + (F.Kerning.value_or(false) ? "1" : "0") + "\"";
    return A;
}

void Paragraph(std::string& Out, std::u32string_view Chars, const std::vector<FormatRun>& Pieces)
{
    static constexpr const char* AlignNames[] = {"LEFT", "RIGHT", "CENTER", "JUSTIFY"};
    // Pieces must not be empty; its first format supplies the paragraph's block attributes,
    // alignment and outer FONT.
    const TextFormat& P = Pieces.front().Format;
    std::string Block;
    auto Attr = [&](const char* Name, const std::optional<double>& V) {
        // Unset or zero values are left out, so TEXTFORMAT is written only when a value is
        // non-zero or tab stops exist.
        if (V && *V != 0)
            Block += std::string(" ") + Name + "=\"" + Number(*V) + "\"";
    };
    Attr("LEFTMARGIN", P.LeftMargin);
    Attr("RIGHTMARGIN", P.RightMargin);
    Attr("INDENT", P.Indent);
    Attr("BLOCKINDENT", P.BlockIndent);
    Attr("LEADING", P.Leading);
    if (P.TabStops && !P.TabStops->empty()) {
        Block += " TABSTOPS=\"";
        for (size_t I = 0; I < P.TabStops->size(); ++I)
            Block += (I ? "," : "") + Number((*P.TabStops)[I]);
        Block += "\"";
    }
    if (!Block.empty())
        Out += "<TEXTFORMAT" + Block + ">";
    const bool Bullet = P.Bullet.value_or(false);
    // Masking with 3 keeps the index inside AlignNames. A bulleted paragraph is an LI and writes
    // no alignment.
    Out += Bullet ? "<LI>" : std::string("<P ALIGN=\"") + AlignNames[P.Align.value_or(0) & 3] + "\">";
    Out += "<FONT" + FontAttributes(P, nullptr) + ">";
    // A run's <FONT> nests in the ones before it, with what differs from the run before; a run in
    // the values of an enclosing level closes the <FONT>s back to it.
    std::vector<TextFormat> Fonts{P};  // the font values of each level, the paragraph's first
    size_t At = 0;
    for (const FormatRun& R : Pieces) {
        const TextFormat& F = R.Format;
        // Searches from the innermost level outward for one whose font values equal the run's and
        // closes every FONT above it. Under an outer size of 12, a size 14 run opens a level, and
        // a following size 12 run matches level 0 and closes it.
        for (size_t Level = Fonts.size(); Level-- > 0;)
            if (FontAttributes(F, &Fonts[Level]).empty()) {
                for (; Fonts.size() > Level + 1; Fonts.pop_back())
                    Out += "</FONT>";
                break;
            }
        // What still differs from the innermost level opens a new FONT. Inner records the run's
        // five font values so that later runs are compared with them.
        if (const std::string Differs = FontAttributes(F, &Fonts.back()); !Differs.empty()) {
            Out += "<FONT" + Differs + ">";
            TextFormat Inner = Fonts.back();
            Inner.Font = F.Font;
            Inner.Size = F.Size;
            Inner.Color = F.Color;
            Inner.LetterSpacing = F.LetterSpacing;
            Inner.Kerning = F.Kerning;
            Fonts.push_back(std::move(Inner));
        }
        std::string Open, Close;
        // A link is written only for a non-empty Url. Close is built by inserting at the front, so
        // closing tags mirror the opening ones: A outermost, then B, I, U.
        if (F.Url && !F.Url->empty()) {
            Open += "<A HREF=\"" + EscapeHtml(*F.Url) + "\" TARGET=\"" + EscapeHtml(F.Target.value_or("")) + "\">";
            Close.insert(0, "</A>");
        }
        for (auto [Flag, Tag] : {std::pair{F.Bold, "B"}, std::pair{F.Italic, "I"}, std::pair{F.Underline, "U"}})
            if (Flag.value_or(false)) {
                Open += std::string("<") + Tag + ">";
                Close.insert(0, std::string("</") + Tag + ">");
            }
        std::string Piece;
        // substr takes this piece's characters; the piece lengths must add up to the paragraph's
        // characters for the text to line up.
        for (char32_t C : Chars.substr(At, R.Length))
            AppendUtf8(Piece, C);
        Out += Open + EscapeHtml(Piece) + Close;
        At += R.Length;
    }
    // Closes the nested levels still open, then the paragraph's own FONT.
    for (size_t I = 1; I < Fonts.size(); ++I)
        Out += "</FONT>";
    Out += "</FONT>";
    Out += Bullet ? "</LI>" : "</P>";
    if (!Block.empty())
        Out += "</TEXTFORMAT>";
}

}  // namespace

std::string FormatHtmlRuns(std::string_view Text, const FormattedText& Runs, const TextFormat& Empty)
{
    const std::u32string Chars = DecodeUtf8(Text);
    std::string Out;
    // Empty text or no runs still yields one empty paragraph, formatted in Empty.
    if (Chars.empty() || Runs.Runs().empty()) {
        std::vector<FormatRun> None{{0, Empty}};
        Paragraph(Out, {}, None);
        return Out;
    }
    // Each paragraph's pieces of runs, its line break with them: a break in a format of its own
    // shows as an empty piece. The paragraph's values are its first character's, so pieces that
    // differ in them alone are one.
    size_t Start = 0;
    // Through includes the paragraph's break. "ab\rcd" in one run of 5 gives [0,2) with Through 3,
    // then [3,5) with Through 5. "\r\n" counts as two breaks, with an empty paragraph between
    // them.
    while (Start <= Chars.size()) {
        size_t End = Start;
        while (End < Chars.size() && Chars[End] != U'\r' && Chars[End] != U'\n')
            ++End;
        const size_t Through = std::min(End + 1, Chars.size());
        std::vector<FormatRun> Pieces;
        size_t RunStart = 0;
        for (const FormatRun& R : Runs.Runs()) {
            // The part of this run that falls in [Start, Through). Neighbouring parts whose
            // character values are equal join, even when their paragraph values differ.
            const size_t A = std::max(RunStart, Start), B = std::min(RunStart + R.Length, Through);
            if (A < B) {
                if (!Pieces.empty() && Pieces.back().Format.CharacterPart() == R.Format.CharacterPart())
                    Pieces.back().Length += B - A;
                else
                    Pieces.push_back({B - A, R.Format});
            }
            RunStart += R.Length;
        }
        // When the runs cover less than the text, the paragraph takes the format At gives for its
        // start, or Empty when there are no runs.
        if (Pieces.empty())
            Pieces.push_back({0, Runs.At(Start).value_or(Empty)});
        // The break's character is taken off the last piece. When that piece held only the break,
        // it stays as an empty piece in the break's format.
        if (Through > End && Pieces.back().Length > 0)
            Pieces.back().Length -= 1;  // the break, not shown
        Paragraph(Out, std::u32string_view(Chars).substr(Start, End - Start), Pieces);
        // A break that ends the text starts no paragraph.
        if (End + 1 >= Chars.size())
            break;
        // Steps past the break character.
        Start = End + 1;
    }
    return Out;
}

}  // namespace swf::text
