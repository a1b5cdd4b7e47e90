// uninst.exe after an installation, driven through its message boxes: it leaves nothing behind,
// keeps everything when the user says no, and names what it could not remove.
#include "InstallFixture.h"
#include "WindowDriver.h"

namespace {

class Uninstaller : public InstallRun {
protected:
    // Ends with a backslash. Tests ask about the folder itself through T.substr(0, T.size() - 1),
    // so "...\TarnelOSDocx\" becomes "...\TarnelOSDocx".
    std::wstring T = Root.Path() + L"\\卸载\\TarnelOSDocx\\";

    // Every test calls this first, so the files, shortcuts and the control's registration exist
    // before uninst.exe starts. A failing ASSERT here returns only from Install, and the calling
    // test goes on.
    void Install()
    {
        TRecordingView View;
        View.Folder = T;
        RunInstallation(View);
        ASSERT_EQ(View.Events, SuccessfulRun(L""));
        ASSERT_TRUE(RegisteredAs(T + L"Flash85.ocx"));
    }

    // Copies of the uninstaller that are still in the temporary folder.
    static std::vector<std::wstring> Leftovers()
    {
        wchar_t Temp[MAX_PATH];
        // GetTempPathW gives the folder with a trailing backslash, for example "C:\Temp\". The
        // substr below drops it before listing, giving "C:\Temp".
        GetTempPathW(MAX_PATH, Temp);
        std::vector<std::wstring> Found;
        // Matches by prefix: rfind(..., 0) == 0 holds only when the name starts with
        // "tarnel-uninst-".
        for (const auto& N : FolderEntries(std::wstring(Temp).substr(0, wcslen(Temp) - 1)))
            if (N.rfind(L"tarnel-uninst-", 0) == 0)
                Found.push_back(N);
        return Found;
    }
};

}  // namespace

TEST_F(Uninstaller, LeavesNoFileShortcutKeyOrRegistrationBehind)
{
    Install();
    // Counted before the uninstaller runs, so the comparison at the end looks only at the lines
    // this uninstall added to the server log.
    const size_t LogBefore = FileLines(ServerLog).size();
    Program U(T + L"uninst.exe", T);  // as the menu shortcut starts it
    ASSERT_TRUE(U.Started());

    // The same caption is used for both boxes, so the question and the final report are told apart
    // only by the order they appear.
    const MessageBoxSeen Question = WaitForMessageBox(U.Id(), L"TarnelOSD字幕控件");
    ASSERT_TRUE(Question.Box) << "no confirmation question";
    EXPECT_NE(Question.Text.find(L"确实要从您的计算机中删除 TarnelOSD字幕控件"), std::wstring::npos) << Utf8(Question.Text);
    ASSERT_TRUE(Answer(Question, IDYES));

    const MessageBoxSeen Done = WaitForMessageBox(U.Id(), L"TarnelOSD字幕控件");
    ASSERT_TRUE(Done.Box);
    EXPECT_EQ(Done.Text, L"TarnelOSD字幕控件 已从您的计算机中删除。");
    ASSERT_TRUE(Answer(Done, IDOK));
    ASSERT_TRUE(U.Ended());
    EXPECT_EQ(U.ExitCode(), 0u);

    // The copy in the temporary folder removes uninst.exe and the folder, then itself.
    EXPECT_TRUE(WaitFor([&] { return !IsFolder(T.substr(0, T.size() - 1)) && Leftovers().empty(); }))
        << "left in the folder: " << FolderEntries(T.substr(0, T.size() - 1)).size() << " entries; copies left: "
        << Leftovers().size();
    EXPECT_TRUE(IsFolder(Root.Path() + L"\\卸载")) << "only the installation folder itself goes";
    EXPECT_TRUE(FolderEntries(Desktop).empty());
    EXPECT_TRUE(FolderEntries(Programs).empty()) << "shortcuts and group folder gone";
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey));
    // Only the product's own subkey may go. The shared Uninstall key above it must survive.
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, ControlClassKey)) << "the control is unregistered";
    const auto Log = FileLines(ServerLog);
    EXPECT_EQ(std::vector<std::string>(Log.begin() + std::ptrdiff_t(LogBefore), Log.end()),
              (std::vector<std::string>{"unregister begins", "unregister ends"}));
}

TEST_F(Uninstaller, NoKeepsEverything)
{
    Install();
    Program U(T + L"uninst.exe", T);
    const MessageBoxSeen Question = WaitForMessageBox(U.Id(), L"TarnelOSD字幕控件");
    ASSERT_TRUE(Question.Box);
    ASSERT_TRUE(Answer(Question, IDNO));
    ASSERT_TRUE(U.Ended());
    EXPECT_EQ(U.ExitCode(), 1u);
    ExpectInstalled(T);
    EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, ControlClassKey));
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(Uninstaller, NamesWhatItCouldNotRemoveAndKeepsTheFolderForIt)
{
    Install();
    // Shares read but not delete, so the uninstaller's delete of OSD.dll fails while Lock stays
    // open.
    HANDLE Lock = CreateFileW((T + L"OSD.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(Lock, INVALID_HANDLE_VALUE);
    Program U(T + L"uninst.exe", T);
    const MessageBoxSeen Question = WaitForMessageBox(U.Id(), L"TarnelOSD字幕控件");
    ASSERT_TRUE(Question.Box);
    ASSERT_TRUE(Answer(Question, IDYES));
    const MessageBoxSeen Done = WaitForMessageBox(U.Id(), L"TarnelOSD字幕控件");
    ASSERT_TRUE(Done.Box);
    EXPECT_NE(Done.Text.find(L"未能删除"), std::wstring::npos) << Utf8(Done.Text);
    EXPECT_NE(Done.Text.find(T + L"OSD.dll"), std::wstring::npos) << Utf8(Done.Text);
    ASSERT_TRUE(Answer(Done, IDOK));
    ASSERT_TRUE(U.Ended());
    // Exit codes seen across these tests: 0 when all was removed, 1 when the user said no, 2 when
    // something was left.
    EXPECT_EQ(U.ExitCode(), 2u);
    // Waits with the lock still held, so the temporary copy finishes while OSD.dll cannot go and
    // the folder must stay.
    EXPECT_TRUE(WaitFor([&] { return !IsFile(T + L"uninst.exe") && Leftovers().empty(); }));
    CloseHandle(Lock);
    EXPECT_EQ(FolderEntries(T.substr(0, T.size() - 1)), std::vector<std::wstring>{L"OSD.dll"});
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey));
    EXPECT_TRUE(FolderEntries(Programs).empty());
}
