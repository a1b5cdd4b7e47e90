// LoadVars: variables as a URL-encoded query. decode reads "a=1&b=2" into properties, toString
// writes the enumerable properties back so. Loading and sending over the network are not here yet.
#include <string>
#include <string_view>

#include "Builtins.h"
#include "Operators.h"
#include "Realm.h"

namespace swf::avm1 {

namespace {

std::string Coded(Realm& R, const char* Fn, const std::string& S)
{
    Value Arg[] = {Value(S)};
    return ToString(R, R.Call(R.Get(*R.Global(), Fn), Value(), Arg));
}

Value LoadVarsConstruct(CallArgs& A)
{
    if (Object* Self = A.This.ObjectOrNull(); Self && A.Construct)
        Self->Define("contentType", Value("application/x-www-form-urlencoded"), PropFlag::DontEnum);
    return Value();
}

// decode(query): each name=value pair, both unescaped, becomes a property.
Value Decode(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    if (!Self || A.Count() == 0)
        return Value();
    const std::string Query = ToString(A.R, A[0]);
    size_t Start = 0;
    while (Start <= Query.size()) {
        size_t End = Query.find('&', Start);
        if (End == std::string::npos)
            End = Query.size();
        std::string_view Pair(Query.data() + Start, End - Start);
        if (!Pair.empty()) {
            size_t Eq = Pair.find('=');
            std::string Name(Pair.substr(0, Eq));
            std::string Val(Eq == std::string_view::npos ? std::string_view() : Pair.substr(Eq + 1));
            A.R.Put(*Self, Coded(A.R, "unescape", Name), Value(Coded(A.R, "unescape", Val)));
        }
        Start = End + 1;
    }
    return Value();
}

// toString(): name=value for each enumerable property in for..in order, escaped, joined by &.
Value LoadVarsToString(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    if (!Self)
        return Value("");
    std::string Out;
    for (const std::string& Name : A.R.ForInNames(*Self)) {
        if (!Out.empty())
            Out += '&';
        Out += Coded(A.R, "escape", Name) + '=' + Coded(A.R, "escape", ToString(A.R, A.R.Get(*Self, Name)));
    }
    return Value(Out);
}

}  // namespace

void InstallLoadVars(Realm& R)
{
    FunctionObject* C = R.DefineMethod(*R.Global(), "LoadVars", LoadVarsConstruct);
    Object* Proto = R.NewObject();
    if (!C || !Proto)
        return;
    C->Define("prototype", Value(Proto), PropFlag::All);
    Proto->Define("constructor", Value(C), PropFlag::DontEnum);
    R.DefineMethod(*Proto, "decode", Decode);
    R.DefineMethod(*Proto, "toString", LoadVarsToString);
}

}  // namespace swf::avm1
