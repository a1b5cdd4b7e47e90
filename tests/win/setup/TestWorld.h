// Registry keys and redirected shell folders for the setup tests, each put back by its destructor
// (also when a test fails), and shortcut files read back; the rest comes from WinTest.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "WinTest.h"

namespace setuptest {

using namespace wintest;

// A file the test needs.
inline void WriteBytes(const std::wstring& Path, const std::vector<uint8_t>& Data)
{
    ASSERT_TRUE(WriteFileBytes(Path, Data)) << Utf8(Path);
}

// A registry key below HKEY_CURRENT_USER\Software\TarnelOSD-tests, deleted at the end.
class ScratchKey {
public:
    explicit ScratchKey(const std::wstring& Name) : FPath(L"Software\\TarnelOSD-tests\\" + Name)
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, FPath.c_str());
    }
    ~ScratchKey()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, FPath.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\TarnelOSD-tests");
    }
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;
    // Without a leading "\".
    const std::wstring& Path() const { return FPath; }

private:
    std::wstring FPath;
};

// Points one of the current user's shell folders ("Desktop", "Programs") somewhere else for the
// life of the object. Tests that redirect folders share the lock "shell-folders" in CTest.
class ShellFolderRedirect {
public:
    ShellFolderRedirect(const wchar_t* Name, const std::wstring& Folder) : FName(Name)
    {
        const wchar_t* Key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
        RegOpenKeyExW(HKEY_CURRENT_USER, Key, 0, KEY_ALL_ACCESS, &FKey);
        DWORD Type = 0, Size = sizeof FOld;
        FHadOld = RegQueryValueExW(FKey, Name, nullptr, &Type, reinterpret_cast<BYTE*>(FOld), &Size) == ERROR_SUCCESS;
        FOldType = Type, FOldSize = Size;
        RegSetValueExW(FKey, Name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(Folder.c_str()),
                       DWORD((Folder.size() + 1) * sizeof(wchar_t)));
    }
    ~ShellFolderRedirect()
    {
        if (FHadOld)
            RegSetValueExW(FKey, FName, 0, FOldType, reinterpret_cast<const BYTE*>(FOld), FOldSize);
        else
            RegDeleteValueW(FKey, FName);
        RegCloseKey(FKey);
    }
    ShellFolderRedirect(const ShellFolderRedirect&) = delete;
    ShellFolderRedirect& operator=(const ShellFolderRedirect&) = delete;

private:
    const wchar_t* FName;
    HKEY FKey = nullptr;
    bool FHadOld = false;
    DWORD FOldType = 0, FOldSize = 0;
    wchar_t FOld[1024] = {};
};

// What a shortcut file says, read back through the shell link object.
struct LinkInfo {
    bool Loaded = false;
    std::wstring Path, WorkingDirectory, Arguments;
};

inline LinkInfo ReadLink(const std::wstring& File)
{
    LinkInfo Info;
    IShellLinkW* Link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&Link))))
        return Info;
    IPersistFile* Persist = nullptr;
    if (SUCCEEDED(Link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&Persist)))) {
        if (SUCCEEDED(Persist->Load(File.c_str(), STGM_READ))) {
            wchar_t Buf[MAX_PATH * 2] = {};
            Info.Loaded = true;
            if (SUCCEEDED(Link->GetPath(Buf, MAX_PATH * 2, nullptr, SLGP_RAWPATH)))
                Info.Path = Buf;
            Buf[0] = 0;
            if (SUCCEEDED(Link->GetWorkingDirectory(Buf, MAX_PATH * 2)))
                Info.WorkingDirectory = Buf;
            Buf[0] = 0;
            if (SUCCEEDED(Link->GetArguments(Buf, MAX_PATH * 2)))
                Info.Arguments = Buf;
        }
        Persist->Release();
    }
    Link->Release();
    return Info;
}

inline bool SameText(const std::wstring& A, const std::wstring& B)
{
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, A.c_str(), -1, B.c_str(), -1) == CSTR_EQUAL;
}

}  // namespace setuptest
