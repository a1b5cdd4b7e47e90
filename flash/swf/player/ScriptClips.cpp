// MovieClip as scripts see it: the clip object, the display properties clips and text fields
// share, and MovieClip.prototype's methods.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "Operators.h"
#include "Runtime.h"

namespace swf::player {

using avm1::CallArgs;
using avm1::NativeAccessor;
using avm1::Object;
using avm1::Realm;
using avm1::Value;

namespace {

constexpr double Twips = 20;
constexpr int DepthOffset = 16384;  // getDepth of a clip the timeline placed at depth d is d - 16384
// The depths scripts may give clips (createEmptyMovieClip, attachMovie, swapDepths, ...).
constexpr double MinScriptDepth = -16384, MaxScriptDepth = 2130690044;
constexpr int32_t MaxRemovableDepth = 2130690031;  // removeMovieClip leaves clips above alone

// The matrix as scales, rotation and skew-free shear, in Flash's property terms.
using Decomposed = ScriptParts;

Decomposed Decompose(const Matrix& M)
{
    const double A = M.ScaleX / 65536.0, B = M.RotateSkew0 / 65536.0;
    const double C = M.RotateSkew1 / 65536.0, D = M.ScaleY / 65536.0;
    return {std::hypot(A, B), std::hypot(C, D), std::atan2(B, A) * 180 / std::numbers::pi};
}

// The angle between M's axes beyond a right one as its parts P read them (a mirror's is 180
// degrees with positive scales, 0 with one negative), kept when a part changes.
double Skew(const Matrix& M, const Decomposed& P)
{
    const double Sx = P.XScale < 0 ? -1 : 1, Sy = P.YScale < 0 ? -1 : 1;
    const double A = M.ScaleX * Sx, B = M.RotateSkew0 * Sx, C = M.RotateSkew1 * Sy, D = M.ScaleY * Sy;
    if ((A == 0 && B == 0) || (C == 0 && D == 0))
        return 0;
    return std::atan2(-C, D) - std::atan2(B, A);
}

// 16.16 fixed point, saturated; NaN is 0.
int32_t Fixed(double V)
{
    if (std::isnan(V))
        return 0;
    return int32_t(std::lround(std::clamp(V * 65536.0, -2147483647.0, 2147483647.0)));
}

// M from P's parts, its axes at the angle Between beyond a right one.
void Compose(Matrix& M, const Decomposed& P, double Between)
{
    const double Rotation = P.Rotation * std::numbers::pi / 180, YRotation = Rotation + Between;
    M.ScaleX = Fixed(P.XScale * std::cos(Rotation));
    M.RotateSkew0 = Fixed(P.XScale * std::sin(Rotation));
    M.RotateSkew1 = Fixed(-P.YScale * std::sin(YRotation));
    M.ScaleY = Fixed(P.YScale * std::cos(YRotation));
    M.HasScale = M.ScaleX != 0x10000 || M.ScaleY != 0x10000;
    M.HasRotate = M.RotateSkew0 != 0 || M.RotateSkew1 != 0;
}

// The parts of H's matrix: those a script gave while they still stand, else the matrix's own.
Decomposed PartsOf(const DisplayObject& H)
{
    const Matrix& M = H.Place.Transform;
    if (H.Parts && H.Parts->A == M.ScaleX && H.Parts->B == M.RotateSkew0 && H.Parts->C == M.RotateSkew1 &&
        H.Parts->D == M.ScaleY)
        return *H.Parts;
    return Decompose(M);
}

// Sets H's matrix from P, which then reads back as given.
void SetParts(DisplayObject& H, Decomposed P)
{
    Matrix& M = H.Place.Transform;
    Compose(M, P, Skew(M, PartsOf(H)));
    P.A = M.ScaleX;
    P.B = M.RotateSkew0;
    P.C = M.RotateSkew1;
    P.D = M.ScaleY;
    H.Parts = P;
    H.ScriptControlled = true;
}

PlacedObject* PlacedOf(Object& O)
{
    return dynamic_cast<PlacedObject*>(&O);
}

// The library that defines O's character: its parent clip's (the main movie's for the root).
const Library& LibraryOf(Object& O)
{
    PlacedObject* P = PlacedOf(O);
    Clip* Parent = P ? P->ParentOf() : nullptr;
    return Parent ? Parent->Lib() : P->Owner().Lib();
}

DisplayObject* HolderOf(Object& O)
{
    PlacedObject* P = PlacedOf(O);
    return P ? P->Holder() : nullptr;
}

// The number a display property is assigned, or nothing when the assignment is ignored: NaN,
// and undefined and null whatever the version makes of them.
std::optional<double> PropertyNumber(Realm& R, const Value& V)
{
    if (V.IsUndefined() || V.IsNull())
        return std::nullopt;
    const double N = avm1::ToNumber(R, V);
    if (std::isnan(N))
        return std::nullopt;
    return N;
}

// A finite number from a script value, or nothing (assignments of NaN and infinities are ignored).
std::optional<double> FiniteNumber(Realm& R, const Value& V)
{
    auto N = PropertyNumber(R, V);
    if (!N || !std::isfinite(*N))
        return std::nullopt;
    return std::clamp(*N, -1e9, 1e9);
}

// A position in twips (cut towards zero) as a 32-bit integer; out of that range (infinities too) it
// is the lowest one.
int32_t PositionTwips(double N)
{
    const double T = N * Twips;
    if (!(T > -2147483648.0 && T < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return int32_t(T);  // cut to the twip
}

// ---- the shared display properties

Value GetX(Realm&, Object& O)
{
    DisplayObject* H = HolderOf(O);
    return H ? Value(H->Place.Transform.TranslateX / Twips) : Value();
}
void SetX(Realm& R, Object& O, const Value& V)
{
    DisplayObject* H = HolderOf(O);
    if (auto N = PropertyNumber(R, V); H && N) {
        H->Place.Transform.TranslateX = PositionTwips(*N);
        H->ScriptControlled = true;
    }
}
Value GetY(Realm&, Object& O)
{
    DisplayObject* H = HolderOf(O);
    return H ? Value(H->Place.Transform.TranslateY / Twips) : Value();
}
void SetY(Realm& R, Object& O, const Value& V)
{
    DisplayObject* H = HolderOf(O);
    if (auto N = PropertyNumber(R, V); H && N) {
        H->Place.Transform.TranslateY = PositionTwips(*N);
        H->ScriptControlled = true;
    }
}

// Units of the decomposed parts as scripts see them (a type, not a double: clang 14 takes no
// floating-point template arguments).
struct Percent {
    static constexpr double Factor = 100;
};
struct Degrees {
    static constexpr double Factor = 1;  // kept so, which reads back exactly
};

template <double Decomposed::*Field, class Unit>
Value GetPart(Realm&, Object& O)
{
    DisplayObject* H = HolderOf(O);
    return H ? Value(PartsOf(*H).*Field * Unit::Factor) : Value();
}

// Scales take any number but NaN, infinities too.
template <double Decomposed::*Field, class Unit>
void SetPart(Realm& R, Object& O, const Value& V)
{
    DisplayObject* H = HolderOf(O);
    auto N = PropertyNumber(R, V);
    if (!H || !N)
        return;
    Decomposed P = PartsOf(*H);
    P.*Field = *N / Unit::Factor;
    SetParts(*H, P);
}

// A rotation is brought into -180..180 degrees (both ends kept); an infinite one is NaN.
void SetRotation(Realm& R, Object& O, const Value& V)
{
    DisplayObject* H = HolderOf(O);
    auto N = PropertyNumber(R, V);
    if (!H || !N)
        return;
    double D = std::fmod(*N, 360);
    if (D > 180)
        D -= 360;
    else if (D < -180)
        D += 360;
    Decomposed P = PartsOf(*H);
    P.Rotation = D;
    SetParts(*H, P);
}

Value GetAlpha(Realm&, Object& O)
{
    DisplayObject* H = HolderOf(O);
    return H ? Value(H->Place.ColorTransform.AlphaMult * Percent::Factor / 256) : Value();
}
void SetAlpha(Realm& R, Object& O, const Value& V)
{
    DisplayObject* H = HolderOf(O);
    if (auto N = PropertyNumber(R, V); H && N) {
        // An infinite alpha is 0.
        H->Place.ColorTransform.AlphaMult = std::isfinite(*N) ? Fixed8(std::clamp(*N, -1e9, 1e9) * 256 / Percent::Factor) : 0;
        H->Place.ColorTransform.HasMult = true;
        H->ScriptControlled = true;
    }
}

Value GetVisible(Realm&, Object& O)
{
    DisplayObject* H = HolderOf(O);
    return H ? Value(H->Visible) : Value();
}
void SetVisible(Realm& R, Object& O, const Value& V)
{
    if (DisplayObject* H = HolderOf(O))
        if (auto N = PropertyNumber(R, V)) {
            H->Visible = *N != 0;
            if (auto* P = dynamic_cast<PlacedObject*>(&O); P && !H->Visible)
                CheckFocus(P->Owner());
        }
}

// _width and _height: the bounds in the parent; setting one scales to it.
template <bool Width>
Value GetExtent(Realm&, Object& O)
{
    DisplayObject* H = HolderOf(O);
    if (!H)
        return Value();
    auto B = PlacedOf(O)->Owner().BoundsInParent(*H, LibraryOf(O));
    if (!B)
        return Value(0);
    return Value((Width ? B->XMax - B->XMin : B->YMax - B->YMin) / Twips);
}
// Setting one keeps the other extent in the parent and takes each scale as the extent over the
// span the content's own box has along that axis at the clip's rotation (its width for _xscale at
// 0 degrees, its height at 90). Over a span of nothing (a clip with no content) a scale is 0.
// Signs stay.
template <bool Width>
void SetExtent(Realm& R, Object& O, const Value& V)
{
    DisplayObject* H = HolderOf(O);
    auto N = FiniteNumber(R, V);
    if (!H || !N || *N < 0)
        return;
    Runtime& Rt = PlacedOf(O)->Owner();
    const Rect Local = Rt.LocalBounds(*H, LibraryOf(O)).value_or(Rect{});
    const Rect B = Rt.BoundsInParent(*H, LibraryOf(O)).value_or(Rect{});
    const double W = double(Local.XMax) - Local.XMin, Hi = double(Local.YMax) - Local.YMin;
    const double ToW = Width ? *N * Twips : double(B.XMax) - B.XMin;
    const double ToH = Width ? double(B.YMax) - B.YMin : *N * Twips;
    Decomposed P = PartsOf(*H);
    const double Angle = P.Rotation * std::numbers::pi / 180;
    const double Cos = std::abs(std::cos(Angle)), Sin = std::abs(std::sin(Angle));
    const double SpanX = Cos * W + Sin * Hi, SpanY = Sin * W + Cos * Hi;
    P.XScale = SpanX > 0 ? std::copysign(ToW / SpanX, P.XScale) : 0;
    P.YScale = SpanY > 0 ? std::copysign(ToH / SpanY, P.YScale) : 0;
    SetParts(*H, P);
}

Value GetName(Realm&, Object& O)
{
    DisplayObject* H = HolderOf(O);
    return H ? Value(H->Place.Name) : Value();
}
// From SWF 7 a NaN name is "0".
void SetName(Realm& R, Object& O, const Value& V)
{
    if (DisplayObject* H = HolderOf(O))
        H->Place.Name = R.Version() >= 7 && V.IsNumber() && std::isnan(V.AsNumber()) ? "0" : avm1::ToString(R, V);
}

Value GetParent(Realm&, Object& O)
{
    PlacedObject* P = PlacedOf(O);
    Clip* Parent = P && P->Holder() ? P->ParentOf() : nullptr;
    return Parent ? Value(P->Owner().ParentObject(*Parent)) : Value();
}

// _root and (SWF 6 and later) _global read as properties of a display object too.
// _root: the clip's root (ClipObject::LevelRoot).
Value GetRoot(Realm&, Object& O)
{
    PlacedObject* P = PlacedOf(O);
    if (!P)
        return Value();
    auto* C = dynamic_cast<ClipObject*>(&O);
    if (!C || !C->GetClip())
        C = P->ParentOf() ? P->Owner().ObjectFor(*P->ParentOf()) : nullptr;
    avm1::TimelineObject* R = C ? C->LevelRoot() : nullptr;
    return Value(static_cast<Object*>(R ? R : &P->Owner().RootObject()));
}
Value GetGlobal(Realm& R, Object&)
{
    return R.Version() >= 6 ? Value(R.Global()) : Value();
}

Value GetTarget(Realm&, Object& O)
{
    PlacedObject* P = PlacedOf(O);
    if (!P || !P->Holder())
        return Value();
    if (auto* C = dynamic_cast<ClipObject*>(&O))
        return Value(C->SlashPath());
    Clip* Parent = P->ParentOf();
    std::string Base = Parent ? P->Owner().ObjectFor(*Parent)->SlashPath() : "";
    return Value((Base == "/" ? "" : Base) + "/" + P->Holder()->Place.Name);
}

const NativeAccessor XProp{GetX, SetX}, YProp{GetY, SetY};
const NativeAccessor XScaleProp{GetPart<&Decomposed::XScale, Percent>, SetPart<&Decomposed::XScale, Percent>};
const NativeAccessor YScaleProp{GetPart<&Decomposed::YScale, Percent>, SetPart<&Decomposed::YScale, Percent>};
const NativeAccessor RotationProp{GetPart<&Decomposed::Rotation, Degrees>, SetRotation};
const NativeAccessor AlphaProp{GetAlpha, SetAlpha}, VisibleProp{GetVisible, SetVisible};
const NativeAccessor WidthProp{GetExtent<true>, SetExtent<true>}, HeightProp{GetExtent<false>, SetExtent<false>};
const NativeAccessor NameProp{GetName, SetName}, ParentProp{GetParent, nullptr}, TargetProp{GetTarget, nullptr};
const NativeAccessor RootProp{GetRoot, nullptr}, GlobalProp{GetGlobal, nullptr};

// ---- clip-only properties and methods

ClipObject* ClipOf(Object& O)
{
    auto* C = dynamic_cast<ClipObject*>(&O);
    return C && C->Alive() ? C : nullptr;
}

ClipObject* ClipOf(const Value& V)
{
    Object* O = V.ObjectOrNull();
    return O ? ClipOf(*O) : nullptr;
}

// _currentframe: 0 until the clip has shown its first frame, and for a clip that shows no movie's
// timeline (createEmptyMovieClip's, an unloaded one).
Value GetCurrentFrame(Realm&, Object& O)
{
    ClipObject* C = ClipOf(O);
    if (!C)
        return Value();
    const Clip& K = *C->GetClip();
    return Value(&K.Definition() == &C->Owner().EmptyTimeline() ? 0 : K.CurrentFrame());
}
Value GetTotalFrames(Realm&, Object& O)
{
    ClipObject* C = ClipOf(O);
    return C ? Value(C->TotalFrames()) : Value();
}

// _lockroot: the clip is _root for the scripts of the clips inside it; kept across loads.
Value GetLockRoot(Realm&, Object& O)
{
    ClipObject* C = ClipOf(O);
    return C ? Value(C->LockRoot) : Value();
}
void SetLockRoot(Realm& R, Object& O, const Value& V)
{
    if (ClipObject* C = ClipOf(O))
        C->LockRoot = avm1::ToBoolean(R, V);
}
const NativeAccessor LockRootProp{GetLockRoot, SetLockRoot};

// _url: the address of the movie the clip comes from.
Value GetUrl(Realm&, Object& O)
{
    ClipObject* C = ClipOf(O);
    return C ? Value(C->Owner().UrlOf(*C->GetClip())) : Value();
}
const NativeAccessor UrlProp{GetUrl, nullptr};

// getBytesLoaded(), getBytesTotal(): what arrives arrives whole, so both are the clip's bytes.
Value GetBytes(CallArgs& A)
{
    ClipObject* C = ClipOf(A.This);
    return C ? Value(double(C->Owner().BytesTotal(*C->GetClip()))) : Value();
}

// getSWFVersion(): the version of the movie the clip comes from.
Value GetSwfVersion(CallArgs& A)
{
    ClipObject* C = ClipOf(A.This);
    return C ? Value(double(C->GetClip()->Lib().Source().Header.Version)) : Value();
}

const NativeAccessor CurrentFrameProp{GetCurrentFrame, nullptr}, TotalFramesProp{GetTotalFrames, nullptr},
    FramesLoadedProp{GetTotalFrames, nullptr};

// _xmouse and _ymouse: the last mouse point in the clip's own pixels, to the twip.
template <bool X>
Value GetMouse(Realm&, Object& O)
{
    ClipObject* C = ClipOf(O);
    if (!C)
        return Value();
    const render::Point P = C->Owner().MouseIn(*C->GetClip());
    return Value(std::round(std::clamp(X ? P.X : P.Y, -1e12, 1e12)) / Twips);
}

const NativeAccessor XMouseProp{GetMouse<true>, nullptr}, YMouseProp{GetMouse<false>, nullptr};

// _droptarget: the clip a dragged clip is over; no clip is dragged, so none.
Value GetDropTarget(Realm&, Object&) { return Value(""); }
const NativeAccessor DropTargetProp{GetDropTarget, nullptr};

// gotoAndPlay(frame) / gotoAndStop(frame): a 1-based number or a label.
void Goto(CallArgs& A, bool Play)
{
    ClipObject* C = ClipOf(A.This);
    if (!C || A.Count() == 0)
        return;
    const Value F = A[0];
    if (F.IsString()) {
        if (C->GotoLabel(F.AsString(), Play))
            return;
        double N = avm1::StringToNumber(F.AsString());
        if (std::isfinite(N))
            C->GotoFrame(int(std::clamp(N, -1e9, 1e9)) - 1, Play);
        return;
    }
    double N = avm1::ToNumber(A.R, F);
    if (std::isfinite(N))
        C->GotoFrame(int(std::clamp(std::trunc(N), -1e9, 1e9)) - 1, Play);
}

Value GotoAndPlay(CallArgs& A)
{
    Goto(A, true);
    return Value();
}
Value GotoAndStop(CallArgs& A)
{
    Goto(A, false);
    return Value();
}
Value PlayMethod(CallArgs& A)
{
    if (ClipObject* C = ClipOf(A.This))
        C->Play();
    return Value();
}
Value StopMethod(CallArgs& A)
{
    if (ClipObject* C = ClipOf(A.This))
        C->Stop();
    return Value();
}
Value NextFrame(CallArgs& A)
{
    if (ClipObject* C = ClipOf(A.This))
        C->GotoFrame(C->CurrentFrame(), false);
    return Value();
}
Value PrevFrame(CallArgs& A)
{
    if (ClipObject* C = ClipOf(A.This))
        C->GotoFrame(std::max(C->CurrentFrame() - 2, 0), false);
    return Value();
}
Value GetDepth(CallArgs& A)
{
    ClipObject* C = ClipOf(A.This);
    if (!C)
        return Value();
    if (!C->GetClip()->Parent())
        return Value(double(std::max(C->Owner().LevelOf(*C->GetClip()), 0)) - DepthOffset);  // a level
    return Value(double(C->Holder()->Depth) - DepthOffset);
}

// A depth argument as a timeline depth: wrapped to 32 bits like ToInt32 (NaN gives 0), nothing
// outside the depths scripts may use.
std::optional<int32_t> ScriptDepth(Realm& R, const Value& V)
{
    const double D = avm1::ToInt32(R, V);
    if (D < MinScriptDepth || D > MaxScriptDepth)
        return std::nullopt;
    return int32_t(D + DepthOffset);
}

// getNextHighestDepth(): one above the highest child at depth 0 or more; 0 without such a child.
Value GetNextHighestDepth(CallArgs& A)
{
    ClipObject* C = ClipOf(A.This);
    if (!C)
        return Value();
    const auto& Kids = C->GetClip()->Children();
    double Next = 0;
    if (!Kids.empty() && Kids.rbegin()->first >= DepthOffset)
        Next = double(Kids.rbegin()->first) - DepthOffset + 1;
    return Value(Next);
}

// getInstanceAtDepth(depth): the clip or text field there; a shape there answers with this clip.
Value GetInstanceAtDepth(CallArgs& A)
{
    ClipObject* C = ClipOf(A.This);
    if (!C || A.Count() == 0)
        return Value();
    const double D = avm1::ToInt32(A.R, A[0]);
    DisplayObject* O = C->GetClip()->ChildAt(int32_t(std::clamp(D + DepthOffset, -1e9, 1e9)));
    if (!O)
        return Value();
    if (Object* K = C->Owner().ObjectOfChild(*C->GetClip(), *O))
        return Value(K);
    return Value(static_cast<Object*>(C));
}

// swapDepths(depth or clip): with a depth, moves there (trading places with what is there);
// with a sibling clip (or its path), trades depths with it. Anything else does nothing.
Value SwapDepths(CallArgs& A)
{
    ClipObject* C = ClipOf(A.This);
    Clip* Parent = C ? C->ParentOf() : nullptr;
    // A clip removed and waiting for its unload event keeps its depth.
    if (!Parent || C->GetClip()->Removed() || A.Count() == 0 || A[0].IsUndefined())
        return Value();
    // Another clip or text field, or a path to one, trades depths with it.
    const Value T = A[0];
    Object* OtherObject = T.ObjectOrNull();
    if (!OtherObject && T.IsString() && !T.AsString().empty())
        OtherObject = C->Owner().Machine().GetPath(*C, T.AsString()).ObjectOrNull();
    ClipObject* Other = OtherObject ? ClipOf(*OtherObject) : nullptr;
    PlacedObject* OtherField = OtherObject && !Other ? dynamic_cast<FieldObject*>(OtherObject) : nullptr;
    std::optional<int32_t> To;
    if (Other) {
        if (Other->ParentOf() != Parent || Other->GetClip()->Removed())
            return Value();
        To = Other->Holder()->Depth;
    } else if (OtherField && OtherField->Holder()) {
        if (OtherField->ParentOf() != Parent)
            return Value();
        To = OtherField->Holder()->Depth;
    } else if (T.IsObject()) {
        return Value();
    } else {
        To = ScriptDepth(A.R, T);
    }
    if (To && *To != C->Holder()->Depth)
        Parent->SwapChildren(C->Holder()->Depth, *To);
    return Value();
}

// removeMovieClip(): as the RemoveSprite action.
Value RemoveMovieClipMethod(CallArgs& A)
{
    if (ClipObject* C = ClipOf(A.This))
        C->RemoveClip();
    else if (Object* O = A.This.ObjectOrNull(); O && PlacedOf(*O))
        PlacedOf(*O)->Owner().RemoveObject(*O);
    return Value();
}

// Copies the properties of an init object onto a new clip.
void ApplyInit(Realm& R, Object& To, const Value& Init)
{
    Object* From = Init.ObjectOrNull();
    if (!From)
        return;
    for (const std::string& Name : R.ForInNames(*From))
        R.Put(To, Name, R.Get(*From, Name));
}

// duplicateMovieClip(name, depth [, init]): the copy, or undefined.
Value DuplicateMovieClipMethod(CallArgs& A)
{
    ClipObject* C = ClipOf(A.This);
    Clip* Parent = C ? C->ParentOf() : nullptr;
    if (!Parent || A.Count() < 2)
        return Value();
    std::string Name = avm1::ToString(A.R, A[0]);  // converted before the depth
    const std::optional<int32_t> Depth = ScriptDepth(A.R, A[1]);
    if (!Depth || !Parent->DuplicateChild(C->Holder()->Depth, *Depth, std::move(Name)))
        return Value();
    DisplayObject* O = Parent->ChildAt(*Depth);
    Object* Made = O ? C->Owner().ObjectOfChild(*Parent, *O) : nullptr;
    if (!Made)
        return Value();
    ApplyInit(A.R, *Made, A[2]);
    if (auto* Copy = dynamic_cast<ClipObject*>(Made))
        C->Owner().Construct(*Copy);
    return Value(Made);
}

// attachMovie(id, name, depth [, init]): a new clip of the sprite exported as id, or undefined. A
// button exported as id is attached as a button, without the init object.
Value AttachMovie(CallArgs& A)
{
    ClipObject* C = ClipOf(A.This);
    if (!C || A.Count() < 3)
        return Value();
    Clip& Into = *C->GetClip();
    const std::optional<uint16_t> Id = Into.Lib().Exported(avm1::ToString(A.R, A[0]));
    std::string Name = avm1::ToString(A.R, A[1]);  // the arguments are converted in order
    const std::optional<int32_t> Depth = ScriptDepth(A.R, A[2]);
    const TimelineDef* Def = Id ? Into.Lib().Sprite(*Id) : nullptr;
    if (!Def || !Depth)
        return Value();
    Clip* Made = Into.CreateClip(*Depth, std::move(Name), *Def, *Id);
    if (!Made)
        return Value();
    if (Def->Button) {
        DisplayObject* B = Into.ChildAt(*Depth);
        Object* Button = B ? C->Owner().ObjectOfChild(Into, *B) : nullptr;
        return Button ? Value(Button) : Value();
    }
    ClipObject* O = C->Owner().ObjectFor(*Made);
    C->Owner().Construct(*O, A[3]);
    return Value(static_cast<Object*>(O));
}
// Object.registerClass(name, class): true when the class (a function, or null to remove the
// registration) was taken.
Value RegisterClass(CallArgs& A)
{
    auto* I = dynamic_cast<avm1::Interpreter*>(A.R.GetScriptHost());
    auto* Rt = I ? dynamic_cast<Runtime*>(&I->Host()) : nullptr;
    if (!Rt || A.Count() < 2)
        return Value(false);
    auto* Ctor = dynamic_cast<avm1::FunctionObject*>(A[1].ObjectOrNull());
    if (!Ctor && !A[1].IsNull())
        return Value(false);
    Rt->RegisterClass(avm1::ToString(A.R, A[0]), Ctor);
    return Value(true);
}

// createEmptyMovieClip(name, depth): the new clip, or undefined when refused.
Value CreateEmptyMovieClip(CallArgs& A)
{
    ClipObject* C = ClipOf(A.This);
    if (!C || A.Count() < 2)
        return Value();
    const std::optional<int32_t> Depth = ScriptDepth(A.R, A[1]);
    if (!Depth)
        return Value();
    Clip* Made = C->GetClip()->CreateClip(*Depth, avm1::ToString(A.R, A[0]), C->Owner().EmptyTimeline());
    ClipObject* O = Made ? C->Owner().ObjectFor(*Made) : nullptr;
    if (!O)
        return Value();
    C->Owner().Construct(*O);
    return Value(static_cast<Object*>(O));
}

// createTextField(name, depth, x, y, width, height): an empty single-line field of its own, in
// Times New Roman 12 black, at (x, y). SWF 8 and later return it.
Value CreateTextField(CallArgs& A)
{
    ClipObject* C = ClipOf(A.This);
    if (!C || A.Count() < 6)
        return Value();
    const std::optional<int32_t> Depth = ScriptDepth(A.R, A[1]);
    if (!Depth)
        return Value();
    double N[4];
    for (size_t I = 0; I < 4; ++I) {
        N[I] = avm1::ToNumber(A.R, A[I + 2]);
        N[I] = std::isfinite(N[I]) ? std::clamp(N[I], -107374182.0, 107374182.0) : 0;
    }
    // The numbers are cut to whole pixels.
    for (double& V : N)
        V = std::trunc(V);
    // A negative size reaches left of (or above) the field's position.
    const int32_t W = int32_t(N[2] * 20), H = int32_t(N[3] * 20);
    const DefineEditText Def = Clip::ScriptField(Rect{std::min(W, 0), std::max(W, 0), std::min(H, 0), std::max(H, 0)});
    Matrix M;
    M.TranslateX = int32_t(N[0] * 20);
    M.TranslateY = int32_t(N[1] * 20);
    DisplayObject* Made = C->GetClip()->CreateField(*Depth, avm1::ToString(A.R, A[0]), Def, M);
    if (!Made)
        return Value();
    Object* Field = C->Owner().ObjectOfChild(*C->GetClip(), *Made);
    return A.R.Version() >= 8 && Field ? Value(Field) : Value();
}

// The SWF version of the movie whose code runs now (level 0's outside scripts).
int RunningVersion(Runtime& Rt)
{
    auto* K = dynamic_cast<ClipObject*>(Rt.Machine().RunningTimeline());
    const Clip* C = K && K->Alive() ? K->GetClip() : &Rt.RootClip();
    return C->Lib().Source().Header.Version;
}

// getBounds([target]): the box around the clip's content in target's space (the clip's own by
// default; a target path is resolved from the clip), in pixels. A clip with nothing in it gives
// 6710886.35 for all four, or 6710886.4 in another clip's space once StageSettings::EmptyBoundsLate
// holds. getRect: the same without the lines' widths.
Value BoxIn(CallArgs& A, bool Strokes)
{
    ClipObject* C = ClipOf(A.This);
    if (!C)
        return Value();
    Runtime& Rt = C->Owner();
    ClipObject* Target = C;
    if (A.Count() > 0) {
        Target = ClipOf(A[0]);
        if (!Target && A[0].IsString() && !A[0].AsString().empty())
            Target = ClipOf(Rt.Machine().GetPath(*C, A[0].AsString()));
        if (!Target)
            return Value();
    }
    bool& Late = Rt.Settings().EmptyBoundsLate;
    Late = Late || Rt.Lib().Source().Header.Version >= 8 || RunningVersion(Rt) >= 8;
    const double Empty = Late && Target != C ? 6710886.4 : 0x7FFFFFF / Twips;
    double X0 = Empty, X1 = Empty, Y0 = Empty, Y1 = Empty;
    if (const std::optional<Rect> B = Rt.ContentBounds(*C->GetClip(), Strokes)) {
        const auto Back = Rt.ToStage(*Target->GetClip()).Inverse();
        const render::Transform2D M = Back ? *Back * Rt.ToStage(*C->GetClip()) : render::Transform2D();
        // Edges rounded to whole twips before the division, as pixels print.
        const render::MappedBox Box = render::MapBox(M, *B);
        X0 = std::round(Box.XMin) / Twips;
        X1 = std::round(Box.XMax) / Twips;
        Y0 = std::round(Box.YMin) / Twips;
        Y1 = std::round(Box.YMax) / Twips;
    }
    Object* Out = A.R.NewObject();
    A.R.Put(*Out, "xMin", Value(X0));
    A.R.Put(*Out, "xMax", Value(X1));
    A.R.Put(*Out, "yMin", Value(Y0));
    A.R.Put(*Out, "yMax", Value(Y1));
    return Value(Out);
}

Value GetBoundsMethod(CallArgs& A)
{
    return BoxIn(A, true);
}
Value GetRectMethod(CallArgs& A)
{
    return BoxIn(A, false);
}

// localToGlobal(point), globalToLocal(point): the point's x and y, in pixels, mapped from the
// clip's space to the stage's or back, in place. Nothing changes unless both are the point's own
// numbers and the mapping can be undone.
void MapPoint(CallArgs& A, bool ToGlobal)
{
    ClipObject* C = ClipOf(A.This);
    Object* Pt = A.Count() > 0 ? A[0].ObjectOrNull() : nullptr;
    if (!C || !Pt)
        return;
    const avm1::Property* X = Pt->FindOwn("x");
    const avm1::Property* Y = Pt->FindOwn("y");
    if (!X || !Y || X->PropKind != avm1::Property::Kind::Data || Y->PropKind != avm1::Property::Kind::Data ||
        !X->Data.IsNumber() || !Y->Data.IsNumber())
        return;
    const render::Transform2D M = C->Owner().ToStage(*C->GetClip());
    const std::optional<render::Transform2D> Back = M.Inverse();
    if (!Back)
        return;
    const render::Point P = (ToGlobal ? M : *Back).Apply({X->Data.AsNumber() * Twips, Y->Data.AsNumber() * Twips});
    A.R.Put(*Pt, "x", Value(P.X / Twips));
    A.R.Put(*Pt, "y", Value(P.Y / Twips));
}
Value LocalToGlobal(CallArgs& A)
{
    MapPoint(A, true);
    return Value();
}
Value GlobalToLocal(CallArgs& A)
{
    MapPoint(A, false);
    return Value();
}

// The box of C's content on the stage, in twips.
std::optional<Rect> StageBox(Runtime& Rt, Clip& C)
{
    const std::optional<Rect> B = Rt.ContentBounds(C);
    if (!B)
        return std::nullopt;
    return render::MapRect(Rt.ToStage(C), *B);
}

// hitTest(x, y [, shapeFlag]): whether the point (x, y) of the root's space falls in the clip's box
// on the stage, or with shapeFlag on what it shows; hitTest(target): whether the two clips' boxes
// on the stage meet.
// The target may be a path from the clip; an empty one meets nothing.
Value HitTestMethod(CallArgs& A)
{
    ClipObject* C = ClipOf(A.This);
    if (!C || A.Count() == 0)
        return Value();
    Runtime& Rt = C->Owner();
    if (A.Count() == 1) {
        ClipObject* Other = ClipOf(A[0]);
        if (!Other && A[0].IsString() && !A[0].AsString().empty())
            Other = ClipOf(Rt.Machine().GetPath(*C, A[0].AsString()));
        if (!Other)
            return A[0].IsString() ? Value(false) : Value();
        const std::optional<Rect> Mine = StageBox(Rt, *C->GetClip()), Theirs = StageBox(Rt, *Other->GetClip());
        return Value(Mine && Theirs && Mine->XMin <= Theirs->XMax && Theirs->XMin <= Mine->XMax &&
                     Mine->YMin <= Theirs->YMax && Theirs->YMin <= Mine->YMax);
    }
    const double X = avm1::ToNumber(A.R, A[0]) * Twips, Y = avm1::ToNumber(A.R, A[1]) * Twips;
    if (!std::isfinite(X) || !std::isfinite(Y))
        return Value(false);
    const render::Point P = Rt.ToStage(Rt.RootClip()).Apply({X, Y});
    if (A.Count() > 2 && avm1::ToBoolean(A.R, A[2]))
        return Value(Rt.ShowsAt(*C->GetClip(), P));
    const std::optional<Rect> B = StageBox(Rt, *C->GetClip());
    return Value(B && P.X >= B->XMin && P.X <= B->XMax && P.Y >= B->YMin && P.Y <= B->YMax);
}

// loadMovie(url), loadVariables(url), unloadMovie(): requests like those of the GetURL2 action on
// this clip (the method argument aside: the files loaded get no variables).
void Load(CallArgs& A, bool Variables, bool Unload)
{
    ClipObject* C = ClipOf(A.This);
    if (!C || (!Unload && A.Count() == 0))
        return;
    C->Owner().GetUrl(avm1::UrlRequest{Unload ? std::string() : avm1::ToString(A.R, A[0]), {}, 0, true, Variables, C});
}
Value LoadMovieMethod(CallArgs& A)
{
    Load(A, false, false);
    return Value();
}
Value LoadVariablesMethod(CallArgs& A)
{
    Load(A, true, false);
    return Value();
}
Value UnloadMovieMethod(CallArgs& A)
{
    Load(A, false, true);
    return Value();
}

}  // namespace

int16_t Fixed8(double V)
{
    if (!std::isfinite(V))
        return 0;
    return int16_t(uint16_t(int64_t(std::fmod(std::trunc(V), 65536.0)) & 0xFFFF));
}

// ---- the player-wide settings, read and set through any clip

Runtime* RuntimeOf(Object& O)
{
    PlacedObject* P = PlacedOf(O);
    return P ? &P->Owner() : nullptr;
}

Value GetQuality(Realm&, Object& O)
{
    Runtime* Rt = RuntimeOf(O);
    return Rt ? Value(StageQualityName(Rt->Options().Quality)) : Value();
}
// A quality by name; other text leaves it as it is.
void SetQuality(Realm& R, Object& O, const Value& V)
{
    Runtime* Rt = RuntimeOf(O);
    const auto Q = ParseStageQuality(avm1::ToString(R, V));
    if (Rt && Q)
        Rt->Options().Quality = *Q;
}

// _highquality: 0 for low, 1 for high (medium reads as high), 2 for best.
Value GetHighQuality(Realm&, Object& O)
{
    Runtime* Rt = RuntimeOf(O);
    if (!Rt)
        return Value();
    const StageQuality Q = Rt->Options().Quality;
    return Value(Q == StageQuality::Low ? 0.0 : Q == StageQuality::Best ? 2.0 : 1.0);
}
// 2 and more is best, any other number but 0 high; NaN leaves it as it is.
void SetHighQuality(Realm& R, Object& O, const Value& V)
{
    Runtime* Rt = RuntimeOf(O);
    auto N = PropertyNumber(R, V);
    if (Rt && N)
        Rt->Options().Quality = *N >= 2 ? StageQuality::Best : *N != 0 ? StageQuality::High : StageQuality::Low;
}

// _soundbuftime: whole seconds; out of the 32-bit range (infinities too) the lowest number.
Value GetSoundBufTime(Realm&, Object& O)
{
    Runtime* Rt = RuntimeOf(O);
    return Rt ? Value(double(Rt->Settings().SoundBufTime)) : Value();
}
void SetSoundBufTime(Realm& R, Object& O, const Value& V)
{
    Runtime* Rt = RuntimeOf(O);
    auto N = PropertyNumber(R, V);
    if (!Rt || !N)
        return;
    const double T = std::trunc(*N);
    Rt->Settings().SoundBufTime = T > -2147483649.0 && T < 2147483648.0 ? int32_t(T) : std::numeric_limits<int32_t>::min();
}

// _focusrect is the player's: a number before SWF 6, and from then on a boolean of the root only;
// other clips and text fields keep their own there, null until set.
Value GetFocusRect(Realm& R, Object& O)
{
    Runtime* Rt = RuntimeOf(O);
    if (!Rt)
        return Value();
    const bool On = Rt->Settings().FocusRect;
    if (R.Version() < 6)
        return Value(On ? 1.0 : 0.0);
    return &O == &Rt->RootObject() ? Value(On) : PlacedOf(O)->FocusRect;
}
// The player's: an object turns it off unasked; otherwise any number but 0 turns it on and NaN
// leaves it. Another object's: null for undefined and null, else the value as a boolean.
void SetFocusRect(Realm& R, Object& O, const Value& V)
{
    Runtime* Rt = RuntimeOf(O);
    if (!Rt)
        return;
    if (R.Version() >= 6 && &O != &Rt->RootObject()) {
        PlacedOf(O)->FocusRect = V.IsNull() || V.IsUndefined() ? Value(avm1::Null{}) : Value(avm1::ToBoolean(R, V));
        return;
    }
    if (V.IsObject()) {
        Rt->Settings().FocusRect = false;
        return;
    }
    if (auto N = PropertyNumber(R, V))
        Rt->Settings().FocusRect = *N != 0;
}

const NativeAccessor QualityProp{GetQuality, SetQuality}, HighQualityProp{GetHighQuality, SetHighQuality};
const NativeAccessor SoundBufTimeProp{GetSoundBufTime, SetSoundBufTime}, FocusRectProp{GetFocusRect, SetFocusRect};

void DefinePlacementProperties(IntrinsicProperties& P)
{
    P.Define("_x", &XProp);
    P.Define("_y", &YProp);
    P.Define("_xscale", &XScaleProp);
    P.Define("_yscale", &YScaleProp);
    P.Define("_rotation", &RotationProp);
    P.Define("_alpha", &AlphaProp);
    P.Define("_visible", &VisibleProp);
    P.Define("_width", &WidthProp);
    P.Define("_height", &HeightProp);
    P.Define("_name", &NameProp);
    P.Define("_parent", &ParentProp);
    P.Define("_target", &TargetProp);
    P.Define("_root", &RootProp);
    P.Define("_global", &GlobalProp);
    P.Define("_focusrect", &FocusRectProp);
}

void InstallMovieClip(Runtime& Rt)
{
    Realm& R = Rt.GetRealm();
    Object* Proto = R.NewObject();
    IntrinsicProperties& P = Rt.ClipIntrinsics;
    DefinePlacementProperties(P);
    P.Define("_quality", &QualityProp);
    P.Define("_highquality", &HighQualityProp);
    P.Define("_soundbuftime", &SoundBufTimeProp);
    P.Define("_currentframe", &CurrentFrameProp);
    P.Define("_totalframes", &TotalFramesProp);
    P.Define("_framesloaded", &FramesLoadedProp);
    P.Define("_url", &UrlProp);
    P.Define("_lockroot", &LockRootProp);
    P.Define("_xmouse", &XMouseProp);
    P.Define("_ymouse", &YMouseProp);
    P.Define("_droptarget", &DropTargetProp);
    Proto->Define("enabled", Value(true), avm1::PropFlag::DontEnum);
    Proto->Define("useHandCursor", Value(true), avm1::PropFlag::DontEnum);
    R.DefineMethod(*Proto, "gotoAndPlay", GotoAndPlay);
    R.DefineMethod(*Proto, "gotoAndStop", GotoAndStop);
    R.DefineMethod(*Proto, "play", PlayMethod);
    R.DefineMethod(*Proto, "stop", StopMethod);
    R.DefineMethod(*Proto, "nextFrame", NextFrame);
    R.DefineMethod(*Proto, "prevFrame", PrevFrame);
    R.DefineMethod(*Proto, "getDepth", GetDepth);
    R.DefineMethod(*Proto, "getNextHighestDepth", GetNextHighestDepth);
    R.DefineMethod(*Proto, "getInstanceAtDepth", GetInstanceAtDepth);
    R.DefineMethod(*Proto, "getTextSnapshot", GetTextSnapshotMethod);
    R.DefineMethod(*Proto, "swapDepths", SwapDepths);
    R.DefineMethod(*Proto, "removeMovieClip", RemoveMovieClipMethod);
    R.DefineMethod(*Proto, "duplicateMovieClip", DuplicateMovieClipMethod);
    R.DefineMethod(*Proto, "attachMovie", AttachMovie);
    R.DefineMethod(*Proto, "createEmptyMovieClip", CreateEmptyMovieClip);
    R.DefineMethod(*Proto, "createTextField", CreateTextField);
    R.DefineMethod(*Proto, "getBounds", GetBoundsMethod);
    R.DefineMethod(*Proto, "getRect", GetRectMethod, avm1::PropFlag::DontEnum | avm1::PropFlag::OnlySwf8Up);
    R.DefineMethod(*Proto, "localToGlobal", LocalToGlobal);
    R.DefineMethod(*Proto, "globalToLocal", GlobalToLocal);
    R.DefineMethod(*Proto, "hitTest", HitTestMethod);
    R.DefineMethod(*Proto, "loadMovie", LoadMovieMethod);
    R.DefineMethod(*Proto, "loadVariables", LoadVariablesMethod);
    R.DefineMethod(*Proto, "unloadMovie", UnloadMovieMethod);
    R.DefineMethod(*Proto, "getBytesLoaded", GetBytes);
    R.DefineMethod(*Proto, "getBytesTotal", GetBytes);
    R.DefineMethod(*Proto, "getSWFVersion", GetSwfVersion);
    InstallDrawing(R, *Proto);
    // MovieClip itself: a class scripts may extend; it makes no clips.
    avm1::FunctionObject* Ctor = R.NewNative([](CallArgs&) { return Value(); });
    Ctor->Define("prototype", Value(Proto), avm1::PropFlag::All);
    Proto->Define("constructor", Value(Ctor), avm1::PropFlag::DontEnum);
    R.Global()->Define("MovieClip", Value(Ctor), avm1::PropFlag::DontEnum);
    Rt.SetMovieClipPrototype(Proto);
    if (Object* ObjectCtor = R.Get(*R.Global(), "Object").ObjectOrNull())
        R.DefineMethod(*ObjectCtor, "registerClass", RegisterClass);
}

// ---- IntrinsicProperties

void IntrinsicProperties::Define(std::string_view Name, const NativeAccessor* A)
{
    for (avm1::Property& P : FProps)
        if (P.Name == Name) {
            P.Native = A;
            return;
        }
    avm1::Property& P = FProps.emplace_back();
    P.Name = std::string(Name);
    P.PropKind = avm1::Property::Kind::Native;
    P.Native = A;
    P.Flags = avm1::PropFlag::DontEnum | avm1::PropFlag::DontDelete;
    FAnyCase.push_back(!avm1::DisplayPropertyName(Name).empty());
}

const avm1::Property* IntrinsicProperties::Find(std::string_view Name, bool CaseSensitive) const
{
    if (Name.size() < 2 || Name[0] != '_')
        return nullptr;
    auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; };
    for (size_t I = 0; I < FProps.size(); ++I) {
        const std::string& N = FProps[I].Name;
        if (N == Name)
            return &FProps[I];
        if ((FAnyCase[I] || !CaseSensitive) && N.size() == Name.size() &&
            std::equal(N.begin(), N.end(), Name.begin(), [&](char A, char B) { return Lower(A) == Lower(B); }))
            return &FProps[I];
    }
    return nullptr;
}

// ---- ClipObject

ClipObject::ClipObject(avm1::Heap& H, Runtime& R, Clip& C, DisplayObject& Holder)
    : TimelineObject(H), FRuntime(R), FClip(&C), FHolder(&Holder)
{
}

const avm1::Property* ClipObject::Intrinsic(std::string_view Name)
{
    return FRuntime.ClipIntrinsics.Find(Name, FRuntime.GetRealm().Version() >= 7);
}

void ClipObject::Detach()
{
    FClip = nullptr;
    FHolder = nullptr;
}

void ClipObject::Rebind(Clip& C)
{
    FClip = &C;
    LoadDone = false;
    DeleteWhere([](const avm1::Property&) { return true; });
}

avm1::TimelineObject* ClipObject::ParentClip()
{
    Clip* P = FClip ? FClip->Parent() : nullptr;
    return P ? FRuntime.ParentObject(*P) : nullptr;
}

void ClipObject::Play()
{
    if (FClip)
        FClip->Play();
}

void ClipObject::Stop()
{
    if (FClip)
        FClip->Stop();
}

bool ClipObject::Duplicate(std::string_view NewName, int Depth)
{
    Clip* Parent = ParentOf();
    // The CloneSprite action's depth counts as the display list does (scripts' depth + 16384).
    if (!FHolder || !Parent || Depth < MinScriptDepth + DepthOffset || Depth > MaxScriptDepth + DepthOffset)
        return false;
    return Parent->DuplicateChild(FHolder->Depth, Depth, std::string(NewName));
}

// duplicateMovieClip of a text field: a new field of its character at the same place and colour,
// as the character defines it (one a script made starts empty and sized nothing).
bool Runtime::DuplicateObject(Object& Source, std::string_view NewName, int Depth)
{
    auto* F = dynamic_cast<FieldObject*>(&Source);
    Clip* Parent = F ? F->ParentOf() : nullptr;
    if (!F || !F->Holder() || !Parent || Depth < MinScriptDepth + DepthOffset || Depth > MaxScriptDepth + DepthOffset)
        return false;
    return Parent->DuplicateChild(F->Holder()->Depth, Depth, std::string(NewName));
}

// removeMovieClip of a text field: as a clip's, by its depth.
bool Runtime::RemoveObject(Object& Target)
{
    auto* F = dynamic_cast<FieldObject*>(&Target);
    if (!F || !F->Holder() || !F->ParentOf() || F->Holder()->Depth < DepthOffset ||
        F->Holder()->Depth > MaxRemovableDepth + DepthOffset)
        return false;
    FocusRemoved(*this, *F);
    if (F->Holder() && F->ParentOf())
        F->ParentOf()->RemoveChild(F->Holder()->Depth);
    return true;
}

// removeMovieClip: only a clip at a depth from 0 to 2130690031 (what scripts make, or move there)
// goes.
bool ClipObject::RemoveClip()
{
    Clip* Parent = ParentOf();
    if (!FHolder || !Parent || FHolder->Depth < DepthOffset || FHolder->Depth > MaxRemovableDepth + DepthOffset)
        return false;
    FocusRemoved(FRuntime, *this);
    if (!FHolder || !FClip || FClip->Parent() != Parent)
        return true;  // the focus's handlers removed it
    Parent->RemoveChild(FHolder->Depth);  // detaches this object
    return true;
}

void ClipObject::GotoFrame(int Frame, bool Play)
{
    if (!FClip)
        return;
    Clip* C = FClip;  // the goto may remove this clip's children, never the clip itself
    C->GotoFrame(Frame);
    if (Play)
        C->Play();
    else
        C->Stop();
}

bool ClipObject::GotoLabel(std::string_view Label, bool Play)
{
    if (!FClip)
        return false;
    auto F = FClip->Definition().FindLabel(std::string(Label));
    if (!F)
        return false;
    GotoFrame(*F, Play);
    return true;
}

int ClipObject::CurrentFrame() const
{
    return FClip ? std::max(FClip->CurrentFrame(), 1) : 0;
}

int ClipObject::TotalFrames() const
{
    return FClip ? FClip->TotalFrames() : 0;
}

// The nearest clip up the tree (itself first) whose _lockroot is set, else its level's root.
avm1::TimelineObject* ClipObject::LevelRoot()
{
    if (!FClip)
        return nullptr;
    Clip* Top = FClip;
    for (Clip* K = FClip; K; K = K->Parent()) {
        auto* O = dynamic_cast<ClipObject*>(K->Binding.Get());
        if (O && O->LockRoot)
            return O;
        Top = K;
    }
    return Top == FClip ? this : FRuntime.ObjectFor(*Top);
}

std::string ClipObject::SlashPath() const
{
    if (!FClip)
        return "";
    if (!FClip->Parent()) {
        const int Level = FRuntime.LevelOf(*FClip);
        return Level > 0 ? "_level" + std::to_string(Level) : "/";
    }
    std::string Base = FRuntime.ObjectFor(*FClip->Parent())->SlashPath();
    return (Base == "/" ? "" : Base) + "/" + FHolder->Place.Name;
}

std::string ClipObject::DotPath() const
{
    if (!FClip)
        return "";
    if (!FClip->Parent())
        return "_level" + std::to_string(std::max(FRuntime.LevelOf(*FClip), 0));
    return FRuntime.ObjectFor(*FClip->Parent())->DotPath() + "." + FHolder->Place.Name;
}

std::vector<const ActionList*> ClipObject::FrameActions(std::string_view Frame)
{
    std::vector<const ActionList*> Out;
    if (!FClip)
        return Out;
    const TimelineDef& Def = FClip->Definition();
    std::optional<int> F = Def.FindLabel(std::string(Frame));
    if (!F) {
        double N = avm1::StringToNumber(Frame);
        if (std::isfinite(N) && N >= 1 && N <= Def.Frames.size())
            F = int(N) - 1;
    }
    if (F)
        for (const ActionBlock* B : Def.Frames[size_t(*F)].Actions)
            Out.push_back(&B->Actions);
    return Out;
}

Object* ClipObject::NamedChild(std::string_view Name)
{
    if (!FClip || Name.empty())
        return nullptr;
    DisplayObject* D = FClip->ChildNamed(std::string(Name), FRuntime.GetRealm().Version() >= 7);
    if (!D)
        return nullptr;
    if (Object* O = FRuntime.ObjectOfChild(*FClip, *D))
        return O;
    // A named shape (or static text, or a button before SWF 6) has no object of its own: its
    // name stands for this clip.
    if (D->Sprite)
        return D->Sprite->Definition().Button ? this : nullptr;
    const TagValue* V = FClip->Lib().Character(D->Place.CharacterId);
    return V && !std::holds_alternative<DefineButton>(*V) ? this : nullptr;
}

void ClipObject::AppendChildNames(std::vector<std::string>& Out)
{
    if (!FClip)
        return;
    const auto& Children = FClip->Children();
    for (auto It = Children.rbegin(); It != Children.rend(); ++It)
        if (!It->second.Place.Name.empty())
            Out.push_back(It->second.Place.Name);
}

}  // namespace swf::player
