// The wizard through its real window: TarnelSetupTest.exe (the wizard with stand-in payloads, the
// real uninst.exe among them) started as a user starts it, its buttons pressed with BM_CLICK, its
// texts read with WM_GETTEXT, the exit hot spot clicked with the mouse. A hook DLL in the wizard's
// thread writes down every text its windows are given, so the test sees each percentage.
//
// With TARNEL_SCREENSHOTS set to a folder, the test also saves a picture of every page there
// (BMP, taken from the screen; tools/setup-screenshots.sh turns them into the README's PNGs).
#include "InstallFixture.h"
#include "WindowDriver.h"

#include <commctrl.h>

namespace {

// The wizard's windows, found by caption or place as a user would find them.
struct Wizard {
    HWND Form = nullptr;
    HWND Next = nullptr, Cancel = nullptr, Back = nullptr;
    HWND Licence = nullptr, Folder = nullptr, Progress = nullptr, Closing = nullptr, Publisher = nullptr;
    HWND Accept = nullptr, Decline = nullptr, Edit = nullptr, Browse = nullptr, Memo = nullptr;
    HWND StepText = nullptr, Percent = nullptr, Done = nullptr;

    bool Find(DWORD Pid)
    {
        Form = WaitForTopWindow(Pid, L"TarnelVclWindow", L"TarnelOSD字幕控件");
        if (!Form)
            return false;
        Next = ChildAt(Form, 528, 450, L"Button");
        Cancel = ChildAt(Form, 608, 450, L"Button");
        Back = ChildAt(Form, 448, 450, L"Button");
        Licence = ChildWithText(Form, L"许可协议");
        Folder = ChildWithText(Form, L"选择安装目录");
        Progress = ChildWithText(Form, L"正在安装 TarnelOSD字幕控件 到您的计算机");
        Closing = ChildWithText(Form, L"TarnelOSD字幕控件 已安装到您的计算机");
        Publisher = ChildWithText(Form, L"Ovix软件工作室");
        if (!Licence || !Folder || !Progress || !Closing || !Publisher)
            return false;
        Accept = ChildWithText(Licence, L"同意", L"Button");
        Decline = ChildWithText(Licence, L"不同意", L"Button");
        Memo = ChildAt(Licence, 8, 34, L"Edit");
        Edit = ChildAt(Folder, 18, 59, L"Edit");
        Browse = ChildAt(Folder, 303, 56, L"Button");
        StepText = ChildAt(Progress, 18, 39, L"Static");
        Percent = ChildAt(Progress, 75, 74, L"Static");
        Done = ChildAt(Closing, 24, 38, L"Static");
        return Next && Cancel && Back && Accept && Decline && Memo && Edit && Browse && StepText && Percent && Done;
    }

    // Which page group box shows; "" when none or more than one.
    std::string Page() const
    {
        const std::pair<HWND, const char*> Pages[] = {
            {Licence, "licence"}, {Folder, "folder"}, {Progress, "progress"}, {Closing, "closing"}};
        std::string Shown;
        for (const auto& [W, Name] : Pages)
            if (IsWindowVisible(W)) {
                if (!Shown.empty())
                    Shown += '+';
                Shown += Name;
            }
        return Shown;
    }

    // Back, Next and Cancel: "-" disabled, "+" enabled.
    std::string Buttons() const
    {
        auto E = [](HWND W) { return IsWindowEnabled(W) ? '+' : '-'; };
        return std::string{E(Back), E(Next), E(Cancel)};
    }

    bool Checked(HWND Radio) const
    {
        DWORD_PTR State = 0;
        SendMessageTimeoutW(Radio, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 10000, &State);
        return State == BST_CHECKED;
    }

    void SetFolder(const std::wstring& Text) const
    {
        DWORD_PTR Ignored = 0;
        SendMessageTimeoutW(Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text.c_str()), SMTO_ABORTIFHUNG, 10000,
                            &Ignored);
    }

    // A left click of the mouse at (X, Y) of the client area.
    void ClickAt(int X, int Y) const
    {
        PostMessageW(Form, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Y));
        PostMessageW(Form, WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
    }
    void ClickExitHotSpot() const { ClickAt(672 + 48, 24 + 28); }
};

// Saves what the screen shows of the window as a 24-bit BMP, when TARNEL_SCREENSHOTS names a folder.
void Screenshot(HWND Window, const wchar_t* Name)
{
    wchar_t Folder[MAX_PATH];
    const DWORD N = GetEnvironmentVariableW(L"TARNEL_SCREENSHOTS", Folder, MAX_PATH);
    if (!N || N >= MAX_PATH)
        return;
    Sleep(400);  // let the window finish painting
    RECT R;
    GetWindowRect(Window, &R);
    const int W = R.right - R.left, H = R.bottom - R.top;
    HDC Screen = GetDC(nullptr);
    HDC Memory = CreateCompatibleDC(Screen);
    BITMAPINFO Info = {};
    Info.bmiHeader = {sizeof(BITMAPINFOHEADER), W, H, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* Bits = nullptr;
    HBITMAP Bitmap = CreateDIBSection(Screen, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    HGDIOBJ Old = SelectObject(Memory, Bitmap);
    BitBlt(Memory, 0, 0, W, H, Screen, R.left, R.top, SRCCOPY);
    GdiFlush();
    const DWORD Stride = (DWORD(W) * 3 + 3) & ~3u, Size = Stride * DWORD(H);
    BITMAPFILEHEADER File = {0x4D42, DWORD(sizeof File + sizeof Info.bmiHeader + Size), 0, 0,
                             DWORD(sizeof File + sizeof Info.bmiHeader)};
    HANDLE F = CreateFileW((std::wstring(Folder) + L"\\" + Name + L".bmp").c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
    DWORD Put = 0;
    WriteFile(F, &File, sizeof File, &Put, nullptr);
    WriteFile(F, &Info.bmiHeader, sizeof Info.bmiHeader, &Put, nullptr);
    WriteFile(F, Bits, Size, &Put, nullptr);
    CloseHandle(F);
    SelectObject(Memory, Old);
    DeleteObject(Bitmap);
    DeleteDC(Memory);
    ReleaseDC(nullptr, Screen);
}

template <class F> bool Until(F Done, DWORD GuardMs = 30000) { return WaitFor(Done, GuardMs); }

struct ClassSearch {
    const wchar_t* ClassName;
    HWND Found;
};

BOOL CALLBACK MatchClass(HWND W, LPARAM P)
{
    auto* S = reinterpret_cast<ClassSearch*>(P);
    if (ClassOf(W) != S->ClassName)
        return TRUE;
    S->Found = W;
    return FALSE;
}

// The first descendant window of Parent with the class.
HWND DescendantOfClass(HWND Parent, const wchar_t* ClassName)
{
    ClassSearch S{ClassName, nullptr};
    EnumChildWindows(Parent, MatchClass, reinterpret_cast<LPARAM>(&S));
    return S.Found;
}

class WizardWindow : public InstallRun {
protected:
    std::wstring TextLog = Root.Path() + L"\\texts.log";
    std::unique_ptr<Program> Setup;
    Wizard W;
    HHOOK Hook = nullptr;
    HMODULE HookModule = nullptr;

    void SetUp() override
    {
        InstallRun::SetUp();
        SetEnvironmentVariableW(L"TEXTHOOK_LOG", TextLog.c_str());
    }
    void TearDown() override
    {
        if (Hook)
            UnhookWindowsHookEx(Hook);
        Setup.reset();
        if (HookModule)
            FreeLibrary(HookModule);
        SetEnvironmentVariableW(L"TEXTHOOK_LOG", nullptr);
        InstallRun::TearDown();
    }

    // Starts the wizard, finds its windows and hooks its thread.
    void Start(const char* Path = SETUP_PROGRAM)
    {
        Setup = std::make_unique<Program>(WindowsPath(Path), Root.Path());
        ASSERT_TRUE(Setup->Started());
        ASSERT_TRUE(W.Find(Setup->Id())) << "the wizard's window and its controls";
        HookModule = LoadLibraryW(WindowsPath(TEXT_HOOK).c_str());
        ASSERT_NE(HookModule, nullptr);
        auto* Proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(HookModule, "TextHookProc")));
        ASSERT_NE(Proc, nullptr);
        Hook = SetWindowsHookExW(WH_CALLWNDPROC, Proc, HookModule, GetWindowThreadProcessId(W.Form, nullptr));
        ASSERT_NE(Hook, nullptr);
    }

    // The texts given to windows of one class, in order.
    std::vector<std::string> TextsOf(const std::string& ClassName) const
    {
        std::vector<std::string> Texts;
        for (const auto& Line : FileLines(TextLog))
            if (Line.rfind(ClassName + "\t", 0) == 0)
                Texts.push_back(Line.substr(ClassName.size() + 1));
        return Texts;
    }

    void ToFolderPage()
    {
        ASSERT_TRUE(Click(W.Accept));
        ASSERT_TRUE(Click(W.Next));
        ASSERT_EQ(W.Page(), "folder");
    }

    // Presses Next on the folder page and waits for the closing page.
    void InstallInto(const std::wstring& Text)
    {
        W.SetFolder(Text);
        ClickLater(W.Next);
        ASSERT_TRUE(Until([&] { return W.Page() == "closing"; })) << "page: " << W.Page();
    }

    // Presses Browse and waits for the folder chooser the wizard opens.
    HWND OpenChooser()
    {
        ClickLater(W.Browse);
        HWND Dialog = nullptr;
        Until([&] { return (Dialog = TopWindow(Setup->Id(), L"#32770", nullptr)) != nullptr; });
        return Dialog;
    }

    // Presses a button of the chooser and waits until it has gone.
    bool CloseChooser(HWND Dialog, int ButtonId)
    {
        ClickLater(GetDlgItem(Dialog, ButtonId));
        return Until([&] { return !IsWindow(Dialog); });
    }

    // Nothing of an installation anywhere.
    void ExpectNothingInstalled()
    {
        EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey));
        EXPECT_TRUE(FolderEntries(Desktop).empty());
        EXPECT_TRUE(FolderEntries(Programs).empty());
        EXPECT_FALSE(IsFolder(L"C:\\Program Files\\OVIXSOFT"));
    }
};

}  // namespace

TEST_F(WizardWindow, TheWindowAndTheLicencePageAtStart)
{
    Start();
    // Borderless, 800 x 600, centred on the screen.
    const LONG Style = GetWindowLongW(W.Form, GWL_STYLE);
    EXPECT_FALSE(Style & (WS_CAPTION | WS_THICKFRAME));
    RECT Client, Window;
    GetClientRect(W.Form, &Client);
    GetWindowRect(W.Form, &Window);
    EXPECT_EQ(Client.right, 800);
    EXPECT_EQ(Client.bottom, 600);
    EXPECT_EQ(Window.left, (GetSystemMetrics(SM_CXSCREEN) - 800) / 2);
    EXPECT_EQ(Window.top, (GetSystemMetrics(SM_CYSCREEN) - 600) / 2);

    EXPECT_EQ(W.Page(), "licence");
    EXPECT_EQ(W.Buttons(), "--+");
    EXPECT_EQ(TextOf(W.Next), L"下一步");
    EXPECT_EQ(TextOf(W.Cancel), L"取消");
    EXPECT_EQ(TextOf(W.Back), L"上一步");
    EXPECT_FALSE(W.Checked(W.Accept));
    EXPECT_TRUE(W.Checked(W.Decline));
    EXPECT_EQ(TextOf(W.Edit), L"C:\\Program Files\\OVIXSOFT\\TarnelOSDocx\\");
    const std::wstring Licence = TextOf(W.Memo);
    EXPECT_EQ(std::count(Licence.begin(), Licence.end(), L'\n'), 21) << "22 lines";
    EXPECT_EQ(Licence.rfind(L"TarnelOSD字幕控件 最终用户许可协议", 0), 0u);
    EXPECT_TRUE(GetWindowLongW(W.Memo, GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(GetWindowLongW(W.Memo, GWL_STYLE) & WS_VSCROLL);
    EXPECT_FALSE(IsWindowEnabled(W.Publisher));
    EXPECT_EQ(TextOf(ChildAt(W.Folder, 18, 39, L"Static")),
              L"单击下一步继续。如果您想选择其它文件夹，请单击\"浏览\"");
    EXPECT_EQ(TextOf(ChildAt(W.Folder, 26, 18, L"Static")), L"安装程序将安装 TarnelOSD字幕控件 到下列文件夹");
    EXPECT_EQ(TextOf(ChildAt(W.Folder, 75, 83, L"Static")), L"至少需要 31.2 MB 磁盘空间");
    EXPECT_EQ(TextOf(W.Percent), L"0%");
    EXPECT_EQ(TextOf(W.StepText), L"安装进度 正在复制文件");
    EXPECT_EQ(TextOf(W.Done), L"安装完成");
    Screenshot(W.Form, L"setup-1-licence");
}

TEST_F(WizardWindow, ThePagesAndButtonsFollowTheClicks)
{
    Start();
    ASSERT_TRUE(Click(W.Accept));
    EXPECT_EQ(W.Buttons(), "-++") << "同意 enables Next";
    EXPECT_FALSE(W.Checked(W.Decline));
    ASSERT_TRUE(Click(W.Decline));
    EXPECT_EQ(W.Buttons(), "--+") << "不同意 disables it again";
    EXPECT_FALSE(W.Checked(W.Accept));
    ASSERT_TRUE(Click(W.Accept));

    ASSERT_TRUE(Click(W.Next));
    EXPECT_EQ(W.Page(), "folder");
    EXPECT_EQ(W.Buttons(), "+++");
    Screenshot(W.Form, L"setup-2-folder");

    ASSERT_TRUE(Click(W.Back));
    EXPECT_EQ(W.Page(), "licence");
    EXPECT_EQ(W.Buttons(), "-++") << "同意 still checked";
    EXPECT_TRUE(W.Checked(W.Accept));
    ASSERT_TRUE(Click(W.Back));
    EXPECT_EQ(W.Page(), "licence") << "Back does nothing on the licence page";

    // (BM_CLICK reaches a disabled button under Wine, which no user can do: disabled buttons are
    // left alone here.)
    ASSERT_TRUE(Click(W.Next));
    ASSERT_EQ(W.Page(), "folder");

    // An empty folder text: Next changes nothing.
    W.SetFolder(L"");
    ASSERT_TRUE(Click(W.Next));
    EXPECT_EQ(W.Page(), "folder");
    EXPECT_EQ(W.Buttons(), "+++");
    EXPECT_EQ(TopWindow(Setup->Id(), L"#32770", nullptr), nullptr) << "no box";

    // Cancel ends the program; nothing was written.
    ASSERT_TRUE(Click(W.Cancel));
    ASSERT_TRUE(Setup->Ended());
    EXPECT_EQ(Setup->ExitCode(), 0u);
    ExpectNothingInstalled();
}

TEST_F(WizardWindow, BrowseOpensAFolderChooserWhoseChoiceReplacesTheText)
{
    Start();
    ToFolderPage();
    const std::wstring Base = Root.Path() + L"\\浏览", Chosen = Base + L"\\选中的目录";
    ASSERT_TRUE(CreateDirectoryW(Base.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(Chosen.c_str(), nullptr));

    // Cancelled: the text stays exactly as typed.
    W.SetFolder(Base);
    HWND Dialog = OpenChooser();
    ASSERT_TRUE(Dialog) << "no folder chooser";
    ASSERT_TRUE(CloseChooser(Dialog, IDCANCEL));
    EXPECT_EQ(TextOf(W.Edit), Base);

    // OK at once: the chooser opened at the typed folder, which comes back with a backslash.
    Dialog = OpenChooser();
    ASSERT_TRUE(Dialog);
    ASSERT_TRUE(CloseChooser(Dialog, IDOK));
    EXPECT_EQ(TextOf(W.Edit), Base + L"\\");

    // A folder picked in the chooser's tree: the one subfolder of the folder it opened at.
    Dialog = OpenChooser();
    ASSERT_TRUE(Dialog);
    const HWND Tree = DescendantOfClass(Dialog, WC_TREEVIEWW);
    ASSERT_TRUE(Tree);
    HTREEITEM Opened = nullptr, Child = nullptr;
    ASSERT_TRUE(Until([&] { return (Opened = TreeView_GetSelection(Tree)) != nullptr; }));
    TreeView_Expand(Tree, Opened, TVE_EXPAND);
    ASSERT_TRUE(Until([&] { return (Child = TreeView_GetChild(Tree, Opened)) != nullptr; })) << "no subfolder shown";
    EXPECT_EQ(TreeView_GetNextSibling(Tree, Child), nullptr);
    ASSERT_TRUE(TreeView_SelectItem(Tree, Child));
    ASSERT_TRUE(CloseChooser(Dialog, IDOK));
    EXPECT_EQ(TextOf(W.Edit), Chosen + L"\\");
    EXPECT_EQ(W.Page(), "folder");
    EXPECT_EQ(W.Buttons(), "+++");

    // The default text names no folder that exists: cancelling still leaves it alone.
    W.SetFolder(L"C:\\Program Files\\OVIXSOFT\\TarnelOSDocx\\");
    Dialog = OpenChooser();
    ASSERT_TRUE(Dialog);
    ASSERT_TRUE(CloseChooser(Dialog, IDCANCEL));
    EXPECT_EQ(TextOf(W.Edit), L"C:\\Program Files\\OVIXSOFT\\TarnelOSDocx\\");
    ExpectNothingInstalled();
}

TEST_F(WizardWindow, TheExitHotSpotEndsTheProgram)
{
    Start();
    W.ClickAt(600, 100);  // elsewhere on the picture: nothing
    Sleep(300);
    EXPECT_TRUE(Setup->Running());
    W.ClickExitHotSpot();
    ASSERT_TRUE(Setup->Ended());
    EXPECT_EQ(Setup->ExitCode(), 0u);
    ExpectNothingInstalled();
}

TEST_F(WizardWindow, FolderErrorsShowTheBoxAndKeepTheFolderPage)
{
    Start();
    ToFolderPage();

    // A level that cannot be created.
    const std::wstring Blocker = Root.Path() + L"\\blocked";
    WriteBytes(Blocker, {'x'});
    W.SetFolder(Blocker + L"\\sub\\");
    ClickLater(W.Next);
    MessageBoxSeen Box = WaitForMessageBox(Setup->Id(), L"TarnelOSD字幕控件");
    ASSERT_TRUE(Box.Box) << "no error box";
    EXPECT_EQ(Box.Text, L"创建" + Blocker + L"\\目录失败!") << "no full stop after \"!\"";
    Screenshot(W.Form, L"setup-5-error");
    ASSERT_TRUE(Answer(Box, IDOK));
    ASSERT_TRUE(Until([&] { return !TopWindow(Setup->Id(), L"#32770", nullptr); }));
    EXPECT_EQ(W.Page(), "folder");
    EXPECT_EQ(W.Buttons(), "+++");

    // Not an absolute path: its own box, and the text stays as typed.
    W.SetFolder(L"Program Files\\Tarnel");
    ClickLater(W.Next);
    Box = WaitForMessageBox(Setup->Id(), L"TarnelOSD字幕控件");
    ASSERT_TRUE(Box.Box);
    EXPECT_NE(Box.Text.find(L"“Program Files\\Tarnel\\”不是完整的路径"), std::wstring::npos) << Utf8(Box.Text);
    EXPECT_EQ(Box.Text.back(), L'!');
    ASSERT_TRUE(Answer(Box, IDOK));
    ASSERT_TRUE(Until([&] { return !TopWindow(Setup->Id(), L"#32770", nullptr); }));
    EXPECT_EQ(W.Page(), "folder");
    EXPECT_EQ(W.Buttons(), "+++");
    EXPECT_EQ(TextOf(W.Edit), L"Program Files\\Tarnel");
    ExpectNothingInstalled();
}

TEST_F(WizardWindow, AFullRunThenTheUninstallerLeavesNothing)
{
    Start();
    ToFolderPage();
    const std::wstring T = Root.Path() + L"\\程序\\TarnelOSDocx\\";
    W.SetFolder(T.substr(0, T.size() - 1));
    ClickLater(W.Next);
    // The progress page while the run pauses on its registering step.
    ASSERT_TRUE(Until([&] { return TextOf(W.StepText) == L"安装进度 注册组件"; }));
    EXPECT_EQ(W.Page(), "progress");
    EXPECT_EQ(W.Buttons(), "---");
    Screenshot(W.Form, L"setup-3-progress");
    ASSERT_TRUE(Until([&] { return W.Page() == "closing"; })) << "page: " << W.Page();

    EXPECT_EQ(W.Buttons(), "--+");
    EXPECT_EQ(TextOf(W.Cancel), L"完成");
    EXPECT_EQ(TextOf(W.Done), L"安装完成");
    EXPECT_EQ(TextOf(W.Percent), L"100%");
    EXPECT_EQ(TextOf(W.Edit), T) << "the backslash is added to the edit box";
    EXPECT_EQ(TextsOf("Static"), (std::vector<std::string>{"20%", "40%", "60%", "80%", "100%",
                                                          "安装进度 注册组件", "100%"}));
    EXPECT_EQ(TextsOf("Button"), std::vector<std::string>{"完成"});
    ASSERT_FALSE(TextsOf("Edit").empty());
    EXPECT_EQ(TextsOf("Edit").back(), Utf8(T)) << "the run's trailing backslash";
    Screenshot(W.Form, L"setup-4-closing");
    ExpectInstalled(T);
    EXPECT_TRUE(RegisteredAs(T + L"Flash85.ocx"));

    ASSERT_TRUE(Click(W.Cancel));  // 完成
    ASSERT_TRUE(Setup->Ended());
    EXPECT_EQ(Setup->ExitCode(), 0u);

#ifdef REGISTERED_CLSID
    // The real payloads: the test program from the desktop shortcut drives the installed library
    // and control (no card here, so the library runs without one and still answers true, and the
    // status line says no card bridge is registered).
    {
        const LinkInfo Link = ReadLink(Desktop + L"\\TarnelOSD字幕演示.lnk");
        Program P(Link.Path, Link.WorkingDirectory);
        ASSERT_TRUE(P.Started());
        const HWND Form = WaitForTopWindow(P.Id(), L"TarnelVclWindow", L"TarnelOSD字幕控件测试");
        ASSERT_TRUE(Form);
        const HWND Status = ChildAt(Form, 12, 88, L"Static");
        const HWND Text = ChildAt(Form, 76, 12, L"Edit");
        const HWND Show = ChildWithText(Form, L"显示字幕", L"Button");
        ASSERT_TRUE(Status && Text && Show);
        EXPECT_TRUE(Until([&] { return TextOf(Status) == L"InitOSD: true　OpenFlashStream: true　卡桥：未注册"; }))
            << Utf8(TextOf(Status));
        SendMessageW(Text, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"安装后的字幕"));
        ASSERT_TRUE(Click(Show));
        EXPECT_TRUE(Until([&] { return TextOf(Status) == L"OSDTextout: true　卡桥：未注册"; }))
            << Utf8(TextOf(Status));
        PostMessageW(Form, WM_CLOSE, 0, 0);
        ASSERT_TRUE(P.Ended());
        EXPECT_EQ(P.ExitCode(), 0u);
    }
#endif

    // The uninstaller, from the menu shortcut's target, leaves nothing behind.
    Program U(ReadLink(Programs + L"\\Ovix软件\\御载TarnelOSD字幕演示.LNK").Path, T);
    ASSERT_TRUE(U.Started());
    const MessageBoxSeen Question = WaitForMessageBox(U.Id(), L"TarnelOSD字幕控件");
    ASSERT_TRUE(Question.Box);
    ASSERT_TRUE(Answer(Question, IDYES));
    const MessageBoxSeen Done = WaitForMessageBox(U.Id(), L"TarnelOSD字幕控件");
    ASSERT_TRUE(Done.Box);
    ASSERT_TRUE(Answer(Done, IDOK));
    ASSERT_TRUE(U.Ended());
    EXPECT_TRUE(Until([&] { return !IsFolder(T.substr(0, T.size() - 1)); }));
    ExpectNothingInstalled();
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, ControlClassKey));
}

TEST_F(WizardWindow, ALockedFileIsSkippedAndTheClosingPageShows)
{
    const std::wstring T = Root.Path() + L"\\locked\\";
    CreateDirectoryW(T.c_str(), nullptr);
    WriteBytes(T + L"OSD.dll", {'i', 'n', ' ', 'u', 's', 'e'});
    HANDLE Lock = CreateFileW((T + L"OSD.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(Lock, INVALID_HANDLE_VALUE);
    Start();
    ToFolderPage();
    InstallInto(T);
    CloseHandle(Lock);
    EXPECT_EQ(TextOf(W.Cancel), L"完成");
    EXPECT_EQ(ReadBytes(T + L"OSD.dll"), (std::vector<uint8_t>{'i', 'n', ' ', 'u', 's', 'e'}));
    EXPECT_EQ(TextsOf("Static"), (std::vector<std::string>{"20%", "40%", "60%", "80%", "100%",
                                                          "安装进度 注册组件", "100%"}));
    for (int Row : {0, 1, 3, 4})
        EXPECT_EQ(ReadBytes(T + PayloadTable.FileName[Row]), PayloadSource(Row));
}

TEST_F(WizardWindow, TheExitHotSpotDuringTheRunEndsTheProgramOnceTheRunIsDone)
{
    Start();
    ToFolderPage();
    const std::wstring T = Root.Path() + L"\\exit\\";
    W.SetFolder(T);
    ClickLater(W.Next);
    W.ClickExitHotSpot();  // handled while the run lets messages through
    ASSERT_TRUE(Setup->Ended());
    EXPECT_EQ(Setup->ExitCode(), 0u);
    // The run went on to its end: everything is there, the closing page was reached.
    ExpectInstalled(T);
    EXPECT_EQ(TextsOf("Button"), std::vector<std::string>{"完成"});
}

#ifdef PARTIAL_SETUP_PROGRAM
TEST_F(WizardWindow, AnErrorInTheRunLeavesTheProgressPageWithOnlyTheExitHotSpot)
{
    Start(PARTIAL_SETUP_PROGRAM);  // carries payloads 0 to 2 only
    ToFolderPage();
    const std::wstring T = Root.Path() + L"\\partial\\";
    W.SetFolder(T);
    ClickLater(W.Next);
    const MessageBoxSeen Box = WaitForMessageBox(Setup->Id(), L"TarnelOSD字幕控件");
    ASSERT_TRUE(Box.Box);
    EXPECT_EQ(Box.Text, L"Resource sFileName3 not found.") << "the framework's full stop after a letter";
    ASSERT_TRUE(Answer(Box, IDOK));
    ASSERT_TRUE(Until([&] { return !TopWindow(Setup->Id(), L"#32770", nullptr); }));
    EXPECT_EQ(W.Page(), "progress");
    EXPECT_EQ(W.Buttons(), "---");
    EXPECT_EQ(TextOf(W.Percent), L"60%");
    EXPECT_TRUE(IsFile(T + L"OSD.dll"));
    EXPECT_FALSE(IsFile(T + L"osdtest.exe"));
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey));
    W.ClickExitHotSpot();
    ASSERT_TRUE(Setup->Ended());
    EXPECT_EQ(Setup->ExitCode(), 0u);
}
#endif
