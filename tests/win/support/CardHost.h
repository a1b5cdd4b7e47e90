// VirtualCard.dll in a test program: registered in the prefix and loaded for its record, its
// VIRTUALCARD_* variables cleared, and what it recorded read back (in process, or from calls.log
// in its dump folder). The includer has card/ on its include path.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "VirtualCardRecord.h"
#include "WinTest.h"

namespace wintest {

// regsvr32 /s on the DLL at Path; false with the reason in Error.
inline bool RegisterCard(const std::wstring& Path, std::string& Error)
{
    const int Rc = Regsvr32(L"/s", Path);
    if (Rc != 0)
        Error = "regsvr32 /s " + Utf8(Path) + " failed (exit code " + std::to_string(Rc) + ")";
    return Rc == 0;
}

// Registers the DLL at Path and loads it for its record exports into Card. The module stays
// loaded until the caller frees it: the record lives in the DLL, and COM unloads its servers
// when the last apartment closes. False with the reason in Error.
inline bool LoadCard(const std::wstring& Path, VirtualCardApi& Card, HMODULE& Module, std::string& Error)
{
    if (!RegisterCard(Path, Error))
        return false;
    Module = LoadLibraryW(Path.c_str());
    if (!Card.Load(Module)) {
        Error = Utf8(Path) + " does not load or lacks the VirtualCard exports (error " +
                std::to_string(GetLastError()) + ")";
        return false;
    }
    return true;
}

inline void ClearCardEnv()
{
    for (const char* Name : {"VIRTUALCARD_DIR", "VIRTUALCARD_MODE", "VIRTUALCARD_PROP446", "VIRTUALCARD_PROP422"})
        SetEnvironmentVariableA(Name, nullptr);
}

// The recorded calls from call From on.
inline std::vector<std::string> CardCalls(const VirtualCardApi& Card, LONG From = 0)
{
    std::vector<std::string> Lines;
    const LONG N = Card.CallCount();
    for (LONG I = From; I < N; ++I) {
        const LONG Length = Card.Call(I, nullptr, 0);
        std::string Text(size_t(Length > 0 ? Length : 0), '\0');
        Card.Call(I, Text.data(), Length + 1);
        Lines.push_back(Text);
    }
    return Lines;
}

struct CardFrame {
    VirtualCardFrameInfo Info;
    std::vector<uint8_t> Bytes;  // empty when the card no longer keeps them
    LONG Copied;                 // what the card said it copied
};

// The recorded frames from frame From on.
inline std::vector<CardFrame> CardFrames(const VirtualCardApi& Card, LONG From = 0)
{
    std::vector<CardFrame> Frames;
    const LONG N = Card.FrameCount();
    for (LONG I = From; I < N; ++I) {
        CardFrame F{};
        Card.Frame(I, &F.Info, nullptr, 0);
        F.Bytes.resize(F.Info.Kept ? F.Info.ByteCount : 0);
        F.Copied = Card.Frame(I, nullptr, F.Bytes.data(), ULONG(F.Bytes.size()));
        Frames.push_back(std::move(F));
    }
    return Frames;
}

// A frame's palette index at a pixel of the 640 x 480 OSD picture (after its 1032-byte header).
inline uint8_t PixelAt(const CardFrame& F, int X, int Y) { return F.Bytes[1032 + Y * 640 + X]; }

// The extent of the non-transparent capture (index 127 is the see-through one) from row 50: the
// control's size as the card sees it.
inline std::pair<int, int> CapturedSize(const CardFrame& F)
{
    int W = 0, H = 0;
    for (int y = 50; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (PixelAt(F, x, y) != 127) {
                W = std::max(W, x + 1);
                H = std::max(H, y - 50 + 1);
            }
    return {W, H};
}

// The lines of calls.log in the card's dump folder Dir.
inline std::vector<std::string> CallsLog(const std::wstring& Dir)
{
    return FileLines(Dir + L"\\calls.log");
}

}  // namespace wintest
