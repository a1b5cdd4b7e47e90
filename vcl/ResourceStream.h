// TResourceStream: a resource of a module, read in place as a read-only stream.
#pragma once

#include <windows.h>

#include <string>

#include "Classes.h"

class EResNotFound : public Exception {
public:
    using Exception::Exception;
};

class TResourceStream : public TStream {
public:
    // The resource Name (the look-up ignores case) of type Type in Instance's module; a
    // missing resource raises EResNotFound "Resource NAME not found".
    TResourceStream(HINSTANCE Instance, const std::string& Name, const wchar_t* Type = MAKEINTRESOURCEW(10));

    int32_t Read(void* Buffer, int32_t Count) override;
    // Raises EStreamError: the stream is read-only.
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return FSize; }
    // Raises EStreamError: the stream is read-only.
    void SetSize(int64_t NewSize) override;

    const uint8_t* Memory() const { return FMemory; }

private:
    const uint8_t* FMemory = nullptr;
    int64_t FSize = 0;
    int64_t FPosition = 0;
};
