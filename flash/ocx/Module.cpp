// The module: its entry points, the class factory and the control's registry entries.
#include <new>
#include <string>

#include "ComObject.h"
#include "ComServer.h"
#include "FlashControl.h"

namespace flashocx {

namespace {

// The class's key under HKEY_CLASSES_ROOT; ClassName is the same identifier as the value the
// ProgID's CLSID key holds.
const wchar_t ClassKey[] = L"CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}";
const wchar_t ClassName[] = L"{D27CDB6E-AE6D-11CF-96B8-444553540000}";
const wchar_t ProgIdKey[] = L"ShockwaveFlash.ShockwaveFlash";
const wchar_t Description[] = L"Shockwave Flash Object";
// Written as the class's TypeLib value, and the TypeLib key removed on unregistering.
const wchar_t LibraryName[] = L"{D27CDB6B-AE6D-11CF-96B8-444553540000}";
#ifdef _WIN64
// Must match the build's pointer width, since UnRegisterTypeLib removes only the entries for that
// system kind.
constexpr SYSKIND LibrarySystem = SYS_WIN64;
#else
constexpr SYSKIND LibrarySystem = SYS_WIN32;
#endif

// The type library the module carries, registered under TypeLib with this file as its path and its
// folder as HELPDIR (with IShockwaveFlash under Interface, marshalled through the library).
HRESULT RegisterTypeLibrary(const std::wstring& Path)
{
    ITypeLib* Library = nullptr;
    // REGKIND_NONE loads the library without registering it; RegisterTypeLib then does so with an
    // explicit help folder.
    HRESULT Hr = LoadTypeLibEx(Path.c_str(), REGKIND_NONE, &Library);
    if (FAILED(Hr))
        return Hr;
    // Everything before the last separator: "dir\\f.ocx" gives "dir"; with no separator, npos
    // keeps the whole path.
    std::wstring Folder = Path.substr(0, Path.find_last_of(L"\\/"));
    Hr = RegisterTypeLib(Library, const_cast<LPOLESTR>(Path.c_str()), Folder.data());
    Library->Release();
    return Hr;
}

class ClassFactory final : public com::Object<IClassFactory> {
public:
    // Each factory counts as a live object, so DllCanUnloadNow answers S_FALSE while one exists.
    ClassFactory() { ObjectCreated(); }
    ~ClassFactory() override { ObjectDestroyed(); }

    STDMETHODIMP CreateInstance(IUnknown* Outer, REFIID Iid, void** Out) override
    {
        // Out is cleared before any failure so the caller never sees a stale pointer; aggregation
        // is refused.
        if (!Out)
            return E_POINTER;
        *Out = nullptr;
        if (Outer)
            return CLASS_E_NOAGGREGATION;
        return FlashControl::Create(Iid, Out);
    }
    STDMETHODIMP LockServer(BOOL Lock) override
    {
        // Lock raises and unlock lowers the module's lock count, which ModuleInUse reads.
        LockModule(Lock != FALSE);
        return S_OK;
    }

private:
    void* Interface(REFIID Iid) override
    {
        // Answers only IID_IClassFactory here; any other interface gives null.
        return Iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
    }
};

}  // namespace

HRESULT RegisterControl()
{
    const std::wstring Path = com::ModulePath(ModuleInstance());
    // An empty path means the module's file name could not be read; GetLastError gives the reason.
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
        {Class + L"\\TypeLib", nullptr, LibraryName},
        {Class + L"\\Version", nullptr, L"1.0"},
        {ProgIdKey, nullptr, Description},
        {std::wstring(ProgIdKey) + L"\\CLSID", nullptr, ClassName},
    };
    // Entries are written in order; the first failure removes what was written by calling
    // UnregisterControl and returns that error.
    for (const Entry& E : Entries)
        if (const LONG R = com::SetString(HKEY_CLASSES_ROOT, E.Key, E.Name, E.Value); R != ERROR_SUCCESS) {
            UnregisterControl();
            return HRESULT_FROM_WIN32(R);
        }
    // A type library failure also rolls back the class and ProgID keys.
    if (const HRESULT Hr = RegisterTypeLibrary(Path); FAILED(Hr)) {
        UnregisterControl();
        return Hr;
    }
    return S_OK;
}

HRESULT UnregisterControl()
{
    // Only this file's registration goes: another copy of the control registered elsewhere stays.
    if (com::RegisteredServer(ClassKey, ModuleInstance()) == com::Server::Other)
        return S_FALSE;
    const std::wstring ProgIdClass = std::wstring(ProgIdKey) + L"\\CLSID";
    std::wstring Owner;
    HRESULT Result = S_OK;
    for (const wchar_t* Key : {ClassKey, ProgIdKey}) {
        // The ProgID is kept when its CLSID value cannot be read or names another class; with no
        // CLSID subkey it is deleted.
        if (Key == ProgIdKey && com::KeyExists(HKEY_CLASSES_ROOT, ProgIdClass) &&
            (com::GetString(HKEY_CLASSES_ROOT, ProgIdClass, nullptr, Owner) != ERROR_SUCCESS || Owner != ClassName))
            continue;  // the name now belongs to another class
        const LONG R = RegDeleteTreeW(HKEY_CLASSES_ROOT, Key);
        // A missing key is not an error; other failures are recorded and the loop goes on, the
        // last one being returned.
        if (R != ERROR_SUCCESS && R != ERROR_FILE_NOT_FOUND)
            Result = HRESULT_FROM_WIN32(R);
    }
    // The type library's keys, and the interface keys it wrote; a library not registered is no error.
    UnRegisterTypeLib(flashcom::LIBID_ShockwaveFlashObjects, flashcom::TypeLibMajor, flashcom::TypeLibMinor,
                      LANG_NEUTRAL, LibrarySystem);
    const std::wstring LibraryKey = std::wstring(L"TypeLib\\") + LibraryName;
    // The library's key is deleted directly when it is still there after UnRegisterTypeLib, whose
    // result is not checked.
    if (com::KeyExists(HKEY_CLASSES_ROOT, LibraryKey))
        RegDeleteTreeW(HKEY_CLASSES_ROOT, LibraryKey.c_str());
    return Result;
}

}  // namespace flashocx

extern "C" {

BOOL WINAPI DllMain(HINSTANCE Instance, DWORD Reason, LPVOID Reserved)
{
    // The instance is stored for ModuleInstance; thread attach and detach notifications are
    // switched off.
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
    // Only the control's class is served; any other is CLASS_E_CLASSNOTAVAILABLE.
    if (Class != flashcom::CLSID_ShockwaveFlash)
        return CLASS_E_CLASSNOTAVAILABLE;
    // A nothrow new turns allocation failure into E_OUTOFMEMORY instead of an exception leaving
    // the exported function.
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
