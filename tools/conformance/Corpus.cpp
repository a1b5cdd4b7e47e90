/*
 * Builds the list of corpus tests from every folder that holds a test.toml. FindTests collects
 * these folders under the trace and picture folders, and ReadTestCase turns each test.toml into a
 * TestCase. It derives the id, kind and group from the path and fills NotRunnable with the reason
 * a case cannot be run. A parse error is caught per test, so one unreadable file does not stop the
 * others.
 */
#include "Corpus.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

// With exceptions on, toml++ reports a malformed file by throwing toml::parse_error, which
// ReadTestCase catches.
#define TOML_EXCEPTIONS 1
#include <toml++/toml.h>

namespace fs = std::filesystem;

namespace conformance {

namespace {

// Gives Default when the node is missing or yields no int64_t, and narrows the value to int.
template <typename View>
int IntOr(const View& N, int Default)
{
    if (auto V = N.template value<int64_t>())
        return int(*V);
    return Default;
}

// One image comparison: its own tolerance and max_outliers, or a list of checks.
ImageComparison ReadImageComparison(const std::string& Name, const toml::table& T)
{
    ImageComparison C;
    C.Name = Name;
    C.Trigger = IntOr(T["trigger"], 0);
    // A checks array takes precedence over top-level tolerance and max_outliers. Entries that are
    // not tables are skipped, and any missing field is 0.
    if (const toml::array* Checks = T["checks"].as_array()) {
        for (const toml::node& N : *Checks)
            if (const toml::table* Check = N.as_table())
                C.Checks.push_back({IntOr((*Check)["tolerance"], 0), IntOr((*Check)["max_outliers"], 0)});
    } else {
        C.Checks.push_back({IntOr(T["tolerance"], 0), IntOr(T["max_outliers"], 0)});
    }
    return C;
}

void ReadPlayerOptions(const toml::table& T, TestCase& Case)
{
    if (const toml::table* R = T["with_renderer"].as_table())
        if (auto Q = (*R)["quality"].value<std::string>())
            Case.Quality = *Q;
    if (const toml::table* V = T["viewport_dimensions"].as_table()) {
        Case.ViewportWidth = IntOr((*V)["width"], 0);
        Case.ViewportHeight = IntOr((*V)["height"], 0);
    }
}

}  // namespace

TestCase ReadTestCase(const fs::path& Root, const fs::path& Folder)
{
    TestCase Case;
    Case.Folder = Folder;
    // "trace/avm1/array_sort" gives kind "trace" and group "avm1", and an id of one part has an
    // empty group.
    Case.Id = fs::relative(Folder, Root).generic_string();
    const size_t Slash = Case.Id.find('/');
    Case.Kind = Case.Id.substr(0, Slash);
    const size_t Next = Slash == std::string::npos ? Slash : Case.Id.find('/', Slash + 1);
    Case.Group = Slash == std::string::npos ? "" : Case.Id.substr(Slash + 1, Next - Slash - 1);
    Case.HasTrace = fs::is_regular_file(Folder / "output.txt");

    toml::table T;
    try {
        T = toml::parse_file((Folder / "test.toml").string());
    } catch (const toml::parse_error& E) {
        Case.NotRunnable = "test.toml cannot be read: " + std::string(E.description());
        return Case;
    }
    // num_frames wins over num_ticks, and 1 is used when neither is given.
    Case.Frames = IntOr(T["num_frames"], IntOr(T["num_ticks"], 1));
    if (Case.Frames < 1)
        Case.NotRunnable = "test.toml asks for " + std::to_string(Case.Frames) + " frames";
    if (const toml::table* A = T["approximations"].as_table()) {
        Approximations Ap;
        Ap.Epsilon = (*A)["epsilon"].value<double>().value_or(0.0);
        Ap.BareNumbers = (*A)["bare_numbers"].value<bool>().value_or(false);
        if (const toml::array* P = (*A)["number_patterns"].as_array())
            for (const toml::node& N : *P)
                if (auto S = N.value<std::string>())
                    Ap.NumberPatterns.push_back(*S);
        Case.Approx = Ap;
    }
    if (const toml::table* P = T["player_options"].as_table())
        ReadPlayerOptions(*P, Case);
    if (const toml::table* F = T["fonts"].as_table())
        for (const auto& [Key, N] : *F)
            if (const toml::table* Font = N.as_table())
                if (auto Path = (*Font)["path"].value<std::string>())
                    Case.Fonts.push_back(Folder / *Path);
    // Only the first family listed under each name is used, stored under "_sans", "_serif" or
    // "_typewriter".
    if (const toml::table* D = T["default_fonts"].as_table())
        for (const char* Name : {"sans", "serif", "typewriter"})
            if (const toml::array* Families = (*D)[Name].as_array(); Families && !Families->empty())
                if (auto Family = (*Families)[0].value<std::string>())
                    Case.DeviceFonts.emplace_back(std::string("_") + Name, *Family);
    if (const toml::table* I = T["image_comparisons"].as_table())
        for (const auto& [Name, N] : *I)
            if (const toml::table* C = N.as_table())
                Case.Images.push_back(ReadImageComparison(std::string(Name.str()), *C));
    // Sorting by name fixes the order in which pictures are compared and reported.
    std::sort(Case.Images.begin(), Case.Images.end(),
              [](const ImageComparison& A, const ImageComparison& B) { return A.Name < B.Name; });

    // Only one reason is kept: the first of these conditions that applies replaces the frames
    // reason set above. A missing expected picture is reported only when no other reason was
    // found.
    if (T["ignore"].value<bool>().value_or(false))
        Case.NotRunnable = "its test.toml marks it ignored: the expectation was not recorded in a way that can be checked";
    else if (T["audio_assertions"].as_table())
        Case.NotRunnable = "it asserts on sound, which the player does not produce";
    else if (!fs::is_regular_file(Folder / "test.swf"))
        Case.NotRunnable = "test.swf is missing";
    else if (!Case.HasTrace && Case.Images.empty())
        Case.NotRunnable = "it has neither output.txt nor an image comparison";
    for (const ImageComparison& C : Case.Images)
        if (Case.NotRunnable.empty() && !fs::is_regular_file(Folder / (C.Name + ".expected.png")))
            Case.NotRunnable = C.Name + ".expected.png is missing";
    return Case;
}

std::vector<TestCase> FindTests(const fs::path& Root)
{
    std::vector<fs::path> Folders;
    bool Any = false;
    for (const char* Kind : {"trace", "picture"}) {
        const fs::path Top = Root / Kind;
        std::error_code E;
        if (!fs::is_directory(Top, E))
            continue;
        Any = true;
        // Walks every depth. An iteration error ends the walk and is thrown with the folder's
        // name, while a kind folder that is absent is simply skipped.
        for (fs::recursive_directory_iterator It(Top, E), End; !E && It != End; It.increment(E))
            if (It->is_regular_file() && It->path().filename() == "test.toml")
                Folders.push_back(It->path().parent_path());
        if (E)
            throw std::runtime_error(Top.string() + ": " + E.message());
    }
    if (!Any)
        throw std::runtime_error(Root.string() + ": no trace/ or picture/ folder: not a corpus");
    std::vector<TestCase> Tests;
    Tests.reserve(Folders.size());
    for (const fs::path& F : Folders)
        Tests.push_back(ReadTestCase(Root, F));
    // Sorted by id so that runs and reports list tests in the same order each time.
    std::sort(Tests.begin(), Tests.end(), [](const TestCase& A, const TestCase& B) { return A.Id < B.Id; });
    return Tests;
}

}  // namespace conformance
