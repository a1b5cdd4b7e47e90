// MovieClip's drawing methods: lineStyle, lineGradientStyle, beginFill, beginGradientFill,
// moveTo, lineTo, curveTo, endFill and clear, recorded in the clip's Drawing; and setMask.
#include <algorithm>
#include <cmath>

#include "Interpreter.h"
#include "Operators.h"
#include "Runtime.h"

namespace swf::player {

using avm1::CallArgs;
using avm1::Object;
using avm1::Realm;
using avm1::Value;

namespace {

// Twenty twips make a pixel. Scripts give sizes and points in pixels, and the drawing stores
// twips.
constexpr double Twips = 20;

// Every drawing method starts here. Only a live clip object yields its clip's Drawn record, so on
// a removed clip, or on an object that is not a clip, each method does nothing.
render::Drawing* DrawingOf(const Value& This)
{
    Object* O = This.ObjectOrNull();
    auto* C = O ? dynamic_cast<ClipObject*>(O) : nullptr;
    return C && C->Alive() ? &C->GetClip()->Drawn : nullptr;
}

// Pixels to whole twips, saturated; NaN is 0.
int32_t ToTwips(double V)
{
    // std::clamp passes NaN through unchanged, and converting NaN to int32_t is undefined
    // behaviour, so NaN is caught first.
    if (std::isnan(V))
        return 0;
    // For example, 10.26 pixels is 205.2 twips, rounded to 205. Both 1e10 pixels and Infinity
    // saturate at 2147483647.
    return int32_t(std::clamp(std::round(V * Twips), -2147483647.0, 2147483647.0));
}

// A colour number and an alpha in percent (default 100) as a colour.
Rgba ColorOf(Realm& R, const Value& Rgb, const Value& Alpha)
{
    // ToInt32 wraps, and the byte casts below keep only the low 24 bits. So 0xFF8000 gives red
    // 255, green 128 and blue 0, and -1 gives white.
    const uint32_t C = uint32_t(avm1::ToInt32(R, Rgb));
    double A = 100;
    // An absent or undefined alpha is 100, but one that converts to NaN is 0, which is fully
    // transparent.
    if (!Alpha.IsUndefined()) {
        A = avm1::ToNumber(R, Alpha);
        A = std::isnan(A) ? 0 : std::clamp(A, 0.0, 100.0);
    }
    // The alpha byte truncates: 50 percent gives 127.5, stored as 127.
    return Rgba{uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C), uint8_t(A * 255 / 100)};
}

// Reads the length of an array-like object, truncated and capped at 65536. A missing, NaN, zero or
// negative length is 0, which makes a gradient invalid.
size_t LengthOf(Realm& R, Object& O)
{
    const double L = avm1::ToNumber(R, R.Get(O, "length"));
    return L > 0 ? size_t(std::min(L, 65536.0)) : 0;
}

// Elements are read as properties named by their decimal index, so any object with "0", "1" and so
// on works, not only arrays.
double NumberAt(Realm& R, Object& O, size_t I) { return avm1::ToNumber(R, R.Get(O, std::to_string(I))); }

double NumberOf(Realm& R, Object& O, std::string_view Name) { return avm1::ToNumber(R, R.Get(O, Name)); }

// A gradient matrix object as a matrix from the gradient square (-16384..16384 twips) to the
// clip's twips: a box {matrixType: "box", x, y, w, h, r}, a geom Matrix {a, b, c, d, tx, ty}, or
// the 3x3 form {a, b, d, e, g, h} on a unit square.
Matrix GradientMatrix(Realm& R, Object& M)
{
    double A = 1, B = 0, C = 0, D = 1, Tx = 0, Ty = 0;
    // Non-finite components become 0, so a NaN width collapses the gradient instead of reaching
    // the fixed-point conversion.
    auto Fin = [](double V) { return std::isfinite(V) ? V : 0.0; };
    if (avm1::ToString(R, R.Get(M, "matrixType")) == "box") {
        const double X = Fin(NumberOf(R, M, "x")), Y = Fin(NumberOf(R, M, "y"));
        const double W = Fin(NumberOf(R, M, "w")), H = Fin(NumberOf(R, M, "h")), Rot = Fin(NumberOf(R, M, "r"));
        // The square is 32768 twips (1638.4 pixels) wide, so dividing by 1638.4 makes it W pixels
        // wide. Example: w 100, h 50, r 0 at x 0, y 0 gives A ≈ 0.061 and D ≈ 0.0305, with the
        // centre at 1000, 500 twips.
        const double Sx = W / 1638.4, Sy = H / 1638.4, Cos = std::cos(Rot), Sin = std::sin(Rot);
        A = Sx * Cos;
        B = Sx * Sin;
        C = -Sy * Sin;
        D = Sy * Cos;
        Tx = (X + W / 2) * Twips;
        Ty = (Y + H / 2) * Twips;
    } else if (R.Has(M, "tx") || R.Has(M, "ty")) {
        A = Fin(NumberOf(R, M, "a"));
        B = Fin(NumberOf(R, M, "b"));
        C = Fin(NumberOf(R, M, "c"));
        D = Fin(NumberOf(R, M, "d"));
        Tx = Fin(NumberOf(R, M, "tx")) * Twips;
        Ty = Fin(NumberOf(R, M, "ty")) * Twips;
    } else {
        // In the 3x3 form this division makes an a of 200 stretch the square over 200 pixels. Its
        // d and e are the second row, so they fill C and D.
        A = Fin(NumberOf(R, M, "a")) / 1638.4;
        B = Fin(NumberOf(R, M, "b")) / 1638.4;
        C = Fin(NumberOf(R, M, "d")) / 1638.4;
        D = Fin(NumberOf(R, M, "e")) / 1638.4;
        Tx = Fin(NumberOf(R, M, "g")) * Twips;
        Ty = Fin(NumberOf(R, M, "h")) * Twips;
    }
    // Components go to 16.16 fixed point, saturated: 0.061035 becomes 4000.
    auto Fixed = [](double V) { return int32_t(std::lround(std::clamp(V * 65536.0, -2147483647.0, 2147483647.0))); };
    Matrix Out;
    Out.HasScale = true;
    Out.ScaleX = Fixed(A);
    Out.ScaleY = Fixed(D);
    // The rotate/skew pair is flagged only when one of them is non-zero, so a plain scale stays a
    // scale-only matrix.
    Out.HasRotate = B != 0 || C != 0;
    Out.RotateSkew0 = Fixed(B);
    Out.RotateSkew1 = Fixed(C);
    Out.TranslateX = int32_t(std::clamp(std::round(Tx), -2147483647.0, 2147483647.0));
    Out.TranslateY = int32_t(std::clamp(std::round(Ty), -2147483647.0, 2147483647.0));
    return Out;
}

// The gradient fill the arguments of beginGradientFill and lineGradientStyle describe, or none
// when they describe none: (type, colors, alphas, ratios, matrix[, spread[, interpolation[,
// focal]]]).
std::optional<FillStyle> GradientOf(CallArgs& A)
{
    // With fewer than five or more than eight arguments there is no gradient, and both callers
    // then leave the drawing's style as it was.
    if (A.Count() < 5 || A.Count() > 8)
        return std::nullopt;
    Realm& R = A.R;
    const std::string Type = avm1::ToString(R, A[0]);
    // The type compares case-sensitively, so "Linear" gives no gradient.
    if (Type != "linear" && Type != "radial")
        return std::nullopt;
    Object *Colors = A[1].ObjectOrNull(), *Alphas = A[2].ObjectOrNull(), *Ratios = A[3].ObjectOrNull();
    Object* M = A[4].ObjectOrNull();
    if (!Colors || !Alphas || !Ratios || !M)
        return std::nullopt;
    const size_t N = LengthOf(R, *Colors);
    // Colours, alphas and ratios must all have the same non-zero length.
    if (N == 0 || LengthOf(R, *Alphas) != N || LengthOf(R, *Ratios) != N)
        return std::nullopt;
    FillStyle F;
    F.Type = Type == "linear" ? FillType::LinearGradient : FillType::RadialGradient;
    // Only the first 15 entries are taken; the rest are ignored without making the gradient
    // invalid.
    for (size_t I = 0; I < N && I < 15; ++I) {
        double Ratio = NumberAt(R, *Ratios, I);
        // A ratio of -1 or below, or of 256 or above, rejects the whole gradient; NaN passes both
        // tests. Inside that range a ratio truncates: -0.5 becomes 0 and 127.9 becomes 127.
        if (Ratio <= -1 || Ratio >= 256)
            return std::nullopt;
        Ratio = std::isnan(Ratio) ? 0 : std::clamp(Ratio, 0.0, 255.0);
        GradRecord G;
        G.Ratio = uint8_t(Ratio);
        G.Color = ColorOf(R, R.Get(*Colors, std::to_string(I)), R.Get(*Alphas, std::to_string(I)));
        F.Grad.Records.push_back(G);
    }
    F.Transform = GradientMatrix(R, *M);
    if (A.Count() > 5) {
        const std::string Spread = avm1::ToString(R, A[5]);
        // "reflect" is 1, "repeat" is 2, and any other string is 0.
        F.Grad.SpreadMode = Spread == "reflect" ? 1 : Spread == "repeat" ? 2 : 0;
    }
    if (A.Count() > 6)
        F.Grad.InterpolationMode = avm1::ToString(R, A[6]) == "linearRGB" ? 1 : 0;
    if (A.Count() > 7 && F.Type == FillType::RadialGradient) {
        // The focal point counts only for a radial gradient, stored in 8.8 fixed point: 0.5
        // becomes 128 and -1 becomes -256. One that rounds to 0, such as 0.001, leaves the
        // gradient radial.
        double Focal = avm1::ToNumber(R, A[7]);
        Focal = std::isnan(Focal) ? 0 : std::clamp(Focal, -1.0, 1.0);
        F.Grad.FocalPoint = int16_t(std::lround(Focal * 256));
        if (F.Grad.FocalPoint != 0)
            F.Type = FillType::FocalGradient;
    }
    return F;
}

Value LineStyleMethod(CallArgs& A)
{
    render::Drawing* D = DrawingOf(A.This);
    if (!D)
        return Value();
    // Without a thickness the line style is removed, so the lines and curves that follow draw no
    // stroke.
    if (A.Count() == 0 || A[0].IsUndefined()) {
        D->SetLine(std::nullopt);
        return Value();
    }
    Realm& R = A.R;
    LineStyle L;
    double W = avm1::ToNumber(R, A[0]);
    // Width is in pixels from 0 to 255, with NaN as 0: 2.5 pixels is 50 twips.
    W = std::isnan(W) ? 0 : std::clamp(W, 0.0, 255.0);
    L.Width = uint16_t(std::lround(W * Twips));
    L.Color = ColorOf(R, A[1], A[2]);
    L.PixelHinting = A.Count() > 3 && avm1::ToBoolean(R, A[3]);
    if (A.Count() > 4) {
        const std::string S = avm1::ToString(R, A[4]);
        // Scale mode "none" stops both scalings, and "horizontal" or "vertical" stops one each.
        // "normal" and any other string stop neither.
        L.NoHScale = S == "none" || S == "horizontal";
        L.NoVScale = S == "none" || S == "vertical";
    }
    if (A.Count() > 5) {
        const std::string Caps = avm1::ToString(R, A[5]);
        // Caps: "none" is 1, "square" is 2 and anything else is 0. One value serves both ends.
        L.StartCap = L.EndCap = Caps == "none" ? 1 : Caps == "square" ? 2 : 0;
    }
    if (A.Count() > 6) {
        const std::string Join = avm1::ToString(R, A[6]);
        L.Join = Join == "bevel" ? 1 : Join == "miter" ? 2 : 0;
    }
    // The miter limit defaults to 3 and, NaN included, ends between 1 and 255 in 8.8 fixed point:
    // 3 becomes 768 and 2.5 becomes 640.
    double Miter = A.Count() > 7 ? avm1::ToNumber(R, A[7]) : 3;
    Miter = std::isnan(Miter) ? 3 : std::clamp(Miter, 1.0, 255.0);
    L.MiterLimit = uint16_t(std::lround(Miter * 256));
    // The new style replaces the whole line style, including any gradient that an earlier
    // lineGradientStyle gave it.
    D->SetLine(L);
    return Value();
}

Value LineGradientStyleMethod(CallArgs& A)
{
    render::Drawing* D = DrawingOf(A.This);
    // A gradient needs a line to go on. Before any lineStyle, or after lineStyle() removed the
    // line, the call does nothing.
    if (!D || !D->Line())
        return Value();
    if (std::optional<FillStyle> F = GradientOf(A)) {
        // The current line is copied, so its width, caps and joins stay and only its fill changes.
        LineStyle L = *D->Line();
        L.HasFill = true;
        L.Fill = std::move(*F);
        D->SetLine(L);
    }
    return Value();
}

// The drawing a beginFill or beginGradientFill call starts a fill on: null when the clip has none,
// or when the call has no first argument and so only ends the fill being drawn.
render::Drawing* FillTarget(CallArgs& A)
{
    render::Drawing* D = DrawingOf(A.This);
    // Both fill methods share this step. With no first argument the current fill ends, and the
    // caller draws nothing more.
    if (D && (A.Count() == 0 || A[0].IsUndefined())) {
        D->BeginFill(std::nullopt);
        return nullptr;
    }
    return D;
}

Value BeginFillMethod(CallArgs& A)
{
    if (render::Drawing* D = FillTarget(A)) {
        FillStyle F;
        F.Color = ColorOf(A.R, A[0], A[1]);
        D->BeginFill(F);
    }
    return Value();
}

Value BeginGradientFillMethod(CallArgs& A)
{
    // An invalid gradient leaves the current fill untouched instead of ending it.
    if (render::Drawing* D = FillTarget(A))
        if (std::optional<FillStyle> F = GradientOf(A))
            D->BeginFill(std::move(F));
    return Value();
}

Value EndFillMethod(CallArgs& A)
{
    if (render::Drawing* D = DrawingOf(A.This))
        D->EndFill();
    return Value();
}

Value MoveToMethod(CallArgs& A)
{
    render::Drawing* D = DrawingOf(A.This);
    // Calls with too few arguments are ignored. Coordinates go through ToTwips, so NaN is 0.
    if (D && A.Count() >= 2)
        D->MoveTo(ToTwips(avm1::ToNumber(A.R, A[0])), ToTwips(avm1::ToNumber(A.R, A[1])));
    return Value();
}

Value LineToMethod(CallArgs& A)
{
    render::Drawing* D = DrawingOf(A.This);
    if (D && A.Count() >= 2)
        D->LineTo(ToTwips(avm1::ToNumber(A.R, A[0])), ToTwips(avm1::ToNumber(A.R, A[1])));
    return Value();
}

Value CurveToMethod(CallArgs& A)
{
    render::Drawing* D = DrawingOf(A.This);
    // The four numbers are passed in argument order as two points, each converted to twips.
    if (D && A.Count() >= 4)
        D->CurveTo(ToTwips(avm1::ToNumber(A.R, A[0])), ToTwips(avm1::ToNumber(A.R, A[1])),
                   ToTwips(avm1::ToNumber(A.R, A[2])), ToTwips(avm1::ToNumber(A.R, A[3])));
    return Value();
}

Value ClearMethod(CallArgs& A)
{
    if (render::Drawing* D = DrawingOf(A.This))
        D->Clear();
    return Value();
}

// setMask(clip or its path): true when the mask is set, or removed by null or undefined; false
// when no other clip is named.
Value SetMaskMethod(CallArgs& A)
{
    Object* O = A.This.ObjectOrNull();
    auto* Self = O ? dynamic_cast<ClipObject*>(O) : nullptr;
    // With no argument at all the call returns undefined, not false.
    if (!Self || !Self->Alive() || A.Count() == 0)
        return Value();
    Clip* C = Self->GetClip();
    if (A[0].IsUndefined() || A[0].IsNull()) {
        C->SetMask(nullptr);
        return Value(true);
    }
    auto* M = dynamic_cast<ClipObject*>(A[0].ObjectOrNull());
    // A value that is not a clip names the mask by its text, looked up from the root the same way
    // Color finds its target.
    if (!M) {
        auto* I = dynamic_cast<avm1::Interpreter*>(A.R.GetScriptHost());
        const std::string Path = avm1::ToString(A.R, A[0]);
        if (avm1::TimelineObject* Root = I ? I->Host().Root() : nullptr)
            M = dynamic_cast<ClipObject*>(I->GetPath(*Root, Path).ObjectOrNull());
    }
    // A removed or unresolved clip, or the clip itself, cannot mask it and gives false.
    if (!M || !M->Alive() || M->GetClip() == C)
        return Value(false);
    // A mask layer of the timeline stays one: it is not masked itself.
    if (Self->Holder() && Self->Holder()->Place.ClipDepth)
        return Value(true);
    C->SetMask(M->GetClip());
    return Value(true);
}

}  // namespace

// The methods go on the MovieClip prototype passed in; each one checks its own this.
void InstallDrawing(Realm& R, Object& ClipProto)
{
    R.DefineMethod(ClipProto, "lineStyle", LineStyleMethod);
    R.DefineMethod(ClipProto, "lineGradientStyle", LineGradientStyleMethod);
    R.DefineMethod(ClipProto, "beginFill", BeginFillMethod);
    R.DefineMethod(ClipProto, "beginGradientFill", BeginGradientFillMethod);
    R.DefineMethod(ClipProto, "endFill", EndFillMethod);
    R.DefineMethod(ClipProto, "moveTo", MoveToMethod);
    R.DefineMethod(ClipProto, "lineTo", LineToMethod);
    R.DefineMethod(ClipProto, "curveTo", CurveToMethod);
    R.DefineMethod(ClipProto, "clear", ClearMethod);
    R.DefineMethod(ClipProto, "setMask", SetMaskMethod);
}

}  // namespace swf::player
