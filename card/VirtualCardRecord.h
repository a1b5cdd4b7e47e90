// What VirtualCard.dll recorded, read in process through its extra exports. A host test loads the
// DLL itself (LoadLibrary on the registered file, so the record outlives COM's own unloading of
// the server) and binds the functions with VirtualCardApi::Load.
#pragma once

#include <windows.h>

#include <type_traits>

extern "C" {

// One submitted buffer as the card recorded it.
struct VirtualCardFrameInfo {
    ULONG ByteCount;       // from the descriptor
    LONG FileNumber;       // N of frame-N.osd, or 0 when no folder was given
    LONG Kept;             // 1 while the bytes are held in memory (the oldest are let go past 64 MiB)
    LONG Signalled;        // 1 once the card has signalled the completion event
    BYTE Descriptor[56];   // the descriptor as it was handed over
};

// Forgets every recorded call and frame and closes calls.log; the next bridge object reopens it.
void WINAPI VirtualCardReset();
// Number of recorded calls.
LONG WINAPI VirtualCardCallCount();
// Copies call Index (from 0) into Text, zero-terminated and cut to Size bytes. Returns the line's
// full length, or -1 when there is no such call.
LONG WINAPI VirtualCardCall(LONG Index, char* Text, LONG Size);
// Number of recorded frames.
LONG WINAPI VirtualCardFrameCount();
// Fills Info (when given) for frame Index and copies up to Size of its bytes to Bytes (when
// given and the bytes are kept). Returns the number of bytes copied, or -1 when there is no such
// frame.
LONG WINAPI VirtualCardFrame(LONG Index, VirtualCardFrameInfo* Info, void* Bytes, ULONG Size);
// The last configuration or dump error as text (empty when there was none); returns its length.
LONG WINAPI VirtualCardLastError(char* Text, LONG Size);

}  // extern "C"

// The exports bound from a loaded VirtualCard.dll.
struct VirtualCardApi {
    decltype(&VirtualCardReset) Reset = nullptr;
    decltype(&VirtualCardCallCount) CallCount = nullptr;
    decltype(&VirtualCardCall) Call = nullptr;
    decltype(&VirtualCardFrameCount) FrameCount = nullptr;
    decltype(&VirtualCardFrame) Frame = nullptr;
    decltype(&VirtualCardLastError) LastError = nullptr;

    // False when Module lacks one of them.
    bool Load(HMODULE Module)
    {
        auto Bind = [Module](auto& Fn, const char* Name) {
            Fn = reinterpret_cast<std::remove_reference_t<decltype(Fn)>>(
                reinterpret_cast<void*>(GetProcAddress(Module, Name)));
            return Fn != nullptr;
        };
        return Module && Bind(Reset, "VirtualCardReset") && Bind(CallCount, "VirtualCardCallCount") &&
               Bind(Call, "VirtualCardCall") && Bind(FrameCount, "VirtualCardFrameCount") &&
               Bind(Frame, "VirtualCardFrame") && Bind(LastError, "VirtualCardLastError");
    }
};
