// The Flash host control (TShockwaveFlashEx on a form, in our TOleControl container) with the
// real Flash85.ocx registered in the test prefix, and with the control's code linked in with its
// test probe (FlashProbe.h) where a test steps frames or counts what the window received: the
// built-in movie loaded from a memory stream reports its size and paints into the 8-bit bitmap
// the frame capture uses, new text shows in the next frames, and the mouse table decides what
// reaches the movie.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "FlashProbe.h"
#include "Forms.h"
#include "Graphics.h"
#include "OcxMovies.h"
#include "ShockwaveEx.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string& Name)
{
    std::ifstream In(Name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// The registered Flash85.ocx.
class HostControl : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        if (Probed) {
            Classes = std::make_unique<flashprobe::ProbedClass>();
            ASSERT_HRESULT_SUCCEEDED(Classes->Result());
        }
        Form = new TForm(nullptr);
        Form->SetBounds(100, 120, 700, 500);
        Flash = new TShockwaveFlashEx(Form);
        Flash->SetParent(Form);
        Flash->SetBounds(0, 0, 640, 480);
        if (Probed) {
            ASSERT_TRUE(SUCCEEDED(Flash->ControlInterface()->QueryInterface(flashprobe::IID_IFlashProbe,
                                                                              reinterpret_cast<void**>(&Probe))));
        }
    }
    void TearDown() override
    {
        if (Probe)
            Probe->Release();
        delete Form;
        Classes.reset();
        CoUninitialize();
    }

    void Load(const std::vector<uint8_t>& Movie, size_t At = 0)
    {
        TMemoryStream S;
        std::vector<uint8_t> Lead(At, 0xEE);
        S.Write(Lead.data(), int32_t(Lead.size()));
        S.Write(Movie.data(), int32_t(Movie.size()));
        S.SetPosition(int64_t(At));
        Flash->LoadMovieFromStream(&S);
    }

    long Count(UINT Message)
    {
        long N = -1;
        Probe->MouseMessageCount(Message, &N);
        return N;
    }

    bool Probed = false;
    std::unique_ptr<flashprobe::ProbedClass> Classes;
    TForm* Form = nullptr;
    TShockwaveFlashEx* Flash = nullptr;
    flashprobe::IFlashProbe* Probe = nullptr;
};

// The control's code with the test probe, served in this program for the Flash class id.
class ProbedHostControl : public HostControl {
protected:
    ProbedHostControl() { Probed = true; }
};

struct Picture {
    TBitmap B;
    // The colour of a pixel of the bitmap, through its halftone colour table.
    uint32_t Rgb(int X, int Y)
    {
        const RGBQUAD Q = HalftoneColorTable()[B.ScanLine(Y)[X]];
        return uint32_t(Q.rgbRed) << 16 | uint32_t(Q.rgbGreen) << 8 | Q.rgbBlue;
    }
    int Inked(int X0, int Y0, int X1, int Y1)
    {
        int N = 0;
        for (int Y = Y0; Y < Y1; ++Y)
            for (int X = X0; X < X1; ++X)
                N += Rgb(X, Y) != 0xFFFFFF;
        return N;
    }
    std::vector<uint8_t> Region(int X0, int Y0, int X1, int Y1)
    {
        std::vector<uint8_t> Out;
        for (int Y = Y0; Y < Y1; ++Y)
            Out.insert(Out.end(), B.ScanLine(Y) + X0, B.ScanLine(Y) + X1);
        return Out;
    }
};

// The frame capture's picture: a new 640 x 480 bitmap (all white) painted by the control.
void Capture(TShockwaveFlashEx* Flash, Picture& P)
{
    P.B.SetSize(640, 480);
    Flash->PaintTo(P.B.Canvas().Handle(), 0, 0);
}

TEST_F(ProbedHostControl, TheBuiltInMovieFromAStreamReportsItsSizeAndPaints)
{
    // Compressed, at a position other than the stream's start, as the engine's resource gives it.
    Load(ReadFile(SOURCE_DIR "/osd/resources/ovixosd.swf"), 5);
    Flash->Play();
    EXPECT_EQ(Flash->GetVariable(L"w"), L"1024");
    EXPECT_EQ(Flash->GetVariable(L"h"), L"100");
    EXPECT_FALSE(Flash->EmbedMovie());
    // The engine sizes the control to 640 x 62.
    Flash->SetBounds(0, 0, 640, 62);
    Probe->StepFrames(2);
    Picture P;
    Capture(Flash, P);
    EXPECT_GT(P.Inked(36, 12, 144, 40), 300) << "the clock";
    EXPECT_GT(P.Inked(450, 10, 532, 35), 150) << "the ticker's text";
    EXPECT_EQ(P.Inked(190, 0, 440, 62), 0) << "the spaces before the ticker's text";
    EXPECT_EQ(P.Inked(0, 62, 640, 480), 0) << "below the control";

    const std::vector<uint8_t> Before = P.Region(183, 10, 532, 35);
    Flash->SetVariable(L"osdstr", L"字幕 WWWWWWWWWWWWWWWWWWWWWWWW");
    Picture Same;
    Capture(Flash, Same);
    EXPECT_EQ(Same.Region(183, 10, 532, 35), Before) << "the text waits for the ticker's next pass";
    Probe->StepFrames(1);
    Picture After;
    Capture(Flash, After);
    EXPECT_NE(After.Region(183, 10, 532, 35), Before);
    EXPECT_EQ(Flash->GetVariable(L"osdstr"), L"字幕 WWWWWWWWWWWWWWWWWWWWWWWW");
}

TEST_F(HostControl, AFileReplacesTheMovieAndTheTestMovieReportsNoSize)
{
    Load(ReadFile(SOURCE_DIR "/osd/resources/ovixosd.swf"));
    Flash->Play();
    std::wstring Path = L"Z:";
    for (char C : std::string(SOURCE_DIR "/setup/resources/ovixosd-test.swf"))
        Path.push_back(C == '/' ? L'\\' : wchar_t(C));
    Flash->LoadMovie(0, Path);
    Flash->Play();
    EXPECT_THROW(Flash->GetVariable(L"w"), Exception) << "no size from the test movie";
    EXPECT_THROW(Flash->LoadMovie(0, L"Z:\\no\\such\\movie.swf"), Exception);
}

TEST_F(ProbedHostControl, TheMouseTableDecidesWhatReachesTheMovie)
{
    Load(ocxmovies::MouseMovie());
    Flash->SetBounds(0, 0, 400, 200);
    const HWND W = Flash->Handle();
    int Clicks = 0;
    Flash->OnClick = [&](TObject*) { ++Clicks; };
    auto Send = [&](UINT M, WPARAM Keys = 0) { SendMessageW(W, M, Keys, MAKELPARAM(120, 70)); };

    Send(WM_LBUTTONDOWN, MK_LBUTTON);
    Send(WM_LBUTTONUP);
    EXPECT_EQ(Flash->GetVariable(L"downs"), L"1");
    EXPECT_EQ(Flash->GetVariable(L"ups"), L"1");
    EXPECT_EQ(Clicks, 1);

    Flash->LockMouseClick = true;
    Send(WM_MOUSEMOVE);
    Send(WM_LBUTTONDOWN, MK_LBUTTON);
    Send(WM_LBUTTONUP);
    EXPECT_EQ(Clicks, 2) << "the handlers still see the click";
    EXPECT_EQ(Flash->GetVariable(L"downs"), L"1") << "the movie does not";
    EXPECT_EQ(Flash->GetVariable(L"ups"), L"1");
    EXPECT_EQ(Flash->GetVariable(L"mx"), L"120") << "moves still reach it";
    EXPECT_EQ(Count(WM_LBUTTONDOWN), 1);
    EXPECT_EQ(Count(WM_LBUTTONUP), 1);

    // The right press reaches the control only while its Menu property is true.
    Flash->LockMouseClick = false;
    Flash->SetMenu(false);
    Send(WM_RBUTTONDOWN, MK_RBUTTON);
    EXPECT_EQ(Count(WM_RBUTTONDOWN), 0);
    Flash->SetMenu(true);
    Send(WM_RBUTTONDOWN, MK_RBUTTON);
    EXPECT_EQ(Count(WM_RBUTTONDOWN), 1);
    Send(WM_RBUTTONUP);
    EXPECT_EQ(Count(WM_RBUTTONUP), 1);
    long Asked = 0, Shown = 0;
    Probe->MenuCount(&Asked, &Shown);
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(Shown, 0) << "the engine's form is never shown: no menu waits for anyone";
}

}  // namespace
