// regsvr32 registers VirtualCard.dll under the bridge's class and removes it again.
#include "CardHarness.h"

using namespace cardtest;

namespace {

const wchar_t* const ClassKey = L"CLSID\\{5E91AF27-24D3-47AC-9C55-132F04C98281}";
const wchar_t* const ServerKey = L"CLSID\\{5E91AF27-24D3-47AC-9C55-132F04C98281}\\InprocServer32";

// The REG_SZ value, or "(missing)".
std::wstring Value(const wchar_t* Key, const wchar_t* Name)
{
    const RegTextValue V = ReadRegText(HKEY_CLASSES_ROOT, Key, Name);
    return V.Found && V.Type == REG_SZ ? V.Text : L"(missing)";
}

HRESULT Create()
{
    IRmRoot* Root = nullptr;
    const HRESULT Hr = CoCreateInstance(CLSID_RmBridge, nullptr, CLSCTX_INPROC_SERVER, IID_IRmRoot,
                                        reinterpret_cast<void**>(&Root));
    if (Root)
        Root->Release();
    return Hr;
}

// Registers again however the test ends, for the tests that follow.
struct Reregister {
    ~Reregister() { Regsvr32(L"/s"); }
};

}  // namespace

TEST(CardRegistration, Regsvr32RegistersAndUnregisters)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ClearCardEnv();
    Reregister Guard;

    ASSERT_EQ(Regsvr32(L"/s"), 0);
    EXPECT_EQ(Value(ClassKey, nullptr), L"TarnelOSD VirtualCard");
    EXPECT_EQ(lstrcmpiW(Value(ServerKey, nullptr).c_str(), DllPath.c_str()), 0) << Utf8(Value(ServerKey, nullptr));
    EXPECT_EQ(Value(ServerKey, L"ThreadingModel"), L"Both");
    EXPECT_EQ(Create(), S_OK);

    // A registration of another server under the class is not removed.
    HKEY K;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, ServerKey, 0, KEY_SET_VALUE, &K), ERROR_SUCCESS);
    const std::wstring Other = L"C:\\windows\\system32\\realbridge.dll";
    RegSetValueExW(K, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(Other.c_str()),
                   static_cast<DWORD>((Other.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(K);
    EXPECT_EQ(Regsvr32(L"/u /s"), 0);
    EXPECT_EQ(Value(ServerKey, nullptr), Other);

    // Its own registration is removed whole.
    ASSERT_EQ(Regsvr32(L"/s"), 0);
    EXPECT_EQ(Regsvr32(L"/u /s"), 0);
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, ClassKey));
    EXPECT_EQ(Create(), REGDB_E_CLASSNOTREG);
    // Unregistering what is not registered is fine.
    EXPECT_EQ(Regsvr32(L"/u /s"), 0);

    ASSERT_EQ(Regsvr32(L"/s"), 0);
    EXPECT_EQ(Create(), S_OK);
    CoUninitialize();
}
