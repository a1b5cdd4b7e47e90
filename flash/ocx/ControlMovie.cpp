/*
 * Plays a movie held in FBytes through a swf Player, which is advanced once at construction. Tick
 * steps it forward. StageToTarget maps stage units (twentieths of a pixel, as NoScale's 1/20
 * shows) to target pixels by scale and align mode, and TargetToStage inverts that map. Render
 * draws into a canvas reused while the size stays the same, then lays the result over the
 * background as opaque BGRA.
 */
#include "ControlMovie.h"

#include <algorithm>
#include <cstring>

#include "Canvas.h"

namespace flashocx {

ControlMovie::ControlMovie(std::vector<uint8_t> Bytes, swf::text::FontSource* Fonts,
                           std::shared_ptr<const swf::avm1::Clock> Clock)
    : FBytes(std::move(Bytes))
{
    swf::player::PlayerOptions O;
    O.Fonts = Fonts;
    O.Clock = std::move(Clock);
    FPlayer = std::make_unique<swf::player::Player>(FBytes, std::move(O));
    FPlayer->Advance();
}

ControlMovie::~ControlMovie() = default;

void ControlMovie::Tick(bool Loop)
{
    swf::player::Player& P = *FPlayer;
    // Without Loop, a playing movie on its last frame is stopped before Advance. For example, with
    // TotalFrames 10 and CurrentFrame 9, 9 + 1 >= 10 stops it.
    if (!Loop && P.Playing() && P.CurrentFrame() + 1 >= P.TotalFrames())
        P.Stop();
    P.Advance();
    ++FTicks;
}

swf::render::Transform2D ControlMovie::StageToTarget(const View& V, int Width, int Height) const
{
    const swf::Rect S = FPlayer->Stage();
    // Taking max with 1 keeps the divisions below defined for a stage of zero width or height.
    const double SW = std::max(1, S.XMax - S.XMin), SH = std::max(1, S.YMax - S.YMin);
    double Sx = 1, Sy = 1;
    switch (V.ScaleMode) {
    case NoBorder: Sx = Sy = std::max(Width / SW, Height / SH); break;
    case ExactFit: Sx = Width / SW; Sy = Height / SH; break;
    case NoScale: Sx = Sy = 1 / 20.0; break;
    // Any other mode fits the whole stage, and the smaller factor wins. For example, a stage of
    // 11000 x 8000 units in a 1100 x 600 target gives min(0.1, 0.075) = 0.075.
    default: Sx = Sy = std::min(Width / SW, Height / SH); break;
    }
    // Only Low gives 0, and only High gives all of Room. Both or neither centres the content. Room
    // is negative when NoBorder overflows, which shifts the content so that it is cut on both
    // sides.
    auto Offset = [](int32_t Align, int32_t Low, int32_t High, double Room) {
        if ((Align & Low) && !(Align & High))
            return 0.0;
        if ((Align & High) && !(Align & Low))
            return Room;
        return Room / 2;
    };
    swf::render::Transform2D M = swf::render::Transform2D::Scale(Sx, Sy);
    // Subtracting XMin * Sx puts the stage's left edge at the offset. In the 0.075 example, Room
    // is 1100 - 825 = 275, so a centred Tx is 137.5.
    M.Tx = Offset(V.AlignMode, AlignLeft, AlignRight, Width - SW * Sx) - S.XMin * Sx;
    M.Ty = Offset(V.AlignMode, AlignTop, AlignBottom, Height - SH * Sy) - S.YMin * Sy;
    return M;
}

swf::render::Point ControlMovie::TargetToStage(const View& V, int Width, int Height, double X, double Y) const
{
    auto Inverse = StageToTarget(V, Width, Height).Inverse();
    // A transform without an inverse, such as one with a scale of 0, maps every point to 0, 0.
    if (!Inverse)
        return {0, 0};
    const swf::render::Point P = Inverse->Apply({X, Y});
    return {P.X / 20, P.Y / 20};
}

void ControlMovie::Render(const View& V, int Width, int Height, std::vector<uint8_t>& Bgra)
{
    if (Width <= 0 || Height <= 0) {
        Bgra.clear();
        return;
    }
    Bgra.resize(size_t(Width) * size_t(Height) * 4);  // every byte is written below
    swf::Rgb Back = FPlayer->Background();
    // A negative Background keeps the movie's own colour, and any other value is read as 0xRRGGBB.
    if (V.Background >= 0)
        Back = swf::Rgb{uint8_t(V.Background >> 16), uint8_t(V.Background >> 8), uint8_t(V.Background)};
    // The canvas is kept for the next frame of the same size.
    if (!FCanvas || FCanvas->Width() != Width || FCanvas->Height() != Height)
        FCanvas = std::make_unique<swf::render::Canvas>(Width, Height);
    swf::render::Canvas& C = *FCanvas;
    FPlayer->Render(C, StageToTarget(V, Width, Height), Back);
    // The canvas starts opaque; whatever is not, goes over the background.
    const uint8_t* From = C.Data();
    uint8_t* To = Bgra.data();
    for (size_t I = 0, N = size_t(Width) * size_t(Height); I < N; ++I, From += 4, To += 4) {
        const unsigned A = From[3], Rest = 255 - A;
        if (Rest == 0) {
            std::memcpy(To, From, 4);
            continue;
        }
        // The canvas colour is added unscaled, so it is taken as already multiplied by its alpha.
        // With A = 128 and Back.R = 200, (200 × 127 + 127) / 255 = 100 is added to the red
        // channel.
        To[0] = uint8_t(From[0] + (Back.B * Rest + 127) / 255);
        To[1] = uint8_t(From[1] + (Back.G * Rest + 127) / 255);
        To[2] = uint8_t(From[2] + (Back.R * Rest + 127) / 255);
        To[3] = 255;
    }
}

}  // namespace flashocx
