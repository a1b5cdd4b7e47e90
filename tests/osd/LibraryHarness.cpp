/*
 * Implements the shared harness: Load binds OSD.dll's six exports by ordinal into the global Osd,
 * a set of Win32 helpers converts paths and strings and manages temporary files, and CardCalls and
 * CardFrames copy out what VirtualCard.dll recorded. The pumps dispatch one message at a time and
 * count the engine's ticks, which IsEngineTick recognises by window class and by Osd.Module, so
 * Osd must be loaded before any pump counts ticks. LibraryTest gives each test a reset card record
 * and cleared VIRTUALCARD_* variables, and TearDown closes any engine a test left open.
 */
#include "LibraryHarness.h"

#include <cstdio>
#include <cstring>

namespace osdtest {

OsdApi Osd;
VirtualCardApi Card;
std::wstring OsdPath, CardPath;

bool OsdApi::Load(const std::wstring& Path, std::string& Error)
{
    Module = LoadLibraryW(Path.c_str());
    if (!Module) {
        Error = "LoadLibrary failed with error " + std::to_string(GetLastError());
        return false;
    }
    // Looks the export up by ordinal alone and casts it, through void*, to the member's own
    // pointer type; on failure it puts the ordinal and the name in Error.
    auto Bind = [this, &Error](auto& Fn, int Ordinal, const char* Name) {
        FARPROC P = GetProcAddress(Module, MAKEINTRESOURCEA(Ordinal));
        if (!P) {
            Error = "no export with ordinal " + std::to_string(Ordinal) + " (" + Name + ")";
            return false;
        }
        Fn = reinterpret_cast<std::remove_reference_t<decltype(Fn)>>(reinterpret_cast<void*>(P));
        return true;
    };
    // The && chain stops at the first missing ordinal, so Error names that one and the members
    // after it stay null.
    return Bind(CloseOSD, 1, "CloseOSD") && Bind(OSDTextout, 2, "OSDTextout") && Bind(OSDOFF, 3, "OSDOFF") &&
           Bind(OpenFlash, 4, "OpenFlash") && Bind(InitOSD, 5, "InitOSD") && Bind(OpenFlashStream, 6, "OpenFlashStream");
}

std::wstring WindowsPath(const char* Path)
{
    using DosName = wchar_t*(__cdecl*)(const char*);
    auto ToDos = reinterpret_cast<DosName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    // wine_get_dos_file_name is exported only under Wine; there a Unix path such as /tmp/x.dll
    // becomes a DOS path, and the returned buffer is released with HeapFree on the process heap.
    if (ToDos && Path[0] == '/') {
        if (wchar_t* Dos = ToDos(Path)) {
            std::wstring Result = Dos;
            HeapFree(GetProcessHeap(), 0, Dos);
            return Result;
        }
    }
    // With length -1, N counts the terminating null: "ab" gives N = 3 and a 2-character string; N
    // is 0 on failure and 1 for empty input, both giving an empty result.
    const int N = MultiByteToWideChar(CP_ACP, 0, Path, -1, nullptr, 0);
    std::wstring Result(N > 0 ? N - 1 : 0, L'\0');
    if (N > 1)
        MultiByteToWideChar(CP_ACP, 0, Path, -1, Result.data(), N);
    return Result;
}

std::string Utf8(const std::wstring& Text)
{
    const int N = WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string Result(N > 0 ? N - 1 : 0, '\0');
    if (N > 1)
        WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), -1, Result.data(), N, nullptr, nullptr);
    return Result;
}

std::string Ansi(const std::wstring& Text)
{
    const int N = WideCharToMultiByte(CP_ACP, 0, Text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string Result(N > 0 ? N - 1 : 0, '\0');
    if (N > 1)
        WideCharToMultiByte(CP_ACP, 0, Text.c_str(), -1, Result.data(), N, nullptr, nullptr);
    return Result;
}

int Run(const std::wstring& CommandLine)
{
    // CreateProcessW may write into the command line, so it gets a writable copy.
    std::wstring Line = CommandLine;
    STARTUPINFOW Si = {};
    Si.cb = sizeof Si;
    PROCESS_INFORMATION Pi = {};
    if (!CreateProcessW(nullptr, Line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Si, &Pi))
        return -1;
    // Waits at most two minutes; a child still running then reports STILL_ACTIVE as its exit code.
    WaitForSingleObject(Pi.hProcess, 120000);
    DWORD Code = static_cast<DWORD>(-1);
    GetExitCodeProcess(Pi.hProcess, &Code);
    CloseHandle(Pi.hThread);
    CloseHandle(Pi.hProcess);
    return static_cast<int>(Code);
}

std::wstring TempDir()
{
    wchar_t Base[MAX_PATH];
    GetTempPathW(MAX_PATH, Base);
    static LONG Serial = 0;
    // Names are <temp>osdtest-<pid>-<serial>, and the serial rises on every call, so existing
    // folders are skipped; any error other than ERROR_ALREADY_EXISTS returns an empty string.
    for (;;) {
        wchar_t Name[MAX_PATH + 64];
        std::swprintf(Name, MAX_PATH + 64, L"%lsosdtest-%lu-%ld", Base, GetCurrentProcessId(),
                      InterlockedIncrement(&Serial));
        if (CreateDirectoryW(Name, nullptr))
            return Name;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return {};
    }
}

void RemoveTree(const std::wstring& Dir)
{
    if (Dir.empty())
        return;
    WIN32_FIND_DATAW Found;
    HANDLE Find = FindFirstFileW((Dir + L"\\*").c_str(), &Found);
    if (Find != INVALID_HANDLE_VALUE) {
        do {
            // Deletes only the files directly in Dir, and RemoveDirectoryW then removes the folder
            // only if it is empty.
            if (!(Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((Dir + L"\\" + Found.cFileName).c_str());
        } while (FindNextFileW(Find, &Found));
        FindClose(Find);
    }
    RemoveDirectoryW(Dir.c_str());
}

bool WriteFileBytes(const std::wstring& Path, const std::vector<uint8_t>& Bytes)
{
    HANDLE F = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (F == INVALID_HANDLE_VALUE)
        return false;
    DWORD Done = 0;
    // A short write counts as failure.
    const bool Ok = WriteFile(F, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Done, nullptr) &&
                    Done == Bytes.size();
    CloseHandle(F);
    return Ok;
}

bool ReadFileBytes(const std::wstring& Path, std::vector<uint8_t>& Bytes)
{
    Bytes.clear();
    HANDLE F = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (F == INVALID_HANDLE_VALUE)
        return false;
    const DWORD Size = GetFileSize(F, nullptr);
    // Files of 64 MiB or more are refused; an empty file succeeds with an empty vector.
    bool Ok = Size != INVALID_FILE_SIZE && Size < (64u << 20);
    if (Ok) {
        Bytes.resize(Size);
        DWORD Got = 0;
        Ok = Size == 0 || (ReadFile(F, Bytes.data(), Size, &Got, nullptr) && Got == Size);
    }
    CloseHandle(F);
    return Ok;
}

void ClearCardEnv()
{
    for (const char* Name : {"VIRTUALCARD_DIR", "VIRTUALCARD_MODE", "VIRTUALCARD_PROP446", "VIRTUALCARD_PROP422"})
        SetEnvironmentVariableA(Name, nullptr);
}

std::vector<std::string> CardCalls(LONG From)
{
    std::vector<std::string> Lines;
    const LONG N = Card.CallCount();
    for (LONG I = From; I < N; ++I) {
        // The first call with no buffer returns the line's length; the second passes Len + 1 to
        // leave room for the terminating null.
        const LONG Len = Card.Call(I, nullptr, 0);
        std::string Text(Len > 0 ? Len : 0, '\0');
        Card.Call(I, Text.data(), Len + 1);
        Lines.push_back(Text);
    }
    return Lines;
}

std::vector<CardFrame> CardFrames(LONG From)
{
    std::vector<CardFrame> Frames;
    const LONG N = Card.FrameCount();
    for (LONG I = From; I < N; ++I) {
        CardFrame F;
        Card.Frame(I, &F.Info, nullptr, 0);
        // The first call only fills Info; a frame whose bytes were not kept gets an empty vector
        // and a second call with size 0.
        F.Bytes.resize(F.Info.Kept ? F.Info.ByteCount : 0);
        Card.Frame(I, nullptr, F.Bytes.data(), static_cast<ULONG>(F.Bytes.size()));
        Frames.push_back(std::move(F));
    }
    return Frames;
}

LONG FrameCount() { return Card.FrameCount(); }

bool IsEngineTick(const MSG& Msg)
{
    if (Msg.message != WM_TIMER || !Msg.hwnd)
        return false;
    wchar_t Class[64] = {};
    GetClassNameW(Msg.hwnd, Class, 64);
    // The window must also belong to OSD.dll's module, so a window of the same class from another
    // module is not counted.
    return std::wcscmp(Class, L"TarnelVclUtilWindow") == 0 &&
           reinterpret_cast<HMODULE>(GetWindowLongPtrW(Msg.hwnd, GWLP_HINSTANCE)) == Osd.Module;
}

namespace {

// Dispatch one waiting message, if any; true when it was an engine tick.
bool DispatchOne(bool& Dispatched)
{
    MSG Msg;
    Dispatched = PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE);
    if (!Dispatched)
        return false;
    // The message is classified before it is dispatched.
    const bool Tick = IsEngineTick(Msg);
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
    return Tick;
}

}  // namespace

int Pump(DWORD Ms)
{
    int Ticks = 0;
    const DWORD Start = GetTickCount();
    // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap; with the queue
    // empty the thread sleeps until input arrives or the remaining time ends, instead of spinning.
    while (GetTickCount() - Start < Ms) {
        bool Dispatched = false;
        Ticks += DispatchOne(Dispatched);
        if (!Dispatched) {
            const DWORD Spent = GetTickCount() - Start;
            if (Spent < Ms)
                MsgWaitForMultipleObjects(0, nullptr, FALSE, Ms - Spent, QS_ALLINPUT);
        }
    }
    return Ticks;
}

int PumpTicks(int Ticks, DWORD TimeoutMs, void (*AfterTick)(void*), void* Context)
{
    int Seen = 0;
    const DWORD Start = GetTickCount();
    while (Seen < Ticks && GetTickCount() - Start < TimeoutMs) {
        bool Dispatched = false;
        if (DispatchOne(Dispatched)) {
            ++Seen;
            if (AfterTick)
                AfterTick(Context);
        } else if (!Dispatched) {
            // Other messages are dispatched but not counted; waits are in 50 ms slices, and on
            // timeout fewer than Ticks are returned.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
    }
    return Seen;
}

namespace {
BOOL CALLBACK CountTimerWindow(HWND Wnd, LPARAM Count)
{
    // A synthetic WM_TIMER lets the window reuse IsEngineTick's class and module test; the count
    // travels through LPARAM, and TRUE keeps the enumeration going.
    MSG M = {};
    M.hwnd = Wnd;
    M.message = WM_TIMER;
    if (IsEngineTick(M))
        ++*reinterpret_cast<int*>(Count);
    return TRUE;
}
}  // namespace

int EngineTimerWindows()
{
    int N = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountTimerWindow, reinterpret_cast<LPARAM>(&N));
    return N;
}

void LibraryTest::SetUp()
{
    // Resets the card so that frame and call counts start at zero in each test.
    ClearCardEnv();
    Card.Reset();
}

void LibraryTest::TearDown()
{
    // Only the low byte is defined, so CloseOSD is called until that byte is 0, closing every
    // engine left open; the null check covers an Osd that never bound.
    while (Osd.CloseOSD && (Osd.CloseOSD() & 0xFF))
        ;
    // OSDOFF(0) lifts the switch, so the next test's OSDTextout is not refused.
    Osd.OSDOFF(0);
    ClearCardEnv();
}

}  // namespace osdtest
