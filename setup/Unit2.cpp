#include "Unit2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "Publisher.h"
#include "ResourceStream.h"
#include "U_setupShell.h"
#include "WinUtils.h"

EInstallError::EInstallError(const std::wstring& Message) : Exception(WideToUtf8(Message)) {}

namespace {

bool FolderExists(const std::wstring& Path)
{
    const DWORD A = GetFileAttributesW(Path.c_str());
    return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsLetter(wchar_t C) { return (C >= L'A' && C <= L'Z') || (C >= L'a' && C <= L'z'); }

// Characters no file or folder name may hold.
bool BadNameChar(wchar_t C) { return C < 0x20 || std::wstring_view(L"<>:\"/|?*").find(C) != std::wstring_view::npos; }

// Length of the root ("C:\" or "\\server\share\"), 0 when Folder begins with neither.
size_t RootLength(const std::wstring& Folder)
{
    if (Folder.size() >= 3 && IsLetter(Folder[0]) && Folder[1] == L':' && Folder[2] == L'\\')
        return 3;
    if (Folder.size() < 2 || Folder[0] != L'\\' || Folder[1] != L'\\')
        return 0;
    const size_t ServerEnd = Folder.find(L'\\', 2);
    if (ServerEnd == std::wstring::npos || ServerEnd == 2)
        return 0;
    const size_t ShareEnd = Folder.find(L'\\', ServerEnd + 1);
    if (ShareEnd == std::wstring::npos || ShareEnd == ServerEnd + 1)
        return 0;
    for (size_t I = 2; I < ShareEnd; ++I)
        if (I != ServerEnd && BadNameChar(Folder[I]))
            return 0;
    return ShareEnd + 1;
}

// Longest name written into the folder: a payload's file name and the ".part" of its temporary file.
size_t LongestWrittenName()
{
    size_t N = 0;
    for (const wchar_t* Name : PayloadTable.FileName)
        N = std::max(N, std::wstring_view(Name).size());
    return N + 5;
}

// Writes the file through a temporary file beside it, so that a file that cannot be replaced
// (locked, read-only) or a write that fails half way leaves the old file as it was.
void WriteFileReplacing(const std::wstring& FileName, const void* Data, DWORD Size)
{
    const std::wstring Temp = FileName + L".part";
    HANDLE F = CreateFileW(Temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (F == INVALID_HANDLE_VALUE)
        RaiseLastOSError("Creating " + WideToUtf8(Temp));
    DWORD Written = 0;
    const bool Ok = WriteFile(F, Data, Size, &Written, nullptr) && Written == Size;
    const DWORD Error = GetLastError();
    CloseHandle(F);
    if (!Ok || !MoveFileExW(Temp.c_str(), FileName.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD Code = Ok ? GetLastError() : Error;
        DeleteFileW(Temp.c_str());
        SetLastError(Code);
        RaiseLastOSError("Writing " + WideToUtf8(FileName));
    }
}

// Starts a command line (searched as the system searches a program name) shown normally; the
// process handle, or nullptr when it cannot be started.
HANDLE StartCommand(const std::wstring& CommandLine)
{
    std::wstring Line = CommandLine;  // CreateProcessW may write into it
    STARTUPINFOW Startup = {};
    Startup.cb = sizeof Startup;
    Startup.dwFlags = STARTF_USESHOWWINDOW;
    Startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION Process = {};
    if (!CreateProcessW(nullptr, Line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup, &Process))
        return nullptr;
    CloseHandle(Process.hThread);
    return Process.hProcess;
}

// Waits until Handle is signalled (nullptr: never) or Ms pass, letting the window handle its
// messages meanwhile. True when the handle was signalled.
bool WaitWithMessages(TInstallView& View, HANDLE Handle, DWORD Ms)
{
    const DWORD Start = GetTickCount();
    for (;;) {
        const DWORD Spent = GetTickCount() - Start;
        if (Spent >= Ms)
            return false;
        const DWORD Count = Handle ? 1 : 0;
        const DWORD R = MsgWaitForMultipleObjects(Count, Handle ? &Handle : nullptr, FALSE, Ms - Spent, QS_ALLINPUT);
        if (Handle && R == WAIT_OBJECT_0)
            return true;
        if (R == WAIT_OBJECT_0 + Count)
            View.ProcessMessages();
        else if (R != WAIT_TIMEOUT)
            return false;  // the handle cannot be waited for
    }
}

}  // namespace

std::wstring WithTrailingBackslash(const std::wstring& Folder)
{
    if (Folder.empty() || Folder.back() != L'\\')
        return Folder + L'\\';
    return Folder;
}

std::wstring FolderRoot(const std::wstring& Folder) { return Folder.substr(0, RootLength(Folder)); }

void CheckInstallFolder(const std::wstring& Folder)
{
    const size_t Root = RootLength(Folder);
    if (Root == 0)
        throw EInstallError(L"安装目录“" + Folder +
                            L"”不是完整的路径，请输入以盘符（如 C:\\）或网络共享（如 \\\\服务器\\共享\\）开头的文件夹!");
    size_t Start = Root;
    while (Start < Folder.size()) {
        const size_t End = Folder.find(L'\\', Start);
        const std::wstring Level = Folder.substr(Start, End - Start);
        bool Bad = Level.empty() || Level == L"." || Level == L"..";
        for (wchar_t C : Level)
            Bad = Bad || BadNameChar(C);
        if (Bad)
            throw EInstallError(L"安装目录“" + Folder + L"”中的“" + Level + L"”不能用作文件夹名!");
        Start = End + 1;
    }
    if (Folder.size() + LongestWrittenName() >= MAX_PATH)
        throw EInstallError(L"安装目录“" + Folder + L"”太长，请选择较短的路径!");
}

void CreateFolderLevels(const std::wstring& Folder)
{
    std::wstring Level = FolderRoot(Folder);
    std::wstring Remainder = Folder.substr(Level.size());
    for (size_t Slash; (Slash = Remainder.find(L'\\')) != std::wstring::npos; Remainder.erase(0, Slash + 1)) {
        Level += Remainder.substr(0, Slash + 1);
        if (!FolderExists(Level) && !CreateDirectoryW(Level.c_str(), nullptr))
            throw EInstallError(L"创建" + Level + L"目录失败!");
    }
}

std::wstring PercentText(int Max, int N)
{
    if (Max + 1 <= 0)
        return L"100%";
    const double Value = std::nearbyint(100.0 / (Max + 1) * N);  // the default rounding: halves to even
    return std::to_wstring(static_cast<long long>(Value)) + L"%";
}

int PayloadKilobytes(HMODULE Module)
{
    uint64_t Bytes = 0;
    for (int I = 0; I < PayloadCount; ++I) {
        const std::wstring Name = PayloadResourcePrefix + std::to_wstring(I);
        if (HRSRC Found = FindResourceW(Module, Name.c_str(), PayloadResourceType))
            Bytes += SizeofResource(Module, Found);
    }
    return static_cast<int>((Bytes + 1023) / 1024);
}

void WriteUninstallEntry(const TInstallView& View, const std::wstring& ProductName, HMODULE Module)
{
    const std::wstring Key = UninstallKey;
    CreateRegistryKeyWithDefault(HKEY_LOCAL_MACHINE, Key, ProductName, RegText, TVariant(L""));
    const std::wstring Product = Key + ProductName + L"\\";
    WriteRegistryValue(HKEY_LOCAL_MACHINE, Product, L"DisplayIcon", RegText, TVariant(View.TestProgramPath));
    WriteRegistryValue(HKEY_LOCAL_MACHINE, Product, L"DisplayName", RegText, TVariant(ProductName));
    WriteRegistryValue(HKEY_LOCAL_MACHINE, Product, L"UninstallString", RegText, TVariant(View.UninstallerPath));
    WriteRegistryValue(HKEY_LOCAL_MACHINE, Product, L"URLInfoAbout", RegText, TVariant(PublisherWebAddress));
    WriteRegistryValue(HKEY_LOCAL_MACHINE, Product, L"Publisher", RegText, TVariant(Publisher));
    WriteRegistryValue(HKEY_LOCAL_MACHINE, Product, L"DisplayVersion", RegText, TVariant(ProductVersion));
    WriteRegistryValue(HKEY_LOCAL_MACHINE, Product, L"EstimatedSize", RegInteger,
                       TVariant(static_cast<int32_t>(PayloadKilobytes(Module))));
}

bool ExtractPayloadFiles(TInstallView& View, const std::wstring& Folder, HMODULE Module)
{
    int Done = 0;
    for (int I = 0; I < PayloadCount; ++I) {
        const std::wstring Name = PayloadResourcePrefix + std::to_wstring(I);
        TResourceStream Payload(Module, WideToUtf8(Name), PayloadResourceType);
        try {
            const std::wstring FileName = Folder + PayloadTable.FileName[I];
            const std::wstring Dir = ExtractFilePath(FileName);
            if (!FolderExists(Dir) && !CreateDirectoryW(Dir.c_str(), nullptr))
                throw EInstallError(L"创建" + Dir + L"目录失败!");
            WriteFileReplacing(FileName, Payload.Memory(), static_cast<DWORD>(Payload.Size()));
        } catch (...) {
            // A file that cannot be written is skipped; the run goes on.
        }
        ++Done;
        View.SetProgress(Done);
        View.SetPercentText(PercentText(View.ProgressMax(), Done));
        View.ProcessMessages();
    }
    return true;
}

bool RunPostInstallSteps(TInstallView& View, const std::wstring& Folder)
{
    View.ProcessMessages();
    for (int I = 0; I < PayloadCount; ++I) {
        if (!PayloadTable.Register[I])
            continue;
        const std::wstring File = Folder + PayloadTable.FileName[I];
        // The unregister command has to end before the register command starts, or it could undo
        // the registration.
        if (HANDLE Unregister = StartCommand(L"regsvr32 \"" + File + L"\" /u /s")) {
            WaitWithMessages(View, Unregister, UnregisterWaitMs);
            CloseHandle(Unregister);
        }
        if (HANDLE Register = StartCommand(L"regsvr32.exe \"" + File + L"\" /s"))
            CloseHandle(Register);
    }
    for (int I = 0; I < PayloadCount; ++I)
        if (PayloadTable.DesktopLink[I])
            DesktopShortcut(Folder + PayloadTable.FileName[I], L"",
                            std::wstring(L"\\") + PayloadTable.DesktopLinkName[I] + L".lnk", false);
    // Without a program-menu folder there is no group folder and no menu shortcut.
    if (!ProgramsFolderPath.empty())
        for (int I = 0; I < PayloadCount; ++I)
            if (PayloadTable.MenuLink[I])
                CreateShortcutInFolder(PayloadTable.MenuLinkName[I], Folder + PayloadTable.FileName[I], L"",
                                       ProgramsFolderPath + GroupFolder + L"\\");
    View.ProcessMessages();
    for (int I = 0; I < PayloadCount; ++I)
        if (PayloadTable.RunAfter[I])
            if (HANDLE Started =
                    StartCommand(Folder + PayloadTable.FileName[I] + L" " + PayloadTable.RunParameters[I]))
                CloseHandle(Started);
    return true;
}

void RunInstallation(TInstallView& View, HMODULE Module)
{
    // 1. One trailing "\"; the edit box gets it once the folder text is known to be usable.
    const std::wstring Text = View.FolderText();
    if (Text.empty())
        return;
    const std::wstring Folder = WithTrailingBackslash(Text);
    CheckInstallFolder(Folder);
    if (Folder != Text)
        View.SetFolderText(Folder);
    // 2. The folder's missing levels, from the top.
    CreateFolderLevels(Folder);
    // 3. The program-menu group folder.
    if (!ProgramsFolderPath.empty()) {
        const std::wstring Group = ProgramsFolderPath + GroupFolder;
        if (!FolderExists(Group) && !CreateDirectoryW(Group.c_str(), nullptr))
            throw EInstallError(L"创建" + Group + L" 目录失败!");
    }
    // 4. - 7. Progress page, paths, uninstall entry, files.
    View.ShowProgressPage();
    View.TestProgramPath = Folder + TestProgramName;
    View.UninstallerPath = Folder + UninstallerName;
    WriteUninstallEntry(View, ProductName, Module);
    if (!ExtractPayloadFiles(View, Folder, Module))
        return;
    // 8. A pause with the registering text, the window kept responsive.
    View.SetStepText(L"安装进度 注册组件");
    View.ProcessMessages();
    WaitWithMessages(View, nullptr, 1000);
    // 9. - 11.
    if (!RunPostInstallSteps(View, Folder))
        return;
    View.SetProgress(20);
    View.SetPercentText(L"100%");
    View.ProcessMessages();
    View.ShowClosingPage();
}
