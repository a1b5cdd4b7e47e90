// The world of the VirtualCard tests: the registered DLL, its record exports, a fresh dump folder
// and clean VIRTUALCARD_* variables per test, and a connection made the way the engine makes it.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CardHost.h"
#include "RmBridge.h"
#include "VirtualCardRecord.h"
#include "WinTest.h"

namespace cardtest {

using namespace wintest;

// The DLL under test (Windows path) and its record exports; set up by main.
extern std::wstring DllPath;
extern VirtualCardApi Card;

// ---- Small Win32 helpers -------------------------------------------------------------------

void SetEnv(const char* Name, const char* Value);  // nullptr removes it
void SetEnv(const char* Name, const std::wstring& Value);
int Regsvr32(const wchar_t* Options);  // e.g. L"/s" or L"/u /s", on DllPath
std::vector<std::wstring> FilesIn(const std::wstring& Dir);  // names of the files, sorted

// ---- The record ------------------------------------------------------------------------------

// The recorded calls from call From on, and the recorded frames, each copied whole.
std::vector<std::string> RecordedCalls(LONG From = 0);
std::vector<CardFrame> RecordedFrames();

// ---- A buffer like the engine's frame --------------------------------------------------------

constexpr ULONG FrameSize = 308232;  // 8 + 1024 + 640 x 480

// Size bytes in their own pages (so a test can free them), with an OSD header and a pattern
// that depends on Seed.
class PageBuffer {
public:
    explicit PageBuffer(size_t Size, uint8_t Seed = 0);
    ~PageBuffer();
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    uint8_t* Data() const { return P; }
    size_t Size() const { return N; }
    std::vector<uint8_t> Copy() const { return std::vector<uint8_t>(P, P + N); }
    void Free();  // releases the pages now

private:
    uint8_t* P = nullptr;
    size_t N = 0;
};

// ---- A connection made as the engine makes it ------------------------------------------------

struct Connection {
    HRESULT CreateHr = E_FAIL, FindHr = E_FAIL, ControlHr = E_FAIL, MapMemHr = E_FAIL;
    IRmStream* Stream = nullptr;
    IRmControlNode* Control = nullptr;
    IRmMapMem* MapMem = nullptr;
    RmPropertyValue A = 0, B = 0;  // 446 and 422 as read
    RmOsdWindow Window = {0, 0, 640, 480};
    IRmRoot* Root = nullptr;

    ~Connection() { Release(); }
    // Create the root, find the pin, Init, query both nodes, then the 422 set-up.
    void Connect();
    // SubmitBuffer and the wait; then 822 and 824 when the node is held. Returns the wait's
    // result, or the submit's failure.
    DWORD Submit(const void* Buffer, ULONG Size, DWORD WaitMs = 10000);
    void Stop();  // Stop, then 825 = 1 when the node is held
    void Release();
};

// 422 as the engine writes it from 446 (A) and 422 (B).
RmPropertyValue Mode422(RmPropertyValue A, RmPropertyValue B);

// The per-test world.
class CardTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::wstring Dir;  // an empty folder, not yet named in VIRTUALCARD_DIR
};

// A new manual-reset, unsignalled event, optionally named.
HANDLE NewEvent(const wchar_t* Name = nullptr);
// True when an event of that name still exists (someone holds a handle to it).
bool EventExists(const wchar_t* Name);
// Waits up to 5 s for Condition; returns its last value.
template <typename F>
bool Eventually(F Condition)
{
    return WaitFor(Condition, 5000, 10);
}

}  // namespace cardtest
