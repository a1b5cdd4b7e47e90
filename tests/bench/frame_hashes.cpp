// frame_hashes: plays a movie as bench_player does (fontconfig fonts, a clock at a fixed date that
// moves one frame's time per frame) and prints a hash of every rendered frame's bytes, so that two
// builds of the renderer can be compared for byte-identical output.
//
//   frame_hashes MOVIE.swf [--frames N] [--size WxH] [--set PATH=TEXT]... [--each]
//
// Prints "WxH N frames: HASH" (FNV-1a 64 over the frames' BGRA bytes in order); with --each also
// one line per frame. --set applies after the first frame, as a host would after loading.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Canvas.h"
#include "Clock.h"
#include "FontSource.h"
#include "Player.h"

namespace {

const char Usage[] = "usage: frame_hashes MOVIE.swf [--frames N] [--size WxH] [--set PATH=TEXT]... [--each]\n";

uint64_t Fnv(const uint8_t* P, size_t N, uint64_t H)
{
    for (size_t I = 0; I < N; ++I)
        H = (H ^ P[I]) * 0x100000001b3ull;
    return H;
}

// One frame as a host plays it; kept out of line so that a profiler can count it alone
// (valgrind --tool=callgrind --toggle-collect='*PlayFrame*').
[[gnu::noinline]] void PlayFrame(swf::player::Player& P, swf::avm1::ManualClock& Clock, double FrameMs,
                                 swf::render::Canvas& C)
{
    P.Advance();
    Clock.Advance(FrameMs);
    P.Render(C);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* Movie = nullptr;
    long Frames = 550;
    int W = 640, H = 62;
    bool Each = false;
    std::vector<std::pair<std::string, std::string>> Sets;
    for (int I = 1; I < argc; ++I) {
        const std::string A = argv[I];
        if (A == "--frames" && I + 1 < argc) {
            Frames = std::atol(argv[++I]);
        } else if (A == "--size" && I + 1 < argc) {
            if (std::sscanf(argv[++I], "%dx%d", &W, &H) != 2 || W < 1 || H < 1 || W > 8192 || H > 8192) {
                std::fprintf(stderr, "frame_hashes: --size needs WIDTHxHEIGHT, each 1 to 8192\n%s", Usage);
                return 2;
            }
        } else if (A == "--set" && I + 1 < argc) {
            const char* V = argv[++I];
            const char* Eq = std::strchr(V, '=');
            if (!Eq || Eq == V) {
                std::fprintf(stderr, "frame_hashes: --set needs PATH=TEXT\n%s", Usage);
                return 2;
            }
            Sets.emplace_back(std::string(V, Eq), std::string(Eq + 1));
        } else if (A == "--each") {
            Each = true;
        } else if (A[0] != '-' && !Movie) {
            Movie = argv[I];
        } else {
            std::fprintf(stderr, "frame_hashes: unexpected argument %s\n%s", A.c_str(), Usage);
            return 2;
        }
    }
    if (!Movie || Frames < 1) {
        std::fputs(Usage, stderr);
        return 2;
    }
    std::ifstream In(Movie, std::ios::binary);
    if (!In) {
        std::fprintf(stderr, "frame_hashes: cannot read %s\n", Movie);
        return 1;
    }
    const std::vector<uint8_t> Bytes{std::istreambuf_iterator<char>(In), {}};
    try {
        std::unique_ptr<swf::text::FontSource> Fonts = swf::text::MakeSystemFontSource();
        auto Clock = std::make_shared<swf::avm1::ManualClock>(1796976309000.0, 0);
        swf::player::PlayerOptions O;
        O.Fonts = Fonts.get();
        O.Clock = Clock;
        swf::player::Player P(Bytes, std::move(O));
        const double FrameMs = 1000.0 / (P.FrameRate() > 0 ? P.FrameRate() : 12);
        swf::render::Canvas C(W, H);
        uint64_t All = 0xcbf29ce484222325ull;
        for (long F = 0; F < Frames; ++F) {
            if (F == 0) {
                P.Advance();
                for (const auto& [Path, Text] : Sets)
                    P.SetVariable(Path, Text);
                Clock->Advance(FrameMs);
                P.Render(C);
            } else {
                PlayFrame(P, *Clock, FrameMs, C);
            }
            const size_t N = size_t(C.Stride()) * size_t(H);
            All = Fnv(C.Data(), N, All);
            if (Each)
                std::printf("frame %ld: %016llx\n", F + 1, (unsigned long long)Fnv(C.Data(), N, 0xcbf29ce484222325ull));
        }
        std::printf("%dx%d %ld frames: %016llx\n", W, H, Frames, (unsigned long long)All);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "frame_hashes: %s: %s\n", Movie, E.what());
        return 1;
    }
    return 0;
}
