// TovixOSD in process: the frame operations, the submit and its records, timed-out buffers, the
// ready flag, sizing and the text, timer and movie operations. The Flash control is the test
// program's stand-in (tests/win/FlashDouble), which erases its area green and paints its left
// half blue; the card is absent at construction and a TFakeCard is attached where a test needs
// one.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BmpFixture.h"
#include "FakeCard.h"
#include "FlashDouble.h"
#include "Graphics.h"
#include "StreamHelpers.h"
#include "UnitOSDFunctions.h"
#include "WinTest.h"
#include "ovixOSD.h"

using Bytes = std::vector<uint8_t>;

namespace {

constexpr int32_t FrameBytes = 308232;

class TProbe : public TovixOSD {
public:
    using TovixOSD::TovixOSD;
    using TovixOSD::FFlash;
    using TovixOSD::FInterval;
    using TovixOSD::FOsdWindow;
    using TovixOSD::FReady;
    using TovixOSD::FRunning;
    using TovixOSD::FShown;
    using TovixOSD::FTimer;
    using TovixOSD::StopStream;

    void Attach(TFakeCard& Card)
    {
        Card.AddRef();
        FCard.Stream = &Card;
        Card.AddRef();
        FCard.Control = &Card;
        Card.AddRef();
        FCard.MapMem = &Card;
        StartStream();
    }
    // The frame buffer: its block, the length a submit hands over, palette and pixels.
    uint8_t* Frame() const { return FFrame.Block(); }
    // The card link: its stream's state, the blocks it keeps, the wait of a submit.
    bool StreamStarted() const { return FCard.Started(); }
    size_t Held() const { return FCard.Held(); }
    void SetSubmitWait(DWORD Ms) { FCard.SubmitWait = Ms; }
    int32_t FrameSize() const { return FFrame.Size(); }
    const uint8_t* Palette() const { return FFrame.Palette(); }
    uint8_t Pixel(int X, int Y) const { return FFrame.Pixels()[Y * 640 + X]; }
};

// The index GDI gives a solid colour in the halftone bitmap.
uint8_t IndexOf(COLORREF Colour)
{
    TBitmap B;
    B.SetSize(1, 1);
    RECT R = {0, 0, 1, 1};
    HBRUSH Brush = CreateSolidBrush(Colour);
    FillRect(B.Canvas().Handle(), &R, Brush);
    DeleteObject(Brush);
    return B.ScanLine(0)[0];
}

// A 640 x 480 OSD bitmap: header, a palette, pixels from Pixel(x, y).
Bytes OsdBitmap(uint8_t (*Pixel)(int, int))
{
    Bytes B(FrameBytes);
    const uint8_t Header[8] = {0x3E, 0x04, 0xB4, 0x08, 0x02, 0x80, 0x01, 0xE0};
    std::memcpy(B.data(), Header, 8);
    for (int i = 0; i < 1024; ++i)
        B[8 + i] = static_cast<uint8_t>(i * 3);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            B[1032 + y * 640 + x] = Pixel(x, y);
    return B;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        SetEnvironmentVariableA("VIRTUALCARD_MODE", "absent");
        FlashDouble::Config = FlashDouble::TConfig{};
        FlashDouble::Log.Clear();
        FlashDouble::Log.Variables.clear();
        FlashDouble::Register();
    }
    void TearDown() override
    {
        FlashDouble::Revoke();
        CoUninitialize();
    }
};

// ---- ExtractPixels ---------------------------------------------------------------------------

TEST_F(EngineTest, ExtractPixelsSkipsRowFillerAndTurnsWhiteTransparent)
{
    TProbe Engine(nullptr);
    for (int Width : {640, 641, 642, 643, 644}) {
        SCOPED_TRACE(Width);
        BmpFixture F;
        F.Width = Width;
        F.Height = 3;
        F.Pixel = [](int x, int y) { return static_cast<uint8_t>(x == 0 ? 255 - y : (x * 7 + y * 13) % 256); };
        TMemoryStream Source, Target;
        Fill(Source, F.Build());
        Target.WriteBuffer("old", 3);
        Engine.ExtractPixels(Source, Target);
        ASSERT_EQ(Target.Size(), Width * 3);
        const uint8_t* P = Target.Memory();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < Width; ++x) {
                const uint8_t Want = F.Pixel(x, y);
                ASSERT_EQ(P[y * Width + x], Want == 255 ? 127 : Want) << "pixel " << x << ", " << y;
            }
        // Column 0 holds 255 (now 127), 254 and 253: only white changes, 128..254 stay.
        EXPECT_EQ(P[0], 127);
        EXPECT_EQ(P[Width], 254);
    }
}

TEST_F(EngineTest, ExtractPixelsColourTableLengths)
{
    TProbe Engine(nullptr);
    // Colours used as stored -> entries skipped: 0 and 1 stand for 256, as the palette
    // conversion reads the same image.
    const struct {
        uint32_t Stored;
        int Entries;
    } Cases[] = {{256, 256}, {16, 16}, {0, 256}, {1, 256}, {2, 2}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Stored);
        BmpFixture F;
        F.Width = 5;
        F.Height = 2;
        F.ClrUsed = C.Stored;
        F.TableEntries = C.Entries;
        F.Pixel = [](int x, int y) { return static_cast<uint8_t>(200 + x + 10 * y); };
        TMemoryStream Source, Target;
        Fill(Source, F.Build());
        Engine.ExtractPixels(Source, Target);
        EXPECT_EQ(Contents(Target), (Bytes{200, 201, 202, 203, 204, 210, 211, 212, 213, 214}));
    }
}

TEST_F(EngineTest, ExtractPixelsRejectsWhatItCannotRead)
{
    TProbe Engine(nullptr);
    BmpFixture F;
    F.Width = 8;
    F.Height = 4;
    Bytes Good = F.Build();
    TMemoryStream Source, Target;

    Bytes Short(Good.begin(), Good.end() - 9);  // the last row cut
    Fill(Source, Short);
    EXPECT_THROW(Engine.ExtractPixels(Source, Target), EReadError);

    Bytes Huge = Good;  // a height the stream cannot hold: refused before any memory is taken
    Huge[22] = 0xFF, Huge[23] = 0xFF, Huge[24] = 0xFF, Huge[25] = 0x0F;
    Fill(Source, Huge);
    EXPECT_THROW(Engine.ExtractPixels(Source, Target), EReadError);

    Bytes TopDown = Good;
    TopDown[25] = 0xFF, TopDown[24] = 0xFF, TopDown[23] = 0xFF, TopDown[22] = 0xFC;
    Fill(Source, TopDown);
    EXPECT_THROW(Engine.ExtractPixels(Source, Target), EInvalidBitmap);

    Bytes ManyColours = Good;
    ManyColours[46] = 0x01, ManyColours[47] = 0x01;  // 257
    Fill(Source, ManyColours);
    EXPECT_THROW(Engine.ExtractPixels(Source, Target), EInvalidBitmap);

    // Filler missing after the last row is no error.
    F.Width = 5;
    F.LastFiller = false;
    Fill(Source, F.Build());
    EXPECT_NO_THROW(Engine.ExtractPixels(Source, Target));
    EXPECT_EQ(Target.Size(), 20);
}

// ---- LoadFrame, LoadPalette ------------------------------------------------------------------

TEST_F(EngineTest, LoadFrameMeshesSubmitsAndKeepsTheFrame)
{
    TFakeCard Card;
    TProbe Engine(nullptr);
    Engine.Attach(Card);
    TMemoryStream S;
    Fill(S, OsdBitmap([](int x, int y) { return static_cast<uint8_t>((x ^ y) & 0xFF); }));
    Engine.LoadFrame(S);

    ASSERT_EQ(Engine.FrameSize(), FrameBytes);
    ASSERT_NE(Engine.Frame(), nullptr);
    EXPECT_EQ(Engine.FOsdWindow.Left, 0);
    EXPECT_EQ(Engine.FOsdWindow.Top, 0);
    EXPECT_EQ(Engine.FOsdWindow.Width, 640);
    EXPECT_EQ(Engine.FOsdWindow.Height, 480);

    ASSERT_EQ(Card.Submits.size(), 1u);
    const Bytes& Sent = Card.Submits[0].Bytes;
    ASSERT_EQ(Sent.size(), size_t(FrameBytes));
    EXPECT_NE(Card.Submits[0].Buffer, Engine.Frame());  // a working block, released after
    EXPECT_EQ(0, std::memcmp(Sent.data(), Engine.Frame(), FrameBytes));
    EXPECT_EQ(0, std::memcmp(Sent.data(), S.Memory(), 1032));  // header and palette as loaded
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint8_t Want = (x + y) % 2 == 0 ? 127 : static_cast<uint8_t>((x ^ y) & 0xFF);
            ASSERT_EQ(Sent[1032 + y * 640 + x], Want) << x << ", " << y;
        }
    EXPECT_TRUE(Engine.FReady);
}

TEST_F(EngineTest, LoadFrameWithTotalLengthZeroLeavesTheBuffer)
{
    TFakeCard Card;
    TProbe Engine(nullptr);
    Engine.Attach(Card);
    TMemoryStream S;
    Fill(S, OsdBitmap([](int, int) -> uint8_t { return 5; }));
    Engine.LoadFrame(S);
    uint8_t* Frame = Engine.Frame();
    const Bytes Before(Frame, Frame + FrameBytes);

    Fill(S, Bytes{0x3E, 0, 0, 0, 0x01, 0x00, 0x00, 0x80});
    Engine.LoadFrame(S);
    EXPECT_EQ(Engine.FrameSize(), 0);
    EXPECT_EQ(Engine.FOsdWindow.Width, 256);
    EXPECT_EQ(Engine.FOsdWindow.Height, 128);
    EXPECT_EQ(Engine.Frame(), Frame);
    EXPECT_EQ(Bytes(Frame, Frame + FrameBytes), Before);
    EXPECT_EQ(Card.Submits.size(), 1u);
}

TEST_F(EngineTest, LoadFrameRefusesWhatCannotBeAWholeFrame)
{
    TFakeCard Card;
    TProbe Engine(nullptr);
    Engine.Attach(Card);
    TMemoryStream S;
    Fill(S, OsdBitmap([](int, int) -> uint8_t { return 9; }));
    Engine.LoadFrame(S);
    uint8_t* Frame = Engine.Frame();
    const Bytes Before(Frame, Frame + FrameBytes);

    // A total length shorter than a 640 x 480 frame, and a stream shorter than its length.
    Bytes Small = {0x3E, 0x00, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00};
    Small.resize(0x408);
    Fill(S, Small);
    EXPECT_THROW(Engine.LoadFrame(S), EOSDFrame);
    Bytes Cut = OsdBitmap([](int, int) -> uint8_t { return 1; });
    Cut.resize(FrameBytes - 1);
    Fill(S, Cut);
    EXPECT_THROW(Engine.LoadFrame(S), EReadError);
    Fill(S, Bytes{0x3E, 0x04});
    EXPECT_THROW(Engine.LoadFrame(S), EReadError);

    EXPECT_EQ(Engine.Frame(), Frame);
    EXPECT_EQ(Engine.FrameSize(), FrameBytes);
    EXPECT_EQ(Engine.FOsdWindow.Width, 640);
    EXPECT_EQ(Bytes(Frame, Frame + FrameBytes), Before);
    EXPECT_EQ(Card.Submits.size(), 1u);
}

TEST_F(EngineTest, LoadPaletteNeedsAFrameAndAWholePalette)
{
    TProbe Engine(nullptr);
    TMemoryStream P;
    Fill(P, Bytes(1024, 0x42));
    EXPECT_NO_THROW(Engine.LoadPalette(P));  // no frame yet: nothing happens

    TMemoryStream S;
    Fill(S, OsdBitmap([](int, int) -> uint8_t { return 0; }));
    Engine.LoadFrame(S);
    const Bytes Before(Engine.Palette(), Engine.Palette() + 1024);
    Fill(P, Bytes(1023, 0x42));
    Engine.LoadPalette(P);
    EXPECT_EQ(Bytes(Engine.Palette(), Engine.Palette() + 1024), Before);
    Bytes Longer(1500);
    for (size_t i = 0; i < Longer.size(); ++i)
        Longer[i] = static_cast<uint8_t>(i * 5);
    Fill(P, Longer);
    P.SetPosition(700);
    Engine.LoadPalette(P);
    EXPECT_EQ(Bytes(Engine.Palette(), Engine.Palette() + 1024), Bytes(Longer.begin(), Longer.begin() + 1024));
}

// ---- CaptureFrame ----------------------------------------------------------------------------

// After a show with a control of W x H: what the frame must hold at (x, y).
struct TCapture {
    int W, H;
    uint8_t Blue, Green;
    uint8_t At(int x, int y) const
    {
        const int r = y - 50;
        if (r < 0 || r >= H || x >= W)
            return 127;
        if ((x + r) % 2 == 0)
            return 127;
        return x < W / 2 ? Blue : Green;
    }
};

TEST_F(EngineTest, CaptureClipsTheControlIntoTheFrame)
{
    const uint8_t Blue = IndexOf(RGB(0, 0, 255)), Green = IndexOf(RGB(0, 255, 0));
    ASSERT_NE(Blue, Green);
    const struct {
        int W, H;
    } Sizes[] = {{640, 62}, {640, 480}, {700, 500}, {100, 30}, {641, 431}, {1, 1}};
    for (const auto& Z : Sizes) {
        SCOPED_TRACE(std::to_string(Z.W) + " x " + std::to_string(Z.H));
        TFakeCard Card;
        TProbe Engine(nullptr);
        Engine.Attach(Card);
        Engine.FFlash->SetWidth(Z.W);
        Engine.FFlash->SetHeight(Z.H);
        Engine.ShowOSD(true);
        ASSERT_TRUE(Engine.FShown);
        // What the card received last: the capture in the frame.
        ASSERT_EQ(Card.Submits.size(), 3u);
        const uint8_t* Pixels = Card.Submits.back().Bytes.data() + 1032;
        const uint8_t* Palette = Card.Submits.back().Bytes.data() + 8;
        const TCapture Want{Z.W, Z.H, Blue, Green};
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                ASSERT_EQ(Pixels[y * 640 + x], Want.At(x, y)) << "pixel " << x << ", " << y;
        // The palette is the halftone table's, entry 127 transparent.
        EXPECT_EQ(Palette[127 * 4], 0x00);
        EXPECT_EQ(Palette[0], 0xFF);
        EXPECT_EQ(Palette[1], 16);   // black: Y 16
        EXPECT_EQ(Palette[255 * 4 + 1], 235);  // white: Y 235
    }
}

TEST_F(EngineTest, CaptureOfAControlWithoutAreaChangesNothing)
{
    for (const auto& Z : {std::pair{0, 62}, std::pair{640, 0}, std::pair{0, 0}}) {
        TFakeCard Card;
        TProbe Engine(nullptr);
        Engine.Attach(Card);
        Engine.ShowOSD(true);
        const Bytes Before(Engine.Frame(), Engine.Frame() + FrameBytes);
        Engine.FFlash->SetWidth(Z.first);
        Engine.FFlash->SetHeight(Z.second);
        Engine.TimerTick(Engine.FTimer);
        EXPECT_EQ(Bytes(Engine.Frame(), Engine.Frame() + FrameBytes), Before);
        ASSERT_EQ(Card.Submits.size(), 4u);  // the tick still submits the frame
        EXPECT_EQ(Card.Submits[3].Bytes, Before);
    }
}

TEST_F(EngineTest, AControlThatShrinksLeavesItsLastPictureUntilTheNextShow)
{
    const uint8_t Blue = IndexOf(RGB(0, 0, 255));
    TFakeCard Card;
    TProbe Engine(nullptr);
    Engine.Attach(Card);
    Engine.FFlash->SetHeight(100);
    Engine.ShowOSD(true);
    EXPECT_EQ(Engine.Pixel(2, 149), Blue);
    Engine.FFlash->SetHeight(20);
    Engine.TimerTick(Engine.FTimer);
    EXPECT_EQ(Engine.Pixel(2, 149), Blue);
    Engine.ShowOSD(false);
    Engine.ShowOSD(true);
    EXPECT_EQ(Engine.Pixel(2, 149), 127);
    EXPECT_EQ(Engine.Pixel(1, 50), Blue);
}

// ---- Show, hide, ticks and the ready flag ------------------------------------------------------

TEST_F(EngineTest, ShowSubmitsThreeFramesTickOneHideOne)
{
    TFakeCard Card;
    TProbe Engine(nullptr);
    Engine.Attach(Card);
    Engine.FFlash->SetHeight(62);
    Engine.ShowOSD(true);
    ASSERT_EQ(Card.Submits.size(), 3u);
    EXPECT_TRUE(Engine.FTimer->Enabled());
    // The transparent meshed frame, then the capture twice.
    for (int i = 1032; i < FrameBytes; ++i)
        ASSERT_EQ(Card.Submits[0].Bytes[i], 127) << i;
    EXPECT_NE(Card.Submits[1].Bytes, Card.Submits[0].Bytes);
    EXPECT_EQ(Card.Submits[2].Bytes, Card.Submits[1].Bytes);
    EXPECT_EQ(Card.Submits[1].Buffer, Engine.Frame());
    Engine.ShowOSD(true);
    EXPECT_EQ(Card.Submits.size(), 3u);

    Engine.TimerTick(Engine.FTimer);
    EXPECT_EQ(Card.Submits.size(), 4u);

    Engine.ShowOSD(false);
    ASSERT_EQ(Card.Submits.size(), 5u);
    EXPECT_FALSE(Engine.FTimer->Enabled());
    EXPECT_EQ(0, std::memcmp(Card.Submits[4].Bytes.data(), Card.Submits[3].Bytes.data(), 1032));
    for (int i = 1032; i < FrameBytes; ++i)
        ASSERT_EQ(Card.Submits[4].Bytes[i], 127) << i;
    Engine.ShowOSD(false);
    EXPECT_EQ(Card.Submits.size(), 5u);

    // Every submit: the descriptor of the whole frame, a new unsignalled event, then 822 with
    // the OSD window record and 824 = 1.
    for (const TFakeSubmit& S : Card.Submits) {
        const auto* D = reinterpret_cast<const uint32_t*>(&S.Descriptor);
        EXPECT_EQ(D[0], 56u);
        EXPECT_EQ(D[1], 1u);
        EXPECT_EQ(D[2], 48u);
        EXPECT_EQ(D[10], uint32_t(FrameBytes));
        EXPECT_EQ(D[12], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(S.Buffer)));
        for (int i : {3, 4, 5, 6, 7, 8, 9, 11, 13})
            EXPECT_EQ(D[i], 0u) << "descriptor field " << i;
        EXPECT_FALSE(S.EventWasSignalled);
    }
    ASSERT_EQ(Card.Windows.size(), 5u);
    for (size_t i = 0; i < Card.Windows.size(); ++i) {
        EXPECT_EQ(Card.WindowAddresses[i], &Engine.FOsdWindow);
        EXPECT_EQ(Card.Windows[i].Width, 640);
        EXPECT_EQ(Card.Windows[i].Height, 480);
    }
    std::vector<std::string> Want = {"Start"};
    for (int i = 0; i < 5; ++i)
        Want.insert(Want.end(), {"SubmitBuffer 308232", "SetProperty 822", "SetProperty 824 1"});
    EXPECT_EQ(Card.Calls, Want);
}

TEST_F(EngineTest, WithoutACardFramesAreBuiltAndTheFirstTickStopsTheTimer)
{
    TProbe Engine(nullptr);
    EXPECT_FALSE(Engine.FRunning);
    EXPECT_FALSE(Engine.StreamStarted());
    EXPECT_FALSE(Engine.FTimer->Enabled());
    EXPECT_EQ(Engine.FTimer->Interval(), 10u);
    Engine.ShowOSD(true);
    EXPECT_NE(Engine.Frame(), nullptr);
    EXPECT_TRUE(Engine.FReady);
    EXPECT_TRUE(Engine.FTimer->Enabled());
    Engine.TimerTick(Engine.FTimer);
    EXPECT_FALSE(Engine.FTimer->Enabled());
    EXPECT_TRUE(Engine.FShown);
}

TEST_F(EngineTest, TheReadyFlagKeepsTicksAndShowsApart)
{
    TFakeCard Card;
    TProbe Engine(nullptr);
    Engine.Attach(Card);
    Engine.ShowOSD(true);
    Engine.FReady = false;  // as while a frame is being submitted
    Engine.TimerTick(Engine.FTimer);
    EXPECT_EQ(Card.Submits.size(), 3u);  // the tick is skipped
    EXPECT_THROW(Engine.ShowOSD(false), EOSDBusy);
    EXPECT_TRUE(Engine.FShown);
    Engine.FReady = true;
    Engine.TimerTick(Engine.FTimer);
    EXPECT_EQ(Card.Submits.size(), 4u);
    EXPECT_TRUE(Engine.FReady);

    // A failing capture gives the flag back; the next tick works.
    Engine.FFlash->SetHeight(70000);  // a bitmap GDI cannot make
    Engine.FFlash->SetWidth(70000);
    Engine.TimerTick(Engine.FTimer);
    EXPECT_TRUE(Engine.FReady);
    EXPECT_EQ(Card.Submits.size(), 4u);
    Engine.FFlash->SetWidth(640);
    Engine.FFlash->SetHeight(62);
    Engine.TimerTick(Engine.FTimer);
    EXPECT_EQ(Card.Submits.size(), 5u);

    // StopStream takes the flag for good and says 825.
    Engine.StopStream();
    EXPECT_FALSE(Engine.FReady);
    EXPECT_FALSE(Engine.FShown);
    EXPECT_FALSE(Engine.FTimer->Enabled());
    EXPECT_EQ(Card.Calls[Card.Calls.size() - 2], "Stop");
    EXPECT_EQ(Card.Calls.back(), "SetProperty 825 1");
    Engine.TimerTick(Engine.FTimer);  // not running: the timer stops, nothing is submitted
    EXPECT_EQ(Card.Submits.size(), 5u);
}

TEST_F(EngineTest, AFailedShowLeavesTheEngineHiddenAndReady)
{
    TProbe Engine(nullptr);
    Engine.FFlash->SetWidth(70000);
    Engine.FFlash->SetHeight(70000);
    EXPECT_ANY_THROW(Engine.ShowOSD(true));
    EXPECT_FALSE(Engine.FShown);
    EXPECT_TRUE(Engine.FReady);
    EXPECT_FALSE(Engine.FTimer->Enabled());
    Engine.FFlash->SetWidth(640);
    Engine.FFlash->SetHeight(62);
    Engine.ShowOSD(true);
    EXPECT_TRUE(Engine.FShown);
}

// ---- Timed-out submits --------------------------------------------------------------------------

TEST_F(EngineTest, BuffersTheCardMayStillReadAreNeitherWrittenNorFreed)
{
    TFakeCard Card;
    Card.SignalAtOnce = false;
    TProbe Engine(nullptr);
    Engine.SetSubmitWait(20);
    Engine.Attach(Card);
    Engine.FFlash->SetHeight(62);
    Engine.ShowOSD(true);
    Engine.TimerTick(Engine.FTimer);
    Engine.ShowOSD(false);
    ASSERT_EQ(Card.Submits.size(), 5u);
    EXPECT_EQ(Engine.Held(), 5u);
    // Five different blocks: each timed-out frame was replaced by a copy before the next write.
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = i + 1; j < 5; ++j)
            EXPECT_NE(Card.Submits[i].Buffer, Card.Submits[j].Buffer) << i << " " << j;
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NE(Card.Submits[i].Buffer, Engine.Frame());
        // Still allocated and as handed over (the engine holds them until they are signalled).
        EXPECT_EQ(0, std::memcmp(Card.Submits[i].Buffer, Card.Submits[i].Bytes.data(), FrameBytes)) << i;
    }
    EXPECT_EQ(0, std::memcmp(Engine.Frame(), Card.Submits[4].Bytes.data(), FrameBytes));

    // Once signalled, the next submit lets them go.
    Card.SignalAll();
    Card.SignalAtOnce = true;
    Engine.ShowOSD(true);
    EXPECT_EQ(Engine.Held(), 0u);
}

TEST_F(EngineTest, ACardThatKeepsEveryBufferGetsNoMoreThanTheLimit)
{
    TFakeCard Card;
    Card.SignalAtOnce = false;
    Card.KeepBytes = false;
    TProbe Engine(nullptr);
    Engine.SetSubmitWait(1);
    Engine.Attach(Card);
    Engine.ShowOSD(true);
    for (int i = 0; i < 20; ++i)
        Engine.TimerTick(Engine.FTimer);
    EXPECT_EQ(Card.Submits.size(), TovixOSD::HeldLimit);
    EXPECT_EQ(Engine.Held(), TovixOSD::HeldLimit);
    EXPECT_EQ(Card.Windows.size(), 23u);  // the window record still follows every frame
    // One signalled buffer makes room for one more.
    SetEvent(Card.Submits[0].Event);
    Engine.TimerTick(Engine.FTimer);
    EXPECT_EQ(Card.Submits.size(), TovixOSD::HeldLimit + 1);
    EXPECT_TRUE(Engine.FReady);
}

// ---- Construction ---------------------------------------------------------------------------

TEST_F(EngineTest, ConstructionMakesTheDocumentedState)
{
    TComponent Owner(nullptr);
    auto* Engine = new TProbe(&Owner);
    EXPECT_EQ(Engine->Owner(), &Owner);
    EXPECT_EQ(Engine->FFlash->Owner(), Engine);
    EXPECT_EQ(Engine->FTimer->Owner(), Engine);
    EXPECT_EQ(Engine->FFlash->Width(), 640);
    EXPECT_EQ(Engine->FFlash->Height(), 480);
    EXPECT_EQ(Engine->FFlash->Left(), 0);
    EXPECT_EQ(Engine->FFlash->Top(), 0);
    ASSERT_NE(Engine->FFlash->Parent(), nullptr);
    EXPECT_FALSE(Engine->FFlash->Parent()->Visible());
    EXPECT_EQ(Engine->FFlash->Parent()->Owner(), Engine);
    EXPECT_EQ(Engine->Frame(), nullptr);
    EXPECT_EQ(Engine->FInterval, 0);
    EXPECT_TRUE(Engine->FReady);
    EXPECT_FALSE(Engine->FShown);
    EXPECT_EQ(Engine->ComponentCount(), 3);
    EXPECT_EQ(FlashDouble::Log.Alive, 1);
    // The host control's class is registered by name while the module is loaded.
    ASSERT_NE(GetClass("TShockwaveFlashEx"), nullptr);
    delete Engine;
    EXPECT_EQ(Owner.ComponentCount(), 0);
    EXPECT_EQ(FlashDouble::Log.Alive, 0);
}

TEST_F(EngineTest, AFailedConstructionReleasesWhatWasBuilt)
{
    const int Before = wintest::ThreadWindowCount();
    FlashDouble::Config.DoVerbResult = E_FAIL;  // the control cannot be activated
    TComponent Owner(nullptr);
    EXPECT_ANY_THROW(TProbe Engine(&Owner));
    EXPECT_EQ(Owner.ComponentCount(), 0);
    EXPECT_EQ(FlashDouble::Log.Alive, 0);
    EXPECT_EQ(wintest::ThreadWindowCount(), Before);

    FlashDouble::Config = FlashDouble::TConfig{};
    TProbe Engine(&Owner);  // and the next one is whole
    EXPECT_EQ(FlashDouble::Log.Alive, 1);
}

// ---- Text, interval, movies, sizing ----------------------------------------------------------

TEST_F(EngineTest, TextIntervalAndMovieCalls)
{
    TProbe Engine(nullptr);
    Engine.SetText("");
    EXPECT_FALSE(FlashDouble::Log.Called("SetVariable"));
    Engine.SetText("\xC4\xE3\xBA\xC3 OSD");  // "你好 OSD" in code page 936
    EXPECT_EQ(FlashDouble::Log.Variables[L"osdstr"], L"\u4F60\u597D OSD");

    Engine.SetInterval(0);  // equal to FInterval: the timer keeps its 10 ms
    EXPECT_EQ(Engine.FTimer->Interval(), 10u);
    Engine.SetInterval(600);
    EXPECT_EQ(Engine.FTimer->Interval(), 600u);
    EXPECT_EQ(Engine.FInterval, 600);

    FlashDouble::Log.Calls.clear();
    Engine.OpenMovie("");  // equal to the empty path it starts with
    EXPECT_FALSE(FlashDouble::Log.Called("LoadMovie 0 0"));
    Engine.OpenMovie("C:\\missing.swf");
    Engine.OpenMovie("C:\\missing.swf");
    int Loads = 0;
    for (const std::string& C : FlashDouble::Log.Calls)
        Loads += C.rfind("LoadMovie 0 ", 0) == 0;
    EXPECT_EQ(Loads, 1);
    EXPECT_EQ(FlashDouble::Log.Variables[L"movie"], L"C:\\missing.swf");
}

TEST_F(EngineTest, SizingFollowsTheMoviesDesignSize)
{
    const struct {
        const wchar_t *W, *H;
        int Width, Height;
    } Cases[] = {
        {L"1024", L"768", 640, 480}, {L"800", L"600", 500, 375}, {L"4", L"768", 2, 480},
        {L"12", L"768", 8, 480},     {L"1024", L"100", 640, 62}, {L" 512", L"+8", 320, 5},
        {L"1024", nullptr, 640, 111}, {nullptr, L"100", 222, 111}, {L"10x", L"100", 222, 111},
        {L"800", L"6.5", 500, 111},  {L"2147483648", L"100", 222, 111},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.W ? "w" : "no w") + " " + (C.H ? "h" : "no h"));
        TProbe Engine(nullptr);
        Engine.FFlash->SetWidth(222);
        Engine.FFlash->SetHeight(111);
        FlashDouble::Log.Variables.clear();
        if (C.W)
            FlashDouble::Log.Variables[L"w"] = C.W;
        if (C.H)
            FlashDouble::Log.Variables[L"h"] = C.H;
        TMemoryStream Movie;
        Fill(Movie, Bytes{'F', 'W', 'S', 8, 8, 0, 0, 0});
        Engine.OpenMovieStream(&Movie);
        EXPECT_EQ(Engine.FFlash->Width(), C.Width);
        EXPECT_EQ(Engine.FFlash->Height(), C.Height);
    }
}

TEST(Sizing, HalvesGoToTheEvenNeighbour)
{
    const struct {
        int32_t Value, Scale, Design, Want;
    } Cases[] = {
        {1024, 640, 1024, 640}, {800, 640, 1024, 500}, {4, 640, 1024, 2},   {12, 640, 1024, 8},
        {20, 640, 1024, 12},    {768, 480, 768, 480},  {600, 480, 768, 375}, {100, 480, 768, 62},
        {-4, 640, 1024, -2},    {-12, 640, 1024, -8},  {1, 640, 1024, 1},   {0, 640, 1024, 0},
        // 3355444 x 640 wraps in 32 bits to -2147483136 (exactly -2097151.5 x 1024).
        {3355444, 640, 1024, -2097152},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ScaleDesignSize(C.Value, C.Scale, C.Design), C.Want) << C.Value << " x " << C.Scale;
}

TEST(Sizing, IntegerText)
{
    const struct {
        const char* Text;
        bool Ok;
        int32_t Value;
    } Cases[] = {
        {"1024", true, 1024}, {"-8", true, -8},   {"+7", true, 7},   {"  42", true, 42},
        {"2147483647", true, 2147483647}, {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0}, {"", false, 0}, {"-", false, 0}, {"12 ", false, 0}, {"1.5", false, 0},
        {"undefined", false, 0},  {"0x10", false, 0},
    };
    for (const auto& C : Cases) {
        int32_t V = 0;
        EXPECT_EQ(TryStrToInt32(C.Text, V), C.Ok) << C.Text;
        if (C.Ok) {
            EXPECT_EQ(V, C.Value) << C.Text;
        }
    }
}

}  // namespace
