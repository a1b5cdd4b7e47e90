// A card that never signals completion: every submit waits its 10 seconds, then the engine goes
// on as if the card had finished. About 50 s.
#include <gtest/gtest.h>

#include <windows.h>

#include "LibraryHarness.h"

using namespace osdtest;

namespace {

TEST_F(LibraryTest, EachSubmitWaitsTenSecondsAndTheEngineGoesOn)
{
    SetEnvironmentVariableA("VIRTUALCARD_MODE", "hang");
    ASSERT_EQ(Osd.InitOSD(), 1);
    const LONG Connect = Card.CallCount();

    DWORD Start = GetTickCount();
    ASSERT_EQ(Osd.OSDTextout("hang"), 1);
    const DWORD Show = GetTickCount() - Start;
    EXPECT_GE(Show, 3 * 10000u - 100) << "a show submits three frames, each waited for";
    EXPECT_EQ(Card.FrameCount(), 3);

    // A tick still comes, and waits too.
    Start = GetTickCount();
    EXPECT_EQ(PumpTicks(1, 5000), 1);
    EXPECT_GE(GetTickCount() - Start, 10000u - 100);
    EXPECT_EQ(Card.FrameCount(), 4);

    Start = GetTickCount();
    ASSERT_EQ(Osd.CloseOSD(), 1);
    EXPECT_GE(GetTickCount() - Start, 10000u - 100);
    const std::vector<CardFrame> F = CardFrames();
    ASSERT_EQ(F.size(), 5u);
    for (const CardFrame& Frame : F)
        EXPECT_EQ(Frame.Info.Signalled, 0);

    std::vector<std::string> Want;
    for (int i = 0; i < 5; ++i)
        Want.insert(Want.end(), {"SubmitBuffer 308232", "SetProperty 822 0 0 640 480", "SetProperty 824 1"});
    Want.insert(Want.end(), {"Stop", "SetProperty 825 1"});
    EXPECT_EQ(CardCalls(Connect), Want);
}

}  // namespace
