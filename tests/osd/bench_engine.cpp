// Timing of the engine's tick (CaptureFrame and SubmitFrame) and of one show, against a copy of
// 308232 bytes in the same run, under Wine with the real Flash control playing the built-in movie.
// The tick is timed twice: with VirtualCard (which signals from its worker thread, so Wine's
// thread switch is in it) and with a card inside this program that signals at once, the case the
// goal of 50 copies is set for. It is split: painting the control, the rest of the capture, the
// submit to VirtualCard, to the card that signals at once, and without a card, and the completion
// event's own calls.
//
//   bench_engine FLASH85.OCX VIRTUALCARD.DLL [REPETITIONS]     (default 300)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BenchClock.h"
#include "FakeCard.h"
#include "Graphics.h"
#include "ovixOSD.h"

namespace {

// Median seconds of Repetitions calls of Body, each after an untimed Setup, after a few calls to
// warm up.
double Time(int Repetitions, const std::function<void()>& Body, const std::function<void()>& Setup = {})
{
    for (int i = 0; i < 5; ++i) {
        if (Setup)
            Setup();
        Body();
    }
    std::vector<double> T;
    T.reserve(Repetitions);
    for (int i = 0; i < Repetitions; ++i) {
        if (Setup)
            Setup();
        const double T0 = Now();
        Body();
        T.push_back(Now() - T0);
    }
    return Median(std::move(T));
}

std::wstring WindowsPath(const char* Path)
{
    using DosName = wchar_t*(__cdecl*)(const char*);
    auto ToDos = reinterpret_cast<DosName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (ToDos && Path[0] == '/')
        if (wchar_t* Dos = ToDos(Path)) {
            std::wstring Result = Dos;
            HeapFree(GetProcessHeap(), 0, Dos);
            return Result;
        }
    return std::wstring(Path, Path + std::strlen(Path));
}

bool Register(const char* Path)
{
    std::wstring Line = L"regsvr32.exe /s \"" + WindowsPath(Path) + L"\"";
    STARTUPINFOW Si = {};
    Si.cb = sizeof Si;
    PROCESS_INFORMATION Pi = {};
    if (!CreateProcessW(nullptr, Line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Si, &Pi))
        return false;
    WaitForSingleObject(Pi.hProcess, 60000);
    DWORD Code = 1;
    GetExitCodeProcess(Pi.hProcess, &Code);
    CloseHandle(Pi.hThread);
    CloseHandle(Pi.hProcess);
    return Code == 0;
}

class TBenchEngine : public TovixOSD {
public:
    using TovixOSD::TovixOSD;
    using TovixOSD::FCard;
    using TovixOSD::FFlash;
    using TovixOSD::FFrame;
    using TovixOSD::FReady;
};

}  // namespace

int main(int argc, char** argv)
{
    const int Repetitions = argc > 3 ? std::atoi(argv[3]) : 300;
    if (argc < 3 || argc > 4 || Repetitions <= 0) {
        std::fprintf(stderr, "usage: bench_engine Flash85.ocx VirtualCard.dll [REPETITIONS]\n");
        return 2;
    }
    for (int i = 1; i <= 2; ++i)
        if (!Register(argv[i])) {
            std::fprintf(stderr, "bench_engine: regsvr32 %s failed\n", argv[i]);
            return 1;
        }
    SetEnvironmentVariableA("VIRTUALCARD_DIR", nullptr);
    SetEnvironmentVariableA("VIRTUALCARD_MODE", nullptr);
    try {
        TBenchEngine Engine(nullptr);
        if (!Engine.FCard.Stream) {
            std::fprintf(stderr, "bench_engine: no card stream: VirtualCard.dll did not connect\n");
            return 1;
        }
        TMemoryStream Movie;
        Movie.LoadFromFile(TARNEL_MOVIE);
        Engine.OpenMovieStream(&Movie);
        Engine.ShowOSD(true);
        std::printf("control %d x %d, frame %d bytes, %d repetitions, medians\n", Engine.FFlash->Width(),
                    Engine.FFlash->Height(), Engine.FFrame.Size(), Repetitions);

        std::vector<uint8_t> From(308232), To(308232);
        for (size_t i = 0; i < From.size(); ++i)
            From[i] = static_cast<uint8_t>(i * 7);
        const double Copy = Time(Repetitions * 10, [&] {
            std::memcpy(To.data(), From.data(), From.size());
            From[To[4096] & 0xFF] ^= 1;
        });

        const double Tick = Time(Repetitions, [&] {
            Engine.FReady = false;
            Engine.CaptureFrame();
            Engine.SubmitFrame(Engine.FFrame.Block(), Engine.FFrame.Size());
        });
        // The capture, and the painting of the control in it, measured in turns so that the
        // machine's load falls on both alike; the rest is the median of the differences.
        // WM_PAINT alone shows what the control's answer to WM_ERASEBKGND (sent first) adds.
        std::vector<double> Captures, Paints, PaintsOnly, Rests;
        for (int i = 0; i < Repetitions; ++i) {
            double T0 = Now();
            Engine.CaptureFrame();
            const double C = Now() - T0;
            T0 = Now();
            {
                TBitmap B;
                B.SetSize(Engine.FFlash->Width(), Engine.FFlash->Height());
                Engine.FFlash->PaintTo(B.Canvas().Handle(), 0, 0);
            }
            const double P = Now() - T0;
            T0 = Now();
            {
                TBitmap B;
                B.SetSize(Engine.FFlash->Width(), Engine.FFlash->Height());
                SendMessageW(Engine.FFlash->Handle(), WM_PAINT, reinterpret_cast<WPARAM>(B.Canvas().Handle()), 0);
            }
            PaintsOnly.push_back(Now() - T0);
            Captures.push_back(C);
            Paints.push_back(P);
            Rests.push_back(C - P);
        }
        const double Capture = Median(Captures), Paint = Median(Paints), PaintOnly = Median(PaintsOnly),
                     Rest = Median(Rests);
        const double SubmitCard = Time(Repetitions, [&] { Engine.SubmitFrame(Engine.FFrame.Block(), Engine.FFrame.Size()); });

        // The same submit to a card inside this program that signals at once, then without a card.
        IRmStream* Stream = Engine.FCard.Stream;
        IRmControlNode* Control = Engine.FCard.Control;
        TFakeCard Fake;
        Fake.KeepBytes = false;
        Engine.FCard.Stream = &Fake;
        Engine.FCard.Control = &Fake;
        auto Forget = [&] {
            Fake.Submits.clear();
            Fake.Calls.clear();
            Fake.Windows.clear();
            Fake.WindowAddresses.clear();
        };
        const double SubmitFake = Time(Repetitions, [&] {
            Engine.SubmitFrame(Engine.FFrame.Block(), Engine.FFrame.Size());
            Forget();
        });
        const double TickFake = Time(Repetitions, [&] {
            Engine.FReady = false;
            Engine.CaptureFrame();
            Engine.SubmitFrame(Engine.FFrame.Block(), Engine.FFrame.Size());
            Forget();
        });
        Engine.FCard.Stream = nullptr;
        Engine.FCard.Control = nullptr;
        const double SubmitNone = Time(Repetitions, [&] { Engine.SubmitFrame(Engine.FFrame.Block(), Engine.FFrame.Size()); });
        Engine.FCard.Stream = Stream;
        Engine.FCard.Control = Control;
        // What a submit to the card that signals at once spends on its completion event alone:
        // each of these four calls is a request to the Wine server.
        const double EventCalls = Time(Repetitions, [] {
            HANDLE Event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            SetEvent(Event);
            WaitForSingleObject(Event, 10000);
            CloseHandle(Event);
        });

        const double Show = Time(
            Repetitions / 3 + 1, [&] { Engine.ShowOSD(true); }, [&] { Engine.ShowOSD(false); });
        const double Hide = Time(
            Repetitions / 3 + 1, [&] { Engine.ShowOSD(false); }, [&] { Engine.ShowOSD(true); });

        auto Row = [&](const char* What, double Seconds) {
            std::printf("  %-40s %9.1f us %7.1f copies\n", What, Seconds * 1e6, Seconds / Copy);
        };
        Row("copy of 308232 bytes (baseline)", Copy);
        Row("tick, a card that signals at once", TickFake);
        Row("tick, VirtualCard", Tick);
        Row("  CaptureFrame", Capture);
        Row("    painting the control into a bitmap", Paint);
        Row("      of which WM_PAINT alone", PaintOnly);
        Row("    the rest (BMP, palette, pixels, copy)", Rest);
        Row("  SubmitFrame to VirtualCard", SubmitCard);
        Row("  SubmitFrame to a card that signals at once", SubmitFake);
        Row("  SubmitFrame without a card", SubmitNone);
        Row("    event create, set, wait, close alone", EventCalls);
        Row("show: ShowOSD(true), 3 submits", Show);
        Row("hide: ShowOSD(false), 1 submit", Hide);
        std::printf("goal: a tick (the card signalling at once) within 50 copies: %s\n",
                    TickFake <= 50 * Copy ? "met" : "not met");
    } catch (const std::exception& E) {
        std::fprintf(stderr, "bench_engine: %s\n", E.what());
        return 1;
    }
    return 0;
}
