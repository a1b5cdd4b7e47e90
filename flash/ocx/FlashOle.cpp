// The control's OLE side: embedding (IOleObject), in-place activation, drawing into a container's
// device context (IViewObject2), persistence (IPersistStreamInit) and its empty set of
// connection points.
#include "FlashControl.h"

#include "ByteIO.h"
#include "GdiFonts.h"

namespace flashocx {

namespace {

// An enumerator over no connection points.
class NoConnectionPoints final : public com::Object<IEnumConnectionPoints> {
public:
    NoConnectionPoints() { ObjectCreated(); }
    ~NoConnectionPoints() override { ObjectDestroyed(); }

    // There are no connection points, so nothing is ever fetched. Asking for zero gives S_OK and
    // any other count gives S_FALSE. Fetched may be null only when Count is 0 or 1.
    STDMETHODIMP Next(ULONG Count, IConnectionPoint** Points, ULONG* Fetched) override
    {
        if (!Points || (Count > 1 && !Fetched))
            return E_POINTER;
        if (Fetched)
            *Fetched = 0;
        return Count == 0 ? S_OK : S_FALSE;
    }
    // Skipping past an empty sequence succeeds only for a count of zero, the same rule Next keeps.
    STDMETHODIMP Skip(ULONG Count) override { return Count == 0 ? S_OK : S_FALSE; }
    STDMETHODIMP Reset() override { return S_OK; }
    // There is no position to copy, so a fresh enumerator is an exact clone.
    STDMETHODIMP Clone(IEnumConnectionPoints** Copy) override
    {
        if (!Copy)
            return E_POINTER;
        *Copy = new (std::nothrow) NoConnectionPoints();
        return *Copy ? S_OK : E_OUTOFMEMORY;
    }

private:
    // Only IID_IEnumConnectionPoints is answered here; every other id gives null.
    void* Interface(REFIID Iid) override
    {
        return Iid == IID_IEnumConnectionPoints ? static_cast<IEnumConnectionPoints*>(this) : nullptr;
    }
};

constexpr LONG HimetricPerInch = 2540;

// Converts a pixel size to HIMETRIC at the screen's resolution, using 96 dpi when no screen DC can
// be had or it reports zero. At 96 dpi, 640 x 480 becomes MulDiv(640, 2540, 96) = 16933 by 12700.
SIZEL PixelsToHimetric(int Width, int Height)
{
    HDC Screen = GetDC(nullptr);
    const int Dx = Screen ? GetDeviceCaps(Screen, LOGPIXELSX) : 96, Dy = Screen ? GetDeviceCaps(Screen, LOGPIXELSY) : 96;
    if (Screen)
        ReleaseDC(nullptr, Screen);
    return SIZEL{MulDiv(Width, HimetricPerInch, Dx ? Dx : 96), MulDiv(Height, HimetricPerInch, Dy ? Dy : 96)};
}

}  // namespace

// ---- IOleObject

STDMETHODIMP FlashControl::SetClientSite(IOleClientSite* Site)
{
    // AddRef comes before Release, so passing the current site again never drops its count to zero
    // in between. A null site clears the stored one.
    if (Site)
        Site->AddRef();
    if (FClientSite)
        FClientSite->Release();
    FClientSite = Site;
    return S_OK;
}

STDMETHODIMP FlashControl::GetClientSite(IOleClientSite** Site)
{
    // With no site stored, this gives null and still returns S_OK.
    if (!Site)
        return E_POINTER;
    *Site = FClientSite;
    if (FClientSite)
        FClientSite->AddRef();
    return S_OK;
}

STDMETHODIMP FlashControl::SetHostNames(LPCOLESTR, LPCOLESTR)
{
    return S_OK;
}

STDMETHODIMP FlashControl::Close(DWORD)
{
    // Deactivation comes first: it destroys the window and tells the in-place site. Then advise
    // sinks hear of the close, and last the view sink is dropped.
    return Guarded([&] {
        InPlaceDeactivate();
        if (FAdviseHolder)
            FAdviseHolder->SendOnClose();
        if (FViewSink) {
            FViewSink->Release();
            FViewSink = nullptr;
        }
        return S_OK;
    });
}

STDMETHODIMP FlashControl::SetMoniker(DWORD, IMoniker*)
{
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::GetMoniker(DWORD, DWORD, IMoniker** Moniker)
{
    if (Moniker)
        *Moniker = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::InitFromData(IDataObject*, BOOL, DWORD)
{
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::GetClipboardData(DWORD, IDataObject** Data)
{
    if (Data)
        *Data = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::DoVerb(LONG Verb, LPMSG, IOleClientSite* Site, LONG, HWND Parent, LPCRECT Pos)
{
    // The show and activate verbs all activate in place. An unknown positive verb also activates,
    // but reports OLEOBJ_S_INVALIDVERB when activation succeeds. Unknown negative verbs give
    // E_NOTIMPL.
    return Guarded([&]() -> HRESULT {
        switch (Verb) {
        case OLEIVERB_PRIMARY:
        case OLEIVERB_SHOW:
        case OLEIVERB_INPLACEACTIVATE:
        case OLEIVERB_UIACTIVATE:
            return InPlaceActivate(Site, Parent, Pos);
        case OLEIVERB_HIDE:
            if (FWindow)
                ShowWindow(FWindow, SW_HIDE);
            return S_OK;
        case OLEIVERB_DISCARDUNDOSTATE:
            return S_OK;
        case OLEIVERB_OPEN:
            return E_NOTIMPL;  // no window of its own outside a container
        default:
            if (Verb > 0) {
                const HRESULT R = InPlaceActivate(Site, Parent, Pos);
                return FAILED(R) ? R : OLEOBJ_S_INVALIDVERB;
            }
            return E_NOTIMPL;
        }
    });
}

HRESULT FlashControl::InPlaceActivate(IOleClientSite* Site, HWND ParentHint, LPCRECT PosHint)
{
    // When already active, the window is only moved (if a rectangle is given) and shown; SW_SHOWNA
    // does not activate it.
    if (FWindow) {
        if (PosHint)
            SetObjectRects(PosHint, PosHint);
        ShowWindow(FWindow, SW_SHOWNA);
        return S_OK;
    }
    // The Site argument wins; the stored client site is the fallback.
    if (!Site)
        Site = FClientSite;
    if (!Site)
        return E_UNEXPECTED;
    IOleInPlaceSite* InPlace = nullptr;
    if (FAILED(Site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&InPlace))) || !InPlace)
        return E_NOINTERFACE;
    // Only exactly S_OK allows activation; S_FALSE refuses it.
    if (InPlace->CanInPlaceActivate() != S_OK) {
        InPlace->Release();
        return OLE_E_NOT_INPLACEACTIVE;
    }
    if (FAILED(InPlace->OnInPlaceActivate())) {
        InPlace->Release();
        return E_FAIL;
    }
    HWND Parent = nullptr;
    // The parent is the site's own window if it gives one, else the caller's hint.
    if (FAILED(InPlace->GetWindow(&Parent)) || !Parent)
        Parent = ParentHint;
    IOleInPlaceFrame* Frame = nullptr;
    IOleInPlaceUIWindow* Document = nullptr;
    // These 640 x 480 rectangles stand when GetWindowContext fails. Frame and document are
    // released at once because the control keeps neither.
    RECT Pos{0, 0, 640, 480}, Clip{0, 0, 640, 480};
    OLEINPLACEFRAMEINFO Info{};
    Info.cb = sizeof Info;
    if (SUCCEEDED(InPlace->GetWindowContext(&Frame, &Document, &Pos, &Clip, &Info))) {
        if (Frame)
            Frame->Release();
        if (Document)
            Document->Release();
    }
    // A caller's position overrides the one from the window context.
    if (PosHint)
        Pos = *PosHint;
    // With no parent window, activation fails. Any failure is balanced by OnInPlaceDeactivate, so
    // the site never stays marked active.
    const HRESULT R = Parent ? CreateControlWindow(Parent, Pos) : E_FAIL;
    if (FAILED(R)) {
        InPlace->OnInPlaceDeactivate();
        InPlace->Release();
        return R;
    }
    // The reference from QueryInterface moves into FInPlaceSite; InPlaceDeactivate releases it.
    FInPlaceSite = InPlace;
    return S_OK;
}

STDMETHODIMP FlashControl::EnumVerbs(IEnumOLEVERB** Verbs)
{
    if (!Verbs)
        return E_POINTER;
    return OleRegEnumVerbs(flashcom::CLSID_ShockwaveFlash, Verbs);
}

STDMETHODIMP FlashControl::Update()
{
    return S_OK;
}

STDMETHODIMP FlashControl::IsUpToDate()
{
    return S_OK;
}

STDMETHODIMP FlashControl::GetUserClassID(CLSID* Class)
{
    return GetClassID(Class);
}

STDMETHODIMP FlashControl::GetUserType(DWORD Form, LPOLESTR* Type)
{
    if (!Type)
        return E_POINTER;
    return OleRegGetUserType(flashcom::CLSID_ShockwaveFlash, Form, Type);
}

// Only the content aspect is kept. The size is stored as given, in the same HIMETRIC units InitNew
// uses, and it marks the state as needing a save.
STDMETHODIMP FlashControl::SetExtent(DWORD Aspect, SIZEL* Size)
{
    if (!Size)
        return E_POINTER;
    if (Aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    FState.ExtentX = Size->cx;
    FState.ExtentY = Size->cy;
    FDirty = true;
    return S_OK;
}

STDMETHODIMP FlashControl::GetExtent(DWORD Aspect, SIZEL* Size)
{
    if (!Size)
        return E_POINTER;
    if (Aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    *Size = SIZEL{FState.ExtentX, FState.ExtentY};
    return S_OK;
}

STDMETHODIMP FlashControl::Advise(IAdviseSink* Sink, DWORD* Connection)
{
    if (!Connection)
        return E_POINTER;
    // The advise holder is created on the first Advise and then reused for Unadvise and
    // EnumAdvise.
    if (!FAdviseHolder && FAILED(CreateOleAdviseHolder(&FAdviseHolder)))
        return E_OUTOFMEMORY;
    return FAdviseHolder->Advise(Sink, Connection);
}

STDMETHODIMP FlashControl::Unadvise(DWORD Connection)
{
    return FAdviseHolder ? FAdviseHolder->Unadvise(Connection) : OLE_E_NOCONNECTION;
}

STDMETHODIMP FlashControl::EnumAdvise(IEnumSTATDATA** Advises)
{
    if (!Advises)
        return E_POINTER;
    *Advises = nullptr;
    // With no advise holder yet, this returns S_OK with a null enumerator rather than an empty
    // one.
    return FAdviseHolder ? FAdviseHolder->EnumAdvise(Advises) : S_OK;
}

STDMETHODIMP FlashControl::GetMiscStatus(DWORD, DWORD* Status)
{
    if (!Status)
        return E_POINTER;
    *Status = MiscStatus;
    return S_OK;
}

STDMETHODIMP FlashControl::SetColorScheme(LOGPALETTE*)
{
    return E_NOTIMPL;
}

// ---- IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject

STDMETHODIMP FlashControl::GetWindow(HWND* Window)
{
    if (!Window)
        return E_POINTER;
    *Window = FWindow;
    return FWindow ? S_OK : E_FAIL;
}

STDMETHODIMP FlashControl::ContextSensitiveHelp(BOOL)
{
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::InPlaceDeactivate()
{
    return Guarded([&] {
        DestroyControlWindow();
        if (FInPlaceSite) {
            // The field is cleared before the site is called, so a re-entrant deactivation sees no
            // site and does not release it twice.
            IOleInPlaceSite* Site = FInPlaceSite;
            FInPlaceSite = nullptr;
            Site->OnInPlaceDeactivate();
            Site->Release();
        }
        return S_OK;
    });
}

STDMETHODIMP FlashControl::UIDeactivate()
{
    return S_OK;
}

// Only the position rectangle is used; the clip rectangle is ignored.
STDMETHODIMP FlashControl::SetObjectRects(LPCRECT Pos, LPCRECT)
{
    if (!Pos)
        return E_POINTER;
    if (FWindow)
        MoveWindow(FWindow, Pos->left, Pos->top, Pos->right - Pos->left, Pos->bottom - Pos->top, TRUE);
    return S_OK;
}

STDMETHODIMP FlashControl::ReactivateAndUndo()
{
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::TranslateAccelerator(LPMSG)
{
    return S_FALSE;
}

STDMETHODIMP FlashControl::OnFrameWindowActivate(BOOL)
{
    return S_OK;
}

STDMETHODIMP FlashControl::OnDocWindowActivate(BOOL)
{
    return S_OK;
}

STDMETHODIMP FlashControl::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL)
{
    return S_OK;
}

STDMETHODIMP FlashControl::EnableModeless(BOOL)
{
    return S_OK;
}

// ---- IOleControl

STDMETHODIMP FlashControl::GetControlInfo(CONTROLINFO* Info)
{
    if (!Info)
        return E_POINTER;
    // Rejects a structure that claims to be smaller than CONTROLINFO, so the fields written below
    // always fit.
    if (Info->cb < sizeof(CONTROLINFO))
        return E_INVALIDARG;
    Info->hAccel = nullptr;
    Info->cAccel = 0;
    Info->dwFlags = 0;
    return S_OK;
}

STDMETHODIMP FlashControl::OnMnemonic(MSG*)
{
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::OnAmbientPropertyChange(DISPID)
{
    return S_OK;
}

STDMETHODIMP FlashControl::FreezeEvents(BOOL)
{
    return S_OK;
}

// ---- IViewObject2

STDMETHODIMP FlashControl::Draw(DWORD Aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC Dc, LPCRECTL Bounds, LPCRECTL,
                                BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR)
{
    if (Aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    if (!Dc || !Bounds)
        return E_INVALIDARG;
    return Guarded([&] {
        // A container's draw renders into a throwaway buffer without the cache, so drawing at
        // another size leaves the window's cached picture intact.
        std::vector<uint8_t> Scratch;
        PaintPicture(Dc, Bounds->left, Bounds->top, Bounds->right - Bounds->left, Bounds->bottom - Bounds->top, Scratch,
                     false);
        return S_OK;
    });
}

STDMETHODIMP FlashControl::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** Colours)
{
    if (Colours)
        *Colours = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::Freeze(DWORD, LONG, void*, DWORD*)
{
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::Unfreeze(DWORD)
{
    return E_NOTIMPL;
}

// Same AddRef-then-Release order as SetClientSite; a null sink clears the advise.
STDMETHODIMP FlashControl::SetAdvise(DWORD Aspects, DWORD Flags, IAdviseSink* Sink)
{
    if (Sink)
        Sink->AddRef();
    if (FViewSink)
        FViewSink->Release();
    FViewSink = Sink;
    FViewAspects = Aspects;
    FViewFlags = Flags;
    return S_OK;
}

STDMETHODIMP FlashControl::GetAdvise(DWORD* Aspects, DWORD* Flags, IAdviseSink** Sink)
{
    if (Aspects)
        *Aspects = FViewAspects;
    if (Flags)
        *Flags = FViewFlags;
    if (Sink) {
        *Sink = FViewSink;
        if (FViewSink)
            FViewSink->AddRef();
    }
    return S_OK;
}

STDMETHODIMP FlashControl::GetExtent(DWORD Aspect, LONG, DVTARGETDEVICE*, LPSIZEL Size)
{
    return GetExtent(Aspect, Size);
}

// ---- IPersistStreamInit

STDMETHODIMP FlashControl::GetClassID(CLSID* Class)
{
    if (!Class)
        return E_POINTER;
    *Class = flashcom::CLSID_ShockwaveFlash;
    return S_OK;
}

STDMETHODIMP FlashControl::IsDirty()
{
    return FDirty ? S_OK : S_FALSE;
}

STDMETHODIMP FlashControl::Load(LPSTREAM Stream)
{
    if (!Stream)
        return E_POINTER;
    return Guarded([&]() -> HRESULT {
        // Keeps the stream's own error, so a decode failure caused by it returns that HRESULT
        // instead of STG_E_READFAULT.
        HRESULT ReadFailure = S_OK;
        SavedState S;
        try {
            S = DecodeState([&](uint8_t* Into, size_t Count) -> size_t {
                ULONG Got = 0;
                // Each read asks for at most 1 MiB. On failure it returns 0 bytes and leaves the
                // error in ReadFailure.
                const HRESULT R = Stream->Read(Into, ULONG(std::min<size_t>(Count, 1u << 20)), &Got);
                if (FAILED(R)) {
                    ReadFailure = R;
                    return 0;
                }
                return Got;
            });
        } catch (const StateError&) {
            return FAILED(ReadFailure) ? ReadFailure : STG_E_READFAULT;
        }
        // The movie: the stream's own, else the file the state names, else none.
        std::unique_ptr<ControlMovie> Movie;
        // An embedded movie is parsed before any state changes, so a bad one leaves the control as
        // it was.
        if (!S.Movie.empty()) {
            try {
                Movie = std::make_unique<ControlMovie>(std::move(S.Movie), &GdiFontSource::Shared());
            } catch (const swf::SwfError&) {
                return CTL_E_INVALIDFILEFORMAT;
            }
        }
        // The previous properties are kept so a failure to load the named file can restore them.
        const ControlState Old = FState;
        FState = S.Properties;
        if (!Movie && !S.Properties.Movie.empty()) {
            const HRESULT R = LoadMovieFile(std::wstring(S.Properties.Movie.begin(), S.Properties.Movie.end()));
            if (FAILED(R)) {
                FState = Old;
                return R;
            }
            // The file was loaded by name; this stops it if the saved state was not playing.
            if (!S.Properties.Playing)
                FMovie->Player().Stop();
        } else {
            UseMovie(std::move(Movie), S.Properties.Playing);
        }
        // Playing comes from the saved state last, whichever branch supplied the movie.
        FState.Playing = S.Properties.Playing;
        FDirty = false;
        PictureChanged();
        return S_OK;
    });
}

STDMETHODIMP FlashControl::Save(LPSTREAM Stream, BOOL ClearDirty)
{
    if (!Stream)
        return E_POINTER;
    return Guarded([&] {
        // A shared empty vector stands in when no movie bytes are saved. Bytes are embedded only
        // when EmbedMovie is set and a movie is loaded.
        static const std::vector<uint8_t> None;
        const std::vector<uint8_t> Bytes =
            EncodeState(StateToSave(), FState.EmbedMovie && FMovie ? FMovie->Bytes() : None);
        ULONG Written = 0;
        const HRESULT R = Stream->Write(Bytes.data(), ULONG(Bytes.size()), &Written);
        if (FAILED(R))
            return R;
        // A short write fails without clearing the dirty flag.
        if (Written != Bytes.size())
            return STG_E_WRITEFAULT;
        if (ClearDirty)
            FDirty = false;
        return S_OK;
    });
}

STDMETHODIMP FlashControl::GetSizeMax(ULARGE_INTEGER* Size)
{
    if (!Size)
        return E_POINTER;
    return Guarded([&] {
        static const std::vector<uint8_t> None;
        // The size is exact because the whole state is encoded to measure it, embedded movie
        // included.
        Size->QuadPart = EncodeState(StateToSave(), FState.EmbedMovie && FMovie ? FMovie->Bytes() : None).size();
        return S_OK;
    });
}

STDMETHODIMP FlashControl::InitNew()
{
    return Guarded([&] {
        FState = ControlState{};
        // A new control starts as 640 x 480 screen pixels expressed in HIMETRIC, with no movie,
        // set to play.
        const SIZEL Extent = PixelsToHimetric(640, 480);
        FState.ExtentX = Extent.cx;
        FState.ExtentY = Extent.cy;
        UseMovie(nullptr, true);
        FDirty = false;
        return S_OK;
    });
}

// ---- IConnectionPointContainer

STDMETHODIMP FlashControl::EnumConnectionPoints(IEnumConnectionPoints** Points)
{
    if (!Points)
        return E_POINTER;
    *Points = new (std::nothrow) NoConnectionPoints();
    return *Points ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP FlashControl::FindConnectionPoint(REFIID, IConnectionPoint** Point)
{
    if (!Point)
        return E_POINTER;
    *Point = nullptr;
    return CONNECT_E_NOCONNECTION;
}

}  // namespace flashocx
