// Windows helpers of the framework layer: string conversions, the operating system's error
// messages, and the module the framework code lives in.
#pragma once

#include <windows.h>

#include <string>

#include "SysUtils.h"
#include "WinText.h"

// A failed Windows call; the message names the call and gives the system's text.
class EOSError : public Exception {
public:
    EOSError(const std::string& Message, DWORD Code) : Exception(Message), ErrorCode(Code) {}
    DWORD ErrorCode;
};

// A failed COM call. The message names the call and gives the HRESULT in hex.
class EOleSysError : public Exception {
public:
    EOleSysError(const std::string& Message, HRESULT Code) : Exception(Message), ErrorCode(Code) {}
    HRESULT ErrorCode;
};

// "<What> failed: 0x80004005"
std::string OleErrorText(const std::string& What, HRESULT Code);
// Raise EOleSysError for a failed result; return a successful one.
HRESULT OleCheck(HRESULT Result, const std::string& What);

// Raise EOSError "<What> failed: <system text> (<code>)" for GetLastError().
[[noreturn]] void RaiseLastOSError(const std::string& What);
// The system's text for an error code, without the trailing line break.
std::string SysErrorMessage(DWORD Code);

// UTF-8 and the ANSI code page (CP_ACP) to and from UTF-16.
using wintext::AnsiToWide;
using wintext::Utf8ToWide;
using wintext::WideToAnsi;
using wintext::WideToUtf8;
// UTF-8 when the bytes are valid UTF-8, else the ANSI code page: exception messages carry
// either (our own texts are UTF-8; file names reach us in the ANSI code page).
std::wstring MessageToWide(const std::string& Text);

// The module (EXE or DLL) this code is linked into.
HINSTANCE FrameworkInstance();

// A window class of that module: registered on first use, and withdrawn when the module unloads
// (a DLL's classes outlive it otherwise). Name stays valid as long as the object.
class TModuleWindowClass {
public:
    constexpr TModuleWindowClass(const wchar_t* Name, WNDPROC Proc, UINT Style = 0, LPCWSTR Cursor = nullptr)
        : FName(Name), FProc(Proc), FStyle(Style), FCursor(Cursor)
    {
    }
    ~TModuleWindowClass();
    TModuleWindowClass(const TModuleWindowClass&) = delete;
    TModuleWindowClass& operator=(const TModuleWindowClass&) = delete;

    // Registers the class unless it is; raises EOSError when it cannot.
    void Register();
    const wchar_t* Name() const { return FName; }

private:
    const wchar_t* FName;
    WNDPROC FProc;
    UINT FStyle;
    LPCWSTR FCursor;  // a system cursor (IDC_xxx), or none
    bool FRegistered = false;
};
