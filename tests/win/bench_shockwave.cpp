// Timing of TShockwaveFlashEx::LoadMovieFromStream with the built-in movie, against a plain
// zlib inflate of the same bytes, in one run. The control is the test stand-in (FlashDouble):
// its Load copies the load stream into memory, as a control has to read it.
//
//   bench_shockwave [REPETITIONS]     (default 200)
#include <windows.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchClock.h"
#include "FlashDouble.h"
#include "Forms.h"
#include "ShockwaveEx.h"

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number. Such an argument is refused by the check below,
    // along with negative counts and a second argument, and the exit code is 2.
    const int Repetitions = argc > 1 ? std::atoi(argv[1]) : 200;
    if (argc > 2 || Repetitions <= 0) {
        std::fprintf(stderr, "usage: bench_shockwave [REPETITIONS]\n");
        return 2;
    }
    try {
        CoInitialize(nullptr);
        FlashDouble::Register();
        TMemoryStream Movie;
        Movie.LoadFromFile(TARNEL_MOVIE);
        const uint8_t* F = Movie.Memory();
        // L is the little-endian 32-bit value in bytes 4 to 7 of the movie, and it counts the
        // eight header bytes too. Body gets L - 8 bytes, so L = 1000 gives a 992-byte buffer for
        // the data after the header.
        const uint32_t L = F[4] | F[5] << 8 | F[6] << 16 | static_cast<uint32_t>(F[7]) << 24;
        std::vector<uint8_t> Body(L - 8);

        TForm Form(nullptr);
        auto* Flash = new TShockwaveFlashEx(&Form);
        Flash->SetParent(&Form);
        Flash->SetBounds(0, 0, 640, 62);

        std::vector<double> Inflate, Load;
        for (int I = 0; I < Repetitions; ++I) {
            double T0 = Now();
            uLongf N = static_cast<uLongf>(Body.size());
            // Each pass inflates the whole compressed part after the header. Any result but Z_OK,
            // or an output size other than L - 8, ends the run with exit code 1.
            if (uncompress(Body.data(), &N, F + 8, static_cast<uLong>(Movie.Size() - 8)) != Z_OK || N != L - 8) {
                std::fprintf(stderr, "bench_shockwave: %s does not inflate\n", TARNEL_MOVIE);
                return 1;
            }
            Inflate.push_back(Now() - T0);
            // Rewinding before each load makes every pass read the stream from its first byte,
            // whatever position the previous load left.
            Movie.SetPosition(0);
            T0 = Now();
            Flash->LoadMovieFromStream(&Movie);
            Load.push_back(Now() - T0);
        }
        const double Base = Median(Inflate), Subject = Median(Load);
        std::printf("built-in movie: %lu bytes compressed, L = %lu; %d repetitions, medians\n",
                    static_cast<unsigned long>(Movie.Size()), static_cast<unsigned long>(L), Repetitions);
        std::printf("  plain inflate          %10.1f us\n", Base * 1e6);
        std::printf("  LoadMovieFromStream    %10.1f us\n", Subject * 1e6);
        // A ratio above 1 means the load is slower than the inflate alone: medians of 300 us and
        // 100 us print 3.00.
        std::printf("  ratio                  %10.2f\n", Subject / Base);
        FlashDouble::Revoke();
    } catch (const std::exception& E) {
        std::fprintf(stderr, "bench_shockwave: %s\n", E.what());
        return 1;
    }
    return 0;
}
