/*
 * Wraps the Flash control so a test can see what the control's window received from the mouse,
 * count its context menus and advance frames on demand, all through the IFlashProbe interface. The
 * overrides Received, MenuAsked and MenuShown feed counters and a bounded log. The probe methods
 * read those counters, and ResetMouseLog clears them. Creation goes through a class factory that
 * refuses aggregation. ProbedClass registers that factory under the Flash class id when it is
 * constructed and revokes it when it is destroyed.
 */
#include "FlashProbe.h"

#include <array>
#include <deque>
#include <string>

#include "ComObject.h"
#include "FlashControl.h"

namespace flashprobe {

namespace {

constexpr size_t MouseLogLength = 256;

class ProbedControl final : public flashocx::FlashControl, public IFlashProbe {
public:
    static HRESULT Create(REFIID Iid, void** Out)
    {
        if (!Out)
            return E_POINTER;
        *Out = nullptr;
        return flashocx::Guarded([&] {
            auto* C = new ProbedControl();
            // QueryInterface takes the caller's reference before Release drops the one held since
            // construction.
            const HRESULT R = C->QueryInterface(Iid, Out);
            C->Release();
            return R;
        });
    }

    // IUnknown: the control's, for the probe too.
    STDMETHODIMP QueryInterface(REFIID Iid, void** Out) override { return FlashControl::QueryInterface(Iid, Out); }
    STDMETHODIMP_(ULONG) AddRef() override { return FlashControl::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return FlashControl::Release(); }

    // IFlashProbe
    STDMETHODIMP MouseMessageCount(UINT Message, long* Count) override
    {
        if (!Count)
            return E_POINTER;
        // Mouse messages index the count array by their offset from WM_MOUSEFIRST, so
        // WM_LBUTTONDOWN (0x201) reads slot 1.
        if (Message >= WM_MOUSEFIRST && Message <= WM_MOUSEWHEEL)
            *Count = FMouseCounts[Message - WM_MOUSEFIRST];
        else if (Message == WM_CONTEXTMENU)
            *Count = FContextMenuMessages;
        else
            return E_INVALIDARG;
        return S_OK;
    }
    STDMETHODIMP MouseLog(BSTR* Log) override
    {
        if (!Log)
            return E_POINTER;
        return flashocx::Guarded([&] {
            std::wstring L;
            for (UINT M : FMouseLog) {
                wchar_t Hex[16];
                // Only the first entry has no leading space, giving "0x201 0x202". Sixteen
                // characters hold a space, "0x", eight hex digits and the terminator.
                wsprintfW(Hex, L"%s0x%X", L.empty() ? L"" : L" ", M);
                L += Hex;
            }
            *Log = SysAllocStringLen(L.data(), UINT(L.size()));
            return *Log ? S_OK : E_OUTOFMEMORY;
        });
    }
    STDMETHODIMP ResetMouseLog() override
    {
        FMouseCounts.fill(0);
        FContextMenuMessages = 0;
        FMouseLog.clear();
        FMenusAsked = FMenusShown = 0;
        return S_OK;
    }
    STDMETHODIMP MenuCount(long* Asked, long* Shown) override
    {
        if (!Asked || !Shown)
            return E_POINTER;
        *Asked = FMenusAsked;
        *Shown = FMenusShown;
        return S_OK;
    }
    STDMETHODIMP StepFrames(long Frames) override
    {
        // The cap bounds how long one call can spend ticking.
        if (Frames < 0 || Frames > 100000)
            return E_INVALIDARG;
        return flashocx::Guarded([&] {
            if (!Movie())
                return E_FAIL;
            for (long I = 0; I < Frames; ++I)
                Tick();
            return S_OK;
        });
    }
    STDMETHODIMP FramesPlayed(long* Frames) override
    {
        if (!Frames)
            return E_POINTER;
        *Frames = Movie() ? long(Movie()->Ticks()) : 0L;
        return S_OK;
    }

private:
    ProbedControl() = default;

    void* Interface(REFIID Iid) override
    {
        if (IsEqualIID(Iid, IID_IFlashProbe))
            return static_cast<IFlashProbe*>(this);
        return FlashControl::Interface(Iid);
    }

    void Received(UINT Message) override
    {
        // Messages outside the mouse range and WM_CONTEXTMENU return early, so they are neither
        // counted nor logged.
        if (Message >= WM_MOUSEFIRST && Message <= WM_MOUSEWHEEL)
            ++FMouseCounts[Message - WM_MOUSEFIRST];
        else if (Message == WM_CONTEXTMENU)
            ++FContextMenuMessages;
        else
            return;
        FMouseLog.push_back(Message);
        // Keeps only the newest MouseLogLength entries: the 257th push drops the oldest.
        if (FMouseLog.size() > MouseLogLength)
            FMouseLog.pop_front();
    }
    void MenuAsked() override { ++FMenusAsked; }
    void MenuShown() override { ++FMenusShown; }

    // One slot per message from WM_MOUSEFIRST to WM_MOUSEWHEEL inclusive.
    std::array<long, WM_MOUSEWHEEL - WM_MOUSEFIRST + 1> FMouseCounts{};
    long FContextMenuMessages = 0;
    std::deque<UINT> FMouseLog;
    long FMenusAsked = 0, FMenusShown = 0;
};

class Factory final : public com::Object<IClassFactory> {
public:
    STDMETHODIMP CreateInstance(IUnknown* Outer, REFIID Iid, void** Out) override
    {
        if (!Out)
            return E_POINTER;
        *Out = nullptr;
        // Aggregation is refused with CLASS_E_NOAGGREGATION.
        return Outer ? CLASS_E_NOAGGREGATION : ProbedControl::Create(Iid, Out);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    void* Interface(REFIID Iid) override
    {
        return IsEqualIID(Iid, IID_IClassFactory) ? static_cast<IClassFactory*>(this) : nullptr;
    }
};

}  // namespace

// FFactory is declared before FResult, so the factory already exists when CoRegisterClassObject
// receives it.
ProbedClass::ProbedClass()
    : FFactory(new Factory()),
      FResult(CoRegisterClassObject(flashcom::CLSID_ShockwaveFlash, FFactory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &FCookie))
{
}

ProbedClass::~ProbedClass()
{
    // The class object is revoked only if registration succeeded, but the factory reference is
    // released either way.
    if (SUCCEEDED(FResult))
        CoRevokeClassObject(FCookie);
    FFactory->Release();
}

}  // namespace flashprobe
