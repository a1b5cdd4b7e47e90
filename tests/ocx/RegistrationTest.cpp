// Registration of Flash85.ocx as the setup program has it done: regsvr32 writes what a container
// needs under the control's class id and regsvr32 /u takes all of it away again. The fixture
// registered the file before this test runs, and the test leaves it registered.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include <string>

#include "OleHost.h"

namespace {

const std::wstring Ocx = olehost::WinPath(OCX_FILE);
const std::wstring ClassKey = L"CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}";

struct Com {
    Com() { CoInitialize(nullptr); }
    ~Com() { CoUninitialize(); }
};

// Runs a command line and waits (at most a minute) for its exit code.
DWORD Run(std::wstring Line)
{
    STARTUPINFOW Si{};
    Si.cb = sizeof Si;
    PROCESS_INFORMATION Pi{};
    if (!CreateProcessW(nullptr, Line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Si, &Pi))
        return DWORD(-1);
    DWORD Code = DWORD(-2);
    if (WaitForSingleObject(Pi.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(Pi.hProcess, &Code);
    CloseHandle(Pi.hThread);
    CloseHandle(Pi.hProcess);
    return Code;
}

DWORD Regsvr32(const std::wstring& Options, const std::wstring& File)
{
    return Run(L"regsvr32.exe " + Options + L" \"" + File + L"\"");
}

// The value under HKEY_CLASSES_ROOT\Key (the default value without a name); nothing when absent.
std::optional<std::wstring> Value(const std::wstring& Key, const wchar_t* Name = nullptr)
{
    HKEY K = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, Key.c_str(), 0, KEY_QUERY_VALUE, &K) != ERROR_SUCCESS)
        return std::nullopt;
    wchar_t Buffer[1024] = {};
    DWORD Size = sizeof Buffer - sizeof(wchar_t), Type = 0;
    const LONG R = RegQueryValueExW(K, Name, nullptr, &Type, reinterpret_cast<BYTE*>(Buffer), &Size);
    RegCloseKey(K);
    if (R != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(Buffer);
}

bool Exists(const std::wstring& Key)
{
    HKEY K = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, Key.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS)
        return false;
    RegCloseKey(K);
    return true;
}

bool SamePath(const std::optional<std::wstring>& A, const std::wstring& B)
{
    return A && CompareStringOrdinal(A->c_str(), -1, B.c_str(), -1, TRUE) == CSTR_EQUAL;
}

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
    EXPECT_EQ(Value(ClassKey + L"\\MiscStatus\\1"), L"131473");
    EXPECT_EQ(Value(L"ShockwaveFlash.ShockwaveFlash\\CLSID"), L"{D27CDB6E-AE6D-11CF-96B8-444553540000}");
    CLSID Class{};
    EXPECT_EQ(CLSIDFromProgID(L"ShockwaveFlash.ShockwaveFlash", &Class), S_OK);
    EXPECT_TRUE(IsEqualCLSID(Class, flashcom::CLSID_ShockwaveFlash));
    EXPECT_EQ(Create(), S_OK);
}

void ExpectNotRegistered()
{
    EXPECT_FALSE(Exists(ClassKey));
    EXPECT_FALSE(Exists(L"ShockwaveFlash.ShockwaveFlash"));
    EXPECT_EQ(Create(), REGDB_E_CLASSNOTREG);
}

TEST(Registration, Regsvr32RegistersAndRegsvr32UUnregisters)
{
    Com C;
    ExpectRegisteredAs(Ocx);
    ASSERT_EQ(Regsvr32(L"/s /u", Ocx), 0u);
    ExpectNotRegistered();
    ASSERT_EQ(Regsvr32(L"/s /u", Ocx), 0u) << "unregistering twice is no error";
    ASSERT_EQ(Regsvr32(L"/s", Ocx), 0u);
    ExpectRegisteredAs(Ocx);
}

TEST(Registration, UnregisteringAnotherCopyLeavesTheRegisteredOne)
{
    Com C;
    wchar_t Temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, Temp);
    const std::wstring Folder = std::wstring(Temp) + L"ocx-copy-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(Folder.c_str(), nullptr);
    const std::wstring Copy = Folder + L"\\Flash85.ocx";
    ASSERT_TRUE(CopyFileW(Ocx.c_str(), Copy.c_str(), FALSE));
    EXPECT_EQ(Regsvr32(L"/s /u", Copy), 0u);
    ExpectRegisteredAs(Ocx);
    // Registered, the copy takes the class over; then the file the fixture registered again.
    ASSERT_EQ(Regsvr32(L"/s", Copy), 0u);
    EXPECT_TRUE(SamePath(Value(ClassKey + L"\\InprocServer32"), Copy));
    ASSERT_EQ(Regsvr32(L"/s", Ocx), 0u);
    ExpectRegisteredAs(Ocx);
    DeleteFileW(Copy.c_str());
    RemoveDirectoryW(Folder.c_str());
}

TEST(Registration, TheExportsCalledDirectly)
{
    Com C;
    HMODULE M = LoadLibraryW(Ocx.c_str());
    ASSERT_TRUE(M);
    using Plain = HRESULT(STDAPICALLTYPE*)();
    using GetClass = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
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
    EXPECT_EQ(ClassObject(IID_IUnknown, IID_IClassFactory, reinterpret_cast<void**>(&F)), CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(ClassObject(flashcom::CLSID_ShockwaveFlash, IID_IClassFactory, reinterpret_cast<void**>(&F)), S_OK);
    EXPECT_EQ(CanUnload(), S_FALSE) << "a factory is out";
    IUnknown* Outer = reinterpret_cast<IUnknown*>(F);
    void* Object = nullptr;
    EXPECT_EQ(F->CreateInstance(Outer, IID_IUnknown, &Object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(F->CreateInstance(nullptr, IID_IClassFactory, &Object), E_NOINTERFACE);
    ASSERT_EQ(F->CreateInstance(nullptr, flashcom::IID_IShockwaveFlash, &Object), S_OK);
    static_cast<IUnknown*>(Object)->Release();
    ASSERT_EQ(F->LockServer(TRUE), S_OK);
    EXPECT_EQ(F->Release(), 0u);
    EXPECT_EQ(CanUnload(), S_FALSE) << "the server is locked";
    ASSERT_EQ(ClassObject(flashcom::CLSID_ShockwaveFlash, IID_IClassFactory, reinterpret_cast<void**>(&F)), S_OK);
    ASSERT_EQ(F->LockServer(FALSE), S_OK);
    EXPECT_EQ(F->Release(), 0u);
    EXPECT_EQ(CanUnload(), S_OK);
    FreeLibrary(M);
}

}  // namespace
