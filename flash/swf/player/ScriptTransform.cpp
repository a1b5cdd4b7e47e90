// flash.geom.Transform and MovieClip.transform: a clip's matrix and colour transform as
// flash.geom objects. A Transform reads its clip afresh each time (every read makes a new
// Matrix or ColorTransform) and assigning one of its properties sets the clip, as _x and Color do.
#include <algorithm>
#include <cmath>
#include <memory>

#include "Geom.h"
#include "Operators.h"
#include "Runtime.h"

namespace swf::player {

using avm1::CallArgs;
using avm1::ColorTransformValues;
using avm1::MatrixValues;
using avm1::NativeAccessor;
using avm1::Object;
using avm1::Realm;
using avm1::Value;

namespace {

// Twips per pixel. Translations are stored in twips and shown to scripts in pixels, so a
// TranslateX of 200 reads as 10.
constexpr double Twips = 20;

// What a Transform holds: its clip.
struct TransformPart : avm1::NativePart {
    // The part keeps a pointer to its clip, and Trace marks it so the tracer keeps the clip
    // reachable as long as the Transform is.
    explicit TransformPart(ClipObject& C) : Target(&C) {}
    ClipObject* Target;
    void Trace(avm1::Tracer& T) override { T.Mark(Target); }
};

ClipObject* ClipOf(Object& O)
{
    // This is null when the object has no TransformPart or its clip is no longer alive. Every
    // accessor below then gives undefined or changes nothing.
    auto* T = O.PartOf<TransformPart>();
    return T && T->Target->Alive() ? T->Target : nullptr;
}

MatrixValues MatrixOf(const Matrix& M)
{
    // The scale and rotate fields are 16.16 fixed point, so 0x18000 (98304) becomes 1.5.
    // Translations go from twips to pixels.
    return {M.ScaleX / 65536.0, M.RotateSkew0 / 65536.0, M.RotateSkew1 / 65536.0,
            M.ScaleY / 65536.0, M.TranslateX / Twips,    M.TranslateY / Twips};
}

// First M, then N.
MatrixValues Product(const MatrixValues& M, const MatrixValues& N)
{
    // Row-vector order: a point is multiplied by M and then by N. So M scaling by 2 and N with Tx
    // 5 send x = 1 to 2 and then to 7.
    return {M.A * N.A + M.B * N.C,          M.A * N.B + M.B * N.D,          M.C * N.A + M.D * N.C,
            M.C * N.B + M.D * N.D,          M.Tx * N.A + M.Ty * N.C + N.Tx, M.Tx * N.B + M.Ty * N.D + N.Ty};
}

// The matrix of the clip's parent and those above it, the root's included.
MatrixValues ParentsMatrix(ClipObject& C)
{
    MatrixValues M;
    Clip* Parent = C.ParentOf();
    // Each ancestor's matrix is multiplied on the right, so the nearest parent applies first and
    // the root last. The walk stops at an ancestor with no object or holder, or after 1024 steps,
    // so a looping parent chain cannot hang.
    for (int Guard = 0; Parent && Guard < 1024; ++Guard) {
        ClipObject* P = C.Owner().ObjectFor(*Parent);
        if (!P || !P->Holder())
            break;
        M = Product(M, MatrixOf(P->Holder()->Place.Transform));
        Parent = P->ParentOf();
    }
    return M;
}

int32_t Fixed16(double V)
{
    if (!std::isfinite(V))
        return 0;
    // Non-finite input gives 0. Otherwise the value is rounded and clamped to ±2147483647, so 1.5
    // becomes 98304 and 1e10 becomes 2147483647.
    return int32_t(std::clamp(std::round(V * 65536.0), -2147483647.0, 2147483647.0));
}

int32_t TwipsOf(double V)
{
    if (!std::isfinite(V))
        return 0;
    // Pixels are rounded to whole twips: 10.26 gives round(205.2) = 205.
    return int32_t(std::clamp(std::round(V * Twips), -2147483647.0, 2147483647.0));
}

void SetMatrix(DisplayObject& H, const MatrixValues& V)
{
    Matrix& M = H.Place.Transform;
    M.ScaleX = Fixed16(V.A);
    M.RotateSkew0 = Fixed16(V.B);
    M.RotateSkew1 = Fixed16(V.C);
    M.ScaleY = Fixed16(V.D);
    M.TranslateX = TwipsOf(V.Tx);
    M.TranslateY = TwipsOf(V.Ty);
    // Both flags are recomputed from the stored values, so assigning an identity scale or zero
    // skew clears them.
    M.HasScale = M.ScaleX != 0x10000 || M.ScaleY != 0x10000;
    M.HasRotate = M.RotateSkew0 != 0 || M.RotateSkew1 != 0;
    H.ScriptControlled = true;
}

// A colour transform with its identity parts filled in.
CxForm Complete(const CxForm& X)
{
    CxForm C = X;
    // 256 is 1.0 in the 8.8 fixed point of the multipliers, so an absent part reads as the
    // identity.
    if (!X.HasMult)
        C.RedMult = C.GreenMult = C.BlueMult = C.AlphaMult = 256;
    if (!X.HasAdd)
        C.RedAdd = C.GreenAdd = C.BlueAdd = C.AlphaAdd = 0;
    C.HasMult = C.HasAdd = true;
    return C;
}

struct Channel {
    // Member pointers let one loop handle the red, green, blue and alpha fields of both structures
    // alike.
    int16_t CxForm::*Mult;
    int16_t CxForm::*Add;
    double ColorTransformValues::*Multiplier;
    double ColorTransformValues::*Offset;
};
constexpr Channel Channels[] = {
    {&CxForm::RedMult, &CxForm::RedAdd, &ColorTransformValues::RedMultiplier, &ColorTransformValues::RedOffset},
    {&CxForm::GreenMult, &CxForm::GreenAdd, &ColorTransformValues::GreenMultiplier, &ColorTransformValues::GreenOffset},
    {&CxForm::BlueMult, &CxForm::BlueAdd, &ColorTransformValues::BlueMultiplier, &ColorTransformValues::BlueOffset},
    {&CxForm::AlphaMult, &CxForm::AlphaAdd, &ColorTransformValues::AlphaMultiplier, &ColorTransformValues::AlphaOffset},
};

ColorTransformValues ValuesOf(const CxForm& X)
{
    const CxForm C = Complete(X);
    ColorTransformValues V;
    for (const Channel& Ch : Channels) {
        // A multiplier of 128 reads as 0.5. Offsets pass through unscaled.
        V.*Ch.Multiplier = C.*Ch.Mult / 256.0;
        V.*Ch.Offset = C.*Ch.Add;
    }
    return V;
}

// Inner seen through Outer, in the 8.8 fixed point of the stored fields (wrapping as they do).
CxForm Through(const CxForm& Outer, const CxForm& Inner)
{
    const CxForm O = Complete(Outer);
    CxForm C = Complete(Inner);
    for (const Channel& Ch : Channels) {
        // For each channel the inner multiplier is scaled by the outer one, and the inner offset
        // is scaled by the outer multiplier and then shifted by the outer offset. Outer (128, 10)
        // over inner (256, 40) gives mult 128*256>>8 = 128 and add (128*40>>8)+10 = 30. The
        // uint16_t casts keep only 16 bits.
        const int32_t M = O.*Ch.Mult;
        C.*Ch.Mult = int16_t(uint16_t((M * C.*Ch.Mult) >> 8));
        C.*Ch.Add = int16_t(uint16_t(((M * C.*Ch.Add) >> 8) + O.*Ch.Add));
    }
    return C;
}

// ---- Transform.prototype's properties

Value GetMatrix(Realm& R, Object& O)
{
    ClipObject* C = ClipOf(O);
    // Each read makes a new Matrix. Changing that object leaves the clip alone until it is
    // assigned back to matrix.
    return C && C->Holder() ? avm1::NewMatrix(R, MatrixOf(C->Holder()->Place.Transform)) : Value();
}

void PutMatrix(Realm& R, Object& O, const Value& V)
{
    ClipObject* C = ClipOf(O);
    // If ReadMatrix yields nothing, the clip keeps its matrix.
    auto M = avm1::ReadMatrix(R, V);
    if (C && C->Holder() && M)
        SetMatrix(*C->Holder(), *M);
}

Value GetConcatenatedMatrix(Realm& R, Object& O)
{
    ClipObject* C = ClipOf(O);
    if (!C || !C->Holder())
        return Value();
    // The clip's own matrix comes first and its ancestors' product after it, mapping the clip's
    // coordinates into those above the root.
    return avm1::NewMatrix(R, Product(MatrixOf(C->Holder()->Place.Transform), ParentsMatrix(*C)));
}

Value GetColorTransform(Realm& R, Object& O)
{
    ClipObject* C = ClipOf(O);
    return C && C->Holder() ? avm1::NewColorTransform(R, ValuesOf(C->Holder()->Place.ColorTransform)) : Value();
}

void SetColorTransform(DisplayObject& H, const ColorTransformValues& V)
{
    CxForm& X = H.Place.ColorTransform;
    for (const Channel& Ch : Channels) {
        // Multipliers are scaled by 256 before Fixed8 (0.5 gives 128). Offsets are not scaled.
        X.*Ch.Mult = Fixed8(V.*Ch.Multiplier * 256);
        X.*Ch.Add = Fixed8(V.*Ch.Offset);
    }
    // Both flags are set so that the stored values are used as written, identity or not.
    X.HasMult = X.HasAdd = true;
    H.ScriptControlled = true;
}

void PutColorTransform(Realm&, Object& O, const Value& V)
{
    ClipObject* C = ClipOf(O);
    auto X = avm1::ReadColorTransform(V);
    if (C && C->Holder() && X)
        SetColorTransform(*C->Holder(), *X);
}

Value GetConcatenatedColorTransform(Realm& R, Object& O)
{
    ClipObject* C = ClipOf(O);
    if (!C || !C->Holder())
        return Value();
    // The walk starts from the clip's own transform and wraps it in each ancestor's, from the
    // nearest outward. Its guard matches the one in ParentsMatrix.
    CxForm X = C->Holder()->Place.ColorTransform;
    Clip* Parent = C->ParentOf();
    for (int Guard = 0; Parent && Guard < 1024; ++Guard) {
        ClipObject* P = C->Owner().ObjectFor(*Parent);
        if (!P || !P->Holder())
            break;
        X = Through(P->Holder()->Place.ColorTransform, X);
        Parent = P->ParentOf();
    }
    return avm1::NewColorTransform(R, ValuesOf(X));
}

// The clip's bounds in the root's parent's coordinates, in pixels: a zero rectangle for an empty clip.
Value GetPixelBounds(Realm& R, Object& O)
{
    ClipObject* C = ClipOf(O);
    if (!C || !C->Holder())
        return Value();
    const Clip* Parent = C->ParentOf();
    // The bounds are looked up in the parent's library, or in the owner's when there is no parent.
    const Library& Lib = Parent ? Parent->Lib() : C->Owner().Lib();
    std::optional<Rect> B = C->Owner().BoundsInParent(*C->Holder(), Lib);
    if (!B)
        return avm1::NewRectangle(R, 0, 0, 0, 0);
    const MatrixValues M = ParentsMatrix(*C);
    double X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
    bool First = true;
    for (double X : {double(B->XMin), double(B->XMax)}) {
        for (double Y : {double(B->YMin), double(B->YMax)}) {
            // The bounds are in twips, so the linear part is divided by Twips while Tx and Ty are
            // already pixels. For example, with identity ancestors, XMax 400 maps to 20. The loop
            // keeps the min and max over the four corners, giving an axis-aligned box around the
            // transformed rectangle.
            const double Px = (M.A * X + M.C * Y) / Twips + M.Tx, Py = (M.B * X + M.D * Y) / Twips + M.Ty;
            X0 = First ? Px : std::min(X0, Px);
            X1 = First ? Px : std::max(X1, Px);
            Y0 = First ? Py : std::min(Y0, Py);
            Y1 = First ? Py : std::max(Y1, Py);
            First = false;
        }
    }
    return avm1::NewRectangle(R, X0, Y0, X1 - X0, Y1 - Y0);
}

const NativeAccessor MatrixProp{GetMatrix, PutMatrix};
// A null setter makes the property read-only; assigning to it does nothing.
const NativeAccessor ConcatenatedMatrixProp{GetConcatenatedMatrix, nullptr};
const NativeAccessor ColorTransformProp{GetColorTransform, PutColorTransform};
const NativeAccessor ConcatenatedColorTransformProp{GetConcatenatedColorTransform, nullptr};
const NativeAccessor PixelBoundsProp{GetPixelBounds, nullptr};

// new Transform(clip): bound to that clip; without a clip new gives undefined.
Value TransformConstruct(CallArgs& A)
{
    Object* This = A.This.ObjectOrNull();
    auto* C = dynamic_cast<ClipObject*>(A[0].ObjectOrNull());
    // The clip's liveness is not checked here. ClipOf checks it on every access instead.
    if (This && C)
        This->SetPart(std::make_unique<TransformPart>(*C));
    else
        A.Refused = A.Construct;
    return Value();
}

void InstallTransformClass(Realm& R)
{
    Object& Geom = R.Package("flash.geom");
    Object* Proto = R.NewObject();
    avm1::FunctionObject* Ctor = R.NewNative(TransformConstruct);
    if (!Proto || !Ctor)
        return;
    // These properties are hidden from enumeration and cannot be deleted from the prototype.
    constexpr uint16_t Flags = avm1::PropFlag::DontEnum | avm1::PropFlag::DontDelete;
    Proto->DefineNative("matrix", &MatrixProp, Flags);
    Proto->DefineNative("concatenatedMatrix", &ConcatenatedMatrixProp, Flags);
    Proto->DefineNative("colorTransform", &ColorTransformProp, Flags);
    Proto->DefineNative("concatenatedColorTransform", &ConcatenatedColorTransformProp, Flags);
    Proto->DefineNative("pixelBounds", &PixelBoundsProp, Flags);
    Ctor->Define("prototype", Value(Proto), avm1::PropFlag::All);
    Proto->Define("constructor", Value(Ctor), avm1::PropFlag::DontEnum);
    Geom.Define("Transform", Value(Ctor), avm1::PropFlag::DontEnum);
}

// ---- MovieClip.prototype.transform

Value GetClipTransform(Realm& R, Object& O)
{
    auto* C = dynamic_cast<ClipObject*>(&O);
    if (!C || !C->Alive())
        return Value();
    const Value Arg(C);
    // Every read of clip.transform constructs a fresh Transform through whatever
    // flash.geom.Transform holds at that moment.
    return R.Construct(R.Get(R.Package("flash.geom"), "Transform"), std::span<const Value>(&Arg, 1));
}

// Assigning a Transform gives the clip that Transform's clip's matrix and colour transform.
void SetClipTransform(Realm&, Object& O, const Value& V)
{
    auto* C = dynamic_cast<ClipObject*>(&O);
    Object* From = V.ObjectOrNull();
    // The value must be a Transform with a live clip. Its clip's values are copied once, so later
    // changes to that clip do not follow.
    ClipObject* Source = From ? ClipOf(*From) : nullptr;
    if (!C || !C->Alive() || !C->Holder() || !Source || !Source->Holder())
        return;
    const Placement& P = Source->Holder()->Place;
    SetMatrix(*C->Holder(), MatrixOf(P.Transform));
    // ValuesOf completes the source colour transform, so an absent part is written as its
    // identity.
    SetColorTransform(*C->Holder(), ValuesOf(P.ColorTransform));
}

const NativeAccessor ClipTransformProp{GetClipTransform, SetClipTransform};

}  // namespace

void InstallTransform(Runtime& Rt)
{
    Realm& R = Rt.GetRealm();
    // The transform property is added only when the MovieClip prototype exists, and it is visible
    // from SWF 8 on.
    if (Object* Proto = Rt.MovieClipPrototype())
        Proto->DefineNative("transform", &ClipTransformProp,
                            avm1::PropFlag::DontEnum | avm1::PropFlag::DontDelete | avm1::PropFlag::OnlySwf8Up);
    // InstallTransformClass is handed to the realm to run with its packages rather than called
    // here.
    R.AddToPackages(InstallTransformClass);
}

}  // namespace swf::player
