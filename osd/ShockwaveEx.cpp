/*
 * Loads a Flash movie from a memory stream into the Shockwave Flash control and raises the
 * control's own mouse and click events. LoadMovieFromStream checks the signature first. A "CWS"
 * body is inflated into memory behind an "FWS" header, and any other body is copied as it stands.
 * The movie is then framed between the first bytes of the control's saved state and the rest of
 * that state, and the result goes to IPersistStreamInit::Load. WndProc turns mouse messages into
 * events, arms and clears FClickPending for click and popup detection, and decides which clicks
 * reach the movie.
 */
#include "ShockwaveEx.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "AxCtrls.h"
#include "Menus.h"

using Microsoft::WRL::ComPtr;

namespace {

// The class can be created by name while the library is loaded.
const TClassInfo ShockwaveFlashExClass = {
    "TShockwaveFlashEx", [](TComponent* AOwner) -> TComponent* { return new TShockwaveFlashEx(AOwner); }};
const TClassRegistration ShockwaveFlashExRegistration(&ShockwaveFlashExClass);

// Writes Value low byte first; 0x00001234 becomes 34 12 00 00.
void PutU32(uint8_t* Bytes, uint32_t Value)
{
    for (int I = 0; I < 4; ++I)
        Bytes[I] = static_cast<uint8_t>(Value >> (8 * I));
}

// Inflate the zlib stream that begins at Source's position and append exactly Count bytes of
// its output to Target. Raises EInvalidMovie for a damaged body, a zlib stream that ends with
// fewer bytes, or a source that ends first; Target then holds part of the output.
void InflateInto(TStream& Source, TMemoryStream& Target, uint32_t Count)
{
    // Zeroed, so zlib uses its default allocators and starts with no input.
    z_stream Z = {};
    if (inflateInit(&Z) != Z_OK)
        throw EInvalidMovie("Cannot inflate the compressed movie: zlib could not start");
    // inflateEnd runs on every exit, including each throw below.
    std::unique_ptr<z_stream, int (*)(z_stream*)> Guard(&Z, inflateEnd);
    std::vector<uint8_t> In(16 * 1024), Out(64 * 1024);
    uint32_t Left = Count;
    while (Left > 0) {
        // Input is refilled only once zlib has used all of it, because leftover bytes stay in In
        // between turns.
        if (Z.avail_in == 0) {
            const int32_t Got = Source.Read(In.data(), static_cast<int32_t>(In.size()));
            if (Got <= 0)
                throw EInvalidMovie("The compressed movie ends early: " + std::to_string(Count - Left) + " of " +
                                    std::to_string(Count) + " inflated bytes before the end of the stream");
            Z.next_in = In.data();
            Z.avail_in = static_cast<uInt>(Got);
        }
        // Output is capped at Left, so Target never gets more than Count bytes; inflation stops
        // there even if the zlib stream goes on.
        const uint32_t Want = std::min<uint32_t>(Left, static_cast<uint32_t>(Out.size()));
        Z.next_out = Out.data();
        Z.avail_out = Want;
        const int Result = inflate(&Z, Z_NO_FLUSH);
        const uint32_t Made = Want - Z.avail_out;
        if (Made)
            Target.WriteBuffer(Out.data(), static_cast<int32_t>(Made));
        Left -= Made;
        if (Result == Z_STREAM_END) {
            if (Left > 0)
                throw EInvalidMovie("The compressed movie is short: its body inflates to " +
                                    std::to_string(Count - Left) + " bytes, its header promises " +
                                    std::to_string(Count));
            break;
        }
        // Z_BUF_ERROR with no input left only means zlib needs more, so the next turn reads
        // another block.
        if (Result != Z_OK && !(Result == Z_BUF_ERROR && Z.avail_in == 0))
            throw EInvalidMovie(std::string("The compressed movie is damaged: ") +
                                (Z.msg ? Z.msg : "zlib error " + std::to_string(Result)));
    }
}

// Copy exactly Count bytes from Source's position to Target's.
void CopyBytes(TStream& Source, TStream& Target, int64_t Count)
{
    std::vector<uint8_t> Block(64 * 1024);
    while (Count > 0) {
        // N is at most 64 KiB, so the narrowing to int32_t cannot overflow.
        const auto N = static_cast<int32_t>(std::min<int64_t>(Count, static_cast<int64_t>(Block.size())));
        Source.ReadBuffer(Block.data(), N);
        Target.WriteBuffer(Block.data(), N);
        Count -= N;
    }
}

}  // namespace

TShockwaveFlashEx::TShockwaveFlashEx(TComponent* AOwner) : TShockwaveFlash(AOwner, DeferCreate)
{
    CreateControl();
}

void TShockwaveFlashEx::CreateWnd() { TShockwaveFlash::CreateWnd(); }

// A failed query leaves FControlObject null, and LoadMovieFromStream then raises E_NOINTERFACE.
void TShockwaveFlashEx::InitControlInterface(IUnknown* Obj)
{
    FControlObject.Reset();
    if (Obj)
        Obj->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(FControlObject.GetAddressOf()));
}

void TShockwaveFlashEx::LoadMovieFromStream(TStream* Stream)
{
    if (!Stream)
        return;

    // The signature, then the movie source and its length L.
    const int64_t Start = Stream->Position();
    char Signature[3];
    const int32_t Got = Stream->Read(Signature, 3);
    if (Got != 3) {
        Stream->SetPosition(Start);
        throw EInvalidMovie("The movie stream is too short: " + std::to_string(std::max(Got, 0)) +
                            " bytes where a movie begins with a 3-byte signature");
    }
    TMemoryStream Inflated;
    TStream* Source = nullptr;
    uint32_t Length = 0;
    if (std::memcmp(Signature, "CWS", 3) == 0) {
        uint8_t Header[8] = {'F', 'W', 'S'};
        if (Stream->Read(Header + 3, 5) != 5)
            throw EInvalidMovie("The compressed movie ends inside its 8-byte header");
        // Little-endian length, with the top byte cast so the shift stays unsigned; bytes 00 10 00
        // 00 give 4096.
        Length = Header[4] | Header[5] << 8 | Header[6] << 16 | static_cast<uint32_t>(Header[7]) << 24;
        // Length - 8 below must be at least 1; a smaller field would wrap the unsigned
        // subtraction.
        if (Length <= 8)
            throw EInvalidMovie("The compressed movie's length field is " + std::to_string(Length) +
                                ": a movie is longer than its 8-byte header");
        if (Length > MaxMovieLength)
            throw EInvalidMovie("The compressed movie's length field is " + std::to_string(Length) +
                                " bytes, more than the " + std::to_string(MaxMovieLength) + " accepted");
        // The rebuilt header counts toward Length, so only Length - 8 bytes are inflated; a field
        // of 1000 inflates 992.
        Inflated.WriteBuffer(Header, 8);
        InflateInto(*Stream, Inflated, Length - 8);
        Inflated.SetPosition(0);
        Source = &Inflated;
    } else {
        // Steps back over the signature, so the copy below includes it; At is where the movie
        // begins.
        const int64_t At = Stream->Seek(-3, TSeekOrigin::soCurrent);
        const int64_t Remaining = Stream->Size() - At;
        // The upper bound keeps Length within uint32_t and the int32_t block sizes used later.
        if (Remaining < 3 || Remaining > 0x7FFFFFFF)
            throw EInvalidMovie("The movie stream's size of " + std::to_string(Remaining) +
                                " bytes from its position is out of range");
        Length = static_cast<uint32_t>(Remaining);
        Source = Stream;
    }

    // From here on the control is touched.
    SetEmbedMovie(false);
    ComPtr<IPersistStreamInit> Persist;
    // A control with no IOleObject fails here through OleCheck, before any state is read.
    OleCheck(FControlObject ? FControlObject.As(&Persist) : E_NOINTERFACE,
             "IPersistStreamInit of the Flash control (loading a movie from a stream)");

    // The control's saved state T; its first 4 bytes are replaced by the movie in the load
    // stream. Results of GetSizeMax and Save are not examined.
    ULARGE_INTEGER SizeMax = {};
    Persist->GetSizeMax(&SizeMax);
    // SizeMax sets the size of the State buffer that Save writes into.
    if (SizeMax.LowPart > MaxStateSize)
        throw EOleSysError("The Flash control reports a saved state of " + std::to_string(SizeMax.LowPart) +
                               " bytes, more than the " + std::to_string(MaxStateSize) + " accepted",
                           E_UNEXPECTED);
    TMemoryStream State;
    State.SetSize(SizeMax.LowPart);
    {
        // The braces end the adapter's reference before State is read.
        ComPtr<IStream> Adapter = new TStreamAdapter(&State);
        Persist->Save(Adapter.Get(), TRUE);
    }
    if (State.Size() < 4)
        State.SetSize(4);  // a state shorter than its own header: zero bytes stand in

    TMemoryStream Load;
    uint8_t Head[8];
    Head[0] = 0x66;
    // State is at least 4 bytes long by this point, so these three bytes are always inside it.
    std::memcpy(Head + 1, State.Memory() + 1, 3);
    PutU32(Head + 4, Length);
    Load.WriteBuffer(Head, 8);
    // In both branches Source stands at the movie's first byte with exactly Length bytes to give;
    // ReadBuffer raises if fewer remain.
    CopyBytes(*Source, Load, Length);
    if (State.Size() > 4)
        Load.WriteBuffer(State.Memory() + 4, static_cast<int32_t>(State.Size() - 4));
    Load.SetPosition(0);
    // Load was rewound, so the control reads the frame from its start.
    ComPtr<IStream> Adapter = new TStreamAdapter(&Load);
    Persist->Load(Adapter.Get());
}

void TShockwaveFlashEx::WndProc(TMessage& Message)
{
    const UINT Msg = Message.Msg;
    // WM_MOUSEMOVE through WM_MOUSEWHEEL covers the button, double-click and wheel messages; all
    // other messages go straight to the base class.
    if (!((Msg >= WM_MOUSEMOVE && Msg <= WM_MOUSEWHEEL) || Msg == CM_MOUSELEAVE)) {
        TShockwaveFlash::WndProc(Message);
        return;
    }
    // For these messages the low word of WParam holds the key and button flags.
    const TShiftState Shift = KeysToShiftState(LOWORD(Message.WParam));
    const int X = MessageX(Message.LParam);
    const int Y = MessageY(Message.LParam);

    switch (Msg) {
    case WM_MOUSEMOVE: MouseMove(Shift, X, Y); break;
    case WM_LBUTTONDOWN:
        MouseDown(mbLeft, Shift, X, Y);
        FClickPending = true;
        break;
    case WM_LBUTTONUP:
        // MouseUp tests FClickPending before it is cleared on the next line, so OnClick fires only
        // for a press and release both seen here.
        MouseUp(mbLeft, Shift, X, Y);
        FClickPending = false;
        break;
    // A right press arms the flag, so the popup opens only after a press over the control; leaving
    // the control disarms it.
    case WM_RBUTTONDOWN: FClickPending = true; break;
    case WM_RBUTTONUP:
        if (PopupMenu() && FClickPending) {
            FClickPending = false;
            POINT P = {X, Y};
            // Popup takes screen coordinates.
            ClientToScreen(FHandle, &P);
            PopupMenu()->PopupComponent = this;
            PopupMenu()->Popup(P.x, P.y);
        }
        break;
    case CM_MOUSELEAVE: FClickPending = false; break;
    default: break;
    }

    // Events are raised before this test, so a withheld message still fires them. A right press is
    // withheld while the control's Menu property is false. With LockMouseClick set, a left press
    // sets FClickPending and raises OnMouseDown, but the movie never sees the press.
    const bool Withheld = (Msg == WM_RBUTTONDOWN && !Menu()) ||
                          (LockMouseClick && (Msg == WM_LBUTTONDOWN || Msg == WM_LBUTTONUP ||
                                              Msg == WM_LBUTTONDBLCLK || Msg == WM_RBUTTONUP));
    if (Withheld) {
        Message.Result = 0;
        return;
    }
    TShockwaveFlash::WndProc(Message);
}

void TShockwaveFlashEx::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TShockwaveFlashEx::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
    // A release without a pending press, such as a press made elsewhere, raises OnMouseUp but no
    // OnClick.
    if (FClickPending)
        Click();
}

void TShockwaveFlashEx::MouseMove(TShiftState Shift, int X, int Y)
{
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

void TShockwaveFlashEx::Click()
{
    if (OnClick)
        OnClick(this);
}
