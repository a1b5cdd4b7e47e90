// The headless player: one loaded movie, its timelines, scripts and pictures, driven frame by
// frame by its host. Nothing here needs a window or real time: the clock and the fonts are
// injected, and what scripts trace comes out through a sink.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Clock.h"
#include "Heap.h"
#include "Interpreter.h"
#include "Loader.h"
#include "Records.h"

namespace swf::text {
class FontSource;
}
namespace swf::render {
class Canvas;
struct Transform2D;
}

namespace swf::player {

class Runtime;

enum class MessageKind : uint8_t {
    Trace,    // a line a script traced
    Warning,  // a script stopped, a cap reached, something the player could not show
    Log,      // a line Flash Player writes to its log beside the traces (an uncaught exception)
};
using TraceSink = std::function<void(MessageKind, const std::string&)>;

// The stage quality: how much anti-aliasing and bitmap smoothing a picture gets.
enum class StageQuality : uint8_t { Low, Medium, High, Best };
// "low", "medium", "high", "best" in any case; nothing for other text.
std::optional<StageQuality> ParseStageQuality(std::string_view Name);
const char* StageQualityName(StageQuality Q);  // "LOW", "MEDIUM", "HIGH", "BEST", as _quality reads

// A clip's timeline as a host sees it.
struct ClipState {
    int Frame = 0;        // 0-based
    int TotalFrames = 0;
    bool Playing = false;
    std::string Label;    // the current frame's first label; empty when it has none
};

struct PlayerOptions {
    text::FontSource* Fonts = nullptr;          // device fonts; without them device text is not drawn
    std::shared_ptr<const avm1::Clock> Clock;   // Date and getTimer; the system clock when null
    std::function<double()> Random;             // Math.random and random(), in [0, 1); seeded from the system when empty
    avm1::ScriptLimits Scripts;                 // the movie's ScriptLimits tag may change MaxCallDepth
    avm1::Limits Heap;
    size_t MaxDisplayObjects = 100000;          // in the whole display tree
    TraceSink Sink;                             // none: messages are dropped
    StageQuality Quality = StageQuality::High;  // recorded; the renderer draws every quality alike so far
    int ViewportWidth = 0, ViewportHeight = 0;  // the window in pixels (Stage.width in noScale); 0: the movie's size
    // The files a movie loads by URL (loadVariables, loadMovie); none: nothing is loaded.
    ResourceLoader Loader;
    // The movie's own address, as _url reads it and the movies it loads are resolved against
    // ("file:///C:/movies/a.swf"); empty when unknown.
    std::string Url;
    // fscommand(Command, Args): GetURL to "FSCommand:Command" with Args as the target.
    std::function<void(const std::string& Command, const std::string& Args)> FSCommand;
};

class Player {
public:
    // Loads an FWS or CWS movie; throws swf::SwfError saying why when it cannot.
    explicit Player(std::span<const uint8_t> Swf, PlayerOptions Options = {});
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // One frame: the timelines advance, then the scripts of the frames entered run, then the
    // enterFrame events and the intervals that are due. The first call enters frame 1.
    void Advance();

    // Paints the current frame into Target (any size), show all: scaled to fit, centred, on the
    // background colour.
    void Render(render::Canvas& Target);
    // The same into premultiplied BGRA bytes, rows top-down, Stride bytes apart.
    void Render(uint8_t* Bgra, int Width, int Height, int Stride);
    // Paints with the host's own mapping of stage twips to target pixels, on its background.
    void Render(render::Canvas& Target, const render::Transform2D& Stage, Rgb Background);
    // The mapping Render uses for a target of Width x Height: show all, centred.
    render::Transform2D StageTransform(int Width, int Height) const;

    // Mouse input at a point of the stage, in pixels of the root's coordinates. The clip events
    // mouseMove, mouseDown and mouseUp and the clips' onMouseMove, onMouseDown and onMouseUp
    // functions run at once, wherever the point is; _xmouse and _ymouse follow the last point.
    void MouseMove(double X, double Y);
    void MouseDown(double X, double Y);
    void MouseUp(double X, double Y);

    // Variables by path as Flash takes them: "osdstr", "_root.a.b", "/a/b:c", "a:b".
    void SetVariable(std::string_view Path, std::string_view Text);
    // The value as text (numbers as ActionScript prints them: "1024"); nothing when undefined.
    std::optional<std::string> GetVariable(std::string_view Path);

    void Play();
    void Stop();
    bool Playing() const;
    // The root timeline, 0-based frames; GotoFrame clamps and keeps the playing state.
    void GotoFrame(int Frame);
    int CurrentFrame() const;
    int TotalFrames() const;

    // Clips by target path, as a host names them: "/", "_root" or "_level0" for the root; "/a/b",
    // "_root.a.b", "_level0.a.b" or "a.b" for a clip in it. Nothing, or false, when no clip lives there.
    std::optional<ClipState> ClipAt(std::string_view Target);
    bool PlayClip(std::string_view Target);
    bool StopClip(std::string_view Target);
    // To a frame (0-based) or a label of the clip's own timeline; the clip keeps playing or stopped,
    // and the scripts of the frame entered run at once. False, with nothing changed, when the clip
    // has no such frame.
    bool GotoClipFrame(std::string_view Target, int Frame);
    bool GotoClipLabel(std::string_view Target, std::string_view Label);

    int Version() const;
    double FrameRate() const;   // frames per second
    Rect Stage() const;         // twips
    int StageWidth() const;     // pixels
    int StageHeight() const;
    Rgb Background() const;
    StageQuality Quality() const;

    void SetTraceSink(TraceSink Sink);
    // Notes from loading (unknown tags, characters that could not be decoded).
    std::vector<std::string> LoadWarnings() const;

    // For tests and tools: the machinery.
    Runtime& Internals() { return *FRuntime; }

private:
    void RunEnteredScripts();  // of the frames a host's goto entered

    std::unique_ptr<Runtime> FRuntime;
};

}  // namespace swf::player
