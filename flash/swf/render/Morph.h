// Morph shapes between their start and end: the shape a placement's ratio shows.
//
// Ratio 0 is the start, 65535 the end. Points, colours, matrices, gradient stops, focal points and
// line widths move in a straight line between their two forms; twips and fixed-point values are
// rounded, colour channels and gradient ratios truncated. Edges pair up in order; a straight
// edge paired with a curve becomes a curve with its control point at its middle.
#pragma once

#include <cstdint>

#include "Tags.h"

namespace swf::render {

// The fraction of the way from start to end for a ratio.
inline double MorphFraction(uint16_t Ratio) { return Ratio / 65535.0; }

swf::FillStyle MorphFill(const swf::FillStyle& Start, const swf::FillStyle& End, uint16_t Ratio);
swf::LineStyle MorphLine(const swf::LineStyle& Start, const swf::LineStyle& End, uint16_t Ratio);

// The shape at Ratio as a DefineShape3 (DefineMorphShape) or DefineShape4 (DefineMorphShape2).
swf::DefineShape MorphAt(const swf::DefineMorphShape& M, uint16_t Ratio);

}  // namespace swf::render
