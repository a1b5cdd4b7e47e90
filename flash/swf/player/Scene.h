// Paints a clip tree: shapes, bitmaps (through shapes), static text and text fields, with
// transforms and colour transforms down the tree, in Flash's default scale mode (show all:
// uniformly scaled to fit, centred) on the movie's background colour.
//
// An object placed with a clip depth is a mask layer: it is not painted, its anti-aliased
// coverage (of its whole subtree, colours aside) clips its parent's objects above it up to the
// clip depth. Masks nest: a mask layer drawn under other masks covers only where they do.
// Invisible objects are skipped with their subtrees, as paint and as masks.
//
// What a text field shows comes from a FieldContent (the script side binds it to variables);
// without one a field shows its initial text. A field that uses outlines shows the glyphs of its
// embedded font (DefineFont2/3) when the font has any, else device fonts like the others.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Canvas.h"
#include "DisplayList.h"
#include "Geometry.h"
#include "HtmlText.h"
#include "Layer.h"
#include "Memory.h"
#include "Raster.h"
#include "ShapeRender.h"
#include "TextLayout.h"

namespace swf::player {

// A text field's state as scripts leave it.
struct FieldState {
    std::string Text;   // UTF-8
    int HScroll = 0;    // pixels
    int Scroll = 1;     // the first line shown, 1-based
    bool Background = false, Border = false;
    Rgba BackgroundColor{255, 255, 255, 255}, BorderColor{0, 0, 0, 255};
    std::optional<Rgba> TextColor;  // overrides the field's colour
    text::HtmlFormat Format;        // an HTML field's first run: overrides the field's font and layout
    // The formatting along the text (characters, format) where it is not all alike; empty: Format.
    std::vector<std::pair<size_t, text::HtmlFormat>> Runs;
};

using FieldContent = std::function<FieldState(const Clip& Parent, const DisplayObject& Field, const DefineEditText& Def)>;
// The bounds (twips) of what an object shows, in its own coordinates; From is its library.
using ObjectBounds = std::function<std::optional<Rect>(const DisplayObject& O, const Library& From)>;

class Scene {
public:
    // Lib is the main movie: its stage and background. Each clip paints the characters of its own
    // library (a loaded movie's), which must live as long as the scene.
    // Decoded bitmaps are kept while the scene lives, and they and the fields' text layouts draw
    // on the movie's memory budget (a budget of the default cap of its own when none is given);
    // a bitmap that would not fit is not shown, with a warning.
    Scene(const Library& Lib, text::FontSource* Fonts, avm1::BudgetRef Budget = {});
    ~Scene();

    void SetFieldContent(FieldContent F) { FContent = std::move(F); }
    // Without bounds, objects drawn as bitmaps are not moved onto whole pixels.
    void SetBoundsOf(ObjectBounds B) { FBoundsOf = std::move(B); }

    // Stage twips to target pixels for the show-all mode.
    render::Transform2D StageTransform(int Width, int Height) const;

    // A shape's edges gathered per style, kept while the scene lives.
    const render::CompiledShape& Compiled(const DefineShape& S);
    // A morph's shape at a ratio, compiled; each morph keeps the last ratio asked for.
    const render::CompiledShape& Compiled(const DefineMorphShape& M, uint16_t Ratio);
    // Clears the canvas to the background colour and paints Root.
    void Render(const Clip& Root, render::Canvas& Target);
    // The same with the host's transform from stage twips to target pixels and its background.
    void Render(const Clip& Root, render::Canvas& Target, const render::Transform2D& Stage, Rgba Background);
    // The roots of the levels, the lowest first, each painted over those below it.
    void Render(const std::vector<const Clip*>& Levels, render::Canvas& Target, const render::Transform2D& Stage,
                Rgba Background);
    Rgba MovieBackground() const;

    // The field's layout as last painted or measured (for textWidth, maxhscroll and the like).
    // From is the library that defines the field (its fonts); the main movie's when null.
    // Runs, when given, format the text in stretches as FieldState::Runs.
    text::Layout Measure(const DefineEditText& Def, const std::string& Text, const text::HtmlFormat& Format = {},
                         const Library* From = nullptr,
                         const std::vector<std::pair<size_t, text::HtmlFormat>>& Runs = {});
    // The field's font and layout, with what an HTML text sets in place of the field's own.
    text::TextStyle StyleOf(const DefineEditText& Def, const text::HtmlFormat& Format = {},
                            const Library* From = nullptr);

    // Drops what is kept for a field definition that goes away.
    void ForgetField(const DefineEditText* Def);
    // Text laid out in Style with the scene's fonts, kept by no cache.
    text::Layout MeasureText(std::string_view Text, const text::TextStyle& Style);

    const std::vector<std::string>& Warnings() const { return FWarnings; }

    // BitmapData.draw: C's content (without its own placement) or a script's bitmap painted over
    // what Target holds, through M (twips to Target's pixels) and Cx, inside Clip when given.
    void Draw(const Clip& C, render::Canvas& Target, const render::Transform2D& M, const render::ColorXform& Cx,
              const render::Mask* Clip);
    void Draw(const render::Bitmap& B, bool Smooth, render::Canvas& Target, const render::Transform2D& M,
              const render::ColorXform& Cx, const render::Mask* Clip);

    // The pixels of Lib's bitmap character Id (premultiplied), decoded and kept as for painting.
    std::optional<render::BitmapView> BitmapOf(const Library& Lib, uint16_t Id);

private:
    class Bitmaps;
    class Surface;
    void Paint(const Clip& C, Surface& Target, const render::Transform2D& M, const render::ColorXform& Cx);
    void PaintObject(const Clip& Parent, const DisplayObject& O, Surface& Target, const render::Transform2D& M,
                     const render::ColorXform& Cx);
    // M moved by less than a pixel each way so that the top left of O's bounds falls on a whole pixel.
    render::Transform2D PixelAligned(const Clip& Parent, const DisplayObject& O, render::Transform2D M) const;
    // An object with filters or a blend mode: drawn on a layer of its own, filtered, put back.
    void PaintLayered(const Clip& Parent, const DisplayObject& O, Surface& Target, const render::Transform2D& M,
                      const render::ColorXform& Cx);
    void PaintField(const Clip& Parent, const DisplayObject& O, const DefineEditText& Def, Surface& Target,
                    const render::Transform2D& M, const render::ColorXform& Cx);
    void PaintBitmap(const render::Bitmap& B, bool Smooth, Surface& Target, const render::Transform2D& M,
                     const render::ColorXform& Cx);
    void PaintStaticText(const Library& Lib, const DefineText& T, Surface& Target, const render::Transform2D& M,
                         const render::ColorXform& Cx);
    Bitmaps& BitmapsOf(const Library& Lib);
    const text::EmbeddedFont* Embedded(const DefineFont2& F);
    const DefineFont2* FontOf(const text::EmbeddedFont* E) const;  // the font Embedded made E of
    void Warn(const std::string& W);

    const Library& FLib;
    text::FontSource* FFonts;
    avm1::BudgetRef FBudget;
    text::FaceCache FFaces;
    std::map<const Library*, std::unique_ptr<Bitmaps>> FBitmaps;
    std::map<const DefineShape*, render::CompiledShape> FShapes;
    std::map<const DefineMorphShape*, std::pair<uint16_t, render::CompiledShape>> FMorphs;
    std::map<const DefineFont2*, std::optional<text::EmbeddedFont>> FEmbedded;
    // The last layout of each field definition, and device glyph outlines by face, glyph and size
    // (pixels, y up): text that stays the same is not laid out or decomposed again each frame.
    struct LaidText {
        std::string Text;
        text::TextStyle Style;
        std::vector<text::StyleRun> Runs;
        text::Layout Laid;
        avm1::MemoryCharge Charge;
    };
    std::map<const DefineEditText*, LaidText> FLayouts;
    struct GlyphOutline {
        render::Path Outline;
        double XMin = 0, XMax = 0, YMin = 0, YMax = 0;  // its control box
    };
    std::map<std::tuple<FT_Face, unsigned, long>, GlyphOutline> FOutlines;
    // What drawing a shape blended onto an unclipped canvas, by shape, transform, colour
    // transform and canvas size: a shape drawn again the same way (a still background, an
    // animation coming round again) is played back instead of rasterised and shaded.
    using DrawKey = std::tuple<const render::CompiledShape*, std::array<double, 14>, int, int>;
    std::map<DrawKey, render::Recording> FDrawn;
    // What the text of a field blended, the same way, by field, text, scroll and vertical shift,
    // colour, transform, canvas size and the style an HTML text set: text that stays where it is
    // is replayed. 4 MB at most of colours and what lay under them.
    using TextKey =
        std::tuple<const DefineEditText*, std::string, std::array<double, 8>, render::Argb, int, int, text::HtmlFormat>;
    static constexpr size_t MaxTextDrawnPixels = size_t(1) << 20;
    std::map<TextKey, render::Recording> FTextDrawn;
    std::map<const DefineEditText*, TextKey> FLastText;  // each field's last key
    size_t FTextDrawnPixels = 0;
    // The coverage of the glyphs drawn, by their outlines' place within a pixel (4 MB at most).
    render::CoverageCache FGlyphCoverage;
    // A text field's clip: the coverage of its bounds on the target, times the clip in force.
    // Those drawn without an outer clip are kept by the bounds' corners on the target, at most
    // MaxFieldMasks of them and MaxFieldMaskBytes in all, so that a field that stays where it is
    // does not cover its mask again each frame; the others are made afresh in FFieldMask.
    render::Mask& FieldMask(const std::array<render::Point, 4>& Corners, const render::Mask* Outer, int Width,
                            int Height);
    struct KeptMask {
        std::array<render::Point, 4> Corners;
        std::unique_ptr<render::Mask> Coverage;
        uint64_t LastUse = 0;
    };
    static constexpr size_t MaxFieldMasks = 4, MaxFieldMaskBytes = size_t(16) << 20;
    std::vector<KeptMask> FFieldMasks;
    uint64_t FFieldMaskUses = 0;
    std::unique_ptr<render::Mask> FFieldMask;
    render::Path FGlyphPath, FShapePath;  // PaintField's, kept for their room
    render::Transform2D FStage;            // the root's transform in the paint under way
    // C painted through the coverage of the clip that masks it (setMask).
    void PaintMasked(const Clip& C, const DisplayObject& O, const Clip& Mask, Surface& Target,
                     const render::Transform2D& M, const render::ColorXform& Cx);
    std::vector<size_t> FGlyphStarts, FShapeStarts;
    size_t FDrawnPixels = 0;
    const text::Layout& LayoutOf(const DefineEditText& Def, const std::string& Text, const text::TextStyle& Style,
                                 const std::vector<text::StyleRun>& Runs = {});
    const GlyphOutline* OutlineOf(FT_Face Face, unsigned Index, long Size);
    FieldContent FContent;
    ObjectBounds FBoundsOf;
    std::vector<std::string> FWarnings;
    // Layers: a canvas for each level of nesting, kept for their room; filters work in stage
    // pixels (FFilterScale of them to a filter's pixel). What an object's filters made is kept
    // with what they were given, so that an object that does not change is not filtered again.
    std::vector<std::unique_ptr<render::Canvas>> FLayerCanvases;
    size_t FLayerDepth = 0;
    double FFilterScale = 1;
    struct Filtered {
        render::Layer Source, Result;
        std::vector<FilterParams> Filters;
        double Scale = 1;
        uint64_t LastUse = 0;
    };
    std::map<const DisplayObject*, Filtered> FFiltered;
    uint64_t FFilterUses = 0;
    static constexpr size_t MaxFilteredPixels = size_t(1) << 22;
    const render::Layer& FilteredLayer(const DisplayObject& O, render::Layer Source, const render::ColorXform& Cx);
};

}  // namespace swf::player
