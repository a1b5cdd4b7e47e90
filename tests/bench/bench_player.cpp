// bench_player: frames of the built-in movie (osd/resources/ovixosd.swf) played as the library
// plays it: each iteration advances one frame (scripts included) and renders it, at the control's
// 640 x 62 and at the stage's 1024 x 100, with device fonts from fontconfig and a clock that moves
// one frame's time per frame. The baselines clear a buffer of the same size in the same run: a
// memset and the canvas's own Clear.
//
// Before the benchmarks it plays the movie for 1000 frames at 640 x 62 from load and prints the
// peak of live operator-new bytes (tests/AllocCounter.h; FreeType's and fontconfig's malloc blocks
// are not in it) and the process's peak resident size, which covers everything.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "Canvas.h"
#include "Clock.h"
#include "Encoder.h"
#include "FontSource.h"
#include "Player.h"
#include "RatioReporter.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes& MovieFile()
{
    static const Bytes File = [] {
        std::ifstream In(TARNEL_MOVIE, std::ios::binary);
        if (!In) {
            std::fprintf(stderr, "bench_player: cannot read %s\n", TARNEL_MOVIE);
            std::exit(1);
        }
        return Bytes(std::istreambuf_iterator<char>(In), {});
    }();
    return File;
}

// The movie as a host plays it: system fonts, a clock standing at a fixed date that moves one
// frame's time per frame.
struct Playing {
    std::unique_ptr<swf::text::FontSource> Fonts = swf::text::MakeSystemFontSource();
    std::shared_ptr<swf::avm1::ManualClock> Clock = std::make_shared<swf::avm1::ManualClock>(1796976309000.0, 0);
    std::unique_ptr<swf::player::Player> P;
    double FrameMs = 1000.0 / 12;

    Playing()
    {
        if (!Fonts) {
            std::fprintf(stderr, "bench_player: this build has no fontconfig font source\n");
            std::exit(1);
        }
        swf::player::PlayerOptions O;
        O.Fonts = Fonts.get();
        O.Clock = Clock;
        P = std::make_unique<swf::player::Player>(MovieFile(), std::move(O));
        FrameMs = 1000.0 / P->FrameRate();
    }
    void Frame(swf::render::Canvas& C)
    {
        P->Advance();
        Clock->Advance(FrameMs);
        P->Render(C);
    }
};

void Frames(benchmark::State& State, int W, int H)
{
    Playing M;
    swf::render::Canvas C(W, H);
    M.Frame(C);  // loads fonts and bitmaps, lays out the fields once
    for (auto _ : State) {
        M.Frame(C);
        benchmark::DoNotOptimize(C.Data());
        benchmark::ClobberMemory();
    }
}

void Clear(benchmark::State& State, int W, int H)
{
    swf::render::Canvas C(W, H);
    for (auto _ : State) {
        C.Clear(swf::Rgba{255, 255, 255, 255});
        benchmark::DoNotOptimize(C.Data());
        benchmark::ClobberMemory();
    }
}

void Memset(benchmark::State& State, int W, int H)
{
    swf::render::Canvas C(W, H);
    const size_t Size = size_t(C.Stride()) * size_t(H);
    for (auto _ : State) {
        std::memset(C.Data(), 0xFF, Size);
        benchmark::DoNotOptimize(C.Data());
        benchmark::ClobberMemory();
    }
}

// A player made for a movie of one empty frame: the cost of loading any movie (the script
// machine, its built-in classes, the display list), without fonts.
void Load(benchmark::State& State, uint8_t Version)
{
    swf::Movie M;
    M.Header.Version = Version;
    M.Header.FrameSize = swf::Rect{0, 4000, 0, 2000};
    M.Header.FrameRate = 12 << 8;
    M.Header.FrameCount = 1;
    M.Tags = {swf::TypedTag{swf::ShowFrame{}}, swf::TypedTag{swf::EndTag{}}};
    const Bytes Movie = swf::EncodeMovie(M);
    for (auto _ : State) {
        swf::player::Player P(Movie, {});
        benchmark::DoNotOptimize(&P);
    }
}

// A 640 x 480 movie of one text field with a glow (blur 4, strength 2, two passes), played frame
// after frame: the glow of a field that does not change is kept, not made again each frame.
Bytes GlowMovie()
{
    swf::Movie M;
    M.Header.Version = 8;
    M.Header.FrameSize = swf::Rect{0, 640 * 20, 0, 480 * 20};
    M.Header.FrameRate = 12 << 8;
    M.Header.FrameCount = 1;
    swf::DefineEditText Field;
    Field.Id = 1;
    Field.Bounds = swf::Rect{0, 600 * 20, 0, 40 * 20};
    Field.Flags = swf::EditFlag::ReadOnly | swf::EditFlag::NoSelect;
    Field.FontHeight = 28 * 20;
    Field.TextColor = swf::Rgba{255, 255, 255, 255};
    Field.InitialText = "A subtitle line drawn with a glow behind it";
    swf::PlaceObject2 Place;
    Place.Version = 3;
    Place.Depth = 1;
    Place.CharacterId = 1;
    Place.Transform = swf::Matrix{};
    Place.Transform->TranslateX = 20 * 20;
    Place.Transform->TranslateY = 400 * 20;
    // Glow: colour RGBA, blur x and y (16.16), strength (8.8), flags (composite source, 2 passes).
    Place.Filters = std::vector<swf::Filter>{
        {2, {0, 0, 0, 255, 0, 0, 4, 0, 0, 0, 4, 0, 0, 2, 0x20 | 2}}};
    M.Tags = {swf::TypedTag{swf::SetBackgroundColor{swf::Rgb{0, 0, 64}}}, swf::TypedTag{Field},
              swf::TypedTag{Place}, swf::TypedTag{swf::ShowFrame{}}, swf::TypedTag{swf::EndTag{}}};
    return swf::EncodeMovie(M);
}

void BM_Frame_Glow_640x480(benchmark::State& State)
{
    std::unique_ptr<swf::text::FontSource> Fonts = swf::text::MakeSystemFontSource();
    swf::player::PlayerOptions O;
    O.Fonts = Fonts.get();
    swf::player::Player P(GlowMovie(), std::move(O));
    swf::render::Canvas C(640, 480);
    P.Advance();
    P.Render(C);
    for (auto _ : State) {
        P.Advance();
        P.Render(C);
        benchmark::DoNotOptimize(C.Data());
        benchmark::ClobberMemory();
    }
}

void BM_Clear_640x480(benchmark::State& S) { Clear(S, 640, 480); }

void BM_Frame_640x62(benchmark::State& S) { Frames(S, 640, 62); }
void BM_Frame_1024x100(benchmark::State& S) { Frames(S, 1024, 100); }
void BM_Load_Swf6(benchmark::State& S) { Load(S, 6); }
void BM_Load_Swf8(benchmark::State& S) { Load(S, 8); }
void BM_Clear_640x62(benchmark::State& S) { Clear(S, 640, 62); }
void BM_Clear_1024x100(benchmark::State& S) { Clear(S, 1024, 100); }
void BM_Memset_640x62(benchmark::State& S) { Memset(S, 640, 62); }
void BM_Memset_1024x100(benchmark::State& S) { Memset(S, 1024, 100); }

BENCHMARK(BM_Frame_640x62);
BENCHMARK(BM_Frame_1024x100);
BENCHMARK(BM_Load_Swf6);
BENCHMARK(BM_Load_Swf8);
BENCHMARK(BM_Clear_640x62);
BENCHMARK(BM_Clear_1024x100);
BENCHMARK(BM_Memset_640x62);
BENCHMARK(BM_Memset_1024x100);
BENCHMARK(BM_Frame_Glow_640x480);
BENCHMARK(BM_Clear_640x480);

double MaxRssMb()
{
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return double(U.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// 1000 frames from load at 640 x 62; the peaks as they stand afterwards.
void PlayThousandFrames()
{
    const double RssBefore = MaxRssMb();
    alloccount::Window W;
    size_t Live = 0;
    double FirstLoop = 0, Rest = 0;  // seconds
    {
        Playing M;
        swf::render::Canvas C(640, 62);
        const auto T0 = std::chrono::steady_clock::now();
        for (int F = 0; F < 110; ++F)
            M.Frame(C);
        const auto T1 = std::chrono::steady_clock::now();
        for (int F = 110; F < 1000; ++F)
            M.Frame(C);
        const auto T2 = std::chrono::steady_clock::now();
        FirstLoop = std::chrono::duration<double>(T1 - T0).count();
        Rest = std::chrono::duration<double>(T2 - T1).count();
        Live = alloccount::Live.load();
    }
    std::printf("1000 frames at 640x62: peak heap (operator new) %.2f MB, live at the end %.2f MB; "
                "peak RSS %.1f MB (%.1f MB before loading)\n",
                double(W.PeakAbove()) / (1 << 20), double(Live) / (1 << 20), MaxRssMb(), RssBefore);
    // The emblem loops over 110 frames; its drawings are recorded in the first loop.
    std::printf("  wall time a frame: %.0f us in the first 110 frames (fonts and bitmaps first loaded in them), %.0f us after\n",
                FirstLoop / 110 * 1e6, Rest / 890 * 1e6);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("movie: %s, %zu bytes\n", TARNEL_MOVIE, MovieFile().size());
    PlayThousandFrames();
    TRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    // The goal: a 640 x 62 frame within 30 clears of its buffer.
    for (const char* Size : {"640x62", "1024x100"})
        for (auto* Times : {&Reporter.Times, &Reporter.CpuTimes}) {
            const std::string Frame = std::string("BM_Frame_") + Size;
            const double T = (*Times)[Frame], Clear = (*Times)[std::string("BM_Clear_") + Size],
                         Set = (*Times)[std::string("BM_Memset_") + Size];
            if (T > 0 && Clear > 0 && Set > 0)
                std::printf("%-18s %7.1f x the canvas clear, %7.1f x the memset of the same buffer (%s time)\n",
                            Frame.c_str(), T / Clear, T / Set, Times == &Reporter.Times ? "wall" : "CPU");
        }
    for (auto* Times : {&Reporter.Times, &Reporter.CpuTimes}) {
        const double T = (*Times)["BM_Frame_Glow_640x480"], Clear = (*Times)["BM_Clear_640x480"];
        if (T > 0 && Clear > 0)
            std::printf("%-18s %7.1f x the canvas clear (%s time)\n", "BM_Frame_Glow_640x480", T / Clear,
                        Times == &Reporter.Times ? "wall" : "CPU");
    }
    return 0;
}
