// TovixOSD: the OSD engine. It hosts the Flash control on a hidden form and, on a timer, refreshes
// the card's OSD from what the movie shows: it schedules the frame's steps (TOSDFrame, the frame
// buffer) and the calls on the card's OSD pin (TCardLink).
//
// Frame buffer: one OSD bitmap of 640 x 480 pixels, 308232 bytes (header at 0, palette at 8,
// pixels at 1032, index 127 transparent). A show builds it afresh and submits it three times,
// every tick captures the control into it and submits it once, a hide makes it transparent and
// submits it once. The control's picture lands at column 0, row 50, with a checkerboard of
// transparent pixels over it (x + y even).
//
// The engine serves the thread that made it: its COM apartment, form, control and timer belong
// to that thread, and the timer's ticks arrive as that thread's window messages.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Classes.h"
#include "ExtCtrls.h"
#include "CardLink.h"
#include "Forms.h"
#include "OSDFrame.h"
#include "ShockwaveEx.h"

// An operation of the engine was entered while another one still holds the ready flag.
class EOSDBusy : public Exception {
public:
    using Exception::Exception;
};

class TovixOSD : public TComponent {
public:
    // COM for the thread, the hidden form, the Flash control (640 x 480), the capture timer
    // (disabled), then the card: connection and stream start when the bridge is there. A failure
    // (the Flash control not registered) releases what was built, closes COM and is raised.
    explicit TovixOSD(TComponent* AOwner);
    // Stops the card's stream, releases timer, frame buffer, control, form and card interfaces,
    // and closes COM for the thread.
    ~TovixOSD() override;

    // The movie variable "osdstr" := Text (ANSI code page). Empty: nothing changes. A refusal
    // of the control is raised.
    void SetText(const std::string& Text);
    // The capture timer's interval, in ms; the timer is touched only when the value changes.
    void SetInterval(int32_t Value);
    // Load the movie file Path on layer 0 (not when Path equals the last path given), play it
    // and size the control from its "w" and "h". Failures stay inside.
    void OpenMovie(const std::string& Path);
    // Load the movie that begins at Stream's position (null: nothing), play it and size the
    // control. Failures stay inside.
    void OpenMovieStream(TStream* Stream);
    // Show: rebuild the frame, capture the movie, submit it, start the timer. Hide: stop the
    // timer, make the frame transparent and submit it. Nothing when already so.
    void ShowOSD(bool Visible);

    // ---- The frame pipeline ----------------------------------------------------------------
    // A fresh transparent frame from a blank bitmap, the movie captured into it, submitted.
    void RebuildFrame();
    // Stream := a white 8-bit bitmap of the frame's size, as a BMP file image.
    void MakeBlankBitmap(TMemoryStream& Stream);
    // The OSD bitmap in Stream becomes the frame buffer: meshed, submitted, kept. A total length
    // of 0 leaves the buffer as it is; a total length shorter than a frame raises EOSDFrame and
    // changes nothing.
    void LoadFrame(TStream& Stream);
    // The control's current picture into the frame: palette, and pixels from row 50 down.
    void CaptureFrame();
    // The frame's palette := the first 1024 bytes of Stream (nothing when it holds fewer).
    void LoadPalette(TStream& Stream);
    // Target := the W x H pixel indices of the 8-bit BMP file image in Source, top row first,
    // 255 turned into 127.
    void ExtractPixels(TStream& Source, TMemoryStream& Target);
    // Hand Size bytes at Buffer to the card and wait for it (at most 10 s); then the OSD window
    // (property 822) and 824 = 1. Never raises; gives the ready flag back.
    void SubmitFrame(const uint8_t* Buffer, int32_t Size);

    // The capture timer's handler.
    void TimerTick(TObject* Sender);

    // The wait for the card's completion, in ms, and the most blocks the card may keep (TCardLink).
    static constexpr DWORD SubmitTimeout = TCardLink::SubmitTimeout;
    static constexpr size_t HeldLimit = TCardLink::HeldLimit;
    // The capture origin in the frame.
    static constexpr int32_t CaptureLeft = 0;
    static constexpr int32_t CaptureTop = 50;

protected:
    void Connect();
    void StartStream();
    void StopStream();

    // Take the ready flag: the operation that holds it is still running on this thread when it
    // is not free (the engine creates no thread), so waiting could never end: raises EOSDBusy.
    void TakeReady();
    // Sizing from the movie's "w" and "h" (after a load and Play).
    void SizeFromMovie();

    // Fields, in the order of the engine's definition.
    TForm* FHostForm = nullptr;
    TShockwaveFlashEx* FFlash = nullptr;
    bool FReady = true;
    // The frame buffer, its palette and pixels, and the checkerboard flag.
    TOSDFrame FFrame{640, 480, CaptureLeft, CaptureTop};
    TTimer* FTimer = nullptr;
    int32_t FInterval = 0;
    // The card's pin: its interfaces, the stream's state and the blocks it may still read.
    TCardLink FCard;
    RmOsdWindow FOsdWindow = {0, 0, 0, 0};
    bool FRunning = false;
    std::string FMovieFile;
    bool FShown = false;
    int32_t FOsdTop = 0;
    int32_t FOsdLeft = 0;

    bool FLastSubmitHeld = false;  // the last SubmitFrame left its buffer with the card
    bool FComInitialized = false;

private:
    void Release();
};

// W x Scale / Design, W x Scale in 32-bit signed arithmetic (wrapping), the division in floating
// point, rounded to the nearest integer with halves to the even neighbour.
int32_t ScaleDesignSize(int32_t Value, int32_t Scale, int32_t Design);

// Text as Delphi's StrToInt reads a decimal integer: optional blanks, an optional sign, digits,
// nothing after; within 32-bit signed range. False otherwise.
bool TryStrToInt32(const std::string& Text, int32_t& Value);
