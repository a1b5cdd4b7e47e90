// osdtest.exe driven through its real window, as a user drives it: started from a folder with
// OSD.dll beside it, a subtitle shown with the button, a movie opened with the file dialog, and
// the window closed; the card (VirtualCard, registered, dumping into a folder) shows what reached
// it. And started from a folder without OSD.dll.
//
//   osdtest_program_test OSDTEST.EXE OSD.DLL VIRTUALCARD.DLL [gtest options]
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "LibraryHarness.h"
#include "TestMovies.h"

using namespace osdtest;

namespace {

std::wstring ProgramPath;
const wchar_t* const Title = L"TarnelOSD字幕控件测试";

bool CopyInto(const std::wstring& File, const std::wstring& Dir)
{
    const size_t Slash = File.find_last_of(L"\\/");
    return CopyFileW(File.c_str(), (Dir + L"\\" + File.substr(Slash + 1)).c_str(), FALSE) != 0;
}

template <typename F>
bool WaitFor(F Condition, DWORD Ms = 20000)
{
    const DWORD Start = GetTickCount();
    while (!Condition()) {
        if (GetTickCount() - Start > Ms)
            return false;
        Sleep(50);
    }
    return true;
}

std::wstring TextOf(HWND Wnd)
{
    wchar_t Text[512] = {};
    SendMessageTimeoutW(Wnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(Text), SMTO_ABORTIFHUNG, 5000, nullptr);
    return Text;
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

// The program, started in Dir with the card dumping into Dump.
class Program {
public:
    Program(const std::wstring& Dir, const std::wstring& Dump)
    {
        SetEnvironmentVariableW(L"VIRTUALCARD_DIR", Dump.c_str());
        std::wstring Line = L"\"" + Dir + L"\\osdtest.exe\"";
        STARTUPINFOW Si = {};
        Si.cb = sizeof Si;
        Started = CreateProcessW(nullptr, Line.data(), nullptr, nullptr, FALSE, 0, nullptr, Dir.c_str(), &Si, &Pi);
        SetEnvironmentVariableW(L"VIRTUALCARD_DIR", nullptr);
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
    ~Program()
    {
        if (!Started)
            return;
        if (WaitForSingleObject(Pi.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(Pi.hProcess, 99);
            WaitForSingleObject(Pi.hProcess, 5000);
        }
        CloseHandle(Pi.hThread);
        CloseHandle(Pi.hProcess);
    }
    // Closed by its window's close box; true when the process ended.
    bool Close()
    {
        PostMessageW(Window, WM_CLOSE, 0, 0);
        return WaitForSingleObject(Pi.hProcess, 30000) == WAIT_OBJECT_0;
    }
    std::wstring Status() { return C.Labels.empty() ? L"<no status line>" : TextOf(C.Labels.back()); }

    bool Started = false;
    PROCESS_INFORMATION Pi = {};
    HWND Window = nullptr;
    Controls C;
};

std::vector<std::string> LogLines(const std::wstring& Dir)
{
    std::vector<uint8_t> Bytes;
    std::vector<std::string> Lines;
    if (!ReadFileBytes(Dir + L"\\calls.log", Bytes))
        return Lines;
    std::string Line;
    for (uint8_t B : Bytes) {
        if (B == '\n') {
            Lines.push_back(Line);
            Line.clear();
        } else {
            Line += static_cast<char>(B);
        }
    }
    return Lines;
}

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
        Dir = TempDir();
        Dump = TempDir();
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

    Program P(Dir, Dump);
    ASSERT_TRUE(P.Started);
    ASSERT_NE(P.Window, nullptr) << "no window titled 测试";
    ASSERT_NE(P.C.Edit, nullptr);
    ASSERT_EQ(P.C.Buttons.size(), 2u);
    EXPECT_TRUE(WaitFor([&] { return P.Status() == L"InitOSD: true　OpenFlashStream: true"; })) << Utf8(P.Status());
    EXPECT_EQ(LogLines(Dump).size(), 6u);  // connected, nothing submitted

    // The edit text goes to OSDTextout in the ANSI code page: one show, three frames.
    SendMessageW(P.C.Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"你好，字幕"));
    SendMessageW(P.C.Buttons[0], BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return P.Status() == L"OSDTextout: true"; })) << Utf8(P.Status());
    EXPECT_GE(Count(LogLines(Dump), "SubmitBuffer 308232"), 3);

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
    EXPECT_TRUE(WaitFor([&] { return P.Status() == L"OpenFlash: true"; })) << Utf8(P.Status());

    // The movie's size reaches the next show: its "w" and "h" give a control of 640 x 480.
    SendMessageW(P.C.Buttons[0], BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return Count(LogLines(Dump), "SubmitBuffer 308232") >= 7; }));

    ASSERT_TRUE(P.Close());
    const std::vector<std::string> Log = LogLines(Dump);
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
    Program P(Dir, Dump);
    ASSERT_TRUE(P.Started);
    ASSERT_NE(P.Window, nullptr);
    const std::wstring Want = L"找不到 OSD.dll：" + Dir + L"\\OSD.dll";
    EXPECT_TRUE(WaitFor([&] { return P.Status() == Want; })) << Utf8(P.Status());
    ASSERT_EQ(P.C.Buttons.size(), 2u);
    EXPECT_FALSE(IsWindowEnabled(P.C.Buttons[0]));
    EXPECT_FALSE(IsWindowEnabled(P.C.Buttons[1]));
    ASSERT_TRUE(P.Close());
    DWORD Code = 1;
    GetExitCodeProcess(P.Pi.hProcess, &Code);
    EXPECT_EQ(Code, 0u);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s osdtest.exe OSD.dll VirtualCard.dll [gtest options]\n", argv[0]);
        return 2;
    }
    ProgramPath = WindowsPath(argv[1]);
    OsdPath = WindowsPath(argv[2]);
    CardPath = WindowsPath(argv[3]);
    for (const std::wstring* P : {&ProgramPath, &OsdPath, &CardPath})
        if (GetFileAttributesW(P->c_str()) == INVALID_FILE_ATTRIBUTES) {
            std::fprintf(stderr, "%s: %s: no such file\n", argv[0], Utf8(*P).c_str());
            return 2;
        }
    const int Rc = Run(L"regsvr32.exe /s \"" + CardPath + L"\"");
    if (Rc != 0) {
        std::fprintf(stderr, "%s: regsvr32 /s %s failed (exit code %d)\n", argv[0], Utf8(CardPath).c_str(), Rc);
        return 1;
    }
    return RUN_ALL_TESTS();
}
