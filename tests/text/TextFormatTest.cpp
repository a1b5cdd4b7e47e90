// Formats over a text: applying a format to a range, the values a range shares, replacing text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HtmlText.h"
#include "TextFormat.h"

using namespace swf::text;

namespace {

// Only Size is set, so Apply leaves every other value of the text as it was.
TextFormat Sized(double Size)
{
    TextFormat F;
    F.Size = Size;
    return F;
}

TextFormat Bold()
{
    TextFormat F;
    F.Bold = true;
    return F;
}

// The runs as "length:size[b]" joined by spaces.
std::string Describe(const FormattedText& T)
{
    // An unset size prints as -1, so a run without a size reads like "3:-1b"; "b" appears only
    // when Bold is set and true.
    std::string S;
    for (const FormatRun& R : T.Runs()) {
        if (!S.empty())
            S += ' ';
        S += std::to_string(R.Length) + ":" + std::to_string(int(R.Format.Size.value_or(-1)));
        if (R.Format.Bold.value_or(false))
            S += 'b';
    }
    return S;
}

}  // namespace

// Steps run in order on one text, each checked against the runs it leaves; ranges are half-open,
// [Begin, End).
TEST(FormattedText, ApplyAndReplaceSplitAndJoinRuns)
{
    struct Step {
        enum { Apply, Replace } Kind;
        size_t Begin, End, Count;
        TextFormat F;
        const char* Want;
    };
    FormattedText T;
    T.Reset(10, Sized(12));
    // Trace: bold over 4..8 splits the 20-point run and the tail, keeping each size because Bold()
    // sets none; Replace 4..8 with one character gives 10 - 4 + 1 = 7 characters, and inserted
    // characters take F as given, not their neighbours' values.
    const Step Steps[] = {
        {Step::Apply, 2, 5, 0, Sized(20), "2:12 3:20 5:12"},
        {Step::Apply, 4, 8, 0, Bold(), "2:12 2:20 1:20b 3:12b 2:12"},
        {Step::Apply, 0, 99, 0, Sized(12), "4:12 4:12b 2:12"},  // clamped to the text; like runs join
        {Step::Apply, 3, 3, 0, Sized(30), "4:12 4:12b 2:12"},   // an empty range changes nothing
        {Step::Replace, 4, 8, 1, Sized(9), "4:12 1:9 2:12"},
        {Step::Replace, 7, 7, 3, Bold(), "4:12 1:9 2:12 3:-1b"},  // appended at the end
        {Step::Replace, 0, 10, 0, Sized(1), ""},
    };
    for (const Step& S : Steps) {
        if (S.Kind == Step::Apply)
            T.Apply(S.Begin, S.End, S.F);
        else
            T.Replace(S.Begin, S.End, S.Count, S.F);
        EXPECT_EQ(Describe(T), S.Want);
    }
    // Replacing everything with no characters leaves an empty text.
    EXPECT_EQ(T.Length(), 0u);
}

// Common keeps only the values every character in [Begin, End) shares; a differing value or an
// empty range leaves it unset.
TEST(FormattedText, ARangeSharesOnlyTheValuesAllItsCharactersHave)
{
    FormattedText T;
    TextFormat Base = Sized(12);
    Base.Font = "Arial";
    Base.Bold = false;
    T.Reset(6, Base);
    T.Apply(3, 6, Bold());
    T.Apply(5, 6, Sized(20));
    struct {
        size_t Begin, End;
        std::optional<double> Size;
        std::optional<bool> Bold;
    } Cases[] = {
        {0, 3, 12.0, false}, {0, 6, std::nullopt, std::nullopt}, {3, 5, 12.0, true}, {2, 4, 12.0, std::nullopt},
        {5, 6, 20.0, true},  {3, 3, std::nullopt, std::nullopt},  // an empty range: nothing set
    };
    // Characters 0..2 are plain, 3..4 bold, 5 bold at 20, so 2..4 spans plain and bold and shares
    // only size 12.
    for (const auto& C : Cases) {
        const TextFormat F = T.Common(C.Begin, C.End);
        EXPECT_EQ(F.Size, C.Size) << C.Begin << ".." << C.End;
        EXPECT_EQ(F.Bold, C.Bold) << C.Begin << ".." << C.End;
        // Font is set everywhere from Base, so it is shared exactly when the range has a
        // character.
        EXPECT_EQ(F.Font.has_value(), C.End > C.Begin) << C.Begin << ".." << C.End;
    }
    // An index past the end reads the last character's format, size 20 from the last Apply.
    EXPECT_EQ(T.At(4)->Bold, true);
    EXPECT_EQ(T.At(99)->Size, 20.0);  // past the end: the last character's
}

// Runs split at format changes and their lengths sum to the text's: "x", "in", "ner", then the
// break from <br> with "y", since neither has a colour.
TEST(FormattedText, HtmlGivesTheFormatOfEachStretch)
{
    const HtmlText H = ParseHtml("x<font color='#123456'>in<b>ner</b></font><br>y");
    ASSERT_EQ(H.Text, "xinner\ry");
    std::vector<std::pair<size_t, std::optional<uint32_t>>> Got;
    size_t Total = 0;
    for (const auto& [Length, F] : H.Runs) {
        Got.emplace_back(Length, F.Color);
        Total += Length;
    }
    EXPECT_EQ(Total, 8u);
    const std::vector<std::pair<size_t, std::optional<uint32_t>>> Want{
        {1, std::nullopt}, {2, 0x123456u}, {3, 0x123456u}, {2, std::nullopt}};
    EXPECT_EQ(Got, Want);
    EXPECT_EQ(H.Runs[2].second.Bold, true);
}

// Each paragraph writes Base in full, and a run that differs gets a FONT with only the differing
// values.
TEST(FormattedText, RunsAsHtmlAndParagraphsOfSingleLineFields)
{
    TextFormat Base;
    Base.Font = "Arial";
    Base.Size = 12;
    Base.Color = 0x0000FF;
    Base.Bold = Base.Italic = Base.Underline = Base.Kerning = false;
    Base.LetterSpacing = 0;
    Base.Align = 0;
    FormattedText T;
    T.Reset(7, Base);
    TextFormat Red;
    Red.Color = 0xFF0000;
    Red.Bold = true;
    T.Apply(1, 3, Red);
    TextFormat Centred;
    Centred.Align = 2;
    Centred.Leading = 2;
    // Alignment and leading are paragraph values: the centred paragraph gets ALIGN="CENTER" and a
    // TEXTFORMAT for the leading; the first keeps LEFT from Base's Align 0.
    T.Apply(4, 7, Centred);
    const char* Font = R"(<FONT FACE="Arial" SIZE="12" COLOR="#0000FF" LETTERSPACING="0" KERNING="0">)";
    EXPECT_EQ(FormatHtmlRuns("a<b\rcd&", T, Base),
              std::string(R"(<P ALIGN="LEFT">)") + Font + R"(a<FONT COLOR="#FF0000"><B>&lt;b</B></FONT></FONT></P>)" +
                  R"(<TEXTFORMAT LEADING="2"><P ALIGN="CENTER">)" + Font + "cd&amp;</FONT></P></TEXTFORMAT>");
    FormattedText Breaks;
    Breaks.Reset(3, Base);
    EXPECT_EQ(FormatHtmlRuns("a\r\r", Breaks, Base),
              std::string(R"(<P ALIGN="LEFT">)") + Font + "a</FONT></P><P ALIGN=\"LEFT\">" + Font + "</FONT></P>")
        << "a break that ends the text starts no paragraph";
    // An empty text still yields one empty paragraph in Base's format.
    EXPECT_EQ(FormatHtmlRuns("", FormattedText(), Base), std::string(R"(<P ALIGN="LEFT">)") + Font + "</FONT></P>");
    // A break in values of its own shows as an empty run; pieces alike but for the paragraph's
    // values are one; margins come before indents.
    FormattedText Ends;
    // Trace of "a\rbc": "a" carries the margins, written RIGHTMARGIN before INDENT; the blue break
    // shows as an empty FONT; "b" and "c" differ only in Bullet and form one <B> run.
    Ends.Reset(4, Base);
    TextFormat Blue;
    Blue.Color = 0x000011;
    Ends.Apply(1, 2, Blue);
    TextFormat Bold, Item;
    Bold.Bold = true;
    Ends.Apply(2, 4, Bold);
    Item.Bullet = true;
    Ends.Apply(3, 4, Item);
    TextFormat Margins;
    Margins.Indent = 5;
    Margins.RightMargin = 3;
    Ends.Apply(0, 1, Margins);
    EXPECT_EQ(FormatHtmlRuns("a\rbc", Ends, Base),
              std::string(R"(<TEXTFORMAT RIGHTMARGIN="3" INDENT="5"><P ALIGN="LEFT">)") + Font +
                  R"(a<FONT COLOR="#000011"></FONT></FONT></P></TEXTFORMAT><P ALIGN="LEFT">)" + Font +
                  "<B>bc</B></FONT></P>");

    // Each run's <FONT> nests in those before it; a run in the values of an enclosing level closes
    // the <FONT>s back to it.
    struct Case {
        // Face and size of one character each, after a first one in the paragraph's format.
        std::vector<std::pair<std::optional<std::string>, std::optional<double>>> Runs;
        const char* Inner;
    };
    const Case Cases[] = {
        {{{"Noto", {}}, {"Noto", 14.0}, {"Arial", 14.0}, {"Arial", 12.0}},
         R"(<FONT FACE="Noto">a<FONT SIZE="14">b<FONT FACE="Arial">c</FONT></FONT></FONT>d)"},
        {{{"Noto", {}}, {"Noto", 14.0}, {"Arial", 14.0}, {"Noto", {}}},
         R"(<FONT FACE="Noto">a<FONT SIZE="14">b<FONT FACE="Arial">c</FONT></FONT>d</FONT>)"},
        {{{"Noto", {}}, {"Arial", 12.0}, {"Noto", 14.0}},
         R"(<FONT FACE="Noto">a</FONT>b<FONT FACE="Noto" SIZE="14">c</FONT>)"},
        {{{"Arial", 14.0}, {"Noto", 14.0}, {"Arial", 14.0}},
         R"(<FONT SIZE="14">a<FONT FACE="Noto">b</FONT>c</FONT>)"},
    };
    // Trace of the first case: "a" opens FACE="Noto"; "b" nests only SIZE="14", the face being
    // inherited; "c" nests FACE="Arial"; "d" matches the paragraph's format, so all three close
    // before it.
    for (const Case& C : Cases) {
        FormattedText Nested;
        // Character 0 stays in Base; unset face or size in F keep Base's value.
        Nested.Reset(C.Runs.size() + 1, Base);
        for (size_t I = 0; I < C.Runs.size(); ++I) {
            TextFormat F;
            F.Font = C.Runs[I].first;
            F.Size = C.Runs[I].second;
            Nested.Apply(I + 1, I + 2, F);
        }
        EXPECT_EQ(FormatHtmlRuns(std::string("xabcd").substr(0, C.Runs.size() + 1), Nested, Base),
                  std::string(R"(<P ALIGN="LEFT">)") + Font + "x" + C.Inner + "</FONT></P>");
    }

    // The second argument is the multiline flag; with it false, neither paragraph ends nor <br>
    // add a break.
    EXPECT_EQ(ParseHtml("<p>a</p><p>b</p>c<br>d", false).Text, "abcd") << "<br> breaks no line of a single-line field";
    EXPECT_EQ(ParseHtml("<p>a</p><p>b</p>c<br>d", true).Text, "a\rb\rc\rd");
}
