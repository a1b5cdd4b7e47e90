// Object, Object.prototype and Function.prototype: what every other object relies on.
#include <algorithm>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Operators.h"
#include "Realm.h"

namespace swf::avm1 {

namespace {

Value ObjectToString(CallArgs& A)
{
    return Value(dynamic_cast<FunctionObject*>(A.This.ObjectOrNull()) ? "[type Function]" : "[object Object]");
}

Value ObjectValueOf(CallArgs& A) { return A.This; }

// Whether Name is __proto__, by the case rule of the movie's version.
bool IsProtoKey(const Realm& R, std::string_view Name)
{
    if (Name.size() != 9)
        return false;
    for (size_t I = 0; I < 9; ++I) {
        char C = Name[I];
        if (R.Version() < 7 && C >= 'A' && C <= 'Z')
            C = char(C - 'A' + 'a');
        if (C != "__proto__"[I])
            return false;
    }
    return true;
}

// An object with a prototype owns __proto__, the link to it.
Value ObjectHasOwnProperty(CallArgs& A)
{
    Object* O = A.This.ObjectOrNull();
    if (!O)
        return Value(false);
    const std::string Name = ToString(A.R, A[0]);
    return Value(O->FindOwn(Name) != nullptr || (O->Proto() && IsProtoKey(A.R, Name)));
}

Value ObjectIsPropertyEnumerable(CallArgs& A)
{
    Object* O = A.This.ObjectOrNull();
    const Property* P = O ? O->FindOwn(ToString(A.R, A[0])) : nullptr;
    return Value(P && !(P->Flags & PropFlag::DontEnum));
}

// o.isPrototypeOf(x): o is on x's __proto__ chain.
Value ObjectIsPrototypeOf(CallArgs& A)
{
    Object* O = A.This.ObjectOrNull();
    Object* X = A[0].ObjectOrNull();
    int Depth = 0;
    for (Object* P = X ? X->Proto() : nullptr; O && P && Depth < 256; P = P->Proto(), ++Depth)
        if (P == O)
            return Value(true);
    return Value(false);
}

// addProperty(name, getter, setter): false without a name or a getter function.
Value ObjectAddProperty(CallArgs& A)
{
    Object* O = A.This.ObjectOrNull();
    std::string Name = ToString(A.R, A[0]);
    auto* Getter = dynamic_cast<FunctionObject*>(A[1].ObjectOrNull());
    auto* Setter = dynamic_cast<FunctionObject*>(A[2].ObjectOrNull());
    if (!O || Name.empty() || !Getter)
        return Value(false);
    O->DefineAccessor(Name, Getter, Setter);
    return Value(true);
}

// Object(value): a new object for undefined and null, a wrapper for booleans, numbers and
// strings, objects as they are.
Value ObjectConstruct(CallArgs& A)
{
    if (Object* O = ToObject(A.R, A[0]))
        return Value(O);
    Object* O = A.R.NewObject();
    return O ? Value(O) : Value();
}

// Arguments from an array-like object: length, then "0", "1", ...
std::vector<Value> ArgumentList(Realm& R, const Value& V)
{
    std::vector<Value> Out;
    Object* O = V.ObjectOrNull();
    if (!O)
        return Out;
    uint32_t N = ToUint32(R, R.Get(*O, "length"));
    N = std::min(N, R.GetHeap().GetLimits().MaxArrayLength);
    Out.reserve(N);
    for (uint32_t I = 0; I < N; ++I)
        Out.push_back(R.Get(*O, std::to_string(I)));
    return Out;
}

// The this of call and apply: _global for undefined and null, anything else as it is (a
// primitive stays one).
Value ThisArg(Realm& R, const Value& V) { return V.IsUndefined() || V.IsNull() ? Value(R.Global()) : V; }

Value FunctionCall(CallArgs& A)
{
    std::span<const Value> Rest = A.Args.empty() ? A.Args : A.Args.subspan(1);
    return A.R.Call(A.This, ThisArg(A.R, A[0]), Rest);
}

Value FunctionApply(CallArgs& A)
{
    std::vector<Value> Args = ArgumentList(A.R, A[1]);
    return A.R.Call(A.This, ThisArg(A.R, A[0]), Args);
}

// o.watch(name, callback[, userData]): false without a name or a function.
Value ObjectWatch(CallArgs& A)
{
    Object* O = A.This.ObjectOrNull();
    auto* Callback = dynamic_cast<FunctionObject*>(A[1].ObjectOrNull());
    if (!O || A.Count() < 1 || !Callback)
        return Value(false);
    O->SetWatch(ToString(A.R, A[0]), Callback, A[2]);
    return Value(true);
}

Value ObjectUnwatch(CallArgs& A)
{
    Object* O = A.This.ObjectOrNull();
    return Value(O && A.Count() > 0 && O->RemoveWatch(ToString(A.R, A[0])));
}

// Function(v) gives v back; new Function() a plain object.
Value FunctionConstruct(CallArgs& A)
{
    return A.Construct ? Value() : A[0];
}

}  // namespace

void InstallObject(Realm& R)
{
    Object& P = *R.ObjectPrototype();
    R.DefineMethod(P, "toString", ObjectToString);
    R.DefineMethod(P, "valueOf", ObjectValueOf);
    // SWF 5 movies see only toString and valueOf.
    constexpr uint16_t Swf6 = PropFlag::DontEnum | PropFlag::OnlySwf6Up;
    R.DefineMethod(P, "hasOwnProperty", ObjectHasOwnProperty, Swf6);
    R.DefineMethod(P, "isPropertyEnumerable", ObjectIsPropertyEnumerable, Swf6);
    R.DefineMethod(P, "isPrototypeOf", ObjectIsPrototypeOf, Swf6);
    R.DefineMethod(P, "addProperty", ObjectAddProperty, Swf6);
    R.DefineMethod(P, "watch", ObjectWatch, Swf6);
    R.DefineMethod(P, "unwatch", ObjectUnwatch, Swf6);
    FunctionObject* Ctor = R.DefineMethod(*R.Global(), "Object", ObjectConstruct);
    Ctor->Define("prototype", Value(&P), PropFlag::All);
    P.Define("constructor", Value(Ctor), PropFlag::DontEnum);
}

void InstallFunction(Realm& R)
{
    Object& P = *R.FunctionPrototype();
    R.DefineMethod(P, "call", FunctionCall);
    R.DefineMethod(P, "apply", FunctionApply);
    FunctionObject* Ctor = R.DefineMethod(*R.Global(), "Function", FunctionConstruct);
    Ctor->Define("prototype", Value(&P), PropFlag::All);
    P.Define("constructor", Value(Ctor), PropFlag::DontEnum);
}

}  // namespace swf::avm1
