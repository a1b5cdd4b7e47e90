// The module: its counters, the class factory and the control's registry entries.
#include <atomic>
#include <new>
#include <string>

#include "ComObject.h"
#include "FlashControl.h"

namespace flashocx {

namespace {

HINSTANCE Instance = nullptr;
std::atomic<long> Objects{0}, Locks{0};

const wchar_t ClassKey[] = L"CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}";
const wchar_t ClassName[] = L"{D27CDB6E-AE6D-11CF-96B8-444553540000}";
const wchar_t ProgIdKey[] = L"ShockwaveFlash.ShockwaveFlash";
const wchar_t Description[] = L"Shockwave Flash Object";

HRESULT SetValue(HKEY Root, const std::wstring& Key, const wchar_t* Name, const std::wstring& Value)
{
    HKEY K = nullptr;
    LONG R = RegCreateKeyExW(Root, Key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &K,
                             nullptr);
    if (R != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(R);
    R = RegSetValueExW(K, Name, 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()),
                       DWORD((Value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(K);
    return HRESULT_FROM_WIN32(R);
}

std::wstring ReadValue(HKEY Root, const std::wstring& Key)
{
    wchar_t Buffer[4096] = {};
    DWORD Size = sizeof Buffer - sizeof(wchar_t);
    HKEY K = nullptr;
    if (RegOpenKeyExW(Root, Key.c_str(), 0, KEY_QUERY_VALUE, &K) != ERROR_SUCCESS)
        return {};
    DWORD Type = 0;
    const LONG R = RegQueryValueExW(K, nullptr, nullptr, &Type, reinterpret_cast<BYTE*>(Buffer), &Size);
    RegCloseKey(K);
    return R == ERROR_SUCCESS && (Type == REG_SZ || Type == REG_EXPAND_SZ) ? std::wstring(Buffer) : std::wstring();
}

bool KeyExists(HKEY Root, const std::wstring& Key)
{
    HKEY K = nullptr;
    if (RegOpenKeyExW(Root, Key.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS)
        return false;
    RegCloseKey(K);
    return true;
}

std::wstring ModulePath()
{
    std::wstring Path(32768, L'\0');
    const DWORD N = GetModuleFileNameW(Instance, Path.data(), DWORD(Path.size()));
    Path.resize(N < Path.size() ? N : 0);
    return Path;
}

class ClassFactory final : public com::Object<IClassFactory> {
public:
    ClassFactory() { ObjectCreated(); }
    ~ClassFactory() override { ObjectDestroyed(); }

    STDMETHODIMP CreateInstance(IUnknown* Outer, REFIID Iid, void** Out) override
    {
        if (!Out)
            return E_POINTER;
        *Out = nullptr;
        if (Outer)
            return CLASS_E_NOAGGREGATION;
        return FlashControl::Create(Iid, Out);
    }
    STDMETHODIMP LockServer(BOOL Lock) override
    {
        LockModule(Lock != FALSE);
        return S_OK;
    }

private:
    void* Interface(REFIID Iid) override
    {
        return Iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
    }
};

}  // namespace

HINSTANCE ModuleInstance()
{
    return Instance ? Instance : GetModuleHandleW(nullptr);
}

void SetModuleInstance(HINSTANCE I)
{
    Instance = I;
}

void ObjectCreated()
{
    ++Objects;
}

void ObjectDestroyed()
{
    --Objects;
}

void LockModule(bool Lock)
{
    Lock ? ++Locks : --Locks;
}

bool ModuleInUse()
{
    return Objects > 0 || Locks > 0;
}

HRESULT RegisterControl()
{
    const std::wstring Path = ModulePath();
    if (Path.empty())
        return HRESULT_FROM_WIN32(GetLastError());
    const std::wstring Class = ClassKey;
    struct Entry {
        std::wstring Key;
        const wchar_t* Name;
        std::wstring Value;
    } const Entries[] = {
        {Class, nullptr, Description},
        {Class + L"\\InprocServer32", nullptr, Path},
        {Class + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
        {Class + L"\\ProgID", nullptr, ProgIdKey},
        {Class + L"\\Control", nullptr, L""},
        {Class + L"\\MiscStatus", nullptr, L"0"},
        {Class + L"\\MiscStatus\\1", nullptr, std::to_wstring(MiscStatus)},
        {ProgIdKey, nullptr, Description},
        {std::wstring(ProgIdKey) + L"\\CLSID", nullptr, ClassName},
    };
    for (const Entry& E : Entries)
        if (HRESULT R = SetValue(HKEY_CLASSES_ROOT, E.Key, E.Name, E.Value); FAILED(R)) {
            UnregisterControl();
            return R;
        }
    return S_OK;
}

HRESULT UnregisterControl()
{
    // Only this file's registration goes: another copy of the control registered elsewhere stays.
    const std::wstring Server = ReadValue(HKEY_CLASSES_ROOT, std::wstring(ClassKey) + L"\\InprocServer32");
    const std::wstring Path = ModulePath();
    if (!Server.empty() && CompareStringOrdinal(Server.c_str(), -1, Path.c_str(), -1, TRUE) != CSTR_EQUAL)
        return S_FALSE;
    HRESULT Result = S_OK;
    for (const wchar_t* Key : {ClassKey, ProgIdKey}) {
        if (Key == ProgIdKey && ReadValue(HKEY_CLASSES_ROOT, std::wstring(ProgIdKey) + L"\\CLSID") != ClassName &&
            KeyExists(HKEY_CLASSES_ROOT, std::wstring(ProgIdKey) + L"\\CLSID"))
            continue;  // the name now belongs to another class
        const LONG R = RegDeleteTreeW(HKEY_CLASSES_ROOT, Key);
        if (R != ERROR_SUCCESS && R != ERROR_FILE_NOT_FOUND)
            Result = HRESULT_FROM_WIN32(R);
    }
    return Result;
}

}  // namespace flashocx

extern "C" {

BOOL WINAPI DllMain(HINSTANCE Instance, DWORD Reason, LPVOID Reserved)
{
    if (Reason == DLL_PROCESS_ATTACH) {
        flashocx::SetModuleInstance(Instance);
        DisableThreadLibraryCalls(Instance);
    } else if (Reason == DLL_PROCESS_DETACH && !Reserved) {
        UnregisterClassW(L"TarnelFlash85Control", Instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID Class, REFIID Iid, LPVOID* Out)
{
    if (!Out)
        return E_POINTER;
    *Out = nullptr;
    if (Class != flashcom::CLSID_ShockwaveFlash)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* F = new (std::nothrow) flashocx::ClassFactory();
    if (!F)
        return E_OUTOFMEMORY;
    const HRESULT R = F->QueryInterface(Iid, Out);
    F->Release();
    return R;
}

STDAPI DllCanUnloadNow()
{
    return flashocx::ModuleInUse() ? S_FALSE : S_OK;
}

STDAPI DllRegisterServer()
{
    return flashocx::Guarded([] { return flashocx::RegisterControl(); });
}

STDAPI DllUnregisterServer()
{
    return flashocx::Guarded([] { return flashocx::UnregisterControl(); });
}

}  // extern "C"
