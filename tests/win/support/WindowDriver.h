// Driving another program through its windows, as a user would: start it, find its windows,
// press buttons (BM_CLICK), read texts (WM_GETTEXT) and states. Every wait has a guard so that a
// program that does not answer fails the test instead of hanging it.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace wintest {

// A started program; ends it (if still running) and closes its handles when it goes.
class Program {
public:
    Program(const std::wstring& Path, const std::wstring& Folder)
    {
        std::wstring Line = L"\"" + Path + L"\"";
        STARTUPINFOW Startup = {};
        Startup.cb = sizeof Startup;
        if (!CreateProcessW(Path.c_str(), Line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            Folder.empty() ? nullptr : Folder.c_str(), &Startup, &Info))
            Info = {};
    }
    ~Program()
    {
        if (Info.hProcess) {
            if (WaitForSingleObject(Info.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(Info.hProcess, 99);
                WaitForSingleObject(Info.hProcess, 5000);
            }
            CloseHandle(Info.hProcess);
            CloseHandle(Info.hThread);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return Info.hProcess != nullptr; }
    DWORD Id() const { return Info.dwProcessId; }
    // Waits for the program to end; false when it is still running after the guard.
    bool Ended(DWORD GuardMs = 30000) const { return WaitForSingleObject(Info.hProcess, GuardMs) == WAIT_OBJECT_0; }
    DWORD ExitCode() const
    {
        DWORD Code = 0;
        GetExitCodeProcess(Info.hProcess, &Code);
        return Code;
    }
    bool Running() const { return WaitForSingleObject(Info.hProcess, 0) == WAIT_TIMEOUT; }

private:
    PROCESS_INFORMATION Info = {};
};

inline std::wstring ClassOf(HWND Wnd)
{
    wchar_t Name[64] = {};
    GetClassNameW(Wnd, Name, 64);
    return Name;
}

// The window's text through WM_GETTEXT; "<no answer>" when the program does not answer in time.
inline std::wstring TextOf(HWND Wnd)
{
    wchar_t Buffer[1024] = {};
    DWORD_PTR Got = 0;
    if (!SendMessageTimeoutW(Wnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(Buffer), SMTO_ABORTIFHUNG, 10000, &Got))
        return L"<no answer>";
    return std::wstring(Buffer, Got);
}

struct WindowSearch {
    DWORD Pid;
    const wchar_t* ClassName;
    const wchar_t* Title;
    HWND Found;
};

inline BOOL CALLBACK MatchWindow(HWND W, LPARAM P)
{
    auto* S = reinterpret_cast<WindowSearch*>(P);
    DWORD Pid = 0;
    GetWindowThreadProcessId(W, &Pid);
    if (Pid != S->Pid || !IsWindowVisible(W))
        return TRUE;
    if (S->ClassName && ClassOf(W) != S->ClassName)
        return TRUE;
    wchar_t Text[256] = {};
    GetWindowTextW(W, Text, 256);
    if (S->Title && std::wstring(Text) != S->Title)
        return TRUE;
    S->Found = W;
    return FALSE;
}

// A visible top-level window of the process with the class and title, or nullptr.
inline HWND TopWindow(DWORD ProcessId, const wchar_t* ClassName, const wchar_t* Title)
{
    WindowSearch S = {ProcessId, ClassName, Title, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&S));
    return S.Found;
}

inline HWND WaitForTopWindow(DWORD ProcessId, const wchar_t* ClassName, const wchar_t* Title, DWORD GuardMs = 20000)
{
    const DWORD Start = GetTickCount();
    for (;;) {
        if (HWND W = TopWindow(ProcessId, ClassName, Title))
            return W;
        if (GetTickCount() - Start > GuardMs)
            return nullptr;
        Sleep(50);
    }
}

// The direct child of Parent whose top left corner lies at (X, Y) of Parent's client area.
inline HWND ChildAt(HWND Parent, int X, int Y, const wchar_t* ClassName = nullptr)
{
    for (HWND C = GetWindow(Parent, GW_CHILD); C; C = GetWindow(C, GW_HWNDNEXT)) {
        RECT R;
        GetWindowRect(C, &R);
        MapWindowPoints(HWND_DESKTOP, Parent, reinterpret_cast<POINT*>(&R), 2);
        if (R.left == X && R.top == Y && (!ClassName || ClassOf(C) == ClassName))
            return C;
    }
    return nullptr;
}

// The direct child of Parent with this window text (and class), or nullptr.
inline HWND ChildWithText(HWND Parent, const std::wstring& Text, const wchar_t* ClassName = nullptr)
{
    for (HWND C = GetWindow(Parent, GW_CHILD); C; C = GetWindow(C, GW_HWNDNEXT))
        if ((!ClassName || ClassOf(C) == ClassName) && TextOf(C) == Text)
            return C;
    return nullptr;
}

// Presses a button and waits until the program has handled the press.
inline bool Click(HWND Button)
{
    DWORD_PTR Ignored = 0;
    return SendMessageTimeoutW(Button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 30000, &Ignored) != 0;
}

// Presses a button without waiting: for buttons whose handler runs long or opens a box.
inline void ClickLater(HWND Button) { PostMessageW(Button, BM_CLICK, 0, 0); }

// A message box of the process: its text and its buttons by id.
struct MessageBoxSeen {
    HWND Box = nullptr;
    std::wstring Text;
};

inline MessageBoxSeen WaitForMessageBox(DWORD ProcessId, const wchar_t* Title, DWORD GuardMs = 20000)
{
    MessageBoxSeen M;
    M.Box = WaitForTopWindow(ProcessId, L"#32770", Title, GuardMs);
    if (M.Box)
        M.Text = TextOf(GetDlgItem(M.Box, 0xFFFF));  // the box's text control
    return M;
}

// Presses the box's button and waits until the box is gone, so that the next box looked for is
// not this one.
inline bool Answer(const MessageBoxSeen& M, int ButtonId, DWORD GuardMs = 20000)
{
    HWND Button = GetDlgItem(M.Box, ButtonId);
    if (!Button || !Click(Button))
        return false;
    const DWORD Start = GetTickCount();
    while (IsWindow(M.Box) && IsWindowVisible(M.Box)) {
        if (GetTickCount() - Start > GuardMs)
            return false;
        Sleep(20);
    }
    return true;
}

}  // namespace wintest
