// For the setup tests' helper DLLs, which report into a file the test names in the environment.
#pragma once

#include <windows.h>

#include <string>

// Appends Line and "\n" in one write (so that a reader never sees half a line) to the file that
// the environment variable Variable names; nothing when it is not set.
inline void AppendLine(const wchar_t* Variable, const std::string& Line)
{
    wchar_t File[MAX_PATH];
    const DWORD N = GetEnvironmentVariableW(Variable, File, MAX_PATH);
    if (!N || N >= MAX_PATH)
        return;
    HANDLE F = CreateFileW(File, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (F == INVALID_HANDLE_VALUE)
        return;
    const std::string Text = Line + "\n";
    DWORD Put = 0;
    WriteFile(F, Text.data(), DWORD(Text.size()), &Put, nullptr);
    CloseHandle(F);
}
