/*
 * Helpers shared by the Windows test programs. They turn the paths given on the command line into
 * Windows paths, make and remove scratch folders, read and write whole files, run programs with a
 * time limit, read registry values back and pump the calling thread's messages. Most helpers
 * report failure through an empty result or a sentinel value instead of throwing, so tests can
 * check the outcome directly.
 */
#include "WinTest.h"

#include <cstdio>

#include "WinText.h"

namespace wintest {

std::wstring WindowsPath(const std::string& Path)
{
    using DosName = wchar_t*(__cdecl*)(const char*);
    // The converter is looked up at run time and used only when kernel32 exports it, as it does
    // under Wine. Its result comes from the process heap, so it is freed with HeapFree after
    // copying.
    auto ToDos = reinterpret_cast<DosName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    // Only absolute Unix paths are converted; "C:\x" or a relative path goes through the ANSI
    // conversion unchanged.
    if (ToDos && !Path.empty() && Path[0] == '/') {
        if (wchar_t* Dos = ToDos(Path.c_str())) {
            std::wstring Result = Dos;
            HeapFree(GetProcessHeap(), 0, Dos);
            return Result;
        }
    }
    return wintext::AnsiToWide(Path);
}

std::string Utf8(const std::wstring& Text)
{
    return wintext::WideToUtf8(Text);
}

std::string Ansi(const std::wstring& Text)
{
    return wintext::WideToAnsi(Text);
}

bool FileArguments(int argc, char** argv, int Count, const char* Usage, std::vector<std::wstring>& Paths)
{
    Paths.clear();
    // Expects exactly the program name plus Count paths, after GoogleTest has removed its own
    // options.
    if (argc != Count + 1) {
        std::fprintf(stderr, "usage: %s %s [gtest options]\n", argv[0], Usage);
        return false;
    }
    for (int I = 1; I <= Count; ++I) {
        Paths.push_back(WindowsPath(argv[I]));
        if (GetFileAttributesW(Paths.back().c_str()) == INVALID_FILE_ATTRIBUTES) {
            std::fprintf(stderr, "%s: %s: no such file\n", argv[0], Utf8(Paths.back()).c_str());
            return false;
        }
    }
    return true;
}

std::wstring MakeTempDir(const std::wstring& Tag)
{
    wchar_t Base[MAX_PATH];
    // The result is the length without the terminator, or the size needed when MAX_PATH is too
    // small. Base ends in "\", so the name is appended directly.
    const DWORD N = GetTempPathW(MAX_PATH, Base);
    if (N == 0 || N >= MAX_PATH)
        return {};
    // The serial is shared by all calls and threads through InterlockedIncrement. A name left over
    // from an earlier process with the same id is skipped by trying the next number, while any
    // other error gives "".
    static LONG Serial = 0;
    for (;;) {
        const std::wstring Name = std::wstring(Base) + L"tarnel-" + Tag + L"-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(InterlockedIncrement(&Serial));
        if (CreateDirectoryW(Name.c_str(), nullptr))
            return Name;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return {};
    }
}

void RemoveTree(const std::wstring& Path)
{
    if (Path.empty())
        return;
    // Attributes are reset first so that read-only entries can be deleted. Subfolders are emptied
    // before Path is removed, because RemoveDirectoryW needs an empty folder. Failures are
    // ignored.
    for (const std::wstring& Name : FolderEntries(Path)) {
        const std::wstring P = Path + L"\\" + Name;
        SetFileAttributesW(P.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (IsFolder(P))
            RemoveTree(P);
        else
            DeleteFileW(P.c_str());
    }
    RemoveDirectoryW(Path.c_str());
}

bool IsFile(const std::wstring& Path)
{
    const DWORD A = GetFileAttributesW(Path.c_str());
    return A != INVALID_FILE_ATTRIBUTES && !(A & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const std::wstring& Path)
{
    const DWORD A = GetFileAttributesW(Path.c_str());
    return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::wstring> FolderEntries(const std::wstring& Folder)
{
    std::vector<std::wstring> Names;
    WIN32_FIND_DATAW Found;
    HANDLE Find = FindFirstFileW((Folder + L"\\*").c_str(), &Found);
    if (Find == INVALID_HANDLE_VALUE)
        return Names;
    do {
        const std::wstring Name = Found.cFileName;
        if (Name != L"." && Name != L"..")
            Names.push_back(Name);
    } while (FindNextFileW(Find, &Found));
    FindClose(Find);
    return Names;
}

bool ReadFileBytes(const std::wstring& Path, std::vector<uint8_t>& Bytes)
{
    Bytes.clear();
    // The share flags let another process keep the file open for writing or deleting while it is
    // read.
    HANDLE F = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (F == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER Size;
    // Files of 64 MiB or more are refused, which keeps the size within one DWORD read. An empty
    // file succeeds without calling ReadFile.
    bool Ok = GetFileSizeEx(F, &Size) && Size.QuadPart < (64 << 20);
    if (Ok) {
        Bytes.resize(size_t(Size.QuadPart));
        DWORD Got = 0;
        Ok = Bytes.empty() || (ReadFile(F, Bytes.data(), DWORD(Bytes.size()), &Got, nullptr) && Got == Bytes.size());
    }
    CloseHandle(F);
    if (!Ok)
        Bytes.clear();
    return Ok;
}

std::vector<uint8_t> ReadBytes(const std::wstring& Path)
{
    std::vector<uint8_t> Bytes;
    ReadFileBytes(Path, Bytes);
    return Bytes;
}

bool WriteFileBytes(const std::wstring& Path, const std::vector<uint8_t>& Bytes)
{
    HANDLE F = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (F == INVALID_HANDLE_VALUE)
        return false;
    DWORD Done = 0;
    const bool Ok = WriteFile(F, Bytes.data(), DWORD(Bytes.size()), &Done, nullptr) && Done == Bytes.size();
    CloseHandle(F);
    return Ok;
}

std::vector<std::string> FileLines(const std::wstring& Path)
{
    std::vector<std::string> Lines;
    std::string Line;
    // Lines are split on '\n' only, so a '\r' before it stays at the end of the line. For example,
    // "a\nb" gives "a" and "b<no end of line>".
    for (uint8_t B : ReadBytes(Path)) {
        if (B == '\n') {
            Lines.push_back(Line);
            Line.clear();
        } else {
            Line += char(B);
        }
    }
    if (!Line.empty())
        Lines.push_back(Line + "<no end of line>");
    return Lines;
}

int Run(const std::wstring& CommandLine, DWORD TimeoutMs)
{
    std::wstring Line = CommandLine;
    STARTUPINFOW Si = {};
    Si.cb = sizeof Si;
    PROCESS_INFORMATION Pi = {};
    // The command line is copied because CreateProcessW may write into its buffer; no handles are
    // inherited.
    if (!CreateProcessW(nullptr, Line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Si, &Pi))
        return -1;
    // Code stays DWORD(-2), returned as -2, when the wait times out or fails, and the process is
    // left running.
    DWORD Code = DWORD(-2);
    if (WaitForSingleObject(Pi.hProcess, TimeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(Pi.hProcess, &Code);
    CloseHandle(Pi.hThread);
    CloseHandle(Pi.hProcess);
    return int(Code);
}

int Regsvr32(const std::wstring& Options, const std::wstring& File)
{
    // File is quoted so that a path with spaces stays one argument.
    return Run(L"regsvr32.exe " + Options + L" \"" + File + L"\"");
}

RegTextValue ReadRegText(HKEY Root, const std::wstring& Key, const wchar_t* Name)
{
    RegTextValue V;
    HKEY K = nullptr;
    if (RegOpenKeyExW(Root, Key.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS)
        return V;
    wchar_t Buffer[2048] = {};
    // One wchar_t is held back so that a string stored without its terminator still ends in the
    // zeroed buffer. A longer value fails the query, leaving Found false.
    DWORD Size = sizeof Buffer - sizeof(wchar_t);
    V.Found = RegQueryValueExW(K, Name, nullptr, &V.Type, reinterpret_cast<BYTE*>(Buffer), &Size) == ERROR_SUCCESS;
    V.Text = Buffer;
    RegCloseKey(K);
    return V;
}

RegDwordValue ReadRegDword(HKEY Root, const std::wstring& Key, const wchar_t* Name)
{
    RegDwordValue V;
    HKEY K = nullptr;
    if (RegOpenKeyExW(Root, Key.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS)
        return V;
    DWORD Size = sizeof V.Value;
    // A value shorter than 4 bytes can succeed with a smaller Size, so the size check rejects it.
    V.Found = RegQueryValueExW(K, Name, nullptr, &V.Type, reinterpret_cast<BYTE*>(&V.Value), &Size) == ERROR_SUCCESS &&
              Size == sizeof V.Value;
    RegCloseKey(K);
    return V;
}

bool RegKeyExists(HKEY Root, const std::wstring& Key)
{
    HKEY K = nullptr;
    if (RegOpenKeyExW(Root, Key.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS)
        return false;
    RegCloseKey(K);
    return true;
}

DWORD RegValueCount(HKEY Root, const std::wstring& Key)
{
    HKEY K = nullptr;
    if (RegOpenKeyExW(Root, Key.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS)
        return DWORD(-1);
    DWORD Values = 0;
    // Only the value count is requested; if the call fails, Values stays 0.
    RegQueryInfoKeyW(K, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &Values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(K);
    return Values;
}

void DispatchWaiting()
{
    MSG M;
    // With no window given, this takes every queued message of the thread and returns as soon as
    // the queue is empty, without waiting.
    while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&M);
        DispatchMessageW(&M);
    }
}

namespace {

BOOL CALLBACK CountWindow(HWND, LPARAM Count)
{
    // The LPARAM carries the address of the caller's counter, and returning TRUE keeps the
    // enumeration going.
    ++*reinterpret_cast<int*>(Count);
    return TRUE;
}

}  // namespace

int ThreadWindowCount()
{
    int N = 0;
    // Counts only the calling thread's non-child windows.
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&N));
    return N;
}

}  // namespace wintest
