// Whether a point falls on a shape, as MovieClip.hitTest with its shape flag asks: geometry, not
// pixels, so a point is on a fill or a line whatever the scale it is drawn at.
#pragma once

#include "Geometry.h"
#include "ShapeRender.h"

namespace swf::render {

// P is in the shape's twips. True inside one of S's fills by its fill rule, or within half a line's
// width (at least half a pixel) of one of its lines.
bool ShapeContains(const CompiledShape& S, Point P);

}  // namespace swf::render
