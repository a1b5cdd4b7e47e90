// OSD.dll driven through its exports by ordinal, with Flash85.ocx and VirtualCard.dll registered:
// what the card receives, in which order, with which bytes; the state table of the six functions;
// the card's faults; the sizing of the control from movies written for it; a second InitOSD.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "LibraryHarness.h"
#include "TestMovies.h"

using namespace osdtest;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr ULONG FrameBytes = 308232;

bool True(uint8_t R) { return R == 1; }

// What every submit must be: the descriptor of a whole 640 x 480 OSD bitmap, header
// 3E 04 B4 08 02 80 01 E0, palette entry 127 transparent and every other entry opaque.
void ExpectWholeFrame(const CardFrame& F, size_t Index)
{
    SCOPED_TRACE("frame " + std::to_string(Index));
    EXPECT_EQ(F.Info.ByteCount, FrameBytes);
    uint32_t D[14];
    std::memcpy(D, F.Info.Descriptor, sizeof D);
    EXPECT_EQ(D[0], 56u);
    EXPECT_EQ(D[1], 1u);
    EXPECT_EQ(D[2], 48u);
    EXPECT_EQ(D[10], FrameBytes);
    ASSERT_EQ(F.Bytes.size(), FrameBytes);
    EXPECT_EQ(Bytes(F.Bytes.begin(), F.Bytes.begin() + 8), (Bytes{0x3E, 0x04, 0xB4, 0x08, 0x02, 0x80, 0x01, 0xE0}));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(F.Bytes[8 + 4 * i], i == 127 ? 0x00 : 0xFF) << "alpha of palette entry " << i;
}

bool AllTransparent(const CardFrame& F)
{
    return std::all_of(F.Bytes.begin() + 1032, F.Bytes.end(), [](uint8_t B) { return B == 127; });
}

// The built-in movie's control is 640 x 62: rows 50 to 111 carry its picture under the mesh,
// everything else is transparent; the clock plate (left) and the emblem (right) are visible.
void ExpectBuiltInLayout(const CardFrame& F, size_t Index)
{
    SCOPED_TRACE("frame " + std::to_string(Index));
    ASSERT_EQ(F.Bytes.size(), FrameBytes);
    int Left = 0, Right = 0, Middle = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint8_t P = PixelAt(F, x, y);
            if (y < 50 || y >= 112 || (x + y) % 2 == 0) {
                ASSERT_EQ(P, 127) << "pixel " << x << ", " << y;
            } else if (P != 127) {
                (x < 176 ? Left : x >= 546 ? Right : Middle)++;
            }
        }
    EXPECT_GT(Left, 500) << "the clock plate is missing";
    EXPECT_GT(Right, 200) << "the emblem is missing";
}

std::vector<std::string> Submit3()
{
    return {"SubmitBuffer 308232", "SetProperty 822 0 0 640 480", "SetProperty 824 1"};
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> Parts)
{
    std::vector<std::string> R;
    for (const auto& P : Parts)
        R.insert(R.end(), P.begin(), P.end());
    return R;
}

const std::vector<std::string> Connected = {"FindPin 0 -2 CATEGORY_PIN_OSD", "Init", "GetProperty 446",
                                            "GetProperty 422", "SetProperty 422 0x80000001", "Start"};

// ---- Without an engine -----------------------------------------------------------------------

TEST_F(LibraryTest, ExportsByNameAndOrdinal)
{
    const char* Names[] = {"CloseOSD", "OSDTextout", "OSDOFF", "OpenFlash", "InitOSD", "OpenFlashStream"};
    for (int i = 0; i < 6; ++i) {
        FARPROC ByName = GetProcAddress(Osd.Module, Names[i]);
        EXPECT_NE(ByName, nullptr) << Names[i];
        EXPECT_EQ(ByName, GetProcAddress(Osd.Module, MAKEINTRESOURCEA(i + 1))) << Names[i];
    }
    EXPECT_EQ(GetProcAddress(Osd.Module, MAKEINTRESOURCEA(7)), nullptr);
    EXPECT_EQ(GetProcAddress(Osd.Module, "_InitOSD@0"), nullptr);
    // The built-in movie: RT_RCDATA "OVIXOSD" (found without regard to case), the bytes of
    // osd/resources/ovixosd.swf.
    HRSRC R = FindResourceW(Osd.Module, L"ovixosd", MAKEINTRESOURCEW(10));
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(FindResourceW(Osd.Module, L"OVIXOSD", MAKEINTRESOURCEW(10)), R);
    const auto* Movie = static_cast<const uint8_t*>(LockResource(LoadResource(Osd.Module, R)));
    const Bytes Resource(Movie, Movie + SizeofResource(Osd.Module, R));
    Bytes File;
    ASSERT_TRUE(ReadFileBytes(WindowsPath(TARNEL_MOVIE), File)) << TARNEL_MOVIE;
    EXPECT_EQ(Resource, File);
    EXPECT_EQ(std::string(Resource.begin(), Resource.begin() + 3), "CWS");
}

TEST_F(LibraryTest, WithoutAnEngineOnlyTheSwitchAnswersTrue)
{
    EXPECT_EQ(Osd.OSDTextout("text"), 0);
    EXPECT_EQ(Osd.OpenFlash("C:\\x.swf"), 0);
    EXPECT_EQ(Osd.OpenFlashStream(), 0);
    EXPECT_EQ(Osd.CloseOSD(), 0);
    EXPECT_EQ(Osd.OSDOFF(1), 1);
    EXPECT_EQ(Osd.OSDOFF(0), 1);
    EXPECT_EQ(Card.CallCount(), 0);
    EXPECT_EQ(EngineTimerWindows(), 0);
}

// ---- One session, frame by frame ---------------------------------------------------------------

TEST_F(LibraryTest, ShowTicksHideAndTheCardsCallOrder)
{
    ASSERT_TRUE(True(Osd.InitOSD()));
    EXPECT_EQ(CardCalls(Card), Connected);
    EXPECT_EQ(Card.FrameCount(), 0);
    EXPECT_EQ(EngineTimerWindows(), 1);

    // One show: three frames, the first transparent, then the capture twice.
    ASSERT_TRUE(True(Osd.OSDTextout("Hello OSD")));
    std::vector<CardFrame> F = CardFrames(Card);
    ASSERT_EQ(F.size(), 3u);
    for (size_t i = 0; i < F.size(); ++i)
        ExpectWholeFrame(F[i], i);
    EXPECT_TRUE(AllTransparent(F[0]));
    ExpectBuiltInLayout(F[1], 1);
    EXPECT_EQ(F[1].Bytes, F[2].Bytes);

    // Every engine tick submits exactly one frame, with the same layout.
    struct TickCheck {
        LONG Before;
        int Bad = 0;
    } Check{Card.FrameCount()};
    const int Ticks = PumpTicks(
        3, 10000,
        [](void* C) {
            auto* K = static_cast<TickCheck*>(C);
            const LONG Now = Card.FrameCount();
            K->Bad += Now != K->Before + 1;
            K->Before = Now;
        },
        &Check);
    EXPECT_EQ(Ticks, 3);
    EXPECT_EQ(Check.Bad, 0);
    F = CardFrames(Card);
    ASSERT_EQ(F.size(), 6u);
    for (size_t i = 3; i < F.size(); ++i) {
        ExpectWholeFrame(F[i], i);
        ExpectBuiltInLayout(F[i], i);
    }

    // The next text: one transparent frame (header and palette kept), then a show.
    ASSERT_TRUE(True(Osd.OSDTextout("\xC4\xE3\xBA\xC3")));  // 你好 in code page 936
    F = CardFrames(Card);
    ASSERT_EQ(F.size(), 10u);
    EXPECT_TRUE(AllTransparent(F[6]));
    EXPECT_TRUE(std::equal(F[6].Bytes.begin(), F[6].Bytes.begin() + 1032, F[5].Bytes.begin()));
    EXPECT_TRUE(AllTransparent(F[7]));
    ExpectBuiltInLayout(F[8], 8);

    // Close: one transparent frame, then the stream stops.
    const LONG CallsBefore = Card.CallCount();
    ASSERT_TRUE(True(Osd.CloseOSD()));
    F = CardFrames(Card);
    ASSERT_EQ(F.size(), 11u);
    ExpectWholeFrame(F[10], 10);
    EXPECT_TRUE(AllTransparent(F[10]));
    EXPECT_EQ(CardCalls(Card, CallsBefore), Concat({Submit3(), {"Stop", "SetProperty 825 1"}}));
    EXPECT_EQ(EngineTimerWindows(), 0);
    EXPECT_EQ(Pump(700), 0);

    // The whole conversation, in order.
    std::vector<std::string> Want = Connected;
    for (int i = 0; i < 11; ++i)
        Want = Concat({Want, Submit3()});
    Want = Concat({Want, {"Stop", "SetProperty 825 1"}});
    EXPECT_EQ(CardCalls(Card), Want);
}

// The clock shows the time of day (HH:MM:SS): its field, at (57.8, 19.55) and 171.95 x 43.8 in the
// movie's 1024 x 100 stage, lands at scale 0.62 from x 2.56 and row 50, within columns 38 to 145
// and rows 62 to 89 of the frame.
constexpr int ClockLeft = 38, ClockRight = 146, ClockTop = 62, ClockBottom = 90;

// FNV-1a 64 of a frame's bytes: header, palette and every pixel outside the clock's field.
uint64_t FrameHash(const CardFrame& F)
{
    uint64_t H = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < F.Bytes.size(); ++i) {
        if (i >= 1032) {
            const int x = int((i - 1032) % 640), y = int((i - 1032) / 640);
            if (x >= ClockLeft && x < ClockRight && y >= ClockTop && y < ClockBottom)
                continue;
        }
        H = (H ^ F.Bytes[i]) * 0x100000001b3ull;
    }
    return H;
}

// The bytes the card receives for the built-in movie while no message is dispatched, so that the
// movie stays on its first frame: two subtitles (each a transparent frame and the capture twice;
// the second first hides the first), then the close. The values are those of the engine before
// its frame steps moved into TOSDFrame, which gave the same bytes.
TEST_F(LibraryTest, TheBuiltInMoviesFramesByteForByte)
{
    ASSERT_TRUE(True(Osd.InitOSD()));
    ASSERT_TRUE(True(Osd.OSDTextout("Hello OSD")));
    ASSERT_TRUE(True(Osd.OSDTextout("\xC4\xE3\xBA\xC3")));  // 你好 in code page 936
    ASSERT_TRUE(True(Osd.CloseOSD()));
    const std::vector<CardFrame> F = CardFrames(Card);
    const uint64_t Transparent = 0x4caa46f3ee69bfebull, Captured = 0x30ebf15c5fab16f4ull;
    const uint64_t Want[] = {Transparent, Captured, Captured, Transparent,
                             Transparent, Captured, Captured, Transparent};
    ASSERT_EQ(F.size(), std::size(Want));
    for (size_t i = 0; i < F.size(); ++i) {
        ASSERT_EQ(F[i].Bytes.size(), FrameBytes) << "frame " << i;
        EXPECT_EQ(FrameHash(F[i]), Want[i]) << "frame " << i;
    }
    ExpectBuiltInLayout(F[1], 1);
}

TEST_F(LibraryTest, Property422FollowsProperty446)
{
    const struct {
        const char *P446, *P422, *Line;
    } Cases[] = {
        {"9", "0x60", "SetProperty 422 0x80000001"},
        {"8", "0x60", "SetProperty 422 0x21"},
        {"12", "0x40", "SetProperty 422 0x80000001"},
        {"-1", "0x60", "SetProperty 422 0x21"},
        {"9", "0xFFFFFFFF", "SetProperty 422 0xFFFFFF9F"},
        {"0", "0xFFFFFFFF", "SetProperty 422 0xFFFFFFBF"},
        {"8", "0", "SetProperty 422 0x1"},
        // A read that fails assumes 446 below 9 and 422 without bits.
        {"fail", "0x60", "SetProperty 422 0x21"},
        {"9", "fail", "SetProperty 422 0x80000001"},
        {"fail", "fail", "SetProperty 422 0x1"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.P446) + " " + C.P422);
        Card.Reset();
        SetEnvironmentVariableA("VIRTUALCARD_PROP446", C.P446);
        SetEnvironmentVariableA("VIRTUALCARD_PROP422", C.P422);
        ASSERT_TRUE(True(Osd.InitOSD()));
        const std::vector<std::string> Calls = CardCalls(Card);
        ASSERT_GE(Calls.size(), 6u);
        EXPECT_EQ(Calls[4], C.Line);
        EXPECT_EQ(Calls[5], "Start");
        ASSERT_TRUE(True(Osd.CloseOSD()));
    }
}

// ---- The card's faults ---------------------------------------------------------------------------

TEST_F(LibraryTest, WithoutACardEveryFunctionStillAnswersTrue)
{
    for (const char* Mode : {"absent", "nopin"}) {
        SCOPED_TRACE(Mode);
        Card.Reset();
        SetEnvironmentVariableA("VIRTUALCARD_MODE", Mode);
        ASSERT_TRUE(True(Osd.InitOSD()));
        EXPECT_TRUE(True(Osd.OSDTextout("no card")));
        EXPECT_TRUE(True(Osd.OpenFlash("C:\\nothing-here.swf")));
        EXPECT_TRUE(True(Osd.OpenFlashStream()));
        // The first tick finds no stream and stops the timer: no second tick comes.
        EXPECT_EQ(PumpTicks(1, 5000), 1);
        EXPECT_EQ(Pump(1500), 0);
        EXPECT_TRUE(True(Osd.CloseOSD()));
        EXPECT_EQ(Card.FrameCount(), 0);
        const std::vector<std::string> Want =
            std::string(Mode) == "nopin" ? std::vector<std::string>{"FindPin 0 -2 CATEGORY_PIN_OSD"}
                                         : std::vector<std::string>{};
        EXPECT_EQ(CardCalls(Card), Want);
    }
}

TEST_F(LibraryTest, APinWithoutItsNodesIsStillUsed)
{
    // No control node: no property call at all. No map-memory node: no 422 set-up, but the
    // node is held, so the submits carry 822 and 824 and the stop 825.
    const struct {
        const char* Mode;
        std::vector<std::string> Want;
    } Cases[] = {
        {"nocontrol",
         Concat({{"FindPin 0 -2 CATEGORY_PIN_OSD", "Init", "Start"}, {"SubmitBuffer 308232"}, {"SubmitBuffer 308232"},
                 {"SubmitBuffer 308232"}, {"SubmitBuffer 308232"}, {"Stop"}})},
        {"nomapmem", Concat({{"FindPin 0 -2 CATEGORY_PIN_OSD", "Init", "Start"}, Submit3(), Submit3(), Submit3(),
                             Submit3(), {"Stop", "SetProperty 825 1"}})},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Mode);
        Card.Reset();
        SetEnvironmentVariableA("VIRTUALCARD_MODE", C.Mode);
        ASSERT_TRUE(True(Osd.InitOSD()));
        ASSERT_TRUE(True(Osd.OSDTextout("pin")));
        ASSERT_TRUE(True(Osd.CloseOSD()));
        EXPECT_EQ(CardCalls(Card), C.Want);
        const std::vector<CardFrame> F = CardFrames(Card);
        ASSERT_EQ(F.size(), 4u);
        ExpectBuiltInLayout(F[1], 1);
    }
}

// ---- The state table ---------------------------------------------------------------------------

TEST_F(LibraryTest, TheSwitchRefusesTextButLeavesTheSubtitleRunning)
{
    EXPECT_TRUE(True(Osd.OSDOFF(0xFFFFFF01)));  // before InitOSD: kept; the low byte counts
    ASSERT_TRUE(True(Osd.InitOSD()));
    EXPECT_EQ(Osd.OSDTextout("refused"), 0);
    EXPECT_EQ(Card.FrameCount(), 0);
    EXPECT_TRUE(True(Osd.OSDOFF(0x100)));
    ASSERT_TRUE(True(Osd.OSDTextout("shown")));
    EXPECT_EQ(Card.FrameCount(), 3);

    EXPECT_TRUE(True(Osd.OSDOFF(1)));
    EXPECT_EQ(Osd.OSDTextout("refused"), 0);
    EXPECT_EQ(Card.FrameCount(), 3);  // nothing hidden
    EXPECT_EQ(PumpTicks(1, 5000), 1);  // and the timer still refreshes it
    EXPECT_EQ(Card.FrameCount(), 4);
    ExpectBuiltInLayout(CardFrames(Card, 3)[0], 3);

    // CloseOSD lifts the switch: the next engine takes text.
    ASSERT_TRUE(True(Osd.CloseOSD()));
    EXPECT_EQ(Osd.CloseOSD(), 0);
    ASSERT_TRUE(True(Osd.InitOSD()));
    EXPECT_TRUE(True(Osd.OSDTextout("again")));
    EXPECT_TRUE(True(Osd.CloseOSD()));
}

TEST_F(LibraryTest, TextMovieAndStreamCallsWithAnEngine)
{
    ASSERT_TRUE(True(Osd.InitOSD()));
    EXPECT_EQ(Osd.OSDTextout(nullptr), 0);
    EXPECT_EQ(Card.FrameCount(), 0);
    EXPECT_TRUE(True(Osd.OSDTextout("")));  // the movie's own text comes back
    EXPECT_EQ(Card.FrameCount(), 3);
    EXPECT_TRUE(True(Osd.OSDTextout("")));
    EXPECT_EQ(Card.FrameCount(), 7);

    EXPECT_TRUE(True(Osd.OpenFlash(nullptr)));
    EXPECT_TRUE(True(Osd.OpenFlash("C:\\no such folder\\missing.swf")));
    EXPECT_TRUE(True(Osd.OpenFlash("C:\\no such folder\\missing.swf")));
    EXPECT_TRUE(True(Osd.OpenFlashStream()));
    EXPECT_TRUE(True(Osd.OpenFlashStream()));
    EXPECT_EQ(Card.FrameCount(), 7);  // loading submits nothing
    EXPECT_TRUE(True(Osd.OSDTextout("after")));
    const std::vector<CardFrame> F = CardFrames(Card);
    ASSERT_EQ(F.size(), 11u);
    ExpectBuiltInLayout(F[9], 9);
    EXPECT_TRUE(True(Osd.CloseOSD()));
    EXPECT_EQ(Osd.CloseOSD(), 0);
    EXPECT_EQ(Osd.OSDTextout("gone"), 0);
    EXPECT_EQ(Osd.OpenFlash("C:\\x.swf"), 0);
    EXPECT_EQ(Osd.OpenFlashStream(), 0);
}

TEST_F(LibraryTest, ASecondInitOSDReplacesTheFirstEngine)
{
    ASSERT_TRUE(True(Osd.InitOSD()));
    ASSERT_TRUE(True(Osd.OSDTextout("first")));
    ASSERT_EQ(Card.FrameCount(), 3);
    const LONG Calls = Card.CallCount();

    ASSERT_TRUE(True(Osd.InitOSD()));
    // The first engine hides (one transparent frame) and stops its stream before the second
    // connects; one timer is left.
    EXPECT_EQ(CardCalls(Card, Calls), Concat({Submit3(), {"Stop", "SetProperty 825 1"}, Connected}));
    const std::vector<CardFrame> F = CardFrames(Card);
    ASSERT_EQ(F.size(), 4u);
    EXPECT_TRUE(AllTransparent(F[3]));
    EXPECT_EQ(EngineTimerWindows(), 1);
    EXPECT_EQ(Pump(1400), 0);  // the first engine's timer is gone; the second shows nothing yet
    EXPECT_EQ(Card.FrameCount(), 4);

    ASSERT_TRUE(True(Osd.OSDTextout("second")));
    EXPECT_EQ(Card.FrameCount(), 7);
    EXPECT_GE(PumpTicks(2, 5000), 2);
    EXPECT_EQ(Card.FrameCount(), 9);
    EXPECT_TRUE(True(Osd.CloseOSD()));
    EXPECT_EQ(Osd.CloseOSD(), 0);
    EXPECT_EQ(EngineTimerWindows(), 0);
}

// ---- Sizing from movies written for it -----------------------------------------------------------


TEST_F(LibraryTest, TheControlIsSizedFromTheMoviesDesignSize)
{
    const std::wstring Dir = MakeTempDir(L"osd");
    ASSERT_FALSE(Dir.empty());
    const struct {
        const char* Name;
        Bytes Movie;
        int W, H;  // the capture: the control clipped to 640 x 430
    } Cases[] = {
        {"1024x768", StaticMovie({{"w", 1024}, {"h", 768}}), 640, 430},
        {"800x600", StaticMovie({{"w", 800}, {"h", 600}}), 500, 375},
        {"w4", StaticMovie({{"w", 4}, {"h", 768}}), 2, 430},
        {"w12", StaticMovie({{"w", 12}, {"h", 768}}), 8, 430},
        {"w-only", StaticMovie({{"w", 800}}), 500, 62},  // the height stays the built-in movie's
        {"none", StaticMovie({}), 640, 62},
        {"text", StaticMovie({{"w", 1024}, {"h", 768}}, true), 640, 430},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Card.Reset();
        // Names in the ANSI code page's own characters, as a user's files may have.
        const std::wstring Path = Dir + L"\\影片-" + std::wstring(C.Name, C.Name + std::strlen(C.Name)) + L".swf";
        ASSERT_TRUE(WriteFileBytes(Path, C.Movie));
        ASSERT_TRUE(True(Osd.InitOSD()));
        ASSERT_TRUE(True(Osd.OpenFlash(Ansi(Path).c_str())));
        ASSERT_TRUE(True(Osd.OSDTextout("size")));
        const std::vector<CardFrame> F = CardFrames(Card);
        ASSERT_EQ(F.size(), 3u);
        EXPECT_EQ(CapturedSize(F[1]), std::make_pair(C.W, C.H));
        ASSERT_TRUE(True(Osd.CloseOSD()));
    }
    RemoveTree(Dir);
}

}  // namespace
