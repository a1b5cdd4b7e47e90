// A window hook for the wizard tests: loaded into the program under test, it appends every text
// a window of that thread is given (WM_SETTEXT) to the file TEXTHOOK_LOG names, one line each:
// the window's class, a tab, the text (UTF-8). So a test sees every value a label took, however
// fast they followed each other.
#include <windows.h>

#include <string>

namespace {

HMODULE Self = nullptr;

void Append(HWND Wnd, const wchar_t* Text)
{
    wchar_t File[MAX_PATH];
    const DWORD N = GetEnvironmentVariableW(L"TEXTHOOK_LOG", File, MAX_PATH);
    if (!N || N >= MAX_PATH)
        return;
    wchar_t Class[64] = {};
    GetClassNameW(Wnd, Class, 64);
    const std::wstring Line = std::wstring(Class) + L"\t" + (Text ? Text : L"") + L"\n";
    const int Bytes = WideCharToMultiByte(CP_UTF8, 0, Line.c_str(), int(Line.size()), nullptr, 0, nullptr, nullptr);
    std::string Utf8(size_t(Bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Line.c_str(), int(Line.size()), Utf8.data(), Bytes, nullptr, nullptr);
    HANDLE F = CreateFileW(File, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (F == INVALID_HANDLE_VALUE)
        return;
    DWORD Put = 0;
    WriteFile(F, Utf8.data(), DWORD(Utf8.size()), &Put, nullptr);
    CloseHandle(F);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE Instance, DWORD Reason, LPVOID)
{
    if (Reason == DLL_PROCESS_ATTACH)
        Self = Instance;
    return TRUE;
}

extern "C" __declspec(dllexport) LRESULT CALLBACK TextHookProc(int Code, WPARAM WParam, LPARAM LParam)
{
    if (Code == HC_ACTION) {
        const auto* M = reinterpret_cast<const CWPSTRUCT*>(LParam);
        if (M->message == WM_SETTEXT && IsWindowUnicode(M->hwnd))
            Append(M->hwnd, reinterpret_cast<const wchar_t*>(M->lParam));
    }
    return CallNextHookEx(nullptr, Code, WParam, LParam);
}
