// A window hook for the wizard tests: loaded into the program under test, it appends every text
// a window of that thread is given (WM_SETTEXT) to the file TEXTHOOK_LOG names, one line each:
// the window's class, a tab, the text (UTF-8). So a test sees every value a label took, however
// fast they followed each other.
#include <windows.h>

#include <string>

#include "AppendLine.h"
#include "WinText.h"

namespace {

void Append(HWND Wnd, const wchar_t* Text)
{
    wchar_t Class[64] = {};
    GetClassNameW(Wnd, Class, 64);
    const std::wstring Line = std::wstring(Class) + L"\t" + (Text ? Text : L"");
    AppendLine(L"TEXTHOOK_LOG", wintext::WideToUtf8(Line));
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK TextHookProc(int Code, WPARAM WParam, LPARAM LParam)
{
    if (Code == HC_ACTION) {
        const auto* M = reinterpret_cast<const CWPSTRUCT*>(LParam);
        if (M->message == WM_SETTEXT && IsWindowUnicode(M->hwnd))
            Append(M->hwnd, reinterpret_cast<const wchar_t*>(M->lParam));
    }
    return CallNextHookEx(nullptr, Code, WParam, LParam);
}
