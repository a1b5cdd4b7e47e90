// The world of the tests that drive OSD.dll as a host does: the library loaded by path and its six
// functions bound by ordinal, VirtualCard.dll registered (regsvr32) and loaded for its record,
// clean VIRTUALCARD_* variables per test, and a message pump that dispatches one message at a time
// so that a test can tell the engine's timer ticks from the rest.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "VirtualCardRecord.h"

namespace osdtest {

// The six functions as a host sees them: stdcall, a one-byte result (only AL is defined).
struct OsdApi {
    HMODULE Module = nullptr;
    uint8_t(__stdcall* CloseOSD)() = nullptr;                   // 1
    uint8_t(__stdcall* OSDTextout)(const char* Text) = nullptr;  // 2
    uint8_t(__stdcall* OSDOFF)(uint32_t Off) = nullptr;         // 3 (reads the slot's low byte)
    uint8_t(__stdcall* OpenFlash)(const char* Path) = nullptr;   // 4
    uint8_t(__stdcall* InitOSD)() = nullptr;                    // 5
    uint8_t(__stdcall* OpenFlashStream)() = nullptr;            // 6

    // LoadLibrary and bind by ordinal; false (with the reason in Error) when something lacks.
    bool Load(const std::wstring& Path, std::string& Error);
};

extern OsdApi Osd;
extern VirtualCardApi Card;
extern std::wstring OsdPath, CardPath;

// ---- Win32 helpers ---------------------------------------------------------------------------

std::wstring WindowsPath(const char* UnixOrWindowsPath);
std::string Utf8(const std::wstring& Text);
std::string Ansi(const std::wstring& Text);  // the ANSI code page, as the exports take paths
int Run(const std::wstring& CommandLine);  // exit code, -1 when it cannot start
std::wstring TempDir();                    // a new empty folder
void RemoveTree(const std::wstring& Dir);
bool WriteFileBytes(const std::wstring& Path, const std::vector<uint8_t>& Bytes);
bool ReadFileBytes(const std::wstring& Path, std::vector<uint8_t>& Bytes);
void ClearCardEnv();

// ---- The card's record -------------------------------------------------------------------------

std::vector<std::string> CardCalls(LONG From = 0);
struct CardFrame {
    VirtualCardFrameInfo Info;
    std::vector<uint8_t> Bytes;
};
std::vector<CardFrame> CardFrames(LONG From = 0);
LONG FrameCount();

// ---- Messages ----------------------------------------------------------------------------------

// True for the engine's capture timer ticks (WM_TIMER to the framework's utility window).
bool IsEngineTick(const MSG& Msg);
// Dispatch messages for Ms milliseconds; returns the number of engine ticks dispatched.
int Pump(DWORD Ms);
// Dispatch until Ticks engine ticks have been dispatched or TimeoutMs passed; after each tick
// calls AfterTick (may be empty). Returns the ticks seen.
int PumpTicks(int Ticks, DWORD TimeoutMs, void (*AfterTick)(void*) = nullptr, void* Context = nullptr);
// The engine's timer windows that exist now on this thread.
int EngineTimerWindows();

// ---- Fixture -----------------------------------------------------------------------------------

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;  // closes an engine a test left open
};

}  // namespace osdtest
