// Timing of the SWF engine alone under Windows: frames of the built-in movie played as the control
// plays them (device fonts through GDI, the control's font source), each frame advanced (scripts
// included) and rendered into a canvas of the control's 640 x 62 and of the stage's 1024 x 100,
// against clearing the same canvas and a memset of its bytes in the same run. Medians.
//
// The clock stands at a fixed date and moves one frame's time per frame, so that every run plays
// the same frames; the last line is a hash of 550 frames at 640 x 62, for comparing builds.
//
//   bench_frames [REPETITIONS]     (default 300)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "BenchClock.h"
#include "Canvas.h"
#include "Clock.h"
#include "GdiFonts.h"
#include "Player.h"

namespace {

std::vector<uint8_t> MovieFile()
{
    std::ifstream In(TARNEL_MOVIE, std::ios::binary);
    if (!In) {
        std::fprintf(stderr, "bench_frames: cannot read %s\n", TARNEL_MOVIE);
        std::exit(1);
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), {});
}

struct Playing {
    std::shared_ptr<swf::avm1::ManualClock> Clock = std::make_shared<swf::avm1::ManualClock>(1796976309000.0, 0);
    std::unique_ptr<swf::player::Player> P;
    double FrameMs = 1000.0 / 12;

    explicit Playing(const std::vector<uint8_t>& Movie)
    {
        swf::player::PlayerOptions O;
        O.Fonts = &flashocx::GdiFontSource::Shared();
        O.Clock = Clock;
        P = std::make_unique<swf::player::Player>(Movie, std::move(O));
        FrameMs = 1000.0 / P->FrameRate();
    }
    void Frame(swf::render::Canvas& C)
    {
        P->Advance();
        Clock->Advance(FrameMs);
        P->Render(C);
    }
};

// Seconds a call of F takes: the median of batches of Batch calls.
template <class F>
double Timed(int Repetitions, int Batch, F&& Body)
{
    std::vector<double> T;
    for (int I = 0; I < Repetitions; ++I) {
        const double T0 = Now();
        for (int K = 0; K < Batch; ++K)
            Body();
        T.push_back((Now() - T0) / Batch);
    }
    return Median(T);
}

void Size(const std::vector<uint8_t>& Movie, int W, int H, int Repetitions)
{
    Playing M(Movie);
    swf::render::Canvas C(W, H);
    // The first pass of the emblem's 110-frame loop records its drawings; fonts load in it too.
    const double T0 = Now();
    for (int F = 0; F < 110; ++F)
        M.Frame(C);
    const double First = (Now() - T0) / 110;
    std::vector<double> Advance, Render;
    for (int I = 0; I < Repetitions; ++I) {
        const double A = Now();
        M.P->Advance();
        M.Clock->Advance(M.FrameMs);
        const double B = Now();
        M.P->Render(C);
        const double E = Now();
        Advance.push_back(B - A);
        Render.push_back(E - B);
    }
    std::vector<double> Frame;
    for (int I = 0; I < Repetitions; ++I) {
        const double A = Now();
        M.Frame(C);
        Frame.push_back(Now() - A);
    }
    const double Clear = Timed(Repetitions, 20, [&] { C.Clear(swf::Rgba{255, 255, 255, 255}); });
    const size_t Bytes = size_t(C.Stride()) * size_t(H);
    const double Set = Timed(Repetitions, 20, [&] {
        std::memset(C.Data(), 0xFF, Bytes);
        // Keeps the stores: the canvas is read below.
        __asm__ __volatile__("" : : "r"(C.Data()) : "memory");
    });
    const double F = Median(Frame);
    std::printf("%d x %d\n", W, H);
    std::printf("  canvas clear                  %10.1f us\n", Clear * 1e6);
    std::printf("  memset                        %10.1f us\n", Set * 1e6);
    std::printf("  frame (advance and render)    %10.1f us   %7.1f x the clear, %7.1f x the memset\n", F * 1e6,
                F / Clear, F / Set);
    std::printf("    advance alone               %10.1f us\n", Median(Advance) * 1e6);
    std::printf("    render alone                %10.1f us\n", Median(Render) * 1e6);
    std::printf("  a frame of the first 110      %10.1f us (fonts and bitmaps loaded, drawings recorded)\n",
                First * 1e6);
}

}  // namespace

int main(int argc, char** argv)
{
    const int Repetitions = argc > 1 ? std::atoi(argv[1]) : 300;
    if (argc > 2 || Repetitions <= 0) {
        std::fprintf(stderr, "usage: bench_frames [REPETITIONS]\n");
        return 2;
    }
    try {
        const std::vector<uint8_t> Movie = MovieFile();
        std::printf("bench_frames: the SWF engine under Windows, built-in movie (%u bytes), %d repetitions, medians\n",
                    unsigned(Movie.size()), Repetitions);
        Size(Movie, 640, 62, Repetitions);
        Size(Movie, 1024, 100, Repetitions);
        // The frames themselves, for comparing two builds.
        Playing M(Movie);
        swf::render::Canvas C(640, 62);
        uint64_t Hash = 0xcbf29ce484222325ull;
        for (int F = 0; F < 550; ++F) {
            M.Frame(C);
            const uint8_t* P = C.Data();
            for (size_t I = 0, N = size_t(C.Stride()) * 62; I < N; ++I)
                Hash = (Hash ^ P[I]) * 0x100000001b3ull;
        }
        std::printf("hash of 550 frames at 640 x 62: %016llx\n", static_cast<unsigned long long>(Hash));
    } catch (const std::exception& E) {
        std::fprintf(stderr, "bench_frames: %s\n", E.what());
        return 1;
    }
    return 0;
}
