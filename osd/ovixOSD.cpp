/*
 * Drives the card's OSD from a Flash control hosted on a hidden form. The constructor builds the
 * form, the control and a disabled timer, then connects the card and starts its stream. Release
 * undoes all of that and serves both the constructor's failure path and the destructor. The ready
 * flag FReady serialises frame work: ShowOSD takes it through TakeReady, TimerTick takes it
 * directly, and SubmitFrame gives it back. When the card keeps a submitted buffer, that buffer
 * passes to FCard.Hold, and FFrame carries on with a fresh block.
 */
#include "ovixOSD.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "Graphics.h"
#include "UnitOSDFunctions.h"
#include "WinUtils.h"

namespace {

constexpr int32_t FrameInterval = 10;  // ms, until SetInterval

}  // namespace

int32_t ScaleDesignSize(int32_t Value, int32_t Scale, int32_t Design)
{
    // The multiplication is done unsigned and cast back, so it wraps as 32-bit arithmetic would,
    // without signed overflow. Example: Value 4, Scale 640, Design 1024 gives 2560 / 1024 = 2.5,
    // which rounds to 2; Value 12 gives 7.5, which rounds to 8.
    const auto Product = static_cast<int32_t>(static_cast<uint32_t>(Value) * static_cast<uint32_t>(Scale));
    // The default rounding mode rounds halves to the even neighbour.
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(Product) / Design));
}

bool TryStrToInt32(const std::string& Text, int32_t& Value)
{
    size_t i = 0;
    // Only spaces and tabs count as leading blanks.
    while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\t'))
        ++i;
    bool Negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-'))
        Negative = Text[i++] == '-';
    // Empty text, blanks alone, or a lone sign such as "-" is rejected.
    if (i == Text.size())
        return false;
    int64_t N = 0;
    for (; i < Text.size(); ++i) {
        if (Text[i] < '0' || Text[i] > '9')
            return false;
        N = N * 10 + (Text[i] - '0');
        // The bound INT32_MAX + 1 lets "-2147483648" through the loop. It also stops N from
        // growing on long digit strings.
        if (N > int64_t(INT32_MAX) + 1)
            return false;
    }
    if (Negative)
        N = -N;
    // This check rejects "2147483648" when it has no minus sign.
    if (N > INT32_MAX || N < INT32_MIN)
        return false;
    Value = static_cast<int32_t>(N);
    return true;
}

// ---- Construction and destruction -----------------------------------------------------------

TovixOSD::TovixOSD(TComponent* AOwner) : TComponent(AOwner)
{
    // Closed again only when opened here: a thread already in another apartment keeps it.
    FComInitialized = SUCCEEDED(CoInitialize(nullptr));
    // The destructor does not run for a constructor that throws, so the catch block calls Release
    // itself. Release nulls every pointer it frees.
    try {

        FHostForm = new TForm(this);

        FFlash = new TShockwaveFlashEx(this);
        FFlash->SetParent(FHostForm);
        FFlash->SetTop(0);
        FFlash->SetWidth(640);
        FFlash->SetHeight(480);

        FTimer = new TTimer(this);
        FTimer->SetEnabled(false);
        FTimer->SetInterval(FrameInterval);
        FTimer->OnTimer = Handler(this, &TovixOSD::TimerTick);

        // Turns on the checkerboard of transparent pixels over the captured picture.
        FFrame.Mesh = true;
        FShown = false;
        FReady = true;

        Connect();
        // FRunning becomes true only if the card starts; otherwise the first tick disables the
        // timer.
        StartStream();
    } catch (...) {
        Release();
        throw;
    }
}

TovixOSD::~TovixOSD() { Release(); }

void TovixOSD::Release()
{
    try {
        // Kept from throwing, because Release runs from the destructor.
        StopStream();
    } catch (...) {
    }
    if (FTimer) {
        FTimer->SetEnabled(false);
        delete FTimer;
        FTimer = nullptr;
    }
    FFrame.Clear();
    delete FFlash;
    FFlash = nullptr;
    delete FHostForm;
    FHostForm = nullptr;
    FCard.Release();
    FMovieFile.clear();
    // CoUninitialize is paired only with a CoInitialize that succeeded.
    if (FComInitialized) {
        FComInitialized = false;
        CoUninitialize();
    }
}

// ---- The card ---------------------------------------------------------------------------------

void TovixOSD::Connect() { FCard.Connect(); }

void TovixOSD::StartStream()
{
    if (FCard.Start())
        FRunning = true;
}

void TovixOSD::StopStream()
{
    // With no stream started, the ready flag and the timer stay as they are.
    if (!FCard.Started())
        return;
    if (FTimer)
        FTimer->SetEnabled(false);
    // Taken for good: nothing is submitted after the stream stops.
    FReady = false;
    FCard.Stop();
    FRunning = false;
    FShown = false;
}

// ---- Text, timer, movies ----------------------------------------------------------------------

void TovixOSD::TakeReady()
{
    if (!FReady)
        throw EOSDBusy("The OSD engine is busy: a frame is being built or submitted");
    FReady = false;
}

void TovixOSD::TimerTick(TObject* Sender)
{
    // The timer switches itself off once the stream is not running.
    if (!FRunning) {
        FTimer->SetEnabled(false);
        return;
    }
    // A frame is still being built or submitted, so this tick is skipped.
    if (!FReady)
        return;
    FReady = false;
    try {
        CaptureFrame();
    } catch (...) {
        // A failed capture gives the flag back so the next tick can retry.
        FReady = true;
        return;
    }
    SubmitFrame(FFrame.Block(), FFrame.Size());
}

void TovixOSD::SetText(const std::string& Text)
{
    // An empty Text cannot clear the variable.
    if (Text.empty())
        return;
    FFlash->SetVariable(L"osdstr", AnsiToWide(Text));
}

void TovixOSD::SetInterval(int32_t Value)
{
    if (Value == FInterval)
        return;
    FInterval = Value;
    // A negative interval reads as a very long one, as the timer's unsigned field takes it.
    FTimer->SetInterval(static_cast<unsigned>(Value));
}

void TovixOSD::OpenMovie(const std::string& Path)
{
    if (Path == FMovieFile)
        return;
    // The path is recorded before loading, so a later call with the same Path returns early even
    // if this load failed.
    FMovieFile = Path;
    try {
        FFlash->LoadMovie(0, AnsiToWide(Path));
        FFlash->Play();
        SizeFromMovie();
    } catch (...) {
    }
}

void TovixOSD::OpenMovieStream(TStream* Stream)
{
    try {
        FFlash->LoadMovieFromStream(Stream);
        FFlash->Play();
        SizeFromMovie();
    } catch (...) {
    }
}

void TovixOSD::SizeFromMovie()
{
    int32_t W = 0;
    // A "w" that is not a 32-bit decimal leaves both sizes as they are. Example: w 1024 gives
    // width 640.
    if (!TryStrToInt32(WideToAnsi(FFlash->GetVariable(L"w")), W))
        return;
    FFlash->SetWidth(ScaleDesignSize(W, 640, 1024));
    int32_t H = 0;
    if (!TryStrToInt32(WideToAnsi(FFlash->GetVariable(L"h")), H))
        return;
    // Example: h 768 gives height 480.
    FFlash->SetHeight(ScaleDesignSize(H, 480, 768));
}

// ---- Show and hide ----------------------------------------------------------------------------

void TovixOSD::ShowOSD(bool Visible)
{
    // Returns before taking the flag, so a repeated request never raises EOSDBusy.
    if (Visible == FShown)
        return;
    TakeReady();
    if (Visible) {
        try {
            // On failure the flag is returned before the exception passes on.
            RebuildFrame();
        } catch (...) {
            FReady = true;
            throw;
        }
    } else {
        // The timer stops first so no tick recaptures the movie over the transparent frame.
        FTimer->SetEnabled(false);
        FFrame.Hide();
    }
    FShown = Visible;
    // For a show, this is the third submit, after those in LoadFrame and RebuildFrame.
    SubmitFrame(FFrame.Block(), FFrame.Size());
}

// ---- The frame pipeline -----------------------------------------------------------------------

void TovixOSD::RebuildFrame()
{
    {
        // A is the blank BMP and B its OSD form. Both are freed at the closing brace.
        TMemoryStream A, B;
        MakeBlankBitmap(A);
        BmpToOSDBitmap(A, B);
        LoadFrame(B);
        CaptureFrame();
        SubmitFrame(FFrame.Block(), FFrame.Size());
    }
    FShown = true;
    FTimer->SetEnabled(true);
}

void TovixOSD::MakeBlankBitmap(TMemoryStream& Stream)
{
    FFrame.MakeBlankBitmap(reinterpret_cast<const uint8_t*>(HalftoneColorTable()), Stream);
}

void TovixOSD::LoadFrame(TStream& Stream)
{
    const TOSDHeader Header = TOSDFrame::ReadHeader(Stream);
    const RmOsdWindow Window = {FOsdLeft, FOsdTop, Header.Width, Header.Height};
    // Even an empty load takes the new window.
    if (Header.TotalLength == 0) {
        FFrame.LoadEmpty();
        FOsdWindow = Window;
        return;
    }
    // Load returns a meshed copy. If the card does not keep it, the copy is freed on return.
    std::unique_ptr<uint8_t[]> Meshed = FFrame.Load(Stream, Header);
    FOsdWindow = Window;
    SubmitFrame(Meshed.get(), FFrame.Size());
    if (FLastSubmitHeld)
        FCard.Hold(Meshed.release());  // the card may still read it: freed when it signals
}

void TovixOSD::CaptureFrame()
{
    // Negative sizes become 0. A zero-sized bitmap is not painted, but it is still saved and
    // captured.
    const int W = FFlash->Width() > 0 ? FFlash->Width() : 0;
    const int H = FFlash->Height() > 0 ? FFlash->Height() : 0;
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf8bit);
    Bitmap.SetSize(W, H);
    if (!Bitmap.Empty())
        FFlash->PaintTo(Bitmap.Canvas().Handle(), 0, 0);
    TMemoryStream Picture;
    Bitmap.SaveToStream(Picture);
    FFrame.Capture(Picture);
}

void TovixOSD::LoadPalette(TStream& Stream) { FFrame.LoadPalette(Stream); }

void TovixOSD::ExtractPixels(TStream& Source, TMemoryStream& Target) { ::ExtractPixels(Source, Target); }

// ---- Submitting -------------------------------------------------------------------------------

void TovixOSD::SubmitFrame(const uint8_t* Buffer, int32_t Size)
{
    // Records whether the card kept Buffer, which LoadFrame checks right after.
    FLastSubmitHeld = FCard.Submit(Buffer, Size, &FOsdWindow);
    // The frame the card keeps moves to a copy: its block is written no more.
    if (FLastSubmitHeld && Buffer && Buffer == FFrame.Block())
        FCard.Hold(FFrame.Renew().release());
    // The flag returns whether or not the card accepted the buffer.
    FReady = true;
}
