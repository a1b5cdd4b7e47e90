// osd_library_test OSD.DLL VIRTUALCARD.DLL [gtest options]: registers VirtualCard.dll in the
// prefix (Flash85.ocx is registered by the flash85_register fixture), keeps it loaded for its
// record, loads OSD.dll and binds its functions by ordinal, and runs the tests.
#include <gtest/gtest.h>

#include <cstdio>

#include "LibraryHarness.h"

using namespace osdtest;

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OSD.dll VirtualCard.dll [gtest options]\n", argv[0]);
        return 2;
    }
    OsdPath = WindowsPath(argv[1]);
    CardPath = WindowsPath(argv[2]);
    for (const std::wstring* P : {&OsdPath, &CardPath})
        if (GetFileAttributesW(P->c_str()) == INVALID_FILE_ATTRIBUTES) {
            std::fprintf(stderr, "%s: %s: no such file\n", argv[0], Utf8(*P).c_str());
            return 2;
        }
    const int Rc = Run(L"regsvr32.exe /s \"" + CardPath + L"\"");
    if (Rc != 0) {
        std::fprintf(stderr, "%s: regsvr32 /s %s failed (exit code %d)\n", argv[0], Utf8(CardPath).c_str(), Rc);
        return 1;
    }
    // Held for the whole run: the record lives in the DLL, and COM unloads its servers when the
    // last apartment closes.
    HMODULE CardModule = LoadLibraryW(CardPath.c_str());
    if (!Card.Load(CardModule)) {
        std::fprintf(stderr, "%s: %s does not load or lacks the VirtualCard exports (error %lu)\n", argv[0],
                     Utf8(CardPath).c_str(), GetLastError());
        return 1;
    }
    std::string Error;
    if (!Osd.Load(OsdPath, Error)) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], Utf8(OsdPath).c_str(), Error.c_str());
        return 1;
    }
    const int Result = RUN_ALL_TESTS();
    FreeLibrary(Osd.Module);
    FreeLibrary(CardModule);
    return Result;
}
