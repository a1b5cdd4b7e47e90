// Selection: the focus, which a script gives to a clip or a text field, and the selection in a
// focused text field. A change of focus calls the old object's onKillFocus(new), the new one's
// onSetFocus(old) and broadcasts Selection's onSetFocus(old, new). Keys never move the focus here.
#include <algorithm>
#include <cmath>

#include "Operators.h"
#include "Runtime.h"

namespace swf::player {

using avm1::CallArgs;
using avm1::Object;
using avm1::Realm;
using avm1::Value;

namespace {

Runtime* RuntimeOf(Realm& R)
{
    auto* I = dynamic_cast<avm1::Interpreter*>(R.GetScriptHost());
    return I ? dynamic_cast<Runtime*>(&I->Host()) : nullptr;
}

bool Shown(const PlacedObject& P)
{
    const DisplayObject* H = P.Holder();
    return H && H->Visible;
}

// A text field and a button take the focus; a clip when its focusEnabled is true or it has a button handler.
// Once it has the focus, only being gone or hidden takes it away (Kept).
bool Focusable(Realm& R, Object& O, bool Kept = false)
{
    if (auto* F = dynamic_cast<FieldObject*>(&O))
        return Shown(*F);
    auto* C = dynamic_cast<ClipObject*>(&O);
    if (!C || !C->GetClip() || !Shown(*C))
        return false;
    if (Kept || dynamic_cast<ButtonObject*>(C) || avm1::ToBoolean(R, R.Get(O, "focusEnabled")))
        return true;
    static constexpr const char* Handlers[] = {"onPress", "onRelease", "onReleaseOutside", "onRollOver",
                                               "onRollOut", "onDragOver", "onDragOut"};
    for (const char* H : Handlers)
        if (R.Get(O, H).ObjectOrNull())
            return true;
    return false;
}

Value Of(Object* O)
{
    return O ? Value(O) : Value(avm1::Null{});
}

// The focus moved from Old to New: the handlers run and the listeners hear of it.
void Moved(Runtime& Rt, Object* Old, Object* New)
{
    Realm& R = Rt.GetRealm();
    if (Old) {
        const Value Args[] = {Of(New)};
        R.CallMethod(*Old, "onKillFocus", Args);
    }
    if (New) {
        const Value Args[] = {Of(Old)};
        R.CallMethod(*New, "onSetFocus", Args);
    }
    if (Object* S = R.Get(*R.Global(), "Selection").ObjectOrNull()) {
        const Value Args[] = {Value("onSetFocus"), Of(Old), Of(New)};
        R.CallMethod(*S, "broadcastMessage", Args);
    }
}

// The focused text field whose selection scripts read, when it has one and it is selectable.
FieldObject* SelectedField(Runtime& Rt)
{
    CheckFocus(Rt);
    auto* F = dynamic_cast<FieldObject*>(Rt.Focus);
    return F && !F->Definition().Has(EditFlag::NoSelect) ? F : nullptr;
}

// Calls this[name]().
Value CallHandler(CallArgs& A)
{
    if (Object* This = A.This.ObjectOrNull())
        A.R.CallMethod(*This, avm1::ToString(A.R, A[0]));
    return Value();
}

// A script giving the focus shows on clips and buttons as the mouse would: once the frame's
// scripts have run, the one that had it rolls out and the one given it rolls over.
void QueueRoll(Runtime& Rt, Object* O, const char* Event)
{
    if (!dynamic_cast<ClipObject*>(O))
        return;
    avm1::FunctionObject* Call = Rt.GetRealm().NewNative(CallHandler);
    if (Call)
        Rt.Machine().Defer(Value(static_cast<Object*>(Call)), Value(O), {Value(Event)});
}

Value GetFocus(CallArgs& A)
{
    Runtime* Rt = RuntimeOf(A.R);
    if (!Rt)
        return Value(avm1::Null{});
    CheckFocus(*Rt);
    if (!Rt->Focus)
        return Value(avm1::Null{});
    return Value(avm1::ToString(A.R, Value(Rt->Focus)));
}

Value SetFocus(CallArgs& A)
{
    Runtime* Rt = RuntimeOf(A.R);
    if (!Rt)
        return Value(false);
    if (A.Count() == 0)
        return Value(false);
    const Value V = A[0];
    Object* New = nullptr;
    if (V.IsString()) {
        // A target path, from the root.
        New = Rt->Machine().GetPath(Rt->RootObject(), avm1::ToString(A.R, V)).ObjectOrNull();
        if (!New || !Focusable(A.R, *New))
            return Value(false);
    } else if (!V.IsUndefined() && !V.IsNull()) {
        New = V.ObjectOrNull();
        if (!New || !Focusable(A.R, *New))
            return Value(false);
    }
    CheckFocus(*Rt);
    if (auto* F = dynamic_cast<FieldObject*>(New)) {
        // A field given the focus has all its text selected.
        F->SelectionBegin = 0;
        F->SelectionEnd = F->Caret = text::DecodeUtf8(F->Text()).size();
        F->SelectionSet = false;
    }
    QueueRoll(*Rt, Rt->Focus, "onRollOut");
    QueueRoll(*Rt, New, "onRollOver");
    if (New == Rt->Focus)
        return Value(true);
    Object* Old = Rt->Focus;
    Rt->Focus = New;
    Moved(*Rt, Old, New);
    return Value(true);
}

template <int Which>
Value GetIndex(CallArgs& A)
{
    Runtime* Rt = RuntimeOf(A.R);
    FieldObject* F = Rt ? SelectedField(*Rt) : nullptr;
    if (!F || !F->SelectionSet)
        return Value(-1.0);
    return Value(double(Which == 0 ? F->SelectionBegin : Which == 1 ? F->SelectionEnd : F->Caret));
}

// setSelection(begin, end): begin and end clamped to the text, in either order; the caret at end,
// the text's end when end is missing.
Value SetSelection(CallArgs& A)
{
    Runtime* Rt = RuntimeOf(A.R);
    FieldObject* F = Rt ? SelectedField(*Rt) : nullptr;
    if (!F || A.Count() == 0)
        return Value();
    const double Length = double(text::DecodeUtf8(F->Text()).size());
    auto Index = [&](const Value& V) {
        const double N = avm1::ToInteger(A.R, V);
        return size_t(std::clamp(std::isfinite(N) ? N : (N > 0 ? Length : 0.0), 0.0, Length));
    };
    const size_t Begin = Index(A[0]), End = A.Count() > 1 && !A[1].IsUndefined() ? Index(A[1]) : size_t(Length);
    F->SelectionBegin = std::min(Begin, End);
    F->SelectionEnd = std::max(Begin, End);
    F->Caret = End;
    F->SelectionSet = true;
    return Value();
}

}  // namespace

void CheckFocus(Runtime& Rt)
{
    Object* Old = Rt.Focus;
    if (!Old || Focusable(Rt.GetRealm(), *Old, true))
        return;
    Rt.Focus = nullptr;
    Moved(Rt, Old, nullptr);
}

void FocusRemoved(Runtime& Rt, Object& Removed)
{
    Object* Old = Rt.Focus;
    auto* P = dynamic_cast<PlacedObject*>(Old);
    if (!P)
        return;
    auto* C = dynamic_cast<ClipObject*>(&Removed);
    bool Within = Old == &Removed;
    for (Clip* Up = P->ParentOf(); Up && C && !Within; Up = Up->Parent())
        Within = Up == C->GetClip();
    if (!Within)
        return;
    Rt.Focus = nullptr;
    Moved(Rt, Old, nullptr);
}

void InstallSelection(Realm& R)
{
    Object* S = R.Get(*R.Global(), "Selection").ObjectOrNull();
    if (!S)
        return;
    R.DefineMethod(*S, "getFocus", GetFocus);
    R.DefineMethod(*S, "setFocus", SetFocus);
    R.DefineMethod(*S, "getBeginIndex", GetIndex<0>);
    R.DefineMethod(*S, "getEndIndex", GetIndex<1>);
    R.DefineMethod(*S, "getCaretIndex", GetIndex<2>);
    R.DefineMethod(*S, "setSelection", SetSelection);
}

}  // namespace swf::player
