// The setup wizard's background picture: what the wizard's layout relies on, the committed file,
// and makebackground as a user runs it.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "SetupBackground.h"
#include "ToolRun.h"

namespace {

// Draws the background once, on first use, in a function-local static, so every test below reads
// the same picture instead of drawing 800 x 600 pixels again.
const setupart::Picture& Drawn()
{
    static const setupart::Picture P = setupart::DrawBackground();
    return P;
}

const std::string Committed = std::string(SOURCE_DIR) + "/setup/resources/background.jpg";

// True when red, green and blue are all at least Min. With Min 255 only pure white passes, while
// 250 or 200 also accept pixels that are merely close to white.
bool White(const setupart::Picture& P, int x, int y, int Min)
{
    const uint8_t* C = P.At(x, y);
    return C[0] >= Min && C[1] >= Min && C[2] >= Min;
}

// Sky blue: blue well above red.
bool Sky(const setupart::Picture& P, int x, int y)
{
    // Blue must beat red by more than 30 and stay below 200, so white (255, 255, 255) never
    // counts. For example, (100, 150, 180) counts, since 180 > 130 and 180 < 200.
    const uint8_t* C = P.At(x, y);
    return C[2] > C[0] + 30 && C[2] < 200;
}

}  // namespace

TEST(SetupBackground, SizeAndSameBytesEveryRun)
{
    const setupart::Picture& A = Drawn();
    ASSERT_EQ(A.Width, 800);
    ASSERT_EQ(A.Height, 600);
    // Three bytes per pixel with rows packed without padding: 800 x 600 x 3 = 1,440,000.
    ASSERT_EQ(A.Rgb.size(), size_t(800 * 600 * 3));
    // A second draw and a second encoding must match byte for byte, which the exact comparison
    // against the committed file further down depends on.
    EXPECT_EQ(setupart::DrawBackground().Rgb, A.Rgb);
    EXPECT_EQ(setupart::EncodeJpeg(A, setupart::JpegQuality), setupart::EncodeJpeg(A, setupart::JpegQuality));
}

TEST(SetupBackground, TheWhitePanelLiesBehindThePagesButtonsAndPublisherBox)
{
    const setupart::Picture& P = Drawn();
    // Everything the wizard puts on the panel: the page group boxes, the three buttons, the
    // publisher box, with a margin.
    for (int y = 338; y < 538; ++y)
        for (int x = 310; x < 700; ++x)
            ASSERT_TRUE(White(P, x, y, 255)) << x << "," << y;
    // About 410 x 205 from near (300, 335): sky just outside on every side.
    EXPECT_TRUE(Sky(P, 294, 430));
    // Sky is checked at x 294 and 716 across the middle row and at y 329 above the top edge. Below
    // the bottom edge, at y 552, only the absence of near-white is checked.
    EXPECT_TRUE(Sky(P, 716, 430));
    EXPECT_TRUE(Sky(P, 500, 329));
    EXPECT_FALSE(White(P, 500, 552, 200));
    // One step inside each edge the panel still reads 250 or more, a looser bound than the 255
    // required across the inner area.
    EXPECT_TRUE(White(P, 302, 430, 250) && White(P, 707, 430, 250) && White(P, 500, 337, 250) && White(P, 500, 538, 250));
}

TEST(SetupBackground, TheExitButtonIsPaintedInsideTheHotSpot)
{
    const setupart::Picture& P = Drawn();
    const auto H = setupart::ExitHotSpot;
    ASSERT_EQ(H.Left, 672);
    ASSERT_EQ(H.Top, 24);
    ASSERT_EQ(H.Right - H.Left, 97);
    ASSERT_EQ(H.Bottom - H.Top, 57);
    int Red = 0, Total = 0;
    // The inner area leaves a border of 12 rows and 10 columns. That is 33 rows by 77 columns, or
    // 2541 pixels, of the 97 x 57 spot.
    for (int y = H.Top + 12; y < H.Bottom - 12; ++y)
        for (int x = H.Left + 10; x < H.Right - 10; ++x, ++Total) {
            const uint8_t* C = P.At(x, y);
            Red += C[0] > C[2] + 60 || (C[0] > 230 && C[1] > 230 && C[2] > 230);  // red face, white cross and text
        }
    // More than 90 percent is required. With 2541 pixels, Total * 9 / 10 is 2286, so at least 2287
    // pixels must be red or white.
    EXPECT_GT(Red, Total * 9 / 10);
    // Nothing red outside the hot spot.
    for (int y = H.Top - 20; y < H.Bottom + 20; ++y)
        for (int x = H.Left - 20; x < 800; ++x) {
            if (x >= H.Left && x < H.Right && y >= H.Top && y < H.Bottom)
                continue;
            const uint8_t* C = P.At(x, y);
            // Anywhere in that band, red may exceed blue by at most 10.
            ASSERT_LE(C[0], C[2] + 10) << x << "," << y;
        }
}

TEST(SetupBackground, TheCommittedJpegIsThePicture)
{
    const setupart::Picture J = setupart::DecodeJpeg(ReadFile(Committed));
    ASSERT_EQ(J.Width, 800);
    ASSERT_EQ(J.Height, 600);
    double Sum = 0;
    int Worst = 0;
    // Compares channel by channel against the drawn picture. JPEG is lossy, so only the mean
    // difference is bounded, to below 2 levels.
    for (size_t i = 0; i < J.Rgb.size(); ++i) {
        const int D = std::abs(int(J.Rgb[i]) - int(Drawn().Rgb[i]));
        Sum += D;
        Worst = std::max(Worst, D);
    }
    EXPECT_LT(Sum / J.Rgb.size(), 2.0) << "mean difference per channel";
    EXPECT_TRUE(White(J, 500, 440, 250));
    // Bytes that open like a JPEG, with start-of-image and APP0 markers, but stop short must raise
    // std::runtime_error rather than return a picture.
    EXPECT_THROW(setupart::DecodeJpeg({0xFF, 0xD8, 0xFF, 0xE0, 1, 2}), std::runtime_error);
}

TEST(SetupBackground, AMissingFontIsNamed)
{
    try {
        // A font path that does not exist must fail with a std::runtime_error whose message
        // contains that path.
        setupart::DrawBackground("/nonexistent/font.ttf");
        FAIL() << "no error";
    } catch (const std::runtime_error& E) {
        EXPECT_NE(std::string(E.what()).find("/nonexistent/font.ttf"), std::string::npos) << E.what();
    }
}

TEST(MakeBackground, ChecksWritesAndExplainsItself)
{
    FreshDir();
    const std::string Tool = MAKEBACKGROUND_PATH;
    EXPECT_EQ(Exec(Tool + " --check '" + Committed + "'").Status, 0);

    const std::string Copy = Dir() + "bg.jpg";
    ToolRun R = Exec(Tool + " --write '" + Copy + "'");
    ASSERT_EQ(R.Status, 0) << R.Err;
    // The file --write produces must equal the committed file byte for byte, so the file in the
    // source tree is exactly the tool's output.
    EXPECT_EQ(ReadFile(Copy), ReadFile(Committed));

    std::vector<uint8_t> Changed = ReadFile(Copy);
    // Flipping the low bit of one middle byte is enough to make --check fail with status 1 and say
    // why.
    Changed[Changed.size() / 2] ^= 1;
    WriteFile(Copy, Changed);
    R = Exec(Tool + " --check '" + Copy + "'");
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(R.Err.find("differs from what the tool writes"), std::string::npos) << R.Err;

    R = Exec(Tool + " --check '" + Dir() + "missing.jpg'");
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(R.Err.find("missing.jpg"), std::string::npos) << R.Err;

    // With an unreadable font, --write fails with status 1, names the font and leaves no output
    // file behind.
    R = Exec(Tool + " --write '" + Dir() + "x.jpg' --font /nonexistent.ttc");
    EXPECT_EQ(R.Status, 1);
    EXPECT_NE(R.Err.find("/nonexistent.ttc"), std::string::npos) << R.Err;
    EXPECT_FALSE(Exists(Dir() + "x.jpg"));

    // An unknown option gives status 2 and the usage text, kept apart from the status 1 of a
    // failed check or write.
    R = Exec(Tool + " --frobnicate");
    EXPECT_EQ(R.Status, 2);
    EXPECT_NE(R.Err.find("usage: makebackground"), std::string::npos);
}
