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
    auto Bind = [this, &Error](auto& Fn, int Ordinal, const char* Name) {
        FARPROC P = GetProcAddress(Module, MAKEINTRESOURCEA(Ordinal));
        if (!P) {
            Error = "no export with ordinal " + std::to_string(Ordinal) + " (" + Name + ")";
            return false;
        }
        Fn = reinterpret_cast<std::remove_reference_t<decltype(Fn)>>(reinterpret_cast<void*>(P));
        return true;
    };
    return Bind(CloseOSD, 1, "CloseOSD") && Bind(OSDTextout, 2, "OSDTextout") && Bind(OSDOFF, 3, "OSDOFF") &&
           Bind(OpenFlash, 4, "OpenFlash") && Bind(InitOSD, 5, "InitOSD") && Bind(OpenFlashStream, 6, "OpenFlashStream");
}

bool IsEngineTick(const MSG& Msg)
{
    if (Msg.message != WM_TIMER || !Msg.hwnd)
        return false;
    wchar_t Class[64] = {};
    GetClassNameW(Msg.hwnd, Class, 64);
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
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
    }
    return Seen;
}

namespace {
BOOL CALLBACK CountTimerWindow(HWND Wnd, LPARAM Count)
{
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
    ClearCardEnv();
    Card.Reset();
}

void LibraryTest::TearDown()
{
    while (Osd.CloseOSD && (Osd.CloseOSD() & 0xFF))
        ;
    Osd.OSDOFF(0);
    ClearCardEnv();
}

}  // namespace osdtest
