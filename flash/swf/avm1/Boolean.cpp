// Boolean: called as a function it converts (undefined without an argument); with new it makes a
// wrapper (of false without an argument). Boolean.prototype is itself a wrapper of false.
#include "Builtins.h"
#include "Operators.h"
#include "Primitives.h"
#include "Realm.h"

namespace swf::avm1 {

namespace {

Value BooleanConstruct(CallArgs& A)
{
    const Value V(A.Count() > 0 && ToBoolean(A.R, A[0]));
    if (!A.Construct)
        return A.Count() > 0 ? V : Value();
    PrimitiveObject* W = NewWrapper(A.R, V, A.This.IsObject() ? A.This.AsObject()->Proto() : nullptr);
    return W ? Value(W) : Value();
}

// toString and valueOf of anything but a boolean or its wrapper give undefined.
Value BooleanToString(CallArgs& A)
{
    std::optional<Value> B = ThisPrimitive(A.This, Type::Boolean);
    return B ? Value(B->AsBoolean() ? "true" : "false") : Value();
}

Value BooleanValueOf(CallArgs& A)
{
    std::optional<Value> B = ThisPrimitive(A.This, Type::Boolean);
    return B ? *B : Value();
}

}  // namespace

void InstallBoolean(Realm& R)
{
    PrimitiveObject* P = NewWrapper(R, Value(false), R.ObjectPrototype());
    FunctionObject* Ctor = R.DefineMethod(*R.Global(), "Boolean", BooleanConstruct);
    if (!P || !Ctor)
        return;
    R.SetBooleanPrototype(P);
    Ctor->Define("prototype", Value(P), PropFlag::All);
    P->Define("constructor", Value(Ctor), PropFlag::DontEnum);
    R.DefineMethod(*P, "toString", BooleanToString);
    R.DefineMethod(*P, "valueOf", BooleanValueOf);
}

}  // namespace swf::avm1
