// Which stage quality suits the OSD best: the built-in movie with a subtitle line, played at each
// quality and taken through the capture as the engine takes it (the control's 640 x 62 picture
// drawn into an 8-bit bitmap of the halftone table by the control's colour rule, converted by the
// OSD frame, white and entry 127 see-through, the mesh laid over it), is laid over a plain video
// picture and compared with the ideal overlay: the movie at HIGH laid over the same picture by its
// own coverage. The coverage comes from two renders, on black and on white: a pixel over video V
// shows Black + (White - Black) * V / 255.
//
// Printed for each video colour and quality: the mean difference of the channels from the ideal
// over the pixels the movie covers outside the mesh, and the share of those pixels that differ by
// more than 48 in a channel. Twelve frames of the emblem's 110-frame loop are taken.
//
//   measure_quality
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "Canvas.h"
#include "Geometry.h"
#include "Clock.h"
#include "ColourTable.h"
#include "GdiFonts.h"
#include "Graphics.h"
#include "OSDFrame.h"
#include "Player.h"

namespace {

using swf::player::StageQuality;

constexpr int W = 640, H = 62;         // the control as the engine sizes it
constexpr int FrameW = 640, FrameH = 480, Top = 50;
const char* const Line = "The quick brown fox jumps over the lazy dog, 0123456789";

std::vector<uint8_t> MovieFile()
{
    std::ifstream In(TARNEL_MOVIE, std::ios::binary);
    if (!In)
        throw Exception(std::string("cannot read ") + TARNEL_MOVIE);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), {});
}

// The movie at one quality on a fixed clock, so that every quality plays the same frames.
struct Playing {
    std::shared_ptr<swf::avm1::ManualClock> Clock = std::make_shared<swf::avm1::ManualClock>(1796976309000.0, 0);
    std::unique_ptr<swf::player::Player> P;

    Playing(const std::vector<uint8_t>& Movie, StageQuality Q)
    {
        swf::player::PlayerOptions O;
        O.Fonts = &flashocx::GdiFontSource::Shared();
        O.Clock = Clock;
        O.Quality = Q;
        P = std::make_unique<swf::player::Player>(Movie, std::move(O));
        P->Advance();
        Clock->Advance(1000.0 / P->FrameRate());
        P->SetVariable("osdstr", Line);
    }
    void Advance()
    {
        P->Advance();
        Clock->Advance(1000.0 / P->FrameRate());
    }
};

// The engine's frame (640 x 480 indices of the halftone table) after capturing a picture.
class OsdCapture {
public:
    OsdCapture() : FTable(HalftoneColorTable()), FColours(reinterpret_cast<const flashocx::TableEntry*>(FTable), 256)
    {
        TMemoryStream Blank, Osd;
        FFrame.MakeBlankBitmap(reinterpret_cast<const uint8_t*>(FTable), Blank);
        Blank.SetPosition(0);
        if (!BmpToOSDBitmap(Blank, Osd))
            throw Exception("the blank bitmap does not convert");
        Osd.SetPosition(0);
        const TOSDHeader Header = TOSDFrame::ReadHeader(Osd);
        FFrame.Load(Osd, Header);
    }
    const uint8_t* Capture(const swf::render::Canvas& Picture)
    {
        const size_t Stride = (W + 3) & ~3;
        std::vector<uint8_t> Indices(Stride * H);
        FColours.Convert(Picture.Data(), W, H, Indices.data(), Stride);
        // The 8-bit BMP file image the control paints into: bottom row first.
        TMemoryStream Bmp;
        BITMAPFILEHEADER F{};
        BITMAPINFOHEADER I{};
        I.biSize = sizeof I;
        I.biWidth = W;
        I.biHeight = H;
        I.biPlanes = 1;
        I.biBitCount = 8;
        I.biClrUsed = 256;
        F.bfType = 0x4D42;
        F.bfOffBits = sizeof F + sizeof I + 1024;
        F.bfSize = DWORD(F.bfOffBits + Stride * H);
        Bmp.WriteBuffer(&F, sizeof F);
        Bmp.WriteBuffer(&I, sizeof I);
        Bmp.WriteBuffer(FTable, 1024);
        for (int Y = H - 1; Y >= 0; --Y)
            Bmp.WriteBuffer(Indices.data() + Stride * Y, Stride);
        FFrame.Capture(Bmp);
        return FFrame.Pixels();
    }
    const RGBQUAD& Colour(uint8_t Index) const { return FTable[Index]; }

private:
    const RGBQUAD* FTable;
    flashocx::ColourTable FColours;
    TOSDFrame FFrame{FrameW, FrameH, 0, Top};
};

struct Score {
    double Sum = 0;
    long Covered = 0, Far = 0;
};

}  // namespace

int main(int argc, char**)
{
    if (argc > 1) {
        std::fprintf(stderr, "usage: measure_quality\n");
        return 2;
    }
    try {
        const std::vector<uint8_t> Movie = MovieFile();
        const StageQuality Qualities[] = {StageQuality::Low, StageQuality::Medium, StageQuality::High,
                                          StageQuality::Best};
        struct Video {
            const char* Name;
            uint8_t R, G, B;
        } const Videos[] = {{"black", 0, 0, 0}, {"grey", 128, 128, 128}, {"white", 255, 255, 255}, {"sky", 70, 130, 200}};
        Score Scores[4][4];

        Playing Ideal(Movie, StageQuality::High);
        std::vector<std::unique_ptr<Playing>> Shown;
        for (StageQuality Q : Qualities)
            Shown.push_back(std::make_unique<Playing>(Movie, Q));
        OsdCapture Osd;
        swf::render::Canvas OnBlack(W, H), OnWhite(W, H), Picture(W, H);
        const swf::render::Transform2D Stage = Ideal.P->StageTransform(W, H);
        for (int Frame = 1; Frame <= 110; ++Frame) {
            Ideal.Advance();
            for (auto& S : Shown)
                S->Advance();
            if (Frame % 9 != 0)
                continue;
            Ideal.P->Render(OnBlack, Stage, swf::Rgb{0, 0, 0});
            Ideal.P->Render(OnWhite, Stage, swf::Rgb{255, 255, 255});
            for (size_t Q = 0; Q < Shown.size(); ++Q) {
                Shown[Q]->P->Render(Picture);
                const uint8_t* Frame8 = Osd.Capture(Picture);
                for (int Y = 0; Y < H; ++Y)
                    for (int X = 0; X < W; ++X) {
                        if ((X + Y) % 2 == 0)
                            continue;  // the mesh: video in both
                        const uint8_t* K = OnBlack.Data() + Y * OnBlack.Stride() + 4 * X;
                        const uint8_t* L = OnWhite.Data() + Y * OnWhite.Stride() + 4 * X;
                        if (K[0] == 0 && K[1] == 0 && K[2] == 0 && L[0] == 255 && L[1] == 255 && L[2] == 255)
                            continue;  // the movie does not cover it
                        const uint8_t Index = Frame8[(Top + Y) * FrameW + X];
                        const RGBQUAD& E = Osd.Colour(Index);
                        for (size_t V = 0; V < std::size(Videos); ++V) {
                            const uint8_t Back[3] = {Videos[V].B, Videos[V].G, Videos[V].R};
                            int Worst = 0, Total = 0;
                            for (int C = 0; C < 3; ++C) {
                                const double Want = K[C] + (L[C] - K[C]) * Back[C] / 255.0;
                                const uint8_t Got =
                                    Index == OSDTransparentIndex ? Back[C] : (C == 0 ? E.rgbBlue : C == 1 ? E.rgbGreen : E.rgbRed);
                                const int D = int(std::abs(Got - Want) + 0.5);
                                Worst = std::max(Worst, D);
                                Total += D;
                            }
                            Score& S = Scores[V][Q];
                            S.Sum += Total / 3.0;
                            ++S.Covered;
                            S.Far += Worst > 48;
                        }
                    }
            }
        }
        std::printf("measure_quality: the built-in movie through the OSD capture against the ideal overlay\n");
        std::printf("%-8s %-7s %12s %10s\n", "video", "quality", "mean diff", "off > 48");
        for (size_t V = 0; V < std::size(Videos); ++V)
            for (size_t Q = 0; Q < std::size(Qualities); ++Q) {
                const Score& S = Scores[V][Q];
                std::printf("%-8s %-7s %12.2f %9.1f%%\n", Videos[V].Name, swf::player::StageQualityName(Qualities[Q]),
                            S.Covered ? S.Sum / S.Covered : 0.0, S.Covered ? 100.0 * S.Far / S.Covered : 0.0);
            }
    } catch (const std::exception& E) {
        std::fprintf(stderr, "measure_quality: %s\n", E.what());
        return 1;
    }
    return 0;
}
