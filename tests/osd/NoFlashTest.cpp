// A prefix where Flash85.ocx is not registered: InitOSD makes no engine, leaves no window and
// closes the COM apartment it opened; every function but OSDOFF then answers false.
#include <gtest/gtest.h>

#include <windows.h>

#include "FlashInterface.h"
#include "LibraryHarness.h"

using namespace osdtest;

namespace {

BOOL CALLBACK CountWindow(HWND, LPARAM Count)
{
    ++*reinterpret_cast<int*>(Count);
    return TRUE;
}

int ThreadWindows()
{
    int N = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&N));
    return N;
}

TEST_F(LibraryTest, InitOSDWithoutTheFlashControlMakesNoEngine)
{
    // The prefix must lack the control, or this test proves nothing.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    IUnknown* Control = nullptr;
    const HRESULT Created = CoCreateInstance(flashcom::CLSID_ShockwaveFlash, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IUnknown, reinterpret_cast<void**>(&Control));
    if (Control)
        Control->Release();
    CoUninitialize();
    ASSERT_EQ(Created, REGDB_E_CLASSNOTREG) << "Flash85.ocx is registered in this test's prefix";

    const int Windows = ThreadWindows();
    EXPECT_EQ(Osd.InitOSD(), 0);
    EXPECT_EQ(ThreadWindows(), Windows);
    EXPECT_EQ(EngineTimerWindows(), 0);
    // The engine's CoInitialize was undone: this thread opens a new apartment.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();

    EXPECT_EQ(Osd.OSDTextout("text"), 0);
    EXPECT_EQ(Osd.OpenFlash("C:\\x.swf"), 0);
    EXPECT_EQ(Osd.OpenFlashStream(), 0);
    EXPECT_EQ(Osd.CloseOSD(), 0);
    EXPECT_EQ(Osd.OSDOFF(1), 1);
    EXPECT_EQ(Osd.OSDOFF(0), 1);
    EXPECT_EQ(Osd.InitOSD(), 0);
    // Construction stops at the control, before the card is looked for.
    EXPECT_EQ(Card.CallCount(), 0);
    EXPECT_EQ(Card.FrameCount(), 0);
}

}  // namespace
