// Registry entries of an in-process COM server, for the DLLs' DllRegisterServer and
// DllUnregisterServer (header only: <windows.h>, nothing to link beyond advapi32).
#pragma once

#include <windows.h>

#include <string>

namespace com {

// The full path of Module's file, or "" when it cannot be had.
inline std::wstring ModulePath(HMODULE Module)
{
    std::wstring Path(32768, L'\0');
    const DWORD N = GetModuleFileNameW(Module, Path.data(), DWORD(Path.size()));
    Path.resize(N < Path.size() ? N : 0);
    return Path;
}

// Sets the REG_SZ value Name (nullptr: the key's default value) of Root\Key, creating the key.
inline LONG SetString(HKEY Root, const std::wstring& Key, const wchar_t* Name, const std::wstring& Value)
{
    HKEY K = nullptr;
    LONG R = RegCreateKeyExW(Root, Key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &K,
                             nullptr);
    if (R != ERROR_SUCCESS)
        return R;
    R = RegSetValueExW(K, Name, 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()),
                       DWORD((Value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(K);
    return R;
}

// Reads the REG_SZ or REG_EXPAND_SZ value Name of Root\Key (unexpanded) into Text.
inline LONG GetString(HKEY Root, const std::wstring& Key, const wchar_t* Name, std::wstring& Text)
{
    Text.clear();
    DWORD Size = 0;
    LONG R = RegGetValueW(Root, Key.c_str(), Name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr,
                          nullptr, &Size);
    if (R != ERROR_SUCCESS)
        return R;
    std::wstring Buffer(Size / sizeof(wchar_t) + 1, L'\0');
    Size = DWORD(Buffer.size() * sizeof(wchar_t));
    R = RegGetValueW(Root, Key.c_str(), Name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr,
                     Buffer.data(), &Size);
    if (R == ERROR_SUCCESS)
        Text.assign(Buffer.c_str());
    return R;
}

inline bool KeyExists(HKEY Root, const std::wstring& Key)
{
    HKEY K = nullptr;
    if (RegOpenKeyExW(Root, Key.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS)
        return false;
    RegCloseKey(K);
    return true;
}

// True when A and B name the same file: full paths, compared without regard to case.
inline bool SameFile(const std::wstring& A, const std::wstring& B)
{
    auto Full = [](const std::wstring& Path) {
        std::wstring Result(32768, L'\0');
        const DWORD N = GetFullPathNameW(Path.c_str(), DWORD(Result.size()), Result.data(), nullptr);
        if (N == 0 || N >= Result.size())
            return Path;
        Result.resize(N);
        return Result;
    };
    return CompareStringOrdinal(Full(A).c_str(), -1, Full(B).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Whose file HKEY_CLASSES_ROOT\ClassKey\InprocServer32 names, so that unregistering removes only
// the registration of the module itself.
enum class Server {
    None,        // no such key or value, or an empty one: no file
    Unreadable,  // a value that is not a string, or cannot be read
    This,        // Module's file
    Other,       // another file
};

inline Server RegisteredServer(const std::wstring& ClassKey, HMODULE Module)
{
    std::wstring Registered;
    const LONG R = GetString(HKEY_CLASSES_ROOT, ClassKey + L"\\InprocServer32", nullptr, Registered);
    if (R == ERROR_FILE_NOT_FOUND || (R == ERROR_SUCCESS && Registered.empty()))
        return Server::None;
    if (R != ERROR_SUCCESS)
        return Server::Unreadable;
    return SameFile(Registered, ModulePath(Module)) ? Server::This : Server::Other;
}

}  // namespace com
