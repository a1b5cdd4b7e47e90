// Calling built-ins as a script would: globals by name, new, methods on any value through ToObject.
#pragma once

#include <string>
#include <vector>

#include "Operators.h"
#include "Realm.h"

namespace swf::avm1 {

inline Value GlobalValue(Realm& R, const char* Name) { return R.Get(*R.Global(), Name); }

inline Value CallGlobal(Realm& R, const char* Name, const std::vector<Value>& Args = {})
{
    return R.Call(GlobalValue(R, Name), Value(), Args);
}

inline Value New(Realm& R, const char* Name, const std::vector<Value>& Args = {})
{
    return R.Construct(GlobalValue(R, Name), Args);
}

// V.Name(Args) with V's wrapper as this; a string telling what is missing otherwise.
inline Value Method(Realm& R, const Value& V, const char* Name, const std::vector<Value>& Args = {})
{
    Object* O = ToObject(R, V);
    if (!O)
        return Value("no object");
    Value F = R.Get(*O, Name);
    if (!dynamic_cast<FunctionObject*>(F.ObjectOrNull()))
        return Value(std::string("no method ") + Name);
    return R.Call(F, Value(O), Args);
}

inline Value Prop(Realm& R, const Value& V, const char* Name)
{
    Object* O = ToObject(R, V);
    return O ? R.Get(*O, Name) : Value("no object");
}

// An array of Items, made element by element.
inline Value ArrayOf(Realm& R, const std::vector<Value>& Items)
{
    ArrayObject* A = R.NewArray();
    for (size_t I = 0; I < Items.size(); ++I)
        R.Put(*A, std::to_string(I), Items[I]);
    return Value(A);
}

// The elements of an array-like value as strings.
inline std::vector<std::string> Strings(Realm& R, const Value& V)
{
    std::vector<std::string> Out;
    Object* O = V.ObjectOrNull();
    if (!O)
        return {"not an object: " + ToString(R, V)};
    const uint32_t N = ToUint32(R, R.Get(*O, "length"));
    for (uint32_t I = 0; I < N; ++I)
        Out.push_back(ToString(R, R.Get(*O, std::to_string(I))));
    return Out;
}

}  // namespace swf::avm1
