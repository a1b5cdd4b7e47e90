/*
 * Lets COM code read and write a framework TStream through IStream by forwarding each call to the
 * stream at its current position. COM's unsigned counts and 64-bit offsets are turned into the
 * stream's int32 and int64 calls: reads and writes are cut into 1 GiB pieces, and seeks are
 * checked for a target before the start. Every stream exception is caught and returned as a
 * storage error code. Whether the adapter deletes the stream is fixed when it is made.
 */
#include "AxCtrls.h"

#include <algorithm>
#include <vector>

TStreamAdapter::TStreamAdapter(TStream* Stream, TStreamOwnership Ownership)
    : com::Object<IStream>(0), FStream(Stream), FOwnership(Ownership)
{
}

TStreamAdapter::~TStreamAdapter()
{
    // Only an owned stream is deleted; a referenced one is left to the caller.
    if (FOwnership == soOwned)
        delete FStream;
}

void* TStreamAdapter::Interface(REFIID Iid)
{
    // Only the two stream interfaces are answered here; any other request gets null.
    if (IsEqualIID(Iid, IID_ISequentialStream) || IsEqualIID(Iid, IID_IStream))
        return static_cast<IStream*>(this);
    return nullptr;
}

HRESULT TStreamAdapter::Read(void* Buffer, ULONG Count, ULONG* Done)
{
    if (Done)
        *Done = 0;
    if (!Buffer)
        return STG_E_INVALIDPOINTER;
    try {
        ULONG Total = 0;
        // Example: a Count of 3 GiB makes three 1 GiB calls. A call returning 0 or less ends the
        // loop early, and whatever was read so far is reported.
        while (Total < Count) {  // TStream moves at most 2 GiB - 1 per call
            const int32_t Part = static_cast<int32_t>(std::min<ULONG>(Count - Total, 0x40000000));
            const int32_t N = FStream->Read(static_cast<uint8_t*>(Buffer) + Total, Part);
            if (N <= 0)
                break;
            Total += static_cast<ULONG>(N);
        }
        if (Done)
            *Done = Total;
        // Exceptions from the stream after a partial read lose the count already read: Done stays
        // 0.
        return S_OK;  // fewer bytes than asked: the end of the stream
    } catch (...) {
        return STG_E_READFAULT;
    }
}

HRESULT TStreamAdapter::Write(const void* Buffer, ULONG Count, ULONG* Done)
{
    if (Done)
        *Done = 0;
    if (!Buffer)
        return STG_E_INVALIDPOINTER;
    try {
        ULONG Total = 0;
        while (Total < Count) {
            const int32_t Part = static_cast<int32_t>(std::min<ULONG>(Count - Total, 0x40000000));
            const int32_t N = FStream->Write(static_cast<const uint8_t*>(Buffer) + Total, Part);
            if (N <= 0)
                break;
            Total += static_cast<ULONG>(N);
        }
        if (Done)
            *Done = Total;
        // A short write still reports the bytes written in Done.
        return Total == Count ? S_OK : STG_E_MEDIUMFULL;
    } catch (...) {
        return STG_E_WRITEFAULT;
    }
}

HRESULT TStreamAdapter::Seek(LARGE_INTEGER Move, DWORD Origin, ULARGE_INTEGER* NewPosition)
{
    try {
        int64_t Base = 0;
        TSeekOrigin From;
        switch (Origin) {
        case STREAM_SEEK_SET: From = TSeekOrigin::soBeginning; break;
        case STREAM_SEEK_CUR: From = TSeekOrigin::soCurrent; Base = FStream->Position(); break;
        case STREAM_SEEK_END: From = TSeekOrigin::soEnd; Base = FStream->Size(); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        // The target is worked out first, so a seek before byte 0 is refused without moving.
        // Example: at position 10, a move of -20 from the current position gives -10 and is
        // refused.
        if (Base + Move.QuadPart < 0)
            return STG_E_INVALIDFUNCTION;  // before the start: the position stays
        const int64_t Position = FStream->Seek(Move.QuadPart, From);
        if (NewPosition)
            NewPosition->QuadPart = static_cast<ULONGLONG>(Position);
        return S_OK;
    } catch (...) {
        return STG_E_INVALIDFUNCTION;
    }
}

HRESULT TStreamAdapter::SetSize(ULARGE_INTEGER NewSize)
{
    try {
        if (NewSize.QuadPart > static_cast<ULONGLONG>(INT64_MAX))
            return STG_E_INVALIDFUNCTION;
        const auto Size = static_cast<int64_t>(NewSize.QuadPart);
        FStream->SetSize(Size);
        // The size is read back because a stream may ignore SetSize, as the base TStream does;
        // that case gives E_FAIL.
        return FStream->Size() == Size ? S_OK : E_FAIL;
    } catch (...) {
        return STG_E_MEDIUMFULL;
    }
}

HRESULT TStreamAdapter::CopyTo(IStream* Target, ULARGE_INTEGER Count, ULARGE_INTEGER* Read, ULARGE_INTEGER* Written)
{
    if (Read)
        Read->QuadPart = 0;
    if (Written)
        Written->QuadPart = 0;
    if (!Target)
        return STG_E_INVALIDPOINTER;
    try {
        // Copies in 64 KiB blocks from this stream's position. Read counts bytes taken from this
        // stream, even when the target accepted fewer.
        std::vector<uint8_t> Block(64 * 1024);
        ULONGLONG Left = Count.QuadPart, TotalRead = 0, TotalWritten = 0;
        HRESULT Result = S_OK;
        while (Left > 0) {
            const auto Want = static_cast<int32_t>(std::min<ULONGLONG>(Left, Block.size()));
            const int32_t Got = FStream->Read(Block.data(), Want);
            // The end of this stream before Count bytes is not an error: the result stays S_OK
            // with the smaller totals.
            if (Got <= 0)
                break;
            TotalRead += static_cast<ULONGLONG>(Got);
            ULONG Put = 0;
            Result = Target->Write(Block.data(), static_cast<ULONG>(Got), &Put);
            TotalWritten += Put;
            if (FAILED(Result))
                break;
            // A target that writes less than it was given but reports success still stops the
            // copy, as a full medium.
            if (Put != static_cast<ULONG>(Got)) {
                Result = STG_E_MEDIUMFULL;
                break;
            }
            Left -= static_cast<ULONGLONG>(Got);
        }
        if (Read)
            Read->QuadPart = TotalRead;
        if (Written)
            Written->QuadPart = TotalWritten;
        return Result;
    } catch (...) {
        return STG_E_READFAULT;
    }
}

HRESULT TStreamAdapter::Commit(DWORD) { return S_OK; }

HRESULT TStreamAdapter::Revert() { return STG_E_REVERTED; }

HRESULT TStreamAdapter::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT TStreamAdapter::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT TStreamAdapter::Stat(STATSTG* Info, DWORD)
{
    if (!Info)
        return STG_E_INVALIDPOINTER;
    try {
        *Info = {};
        Info->type = STGTY_STREAM;
        Info->cbSize.QuadPart = static_cast<ULONGLONG>(FStream->Size());
        Info->grfMode = STGM_READWRITE;
        Info->grfLocksSupported = 0;
        return S_OK;  // no name, whatever Flags ask: pwcsName stays null
    } catch (...) {
        return STG_E_ACCESSDENIED;
    }
}

HRESULT TStreamAdapter::Clone(IStream** Copy)
{
    // The out pointer is nulled even though cloning always fails.
    if (Copy)
        *Copy = nullptr;
    return E_NOTIMPL;
}
