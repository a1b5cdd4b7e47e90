// Frames of the two movies against committed pictures, with a small tolerance for rounding.
// TARNEL_UPDATE_GOLDEN=1 rewrites the pictures instead (review them before committing).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Canvas.h"
#include "DebianFonts.h"
#include "Player.h"
#include "Png.h"

using namespace swf;
using namespace swf::player;

namespace {

// SOURCE_DIR is joined to the path at compile time, so TARNEL_UPDATE_GOLDEN writes into the
// committed folder of the source tree, not into a copy in the build tree.
const std::string GoldenDir = SOURCE_DIR "/tests/player/golden/";

// Reads the whole file as bytes. A file that cannot be opened leaves the stream failed, and the
// result is an empty vector rather than an error.
std::vector<uint8_t> ReadFile(const std::string& Name)
{
    std::ifstream In(Name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// Turns the canvas into three bytes a pixel, red, green and blue, for the PNG files. Bits 16 to 23
// of each Argb value are red, 8 to 15 green and 0 to 7 blue; alpha is dropped.
TPicture ToPicture(const render::Canvas& C)
{
    TPicture P;
    P.Width = C.Width();
    P.Height = C.Height();
    P.Pixels.resize(size_t(P.Width) * P.Height * 3);
    for (int Y = 0; Y < P.Height; ++Y)
        for (int X = 0; X < P.Width; ++X) {
            const render::Argb A = C.Pixel(X, Y);  // the stage is opaque: premultiplied equals straight
            uint8_t* D = P.At(X, Y);
            D[0] = uint8_t(A >> 16);
            D[1] = uint8_t(A >> 8);
            D[2] = uint8_t(A);
        }
    return P;
}

// Pictures match when no more than 0.2 % of the pixels differ by more than 24 in a channel and
// the mean difference stays under 1.
void ExpectMatches(const TPicture& Got, const std::string& Name)
{
    const std::string Golden = GoldenDir + Name;
    // Any value of the variable, even an empty one, switches to writing. The picture is saved and
    // the function returns without comparing, so the check passes.
    if (std::getenv("TARNEL_UPDATE_GOLDEN")) {
        WritePng(Golden, Got);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(Golden)) << Golden << " is missing; TARNEL_UPDATE_GOLDEN=1 writes it";
    const TPicture Want = ReadPng(Golden);
    ASSERT_EQ(Got.Width, Want.Width) << Name;
    ASSERT_EQ(Got.Height, Want.Height) << Name;
    size_t Far = 0;
    double Sum = 0;
    // For each pixel, Worst is its largest channel difference and decides whether the pixel counts
    // as far. Sum adds the difference of every channel.
    for (size_t I = 0; I < Got.Pixels.size(); I += 3) {
        int Worst = 0;
        for (size_t K = 0; K < 3; ++K) {
            const int D = std::abs(int(Got.Pixels[I + K]) - int(Want.Pixels[I + K]));
            Worst = std::max(Worst, D);
            Sum += D;
        }
        Far += Worst > 24;
    }
    const size_t Pixels = Got.Pixels.size() / 3;
    // Sum is divided by the number of channel values, not of pixels, so Mean is the mean
    // difference of a single channel.
    const double Mean = Sum / double(Got.Pixels.size());
    // Far * 500 <= Pixels is the 0.2 % rule in integers. A 1024 x 100 picture of 102400 pixels may
    // have at most 204 far pixels.
    const bool Ok = Far * 500 <= Pixels && Mean < 1.0;
    if (!Ok) {
        // The failing picture goes to the temporary folder under the golden file's name with
        // "got-" in front, so the two can be set side by side.
        const std::string Out = testing::TempDir() + "got-" + Name;
        WritePng(Out, Got);
        ADD_FAILURE() << Name << ": " << Far << " of " << Pixels << " pixels differ, mean difference " << Mean
                      << "; this run's picture is " << Out;
    }
}

struct Movie {
    explicit Movie(const std::string& File)
        : Clock(std::make_shared<avm1::ManualClock>(1796976309000.0, 0))  // 2026-12-11 08:05:09
    {
        PlayerOptions O;
        O.Fonts = &Fonts;
        O.Clock = Clock;
        P = std::make_unique<Player>(ReadFile(SOURCE_DIR + File), std::move(O));
    }
    // Plays up to frame N (1-based) and paints it at W x H.
    TPicture At(int N, int W, int H)
    {
        // Played counts the frames already run, so At only moves forward. Asking for a frame at or
        // before Played paints the current frame again, which is why the calls below come in
        // rising N.
        for (; Played < N; ++Played) {
            // The clock moves 1000 / 12 ms before every frame but the first. Frame N therefore
            // runs (N - 1) / 12 seconds after the start, the pace of a movie at 12 frames a
            // second.
            if (Played)
                Clock->Advance(1000.0 / 12);
            P->Advance();
        }
        render::Canvas C(W, H);
        P->Render(C);
        return ToPicture(C);
    }

    // Fonts is declared first and P last. Members are destroyed in reverse order, so the player
    // goes before the font source its options point at.
    testfonts::DebianFonts Fonts;
    std::shared_ptr<avm1::ManualClock> Clock;
    std::unique_ptr<Player> P;
    int Played = 0;
};

TEST(Golden, BuiltInMovie)
{
    Movie M("/osd/resources/ovixosd.swf");
    ExpectMatches(M.At(2, 1024, 100), "builtin-0002.png");
    ExpectMatches(M.At(40, 1024, 100), "builtin-0040.png");
    ExpectMatches(M.At(41, 640, 62), "builtin-0041-640x62.png");
    // The text is set after frame 41 is taken and before play goes on, so only the picture of
    // frame 120 shows it.
    M.P->SetVariable("osdstr", "新字幕 Subtitle line");
    ExpectMatches(M.At(120, 1024, 100), "builtin-0120-text.png");
}

TEST(Golden, TestMovie)
{
    Movie M("/setup/resources/ovixosd-test.swf");
    ExpectMatches(M.At(2, 1024, 100), "test-0002.png");
    ExpectMatches(M.At(60, 1024, 100), "test-0060.png");
}

}  // namespace
