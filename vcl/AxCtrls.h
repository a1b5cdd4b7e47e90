// TStreamAdapter: a framework stream seen as a COM IStream, so COM objects (a control's
// persistence interface) can read and write it.
#pragma once

#include <windows.h>

#include <objidl.h>

#include "Classes.h"
#include "ComObject.h"

enum TStreamOwnership { soReference, soOwned };

// Reference-counted from 0: hold it in a COM pointer. With soOwned the stream is deleted with
// the adapter; with soReference it stays the caller's and must outlive the adapter.
// Read, Write, Seek, SetSize, Stat and CopyTo work on the stream at its own position;
// Commit does nothing; Revert, LockRegion and UnlockRegion are refused; Clone is not
// implemented. No exception leaves a method: a failing stream gives a failure result.
class TStreamAdapter : public com::Object<IStream> {
public:
    explicit TStreamAdapter(TStream* Stream, TStreamOwnership Ownership = soReference);
    TStreamAdapter(const TStreamAdapter&) = delete;
    TStreamAdapter& operator=(const TStreamAdapter&) = delete;

    TStream* Stream() const { return FStream; }

    HRESULT STDMETHODCALLTYPE Read(void* Buffer, ULONG Count, ULONG* Done) override;
    HRESULT STDMETHODCALLTYPE Write(const void* Buffer, ULONG Count, ULONG* Done) override;

    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER Move, DWORD Origin, ULARGE_INTEGER* NewPosition) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER NewSize) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* Target, ULARGE_INTEGER Count, ULARGE_INTEGER* Read,
                                     ULARGE_INTEGER* Written) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER Offset, ULARGE_INTEGER Count, DWORD LockType) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER Offset, ULARGE_INTEGER Count, DWORD LockType) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* Info, DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream** Copy) override;

private:
    ~TStreamAdapter() override;
    void* Interface(REFIID Iid) override;

    TStream* FStream;
    TStreamOwnership FOwnership;
};
