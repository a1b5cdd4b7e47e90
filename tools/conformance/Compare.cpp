/*
 * Judges a run's output against a test's expectations. CompareTrace folds an expectation written
 * entirely with CRLF line ends to LF, splits both texts into lines and stops at the first line
 * LinesMatch rejects. A line matches when it is equal or, with approximations, when its numbers
 * lie within Epsilon, either as the whole line or as the groups a pattern captures.
 * ComparePictures rates each pixel by its largest RGB channel difference and counts, per check,
 * the pixels beyond that check's tolerance. SideBySide draws ours, the expected picture and a
 * difference panel into one picture.
 */
#include "Compare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>

namespace conformance {

namespace {

// Splits on '\n' only, so "a\n\nb\n" gives "a", "" and "b": a final newline adds no empty line,
// and empty text gives no lines. The views point into Text, which must outlive them.
std::vector<std::string_view> SplitLines(std::string_view Text)
{
    std::vector<std::string_view> Lines;
    size_t Start = 0;
    while (Start < Text.size()) {
        const size_t End = Text.find('\n', Start);
        if (End == std::string_view::npos) {
            Lines.push_back(Text.substr(Start));
            break;
        }
        Lines.push_back(Text.substr(Start, End - Start));
        Start = End + 1;
    }
    return Lines;
}

// Takes S only when strtod consumes all of it and it does not start with whitespace: "1.5" gives
// 1.5, while " 1.5" and "1.5x" give nothing. The spellings NaN, Infinity and -Infinity are read as
// those values.
std::optional<double> WholeNumber(const std::string& S)
{
    if (S.empty())
        return std::nullopt;
    if (S == "NaN")
        return NAN;
    if (S == "Infinity")
        return INFINITY;
    if (S == "-Infinity")
        return -INFINITY;
    char* End = nullptr;
    const double V = std::strtod(S.c_str(), &End);
    if (End != S.c_str() + S.size() || std::isspace(static_cast<unsigned char>(S[0])))
        return std::nullopt;
    return V;
}

// Two NaNs count as near, and a NaN and a number never do. Equal infinities pass the equality
// test, which they need because their difference is NaN.
bool Near(double A, double B, double Epsilon)
{
    if (std::isnan(A) || std::isnan(B))
        return std::isnan(A) && std::isnan(B);
    if (A == B)
        return true;
    return std::fabs(A - B) <= Epsilon;
}

// The line with every captured group taken out, and the captured texts.
struct Captured {
    std::string Rest;
    std::vector<std::string> Numbers;
};

// For each group that took part in a match, cuts the group's text into Numbers and leaves a '\x01'
// marker in Rest. A group that starts before the end of one already taken is skipped. With the
// pattern =(\d+), "x=12 y=3" gives Rest "x=\x01 y=\x01" and Numbers "12" and "3".
Captured Capture(const std::string& Line, const std::regex& Pattern)
{
    Captured C;
    size_t Pos = 0;
    for (std::sregex_iterator It(Line.begin(), Line.end(), Pattern), End; It != End; ++It) {
        const std::smatch& M = *It;
        for (size_t G = 1; G < M.size(); ++G) {
            if (!M[G].matched)
                continue;
            const size_t At = size_t(M.position(G));
            if (At < Pos)
                continue;
            C.Rest.append(Line, Pos, At - Pos);
            C.Rest += '\x01';
            C.Numbers.push_back(M[G].str());
            Pos = At + size_t(M.length(G));
        }
    }
    C.Rest.append(Line, Pos, std::string::npos);
    return C;
}

// Approximations are tried in order: first the whole line as one number if BareNumbers is set,
// then each pattern. A pattern matches when the expected line has captures and both lines leave
// the same Rest and the same count. The numbers must then be near pair by pair, and captures that
// do not parse must be equal as text.
bool LinesMatch(std::string_view ExpectedView, std::string_view ActualView, const std::optional<Approximations>& A,
                const std::vector<std::regex>& Patterns)
{
    if (ExpectedView == ActualView)
        return true;
    if (!A)
        return false;
    const std::string Expected(ExpectedView), Actual(ActualView);
    if (A->BareNumbers) {
        const auto E = WholeNumber(Expected), G = WholeNumber(Actual);
        if (E && G && Near(*E, *G, A->Epsilon))
            return true;
    }
    for (const std::regex& P : Patterns) {
        const Captured E = Capture(Expected, P), G = Capture(Actual, P);
        if (E.Numbers.empty() || E.Rest != G.Rest || E.Numbers.size() != G.Numbers.size())
            continue;
        bool All = true;
        for (size_t I = 0; I < E.Numbers.size() && All; ++I) {
            const auto X = WholeNumber(E.Numbers[I]), Y = WholeNumber(G.Numbers[I]);
            All = X && Y ? Near(*X, *Y, A->Epsilon) : E.Numbers[I] == G.Numbers[I];
        }
        if (All)
            return true;
    }
    return false;
}

}  // namespace

TraceVerdict CompareTrace(std::string_view Expected, std::string_view Actual, const std::optional<Approximations>& A)
{
    std::vector<std::regex> Patterns;
    if (A)
        for (const std::string& P : A->NumberPatterns)
            Patterns.emplace_back(P);
    // An expectation written with CRLF line ends throughout holds the same lines as with LF.
    std::string Unix;
    // Folding happens only when every '\n' follows a '\r'. "a\r\nb\r\n" becomes "a\nb\n", while
    // "a\r\nb\n" is left alone and its first line keeps its '\r'.
    const size_t Breaks = size_t(std::count(Expected.begin(), Expected.end(), '\n'));
    if (Breaks > 0 && Expected.find("\r\n") != std::string_view::npos) {
        size_t Crlf = 0;
        for (size_t At = Expected.find("\r\n"); At != std::string_view::npos; At = Expected.find("\r\n", At + 2))
            ++Crlf;
        if (Crlf == Breaks) {
            for (size_t I = 0; I < Expected.size(); ++I)
                if (!(Expected[I] == '\r' && I + 1 < Expected.size() && Expected[I + 1] == '\n'))
                    Unix += Expected[I];
            Expected = Unix;
        }
    }
    const std::vector<std::string_view> E = SplitLines(Expected), G = SplitLines(Actual);
    TraceVerdict V;
    // Runs to the longer text's line count so that missing or extra lines fail. A side with no
    // line at that point leaves its Expected or Actual empty.
    for (size_t I = 0; I < std::max(E.size(), G.size()); ++I) {
        if (I < E.size() && I < G.size() && LinesMatch(E[I], G[I], A, Patterns))
            continue;
        V.Pass = false;
        V.Line = I + 1;
        if (I < E.size())
            V.Expected = std::string(E[I]);
        if (I < G.size())
            V.Actual = std::string(G[I]);
        break;
    }
    return V;
}

PictureVerdict ComparePictures(const TPicture& Ours, const TPicture& Expected, const std::vector<ImageCheck>& Checks)
{
    PictureVerdict V;
    // Pictures of different sizes are not compared pixel by pixel, and Outliers stays empty.
    if (Ours.Width != Expected.Width || Ours.Height != Expected.Height) {
        V.Pass = false;
        V.SizeMismatch = "ours " + std::to_string(Ours.Width) + "x" + std::to_string(Ours.Height) + ", expected " +
                         std::to_string(Expected.Width) + "x" + std::to_string(Expected.Height);
        return V;
    }
    V.Outliers.assign(Checks.size(), 0);
    for (int Y = 0; Y < Ours.Height; ++Y)
        for (int X = 0; X < Ours.Width; ++X) {
            const uint8_t* P = Ours.At(X, Y);
            const uint8_t* Q = Expected.At(X, Y);
            // D is the largest difference of the first three channels: (10,20,30) against
            // (14,20,0) gives 30.
            int D = 0;
            for (int C = 0; C < 3; ++C)
                D = std::max(D, std::abs(int(P[C]) - int(Q[C])));
            V.LargestDifference = std::max(V.LargestDifference, D);
            ++V.Pixels;
            V.Within16 += D <= 16;
            for (size_t I = 0; I < Checks.size(); ++I)
                V.Outliers[I] += D > Checks[I].Tolerance;
        }
    // Every check must hold, so with no checks a picture of the right size passes.
    for (size_t I = 0; I < Checks.size(); ++I)
        V.Pass = V.Pass && V.Outliers[I] <= Checks[I].MaxOutliers;
    return V;
}

TPicture SideBySide(const TPicture& Ours, const TPicture& Expected, int Tolerance)
{
    const int Gap = 8;
    // Each panel takes the larger width and height, with 8-pixel gaps between panels. Two 100x50
    // pictures give a 316x50 picture whose difference panel starts at x 216.
    const int W = std::max(Ours.Width, Expected.Width), H = std::max(Ours.Height, Expected.Height);
    TPicture Out;
    Out.Width = W * 3 + Gap * 2;
    Out.Height = H;
    Out.Channels = 3;
    Out.Pixels.assign(size_t(Out.Width) * Out.Height * 3, 128);
    auto Copy = [&](const TPicture& From, int Left) {
        for (int Y = 0; Y < From.Height; ++Y)
            for (int X = 0; X < From.Width; ++X)
                std::copy_n(From.At(X, Y), 3, Out.At(Left + X, Y));
    };
    Copy(Ours, 0);
    Copy(Expected, W + Gap);
    // The differences: the expected picture dimmed, red where a channel differs by more than Tolerance.
    const int Left = 2 * (W + Gap);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            uint8_t* D = Out.At(Left + X, Y);
            const bool InOurs = X < Ours.Width && Y < Ours.Height;
            const bool InExpected = X < Expected.Width && Y < Expected.Height;
            // Magenta marks where only one picture has a pixel, and the grey background fills the
            // rest of a smaller picture's panel.
            if (!InOurs || !InExpected) {
                D[0] = 255, D[1] = 0, D[2] = 255;
                continue;
            }
            const uint8_t* P = Ours.At(X, Y);
            const uint8_t* Q = Expected.At(X, Y);
            int Diff = 0;
            for (int C = 0; C < 3; ++C)
                Diff = std::max(Diff, std::abs(int(P[C]) - int(Q[C])));
            if (Diff > Tolerance) {
                D[0] = 255, D[1] = 0, D[2] = 0;
            } else {
                // Matching pixels become 64 plus half their mean brightness, a range of 64 to 191,
                // so they stay darker than the red marks. White gives 64 + 127 = 191.
                const int Grey = (Q[0] + Q[1] + Q[2]) / 3;
                D[0] = D[1] = D[2] = uint8_t(64 + Grey / 2);
            }
        }
    return Out;
}

}  // namespace conformance
