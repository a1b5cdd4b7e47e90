// TovixOSD in process: the frame operations, the submit and its records, timed-out buffers, the
// ready flag, sizing and the text, timer and movie operations. The Flash control is the test
// program's stand-in (tests/win/FlashDouble), which erases its area green and paints its left
// half blue; the card is absent at construction and a TFakeCard is attached where a test needs
// one. What the engine does is read from the card's record: the calls, the bytes and addresses
// of the buffers handed over, and the OSD window records.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <stdexcept>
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

// The engine with a way to attach a card after construction. The state read below (FReady,
// FRunning, FShown, FTimer, FInterval, the frame buffer and the stream's state) serves only the
// tests where no card is attached, or where what they assert reaches no card.
class TProbe : public TovixOSD {
public:
    using TovixOSD::TovixOSD;
    using TovixOSD::FInterval;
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
    // The frame buffer's block, and whether the card's stream runs (tests without a card).
    uint8_t* Frame() const { return FFrame.Block(); }
    bool StreamStarted() const { return FCard.Started(); }
    // How long a submit waits for the card.
    void SetSubmitWait(DWORD Ms) { FCard.SubmitWait = Ms; }
};

// The engine's Flash control, found among the components it owns.
TShockwaveFlashEx& ControlOf(TovixOSD& Engine)
{
    for (int i = 0; i < Engine.ComponentCount(); ++i)
        if (auto* C = dynamic_cast<TShockwaveFlashEx*>(Engine.Components(i)))
            return *C;
    throw std::logic_error("the engine owns no Flash control");
}

void SizeControl(TovixOSD& Engine, int W, int H)
{
    ControlOf(Engine).SetWidth(W);
    ControlOf(Engine).SetHeight(H);
}

// A tick on a control without area captures nothing: the card receives the frame buffer as it
// is (or, with no whole frame, only the window record). Returns the number of new submits.
size_t TickUnchanged(TovixOSD& Engine, TFakeCard& Card)
{
    const size_t Before = Card.Submits.size();
    SizeControl(Engine, 0, 0);
    Engine.TimerTick(nullptr);
    return Card.Submits.size() - Before;
}

// Dispatch this thread's messages (the engine's timer ticks among them) until Card has received
// Want more submits or Ms milliseconds passed; returns the number received.
size_t PumpSubmits(TFakeCard& Card, size_t Want, DWORD Ms)
{
    const size_t Before = Card.Submits.size();
    const DWORD Start = GetTickCount();
    while (Card.Submits.size() - Before < Want && GetTickCount() - Start < Ms) {
        MSG Msg;
        if (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&Msg);
            DispatchMessageW(&Msg);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
    return Card.Submits.size() - Before;
}

uint8_t PixelOf(const TFakeSubmit& S, int X, int Y) { return S.Bytes.at(1032 + Y * 640 + X); }

bool SameWindow(const RmOsdWindow& A, const RmOsdWindow& B)
{
    return A.Left == B.Left && A.Top == B.Top && A.Width == B.Width && A.Height == B.Height;
}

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

    ASSERT_EQ(Card.Submits.size(), 1u);
    ASSERT_EQ(Card.Windows.size(), 1u);
    EXPECT_TRUE(SameWindow(Card.Windows[0], RmOsdWindow{0, 0, 640, 480}));
    const Bytes Sent = Card.Submits[0].Bytes;
    ASSERT_EQ(Sent.size(), size_t(FrameBytes));
    EXPECT_EQ(0, std::memcmp(Sent.data(), S.Memory(), 1032));  // header and palette as loaded
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint8_t Want = (x + y) % 2 == 0 ? 127 : static_cast<uint8_t>((x ^ y) & 0xFF);
            ASSERT_EQ(Sent[1032 + y * 640 + x], Want) << x << ", " << y;
        }

    // The frame is kept as sent, in a block of its own: what was handed over was a working
    // block. The tick is taken, so the load gave the ready flag back.
    ASSERT_EQ(TickUnchanged(Engine, Card), 1u);
    EXPECT_EQ(Card.Submits[1].Bytes, Sent);
    EXPECT_NE(Card.Submits[1].Buffer, Card.Submits[0].Buffer);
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
    EXPECT_EQ(Card.Submits.size(), 1u);
    // The buffer stays allocated and unchanged (no card sees it: nothing is handed over any more).
    EXPECT_EQ(Engine.Frame(), Frame);
    EXPECT_EQ(Bytes(Frame, Frame + FrameBytes), Before);
    // No whole frame: a tick hands the card nothing but the new window record.
    const size_t Calls = Card.Calls.size();
    EXPECT_EQ(TickUnchanged(Engine, Card), 0u);
    EXPECT_EQ(std::vector<std::string>(Card.Calls.begin() + Calls, Card.Calls.end()),
              (std::vector<std::string>{"SetProperty 822", "SetProperty 824 1"}));
    EXPECT_TRUE(SameWindow(Card.Windows.back(), RmOsdWindow{0, 0, 256, 128}));
}

TEST_F(EngineTest, LoadFrameRefusesWhatCannotBeAWholeFrame)
{
    TFakeCard Card;
    TProbe Engine(nullptr);
    Engine.Attach(Card);
    TMemoryStream S;
    Fill(S, OsdBitmap([](int, int) -> uint8_t { return 9; }));
    Engine.LoadFrame(S);
    ASSERT_EQ(TickUnchanged(Engine, Card), 1u);
    const TFakeSubmit Kept = Card.Submits[1];  // the frame buffer itself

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
    EXPECT_EQ(Card.Submits.size(), 2u);

    // The same buffer, bytes and window as before.
    ASSERT_EQ(TickUnchanged(Engine, Card), 1u);
    EXPECT_EQ(Card.Submits[2].Buffer, Kept.Buffer);
    EXPECT_EQ(Card.Submits[2].Bytes, Kept.Bytes);
    EXPECT_EQ(Card.Submits[2].Bytes, Card.Submits[0].Bytes);
    EXPECT_TRUE(SameWindow(Card.Windows.back(), RmOsdWindow{0, 0, 640, 480}));
}

TEST_F(EngineTest, LoadPaletteNeedsAFrameAndAWholePalette)
{
    TFakeCard Card;
    TProbe Engine(nullptr);
    Engine.Attach(Card);
    TMemoryStream P;
    Fill(P, Bytes(1024, 0x42));
    EXPECT_NO_THROW(Engine.LoadPalette(P));  // no frame yet: nothing happens
    EXPECT_EQ(TickUnchanged(Engine, Card), 0u);

    TMemoryStream S;
    Fill(S, OsdBitmap([](int, int) -> uint8_t { return 0; }));
    Engine.LoadFrame(S);
    const Bytes Before(Card.Submits[0].Bytes.begin() + 8, Card.Submits[0].Bytes.begin() + 1032);
    EXPECT_EQ(Before, Bytes(S.Memory() + 8, S.Memory() + 1032));
    Fill(P, Bytes(1023, 0x42));
    Engine.LoadPalette(P);
    ASSERT_EQ(TickUnchanged(Engine, Card), 1u);
    EXPECT_EQ(Bytes(Card.Submits.back().Bytes.begin() + 8, Card.Submits.back().Bytes.begin() + 1032), Before);
    Bytes Longer(1500);
    for (size_t i = 0; i < Longer.size(); ++i)
        Longer[i] = static_cast<uint8_t>(i * 5);
    Fill(P, Longer);
    P.SetPosition(700);
    Engine.LoadPalette(P);
    ASSERT_EQ(TickUnchanged(Engine, Card), 1u);
    EXPECT_EQ(Bytes(Card.Submits.back().Bytes.begin() + 8, Card.Submits.back().Bytes.begin() + 1032),
              Bytes(Longer.begin(), Longer.begin() + 1024));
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
        SizeControl(Engine, Z.W, Z.H);
        Engine.ShowOSD(true);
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
        // Shown: a second show hands over nothing.
        Engine.ShowOSD(true);
        EXPECT_EQ(Card.Submits.size(), 3u);
    }
}

TEST_F(EngineTest, CaptureOfAControlWithoutAreaChangesNothing)
{
    for (const auto& Z : {std::pair{0, 62}, std::pair{640, 0}, std::pair{0, 0}}) {
        TFakeCard Card;
        TProbe Engine(nullptr);
        Engine.Attach(Card);
        Engine.ShowOSD(true);
        ASSERT_EQ(Card.Submits.size(), 3u);
        const Bytes Before = Card.Submits[2].Bytes;  // the frame buffer after the show
        SizeControl(Engine, Z.first, Z.second);
        Engine.TimerTick(nullptr);
        ASSERT_EQ(Card.Submits.size(), 4u);  // the tick still submits the frame
        EXPECT_EQ(Card.Submits[3].Bytes, Before);
        EXPECT_EQ(Card.Submits[3].Buffer, Card.Submits[2].Buffer);
    }
}

TEST_F(EngineTest, AControlThatShrinksLeavesItsLastPictureUntilTheNextShow)
{
    const uint8_t Blue = IndexOf(RGB(0, 0, 255));
    TFakeCard Card;
    TProbe Engine(nullptr);
    Engine.Attach(Card);
    SizeControl(Engine, 640, 100);
    Engine.ShowOSD(true);
    EXPECT_EQ(PixelOf(Card.Submits.back(), 2, 149), Blue);
    SizeControl(Engine, 640, 20);
    Engine.TimerTick(nullptr);
    EXPECT_EQ(PixelOf(Card.Submits.back(), 2, 149), Blue);
    Engine.ShowOSD(false);
    Engine.ShowOSD(true);
    EXPECT_EQ(PixelOf(Card.Submits.back(), 2, 149), 127);
    EXPECT_EQ(PixelOf(Card.Submits.back(), 1, 50), Blue);
}

// ---- Show, hide, ticks and the ready flag ------------------------------------------------------

TEST_F(EngineTest, ShowSubmitsThreeFramesTickOneHideOne)
{
    TFakeCard Card;
    TProbe Engine(nullptr);
    Engine.Attach(Card);
    SizeControl(Engine, 640, 62);
    Engine.ShowOSD(true);
    ASSERT_EQ(Card.Submits.size(), 3u);
    // The transparent meshed frame from a working block, then the capture twice from the frame
    // buffer.
    for (int i = 1032; i < FrameBytes; ++i)
        ASSERT_EQ(Card.Submits[0].Bytes[i], 127) << i;
    EXPECT_NE(Card.Submits[1].Bytes, Card.Submits[0].Bytes);
    EXPECT_EQ(Card.Submits[2].Bytes, Card.Submits[1].Bytes);
    EXPECT_NE(Card.Submits[1].Buffer, Card.Submits[0].Buffer);
    EXPECT_EQ(Card.Submits[2].Buffer, Card.Submits[1].Buffer);
    Engine.ShowOSD(true);
    EXPECT_EQ(Card.Submits.size(), 3u);

    Engine.TimerTick(nullptr);
    ASSERT_EQ(Card.Submits.size(), 4u);
    EXPECT_EQ(Card.Submits[3].Buffer, Card.Submits[1].Buffer);

    Engine.ShowOSD(false);
    ASSERT_EQ(Card.Submits.size(), 5u);
    EXPECT_EQ(Card.Submits[4].Buffer, Card.Submits[1].Buffer);
    EXPECT_EQ(0, std::memcmp(Card.Submits[4].Bytes.data(), Card.Submits[3].Bytes.data(), 1032));
    for (int i = 1032; i < FrameBytes; ++i)
        ASSERT_EQ(Card.Submits[4].Bytes[i], 127) << i;
    Engine.ShowOSD(false);
    EXPECT_EQ(Card.Submits.size(), 5u);

    // Every submit: the descriptor of the whole frame, a new unsignalled event, then 822 with
    // the one OSD window record and 824 = 1.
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
        EXPECT_EQ(Card.WindowAddresses[i], Card.WindowAddresses[0]);
        EXPECT_TRUE(SameWindow(Card.Windows[i], RmOsdWindow{0, 0, 640, 480}));
    }
    std::vector<std::string> Want = {"Start"};
    for (int i = 0; i < 5; ++i)
        Want.insert(Want.end(), {"SubmitBuffer 308232", "SetProperty 822", "SetProperty 824 1"});
    EXPECT_EQ(Card.Calls, Want);
}

TEST_F(EngineTest, TheTimerTicksWhileShownAndStopsAtAHide)
{
    TFakeCard Card;
    TProbe Engine(nullptr);
    Engine.Attach(Card);
    SizeControl(Engine, 640, 62);
    EXPECT_EQ(PumpSubmits(Card, 1, 300), 0u);  // not shown: no ticks
    Engine.ShowOSD(true);
    ASSERT_EQ(Card.Submits.size(), 3u);
    EXPECT_EQ(PumpSubmits(Card, 2, 10000), 2u);  // the timer's ticks submit the capture
    Engine.ShowOSD(false);
    const size_t Hidden = Card.Submits.size();
    EXPECT_EQ(PumpSubmits(Card, 1, 300), 0u);
    EXPECT_EQ(Card.Submits.size(), Hidden);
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
    // A card that calls back while it reads a frame finds the engine busy: the tick is
    // skipped and the hide refused.
    size_t InnerSubmits = 0;
    bool Armed = true, Refused = false;
    Card.OnSubmit = [&] {
        if (!Armed)
            return;
        Armed = false;
        const size_t Before = Card.Submits.size();
        Engine.TimerTick(nullptr);
        try {
            Engine.ShowOSD(false);
        } catch (const EOSDBusy&) {
            Refused = true;
        }
        InnerSubmits = Card.Submits.size() - Before;
    };
    Engine.TimerTick(nullptr);
    EXPECT_EQ(InnerSubmits, 0u);
    EXPECT_TRUE(Refused);
    ASSERT_EQ(Card.Submits.size(), 4u);
    // Still shown (the next show hands over nothing), and ready again once the submit is done.
    Engine.ShowOSD(true);
    EXPECT_EQ(Card.Submits.size(), 4u);
    Engine.TimerTick(nullptr);
    EXPECT_EQ(Card.Submits.size(), 5u);

    // A failing capture gives the flag back; the next tick works.
    SizeControl(Engine, 70000, 70000);  // a bitmap GDI cannot make
    Engine.TimerTick(nullptr);
    EXPECT_EQ(Card.Submits.size(), 5u);
    SizeControl(Engine, 640, 62);
    Engine.TimerTick(nullptr);
    EXPECT_EQ(Card.Submits.size(), 6u);

    // StopStream says 825 and takes the flag for good: hidden (a hide hands over nothing),
    // busy for a show, and nothing is submitted any more.
    Engine.StopStream();
    EXPECT_EQ(Card.Calls[Card.Calls.size() - 2], "Stop");
    EXPECT_EQ(Card.Calls.back(), "SetProperty 825 1");
    const size_t Calls = Card.Calls.size();
    Engine.ShowOSD(false);
    EXPECT_THROW(Engine.ShowOSD(true), EOSDBusy);
    Engine.TimerTick(nullptr);
    EXPECT_EQ(PumpSubmits(Card, 1, 300), 0u);
    EXPECT_EQ(Card.Calls.size(), Calls);
    // The timer itself is stopped (no card sees the difference: ticks after the stop hand over
    // nothing either way).
    EXPECT_FALSE(Engine.FTimer->Enabled());
}

TEST_F(EngineTest, AFailedShowLeavesTheEngineHiddenAndReady)
{
    TFakeCard Card;
    TProbe Engine(nullptr);
    Engine.Attach(Card);
    SizeControl(Engine, 70000, 70000);
    EXPECT_ANY_THROW(Engine.ShowOSD(true));
    // The transparent frame went out before the capture failed; no timer runs.
    ASSERT_EQ(Card.Submits.size(), 1u);
    SizeControl(Engine, 640, 62);
    EXPECT_EQ(PumpSubmits(Card, 1, 300), 0u);
    // Hidden (a hide hands over nothing) and ready (a show works).
    Engine.ShowOSD(false);
    EXPECT_EQ(Card.Submits.size(), 1u);
    EXPECT_NO_THROW(Engine.ShowOSD(true));
    EXPECT_EQ(Card.Submits.size(), 4u);
}

// ---- Timed-out submits --------------------------------------------------------------------------

TEST_F(EngineTest, BuffersTheCardMayStillReadAreNeitherWrittenNorFreed)
{
    TFakeCard Card;
    Card.SignalAtOnce = false;
    TProbe Engine(nullptr);
    Engine.SetSubmitWait(20);
    Engine.Attach(Card);
    SizeControl(Engine, 640, 62);
    Engine.ShowOSD(true);
    Engine.TimerTick(nullptr);
    Engine.ShowOSD(false);
    ASSERT_EQ(Card.Submits.size(), 5u);
    // Five different blocks: each timed-out frame was replaced by a copy before the next write.
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = i + 1; j < 5; ++j)
            EXPECT_NE(Card.Submits[i].Buffer, Card.Submits[j].Buffer) << i << " " << j;
    for (size_t i = 0; i < 5; ++i) {
        // Still allocated and as handed over (the engine holds them until they are signalled).
        EXPECT_EQ(0, std::memcmp(Card.Submits[i].Buffer, Card.Submits[i].Bytes.data(), FrameBytes)) << i;
    }
    // The engine holds all five: of the next frames it hands over only as many as the limit
    // leaves, each the frame as it was (in a block of its own), the others it keeps back.
    for (size_t i = 0; i < TovixOSD::HeldLimit; ++i)
        TickUnchanged(Engine, Card);
    ASSERT_EQ(Card.Submits.size(), TovixOSD::HeldLimit);
    for (size_t i = 5; i < Card.Submits.size(); ++i) {
        EXPECT_EQ(Card.Submits[i].Bytes, Card.Submits[4].Bytes) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(Card.Submits[i].Buffer, Card.Submits[j].Buffer) << i << " " << j;
    }
    for (size_t i = 0; i < Card.Submits.size(); ++i)
        EXPECT_EQ(0, std::memcmp(Card.Submits[i].Buffer, Card.Submits[i].Bytes.data(), FrameBytes)) << i;

    // Once signalled, the next submit lets them all go: the limit is free again.
    Card.SignalAll();
    for (size_t i = 0; i < TovixOSD::HeldLimit + 3; ++i)
        TickUnchanged(Engine, Card);
    EXPECT_EQ(Card.Submits.size(), 2 * TovixOSD::HeldLimit);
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
        Engine.TimerTick(nullptr);
    EXPECT_EQ(Card.Submits.size(), TovixOSD::HeldLimit);
    EXPECT_EQ(Card.Windows.size(), 23u);  // the window record still follows every frame
    // One signalled buffer makes room for one more, and no more than one.
    SetEvent(Card.Submits[0].Event);
    Engine.TimerTick(nullptr);
    EXPECT_EQ(Card.Submits.size(), TovixOSD::HeldLimit + 1);
    for (int i = 0; i < 5; ++i)
        Engine.TimerTick(nullptr);
    EXPECT_EQ(Card.Submits.size(), TovixOSD::HeldLimit + 1);
    EXPECT_EQ(Card.Windows.size(), 29u);  // every tick was taken
}

// ---- Construction ---------------------------------------------------------------------------

TEST_F(EngineTest, ConstructionMakesTheDocumentedState)
{
    TComponent Owner(nullptr);
    auto* Engine = new TProbe(&Owner);
    EXPECT_EQ(Engine->Owner(), &Owner);
    TShockwaveFlashEx& Control = ControlOf(*Engine);
    EXPECT_EQ(Control.Owner(), Engine);
    EXPECT_EQ(Engine->FTimer->Owner(), Engine);
    EXPECT_EQ(Control.Width(), 640);
    EXPECT_EQ(Control.Height(), 480);
    EXPECT_EQ(Control.Left(), 0);
    EXPECT_EQ(Control.Top(), 0);
    ASSERT_NE(Control.Parent(), nullptr);
    EXPECT_FALSE(Control.Parent()->Visible());
    EXPECT_EQ(Control.Parent()->Owner(), Engine);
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
        SizeControl(Engine, 222, 111);
        FlashDouble::Log.Variables.clear();
        if (C.W)
            FlashDouble::Log.Variables[L"w"] = C.W;
        if (C.H)
            FlashDouble::Log.Variables[L"h"] = C.H;
        TMemoryStream Movie;
        Fill(Movie, Bytes{'F', 'W', 'S', 8, 8, 0, 0, 0});
        Engine.OpenMovieStream(&Movie);
        EXPECT_EQ(ControlOf(Engine).Width(), C.Width);
        EXPECT_EQ(ControlOf(Engine).Height(), C.Height);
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
