// The COM contract of Flash85.ocx: class id, the dual interface IShockwaveFlash with its vtable
// order, and the dispids its IDispatch answers. The control (flash/ocx) implements it and the host
// control (osd/ShockwaveFlashObjects_TLB.h) calls it; both compile this one declaration.
//
// Vtable slots count from 0 and include IUnknown (0-2) and IDispatch (3-6). The slots a host
// relies on (Play 28, LoadMovie 58, SetVariable 65, GetVariable 66) are called through raw
// vtable indices by a test, so a shifted declaration fails there.
#pragma once

#include <oaidl.h>
#include <objbase.h>

namespace flashcom {

// {D27CDB6E-AE6D-11CF-96B8-444553540000}
inline constexpr CLSID CLSID_ShockwaveFlash = {
    0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {D27CDB6C-AE6D-11CF-96B8-444553540000}
inline constexpr IID IID_IShockwaveFlash = {
    0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {D27CDB6D-AE6D-11CF-96B8-444553540000}: the event interface; the control fires nothing on it.
inline constexpr IID DIID_ShockwaveFlashEvents = {
    0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

inline constexpr const char* ProgId = "ShockwaveFlash.ShockwaveFlash";

// Dispids, in vtable order. A property's get and put share its dispid.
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

// IShockwaveFlash, dual. The slot of each method is in its comment.
struct IShockwaveFlash : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_ReadyState(long* State) = 0;           // 7
    virtual HRESULT STDMETHODCALLTYPE get_TotalFrames(long* Frames) = 0;         // 8
    virtual HRESULT STDMETHODCALLTYPE get_Playing(VARIANT_BOOL* Playing) = 0;    // 9
    virtual HRESULT STDMETHODCALLTYPE put_Playing(VARIANT_BOOL Playing) = 0;     // 10
    virtual HRESULT STDMETHODCALLTYPE get_Quality(int* Quality) = 0;             // 11
    virtual HRESULT STDMETHODCALLTYPE put_Quality(int Quality) = 0;              // 12
    virtual HRESULT STDMETHODCALLTYPE get_ScaleMode(int* Mode) = 0;              // 13
    virtual HRESULT STDMETHODCALLTYPE put_ScaleMode(int Mode) = 0;               // 14
    virtual HRESULT STDMETHODCALLTYPE get_AlignMode(int* Mode) = 0;              // 15
    virtual HRESULT STDMETHODCALLTYPE put_AlignMode(int Mode) = 0;               // 16
    virtual HRESULT STDMETHODCALLTYPE get_BackgroundColor(long* Colour) = 0;     // 17
    virtual HRESULT STDMETHODCALLTYPE put_BackgroundColor(long Colour) = 0;      // 18
    virtual HRESULT STDMETHODCALLTYPE get_Loop(VARIANT_BOOL* Loop) = 0;          // 19
    virtual HRESULT STDMETHODCALLTYPE put_Loop(VARIANT_BOOL Loop) = 0;           // 20
    virtual HRESULT STDMETHODCALLTYPE get_Movie(BSTR* Path) = 0;                 // 21
    virtual HRESULT STDMETHODCALLTYPE put_Movie(BSTR Path) = 0;                  // 22
    virtual HRESULT STDMETHODCALLTYPE get_FrameNum(long* Frame) = 0;             // 23
    virtual HRESULT STDMETHODCALLTYPE put_FrameNum(long Frame) = 0;              // 24
    virtual HRESULT STDMETHODCALLTYPE SetZoomRect(long Left, long Top, long Right, long Bottom) = 0;  // 25
    virtual HRESULT STDMETHODCALLTYPE Zoom(int Factor) = 0;                      // 26
    virtual HRESULT STDMETHODCALLTYPE Pan(long X, long Y, int Mode) = 0;         // 27
    virtual HRESULT STDMETHODCALLTYPE Play() = 0;                                // 28
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;                                // 29
    virtual HRESULT STDMETHODCALLTYPE Back() = 0;                                // 30
    virtual HRESULT STDMETHODCALLTYPE Forward() = 0;                             // 31
    virtual HRESULT STDMETHODCALLTYPE Rewind() = 0;                              // 32
    virtual HRESULT STDMETHODCALLTYPE StopPlay() = 0;                            // 33
    virtual HRESULT STDMETHODCALLTYPE GotoFrame(long Frame) = 0;                 // 34
    virtual HRESULT STDMETHODCALLTYPE CurrentFrame(long* Frame) = 0;             // 35
    virtual HRESULT STDMETHODCALLTYPE IsPlaying(VARIANT_BOOL* Playing) = 0;      // 36
    virtual HRESULT STDMETHODCALLTYPE PercentLoaded(long* Percent) = 0;          // 37
    virtual HRESULT STDMETHODCALLTYPE FrameLoaded(long Frame, VARIANT_BOOL* Loaded) = 0;  // 38
    virtual HRESULT STDMETHODCALLTYPE FlashVersion(long* Version) = 0;           // 39
    virtual HRESULT STDMETHODCALLTYPE get_WMode(BSTR* Mode) = 0;                 // 40
    virtual HRESULT STDMETHODCALLTYPE put_WMode(BSTR Mode) = 0;                  // 41
    virtual HRESULT STDMETHODCALLTYPE get_SAlign(BSTR* Align) = 0;               // 42
    virtual HRESULT STDMETHODCALLTYPE put_SAlign(BSTR Align) = 0;                // 43
    virtual HRESULT STDMETHODCALLTYPE get_Menu(VARIANT_BOOL* Menu) = 0;          // 44
    virtual HRESULT STDMETHODCALLTYPE put_Menu(VARIANT_BOOL Menu) = 0;           // 45
    virtual HRESULT STDMETHODCALLTYPE get_Base(BSTR* Base) = 0;                  // 46
    virtual HRESULT STDMETHODCALLTYPE put_Base(BSTR Base) = 0;                   // 47
    virtual HRESULT STDMETHODCALLTYPE get_Scale(BSTR* Scale) = 0;                // 48
    virtual HRESULT STDMETHODCALLTYPE put_Scale(BSTR Scale) = 0;                 // 49
    virtual HRESULT STDMETHODCALLTYPE get_DeviceFont(VARIANT_BOOL* Device) = 0;  // 50
    virtual HRESULT STDMETHODCALLTYPE put_DeviceFont(VARIANT_BOOL Device) = 0;   // 51
    virtual HRESULT STDMETHODCALLTYPE get_EmbedMovie(VARIANT_BOOL* Embed) = 0;   // 52
    virtual HRESULT STDMETHODCALLTYPE put_EmbedMovie(VARIANT_BOOL Embed) = 0;    // 53
    virtual HRESULT STDMETHODCALLTYPE get_BGColor(BSTR* Colour) = 0;             // 54
    virtual HRESULT STDMETHODCALLTYPE put_BGColor(BSTR Colour) = 0;              // 55
    virtual HRESULT STDMETHODCALLTYPE get_Quality2(BSTR* Quality) = 0;           // 56
    virtual HRESULT STDMETHODCALLTYPE put_Quality2(BSTR Quality) = 0;            // 57
    virtual HRESULT STDMETHODCALLTYPE LoadMovie(int Layer, BSTR Url) = 0;        // 58
    virtual HRESULT STDMETHODCALLTYPE TGotoFrame(BSTR Target, long Frame) = 0;   // 59
    virtual HRESULT STDMETHODCALLTYPE TGotoLabel(BSTR Target, BSTR Label) = 0;   // 60
    virtual HRESULT STDMETHODCALLTYPE TCurrentFrame(BSTR Target, long* Frame) = 0;   // 61
    virtual HRESULT STDMETHODCALLTYPE TCurrentLabel(BSTR Target, BSTR* Label) = 0;   // 62
    virtual HRESULT STDMETHODCALLTYPE TPlay(BSTR Target) = 0;                    // 63
    virtual HRESULT STDMETHODCALLTYPE TStopPlay(BSTR Target) = 0;                // 64
    virtual HRESULT STDMETHODCALLTYPE SetVariable(BSTR Name, BSTR Value) = 0;    // 65
    virtual HRESULT STDMETHODCALLTYPE GetVariable(BSTR Name, BSTR* Value) = 0;   // 66
};

// Vtable slots a host may call by index.
namespace slot {
inline constexpr int Play = 28;
inline constexpr int LoadMovie = 58;
inline constexpr int SetVariable = 65;
inline constexpr int GetVariable = 66;
inline constexpr int Count = 67;  // IUnknown, IDispatch and the 60 methods above
}  // namespace slot

}  // namespace flashcom
