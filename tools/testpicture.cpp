// testpicture: writes a 640 x 480 television test picture as PNG, the background the demo lays
// the card's OSD over: 75 % colour bars, a strip of reversed bars, a grey ramp and a ring.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "Png.h"

namespace {

const char Usage[] = "usage: testpicture OUT.png\n";

constexpr int W = 640, H = 480;

void Put(TPicture& P, int x, int y, uint8_t R, uint8_t G, uint8_t B)
{
    uint8_t* Q = P.At(x, y);
    Q[0] = R, Q[1] = G, Q[2] = B;
}

void Draw(TPicture& P)
{
    // White, yellow, cyan, green, magenta, red, blue at 75 %.
    static const uint8_t Bars[7][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                       {191, 0, 191},   {191, 0, 0},   {0, 0, 191}};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int Bar = x * 7 / W;
            if (y < 320) {
                Put(P, x, y, Bars[Bar][0], Bars[Bar][1], Bars[Bar][2]);
            } else if (y < 360) {
                // Reversed bars, black where the upper bar has no twin.
                const int Twin = 6 - Bar;
                if (Bar % 2 == 0)
                    Put(P, x, y, Bars[Twin][0], Bars[Twin][1], Bars[Twin][2]);
                else
                    Put(P, x, y, 19, 19, 19);
            } else {
                const auto G = static_cast<uint8_t>(16 + (x * 219) / (W - 1));
                Put(P, x, y, G, G, G);
            }
        }
    // A ring around the centre of the bars.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double D = std::hypot(x - W / 2.0, y - 200.0);
            if (D > 138 && D < 144)
                Put(P, x, y, 235, 235, 235);
        }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(Usage, stderr);
        return 2;
    }
    TPicture P;
    P.Width = W;
    P.Height = H;
    P.Channels = 3;
    P.Pixels.assign(size_t(W) * H * 3, 0);
    Draw(P);
    try {
        WritePng(argv[1], P);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "testpicture: %s\n", E.what());  // it names the file
        return 1;
    }
    return 0;
}
