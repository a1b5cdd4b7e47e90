// flash.external.ExternalInterface: there is no container to talk to, so available is false,
// addCallback refuses and call answers null. Its static helpers translate values to and from the
// XML form of the container protocol as Flash Player 8's do: <number>, <string>, <true/>,
// <false/>, <null/>, <undefined/>, <array> and <object> of <property id="..."> elements, and
// <arguments>, and to JavaScript literals. Members other than call are visible to SWF 8 and later
// only.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "Builtins.h"
#include "Operators.h"
#include "Realm.h"
#include "XmlText.h"

namespace swf::avm1 {

namespace {

// Nested arrays and objects translate this deep at most; deeper ones are left out.
constexpr int MaxDepth = 256;

// V.Name as a script reads it, primitives through their wrappers.
Value Member(Realm& R, const Value& V, std::string_view Name)
{
    if (V.IsUndefined() || V.IsNull())
        return Value();
    Object* O = ToObject(R, V);
    return O ? R.Get(*O, Name) : Value();
}

// V.length as a loop bound: its integer value, none when it is not a positive number.
uint32_t LengthOf(Realm& R, const Value& V)
{
    const double N = ToInteger(R, Member(R, V, "length"));
    return N > 0 ? uint32_t(std::min(N, 4294967295.0)) : 0;
}

// The helpers' text argument: none, or an empty text, gives null.
bool TextArg(CallArgs& A, std::string& Out)
{
    if (A.Count() == 0)
        return false;
    Out = ToString(A.R, A[0]);
    return !Out.empty();
}

std::string EscapeXml(std::string_view S)
{
    std::string Out;
    Out.reserve(S.size());
    AppendXmlEscaped(Out, S);
    return Out;
}

// The five entities, in one pass, exactly as EscapeXml writes them.
std::string UnescapeXml(std::string_view S)
{
    static constexpr struct {
        std::string_view Entity;
        char C;
    } Entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string Out;
    Out.reserve(S.size());
    for (size_t I = 0; I < S.size(); ++I) {
        bool Matched = false;
        if (S[I] == '&') {
            for (const auto& E : Entities) {
                if (S.substr(I, E.Entity.size()) == E.Entity) {
                    Out += E.C;
                    I += E.Entity.size() - 1;
                    Matched = true;
                    break;
                }
            }
        }
        if (!Matched)
            Out += S[I];
    }
    return Out;
}

Value EscapeXmlFn(CallArgs& A)
{
    std::string S;
    return TextArg(A, S) ? Value(EscapeXml(S)) : Value(Null{});
}

Value UnescapeXmlFn(CallArgs& A)
{
    std::string S;
    return TextArg(A, S) ? Value(UnescapeXml(S)) : Value(Null{});
}

// _jsQuoteString(s): every double quote preceded by a backslash.
Value JsQuoteString(CallArgs& A)
{
    std::string S;
    if (!TextArg(A, S))
        return Value(Null{});
    std::string Out;
    for (char C : S) {
        if (C == '"')
            Out += '\\';
        Out += C;
    }
    return Value(std::move(Out));
}

// The writers append to Out; Failed once the text is over the string limit.
struct TextWriter {
    explicit TextWriter(Realm& Into) : R(Into) {}

    Realm& R;
    std::string Out;
    bool Failed = false;

    void Add(std::string_view S)
    {
        if (Failed)
            return;
        if (!R.CheckStringLength(Out.size() + S.size())) {
            Failed = true;
            return;
        }
        Out += S;
    }

    Value Result() { return Failed ? Value("") : Value(std::move(Out)); }
};

struct XmlWriter : TextWriter {
    using TextWriter::TextWriter;


    void Value_(const Value& V, int Depth)
    {
        if (V.IsUndefined()) {
            Add("<undefined/>");
        } else if (V.IsString()) {
            // An empty text escapes to null, as _escapeXML gives it.
            Add("<string>");
            Add(V.AsString().empty() ? std::string("null") : EscapeXml(V.AsString()));
            Add("</string>");
        } else if (V.IsNumber()) {
            Add("<number>");
            Add(ToString(R, V));
            Add("</number>");
        } else if (V.IsBoolean()) {
            Add(V.AsBoolean() ? "<true/>" : "<false/>");
        } else if (V.IsObject() && TypeOf(V) == "object") {
            // Anything with a length is written as an array.
            if (!Member(R, V, "length").IsUndefined())
                Array(V, Depth);
            else
                Object_(V, Depth);
        } else {
            Add("<null/>");  // null, functions, clips
        }
    }

    void Array(const Value& V, int Depth)
    {
        Add("<array>");
        const uint32_t N = LengthOf(R, V);
        for (uint32_t I = 0; I < N && !Failed && Depth < MaxDepth; ++I) {
            const std::string Id = std::to_string(I);
            Add("<property id=\"" + Id + "\">");
            Value_(Member(R, V, Id), Depth + 1);
            Add("</property>");
        }
        Add("</array>");
    }

    // The elements after the first (the name of the function called).
    void Arguments(const Value& V, int Depth)
    {
        Add("<arguments>");
        const uint32_t N = LengthOf(R, V);
        for (uint32_t I = 1; I < N && !Failed && Depth < MaxDepth; ++I)
            Value_(Member(R, V, std::to_string(I)), Depth + 1);
        Add("</arguments>");
    }

    // The enumerable properties in for..in order; their names as they are.
    void Object_(const Value& V, int Depth)
    {
        Add("<object>");
        if (Object* O = V.ObjectOrNull(); O && Depth < MaxDepth) {
            for (const std::string& Name : R.ForInNames(*O)) {
                if (Failed)
                    break;
                Add("<property id=\"" + Name + "\">");
                Value_(R.Get(*O, Name), Depth + 1);
                Add("</property>");
            }
        }
        Add("</object>");
    }
};

// The same values as JavaScript literals, for a container that evaluates them: strings quoted as
// _jsQuoteString quotes them, arrays as [a,b], objects as ({"name":value}), undefined as
// undefined and null, functions and clips as null.
struct JsWriter : TextWriter {
    using TextWriter::TextWriter;

    void Value_(const Value& V, int Depth)
    {
        if (V.IsUndefined()) {
            Add("undefined");
        } else if (V.IsString()) {
            Quoted(V.AsString());
        } else if (V.IsNumber()) {
            Add(ToString(R, V));
        } else if (V.IsBoolean()) {
            Add(V.AsBoolean() ? "true" : "false");
        } else if (V.IsObject() && TypeOf(V) == "object") {
            if (!Member(R, V, "length").IsUndefined())
                Array(V, Depth);
            else
                Object_(V, Depth);
        } else {
            Add("null");
        }
    }

    void Quoted(std::string_view S)
    {
        Add("\"");
        for (const char C : S) {
            if (C == '"')
                Add("\\");
            Add(std::string_view(&C, 1));
        }
        Add("\"");
    }

    void Array(const Value& V, int Depth)
    {
        Add("[");
        const uint32_t N = LengthOf(R, V);
        for (uint32_t I = 0; I < N && !Failed && Depth < MaxDepth; ++I) {
            if (I)
                Add(",");
            Value_(Member(R, V, std::to_string(I)), Depth + 1);
        }
        Add("]");
    }

    void Object_(const Value& V, int Depth)
    {
        Add("({");
        if (Object* O = V.ObjectOrNull(); O && Depth < MaxDepth) {
            bool First = true;
            for (const std::string& Name : R.ForInNames(*O)) {
                if (Failed)
                    break;
                if (!std::exchange(First, false))
                    Add(",");
                Quoted(Name);
                Add(":");
                Value_(R.Get(*O, Name), Depth + 1);
            }
        }
        Add("})");
    }
};

// A helper writing its argument with one of a writer's methods.
template <class Writer, void (Writer::*Write)(const Value&, int)>
Value Written(CallArgs& A)
{
    Writer W{A.R};
    (W.*Write)(A[0], 0);
    return W.Result();
}

// The reading side works on XML nodes (or anything with their members): nodeName says the
// type, firstChild holds a value's text, childNodes the <property> elements of arrays and objects.
Value ToAs(Realm& R, const Value& Node, int Depth);

// Each child node of Node's childNodes, in order.
template <class F>
void EachChild(Realm& R, const Value& Node, int Depth, F Each)
{
    if (Depth >= MaxDepth)
        return;
    const Value Children = Member(R, Node, "childNodes");
    const uint32_t N = LengthOf(R, Children);
    for (uint32_t I = 0; I < N && I < R.GetHeap().GetLimits().MaxArrayLength; ++I)
        Each(Member(R, Children, std::to_string(I)));
}

Value PropertiesToAs(Realm& R, const Value& Node, int Depth, Object* Into)
{
    if (!Into)
        return Value();
    EachChild(R, Node, Depth, [&](const Value& Child) {
        const std::string Id = ToString(R, Member(R, Member(R, Child, "attributes"), "id"));
        R.Put(*Into, Id, ToAs(R, Member(R, Child, "firstChild"), Depth + 1));
    });
    return Value(Into);
}

Value ArgumentsToAs(Realm& R, const Value& Node, int Depth)
{
    ArrayObject* Out = R.NewArray();
    if (!Out)
        return Value();
    uint32_t I = 0;
    EachChild(R, Node, Depth, [&](const Value& Child) { R.Put(*Out, std::to_string(I++), ToAs(R, Child, Depth + 1)); });
    return Value(Out);
}

Value ToAs(Realm& R, const Value& Node, int Depth)
{
    const Value Name = Member(R, Node, "nodeName");
    auto Is = [&](const char* Type) { return Equals2(R, Name, Value(Type)); };
    if (Is("number"))
        return Value(ToNumber(R, Value(ToString(R, Member(R, Node, "firstChild")))));
    if (Is("string"))
        return Value(UnescapeXml(ToString(R, Member(R, Node, "firstChild"))));
    if (Is("false"))
        return Value(false);
    if (Is("true"))
        return Value(true);
    if (Is("null"))
        return Value(Null{});
    if (Is("array"))
        return PropertiesToAs(R, Node, Depth, R.NewArray());
    if (Is("object"))
        return PropertiesToAs(R, Node, Depth, R.NewObject());
    return Value();
}

Value ToAsFn(CallArgs& A) { return ToAs(A.R, A[0], 0); }
Value ArrayToAs(CallArgs& A) { return PropertiesToAs(A.R, A[0], 0, A.R.NewArray()); }
Value ObjectToAs(CallArgs& A) { return PropertiesToAs(A.R, A[0], 0, A.R.NewObject()); }
Value ArgumentsToAsFn(CallArgs& A) { return ArgumentsToAs(A.R, A[0], 0); }

Value Nothing(CallArgs&) { return Value(); }
Value Refused(CallArgs&) { return Value(false); }
Value NullAnswer(CallArgs&) { return Value(Null{}); }

void MakeExternalInterface(Realm& R)
{
    Object& Package = R.Package("flash.external");
    FunctionObject* C = R.NewNative(Nothing);
    Object* Proto = R.NewObject();
    if (!C || !Proto)
        return;
    C->Define("prototype", Value(Proto), PropFlag::All);
    Proto->Define("constructor", Value(C), PropFlag::DontEnum);
    Package.Define("ExternalInterface", Value(C), PropFlag::DontEnum);

    constexpr uint16_t Swf8 = PropFlag::DontEnum | PropFlag::OnlySwf8Up;
    C->Define("available", Value(false), Swf8);
    R.DefineMethod(*C, "call", NullAnswer);
    const struct {
        const char* Name;
        NativeFn F;
    } Statics[] = {
        {"addCallback", Refused},
        {"_escapeXML", EscapeXmlFn},
        {"_unescapeXML", UnescapeXmlFn},
        {"_jsQuoteString", JsQuoteString},
        {"_toXML", Written<XmlWriter, &XmlWriter::Value_>},
        {"_arrayToXML", Written<XmlWriter, &XmlWriter::Array>},
        {"_argumentsToXML", Written<XmlWriter, &XmlWriter::Arguments>},
        {"_objectToXML", Written<XmlWriter, &XmlWriter::Object_>},
        {"_toAS", ToAsFn},
        {"_arrayToAS", ArrayToAs},
        {"_argumentsToAS", ArgumentsToAsFn},
        {"_objectToAS", ObjectToAs},
        {"_toJS", Written<JsWriter, &JsWriter::Value_>},
        {"_arrayToJS", Written<JsWriter, &JsWriter::Array>},
        {"_objectToJS", Written<JsWriter, &JsWriter::Object_>},
        // The container's side of calls: nothing answers and no callback is ever registered.
        {"_callOut", NullAnswer},          {"_callIn", Nothing},            {"_evalJS", NullAnswer},
        {"_initJS", Nothing},
    };
    for (const auto& S : Statics)
        R.DefineMethod(*C, S.Name, S.F, Swf8);
    C->Define("_objectID", Value(Null{}), Swf8);  // the id of the element holding the movie: none
}

}  // namespace

void InstallExternalInterface(Realm& R) { R.AddToPackages(MakeExternalInterface); }

}  // namespace swf::avm1
