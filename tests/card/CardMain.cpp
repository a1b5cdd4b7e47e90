// virtualcard_test VIRTUALCARD.DLL: registers the DLL in the prefix with regsvr32, keeps it
// loaded for its record exports, and runs the tests.
#include <gtest/gtest.h>

#include <cstdio>

#include "CardHarness.h"

using namespace cardtest;

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    std::vector<std::wstring> Files;
    if (!FileArguments(argc, argv, 1, "VirtualCard.dll", Files))
        return 2;
    DllPath = Files[0];
    HMODULE Module = nullptr;
    std::string Error;
    if (!LoadCard(DllPath, Card, Module, Error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    const int Result = RUN_ALL_TESTS();
    FreeLibrary(Module);
    return Result;
}
