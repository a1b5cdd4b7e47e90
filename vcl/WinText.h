// Text between the framework's UTF-8 strings (exception messages, sources) and the UTF-16 of the
// W functions. Windows only.
#pragma once

#include <string>
#include <string_view>

#include <windows.h>

inline std::wstring Utf8ToWide(std::string_view Text)
{
    if (Text.empty())
        return std::wstring();
    const int N = MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
    std::wstring Out(static_cast<size_t>(N), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Out.data(), N);
    return Out;
}

inline std::string WideToUtf8(std::wstring_view Text)
{
    if (Text.empty())
        return std::string();
    const int N = WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr, nullptr);
    std::string Out(static_cast<size_t>(N), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Out.data(), N, nullptr, nullptr);
    return Out;
}

// The system's message for a Win32 error code or an HRESULT, without the trailing line break.
inline std::string SysErrorMessage(DWORD Code)
{
    wchar_t* Buffer = nullptr;
    const DWORD N = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, Code, 0, reinterpret_cast<wchar_t*>(&Buffer), 0, nullptr);
    std::wstring Text(Buffer ? Buffer : L"", N);
    if (Buffer)
        LocalFree(Buffer);
    while (!Text.empty() && (Text.back() == L'\n' || Text.back() == L'\r' || Text.back() == L' ' || Text.back() == L'.'))
        Text.pop_back();
    if (Text.empty()) {
        char Hex[32];
        wsprintfA(Hex, "error 0x%08lX", static_cast<unsigned long>(Code));
        return Hex;
    }
    return WideToUtf8(Text);
}
