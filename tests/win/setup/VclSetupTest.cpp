// The framework pieces the setup program adds: TRegistry, TJPEGImage, and graphic controls on a
// TGraphicForm (painting and the mouse).
#include <gtest/gtest.h>

#include "GraphicCtrls.h"
#include "Registry.h"
#include "StdCtrls.h"
#include "TestWorld.h"

using namespace setuptest;

namespace {

std::vector<uint8_t> Background() { return ReadBytes(WindowsPath(SOURCE_DIR "/setup/resources/background.jpg")); }

// These split a pixel packed as 0xRRGGBB. For example, 0x00FF8000 gives red 255, green 128 and
// blue 0.
int Red(uint32_t C) { return int(C >> 16 & 255); }
int Green(uint32_t C) { return int(C >> 8 & 255); }
int Blue(uint32_t C) { return int(C & 255); }

}  // namespace

TEST(Registry, KeysOpenFromTheRootOrTheOpenKeyAndGoWithTheirSubkeys)
{
    ScratchKey Scratch(L"registry");
    TRegistry Reg;
    Reg.SetRootKey(HKEY_CURRENT_USER);
    // A leading "\" makes the path start at the root key rather than at the open key. false means
    // the key is not created when absent.
    EXPECT_FALSE(Reg.OpenKey(L"\\" + Scratch.Path() + L"\\a", false)) << "absent and not to be created";
    // A trailing backslash is accepted. CurrentPath drops it and has no leading "\".
    ASSERT_TRUE(Reg.OpenKey(L"\\" + Scratch.Path() + L"\\a\\", true));
    EXPECT_EQ(Reg.CurrentPath(), Scratch.Path() + L"\\a");
    ASSERT_TRUE(Reg.OpenKey(L"b", true)) << "relative to the open key";
    EXPECT_EQ(Reg.CurrentPath(), Scratch.Path() + L"\\a\\b");
    Reg.WriteString(L"text", L"中文");
    Reg.WriteInteger(L"number", -5);
    const uint8_t Bytes[] = {1, 2, 3};
    Reg.WriteBinaryData(L"bytes", Bytes, 3);
    EXPECT_TRUE(Reg.ValueExists(L"text"));
    EXPECT_FALSE(Reg.ValueExists(L"other"));
    EXPECT_EQ(Reg.ReadString(L"text"), L"中文");
    EXPECT_EQ(Reg.ReadInteger(L"number"), -5);
    EXPECT_EQ(Reg.ReadBinaryData(L"bytes"), (std::vector<uint8_t>{1, 2, 3}));
    // Reading a value as the wrong type throws, and so does reading an absent value.
    EXPECT_THROW(Reg.ReadInteger(L"text"), ERegistryException);
    EXPECT_THROW(Reg.ReadString(L"missing"), ERegistryException);
    TRegDataInfo Info;
    ASSERT_TRUE(Reg.GetDataInfo(L"text", Info));
    EXPECT_EQ(Info.RegData, TRegDataType::rdString);
    // (2 characters + NUL) × 2 bytes = 6.
    EXPECT_EQ(Info.DataSize, 6u) << "two characters and the NUL, UTF-16";
    EXPECT_TRUE(Reg.DeleteValue(L"bytes"));
    EXPECT_FALSE(Reg.ValueExists(L"bytes"));
    Reg.CloseKey();

    // Creates the missing levels c and d in one call.
    Reg.CreateKey(L"\\" + Scratch.Path() + L"\\a\\c\\d");
    EXPECT_TRUE(Reg.KeyExists(L"\\" + Scratch.Path() + L"\\a\\c\\d"));
    EXPECT_TRUE(Reg.DeleteKey(L"\\" + Scratch.Path() + L"\\a")) << "with its subkeys and values";
    EXPECT_FALSE(Reg.KeyExists(L"\\" + Scratch.Path() + L"\\a"));
    EXPECT_FALSE(Reg.DeleteKey(L"\\")) << "never the root key";
}

TEST(Registry, AKeyOpenedForReadingRefusesValuesWithTheName)
{
    ScratchKey Scratch(L"readonly");
    TRegistry Reg;
    Reg.SetRootKey(HKEY_CURRENT_USER);
    Reg.CreateKey(Scratch.Path());
    ASSERT_TRUE(Reg.OpenKeyReadOnly(Scratch.Path()));
    // Opening read-only does not change Access(), which later keys use.
    EXPECT_EQ(Reg.Access(), DWORD(KEY_ALL_ACCESS)) << "the access mode is kept for the next keys";
    try {
        Reg.WriteString(L"name", L"x");
        ADD_FAILURE() << "written";
    } catch (const ERegistryException& E) {
        EXPECT_NE(std::string(E.what()).find("Failed to set data for 'name'"), std::string::npos) << E.what();
    }
    // No key has been opened on this object.
    TRegistry Closed;
    EXPECT_THROW(Closed.WriteInteger(L"x", 1), ERegistryException) << "no key open";
}

TEST(JpegImage, DecodesTheBackgroundAndRefusesWhatIsNoJpeg)
{
    const std::vector<uint8_t> Data = Background();
    ASSERT_FALSE(Data.empty());
    TJPEGImage Image;
    EXPECT_TRUE(Image.Empty());
    Image.LoadFromMemory(Data.data(), Data.size());
    ASSERT_EQ(Image.Width(), 800);
    ASSERT_EQ(Image.Height(), 600);
    // These three points fall inside the panel, the exit button and the sky of the 800 × 600
    // picture. A sum of at least 750 means every channel is close to 255.
    const uint32_t Panel = Image.Pixel(500, 440), Exit = Image.Pixel(740, 52), Sky = Image.Pixel(100, 250);
    EXPECT_GE(Red(Panel) + Green(Panel) + Blue(Panel), 3 * 250) << "the white panel";
    EXPECT_GT(Red(Exit), Blue(Exit) + 60) << "the red exit button";
    EXPECT_GT(Blue(Sky), Red(Sky) + 30) << "the blue sky";

    // Damaged data: an error with libjpeg's reason, and the picture stays.
    std::vector<uint8_t> Cut(Data.begin(), Data.begin() + 20);
    try {
        Image.LoadFromMemory(Cut.data(), Cut.size());
        ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& E) {
        EXPECT_EQ(std::string(E.what()).rfind("JPEG error: ", 0), 0u) << E.what();
    }
    const uint8_t Text[] = "not a picture";
    EXPECT_THROW(Image.LoadFromMemory(Text, sizeof Text), EInvalidGraphic);
    EXPECT_THROW(Image.LoadFromMemory(nullptr, 0), EInvalidGraphic);
    // The failed loads left the earlier picture in place.
    EXPECT_EQ(Image.Width(), 800);
    EXPECT_EQ(Image.Pixel(500, 440), Panel);
    TMemoryStream Stream;
    Stream.WriteBuffer(Data.data(), int32_t(Data.size()));
    Stream.SetPosition(0);
    TJPEGImage FromStream;
    FromStream.LoadFromStream(Stream);
    EXPECT_EQ(FromStream.Pixel(740, 52), Exit);
    // The first load read the stream to its end.
    EXPECT_THROW(FromStream.LoadFromStream(Stream), EInvalidGraphic) << "nothing left to read";

    // Drawn at half size.
    HDC Screen = GetDC(nullptr);
    HDC Memory = CreateCompatibleDC(Screen);
    HBITMAP Bitmap = CreateCompatibleBitmap(Screen, 400, 300);
    HGDIOBJ Old = SelectObject(Memory, Bitmap);
    // Scaled to half size, so (250, 220) shows source pixel (500, 440), the white panel. The lower
    // bound of 245 allows for the pixels blended by scaling.
    Image.Draw(Memory, RECT{0, 0, 400, 300});
    const COLORREF Half = GetPixel(Memory, 250, 220);
    EXPECT_GE(GetRValue(Half) + GetGValue(Half) + GetBValue(Half), 3 * 245);
    SelectObject(Memory, Old);
    DeleteObject(Bitmap);
    DeleteDC(Memory);
    ReleaseDC(nullptr, Screen);
}

namespace {

// Handles everything queued for this thread and returns once the queue is empty.
void Pump()
{
    MSG M;
    while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&M);
        DispatchMessageW(&M);
    }
}

// Down and up are posted and then pumped, so any OnClick has already run when this returns. Down
// and up may lie on different controls.
void MouseClick(HWND Wnd, int DownX, int DownY, int UpX, int UpY)
{
    PostMessageW(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(DownX, DownY));
    PostMessageW(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(UpX, UpY));
    Pump();
}

}  // namespace

TEST(GraphicForm, PaintsItsPicturesBeneathItsWindowsAndGivesThemTheClicks)
{
    const std::vector<uint8_t> Data = Background();
    auto* Form = new TGraphicForm(Application);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 200, 150);
    auto* Picture = new TImage(Form);
    Picture->SetParent(Form);
    Picture->SetBounds(0, 0, 200, 150);
    // The 800 × 600 picture is drawn at a quarter of its size on a 200 × 150 form.
    Picture->SetStretch(true);
    Picture->Picture().LoadFromMemory(Data.data(), Data.size());
    // Even with no picture, it still takes clicks on its rectangle (150..200, 0..50).
    auto* Spot = new TImage(Form);  // empty: a hot spot
    Spot->SetParent(Form);
    Spot->SetBounds(150, 0, 50, 50);
    auto* Button = new TButton(Form);
    Button->SetParent(Form);
    Button->SetBounds(10, 100, 60, 25);
    int PictureClicks = 0, SpotClicks = 0;
    // Each handler counts only clicks whose sender is its own control, since true adds 1.
    Picture->OnClick = [&](TObject* S) { PictureClicks += S == Picture; };
    Spot->OnClick = [&](TObject* S) { SpotClicks += S == Spot; };
    Form->Show();
    Pump();

    // (170, 20) lies on both Spot and Picture, and Spot was added later.
    MouseClick(Form->Handle(), 170, 20, 171, 21);
    EXPECT_EQ(SpotClicks, 1) << "the later control lies on top";
    EXPECT_EQ(PictureClicks, 0);
    MouseClick(Form->Handle(), 20, 20, 20, 20);
    EXPECT_EQ(PictureClicks, 1);
    MouseClick(Form->Handle(), 170, 20, 20, 20);
    EXPECT_EQ(SpotClicks + PictureClicks, 2) << "pressed on one, released on another: no click";
    Spot->SetVisible(false);
    // With Spot hidden, the same point falls through to Picture, which is the second picture
    // click.
    MouseClick(Form->Handle(), 170, 20, 170, 20);
    EXPECT_EQ(SpotClicks, 1) << "a hidden control takes no clicks";
    EXPECT_EQ(PictureClicks, 2) << "what lies beneath takes it";
    Picture->SetEnabled(false);
    MouseClick(Form->Handle(), 20, 20, 20, 20);
    EXPECT_EQ(PictureClicks, 2) << "nor does a disabled one";

    // The form's picture of itself: the background, stretched, under the empty hot spot too.
    HDC Screen = GetDC(nullptr);
    HDC Memory = CreateCompatibleDC(Screen);
    HBITMAP Bitmap = CreateCompatibleBitmap(Screen, 200, 150);
    HGDIOBJ Old = SelectObject(Memory, Bitmap);
    // WM_PRINTCLIENT renders into the memory bitmap, not the screen. At quarter scale, (125, 110)
    // is source (500, 440) and (185, 13) is (740, 52), the same panel and exit points as above.
    SendMessageW(Form->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(Memory), PRF_CLIENT);
    const COLORREF PanelPixel = GetPixel(Memory, 125, 110), ExitPixel = GetPixel(Memory, 185, 13);
    EXPECT_GE(GetRValue(PanelPixel) + GetGValue(PanelPixel) + GetBValue(PanelPixel), 3 * 240);
    EXPECT_GT(GetRValue(ExitPixel), GetBValue(ExitPixel) + 40) << "the exit button under the hidden hot spot";
    SelectObject(Memory, Old);
    DeleteObject(Bitmap);
    DeleteDC(Memory);
    ReleaseDC(nullptr, Screen);

    // Its windowed controls lie on top of the picture.
    POINT P = {30, 110};
    ClientToScreen(Form->Handle(), &P);
    EXPECT_EQ(WindowFromPoint(P), Button->Handle());
    delete Form;
}
