// libFuzzer target: arbitrary bytes through the whole player. Load, then 6 frames: after the
// first, a host SetVariable and GetVariable as the library does and a render at the movie's own
// size capped to 48 x 48; after the second, a mouse move, press and release on the stage and a
// render at 32 x 8; after the last, a render at 32 x 8 again.
//
// Input: a whole file when it starts with 'F', 'C' or 'Z' (so real movies seed as they are); else
// the bytes after the first are a tag stream behind an FWS header (SWF version 8, or 6 with bit 0
// of the first byte set) whose stage is 400 x 100 pixels and frame count 3.
//
// Only swf::SwfError may leave the constructor; nothing may leave Advance, Render, the mouse or the
// variable calls. Runs are reproducible: a clock that moves one frame's time per frame from a fixed
// date, a fixed sequence for Math.random, a script deadline read from a clock that counts readings
// (so that it stops scripts after the same work on every run), and fonts read once from fixed files
// (Liberation Sans for every family, WenQuanYi Micro Hei as the fallback). The caps are the
// defaults scaled down (the per-frame actions and work, the heap's objects, string and array
// lengths and properties, the memory budget, the display objects) so that an input runs in about a millisecond; the
// caps' own code paths run the same way.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Clock.h"
#include "FontSource.h"
#include "Player.h"

using namespace swf;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int Frames = 6;

std::optional<text::FontData> ReadFont(const char* Path, int Index = 0)
{
    std::ifstream In(Path, std::ios::binary | std::ios::ate);
    if (!In)
        return std::nullopt;
    auto Data = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(In.tellg()));
    In.seekg(0);
    if (!In.read(reinterpret_cast<char*>(Data->data()), static_cast<std::streamsize>(Data->size())))
        return std::nullopt;
    return text::FontData{Path, std::move(Data), Index};
}

// Fixed files, read once for the whole run.
class FixedFonts : public text::FontSource {
public:
    FixedFonts()
        : FRegular(ReadFont("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")),
          FBold(ReadFont("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf")),
          FItalic(ReadFont("/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf")),
          FCjk(ReadFont("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"))
    {
        if (!FRegular || !FCjk)
            std::fprintf(stderr, "fuzz_player: fonts-liberation2 or fonts-wqy-microhei missing; device text is not drawn\n");
    }
    std::optional<text::FontData> Find(const std::string& Family, bool Bold, bool Italic) override
    {
        if (Family.empty())
            return std::nullopt;  // a family no font answers to
        if (Bold && FBold)
            return FBold;
        if (Italic && FItalic)
            return FItalic;
        return FRegular;
    }
    std::optional<text::FontData> Fallback(char32_t, bool, bool) override { return FCjk; }

private:
    std::optional<text::FontData> FRegular, FBold, FItalic, FCjk;
};

FixedFonts& Fonts()
{
    static FixedFonts F;
    return F;
}

// An FWS file: 400 x 100 px stage, 12 fps, 3 frames, then the tag stream.
Bytes Framed(std::span<const uint8_t> TagStream, uint8_t Version)
{
    // RECT with 15-bit fields: 0, 8000, 0, 2000 twips.
    Bytes Body = {0x78, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x0C, 0x03, 0x00};
    Body.insert(Body.end(), TagStream.begin(), TagStream.end());
    const uint32_t Length = static_cast<uint32_t>(8 + Body.size());
    Bytes File = {'F', 'W', 'S', Version, uint8_t(Length), uint8_t(Length >> 8), uint8_t(Length >> 16),
                  uint8_t(Length >> 24)};
    File.insert(File.end(), Body.begin(), Body.end());
    return File;
}

// The deadline's clock, read every so many units of work: a millisecond more at each reading on
// even frames, standing still on odd ones, so that the deadline stops scripts on the one and the
// work budget on the other, the same way on every run.
struct WorkClock {
    double Ms = 0;
    bool Moving = true;
};

void Play(std::span<const uint8_t> File)
{
    auto Clock = std::make_shared<avm1::ManualClock>(1796976309000.0, 0);  // 2026-12-11 08:05:09
    auto Ticks = std::make_shared<WorkClock>();
    auto Draws = std::make_shared<uint64_t>(0);
    player::PlayerOptions O;
    O.Fonts = &Fonts();
    O.Clock = Clock;
    O.Random = [Draws] { return double((++*Draws * 0x9E3779B97F4A7C15ull) >> 11) * 0x1.0p-53; };
    O.Scripts.ActionsPerFrame = 250;
    O.Scripts.WorkPerFrame = 1u << 17;
    O.Scripts.FrameDeadlineMs = 4;
    O.Scripts.Now = [Ticks] { return Ticks->Moving ? Ticks->Ms += 1 : Ticks->Ms; };
    O.Heap.MaxObjects = 1u << 12;
    O.Heap.MaxStringLength = 1u << 16;
    O.Heap.MaxArrayLength = 1u << 12;
    O.Heap.MaxProperties = 1u << 14;
    O.Heap.MaxMemory = size_t(8) << 20;
    O.MaxDisplayObjects = 500;
    size_t Messages = 0;
    O.Sink = [&Messages](player::MessageKind, const std::string& Line) {
        ++Messages;
        if (Line.size() > (size_t(1) << 25))
            __builtin_trap();  // a message larger than any string a script may build
    };
    std::optional<player::Player> P;
    try {
        P.emplace(File, std::move(O));
    } catch (const SwfError&) {
        return;
    }
    (void)P->LoadWarnings();
    const int W = std::clamp(P->StageWidth(), 1, 48), H = std::clamp(P->StageHeight(), 1, 48);
    render::Canvas Small(32, 8), Own(W, H);
    const double Step = P->FrameRate() > 0 ? std::min(1000.0 / P->FrameRate(), 60000.0) : 1000.0;
    for (int F = 0; F < Frames; ++F) {
        Ticks->Moving = F % 2 == 0;
        P->Advance();
        Clock->Advance(Step);
        if (F == 0) {
            P->SetVariable("osdstr", "ovix工作室 subtitle");
            (void)P->GetVariable("w");
            (void)P->GetVariable("_root.h");
            P->Render(Own);
        }
        if (F == 1) {
            P->MouseMove(10, 10);
            P->MouseDown(10, 10);
            P->MouseUp(12, 10);
            P->Render(Small);
        }
        if (F == Frames - 1)
            P->Render(Small);
    }
    (void)P->CurrentFrame();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0)
        return 0;
    const std::span<const uint8_t> In(Data, Size);
    if (Data[0] == 'F' || Data[0] == 'C' || Data[0] == 'Z')
        Play(In);
    else
        Play(Framed(In.subspan(1), Data[0] & 1 ? 6 : 8));
    return 0;
}
