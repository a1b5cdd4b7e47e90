/*
 * Serves a module's resource as a read-only stream straight from the memory the system maps for
 * it. The constructor finds, loads and locks the resource once; Read then copies from FMemory at
 * FPosition, and Write and SetSize always raise EStreamError.
 */
#include "ResourceStream.h"

#include <algorithm>
#include <cstring>

#include "WinUtils.h"

TResourceStream::TResourceStream(HINSTANCE Instance, const std::string& Name, const wchar_t* Type)
{
    const std::wstring WideName = AnsiToWide(Name);
    HRSRC Info = FindResourceW(Instance, WideName.c_str(), Type);
    // Each step runs only after the one before succeeded, so a missing resource, a failed load and
    // a failed lock all raise the same EResNotFound.
    HGLOBAL Data = Info ? LoadResource(Instance, Info) : nullptr;
    const void* Memory = Data ? LockResource(Data) : nullptr;
    if (!Memory)
        throw EResNotFound("Resource " + Name + " not found");
    FMemory = static_cast<const uint8_t*>(Memory);
    FSize = SizeofResource(Instance, Info);
}

int32_t TResourceStream::Read(void* Buffer, int32_t Count)
{
    if (Count <= 0 || FPosition >= FSize)
        return 0;
    // Copies at most the bytes left: with FSize 10, FPosition 8 and Count 5, N is 2.
    const auto N = static_cast<int32_t>(std::min<int64_t>(Count, FSize - FPosition));
    std::memcpy(Buffer, FMemory + FPosition, static_cast<size_t>(N));
    FPosition += N;
    return N;
}

int32_t TResourceStream::Write(const void*, int32_t)
{
    throw EStreamError("Can't write to a read-only resource stream");
}

void TResourceStream::SetSize(int64_t) { throw EStreamError("Can't change the size of a read-only resource stream"); }

int64_t TResourceStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    const int64_t Base = Origin == TSeekOrigin::soBeginning ? 0 : Origin == TSeekOrigin::soCurrent ? FPosition : FSize;
    // A target below 0 leaves FPosition unchanged; a target past FSize is kept, and Read then
    // returns 0.
    if (Base + Offset >= 0)
        FPosition = Base + Offset;
    return FPosition;
}
