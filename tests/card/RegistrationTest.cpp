// regsvr32 registers VirtualCard.dll under the bridge's class and removes it again.
#include "CardHarness.h"

using namespace cardtest;

namespace {

const wchar_t* const ClassKey = L"CLSID\\{5E91AF27-24D3-47AC-9C55-132F04C98281}";
const wchar_t* const ServerKey = L"CLSID\\{5E91AF27-24D3-47AC-9C55-132F04C98281}\\InprocServer32";

bool KeyExists(const wchar_t* Key)
{
    HKEY K;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, Key, 0, KEY_READ, &K) != ERROR_SUCCESS)
        return false;
    RegCloseKey(K);
    return true;
}

std::wstring Value(const wchar_t* Key, const wchar_t* Name)
{
    wchar_t Text[1024] = {};
    DWORD Size = sizeof Text - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CLASSES_ROOT, Key, Name, RRF_RT_REG_SZ, nullptr, Text, &Size) != ERROR_SUCCESS)
        return L"(missing)";
    return Text;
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
    EXPECT_FALSE(KeyExists(ClassKey));
    EXPECT_EQ(Create(), REGDB_E_CLASSNOTREG);
    // Unregistering what is not registered is fine.
    EXPECT_EQ(Regsvr32(L"/u /s"), 0);

    ASSERT_EQ(Regsvr32(L"/s"), 0);
    EXPECT_EQ(Create(), S_OK);
    CoUninitialize();
}
