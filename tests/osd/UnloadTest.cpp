// A host that frees OSD.dll without CloseOSD: the engine it leaves behind is not destroyed, but
// none of its windows calls into the unloaded code any more, so the host's message loop, its
// timers and broadcast messages go on safely; loaded again, the library works as before.
#include <gtest/gtest.h>

#include <windows.h>

#include "LibraryHarness.h"

namespace osdtest {
namespace {

TEST_F(LibraryTest, FreedWithoutCloseOSDLeavesNoWindowThatCallsIntoIt)
{
    ASSERT_EQ(Osd.InitOSD(), 1);
    ASSERT_EQ(Osd.OSDTextout("freed while shown"), 1);
    ASSERT_GE(PumpTicks(2, 5000), 2);
    ASSERT_EQ(EngineTimerWindows(), 1);

    const std::wstring Name = OsdPath.substr(OsdPath.find_last_of(L"\\/") + 1);
    ASSERT_TRUE(FreeLibrary(Osd.Module));
    ASSERT_EQ(GetModuleHandleW(Name.c_str()), nullptr) << "OSD.dll is still loaded";
    Osd = OsdApi{};

    // The capture timer (600 ms) and the control's frame timer would land in freed code here.
    Pump(2000);
    DWORD_PTR Answer = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, 0, SMTO_ABORTIFHUNG, 2000, &Answer);
    Pump(200);

    std::string Error;
    ASSERT_TRUE(Osd.Load(OsdPath, Error)) << Error;
    EXPECT_EQ(Osd.InitOSD(), 1);
    EXPECT_EQ(Osd.OSDTextout("loaded again"), 1);
    EXPECT_GE(PumpTicks(1, 5000), 1);
    EXPECT_EQ(Osd.CloseOSD(), 1);
}

}  // namespace
}  // namespace osdtest
