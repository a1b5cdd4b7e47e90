#include "WinUtils.h"

#include <cstdio>

namespace {

std::wstring ToWide(UINT CodePage, DWORD Flags, const std::string& Text, bool* Ok)
{
    if (Ok)
        *Ok = true;
    if (Text.empty())
        return {};
    const int N = MultiByteToWideChar(CodePage, Flags, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
    if (N <= 0) {
        if (Ok)
            *Ok = false;
        return {};
    }
    std::wstring Result(static_cast<size_t>(N), L'\0');
    MultiByteToWideChar(CodePage, Flags, Text.data(), static_cast<int>(Text.size()), Result.data(), N);
    return Result;
}

std::string FromWide(UINT CodePage, const std::wstring& Text)
{
    if (Text.empty())
        return {};
    const int N = WideCharToMultiByte(CodePage, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string Result(static_cast<size_t>(N > 0 ? N : 0), '\0');
    if (N > 0)
        WideCharToMultiByte(CodePage, 0, Text.data(), static_cast<int>(Text.size()), Result.data(), N, nullptr,
                            nullptr);
    return Result;
}

}  // namespace

std::string SysErrorMessage(DWORD Code)
{
    wchar_t* Buffer = nullptr;
    const DWORD N = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, Code, 0, reinterpret_cast<wchar_t*>(&Buffer), 0, nullptr);
    std::wstring Text = N && Buffer ? std::wstring(Buffer, N) : std::wstring();
    if (Buffer)
        LocalFree(Buffer);
    while (!Text.empty() && (Text.back() == L'\n' || Text.back() == L'\r' || Text.back() == L' '))
        Text.pop_back();
    if (Text.empty()) {
        char Hex[16];
        std::snprintf(Hex, sizeof Hex, "0x%08lX", static_cast<unsigned long>(Code));
        return std::string("system error ") + Hex;
    }
    return WideToUtf8(Text);
}

void RaiseLastOSError(const std::string& What)
{
    const DWORD Code = GetLastError();
    throw EOSError(What + " failed: " + SysErrorMessage(Code) + " (" + std::to_string(Code) + ")", Code);
}

std::wstring Utf8ToWide(const std::string& Text) { return ToWide(CP_UTF8, 0, Text, nullptr); }

std::string WideToUtf8(const std::wstring& Text) { return FromWide(CP_UTF8, Text); }

std::wstring AnsiToWide(const std::string& Text) { return ToWide(CP_ACP, 0, Text, nullptr); }

std::string WideToAnsi(const std::wstring& Text) { return FromWide(CP_ACP, Text); }

std::wstring MessageToWide(const std::string& Text)
{
    bool Ok = false;
    std::wstring Result = ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, Text, &Ok);
    return Ok ? Result : AnsiToWide(Text);
}

void TModuleWindowClass::Register()
{
    if (FRegistered)
        return;
    WNDCLASSEXW Class = {};
    Class.cbSize = sizeof Class;
    Class.style = FStyle;
    Class.lpfnWndProc = FProc;
    Class.hInstance = FrameworkInstance();
    Class.hCursor = FCursor ? LoadCursorW(nullptr, FCursor) : nullptr;
    Class.lpszClassName = FName;
    if (!RegisterClassExW(&Class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        RaiseLastOSError("RegisterClassEx of the window class " + WideToUtf8(FName));
    FRegistered = true;
}

TModuleWindowClass::~TModuleWindowClass()
{
    if (FRegistered)
        UnregisterClassW(FName, FrameworkInstance());
}

HINSTANCE FrameworkInstance()
{
    HMODULE Module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&FrameworkInstance), &Module);
    return Module;
}
