// Error: new Error(message) keeps a message given to it; name and message otherwise come from
// Error.prototype ("Error" both), and toString gives the message whatever its type. Called as a
// function it gives undefined.
#include "Builtins.h"
#include "Realm.h"

namespace swf::avm1 {

namespace {

Value ErrorConstruct(CallArgs& A)
{
    if (!A.Construct)
        return Value();
    if (Object* This = A.This.ObjectOrNull(); This && A.Count() > 0)
        A.R.Put(*This, "message", A[0]);
    return Value();
}

Value ErrorToString(CallArgs& A)
{
    Object* This = A.This.ObjectOrNull();
    return This ? A.R.Get(*This, "message") : Value();
}

}  // namespace

void InstallError(Realm& R)
{
    Object* P = R.NewObject();
    FunctionObject* Ctor = R.DefineMethod(*R.Global(), "Error", ErrorConstruct);
    if (!P || !Ctor)
        return;
    Ctor->Define("prototype", Value(P), PropFlag::All);
    P->Define("constructor", Value(Ctor), PropFlag::DontEnum);
    P->Define("name", Value("Error"), PropFlag::DontEnum);
    P->Define("message", Value("Error"), PropFlag::DontEnum);
    R.DefineMethod(*P, "toString", ErrorToString);
}

}  // namespace swf::avm1
