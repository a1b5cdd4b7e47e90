// The COM contract of Flash85.ocx for C++: the declarations widl generates from
// contracts/ShockwaveFlash.idl (class id, the dual interface IShockwaveFlash, its event interface,
// the type library's id), named in namespace flashcom, with the dispids and vtable slots that
// hosts rely on. The control (flash/ocx) implements the interface and the host control
// (osd/ShockwaveFlashObjects_TLB.h) calls it.
//
// Vtable slots count from 0 and include IUnknown (0-2) and IDispatch (3-6). The slots a host
// relies on (Play 28, LoadMovie 58, SetVariable 65, GetVariable 66) are called through raw
// vtable indices by a test, and the dispids are read back from the type library by another.
#pragma once

#include "ShockwaveFlash.h"

namespace flashcom {

using ::CLSID_ShockwaveFlash;
using ::IID_IShockwaveFlash;
using ::IShockwaveFlash;
using ::LIBID_ShockwaveFlashObjects;
// The event interface; the control fires nothing on it.
inline const IID& DIID_ShockwaveFlashEvents = ::DIID__IShockwaveFlashEvents;

// The type library's version and the class's program id.
inline constexpr WORD TypeLibMajor = 1, TypeLibMinor = 0;
inline constexpr const char* ProgId = "ShockwaveFlash.ShockwaveFlash";

// Dispids, in vtable order, as the type library gives them. A property's get and put share its
// dispid.
namespace dispid {
enum : DISPID {
    ReadyState = -525,  // DISPID_READYSTATE
    TotalFrames = 124,
    Playing = 125,
    Quality = 105,
    ScaleMode = 120,
    AlignMode = 121,
    BackgroundColor = 123,
    Loop = 106,
    Movie = 102,
    FrameNum = 107,
    SetZoomRect = 109,
    Zoom = 118,
    Pan = 119,
    Play = 112,
    Stop = 113,
    Back = 114,
    Forward = 115,
    Rewind = 116,
    StopPlay = 126,
    GotoFrame = 127,
    CurrentFrame = 128,
    IsPlaying = 129,
    PercentLoaded = 130,
    FrameLoaded = 131,
    FlashVersion = 132,
    WMode = 133,
    SAlign = 134,
    Menu = 135,
    Base = 136,
    Scale = 137,
    DeviceFont = 138,
    EmbedMovie = 139,
    BGColor = 140,
    Quality2 = 141,
    LoadMovie = 142,
    TGotoFrame = 143,
    TGotoLabel = 144,
    TCurrentFrame = 145,
    TCurrentLabel = 146,
    TPlay = 147,
    TStopPlay = 148,
    SetVariable = 151,
    GetVariable = 152,
};
}  // namespace dispid

// Vtable slots a host may call by index.
namespace slot {
inline constexpr int Play = 28;
inline constexpr int LoadMovie = 58;
inline constexpr int SetVariable = 65;
inline constexpr int GetVariable = 66;
inline constexpr int Count = 67;  // IUnknown, IDispatch and the 60 methods above
}  // namespace slot

}  // namespace flashcom
