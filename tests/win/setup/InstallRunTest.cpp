// The installation run without a window: a recording stand-in for the wizard, the payloads linked
// into this test program (the control's place taken by a small COM server that regsvr32 really
// registers), the desktop and program-menu folders redirected into a scratch folder.
#include "InstallFixture.h"

// WithTrailingBackslash adds a backslash only when one is missing. FolderRoot keeps the drive for
// a drive path, and server plus share for a share path, ending in a backslash even when the path
// is the share itself.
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
    // The accepted forms: a bare drive root, a lower-case drive letter, spaces and non-ASCII
    // names, and share paths with or without further levels.
    const wchar_t* Good[] = {L"C:\\", L"C:\\Program Files\\OVIXSOFT\\TarnelOSDocx\\", L"d:\\x y\\中文 目录\\",
                             L"\\\\server\\share\\", L"\\\\srv\\共享\\a\\b\\"};
    for (const wchar_t* F : Good)
        EXPECT_NO_THROW(CheckInstallFolder(F)) << Utf8(F);

    // The first group of rejected folders all give the same fragment: relative, rooted without a
    // drive, drive-relative, forward slashes, a digit as drive, a server without a share, an empty
    // server name and the extended-length prefix. The rest name the offending level in quotes: an
    // empty level, "..", ".", and levels holding *, :, / or a tab.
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
        SCOPED_TRACE(Utf8(B.Folder));
        try {
            CheckInstallFolder(B.Folder);
            ADD_FAILURE() << "accepted";
        } catch (const EInstallError& E) {
            const std::string M = E.Message();
            // Each message has to quote the folder as typed and the fragment that says what is
            // wrong with it.
            EXPECT_NE(M.find(Utf8(B.Folder)), std::string::npos) << M;
            EXPECT_NE(M.find(Utf8(B.Says)), std::string::npos) << M;
            EXPECT_EQ(M.back(), '!') << "shown as it is, without a full stop";
        }
    }
    // "ovixosd-test.swf.part" (21 characters) after the folder must stay within MAX_PATH - 1.
    EXPECT_NO_THROW(CheckInstallFolder(L"C:\\" + std::wstring(234, L'a') + L"\\"));
    // The arithmetic: "C:\" (3) + 234 + "\" (1) = 238, and adding 21 gives 259, which is MAX_PATH
    // - 1. One more character makes 260, which is rejected.
    EXPECT_THROW(CheckInstallFolder(L"C:\\" + std::wstring(235, L'a') + L"\\"), EInstallError);
}

TEST(InstallFolder, PercentagesRoundHalvesToEven)
{
    const wchar_t* Expected[] = {L"0%", L"20%", L"40%", L"60%", L"80%", L"100%"};
    for (int N = 0; N <= 5; ++N)
        EXPECT_EQ(PercentText(4, N), Expected[N]);
    // The expected texts fit N / (Max + 1). So 1 of 8 is 12.5, which goes to the even 12, and 3 of
    // 8 is 37.5, which goes to 38.
    EXPECT_EQ(PercentText(7, 1), L"12%");  // 12.5
    EXPECT_EQ(PercentText(7, 3), L"38%");  // 37.5
    EXPECT_EQ(PercentText(2, 1), L"33%");
}

TEST_F(InstallRun, AFreshFolderTwoLevelsDeepGetsEverything)
{
    const std::wstring T = Root.Path() + L"\\程序\\TarnelOSDocx\\";
    TRecordingView View;
    // Given without the backslash, the folder is written back with it, so the first expected event
    // is "folder T".
    View.Folder = T.substr(0, T.size() - 1);  // without its trailing "\"
    RunInstallation(View);
    EXPECT_EQ(View.Events, SuccessfulRun(T));
    EXPECT_EQ(View.TestProgramPath, T + L"osdtest.exe");
    EXPECT_EQ(View.UninstallerPath, T + L"uninst.exe");
    // At least eight message pumps show that the run hands control back to the message loop
    // between its steps.
    EXPECT_GE(View.Pumps, 8) << "messages handled between the steps";
    ExpectInstalled(T);
    EXPECT_TRUE(RegisteredAs(T + L"Flash85.ocx"));

    // A second run over the installation: files, shortcuts and values written again, and the
    // control unregistered and registered again, one command after the other.
    WriteBytes(T + L"OSD.dll", {'o', 'l', 'd'});
    // OSD.dll was overwritten with three bytes above, so ExpectInstalled shows that the second run
    // writes every file again. Because the folder already ends in a backslash, no "folder" event
    // is expected.
    TRecordingView Again;
    Again.Folder = T;
    RunInstallation(Again);
    EXPECT_EQ(Again.Events, SuccessfulRun(L""));
    ExpectInstalled(T);
    // Both runs unregister before they register, so six log lines are awaited. The server's
    // unregistration sleeps, so two commands that overlapped would interleave "register" between
    // "begins" and "ends".
    EXPECT_TRUE(WaitFor([&] { return FileLines(ServerLog).size() >= 6; }));
    EXPECT_EQ(FileLines(ServerLog), (std::vector<std::string>{"unregister begins", "unregister ends", "register",
                                                            "unregister begins", "unregister ends", "register"}));
    EXPECT_TRUE(RegisteredAs(T + L"Flash85.ocx"));
}

TEST_F(InstallRun, ALockedFileIsSkippedAndTheRunCompletes)
{
    const std::wstring T = Root.Path() + L"\\locked\\";
    CreateDirectoryW(T.c_str(), nullptr);
    WriteBytes(T + L"OSD.dll", {'i', 'n', ' ', 'u', 's', 'e'});
    // Sharing only read access makes the run's write to OSD.dll fail. The run must still report a
    // full success, keep the old content and leave no .part file behind.
    HANDLE Lock = CreateFileW((T + L"OSD.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(Lock, INVALID_HANDLE_VALUE);
    TRecordingView View;
    View.Folder = T;
    RunInstallation(View);
    CloseHandle(Lock);
    EXPECT_EQ(View.Events, SuccessfulRun(L""));
    EXPECT_EQ(ReadBytes(T + L"OSD.dll"), (std::vector<uint8_t>{'i', 'n', ' ', 'u', 's', 'e'})) << "left as it was";
    EXPECT_FALSE(IsFile(T + L"OSD.dll.part"));
    // Every other payload row is still written in full despite the skipped file.
    for (int Row : {0, 1, 3, 4})
        EXPECT_EQ(ReadBytes(T + PayloadTable.FileName[Row]), PayloadSource(Row));
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey));
    EXPECT_TRUE(RegisteredAs(T + L"Flash85.ocx"));
}

TEST_F(InstallRun, ALevelThatCannotBeCreatedStopsBeforeThePageSwitch)
{
    const std::wstring Blocker = Root.Path() + L"\\blocked";
    // Creating the folder fails at the level where a file stands. The error arrives before any
    // view event and before the product key is written.
    WriteBytes(Blocker, {'x'});  // a file where a folder level should go
    TRecordingView View;
    View.Folder = Blocker + L"\\sub\\";
    try {
        RunInstallation(View);
        ADD_FAILURE() << "no error";
    } catch (const EInstallError& E) {
        // The message names the path up to and including the level that could not be created.
        EXPECT_EQ(Utf8ToWide(E.Message()), L"创建" + Blocker + L"\\目录失败!");
    }
    EXPECT_TRUE(View.Events.empty()) << "still the folder page";
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey)) << "nothing written";

    // Not a full path: the same, and the edit box keeps its text.
    TRecordingView Relative;
    Relative.Folder = L"Program Files\\Tarnel";
    EXPECT_THROW(RunInstallation(Relative), EInstallError);
    EXPECT_TRUE(Relative.Events.empty());
    // A rejected folder is not written back, so the edit box keeps exactly what was typed.
    EXPECT_EQ(Relative.Folder, L"Program Files\\Tarnel");
}

TEST_F(InstallRun, AGroupFolderThatCannotBeCreatedStopsBeforeThePageSwitch)
{
    // The group folder goes below a parent that does not exist, so its creation fails after the
    // install folder's levels were made, but still before the page switch and before any file.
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
    // An empty program-menu path must neither give menu shortcuts nor a group folder in the root
    // of the current drive. The desktop shortcut and the registration still happen.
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
    // The module is loaded only as data so its resources can be read. RunInstallation takes it as
    // the module the payloads come from.
    HMODULE Partial = LoadLibraryExW(WindowsPath(PARTIAL_PAYLOADS).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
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
    // One position and label per payload written: three rows succeed, then the missing fourth
    // resource raises on the progress page.
    EXPECT_EQ(View.Events, Expected);
    for (int Row : {0, 1, 2})
        EXPECT_EQ(ReadBytes(T + PayloadTable.FileName[Row]), PayloadSource(Row));
    EXPECT_FALSE(IsFile(T + L"osdtest.exe"));
    // The three rows written before the failure stay, and nothing from a later row appears.
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey)) << "the entry is written before the files";
}
