// What scripts draw into a clip (lineStyle, beginFill, moveTo, lineTo, curveTo, endFill, clear),
// kept as a shape in twips.
//
// A fill is always closed: endFill, a new beginFill and a moveTo inside a fill run its contour
// back to where it began with a line the current line style strokes; at the end of the drawing
// an open fill is closed without one. Each fill
// starts a layer of its own above what was drawn before; the lines drawn while it is open lie
// above it. Lines drawn with no fill open go on in the current layer.
#pragma once

#include <cstdint>
#include <optional>

#include "ShapeRender.h"
#include "Shapes.h"

namespace swf::render {

class Drawing {
public:
    // No style: what follows draws no line.
    void SetLine(std::optional<swf::LineStyle> Style);
    const std::optional<swf::LineStyle>& Line() const { return FLine; }
    // Closes any open fill; no style: none is opened.
    void BeginFill(std::optional<swf::FillStyle> Style);
    void EndFill();
    void MoveTo(int32_t X, int32_t Y);
    void LineTo(int32_t X, int32_t Y);
    void CurveTo(int32_t CX, int32_t CY, int32_t X, int32_t Y);
    void Clear();

    bool Empty() const { return FLayers.empty() && !FFill; }
    // The drawing as a compiled shape (open fills closed), rebuilt after a change.
    const CompiledShape& Shape() const;

private:
    void Edge(const ShapeEdge& E);
    void CloseContour();
    CompiledShape::Layer& Current();

    std::vector<CompiledShape::Layer> FLayers;
    std::optional<swf::LineStyle> FLine;
    bool FLineStarted = false;  // the current line entry takes further edges
    std::optional<swf::FillStyle> FFill;
    int32_t FX = 0, FY = 0;
    int32_t FStartX = 0, FStartY = 0;  // where the open fill's contour began
    mutable CompiledShape FShape;
    mutable bool FDirty = true;
};

}  // namespace swf::render
