/*
 * Implements an in-process COM object that answers to the Flash class id, records each call it
 * receives into the shared Log and takes its answers from the shared Config, so a test can drive a
 * host against it and inspect what happened. Register hands a static class factory to
 * CoRegisterClassObject, and each CreateInstance builds a new TDouble whose interfaces are chosen
 * by its Interface override. In-place activation through DoVerb creates a child window of a
 * private class whose procedure logs every message and paints fixed colours; InPlaceDeactivate or
 * destruction removes it. Persistence, dispatch and IShockwaveFlash calls read and write Config
 * and Log rather than per-object state, so their values outlive each instance.
 */
#include "FlashDouble.h"

#include <olectl.h>
#include <wrl/client.h>

#include <algorithm>

#include "ComObject.h"

using Microsoft::WRL::ComPtr;

namespace FlashDouble {

// Shared by every instance and the tests; instances read their answers from it, and the Menu
// setters (typed and through Invoke) write Config.Menu back into it.
TConfig Config;
TLog Log;

// Empties only the call list, the message list and the loaded bytes; Variables, EmbedMovie,
// Window, Alive and UserMode keep their values.
void TLog::Clear()
{
    Calls.clear();
    Messages.clear();
    Loaded.clear();
}

// Matches whole entries only, so "DoVerb" does not match a logged "DoVerb -5"; tests must pass the
// full logged text.
bool TLog::Called(const std::string& Call) const { return std::find(Calls.begin(), Calls.end(), Call) != Calls.end(); }

// True if any window of this class received the message number, since every such window logs into
// the same list.
bool TLog::Received(UINT Msg) const
{
    return std::any_of(Messages.begin(), Messages.end(), [Msg](const TMessageSeen& M) { return M.Msg == Msg; });
}

namespace {

constexpr const wchar_t* WindowClass = L"FlashDoubleWindow";

// Logs each message first, including those sent during CreateWindowExW, then answers every mouse
// message with Config.MouseResult and no default handling, so a test can check that a forwarded
// mouse result reaches the caller unchanged.
LRESULT CALLBACK DoubleWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    Log.Messages.push_back({Msg, WParam, LParam});
    if (Msg >= WM_MOUSEFIRST && Msg <= WM_MOUSELAST)
        return Config.MouseResult;
    RECT Client;
    GetClientRect(Wnd, &Client);
    // Painting happens only when WParam carries a device context; an ordinary WM_PAINT with WParam
    // 0 falls through to DefWindowProcW.
    if (Msg == WM_ERASEBKGND && WParam) {
        // Green over more than its area: what lies beyond must be clipped by the caller.
        RECT Wide = {0, 0, Client.right + 20, Client.bottom + 20};
        HBRUSH Green = CreateSolidBrush(RGB(0, 255, 0));
        // With a 100 by 50 client area this fills 0,0 to 120,70, 20 pixels past each far edge, so
        // green shows beyond the window unless the caller's DC was clipped.
        FillRect(reinterpret_cast<HDC>(WParam), &Wide, Green);
        DeleteObject(Green);
        // Nonzero tells the caller the background was erased.
        return 1;
    }
    if (Msg == WM_PAINT && WParam) {
        // Blue over its left half.
        RECT Half = {0, 0, Client.right / 2, Client.bottom};
        HBRUSH Blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(reinterpret_cast<HDC>(WParam), &Half, Blue);
        DeleteObject(Blue);
        return 0;
    }
    return DefWindowProcW(Wnd, Msg, WParam, LParam);
}

void RegisterWindowClass()
{
    // The lambda runs once per process, at the first activation; a failed registration is not
    // retried, so CreateWindowExW then fails and DoVerb returns E_FAIL.
    static const bool Done = [] {
        WNDCLASSW Class = {};
        Class.lpfnWndProc = DoubleWndProc;
        Class.hInstance = GetModuleHandleW(nullptr);
        Class.lpszClassName = WindowClass;
        return RegisterClassW(&Class) != 0;
    }();
    (void)Done;
}

// Formats as "left top right bottom", so {10,20,110,70} gives "10 20 110 70", the text logged
// after "SetObjectRects ".
std::string RectText(const RECT* R)
{
    return std::to_string(R->left) + " " + std::to_string(R->top) + " " + std::to_string(R->right) + " " +
           std::to_string(R->bottom);
}

// One object serves every interface it lists; the Interface override below decides which IID gets
// which base pointer.
class TDouble : public com::Object<IOleObject, IOleInPlaceObject, IPersistStreamInit, flashcom::IShockwaveFlash> {
public:
    // Alive rises here and falls in the destructor, so a test can see whether the host released
    // every reference.
    TDouble() { ++Log.Alive; }
    ~TDouble() override
    {
        // Clears Log.Window only when it still names this instance's window, so destroying an
        // older instance keeps a newer one's handle.
        if (Log.Window == FWindow && FWindow)
            Log.Window = nullptr;
        if (FWindow)
            DestroyWindow(FWindow);
        Log.Calls.push_back("Destroyed");
        --Log.Alive;
    }

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* Site) override
    {
        // A null site is logged under its own text so a test can tell detaching from attaching.
        Log.Calls.push_back(Site ? "SetClientSite" : "SetClientSite null");
        FSite = Site;
        if (Site) {
            ComPtr<IDispatch> Ambient;
            // Reads the ambient UserMode through the site's IDispatch; if the site has no
            // IDispatch or Invoke fails, Log.UserMode keeps its previous value.
            if (SUCCEEDED(Site->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(Ambient.GetAddressOf())))) {
                VARIANT V;
                VariantInit(&V);
                DISPPARAMS None = {nullptr, nullptr, 0, 0};
                if (SUCCEEDED(Ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, 0, DISPATCH_PROPERTYGET, &None, &V,
                                              nullptr, nullptr)))
                    Log.UserMode = V.vt == VT_BOOL && V.boolVal == VARIANT_TRUE;
            }
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** Site) override
    {
        *Site = FSite.Get();
        if (*Site)
            (*Site)->AddRef();
        // With no site held, *Site is null and the result is E_FAIL.
        return *Site ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD Option) override
    {
        Log.Calls.push_back("Close " + std::to_string(Option));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG Verb, LPMSG, IOleClientSite* Site, LONG, HWND Parent, LPCRECT Rect) override
    {
        Log.Calls.push_back("DoVerb " + std::to_string(Verb));
        // A failing Config.DoVerbResult wins over everything else, but only after the verb is
        // logged.
        if (FAILED(Config.DoVerbResult))
            return Config.DoVerbResult;
        // Only in-place activation with a site is handled; every other verb, or a null site, gets
        // E_NOTIMPL.
        if (Verb != OLEIVERB_INPLACEACTIVATE || !Site)
            return E_NOTIMPL;
        // A second activation while the window exists returns S_OK without contacting the site
        // again.
        if (FWindow)
            return S_OK;
        if (FAILED(Site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(FInPlaceSite.GetAddressOf()))))
            return E_NOINTERFACE;
        // Only exactly S_OK allows activation; S_FALSE or any failure gives E_FAIL.
        if (FInPlaceSite->CanInPlaceActivate() != S_OK)
            return E_FAIL;
        FInPlaceSite->OnInPlaceActivate();
        ComPtr<IOleInPlaceFrame> Frame;
        ComPtr<IOleInPlaceUIWindow> Doc;
        RECT Pos = {}, Clip = {};
        OLEINPLACEFRAMEINFO Info = {};
        Info.cb = sizeof Info;
        // The frame, document, rectangles and frame info returned here are not used; the window is
        // placed from Rect.
        FInPlaceSite->GetWindowContext(Frame.GetAddressOf(), Doc.GetAddressOf(), &Pos, &Clip, &Info);
        HWND SiteWindow = nullptr;
        FInPlaceSite->GetWindow(&SiteWindow);
        // A mismatch is only logged; the window is still created under Parent.
        if (SiteWindow != Parent)
            Log.Calls.push_back("site window differs");
        RegisterWindowClass();
        // For Rect {10,20,110,70} the window sits at 10,20 and is 100 wide and 50 high.
        FWindow = CreateWindowExW(0, WindowClass, L"", WS_CHILD | WS_VISIBLE, Rect->left, Rect->top,
                                  Rect->right - Rect->left, Rect->bottom - Rect->top, Parent, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        Log.Window = FWindow;
        return FWindow ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* Id) override
    {
        *Id = flashcom::CLSID_ShockwaveFlash;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL* Size) override
    {
        FExtent = *Size;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL* Size) override
    {
        *Size = FExtent;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    // SETCLIENTSITEFIRST asks the container to give the site before loading, and INSIDEOUT with
    // ACTIVATEWHENVISIBLE ask for in-place activation once the control is visible.
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* Status) override
    {
        *Status = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT |
                  OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleWindow, IOleInPlaceObject
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* Wnd) override
    {
        *Wnd = FWindow;
        return FWindow ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // Destroys the window before notifying the site, then releases the in-place site so a later
    // DoVerb queries it afresh; a second call only logs again.
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override
    {
        Log.Calls.push_back("InPlaceDeactivate");
        if (FWindow) {
            DestroyWindow(FWindow);
            FWindow = nullptr;
            Log.Window = nullptr;
        }
        if (FInPlaceSite) {
            FInPlaceSite->OnInPlaceDeactivate();
            FInPlaceSite.Reset();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
    // Logs the position rectangle whether or not a window exists and ignores the clip rectangle;
    // only an existing window is moved.
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT Pos, LPCRECT) override
    {
        Log.Calls.push_back("SetObjectRects " + RectText(Pos));
        if (FWindow)
            MoveWindow(FWindow, Pos->left, Pos->top, Pos->right - Pos->left, Pos->bottom - Pos->top, TRUE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

    // IPersist, IPersistStreamInit
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* Id) override
    {
        *Id = flashcom::CLSID_ShockwaveFlash;
        return S_OK;
    }
    // S_FALSE reports the object as never dirty.
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    // Reads 4096-byte blocks until Read fails or returns 0 bytes, so a 5000-byte stream arrives as
    // 4096 and 904 and logs "Load 5000"; an empty stream logs "Load 0" and still returns S_OK.
    HRESULT STDMETHODCALLTYPE Load(LPSTREAM Stream) override
    {
        Log.Loaded.clear();
        uint8_t Block[4096];
        ULONG Got = 0;
        while (SUCCEEDED(Stream->Read(Block, sizeof Block, &Got)) && Got > 0)
            Log.Loaded.insert(Log.Loaded.end(), Block, Block + Got);
        Log.Calls.push_back("Load " + std::to_string(Log.Loaded.size()));
        return S_OK;
    }
    // Writes Config.SaveTemplate regardless of what was loaded and returns the stream's Write
    // result; ClearDirty is only logged.
    HRESULT STDMETHODCALLTYPE Save(LPSTREAM Stream, BOOL ClearDirty) override
    {
        Log.Calls.push_back(std::string("Save ") + (ClearDirty ? "1" : "0"));
        ULONG Done = 0;
        return Stream->Write(Config.SaveTemplate.data(), static_cast<ULONG>(Config.SaveTemplate.size()), &Done);
    }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* Size) override
    {
        Log.Calls.push_back("GetSizeMax");
        // Reported independently of the template, so a test can make GetSizeMax disagree with what
        // Save writes; by default both are 10.
        Size->QuadPart = Config.SizeMax;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InitNew() override
    {
        Log.Calls.push_back("InitNew");
        // A failing Config.InitNewResult is returned after the call is logged.
        return Config.InitNewResult;
    }

    // IDispatch: Menu (135) and EmbedMovie (139) by dispid.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* Count) override
    {
        *Count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Menu is backed by Config.Menu and EmbedMovie by Log.EmbedMovie through a reference, so puts
    // here and the typed put_Menu and put_EmbedMovie change the same value. The put bit is tested
    // first, so flags carrying both bits take the put path.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID Id, REFIID, LCID, WORD Flags, DISPPARAMS* Params, VARIANT* Result,
                                     EXCEPINFO*, UINT*) override
    {
        if (Id != flashcom::dispid::Menu && Id != flashcom::dispid::EmbedMovie)
            return DISP_E_MEMBERNOTFOUND;
        const std::string Name = Id == flashcom::dispid::Menu ? "Menu" : "EmbedMovie";
        bool& Value = Id == flashcom::dispid::Menu ? Config.Menu : Log.EmbedMovie;
        if (Flags & DISPATCH_PROPERTYPUT) {
            // A put must carry exactly one argument, named DISPID_PROPERTYPUT and of type VT_BOOL;
            // any other shape returns DISP_E_BADPARAMCOUNT and nothing is logged.
            if (!Params || Params->cArgs != 1 || Params->cNamedArgs != 1 ||
                Params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT || Params->rgvarg[0].vt != VT_BOOL)
                return DISP_E_BADPARAMCOUNT;
            Value = Params->rgvarg[0].boolVal != VARIANT_FALSE;
            Log.Calls.push_back("put " + Name + " " + (Value ? "true" : "false"));
            return S_OK;
        }
        if (Flags & DISPATCH_PROPERTYGET) {
            Log.Calls.push_back("get " + Name);
            // Only Menu's get can be made to fail, and only after the get is logged.
            if (Id == flashcom::dispid::Menu && FAILED(Config.MenuGetResult))
                return Config.MenuGetResult;
            Result->vt = VT_BOOL;
            Result->boolVal = Value ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

    // IShockwaveFlash: what the host calls; the rest is not implemented.
    HRESULT STDMETHODCALLTYPE Play() override
    {
        Log.Calls.push_back("Play");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LoadMovie(int Layer, BSTR Url) override
    {
        // Logs the layer and the URL's length in characters rather than its text; storing the URL
        // as variable "movie" makes GetVariable of "movie" return it.
        Log.Calls.push_back("LoadMovie " + std::to_string(Layer) + " " + std::to_string(SysStringLen(Url)));
        Log.Variables[L"movie"] = std::wstring(Url, SysStringLen(Url));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetVariable(BSTR Name, BSTR Value) override
    {
        Log.Calls.push_back("SetVariable");
        // A repeated name overwrites the earlier value; values live in the shared log, so they
        // outlive the instance.
        Log.Variables[std::wstring(Name, SysStringLen(Name))] = std::wstring(Value, SysStringLen(Value));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetVariable(BSTR Name, BSTR* Value) override
    {
        Log.Calls.push_back("GetVariable");
        auto It = Log.Variables.find(std::wstring(Name, SysStringLen(Name)));
        // An unknown name returns E_FAIL with *Value untouched; a found value comes back as a new
        // BSTR the caller must free.
        if (It == Log.Variables.end())
            return E_FAIL;
        *Value = SysAllocStringLen(It->second.data(), static_cast<UINT>(It->second.size()));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Menu(VARIANT_BOOL* Menu) override
    {
        *Menu = Config.Menu ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Menu(VARIANT_BOOL Menu) override
    {
        // Same storage as the Menu property reached through Invoke.
        Config.Menu = Menu != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_EmbedMovie(VARIANT_BOOL* Embed) override
    {
        *Embed = Log.EmbedMovie ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_EmbedMovie(VARIANT_BOOL Embed) override
    {
        Log.EmbedMovie = Embed != VARIANT_FALSE;
        return S_OK;
    }
    // Every IShockwaveFlash member from here to the end of the list returns E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE get_ReadyState(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_TotalFrames(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Playing(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Playing(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Quality(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Quality(int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ScaleMode(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ScaleMode(int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AlignMode(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AlignMode(int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_BackgroundColor(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_BackgroundColor(long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Loop(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Loop(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Movie(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Movie(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_FrameNum(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_FrameNum(long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetZoomRect(long, long, long, long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Zoom(int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Pan(long, long, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Back() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Forward() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Rewind() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StopPlay() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GotoFrame(long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CurrentFrame(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsPlaying(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PercentLoaded(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FrameLoaded(long, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FlashVersion(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_WMode(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_WMode(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_SAlign(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_SAlign(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Base(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Base(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Scale(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Scale(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DeviceFont(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_DeviceFont(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_BGColor(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_BGColor(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Quality2(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Quality2(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TGotoFrame(BSTR, long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TGotoLabel(BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TCurrentFrame(BSTR, long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TCurrentLabel(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TPlay(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TStopPlay(BSTR) override { return E_NOTIMPL; }

private:
    // IOleWindow is served by the IOleInPlaceObject pointer and IDispatch by the IShockwaveFlash
    // pointer. Config.NoPersist is checked at each query, so setting it also refuses IPersist and
    // IPersistStreamInit on instances that already exist.
    void* Interface(REFIID Iid) override
    {
        if (IsEqualIID(Iid, IID_IOleObject))
            return static_cast<IOleObject*>(this);
        if (IsEqualIID(Iid, IID_IOleWindow) || IsEqualIID(Iid, IID_IOleInPlaceObject))
            return static_cast<IOleInPlaceObject*>(this);
        if ((IsEqualIID(Iid, IID_IPersist) || IsEqualIID(Iid, IID_IPersistStreamInit)) && !Config.NoPersist)
            return static_cast<IPersistStreamInit*>(this);
        if (IsEqualIID(Iid, IID_IDispatch) || IsEqualIID(Iid, flashcom::IID_IShockwaveFlash))
            return static_cast<flashcom::IShockwaveFlash*>(this);
        return nullptr;
    }

    // Held until the next SetClientSite replaces or clears it.
    ComPtr<IOleClientSite> FSite;
    // Set by DoVerb and released by InPlaceDeactivate.
    ComPtr<IOleInPlaceSite> FInPlaceSite;
    // The child window while in-place active, otherwise null.
    HWND FWindow = nullptr;
    // Stored by SetExtent and returned unchanged by GetExtent; no unit conversion.
    SIZEL FExtent = {0, 0};
};

// Lives as a static object for the whole program, so AddRef and Release return constants and never
// delete it.
class TFactory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override
    {
        if (IsEqualIID(Iid, IID_IUnknown) || IsEqualIID(Iid, IID_IClassFactory)) {
            *Object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *Object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* Outer, REFIID Iid, void** Object) override
    {
        *Object = nullptr;
        // Aggregation is refused, leaving *Object null.
        if (Outer)
            return CLASS_E_NOAGGREGATION;
        auto* Instance = new TDouble;
        const HRESULT Result = Instance->QueryInterface(Iid, Object);
        // Drops this function's own reference after the query, so the reference handed to the
        // caller by a successful QueryInterface is what keeps the instance alive.
        Instance->Release();
        return Result;
    }
    // Locking has no effect because the factory is never unloaded.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

TFactory Factory;
// Zero means not registered; Register and Revoke rely on it.
DWORD Cookie = 0;

}  // namespace

// Does nothing while registered, and a failed registration resets Cookie to 0 so a later call
// retries. With REGCLS_MULTIPLEUSE each CoCreateInstance reaches the same factory and gets a fresh
// instance.
void Register()
{
    if (Cookie)
        return;
    const HRESULT Result = CoRegisterClassObject(flashcom::CLSID_ShockwaveFlash, &Factory, CLSCTX_INPROC_SERVER,
                                                 REGCLS_MULTIPLEUSE, &Cookie);
    if (FAILED(Result))
        Cookie = 0;
}

// Cookie is reset even when nothing was registered, so Register works again afterwards.
void Revoke()
{
    if (Cookie)
        CoRevokeClassObject(Cookie);
    Cookie = 0;
}

}  // namespace FlashDouble
