// A card bridge pin inside the test program: one object answering IRmStream, IRmControlNode and
// IRmMapMem, recording what the engine hands it. It signals completion at once, or never (the
// test signals later), and keeps each buffer's address and a copy of its bytes at submit time.
// OnSubmit, when set, runs inside each SubmitBuffer, as a card that calls back while it reads.
#pragma once

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "RmBridge.h"

struct TFakeSubmit {
    RmBufferDescriptor Descriptor;   // as handed over
    const uint8_t* Buffer;           // the address handed over
    std::vector<uint8_t> Bytes;      // the bytes at submit time
    HANDLE Event;                    // the engine's handle (not ours to close)
    bool EventWasSignalled;          // signalled already when handed over
};

class TFakeCard : public IRmStream, public IRmControlNode, public IRmMapMem {
public:
    bool SignalAtOnce = true;
    bool KeepBytes = true;
    std::vector<TFakeSubmit> Submits;
    std::vector<std::string> Calls;
    std::vector<RmOsdWindow> Windows;           // what 822 pointed at, read at the call
    std::vector<const RmOsdWindow*> WindowAddresses;
    std::function<void()> OnSubmit;

    // Signal every completion event not signalled yet.
    void SignalAll()
    {
        for (TFakeSubmit& S : Submits)
            if (WaitForSingleObject(S.Event, 0) == WAIT_TIMEOUT)
                SetEvent(S.Event);
    }

    // IUnknown (through IRmStream)
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override
    {
        *Object = nullptr;
        if (IsEqualIID(Iid, IID_IUnknown) || IsEqualIID(Iid, IID_IRmStream) || IsEqualIID(Iid, IID_IRmBridge))
            *Object = static_cast<IRmStream*>(this);
        else if (IsEqualIID(Iid, IID_IRmControlNode))
            *Object = static_cast<IRmControlNode*>(this);
        else if (IsEqualIID(Iid, IID_IRmMapMem))
            *Object = static_cast<IRmMapMem*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++Refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--Refs); }
    LONG Refs = 0;  // the test owns the object; this counts the engine's references

    // IRmBridge
    HRESULT STDMETHODCALLTYPE Start() override { return Note("Start"); }
    HRESULT STDMETHODCALLTYPE BridgeSlot4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stop() override { return Note("Stop"); }
    HRESULT STDMETHODCALLTYPE Init() override { return Note("Init"); }
    HRESULT STDMETHODCALLTYPE BridgeSlot7() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BridgeSlot8() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BridgeSlot9() override { return E_NOTIMPL; }
    // IRmStream
    HRESULT STDMETHODCALLTYPE StreamSlot10() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StreamSlot11() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SubmitBuffer(RmBufferDescriptor* Descriptor, RmCompletion* Completion) override
    {
        TFakeSubmit S;
        S.Descriptor = *Descriptor;
        S.Buffer = reinterpret_cast<const uint8_t*>(Descriptor->Address);
        if (KeepBytes)
            S.Bytes.assign(S.Buffer, S.Buffer + Descriptor->ByteCount);
        S.Event = Completion->Event;
        S.EventWasSignalled = WaitForSingleObject(Completion->Event, 0) != WAIT_TIMEOUT;
        Submits.push_back(std::move(S));
        Calls.push_back("SubmitBuffer " + std::to_string(Descriptor->ByteCount));
        if (OnSubmit)
            OnSubmit();
        if (SignalAtOnce)
            SetEvent(Completion->Event);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE StreamSlot13() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StreamSlot14() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StreamSlot15() override { return E_NOTIMPL; }

    // IRmControlNode (its IUnknown slots reach the same object)
    HRESULT STDMETHODCALLTYPE NodeSlot3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NodeSlot4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NodeSlot5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProperty(ULONG Number, RmPropertyValue Value) override
    {
        if (Number == RmPropertyOsdWindow) {
            const auto* W = reinterpret_cast<const RmOsdWindow*>(Value);
            WindowAddresses.push_back(W);
            Windows.push_back(*W);
            return Note("SetProperty 822");
        }
        return Note("SetProperty " + std::to_string(Number) + " " + std::to_string(Value));
    }
    HRESULT STDMETHODCALLTYPE GetProperty(ULONG Number, RmPropertyValue* Value) override
    {
        Note("GetProperty " + std::to_string(Number));
        return E_NOTIMPL;
    }
    // IRmMapMem
    HRESULT STDMETHODCALLTYPE MapMemSlot3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MapMemSlot4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MapMemSlot5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MapMemSlot6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MapMemSlot7() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MapMemSlot8() override { return E_NOTIMPL; }

private:
    HRESULT Note(const std::string& Call)
    {
        Calls.push_back(Call);
        return S_OK;
    }
};
