// The Shockwave Flash control: one COM object with the dual interface IShockwaveFlash, the OLE
// control interfaces a container needs, persistence to streams, and a child window that plays
// and paints the movie. Apartment threaded: every call comes on the thread that created it.
//
// No C++ exception leaves a COM method or the window procedure: each catches and answers with a
// failure HRESULT (E_OUTOFMEMORY, or E_FAIL and the like).
#pragma once

#include <windows.h>
#include <ole2.h>
#include <ocidl.h>
#include <olectl.h>

#include <memory>
#include <string>
#include <vector>

#include "ColourTable.h"
#include "ComObject.h"
#include "ControlMovie.h"
#include "FlashInterface.h"
#include "SavedState.h"

namespace flashocx {

// The module: its handle, and the live objects and locks DllCanUnloadNow asks about.
HINSTANCE ModuleInstance();
void SetModuleInstance(HINSTANCE Instance);
void ObjectCreated();
void ObjectDestroyed();
void LockModule(bool Lock);
bool ModuleInUse();

// Registry entries of the control's class.
HRESULT RegisterControl();
HRESULT UnregisterControl();

// The status bits the control registers and GetMiscStatus reports.
inline constexpr DWORD MiscStatus = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
                                    OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST;

// Runs Body and turns an escaping exception into a failure HRESULT.
template <class F>
HRESULT Guarded(F&& Body) noexcept
{
    try {
        return Body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

class FlashControl : public com::Object<flashcom::IShockwaveFlash, IOleObject, IOleInPlaceObject, IOleInPlaceActiveObject,
                                        IOleControl, IViewObject2, IPersistStreamInit, IConnectionPointContainer> {
public:
    static HRESULT Create(REFIID Iid, void** Out);

    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT* Count) override;
    STDMETHODIMP GetTypeInfo(UINT Index, LCID Lcid, ITypeInfo** Info) override;
    STDMETHODIMP GetIDsOfNames(REFIID Iid, LPOLESTR* Names, UINT Count, LCID Lcid, DISPID* Ids) override;
    STDMETHODIMP Invoke(DISPID Id, REFIID Iid, LCID Lcid, WORD Flags, DISPPARAMS* Params, VARIANT* Result,
                        EXCEPINFO* Exception, UINT* ArgError) override;

    // IShockwaveFlash
    STDMETHODIMP get_ReadyState(long* State) override;
    STDMETHODIMP get_TotalFrames(long* Frames) override;
    STDMETHODIMP get_Playing(VARIANT_BOOL* Playing) override;
    STDMETHODIMP put_Playing(VARIANT_BOOL Playing) override;
    STDMETHODIMP get_Quality(int* Quality) override;
    STDMETHODIMP put_Quality(int Quality) override;
    STDMETHODIMP get_ScaleMode(int* Mode) override;
    STDMETHODIMP put_ScaleMode(int Mode) override;
    STDMETHODIMP get_AlignMode(int* Mode) override;
    STDMETHODIMP put_AlignMode(int Mode) override;
    STDMETHODIMP get_BackgroundColor(long* Colour) override;
    STDMETHODIMP put_BackgroundColor(long Colour) override;
    STDMETHODIMP get_Loop(VARIANT_BOOL* Loop) override;
    STDMETHODIMP put_Loop(VARIANT_BOOL Loop) override;
    STDMETHODIMP get_Movie(BSTR* Path) override;
    STDMETHODIMP put_Movie(BSTR Path) override;
    STDMETHODIMP get_FrameNum(long* Frame) override;
    STDMETHODIMP put_FrameNum(long Frame) override;
    STDMETHODIMP SetZoomRect(long Left, long Top, long Right, long Bottom) override;
    STDMETHODIMP Zoom(int Factor) override;
    STDMETHODIMP Pan(long X, long Y, int Mode) override;
    STDMETHODIMP Play() override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Back() override;
    STDMETHODIMP Forward() override;
    STDMETHODIMP Rewind() override;
    STDMETHODIMP StopPlay() override;
    STDMETHODIMP GotoFrame(long Frame) override;
    STDMETHODIMP CurrentFrame(long* Frame) override;
    STDMETHODIMP IsPlaying(VARIANT_BOOL* Playing) override;
    STDMETHODIMP PercentLoaded(long* Percent) override;
    STDMETHODIMP FrameLoaded(long Frame, VARIANT_BOOL* Loaded) override;
    STDMETHODIMP FlashVersion(long* Version) override;
    STDMETHODIMP get_WMode(BSTR* Mode) override;
    STDMETHODIMP put_WMode(BSTR Mode) override;
    STDMETHODIMP get_SAlign(BSTR* Align) override;
    STDMETHODIMP put_SAlign(BSTR Align) override;
    STDMETHODIMP get_Menu(VARIANT_BOOL* Menu) override;
    STDMETHODIMP put_Menu(VARIANT_BOOL Menu) override;
    STDMETHODIMP get_Base(BSTR* Base) override;
    STDMETHODIMP put_Base(BSTR Base) override;
    STDMETHODIMP get_Scale(BSTR* Scale) override;
    STDMETHODIMP put_Scale(BSTR Scale) override;
    STDMETHODIMP get_DeviceFont(VARIANT_BOOL* Device) override;
    STDMETHODIMP put_DeviceFont(VARIANT_BOOL Device) override;
    STDMETHODIMP get_EmbedMovie(VARIANT_BOOL* Embed) override;
    STDMETHODIMP put_EmbedMovie(VARIANT_BOOL Embed) override;
    STDMETHODIMP get_BGColor(BSTR* Colour) override;
    STDMETHODIMP put_BGColor(BSTR Colour) override;
    STDMETHODIMP get_Quality2(BSTR* Quality) override;
    STDMETHODIMP put_Quality2(BSTR Quality) override;
    STDMETHODIMP LoadMovie(int Layer, BSTR Url) override;
    STDMETHODIMP TGotoFrame(BSTR Target, long Frame) override;
    STDMETHODIMP TGotoLabel(BSTR Target, BSTR Label) override;
    STDMETHODIMP TCurrentFrame(BSTR Target, long* Frame) override;
    STDMETHODIMP TCurrentLabel(BSTR Target, BSTR* Label) override;
    STDMETHODIMP TPlay(BSTR Target) override;
    STDMETHODIMP TStopPlay(BSTR Target) override;
    STDMETHODIMP SetVariable(BSTR Name, BSTR Value) override;
    STDMETHODIMP GetVariable(BSTR Name, BSTR* Value) override;

    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite* Site) override;
    STDMETHODIMP GetClientSite(IOleClientSite** Site) override;
    STDMETHODIMP SetHostNames(LPCOLESTR App, LPCOLESTR Object) override;
    STDMETHODIMP Close(DWORD SaveOption) override;
    STDMETHODIMP SetMoniker(DWORD Which, IMoniker* Moniker) override;
    STDMETHODIMP GetMoniker(DWORD Assign, DWORD Which, IMoniker** Moniker) override;
    STDMETHODIMP InitFromData(IDataObject* Data, BOOL Creation, DWORD Reserved) override;
    STDMETHODIMP GetClipboardData(DWORD Reserved, IDataObject** Data) override;
    STDMETHODIMP DoVerb(LONG Verb, LPMSG Msg, IOleClientSite* Site, LONG Index, HWND Parent, LPCRECT Pos) override;
    STDMETHODIMP EnumVerbs(IEnumOLEVERB** Verbs) override;
    STDMETHODIMP Update() override;
    STDMETHODIMP IsUpToDate() override;
    STDMETHODIMP GetUserClassID(CLSID* Class) override;
    STDMETHODIMP GetUserType(DWORD Form, LPOLESTR* Type) override;
    STDMETHODIMP SetExtent(DWORD Aspect, SIZEL* Size) override;
    STDMETHODIMP GetExtent(DWORD Aspect, SIZEL* Size) override;
    STDMETHODIMP Advise(IAdviseSink* Sink, DWORD* Connection) override;
    STDMETHODIMP Unadvise(DWORD Connection) override;
    STDMETHODIMP EnumAdvise(IEnumSTATDATA** Advises) override;
    STDMETHODIMP GetMiscStatus(DWORD Aspect, DWORD* Status) override;
    STDMETHODIMP SetColorScheme(LOGPALETTE* Palette) override;

    // IOleWindow, through IOleInPlaceObject and IOleInPlaceActiveObject
    STDMETHODIMP GetWindow(HWND* Window) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL Enter) override;

    // IOleInPlaceObject
    STDMETHODIMP InPlaceDeactivate() override;
    STDMETHODIMP UIDeactivate() override;
    STDMETHODIMP SetObjectRects(LPCRECT Pos, LPCRECT Clip) override;
    STDMETHODIMP ReactivateAndUndo() override;

    // IOleInPlaceActiveObject
    STDMETHODIMP TranslateAccelerator(LPMSG Msg) override;
    STDMETHODIMP OnFrameWindowActivate(BOOL Activate) override;
    STDMETHODIMP OnDocWindowActivate(BOOL Activate) override;
    STDMETHODIMP ResizeBorder(LPCRECT Border, IOleInPlaceUIWindow* Window, BOOL FrameWindow) override;
    STDMETHODIMP EnableModeless(BOOL Enable) override;

    // IOleControl
    STDMETHODIMP GetControlInfo(CONTROLINFO* Info) override;
    STDMETHODIMP OnMnemonic(MSG* Msg) override;
    STDMETHODIMP OnAmbientPropertyChange(DISPID Id) override;
    STDMETHODIMP FreezeEvents(BOOL Freeze) override;

    // IViewObject2
    STDMETHODIMP Draw(DWORD Aspect, LONG Index, void* AspectInfo, DVTARGETDEVICE* Device, HDC TargetDc, HDC Dc,
                      LPCRECTL Bounds, LPCRECTL WindowBounds, BOOL(STDMETHODCALLTYPE* Continue)(ULONG_PTR),
                      ULONG_PTR ContinueArg) override;
    STDMETHODIMP GetColorSet(DWORD Aspect, LONG Index, void* AspectInfo, DVTARGETDEVICE* Device, HDC TargetDc,
                             LOGPALETTE** Colours) override;
    STDMETHODIMP Freeze(DWORD Aspect, LONG Index, void* AspectInfo, DWORD* Cookie) override;
    STDMETHODIMP Unfreeze(DWORD Cookie) override;
    STDMETHODIMP SetAdvise(DWORD Aspects, DWORD Flags, IAdviseSink* Sink) override;
    STDMETHODIMP GetAdvise(DWORD* Aspects, DWORD* Flags, IAdviseSink** Sink) override;
    STDMETHODIMP GetExtent(DWORD Aspect, LONG Index, DVTARGETDEVICE* Device, LPSIZEL Size) override;

    // IPersistStreamInit
    STDMETHODIMP GetClassID(CLSID* Class) override;
    STDMETHODIMP IsDirty() override;
    STDMETHODIMP Load(LPSTREAM Stream) override;
    STDMETHODIMP Save(LPSTREAM Stream, BOOL ClearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* Size) override;
    STDMETHODIMP InitNew() override;

    // IConnectionPointContainer
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** Points) override;
    STDMETHODIMP FindConnectionPoint(REFIID Iid, IConnectionPoint** Point) override;

protected:
    FlashControl();
    ~FlashControl() override;

    void* Interface(REFIID Iid) override;

    // For a class derived to watch the control (the tests' probe); the control itself does nothing
    // with them. Each message its window receives, before it is handled; each context menu asked
    // for (Menu true) and shown (the window visible).
    virtual void Received(UINT Message) {}
    virtual void MenuAsked() {}
    virtual void MenuShown() {}

    void Tick();  // one frame, as the window's timer plays it
    const ControlMovie* Movie() const { return FMovie.get(); }

private:
    // IDispatch: the type information of IShockwaveFlash from the type library the module carries,
    // loaded on first use.
    HRESULT TypeInfo(ITypeInfo** Info);
    ITypeInfo* FTypeInfo = nullptr;

    // Movies
    HRESULT LoadMovieFile(const std::wstring& Url);
    void UseMovie(std::unique_ptr<ControlMovie> Movie, bool Playing);
    void Changed();         // properties changed: dirty, and the picture with them
    void PictureChanged();  // the picture is out of date: repaint
    View CurrentView() const;
    ControlState StateToSave() const;

    // Window (FlashWindow.cpp)
    static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
    LRESULT HandleMessage(UINT Message, WPARAM WParam, LPARAM LParam);
    HRESULT CreateControlWindow(HWND Parent, const RECT& Pos);
    void DestroyControlWindow();
    void StartTimer();
    void PaintInto(HDC Dc);
    void PaintPicture(HDC Dc, int X, int Y, int Width, int Height, std::vector<uint8_t>& Cache, bool UseCache);
    bool PaintIndexed(HDC Dc, int X, int Y, int W, int H, const std::vector<uint8_t>& Bgra, bool UseCache);
    void Mouse(UINT Message, WPARAM WParam, LPARAM LParam);
    void ContextMenu(POINT Screen);
    HRESULT InPlaceActivate(IOleClientSite* Site, HWND ParentHint, LPCRECT PosHint);

    ControlState FState;
    bool FDirty = false;
    std::unique_ptr<ControlMovie> FMovie;

    IOleClientSite* FClientSite = nullptr;
    IOleInPlaceSite* FInPlaceSite = nullptr;
    IOleAdviseHolder* FAdviseHolder = nullptr;
    IAdviseSink* FViewSink = nullptr;
    DWORD FViewAspects = 0, FViewFlags = 0;

    HWND FWindow = nullptr;
    bool FTimer = false;
    std::vector<uint8_t> FPicture;  // the window's last rendering, BGRA
    int FPictureW = 0, FPictureH = 0;
    bool FPictureValid = false;
    // The picture as entries of the colour table last painted into (8-bit rows, 4-byte aligned).
    std::unique_ptr<ColourTable> FColourTable;
    std::vector<uint8_t> FIndexed;
    bool FIndexedValid = false;
};

}  // namespace flashocx
