/*
 * Builds a shape in twips from drawing calls. BeginFill opens a new layer holding one fill. Edge
 * adds each segment to the open fill's last contour and to the current line entry, then moves the
 * pen to the segment's end. CloseContour and EndFill run a fill's contour back to its start. Shape
 * rebuilds the cached CompiledShape only when FDirty is set, dropping empty contours, fills and
 * layers.
 */
#include "Drawing.h"

namespace swf::render {

CompiledShape::Layer& Drawing::Current()
{
    // Lines drawn before any fill still need a layer to go into.
    if (FLayers.empty())
        FLayers.emplace_back();
    return FLayers.back();
}

void Drawing::SetLine(std::optional<swf::LineStyle> Style)
{
    FLine = std::move(Style);
    FLineStarted = false;
}

void Drawing::CloseContour()
{
    if (!FFill)
        return;
    CompiledShape::Fill& F = Current().Fills.back();
    // A contour with no edges gets no closing edge and starts no new contour.
    if (F.Contours.empty() || F.Contours.back().Edges.empty())
        return;
    // The closing line goes through Edge, so the current line style strokes it too.
    if (FX != FStartX || FY != FStartY)
        Edge({FX, FY, FX, FY, FStartX, FStartY, false});
    Current().Fills.back().Contours.back().Closed = true;
    // The edges after a moveTo go into a fresh contour of the same fill.
    Current().Fills.back().Contours.emplace_back();
    FDirty = true;
}

void Drawing::BeginFill(std::optional<swf::FillStyle> Style)
{
    EndFill();
    if (!Style)
        return;
    FFill = std::move(Style);
    CompiledShape::Layer& L = FLayers.emplace_back();
    L.Fills.push_back({*FFill, {ShapeContour{}}});
    FStartX = FX;
    FStartY = FY;
    FLineStarted = false;
    FDirty = true;
}

void Drawing::EndFill()
{
    if (!FFill)
        return;
    CloseContour();
    // A fill that drew nothing leaves its layer empty; the pen goes back to where the fill began.
    CompiledShape::Fill& F = Current().Fills.back();
    // The empty contour that CloseContour or BeginFill left at the end is dropped.
    if (!F.Contours.empty() && F.Contours.back().Edges.empty())
        F.Contours.pop_back();
    if (F.Contours.empty())
        Current().Fills.pop_back();
    FX = FStartX;
    FY = FStartY;
    FFill.reset();
    FLineStarted = false;
    FDirty = true;
}

void Drawing::MoveTo(int32_t X, int32_t Y)
{
    CloseContour();
    FX = FStartX = X;
    FY = FStartY = Y;
    FLineStarted = false;
}

void Drawing::Edge(const ShapeEdge& E)
{
    if (FFill)
        Current().Fills.back().Contours.back().Edges.push_back(E);
    if (FLine) {
        CompiledShape::Layer& L = Current();
        // SetLine, MoveTo, BeginFill and EndFill reset FLineStarted, so the next edge opens a new
        // line entry.
        if (!FLineStarted || L.Lines.empty()) {
            L.Lines.push_back({*FLine, {}});
            FLineStarted = true;
        }
        auto& Paths = L.Lines.back().Subpaths;
        // An edge that does not start where the last one ended opens a new subpath; the back
        // subpath always has an edge, since 740 fills each one at once.
        if (Paths.empty() || Paths.back().Edges.back().X1 != E.X0 || Paths.back().Edges.back().Y1 != E.Y0)
            Paths.emplace_back();
        Paths.back().Edges.push_back(E);
    }
    FX = E.X1;
    FY = E.Y1;
    FDirty = true;
}

void Drawing::LineTo(int32_t X, int32_t Y) { Edge({FX, FY, FX, FY, X, Y, false}); }

void Drawing::CurveTo(int32_t CX, int32_t CY, int32_t X, int32_t Y) { Edge({FX, FY, CX, CY, X, Y, true}); }

void Drawing::Clear()
{
    FLayers.clear();
    FLine.reset();
    FFill.reset();
    FLineStarted = false;
    FX = FY = FStartX = FStartY = 0;
    FDirty = true;
}

const CompiledShape& Drawing::Shape() const
{
    if (!FDirty)
        return FShape;
    FShape.Layers.clear();
    FShape.Rule = FillRule::EvenOdd;
    for (size_t I = 0; I < FLayers.size(); ++I) {
        // Works on a copy, so FLayers keeps its open contours for further drawing.
        CompiledShape::Layer L = FLayers[I];
        for (CompiledShape::Fill& F : L.Fills) {
            std::erase_if(F.Contours, [](const ShapeContour& C) { return C.Edges.empty(); });
            for (ShapeContour& C : F.Contours) {
                const ShapeEdge &A = C.Edges.front(), &B = C.Edges.back();
                // The closing edge goes only into this copy's fill and is never stroked.
                if (A.X0 != B.X1 || A.Y0 != B.Y1)
                    C.Edges.push_back({B.X1, B.Y1, B.X1, B.Y1, A.X0, A.Y0, false});
                C.Closed = true;
            }
        }
        std::erase_if(L.Fills, [](const CompiledShape::Fill& F) { return F.Contours.empty(); });
        for (CompiledShape::Line& Ln : L.Lines)
            for (ShapeContour& C : Ln.Subpaths) {
                const ShapeEdge &A = C.Edges.front(), &B = C.Edges.back();
                // A subpath is closed only when it ends where it began and its style allows
                // closing.
                C.Closed = !Ln.Style.NoClose && A.X0 == B.X1 && A.Y0 == B.Y1;
            }
        if (!L.Fills.empty() || !L.Lines.empty())
            FShape.Layers.push_back(std::move(L));
    }
    FDirty = false;
    return FShape;
}

}  // namespace swf::render
