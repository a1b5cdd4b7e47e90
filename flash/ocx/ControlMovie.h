// The movie a control plays: the engine's player over the bytes it was loaded from, and the
// control's view of it (scale mode, alignment, background), as the window paints it and as
// mouse points map back to the stage. Portable: no Windows headers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Geometry.h"
#include "Player.h"

namespace swf::text {
class FontSource;
}
namespace swf::render {
class Canvas;
}

namespace flashocx {

enum ScaleModes : int32_t { ShowAll = 0, NoBorder = 1, ExactFit = 2, NoScale = 3 };
enum AlignFlags : int32_t { AlignLeft = 1, AlignRight = 2, AlignTop = 4, AlignBottom = 8 };

struct View {
    int32_t ScaleMode = ShowAll;
    int32_t AlignMode = 0;
    int32_t Background = -1;  // 0x00RRGGBB, -1: the movie's own
};

class ControlMovie {
public:
    // Decodes the movie and enters its first frame, so that its first frame's variables can be
    // read at once. Throws swf::SwfError when the bytes are no movie.
    ControlMovie(std::vector<uint8_t> Bytes, swf::text::FontSource* Fonts,
                 std::shared_ptr<const swf::avm1::Clock> Clock = {});
    ~ControlMovie();

    swf::player::Player& Player() { return *FPlayer; }
    const swf::player::Player& Player() const { return *FPlayer; }
    const std::vector<uint8_t>& Bytes() const { return FBytes; }

    // One frame. Without Loop the root stops on its last frame instead of going round.
    void Tick(bool Loop);
    uint64_t Ticks() const { return FTicks; }

    // Stage twips to the pixels of a Width x Height target, for the view.
    swf::render::Transform2D StageToTarget(const View& V, int Width, int Height) const;
    // A target pixel back to the stage, in pixels of the root's coordinates.
    swf::render::Point TargetToStage(const View& V, int Width, int Height, double X, double Y) const;

    // Paints the current frame: Width x Height opaque BGRA pixels (alpha 255), rows top-down.
    void Render(const View& V, int Width, int Height, std::vector<uint8_t>& Bgra);

private:
    std::vector<uint8_t> FBytes;
    std::unique_ptr<swf::player::Player> FPlayer;
    std::unique_ptr<swf::render::Canvas> FCanvas;  // the last frame's, reused
    uint64_t FTicks = 0;
};

}  // namespace flashocx
