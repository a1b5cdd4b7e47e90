#include "HtmlText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "Utf8Append.h"

namespace swf::text {

namespace {

char Lower(char C)
{
    return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C;
}

bool IsSpace(char C)
{
    return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f';
}

bool IsAlpha(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

bool SameName(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (Lower(A[I]) != Lower(B[I]))
            return false;
    return true;
}

// A character of the text: NUL, which would end a C string, shows as U+FFFD too.
void AppendChar(std::string& Out, char32_t C)
{
    AppendUtf8(Out, C == 0 ? 0xFFFD : C);
}

// The entity at H[At] (which is '&') appended to Out; the bytes it took, 0 when it is none.
size_t Entity(std::string_view H, size_t At, std::string& Out)
{
    constexpr size_t Longest = 12;
    const size_t Semi = H.substr(At + 1, Longest).find(';');
    if (Semi == std::string_view::npos)
        return 0;
    const size_t End = At + 1 + Semi;
    const std::string_view Name = H.substr(At + 1, End - At - 1);
    if (Name.size() >= 2 && Name[0] == '#') {
        const bool Hex = Name[1] == 'x' || Name[1] == 'X';
        const std::string_view Digits = Name.substr(Hex ? 2 : 1);
        if (Digits.empty())
            return 0;
        uint32_t V = 0;
        for (char C : Digits) {
            int D;
            if (C >= '0' && C <= '9')
                D = C - '0';
            else if (Hex && Lower(C) >= 'a' && Lower(C) <= 'f')
                D = Lower(C) - 'a' + 10;
            else
                return 0;
            V = V * (Hex ? 16 : 10) + uint32_t(D);
            if (V > 0x10FFFF)
                V = 0x110000;  // stays out of range
        }
        AppendChar(Out, V);
        return End - At + 1;
    }
    static constexpr std::pair<std::string_view, std::string_view> Named[] = {
        {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
    for (const auto& [N, Text] : Named)
        if (SameName(Name, N)) {
            Out += Text;
            return End - At + 1;
        }
    return 0;
}

std::string DecodeEntities(std::string_view S)
{
    std::string Out;
    for (size_t I = 0; I < S.size();) {
        if (S[I] == '&')
            if (size_t N = Entity(S, I, Out)) {
                I += N;
                continue;
            }
        Out += S[I++];
    }
    return Out;
}

// A whole number with an optional sign; nothing when it has no digits.
std::optional<double> Number(std::string_view S, bool* Relative = nullptr)
{
    size_t I = 0;
    while (I < S.size() && IsSpace(S[I]))
        ++I;
    bool Negative = false;
    if (I < S.size() && (S[I] == '+' || S[I] == '-')) {
        Negative = S[I] == '-';
        if (Relative)
            *Relative = true;
        ++I;
    }
    double V = 0;
    bool Any = false;
    for (; I < S.size() && S[I] >= '0' && S[I] <= '9'; ++I) {
        Any = true;
        if (V < 1e6)
            V = V * 10 + (S[I] - '0');
    }
    if (!Any)
        return std::nullopt;
    return Negative ? -V : V;
}

std::optional<uint32_t> Color(std::string_view S)
{
    if (S.empty() || S[0] != '#')
        return std::nullopt;
    uint32_t V = 0;
    size_t N = 0;
    size_t From = 1;  // white space after '#' is passed over
    while (From < S.size() && IsSpace(S[From]))
        ++From;
    for (char C : S.substr(From)) {
        int D;
        if (C >= '0' && C <= '9')
            D = C - '0';
        else if (Lower(C) >= 'a' && Lower(C) <= 'f')
            D = Lower(C) - 'a' + 10;
        else
            break;
        ++N;
        V = (V << 4 | uint32_t(D)) & 0xFFFFFF;  // the last six digits count
    }
    if (N == 0)
        return std::nullopt;
    return V & 0xFFFFFF;
}

std::optional<uint8_t> Align(std::string_view S)
{
    if (SameName(S, "left"))
        return 0;
    if (SameName(S, "right"))
        return 1;
    if (SameName(S, "center"))
        return 2;
    if (SameName(S, "justify"))
        return 3;
    return std::nullopt;
}

// Comma-separated whole numbers; the ones that are none are left out.
std::vector<double> TabStops(std::string_view S)
{
    std::vector<double> Stops;
    size_t From = 0;
    while (From <= S.size() && Stops.size() < MaxTabStops) {
        size_t End = S.find(',', From);
        if (End == std::string_view::npos)
            End = S.size();
        if (auto V = Number(S.substr(From, End - From)))
            Stops.push_back(*V);
        From = End + 1;
    }
    return Stops;
}

struct Attribute {
    std::string Name;  // lower case
    std::string Value;
};

struct Tag {
    std::string Name;  // lower case
    bool Closing = false;
    std::vector<Attribute> Attributes;
    const std::string* Get(std::string_view Name) const
    {
        for (const Attribute& A : Attributes)
            if (A.Name == Name)
                return &A.Value;
        return nullptr;
    }
};

// The tag at H[At] (which is '<' followed by a letter or '/'); the bytes it took, 0 when the
// input ends inside it or a value has no quotes.
size_t ReadTag(std::string_view H, size_t At, Tag& T)
{
    size_t I = At + 1;
    if (I < H.size() && H[I] == '/') {
        T.Closing = true;
        ++I;
    }
    while (I < H.size() && (IsAlpha(H[I]) || (H[I] >= '0' && H[I] <= '9')))
        T.Name += Lower(H[I++]);
    for (;;) {
        while (I < H.size() && IsSpace(H[I]))
            ++I;
        if (I >= H.size())
            return 0;
        if (H[I] == '>')
            return I + 1 - At;
        if (H[I] == '/') {
            ++I;
            continue;
        }
        std::string Name;
        while (I < H.size() && !IsSpace(H[I]) && H[I] != '=' && H[I] != '>' && H[I] != '/')
            Name += Lower(H[I++]);
        if (Name.empty() && I < H.size() && H[I] == '=')
            ++I;  // a value with no name: read and dropped below
        while (I < H.size() && IsSpace(H[I]))
            ++I;
        std::string Value;
        if (I < H.size() && H[I] == '=') {
            ++I;
            while (I < H.size() && IsSpace(H[I]))
                ++I;
            if (I < H.size() && (H[I] == '"' || H[I] == '\'')) {
                const size_t Close = H.find(H[I], I + 1);
                if (Close == std::string_view::npos)
                    return 0;
                Value = DecodeEntities(H.substr(I + 1, Close - I - 1));
                I = Close + 1;
            } else {
                return 0;  // a value without quotes ends the text as a cut-off tag does
            }
        }
        if (!Name.empty())
            T.Attributes.push_back({std::move(Name), std::move(Value)});
    }
}

bool IsContainer(std::string_view Name)
{
    static constexpr std::string_view Names[] = {"p", "li", "font", "b", "i", "u", "a", "span", "textformat"};
    for (std::string_view N : Names)
        if (N == Name)
            return true;
    return false;
}

}  // namespace

void ApplyStyle(HtmlFormat& F, const HtmlFormat& Style)
{
    auto Set = [](auto& To, const auto& From) {
        if (From)
            To = From;
    };
    Set(F.Face, Style.Face);
    Set(F.Size, Style.Size);
    Set(F.Color, Style.Color);
    Set(F.Bold, Style.Bold);
    Set(F.Italic, Style.Italic);
    Set(F.Underline, Style.Underline);
    Set(F.Align, Style.Align);
    Set(F.LeftMargin, Style.LeftMargin);
    Set(F.RightMargin, Style.RightMargin);
    Set(F.Indent, Style.Indent);
    Set(F.Leading, Style.Leading);
    Set(F.LetterSpacing, Style.LetterSpacing);
    Set(F.BlockIndent, Style.BlockIndent);
    Set(F.Kerning, Style.Kerning);
    Set(F.Bullet, Style.Bullet);
    Set(F.TabStops, Style.TabStops);
    Set(F.Url, Style.Url);
    Set(F.Target, Style.Target);
}

namespace {

class Parser {
public:
    explicit Parser(const HtmlOptions& O)
        : FParagraphs(O.Paragraphs), FWhiteRuns(O.WhiteRuns), FKerning(O.Kerning), FCondenseWhite(O.CondenseWhite),
          FBaseSize(O.BaseSize), FStyles(O.Styles)
    {
    }

    HtmlText Run(std::string_view H)
    {
        size_t I = 0;
        while (I < H.size()) {
            const char C = H[I];
            if (C == '&') {
                std::string Decoded;
                if (size_t N = Entity(H, I, Decoded)) {
                    Emit(Decoded);
                    I += N;
                } else {
                    Emit("&");
                    ++I;
                }
                continue;
            }
            if (C != '<') {
                size_t End = I;
                while (End < H.size() && H[End] != '<' && H[End] != '&')
                    ++End;
                if (!FWhiteRuns && (I == 0 || H[I - 1] == '>')) {
                    // Before SWF 8 text of white space alone between tags is dropped.
                    size_t Next = I;
                    while (Next < H.size() && IsSpace(H[Next]))
                        ++Next;
                    if (Next == H.size() || H[Next] == '<') {
                        I = Next;
                        continue;
                    }
                }
                EmitText(H.substr(I, End - I));
                I = End;
                continue;
            }
            const char Next = I + 1 < H.size() ? H[I + 1] : '\0';
            if (Next == '!' || Next == '?') {
                // A comment, doctype or processing instruction: skipped.
                const bool Comment = H.substr(I, 4) == "<!--";
                const size_t End = Comment ? H.find("-->", I + 4) : H.find('>', I);
                if (End == std::string_view::npos)
                    break;
                I = End + (Comment ? 3 : 1);
                continue;
            }
            if (!IsAlpha(Next) && Next != '/') {
                Emit("<");
                ++I;
                continue;
            }
            Tag T;
            const size_t N = ReadTag(H, I, T);
            if (N == 0)
                break;  // cut off by the end of the input
            I += N;
            if (T.Closing)
                Close(T.Name);
            else
                Open(T);
        }
        HtmlText R;
        R.Text = std::move(FOut);
        R.Runs = std::move(FRuns);
        R.First = FHaveFirst ? FFirst : FLastOpened;
        return R;
    }

private:
    struct Frame {
        Tag Open;
        HtmlFormat Outer;  // the formatting to go back to
        size_t Start;      // where its text starts in FOut
    };

    // Text, or a line break (which does not start the first run).
    void Emit(std::string_view S, bool LineBreak = false)
    {
        if (S.empty())
            return;
        if (!FHaveFirst && !LineBreak) {
            FFirst = FFormat;
            FHaveFirst = true;
        }
        Add(S);
    }

    // Text of the source: each line end ("\r\n", "\n" or "\r") ends a paragraph.
    void EmitText(std::string_view S)
    {
        if (FCondenseWhite) {
            // Spaces, tabs and line ends are one space, none after another; from SWF 8 none at
            // the start of a paragraph either, and a text's first one follows the text before.
            auto White = [](char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; };
            size_t From = 0;
            for (size_t I = 0; I < S.size(); ++I) {
                if (!White(S[I]))
                    continue;
                Emit(S.substr(From, I - From));
                const bool AfterSpace = I > 0 ? White(S[I - 1]) : FWhiteRuns && !FOut.empty() && FOut.back() == ' ';
                if (!AfterSpace && !(FWhiteRuns && AtParagraphStart()))
                    Emit(" ");
                From = I + 1;
            }
            Emit(S.substr(From));
            return;
        }
        size_t From = 0;
        for (size_t I = 0; I < S.size(); ++I) {
            if (S[I] != '\r' && S[I] != '\n')
                continue;
            Emit(S.substr(From, I - From));
            Emit("\r", true);
            if (S[I] == '\r' && I + 1 < S.size() && S[I + 1] == '\n')
                ++I;
            From = I + 1;
        }
        Emit(S.substr(From));
    }

    bool AtParagraphStart() const { return FOut.empty() || FOut.back() == '\r'; }

    bool InStack(std::string_view Name) const
    {
        for (const Frame& F : FStack)
            if (F.Open.Name == Name)
                return true;
        return false;
    }

    // Text in the formatting in force.
    void Add(std::string_view S)
    {
        FOut += S;
        size_t N = 0;
        for (char C : S)
            N += (static_cast<unsigned char>(C) & 0xC0) != 0x80;
        if (!FRuns.empty() && FRuns.back().second == FFormat)
            FRuns.back().first += N;
        else
            FRuns.emplace_back(N, FFormat);
    }

    // The formatting a tag sets, over F: its style sheet's first (the styles of p, li and a by
    // name, then of its class), then its attributes.
    void ApplyTag(HtmlFormat& F, const Tag& T) const
    {
        if (FStyles) {
            if (T.Name == "p" || T.Name == "li" || T.Name == "a")
                if (auto It = FStyles->find(T.Name); It != FStyles->end())
                    ApplyStyle(F, It->second);
            if (const std::string* Class = T.Get("class")) {
                std::string Key = "." + *Class;
                for (char& C : Key)
                    C = char(std::tolower(static_cast<unsigned char>(C)));
                if (auto It = FStyles->find(Key); It != FStyles->end())
                    ApplyStyle(F, It->second);
            }
        }
        if (T.Name == "p") {
            if (const std::string* A = T.Get("align"))
                if (auto V = Align(*A))
                    F.Align = V;
        } else if (T.Name == "font") {
            if (const std::string* Face = T.Get("face"); Face && !Face->empty())
                F.Face = *Face;
            if (const std::string* Size = T.Get("size")) {
                bool Relative = false;
                if (auto V = Number(*Size, &Relative)) {
                    // A relative size counts from the field's own when none is set.
                    F.Size = Relative ? F.Size.value_or(FBaseSize) + *V : *V;
                    F.Size = std::clamp(*F.Size, 1.0, MaxHtmlSize);
                }
            }
            if (const std::string* Col = T.Get("color"))
                if (auto V = Color(*Col))
                    F.Color = V;
            if (const std::string* K = FKerning ? T.Get("kerning") : nullptr)
                if (auto V = Number(*K))
                    F.Kerning = *V != 0;
            if (const std::string* L = T.Get("letterspacing"))
                if (auto V = Number(*L))
                    F.LetterSpacing = V;
        } else if (T.Name == "li") {
            F.Bullet = true;
        } else if (T.Name == "b") {
            F.Bold = true;
        } else if (T.Name == "i") {
            F.Italic = true;
        } else if (T.Name == "u") {
            F.Underline = true;
        } else if (T.Name == "a") {
            if (const std::string* Href = T.Get("href"))
                F.Url = *Href;
            if (const std::string* Target = T.Get("target"))
                F.Target = *Target;
        } else if (T.Name == "textformat") {
            const std::pair<const char*, std::optional<double> HtmlFormat::*> Sets[] = {
                {"leftmargin", &HtmlFormat::LeftMargin}, {"rightmargin", &HtmlFormat::RightMargin},
                {"indent", &HtmlFormat::Indent},         {"blockindent", &HtmlFormat::BlockIndent},
                {"leading", &HtmlFormat::Leading}};
            for (const auto& [Name, Member] : Sets)
                if (const std::string* A = T.Get(Name))
                    if (auto V = Number(*A))
                        F.*Member = V;
            if (const std::string* A = T.Get("tabstops"))
                F.TabStops = TabStops(*A);
        }
    }

    void Open(const Tag& T)
    {
        if (T.Name == "br") {
            if (FParagraphs)
                Emit("\r", true);
            return;
        }
        // A <P> inside another is dropped; a list item starts on a line of its own.
        if (T.Name == "p" && InStack("p"))
            return;
        if (FParagraphs && T.Name == "li" && !AtParagraphStart())
            Emit("\r", true);
        if (!IsContainer(T.Name) || FStack.size() >= MaxHtmlDepth)
            return;
        FStack.push_back({T, FFormat, FOut.size()});
        ApplyTag(FFormat, T);
        FLastOpened = FFormat;
    }

    static bool IsBlock(std::string_view Name) { return Name == "p" || Name == "li"; }

    // The formatting of the line break that ends a <P>: the paragraph's last character's (none
    // when it has none), with the font values of the last <FONT> closed with nothing in it; the
    // paragraph's own values as they are.
    HtmlFormat ParagraphEnd() const
    {
        HtmlFormat F;
        if (!AtParagraphStart() && !FRuns.empty())
            F = FRuns.back().second;
        if (FEmptyFont) {
            F.Face = FEmptyFont->Face;
            F.Size = FEmptyFont->Size;
            F.Color = FEmptyFont->Color;
            F.LetterSpacing = FEmptyFont->LetterSpacing;
            F.Kerning = FEmptyFont->Kerning;
        }
        F.Align = FFormat.Align;
        F.LeftMargin = FFormat.LeftMargin;
        F.RightMargin = FFormat.RightMargin;
        F.Indent = FFormat.Indent;
        F.BlockIndent = FFormat.BlockIndent;
        F.Leading = FFormat.Leading;
        F.TabStops = FFormat.TabStops;
        F.Bullet = FFormat.Bullet;
        return F;
    }

    // A closing tag ends the innermost element when it names it; </P> and </LI> end theirs
    // wherever it is, the elements inside it staying open.
    void Close(const std::string& Name)
    {
        if (FStack.empty())
            return;
        if (!IsBlock(Name)) {
            if (FStack.back().Open.Name != Name)
                return;
            if (Name == "font" && FStack.back().Start == FOut.size())
                FEmptyFont = FFormat;
            FFormat = FStack.back().Outer;
            FStack.pop_back();
            return;
        }
        for (size_t I = FStack.size(); I-- > 0;)
            if (FStack[I].Open.Name == Name) {
                // The end of a paragraph or list item ends its line.
                if (FParagraphs) {
                    if (Name == "p") {
                        const HtmlFormat Now = FFormat;
                        FFormat = ParagraphEnd();
                        Emit("\r", true);
                        FFormat = Now;
                    } else {
                        Emit("\r", true);
                    }
                }
                // The formatting of the elements after it, again without it.
                HtmlFormat F = FStack[I].Outer;
                FStack.erase(FStack.begin() + std::ptrdiff_t(I));
                for (size_t J = I; J < FStack.size(); ++J) {
                    FStack[J].Outer = F;
                    ApplyTag(F, FStack[J].Open);
                }
                FFormat = F;
                return;
            }
    }

    std::string FOut;
    std::vector<std::pair<size_t, HtmlFormat>> FRuns;
    HtmlFormat FFormat, FFirst, FLastOpened;
    std::optional<HtmlFormat> FEmptyFont;  // in force inside the last <FONT> closed empty
    bool FHaveFirst = false;
    bool FParagraphs;     // paragraphs end lines
    bool FWhiteRuns;      // text of white space alone between tags is kept
    bool FKerning;        // <font kerning> counts
    bool FCondenseWhite;  // runs of white space are one space
    double FBaseSize;     // the field's size, for relative sizes
    const std::map<std::string, HtmlFormat>* FStyles;
    std::vector<Frame> FStack;
};


}  // namespace

HtmlText ParseHtml(std::string_view Html, const HtmlOptions& Options)
{
    return Parser(Options).Run(Html);
}

HtmlText ParseHtml(std::string_view Html, bool Paragraphs, bool WhiteRuns)
{
    HtmlOptions O;
    O.Paragraphs = Paragraphs;
    O.WhiteRuns = WhiteRuns;
    return ParseHtml(Html, O);
}

std::string EscapeHtml(std::string_view Text)
{
    std::string Out;
    Out.reserve(Text.size());
    for (char C : Text) {
        switch (C) {
        case '<': Out += "&lt;"; break;
        case '>': Out += "&gt;"; break;
        case '&': Out += "&amp;"; break;
        case '"': Out += "&quot;"; break;
        case '\n': Out += "&#10;"; break;  // a line end in HTML's text would end a paragraph
        default: Out += C;
        }
    }
    return Out;
}

std::string FormatHtml(std::string_view Text, const HtmlFormat& F)
{
    static constexpr const char* AlignNames[] = {"LEFT", "RIGHT", "CENTER", "JUSTIFY"};
    std::string Open = "<P ALIGN=\"";
    Open += AlignNames[F.Align.value_or(0) & 3];
    Open += "\"><FONT FACE=\"" + EscapeHtml(F.Face.value_or("Times New Roman")) + "\" SIZE=\"" +
            std::to_string(std::lround(F.Size.value_or(12))) + "\" COLOR=\"#";
    char Hex[8];
    std::snprintf(Hex, sizeof Hex, "%06X", unsigned(F.Color.value_or(0) & 0xFFFFFF));
    Open += Hex;
    Open += "\" LETTERSPACING=\"0\" KERNING=\"0\">";
    std::string Inner, Outer;
    if (F.Bold.value_or(false)) {
        Inner += "<B>";
        Outer.insert(0, "</B>");
    }
    if (F.Italic.value_or(false)) {
        Inner += "<I>";
        Outer.insert(0, "</I>");
    }
    if (F.Underline.value_or(false)) {
        Inner += "<U>";
        Outer.insert(0, "</U>");
    }
    Open += Inner;
    const std::string Close = Outer + "</FONT></P>";

    std::string Out;
    size_t From = 0;
    for (;;) {
        size_t End = Text.find('\r', From);
        Out += Open + EscapeHtml(Text.substr(From, End == std::string_view::npos ? End : End - From)) + Close;
        if (End == std::string_view::npos)
            break;
        if (End + 1 < Text.size() && Text[End + 1] == '\n')
            ++End;
        From = End + 1;
    }
    return Out;
}

}  // namespace swf::text
