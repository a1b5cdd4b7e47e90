// TOleControl: a small ActiveX container for one windowed control on a form.
//
// Creation makes the control in process by class id (CoCreateInstance, CLSCTX_INPROC_SERVER),
// gives it a client site (IOleClientSite, IOleInPlaceSite, IOleInPlaceFrame, IOleControlSite
// and an IDispatch of ambient properties) and calls InitControlInterface with its IOleObject.
// When the control gets its window (at the latest when it is given a parent) the object is
// in-place activated in the parent's window and its window is subclassed: its messages reach
// WndProc first, and what WndProc passes on goes to the control's own window procedure.
// Bounds set on the control go to the object (SetObjectRects, SetExtent). Deleting the control
// deactivates, closes (without saving), disconnects the site and releases the object; a
// creation that fails half way undoes the same steps and raises an error naming the class id.
//
// A subclass makes the control in its constructor with CreateControl, so that its own
// InitControlInterface is called; classes meant to be derived from again take a DeferCreate
// constructor that leaves the creation to the derived class.
#pragma once

#include <windows.h>

#include <ole2.h>
#include <olectl.h>
#include <wrl/client.h>

#include <string>

#include "Controls.h"
#include "WinUtils.h"

// "{D27CDB6E-AE6D-11CF-96B8-444553540000}"
std::string GuidToString(const GUID& Guid);

struct TDeferCreate {};
inline constexpr TDeferCreate DeferCreate{};

class TOleControlSite;

class TOleControl : public TWinControl {
public:
    ~TOleControl() override;

    const CLSID& ClassId() const { return FClassId; }
    // The control's IOleObject; null only before CreateControl.
    IOleObject* OleObject() const { return FOleObject.Get(); }

    // Paint the control into DC with its top-left corner at (X, Y), clipped to its size:
    // WM_ERASEBKGND, then WM_PAINT, each with DC in WParam, sent to the control's window.
    void PaintTo(HDC DC, int X, int Y);

    void SetParent(TWinControl* AParent) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetVisible(bool Value) override;
    // Mouse messages go straight on to the control: an ActiveX control raises no mouse events
    // of the framework.
    void WndProc(TMessage& Message) override;

protected:
    TOleControl(TComponent* AOwner, const CLSID& ClassId);

    // Create the object and connect it to its site; raises EOleSysError naming the class id.
    void CreateControl();
    // Called once, right after the object is created, with its IOleObject.
    virtual void InitControlInterface(IUnknown* Obj) {}

    // In-place activate the object in the parent's window and route its window's messages.
    void CreateWnd() override;
    // Deactivate the object; its window goes with it.
    void DestroyWnd() override;

    // A property of the control through its IDispatch, by dispid. What names the property in
    // errors.
    void GetDispatchProperty(DISPID Id, VARIANT& Value, const std::string& What);
    void SetDispatchProperty(DISPID Id, const VARIANT& Value, const std::string& What);

private:
    friend class TOleControlSite;

    void ReleaseControl();
    void UpdateExtent();

    CLSID FClassId;
    Microsoft::WRL::ComPtr<IOleObject> FOleObject;
    Microsoft::WRL::ComPtr<IOleInPlaceObject> FInPlaceObject;
    TOleControlSite* FSite = nullptr;
    DWORD FMiscStatus = 0;
};
