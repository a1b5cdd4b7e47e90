/*
 * Wraps the Win32 registry API around one open key at a time. FullPath turns every key argument
 * into a path from FRootKey, so opening, creating, deleting and probing keys all go straight to
 * the root key, while value operations use FCurrentKey. Writes go through PutData and reads
 * through GetData, and both raise ERegistryException with the system's message; the typed readers
 * then check the stored type. FCurrentKey and FCurrentPath change together, and only in OpenKey
 * and CloseKey.
 */
#include "Registry.h"

#include <cstring>

#include "WinUtils.h"

namespace {

std::string Quoted(const std::wstring& Name) { return "'" + WideToUtf8(Name) + "'"; }

}  // namespace

TRegistry::TRegistry(REGSAM Access) : FAccess(Access) {}

TRegistry::~TRegistry() { CloseKey(); }

// The open key's path is relative to the old root, so it is closed.
void TRegistry::SetRootKey(HKEY Value)
{
    CloseKey();
    FRootKey = Value;
}

// Strips one leading and one trailing backslash. With "Software\A" open, "B\" gives
// "Software\A\B", "\X" gives "X", and "" gives "Software\A" itself.
std::wstring TRegistry::FullPath(const std::wstring& Key) const
{
    std::wstring Path = Key;
    const bool Absolute = !Path.empty() && Path.front() == L'\\';
    if (Absolute)
        Path.erase(0, 1);
    if (!Path.empty() && Path.back() == L'\\')
        Path.pop_back();
    if (!Absolute && FCurrentKey && !FCurrentPath.empty())
        Path = Path.empty() ? FCurrentPath : FCurrentPath + L"\\" + Path;
    return Path;
}

// The new key is opened from the root by its full path. The previous key is closed only after
// success, so a failed open leaves it open and current.
bool TRegistry::OpenKey(const std::wstring& Key, bool CanCreate)
{
    const std::wstring Path = FullPath(Key);
    HKEY Opened = nullptr;
    LONG Result;
    if (CanCreate)
        Result = RegCreateKeyExW(FRootKey, Path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, FAccess, nullptr,
                                 &Opened, nullptr);
    else
        Result = RegOpenKeyExW(FRootKey, Path.c_str(), 0, FAccess, &Opened);
    if (Result != ERROR_SUCCESS)
        return false;
    CloseKey();
    FCurrentKey = Opened;
    FCurrentPath = Path;
    return true;
}

// Access is KEY_READ for this one open and is restored afterwards; the opened key keeps read-only
// access.
bool TRegistry::OpenKeyReadOnly(const std::wstring& Key)
{
    const REGSAM Saved = FAccess;
    FAccess = KEY_READ;
    const bool Result = OpenKey(Key, false);
    FAccess = Saved;
    return Result;
}

// Can be called with no key open.
void TRegistry::CloseKey()
{
    if (FCurrentKey)
        RegCloseKey(FCurrentKey);
    FCurrentKey = nullptr;
    FCurrentPath.clear();
}

// Leaves the open key and the current path as they were. The error message names Key as given, not
// its full path.
void TRegistry::CreateKey(const std::wstring& Key)
{
    const std::wstring Path = FullPath(Key);
    HKEY Created = nullptr;
    const LONG Result = RegCreateKeyExW(FRootKey, Path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, FAccess,
                                        nullptr, &Created, nullptr);
    if (Result != ERROR_SUCCESS)
        throw ERegistryException("Failed to create key " + Quoted(Key) + ": " + SysErrorMessage(Result));
    RegCloseKey(Created);
}

// An empty path can only mean the root with no key open; with a key open, "" names that key, so
// its whole tree is deleted.
bool TRegistry::DeleteKey(const std::wstring& Key)
{
    const std::wstring Path = FullPath(Key);
    if (Path.empty())
        return false;  // never the root key itself
    return RegDeleteTreeW(FRootKey, Path.c_str()) == ERROR_SUCCESS;
}

// Probes with KEY_QUERY_VALUE whatever FAccess is, and leaves the open key unchanged.
bool TRegistry::KeyExists(const std::wstring& Key)
{
    HKEY Probe = nullptr;
    if (RegOpenKeyExW(FRootKey, FullPath(Key).c_str(), 0, KEY_QUERY_VALUE, &Probe) != ERROR_SUCCESS)
        return false;
    RegCloseKey(Probe);
    return true;
}

bool TRegistry::ValueExists(const std::wstring& Name)
{
    TRegDataInfo Info;
    return GetDataInfo(Name, Info);
}

bool TRegistry::DeleteValue(const std::wstring& Name)
{
    return FCurrentKey && RegDeleteValueW(FCurrentKey, Name.c_str()) == ERROR_SUCCESS;
}

// Info is reset first, so a false result leaves it rdUnknown with size 0. The query passes no
// buffer and fetches only the type and byte size.
bool TRegistry::GetDataInfo(const std::wstring& Name, TRegDataInfo& Info)
{
    Info = TRegDataInfo();
    DWORD Type = 0, Size = 0;
    if (!FCurrentKey || RegQueryValueExW(FCurrentKey, Name.c_str(), nullptr, &Type, nullptr, &Size) != ERROR_SUCCESS)
        return false;
    switch (Type) {
    case REG_SZ: Info.RegData = TRegDataType::rdString; break;
    case REG_EXPAND_SZ: Info.RegData = TRegDataType::rdExpandString; break;
    case REG_DWORD: Info.RegData = TRegDataType::rdInteger; break;
    case REG_BINARY: Info.RegData = TRegDataType::rdBinary; break;
    default: Info.RegData = TRegDataType::rdUnknown; break;
    }
    Info.DataSize = Size;
    return true;
}

// Without an open key, ERROR_INVALID_HANDLE takes the same path as a refused write, so every write
// raises the same way.
void TRegistry::PutData(const std::wstring& Name, DWORD Type, const void* Data, DWORD Size)
{
    const LONG Result = FCurrentKey ? RegSetValueExW(FCurrentKey, Name.c_str(), 0, Type,
                                                     static_cast<const BYTE*>(Data), Size)
                                    : ERROR_INVALID_HANDLE;
    if (Result != ERROR_SUCCESS)
        throw ERegistryException("Failed to set data for " + Quoted(Name) + ": " + SysErrorMessage(Result));
}

// The size counts the terminator: "ab" is stored as 3 × 2 = 6 bytes.
void TRegistry::WriteString(const std::wstring& Name, const std::wstring& Value)
{
    PutData(Name, REG_SZ, Value.c_str(), static_cast<DWORD>((Value.size() + 1) * sizeof(wchar_t)));
}

void TRegistry::WriteExpandString(const std::wstring& Name, const std::wstring& Value)
{
    PutData(Name, REG_EXPAND_SZ, Value.c_str(), static_cast<DWORD>((Value.size() + 1) * sizeof(wchar_t)));
}

// Stores the two's complement bit pattern, so -1 is stored as 0xFFFFFFFF.
void TRegistry::WriteInteger(const std::wstring& Name, int32_t Value)
{
    const DWORD Data = static_cast<DWORD>(Value);
    PutData(Name, REG_DWORD, &Data, sizeof Data);
}

void TRegistry::WriteBool(const std::wstring& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }

void TRegistry::WriteFloat(const std::wstring& Name, double Value) { PutData(Name, REG_BINARY, &Value, sizeof Value); }

void TRegistry::WriteCurrency(const std::wstring& Name, int64_t Scaled)
{
    PutData(Name, REG_BINARY, &Scaled, sizeof Scaled);
}

void TRegistry::WriteDateTime(const std::wstring& Name, double Value)
{
    PutData(Name, REG_BINARY, &Value, sizeof Value);
}

void TRegistry::WriteBinaryData(const std::wstring& Name, const void* Buffer, DWORD Size)
{
    PutData(Name, REG_BINARY, Buffer, Size);
}

// First asks for the size, then reads into a buffer of that size. The vector is trimmed afterwards
// to the size the second call reports.
DWORD TRegistry::GetData(const std::wstring& Name, DWORD& Type, std::vector<uint8_t>& Data)
{
    DWORD Size = 0;
    LONG Result = FCurrentKey ? RegQueryValueExW(FCurrentKey, Name.c_str(), nullptr, &Type, nullptr, &Size)
                              : ERROR_INVALID_HANDLE;
    if (Result == ERROR_SUCCESS) {
        Data.resize(Size);
        Result = RegQueryValueExW(FCurrentKey, Name.c_str(), nullptr, &Type, Data.data(), &Size);
        Data.resize(Size);
    }
    if (Result != ERROR_SUCCESS)
        throw ERegistryException("Failed to get data for " + Quoted(Name) + ": " + SysErrorMessage(Result));
    return Size;
}

std::wstring TRegistry::ReadString(const std::wstring& Name)
{
    DWORD Type = 0;
    std::vector<uint8_t> Data;
    GetData(Name, Type, Data);
    if (Type != REG_SZ && Type != REG_EXPAND_SZ)
        throw ERegistryException("Invalid data type for " + Quoted(Name));
    // Trailing terminators are dropped: 6 bytes give "ab\0", returned as "ab".
    std::wstring Text(Data.size() / sizeof(wchar_t), L'\0');
    std::memcpy(Text.data(), Data.data(), Text.size() * sizeof(wchar_t));
    while (!Text.empty() && Text.back() == L'\0')
        Text.pop_back();
    return Text;
}

int32_t TRegistry::ReadInteger(const std::wstring& Name)
{
    DWORD Type = 0;
    std::vector<uint8_t> Data;
    GetData(Name, Type, Data);
    // Only an exact 4-byte REG_DWORD is accepted.
    if (Type != REG_DWORD || Data.size() != 4)
        throw ERegistryException("Invalid data type for " + Quoted(Name));
    int32_t Value;
    std::memcpy(&Value, Data.data(), 4);
    return Value;
}

// Values written by WriteFloat, WriteCurrency and WriteDateTime are REG_BINARY, so they read back
// here as raw bytes.
std::vector<uint8_t> TRegistry::ReadBinaryData(const std::wstring& Name)
{
    DWORD Type = 0;
    std::vector<uint8_t> Data;
    GetData(Name, Type, Data);
    if (Type != REG_BINARY)
        throw ERegistryException("Invalid data type for " + Quoted(Name));
    return Data;
}
