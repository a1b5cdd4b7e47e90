/*
 * Resolves shell special folders to file-system paths, saves shell link objects as shortcut files
 * and writes typed registry values. TComRef holds each COM interface and releases it on every
 * exit, including when OleCheck raises partway through. Both registry writers open their key with
 * full access, creating it if missing, and share one switch that maps a type code to a TRegistry
 * write. ProgramsFolderPath is defined here and shared with the wizard and the installation run.
 */
#include "U_setupShell.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "Registry.h"
#include "WinUtils.h"

std::wstring ProgramsFolderPath;

namespace {

// Releases a COM interface when it goes out of scope.
template <class I> class TComRef {
public:
    TComRef() = default;
    ~TComRef()
    {
        if (P)
            P->Release();
    }
    // Copying is deleted so that one pointer is never released twice.
    TComRef(const TComRef&) = delete;
    TComRef& operator=(const TComRef&) = delete;
    I* operator->() const { return P; }
    I* Get() const { return P; }
    // Each TComRef here is filled once through Out, while it is still empty.
    void** Out() { return reinterpret_cast<void**>(&P); }

private:
    I* P = nullptr;
};

// The shell link object with path, arguments and working folder set.
void NewShellLink(TComRef<IShellLinkW>& Link, const std::wstring& Target, const std::wstring& Arguments)
{
    // OleCheck raises on failure, so the calls below always have a link object.
    OleCheck(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, Link.Out()),
             "CoCreateInstance of the shell link object");
    Link->SetPath(Target.c_str());
    Link->SetArguments(Arguments.c_str());
    // For example, a Target of "D:\App\x.exe" gives a working folder of "D:\App\".
    Link->SetWorkingDirectory(ExtractFilePath(Target).c_str());
}

}  // namespace

std::wstring ExtractFilePath(const std::wstring& Path)
{
    // For example, "C:foo" gives "C:", and "file.txt" gives "".
    const size_t At = Path.find_last_of(L"\\:");
    return At == std::wstring::npos ? std::wstring() : Path.substr(0, At + 1);
}

void GetSpecialFolderPath(int FolderNumber, std::wstring& Path, HWND Owner)
{
    LPITEMIDLIST List = nullptr;
    // On failure, Path keeps its previous value.
    if (FAILED(SHGetSpecialFolderLocation(Owner, FolderNumber, &List)) || !List)
        return;
    wchar_t Buffer[MAX_PATH] = {};
    if (SHGetPathFromIDListW(List, Buffer))
        Path = Buffer;
    // The item list came from the shell's allocator, so it is freed through that allocator.
    IMalloc* Malloc = nullptr;
    if (SUCCEEDED(SHGetMalloc(&Malloc)) && Malloc) {
        Malloc->Free(List);
        Malloc->Release();
    }
}

bool CreateShortcutInFolder(const std::wstring& Name, const std::wstring& Target, const std::wstring& Arguments,
                            const std::wstring& Folder)
{
    TComRef<IShellLinkW> Link;
    NewShellLink(Link, Target, Arguments);
    TComRef<IPersistFile> File;
    OleCheck(Link->QueryInterface(IID_IPersistFile, File.Out()), "IShellLink.QueryInterface(IPersistFile)");
    // For example, a Folder of "...\Group\" and a Name of "App" give "...\Group\App.LNK".
    const std::wstring FileName = Folder + Name + L".LNK";
    return SUCCEEDED(File->Save(FileName.c_str(), FALSE));
}

void DesktopShortcut(const std::wstring& Target, const std::wstring& Arguments, const std::wstring& LinkName,
                     bool Delete)
{
    TComRef<IShellLinkW> Link;
    NewShellLink(Link, Target, Arguments);
    TComRef<IPersistFile> File;
    OleCheck(Link->QueryInterface(IID_IPersistFile, File.Out()), "IShellLink.QueryInterface(IPersistFile)");
    std::wstring Desktop;
    GetSpecialFolderPath(FolderDesktopDirectory, Desktop);
    if (Desktop.empty())
        return;
    const std::wstring FileName = Desktop + LinkName;
    if (Delete)
        DeleteFileW(FileName.c_str());
    else
        File->Save(FileName.c_str(), FALSE);
}

namespace {

void WriteTypedValue(TRegistry& Reg, const std::wstring& Name, uint8_t TypeCode, const TVariant& Value)
{
    switch (TypeCode) {
    case RegBoolean: Reg.WriteBool(Name, Value.AsBoolean()); break;
    case RegText: Reg.WriteString(Name, Value.AsString()); break;
    case RegInteger: Reg.WriteInteger(Name, Value.AsInteger()); break;
    case RegFloat: Reg.WriteFloat(Name, Value.AsDouble()); break;
    case RegCurrency: Reg.WriteCurrency(Name, Value.AsCurrencyScaled()); break;
    case RegDate: Reg.WriteDate(Name, Value.AsDateTime()); break;
    case RegTime: Reg.WriteTime(Name, Value.AsDateTime()); break;
    case RegDateTime: Reg.WriteDateTime(Name, Value.AsDateTime()); break;
    case RegBinary: {
        // Stored little-endian. For example, 0x01020304 is written as the bytes 04 03 02 01, and
        // -1 as FF FF FF FF.
        const uint32_t Bits = static_cast<uint32_t>(Value.AsInteger());
        const uint8_t Bytes[4] = {uint8_t(Bits), uint8_t(Bits >> 8), uint8_t(Bits >> 16), uint8_t(Bits >> 24)};
        Reg.WriteBinaryData(Name, Bytes, sizeof Bytes);
        break;
    }
    case RegExpandText: Reg.WriteExpandString(Name, Value.AsString()); break;
    default: break;  // unknown codes write nothing
    }
}

}  // namespace

bool WriteRegistryValue(HKEY RootKey, const std::wstring& KeyPath, const std::wstring& ValueName, uint8_t TypeCode,
                        const TVariant& Value)
{
    TRegistry Reg(KEY_ALL_ACCESS);
    Reg.SetRootKey(RootKey);
    if (!Reg.OpenKey(KeyPath, true))
        return false;
    WriteTypedValue(Reg, ValueName, TypeCode, Value);
    Reg.CloseKey();
    return true;
}

bool CreateRegistryKeyWithDefault(HKEY RootKey, const std::wstring& ParentPath, const std::wstring& SubkeyName,
                                  uint8_t TypeCode, const TVariant& Value)
{
    TRegistry Reg(KEY_ALL_ACCESS);
    Reg.SetRootKey(RootKey);
    if (!Reg.OpenKey(ParentPath, true))
        return false;
    // The key is created relative to the open parent key.
    Reg.CreateKey(SubkeyName);
    Reg.CloseKey();
    // The subkey path relies on ParentPath ending in "\". For example, "Software\X\" + "Prod"
    // gives "Software\X\Prod".
    if (!Reg.OpenKey(ParentPath + SubkeyName, true))
        return false;
    // An empty name addresses the key's default value.
    WriteTypedValue(Reg, L"", TypeCode, Value);
    Reg.CloseKey();
    return true;
}
