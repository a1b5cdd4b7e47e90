// swfconform: runs a Flash behaviour corpus through swfplay, in parallel, and judges each test by
// its expectations; prints the figures per group and writes a report of every failure. With a
// list of tests that passed before it checks those alone, or adds the newly passing ones to it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Compare.h"
#include "Corpus.h"
#include "Png.h"

namespace fs = std::filesystem;
using namespace conformance;

namespace {

const char Usage[] =
    "usage: swfconform CORPUS [--check LIST | --update LIST] [--report DIR] [--jobs N] [--timeout SECONDS]\n"
    "                  [--swfplay PATH] [--only ID]...\n"
    "  Runs every test of the corpus (trace/ and picture/ under CORPUS) through swfplay and prints how\n"
    "  many pass per group, then writes DIR/report.md (default build/conformance) with the first\n"
    "  difference of each failing test and, for pictures, ours | expected | differences as PNG.\n"
    "  --check LIST   runs only the tests LIST names; exit 1 naming those that no longer pass\n"
    "  --update LIST  runs every test and adds the newly passing ones to LIST\n"
    "  --only ID      runs only this test (a folder relative to CORPUS); may be repeated\n";

// A clock fixed for every run, so that a movie's Date and getTimer give the same output each time.
// Scripts run without the host's wall-clock deadline, so that no figure depends on the machine's
// speed; the budgets of actions and work still bound them.
const char FixedClock[] = "2026-01-01T12:00:00";

// Prints the message and gives exit status 1. BadUsage gives 2 and adds the usage text.
int Fail(const std::string& What)
{
    std::fprintf(stderr, "swfconform: %s\n", What.c_str());
    return 1;
}

int BadUsage(const std::string& What)
{
    std::fprintf(stderr, "swfconform: %s\n%s", What.c_str(), Usage);
    return 2;
}

// Binary mode keeps '\r' characters, so CompareTrace sees the expectation's line ends as written.
std::string ReadText(const fs::path& P)
{
    std::ifstream F(P, std::ios::binary);
    std::stringstream S;
    S << F.rdbuf();
    return S.str();
}

// The names of a pass list, in order; '#' starts a comment line.
std::vector<std::string> ReadList(const fs::path& P)
{
    std::ifstream F(P);
    if (!F)
        throw std::runtime_error(P.string() + ": cannot be read: " + std::strerror(errno));
    std::vector<std::string> Names;
    std::string Line;
    while (std::getline(F, Line)) {
        while (!Line.empty() && (Line.back() == '\r' || Line.back() == ' '))
            Line.pop_back();
        if (!Line.empty() && Line[0] != '#')
            Names.push_back(Line);
    }
    return Names;
}

// Writes NAME.tmp and renames it over the list, so a throw before the rename leaves the old list
// in place. The inner block closes the stream before the rename, and the set gives the names
// sorted and once each.
void WriteList(const fs::path& P, const std::set<std::string>& Names)
{
    const fs::path Temp = P.string() + ".tmp";
    {
        std::ofstream F(Temp);
        F << "# Corpus tests that pass: make test fails when one of them no longer does.\n"
             "# Written by make conformance-update, which adds the tests that newly pass.\n";
        for (const std::string& N : Names)
            F << N << '\n';
        if (!F)
            throw std::runtime_error(Temp.string() + ": cannot be written");
    }
    fs::rename(Temp, P);
}

// A default Outcome counts as failed, so a test whose run threw remains a failure.
struct Outcome {
    bool Pass = false;
    // Pictures: the share of their pixels within 16 levels of the expected ones (0 for a
    // picture not compared), the mean over the test's pictures.
    std::optional<double> Within16;
    std::string Summary;  // one line: why it failed
    std::string Details;  // the report's text for it
};

struct Run {
    int Status = 0;      // exit status, or -signal
    bool TimedOut = false;
    std::string Out, Err;
};

// Runs Args with stdout and stderr into files of Work; kills it after Timeout seconds.
Run Spawn(const std::vector<std::string>& Args, const fs::path& Work, int Timeout)
{
    // The child writes to files rather than pipes, so the parent can poll without reading while it
    // waits.
    const std::string OutName = (Work / "stdout.txt").string(), ErrName = (Work / "stderr.txt").string();
    // Argv is built before fork so that the child only passes pointers to execv. The strings
    // belong to Args, which outlives the call.
    std::vector<char*> Argv;
    for (const std::string& A : Args)
        Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    const pid_t Pid = fork();
    if (Pid < 0)
        throw std::runtime_error(std::string("cannot start swfplay: ") + std::strerror(errno));
    if (Pid == 0) {
        // Only async-signal-safe calls until exec.
        const int In = open("/dev/null", O_RDONLY);
        const int Out = open(OutName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int Err = open(ErrName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (In < 0 || Out < 0 || Err < 0)
            _exit(127);
        dup2(In, 0);
        dup2(Out, 1);
        dup2(Err, 2);
        // Caps the child's address space at 4 GiB and turns off core files.
        const rlimit Memory{size_t(4) << 30, size_t(4) << 30};
        setrlimit(RLIMIT_AS, &Memory);
        const rlimit NoCore{0, 0};
        setrlimit(RLIMIT_CORE, &NoCore);
        execv(Argv[0], Argv.data());
        // An exec failure reaches the parent as exit status 127, which RunTest reports as "swfplay
        // failed (exit 127)".
        _exit(127);
    }
    Run R;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Timeout);
    int Status = 0;
    // Polls every 5 ms without blocking and retries on EINTR. After the deadline the child is sent
    // SIGKILL once, and the loop goes on until it is reaped, so Status then holds the kill.
    for (;;) {
        const pid_t Done = waitpid(Pid, &Status, WNOHANG);
        if (Done == Pid)
            break;
        if (Done < 0 && errno != EINTR)
            throw std::runtime_error(std::string("waiting for swfplay: ") + std::strerror(errno));
        if (std::chrono::steady_clock::now() > Deadline && !R.TimedOut) {
            kill(Pid, SIGKILL);
            R.TimedOut = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child ended by SIGKILL gives -9, and a status that is neither an exit nor a signal gives
    // -1.
    R.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : WIFSIGNALED(Status) ? -WTERMSIG(Status) : -1;
    // Whatever the child wrote is read back, even after a timeout.
    R.Out = ReadText(OutName);
    R.Err = ReadText(ErrName);
    return R;
}

// The first lines of a tool's messages, indented for the report.
std::string FirstLines(const std::string& Text, int Count)
{
    std::istringstream S(Text);
    std::string Line, Out;
    int N = 0;
    while (std::getline(S, Line)) {
        if (N++ == Count) {
            Out += "    ...\n";
            break;
        }
        Out += "    " + Line + "\n";
    }
    return Out;
}

std::string Quoted(const std::optional<std::string>& Line)
{
    return Line ? "`" + *Line + "`" : "(no more lines)";
}

// Flattens an id into one file name: "trace/avm1/array_sort" becomes "trace_avm1_array_sort".
std::string Safe(std::string Id)
{
    std::replace(Id.begin(), Id.end(), '/', '_');
    return Id;
}

struct Settings {
    fs::path Swfplay;
    fs::path ReportDir;
    int Timeout = 30;
};

// A test marked not runnable fails without a run. Otherwise a timeout, signal or non-zero exit is
// judged first, and the trace is compared only when none of these happened. Summary keeps the
// first reason, while Details gathers a line per trace difference and per picture.
Outcome RunTest(const TestCase& T, const Settings& S)
{
    Outcome O;
    if (!T.NotRunnable.empty()) {
        O.Summary = "not run: " + T.NotRunnable;
        return O;
    }
    // Each test gets its own work folder named after its id, so tests running in parallel never
    // share files. Anything left there from an earlier run is removed first.
    const fs::path Work = S.ReportDir / "work" / Safe(T.Id);
    std::error_code E;
    fs::remove_all(Work, E);
    // Only the error of create_directories is checked, since on success it clears the E that
    // remove_all may have set.
    fs::create_directories(Work, E);
    if (E) {
        O.Summary = "not run: " + Work.string() + ": " + E.message();
        return O;
    }

    std::vector<std::string> Args = {S.Swfplay.string(), (T.Folder / "test.swf").string(),
                                     "--frames", std::to_string(T.Frames),
                                     "--quality", T.Quality,
                                     "--clock", FixedClock,
                                     "--script-deadline", "0",
                                     // the address the corpus's movies were recorded at
                                     "--url", "file:///test.swf"};
    for (const fs::path& F : T.Fonts)
        Args.insert(Args.end(), {"--font", F.string()});
    for (const auto& [Name, Family] : T.DeviceFonts)
        Args.insert(Args.end(), {"--device-font", Name + "=" + Family});
    if (!T.Fonts.empty())
        Args.push_back("--only-added-fonts");
    // The set keeps each frame once and in order, and a trigger of 0 stands for the last frame.
    // Triggers 0 and 3 in a 5-frame test give the list "3,5".
    std::set<int> Shots;
    for (const ImageComparison& C : T.Images)
        Shots.insert(C.Trigger > 0 ? C.Trigger : T.Frames);
    if (!Shots.empty()) {
        std::string List;
        for (int F : Shots)
            List += (List.empty() ? "" : ",") + std::to_string(F);
        Args.insert(Args.end(), {"--png", (Work / "frames").string(), "--png-frames", List});
    }
    // The window: the pictures' size, and what a movie that is not scaled sees as the stage.
    if (T.ViewportWidth > 0 && T.ViewportHeight > 0)
        Args.insert(Args.end(), {"--size", std::to_string(T.ViewportWidth) + "x" + std::to_string(T.ViewportHeight)});

    const Run R = Spawn(Args, Work, S.Timeout);
    bool Pass = true;
    std::string Why, Details;
    if (R.TimedOut) {
        Pass = false;
        Why = "swfplay ran past " + std::to_string(S.Timeout) + " s and was stopped";
    } else if (R.Status < 0) {
        Pass = false;
        Why = "swfplay died of signal " + std::to_string(-R.Status) + " (" + strsignal(-R.Status) + ")";
    } else if (R.Status != 0) {
        Pass = false;
        Why = "swfplay failed (exit " + std::to_string(R.Status) + ")";
    }

    if (Pass && T.HasTrace) {
        const TraceVerdict V = CompareTrace(ReadText(T.Folder / "output.txt"), R.Out, T.Approx);
        if (!V.Pass) {
            Pass = false;
            Why = "trace differs at line " + std::to_string(V.Line);
            Details += "- trace, line " + std::to_string(V.Line) + ":\n    expected " + Quoted(V.Expected) +
                       "\n    ours     " + Quoted(V.Actual) + "\n";
        }
    }
    double Shares = 0;
    // Pictures are compared even after a trace difference, as long as swfplay exited with 0, so
    // the report shows both kinds of difference.
    if (Pass || (!R.TimedOut && R.Status == 0)) {
        for (const ImageComparison& C : T.Images) {
            const int Frame = C.Trigger > 0 ? C.Trigger : T.Frames;
            char Name[32];
            // Frame 5 is read from frame-0005.png in the folder passed to --png.
            std::snprintf(Name, sizeof Name, "frame-%04d.png", Frame);
            std::string Line = "- picture " + C.Name + " (after frame " + std::to_string(Frame) + "): ";
            try {
                const TPicture Ours = ReadPng((Work / "frames" / Name).string(), 3);
                const TPicture Expected = ReadPng((T.Folder / (C.Name + ".expected.png")).string(), 4);
                const PictureVerdict V = ComparePictures(Ours, Expected, C.Checks);
                Shares += V.Pixels ? double(V.Within16) / double(V.Pixels) : 0.0;
                if (!V.SizeMismatch.empty()) {
                    Line += "size differs: " + V.SizeMismatch;
                } else {
                    Line += "largest difference " + std::to_string(V.LargestDifference);
                    for (size_t I = 0; I < C.Checks.size(); ++I)
                        Line += "; " + std::to_string(V.Outliers[I]) + " pixels off by more than " +
                                std::to_string(C.Checks[I].Tolerance) + " (" + std::to_string(C.Checks[I].MaxOutliers) +
                                " allowed)";
                }
                // Only the first failure sets Why. Every failing picture gets its own side-by-side
                // file, drawn with the first check's tolerance, or 0 when there are no checks.
                if (!V.Pass) {
                    if (Pass)
                        Why = "picture " + C.Name + " differs";
                    Pass = false;
                    const fs::path Side = S.ReportDir / "pictures" / (Safe(T.Id) + "." + C.Name + ".png");
                    const int Tolerance = C.Checks.empty() ? 0 : C.Checks.front().Tolerance;
                    WritePng(Side.string(), SideBySide(Ours, Expected, Tolerance));
                    Line += "\n    ours | expected | differences: " + fs::relative(Side, S.ReportDir).string();
                }
            } catch (const std::exception& X) {
                if (Pass)
                    Why = "picture " + C.Name + " could not be compared";
                Pass = false;
                Line += X.what();
            }
            Details += Line + "\n";
        }
    }
    // swfplay's stderr appears only for failing tests, cut to four lines.
    if (!Pass && !R.Err.empty())
        Details += "- swfplay said:\n" + FirstLines(R.Err, 4);
    // The work folder is removed whatever the outcome, and an error here is ignored.
    fs::remove_all(Work, E);
    // The divisor is all of the test's pictures, so a picture that threw or differed in size
    // counts as 0 in the mean.
    if (!T.Images.empty())
        O.Within16 = Shares / double(T.Images.size());
    O.Pass = Pass;
    O.Summary = Pass ? "passed" : Why;
    O.Details = Details;
    return O;
}

// Progress on stderr: a line that rewrites itself on a terminal, a line per tenth otherwise.
class Progress {
public:
    explicit Progress(size_t Total) : FTotal(Total), FTty(isatty(2)) {}
    // Called from every worker thread, and the lock keeps the counts and the stderr line in step.
    void Done(const std::string& Id, bool Pass)
    {
        std::lock_guard<std::mutex> L(FLock);
        ++FDone;
        FPassed += Pass;
        // Without a terminal, a line is printed each time the done count crosses a tenth of the
        // total. With 25 tests that happens after 3, 5, 8, 10, 13, 15, 18, 20, 23 and 25. Done is
        // called once per test, so FTotal is at least 1 here.
        if (FTty)
            std::fprintf(stderr, "\r\033[K[%zu/%zu] %zu passed  %s", FDone, FTotal, FPassed, Id.c_str());
        else if (FDone * 10 / FTotal != (FDone - 1) * 10 / FTotal || FDone == FTotal)
            std::fprintf(stderr, "swfconform: %zu of %zu run, %zu passed\n", FDone, FTotal, FPassed);
        // On a terminal the progress line is erased at the end, so later output starts on a clean
        // line.
        if (FTty && FDone == FTotal)
            std::fprintf(stderr, "\r\033[K");
    }

private:
    std::mutex FLock;
    size_t FTotal, FDone = 0, FPassed = 0;
    bool FTty;
};

// Each worker takes the next index from the shared counter until none remain, so each entry of
// Tests is run by one thread only. Results is sized beforehand and never resized, and each slot is
// written by one thread, so no lock is needed. An exception from RunTest becomes a failed "not
// run" outcome instead of ending the thread.
std::vector<Outcome> RunAll(const std::vector<const TestCase*>& Tests, const Settings& S, int Jobs)
{
    std::vector<Outcome> Results(Tests.size());
    std::atomic<size_t> Next{0};
    Progress P(Tests.size());
    auto Worker = [&] {
        for (size_t I; (I = Next++) < Tests.size();) {
            try {
                Results[I] = RunTest(*Tests[I], S);
            } catch (const std::exception& X) {
                Results[I].Summary = std::string("not run: ") + X.what();
            }
            P.Done(Tests[I]->Id, Results[I].Pass);
        }
    };
    std::vector<std::thread> Pool;
    // At least one worker runs even when Jobs is 0 or less.
    for (int J = 0; J < std::max(1, Jobs); ++J)
        Pool.emplace_back(Worker);
    for (std::thread& T : Pool)
        T.join();
    return Results;
}

// Counts each test under its group and under "all", split by kind, and any kind other than
// "picture" counts as trace. The map prints groups in name order.
void PrintFigures(const std::vector<const TestCase*>& Tests, const std::vector<Outcome>& Results, std::ostream& Out)
{
    struct Count {
        int TracePass = 0, Trace = 0, PicturePass = 0, Picture = 0;
    };
    std::map<std::string, Count> Groups;
    Count All;
    for (size_t I = 0; I < Tests.size(); ++I) {
        Count& G = Groups[Tests[I]->Group];
        const bool Picture = Tests[I]->Kind == "picture";
        for (Count* C : {&G, &All}) {
            (Picture ? C->Picture : C->Trace)++;
            (Picture ? C->PicturePass : C->TracePass) += Results[I].Pass;
        }
    }
    // 12 passes of 40 prints as "  12 / 40  ", and a kind with no tests prints a right-aligned
    // "-".
    auto Cell = [](int Pass, int Of) {
        char B[32];
        if (Of)
            std::snprintf(B, sizeof B, "%4d / %-4d", Pass, Of);
        else
            std::snprintf(B, sizeof B, "%11s", "-");
        return std::string(B);
    };
    char Line[128];
    std::snprintf(Line, sizeof Line, "%-16s %-13s %-13s\n", "group", "trace", "picture");
    Out << Line;
    for (const auto& [Name, C] : Groups) {
        std::snprintf(Line, sizeof Line, "%-16s %-13s %-13s\n", Name.c_str(), Cell(C.TracePass, C.Trace).c_str(),
                      Cell(C.PicturePass, C.Picture).c_str());
        Out << Line;
    }
    std::snprintf(Line, sizeof Line, "%-16s %-13s %-13s\n", "all", Cell(All.TracePass, All.Trace).c_str(),
                  Cell(All.PicturePass, All.Picture).c_str());
    Out << Line;
    // The closing figure averages the per-test shares over tests that have pictures, whether or
    // not they passed.
    double Sum = 0;
    int Pictures = 0;
    for (const Outcome& R : Results)
        if (R.Within16) {
            Sum += *R.Within16;
            ++Pictures;
        }
    if (Pictures) {
        std::snprintf(Line, sizeof Line, "pictures: %.2f %% of pixels within 16 levels (mean of %d tests)\n",
                      100 * Sum / Pictures, Pictures);
        Out << Line;
    }
}

// Builds the whole report in memory and then writes it. Failing tests appear in the order of
// Tests, with their summary and details.
void WriteReport(const fs::path& File, const fs::path& Corpus, const std::vector<const TestCase*>& Tests,
                 const std::vector<Outcome>& Results)
{
    std::ostringstream R;
    const std::time_t Now = std::time(nullptr);
    char When[64];
    std::strftime(When, sizeof When, "%Y-%m-%d %H:%M UTC", std::gmtime(&Now));
    R << "# Conformance report\n\nCorpus " << Corpus.string() << ", run " << When << ".\n\n```\n";
    PrintFigures(Tests, Results, R);
    R << "```\n\n## Failing tests\n\n";
    for (size_t I = 0; I < Tests.size(); ++I) {
        if (Results[I].Pass)
            continue;
        R << "### " << Tests[I]->Id << "\n\n" << Results[I].Summary << "\n";
        if (!Results[I].Details.empty())
            R << "\n" << Results[I].Details;
        R << "\n";
    }
    std::ofstream F(File);
    F << R.str();
    if (!F)
        throw std::runtime_error(File.string() + ": cannot be written");
}

// Reads the link /proc/self/exe to find this program's folder, and falls back to the folder of
// argv[0] when the link cannot be read.
fs::path SelfFolder(const char* Argv0)
{
    std::error_code E;
    const fs::path Self = fs::read_symlink("/proc/self/exe", E);
    return E ? fs::path(Argv0).parent_path() : Self.parent_path();
}

}  // namespace

int main(int argc, char** argv)
{
    fs::path Corpus, CheckList, UpdateList;
    Settings S;
    S.ReportDir = "build/conformance";
    // hardware_concurrency may give 0, hence the minimum of one job.
    int Jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::string> Only;
    for (int I = 1; I < argc; ++I) {
        const std::string A = argv[I];
        // Value consumes the next argument, so an option's value is never taken as the corpus.
        auto Value = [&]() -> const char* { return I + 1 < argc ? argv[++I] : nullptr; };
        // Accepts only a whole decimal number within [Min, Max] and leaves Out untouched
        // otherwise. For --jobs, "8" is taken, while "8x", "" and "65" are refused.
        auto Number = [](const char* V, int Min, int Max, int& Out) {
            char* End = nullptr;
            const long N = V ? std::strtol(V, &End, 10) : 0;
            if (!V || !*V || *End || N < Min || N > Max)
                return false;
            Out = int(N);
            return true;
        };
        if (A == "-h" || A == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (A == "--check" || A == "--update") {
            const char* V = Value();
            if (!V)
                return BadUsage(A + " needs a list file");
            (A == "--check" ? CheckList : UpdateList) = V;
        } else if (A == "--report") {
            const char* V = Value();
            if (!V)
                return BadUsage("--report needs a folder");
            S.ReportDir = V;
        } else if (A == "--swfplay") {
            const char* V = Value();
            if (!V)
                return BadUsage("--swfplay needs the path of swfplay");
            S.Swfplay = V;
        } else if (A == "--only") {
            const char* V = Value();
            if (!V)
                return BadUsage("--only needs a test id");
            Only.emplace_back(V);
        } else if (A == "--jobs") {
            if (!Number(Value(), 1, 64, Jobs))
                return BadUsage("--jobs needs a number from 1 to 64");
        } else if (A == "--timeout") {
            if (!Number(Value(), 1, 3600, S.Timeout))
                return BadUsage("--timeout needs seconds, 1 to 3600");
        } else if (!A.empty() && A[0] == '-') {
            return BadUsage("unknown option " + A);
        } else if (!Corpus.empty()) {
            return BadUsage("one corpus at a time");
        } else {
            Corpus = A;
        }
    }
    if (Corpus.empty())
        return BadUsage("no corpus given");
    if (!CheckList.empty() && !UpdateList.empty())
        return BadUsage("--check and --update exclude each other");
    // By default swfplay is looked for beside this program.
    if (S.Swfplay.empty())
        S.Swfplay = SelfFolder(argv[0]) / "swfplay";
    if (access(S.Swfplay.c_str(), X_OK) != 0)
        return Fail(S.Swfplay.string() + ": cannot run swfplay: " + std::strerror(errno));

    try {
        const std::vector<TestCase> All = FindTests(Corpus);
        // ById points into All, which lives until the end of the try block.
        std::map<std::string, const TestCase*> ById;
        for (const TestCase& T : All)
            ById[T.Id] = &T;

        // A list given to --update that does not yet exist starts empty and is created by
        // WriteList. A list given to --check must exist, or ReadList throws.
        std::vector<std::string> Listed;
        if (!CheckList.empty())
            Listed = ReadList(CheckList);
        else if (!UpdateList.empty() && fs::exists(UpdateList))
            Listed = ReadList(UpdateList);
        std::vector<std::string> Missing;  // listed, not in the corpus
        for (const std::string& N : Listed)
            if (!ById.count(N))
                Missing.push_back(N);

        std::vector<const TestCase*> Tests;
        // --only takes precedence over a check list. With a check list, its names run in list
        // order, and names absent from the corpus are reported through Missing instead.
        if (!Only.empty()) {
            for (const std::string& N : Only) {
                if (!ById.count(N))
                    return Fail(Corpus.string() + ": no test " + N);
                Tests.push_back(ById[N]);
            }
        } else if (!CheckList.empty()) {
            for (const std::string& N : Listed)
                if (ById.count(N))
                    Tests.push_back(ById[N]);
        } else {
            for (const TestCase& T : All)
                Tests.push_back(&T);
        }

        std::error_code E;
        fs::create_directories(S.ReportDir / "pictures", E);
        if (E)
            return Fail(S.ReportDir.string() + ": " + E.message());
        // Side-by-side pictures of an earlier run: only this tool's own files, in its own folder.
        for (const fs::directory_entry& D : fs::directory_iterator(S.ReportDir / "pictures", E))
            if (D.is_regular_file() && D.path().extension() == ".png")
                fs::remove(D.path(), E);

        std::fprintf(stderr, "swfconform: %zu tests of %s, %d at a time\n", Tests.size(), Corpus.c_str(), Jobs);
        const std::vector<Outcome> Results = RunAll(Tests, S, Jobs);
        // Removes any work folders that are still left after the run.
        fs::remove_all(S.ReportDir / "work", E);

        // The report is written in every mode, before the check or update result is decided.
        const fs::path Report = S.ReportDir / "report.md";
        WriteReport(Report, Corpus, Tests, Results);
        std::set<std::string> Passing;
        for (size_t I = 0; I < Tests.size(); ++I)
            if (Results[I].Pass)
                Passing.insert(Tests[I]->Id);

        // Check mode prints each failure with its details and each missing name, and skips the
        // figures. It exits with 1 when either kind of failure exists.
        if (!CheckList.empty()) {
            std::vector<size_t> Failed;
            for (size_t I = 0; I < Tests.size(); ++I)
                if (!Results[I].Pass)
                    Failed.push_back(I);
            for (size_t I : Failed)
                std::printf("FAILED %s: %s\n%s", Tests[I]->Id.c_str(), Results[I].Summary.c_str(),
                            Results[I].Details.c_str());
            for (const std::string& N : Missing)
                std::printf("FAILED %s: listed in %s but not in the corpus\n", N.c_str(), CheckList.c_str());
            std::printf("conformance: %zu passed, %zu failed\n", Passing.size(), Failed.size() + Missing.size());
            return Failed.empty() && Missing.empty() ? 0 : 1;
        }

        std::ostringstream Figures;
        PrintFigures(Tests, Results, Figures);
        std::fputs(Figures.str().c_str(), stdout);
        std::printf("report: %s\n", Report.c_str());
        // The list only grows: names whose tests were run and no longer pass stay in it but are
        // printed as FAILED, with exit 1. Listed names that were not run are kept unchecked.
        if (!UpdateList.empty()) {
            std::set<std::string> Kept(Listed.begin(), Listed.end());
            std::vector<std::string> Lost;
            for (const TestCase* T : Tests)
                if (Kept.count(T->Id) && !Passing.count(T->Id))
                    Lost.push_back(T->Id);
            size_t Added = 0;
            // insert's second is true only for a name not yet in the list, so this counts the
            // additions.
            for (const std::string& N : Passing)
                Added += Kept.insert(N).second;
            WriteList(UpdateList, Kept);
            std::printf("%s: %zu tests, %zu newly added\n", UpdateList.c_str(), Kept.size(), Added);
            for (const std::string& N : Lost)
                std::printf("FAILED %s: listed but no longer passes (kept in the list)\n", N.c_str());
            return Lost.empty() ? 0 : 1;
        }
        return 0;
    } catch (const std::exception& X) {
        return Fail(X.what());
    }
}
