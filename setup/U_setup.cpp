/*
 * Builds the setup wizard's window in code and switches its pages. The constructor places every
 * component on a full-size background picture and stacks four page panels at one spot, with only
 * the licence page visible. FormCreate, reached through OnCreate, sizes the client area, lines the
 * other pages up on the licence page, fills in the product-specific captions and seeds the folder
 * box. Next and Back find the current page by asking which panel is visible. Next on the folder
 * page passes the form, as TInstallView, to RunInstallation, which calls back into the view
 * methods at the end of this file to show progress and the closing page.
 */
#include "U_setup.h"

#include <shlobj.h>

#include "Publisher.h"
#include "ResourceStream.h"
#include "WinUtils.h"

namespace {

// The licence agreement, kept in the program as UTF-8 text, with the edit control's line breaks.
std::wstring LicenceText()
{
    // The stream only has to live until the text is copied out on the next line.
    TResourceStream Stream(GetModuleHandleW(nullptr), "LICENCE");
    const std::wstring Text =
        Utf8ToWide(std::string(reinterpret_cast<const char*>(Stream.Memory()), static_cast<size_t>(Stream.Size())));
    std::wstring Lines;
    // Normalises every line break to "\r\n", which the edit control needs. For example,
    // "a\r\nb\n\n" becomes "a\r\nb\r\n\r\n".
    for (wchar_t C : Text) {
        if (C == L'\r')
            continue;
        if (C == L'\n')
            Lines += L'\r';
        Lines += C;
    }
    // Drops the trailing breaks so no empty lines follow the text, turning "a\r\nb\r\n\r\n" into
    // "a\r\nb".
    while (!Lines.empty() && (Lines.back() == L'\n' || Lines.back() == L'\r'))
        Lines.pop_back();
    return Lines;
}

// The folder chooser opens at the deepest existing folder of the text typed so far; when there is
// none below a drive's root, it opens where the system opens it.
int CALLBACK BrowseCallback(HWND Window, UINT Message, LPARAM, LPARAM Data)
{
    if (Message != BFFM_INITIALIZED)
        return 0;
    // Data is the address of the typed text in Button4Click. That text lives until
    // SHBrowseForFolderW returns, because the call does not return while the dialog is open.
    std::wstring Folder = *reinterpret_cast<const std::wstring*>(Data);
    // The loop stops once three characters are left, so a bare "C:\" is never selected. For
    // example, "C:\Program Files\Foo\" with Foo missing is trimmed to "C:\Program Files\Foo", then
    // cut to "C:\Program Files", which exists and is selected.
    while (Folder.size() > 3) {
        while (Folder.size() > 3 && Folder.back() == L'\\')
            Folder.pop_back();
        const DWORD Attributes = GetFileAttributesW(Folder.c_str());
        if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            SendMessageW(Window, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(Folder.c_str()));
            break;
        }
        const std::wstring::size_type Cut = Folder.find_last_of(L'\\');
        // Text with no backslash at all, such as "abc", selects nothing.
        if (Cut == std::wstring::npos)
            break;
        Folder.resize(Cut);
    }
    return 0;
}

}  // namespace

template <class T>
T* TForm1::Place(const char* Name, TWinControl* Parent, int Left, int Top, int Width, int Height,
                 const std::wstring& Caption)
{
    // The form is the owner of every placed component.
    T* C = new T(this);
    C->SetName(Name);
    C->SetParent(Parent);
    C->SetBounds(Left, Top, Width, Height);
    // An empty caption leaves the component's own default caption in place.
    if (!Caption.empty())
        C->SetCaption(Caption);
    return C;
}

TForm1::TForm1(TComponent* AOwner) : TGraphicForm(AOwner)
{
    SetName("Form1");
    SetBorderStyle(bsNone);
    SetPosition(poScreenCenter);
    SetColor(clBtnFace);
    SetCaption(ProductName);
    Font().SetName(L"宋体");
    Font().SetHeight(-12);  // 9 points at 96 pixels per inch
    Font().SetCharset(DEFAULT_CHARSET);
    Font().SetColor(clWindowText);
    // FormCreate runs later, once the form is created, not inside this constructor.
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };

    Image1 = Place<TImage>("Image1", this, 0, 0, 800, 600);
    Image1->SetStretch(true);
    TResourceStream Background(GetModuleHandleW(nullptr), "BACKGROUND");
    // The picture is read from the stream here, before Background goes out of scope at the end of
    // the constructor.
    Image1->Picture().LoadFromStream(Background);

    Image2 = Place<TImage>("Image2", this, 672, 24, 97, 57);
    Image2->OnClick = [this](TObject* Sender) { Image2Click(Sender); };

    // The other three pages get the same bounds below, and FormCreate moves them onto this panel's
    // position again.
    GroupBox1 = Place<TGroupBox>("GroupBox1", this, 318, 342, 377, 104, L"许可协议");
    GroupBox1->SetColor(clWhite);

    Memo1 = Place<TBevelMemo>("Memo1", GroupBox1, 8, 34, 361, 41);
    Memo1->SetReadOnly(true);
    Memo1->SetScrollBars(ssVertical);
    Memo1->SetBorderStyle(ebsNone);
    Memo1->SetBevelKind(bkSoft);
    Memo1->SetText(LicenceText());

    Button1 = Place<TButton>("Button1", this, 528, 450, 75, 25, L"下一步");
    // Next stays disabled until the licence is accepted.
    Button1->SetEnabled(false);
    Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };

    RadioButton1 = Place<TRadioButton>("RadioButton1", GroupBox1, 120, 80, 57, 17, L"同意");
    // Both radio buttons share one handler, which enables Next only while RadioButton1 is checked.
    // Because RadioButton2 starts checked, the wizard opens declined.
    RadioButton1->OnClick = [this](TObject* Sender) { RadioButton2Click(Sender); };
    RadioButton2 = Place<TRadioButton>("RadioButton2", GroupBox1, 192, 80, 57, 17, L"不同意");
    RadioButton2->SetChecked(true);
    RadioButton2->OnClick = [this](TObject* Sender) { RadioButton2Click(Sender); };

    Button2 = Place<TButton>("Button2", this, 608, 450, 75, 25, L"取消");
    Button2->OnClick = [this](TObject* Sender) { Button2Click(Sender); };

    Button3 = Place<TButton>("Button3", this, 448, 450, 75, 25, L"上一步");
    // Back is disabled because the licence is the first page.
    Button3->SetEnabled(false);
    Button3->OnClick = [this](TObject* Sender) { Button3Click(Sender); };

    GroupBox2 = Place<TGroupBox>("GroupBox2", this, 318, 342, 377, 104, L"选择安装目录");
    GroupBox2->SetColor(clWhite);
    GroupBox2->SetVisible(false);

    Edit1 = Place<TEdit>("Edit1", GroupBox2, 18, 59, 281, 20);
    Button4 = Place<TButton>("Button4", GroupBox2, 303, 56, 57, 25, L"浏览");
    Button4->OnClick = [this](TObject* Sender) { Button4Click(Sender); };
    Label1 = Place<TLabel>("Label1", GroupBox2, 26, 18, 346, 13);
    Label2 = Place<TLabel>("Label2", GroupBox2, 18, 39, 346, 13,
                           L"单击下一步继续。如果您想选择其它文件夹，请单击\"浏览\"");
    Label3 = Place<TLabel>("Label3", GroupBox1, 8, 17, 346, 13,
                           L"请仔细阅读以下许可协议。在继续安装前必须同意这些协议条款。");
    Label4 = Place<TLabel>("Label4", GroupBox2, 75, 83, 223, 13, L"至少需要 31.2 MB 磁盘空间");
    Label4->SetAlignment(taRightJustify);

    GroupBox3 = Place<TGroupBox>("GroupBox3", this, 318, 342, 377, 104);
    GroupBox3->SetColor(clWhite);
    GroupBox3->SetVisible(false);
    Label5 = Place<TLabel>("Label5", GroupBox3, 26, 20, 346, 13, L"请稍后...");
    Label6 = Place<TLabel>("Label6", GroupBox3, 18, 39, 346, 13, L"安装进度 正在复制文件");
    Label7 = Place<TLabel>("Label7", GroupBox3, 75, 74, 223, 13, L"0%");
    Label7->SetAlignment(taCenter);
    ProgressBar1 = Place<TProgressBar>("ProgressBar1", GroupBox3, 19, 56, 342, 16);
    // The maximum is set in FormCreate.
    ProgressBar1->SetMin(0);

    GroupBox4 = Place<TGroupBox>("GroupBox4", this, 318, 342, 377, 104);
    GroupBox4->SetColor(clWhite);
    GroupBox4->SetVisible(false);
    Label8 = Place<TLabel>("Label8", GroupBox4, 24, 38, 346, 13, L"安装完成");

    GroupBox5 = Place<TGroupBox>("GroupBox5", this, 317, 479, 377, 55, Publisher);
    GroupBox5->SetColor(clWhite);
    GroupBox5->SetEnabled(false);
    GroupBox5->Font().SetColor(clInactiveCaption);
    Label9 = Place<TLabel>("Label9", GroupBox5, 21, 17, 348, 12, PublisherWebAndMail);
    Label9->SetColor(clWhite);
    Label9->Font().SetColor(clInactiveCaption);
    Label10 = Place<TLabel>("Label10", GroupBox5, 21, 33, 348, 12, PublisherPhoneAndPost);
    Label10->Font().SetColor(clInactiveCaption);
}

void TForm1::FormCreate(TObject*)
{
    // GetSpecialFolderPath leaves the path unchanged when the shell cannot resolve it. Clearing
    // first makes that case an empty string, and with it RunInstallation creates no group folder
    // and no menu shortcuts.
    ProgramsFolderPath.clear();
    GetSpecialFolderPath(FolderPrograms, ProgramsFolderPath);
    SetClientWidth(800);
    SetClientHeight(600);
    // Each page keeps its own size but takes the licence page's top-left corner.
    for (TGroupBox* Page : {GroupBox2, GroupBox3, GroupBox4})
        Page->SetBounds(GroupBox1->Left(), GroupBox1->Top(), Page->Width(), Page->Height());
    GroupBox4->SetCaption(std::wstring(ProductName) + L" 已安装到您的计算机");
    GroupBox3->SetCaption(std::wstring(L"正在安装 ") + ProductName + L" 到您的计算机");
    GroupBox2->SetCaption(L"选择安装目录");
    GroupBox1->SetCaption(L"许可协议");
    Label1->SetCaption(std::wstring(L"安装程序将安装 ") + ProductName + L" 到下列文件夹");
    // The installation's percentages are computed from this maximum. PercentText(4, 1) gives 100 /
    // 5 × 1 = 20%.
    ProgressBar1->SetMax(4);
    Edit1->SetText(DefaultInstallFolder);
}

void TForm1::RadioButton2Click(TObject*) { Button1->SetEnabled(RadioButton1->Checked()); }

void TForm1::Button1Click(TObject*)
{
    // On the licence page, Next can only be clicked once the licence has been accepted.
    if (GroupBox1->Visible()) {
        GroupBox1->Hide();
        GroupBox2->Show();
        Button3->SetEnabled(true);
    } else if (GroupBox2->Visible()) {
        // Empty text does nothing, so the folder page stays open.
        if (!Edit1->Text().empty())
            RunInstallation(*this);
    }
}

void TForm1::Button3Click(TObject*)
{
    // Back acts only from the folder page, which always returns to the licence page.
    if (!GroupBox2->Visible())
        return;
    GroupBox2->Hide();
    GroupBox3->Hide();
    GroupBox1->Show();
    Button3->SetEnabled(false);
    // Next is restored according to whether the licence is still accepted.
    Button1->SetEnabled(RadioButton1->Checked());
}

void TForm1::Button4Click(TObject*)
{
    const std::wstring Typed = Edit1->Text();
    BROWSEINFOW Info = {};
    Info.hwndOwner = Handle();
    Info.lpszTitle = L"请选择安装 TarnelOSD字幕控件 的文件夹";
    Info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    Info.lpfn = BrowseCallback;
    // The callback's Data, read by BrowseCallback as the starting folder.
    Info.lParam = reinterpret_cast<LPARAM>(&Typed);
    PIDLIST_ABSOLUTE Chosen = SHBrowseForFolderW(&Info);
    if (!Chosen)
        return;  // cancelled
    wchar_t Path[MAX_PATH] = {};
    const bool Found = SHGetPathFromIDListW(Chosen, Path);
    // The item list is freed whether or not a path was found.
    CoTaskMemFree(Chosen);
    // A choice with no file-system path leaves the text unchanged.
    if (Found && Path[0])
        Edit1->SetText(WithTrailingBackslash(Path));
}

void TForm1::Button2Click(TObject*) { Close(); }

void TForm1::Image2Click(TObject*) { Close(); }

// ---- The installation run's view ------------------------------------------------------

std::wstring TForm1::FolderText() { return Edit1->Text(); }

void TForm1::SetFolderText(const std::wstring& Text) { Edit1->SetText(Text); }

void TForm1::ShowProgressPage()
{
    GroupBox2->Hide();
    GroupBox3->Show();
    // All three buttons are disabled so the user cannot switch pages or close the window while the
    // installation runs inside the Next click.
    Button3->SetEnabled(false);
    Button1->SetEnabled(false);
    Button2->SetEnabled(false);
}

void TForm1::SetStepText(const std::wstring& Text) { Label6->SetCaption(Text); }

int TForm1::ProgressMax() { return ProgressBar1->Max(); }

void TForm1::SetProgress(int Position) { ProgressBar1->SetPosition(Position); }

void TForm1::SetPercentText(const std::wstring& Text) { Label7->SetCaption(Text); }

void TForm1::ShowClosingPage()
{
    GroupBox3->Hide();
    GroupBox4->Show();
    // Cancel becomes Finish and still closes the window.
    Button2->SetCaption(L"完成");
    Button2->SetEnabled(true);
}

// Lets the window repaint and respond while the installation runs inside a click handler.
void TForm1::ProcessMessages() { Application->ProcessMessages(); }
