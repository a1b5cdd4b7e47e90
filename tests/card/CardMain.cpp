// virtualcard_test VIRTUALCARD.DLL: registers the DLL in the prefix with regsvr32, keeps it
// loaded for its record exports, and runs the tests.
#include <gtest/gtest.h>

#include <cstdio>

#include "CardHarness.h"

using namespace cardtest;

namespace {

// The Windows form of a path CTest passes (a Unix path under Wine).
std::wstring WindowsPath(const char* Path)
{
    using DosName = wchar_t*(__cdecl*)(const char*);
    auto ToDos = reinterpret_cast<DosName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (ToDos && Path[0] == '/') {
        if (wchar_t* Dos = ToDos(Path)) {
            std::wstring Result = Dos;
            HeapFree(GetProcessHeap(), 0, Dos);
            return Result;
        }
    }
    const int N = MultiByteToWideChar(CP_ACP, 0, Path, -1, nullptr, 0);
    std::wstring Result(N > 0 ? N - 1 : 0, L'\0');
    if (N > 1)
        MultiByteToWideChar(CP_ACP, 0, Path, -1, Result.data(), N);
    return Result;
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: virtualcard_test VirtualCard.dll [gtest options]\n");
        return 2;
    }
    DllPath = WindowsPath(argv[1]);
    if (GetFileAttributesW(DllPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::fprintf(stderr, "virtualcard_test: %s: no such file\n", argv[1]);
        return 2;
    }
    const int Rc = Regsvr32(L"/s");
    if (Rc != 0) {
        std::fprintf(stderr, "virtualcard_test: regsvr32 /s %s failed (exit code %d)\n", Utf8(DllPath).c_str(), Rc);
        return 1;
    }
    // Held for the whole run: the record lives in the DLL, and COM unloads its servers when the
    // last apartment closes.
    HMODULE Module = LoadLibraryW(DllPath.c_str());
    if (!Card.Load(Module)) {
        std::fprintf(stderr, "virtualcard_test: %s does not load or lacks the VirtualCard exports (error %lu)\n",
                     Utf8(DllPath).c_str(), GetLastError());
        return 1;
    }
    const int Result = RUN_ALL_TESTS();
    FreeLibrary(Module);
    return Result;
}
