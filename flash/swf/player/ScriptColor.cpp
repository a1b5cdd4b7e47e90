// Color: a clip's colour transform as scripts set it. new Color(target) keeps target (a clip, or a
// path from the root: objects through their toString); each method finds the clip again and does
// nothing without one.
#include <algorithm>
#include <cmath>
#include <string>

#include "Operators.h"
#include "Runtime.h"

namespace swf::player {

using avm1::CallArgs;
using avm1::Object;
using avm1::Realm;
using avm1::Value;

namespace {

DisplayObject* TargetOf(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    if (!Self)
        return nullptr;
    Value T = A.R.Get(*Self, "target");
    auto* C = dynamic_cast<ClipObject*>(T.ObjectOrNull());
    if (!C && !T.IsUndefined() && !T.IsNull()) {
        // Anything else names a clip by its text (an object through its toString).
        auto* I = dynamic_cast<avm1::Interpreter*>(A.R.GetScriptHost());
        const std::string Path = avm1::ToString(A.R, T);
        if (avm1::TimelineObject* Root = I ? I->Host().Root() : nullptr)
            C = dynamic_cast<ClipObject*>(I->GetPath(*Root, Path).ObjectOrNull());
    }
    return C && C->Alive() ? C->Holder() : nullptr;
}

Value ColorConstruct(CallArgs& A)
{
    if (Object* Self = A.This.ObjectOrNull(); Self && A.Construct)
        Self->Define("target", A[0]);
    return Value();
}

// getRGB: the colour the offsets add, as 0xRRGGBB.
Value GetRGB(CallArgs& A)
{
    DisplayObject* H = TargetOf(A);
    if (!H)
        return Value();
    const CxForm& X = H->Place.ColorTransform;
    return Value(double(((X.RedAdd & 0xFF) << 16) | ((X.GreenAdd & 0xFF) << 8) | (X.BlueAdd & 0xFF)));
}

// setRGB(0xRRGGBB): the clip shows in that colour (red, green and blue multipliers 0, offsets the
// colour); alpha stays.
Value SetRGB(CallArgs& A)
{
    DisplayObject* H = TargetOf(A);
    if (!H)
        return Value();
    const uint32_t Rgb = avm1::ToUint32(A.R, A[0]);
    CxForm& X = H->Place.ColorTransform;
    X.RedMult = X.GreenMult = X.BlueMult = 0;
    X.RedAdd = int16_t((Rgb >> 16) & 0xFF);
    X.GreenAdd = int16_t((Rgb >> 8) & 0xFF);
    X.BlueAdd = int16_t(Rgb & 0xFF);
    X.HasMult = X.HasAdd = true;
    H->ScriptControlled = true;
    return Value();
}

// The transform object's fields: multipliers in percent (ra, ga, ba, aa), offsets (rb, gb, bb, ab).
struct Field {
    const char* Mult;
    const char* Add;
    int16_t CxForm::*M;
    int16_t CxForm::*O;
};
constexpr Field Fields[] = {
    {"ra", "rb", &CxForm::RedMult, &CxForm::RedAdd},
    {"ga", "gb", &CxForm::GreenMult, &CxForm::GreenAdd},
    {"ba", "bb", &CxForm::BlueMult, &CxForm::BlueAdd},
    {"aa", "ab", &CxForm::AlphaMult, &CxForm::AlphaAdd},
};

Value GetTransform(CallArgs& A)
{
    DisplayObject* H = TargetOf(A);
    Object* T = H ? A.R.NewObject() : nullptr;
    if (!T)
        return Value();
    const CxForm& X = H->Place.ColorTransform;
    for (const Field& F : Fields) {
        A.R.Put(*T, F.Mult, Value(X.*F.M * 100.0 / 256));
        A.R.Put(*T, F.Add, Value(double(X.*F.O)));
    }
    return Value(T);
}

// setTransform(o): the fields o has; the others stay.
Value SetTransform(CallArgs& A)
{
    DisplayObject* H = TargetOf(A);
    Object* T = A[0].ObjectOrNull();
    if (!H || !T)
        return Value();
    CxForm& X = H->Place.ColorTransform;
    for (const Field& F : Fields) {
        if (A.R.Has(*T, F.Mult))
            X.*F.M = Fixed8(avm1::ToNumber(A.R, A.R.Get(*T, F.Mult)) * 256 / 100);
        if (A.R.Has(*T, F.Add))
            X.*F.O = Fixed8(avm1::ToNumber(A.R, A.R.Get(*T, F.Add)));
    }
    X.HasMult = X.HasAdd = true;
    H->ScriptControlled = true;
    return Value();
}

}  // namespace

void InstallColor(Realm& R)
{
    Object* Proto = R.NewObject();
    avm1::FunctionObject* Ctor = R.NewNative(ColorConstruct);
    if (!Proto || !Ctor)
        return;
    R.DefineMethod(*Proto, "getRGB", GetRGB);
    R.DefineMethod(*Proto, "setRGB", SetRGB);
    R.DefineMethod(*Proto, "getTransform", GetTransform);
    R.DefineMethod(*Proto, "setTransform", SetTransform);
    Ctor->Define("prototype", Value(Proto), avm1::PropFlag::All);
    Proto->Define("constructor", Value(Ctor), avm1::PropFlag::DontEnum);
    R.Global()->Define("Color", Value(Ctor), avm1::PropFlag::DontEnum);
}

}  // namespace swf::player
