// The card's record: every bridge call as a line, every submitted buffer, and their dumps into
// the folder VIRTUALCARD_DIR names (calls.log, frame-NNNNNN.osd). One record per process, shared
// by the callers' threads and the completion workers, under one lock.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "RmBridge.h"
#include "VirtualCardRecord.h"

namespace card {

class Record {
public:
    // Bytes of frames held in memory; past it the oldest frames keep their details only.
    static constexpr size_t KeptBytesLimit = 64u << 20;

    static Record& Instance();

    // A bridge object was created with this dump folder (empty: none): calls.log there is opened
    // for appending and frame numbers go on after the highest frame file present. False, with
    // Error, when calls.log cannot be opened.
    bool BeginSession(const std::wstring& Dir, std::string& Error);

    // Appends one call line.
    void Call(const std::string& Line);
    // Appends the call line of a submit and keeps its buffer (already copied by the caller);
    // returns the frame's id for Signalled.
    uint64_t Frame(const std::string& Line, const RmBufferDescriptor& Descriptor,
                   std::vector<uint8_t>&& Bytes);
    // The completion of frame Id is being signalled.
    void Signalled(uint64_t Id);

    void SetError(const std::string& Text);

    // The record-reading exports.
    void Reset();
    LONG CallCount();
    LONG CopyCall(LONG Index, char* Text, LONG Size);
    LONG FrameCount();
    LONG CopyFrame(LONG Index, VirtualCardFrameInfo* Info, void* Bytes, ULONG Size);
    LONG CopyError(char* Text, LONG Size);

    ~Record();

private:
    struct Entry {
        VirtualCardFrameInfo Info;
        std::vector<uint8_t> Bytes;
    };

    void CloseLog();
    void WriteLog(const std::string& Line);  // under M
    LONG DumpFrame(const std::vector<uint8_t>& Bytes);  // under M; the file number or 0
    void Report(const std::string& Text);    // under M: last error, and a line on stderr

    std::mutex M;
    std::vector<std::string> Calls;
    std::vector<Entry> Frames;
    uint64_t FirstId = 0;  // id of Frames[0]
    size_t KeptBytes = 0;
    size_t OldestKept = 0;  // frames before it have let their bytes go
    std::wstring Dir;
    HANDLE Log = INVALID_HANDLE_VALUE;
    LONG NextFile = 1;
    std::string LastError;
};

// Copies Text into Buffer as a zero-terminated string cut to Size; returns Text's length.
LONG CopyText(const std::string& Text, char* Buffer, LONG Size);

}  // namespace card
