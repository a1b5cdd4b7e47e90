// The engine's link to the decoder card's OSD pin: finding and setting up the pin, starting and
// stopping its stream, and submitting OSD bitmaps, with the blocks the card may still read kept
// until it signals them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "RmBridge.h"

class TCardLink {
public:
    // The wait for the card's completion, in ms.
    static constexpr DWORD SubmitTimeout = 10000;
    // Submitted blocks whose completion timed out are kept (not freed, not written) until the
    // card signals them or the stream is stopped. While this many are kept, a submit hands the
    // card nothing new.
    static constexpr size_t HeldLimit = 8;

    TCardLink();
    ~TCardLink();
    TCardLink(const TCardLink&) = delete;
    TCardLink& operator=(const TCardLink&) = delete;

    // The bridge's OSD pin, its control and memory nodes, and property 422 set up from 446 and
    // 422; stops at the first failed call it tests, keeping what it found until then.
    void Connect();
    // The stream's Start, once, when there is a pin: true when it starts now.
    bool Start();
    // The stream's Stop, then 825 = 1 when the control node is held; nothing when not started.
    void Stop();
    bool Started() const { return FStarted; }
    // The pin's interfaces released and the kept blocks freed (the stream stopped before).
    void Release();

    // Hands Size bytes at Buffer to the card and waits for it (at most SubmitWait ms), then
    // points property 822 at Window and sets 824 = 1. True when the wait timed out: the card may
    // still read the buffer, which the caller gives to Hold or leaves untouched. Never raises.
    bool Submit(const uint8_t* Buffer, int32_t Size, const RmOsdWindow* Window);
    // The heap block of the submit that timed out last, freed when the card signals it.
    void Hold(uint8_t* Block);
    // Blocks the card may still read.
    size_t Held() const { return FHeld.size(); }

    IRmStream* Stream = nullptr;
    IRmControlNode* Control = nullptr;
    IRmMapMem* MapMem = nullptr;
    DWORD SubmitWait = SubmitTimeout;

private:
    struct THeldBuffer {
        uint8_t* Block;  // owned; null until Hold
        RmBufferDescriptor* Descriptor;
        RmCompletion* Completion;  // owns Completion->Event
    };
    void ReleaseSignalled();
    void ReleaseHeld();

    std::vector<THeldBuffer> FHeld;
    bool FStarted = false;
};
