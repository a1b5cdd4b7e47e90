// Offscreen layers: a rectangle of premultiplied pixels that a display object is drawn into on its
// own, the bitmap filters run on it, and the blend modes it is put back with.
#pragma once

#include <cstdint>
#include <vector>

#include "Canvas.h"
#include "FilterParams.h"
#include "Paint.h"
#include "Pixels.h"

namespace swf::render {

// The blend modes as PlaceObject3 numbers them (0 counts as Normal).
enum class Blend : uint8_t {
    Normal = 1, Layer, Multiply, Screen, Lighten, Darken, Difference, Add, Subtract, Invert, Alpha, Erase, Overlay,
    HardLight
};
Blend BlendFrom(uint8_t Stored);  // out of range: Normal

// Pixels of a rectangle placed at (X, Y) on a target; outside it everything is transparent.
struct Layer {
    int X = 0, Y = 0, W = 0, H = 0;
    std::vector<Argb> Px;  // W * H, rows top-down

    bool Empty() const { return W <= 0 || H <= 0; }
    Argb At(int Col, int Row) const { return Px[size_t(Row) * W + Col]; }
    bool operator==(const Layer&) const = default;
};

// The part of C that holds pixels that are not transparent (an empty layer when none is).
Layer CopyOpaquePart(const Canvas& C);

// One premultiplied source pixel blended onto a destination pixel.
Argb BlendPixel(Blend Mode, Argb Src, Argb Dst);

// L blended onto C in Mode, each pixel first scaled by the clip mask's coverage when there is one.
// What lies outside C is left out.
void Composite(Canvas& C, const Layer& L, Blend Mode, const Mask* Clip);

// Every pixel of L through a colour transform, on its straight colours.
void TransformColours(Layer& L, const ColorXform& Cx);

// Applies F to L, which grows by what the filter draws around it. Scale is how many target pixels
// a filter's pixel spans (the stage's scale: filters do not follow the object's own transform).
// A filter whose picture would pass MaxFilterSide pixels in width or height is left out.
constexpr long MaxFilterSide = 2880;
void ApplyFilter(Layer& L, const FilterParams& F, double Scale);

// The box blur of a filter: Passes passes of a box Width pixels wide horizontally and Height high
// vertically, growing L by what spreads beyond it.
void BoxBlur(Layer& L, int Width, int Height, int Passes);
// The box a blur amount of Amount filter pixels gives at Scale.
int BoxSize(double Amount, double Scale);

}  // namespace swf::render
