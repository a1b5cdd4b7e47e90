// TShockwaveFlashEx: the Flash control as the engine holds it. Over TShockwaveFlash it adds
// loading a movie from a stream in memory through the control's persistence interface, mouse
// events raised by the control itself (with click detection and a right-button popup menu),
// and a switch that keeps mouse clicks from the movie.
//
// The load stream handed to IPersistStreamInit::Load (little-endian):
//   offset 0      1 byte   0x66
//   offset 1      3 bytes  bytes 1 to 3 of the control's saved state T
//   offset 4      4 bytes  L, the movie length
//   offset 8      L bytes  the movie ("CWS" sources inflated to "FWS", header as stored)
//   offset 8 + L  |T| - 4  T from its offset 4 on
#pragma once

#include <windows.h>

#include <cstdint>

#include "Controls.h"
#include "ShockwaveFlashObjects_TLB.h"

// A movie stream that cannot be loaded: too short, a compressed body that is damaged or ends
// early, a length field out of range. Raised before the control is touched.
class EInvalidMovie : public Exception {
public:
    using Exception::Exception;
};

class TShockwaveFlashEx : public TShockwaveFlash {
public:
    // Creates the control instance; raises EOleSysError naming the class id when it cannot.
    explicit TShockwaveFlashEx(TComponent* AOwner);

    // Load the movie that begins at Stream's current position (null: nothing happens). The
    // stream stays the caller's: neither freed nor rewound.
    void LoadMovieFromStream(TStream* Stream);

    void WndProc(TMessage& Message) override;

    TMouseEvent OnMouseDown;      // left-button press
    TMouseEvent OnMouseUp;        // left-button release
    TMouseMoveEvent OnMouseMove;  // every move over the control
    TNotifyEvent OnClick;         // after OnMouseUp while a click is pending
    // Withhold left-button press, release and double-click and the right-button release from
    // the movie (the events are still raised).
    bool LockMouseClick = false;

    // The largest movie (uncompressed, header included) and saved state accepted.
    static constexpr uint32_t MaxMovieLength = 64u * 1024 * 1024;
    static constexpr uint32_t MaxStateSize = 64u * 1024 * 1024;

protected:
    void CreateWnd() override;
    void InitControlInterface(IUnknown* Obj) override;

    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;

private:
    bool FClickPending = false;
    Microsoft::WRL::ComPtr<IOleObject> FControlObject;
};
