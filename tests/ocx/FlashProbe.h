// The control's test probe. Flash85.ocx has none: a test program links the control's own code with
// a probe around it, and while a ProbedClass lives, CoCreateInstance of the Flash class id in that
// program makes this probed control instead of the registered one. It tells what the control's
// window received from the mouse (right-button messages have no effect a movie can see) and its
// context menus, and steps frames on demand instead of by the window's timer.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <unknwn.h>

namespace flashprobe {

// {67424CCD-B373-4213-87B6-E2AB72C9BD2C}
inline constexpr IID IID_IFlashProbe = {
    0x67424CCD, 0xB373, 0x4213, {0x87, 0xB6, 0xE2, 0xAB, 0x72, 0xC9, 0xBD, 0x2C}};

struct IFlashProbe : public IUnknown {
    // How many times the window received Message (WM_MOUSEMOVE to WM_MOUSEWHEEL, or
    // WM_CONTEXTMENU) since it was created or the log was reset; E_INVALIDARG for other messages.
    virtual HRESULT STDMETHODCALLTYPE MouseMessageCount(UINT Message, long* Count) = 0;
    // The last 256 of those messages in order, as hexadecimal numbers: "0x201 0x202".
    virtual HRESULT STDMETHODCALLTYPE MouseLog(BSTR* Log) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetMouseLog() = 0;
    // Context menus asked for (right-button release or WM_CONTEXTMENU while Menu is true) and
    // shown (only while the window can be seen: a hidden window's menu would wait for nobody).
    virtual HRESULT STDMETHODCALLTYPE MenuCount(long* Asked, long* Shown) = 0;
    // Advances the movie Frames frames at once, as that many timer ticks would.
    virtual HRESULT STDMETHODCALLTYPE StepFrames(long Frames) = 0;
    // Frames advanced since the movie was loaded, by the timer and by StepFrames.
    virtual HRESULT STDMETHODCALLTYPE FramesPlayed(long* Frames) = 0;
};

// The probed control's class object, registered under flashcom::CLSID_ShockwaveFlash for this
// thread's apartment (COM initialised) from construction to destruction.
class ProbedClass {
public:
    ProbedClass();
    ~ProbedClass();
    ProbedClass(const ProbedClass&) = delete;
    ProbedClass& operator=(const ProbedClass&) = delete;

    HRESULT Result() const { return FResult; }  // CoRegisterClassObject's

private:
    IClassFactory* FFactory;
    DWORD FCookie = 0;
    HRESULT FResult;
};

}  // namespace flashprobe
