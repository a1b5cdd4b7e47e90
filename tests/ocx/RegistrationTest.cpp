// Registration of Flash85.ocx as the setup program has it done: regsvr32 writes what a container
// needs under the control's class id and regsvr32 /u takes all of it away again. The fixture
// registered the file before this test runs, and the test leaves it registered.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include <optional>
#include <string>

#include "FlashInterface.h"
#include "WinTest.h"

namespace {

using namespace wintest;

// Key paths below are relative to HKEY_CLASSES_ROOT.
const std::wstring Ocx = WindowsPath(OCX_FILE);
const std::wstring ClassKey = L"CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}";
const std::wstring LibraryKey = L"TypeLib\\{D27CDB6B-AE6D-11CF-96B8-444553540000}";
const std::wstring InterfaceKey = L"Interface\\{D27CDB6C-AE6D-11CF-96B8-444553540000}";

// The value under HKEY_CLASSES_ROOT\Key (the default value without a name); nothing when absent.
std::optional<std::wstring> Value(const std::wstring& Key, const wchar_t* Name = nullptr)
{
    // A null Name reads the key's unnamed default value.
    const RegTextValue V = ReadRegText(HKEY_CLASSES_ROOT, Key, Name);
    return V.Found ? std::optional<std::wstring>(V.Text) : std::nullopt;
}

bool Exists(const std::wstring& Key)
{
    return RegKeyExists(HKEY_CLASSES_ROOT, Key);
}

bool SamePath(const std::optional<std::wstring>& A, const std::wstring& B)
{
    // Compares without regard to case; a value that is absent never matches.
    return A && CompareStringOrdinal(A->c_str(), -1, B.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Only the HRESULT matters here: any object created is released at once.
HRESULT Create()
{
    IUnknown* U = nullptr;
    const HRESULT R = CoCreateInstance(flashcom::CLSID_ShockwaveFlash, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                       reinterpret_cast<void**>(&U));
    if (U)
        U->Release();
    return R;
}

void ExpectRegisteredAs(const std::wstring& File)
{
    EXPECT_EQ(Value(ClassKey), L"Shockwave Flash Object");
    EXPECT_TRUE(SamePath(Value(ClassKey + L"\\InprocServer32"), File));
    EXPECT_EQ(Value(ClassKey + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
    EXPECT_EQ(Value(ClassKey + L"\\ProgID"), L"ShockwaveFlash.ShockwaveFlash");
    EXPECT_TRUE(Exists(ClassKey + L"\\Control"));
    // The MiscStatus value is compared as the exact decimal text stored in the registry.
    EXPECT_EQ(Value(ClassKey + L"\\MiscStatus\\1"), L"131473");
    EXPECT_EQ(Value(L"ShockwaveFlash.ShockwaveFlash\\CLSID"), L"{D27CDB6E-AE6D-11CF-96B8-444553540000}");
    // The type library the file carries: the class names it and its version, the library key its
    // file and the help folder, the interface its library.
    EXPECT_EQ(Value(ClassKey + L"\\TypeLib"), L"{D27CDB6B-AE6D-11CF-96B8-444553540000}");
    EXPECT_EQ(Value(ClassKey + L"\\Version"), L"1.0");
    // Either the 32-bit or the 64-bit library entry may name the file, depending on which the file
    // was built for.
    EXPECT_TRUE(SamePath(Value(LibraryKey + L"\\1.0\\0\\win32"), File) ||
                SamePath(Value(LibraryKey + L"\\1.0\\0\\win64"), File));
    // The help folder is the file's path up to its last backslash, so a file at D:\bin\Flash85.ocx
    // expects D:\bin.
    EXPECT_TRUE(SamePath(Value(LibraryKey + L"\\1.0\\HELPDIR"), File.substr(0, File.find_last_of(L'\\'))));
    EXPECT_EQ(Value(InterfaceKey + L"\\TypeLib"), L"{D27CDB6B-AE6D-11CF-96B8-444553540000}");
    ITypeLib* Library = nullptr;
    // Resolves the library through the registry alone, proving the keys above point at a loadable
    // type library.
    EXPECT_EQ(LoadRegTypeLib(flashcom::LIBID_ShockwaveFlashObjects, 1, 0, LANG_NEUTRAL, &Library), S_OK);
    if (Library)
        Library->Release();
    CLSID Class{};
    EXPECT_EQ(CLSIDFromProgID(L"ShockwaveFlash.ShockwaveFlash", &Class), S_OK);
    EXPECT_TRUE(IsEqualCLSID(Class, flashcom::CLSID_ShockwaveFlash));
    // Ends with a real in-process creation through the class id.
    EXPECT_EQ(Create(), S_OK);
}

void ExpectNotRegistered()
{
    EXPECT_FALSE(Exists(ClassKey));
    EXPECT_FALSE(Exists(L"ShockwaveFlash.ShockwaveFlash"));
    EXPECT_FALSE(Exists(LibraryKey));
    EXPECT_FALSE(Exists(InterfaceKey));
    // With the keys gone, creation reports the class as not registered instead of some other
    // failure.
    EXPECT_EQ(Create(), REGDB_E_CLASSNOTREG);
}

TEST(Registration, Regsvr32RegistersAndRegsvr32UUnregisters)
{
    ComApartment C;
    ExpectRegisteredAs(Ocx);
    // The first test starts from the fixture's registration and must end registered again, so the
    // unregistering steps come first and /s re-registers at the end.
    ASSERT_EQ(Regsvr32(L"/s /u", Ocx), 0);
    ExpectNotRegistered();
    ASSERT_EQ(Regsvr32(L"/s /u", Ocx), 0) << "unregistering twice is no error";
    ASSERT_EQ(Regsvr32(L"/s", Ocx), 0);
    ExpectRegisteredAs(Ocx);
}

TEST(Registration, UnregisteringAnotherCopyLeavesTheRegisteredOne)
{
    ComApartment C;
    TempFolder Folder(L"ocx-copy");
    const std::wstring Copy = Folder.Path() + L"\\Flash85.ocx";
    ASSERT_TRUE(CopyFileW(Ocx.c_str(), Copy.c_str(), FALSE));
    // The copy was never registered, so unregistering it returns success yet must leave every key
    // that points at the original file untouched.
    EXPECT_EQ(Regsvr32(L"/s /u", Copy), 0);
    ExpectRegisteredAs(Ocx);
    // Registered, the copy takes the class over; then the file the fixture registered again.
    ASSERT_EQ(Regsvr32(L"/s", Copy), 0);
    EXPECT_TRUE(SamePath(Value(ClassKey + L"\\InprocServer32"), Copy));
    // Registering the original again puts InprocServer32 back on it, the state the fixture and
    // later tests expect.
    ASSERT_EQ(Regsvr32(L"/s", Ocx), 0);
    ExpectRegisteredAs(Ocx);
}

TEST(Registration, TheExportsCalledDirectly)
{
    ComApartment C;
    // The exports are called in-process here, without regsvr32.
    HMODULE M = LoadLibraryW(Ocx.c_str());
    ASSERT_TRUE(M);
    using Plain = HRESULT(STDAPICALLTYPE*)();
    using GetClass = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    // GetProcAddress yields a null pointer for a missing export, which the ASSERT below catches.
    auto Export = [M](const char* Name) { return reinterpret_cast<void (*)()>(GetProcAddress(M, Name)); };
    auto Register = reinterpret_cast<Plain>(Export("DllRegisterServer"));
    auto Unregister = reinterpret_cast<Plain>(Export("DllUnregisterServer"));
    auto CanUnload = reinterpret_cast<Plain>(Export("DllCanUnloadNow"));
    auto ClassObject = reinterpret_cast<GetClass>(Export("DllGetClassObject"));
    ASSERT_TRUE(Register && Unregister && CanUnload && ClassObject);

    ASSERT_EQ(Unregister(), S_OK);
    ExpectNotRegistered();
    ASSERT_EQ(Register(), S_OK);
    ExpectRegisteredAs(Ocx);

    IClassFactory* F = nullptr;
    // A class id the server does not serve is refused with CLASS_E_CLASSNOTAVAILABLE, and no
    // factory is handed out.
    EXPECT_EQ(ClassObject(IID_IUnknown, IID_IClassFactory, reinterpret_cast<void**>(&F)), CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(ClassObject(flashcom::CLSID_ShockwaveFlash, IID_IClassFactory, reinterpret_cast<void**>(&F)), S_OK);
    EXPECT_EQ(CanUnload(), S_FALSE) << "a factory is out";
    // The factory pointer serves only as some non-null outer unknown, enough to ask for
    // aggregation.
    IUnknown* Outer = reinterpret_cast<IUnknown*>(F);
    void* Object = nullptr;
    EXPECT_EQ(F->CreateInstance(Outer, IID_IUnknown, &Object), CLASS_E_NOAGGREGATION);
    // The instance does not expose IClassFactory, so asking the factory for it gives
    // E_NOINTERFACE.
    EXPECT_EQ(F->CreateInstance(nullptr, IID_IClassFactory, &Object), E_NOINTERFACE);
    ASSERT_EQ(F->CreateInstance(nullptr, flashcom::IID_IShockwaveFlash, &Object), S_OK);
    static_cast<IUnknown*>(Object)->Release();
    ASSERT_EQ(F->LockServer(TRUE), S_OK);
    // The factory goes to zero references, but the lock taken just before still keeps
    // DllCanUnloadNow at S_FALSE.
    EXPECT_EQ(F->Release(), 0u);
    EXPECT_EQ(CanUnload(), S_FALSE) << "the server is locked";
    // A second factory is fetched only to undo the lock; once it is released too, nothing holds
    // the server and unloading is allowed.
    ASSERT_EQ(ClassObject(flashcom::CLSID_ShockwaveFlash, IID_IClassFactory, reinterpret_cast<void**>(&F)), S_OK);
    ASSERT_EQ(F->LockServer(FALSE), S_OK);
    EXPECT_EQ(F->Release(), 0u);
    EXPECT_EQ(CanUnload(), S_OK);
    FreeLibrary(M);
}

}  // namespace
