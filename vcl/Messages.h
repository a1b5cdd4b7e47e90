// Window messages as the framework routes them: TMessage, the framework's own message numbers,
// and hidden utility windows for components that need one (the timer).
#pragma once

#include <windows.h>

#include <functional>

struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

// The framework's notifications between its controls (CM_) and the notifications a parent
// reflects back to the child control that sent them (CN_ = CN_BASE + the original message).
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;  // 0xB014
constexpr UINT CM_RELEASE = CM_BASE + 33;
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;
constexpr UINT CN_LAST = CN_BASE + 0x3FF;

inline bool IsFrameworkMessage(UINT Msg) { return Msg >= CM_BASE && Msg <= CN_LAST; }

// Coordinates of a mouse message, sign-extended from the two halves of LParam.
inline int MessageX(LPARAM LParam) { return static_cast<short>(LOWORD(static_cast<DWORD_PTR>(LParam))); }
inline int MessageY(LPARAM LParam) { return static_cast<short>(HIWORD(static_cast<DWORD_PTR>(LParam))); }

using TWndMethod = std::function<void(TMessage&)>;

// A hidden top-level window of the calling thread whose messages go to Method (which sets
// Result; DefWindowProc when it leaves Msg unhandled is its own choice via DefaultWindowProc).
// An exception leaving Method goes to Application->HandleException.
HWND AllocateHWnd(TWndMethod Method);
void DeallocateHWnd(HWND Wnd);
// If Wnd is one of this module's AllocateHWnd windows, hands it to DefWindowProc for good (its
// method is dropped without running) and returns true.
bool ReleaseHWnd(HWND Wnd);
// DefWindowProcW for a TMessage.
void DefaultWindowProc(HWND Wnd, TMessage& Message);
