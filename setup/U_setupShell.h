// The shell and registry helpers of U_setup: special folders, shortcut files and typed registry
// values. They keep nothing between calls. The shortcut helpers need COM initialised on the
// calling thread (the application does that at start).
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

#include "SysUtils.h"
#include "Variants.h"
#include "WinUtils.h"

// Shell folder numbers (CSIDL).
inline constexpr int FolderPrograms = 2;           // the current user's program menu
inline constexpr int FolderDesktopDirectory = 16;  // the current user's desktop in the file system

// The current user's program-menu folder, read once by the wizard's FormCreate (empty when the
// shell cannot resolve it) and used by the installation run.
extern std::wstring ProgramsFolderPath;

// Sets Path to the file-system path of the special folder FolderNumber, or leaves it as it was
// when the shell cannot give one. Owner is the window for any message the shell may show.
void GetSpecialFolderPath(int FolderNumber, std::wstring& Path, HWND Owner = nullptr);

// Saves a shortcut to Target (with Arguments, working folder the folder part of Target) as the
// file Folder + Name + ".LNK"; Folder is expected to end in "\". True when the file was saved.
// Raises EOleSysError when the shell link object cannot be created.
bool CreateShortcutInFolder(const std::wstring& Name, const std::wstring& Target, const std::wstring& Arguments,
                            const std::wstring& Folder);

// Saves the shortcut as the desktop folder + LinkName (LinkName carries its leading "\" and its
// extension), or deletes that file when Delete is true. Reports nothing. When the shell gives no
// desktop folder it does nothing at all: the bare LinkName would name a file in the root of the
// current drive.
void DesktopShortcut(const std::wstring& Target, const std::wstring& Arguments, const std::wstring& LinkName,
                     bool Delete);

// Registry value type codes.
enum : uint8_t {
    RegBoolean = 0,       // REG_DWORD 1 or 0
    RegText = 1,          // REG_SZ
    RegInteger = 2,       // REG_DWORD, 32-bit signed
    RegFloat = 3,         // REG_BINARY, the 8 bytes of the double
    RegCurrency = 4,      // REG_BINARY, value x 10000 as a 64-bit signed integer
    RegDate = 5,          // REG_BINARY, the date-time double
    RegTime = 6,          // as RegDate
    RegDateTime = 7,      // as RegDate
    RegBinary = 8,        // REG_BINARY, 4 bytes: the value as a 32-bit signed integer, little-endian
    RegExpandText = 9,    // REG_EXPAND_SZ
};

// Opens KeyPath below RootKey with full access, creating it and its missing parents; false when
// it can be neither opened nor created. Then writes ValueName ("" is the default value) as
// TypeCode prescribes; codes above 9 write nothing. A value that does not convert to the code's
// kind raises EVariantError, a value the system refuses ERegistryException.
bool WriteRegistryValue(HKEY RootKey, const std::wstring& KeyPath, const std::wstring& ValueName, uint8_t TypeCode,
                        const TVariant& Value);

// Opens ParentPath as WriteRegistryValue does (false when it cannot), creates SubkeyName below it
// (raising ERegistryException when that fails) and writes the subkey's default value.
// ParentPath is expected to end in "\".
bool CreateRegistryKeyWithDefault(HKEY RootKey, const std::wstring& ParentPath, const std::wstring& SubkeyName,
                                  uint8_t TypeCode, const TVariant& Value);

// The folder part of a path: up to and including its last "\" or ":" ("" when it has neither).
std::wstring ExtractFilePath(const std::wstring& Path);
