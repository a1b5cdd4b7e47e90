// The tests of a Flash behaviour corpus: where they lie and how each is run and judged, as its
// test.toml says (frames to run, approximations, image comparisons, player options).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace conformance {

// Numbers in the trace that may differ by Epsilon: a line that is one number (BareNumbers), or
// the groups the NumberPatterns capture.
struct Approximations {
    double Epsilon = 0;
    bool BareNumbers = false;
    std::vector<std::string> NumberPatterns;
};

// A picture passes a check when at most MaxOutliers pixels differ by more than Tolerance in a channel.
struct ImageCheck {
    int Tolerance = 0;
    long MaxOutliers = 0;
};

struct ImageComparison {
    std::string Name;           // the expected picture is NAME.expected.png
    int Trigger = 0;            // the frame after which it is taken, from 1; 0: after the last frame
    std::vector<ImageCheck> Checks;  // every one must hold
};

struct TestCase {
    std::string Id;     // its folder relative to the corpus: "trace/avm1/array_sort"
    std::string Kind;   // "trace" or "picture"
    std::string Group;  // "avm1", "visual", ...
    std::filesystem::path Folder;
    int Frames = 1;
    std::optional<Approximations> Approx;
    std::string Quality = "high";  // the stage quality the expectation was drawn at
    int ViewportWidth = 0, ViewportHeight = 0;  // 0: the stage size
    // The device fonts the machine that drew the expectation had, when the test names them: font
    // files (of the test's folder, its only families), and the family each of Flash's names
    // _sans, _serif and _typewriter stood for.
    std::vector<std::filesystem::path> Fonts;
    std::vector<std::pair<std::string, std::string>> DeviceFonts;
    bool HasTrace = false;                       // output.txt is there
    std::vector<ImageComparison> Images;
    std::string NotRunnable;  // why the test cannot be run; empty when it can
};

// Reads Folder/test.toml; a test.toml that cannot be read or holds what we cannot honour gives a
// case whose NotRunnable says why.
TestCase ReadTestCase(const std::filesystem::path& Root, const std::filesystem::path& Folder);

// Every test folder (one holding test.toml and test.swf) under Root/trace and Root/picture, in
// the order of their ids. Throws std::runtime_error when Root holds neither.
std::vector<TestCase> FindTests(const std::filesystem::path& Root);

}  // namespace conformance
