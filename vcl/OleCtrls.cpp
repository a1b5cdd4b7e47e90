/*
 * Hosts an in-process ActiveX control inside a framework windowed control. TOleControl creates the
 * object and hands it a TOleControlSite, which answers the object's container calls (window,
 * frame, position, coordinate conversion, ambient properties) by reading back through its FControl
 * pointer. ReleaseControl detaches that pointer, so calls the object makes later find no control.
 * The calls come in order: CreateControl builds and connects the object, CreateWnd then in-place
 * activates it in the parent's window and adopts its window, and DestroyWnd and ReleaseControl
 * undo these steps in reverse. SetBounds passes size changes to the object both as a HIMETRIC
 * extent and as pixel rectangles.
 */
#include "OleCtrls.h"

#include <cstdio>

#include "ComObject.h"
#include "Graphics.h"
#include "WinUtils.h"

using Microsoft::WRL::ComPtr;

// Formats a GUID in the registry form with braces and uppercase hex, Data1 as 8 digits, Data2 and
// Data3 as 4, and each Data4 byte as 2.
std::string GuidToString(const GUID& Guid)
{
    // The braced form is 38 characters, so 40 leaves room for the terminator.
    char Text[40];
    std::snprintf(Text, sizeof Text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(Guid.Data1), Guid.Data2, Guid.Data3, Guid.Data4[0], Guid.Data4[1],
                  Guid.Data4[2], Guid.Data4[3], Guid.Data4[4], Guid.Data4[5], Guid.Data4[6], Guid.Data4[7]);
    return Text;
}

namespace {

constexpr int HimetricPerInch = 2540;

SIZEL PixelsToHimetric(int Width, int Height)
{
    const int Ppi = ScreenPixelsPerInch();
    return {MulDiv(Width, HimetricPerInch, Ppi), MulDiv(Height, HimetricPerInch, Ppi)};
}

}  // namespace

// ---- The client site ---------------------------------------------------------------

// The container's side of the conversation with the control. It lives as long as the control
// holds references to it; Detach cuts it loose from the TOleControl that goes away first.
class TOleControlSite : public com::Object<IOleClientSite, IOleInPlaceSite, IOleInPlaceFrame, IOleControlSite,
                                           IDispatch> {
public:
    explicit TOleControlSite(TOleControl* Control) : FControl(Control) {}
    // Called when the control goes first; every method that reaches the control checks FControl
    // for null, so calls the object still makes afterwards get default answers.
    void Detach() { FControl = nullptr; }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    // There is no moniker; the out pointer is still nulled, as COM requires on failure.
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** Moniker) override
    {
        if (Moniker)
            *Moniker = nullptr;
        return E_NOTIMPL;
    }
    // There is no container object; the site stands alone for its single control.
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** Container) override
    {
        if (Container)
            *Container = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow (of the in-place site and of the frame: the parent's window)
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* Wnd) override
    {
        if (!Wnd)
            return E_POINTER;
        *Wnd = ParentWindow();
        return *Wnd ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return FControl ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    // The site is its own frame. The frame pointer handed out gets its own reference, which the
    // caller releases. A null Doc tells the object there is no separate document window. Both
    // rectangles are the control's bounds within the parent, or empty once detached.
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** Frame, IOleInPlaceUIWindow** Doc, LPRECT PosRect,
                                               LPRECT ClipRect, LPOLEINPLACEFRAMEINFO FrameInfo) override
    {
        if (Frame) {
            *Frame = static_cast<IOleInPlaceFrame*>(this);
            AddRef();
        }
        if (Doc)
            *Doc = nullptr;
        const RECT Bounds = FControl ? FControl->BoundsRect() : RECT{0, 0, 0, 0};
        if (PosRect)
            *PosRect = Bounds;
        if (ClipRect)
            *ClipRect = Bounds;
        if (FrameInfo) {
            FrameInfo->fMDIApp = FALSE;
            FrameInfo->hwndFrame = ParentWindow();
            FrameInfo->haccel = nullptr;
            FrameInfo->cAccelEntries = 0;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
    // The object asks for new bounds and gets exactly what it asked for, passed back as both
    // position and clip rectangle; the framework control's own bounds are left unchanged.
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT PosRect) override
    {
        if (!PosRect)
            return E_POINTER;
        if (FControl && FControl->FInPlaceObject)
            FControl->FInPlaceObject->SetObjectRects(PosRect, PosRect);
        return S_OK;
    }

    // IOleInPlaceUIWindow and IOleInPlaceFrame: no tool space, no menus, no status line.
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // IOleControlSite
    HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** Control) override
    {
        if (Control)
            *Control = nullptr;
        return E_NOTIMPL;
    }
    // Converts between HIMETRIC and container pixels at the screen's pixels per inch. At 96 ppi,
    // 2540 HIMETRIC becomes 96.0 pixels; going back, 96 pixels gives 2540 + 0.5, truncated to
    // 2540. Only the first matching direction flag is used, and a call with neither flag is
    // rejected.
    HRESULT STDMETHODCALLTYPE TransformCoords(POINTL* Himetric, POINTF* Container, DWORD Flags) override
    {
        if (!Himetric || !Container)
            return E_POINTER;
        const int Ppi = ScreenPixelsPerInch();
        if (Flags & XFORMCOORDS_HIMETRICTOCONTAINER) {
            Container->x = static_cast<float>(Himetric->x) * Ppi / HimetricPerInch;
            Container->y = static_cast<float>(Himetric->y) * Ppi / HimetricPerInch;
        } else if (Flags & XFORMCOORDS_CONTAINERTOHIMETRIC) {
            Himetric->x = static_cast<LONG>(Container->x * HimetricPerInch / Ppi + 0.5f);
            Himetric->y = static_cast<LONG>(Container->y * HimetricPerInch / Ppi + 0.5f);
        } else {
            return E_INVALIDARG;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*, DWORD) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnFocus(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override { return E_NOTIMPL; }

    // IDispatch: the ambient properties a control asks its container for.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* Count) override
    {
        if (Count)
            *Count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** Info) override
    {
        if (Info)
            *Info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return DISP_E_UNKNOWNNAME;
    }
    // Answers only property gets. Each result is a fresh VARIANT. The display name's BSTR belongs
    // to the caller, as COM rules for out VARIANTs require.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID Id, REFIID, LCID, WORD Flags, DISPPARAMS*, VARIANT* Result, EXCEPINFO*,
                                     UINT*) override
    {
        if (!(Flags & DISPATCH_PROPERTYGET))
            return DISP_E_MEMBERNOTFOUND;
        if (!Result)
            return E_POINTER;
        VariantInit(Result);
        auto Bool = [Result](bool Value) {
            Result->vt = VT_BOOL;
            Result->boolVal = Value ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        };
        switch (Id) {
        // Reports run mode rather than design mode, with no grab handles or hatching, because the
        // container has no design view.
        case DISPID_AMBIENT_USERMODE: return Bool(true);
        case DISPID_AMBIENT_UIDEAD: return Bool(false);
        case DISPID_AMBIENT_SHOWGRABHANDLES: return Bool(false);
        case DISPID_AMBIENT_SHOWHATCHING: return Bool(false);
        case DISPID_AMBIENT_MESSAGEREFLECT: return Bool(false);
        case DISPID_AMBIENT_SUPPORTSMNEMONICS: return Bool(false);
        case DISPID_AMBIENT_AUTOCLIP: return Bool(true);
        // Without a parent the defaults clBtnFace and clWindowText are used. With a parent, the
        // parent's colour and font colour are used and passed through ColorToRGB as a 32-bit
        // integer.
        case DISPID_AMBIENT_BACKCOLOR:
        case DISPID_AMBIENT_FORECOLOR: {
            TColor Color = Id == DISPID_AMBIENT_BACKCOLOR ? clBtnFace : clWindowText;
            if (FControl && FControl->Parent())
                Color = Id == DISPID_AMBIENT_BACKCOLOR ? FControl->Parent()->Color()
                                                        : FControl->Parent()->Font().Color();
            Result->vt = VT_I4;
            Result->lVal = static_cast<LONG>(ColorToRGB(Color));
            return S_OK;
        }
        case DISPID_AMBIENT_LOCALEID:
            Result->vt = VT_I4;
            Result->lVal = static_cast<LONG>(GetUserDefaultLCID());
            return S_OK;
        // The framework name is converted from UTF-8; without a control it is an empty BSTR, which
        // is still allocated.
        case DISPID_AMBIENT_DISPLAYNAME: {
            const std::wstring Name = FControl ? Utf8ToWide(FControl->Name()) : std::wstring();
            Result->vt = VT_BSTR;
            Result->bstrVal = SysAllocStringLen(Name.data(), static_cast<UINT>(Name.size()));
            return Result->bstrVal ? S_OK : E_OUTOFMEMORY;
        }
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // The destructor is private, so the site goes away only through its reference count.
    ~TOleControlSite() override = default;

    // Both IOleWindow and IOleInPlaceUIWindow have more than one base in this class, so each is
    // mapped explicitly to one base: the in-place site and the frame respectively. Any other iid
    // gets null here.
    void* Interface(REFIID Iid) override
    {
        if (IsEqualIID(Iid, IID_IOleClientSite))
            return static_cast<IOleClientSite*>(this);
        if (IsEqualIID(Iid, IID_IOleWindow) || IsEqualIID(Iid, IID_IOleInPlaceSite))
            return static_cast<IOleInPlaceSite*>(this);
        if (IsEqualIID(Iid, IID_IOleInPlaceUIWindow) || IsEqualIID(Iid, IID_IOleInPlaceFrame))
            return static_cast<IOleInPlaceFrame*>(this);
        if (IsEqualIID(Iid, IID_IOleControlSite))
            return static_cast<IOleControlSite*>(this);
        if (IsEqualIID(Iid, IID_IDispatch))
            return static_cast<IDispatch*>(this);
        return nullptr;
    }

    // Checks HandleAllocated before Handle, so a query from the object never asks for a parent
    // window that does not exist; such a query gets null.
    HWND ParentWindow() const
    {
        TWinControl* Parent = FControl ? FControl->Parent() : nullptr;
        return Parent && Parent->HandleAllocated() ? Parent->Handle() : nullptr;
    }

    // Raw back-pointer, not owned; it is null after Detach.
    TOleControl* FControl;
};

// ---- TOleControl -------------------------------------------------------------------

TOleControl::TOleControl(TComponent* AOwner, const CLSID& ClassId) : TWinControl(AOwner), FClassId(ClassId) {}

// The window goes first, through DestroyWnd, so the object is deactivated before it is closed and
// released.
TOleControl::~TOleControl()
{
    DestroyHandle();
    ReleaseControl();
}

// Undoes CreateControl and CreateWnd in reverse and tolerates any partial state: each step runs
// only if its pointer is set. The client site is cleared before the site is detached, and FSite's
// own reference is dropped last; the site object survives only while the control still holds it.
void TOleControl::ReleaseControl()
{
    if (FInPlaceObject) {
        FInPlaceObject->InPlaceDeactivate();
        FInPlaceObject.Reset();
    }
    if (FOleObject) {
        FOleObject->Close(OLECLOSE_NOSAVE);
        FOleObject->SetClientSite(nullptr);
        FOleObject.Reset();
    }
    if (FSite) {
        FSite->Detach();
        FSite->Release();
        FSite = nullptr;
    }
}

// Does nothing when the object already exists. On a failed CoCreateInstance the message reads, for
// example, "Cannot create the control of class {...}: Class not registered (0x80040154)".
void TOleControl::CreateControl()
{
    if (FOleObject)
        return;
    const std::string Class = GuidToString(FClassId);
    HRESULT Result = CoCreateInstance(FClassId, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                      reinterpret_cast<void**>(FOleObject.ReleaseAndGetAddressOf()));
    if (FAILED(Result) || !FOleObject) {
        FOleObject.Reset();
        std::string Reason = SysErrorMessage(static_cast<DWORD>(Result));
        if (Result == REGDB_E_CLASSNOTREG)
            Reason = "Class not registered";
        char Hex[16];
        std::snprintf(Hex, sizeof Hex, "0x%08lX", static_cast<unsigned long>(Result));
        throw EOleSysError("Cannot create the control of class " + Class + ": " + Reason + " (" + Hex + ")", Result);
    }
    // OLEMISC_SETCLIENTSITEFIRST decides whether the site is set before or after
    // IPersistStreamInit::InitNew. Objects without that interface simply get no InitNew. Any
    // failure here releases everything made so far, site included, before the exception goes on.
    try {
        FSite = new TOleControlSite(this);
        FOleObject->GetMiscStatus(DVASPECT_CONTENT, &FMiscStatus);
        if (FMiscStatus & OLEMISC_SETCLIENTSITEFIRST)
            OleCheck(FOleObject->SetClientSite(static_cast<IOleClientSite*>(FSite)),
                     "IOleObject.SetClientSite of the control of class " + Class);
        ComPtr<IPersistStreamInit> Persist;
        if (SUCCEEDED(FOleObject.As(&Persist)))
            OleCheck(Persist->InitNew(), "IPersistStreamInit.InitNew of the control of class " + Class);
        if (!(FMiscStatus & OLEMISC_SETCLIENTSITEFIRST))
            OleCheck(FOleObject->SetClientSite(static_cast<IOleClientSite*>(FSite)),
                     "IOleObject.SetClientSite of the control of class " + Class);
        InitControlInterface(FOleObject.Get());
        UpdateExtent();
    } catch (...) {
        ReleaseControl();
        throw;
    }
}

// Does nothing before creation or while either dimension is zero or negative, so the object never
// receives an empty extent.
void TOleControl::UpdateExtent()
{
    if (!FOleObject || FWidth <= 0 || FHeight <= 0)
        return;
    SIZEL Extent = PixelsToHimetric(FWidth, FHeight);
    FOleObject->SetExtent(DVASPECT_CONTENT, &Extent);
}

// Requires a created object and a parent. The parent's Handle is passed to DoVerb as the window to
// activate in, and the control's bounds as the position. If anything after DoVerb fails, the
// handle is let go and the object deactivated, but the object itself stays, so a later CreateWnd
// can try again.
void TOleControl::CreateWnd()
{
    if (!FOleObject)
        throw EComponentError("Control '" + Name() + "' has no ActiveX object");
    TWinControl* P = Parent();
    if (!P)
        throw EComponentError("Control '" + Name() + "' has no parent window");
    const std::string Class = GuidToString(FClassId);
    RECT Bounds = BoundsRect();
    UpdateExtent();
    OleCheck(FOleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(FSite), 0,
                                P->Handle(), &Bounds),
             "IOleObject.DoVerb(OLEIVERB_INPLACEACTIVATE) of the control of class " + Class);
    try {
        OleCheck(FOleObject.As(&FInPlaceObject), "IOleInPlaceObject of the control of class " + Class);
        HWND Wnd = nullptr;
        OleCheck(FInPlaceObject->GetWindow(&Wnd), "IOleInPlaceObject.GetWindow of the control of class " + Class);
        if (!Wnd || !IsWindow(Wnd))
            throw EOleSysError("The control of class " + Class + " has no window", E_FAIL);
        AttachHandle(Wnd);
        FInPlaceObject->SetObjectRects(&Bounds, &Bounds);
        // SW_SHOWNA shows the window without activating it, so focus stays where it was.
        ShowWindow(Wnd, FVisible ? SW_SHOWNA : SW_HIDE);
    } catch (...) {
        DetachHandle();
        if (FInPlaceObject) {
            FInPlaceObject->InPlaceDeactivate();
            FInPlaceObject.Reset();
        }
        throw;
    }
}

// In-place deactivation is what removes the object's window, so nothing here destroys Wnd
// directly.
void TOleControl::DestroyWnd()
{
    DetachHandle();  // the control's own procedure again, before its window goes
    if (FInPlaceObject) {
        FInPlaceObject->InPlaceDeactivate();
        FInPlaceObject.Reset();
    }
}

// Reparenting to the same parent keeps the window. Otherwise the window is destroyed first,
// because it was activated inside the old parent's window.
void TOleControl::SetParent(TWinControl* AParent)
{
    if (AParent == Parent())
        return;
    DestroyHandle();
    TWinControl::SetParent(AParent);
    // An ActiveX control is live as soon as it sits on a parent: its window is made now.
    if (AParent)
        HandleNeeded();
}

// The object gets the new size twice: as a HIMETRIC extent and, once active, as pixel rectangles
// relative to the parent.
void TOleControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    UpdateExtent();
    if (FInPlaceObject) {
        const RECT Bounds = BoundsRect();
        FInPlaceObject->SetObjectRects(&Bounds, &Bounds);
    }
}

// The window is shown or hidden directly only when it exists; otherwise CreateWnd applies FVisible
// later.
void TOleControl::SetVisible(bool Value)
{
    TControl::SetVisible(Value);
    if (FHandle)
        ShowWindow(FHandle, Value ? SW_SHOWNA : SW_HIDE);
}

// WM_MOUSEMOVE still arms mouse-leave tracking before the message goes on, so the framework can
// still see the pointer leave.
void TOleControl::WndProc(TMessage& Message)
{
    if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST) {
        if (Message.Msg == WM_MOUSEMOVE)
            TrackMouseLeave();
        DefaultHandler(Message);
        return;
    }
    TWinControl::WndProc(Message);
}

// HandleNeeded comes first because the painting is done by the control's window procedure. SaveDC
// and RestoreDC bracket the viewport offset and the clip, so the caller's DC comes back unchanged.
void TOleControl::PaintTo(HDC DC, int X, int Y)
{
    HandleNeeded();
    const int Saved = SaveDC(DC);
    if (!Saved)
        RaiseLastOSError("SaveDC for painting control '" + Name() + "'");
    // Logical (0, 0) lands on (X, Y); nothing beyond the control's size is touched.
    OffsetViewportOrgEx(DC, X, Y, nullptr);
    IntersectClipRect(DC, 0, 0, FWidth, FHeight);
    SendMessageW(FHandle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
    SendMessageW(FHandle, WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    RestoreDC(DC, Saved);
}

// Raises through OleCheck when there is no object or it has no IDispatch. Value is cleared before
// the call, so it must hold an initialised VARIANT; its old contents are freed.
void TOleControl::GetDispatchProperty(DISPID Id, VARIANT& Value, const std::string& What)
{
    ComPtr<IDispatch> Dispatch;
    OleCheck(FOleObject ? FOleObject.As(&Dispatch) : E_POINTER, What + " (IDispatch)");
    DISPPARAMS None = {nullptr, nullptr, 0, 0};
    VariantClear(&Value);
    OleCheck(Dispatch->Invoke(Id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &None, &Value, nullptr, nullptr),
             What);
}

// A property put needs its single argument named DISPID_PROPERTYPUT. Argument is a plain struct
// copy, not a VariantCopy, so Value keeps ownership of anything it points to.
void TOleControl::SetDispatchProperty(DISPID Id, const VARIANT& Value, const std::string& What)
{
    ComPtr<IDispatch> Dispatch;
    OleCheck(FOleObject ? FOleObject.As(&Dispatch) : E_POINTER, What + " (IDispatch)");
    VARIANT Argument = Value;
    DISPID Named = DISPID_PROPERTYPUT;
    DISPPARAMS Params = {&Argument, &Named, 1, 1};
    OleCheck(Dispatch->Invoke(Id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &Params, nullptr, nullptr,
                              nullptr),
             What);
}
