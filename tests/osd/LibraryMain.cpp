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
    std::vector<std::wstring> Files;
    if (!FileArguments(argc, argv, 2, "OSD.dll VirtualCard.dll", Files))
        return 2;
    OsdPath = Files[0];
    CardPath = Files[1];
    HMODULE CardModule = nullptr;
    std::string Error;
    if (!LoadCard(CardPath, Card, CardModule, Error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    if (!Osd.Load(OsdPath, Error)) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], Utf8(OsdPath).c_str(), Error.c_str());
        return 1;
    }
    const int Result = RUN_ALL_TESTS();
    FreeLibrary(Osd.Module);
    FreeLibrary(CardModule);
    return Result;
}
