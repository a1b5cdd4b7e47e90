// Button as scripts see it (SWF 6 and later): a button's object has the display properties clips
// have and Button.prototype's own: enabled, useHandCursor, trackAsMenu, tabIndex and getDepth.
// Before SWF 6 a button has no object: its name and its children's _parent stand for its parent.
#include <cmath>

#include "Operators.h"
#include "Runtime.h"

namespace swf::player {

using avm1::CallArgs;
using avm1::NativeAccessor;
using avm1::Object;
using avm1::Realm;
using avm1::Value;

ButtonObject::ButtonObject(avm1::Heap& H, Runtime& R, Clip& C, DisplayObject& Holder) : ClipObject(H, R, C, Holder)
{
    // trackAsMenu starts as the button's definition says (DefineButton2's flag).
    const TagValue* V = C.Parent() ? C.Parent()->Lib().Character(C.Definition().Id) : nullptr;
    const auto* B = V ? std::get_if<DefineButton>(V) : nullptr;
    TrackAsMenu = Value(B && B->Version == 2 && (B->Flags & 0x01));
}

const avm1::Property* ButtonObject::Intrinsic(std::string_view Name)
{
    return Owner().ButtonIntrinsics.Find(Name, Owner().GetRealm().Version() >= 7);
}

void ButtonObject::Trace(avm1::Tracer& T)
{
    ClipObject::Trace(T);
    T.Mark(Enabled);
    T.Mark(HandCursor);
    T.Mark(TrackAsMenu);
}

namespace {

constexpr int DepthOffset = 16384;  // getDepth of what the timeline placed at depth d is d - 16384

ButtonObject* ButtonOf(Object& O)
{
    auto* B = dynamic_cast<ButtonObject*>(&O);
    return B && B->Alive() ? B : nullptr;
}

// enabled, useHandCursor and trackAsMenu keep what scripts give them.
template <Value ButtonObject::*Field>
Value GetSetting(Realm&, Object& O)
{
    ButtonObject* B = ButtonOf(O);
    return B ? B->*Field : Value();
}
template <Value ButtonObject::*Field>
void SetSetting(Realm&, Object& O, const Value& V)
{
    if (ButtonObject* B = ButtonOf(O))
        B->*Field = V;
}

// tabIndex of buttons and clips: undefined until set; set, a 32-bit integer (what is none, NaN
// among them, is -2^31); undefined unsets it.
Value GetTabIndex(Realm&, Object& O)
{
    auto* B = dynamic_cast<ClipObject*>(&O);
    return B && B->TabIndex ? Value(double(*B->TabIndex)) : Value();
}
void SetTabIndex(Realm& R, Object& O, const Value& V)
{
    auto* B = dynamic_cast<ClipObject*>(&O);
    if (!B || !B->Alive())
        return;
    if (V.IsUndefined()) {
        B->TabIndex.reset();
        return;
    }
    const double N = std::trunc(avm1::ToNumber(R, V));
    B->TabIndex = N >= -2147483648.0 && N < 2147483648.0 ? int32_t(N) : INT32_MIN;
}

Value GetDepth(CallArgs& A)
{
    Object* O = A.This.ObjectOrNull();
    ButtonObject* B = O ? ButtonOf(*O) : nullptr;
    return B && B->Holder() ? Value(double(B->Holder()->Depth) - DepthOffset) : Value();
}

const NativeAccessor EnabledProp{GetSetting<&ButtonObject::Enabled>, SetSetting<&ButtonObject::Enabled>};
const NativeAccessor HandCursorProp{GetSetting<&ButtonObject::HandCursor>, SetSetting<&ButtonObject::HandCursor>};
const NativeAccessor TrackAsMenuProp{GetSetting<&ButtonObject::TrackAsMenu>, SetSetting<&ButtonObject::TrackAsMenu>};
const NativeAccessor TabIndexProp{GetTabIndex, SetTabIndex};

}  // namespace

void InstallButton(Runtime& Rt)
{
    Realm& R = Rt.GetRealm();
    Object* Proto = R.NewObject();
    DefinePlacementProperties(Rt.ButtonIntrinsics);
    // The player-wide and per-object settings clips have too, read and set the same way.
    for (const char* Name : {"_quality", "_highquality", "_soundbuftime", "_focusrect", "_url", "_xmouse", "_ymouse"})
        if (const avm1::Property* P = Rt.ClipIntrinsics.Find(Name, true); P && P->Native)
            Rt.ButtonIntrinsics.Define(Name, P->Native);
    Proto->DefineNative("enabled", &EnabledProp);
    Proto->DefineNative("useHandCursor", &HandCursorProp);
    Proto->DefineNative("trackAsMenu", &TrackAsMenuProp);
    Proto->DefineNative("tabIndex", &TabIndexProp, avm1::PropFlag::DontDelete);  // enumerable
    R.DefineMethod(*Proto, "getDepth", GetDepth);
    // Button itself makes no buttons.
    avm1::FunctionObject* Ctor = R.NewNative([](CallArgs&) { return Value(); });
    Ctor->Define("prototype", Value(Proto), avm1::PropFlag::All);
    Proto->Define("constructor", Value(Ctor), avm1::PropFlag::DontEnum);
    R.Global()->Define("Button", Value(Ctor), avm1::PropFlag::DontEnum);
    Rt.SetButtonPrototype(Proto);
    // Clips have tabIndex too (from SWF 6), which for..in does not list.
    if (Object* Clips = Rt.MovieClipPrototype())
        Clips->DefineNative("tabIndex", &TabIndexProp,
                            avm1::PropFlag::DontEnum | avm1::PropFlag::DontDelete | avm1::PropFlag::OnlySwf6Up);
}

}  // namespace swf::player
