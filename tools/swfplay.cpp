// swfplay: plays a movie headless for a number of frames; prints what it traced and the variables
// asked for, and writes the frames as PNG files when told.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "ByteIO.h"
#include "Canvas.h"
#include "Clock.h"
#include "FileBytes.h"
#include "FontSource.h"
#include "Player.h"
#include "Png.h"

namespace {

// Printed on stdout for --help with exit status 0, and after each usage error on stderr by
// BadUsage with exit status 2.
const char Usage[] =
    "usage: swfplay MOVIE.swf [--frames N] [--size WxH] [--png DIR [--png-frames N,N...]] [--set PATH=TEXT]...\n"
    "               [--get PATH]... [--clock YYYY-MM-DDTHH:MM:SS] [--quality low|medium|high|best]\n"
    "               [--script-deadline MS] [--url URL] [--font FILE]... [--device-font NAME=FAMILY]...\n"
    "               [--only-added-fonts]\n"
    "  Plays N frames (default 1) as fast as it can and prints the lines the movie traced (and\n"
    "  uncaught exceptions, as Flash Player logs them), then PATH=VALUE for each --get. --set\n"
    "  applies after the first frame. --png writes frame-NNNN.png at the given size (default: the\n"
    "  stage size), every frame or only those --png-frames names.\n"
    "  --clock fixes the local time Date and getTimer start from; the clock then moves one frame's\n"
    "  time per frame. --quality sets the stage quality (default high). --script-deadline stops a\n"
    "  frame's scripts after MS milliseconds (default 200, as the control does; 0: no deadline).\n"
    "  --font adds a font file to the system's device fonts; --device-font has the family FAMILY\n"
    "  answer for the device font NAME (such as _sans). --only-added-fonts leaves only the added\n"
    "  families: text in another shows in the _serif family.\n"
    "  The movie loads files (loadVariables, loadMovie) from its own folder, none from the network.\n"
    "  --url gives the movie's own address, as _url reads it (default: file:// and its path).\n"
    "  fscommand(\"quit\") ends the run after the frame it comes in.\n";

// The system's device fonts, with font files of the caller's before them and names standing for
// other families.
class AddedFonts : public swf::text::FontSource {
public:
    // Takes ownership of the system source: Find falls back to it for families that no added file
    // or name covers, and Fallback always asks it, even with OnlyAdded.
    explicit AddedFonts(std::unique_ptr<swf::text::FontSource> System) : FSystem(std::move(System)) {}

    // False when FreeType cannot read the file.
    bool AddFile(const std::string& Path)
    {
        std::vector<uint8_t> Read;
        std::string Error;
        if (!ReadFileBytes(Path, Read, Error))
            return false;
        // The bytes go into a shared buffer because FreeType reads a memory face in place. The
        // FontData keeps that buffer alive after this probe's face and library are freed.
        auto Bytes = std::make_shared<const std::vector<uint8_t>>(std::move(Read));
        FT_Library Lib = nullptr;
        // An empty file is refused before FreeType sees it. The library is made only for this
        // probe and is freed below on every path that reaches it.
        if (Bytes->empty() || FT_Init_FreeType(&Lib) != 0)
            return false;
        FT_Face Face = nullptr;
        // Only face 0 of the file is read, and a face without a family name is refused. Bold and
        // italic come from the face's style flags, and the family is stored lowercased so Find
        // matches it whatever its case.
        bool Ok = FT_New_Memory_Face(Lib, Bytes->data(), FT_Long(Bytes->size()), 0, &Face) == 0 && Face->family_name;
        if (Ok)
            FFiles.push_back({Lower(Face->family_name), (Face->style_flags & FT_STYLE_FLAG_BOLD) != 0,
                              (Face->style_flags & FT_STYLE_FLAG_ITALIC) != 0, swf::text::FontData{Path, Bytes, 0}});
        if (Face)
            FT_Done_Face(Face);
        FT_Done_FreeType(Lib);
        return Ok;
    }
    // A later --device-font with the same NAME replaces the earlier one. Names are matched with
    // their exact case, unlike families.
    void AddName(const std::string& Name, const std::string& Family) { FNames[Name] = Family; }
    // Only the added files are the machine's families (the system still has the characters they lack).
    void OnlyAdded() { FOnlyAdded = true; }

    std::optional<swf::text::FontData> Find(const std::string& Family, bool Bold, bool Italic) override
    {
        // A name maps only one step here: the FAMILY it gives is not looked up again as a name
        // before the files are searched.
        auto Named = FNames.find(Family);
        const std::string& Wanted = Named == FNames.end() ? Family : Named->second;
        const File* Best = nullptr;
        // Each file of the wanted family scores how many of bold and italic match, and the first
        // file with the highest score wins. Example: asking for bold upright among Regular (1),
        // Bold (2) and Bold Italic (1) gives Bold; asking for italic with only Regular present
        // still gives Regular.
        for (const File& F : FFiles)
            if (F.Family == Lower(Wanted) && (!Best || (F.Bold == Bold) + (F.Italic == Italic) > (Best->Bold == Bold) + (Best->Italic == Italic)))
                Best = &F;
        if (Best)
            return Best->Data;
        if (FOnlyAdded) {
            // A family the machine lacks shows in its serif font, as Flash shows it.
            auto Serif = FNames.find("_serif");
            // The retry goes through the _serif mapping only when that names another family, so
            // asking for the serif family itself does not retry it. When nothing matches, the
            // first added file stands in, and with no added files the answer is empty.
            if (Serif != FNames.end() && Lower(Serif->second) != Lower(Wanted))
                return Find(Serif->second, Bold, Italic);
            return FFiles.empty() ? std::nullopt : std::optional(FFiles.front().Data);
        }
        return FSystem->Find(Wanted, Bold, Italic);
    }
    std::optional<swf::text::FontData> Fallback(char32_t Ch, bool Bold, bool Italic) override
    {
        return FSystem->Fallback(Ch, Bold, Italic);
    }

private:
    struct File {
        std::string Family;
        bool Bold, Italic;
        swf::text::FontData Data;
    };
    // Lowers byte by byte through std::tolower; the cast to unsigned char keeps bytes above 127
    // from reaching it as negative values.
    static std::string Lower(std::string S)
    {
        for (char& C : S)
            C = char(std::tolower(static_cast<unsigned char>(C)));
        return S;
    }
    std::unique_ptr<swf::text::FontSource> FSystem;
    // Kept in --font order, which decides ties in Find and which file stands in last.
    std::vector<File> FFiles;
    std::map<std::string, std::string> FNames;
    bool FOnlyAdded = false;
};

// Reports a failure at run time on stderr and gives exit status 1.
int Fail(const std::string& What)
{
    std::fprintf(stderr, "swfplay: %s\n", What.c_str());
    return 1;
}

// Reports a usage error followed by the usage text on stderr and gives exit status 2.
int BadUsage(const std::string& What)
{
    std::fprintf(stderr, "swfplay: %s\n%s", What.c_str(), Usage);
    return 2;
}


// Days from 1970-01-01 of a proleptic Gregorian date.
double DaysFromCivil(int Y, int M, int D)
{
    // The year is counted from March, so that February, with its leap day, ends it. Example
    // 1970-01-01: Y=1969, Era=4, Yoe=369, Doy=306, Doe=135080, and 4*146097+135080-719468 gives 0.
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
    // %n stores how many characters were used without adding to the count of 7, so comparing it
    // with the length rejects any trailing text, such as a time zone suffix.
    int Used = 0;
    if (std::sscanf(S.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &Y, &Mo, &D, &T, &H, &Mi, &Se, &Used) != 7 ||
        Used != int(S.size()) || (T != 'T' && T != ' '))
        return std::nullopt;
    if (Mo < 1 || Mo > 12 || D < 1 || D > 31 || H > 23 || Mi > 59 || Se > 59 || H < 0 || Mi < 0 || Se < 0)
        return std::nullopt;
    // Example 1970-01-02T00:00:01: one day gives (24*60)*60000 = 86400000 ms, and the second adds
    // 1000, for 86401000.
    return ((DaysFromCivil(Y, Mo, D) * 24 + H) * 60 + Mi) * 60000.0 + Se * 1000.0;
}

bool ParseNumber(const std::string& S, long Min, long Max, long& Out)
{
    char* End = nullptr;
    errno = 0;
    // An empty text, trailing characters, an out-of-range value (errno set to ERANGE) and anything
    // outside Min..Max all fail, and Out is then left unchanged. strtol still allows leading
    // spaces and a sign, so "+5" is read as 5.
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
    // The loop runs while Start <= size, so the item after the last comma is read too. Any empty
    // item fails the whole list: "3," and ",5" are refused, "3,10,25" gives {3, 10, 25}. Repeats
    // merge in the set, and Out is not cleared, so a second --png-frames adds to the first.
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
            // Undoes premultiplication with rounding and clamps to 255. Example: A=128 and V=64
            // give (16320+64)/128 = 128. A fully transparent pixel becomes black.
            const unsigned A = S[3];
            auto Un = [A](uint8_t V) { return A == 0 ? uint8_t(0) : uint8_t(std::min(255u, (V * 255u + A / 2) / A)); };
            // The canvas stores blue, green, red, alpha; the picture wants red first.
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
    std::optional<std::string> Url;
    std::set<long> PngFrames;
    // The default deadline comes from the script limits' own default, so it matches the player
    // unless --script-deadline overrides it.
    long DeadlineMs = long(swf::avm1::ScriptLimits{}.FrameDeadlineMs);
    swf::player::StageQuality Quality = swf::player::StageQuality::High;
    std::vector<std::string> FontFiles;
    std::vector<std::pair<std::string, std::string>> DeviceFonts;
    bool OnlyAddedFonts = false;

    for (int I = 1; I < argc; ++I) {
        const std::string A = argv[I];
        auto Next = [&](const char* What) -> const char* { return I + 1 < argc ? argv[++I] : nullptr; };
        if (A == "-h" || A == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (A == "--frames") {
            const char* V = Next("N");
            // Zero frames is allowed: nothing is played or drawn, but the --get lines are still
            // printed.
            if (!V || !ParseNumber(V, 0, 100000000, Frames))
                return BadUsage("--frames needs a number of frames");
        } else if (A == "--size") {
            const char* V = Next("WxH");
            int W = 0, H = 0, Used = 0;
            // The %n check requires the whole text to be used: "640x480" passes, "640x480px"
            // fails.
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
        } else if (A == "--font") {
            const char* V = Next("FILE");
            if (!V || !*V)
                return BadUsage("--font needs a font file");
            FontFiles.emplace_back(V);
        } else if (A == "--device-font") {
            const char* V = Next("NAME=FAMILY");
            const char* Eq = V ? std::strchr(V, '=') : nullptr;
            // Both NAME and FAMILY must be non-empty, unlike --set, which lets TEXT be empty.
            if (!Eq || Eq == V || !Eq[1])
                return BadUsage("--device-font needs NAME=FAMILY");
            DeviceFonts.emplace_back(std::string(V, Eq), std::string(Eq + 1));
        } else if (A == "--only-added-fonts") {
            OnlyAddedFonts = true;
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
        } else if (A == "--url") {
            const char* V = Next("URL");
            if (!V)
                return BadUsage("--url needs an address");
            Url = V;
        } else if (A == "--clock") {
            const char* V = Next("TIME");
            // Assigns and tests at once: ClockMs is set only when the text parses.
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
    // The movie is read before the try, so a missing or unreadable file fails with status 1 before
    // any player state exists.
    if (!ReadFileBytes(MovieName, Bytes, ReadError))
        return Fail(std::string(MovieName) + ": " + ReadError);

    try {
        std::shared_ptr<swf::avm1::ManualClock> Manual;
        swf::player::PlayerOptions Options;
        Options.Quality = Quality;
        Options.ViewportWidth = int(Width);
        Options.ViewportHeight = int(Height);
        Options.Scripts.FrameDeadlineMs = double(DeadlineMs);
        // The manual clock exists only with --clock. Without it the options keep their own clock,
        // and the frame loop never advances one.
        if (ClockMs) {
            Manual = std::make_shared<swf::avm1::ManualClock>(*ClockMs, 0);
            Options.Clock = Manual;
        }
        // Fonts is declared before P, so it is destroyed after P; the options hold only its raw
        // pointer.
        auto Fonts = std::make_unique<AddedFonts>(swf::text::MakeSystemFontSource());
        for (const std::string& F : FontFiles)
            if (!Fonts->AddFile(F))
                return Fail(F + ": not a font file FreeType can read");
        for (const auto& [Name, Family] : DeviceFonts)
            Fonts->AddName(Name, Family);
        if (OnlyAddedFonts)
            Fonts->OnlyAdded();
        Options.Fonts = Fonts.get();
        Options.Loader = swf::player::FolderLoader(std::filesystem::path(MovieName).parent_path());
        if (Url) {
            Options.Url = *Url;
        } else {
            std::error_code Ec;
            const std::filesystem::path Full = std::filesystem::absolute(MovieName, Ec);
            std::string Path = Full.generic_string();
            Options.Url = "file://" + std::string(Path.starts_with("/") ? "" : "/") + Path;
        }
        bool Quit = false;
        // The command is compared case-insensitively, so "QUIT" also ends the run. Its argument is
        // ignored, and once Quit is set it stays set.
        Options.FSCommand = [&Quit](const std::string& Command, const std::string&) {
            std::string Lower = Command;
            for (char& C : Lower)
                C = char(std::tolower(static_cast<unsigned char>(C)));
            Quit = Quit || Lower == "quit";
        };
        // Warnings go to stderr with a prefix; every other kind is printed on stdout with each
        // carriage return turned into a line break.
        Options.Sink = [](swf::player::MessageKind K, const std::string& Line) {
            if (K != swf::player::MessageKind::Warning) {  // traces, and the log's other lines
                // A carriage return ends a line of the log, as in Flash Player's.
                std::string Out = Line;
                std::replace(Out.begin(), Out.end(), '\r', '\n');
                std::printf("%s\n", Out.c_str());
            } else
                std::fprintf(stderr, "swfplay: warning: %s\n", Line.c_str());
        };

        swf::player::Player P(Bytes, std::move(Options));
        for (const std::string& W : P.LoadWarnings())
            std::fprintf(stderr, "swfplay: warning: %s: %s\n", MovieName, W.c_str());
        // Without --size, pictures take the stage size, at least 1 x 1.
        if (!Width) {
            Width = std::max(P.StageWidth(), 1);
            Height = std::max(P.StageHeight(), 1);
        }
        if (!PngDir.empty()) {
            std::error_code E;
            // An existing folder is no error; the folder is made before any frame is played, so a
            // failure costs no playing time.
            std::filesystem::create_directories(PngDir, E);
            if (E)
                return Fail(PngDir + ": " + E.message());
        }
        // One frame's time on the manual clock: 24 fps gives about 41.67 ms. A movie whose rate is
        // 0 or less is timed as 12 fps, about 83.33 ms.
        const double FrameMs = P.FrameRate() > 0 ? 1000.0 / P.FrameRate() : 1000.0 / 12;
        std::unique_ptr<swf::render::Canvas> Canvas;
        if (!PngDir.empty())
            Canvas = std::make_unique<swf::render::Canvas>(int(Width), int(Height));
        // Quit is checked before each frame, so the frame in which fscommand("quit") comes is
        // still finished and drawn, and no later one is played.
        for (long F = 0; F < Frames && !Quit; ++F) {
            // The clock moves before every frame except the first, so frame N sees the --clock
            // time plus (N-1) frame times.
            if (F > 0 && Manual)
                Manual->Advance(FrameMs);
            P.Advance();
            // The --set values are applied once, after the first frame has played, in the order
            // given.
            if (F == 0)
                for (const auto& [Path, Text] : Sets)
                    P.SetVariable(Path, Text);
            // Frames are counted from 1 for --png-frames and in file names. An empty list means
            // every frame is drawn.
            if (Canvas && (PngFrames.empty() || PngFrames.count(F + 1))) {
                P.Render(*Canvas);
                char Name[32];
                // Frame 7 gives frame-0007.png; from 10000 on, the number simply grows wider.
                std::snprintf(Name, sizeof Name, "frame-%04ld.png", F + 1);
                WritePng((std::filesystem::path(PngDir) / Name).string(), ToPicture(*Canvas));
            }
        }
        std::fflush(stdout);
        for (const std::string& G : Gets) {
            // The variables are read after the last frame played, or after the frame that quit. A
            // missing variable prints as "undefined".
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
