// TextField.StyleSheet: styles by name. An instance keeps the style objects as given (a shallow
// copy, in its _css object) and the TextFormats its transform method makes of them (in _styles).
// parseCSS reads "sel1, sel2 { name: value; ... }" blocks into style objects of strings, the
// dashed names in camel case; text it cannot read changes nothing.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Interpreter.h"
#include "Operators.h"
#include "Runtime.h"
#include "Work.h"

namespace swf::player {

using avm1::CallArgs;
using avm1::Object;
using avm1::Realm;
using avm1::Value;

namespace {

const Value Null{avm1::Null{}};

// This's table Name (_css or _styles), made when it has none.
Object* Table(Realm& R, Object& This, const char* Name)
{
    if (Object* O = R.Get(This, Name).ObjectOrNull())
        return O;
    Object* O = R.NewObject();
    if (O)
        R.Put(This, Name, Value(O));
    return O;
}

// A new object with V's enumerable properties; null when V is no object.
Value Copy(Realm& R, const Value& V)
{
    Object* In = V.ObjectOrNull();
    if (!In)
        return Null;
    Object* Out = R.NewObject();
    if (!Out)
        return Null;
    const std::vector<std::string> Names = R.ForInNames(*In);
    avm1::Work::Charge(Names.size() * avm1::Work::PropertyCost);
    for (auto It = Names.rbegin(); It != Names.rend(); ++It)
        R.Put(*Out, *It, R.Get(*In, *It));
    return Value(Out);
}

// Keeps Style under Name and what this.transform makes of it.
void Keep(Realm& R, Object& This, const std::string& Name, const Value& Style)
{
    Object* Css = Table(R, This, "_css");
    Object* Styles = Table(R, This, "_styles");
    if (!Css || !Styles)
        return;
    R.Put(*Css, Name, Style);
    Value Arg[] = {Style};
    R.Put(*Styles, Name, R.CallMethod(This, "transform", Arg).value_or(Value()));
}

Value SetStyle(CallArgs& A)
{
    if (Object* This = A.This.ObjectOrNull())
        Keep(A.R, *This, avm1::ToString(A.R, A[0]), Copy(A.R, A[1]));
    return Value();
}

Value GetStyle(CallArgs& A)
{
    Object* This = A.This.ObjectOrNull();
    if (!This)
        return Null;
    Object* Css = A.R.Get(*This, "_css").ObjectOrNull();
    if (!Css)
        return Null;
    return Copy(A.R, A.R.Get(*Css, avm1::ToString(A.R, A[0])));
}

Value GetStyleNames(CallArgs& A)
{
    avm1::ArrayObject* Out = A.R.NewArray();
    Object* This = A.This.ObjectOrNull();
    if (!Out || !This)
        return Out ? Value(static_cast<Object*>(Out)) : Value();
    if (Object* Css = A.R.Get(*This, "_css").ObjectOrNull()) {
        const std::vector<std::string> Names = A.R.ForInNames(*Css);
        avm1::Work::Charge(Names.size() * avm1::Work::PropertyCost);
        for (size_t I = 0; I < Names.size(); ++I)
            A.R.Put(*Out, std::to_string(I), Value(Names[I]));
    }
    return Value(static_cast<Object*>(Out));
}

Value Clear(CallArgs& A)
{
    if (Object* This = A.This.ObjectOrNull())
        for (const char* Name : {"_css", "_styles"})
            if (Object* O = A.R.NewObject())
                A.R.Put(*This, Name, Value(O));
    return Value();
}

// ---- reading CSS

struct CssBlock {
    std::vector<std::string> Selectors;
    std::vector<std::pair<std::string, std::string>> Properties;
};

bool IsSpace(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// "font-size" as "fontSize": a dash is dropped and the character after it is upper-cased.
std::string CamelCase(std::string_view Name)
{
    std::string Out;
    for (size_t I = 0; I < Name.size(); ++I) {
        if (Name[I] != '-') {
            Out += Name[I];
        } else if (I + 1 < Name.size()) {
            const char C = Name[++I];
            Out += C >= 'a' && C <= 'z' ? char(C - 'a' + 'A') : C;
        }
    }
    return Out;
}

// The blocks of Css; nothing when it is not well formed. A selector ends at white space, a comma
// or '{'; a property name runs to its ':' (white space only at its end), its value from the first
// character after the white space following the ':' to a ';' or '}'. The end of the text may
// close the last block, but not in the middle of a property.
std::optional<std::vector<CssBlock>> ReadCss(std::string_view S)
{
    std::vector<CssBlock> Blocks;
    size_t P = 0;
    auto SkipSpace = [&] {
        while (P < S.size() && IsSpace(S[P]))
            ++P;
    };
    for (;;) {
        SkipSpace();
        if (P >= S.size())
            return Blocks;
        CssBlock& B = Blocks.emplace_back();
        for (;;) {
            const size_t Start = P;
            while (P < S.size() && !IsSpace(S[P]) && S[P] != ',' && S[P] != '{')
                ++P;
            if (P == Start)
                return std::nullopt;
            B.Selectors.emplace_back(S.substr(Start, P - Start));
            SkipSpace();
            if (P >= S.size())
                return std::nullopt;
            if (S[P++] == '{')
                break;
            if (S[P - 1] != ',')
                return std::nullopt;
            SkipSpace();
        }
        for (;;) {
            SkipSpace();
            if (P >= S.size())
                break;
            if (S[P] == '}') {
                ++P;
                break;
            }
            const size_t Colon = S.find(':', P);
            if (Colon == std::string_view::npos)
                return std::nullopt;
            const std::string_view Name = S.substr(P, Colon - P);
            size_t End = Name.size();
            while (End > 0 && IsSpace(Name[End - 1]))
                --End;
            for (size_t I = 0; I < End; ++I)
                if (IsSpace(Name[I]))
                    return std::nullopt;
            P = Colon + 1;
            SkipSpace();
            const size_t ValueStart = P;
            while (P < S.size() && S[P] != ';' && S[P] != '}')
                ++P;
            if (P >= S.size())
                return std::nullopt;
            const std::string_view Val = S.substr(ValueStart, P - ValueStart);
            if (S[P] == ';')
                ++P;
            if (!Name.empty())
                B.Properties.emplace_back(CamelCase(Name), std::string(Val));
        }
    }
}

bool ParseCss(Realm& R, Object& This, const std::string& Css)
{
    avm1::Work::Charge(Css.size() * avm1::Work::PropertyCost / 16 + 1);
    const std::optional<std::vector<CssBlock>> Blocks = ReadCss(Css);
    if (!Blocks)
        return false;
    for (const CssBlock& B : *Blocks)
        for (const std::string& Selector : B.Selectors) {
            Object* Style = R.NewObject();
            if (!Style)
                return false;
            for (const auto& [Name, Val] : B.Properties)
                R.Put(*Style, Name, Value(Val));
            Keep(R, This, Selector, Value(Style));
        }
    return true;
}

Value ParseCssMethod(CallArgs& A)
{
    Object* This = A.This.ObjectOrNull();
    return Value(This && ParseCss(A.R, *This, avm1::ToString(A.R, A[0])));
}

// ---- styles to TextFormats

// parseInt(V[, Radix]) as scripts have it.
double ParseInt(Realm& R, const Value& V, int Radix = 0)
{
    Value Args[] = {V, Value(double(Radix))};
    return avm1::ToNumber(R, R.Call(R.Get(*R.Global(), "parseInt"), Value(), std::span<const Value>(Args, Radix ? 2 : 1)));
}

Runtime* RuntimeOf(Realm& R)
{
    auto* I = dynamic_cast<avm1::Interpreter*>(R.GetScriptHost());
    return I ? dynamic_cast<Runtime*>(&I->Host()) : nullptr;
}

// The device font names generic CSS families stand for.
std::string_view DeviceFamily(std::string_view Name)
{
    if (Name == "sans-serif")
        return "_sans";
    if (Name == "serif")
        return "_serif";
    if (Name == "mono")
        return "_typewriter";
    return Name;
}

// transform(style): a TextFormat of the style's CSS properties; null for null or undefined.
// Kerning is always set; the other values only when the style gives one Flash can read.
Value Transform(CallArgs& A)
{
    Realm& R = A.R;
    const Value In = A[0];
    Runtime* Rt = RuntimeOf(R);
    if (In.IsNull() || In.IsUndefined() || !Rt)
        return Null;
    const Value Made = MakeTextFormat(*Rt, text::TextFormat{});
    Object* Tf = Made.ObjectOrNull();
    if (!Tf)
        return Null;
    Object* Style = In.ObjectOrNull();
    auto Get = [&](const char* Name) { return Style ? R.Get(*Style, Name) : Value(); };
    auto Is = [](const Value& V, std::string_view S) { return V.IsString() && V.AsString() == S; };
    auto Whole = [&](const char* From, const char* To) {
        const Value V = Get(From);
        if (avm1::ToBoolean(R, V)) {
            // What does not parse is 0 for the whole-number values; letterSpacing keeps NaN.
            const double N = ParseInt(R, V);
            R.Put(*Tf, To, Value(N == N || std::string_view(To) == "letterSpacing" ? N : 0.0));
        }
    };

    if (const Value V = Get("color"); V.IsString() && V.AsString().size() == 7 && V.AsString()[0] == '#')
        R.Put(*Tf, "color", Value(ParseInt(R, Value(V.AsString().substr(1)), 16)));
    if (const Value V = Get("display"); V.IsString())
        R.Put(*Tf, "display", V);
    if (const Value V = Get("fontFamily"); avm1::ToBoolean(R, V)) {
        const std::string List = avm1::ToString(R, V);
        std::string Font;
        size_t Start = 0;
        while (Start <= List.size()) {
            size_t End = List.find(',', Start);
            if (End == std::string::npos)
                End = List.size();
            std::string_view Part(List.data() + Start, End - Start);
            while (!Part.empty() && IsSpace(Part.front()))
                Part.remove_prefix(1);
            if (!Part.empty()) {
                std::string_view Bare = Part;
                while (!Bare.empty() && IsSpace(Bare.back()))
                    Bare.remove_suffix(1);
                if (DeviceFamily(Bare) != Bare)
                    Part = DeviceFamily(Bare);
                if (!Font.empty())
                    Font += ',';
                Font += Part;
            }
            Start = End + 1;
        }
        R.Put(*Tf, "font", Value(Font));
    }
    if (const double Size = ParseInt(R, Get("fontSize")); Size > 0)
        R.Put(*Tf, "size", Value(Size));
    if (const Value V = Get("fontStyle"); Is(V, "normal") || Is(V, "italic"))
        R.Put(*Tf, "italic", Value(Is(V, "italic")));
    if (const Value V = Get("fontWeight"); Is(V, "normal") || Is(V, "bold"))
        R.Put(*Tf, "bold", Value(Is(V, "bold")));
    {
        const Value V = Get("kerning");
        const double N = ParseInt(R, V);
        R.Put(*Tf, "kerning", Value(Is(V, "true") || (N == N && N != 0)));
    }
    Whole("leading", "leading");
    Whole("letterSpacing", "letterSpacing");
    Whole("marginLeft", "leftMargin");
    Whole("marginRight", "rightMargin");
    Whole("textIndent", "indent");
    if (const Value V = Get("textAlign"); V.IsString())
        R.Put(*Tf, "align", V);
    if (const Value V = Get("textDecoration"); Is(V, "none") || Is(V, "underline"))
        R.Put(*Tf, "underline", Value(Is(V, "underline")));
    return Made;
}

// ---- loading

// load(url): the file's text comes to onData later; false without a URL or a host to ask.
Value Load(CallArgs& A)
{
    Object* This = A.This.ObjectOrNull();
    auto* I = dynamic_cast<avm1::Interpreter*>(A.R.GetScriptHost());
    if (!This || !I || A[0].IsUndefined())
        return Value(false);
    avm1::UrlRequest Request;
    Request.Url = avm1::ToString(A.R, A[0]);
    Request.DataTarget = This;
    I->Host().GetUrl(Request);
    return Value(true);
}

// onData(text): reads the text with this.parse and reports onLoad(whether it could); onLoad(false)
// when nothing came.
Value OnData(CallArgs& A)
{
    Object* This = A.This.ObjectOrNull();
    if (!This)
        return Value();
    bool Ok = false;
    if (!A[0].IsUndefined()) {
        Value Arg[] = {A[0]};
        Ok = avm1::ToBoolean(A.R, A.R.CallMethod(*This, "parse", Arg).value_or(Value()));
    }
    Value Arg[] = {Value(Ok)};
    A.R.CallMethod(*This, "onLoad", Arg);
    return Value();
}

}  // namespace

void InstallStyleSheet(Runtime& Rt)
{
    Realm& R = Rt.GetRealm();
    Object* Field = R.Get(*R.Global(), "TextField").ObjectOrNull();
    Object* Proto = R.NewObject();
    avm1::FunctionObject* Ctor = R.NewNative([](CallArgs&) { return Value(); });
    if (!Field || !Proto || !Ctor)
        return;
    constexpr uint16_t Fixed = avm1::PropFlag::DontEnum | avm1::PropFlag::DontDelete;
    R.DefineMethod(*Proto, "transform", Transform, Fixed);
    R.DefineMethod(*Proto, "setStyle", SetStyle, Fixed);
    R.DefineMethod(*Proto, "parseCSS", ParseCssMethod, Fixed);
    R.DefineMethod(*Proto, "parse", ParseCssMethod, Fixed);
    R.DefineMethod(*Proto, "load", Load, Fixed);
    R.DefineMethod(*Proto, "getStyleNames", GetStyleNames, Fixed);
    R.DefineMethod(*Proto, "getStyle", GetStyle, Fixed);
    R.DefineMethod(*Proto, "clear", Clear, Fixed);
    R.DefineMethod(*Proto, "onData", OnData);
    Ctor->Define("prototype", Value(Proto), avm1::PropFlag::All);
    Proto->Define("constructor", Value(Ctor), avm1::PropFlag::DontEnum);
    Field->Define("StyleSheet", Value(Ctor), avm1::PropFlag::DontEnum);
}

}  // namespace swf::player
