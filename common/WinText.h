// Text between Windows' UTF-16 and the byte encodings the code keeps: UTF-8, and the ANSI code
// page in which file names and the library's callers pass text (header only: <windows.h>).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace wintext {

// Text in CodePage to UTF-16; with Ok, whether it converted (MB_ERR_INVALID_CHARS in Flags makes
// invalid bytes fail instead of becoming U+FFFD).
inline std::wstring ToWide(UINT CodePage, std::string_view Text, DWORD Flags = 0, bool* Ok = nullptr)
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

// UTF-16 text in CodePage; with Lossless (not for UTF-8), whether every character has its own
// bytes there (no default character stood in for one).
inline std::string FromWide(UINT CodePage, std::wstring_view Text, bool* Lossless = nullptr)
{
    if (Lossless)
        *Lossless = true;
    if (Text.empty())
        return {};
    BOOL Lost = FALSE;
    const int N = WideCharToMultiByte(CodePage, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr,
                                      Lossless ? &Lost : nullptr);
    if (Lossless)
        *Lossless = N > 0 && !Lost;
    if (N <= 0)
        return {};
    std::string Result(static_cast<size_t>(N), '\0');
    WideCharToMultiByte(CodePage, 0, Text.data(), static_cast<int>(Text.size()), Result.data(), N, nullptr, nullptr);
    return Result;
}

inline std::wstring Utf8ToWide(std::string_view Text) { return ToWide(CP_UTF8, Text); }
inline std::string WideToUtf8(std::wstring_view Text) { return FromWide(CP_UTF8, Text); }
inline std::wstring AnsiToWide(std::string_view Text) { return ToWide(CP_ACP, Text); }
inline std::string WideToAnsi(std::wstring_view Text) { return FromWide(CP_ACP, Text); }

}  // namespace wintext
