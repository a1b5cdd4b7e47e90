// The installation run without a window: a recording stand-in for the wizard, the payloads linked
// into this test program (the control's place taken by a small COM server that regsvr32 really
// registers), the desktop and program-menu folders redirected into a scratch folder.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "FakeServer.h"
#include "TestWorld.h"
#include "U_setupShell.h"
#include "Unit2.h"
#include "WinUtils.h"

using namespace setuptest;

namespace {

const std::wstring ProductKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TarnelOSD字幕控件";
const std::wstring FakeClassKey = std::wstring(L"CLSID\\") + FakeServerClsid;

// Records what the run asks of the wizard, in order.
class TRecordingView : public TInstallView {
public:
    std::wstring Folder;
    std::vector<std::wstring> Events;
    int Pumps = 0;

    std::wstring FolderText() override { return Folder; }
    void SetFolderText(const std::wstring& Text) override
    {
        Folder = Text;
        Events.push_back(L"folder " + Text);
    }
    void ShowProgressPage() override { Events.push_back(L"progress page"); }
    void SetStepText(const std::wstring& Text) override { Events.push_back(L"step " + Text); }
    int ProgressMax() override { return 4; }
    void SetProgress(int Position) override { Events.push_back(L"position " + std::to_wstring(Position)); }
    void SetPercentText(const std::wstring& Text) override { Events.push_back(L"label " + Text); }
    void ShowClosingPage() override { Events.push_back(L"closing page"); }
    void ProcessMessages() override
    {
        ++Pumps;
        MSG M;
        while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&M);
    }
};

std::vector<std::wstring> SuccessfulRun(const std::wstring& FolderSet)
{
    std::vector<std::wstring> E;
    if (!FolderSet.empty())
        E.push_back(L"folder " + FolderSet);
    E.push_back(L"progress page");
    const wchar_t* Percent[] = {L"20%", L"40%", L"60%", L"80%", L"100%"};
    for (int I = 0; I < 5; ++I) {
        E.push_back(L"position " + std::to_wstring(I + 1));
        E.push_back(std::wstring(L"label ") + Percent[I]);
    }
    E.push_back(L"step 安装进度 注册组件");
    E.push_back(L"position 20");
    E.push_back(L"label 100%");
    E.push_back(L"closing page");
    return E;
}

// The build outputs the payload resources were made from, by row.
std::vector<uint8_t> PayloadSource(int Row)
{
    switch (Row) {
    case 0: return ReadBytes(WinPath(SOURCE_DIR "/setup/resources/ovixosd-test.swf"));
    case 1: return ReadBytes(WinPath(FAKE_SERVER));
    case 2: return ReadBytes(WinPath(TEST_PAYLOADS "/OSD.dll"));
    case 3: return ReadBytes(WinPath(TEST_PAYLOADS "/osdtest.exe"));
    default: return ReadBytes(WinPath(TEST_PAYLOADS "/uninst.exe"));
    }
}

std::vector<std::string> LogLines(const std::wstring& File)
{
    std::vector<std::string> Lines;
    const auto Bytes = ReadBytes(File);
    std::istringstream In(std::string(Bytes.begin(), Bytes.end()));
    for (std::string L; std::getline(In, L);)
        Lines.push_back(L);
    return Lines;
}

template <class F> bool WaitFor(F Done, DWORD GuardMs = 20000)
{
    const DWORD Start = GetTickCount();
    while (!Done()) {
        if (GetTickCount() - Start > GuardMs)
            return false;
        Sleep(50);
    }
    return true;
}

// A scratch world: desktop and program menu redirected, the product's uninstall key and the
// stand-in server's registration removed before and after.
class InstallRun : public testing::Test {
protected:
    ComApartment Com;
    TempFolder Root{L"run"};
    std::wstring Desktop = Root.Path() + L"\\Desktop";
    std::wstring Programs = Root.Path() + L"\\Programs";
    std::unique_ptr<ShellFolderRedirect> DesktopRedirect, ProgramsRedirect;
    std::wstring ServerLog = Root.Path() + L"\\server.log";

    void SetUp() override
    {
        CreateDirectoryW(Desktop.c_str(), nullptr);
        CreateDirectoryW(Programs.c_str(), nullptr);
        DesktopRedirect = std::make_unique<ShellFolderRedirect>(L"Desktop", Desktop);
        ProgramsRedirect = std::make_unique<ShellFolderRedirect>(L"Programs", Programs);
        ProgramsFolderPath.clear();
        GetSpecialFolderPath(FolderPrograms, ProgramsFolderPath);
        ASSERT_TRUE(SameText(ProgramsFolderPath, Programs)) << Narrow(ProgramsFolderPath);
        Clean();
        SetEnvironmentVariableW(L"FAKESERVER_LOG", ServerLog.c_str());
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"FAKESERVER_LOG", nullptr);
        Clean();
        ProgramsFolderPath.clear();
    }
    static void Clean()
    {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, ProductKey.c_str());
        RegDeleteTreeW(HKEY_CLASSES_ROOT, FakeClassKey.c_str());
    }

    // What the run leaves in folder T (ending in "\"), checked in full.
    void ExpectInstalled(const std::wstring& T)
    {
        std::vector<std::wstring> Names = FolderEntries(T.substr(0, T.size() - 1));
        std::sort(Names.begin(), Names.end());
        EXPECT_EQ(Names, (std::vector<std::wstring>{L"Flash85.ocx", L"OSD.dll", L"osdtest.exe", L"ovixosd-test.swf",
                                                    L"uninst.exe"}))
            << "the five files and no temporary file";
        for (int Row = 0; Row < PayloadCount; ++Row)
            EXPECT_EQ(ReadBytes(T + PayloadTable.FileName[Row]), PayloadSource(Row)) << Narrow(PayloadTable.FileName[Row]);

        const struct {
            const wchar_t* Name;
            std::wstring Text;
        } Values[] = {{nullptr, L""},
                      {L"DisplayIcon", T + L"osdtest.exe"},
                      {L"DisplayName", L"TarnelOSD字幕控件"},
                      {L"UninstallString", T + L"uninst.exe"},
                      {L"URLInfoAbout", L"http://www.example.com/"},
                      {L"Publisher", L"Ovix软件工作室"}};
        for (const auto& V : Values) {
            const TextValue Got = ReadText(HKEY_LOCAL_MACHINE, ProductKey, V.Name);
            EXPECT_TRUE(Got.Found) << Narrow(V.Name ? V.Name : L"(default)");
            EXPECT_EQ(Got.Type, DWORD(REG_SZ));
            EXPECT_EQ(Got.Text, V.Text);
        }
        EXPECT_EQ(RegValueCount(HKEY_LOCAL_MACHINE, ProductKey), 6u);

        const struct {
            std::wstring File, Target;
        } Links[] = {{Desktop + L"\\TarnelOSD字幕演示.lnk", T + L"osdtest.exe"},
                     {Programs + L"\\Ovix软件\\TarnelOSD字幕演示.LNK", T + L"osdtest.exe"},
                     {Programs + L"\\Ovix软件\\御载TarnelOSD字幕演示.LNK", T + L"uninst.exe"}};
        for (const auto& L : Links) {
            SCOPED_TRACE(Narrow(L.File));
            ASSERT_TRUE(IsFile(L.File));
            const LinkInfo Info = ReadLink(L.File);
            EXPECT_TRUE(Info.Loaded);
            EXPECT_EQ(Info.Path, L.Target);
            EXPECT_EQ(Info.WorkingDirectory, T);
            EXPECT_EQ(Info.Arguments, L"");
        }
        EXPECT_EQ(FolderEntries(Desktop).size(), 1u);
        EXPECT_EQ(FolderEntries(Programs + L"\\Ovix软件").size(), 2u);
    }

    // Waits until the stand-in server's class id leads to Path.
    bool RegisteredAs(const std::wstring& Path)
    {
        return WaitFor([&] {
            const TextValue V = ReadText(HKEY_CLASSES_ROOT, FakeClassKey + L"\\InprocServer32", nullptr);
            return V.Found && SameText(V.Text, Path);
        });
    }
};

}  // namespace

TEST(InstallFolder, TheRootAndTheTrailingBackslash)
{
    EXPECT_EQ(WithTrailingBackslash(L"D:\\Apps"), L"D:\\Apps\\");
    EXPECT_EQ(WithTrailingBackslash(L"D:\\Apps\\"), L"D:\\Apps\\");
    EXPECT_EQ(FolderRoot(L"C:\\Program Files\\OVIXSOFT\\TarnelOSDocx\\"), L"C:\\");
    EXPECT_EQ(FolderRoot(L"\\\\server\\share\\Apps\\"), L"\\\\server\\share\\");
    EXPECT_EQ(FolderRoot(L"\\\\server\\share\\"), L"\\\\server\\share\\");
}

TEST(InstallFolder, OnlyAbsolutePathsWithADriveOrAShareAreAccepted)
{
    const wchar_t* Good[] = {L"C:\\", L"C:\\Program Files\\OVIXSOFT\\TarnelOSDocx\\", L"d:\\x y\\中文 目录\\",
                             L"\\\\server\\share\\", L"\\\\srv\\共享\\a\\b\\"};
    for (const wchar_t* F : Good)
        EXPECT_NO_THROW(CheckInstallFolder(F)) << Narrow(F);

    const struct {
        const wchar_t* Folder;
        const wchar_t* Says;
    } Bad[] = {
        {L"Apps\\", L"不是完整的路径"},       {L"\\Apps\\", L"不是完整的路径"},
        {L"C:Apps\\", L"不是完整的路径"},      {L"C:/Apps/\\", L"不是完整的路径"},
        {L"1:\\Apps\\", L"不是完整的路径"},    {L"\\\\server\\", L"不是完整的路径"},
        {L"\\\\\\share\\", L"不是完整的路径"}, {L"\\\\?\\C:\\Apps\\", L"不是完整的路径"},
        {L"C:\\a\\\\b\\", L"中的“”"},          {L"C:\\a\\..\\b\\", L"中的“..”"},
        {L"C:\\a\\.\\", L"中的“.”"},           {L"C:\\a*b\\", L"中的“a*b”"},
        {L"C:\\a:b\\", L"中的“a:b”"},          {L"C:\\a/b\\", L"中的“a/b”"},
        {L"C:\\a\tb\\", L"中的“a\tb”"},
    };
    for (const auto& B : Bad) {
        SCOPED_TRACE(Narrow(B.Folder));
        try {
            CheckInstallFolder(B.Folder);
            ADD_FAILURE() << "accepted";
        } catch (const EInstallError& E) {
            const std::string M = E.Message();
            EXPECT_NE(M.find(Narrow(B.Folder)), std::string::npos) << M;
            EXPECT_NE(M.find(Narrow(B.Says)), std::string::npos) << M;
            EXPECT_EQ(M.back(), '!') << "shown as it is, without a full stop";
        }
    }
    // "ovixosd-test.swf.part" (21 characters) after the folder must stay within MAX_PATH - 1.
    EXPECT_NO_THROW(CheckInstallFolder(L"C:\\" + std::wstring(234, L'a') + L"\\"));
    EXPECT_THROW(CheckInstallFolder(L"C:\\" + std::wstring(235, L'a') + L"\\"), EInstallError);
}

TEST(InstallFolder, PercentagesRoundHalvesToEven)
{
    const wchar_t* Expected[] = {L"0%", L"20%", L"40%", L"60%", L"80%", L"100%"};
    for (int N = 0; N <= 5; ++N)
        EXPECT_EQ(PercentText(4, N), Expected[N]);
    EXPECT_EQ(PercentText(7, 1), L"12%");  // 12.5
    EXPECT_EQ(PercentText(7, 3), L"38%");  // 37.5
    EXPECT_EQ(PercentText(2, 1), L"33%");
}

TEST_F(InstallRun, AFreshFolderTwoLevelsDeepGetsEverything)
{
    const std::wstring T = Root.Path() + L"\\程序\\TarnelOSDocx\\";
    TRecordingView View;
    View.Folder = T.substr(0, T.size() - 1);  // without its trailing "\"
    RunInstallation(View);
    EXPECT_EQ(View.Events, SuccessfulRun(T));
    EXPECT_EQ(View.TestProgramPath, T + L"osdtest.exe");
    EXPECT_EQ(View.UninstallerPath, T + L"uninst.exe");
    EXPECT_GE(View.Pumps, 8) << "messages handled between the steps";
    ExpectInstalled(T);
    EXPECT_TRUE(RegisteredAs(T + L"Flash85.ocx"));

    // A second run over the installation: files, shortcuts and values written again, and the
    // control unregistered and registered again, one command after the other.
    WriteBytes(T + L"OSD.dll", {'o', 'l', 'd'});
    TRecordingView Again;
    Again.Folder = T;
    RunInstallation(Again);
    EXPECT_EQ(Again.Events, SuccessfulRun(L""));
    ExpectInstalled(T);
    EXPECT_TRUE(WaitFor([&] { return LogLines(ServerLog).size() >= 6; }));
    EXPECT_EQ(LogLines(ServerLog), (std::vector<std::string>{"unregister begins", "unregister ends", "register",
                                                            "unregister begins", "unregister ends", "register"}));
    EXPECT_TRUE(RegisteredAs(T + L"Flash85.ocx"));
}

TEST_F(InstallRun, ALockedFileIsSkippedAndTheRunCompletes)
{
    const std::wstring T = Root.Path() + L"\\locked\\";
    CreateDirectoryW(T.c_str(), nullptr);
    WriteBytes(T + L"OSD.dll", {'i', 'n', ' ', 'u', 's', 'e'});
    HANDLE Lock = CreateFileW((T + L"OSD.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(Lock, INVALID_HANDLE_VALUE);
    TRecordingView View;
    View.Folder = T;
    RunInstallation(View);
    CloseHandle(Lock);
    EXPECT_EQ(View.Events, SuccessfulRun(L""));
    EXPECT_EQ(ReadBytes(T + L"OSD.dll"), (std::vector<uint8_t>{'i', 'n', ' ', 'u', 's', 'e'})) << "left as it was";
    EXPECT_FALSE(IsFile(T + L"OSD.dll.part"));
    for (int Row : {0, 1, 3, 4})
        EXPECT_EQ(ReadBytes(T + PayloadTable.FileName[Row]), PayloadSource(Row));
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey));
    EXPECT_TRUE(RegisteredAs(T + L"Flash85.ocx"));
}

TEST_F(InstallRun, ALevelThatCannotBeCreatedStopsBeforeThePageSwitch)
{
    const std::wstring Blocker = Root.Path() + L"\\blocked";
    WriteBytes(Blocker, {'x'});  // a file where a folder level should go
    TRecordingView View;
    View.Folder = Blocker + L"\\sub\\";
    try {
        RunInstallation(View);
        ADD_FAILURE() << "no error";
    } catch (const EInstallError& E) {
        EXPECT_EQ(Utf8ToWide(E.Message()), L"创建" + Blocker + L"\\目录失败!");
    }
    EXPECT_TRUE(View.Events.empty()) << "still the folder page";
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey)) << "nothing written";

    // Not a full path: the same, and the edit box keeps its text.
    TRecordingView Relative;
    Relative.Folder = L"Program Files\\Tarnel";
    EXPECT_THROW(RunInstallation(Relative), EInstallError);
    EXPECT_TRUE(Relative.Events.empty());
    EXPECT_EQ(Relative.Folder, L"Program Files\\Tarnel");
}

TEST_F(InstallRun, AGroupFolderThatCannotBeCreatedStopsBeforeThePageSwitch)
{
    ProgramsFolderPath = Root.Path() + L"\\no such\\Programs";
    const std::wstring T = Root.Path() + L"\\A\\B\\";
    TRecordingView View;
    View.Folder = T;
    try {
        RunInstallation(View);
        ADD_FAILURE() << "no error";
    } catch (const EInstallError& E) {
        EXPECT_EQ(Utf8ToWide(E.Message()), L"创建" + ProgramsFolderPath + L"\\Ovix软件 目录失败!");
    }
    EXPECT_TRUE(View.Events.empty());
    EXPECT_TRUE(IsFolder(Root.Path() + L"\\A\\B")) << "the levels made before remain";
    EXPECT_TRUE(FolderEntries(Root.Path() + L"\\A\\B").empty());
}

TEST_F(InstallRun, WithoutAProgramMenuFolderThereAreNoMenuShortcuts)
{
    ProgramsFolderPath.clear();
    const std::wstring T = Root.Path() + L"\\nomenu\\";
    TRecordingView View;
    View.Folder = T;
    RunInstallation(View);
    EXPECT_EQ(View.Events, SuccessfulRun(L""));
    EXPECT_TRUE(FolderEntries(Programs).empty());
    wchar_t Current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, Current);
    EXPECT_FALSE(IsFolder(std::wstring(Current).substr(0, 2) + L"\\Ovix软件")) << "no group folder in a drive root";
    EXPECT_TRUE(IsFile(Desktop + L"\\TarnelOSD字幕演示.lnk"));
    EXPECT_TRUE(RegisteredAs(T + L"Flash85.ocx"));
}

TEST_F(InstallRun, AMissingPayloadResourceStopsTheRunOnTheProgressPage)
{
    HMODULE Partial = LoadLibraryExW(WinPath(PARTIAL_PAYLOADS).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(Partial, nullptr);
    const std::wstring T = Root.Path() + L"\\partial\\";
    TRecordingView View;
    View.Folder = T;
    try {
        RunInstallation(View, Partial);
        ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Resource sFileName3 not found");
    }
    FreeLibrary(Partial);
    const std::vector<std::wstring> Expected = {L"progress page", L"position 1", L"label 20%", L"position 2",
                                                L"label 40%",     L"position 3", L"label 60%"};
    EXPECT_EQ(View.Events, Expected);
    for (int Row : {0, 1, 2})
        EXPECT_EQ(ReadBytes(T + PayloadTable.FileName[Row]), PayloadSource(Row));
    EXPECT_FALSE(IsFile(T + L"osdtest.exe"));
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey)) << "the entry is written before the files";
}
