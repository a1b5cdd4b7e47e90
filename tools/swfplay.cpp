// swfplay: plays a movie headless for a number of frames; prints what it traced and the variables
// asked for, and writes the frames as PNG files when told.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ByteIO.h"
#include "Canvas.h"
#include "Clock.h"
#include "FileBytes.h"
#include "FontSource.h"
#include "Player.h"
#include "Png.h"

namespace {

const char Usage[] =
    "usage: swfplay MOVIE.swf [--frames N] [--size WxH] [--png DIR [--png-frames N,N...]] [--set PATH=TEXT]...\n"
    "               [--get PATH]... [--clock YYYY-MM-DDTHH:MM:SS] [--quality low|medium|high|best]\n"
    "               [--script-deadline MS]\n"
    "  Plays N frames (default 1) as fast as it can and prints the lines the movie traced (and\n"
    "  uncaught exceptions, as Flash Player logs them), then PATH=VALUE for each --get. --set\n"
    "  applies after the first frame. --png writes frame-NNNN.png at the given size (default: the\n"
    "  stage size), every frame or only those --png-frames names.\n"
    "  --clock fixes the local time Date and getTimer start from; the clock then moves one frame's\n"
    "  time per frame. --quality sets the stage quality (default high). --script-deadline stops a\n"
    "  frame's scripts after MS milliseconds (default 200, as the control does; 0: no deadline).\n"
    "  The movie loads files (loadVariables, loadMovie) from its own folder, none from the network.\n"
    "  fscommand(\"quit\") ends the run after the frame it comes in.\n";

int Fail(const std::string& What)
{
    std::fprintf(stderr, "swfplay: %s\n", What.c_str());
    return 1;
}

int BadUsage(const std::string& What)
{
    std::fprintf(stderr, "swfplay: %s\n%s", What.c_str(), Usage);
    return 2;
}


// Days from 1970-01-01 of a proleptic Gregorian date.
double DaysFromCivil(int Y, int M, int D)
{
    Y -= M <= 2;
    const int Era = (Y >= 0 ? Y : Y - 399) / 400;
    const int Yoe = Y - Era * 400;
    const int Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
    const int Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
    return double(Era) * 146097 + Doe - 719468;
}

// YYYY-MM-DDTHH:MM:SS as milliseconds, read as UTC (the clock's zone is UTC).
std::optional<double> ParseClock(const std::string& S)
{
    int Y, Mo, D, H, Mi, Se;
    char T;
    int Used = 0;
    if (std::sscanf(S.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &Y, &Mo, &D, &T, &H, &Mi, &Se, &Used) != 7 ||
        Used != int(S.size()) || (T != 'T' && T != ' '))
        return std::nullopt;
    if (Mo < 1 || Mo > 12 || D < 1 || D > 31 || H > 23 || Mi > 59 || Se > 59 || H < 0 || Mi < 0 || Se < 0)
        return std::nullopt;
    return ((DaysFromCivil(Y, Mo, D) * 24 + H) * 60 + Mi) * 60000.0 + Se * 1000.0;
}

bool ParseNumber(const std::string& S, long Min, long Max, long& Out)
{
    char* End = nullptr;
    errno = 0;
    long V = std::strtol(S.c_str(), &End, 10);
    if (S.empty() || *End || errno || V < Min || V > Max)
        return false;
    Out = V;
    return true;
}

// "3,10,25": frame numbers from 1.
bool ParseFrameList(const std::string& S, std::set<long>& Out)
{
    size_t Start = 0;
    while (Start <= S.size()) {
        const size_t Comma = std::min(S.find(',', Start), S.size());
        long N = 0;
        if (!ParseNumber(S.substr(Start, Comma - Start), 1, 100000000, N))
            return false;
        Out.insert(N);
        Start = Comma + 1;
    }
    return !Out.empty();
}

// Premultiplied BGRA to straight RGB over the canvas' own (opaque) result.
TPicture ToPicture(const swf::render::Canvas& C)
{
    TPicture P;
    P.Width = C.Width();
    P.Height = C.Height();
    P.Channels = 3;
    P.Pixels.resize(size_t(P.Width) * P.Height * 3);
    for (int Y = 0; Y < P.Height; ++Y)
        for (int X = 0; X < P.Width; ++X) {
            const uint8_t* S = C.Data() + size_t(Y) * C.Stride() + size_t(X) * 4;
            uint8_t* D = P.At(X, Y);
            const unsigned A = S[3];
            auto Un = [A](uint8_t V) { return A == 0 ? uint8_t(0) : uint8_t(std::min(255u, (V * 255u + A / 2) / A)); };
            D[0] = Un(S[2]);
            D[1] = Un(S[1]);
            D[2] = Un(S[0]);
        }
    return P;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* MovieName = nullptr;
    long Frames = 1, Width = 0, Height = 0;
    std::string PngDir;
    std::vector<std::pair<std::string, std::string>> Sets;
    std::vector<std::string> Gets;
    std::optional<double> ClockMs;
    std::set<long> PngFrames;
    long DeadlineMs = long(swf::avm1::ScriptLimits{}.FrameDeadlineMs);
    swf::player::StageQuality Quality = swf::player::StageQuality::High;

    for (int I = 1; I < argc; ++I) {
        const std::string A = argv[I];
        auto Next = [&](const char* What) -> const char* { return I + 1 < argc ? argv[++I] : nullptr; };
        if (A == "-h" || A == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (A == "--frames") {
            const char* V = Next("N");
            if (!V || !ParseNumber(V, 0, 100000000, Frames))
                return BadUsage("--frames needs a number of frames");
        } else if (A == "--size") {
            const char* V = Next("WxH");
            int W = 0, H = 0, Used = 0;
            if (!V || std::sscanf(V, "%dx%d%n", &W, &H, &Used) != 2 || Used != int(std::strlen(V)) || W < 1 ||
                H < 1 || W > 16384 || H > 16384)
                return BadUsage("--size needs WIDTHxHEIGHT, each 1 to 16384");
            Width = W;
            Height = H;
        } else if (A == "--png") {
            const char* V = Next("DIR");
            if (!V)
                return BadUsage("--png needs a folder");
            PngDir = V;
        } else if (A == "--png-frames") {
            const char* V = Next("N,N...");
            if (!V || !ParseFrameList(V, PngFrames))
                return BadUsage("--png-frames needs frame numbers from 1, separated by commas");
        } else if (A == "--quality") {
            const char* V = Next("QUALITY");
            std::optional<swf::player::StageQuality> Q = V ? swf::player::ParseStageQuality(V) : std::nullopt;
            if (!Q)
                return BadUsage("--quality needs low, medium, high or best");
            Quality = *Q;
        } else if (A == "--script-deadline") {
            const char* V = Next("MS");
            if (!V || !ParseNumber(V, 0, 3600000, DeadlineMs))
                return BadUsage("--script-deadline needs milliseconds, 0 to 3600000");
        } else if (A == "--set") {
            const char* V = Next("PATH=TEXT");
            const char* Eq = V ? std::strchr(V, '=') : nullptr;
            if (!Eq || Eq == V)
                return BadUsage("--set needs PATH=TEXT");
            Sets.emplace_back(std::string(V, Eq), std::string(Eq + 1));
        } else if (A == "--get") {
            const char* V = Next("PATH");
            if (!V || !*V)
                return BadUsage("--get needs a variable path");
            Gets.emplace_back(V);
        } else if (A == "--clock") {
            const char* V = Next("TIME");
            if (!V || !(ClockMs = ParseClock(V)))
                return BadUsage("--clock needs a local time as YYYY-MM-DDTHH:MM:SS");
        } else if (!A.empty() && A[0] == '-') {
            return BadUsage("unknown option " + A);
        } else if (MovieName) {
            return BadUsage("one movie at a time");
        } else {
            MovieName = argv[I];
        }
    }
    if (!MovieName)
        return BadUsage("no movie given");
    if (!PngFrames.empty() && PngDir.empty())
        return BadUsage("--png-frames needs --png DIR");

    std::vector<uint8_t> Bytes;
    std::string ReadError;
    if (!ReadFileBytes(MovieName, Bytes, ReadError))
        return Fail(std::string(MovieName) + ": " + ReadError);

    try {
        std::shared_ptr<swf::avm1::ManualClock> Manual;
        swf::player::PlayerOptions Options;
        Options.Quality = Quality;
        Options.ViewportWidth = int(Width);
        Options.ViewportHeight = int(Height);
        Options.Scripts.FrameDeadlineMs = double(DeadlineMs);
        if (ClockMs) {
            Manual = std::make_shared<swf::avm1::ManualClock>(*ClockMs, 0);
            Options.Clock = Manual;
        }
        std::unique_ptr<swf::text::FontSource> Fonts = swf::text::MakeSystemFontSource();
        Options.Fonts = Fonts.get();
        Options.Loader = swf::player::FolderLoader(std::filesystem::path(MovieName).parent_path());
        bool Quit = false;
        Options.FSCommand = [&Quit](const std::string& Command, const std::string&) {
            std::string Lower = Command;
            for (char& C : Lower)
                C = char(std::tolower(static_cast<unsigned char>(C)));
            Quit = Quit || Lower == "quit";
        };
        Options.Sink = [](swf::player::MessageKind K, const std::string& Line) {
            if (K != swf::player::MessageKind::Warning)  // traces, and the log's other lines
                std::printf("%s\n", Line.c_str());
            else
                std::fprintf(stderr, "swfplay: warning: %s\n", Line.c_str());
        };

        swf::player::Player P(Bytes, std::move(Options));
        for (const std::string& W : P.LoadWarnings())
            std::fprintf(stderr, "swfplay: warning: %s: %s\n", MovieName, W.c_str());
        if (!Width) {
            Width = std::max(P.StageWidth(), 1);
            Height = std::max(P.StageHeight(), 1);
        }
        if (!PngDir.empty()) {
            std::error_code E;
            std::filesystem::create_directories(PngDir, E);
            if (E)
                return Fail(PngDir + ": " + E.message());
        }
        const double FrameMs = P.FrameRate() > 0 ? 1000.0 / P.FrameRate() : 1000.0 / 12;
        std::unique_ptr<swf::render::Canvas> Canvas;
        if (!PngDir.empty())
            Canvas = std::make_unique<swf::render::Canvas>(int(Width), int(Height));
        for (long F = 0; F < Frames && !Quit; ++F) {
            if (F > 0 && Manual)
                Manual->Advance(FrameMs);
            P.Advance();
            if (F == 0)
                for (const auto& [Path, Text] : Sets)
                    P.SetVariable(Path, Text);
            if (Canvas && (PngFrames.empty() || PngFrames.count(F + 1))) {
                P.Render(*Canvas);
                char Name[32];
                std::snprintf(Name, sizeof Name, "frame-%04ld.png", F + 1);
                WritePng((std::filesystem::path(PngDir) / Name).string(), ToPicture(*Canvas));
            }
        }
        std::fflush(stdout);
        for (const std::string& G : Gets) {
            std::optional<std::string> V = P.GetVariable(G);
            std::printf("%s=%s\n", G.c_str(), V ? V->c_str() : "undefined");
        }
        return 0;
    } catch (const swf::SwfError& E) {
        return Fail(std::string(MovieName) + ": " + E.what());
    } catch (const std::bad_alloc&) {
        return Fail(std::string(MovieName) + ": out of memory");
    } catch (const std::exception& E) {
        return Fail(std::string(MovieName) + ": " + E.what());
    }
}
