/*
 * Test window for OSD.dll. When the form is created, it loads the library from the program's
 * folder, binds its six exports into FOsd, and calls InitOSD and then OpenFlashStream. The status
 * line shows each call's result, followed by whether the card bridge is registered. The buttons
 * pass the edit text, or a chosen file path, in the ANSI code page to OSDTextout or OpenFlash.
 * FLibrary stays non-null only when all six exports were bound, and the destructor calls CloseOSD
 * only in that case.
 */
#include "OsdTestForm.h"

#include <commdlg.h>

#include <vector>

#include "RmBridge.h"
#include "WinUtils.h"

namespace {

// The folder this program was started from, with a trailing backslash.
std::wstring ProgramFolder()
{
    // Starts at MAX_PATH and doubles while the name is cut off. A return equal to the buffer size
    // means truncation, so 260 grows to 520.
    std::vector<wchar_t> Name(MAX_PATH);
    for (;;) {
        const DWORD N = GetModuleFileNameW(nullptr, Name.data(), static_cast<DWORD>(Name.size()));
        // On failure the folder is empty, so OSD.dll is then loaded by its bare name.
        if (N == 0)
            return L"";
        if (N < Name.size())
            break;
        Name.resize(Name.size() * 2);
    }
    std::wstring Path(Name.data());
    const size_t Slash = Path.find_last_of(L"\\/");
    return Slash == std::wstring::npos ? L"" : Path.substr(0, Slash + 1);
}

template <class F>
bool Bind(HMODULE Module, F& Function, const char* Name)
{
    // GetProcAddress gives null for a missing export, which makes the result false.
    Function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(Module, Name)));
    return Function != nullptr;
}

}  // namespace

bool CardBridgeRegistered()
{
    // 40 characters hold the 38-character braced GUID plus its terminator.
    wchar_t Id[40] = {};
    if (!StringFromGUID2(CLSID_RmBridge, Id, 40))
        return false;
    HKEY Key = nullptr;
    const std::wstring Name = std::wstring(L"CLSID\\") + Id + L"\\InprocServer32";
    // Only the key's existence is checked: it is opened read-only and closed at once.
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, Name.c_str(), 0, KEY_READ, &Key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(Key);
    return true;
}

std::wstring CallResult(const wchar_t* Name, uint8_t Result)
{
    // Any nonzero byte reads as true.
    return std::wstring(Name) + L": " + (Result ? L"true" : L"false");
}

std::string PathToAnsi(const std::wstring& Path)
{
    bool Lossless = false;
    std::string Ansi = wintext::FromWide(CP_ACP, Path, &Lossless);
    if (Lossless)
        return Ansi;
    std::vector<wchar_t> Short(Path.size() + MAX_PATH);
    const DWORD S = GetShortPathNameW(Path.c_str(), Short.data(), static_cast<DWORD>(Short.size()));
    // S is the length without the terminator when the short path fits. A result of 0, or one too
    // large, falls back to the lossy conversion.
    if (S > 0 && S < Short.size())
        return WideToAnsi(std::wstring(Short.data(), S));
    return WideToAnsi(Path);
}

TOsdTestForm::TOsdTestForm(TComponent* AOwner) : TForm(AOwner)
{
    SetCaption(L"TarnelOSD字幕控件测试");
    SetBorderStyle(bsSingle);
    SetPosition(poScreenCenter);
    SetClientWidth(460);
    SetClientHeight(118);

    FPrompt = new TLabel(this);
    FPrompt->SetParent(this);
    FPrompt->SetBounds(12, 16, 60, 18);
    FPrompt->SetCaption(L"字幕文字：");

    FText = new TEdit(this);
    FText->SetParent(this);
    FText->SetBounds(76, 12, 372, 24);
    FText->SetText(L"ovix工作室硬解控件");

    FShow = new TButton(this);
    FShow->SetParent(this);
    FShow->SetBounds(76, 46, 110, 28);
    FShow->SetCaption(L"显示字幕");
    FShow->OnClick = Handler(this, &TOsdTestForm::ShowClick);

    FOpen = new TButton(this);
    FOpen->SetParent(this);
    FOpen->SetBounds(196, 46, 110, 28);
    FOpen->SetCaption(L"打开影片…");
    FOpen->OnClick = Handler(this, &TOsdTestForm::OpenClick);

    FStatus = new TLabel(this);
    FStatus->SetParent(this);
    FStatus->SetBounds(12, 88, 436, 18);

    // The library is loaded in FormCreate, not in this constructor.
    OnCreate = Handler(this, &TOsdTestForm::FormCreate);
}

// CloseOSD when the window goes. Here rather than in OnDestroy, which the form raises after
// this class's part is gone.
TOsdTestForm::~TOsdTestForm()
{
    // FLibrary is null after a failed load or bind, so CloseOSD is called only through bound
    // exports.
    if (!FLibrary)
        return;
    FOsd.CloseOSD();
    FreeLibrary(FLibrary);
}

void TOsdTestForm::SetStatus(const std::wstring& Text)
{
    FStatus->SetCaption(Text + L"　" + (FBridgeRegistered ? L"卡桥：已注册" : L"卡桥：未注册"));
}

void TOsdTestForm::FormCreate(TObject*)
{
    FBridgeRegistered = CardBridgeRegistered();
    const std::wstring Path = ProgramFolder() + L"OSD.dll";
    FLibrary = LoadLibraryW(Path.c_str());
    if (!FLibrary) {
        // Module-not-found gets its own message; any other error is shown by its code.
        const DWORD Error = GetLastError();
        SetStatus((Error == ERROR_MOD_NOT_FOUND ? L"找不到 OSD.dll：" : L"无法加载 OSD.dll（错误 " +
                                                                           std::to_wstring(Error) + L"）：") +
                  Path);
        FShow->SetEnabled(false);
        FOpen->SetEnabled(false);
        return;
    }
    // Binding stops at the first missing export. The library is then freed, even though FOsd may
    // be partly filled.
    if (!Bind(FLibrary, FOsd.CloseOSD, "CloseOSD") || !Bind(FLibrary, FOsd.OSDTextout, "OSDTextout") ||
        !Bind(FLibrary, FOsd.OSDOFF, "OSDOFF") || !Bind(FLibrary, FOsd.OpenFlash, "OpenFlash") ||
        !Bind(FLibrary, FOsd.InitOSD, "InitOSD") || !Bind(FLibrary, FOsd.OpenFlashStream, "OpenFlashStream")) {
        SetStatus(L"OSD.dll 缺少导出函数：" + Path);
        FreeLibrary(FLibrary);
        FLibrary = nullptr;
        FShow->SetEnabled(false);
        FOpen->SetEnabled(false);
        return;
    }
    const uint8_t Init = FOsd.InitOSD();
    // InitOSD's result is recorded, but OpenFlashStream is called either way.
    FInitialized = Init != 0;
    const uint8_t Stream = FOsd.OpenFlashStream();
    SetStatus(CallResult(L"InitOSD", Init) + L"　" + CallResult(L"OpenFlashStream", Stream));
}

void TOsdTestForm::ShowClick(TObject*)
{
    const std::string Text = WideToAnsi(FText->Text());
    SetStatus(CallResult(L"OSDTextout", FOsd.OSDTextout(Text.c_str())));
}

void TOsdTestForm::OpenClick(TObject*)
{
    // 32768 characters allow long paths in the dialog.
    std::vector<wchar_t> File(32768, L'\0');
    OPENFILENAMEW Ofn = {};
    Ofn.lStructSize = sizeof Ofn;
    Ofn.hwndOwner = Handle();
    Ofn.lpstrFilter = L"Flash 影片 (*.swf)\0*.swf\0所有文件 (*.*)\0*.*\0";
    Ofn.lpstrFile = File.data();
    Ofn.nMaxFile = static_cast<DWORD>(File.size());
    Ofn.lpstrTitle = L"打开影片";
    Ofn.lpstrDefExt = L"swf";
    Ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (!GetOpenFileNameW(&Ofn)) {
        const DWORD Error = CommDlgExtendedError();
        // A cancelled dialog reports error 0 and leaves the status line unchanged.
        if (Error)
            SetStatus(L"文件对话框出错（" + std::to_wstring(Error) + L"）");
        return;
    }
    // The path is converted so that OSD.dll receives ANSI text, falling back to the short form as
    // described for PathToAnsi.
    const std::string Path = PathToAnsi(File.data());
    SetStatus(CallResult(L"OpenFlash", FOsd.OpenFlash(Path.c_str())));
}
