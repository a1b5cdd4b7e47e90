/*
 * Provides hidden utility windows whose messages go to a std::function kept in the window's user
 * data. The window class is registered on first use and unregistered when the module's static
 * object is destroyed. AllocateHWnd stores a heap copy of the method. DeallocateHWnd takes it back
 * before destroying the window and deletes it afterwards, while ReleaseHWnd detaches the window
 * without deleting it.
 */
#include "Messages.h"

#include <memory>

#include "Forms.h"
#include "WinUtils.h"

namespace {

constexpr const wchar_t* UtilClassName = L"TarnelVclUtilWindow";

LRESULT CALLBACK UtilWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // Messages that arrive before the method is stored, such as those sent during CreateWindowExW,
    // find no user data and go to DefWindowProcW.
    auto* Method = reinterpret_cast<TWndMethod*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
    if (!Method)
        return DefWindowProcW(Wnd, Msg, WParam, LParam);
    TMessage Message{Msg, WParam, LParam, 0};
    // Exceptions are not let back into the system's dispatch: they go to Application, and whatever
    // Result was set is returned.
    try {
        (*Method)(Message);
    } catch (...) {
        if (Application)
            Application->HandleException(nullptr);
    }
    return Message.Result;
}

class TUtilClass {
public:
    void Register()
    {
        if (FRegistered)
            return;
        WNDCLASSEXW Class = {};
        Class.cbSize = sizeof Class;
        Class.lpfnWndProc = UtilWndProc;
        Class.hInstance = FrameworkInstance();
        Class.lpszClassName = UtilClassName;
        // A class of the same name that already exists counts as registered.
        if (!RegisterClassExW(&Class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            RaiseLastOSError("RegisterClassEx of the utility window class");
        FRegistered = true;
    }
    ~TUtilClass()
    {
        if (FRegistered)
            UnregisterClassW(UtilClassName, FrameworkInstance());
    }

private:
    bool FRegistered = false;
};
TUtilClass UtilClass;

}  // namespace

HWND AllocateHWnd(TWndMethod Method)
{
    UtilClass.Register();
    // A hidden top-level window (not message-only): it can own a popup menu too.
    HWND Wnd = CreateWindowExW(WS_EX_TOOLWINDOW, UtilClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               FrameworkInstance(), nullptr);
    if (!Wnd)
        RaiseLastOSError("CreateWindowEx of a utility window");
    auto Stored = std::make_unique<TWndMethod>(std::move(Method));
    SetWindowLongPtrW(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Stored.release()));
    return Wnd;
}

void DeallocateHWnd(HWND Wnd)
{
    if (!Wnd)
        return;
    // Clearing the user data before DestroyWindow sends the messages of destruction to
    // DefWindowProcW rather than to a method about to be deleted.
    auto* Method = reinterpret_cast<TWndMethod*>(SetWindowLongPtrW(Wnd, GWLP_USERDATA, 0));
    DestroyWindow(Wnd);
    delete Method;
}

bool ReleaseHWnd(HWND Wnd)
{
    // Only windows still running UtilWndProc qualify; with DefWindowProcW as their procedure, no
    // message reaches the stored method again.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(Wnd, GWLP_WNDPROC)) != UtilWndProc)
        return false;
    SetWindowLongPtrW(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcW));
    SetWindowLongPtrW(Wnd, GWLP_USERDATA, 0);  // the method's objects may be gone with the module
    return true;
}

void DefaultWindowProc(HWND Wnd, TMessage& Message)
{
    Message.Result = DefWindowProcW(Wnd, Message.Msg, Message.WParam, Message.LParam);
}
