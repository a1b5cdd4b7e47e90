/*
 * Reports Windows failures as exceptions and names the module that holds this code.
 * SysErrorMessage and OleErrorText build the message texts that RaiseLastOSError and OleCheck
 * throw. TModuleWindowClass registers a window class of that module once, and its destructor
 * unregisters the class only if that registration succeeded.
 */
#include "WinUtils.h"

#include <cstdio>


std::string SysErrorMessage(DWORD Code)
{
    wchar_t* Buffer = nullptr;
    const DWORD N = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, Code, 0, reinterpret_cast<wchar_t*>(&Buffer), 0, nullptr);
    // The trailing line break and spaces are trimmed below; no text leads to "system error
    // 0x00000005" for code 5.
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

std::string OleErrorText(const std::string& What, HRESULT Code)
{
    char Hex[16];
    std::snprintf(Hex, sizeof Hex, "0x%08lX", static_cast<unsigned long>(Code));
    return What + " failed: " + Hex;
}

HRESULT OleCheck(HRESULT Result, const std::string& What)
{
    // Only failure codes raise; success codes, including non-zero ones, are returned to the
    // caller.
    if (FAILED(Result))
        throw EOleSysError(OleErrorText(What, Result), Result);
    return Result;
}

void RaiseLastOSError(const std::string& What)
{
    // Read first, so nothing done while building the message can overwrite the code.
    const DWORD Code = GetLastError();
    throw EOSError(What + " failed: " + SysErrorMessage(Code) + " (" + std::to_string(Code) + ")", Code);
}

std::wstring MessageToWide(const std::string& Text)
{
    bool Ok = false;
    // MB_ERR_INVALID_CHARS makes bytes that are not valid UTF-8 fail, and the ANSI code page is
    // then used for the whole text.
    std::wstring Result = wintext::ToWide(CP_UTF8, Text, MB_ERR_INVALID_CHARS, &Ok);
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
    // A class that already exists under this name counts as registered.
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
    // The address of this function lies inside the module that holds it; UNCHANGED_REFCOUNT means
    // no FreeLibrary is needed. On failure Module stays null.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&FrameworkInstance), &Module);
    return Module;
}
