// Hostile movies (HostileMovies.h) through OSD.dll with the real control and VirtualCard.dll: each
// is opened with OpenFlash over a running subtitle, played for a few seconds, then the host shows
// a subtitle and brings the built-in movie back with OpenFlashStream. The test asserts that every
// call still succeeds, that frames keep reaching the card, that the subtitle shows over the movie
// and that the built-in movie returns. It prints, never asserts, how long the host's thread was
// held in each call and in the longest single message dispatch, and the process's memory before,
// during and after the movie (a table at the end of the run).
//
// A watchdog ends the process with a message naming the case and the call when one call or one
// dispatch holds the thread for more than a minute, or a case runs for more than three: the
// thread cannot be taken back from a script that never returns. CMake registers each case as a
// test of its own (--gtest_filter) so that one such case does not hide the others.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "HostileMovies.h"
#include "LibraryHarness.h"

using namespace osdtest;

namespace {

constexpr DWORD HoldLimitMs = 60000, CaseLimitMs = 180000;

const std::vector<HostileCase>& Cases()
{
    static const std::vector<HostileCase> C = HostileCases();
    return C;
}

// ---- Watchdog ----------------------------------------------------------------------------------

std::atomic<const char*> GCase{nullptr};
std::atomic<const char*> GHeldIn{nullptr};
std::atomic<DWORD> GHeldSince{0}, GCaseSince{0};

DWORD WINAPI Watchdog(void* Stop)
{
    while (WaitForSingleObject(Stop, 200) == WAIT_TIMEOUT) {
        const char* Case = GCase.load();
        const char* In = GHeldIn.load();
        const DWORD Now = GetTickCount();
        const char* Why = nullptr;
        if (Case && In && Now - GHeldSince.load() > HoldLimitMs)
            Why = "one call or dispatch held the host's thread for more than 60 s";
        else if (Case && Now - GCaseSince.load() > CaseLimitMs)
            Why = "the case ran for more than 180 s";
        if (Why) {
            std::fprintf(stderr, "\nhostile case %s FAILED: %s (in %s); ending the process\n", Case, Why,
                         In ? In : "the test");
            std::fflush(stdout);
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }
    return 0;
}

// ---- Measures ----------------------------------------------------------------------------------

double NowMs()
{
    static const double Scale = [] {
        LARGE_INTEGER F;
        QueryPerformanceFrequency(&F);
        return 1000.0 / double(F.QuadPart);
    }();
    LARGE_INTEGER C;
    QueryPerformanceCounter(&C);
    return double(C.QuadPart) * Scale;
}

struct TMemory {
    double PrivateMb = 0, WorkingSetMb = 0;
};

TMemory Memory()
{
    PROCESS_MEMORY_COUNTERS_EX C = {};
    C.cb = sizeof C;
    TMemory M;
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&C), sizeof C)) {
        // Wine leaves PrivateUsage 0; PagefileUsage is the same commit charge there.
        M.PrivateMb = double(C.PrivateUsage ? C.PrivateUsage : C.PagefileUsage) / (1 << 20);
        M.WorkingSetMb = double(C.WorkingSetSize) / (1 << 20);
    }
    return M;
}

struct TRow {
    std::string Case;
    double OpenFlash = 0, Textout = 0, Stream = 0, Dispatch = 0;  // ms
    int Dispatches = 0;
    TMemory Before, Peak, After;
};

std::vector<TRow> GRows;

// The call runs with the watchdog watching; its duration goes to Ms.
template <class F>
uint8_t Held(const char* What, double& Ms, F Call)
{
    GHeldSince = GetTickCount();
    GHeldIn = What;
    const double Start = NowMs();
    const uint8_t R = Call();
    Ms = NowMs() - Start;
    GHeldIn = nullptr;
    return R;
}

// Dispatches messages for Ms milliseconds, timing each dispatch and sampling memory after it.
void Pump(DWORD Ms, TRow& Row)
{
    const DWORD Start = GetTickCount();
    while (GetTickCount() - Start < Ms) {
        MSG Msg;
        double Spent = 0;
        const bool Got = Held("a message dispatch", Spent, [&Msg]() -> uint8_t {
            if (!PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE))
                return 0;
            TranslateMessage(&Msg);
            DispatchMessageW(&Msg);
            return 1;
        });
        if (Got) {
            ++Row.Dispatches;
            Row.Dispatch = std::max(Row.Dispatch, Spent);
            const TMemory M = Memory();
            Row.Peak.PrivateMb = std::max(Row.Peak.PrivateMb, M.PrivateMb);
            Row.Peak.WorkingSetMb = std::max(Row.Peak.WorkingSetMb, M.WorkingSetMb);
        } else {
            const DWORD Used = GetTickCount() - Start;
            if (Used < Ms)
                MsgWaitForMultipleObjects(0, nullptr, FALSE, Ms - Used, QS_ALLINPUT);
        }
    }
}

// ---- The card's pictures -----------------------------------------------------------------------

// Pixels of the subtitle's band (the control's top 42 rows, from row 50) whose palette entry is
// opaque and bright: the light grey text over the dark stage.
int SubtitlePixels(const CardFrame& F)
{
    if (F.Bytes.size() != 308232)
        return -1;
    int N = 0;
    for (int y = 50; y < 92; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint8_t P = PixelAt(F, x, y);
            N += F.Bytes[8 + 4 * P] != 0 && F.Bytes[8 + 4 * P + 1] >= 150;
        }
    return N;
}


// The built-in movie's picture: rows 50 to 111 only, the clock plate at the left and the emblem at
// the right.
bool BuiltInLayout(const CardFrame& F)
{
    if (F.Bytes.size() != 308232)
        return false;
    int Left = 0, Right = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool Opaque = PixelAt(F, x, y) != 127;
            if (Opaque && (y < 50 || y >= 112))
                return false;
            Left += Opaque && x < 176;
            Right += Opaque && x >= 546;
        }
    return Left > 500 && Right > 200;
}

// ---- The cases ---------------------------------------------------------------------------------

class HostileTest : public LibraryTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        FStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        GCaseSince = GetTickCount();
        GCase = Cases()[GetParam()].Name;
        FWatchdog = CreateThread(nullptr, 0, Watchdog, FStop, 0, nullptr);
    }
    void TearDown() override
    {
        SetEvent(FStop);
        WaitForSingleObject(FWatchdog, INFINITE);
        CloseHandle(FWatchdog);
        CloseHandle(FStop);
        GCase = nullptr;
        LibraryTest::TearDown();
    }

private:
    HANDLE FStop = nullptr, FWatchdog = nullptr;
};

TEST_P(HostileTest, TheHostGoesOn)
{
    const HostileCase& C = Cases()[GetParam()];
    std::printf("%s: %s\n", C.Name, C.What);
    TRow Row;
    Row.Case = C.Name;
    struct Keep {
        TRow& R;
        ~Keep() { GRows.push_back(R); }
    } KeepRow{Row};  // in the table however the case ends
    const std::wstring Dir = MakeTempDir(L"hostile");
    ASSERT_FALSE(Dir.empty());
    struct Remove {
        const std::wstring& D;
        ~Remove() { RemoveTree(D); }
    } RemoveDir{Dir};  // however the case ends
    const std::wstring Path = Dir + L"\\" + std::wstring(Row.Case.begin(), Row.Case.end()) + L".swf";
    ASSERT_TRUE(WriteFileBytes(Path, C.Movie));

    ASSERT_EQ(Osd.InitOSD(), 1);
    ASSERT_EQ(Osd.OSDTextout("before"), 1);
    ASSERT_EQ(PumpTicks(1, 5000), 1);
    Row.Before = Memory();

    // The movie replaces the built-in one under a shown subtitle, and plays.
    ASSERT_EQ(Held("OpenFlash", Row.OpenFlash, [&] { return Osd.OpenFlash(Ansi(Path).c_str()); }), 1);
    const LONG Loaded = Card.FrameCount();
    Pump(4000, Row);
    const std::vector<CardFrame> Playing = CardFrames(Card, Loaded);
    EXPECT_GE(Playing.size(), 3u) << "the engine's ticks no longer reach the card";
    for (const CardFrame& F : Playing) {
        EXPECT_EQ(CapturedSize(F), std::make_pair(640, 125)) << "the movie's own size";
        EXPECT_EQ(SubtitlePixels(F), 0) << "no subtitle set in this movie yet";
    }

    // A subtitle over it.
    const LONG Shown = Card.FrameCount();
    double Ms = 0;
    ASSERT_EQ(Held("OSDTextout", Ms, [] { return Osd.OSDTextout("HOSTILE MOVIE SUBTITLE"); }), 1);
    Row.Textout = Ms;
    Pump(2000, Row);
    std::vector<CardFrame> F = CardFrames(Card, Shown);
    ASSERT_GE(F.size(), 5u) << "a show and at least one tick";
    EXPECT_GT(SubtitlePixels(F.back()), 100) << "the subtitle does not show";

    // The built-in movie comes back, with the subtitle.
    ASSERT_EQ(Held("OpenFlashStream", Row.Stream, [] { return Osd.OpenFlashStream(); }), 1);
    ASSERT_EQ(Held("OSDTextout", Ms, [] { return Osd.OSDTextout("BACK"); }), 1);
    Row.Textout = std::max(Row.Textout, Ms);
    const LONG Back = Card.FrameCount();
    Pump(1300, Row);
    F = CardFrames(Card, Back);
    ASSERT_GE(F.size(), 1u) << "no tick after OpenFlashStream";
    EXPECT_TRUE(BuiltInLayout(F.back())) << "the built-in movie is not back";
    Row.After = Memory();
    ASSERT_EQ(Osd.CloseOSD(), 1);
}

std::string CaseName(const ::testing::TestParamInfo<int>& Info) { return Cases()[Info.param].Name; }

INSTANTIATE_TEST_SUITE_P(Movies, HostileTest, ::testing::Range(0, int(Cases().size())), CaseName);

// The table of every case that ran to its end.
class PrintTable : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (GRows.empty())
            return;
        std::printf("\nlongest hold of the host's thread (ms) and process memory (MB, committed / working set)\n");
        std::printf("%-20s %9s %10s %15s %9s %10s %15s %15s %15s\n", "case", "OpenFlash", "OSDTextout",
                    "OpenFlashStream", "dispatch", "dispatches", "before", "peak during", "after");
        for (const TRow& R : GRows)
            std::printf("%-20s %9.0f %10.0f %15.0f %9.0f %10d %7.0f / %5.0f %7.0f / %5.0f %7.0f / %5.0f\n",
                        R.Case.c_str(), R.OpenFlash, R.Textout, R.Stream, R.Dispatch, R.Dispatches,
                        R.Before.PrivateMb, R.Before.WorkingSetMb, R.Peak.PrivateMb, R.Peak.WorkingSetMb,
                        R.After.PrivateMb, R.After.WorkingSetMb);
        std::fflush(stdout);
    }
};

const auto* const GTable = ::testing::AddGlobalTestEnvironment(new PrintTable);

}  // namespace
