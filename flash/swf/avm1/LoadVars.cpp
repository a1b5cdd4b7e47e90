// LoadVars: variables as a URL-encoded query. decode reads "a=1&b=2" into properties, toString
// writes the enumerable properties back so. load and sendAndLoad ask the movie's host for a file,
// whose text comes back through DeliverLoadedText to onData, which decodes it and reports onLoad.
#include <cstdint>
#include <string>
#include <string_view>

#include "Builtins.h"
#include "Interpreter.h"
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

// Bookkeeping a script reads but does not send or enumerate.
constexpr uint16_t Hidden = PropFlag::DontEnum;
constexpr uint16_t ByteCountFlags = PropFlag::DontEnum | PropFlag::DontDelete;

void SetLoaded(Realm& R, Object& O, bool Loaded)
{
    const bool Own = O.FindOwn("loaded") != nullptr;
    R.Put(O, "loaded", Value(Loaded));
    if (!Own)
        O.ChangeFlags("loaded", Hidden, 0);
}

Interpreter* Machine(Realm& R) { return dynamic_cast<Interpreter*>(R.GetScriptHost()); }

// Asks the movie's host for Url's file for Target, whose text comes to Target.onData later
// (DeliverLoadedText); false when there is no host to ask.
bool RequestLoad(Realm& R, Object& Target, const std::string& Url, uint8_t Method)
{
    Interpreter* I = Machine(R);
    if (!I)
        return false;
    SetLoaded(R, Target, false);
    Target.Define("_bytesLoaded", Value(0), ByteCountFlags);
    Target.Define("_bytesTotal", Value(), ByteCountFlags);
    UrlRequest Request;
    Request.Url = Url;
    Request.Method = Method;
    Request.DataTarget = &Target;
    I->Host().GetUrl(Request);
    return true;
}

// "GET" and "POST" (any case) as GetURL2 methods; anything else sends nothing along.
uint8_t MethodOf(Realm& R, const Value& V)
{
    if (V.IsUndefined())
        return 0;
    std::string M = ToString(R, V);
    for (char& Ch : M)
        if (Ch >= 'a' && Ch <= 'z')
            Ch = char(Ch - 'a' + 'A');
    return M == "GET" ? 1 : M == "POST" ? 2 : 0;
}

// load(url); false without a URL.
Value Load(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    if (!Self || A.Count() == 0)
        return Value(false);
    return Value(RequestLoad(A.R, *Self, ToString(A.R, A[0]), 0));
}

// sendAndLoad(url, target[, method]): the reply goes to target. A file has no server to read the
// variables, so the reply is the file itself.
Value SendAndLoad(CallArgs& A)
{
    Object* Target = A[1].ObjectOrNull();
    if (!A.This.ObjectOrNull() || !Target || A[0].IsUndefined())
        return Value(false);
    return Value(RequestLoad(A.R, *Target, ToString(A.R, A[0]), MethodOf(A.R, A[2])));
}

// send(url[, window, method]): the variables go to a page in a browser window; false without a URL.
Value Send(CallArgs& A)
{
    Interpreter* I = Machine(A.R);
    if (!A.This.ObjectOrNull() || A[0].IsUndefined() || !I)
        return Value(false);
    UrlRequest Request;
    Request.Url = ToString(A.R, A[0]);
    Request.Target = A[1].IsUndefined() ? std::string() : ToString(A.R, A[1]);
    Request.Method = MethodOf(A.R, A[2]);
    I->Host().GetUrl(Request);
    return Value(true);
}

// onData(text): decodes it and reports onLoad(true); onLoad(false) when nothing came.
Value DefaultOnData(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    if (!Self)
        return Value();
    const bool Got = !A[0].IsUndefined();
    if (Got) {
        Value Arg[] = {A[0]};
        A.R.CallMethod(*Self, "decode", Arg);
        SetLoaded(A.R, *Self, true);
    }
    Value Ok[] = {Value(Got)};
    A.R.CallMethod(*Self, "onLoad", Ok);
    return Value();
}

Value GetBytesLoaded(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    return Self ? A.R.Get(*Self, "_bytesLoaded") : Value();
}

Value GetBytesTotal(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    return Self ? A.R.Get(*Self, "_bytesTotal") : Value();
}

// addRequestHeader(name, value) or addRequestHeader([name1, value1, ...]): the pairs are kept in
// _customHeaders for the requests to send.
Value AddRequestHeader(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    if (!Self || A.Count() == 0)
        return Value();
    Object* Headers = A.R.Get(*Self, "_customHeaders").ObjectOrNull();
    if (!Headers) {
        Headers = A.R.NewArray();
        if (!Headers)
            return Value();
        Self->Define("_customHeaders", Value(Headers), Hidden);
    }
    auto Add = [&](const Value& Name, const Value& Val) {
        if (!Name.IsString() || !Val.IsString())
            return;
        Value Pair[] = {Name, Val};
        A.R.CallMethod(*Headers, "push", Pair);
    };
    if (auto* List = dynamic_cast<ArrayObject*>(A[0].ObjectOrNull())) {
        for (uint32_t I = 0; I + 1 < List->Length(); I += 2)
            Add(A.R.Get(*List, std::to_string(I)), A.R.Get(*List, std::to_string(I + 1)));
    } else {
        Add(A[0], A[1]);
    }
    return Value();
}

Value Nothing(CallArgs&) { return Value(); }

}  // namespace

void InstallLoadVars(Realm& R)
{
    FunctionObject* C = R.DefineMethod(*R.Global(), "LoadVars", LoadVarsConstruct);
    Object* Proto = R.NewObject();
    if (!C || !Proto)
        return;
    C->Define("prototype", Value(Proto), PropFlag::All);
    Proto->Define("constructor", Value(C), PropFlag::DontEnum);
    const struct {
        const char* Name;
        NativeFn F;
    } Methods[] = {
        {"decode", Decode},           {"toString", LoadVarsToString}, {"load", Load},
        {"sendAndLoad", SendAndLoad}, {"send", Send},                 {"onData", DefaultOnData},
        {"onLoad", Nothing},          {"getBytesLoaded", GetBytesLoaded}, {"getBytesTotal", GetBytesTotal},
        {"addRequestHeader", AddRequestHeader},
    };
    for (const auto& M : Methods)
        R.DefineMethod(*Proto, M.Name, M.F);
}

}  // namespace swf::avm1
