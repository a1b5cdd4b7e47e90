/*
 * Lays UTF-8 text out into positioned glyphs and lines, in pixels. LayOut decodes the text up to
 * MaxLaidOut characters and maps each character to its style run. Each run gets a Shaper that
 * finds glyphs and advances, either in the run's embedded font or in FreeType faces: the family's
 * face first, then a per-character fallback. A first pass places glyphs left to right, breaking at
 * line ends and wrapping words; a second pass measures each line, aligns it, sets baselines and
 * adds bullets. FaceCache owns the FreeType library and faces, which Shaper and PlacedGlyph hold
 * as raw pointers, so it must outlive layouts that use them.
 */
#include "TextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>

namespace swf::text {

namespace {

// East Asian characters: the CJK blocks from U+2E80 to U+9FFF, Hangul syllables, compatibility
// ideographs, half- and full-width forms and the supplementary ideographic plane. A line may wrap
// before or after any of them.
bool BreaksAnywhere(char32_t C)
{
    return (C >= 0x2E80 && C <= 0x9FFF) || (C >= 0xAC00 && C <= 0xD7AF) || (C >= 0xF900 && C <= 0xFAFF) ||
           (C >= 0xFF00 && C <= 0xFFEF) || (C >= 0x20000 && C <= 0x2FFFF);
}

// Found with a null Face means a glyph of the embedded font.
struct Measured {
    bool Found = false;
    FT_Face Face = nullptr;
    unsigned Index = 0;
    double Advance = 0;
};

class Shaper {
public:
    // An embedded font needs no device face; when the family is not found, FPrimary stays null and
    // every character goes to a fallback.
    Shaper(FaceCache& Faces, FontSource& Fonts, const TextStyle& S) : FFaces(Faces), FFonts(Fonts), FStyle(S)
    {
        if (S.Embedded)
            return;
        if (auto Data = Fonts.Find(S.Family, S.Bold, S.Italic))
            FPrimary = Faces.Open(*Data);
    }

    // The face (or embedded glyph) and advance for C; not Found when no font has it.
    Measured Measure(char32_t C)
    {
        Measured M;
        // A character missing from the embedded map is not Found; a glyph index past Advances is
        // Found with advance 0.
        if (const EmbeddedFont* E = FStyle.Embedded) {
            const auto It = E->Glyphs.find(C);
            if (It == E->Glyphs.end())
                return M;
            M.Found = true;
            M.Index = It->second;
            if (M.Index < E->Advances.size())
                M.Advance = InTwips(E->Advances[M.Index]);
            return M;
        }
        M.Face = FaceFor(C);
        if (!M.Face)
            return M;
        M.Found = true;
        // FaceFor only returns faces that have the character, so Index is a real glyph.
        M.Index = FT_Get_Char_Index(M.Face, C);
        // The cache shares one face among Shapers of different sizes, so the size is set again
        // before every load. The advance is in 26.6 fixed point, hence the division by 64; a
        // failed load leaves advance 0.
        SetSize(M.Face);
        if (FT_Load_Glyph(M.Face, M.Index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
            M.Advance = M.Face->glyph->advance.x / 64.0;
        return M;
    }

    // Ascent and descent in pixels of a glyph's face, or of the primary font (Face nullptr).
    std::pair<double, double> Metrics(FT_Face Face) const
    {
        // FreeType's descender is negative, so it is negated into a positive descent.
        if (const EmbeddedFont* E = FStyle.Embedded)
            return {InTwips(E->Ascent), InTwips(E->Descent)};
        if (!Face)
            Face = FPrimary;
        if (!Face)
            return {0, 0};
        SetSize(Face);
        return {Face->size->metrics.ascender / 64.0, -Face->size->metrics.descender / 64.0};
    }

    // An embedded font's em units at the style's size, in pixels cut down to whole twips as
    // Flash lays such text out.
    double InTwips(double Units) const
    {
        // EmSize 1024 at size 12: 512 units give 120 twips, or 6 px, and 100 units give 23.4375,
        // floored to 23, or 1.15 px. The 1e-6 stops a product such as 119.9999999 from flooring
        // one twip short.
        const double Em = FStyle.Embedded->EmSize;
        return std::floor(Units * FStyle.Size * 20 / Em + 1e-6) / 20;
    }

    void SetSize(FT_Face F) const
    {
        // At 72 dpi one point is one pixel; the size is rounded to 1/64 pixel.
        FT_Set_Char_Size(F, 0, static_cast<FT_F26Dot6>(std::lround(FStyle.Size * 64)), 72, 72);
    }

private:
    // Faces are cached per character, null ones included, so a character that no font has is
    // looked up only once per Shaper.
    FT_Face FaceFor(char32_t C)
    {
        if (FPrimary && FT_Get_Char_Index(FPrimary, C))
            return FPrimary;
        const auto It = FFallbacks.find(C);
        if (It != FFallbacks.end())
            return It->second;
        FT_Face F = nullptr;
        if (auto Data = FFonts.Fallback(C, FStyle.Bold, FStyle.Italic))
            if (FT_Face Candidate = FFaces.Open(*Data); Candidate && FT_Get_Char_Index(Candidate, C))
                F = Candidate;
        FFallbacks.emplace(C, F);
        return F;
    }

    FaceCache& FFaces;
    FontSource& FFonts;
    const TextStyle& FStyle;
    FT_Face FPrimary = nullptr;
    std::map<char32_t, FT_Face> FFallbacks;
};

// A tab at X (pixels from the left margin): up to the paragraph's next tab stop, none past the
// last one; without stops, as wide as TabSpaces spaces. It shows no glyph.
Measured Tab(Shaper& Shape, const TextStyle& Para, double X)
{
    // A tab is always Found, so it is never listed as missing. With stops 40 and 80, a tab at X 50
    // advances 30, and one at 90 advances 0; the 1e-9 sends a tab exactly on a stop to the next
    // one.
    Measured M;
    M.Found = true;
    if (Para.TabStops.empty()) {
        const Measured Space = Shape.Measure(' ');
        M.Advance = TabSpaces * Space.Advance;
        return M;
    }
    double Next = HUGE_VAL;
    for (double Stop : Para.TabStops)
        if (Stop > X + 1e-9)
            Next = std::min(Next, Stop);
    if (Next != HUGE_VAL)
        M.Advance = Next - X;
    return M;
}

}  // namespace

// If FreeType fails to start, FLib stays null and Open returns null faces.
FaceCache::FaceCache() { FT_Init_FreeType(&FLib); }

FaceCache::~FaceCache()
{
    for (auto& [Key, E] : FFaces)
        if (E.Face)
            FT_Done_Face(E.Face);
    if (FLib)
        FT_Done_FreeType(FLib);
}

FT_Face FaceCache::Open(const FontData& Font)
{
    // Faces are keyed by Font.Key; only the first call for a key tries to open it, so a key that
    // failed stays null. The bytes are kept because a memory face reads from that buffer while it
    // lives.
    auto [It, New] = FFaces.try_emplace(Font.Key);
    if (New && FLib && Font.Bytes) {
        It->second.Bytes = Font.Bytes;
        if (FT_New_Memory_Face(FLib, Font.Bytes->data(), static_cast<FT_Long>(Font.Bytes->size()), Font.FaceIndex,
                               &It->second.Face) != 0)
            It->second.Face = nullptr;
    }
    return It->second.Face;
}

std::u32string DecodeUtf8(std::string_view S, size_t Max)
{
    std::u32string Out;
    for (size_t I = 0; I < S.size() && Out.size() < Max;) {
        const unsigned char B = static_cast<unsigned char>(S[I]);
        // The lead byte decides the count of continuation bytes: 0xE2 (1110xxxx) takes 2. A stray
        // continuation byte or 0xF8 and above gives -1, which makes it invalid.
        const int Extra = B < 0x80 ? 0 : (B >> 5) == 6 ? 1 : (B >> 4) == 14 ? 2 : (B >> 3) == 30 ? 3 : -1;
        char32_t C = Extra == 0 ? B : Extra == 1 ? (B & 0x1F) : Extra == 2 ? (B & 0x0F) : (B & 0x07);
        // The whole sequence must fit in the string.
        bool Ok = Extra >= 0 && I + Extra < S.size();
        for (int K = 1; Ok && K <= Extra; ++K) {
            const unsigned char Next = static_cast<unsigned char>(S[I + K]);
            Ok = (Next >> 6) == 2;
            C = C << 6 | (Next & 0x3F);
        }
        static constexpr char32_t Least[] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms, values above U+10FFFF and surrogates are rejected: C0 80 decodes to 0,
        // below 0x80.
        if (Ok && (C < Least[Extra < 0 ? 0 : Extra] || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)))
            Ok = false;
        Out.push_back(Ok ? C : 0xFFFD);
        // An invalid sequence consumes only its lead byte, so C0 80 gives two U+FFFD.
        I += Ok ? Extra + 1 : 1;
    }
    return Out;
}

Layout LayOut(FaceCache& Faces, FontSource& Fonts, std::string_view Utf8, const TextStyle& Style)
{
    // A single run SIZE_MAX long covers any text.
    const StyleRun Whole[] = {{SIZE_MAX, Style}};
    return LayOut(Faces, Fonts, Utf8, Whole);
}

Layout LayOut(FaceCache& Faces, FontSource& Fonts, std::string_view Utf8, std::span<const StyleRun> Runs)
{
    static const TextStyle Plain;
    const StyleRun Default[] = {{SIZE_MAX, Plain}};
    if (Runs.empty())
        Runs = Default;
    std::vector<Shaper> Shapes;
    Shapes.reserve(Runs.size());
    for (const StyleRun& R : Runs)
        Shapes.emplace_back(Faces, Fonts, R.Style);
    Layout L;
    // Decoding one past the cap shows whether the text was longer.
    std::u32string Text = DecodeUtf8(Utf8, MaxLaidOut + 1);
    if (Text.size() > MaxLaidOut) {
        Text.resize(MaxLaidOut);
        L.Cut = true;
    }
    // The run of each character.
    std::vector<uint32_t> RunOf(Text.size());
    {
        // Left counts the characters still in the current run. Zero-length runs are skipped, a
        // SIZE_MAX run never runs out, and characters past the last run stay in it. Runs 2,0,3 map
        // characters 0 and 1 to run 0 and the rest to run 2.
        size_t Run = 0, Left = Runs[0].Length;
        for (size_t I = 0; I < Text.size(); ++I) {
            while (Left == 0 && Run + 1 < Runs.size())
                Left = Runs[++Run].Length;
            RunOf[I] = uint32_t(Run);
            if (Left > 0 && Left != SIZE_MAX)
                --Left;
        }
    }
    // A paragraph's layout is its first character's style's.
    size_t Para = 0;
    // Para holds the index of the paragraph's style run, not a paragraph number.
    auto ParaStyle = [&]() -> const TextStyle& { return Runs[Para].Style; };
    auto LeftOf = [](const TextStyle& S) { return S.LeftMargin + S.BlockIndent + (S.Bullet ? BulletIndent : 0); };
    auto AvailableIn = [&](const TextStyle& S) {
        return std::max(0.0, S.Width - 2 * Gutter - LeftOf(S) - S.RightMargin);
    };
    // The first character's style also sets the scroll range computed at the end.
    const TextStyle& First = Runs[Text.empty() ? 0 : RunOf[0]].Style;
    Para = Text.empty() ? 0 : RunOf[0];

    // Break into lines: paragraphs at line ends (multiline fields only), then word wrap.
    std::vector<LaidLine> Lines(1);
    std::vector<size_t> LineParas(1, Para);
    std::vector<bool> ParaStarts(1, true);  // the line a paragraph starts on
    double X = ParaStyle().Indent;
    double Available = AvailableIn(ParaStyle());
    size_t BreakAt = SIZE_MAX;  // glyph index after the last break opportunity of the current line
    // At a line end the next character's run sets the new paragraph; past the end the previous one
    // stays. A new paragraph starts at its Indent, a wrapped line at 0.
    auto NewLine = [&](bool Paragraph, size_t Next) {
        if (Paragraph) {
            Para = Next < Text.size() ? RunOf[Next] : Para;
            Available = AvailableIn(ParaStyle());
        }
        Lines.emplace_back();
        Lines.back().First = L.Glyphs.size();
        LineParas.push_back(Para);
        ParaStarts.push_back(Paragraph);
        X = Paragraph ? ParaStyle().Indent : 0;
        BreakAt = SIZE_MAX;
    };
    for (size_t I = 0; I < Text.size(); ++I) {
        const char32_t C = Text[I];
        // Every line end breaks the line, in single-line fields too ("\r\n" is two).
        if (C == '\r' || C == '\n') {
            NewLine(true, I + 1);
            continue;
        }
        const uint32_t Run = RunOf[I];
        const TextStyle& Style = Runs[Run].Style;
        // X excludes margins until the second pass shifts lines, which is why it can be compared
        // with tab stops measured from the left margin.
        Measured M = C == '\t' ? Tab(Shapes[Run], ParaStyle(), X) : Shapes[Run].Measure(C);
        // A missing character is listed once and takes no room.
        if (!M.Found) {
            if (std::find(L.Missing.begin(), L.Missing.end(), C) == L.Missing.end())
                L.Missing.push_back(C);
            continue;
        }
        if (C != '\t')
            M.Advance += Style.LetterSpacing;
        LaidLine& Line = Lines.back();
        // A space never starts a wrap and may hang past the edge. A line's first glyph is never
        // moved, so wrapping leaves no line empty.
        if (ParaStyle().WordWrap && Line.Count > 0 && X + M.Advance > Available && C != ' ') {
            // Move the glyphs after the last opportunity to a new line, or break here.
            const size_t From = BreakAt != SIZE_MAX && BreakAt > Line.First ? BreakAt : L.Glyphs.size();
            std::vector<PlacedGlyph> Carried(L.Glyphs.begin() + static_cast<std::ptrdiff_t>(From), L.Glyphs.end());
            L.Glyphs.resize(From);
            Line.Count = From - Line.First;
            NewLine(false, I);
            // Carried glyphs restart from X 0 on the new line, and tabs are measured again against
            // the stops there.
            for (PlacedGlyph G : Carried) {
                G.X = X;
                if (G.Ch == '\t')  // stops anew on its new line
                    G.Advance = Tab(Shapes[G.Run], ParaStyle(), X).Advance;
                X += G.Advance;
                L.Glyphs.push_back(G);
                ++Lines.back().Count;
            }
        }
        LaidLine& Current = Lines.back();
        L.Glyphs.push_back(PlacedGlyph{M.Face, M.Index, C, X, 0, M.Advance, Run});
        ++Current.Count;
        X += M.Advance;
        // Opportunities lie after a space or an East Asian character, and before an East Asian
        // character.
        if (C == ' ' || BreaksAnywhere(C))
            BreakAt = L.Glyphs.size();
        else if (I + 1 < Text.size() && BreaksAnywhere(Text[I + 1]))
            BreakAt = L.Glyphs.size();
    }

    // Metrics, alignment and baselines.
    double Y = Gutter;
    double LastLeading = 0, BeforeLast = Gutter;
    std::vector<PlacedGlyph> Bullets;
    for (size_t N = 0; N < Lines.size(); ++N) {
        LaidLine& Line = Lines[N];
        const TextStyle& P = Runs[LineParas[N]].Style;
        double Ascent = 0, Descent = 0, End = 0, Start = 0;
        bool FirstGlyph = true;
        // A line is as high as the highest ascent and deepest descent among its glyphs' faces.
        for (size_t G = Line.First; G < Line.First + Line.Count; ++G) {
            const PlacedGlyph& Placed = L.Glyphs[G];
            const auto [A, D] = Shapes[Placed.Run].Metrics(Placed.Face);
            Ascent = std::max(Ascent, A);
            Descent = std::max(Descent, D);
            if (FirstGlyph)
                Start = Placed.X;
            FirstGlyph = false;
            // Trailing spaces count towards a line's width only when it is left-aligned (in any
            // alignment before SWF 8).
            if (Placed.Ch != ' ' || P.Align == 0 || P.TrailingSpacesCount)
                End = Placed.X + Placed.Advance;
        }
        // An empty line takes the height of its paragraph run's primary font.
        if (Line.Count == 0)
            std::tie(Ascent, Descent) = Shapes[LineParas[N]].Metrics(nullptr);
        // Width runs from 0, or from a negative first X, to End: Start -5 with End 50 gives 55.
        Line.Width = std::max(0.0, End - std::min(Start, 0.0));
        Line.Ascent = Ascent;
        Line.Descent = Descent;
        Line.Baseline = Y + Ascent;
        const double Room = AvailableIn(P);
        // Right alignment adds the free room and centring adds half of it; justify lays out as
        // left. Width 100 with no margins leaves room 96, so a centred 40-pixel line shifts by 2 +
        // 28.
        double Shift = Gutter + LeftOf(P);
        if (P.Align == 1)
            Shift += std::max(0.0, Room - Line.Width);
        else if (P.Align == 2)
            Shift += std::max(0.0, Room - Line.Width) / 2;
        for (size_t G = Line.First; G < Line.First + Line.Count; ++G) {
            L.Glyphs[G].X += Shift;
            L.Glyphs[G].Y = Line.Baseline;
        }
        // A bulleted paragraph's bullet stands at its margin, on its first line.
        if (P.Bullet && ParaStarts[N] && Line.Count > 0)
            if (const Measured B = Shapes[LineParas[N]].Measure(BulletChar); B.Found)
                Bullets.push_back(PlacedGlyph{B.Face, B.Index, BulletChar, Gutter + P.LeftMargin + P.BlockIndent,
                                              Line.Baseline, B.Advance, uint32_t(LineParas[N])});
        BeforeLast = Y;
        // Each line moves Y by its ascent, descent and its paragraph's leading.
        Y += Ascent + Descent + P.Leading;
        LastLeading = P.Leading;
        L.TextWidth = std::max(L.TextWidth, Line.Width);
    }
    // The leading under the last line counts only when it is the only one; an empty last line
    // (after a final line break) adds nothing.
    if (Lines.size() > 1 && Lines.back().Count == 0)
        Y = BeforeLast;
    else if (Lines.size() > 1)
        Y -= LastLeading;
    L.Lines = std::move(Lines);
    // Text made only of line breaks, or of characters no font has, has height 0.
    L.TextHeight = L.Glyphs.empty() ? 0 : Y - Gutter;
    L.Glyphs.insert(L.Glyphs.end(), Bullets.begin(), Bullets.end());
    // How far the widest line, with gutters and the first paragraph's margins, passes the field's
    // width, rounded up and at least 0. Width 100 and TextWidth 150 give 54; the 1e-9 keeps an
    // exact fit at 0.
    L.MaxHScroll = std::max(0, static_cast<int>(std::ceil(L.TextWidth + 2 * Gutter + LeftOf(First) + First.RightMargin -
                                                          First.Width - 1e-9)));
    return L;
}

}  // namespace swf::text
