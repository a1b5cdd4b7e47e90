// Scratch folders, registry keys and redirected shell folders for the setup tests; each is put
// back by its destructor, also when a test fails.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace setuptest {

inline std::string Narrow(const std::wstring& W)
{
    if (W.empty())
        return std::string();
    const int N = WideCharToMultiByte(CP_UTF8, 0, W.data(), int(W.size()), nullptr, 0, nullptr, nullptr);
    std::string S(size_t(N), '\0');
    WideCharToMultiByte(CP_UTF8, 0, W.data(), int(W.size()), S.data(), N, nullptr, nullptr);
    return S;
}

inline bool IsFolder(const std::wstring& Path)
{
    const DWORD A = GetFileAttributesW(Path.c_str());
    return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY);
}

inline bool IsFile(const std::wstring& Path)
{
    const DWORD A = GetFileAttributesW(Path.c_str());
    return A != INVALID_FILE_ATTRIBUTES && !(A & FILE_ATTRIBUTE_DIRECTORY);
}

inline std::vector<uint8_t> ReadBytes(const std::wstring& Path)
{
    std::vector<uint8_t> Data;
    HANDLE F = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (F == INVALID_HANDLE_VALUE)
        return Data;
    Data.resize(GetFileSize(F, nullptr));
    DWORD Got = 0;
    if (!Data.empty())
        ReadFile(F, Data.data(), DWORD(Data.size()), &Got, nullptr);
    Data.resize(Got);
    CloseHandle(F);
    return Data;
}

inline void WriteBytes(const std::wstring& Path, const std::vector<uint8_t>& Data)
{
    HANDLE F = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(F, INVALID_HANDLE_VALUE) << Narrow(Path);
    DWORD Put = 0;
    WriteFile(F, Data.data(), DWORD(Data.size()), &Put, nullptr);
    CloseHandle(F);
}

// Names of the entries of a folder, without "." and "..".
inline std::vector<std::wstring> FolderEntries(const std::wstring& Folder)
{
    std::vector<std::wstring> Names;
    WIN32_FIND_DATAW D;
    HANDLE H = FindFirstFileW((Folder + L"\\*").c_str(), &D);
    if (H == INVALID_HANDLE_VALUE)
        return Names;
    do {
        const std::wstring N = D.cFileName;
        if (N != L"." && N != L"..")
            Names.push_back(N);
    } while (FindNextFileW(H, &D));
    FindClose(H);
    return Names;
}

inline void RemoveTree(const std::wstring& Path)
{
    for (const auto& N : FolderEntries(Path)) {
        const std::wstring P = Path + L"\\" + N;
        SetFileAttributesW(P.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (IsFolder(P))
            RemoveTree(P);
        else
            DeleteFileW(P.c_str());
    }
    RemoveDirectoryW(Path.c_str());
}

// A fresh folder under the temporary folder, removed with everything in it. Path() has no
// trailing "\".
class TempFolder {
public:
    explicit TempFolder(const std::wstring& Tag = L"t")
    {
        wchar_t Base[MAX_PATH];
        GetTempPathW(MAX_PATH, Base);
        static unsigned Serial = 0;
        FPath = std::wstring(Base) + L"tarnel-" + Tag + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(++Serial);
        RemoveTree(FPath);
        CreateDirectoryW(FPath.c_str(), nullptr);
    }
    ~TempFolder() { RemoveTree(FPath); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& Path() const { return FPath; }

private:
    std::wstring FPath;
};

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

// A string value read with the W function; nullopt-like "found" flag.
struct TextValue {
    bool Found = false;
    DWORD Type = 0;
    std::wstring Text;
};

inline TextValue ReadText(HKEY Root, const std::wstring& Key, const wchar_t* Name)
{
    TextValue V;
    HKEY K = nullptr;
    if (RegOpenKeyExW(Root, Key.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS)
        return V;
    wchar_t Buf[2048] = {};
    DWORD Size = sizeof Buf - sizeof(wchar_t);
    V.Found = RegQueryValueExW(K, Name, nullptr, &V.Type, reinterpret_cast<BYTE*>(Buf), &Size) == ERROR_SUCCESS;
    V.Text = Buf;
    RegCloseKey(K);
    return V;
}

inline bool RegKeyExists(HKEY Root, const std::wstring& Key)
{
    HKEY K = nullptr;
    if (RegOpenKeyExW(Root, Key.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS)
        return false;
    RegCloseKey(K);
    return true;
}

inline DWORD RegValueCount(HKEY Root, const std::wstring& Key)
{
    HKEY K = nullptr;
    if (RegOpenKeyExW(Root, Key.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS)
        return DWORD(-1);
    DWORD Values = 0;
    RegQueryInfoKeyW(K, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &Values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(K);
    return Values;
}

// A path of the build tree (a Unix path) as Wine's Z: drive shows it.
inline std::wstring WinPath(const char* UnixPath)
{
    std::wstring P = L"Z:";
    for (const char* C = UnixPath; *C; ++C)
        P += *C == '/' ? L'\\' : wchar_t(static_cast<unsigned char>(*C));
    return P;
}

inline bool SameText(const std::wstring& A, const std::wstring& B)
{
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, A.c_str(), -1, B.c_str(), -1) == CSTR_EQUAL;
}

// COM for the test thread, as the setup program has it.
class ComApartment {
public:
    ComApartment() { CoInitialize(nullptr); }
    ~ComApartment() { CoUninitialize(); }
};

}  // namespace setuptest
