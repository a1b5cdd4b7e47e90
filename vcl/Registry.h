// TRegistry: one open key at a time below a root key, typed values in and out. Windows only.
//
// Key paths: one beginning with "\" is taken from the root key; any other from the open key, or
// from the root key when none is open. One trailing "\" is allowed. Keys are opened with the
// access mode Access (KEY_ALL_ACCESS unless set otherwise).
//
// Writes raise ERegistryException when the system refuses the value; OpenKey and the queries
// report by their result. Texts are UTF-16 (the W functions); the system stores them so that
// the A functions read them back in the ANSI code page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "SysUtils.h"

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
    TRegDataType RegData = TRegDataType::rdUnknown;
    DWORD DataSize = 0;
};

class TRegistry {
public:
    explicit TRegistry(REGSAM Access = KEY_ALL_ACCESS);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return FRootKey; }
    void SetRootKey(HKEY Value);  // closes the open key
    REGSAM Access() const { return FAccess; }
    void SetAccess(REGSAM Value) { FAccess = Value; }
    HKEY CurrentKey() const { return FCurrentKey; }
    const std::wstring& CurrentPath() const { return FCurrentPath; }

    // Opens Key (creating it and its missing parents, non-volatile, when CanCreate); the key
    // opened before is closed once the new one is open. False when it can be neither.
    bool OpenKey(const std::wstring& Key, bool CanCreate);
    bool OpenKeyReadOnly(const std::wstring& Key);
    void CloseKey();

    // Creates Key (an existing key is simply opened) and closes it again; raises on failure.
    void CreateKey(const std::wstring& Key);
    // Deletes Key with all its subkeys and values; false when it could not.
    bool DeleteKey(const std::wstring& Key);
    bool KeyExists(const std::wstring& Key);

    // Values of the open key; the empty name is the key's unnamed default value.
    bool ValueExists(const std::wstring& Name);
    bool DeleteValue(const std::wstring& Name);
    bool GetDataInfo(const std::wstring& Name, TRegDataInfo& Info);

    void WriteString(const std::wstring& Name, const std::wstring& Value);        // REG_SZ
    void WriteExpandString(const std::wstring& Name, const std::wstring& Value);  // REG_EXPAND_SZ
    void WriteInteger(const std::wstring& Name, int32_t Value);                   // REG_DWORD
    void WriteBool(const std::wstring& Name, bool Value);                         // REG_DWORD 1 or 0
    void WriteFloat(const std::wstring& Name, double Value);                      // REG_BINARY, 8 bytes
    void WriteCurrency(const std::wstring& Name, int64_t Scaled);                 // REG_BINARY, 8 bytes
    void WriteDateTime(const std::wstring& Name, double Value);                   // REG_BINARY, 8 bytes
    void WriteDate(const std::wstring& Name, double Value) { WriteDateTime(Name, Value); }
    void WriteTime(const std::wstring& Name, double Value) { WriteDateTime(Name, Value); }
    void WriteBinaryData(const std::wstring& Name, const void* Buffer, DWORD Size);

    // Raise ERegistryException when the value is missing or of another type.
    std::wstring ReadString(const std::wstring& Name);
    int32_t ReadInteger(const std::wstring& Name);
    std::vector<uint8_t> ReadBinaryData(const std::wstring& Name);

private:
    // The key path relative to the root, without leading or trailing "\".
    std::wstring FullPath(const std::wstring& Key) const;
    void PutData(const std::wstring& Name, DWORD Type, const void* Data, DWORD Size);
    DWORD GetData(const std::wstring& Name, DWORD& Type, std::vector<uint8_t>& Data);

    HKEY FRootKey = HKEY_CURRENT_USER;
    HKEY FCurrentKey = nullptr;
    std::wstring FCurrentPath;
    REGSAM FAccess;
};
