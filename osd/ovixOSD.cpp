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

// A heap block for a frame; contents undefined.
uint8_t* NewBlock(int32_t Size) { return new uint8_t[static_cast<size_t>(Size)]; }

void LayMesh(uint8_t* Pixels, int32_t Width, int32_t Height)
{
    for (int32_t y = 0; y < Height; ++y) {
        uint8_t* Row = Pixels + static_cast<size_t>(y) * Width;
        for (int32_t x = y & 1; x < Width; x += 2)
            Row[x] = OSDTransparentIndex;
    }
}

void EmptyStream(TMemoryStream& Stream)
{
    if (Stream.Size() > 0)
        Stream.SetSize(0);
    Stream.SetPosition(0);
}

uint32_t LE32(const uint8_t* P) { return P[0] | P[1] << 8 | P[2] << 16 | uint32_t(P[3]) << 24; }

std::string WideToAnsi(const std::wstring& Text)
{
    if (Text.empty())
        return {};
    const int N = WideCharToMultiByte(CP_ACP, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string Result(N > 0 ? N : 0, '\0');
    if (N > 0)
        WideCharToMultiByte(CP_ACP, 0, Text.data(), static_cast<int>(Text.size()), Result.data(), N, nullptr,
                            nullptr);
    return Result;
}

}  // namespace

int32_t ScaleDesignSize(int32_t Value, int32_t Scale, int32_t Design)
{
    const auto Product = static_cast<int32_t>(static_cast<uint32_t>(Value) * static_cast<uint32_t>(Scale));
    // The default rounding mode rounds halves to the even neighbour.
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(Product) / Design));
}

bool TryStrToInt32(const std::string& Text, int32_t& Value)
{
    size_t i = 0;
    while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\t'))
        ++i;
    bool Negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-'))
        Negative = Text[i++] == '-';
    if (i == Text.size())
        return false;
    int64_t N = 0;
    for (; i < Text.size(); ++i) {
        if (Text[i] < '0' || Text[i] > '9')
            return false;
        N = N * 10 + (Text[i] - '0');
        if (N > int64_t(INT32_MAX) + 1)
            return false;
    }
    if (Negative)
        N = -N;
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
    try {
        // Room for every held block up front: keeping one never fails after the card took it.
        FHeld.reserve(HeldLimit);
        FOsdWidth = 640;
        FOsdHeight = 480;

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

        FMesh = true;
        FStreamStarted = false;
        FShown = false;
        FReady = true;

        Connect();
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
        StopStream();
    } catch (...) {
    }
    if (FTimer) {
        FTimer->SetEnabled(false);
        delete FTimer;
        FTimer = nullptr;
    }
    delete[] FFrame;
    FFrame = FPalette = FPixels = nullptr;
    FFrameBlockSize = 0;
    delete FFlash;
    FFlash = nullptr;
    delete FHostForm;
    FHostForm = nullptr;
    if (FStream)
        FStream->Release();
    if (FControl)
        FControl->Release();
    if (FMapMem)
        FMapMem->Release();
    FStream = nullptr;
    FControl = nullptr;
    FMapMem = nullptr;
    FMovieFile.clear();
    // The stream is stopped and released: the card holds none of our blocks any more.
    ReleaseHeld();
    if (FComInitialized) {
        FComInitialized = false;
        CoUninitialize();
    }
}

// ---- The card ---------------------------------------------------------------------------------

void TovixOSD::Connect()
{
    IRmRoot* Root = nullptr;
    if (FAILED(CoCreateInstance(CLSID_RmBridge, nullptr, CLSCTX_INPROC_SERVER, IID_IRmRoot,
                                reinterpret_cast<void**>(&Root))) ||
        !Root)
        return;

    if (FStream) {
        FStream->Release();
        FStream = nullptr;
    }
    const HRESULT Found =
        Root->FindPin(RmPinIndex, RmPinKind, RmCategoryPinOsd, IID_IRmStream, reinterpret_cast<void**>(&FStream));
    Root->Release();
    if (FAILED(Found) || !FStream) {
        FStream = nullptr;
        return;
    }

    FStream->Init();

    if (FAILED(FStream->QueryInterface(IID_IRmControlNode, reinterpret_cast<void**>(&FControl))) || !FControl) {
        FControl = nullptr;
        return;
    }
    if (FAILED(FStream->QueryInterface(IID_IRmMapMem, reinterpret_cast<void**>(&FMapMem))) || !FMapMem) {
        FMapMem = nullptr;
        return;
    }

    // A read that fails leaves its value as set here: 446 below 9, and no 422 bit the card
    // did not report, so the set-up writes only the bits it needs itself.
    RmPropertyValue A = 0;
    RmPropertyValue B = 0;
    FControl->GetProperty(RmProperty446, &A);
    FControl->GetProperty(RmProperty422, &B);
    auto V = static_cast<uint32_t>(B);
    V = (V & ~0x40u) | 0x01u;
    if (static_cast<int32_t>(A) >= 9)
        V = (V | 0x80000000u) & ~0x20u;
    FControl->SetProperty(RmProperty422, V);
}

void TovixOSD::StartStream()
{
    if (FStreamStarted || !FStream)
        return;
    FStream->Start();
    FStreamStarted = true;
    FRunning = true;
}

void TovixOSD::StopStream()
{
    if (!FStreamStarted)
        return;
    if (FTimer)
        FTimer->SetEnabled(false);
    // Taken for good: nothing is submitted after the stream stops.
    FReady = false;
    FStream->Stop();
    if (FControl)
        FControl->SetProperty(RmProperty825, 1);
    FRunning = false;
    FStreamStarted = false;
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
    if (!FRunning) {
        FTimer->SetEnabled(false);
        return;
    }
    if (!FReady)
        return;
    FReady = false;
    try {
        CaptureFrame();
    } catch (...) {
        FReady = true;
        return;
    }
    SubmitFrame(FFrame, FFrameSize);
}

void TovixOSD::SetText(const std::string& Text)
{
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
    if (!TryStrToInt32(WideToAnsi(FFlash->GetVariable(L"w")), W))
        return;
    FFlash->SetWidth(ScaleDesignSize(W, 640, 1024));
    int32_t H = 0;
    if (!TryStrToInt32(WideToAnsi(FFlash->GetVariable(L"h")), H))
        return;
    FFlash->SetHeight(ScaleDesignSize(H, 480, 768));
}

// ---- Show and hide ----------------------------------------------------------------------------

void TovixOSD::ShowOSD(bool Visible)
{
    if (Visible == FShown)
        return;
    TakeReady();
    if (Visible) {
        try {
            RebuildFrame();
        } catch (...) {
            FReady = true;
            throw;
        }
    } else {
        FTimer->SetEnabled(false);
        if (FPixels && FFrameBlockSize >= OSDPixelOffset + FOsdWidth * FOsdHeight)
            std::memset(FPixels, OSDTransparentIndex, static_cast<size_t>(FOsdWidth) * FOsdHeight);
    }
    FShown = Visible;
    SubmitFrame(FFrame, FFrameSize);
}

// ---- The frame pipeline -----------------------------------------------------------------------

void TovixOSD::RebuildFrame()
{
    {
        TMemoryStream A, B;
        MakeBlankBitmap(A);
        BmpToOSDBitmap(A, B);
        LoadFrame(B);
        CaptureFrame();
        SubmitFrame(FFrame, FFrameSize);
    }
    FShown = true;
    FTimer->SetEnabled(true);
}

void TovixOSD::MakeBlankBitmap(TMemoryStream& Stream)
{
    EmptyStream(Stream);
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf8bit);
    Bitmap.SetSize(FOsdWidth, FOsdHeight);
    Bitmap.SaveToStream(Stream);
}

void TovixOSD::SetFrame(uint8_t* Block, int32_t BlockSize)
{
    FFrame = Block;
    FFrameBlockSize = Block ? BlockSize : 0;
    FPalette = Block ? Block + OSDHeaderSize : nullptr;
    FPixels = Block ? Block + OSDPixelOffset : nullptr;
}

void TovixOSD::LoadFrame(TStream& Stream)
{
    uint8_t Header[OSDHeaderSize];
    Stream.SetPosition(0);
    Stream.ReadBuffer(Header, sizeof Header);
    const int32_t Size = Header[1] << 16 | Header[2] << 8 | Header[3];
    const RmOsdWindow Window = {FOsdLeft, FOsdTop, Header[4] << 8 | Header[5], Header[6] << 8 | Header[7]};
    if (Size == 0) {
        FFrameSize = 0;
        FOsdWindow = Window;
        return;
    }
    // The mesh and every later write cover a whole frame of the engine's size.
    const int32_t Least = OSDPixelOffset + FOsdWidth * FOsdHeight;
    if (Size < Least)
        throw EOSDFrame("LoadFrame: the OSD bitmap's total length is " + std::to_string(Size) +
                        " bytes, less than the " + std::to_string(Least) + " of a " + std::to_string(FOsdWidth) +
                        " x " + std::to_string(FOsdHeight) + " frame");

    // Read first: a short stream leaves the frame buffer as it was.
    std::unique_ptr<uint8_t[]> T(NewBlock(Size));
    std::unique_ptr<uint8_t[]> NewFrame(NewBlock(Size));
    Stream.SetPosition(0);
    Stream.ReadBuffer(T.get(), Size);

    FFrameSize = Size;
    FOsdWindow = Window;
    delete[] FFrame;
    SetFrame(NewFrame.release(), Size);

    if (FMesh)
        LayMesh(T.get() + OSDPixelOffset, FOsdWidth, FOsdHeight);
    SubmitFrame(T.get(), FFrameSize);
    std::memcpy(FFrame, T.get(), static_cast<size_t>(Size));
    if (FLastSubmitHeld)
        FHeld.back().Block = T.release();  // the card may still read it: freed when it signals
}

void TovixOSD::CaptureFrame()
{
    const int W = FFlash->Width() > 0 ? FFlash->Width() : 0;
    const int H = FFlash->Height() > 0 ? FFlash->Height() : 0;
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf8bit);
    Bitmap.SetSize(W, H);
    if (!Bitmap.Empty())
        FFlash->PaintTo(Bitmap.Canvas().Handle(), 0, 0);

    TMemoryStream S1, S2, S3;
    Bitmap.SaveToStream(S1);
    if (!BmpToOSDPalette(S1, S2))
        return;
    LoadPalette(S2);
    ExtractPixels(S1, S3);

    const int32_t CopyW = W + CaptureLeft > FOsdWidth ? FOsdWidth - CaptureLeft : W;
    const int32_t CopyH = H + CaptureTop > FOsdHeight ? FOsdHeight - CaptureTop : H;

    const size_t Count = static_cast<size_t>(W) * static_cast<size_t>(H);
    std::unique_ptr<uint8_t[]> P(new uint8_t[Count]);
    S3.SetPosition(0);
    S3.ReadBuffer(P.get(), static_cast<int32_t>(Count));

    if (!FPixels || FFrameBlockSize < OSDPixelOffset + FOsdWidth * FOsdHeight)
        return;
    for (int32_t r = 0; r < CopyH; ++r) {
        uint8_t* Row = FPixels + static_cast<size_t>(CaptureTop + r) * FOsdWidth + CaptureLeft;
        std::memcpy(Row, P.get() + static_cast<size_t>(r) * W, static_cast<size_t>(CopyW));
        if (FMesh)
            for (int32_t c = r & 1; c < CopyW; c += 2)
                Row[c] = OSDTransparentIndex;
    }
}

void TovixOSD::LoadPalette(TStream& Stream)
{
    if (Stream.Size() == 0 || !FPalette || Stream.Size() < OSDPaletteSize)
        return;
    Stream.SetPosition(0);
    Stream.ReadBuffer(FPalette, OSDPaletteSize);
}

void TovixOSD::ExtractPixels(TStream& Source, TMemoryStream& Target)
{
    Source.SetPosition(0);
    EmptyStream(Target);

    uint8_t Headers[BmpFileHeaderSize + BmpInfoHeaderSize];
    Source.ReadBuffer(Headers, sizeof Headers);
    const uint8_t* Info = Headers + BmpFileHeaderSize;
    const auto W = static_cast<int32_t>(LE32(Info + 4));
    const auto H = static_cast<int32_t>(LE32(Info + 8));
    uint32_t N = LE32(Info + 32);
    // 0 and 1 stand for a full table, as the palette conversion of the same image reads them.
    if (N <= 1)
        N = 256;
    if (N > 256)
        throw EInvalidBitmap("ExtractPixels: colours used is " + std::to_string(N) + ", more than 256");
    if (W < 0 || H < 0)
        throw EInvalidBitmap("ExtractPixels: a bitmap of " + std::to_string(W) + " x " + std::to_string(H) +
                             " pixels; only bottom-up bitmaps of positive size are read");
    Source.Seek(int64_t(N) * 4, TSeekOrigin::soCurrent);

    // Take no more memory than the source can fill.
    const uint64_t Count = uint64_t(W) * uint64_t(H);
    const int64_t Left = Source.Size() - Source.Position();
    if (Count > 0 && (Left < 0 || Count > uint64_t(Left)))
        throw EReadError();

    std::unique_ptr<uint8_t[]> Pixels(new uint8_t[Count ? Count : 1]);
    const int Filler = (4 - W % 4) % 4;
    uint8_t Skip[3];
    for (int32_t y = 0; y < H; ++y) {
        uint8_t* Row = Pixels.get() + size_t(W) * y;
        Source.ReadBuffer(Row, W);
        for (int32_t x = 0; x < W; ++x)
            if (Row[x] == 255)
                Row[x] = OSDTransparentIndex;
        if (Filler)
            Source.Read(Skip, Filler);
    }
    FlipRows(Pixels.get(), W, H);
    if (Count)
        Target.WriteBuffer(Pixels.get(), static_cast<int32_t>(Count));
}

// ---- Submitting -------------------------------------------------------------------------------

void TovixOSD::ReleaseSignalled()
{
    for (size_t i = 0; i < FHeld.size();) {
        THeldBuffer& H = FHeld[i];
        if (WaitForSingleObject(H.Completion->Event, 0) == WAIT_OBJECT_0) {
            CloseHandle(H.Completion->Event);
            delete[] H.Block;
            delete H.Descriptor;
            delete H.Completion;
            FHeld.erase(FHeld.begin() + static_cast<ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void TovixOSD::ReleaseHeld()
{
    for (THeldBuffer& H : FHeld) {
        CloseHandle(H.Completion->Event);
        delete[] H.Block;
        delete H.Descriptor;
        delete H.Completion;
    }
    FHeld.clear();
}

void TovixOSD::RenewFrame(THeldBuffer& Held)
{
    uint8_t* Old = FFrame;
    const int32_t Size = FFrameBlockSize;
    Held.Block = Old;
    uint8_t* Fresh = nullptr;
    try {
        Fresh = NewBlock(Size);
    } catch (const std::bad_alloc&) {
        // Without memory for a copy the frame goes; the next show builds a new one.
        SetFrame(nullptr, 0);
        return;
    }
    std::memcpy(Fresh, Old, static_cast<size_t>(Size));
    SetFrame(Fresh, Size);
}

void TovixOSD::SubmitFrame(const uint8_t* Buffer, int32_t Size)
{
    FLastSubmitHeld = false;
    // The descriptor and the completion record live on the heap: a card that has not signalled
    // may still write the completion record.
    std::unique_ptr<RmBufferDescriptor> Descriptor;
    std::unique_ptr<RmCompletion> Completion;
    try {
        ReleaseSignalled();
        Descriptor.reset(new RmBufferDescriptor(RmMakeDescriptor(Buffer, static_cast<ULONG>(Size))));
        Completion.reset(new RmCompletion{});
        Completion->Event = CreateEventA(nullptr, TRUE, FALSE, nullptr);

        // Nothing to hand over without a buffer or an event, and nothing more to a card that
        // has not given back HeldLimit earlier buffers.
        if (FStream && Buffer && Size > 0 && Completion->Event && FHeld.size() < HeldLimit) {
            FStream->SubmitBuffer(Descriptor.get(), Completion.get());
            if (WaitForSingleObject(Completion->Event, FSubmitWait) != WAIT_OBJECT_0) {
                FHeld.push_back({nullptr, Descriptor.release(), Completion.release()});
                FLastSubmitHeld = true;
                if (Buffer == FFrame)
                    RenewFrame(FHeld.back());
            }
        }
        if (FControl) {
            FControl->SetProperty(RmPropertyOsdWindow, reinterpret_cast<RmPropertyValue>(&FOsdWindow));
            FControl->SetProperty(RmProperty824, 1);
        }
    } catch (...) {
    }
    if (Completion && Completion->Event)
        CloseHandle(Completion->Event);
    FReady = true;
}
