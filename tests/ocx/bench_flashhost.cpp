// Timing of the Flash host control with the control's code (Flash85.ocx's, linked in with its
// test probe and served in this program for the Flash class id), each against a baseline in the
// same run:
//   LoadMovieFromStream of the built-in movie   vs  a plain zlib inflate of the same bytes;
//   PaintTo of a 640 x 62 control into an 8-bit bitmap   vs  a BitBlt of the same size between
//   two 8-bit bitmaps;
//   one frame advanced (scripts and rendering, through the control's test probe) and painted
//   the same way   vs  the same BitBlt: first in the first pass of the emblem's 110-frame loop,
//   whose drawings are recorded as they are first painted, then once the loop has gone round.
//
//   bench_flashhost [REPETITIONS]     (default 100)
#include <windows.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchClock.h"
#include "FlashProbe.h"
#include "Forms.h"
#include "Graphics.h"
#include "ShockwaveEx.h"

namespace {

void Report(const char* Subject, double S, const char* Base, double B)
{
    std::printf("  %-34s %10.1f us\n", Base, B * 1e6);
    std::printf("  %-34s %10.1f us\n", Subject, S * 1e6);
    std::printf("  %-34s %10.2f\n", "ratio", S / B);
}

}  // namespace

int main(int argc, char** argv)
{
    const int Repetitions = argc > 1 ? std::atoi(argv[1]) : 100;
    if (argc > 2 || Repetitions <= 0) {
        std::fprintf(stderr, "usage: bench_flashhost [REPETITIONS]\n");
        return 2;
    }
    if (FAILED(CoInitialize(nullptr))) {
        std::fprintf(stderr, "bench_flashhost: COM could not be initialised\n");
        return 1;
    }
    int Status = 0;
    try {
        flashprobe::ProbedClass Probed;
        if (FAILED(Probed.Result()))
            throw Exception("the probed control could not be served");
        TMemoryStream Movie;
        Movie.LoadFromFile(TARNEL_MOVIE);
        const uint8_t* F = Movie.Memory();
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
            if (uncompress(Body.data(), &N, F + 8, static_cast<uLong>(Movie.Size() - 8)) != Z_OK || N != L - 8)
                throw Exception(std::string(TARNEL_MOVIE) + " does not inflate");
            Inflate.push_back(Now() - T0);
            Movie.SetPosition(0);
            T0 = Now();
            Flash->LoadMovieFromStream(&Movie);
            Load.push_back(Now() - T0);
        }
        Flash->Play();
        // Let the movie run a few frames so that the paint shows text, the clock and the emblem.
        const DWORD Until = GetTickCount() + 500;
        while (GetTickCount() < Until)
            Application->ProcessMessages();

        TBitmap Target, Source;
        Target.SetSize(640, 62);
        Source.SetSize(640, 62);
        std::vector<double> Blit, Paint;
        for (int I = 0; I < Repetitions; ++I) {
            double T0 = Now();
            BitBlt(Target.Canvas().Handle(), 0, 0, 640, 62, Source.Canvas().Handle(), 0, 0, SRCCOPY);
            GdiFlush();
            Blit.push_back(Now() - T0);
            T0 = Now();
            Flash->PaintTo(Target.Canvas().Handle(), 0, 0);
            GdiFlush();
            Paint.push_back(Now() - T0);
        }

        flashprobe::IFlashProbe* Probe = nullptr;
        if (FAILED(Flash->ControlInterface()->QueryInterface(flashprobe::IID_IFlashProbe,
                                                             reinterpret_cast<void**>(&Probe))))
            throw Exception("the control has no test probe");
        auto Steps = [&] {
            std::vector<double> Step;
            for (int I = 0; I < Repetitions; ++I) {
                const double T0 = Now();
                Probe->StepFrames(1);
                Flash->PaintTo(Target.Canvas().Handle(), 0, 0);
                GdiFlush();
                Step.push_back(Now() - T0);
            }
            return Step;
        };
        long Played = 0;
        Probe->FramesPlayed(&Played);
        const std::vector<double> First = Steps();
        // Every frame of the emblem's loop painted once: its drawings are all recorded.
        for (int I = 0; I < 110; ++I) {
            Probe->StepFrames(1);
            Flash->PaintTo(Target.Canvas().Handle(), 0, 0);
        }
        const std::vector<double> Later = Steps();
        Probe->Release();

        std::printf("bench_flashhost: Flash85.ocx's code under Wine, %d repetitions, medians\n", Repetitions);
        std::printf("built-in movie: %lu bytes compressed, L = %lu\n", static_cast<unsigned long>(Movie.Size()),
                    static_cast<unsigned long>(L));
        Report("LoadMovieFromStream", Median(Load), "plain inflate", Median(Inflate));
        std::printf("640 x 62, 8-bit bitmap\n");
        Report("PaintTo", Median(Paint), "BitBlt", Median(Blit));
        std::printf("one frame advanced and painted, frames %ld to %ld (the emblem's first pass)\n", Played + 1,
                    Played + Repetitions);
        Report("frame advanced and painted", Median(First), "BitBlt", Median(Blit));
        std::printf("one frame advanced and painted, after the emblem's loop has gone round\n");
        Report("frame advanced and painted", Median(Later), "BitBlt", Median(Blit));
    } catch (const std::exception& E) {
        std::fprintf(stderr, "bench_flashhost: %s\n", E.what());
        Status = 1;
    }
    CoUninitialize();
    return Status;
}
