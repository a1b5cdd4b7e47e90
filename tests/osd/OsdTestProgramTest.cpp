// osdtest.exe driven through its real window, as a user drives it: started from a folder with
// OSD.dll beside it, a subtitle shown with the button, a movie opened with the file dialog, and
// the window closed; the card (VirtualCard, registered, dumping into a folder) shows what reached
// it. And started from a folder without OSD.dll. The status line ends with whether the card bridge
// is registered: with --without-card the program runs in a prefix where it never was (the
// OsdTestProgramWithoutCard tests), otherwise VirtualCard.dll is registered first.
//
//   osdtest_program_test [--without-card] OSDTEST.EXE OSD.DLL VIRTUALCARD.DLL [gtest options]
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "LibraryHarness.h"
#include "RmBridge.h"
#include "TestMovies.h"
#include "WindowDriver.h"

using namespace osdtest;

namespace {

std::wstring ProgramPath;
const wchar_t* const Title = L"TarnelOSD字幕控件测试";
const std::wstring Registered = L"　卡桥：已注册";
const std::wstring NotRegistered = L"　卡桥：未注册";

bool CopyInto(const std::wstring& File, const std::wstring& Dir)
{
    const size_t Slash = File.find_last_of(L"\\/");
    return CopyFileW(File.c_str(), (Dir + L"\\" + File.substr(Slash + 1)).c_str(), FALSE) != 0;
}

struct Controls {
    HWND Edit = nullptr;
    std::vector<HWND> Buttons;
    std::vector<HWND> Labels;
};

BOOL CALLBACK Collect(HWND Wnd, LPARAM P)
{
    auto* C = reinterpret_cast<Controls*>(P);
    wchar_t Class[64] = {};
    GetClassNameW(Wnd, Class, 64);
    if (!lstrcmpiW(Class, L"Edit"))
        C->Edit = Wnd;
    else if (!lstrcmpiW(Class, L"Button"))
        C->Buttons.push_back(Wnd);
    else if (!lstrcmpiW(Class, L"Static"))
        C->Labels.push_back(Wnd);
    return TRUE;
}

// The program, started in Dir with the card dumping into Dump, and its window's controls.
class OsdTestWindow {
public:
    OsdTestWindow(const std::wstring& Dir, const std::wstring& Dump)
    {
        SetEnvironmentVariableW(L"VIRTUALCARD_DIR", Dump.c_str());
        Process = std::make_unique<Program>(Dir + L"\\osdtest.exe", Dir);
        SetEnvironmentVariableW(L"VIRTUALCARD_DIR", nullptr);
        Started = Process->Started();
        if (!Started)
            return;
        // The window is shown once it has all its controls and its first status.
        WaitFor([this] { return (Window = FindWindowW(nullptr, Title)) != nullptr && IsWindowVisible(Window); });
        if (!Window)
            return;
        EnumChildWindows(Window, Collect, reinterpret_cast<LPARAM>(&C));
        // The status line is the lowest label.
        std::sort(C.Labels.begin(), C.Labels.end(), [](HWND A, HWND B) {
            RECT Ra, Rb;
            GetWindowRect(A, &Ra);
            GetWindowRect(B, &Rb);
            return Ra.top < Rb.top;
        });
    }
    // Closed by its window's close box; true when the process ended.
    bool Close()
    {
        PostMessageW(Window, WM_CLOSE, 0, 0);
        return Process->Ended(30000);
    }
    std::wstring Status() { return C.Labels.empty() ? L"<no status line>" : TextOf(C.Labels.back()); }

    std::unique_ptr<Program> Process;
    bool Started = false;
    HWND Window = nullptr;
    Controls C;
};

int Count(const std::vector<std::string>& Lines, const std::string& Line)
{
    int N = 0;
    for (const std::string& L : Lines)
        N += L == Line;
    return N;
}

class OsdTestProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = MakeTempDir(L"osdtest");
        Dump = MakeTempDir(L"osdtest-card");
        ASSERT_FALSE(Dir.empty());
        ASSERT_FALSE(Dump.empty());
        ASSERT_TRUE(CopyInto(ProgramPath, Dir));
    }
    void TearDown() override
    {
        RemoveTree(Dir);
        RemoveTree(Dump);
    }
    std::wstring Dir, Dump;
};

TEST_F(OsdTestProgram, ShowsOpensAndClosesThroughTheLibrary)
{
    ASSERT_TRUE(CopyInto(OsdPath, Dir));
    const std::wstring Movie = Dir + L"\\影片.swf";
    ASSERT_TRUE(WriteFileBytes(Movie, StaticMovie({{"w", 1024}, {"h", 768}}, true)));

    OsdTestWindow P(Dir, Dump);
    ASSERT_TRUE(P.Started);
    ASSERT_NE(P.Window, nullptr) << "no window titled 测试";
    ASSERT_NE(P.C.Edit, nullptr);
    ASSERT_EQ(P.C.Buttons.size(), 2u);
    EXPECT_TRUE(WaitFor([&] { return P.Status() == L"InitOSD: true　OpenFlashStream: true" + Registered; })) << Utf8(P.Status());
    EXPECT_EQ(CallsLog(Dump).size(), 6u);  // connected, nothing submitted

    // The edit text goes to OSDTextout in the ANSI code page: one show, three frames.
    SendMessageW(P.C.Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"你好，字幕"));
    SendMessageW(P.C.Buttons[0], BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return P.Status() == L"OSDTextout: true" + Registered; })) << Utf8(P.Status());
    EXPECT_GE(Count(CallsLog(Dump), "SubmitBuffer 308232"), 3);

    // The open button: the file dialog, a movie chosen in it, OpenFlash.
    PostMessageW(P.C.Buttons[1], BM_CLICK, 0, 0);
    HWND Dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (Dialog = FindWindowW(nullptr, L"打开影片")) != nullptr; }));
    HWND Name = GetDlgItem(Dialog, 1148);  // the file name box of the explorer-style dialog
    if (!Name)
        Name = GetDlgItem(Dialog, 1152);
    ASSERT_NE(Name, nullptr);
    SendMessageW(Name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Movie.c_str()));
    PostMessageW(Dialog, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor([&] { return P.Status() == L"OpenFlash: true" + Registered; })) << Utf8(P.Status());

    // The movie's size reaches the next show: its "w" and "h" give a control of 640 x 480.
    SendMessageW(P.C.Buttons[0], BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return Count(CallsLog(Dump), "SubmitBuffer 308232") >= 7; }));

    ASSERT_TRUE(P.Close());
    const std::vector<std::string> Log = CallsLog(Dump);
    ASSERT_GE(Log.size(), 2u);
    EXPECT_EQ(Log[Log.size() - 2], "Stop");
    EXPECT_EQ(Log.back(), "SetProperty 825 1");

    // The last frame before the close shows the new movie's dark stage down to row 479.
    std::vector<uint8_t> Frame;
    int Highest = 0;
    WIN32_FIND_DATAW Found;
    HANDLE Find = FindFirstFileW((Dump + L"\\frame-*.osd").c_str(), &Found);
    ASSERT_NE(Find, INVALID_HANDLE_VALUE);
    do
        Highest = std::max(Highest, _wtoi(Found.cFileName + 6));
    while (FindNextFileW(Find, &Found));
    FindClose(Find);
    wchar_t Name2[32];
    std::swprintf(Name2, 32, L"\\frame-%06d.osd", Highest - 1);
    ASSERT_TRUE(ReadFileBytes(Dump + Name2, Frame));
    ASSERT_EQ(Frame.size(), 308232u);
    EXPECT_NE(Frame[1032 + 479 * 640 + 0], 127);  // x + y odd: the movie's background
    EXPECT_EQ(Frame[1032 + 479 * 640 + 1], 127);  // the mesh
}

TEST_F(OsdTestProgram, SaysSoWhenTheLibraryIsMissing)
{
    OsdTestWindow P(Dir, Dump);
    ASSERT_TRUE(P.Started);
    ASSERT_NE(P.Window, nullptr);
    const std::wstring Want = L"找不到 OSD.dll：" + Dir + L"\\OSD.dll" + Registered;
    EXPECT_TRUE(WaitFor([&] { return P.Status() == Want; })) << Utf8(P.Status());
    ASSERT_EQ(P.C.Buttons.size(), 2u);
    EXPECT_FALSE(IsWindowEnabled(P.C.Buttons[0]));
    EXPECT_FALSE(IsWindowEnabled(P.C.Buttons[1]));
    ASSERT_TRUE(P.Close());
    EXPECT_EQ(P.Process->ExitCode(), 0u);
}

using OsdTestProgramWithoutCard = OsdTestProgram;

TEST_F(OsdTestProgramWithoutCard, SaysNoBridgeIsRegistered)
{
    // The prefix must lack the bridge, or this test proves nothing.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    IUnknown* Bridge = nullptr;
    const HRESULT Created = CoCreateInstance(CLSID_RmBridge, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                             reinterpret_cast<void**>(&Bridge));
    if (Bridge)
        Bridge->Release();
    CoUninitialize();
    ASSERT_EQ(Created, REGDB_E_CLASSNOTREG) << "a card bridge is registered in this test's prefix";

    ASSERT_TRUE(CopyInto(OsdPath, Dir));
    OsdTestWindow P(Dir, Dump);
    ASSERT_TRUE(P.Started);
    ASSERT_NE(P.Window, nullptr);
    EXPECT_TRUE(WaitFor([&] { return P.Status() == L"InitOSD: false　OpenFlashStream: false" + NotRegistered; }))
        << Utf8(P.Status());
    SendMessageW(P.C.Buttons[0], BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return P.Status() == L"OSDTextout: false" + NotRegistered; })) << Utf8(P.Status());
    ASSERT_TRUE(P.Close());
    EXPECT_EQ(P.Process->ExitCode(), 0u);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const bool WithoutCard = argc > 1 && std::string(argv[1]) == "--without-card";
    if (WithoutCard) {
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    std::vector<std::wstring> Files;
    if (!FileArguments(argc, argv, 3, "osdtest.exe OSD.dll VirtualCard.dll", Files))
        return 2;
    ProgramPath = Files[0];
    OsdPath = Files[1];
    CardPath = Files[2];
    std::string Error;
    if (!WithoutCard && !RegisterCard(CardPath, Error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    // Each world runs its own tests, unless a filter was given.
    if (::testing::GTEST_FLAG(filter) == "*")
        ::testing::GTEST_FLAG(filter) = WithoutCard ? "OsdTestProgramWithoutCard.*" : "-OsdTestProgramWithoutCard.*";
    return RUN_ALL_TESTS();
}
