// uninst.exe: removes what the setup program installed, from the folder it lies in.
//
// After the user confirms: unregisters the COM components (each command awaited), deletes the
// payload files, the desktop shortcut, the program-menu shortcuts and their group folder, and the
// uninstall key; tells the user what could not be removed. A program cannot delete its own file
// while it runs, so a copy of it in the temporary folder waits for this process to end, deletes
// uninst.exe and the installation folder if that is then empty, and goes away itself when it
// ends (its file is opened delete-on-close for it).
//
//   uninst.exe                               the uninstaller
//   uninst.exe /finish PROCESS FOLDER        the copy's part: PROCESS is an inherited handle
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cwchar>
#include <string>
#include <vector>

#include "Product.h"
#include "Registry.h"
#include "U_setupShell.h"

namespace {

constexpr DWORD CommandWaitMs = 60000;

bool FileExists(const std::wstring& Path)
{
    const DWORD A = GetFileAttributesW(Path.c_str());
    return A != INVALID_FILE_ATTRIBUTES && !(A & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& Path)
{
    const DWORD A = GetFileAttributesW(Path.c_str());
    return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring ModulePath()
{
    std::wstring Path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD N = GetModuleFileNameW(nullptr, Path.data(), DWORD(Path.size()));
        if (N < Path.size()) {
            Path.resize(N);
            return Path;
        }
        Path.resize(Path.size() * 2);
    }
}

std::wstring TempFolder()
{
    wchar_t Buffer[MAX_PATH + 1] = {};
    const DWORD N = GetTempPathW(MAX_PATH + 1, Buffer);
    return N && N <= MAX_PATH ? std::wstring(Buffer, N) : std::wstring();
}

// Runs a command line hidden and waits for it; false when it cannot be started or does not end.
bool RunAndWait(const std::wstring& CommandLine)
{
    std::wstring Line = CommandLine;
    STARTUPINFOW Startup = {};
    Startup.cb = sizeof Startup;
    PROCESS_INFORMATION Process = {};
    if (!CreateProcessW(nullptr, Line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &Startup,
                        &Process))
        return false;
    CloseHandle(Process.hThread);
    const bool Ended = WaitForSingleObject(Process.hProcess, CommandWaitMs) == WAIT_OBJECT_0;
    CloseHandle(Process.hProcess);
    return Ended;
}

// Deletes a file that is there; false when it stays.
bool Remove(const std::wstring& Path)
{
    if (!FileExists(Path))
        return true;
    SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(Path.c_str()) || !FileExists(Path);
}

// Starts the copy that removes uninst.exe and the folder once this process has ended.
void StartFinisher(const std::wstring& Self, const std::wstring& Folder)
{
    const std::wstring Temp = TempFolder();
    const std::wstring Copy = Temp + L"tarnel-uninst-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    if (Temp.empty() || !CopyFileW(Self.c_str(), Copy.c_str(), FALSE))
        return;
    SECURITY_ATTRIBUTES Inherit = {sizeof Inherit, nullptr, TRUE};
    // Held by the copy while it runs; the file goes when the last handle closes.
    HANDLE CopyFile = CreateFileW(Copy.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, &Inherit, OPEN_EXISTING,
                                  FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    HANDLE Me = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &Me, SYNCHRONIZE, TRUE, 0);
    // The folder without its trailing "\", which would escape the closing quote.
    std::wstring Line = L"\"" + Copy + L"\" /finish " + std::to_wstring(reinterpret_cast<UINT_PTR>(Me)) + L" \"" +
                        Folder.substr(0, Folder.size() - 1) + L"\"";
    STARTUPINFOW Startup = {};
    Startup.cb = sizeof Startup;
    PROCESS_INFORMATION Process = {};
    if (CreateProcessW(Copy.c_str(), Line.data(), nullptr, nullptr, TRUE, 0, nullptr, Temp.c_str(), &Startup,
                       &Process)) {
        CloseHandle(Process.hThread);
        CloseHandle(Process.hProcess);
    } else {
        MoveFileExW(Copy.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
    if (CopyFile != INVALID_HANDLE_VALUE)
        CloseHandle(CopyFile);
    else
        MoveFileExW(Copy.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    if (Me)
        CloseHandle(Me);
}

// The copy's part: wait for the uninstaller to end, then remove its file and the folder.
int Finish(HANDLE Uninstaller, const std::wstring& Folder)
{
    // Nothing is touched unless the handle is a process that has ended.
    const bool Ended = WaitForSingleObject(Uninstaller, CommandWaitMs) == WAIT_OBJECT_0;
    CloseHandle(Uninstaller);
    if (!Ended)
        return 1;
    const std::wstring Self = Folder + UninstallerName;
    for (int Try = 0; Try < 50 && !Remove(Self); ++Try)
        Sleep(100);
    RemoveDirectoryW(Folder.c_str());  // only when nothing else is left in it
    return 0;
}

int Uninstall()
{
    const std::wstring Self = ModulePath();
    const std::wstring Folder = ExtractFilePath(Self);
    // Out of the installation folder, so that it can be removed.
    const std::wstring Temp = TempFolder();
    if (!Temp.empty())
        SetCurrentDirectoryW(Temp.c_str());

    const std::wstring Question = std::wstring(L"确实要从您的计算机中删除 ") + ProductName +
                                  L" 及其全部组件吗？\n\n安装目录：" + Folder;
    if (MessageBoxW(nullptr, Question.c_str(), ProductName, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return 1;

    std::vector<std::wstring> Left;
    for (int I = 0; I < PayloadCount; ++I) {
        const std::wstring File = Folder + PayloadTable.FileName[I];
        if (PayloadTable.Register[I] && FileExists(File))
            RunAndWait(L"regsvr32 \"" + File + L"\" /u /s");
    }
    for (int I = 0; I < PayloadCount; ++I) {
        const std::wstring File = Folder + PayloadTable.FileName[I];
        if (File != Self && !Remove(File))
            Left.push_back(File);
    }

    std::wstring Desktop;
    GetSpecialFolderPath(FolderDesktopDirectory, Desktop);
    std::wstring Programs;
    GetSpecialFolderPath(FolderPrograms, Programs);
    for (int I = 0; I < PayloadCount; ++I) {
        if (PayloadTable.DesktopLink[I] && !Desktop.empty()) {
            const std::wstring Link = Desktop + L"\\" + PayloadTable.DesktopLinkName[I] + L".lnk";
            if (!Remove(Link))
                Left.push_back(Link);
        }
        if (PayloadTable.MenuLink[I] && !Programs.empty()) {
            const std::wstring Link = Programs + GroupFolder + L"\\" + PayloadTable.MenuLinkName[I] + L".LNK";
            if (!Remove(Link))
                Left.push_back(Link);
        }
    }
    if (!Programs.empty()) {
        const std::wstring Group = Programs + GroupFolder;
        if (FolderExists(Group) && !RemoveDirectoryW(Group.c_str()))
            Left.push_back(Group);
    }

    TRegistry Reg(KEY_ALL_ACCESS);
    Reg.SetRootKey(HKEY_LOCAL_MACHINE);
    const std::wstring Key = std::wstring(UninstallKey) + ProductName;
    if (Reg.KeyExists(Key) && !Reg.DeleteKey(Key))
        Left.push_back(L"HKEY_LOCAL_MACHINE" + Key);

    std::wstring Report = std::wstring(ProductName) + L" 已从您的计算机中删除。";
    UINT Icon = MB_ICONINFORMATION;
    if (!Left.empty()) {
        Report = L"卸载已完成，但以下项目未能删除，请手动删除：\n";
        for (const auto& Item : Left)
            Report += L"\n" + Item;
        Icon = MB_ICONWARNING;
    }
    MessageBoxW(nullptr, Report.c_str(), ProductName, MB_OK | Icon);
    StartFinisher(Self, Folder);
    return Left.empty() ? 0 : 2;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    int Argc = 0;
    LPWSTR* Argv = CommandLineToArgvW(GetCommandLineW(), &Argc);
    if (Argv && Argc == 4 && lstrcmpW(Argv[1], L"/finish") == 0) {
        const HANDLE Uninstaller = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(std::wcstoull(Argv[2], nullptr, 10)));
        const std::wstring Folder = std::wstring(Argv[3]) + L"\\";
        LocalFree(Argv);
        return Finish(Uninstaller, Folder);
    }
    if (Argv)
        LocalFree(Argv);
    CoInitialize(nullptr);
    const int Result = Uninstall();
    CoUninitialize();
    return Result;
}
