// A display object's bitmap filter as plain values: what PlaceObject3 places and what scripts set
// through flash.filters, for the renderer to draw.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Tags.h"

namespace swf {

struct FilterParams {
    enum Kind : uint8_t {
        DropShadow, Blur, Glow, Bevel, GradientGlow, Convolution, ColorMatrix, GradientBevel, DisplacementMap
    };
    enum class Side : uint8_t { Inner, Outer, Full };  // the type of a bevel or gradient filter
    enum class Edge : uint8_t { Wrap, Clamp, Ignore, Fill };  // a displacement map's mode

    static constexpr size_t MaxStops = 16;

    Kind Type = Blur;
    double BlurX = 4, BlurY = 4;
    int Quality = 1;
    double Strength = 1;
    double Distance = 4;
    double Angle = 0.785398163;  // radians
    uint32_t Color = 0;          // 0xRRGGBB: shadow, glow, a bevel's shadow, a convolution's or map's fill
    uint8_t Alpha = 255;
    uint32_t HighlightColor = 0xFFFFFF;
    uint8_t HighlightAlpha = 255;
    bool Inner = false, Knockout = false, HideObject = false;
    Side BevelSide = Side::Inner;

    // Gradient glow and bevel: the first Stops entries count.
    uint8_t Stops = 0;
    std::array<uint32_t, MaxStops> Colors{};
    std::array<uint8_t, MaxStops> Alphas{}, Ratios{};

    // Colour matrix: four rows of five.
    std::array<double, 20> Matrix{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};

    // Convolution: at least MatrixX * MatrixY weights.
    int MatrixX = 0, MatrixY = 0;
    std::vector<double> Kernel;
    double Divisor = 1, Bias = 0;
    bool PreserveAlpha = true, ClampEdges = true;

    // Displacement map (its bitmap is the script object's).
    int32_t MapX = 0, MapY = 0;
    int32_t ComponentX = 0, ComponentY = 0;
    double ScaleX = 0, ScaleY = 0;
    Edge Mode = Edge::Wrap;

    bool operator==(const FilterParams&) const = default;
};

// A filter of the given kind as its class's constructor makes it without arguments.
FilterParams DefaultFilter(FilterParams::Kind K);
// The values of a PlaceObject3 filter record.
FilterParams DecodeFilter(const Filter& F);

}  // namespace swf
