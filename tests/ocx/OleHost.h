// A minimal OLE container for one control, as a test needs it: a hidden top-level window, a
// client site with an in-place site that counts the calls it gets, the control created by its
// class id and in-place activated; plus BSTRs and memory streams (the rest from WinTest.h).
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <ocidl.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FlashInterface.h"
#include "FlashProbe.h"
#include "WinTest.h"

namespace olehost {

using namespace wintest;
using flashprobe::IFlashProbe;
using flashcom::IShockwaveFlash;

// Dispatches the thread's messages for about Ms milliseconds.
inline void Pump(DWORD Ms)
{
    // The predicate never returns true, so the pump always runs for the whole Ms instead of
    // stopping early.
    PumpUntil(Ms, [] { return false; });
}

// A BSTR that frees itself.
struct Bstr {
    // Stays null until a string is assigned or an out parameter fills it; SysFreeString in the
    // destructor accepts the null.
    BSTR B = nullptr;
    Bstr() = default;
    explicit Bstr(const wchar_t* S) : B(SysAllocString(S)) {}
    // Takes the length from the wstring, so embedded null characters are kept rather than cutting
    // the string short.
    explicit Bstr(const std::wstring& S) : B(SysAllocStringLen(S.data(), UINT(S.size()))) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(B); }
    // Hands out the address of B for out parameters such as GetVariable's result; use it only on
    // an empty Bstr, because a string already held is overwritten without being freed.
    BSTR* operator&() { return &B; }
    operator BSTR() const { return B; }
    // Uses SysStringLen rather than the first null, so the copy matches the BSTR's full length; a
    // null BSTR reads as an empty string.
    std::wstring Str() const { return B ? std::wstring(B, SysStringLen(B)) : std::wstring(); }
};

// A stream over bytes in memory (CreateStreamOnHGlobal), positioned at 0.
inline IStream* MemoryStream(const std::vector<uint8_t>& Bytes = {})
{
    // With TRUE, the stream owns the HGLOBAL it allocates, so releasing the stream frees its
    // memory; on failure the caller gets nullptr.
    IStream* S = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &S)))
        return nullptr;
    ULONG Written = 0;
    if (!Bytes.empty())
        S->Write(Bytes.data(), ULONG(Bytes.size()), &Written);
    // The write leaves the position at the end; seeking back to 0 lets the control's Load read
    // from the first byte.
    LARGE_INTEGER Zero{};
    S->Seek(Zero, STREAM_SEEK_SET, nullptr);
    return S;
}

// Copies a whole stream into a vector, reading from the start whatever the current position is.
inline std::vector<uint8_t> StreamBytes(IStream* S)
{
    STATSTG St{};
    // STATFLAG_NONAME asks for no name string, so there is nothing in St to free afterwards.
    S->Stat(&St, STATFLAG_NONAME);
    std::vector<uint8_t> Out(size_t(St.cbSize.QuadPart));
    LARGE_INTEGER Zero{};
    S->Seek(Zero, STREAM_SEEK_SET, nullptr);
    ULONG Got = 0;
    if (!Out.empty())
        S->Read(Out.data(), ULONG(Out.size()), &Got);
    // Shrinks the vector to the bytes actually read, so a short or failed Read never leaves zero
    // padding at the end.
    Out.resize(Got);
    return Out;
}

class Site final : public IOleClientSite, public IOleInPlaceSite {
public:
    explicit Site(HWND Window) : FWindow(Window) {}

    STDMETHODIMP QueryInterface(REFIID Iid, void** Out) override
    {
        // IUnknown is answered with the client site pointer every time, so both interfaces report
        // the same identity.
        if (Iid == IID_IUnknown || Iid == IID_IOleClientSite)
            *Out = static_cast<IOleClientSite*>(this);
        else if (Iid == IID_IOleWindow || Iid == IID_IOleInPlaceSite)
            *Out = static_cast<IOleInPlaceSite*>(this);
        else {
            *Out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // Refs counts only; no call here ever deletes the object, which the Host deletes itself.
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++Refs); }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(--Refs); }  // lives on the test's stack

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** M) override
    {
        *M = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetContainer(IOleContainer** C) override
    {
        *C = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow
    STDMETHODIMP GetWindow(HWND* W) override
    {
        *W = FWindow;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override
    {
        // Each call is counted, and Allow set to false makes the site answer S_FALSE, so a test
        // can check that the control asks first and declines to activate.
        ++CanActivateCalls;
        return Allow ? S_OK : S_FALSE;
    }
    STDMETHODIMP OnInPlaceActivate() override
    {
        ++Activations;
        return S_OK;
    }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** Frame, IOleInPlaceUIWindow** Doc, LPRECT Pos, LPRECT Clip,
                                  LPOLEINPLACEFRAMEINFO Info) override
    {
        // Gives the control no frame or document window, the same rectangle as position and clip,
        // and the host window as frame, with no accelerators.
        ++ContextCalls;
        *Frame = nullptr;
        *Doc = nullptr;
        *Pos = Bounds;
        *Clip = Bounds;
        Info->fMDIApp = FALSE;
        Info->hwndFrame = FWindow;
        Info->haccel = nullptr;
        Info->cAccelEntries = 0;
        return S_OK;
    }
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override
    {
        ++Deactivations;
        return S_OK;
    }
    STDMETHODIMP DiscardUndoState() override { return S_OK; }
    STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

    // Starts at 1 for the pointer the Host holds.
    long Refs = 1;
    int CanActivateCalls = 0, Activations = 0, ContextCalls = 0, Deactivations = 0;
    bool Allow = true;
    RECT Bounds{0, 0, 640, 480};

private:
    HWND FWindow;
};

// A hidden top-level window that hosts one control.
class Host {
public:
    // Width and Height size only the control's rectangle in the site; the host window itself is
    // always 1100 x 700.
    explicit Host(int Width = 640, int Height = 480, bool Activate = true)
    {
        WNDCLASSW C{};
        C.lpfnWndProc = DefWindowProcW;
        C.hInstance = GetModuleHandleW(nullptr);
        C.lpszClassName = L"OcxTestHost";
        // A second Host registers the same class again; the result is not checked, and
        // CreateWindowExW finds the class either way.
        RegisterClassW(&C);
        Window = CreateWindowExW(0, L"OcxTestHost", L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1100, 700,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        TheSite = new Site(Window);
        TheSite->Bounds = RECT{0, 0, Width, Height};
        // Created keeps the HRESULT so a test can check it; when creation fails, Object, Flash and
        // Probe all stay null.
        Created = CoCreateInstance(flashcom::CLSID_ShockwaveFlash, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                   reinterpret_cast<void**>(&Object));
        if (FAILED(Created) || !Object)
            return;
        Object->QueryInterface(flashcom::IID_IShockwaveFlash, reinterpret_cast<void**>(&Flash));
        // The probe interface may not be there, in which case Probe stays nullptr.
        Object->QueryInterface(flashprobe::IID_IFlashProbe, reinterpret_cast<void**>(&Probe));
        Object->SetClientSite(TheSite);
        // With Activate false, Activated keeps E_FAIL and the control only has its client site.
        if (Activate)
            Activated = Object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, TheSite, 0, Window, &TheSite->Bounds);
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    ~Host()
    {
        // The interface pointers go first, then the control is closed without saving and its site
        // detached before the last release; the window is destroyed and the site deleted only
        // after that, because the control may still call its site while closing.
        if (Probe)
            Probe->Release();
        if (Flash)
            Flash->Release();
        if (Object) {
            Object->Close(OLECLOSE_NOSAVE);
            Object->SetClientSite(nullptr);
            Object->Release();
        }
        DestroyWindow(Window);
        delete TheSite;
    }

    // Returns nullptr when there is no control, when it has no IOleInPlaceObject, or when
    // GetWindow leaves W unset.
    HWND ControlWindow() const
    {
        IOleInPlaceObject* P = nullptr;
        HWND W = nullptr;
        if (Object && SUCCEEDED(Object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&P)))) {
            P->GetWindow(&W);
            P->Release();
        }
        return W;
    }

    // Loads Movie as a host does from memory: the control's own saved state around it.
    HRESULT LoadFromMemory(const std::vector<uint8_t>& Movie)
    {
        IPersistStreamInit* P = nullptr;
        HRESULT R = Object->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&P));
        if (FAILED(R))
            return R;
        // EmbedMovie is turned off before the control writes its current state, which serves as
        // the template.
        Flash->put_EmbedMovie(VARIANT_FALSE);
        ULARGE_INTEGER Max{};
        P->GetSizeMax(&Max);
        IStream* T = MemoryStream();
        P->Save(T, TRUE);
        std::vector<uint8_t> Template = StreamBytes(T);
        T->Release();
        // Pads the template with zeros up to the size GetSizeMax reports when the saved state is
        // shorter.
        Template.resize(std::max<size_t>(Template.size(), size_t(Max.QuadPart)), 0);
        // The new state is: the byte 0x66, the template's bytes 1 to 3, the movie's length as four
        // little-endian bytes, the movie itself, then the rest of the template from byte 4 on; a
        // 300-byte movie, for example, gives the length bytes 2C 01 00 00.
        std::vector<uint8_t> S{0x66, Template[1], Template[2], Template[3]};
        for (int I = 0; I < 4; ++I)
            S.push_back(uint8_t(Movie.size() >> (8 * I)));
        S.insert(S.end(), Movie.begin(), Movie.end());
        S.insert(S.end(), Template.begin() + 4, Template.end());
        IStream* L = MemoryStream(S);
        R = P->Load(L);
        L->Release();
        P->Release();
        return R;
    }

    // Reports the HRESULT through Result when one is given and returns the text "(failed)" in
    // place of a value when the call fails.
    std::wstring Variable(const wchar_t* Name, HRESULT* Result = nullptr)
    {
        Bstr N(Name), V;
        const HRESULT R = Flash->GetVariable(N, &V);
        if (Result)
            *Result = R;
        return SUCCEEDED(R) ? V.Str() : L"(failed)";
    }

    // Needs a control with the probe interface, since Probe is called without a check; -1 comes
    // back when the call leaves N unset.
    long Count(UINT Message)
    {
        long N = -1;
        Probe->MouseMessageCount(Message, &N);
        return N;
    }

    HWND Window = nullptr;
    Site* TheSite = nullptr;
    IOleObject* Object = nullptr;
    IShockwaveFlash* Flash = nullptr;
    IFlashProbe* Probe = nullptr;  // the probed control's (ProbedClass); nullptr for Flash85.ocx
    HRESULT Created = E_FAIL, Activated = E_FAIL;
};

}  // namespace olehost
