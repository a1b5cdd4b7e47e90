/*
 * Paints clip trees onto a canvas: Render clears to the background and walks each level's clips,
 * and Paint visits every child by depth, opening coverage layers for clip-depth masks, scroll
 * rectangles and script masks before handing the child to PaintMasked, PaintLayered or
 * PaintObject. PaintObject is where the kinds meet: sprites recurse into Paint, and shapes, morph
 * shapes, text fields, static text and bitmaps each have their own painter. A nested Surface hides
 * whether painting yields colours on a canvas or coverage in a mask, so the same walk draws both
 * masks and what they mask. The Scene keeps several caches between paints: compiled shapes and
 * morphs, embedded fonts, text layouts, FreeType outlines, field masks, decoded bitmaps per
 * library, and recordings of drawn shapes and field text that are replayed when the same drawing
 * comes again. FStage and FFilterScale are set by Render or Draw before any painting and are read
 * by masks and filters during it.
 */
#include "Scene.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

#include "Bitmaps.h"
#include "Morph.h"
#include "Paint.h"
#include "Quality.h"
#include "Raster.h"

namespace swf::player {

using render::ColorXform;
using render::Point;
using render::Transform2D;

namespace {

// Twips per pixel: bounds, font heights and margins come in twips and are divided by this, e.g. a
// FontHeight of 240 gives a 12-pixel font.
constexpr double Twips = 20;

// Blends a solid colour where the rasteriser reports coverage.
class SolidSink : public render::SpanSink {
public:
    // Every span the rasteriser reports is blended in the one colour, weighted by its coverage, so
    // a fill's colour never varies along its spans.
    SolidSink(render::Canvas& C, render::Argb Color) : FCanvas(C), FColor(Color) {}
    void Span(int X, int Y, int Len, uint8_t Coverage) override { FCanvas.BlendSpan(X, Y, Len, Coverage, FColor); }
    void Coverages(int X, int Y, int Len, const uint8_t* Coverage) override
    {
        FCanvas.BlendCoverages(X, Y, Len, Coverage, FColor);
    }

private:
    render::Canvas& FCanvas;
    render::Argb FColor;
};

// The coverage a path has is added to a mask rather than to colours; Surface uses it while a mask
// layer is being drawn, where only coverage matters.
class MaskSink : public render::SpanSink {
public:
    explicit MaskSink(render::Mask& M) : FMask(M) {}
    void Span(int X, int Y, int Len, uint8_t Coverage) override { FMask.AddSpan(X, Y, Len, Coverage); }
    void Coverages(int X, int Y, int Len, const uint8_t* Coverage) override { FMask.AddCoverages(X, Y, Len, Coverage); }

private:
    render::Mask& FMask;
};

// The corners of a rectangle through M, clockwise from its top left.
std::array<Point, 4> RectCorners(const Rect& R, const Transform2D& M)
{
    // Corners 0 and 2 are opposite (the rectangle's minimum and maximum), which FieldBoxOf relies
    // on to find the box whichever way M flips it.
    return {M.Apply({double(R.XMin), double(R.YMin)}), M.Apply({double(R.XMax), double(R.YMin)}),
            M.Apply({double(R.XMax), double(R.YMax)}), M.Apply({double(R.XMin), double(R.YMax)})};
}

// One closed contour through the four corners in order, so a rotated or skewed rectangle is still
// filled as the quadrilateral it has become.
render::Path RectPath(const std::array<Point, 4>& Corners)
{
    render::Path P;
    P.MoveTo(Corners[0]);
    P.LineTo(Corners[1]);
    P.LineTo(Corners[2]);
    P.LineTo(Corners[3]);
    P.Close();
    return P;
}

// The rectangle R through M, as a single closed path.
render::Path RectPath(const Rect& R, const Transform2D& M) { return RectPath(RectCorners(R, M)); }

// The pixels [X0, X1) x [Y0, Y1), added to P.
void AddPixels(render::Path& P, double X0, double Y0, double X1, double Y1)
{
    // An empty or inverted range adds nothing, so a box of zero width or height gets no background
    // while its border lines still get their one pixel.
    if (X1 <= X0 || Y1 <= Y0)
        return;
    P.MoveTo({X0, Y0});
    P.LineTo({X1, Y0});
    P.LineTo({X1, Y1});
    P.LineTo({X0, Y1});
    P.Close();
}

// A field's background and border. Unrotated and unskewed, they lie on whole pixels: the box's
// top left corner and its size each at the nearest whole pixel (a half going down), the background filling the pixels
// inside, the one-pixel border's top and left lines on the box's first pixels, its right and
// bottom lines on the pixels just past the box (the corner past both left out). Otherwise the
// background is the box as it lies, and the border (Edge empty) a hairline around it.
struct FieldBox {
    // Inside is the background's path and Edge the border's; Edge stays empty when the box is not
    // snapped to pixels, which PaintField takes as the sign to stroke a hairline instead.
    render::Path Inside, Edge;
};

FieldBox FieldBoxOf(const Rect& Bounds, const Transform2D& M)
{
    const std::array<Point, 4> C = RectCorners(Bounds, M);
    // Snapping only holds without rotation or skew; corners beyond 1e7 pixels, and NaN corners
    // (which fail the comparison), take the unsnapped path, so the pixel arithmetic below stays
    // within exact doubles.
    const bool Square = M.B == 0 && M.C == 0 &&
                        std::all_of(C.begin(), C.end(), [](Point P) { return std::abs(P.X) < 1e7 && std::abs(P.Y) < 1e7; });
    FieldBox Box;
    if (!Square) {
        Box.Inside = RectPath(C);
        return Box;
    }
    // Rounds to the nearest whole value with a half going down: 2.5 gives 2, 2.6 gives 3.
    auto Snap = [](double V) { return std::ceil(V - 0.5); };
    // The minimum of the two opposite corners gives the top left even when M mirrors the box.
    const double X0 = Snap(std::min(C[0].X, C[2].X)), Y0 = Snap(std::min(C[0].Y, C[2].Y));
    // The size is snapped on its own rather than from the far corner, so a field's pixel size does
    // not change as it moves by fractions. For a box from 10.4 to 30.9: X0 is ceil(9.9) = 10, the
    // width 20.5 snaps to ceil(20.0) = 20, so X1 is 30.
    const double X1 = X0 + Snap(std::abs(C[2].X - C[0].X)), Y1 = Y0 + Snap(std::abs(C[2].Y - C[0].Y));
    AddPixels(Box.Inside, X0, Y0, X1, Y1);
    // The top line spans one pixel beyond X1 so that it meets the right line; the left line starts
    // below it and runs one past Y1 to meet the bottom line, which in turn starts right of the
    // left column and stops at X1, leaving the pixel at (X1, Y1) unpainted.
    AddPixels(Box.Edge, X0, Y0, X1 + 1, Y0 + 1);      // top
    AddPixels(Box.Edge, X0, Y0 + 1, X0 + 1, Y1 + 1);  // left
    AddPixels(Box.Edge, X1, Y0 + 1, X1 + 1, Y1);      // right
    AddPixels(Box.Edge, X0 + 1, Y1, X1, Y1 + 1);      // bottom
    return Box;
}

// Glyph outlines (FreeType units: 26.6 pixels, y up) into a path, through Map.
struct OutlineTarget {
    render::Path* Out;
    std::function<Point(double, double)> Map;
    Point Last;
};

// Converts 26.6 fixed point to pixels: 64 units are one pixel, so 640 gives 10.
Point FromFt(const FT_Vector* V) { return {V->x / 64.0, V->y / 64.0}; }

// Each callback returns 0 so that FT_Outline_Decompose keeps going, and each records its end point
// in Last for the next cubic.
int MoveCb(const FT_Vector* To, void* U)
{
    auto* T = static_cast<OutlineTarget*>(U);
    T->Last = FromFt(To);
    T->Out->MoveTo(T->Map(T->Last.X, T->Last.Y));
    return 0;
}
int LineCb(const FT_Vector* To, void* U)
{
    auto* T = static_cast<OutlineTarget*>(U);
    T->Last = FromFt(To);
    T->Out->LineTo(T->Map(T->Last.X, T->Last.Y));
    return 0;
}
int ConicCb(const FT_Vector* C, const FT_Vector* To, void* U)
{
    auto* T = static_cast<OutlineTarget*>(U);
    const Point Ctl = FromFt(C);
    T->Last = FromFt(To);
    T->Out->QuadTo(T->Map(Ctl.X, Ctl.Y), T->Map(T->Last.X, T->Last.Y));
    return 0;
}
// A cubic as two quadratics, split at its middle.
int CubicCb(const FT_Vector* C1, const FT_Vector* C2, const FT_Vector* To, void* U)
{
    auto* T = static_cast<OutlineTarget*>(U);
    const Point P0 = T->Last, P1 = FromFt(C1), P2 = FromFt(C2), P3 = FromFt(To);
    auto Mid = [](Point A, Point B) { return Point{(A.X + B.X) / 2, (A.Y + B.Y) / 2}; };
    const Point A = Mid(P0, P1), B = Mid(P1, P2), C = Mid(P2, P3), AB = Mid(A, B), BC = Mid(B, C), M = Mid(AB, BC);
    auto Quad = [](Point S, Point C1q, Point C2q, Point E) {
        return Point{(3 * (C1q.X + C2q.X) - S.X - E.X) / 4, (3 * (C1q.Y + C2q.Y) - S.Y - E.Y) / 4};
    };
    const Point Q1 = Quad(P0, A, AB, M), Q2 = Quad(M, BC, C, P3);
    T->Out->QuadTo(T->Map(Q1.X, Q1.Y), T->Map(M.X, M.Y));
    T->Out->QuadTo(T->Map(Q2.X, Q2.Y), T->Map(P3.X, P3.Y));
    T->Last = P3;
    return 0;
}

// The outline of an embedded glyph (em units, y down) into a path, through At.
template <class F>
void AddGlyphShape(render::Path& P, const Shape& Glyph, F At)
{
    // The pen starts at the glyph's origin; a style change without a move leaves it where it is,
    // and no contour is closed explicitly: each move starts the next one.
    double PX = 0, PY = 0;
    for (const ShapeRecord& E : Glyph.Records) {
        if (E.Type == ShapeRecord::StyleChange) {
            if (E.HasMove) {
                PX = E.X;
                PY = E.Y;
                P.MoveTo(At(PX, PY));
            }
        } else if (E.Type == ShapeRecord::StraightEdge) {
            // Straight edges carry deltas from the pen, so the pen accumulates them.
            PX += E.X;
            PY += E.Y;
            P.LineTo(At(PX, PY));
        } else {
            // A curved edge's control is a delta from the pen and its anchor a delta from the
            // control.
            const double CX = PX + E.X, CY = PY + E.Y;
            PX = CX + E.AnchorX;
            PY = CY + E.AnchorY;
            P.QuadTo(At(CX, CY), At(PX, PY));
        }
    }
}

// Appends P with every point mapped through Map.
template <class F>
void AppendMapped(render::Path& Out, const render::Path& P, F Map)
{
    // Off-curve points are followed by the point that ends their quadratic; an off-curve point
    // left last in its contour has no partner and is joined by a straight line.
    const std::vector<Point>& Pts = P.Points();
    const std::vector<uint8_t>& On = P.OnCurve();
    for (const render::Path::Contour& C : P.Contours()) {
        const size_t End = C.First + C.Count;
        Out.MoveTo(Map(Pts[C.First].X, Pts[C.First].Y));
        for (size_t I = C.First + 1; I < End; ++I) {
            if (On[I] || I + 1 >= End) {
                Out.LineTo(Map(Pts[I].X, Pts[I].Y));
            } else {
                Out.QuadTo(Map(Pts[I].X, Pts[I].Y), Map(Pts[I + 1].X, Pts[I + 1].Y));
                ++I;
            }
        }
    }
}

// The whole pixels a box of the plane touches, from the corners of a rectangle mapped by Map.
struct PixelBox {
    double X0, Y0, X1, Y1;
};
// The four corners are mapped and their extent rounded outwards, so a glyph whose corners map
// between x 10.2 and 30.7 covers pixels 10 to 31.
template <class F>
PixelBox Corners(F Map, double X0, double Y0, double X1, double Y1)
{
    const Point P[] = {Map(X0, Y0), Map(X1, Y0), Map(X0, Y1), Map(X1, Y1)};
    PixelBox B{P[0].X, P[0].Y, P[0].X, P[0].Y};
    for (const Point& Q : P) {
        B.X0 = std::min(B.X0, Q.X);
        B.Y0 = std::min(B.Y0, Q.Y);
        B.X1 = std::max(B.X1, Q.X);
        B.Y1 = std::max(B.Y1, Q.Y);
    }
    B.X0 = std::floor(B.X0);
    B.Y0 = std::floor(B.Y0);
    B.X1 = std::ceil(B.X1);
    B.Y1 = std::ceil(B.Y1);
    return B;
}
// No pixel in both (NaN boxes are never apart).
bool Apart(const PixelBox& A, const PixelBox& B)
{
    // Boxes that touch on an edge value are not apart; NaN comparisons are all false, so a glyph
    // with a NaN box is never culled.
    return A.X1 < B.X0 || B.X1 < A.X0 || A.Y1 < B.Y0 || B.Y1 < A.Y0;
}

// The source of a scene without device fonts: fields with embedded fonts lay out through it.
text::FontSource& NoFonts()
{
    // A source that finds no face and no fallback, so layout can only use embedded glyphs; a scene
    // made without device fonts paints only fields with embedded fonts.
    struct None : text::FontSource {
        std::optional<text::FontData> Find(const std::string&, bool, bool) override { return std::nullopt; }
        std::optional<text::FontData> Fallback(char32_t, bool, bool) override { return std::nullopt; }
    };
    static None Instance;
    return Instance;
}

const JpegTables* FindTables(const Movie& M)
{
    // The first JPEGTables tag of the movie, or nullptr when it has none; each library's bitmaps
    // share it.
    for (const TypedTag& T : M.Tags)
        if (auto* J = std::get_if<JpegTables>(&T.Value))
            return J;
    return nullptr;
}

// Whether an object is drawn on a layer of its own: with filters or a blend mode.
bool NeedsLayer(const Placement& P) { return !P.Filters.empty() || render::BlendFrom(P.BlendMode) != render::Blend::Normal; }

// Alpha and erase act on the layer they are drawn in; on the stage they change nothing seen.
bool ShowsNothing(const Placement& P, bool InLayer)
{
    // Only outside a layer: inside one they act on what that layer already holds.
    const render::Blend B = render::BlendFrom(P.BlendMode);
    return !InLayer && (B == render::Blend::Alpha || B == render::Blend::Erase);
}

}  // namespace

// Where painting goes: colours onto the canvas or, while a mask layer is drawn, coverage into its
// mask, where colours do not matter. Either way through the current clip mask.
class Scene::Surface {
public:
    // The owner is kept only for a canvas, for the draw cache; the mask surface has none, and Draw
    // returns before touching FOwner when painting a mask.
    Surface(render::Canvas& C, Scene& Owner) : FCanvas(&C), FOwner(&Owner), FWidth(C.Width()), FHeight(C.Height()) {}
    explicit Surface(render::Mask& M) : FMask(&M), FWidth(M.Width()), FHeight(M.Height()) {}

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool InLayer = false;  // painting on an object's layer
    // The canvas painted on, when painting is not a mask layer's coverage.
    render::Canvas* Colours() const { return FCanvas; }
    // Whichever of canvas or mask this surface paints on holds the clip, so the clip set here
    // always limits what the surface paints.
    const render::Mask* Clip() const { return FCanvas ? FCanvas->ClipMask() : FMask->ClipMask(); }
    void SetClip(const render::Mask* M)
    {
        if (FCanvas)
            FCanvas->SetClipMask(M);
        else
            FMask->SetClipMask(M);
    }

    // The sink decides what a fill becomes: blended colour on a canvas or added coverage in a
    // mask, where Color is ignored.
    void Fill(const render::Path& P, render::FillRule Rule, render::Argb Color)
    {
        if (FCanvas) {
            SolidSink Ink(*FCanvas, Color);
            render::FillPath(P, Rule, FWidth, FHeight, Ink);
        } else {
            MaskSink Ink(*FMask);
            render::FillPath(P, Rule, FWidth, FHeight, Ink);
        }
    }
    // A path made of pieces (glyphs), through the owner's coverage cache.
    void FillPieces(const render::Path& P, const std::vector<size_t>& Starts, render::FillRule Rule, render::Argb Color,
                    render::CoverageCache& Cache)
    {
        // Glyph paths come in pieces, Starts giving each piece's first contour, so the cache can
        // reuse a piece's coverage when the same glyph recurs.
        if (FCanvas) {
            SolidSink Ink(*FCanvas, Color);
            render::FillPieces(P, Starts, Rule, FWidth, FHeight, Ink, Cache);
        } else {
            MaskSink Ink(*FMask);
            render::FillPieces(P, Starts, Rule, FWidth, FHeight, Ink, Cache);
        }
    }
    void Stroke(const render::Path& P, const render::StrokeStyle& Style, render::Argb Color)
    {
        if (FCanvas) {
            SolidSink Ink(*FCanvas, Color);
            render::StrokePath(P, Style, FWidth, FHeight, Ink);
        } else {
            MaskSink Ink(*FMask);
            render::StrokePath(P, Style, FWidth, FHeight, Ink);
        }
    }
    // A shape whose look may change between paints (a script's bitmap): never kept.
    void DrawOnce(const render::CompiledShape& S, const Transform2D& M, const ColorXform& Cx, const render::BitmapSource* B)
    {
        if (FCanvas)
            render::DrawShape(*FCanvas, S, M, Cx, B);
        else
            render::DrawShape(*FMask, S, M);
    }
    // A shape's drawing is keyed by the compiled shape's address, the six matrix and eight
    // colour-transform values and the canvas size; the same key replays what was blended before
    // instead of rasterising again.
    void Draw(const render::CompiledShape& S, const Transform2D& M, const ColorXform& Cx, const render::BitmapSource* B)
    {
        if (!FCanvas) {
            render::DrawShape(*FMask, S, M);
            return;
        }
        const DrawKey Key{&S, {M.A, M.B, M.C, M.D, M.Tx, M.Ty, Cx.RMult, Cx.GMult, Cx.BMult, Cx.AMult, Cx.RAdd, Cx.GAdd,
                               Cx.BAdd, Cx.AAdd}, FWidth, FHeight};
        // Recorded only when no clip mask is in force (the result would depend on its coverage),
        // when not aliased, and when every key value is finite so keys compare consistently.
        const bool Keyed = !FCanvas->ClipMask() && !render::Aliased() &&
                           std::all_of(std::get<1>(Key).begin(), std::get<1>(Key).end(), [](double V) { return std::isfinite(V); });
        if (Keyed) {
            if (auto It = FOwner->FDrawn.find(Key); It != FOwner->FDrawn.end()) {
                FCanvas->Replay(It->second);
                return;
            }
        }
        // A recording holds at most a quarter of the cache's pixel budget; a drawing larger than
        // that fills it and is not kept.
        render::Recording R(MaxDrawnPixels / 4);
        if (Keyed)
            FCanvas->SetRecording(&R);
        render::DrawShape(*FCanvas, S, M, Cx, B);
        FCanvas->SetRecording(nullptr);
        if (!Keyed || R.Full())
            return;
        // Each entry counts its bookkeeping as pixels too, so that empty drawings are bounded,
        // and the pixels Replay keeps under it (twice its own).
        const size_t Cost = 3 * R.Pixels() + EntryCost;
        // When an entry would push the total over the cap the whole cache is dropped and refilled
        // from scratch, rather than any one entry being evicted.
        if (FOwner->FDrawnPixels + Cost > MaxDrawnPixels) {
            FOwner->FDrawn.clear();
            FOwner->FDrawnPixels = 0;
        }
        FOwner->FDrawnPixels += Cost;
        FOwner->FDrawn.emplace(Key, std::move(R));
    }

private:
    static constexpr size_t MaxDrawnPixels = size_t(1) << 22;  // 16 MB of colours and what lay under them
    static constexpr size_t EntryCost = 64;
    render::Canvas* FCanvas = nullptr;
    Scene* FOwner = nullptr;
    render::Mask* FMask = nullptr;
    int FWidth, FHeight;
};

// The bitmap characters of one movie, decoded on first use, each charged to the movie's budget.
class Scene::Bitmaps : public render::BitmapSource {
public:
    // The JPEG tables are looked up once per library, since every JPEG bitmap there may need them.
    Bitmaps(const Library& Lib, Scene& Owner) : FLib(Lib), FOwner(Owner), FTables(FindTables(Lib.Source())) {}

    std::optional<render::BitmapView> Find(uint16_t Id) const override
    {
        // A bitmap is decoded on its first Find; failures and refusals are cached too (as an empty
        // entry), so a bad or refused bitmap is neither decoded nor warned about again.
        auto It = FCache.find(Id);
        if (It == FCache.end()) {
            Decoded D;
            if (const TagValue* V = FLib.Character(Id)) {
                // Refused before it is decoded when its size is known and would not be admitted.
                const avm1::BudgetRef& B = FOwner.FBudget;
                // The pixel count read from the tag's header when it can be, so a bitmap too large
                // for the budget is refused before any decoding.
                const std::optional<uint64_t> Pixels = image::PixelCount(*V, FTables);
                auto Admitted = [&](uint64_t Bytes) {
                    // Four bytes a pixel must fit in size_t and in what the budget still admits;
                    // otherwise a warning names the budget's cap.
                    if (Bytes <= SIZE_MAX && B->Admits(size_t(Bytes)))
                        return true;
                    FOwner.Warn("bitmap " + std::to_string(Id) + " not shown: it would fill the movie's memory budget of " +
                                B->CapText());
                    return false;
                };
                // Decoded when the size was unknown or has been admitted; decode errors become a
                // warning and leave no image.
                if (!Pixels || Admitted(*Pixels * sizeof(uint32_t))) {
                    try {
                        D.Image = image::DecodeBitmap(*V, FTables);
                    } catch (const SwfError& E) {
                        FOwner.Warn("bitmap " + std::to_string(Id) + ": " + E.Reason());
                    }
                }
                const size_t Bytes = D.Image ? D.Image->Argb.size() * sizeof(uint32_t) : 0;
                // A size already admitted before decoding is charged directly; one only known
                // after decoding is checked now, and the image is dropped when refused.
                if (Bytes && (Pixels || Admitted(Bytes)))
                    D.Charge = avm1::MemoryCharge(B, avm1::MemoryUse::Bitmaps, Bytes);
                else
                    D.Image.reset();
            }
            It = FCache.emplace(Id, std::move(D)).first;
        }
        const std::optional<image::Pixels>& P = It->second.Image;
        if (!P)
            return std::nullopt;
        // The view points into the cached pixels, which stay put for the Scene's life because map
        // entries are never moved.
        return render::BitmapView{P->Argb.data(), P->Width, P->Height};
    }

private:
    struct Decoded {
        std::optional<image::Pixels> Image;
        avm1::MemoryCharge Charge;
    };
    const Library& FLib;
    Scene& FOwner;
    const JpegTables* FTables;
    mutable std::map<uint16_t, Decoded> FCache;
};

// Without a budget of its own the scene charges a fresh one, so caches are always charged
// somewhere.
Scene::Scene(const Library& Lib, text::FontSource* Fonts, avm1::BudgetRef Budget)
    : FLib(Lib), FFonts(Fonts), FBudget(Budget ? std::move(Budget) : avm1::MakeBudget())
{
}

// One bitmap cache per library, keyed by its address and made on first use.
Scene::Bitmaps& Scene::BitmapsOf(const Library& Lib)
{
    std::unique_ptr<Bitmaps>& B = FBitmaps[&Lib];
    if (!B)
        B = std::make_unique<Bitmaps>(Lib, *this);
    return *B;
}

Scene::~Scene() = default;

void Scene::Warn(const std::string& W)
{
    // A warning is kept only once, however many times a frame or a field repeats it.
    if (std::find(FWarnings.begin(), FWarnings.end(), W) == FWarnings.end())
        FWarnings.push_back(W);
}

Transform2D Scene::StageTransform(int Width, int Height) const
{
    const Rect& S = FLib.Source().Header.FrameSize;
    // A frame of no width or height counts as one twip, so the scale never divides by zero.
    const double SW = std::max(1, S.XMax - S.XMin), SH = std::max(1, S.YMax - S.YMin);
    // One scale for both axes, the smaller, so the whole frame fits and is centred. A 550 × 400
    // pixel frame (11,000 × 8,000 twips) on a 1,100 × 600 canvas gets 0.075 pixels a twip, is 825
    // pixels wide, and sits 137.5 pixels from the left.
    const double Scale = std::min(Width / SW, Height / SH);
    Transform2D M = Transform2D::Scale(Scale, Scale);
    M.Tx = (Width - SW * Scale) / 2 - S.XMin * Scale;
    M.Ty = (Height - SH * Scale) / 2 - S.YMin * Scale;
    return M;
}

Rgba Scene::MovieBackground() const
{
    // The first SetBackgroundColor tag gives the colour, made opaque; white when the movie has
    // none.
    for (const TypedTag& T : FLib.Source().Tags)
        if (auto* B = std::get_if<SetBackgroundColor>(&T.Value))
            return Rgba{B->Color.R, B->Color.G, B->Color.B, 255};
    return Rgba{255, 255, 255, 255};
}

void Scene::Render(const Clip& Root, render::Canvas& Target)
{
    Render(Root, Target, StageTransform(Target.Width(), Target.Height()), MovieBackground());
}

void Scene::Render(const Clip& Root, render::Canvas& Target, const Transform2D& Stage, Rgba Background)
{
    Render(std::vector<const Clip*>{&Root}, Target, Stage, Background);
}

void Scene::Render(const std::vector<const Clip*>& Levels, render::Canvas& Target, const Transform2D& Stage, Rgba Background)
{
    // The levels are painted in the order given, each over the last, on a canvas cleared to the
    // background.
    Target.Clear(Background);
    // Pixels per movie pixel: the square root of the stage transform's area scale, times 20. At
    // 0.075 pixels a twip this is 1.5; filters use it to scale their blur and offsets.
    FFilterScale = std::sqrt(std::abs(Stage.A * Stage.D - Stage.B * Stage.C)) * Twips;
    FStage = Stage;
    Surface Onto(Target, *this);
    for (const Clip* Root : Levels)
        Paint(*Root, Onto, Stage, ColorXform{});
}

void Scene::Paint(const Clip& C, Surface& Target, const Transform2D& M, const ColorXform& Cx)
{
    // The mask layers in force, innermost last; each mask holds its coverage times the clip it
    // was drawn under, so the last one is the whole clip.
    struct Layer {
        int32_t LastDepth;
        std::unique_ptr<render::Mask> Coverage;
    };
    std::vector<Layer> Layers;
    // The clip in force on entry, restored after each child's layers and at the end, so a child's
    // masks never leak to its siblings or to the caller.
    const render::Mask* const Outer = Target.Clip();
    // What scripts drew into the clip lies under its children and is drawn without caching, as it
    // can change between paints.
    if (!C.Drawn.Empty())
        Target.DrawOnce(C.Drawn.Shape(), M, Cx, nullptr);
    for (const auto& [Depth, Child] : C.Children()) {
        // A mask with ClipDepth D masks the children above it up to depth D inclusive: a mask at
        // depth 1 with ClipDepth 3 masks depths 2 and 3, and the child at 4 drops it.
        while (!Layers.empty() && Layers.back().LastDepth < Depth)
            Layers.pop_back();
        Target.SetClip(Layers.empty() ? Outer : Layers.back().Coverage.get());
        if (!Child.Visible)
            continue;
        Transform2D ToChild = M * Transform2D::FromMatrix(Child.Place.Transform);
        // What is drawn as a bitmap (filtered or cached) sits on whole pixels.
        if (Target.Colours() && !Child.Place.ClipDepth && (Child.Place.CacheAsBitmap || !Child.Place.Filters.empty()))
            ToChild = PixelAligned(C, Child, ToChild);
        if (Child.Place.ClipDepth) {
            // Masks nothing, or has become a script's mask (setMask), which ends its layer.
            if (Child.Place.ClipDepth <= Depth || (Child.Sprite && Child.Sprite->Masking()))
                continue;
            // The mask's coverage is painted under the clip in force, so nested masks multiply and
            // the innermost layer already holds the whole clip.
            auto Coverage = std::make_unique<render::Mask>(Target.Width(), Target.Height());
            Coverage->SetClipMask(Target.Clip());
            Surface Into(*Coverage);
            PaintObject(C, Child, Into, ToChild, ColorXform{});
            Coverage->SetClipMask(nullptr);
            Layers.push_back({Child.Place.ClipDepth, std::move(Coverage)});
            continue;
        }
        if (Child.Sprite && Child.Sprite->Masking())
            continue;  // a clip that masks another is not shown
        if (Target.Colours() && ShowsNothing(Child.Place, Target.InLayer))
            continue;
        // The child's colour transform is applied within its parent's.
        const ColorXform ChildCx = Cx * ColorXform::FromCxForm(Child.Place.ColorTransform);
        // A scroll rectangle shows that part of the object at its origin, and nothing else of it.
        std::unique_ptr<render::Mask> Scrolled;
        if (Child.Scroll) {
            const ScrollArea& A = *Child.Scroll;
            // The visible area, W × H pixels in twips, starts at the object's origin; it is filled
            // through ToChild before the shift below, so it stays in place while the content moves
            // under it. A scroll rectangle at x 100 with width 50 shows the content from 100 to
            // 150 at 0 to 50.
            const Rect Shown{0, int32_t(std::lround(A.W * Twips)), 0, int32_t(std::lround(A.H * Twips))};
            Scrolled = std::make_unique<render::Mask>(Target.Width(), Target.Height());
            Scrolled->SetClipMask(Target.Clip());
            Surface(*Scrolled).Fill(RectPath(Shown, ToChild), render::FillRule::NonZero, render::Argb(0xFFFFFFFF));
            Scrolled->SetClipMask(nullptr);
            Target.SetClip(Scrolled.get());
            ToChild = ToChild * Transform2D::Translate(-A.X * Twips, -A.Y * Twips);
        }
        // A script mask takes precedence over a layer; an object that needs neither is painted
        // straight onto the target.
        if (Child.Sprite && Child.Sprite->Mask())
            PaintMasked(C, Child, *Child.Sprite->Mask(), Target, ToChild, ChildCx);
        else if (Target.Colours() && NeedsLayer(Child.Place))
            PaintLayered(C, Child, Target, ToChild, ChildCx);
        else
            PaintObject(C, Child, Target, ToChild, ChildCx);
        // The scroll mask is dropped before the next sibling by going back to the clip of the mask
        // layers in force.
        if (Scrolled)
            Target.SetClip(Layers.empty() ? Outer : Layers.back().Coverage.get());
    }
    Target.SetClip(Outer);
}

void Scene::PaintMasked(const Clip& C, const DisplayObject& O, const Clip& Mask, Surface& Target, const Transform2D& M,
                        const ColorXform& Cx)
{
    // A mask that holds what it masks meets it again while its coverage is painted: there it
    // is painted unmasked.
    thread_local std::vector<const Clip*> Painting;
    if (std::find(Painting.begin(), Painting.end(), &Mask) != Painting.end()) {
        PaintObject(C, O, Target, M, Cx);
        return;
    }
    // The mask's place on the target: its placements up to the root, then the stage's.
    Transform2D ToMask;
    // The mask's placements are composed from the mask up to its root, outer ones applied last, so
    // it is painted where it sits on the stage whatever the masked object's transform.
    for (const Clip* K = &Mask; K->Parent(); K = K->Parent()) {
        const DisplayObject* Holder = nullptr;
        for (const auto& [Depth, Child] : K->Parent()->Children())
            if (Child.Sprite.get() == K)
                Holder = &Child;
        // A mask not found among its parent's children gives no coverage, and the masked object is
        // not painted at all.
        if (!Holder)
            return;  // not on the display list: nothing shows through it
        ToMask = Transform2D::FromMatrix(Holder->Place.Transform) * ToMask;
    }
    const render::Mask* Outer = Target.Clip();
    render::Mask Coverage(Target.Width(), Target.Height());
    // The mask's coverage is limited by the clip in force, so the object is shown only where both
    // allow.
    Coverage.SetClipMask(Outer);
    Surface Into(Coverage);
    Painting.push_back(&Mask);
    // An identity colour transform: the mask's coverage alone matters, never its colours.
    Paint(Mask, Into, FStage * ToMask, ColorXform{});
    Painting.pop_back();
    Coverage.SetClipMask(nullptr);
    Target.SetClip(&Coverage);
    PaintObject(C, O, Target, M, Cx);
    Target.SetClip(Outer);
}

void Scene::PaintObject(const Clip& Parent, const DisplayObject& O, Surface& Target, const Transform2D& M,
                        const ColorXform& Cx)
{
    // Sprites, fields with script state and script bitmaps come first; only a plain placement
    // falls back to its character in the parent's library.
    if (O.Sprite) {
        Paint(*O.Sprite, Target, M, Cx);
        return;
    }
    if (O.Field) {
        PaintField(Parent, O, *O.Field, Target, M, Cx);
        return;
    }
    if (O.Bitmap) {
        PaintBitmap(*O.Bitmap, O.SmoothBitmap, Target, M, Cx);
        return;
    }
    const Library& Lib = Parent.Lib();
    const TagValue* V = Lib.Character(O.Place.CharacterId);
    if (!V)
        return;
    // Shapes go through the draw cache; a morph is drawn once each time, because its compiled
    // shape is replaced in place when the ratio changes and its address would replay the old
    // drawing. The morph's ratio is also recorded on the object.
    if (auto* S = std::get_if<DefineShape>(V))
        Target.Draw(Compiled(*S), M, Cx, &BitmapsOf(Lib));
    else if (auto* Morph = std::get_if<DefineMorphShape>(V))
        Target.DrawOnce(Compiled(*Morph, O.ShapeRatio = O.Place.Ratio), M, Cx, &BitmapsOf(Lib));
    else if (auto* E = std::get_if<DefineEditText>(V))
        PaintField(Parent, O, *E, Target, M, Cx);
    else if (auto* T = std::get_if<DefineText>(V))
        PaintStaticText(Lib, *T, Target, M, Cx);
}

Transform2D Scene::PixelAligned(const Clip& Parent, const DisplayObject& O, Transform2D M) const
{
    // Without a bounds function or with nothing in the object the transform is left as it is.
    const std::optional<Rect> B = FBoundsOf ? FBoundsOf(O, Parent.Lib()) : std::nullopt;
    if (!B)
        return M;
    const Point Corners[] = {M.Apply({double(B->XMin), double(B->YMin)}), M.Apply({double(B->XMax), double(B->YMin)}),
                             M.Apply({double(B->XMin), double(B->YMax)}), M.Apply({double(B->XMax), double(B->YMax)})};
    double X0 = Corners[0].X, Y0 = Corners[0].Y;
    for (const Point& P : Corners) {
        X0 = std::min(X0, P.X);
        Y0 = std::min(Y0, P.Y);
    }
    if (!std::isfinite(X0) || !std::isfinite(Y0))
        return M;
    // Only the translation moves: the top left of the object's bounds goes to the nearest whole
    // pixel, 10.3 to 10 and 10.5 to 11.
    M.Tx += std::floor(X0 + 0.5) - X0;
    M.Ty += std::floor(Y0 + 0.5) - Y0;
    return M;
}

void Scene::PaintLayered(const Clip& Parent, const DisplayObject& O, Surface& Target, const Transform2D& M,
                         const ColorXform& Cx)
{
    // Layers nest 16 deep at most (each holds a canvas); deeper objects are drawn as they are.
    constexpr size_t MaxLayerDepth = 16;
    // Past 16 nested layers the object is drawn without its filters or blend mode.
    if (FLayerDepth >= MaxLayerDepth) {
        PaintObject(Parent, O, Target, M, Cx);
        return;
    }
    const int W = Target.Width(), H = Target.Height();
    // One canvas per nesting depth, reused between paints and only made again when the target's
    // size changes.
    if (FLayerCanvases.size() <= FLayerDepth)
        FLayerCanvases.resize(FLayerDepth + 1);
    if (!FLayerCanvases[FLayerDepth] || FLayerCanvases[FLayerDepth]->Width() != W ||
        FLayerCanvases[FLayerDepth]->Height() != H)
        FLayerCanvases[FLayerDepth] = std::make_unique<render::Canvas>(W, H);
    // Paint can call this again and grow the list, so the canvas is taken before the object is
    // painted into it.
    render::Canvas* const Room = FLayerCanvases[FLayerDepth].get();  // nested layers may grow the list
    Room->Clear(Rgba{0, 0, 0, 0});
    Surface Into(*Room, *this);
    // Alpha and erase children inside this layer act on what it holds rather than being skipped.
    Into.InLayer = true;
    // Filters see the object's own colours; its colour transform applies to what they made.
    const bool Filtered = !O.Place.Filters.empty();
    ++FLayerDepth;
    // With filters, the colour transform is kept back and applied by FilteredLayer to what the
    // filters made.
    PaintObject(Parent, O, Into, M, Filtered ? ColorXform{} : Cx);
    --FLayerDepth;
    render::Layer L = render::CopyOpaquePart(*Room);
    const render::Blend Mode = render::BlendFrom(O.Place.BlendMode);
    // Composited through the target's clip; Colours is set here because Paint only lays out layers
    // on a canvas.
    if (Filtered)
        render::Composite(*Target.Colours(), FilteredLayer(O, std::move(L), Cx), Mode, Target.Clip());
    else
        render::Composite(*Target.Colours(), L, Mode, Target.Clip());
}

std::optional<render::BitmapView> Scene::BitmapOf(const Library& Lib, uint16_t Id)
{
    // The bitmap character Id of Lib, decoded and charged on first use; nothing when missing,
    // refused or not decodable.
    return BitmapsOf(Lib).Find(Id);
}

void Scene::Draw(const Clip& C, render::Canvas& Target, const Transform2D& M, const ColorXform& Cx,
                 const render::Mask* Clip)
{
    Surface Onto(Target, *this);
    Onto.SetClip(Clip);
    // A scale of 1 for filters, and M as the stage that script masks are placed in while this clip
    // is drawn.
    FFilterScale = 1;
    FStage = M;
    Paint(C, Onto, M, Cx);
    // The clip is taken off so the canvas keeps no pointer to the caller's mask after the call.
    Onto.SetClip(nullptr);
}

void Scene::Draw(const render::Bitmap& B, bool Smooth, render::Canvas& Target, const Transform2D& M,
                 const ColorXform& Cx, const render::Mask* Clip)
{
    Surface Onto(Target, *this);
    Onto.SetClip(Clip);
    PaintBitmap(B, Smooth, Onto, M, Cx);
    Onto.SetClip(nullptr);
}

// A script's bitmap: a rectangle of its size filled with it, a pixel a unit.
void Scene::PaintBitmap(const render::Bitmap& B, bool Smooth, Surface& Target, const Transform2D& M,
                        const ColorXform& Cx)
{
    if (B.Width() <= 0 || B.Height() <= 0)
        return;
    struct Only : render::BitmapSource {
        render::BitmapView View;
        std::optional<render::BitmapView> Find(uint16_t) const override { return View; }
    } Source;
    Source.View = B.View();
    render::CompiledShape S;
    render::CompiledShape::Fill F;
    F.Style.Type = Smooth ? FillType::ClippedBitmap : FillType::NonSmoothedClippedBitmap;
    // The one fill names bitmap 1, which the local source answers whatever the id asked.
    F.Style.BitmapId = 1;
    F.Style.Transform.HasScale = true;
    // The bitmap fill's scale is 20 in 16.16 fixed point, so each bitmap pixel spans 20 twips: one
    // pixel on screen at unit stage scale. A 3 × 2 bitmap becomes a 60 × 40 twip rectangle.
    F.Style.Transform.ScaleX = F.Style.Transform.ScaleY = int32_t(Twips) << 16;
    const int32_t W = B.Width() * int32_t(Twips), H = B.Height() * int32_t(Twips);
    const int32_t Xs[] = {0, W, W, 0, 0}, Ys[] = {0, 0, H, H, 0};
    render::ShapeContour Rect;
    for (int I = 0; I < 4; ++I)
        Rect.Edges.push_back({Xs[I], Ys[I], Xs[I], Ys[I], Xs[I + 1], Ys[I + 1], false});
    Rect.Closed = true;
    F.Contours.push_back(std::move(Rect));
    S.Layers.emplace_back().Fills.push_back(std::move(F));
    // Drawn once each time, since a script bitmap's pixels may change between paints.
    Target.DrawOnce(S, M, Cx, &Source);
}

const render::CompiledShape& Scene::Compiled(const DefineShape& S)
{
    // Compiled once per shape tag, keyed by the tag's address, and kept for the scene's life.
    auto It = FShapes.find(&S);
    if (It == FShapes.end())
        It = FShapes.emplace(&S, render::CompileShape(S)).first;
    return It->second;
}

const render::CompiledShape& Scene::Compiled(const DefineMorphShape& M, uint16_t Ratio)
{
    // One entry per morph tag, compiled again whenever another ratio is asked; two instances of
    // one morph at ratios 0 and 65535 recompile on each paint, and a reference returned earlier
    // then shows the latest ratio.
    auto It = FMorphs.find(&M);
    if (It == FMorphs.end())
        It = FMorphs.emplace(&M, std::pair(Ratio, render::CompileShape(render::MorphAt(M, Ratio)))).first;
    else if (It->second.first != Ratio)
        It->second = std::pair(Ratio, render::CompileShape(render::MorphAt(M, Ratio)));
    return It->second.second;
}

const text::EmbeddedFont* Scene::Embedded(const DefineFont2& F)
{
    auto It = FEmbedded.find(&F);
    if (It == FEmbedded.end()) {
        std::optional<text::EmbeddedFont> E;
        // A font without glyphs caches nothing usable, and Embedded returns nullptr for it every
        // time.
        if (!F.Glyphs.empty()) {
            E.emplace();
            // DefineFont3 outlines are in twentieths, 20,480 units an em; other fonts use 1,024.
            E->EmSize = F.Version == 3 ? 20480 : 1024;
            for (size_t I = 0; I < F.Glyphs.size() && I < F.Codes.size(); ++I)
                E->Glyphs.emplace(char32_t(F.Codes[I]), unsigned(I));
            E->Advances.resize(F.Glyphs.size());
            for (size_t I = 0; I < F.Glyphs.size(); ++I) {
                if (F.Layout && I < F.Layout->Advances.size()) {
                    E->Advances[I] = F.Layout->Advances[I];
                    continue;
                }
                // Without a layout: the glyph's right edge.
                double X = 0, Right = 0;
                // The right edge is the largest pen position after each record, counting from 0:
                // anchors of curves count, their controls do not.
                for (const ShapeRecord& R : F.Glyphs[I].Records) {
                    if (R.Type == ShapeRecord::StyleChange) {
                        if (R.HasMove)
                            X = R.X;
                    } else {
                        X += R.X + (R.Type == ShapeRecord::CurvedEdge ? R.AnchorX : 0);
                    }
                    Right = std::max(Right, X);
                }
                E->Advances[I] = Right;
            }
            if (F.Layout) {
                E->Ascent = F.Layout->Ascent;
                E->Descent = F.Layout->Descent;
            } else {
                // Without a layout the ascent and descent are taken as 80% and 20% of the em,
                // 819.2 and 204.8 units for a 1,024 em.
                E->Ascent = 0.8 * E->EmSize;
                E->Descent = 0.2 * E->EmSize;
            }
        }
        It = FEmbedded.emplace(&F, std::move(E)).first;
    }
    return It->second ? &*It->second : nullptr;
}

text::TextStyle Scene::StyleOf(const DefineEditText& Def, const text::HtmlFormat& Format, const Library* From)
{
    text::TextStyle S;
    // The font is looked up in From's library when given, else in the scene's own movie.
    if (Def.FontId)
        if (const TagValue* F = (From ? *From : FLib).Character(*Def.FontId))
            if (auto* F2 = std::get_if<DefineFont2>(F)) {
                S.Family = F2->Name;
                // Trailing NUL bytes of the stored name are cut, so the family matches device font
                // names.
                while (!S.Family.empty() && S.Family.back() == '\0')
                    S.Family.pop_back();
                S.Bold = F2->Flags & FontFlag::Bold;
                S.Italic = F2->Flags & FontFlag::Italic;
                if (Def.Has(EditFlag::UseOutlines))
                    S.Embedded = Embedded(*F2);
            }
    // Sizes, margins and bounds are converted from twips to pixels, which layout works in.
    S.Size = Def.FontHeight / Twips;
    if (Def.TextLayout) {
        S.Align = Def.TextLayout->Align;
        S.LeftMargin = Def.TextLayout->LeftMargin / Twips;
        S.RightMargin = Def.TextLayout->RightMargin / Twips;
        S.Indent = Def.TextLayout->Indent / Twips;
        S.Leading = Def.TextLayout->Leading / Twips;
    }
    S.Multiline = Def.Has(EditFlag::Multiline);
    S.WordWrap = Def.Has(EditFlag::WordWrap);
    S.Width = (Def.Bounds.XMax - Def.Bounds.XMin) / Twips;
    S.Height = (Def.Bounds.YMax - Def.Bounds.YMin) / Twips;
    // An embedded font keeps its glyphs whatever face the HTML names.
    if (Format.Face && !S.Embedded)
        S.Family = *Format.Face;
    // Each property the HTML format sets overrides the definition's; letter spacing, block indent
    // and bullets default to none.
    S.Bold = Format.Bold.value_or(S.Bold);
    S.Italic = Format.Italic.value_or(S.Italic);
    S.Size = Format.Size.value_or(S.Size);
    S.Align = Format.Align.value_or(S.Align);
    S.LeftMargin = Format.LeftMargin.value_or(S.LeftMargin);
    S.RightMargin = Format.RightMargin.value_or(S.RightMargin);
    S.Indent = Format.Indent.value_or(S.Indent);
    S.Leading = Format.Leading.value_or(S.Leading);
    S.LetterSpacing = Format.LetterSpacing.value_or(0);
    S.BlockIndent = Format.BlockIndent.value_or(0);
    S.Bullet = Format.Bullet.value_or(false);
    if (Format.TabStops)
        S.TabStops.assign(Format.TabStops->begin(),
                          Format.TabStops->begin() + std::ptrdiff_t(std::min(Format.TabStops->size(), text::MaxTabStops)));
    // Movies before SWF 8 count trailing spaces in layout.
    S.TrailingSpacesCount = (From ? *From : FLib).Source().Header.Version < 8;
    // A field that uses outlines shows the embedded font its text's format names.
    if (Format.Face && Def.Has(EditFlag::UseOutlines))
        if (const DefineFont2* F = (From ? *From : FLib).EmbeddedFont(*Format.Face, S.Bold, S.Italic))
            S.Embedded = Embedded(*F);
    return S;
}

const DefineFont2* Scene::FontOf(const text::EmbeddedFont* E) const
{
    // Finds which font tag an embedded font was made from by scanning the cache; nullptr for an
    // unknown or null font.
    for (const auto& [Font, Made] : FEmbedded)
        if (Made && &*Made == E)
            return Font;
    return nullptr;
}

const text::Layout& Scene::LayoutOf(const DefineEditText& Def, const std::string& Text, const text::TextStyle& Style,
                                    const std::vector<text::StyleRun>& Runs)
{
    // One layout per field definition: the layout is laid out again only when the text, style or
    // runs differ from what it was laid out for.
    auto [It, New] = FLayouts.try_emplace(&Def);
    if (New || It->second.Text != Text || !(It->second.Style == Style) || It->second.Runs != Runs) {
        // The old charge is released before the new layout is made, so the budget never holds
        // both.
        It->second.Charge = {};
        It->second.Runs = Runs;
        // Without runs the whole text is in Style; with them, each run's style applies and Style
        // is not used.
        It->second.Laid = Runs.empty() ? text::LayOut(FFaces, FFonts ? *FFonts : NoFonts(), Text, Style)
                                       : text::LayOut(FFaces, FFonts ? *FFonts : NoFonts(), Text, Runs);
        It->second.Charge = avm1::MemoryCharge(FBudget, avm1::MemoryUse::TextLayouts, text::LayoutBytes(It->second.Laid));
        It->second.Text = Text;
        It->second.Style = Style;
    }
    return It->second.Laid;
}

const Scene::GlyphOutline* Scene::OutlineOf(FT_Face Face, unsigned Index, long Size)
{
    const auto Key = std::make_tuple(Face, Index, Size);
    if (auto It = FOutlines.find(Key); It != FOutlines.end())
        return &It->second;
    // At 72 dpi a 26.6 size in points equals one in pixels: a 12-pixel size is 768.
    FT_Set_Char_Size(Face, 0, static_cast<FT_F26Dot6>(Size), 72, 72);
    // Unhinted outlines only; a glyph that fails to load or is not an outline returns nullptr and
    // is not cached, so it is tried again next time.
    if (FT_Load_Glyph(Face, Index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        Face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return nullptr;
    constexpr size_t MaxOutlines = 8192;
    // Past 8,192 outlines the cache is emptied whole, after which earlier pointers returned here
    // no longer hold; callers use each one before asking for another.
    if (FOutlines.size() >= MaxOutlines)
        FOutlines.clear();
    GlyphOutline& G = FOutlines[Key];
    // The outline is kept in FreeType pixels, y up; PaintField maps it into the field when
    // drawing.
    OutlineTarget T{&G.Outline, [](double X, double Y) { return Point{X, Y}; }, {}};
    // No shift and no delta: coordinates reach the callbacks unscaled, in 26.6.
    FT_Outline_Funcs Funcs{MoveCb, LineCb, ConicCb, CubicCb, 0, 0};
    FT_Outline_Decompose(&Face->glyph->outline, &Funcs, &T);
    FT_BBox Box;
    // The control box includes off-curve points, so it can be wider than the inked outline but
    // never narrower.
    FT_Outline_Get_CBox(&Face->glyph->outline, &Box);
    G.XMin = Box.xMin / 64.0;
    G.XMax = Box.xMax / 64.0;
    G.YMin = Box.yMin / 64.0;
    G.YMax = Box.yMax / 64.0;
    return &G;
}

render::Mask& Scene::FieldMask(const std::array<Point, 4>& Corners, const render::Mask* Outer, int Width, int Height)
{
    // Each fill starts from a cleared mask and is clipped by Outer, so the mask holds the field's
    // quad within the clip in force.
    auto Fill = [&](render::Mask& Inside) {
        Inside.Clear();
        Inside.SetClipMask(Outer);
        MaskSink ToMask(Inside);
        render::FillPath(RectPath(Corners), render::FillRule::NonZero, Width, Height, ToMask);
        Inside.SetClipMask(nullptr);
    };
    const size_t Bytes = size_t(Width) * size_t(Height);
    // Under another clip, when aliased, or when a mask would take more than its share of the
    // cache, a single scratch mask is filled again on every call; the reference returned holds
    // only until the next call.
    if (Outer || render::Aliased() || Bytes > MaxFieldMaskBytes / MaxFieldMasks) {
        // Under another clip the mask depends on that clip's coverage too: made afresh.
        if (!FFieldMask || FFieldMask->Width() != Width || FFieldMask->Height() != Height)
            FFieldMask = std::make_unique<render::Mask>(Width, Height);
        Fill(*FFieldMask);
        return *FFieldMask;
    }
    ++FFieldMaskUses;
    // A mask kept for the same canvas size and the same four corners is reused as it is; the
    // counter marks its last use.
    for (KeptMask& K : FFieldMasks)
        if (K.Coverage->Width() == Width && K.Coverage->Height() == Height && K.Corners == Corners) {
            K.LastUse = FFieldMaskUses;
            return *K.Coverage;
        }
    KeptMask* Slot = nullptr;
    if (FFieldMasks.size() < MaxFieldMasks) {
        Slot = &FFieldMasks.emplace_back();
    } else {
        // With all slots taken, the least recently used one is filled again.
        Slot = &*std::min_element(FFieldMasks.begin(), FFieldMasks.end(),
                                  [](const KeptMask& A, const KeptMask& B) { return A.LastUse < B.LastUse; });
    }
    if (!Slot->Coverage || Slot->Coverage->Width() != Width || Slot->Coverage->Height() != Height)
        Slot->Coverage = std::make_unique<render::Mask>(Width, Height);
    Slot->Corners = Corners;
    Slot->LastUse = FFieldMaskUses;
    Fill(*Slot->Coverage);
    return *Slot->Coverage;
}

text::Layout Scene::Measure(const DefineEditText& Def, const std::string& Text, const text::HtmlFormat& Format,
                            const Library* From, const std::vector<std::pair<size_t, text::HtmlFormat>>& Runs)
{
    // A single run carries nothing Style does not, so runs are only used when there are two or
    // more.
    const text::TextStyle Style = StyleOf(Def, Format, From);
    std::vector<text::StyleRun> Styles;
    bool Embedded = Style.Embedded;
    if (Runs.size() > 1)
        for (const auto& [Length, F] : Runs) {
            Styles.push_back({Length, StyleOf(Def, F, From)});
            Embedded = Embedded || Styles.back().Style.Embedded;
        }
    // With no device fonts and no embedded glyphs nothing can be laid out, and an empty layout is
    // returned.
    if (!FFonts && !Embedded)
        return {};
    // Through the cache PaintField uses, keyed by the definition, so measuring and painting the
    // same text do the work once.
    return LayoutOf(Def, Text, Style, Styles);
}

void Scene::ForgetField(const DefineEditText* Def)
{
    // Every cache kept per field definition drops it; recorded text drawings are found by scanning
    // for their key's definition.
    FLayouts.erase(Def);
    FLastText.erase(Def);
    std::erase_if(FTextDrawn, [Def](const auto& E) { return std::get<0>(E.first) == Def; });
}

text::Layout Scene::MeasureText(std::string_view Text, const text::TextStyle& Style)
{
    if (!FFonts && !Style.Embedded)
        return {};
    // Laid out afresh each time, without the per-field cache.
    return text::LayOut(FFaces, FFonts ? *FFonts : NoFonts(), Text, Style);
}

void Scene::PaintField(const Clip& Parent, const DisplayObject& O, const DefineEditText& Def, Surface& Target,
                       const Transform2D& M, const ColorXform& Cx)
{
    FieldState St;
    // Without field state from the runtime, the definition's initial text is shown, with
    // background and border both following its border flag; an HTML definition's text is parsed
    // here.
    St.Text = Def.InitialText.value_or("");
    St.Background = St.Border = Def.Has(EditFlag::Border);
    if (FContent) {
        St = FContent(Parent, O, Def);
    } else if (Def.Has(EditFlag::Html)) {
        text::HtmlText H = text::ParseHtml(St.Text);
        St.Text = std::move(H.Text);
        St.Format = std::move(H.First);
        if (H.Runs.size() > 1)
            St.Runs = std::move(H.Runs);
    }
    if (St.Background || St.Border) {
        const FieldBox Box = FieldBoxOf(Def.Bounds, M);
        // The colour transform applies to the background and border colours as to the text,
        // premultiplied for blending.
        if (St.Background && !Box.Inside.Empty())
            Target.Fill(Box.Inside, render::FillRule::NonZero, render::Premultiply(Cx.Apply(St.BackgroundColor)));
        if (St.Border && !Box.Edge.Empty()) {
            Target.Fill(Box.Edge, render::FillRule::NonZero, render::Premultiply(Cx.Apply(St.BorderColor)));
        } else if (St.Border) {
            // A rotated or skewed field gets a hairline around its quad, mitred at the corners, in
            // place of the pixel border.
            render::StrokeStyle Hairline;
            Hairline.Joins = render::Join::Miter;
            Target.Stroke(RectPath(Def.Bounds, M), Hairline, render::Premultiply(Cx.Apply(St.BorderColor)));
        }
    }
    const text::TextStyle Style = StyleOf(Def, St.Format, &Parent.Lib());
    // Text whose formatting differs along it is laid out in runs, each drawn in its own colour.
    std::vector<text::StyleRun> Runs;
    std::vector<std::optional<uint32_t>> RunColors;
    bool Embedded = Style.Embedded;
    if (St.Runs.size() > 1)
        for (const auto& [Length, Format] : St.Runs) {
            Runs.push_back({Length, StyleOf(Def, Format, &Parent.Lib())});
            RunColors.push_back(Format.Color);
            Embedded = Embedded || Runs.back().Style.Embedded;
        }
    // Nothing more is drawn for empty text, or when no font can lay it out; the box is already
    // painted.
    if (St.Text.empty() || (!FFonts && !Embedded))
        return;
    const text::Layout& L = LayoutOf(Def, St.Text, Style, Runs);
    // Each missing character is warned about once, through Warn.
    for (char32_t C : L.Missing)
        Warn("no font has the character U+" + std::to_string(uint32_t(C)));
    if (L.Cut)
        Warn("a text field shows only the first " + std::to_string(text::MaxLaidOut) + " characters of its text");

    // Text stays inside the field, and inside the clip already in force.
    const render::Mask* Outer = Target.Clip();
    // The text is clipped to the field's quad within the clip already in force.
    render::Mask& Inside = FieldMask(RectCorners(Def.Bounds, M), Outer, Target.Width(), Target.Height());
    Target.SetClip(&Inside);

    // Single-line fields scroll by pixels, multiline ones by lines (the first shown is Scroll).
    const double Shift = Style.Multiline ? 0 : St.HScroll;
    double Rise = 0;
    // Rise is the distance from the first baseline to that of line Scroll, clamped to the last
    // line: with baselines 12, 26 and 40 and Scroll 3, the text moves up 28 pixels.
    if (Style.Multiline && St.Scroll > 1 && !L.Lines.empty())
        Rise = L.Lines[std::min<size_t>(size_t(St.Scroll), L.Lines.size()) - 1].Baseline - L.Lines[0].Baseline;
    auto InkOf = [&](const std::optional<uint32_t>& Packed) {
        // The definition's colour or black; a packed 0xRRGGBB format colour replaces red, green
        // and blue but keeps the alpha (0xFF8000 gives 255, 128, 0), and a text colour set by
        // script replaces all of it.
        Rgba Color = Def.TextColor.value_or(Rgba{0, 0, 0, 255});
        if (Packed)
            Color = Rgba{uint8_t(*Packed >> 16), uint8_t(*Packed >> 8), uint8_t(*Packed), Color.A};
        return render::Premultiply(Cx.Apply(St.TextColor.value_or(Color)));
    };
    const render::Argb Ink = InkOf(St.Format.Color);

    // On a canvas under no other clip, what the text blended is a matter of the field, its text,
    // scroll, colour and place: drawn that way before, it is replayed.
    render::Canvas* Direct = Target.Colours();
    std::optional<TextKey> Key;
    const std::array<double, 8> Place{Shift, Rise, M.A, M.B, M.C, M.D, M.Tx, M.Ty};
    // Only on a canvas with no clip in force, not inside another recording, without runs,
    // unaliased, and with a finite place; otherwise the text is drawn without caching.
    if (Direct && !Outer && !Direct->IsRecording() && Runs.empty() && !render::Aliased() &&
        std::all_of(Place.begin(), Place.end(), [](double V) { return std::isfinite(V); })) {
        // Text that changes every frame (a ticker) is not recorded: only text drawn the same way
        // as the last time the field was painted.
        TextKey& Last = FLastText[&Def];
        // The first paint only notes what was drawn, the second identical paint records the
        // drawing under that note, and a third replays it; a field whose text or place changes
        // each frame never records.
        if (std::get<1>(Last) == St.Text && std::get<2>(Last) == Place && std::get<3>(Last) == Ink &&
            std::get<4>(Last) == Target.Width() && std::get<5>(Last) == Target.Height() && std::get<6>(Last) == St.Format &&
            std::get<0>(Last)) {
            Key = Last;
            if (auto It = FTextDrawn.find(*Key); It != FTextDrawn.end()) {
                Direct->Replay(It->second);
                Target.SetClip(Outer);
                return;
            }
        } else {
            std::get<0>(Last) = &Def;
            // Assigning keeps the string's capacity, so a text of similar length allocates
            // nothing.
            std::get<1>(Last).assign(St.Text);  // in the room the last text had
            std::get<2>(Last) = Place;
            std::get<3>(Last) = Ink;
            std::get<4>(Last) = Target.Width();
            std::get<5>(Last) = Target.Height();
            std::get<6>(Last) = St.Format;
        }
    }
    // The paths of the glyphs shown and the first contour of each glyph, kept between calls.
    render::Path& Glyphs = FGlyphPath;
    render::Path& Shapes = FShapePath;
    std::vector<size_t>& GlyphStarts = FGlyphStarts;
    std::vector<size_t>& ShapeStarts = FShapeStarts;
    // The field's bounds in target pixels, rounded outwards, for culling glyphs.
    const PixelBox Field = Corners([&](double X, double Y) { return M.Apply({X, Y}); }, Def.Bounds.XMin, Def.Bounds.YMin,
                                   Def.Bounds.XMax, Def.Bounds.YMax);
    // The glyphs of the runs drawn in Color (all of them without runs).
    auto DrawIn = [&](render::Argb Color) {
        Glyphs.Clear();
        Shapes.Clear();
        GlyphStarts.clear();
        ShapeStarts.clear();
        for (const text::PlacedGlyph& G : L.Glyphs) {
            // Tabs only move the pen; they have no glyph to draw.
            if (G.Ch == U'\t')
                continue;
            const bool Run = !Runs.empty() && G.Run < Runs.size();
            // Each pass draws only the runs whose ink is this pass's colour.
            if (Run && InkOf(RunColors[G.Run]) != Color)
                continue;
            const text::TextStyle& S = Run ? Runs[G.Run].Style : Style;
            // A glyph with no FreeType face comes from the embedded font's own shapes.
            if (!G.Face) {
                const DefineFont2* F2 = FontOf(S.Embedded);
                if (F2 && G.Index < F2->Glyphs.size()) {
                    // Em units to pixels: a 12-pixel size in a 1,024-unit em gives 12 / 1,024
                    // pixels per unit, and 12 / 20,480 for a DefineFont3 font.
                    const double Scale = S.Size / S.Embedded->EmSize;
                    ShapeStarts.push_back(Shapes.Contours().size());
                    AddGlyphShape(Shapes, F2->Glyphs[G.Index], [&](double X, double Y) {
                        const double FX = G.X - Shift + X * Scale, FY = G.Y - Rise + Y * Scale;  // field pixels, y down
                        return M.Apply({Def.Bounds.XMin + FX * Twips, Def.Bounds.YMin + FY * Twips});
                    });
                }
                continue;
            }
            // The outline is fetched at the run's size in 26.6, so a 12-pixel size asks for 768.
            const GlyphOutline* Outline = OutlineOf(G.Face, G.Index, std::lround(S.Size * 64));  // 26.6
            if (!Outline)
                continue;
            auto Map = [&](double X, double Y) {
                // FreeType outlines have y up, so their y is subtracted to place them in the
                // field's downward pixels.
                const double FX = G.X - Shift + X, FY = G.Y - Rise - Y;  // field pixels, y down
                return M.Apply({Def.Bounds.XMin + FX * Twips, Def.Bounds.YMin + FY * Twips});
            };
            // A glyph whose pixels are all outside the field's pixels is cut away by the field's mask
            // whole: it is left out (most of a scrolling ticker's line).
            if (Apart(Corners(Map, Outline->XMin, Outline->YMin, Outline->XMax, Outline->YMax), Field))
                continue;
            GlyphStarts.push_back(Glyphs.Contours().size());
            AppendMapped(Glyphs, Outline->Outline, Map);
        }
        // FreeType outlines fill by nonzero winding, embedded SWF glyph shapes by even-odd.
        if (!Glyphs.Empty())
            Target.FillPieces(Glyphs, GlyphStarts, render::FillRule::NonZero, Color, FGlyphCoverage);
        if (!Shapes.Empty())
            Target.FillPieces(Shapes, ShapeStarts, render::FillRule::EvenOdd, Color, FGlyphCoverage);
    };
    // Capped at a quarter of the text cache's budget; a larger drawing fills the recording and is
    // not kept.
    render::Recording Drawn(MaxTextDrawnPixels / 4);
    if (Key)
        Direct->SetRecording(&Drawn);
    if (Runs.empty()) {
        DrawIn(Ink);
    } else {
        // One pass for each distinct ink, in the order the runs first use it, so each colour's
        // glyphs are filled together in one call.
        std::vector<render::Argb> Inks;
        for (const std::optional<uint32_t>& C : RunColors)
            if (std::find(Inks.begin(), Inks.end(), InkOf(C)) == Inks.end())
                Inks.push_back(InkOf(C));
        for (render::Argb I : Inks)
            DrawIn(I);
    }
    // The field's mask is taken off before any return, so the siblings that follow are not clipped
    // to this field.
    Target.SetClip(Outer);
    if (!Key)
        return;
    Direct->SetRecording(nullptr);
    if (Drawn.Full())
        return;
    // Counted as in FDrawn: the recording, what a replay keeps under it, the entry and its text.
    const size_t Cost = 3 * Drawn.Pixels() + 64 + St.Text.size() / 4;
    // Past the cap the whole text cache is dropped rather than any one entry.
    if (FTextDrawnPixels + Cost > MaxTextDrawnPixels) {
        FTextDrawn.clear();
        FTextDrawnPixels = 0;
    }
    FTextDrawnPixels += Cost;
    FTextDrawn.emplace(std::move(*Key), std::move(Drawn));
}

void Scene::PaintStaticText(const Library& Lib, const DefineText& T, Surface& Target, const Transform2D& M,
                            const ColorXform& Cx)
{
    const Transform2D ToText = M * Transform2D::FromMatrix(T.Transform);
    const std::vector<Shape>* Glyphs = nullptr;
    double Em = 1024;
    Rgba Color{0, 0, 0, 255};
    double X = 0, Y = 0, Height = 0;
    // Font, colour, position and height carry over from record to record; each record only changes
    // what it sets.
    for (const TextRecord& R : T.Records) {
        if (R.FontId) {
            // A font id that is not a font leaves no glyphs: the record's glyphs still advance the
            // pen but draw nothing.
            Glyphs = nullptr;
            if (const TagValue* F = Lib.Character(*R.FontId)) {
                if (auto* F1 = std::get_if<DefineFont>(F))
                    Glyphs = &F1->Glyphs, Em = 1024;
                else if (auto* F2 = std::get_if<DefineFont2>(F))
                    Glyphs = &F2->Glyphs, Em = F2->Version == 3 ? 20480 : 1024;
            }
            Height = R.Height;
        }
        if (R.Color)
            Color = *R.Color;
        if (R.XOffset)
            X = *R.XOffset;
        if (R.YOffset)
            Y = *R.YOffset;
        render::Path P;
        for (const GlyphEntry& G : R.Glyphs) {
            if (Glyphs && G.Index < Glyphs->size()) {
                // Height is in twips and the glyph in em units: a 240-twip height in a 1,024 em
                // gives 0.234375 twips a unit, placed through the text's own matrix.
                const double S = Height / Em;
                AddGlyphShape(P, (*Glyphs)[G.Index], [&](double GX, double GY) { return ToText.Apply({X + GX * S, Y + GY * S}); });
            }
            X += G.Advance;
        }
        // Each record is filled as one even-odd path in its colour.
        if (!P.Empty())
            Target.Fill(P, render::FillRule::EvenOdd, render::Premultiply(Cx.Apply(Color)));
    }
}

}  // namespace swf::player
