// The conformance runner: how a test.toml is read, how traces and pictures are judged, and
// swfconform over a small corpus made here (a run, --check and --update).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Assembler.h"
#include "Compare.h"
#include "Corpus.h"
#include "Encoder.h"
#include "Png.h"
#include "Tags.h"
#include "ToolRun.h"

using namespace conformance;
namespace fs = std::filesystem;

namespace {

const std::string Tool = SWFCONFORM_PATH;

// Creates missing parent folders first, so a nested test folder can be filled file by file. Binary
// mode writes the text without newline translation.
void WriteText(const fs::path& P, const std::string& Text)
{
    fs::create_directories(P.parent_path());
    std::ofstream(P, std::ios::binary) << Text;
}

// Reads the whole file as bytes. A file that cannot be opened yields an empty string rather than
// an error.
std::string ReadText(const fs::path& P)
{
    std::ifstream F(P, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(F), {});
}

TEST(ConformanceTrace, LinesAreJudgedExactlyOrWithinTheApproximations)
{
    // Bare allows a difference of 0.01 on lines that are a single number. Pattern allows 0.001
    // only on numbers the regex captures, and the rest of the line must match exactly.
    const Approximations Bare{0.01, true, {}};
    const Approximations Pattern{0.001, false, {"angle=([\\d.]+)"}};
    struct Case {
        const char* Name;
        std::string Expected, Actual;
        std::optional<Approximations> A;
        // The first differing line, counted from 1.
        size_t Line;  // 0: passes
        // These are the two lines reported at that line. Each is nullopt where that side has run
        // out, as in the "ends early" and "goes on" cases.
        std::optional<std::string> WantExpected, WantActual;
    } Cases[] = {
        {"equal", "a\nb\n", "a\nb\n", {}, 0, {}, {}},
        {"no final newline", "a\nb\n", "a\nb", {}, 0, {}, {}},
        {"second line differs", "a\nb\nc\n", "a\nB\nc\n", {}, 2, "b", "B"},
        {"ours ends early", "a\nb\n", "a\n", {}, 2, "b", std::nullopt},
        {"ours goes on", "a\n", "a\nmore\n", {}, 2, std::nullopt, "more"},
        {"an empty line counts", "a\n\nb\n", "a\nb\n", {}, 2, "", "b"},
        {"an expectation with CRLF line ends", "a\r\nb\r\n", "a\nb\n", {}, 0, {}, {}},
        {"a CR inside a line of an LF file stays", "a\r\nb\n", "a\nb\n", {}, 1, "a\r", "a"},
        {"numbers without approximations", "0.1\n", "0.10000001\n", {}, 1, "0.1", "0.10000001"},
        {"bare number within epsilon", "0.1\n", "0.105\n", Bare, 0, {}, {}},
        {"bare number beyond epsilon", "0.1\n", "0.2\n", Bare, 1, "0.1", "0.2"},
        {"NaN is NaN", "NaN\n", "NaN\n", Bare, 0, {}, {}},
        {"text is not a bare number", "x 0.1\n", "x 0.105\n", Bare, 1, "x 0.1", "x 0.105"},
        {"captured number within epsilon", "f angle=45.0001 x\n", "f angle=45 x\n", Pattern, 0, {}, {}},
        {"captured number beyond epsilon", "f angle=45.1 x\n", "f angle=45 x\n", Pattern, 1, "f angle=45.1 x",
         "f angle=45 x"},
        {"text beside the capture must match", "f angle=45 x\n", "g angle=45 x\n", Pattern, 1, "f angle=45 x",
         "g angle=45 x"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TraceVerdict V = CompareTrace(C.Expected, C.Actual, C.A);
        // Pass must agree with Line being 0, so a verdict never passes while naming a line.
        EXPECT_EQ(V.Pass, C.Line == 0);
        EXPECT_EQ(V.Line, C.Line);
        EXPECT_EQ(V.Expected, C.WantExpected);
        EXPECT_EQ(V.Actual, C.WantActual);
    }
}

// Builds a W x H picture with Channels bytes per pixel. Every byte starts at 255 and then the
// first three of each pixel are set, so a fourth channel stays fully opaque. Channels must be at
// least 3.
TPicture Solid(int W, int H, int Channels, uint8_t R, uint8_t G, uint8_t B)
{
    TPicture P;
    P.Width = W;
    P.Height = H;
    P.Channels = Channels;
    P.Pixels.assign(size_t(W) * H * Channels, 255);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            uint8_t* Px = P.At(X, Y);
            Px[0] = R, Px[1] = G, Px[2] = B;
        }
    return P;
}

TEST(ConformancePicture, OutliersAreCountedPerCheck)
{
    // Expected has four channels and ours three, so ComparePictures must match pictures across
    // channel counts.
    const TPicture Expected = Solid(10, 10, 4, 100, 100, 100);
    TPicture Ours = Solid(10, 10, 3, 100, 100, 100);
    Ours.At(0, 0)[1] = 110;  // off by 10
    Ours.At(1, 0)[2] = 130;  // off by 30
    Ours.At(2, 0)[0] = 40;   // off by 60

    // Each check is a tolerance and a number of allowed outliers, where an outlier is a pixel off
    // by more than the tolerance. Here three pixels differ at all and three are allowed.
    PictureVerdict V = ComparePictures(Ours, Expected, {{0, 3}});
    EXPECT_TRUE(V.Pass);
    EXPECT_EQ(V.LargestDifference, 60);
    EXPECT_EQ(V.Outliers, std::vector<long>{3});
    EXPECT_EQ(V.Pixels, 100);
    EXPECT_EQ(V.Within16, 98) << "off by 10 is within 16 levels; 30 and 60 are not";

    V = ComparePictures(Ours, Expected, {{0, 2}});
    EXPECT_FALSE(V.Pass);

    // Every check must hold: two pixels beyond 20 where one is allowed fails the second.
    V = ComparePictures(Ours, Expected, {{5, 3}, {20, 1}});
    EXPECT_FALSE(V.Pass);
    EXPECT_EQ(V.Outliers, (std::vector<long>{3, 2}));
    // Outliers lie strictly beyond the tolerance. With a tolerance of 30, the pixel off by exactly
    // 30 is not counted, and the one allowed outlier covers the pixel off by 60.
    EXPECT_TRUE(ComparePictures(Ours, Expected, {{5, 3}, {30, 1}}).Pass);

    // A size mismatch fails whatever the checks allow. The message gives ours first and then the
    // expectation, each as width x height.
    V = ComparePictures(Solid(10, 12, 3, 100, 100, 100), Expected, {{255, 1000}});
    EXPECT_FALSE(V.Pass);
    EXPECT_EQ(V.SizeMismatch, "ours 10x12, expected 10x10");

    // The side-by-side picture lays its inputs out horizontally: the height stays 10 while the
    // width grows past 30.
    const TPicture Side = SideBySide(Ours, Expected, 20);
    EXPECT_GT(Side.Width, 30);
    EXPECT_EQ(Side.Height, 10);
}

TEST(ConformanceCorpus, TestTomlSaysHowToRunAndJudge)
{
    const fs::path Root = Dir() + "toml";
    fs::remove_all(Root);
    // Id is this folder relative to Root, written with forward slashes. Its first part gives Kind
    // and its second gives Group.
    const fs::path Folder = Root / "picture" / "visual" / "nested" / "case";
    // These files only have to exist, so test.swf and the expected pictures are left empty. The
    // presence of output.txt makes HasTrace true.
    WriteText(Folder / "test.swf", "");
    WriteText(Folder / "output.txt", "x\n");
    WriteText(Folder / "a.expected.png", "");
    WriteText(Folder / "b.expected.png", "");
    WriteText(Folder / "test.toml", R"toml(num_ticks = 7
[approximations]
epsilon = 0.5
number_patterns = ["x=(\\d+)"]
[image_comparisons.b]
trigger = 3
tolerance = 2
max_outliers = 9
[[image_comparisons.a.checks]]
tolerance = 1
[[image_comparisons.a.checks]]
tolerance = 64
max_outliers = 5
[player_options]
with_renderer = { optional = false, quality = "low" }
viewport_dimensions = { width = 800, height = 400, scale_factor = 1.0 }
)toml");
    // num_ticks becomes Frames, approximations becomes Approx, with_renderer.quality becomes
    // Quality, and viewport_dimensions becomes the viewport size. Image a comes first although b
    // is written first. The table form of b yields one check, the array form of a keeps each
    // check, and a missing trigger reads as 0.
    const TestCase T = ReadTestCase(Root, Folder);
    EXPECT_EQ(T.Id, "picture/visual/nested/case");
    EXPECT_EQ(T.Kind, "picture");
    EXPECT_EQ(T.Group, "visual");
    EXPECT_EQ(T.Frames, 7);
    EXPECT_TRUE(T.HasTrace);
    ASSERT_TRUE(T.Approx);
    EXPECT_EQ(T.Approx->Epsilon, 0.5);
    EXPECT_EQ(T.Approx->NumberPatterns, std::vector<std::string>{"x=(\\d+)"});
    EXPECT_EQ(T.Quality, "low");
    EXPECT_EQ(T.ViewportWidth, 800);
    EXPECT_EQ(T.ViewportHeight, 400);
    ASSERT_EQ(T.Images.size(), 2u);
    EXPECT_EQ(T.Images[0].Name, "a");
    EXPECT_EQ(T.Images[0].Trigger, 0);
    ASSERT_EQ(T.Images[0].Checks.size(), 2u);
    EXPECT_EQ(T.Images[0].Checks[1].Tolerance, 64);
    EXPECT_EQ(T.Images[0].Checks[1].MaxOutliers, 5);
    EXPECT_EQ(T.Images[1].Trigger, 3);
    EXPECT_EQ(T.Images[1].Checks[0].MaxOutliers, 9);
    EXPECT_EQ(T.NotRunnable, "");

    // What cannot be run says why.
    struct Case {
        std::string Toml;
        std::string Why;
    } Cases[] = {
        {"num_frames = [", "test.toml cannot be read"},
        {"ignore = true", "its test.toml marks it ignored"},
        {"[audio_assertions.sound]\nmax_amplitude = 1", "it asserts on sound"},
        {"[image_comparisons.missing]\n", "missing.expected.png is missing"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Toml);
        // Each case replaces test.toml in the same folder. The rfind(Why, 0) == 0 test checks that
        // NotRunnable starts with the reason.
        WriteText(Folder / "test.toml", C.Toml);
        EXPECT_EQ(ReadTestCase(Root, Folder).NotRunnable.rfind(C.Why, 0), 0u) << ReadTestCase(Root, Folder).NotRunnable;
    }
}

// A movie of W x H pixels on Background that traces each line once.
std::vector<uint8_t> Movie(const std::vector<std::string>& Lines, swf::Rgb Background, int W = 20, int H = 10)
{
    swf::Movie M;
    M.Header.Version = 8;
    // Frame size is in twips, 20 per pixel, so the default 20 x 10 pixels is 400 x 200 twips. The
    // value 12 << 8 is 12 frames per second in 8.8 fixed point.
    M.Header.FrameSize = swf::Rect{0, W * 20, 0, H * 20};
    M.Header.FrameRate = 12 << 8;
    M.Header.FrameCount = 1;
    M.Tags.emplace_back(swf::SetBackgroundColor{Background});
    swf::Asm A;
    // Each line is pushed as a string and then traced, all inside one DoAction on the single
    // frame.
    for (const std::string& L : Lines)
        A.Push(L).Trace();
    swf::DoAction D;
    D.Actions.Actions = A.Take();
    M.Tags.emplace_back(D);
    M.Tags.emplace_back(swf::ShowFrame{});
    M.Tags.emplace_back(swf::EndTag{});
    return swf::EncodeMovie(M);
}

// A corpus of five tests: two trace tests (one we match), two picture tests (one we match) and
// one that cannot be run.
fs::path SmallCorpus()
{
    // The corpus is removed and rebuilt on every call, so each test starts from the same five
    // cases.
    const fs::path Root = Dir() + "corpus";
    fs::remove_all(Root);
    const fs::path Same = Root / "trace" / "avm1" / "same", Other = Root / "trace" / "avm1" / "other";
    WriteText(Same / "output.txt", "one\ntwo\n");
    WriteText(Same / "test.toml", "num_frames = 1\n");
    WriteFile((Same / "test.swf").string(), Movie({"one", "two"}, {0, 0, 0}));
    WriteText(Other / "output.txt", "one\ntwo\n");
    WriteFile((Other / "test.swf").string(), Movie({"one", "three"}, {0, 0, 0}));
    WriteText(Other / "test.toml", "num_frames = 2\n");

    const fs::path Red = Root / "picture" / "visual" / "red", Blue = Root / "picture" / "visual" / "blue";
    // Both picture movies draw a plain red stage. Only red's expected picture is red, so blue
    // fails on all 200 pixels.
    for (const fs::path& P : {Red, Blue}) {
        fs::create_directories(P);
        WriteFile((P / "test.swf").string(), Movie({}, {255, 0, 0}));
        WriteText(P / "test.toml", "num_frames = 1\n[image_comparisons.output]\ntolerance = 1\n");
    }
    WritePng((Red / "output.expected.png").string(), Solid(20, 10, 4, 255, 0, 0));
    WritePng((Blue / "output.expected.png").string(), Solid(20, 10, 4, 0, 0, 255));

    // ignored has an empty test.swf, which is never played because its test.toml marks it ignored.
    const fs::path Ignored = Root / "trace" / "swf" / "ignored";
    WriteText(Ignored / "test.toml", "ignore = true\n");
    WriteText(Ignored / "output.txt", "\n");
    WriteText(Ignored / "test.swf", "");
    return Root;
}

TEST(SwfConform, RunsTheCorpusAndReportsEachFailure)
{
    FreshDir();
    const fs::path Root = SmallCorpus();
    const std::string Report = Dir() + "report";
    ToolRun R = Exec(Tool + " " + Root.string() + " --report " + Report);
    ASSERT_EQ(R.Status, 0) << R.Err;
    std::string Figures;  // the table with its columns' padding squeezed to one space
    for (char C : R.Out)
        if (C != ' ' || (!Figures.empty() && Figures.back() != ' '))
            Figures += C;
    // Each row reads: group, trace passes / trace total, picture passes / picture total, with "-"
    // where the group has none. The ignored test counts in swf's total as not passed.
    for (const char* Row : {"\navm1 1 / 2 -", "\nvisual - 1 / 2", "\nswf 0 / 1 -", "\nall 1 / 3 1 / 2"})
        EXPECT_NE(Figures.find(Row), std::string::npos) << Row << "\n" << R.Out;
    EXPECT_NE(R.Out.find("report: " + Report + "/report.md"), std::string::npos) << R.Out;
    EXPECT_NE(R.Err.find("5 of 5 run, 2 passed"), std::string::npos) << R.Err;

    const std::string Text = ReadText(Report + "/report.md");
    // Only failing and unrunnable tests get a section, so the two that pass, same and red, must be
    // absent.
    EXPECT_NE(Text.find("### trace/avm1/other\n\ntrace differs at line 2\n\n- trace, line 2:\n"
                        "    expected `two`\n    ours     `three`\n"),
              std::string::npos)
        << Text;
    // 200 is every pixel of the 20 x 10 picture. The toml gives no max_outliers, so 0 are allowed.
    EXPECT_NE(Text.find("### picture/visual/blue\n\npicture output differs\n\n- picture output (after frame 1): "
                        "largest difference 255; 200 pixels off by more than 1 (0 allowed)\n"),
              std::string::npos)
        << Text;
    EXPECT_NE(Text.find("### trace/swf/ignored\n\nnot run: its test.toml marks it ignored"), std::string::npos) << Text;
    EXPECT_EQ(Text.find("### trace/avm1/same"), std::string::npos);
    EXPECT_EQ(Text.find("### picture/visual/red"), std::string::npos);
    // The side-by-side file is named after the test's Id with slashes turned into underscores,
    // followed by the image name.
    const TPicture Side = ReadPng(Report + "/pictures/picture_visual_blue.output.png");
    EXPECT_EQ(Side.Height, 10);
    // The runner's scratch folder must not be left inside the report folder.
    EXPECT_FALSE(fs::exists(Report + "/work"));
}

TEST(SwfConform, UpdateAddsNewPassesAndCheckGuardsThem)
{
    FreshDir();
    const fs::path Root = SmallCorpus();
    const std::string List = Dir() + "passing.txt", Report = " --report " + Dir() + "report";
    // Before --update, the list holds a comment line and one passing test.
    WriteText(List, "# kept\ntrace/avm1/same\n");

    ToolRun R = Exec(Tool + " " + Root.string() + " --update " + List + Report);
    ASSERT_EQ(R.Status, 0) << R.Out << R.Err;
    // Of the five tests, same and red pass. same is already listed, so red is the one new entry
    // and the total becomes 2.
    EXPECT_NE(R.Out.find(List + ": 2 tests, 1 newly added"), std::string::npos) << R.Out;
    const std::string Written = ReadText(List);
    // Entries are written in name order, so picture/visual/red comes before trace/avm1/same.
    EXPECT_NE(Written.find("\npicture/visual/red\ntrace/avm1/same\n"), std::string::npos) << Written;

    R = Exec(Tool + " " + Root.string() + " --check " + List + Report);
    EXPECT_EQ(R.Status, 0) << R.Out << R.Err;
    EXPECT_NE(R.Out.find("conformance: 2 passed, 0 failed"), std::string::npos) << R.Out;

    // A listed test that no longer passes, and one the corpus lacks, fail the check by name.
    WriteText(Root / "trace" / "avm1" / "same" / "output.txt", "one\nTWO\n");
    WriteText(List, "trace/avm1/same\npicture/visual/red\ntrace/avm1/gone\n");
    R = Exec(Tool + " " + Root.string() + " --check " + List + Report);
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(R.Out.find("FAILED trace/avm1/same: trace differs at line 2"), std::string::npos) << R.Out;
    EXPECT_NE(R.Out.find("FAILED trace/avm1/gone: listed in " + List + " but not in the corpus"), std::string::npos);
    EXPECT_NE(R.Out.find("conformance: 1 passed, 2 failed"), std::string::npos) << R.Out;

    // --update keeps a test that no longer passes and says so.
    R = Exec(Tool + " " + Root.string() + " --update " + List + Report);
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(R.Out.find("FAILED trace/avm1/same: listed but no longer passes (kept in the list)"), std::string::npos);
    // The failing entry stays in the list, and the run still ends with status 1.
    EXPECT_NE(ReadText(List).find("trace/avm1/same\n"), std::string::npos);
}

TEST(SwfConform, UsageAndErrors)
{
    FreshDir();
    struct Case {
        std::string Args;
        int Status;
        std::string Err;
    } Cases[] = {
        {"", 2, "swfconform: no corpus given\nusage: swfconform CORPUS"},
        {Dir() + " --jobs 0", 2, "swfconform: --jobs needs a number from 1 to 64"},
        {Dir() + " --check a --update b", 2, "swfconform: --check and --update exclude each other"},
        {Dir() + " --swfplay /nonexistent/swfplay", 1, "swfconform: /nonexistent/swfplay: cannot run swfplay"},
        {Dir(), 1, "swfconform: " + Dir() + ": no trace/ or picture/ folder: not a corpus"},
        {SmallCorpus().string() + " --check " + Dir() + "nolist.txt", 1,
         "swfconform: " + Dir() + "nolist.txt: cannot be read"},
    };
    // Status 2 marks a wrong command line: no corpus, a bad --jobs value, or --check together with
    // --update. Status 1 marks a command that could not be carried out. SmallCorpus runs while the
    // array is built, so Dir() then holds a corpus folder but no trace/ or picture/ of its own,
    // and is still not a corpus.
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Args);
        ToolRun R = Exec(Tool + " " + C.Args);
        EXPECT_EQ(R.Status, C.Status);
        // Only the start of stderr is compared, so more usage text may follow.
        EXPECT_EQ(R.Err.rfind(C.Err, 0), 0u) << R.Err;
    }
    // --help is not an error: it gives status 0 and prints the usage on standard output.
    ToolRun R = Exec(Tool + " --help");
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Out.rfind("usage: swfconform", 0), 0u);
}

}  // namespace
