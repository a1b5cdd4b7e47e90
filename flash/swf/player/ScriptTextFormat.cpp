// TextFormat as scripts see it. Its values are own properties of each instance, computed ones
// whose setters convert what they are given (rounding numbers, checking names); the value kept is
// in the property's own slot, null when unset.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "Operators.h"
#include "Runtime.h"
#include "Work.h"

namespace swf::player {

using avm1::CallArgs;
using avm1::NativeAccessor;
using avm1::Object;
using avm1::Property;
using avm1::Realm;
using avm1::Value;

namespace {

// How a property converts what it is given.
enum class Kind : uint8_t {
    Font,       // a string of at most MaxFontLength characters
    Size,       // a whole number
    Color,      // an unsigned 32-bit number
    Flag,       // a boolean
    Text,       // a string
    Align,      // left, right, center or justify; a setter refuses anything else, null too
    Margin,     // a whole number, not negative
    Indent,     // a whole number; not negative before SWF 8
    Number,     // any number
    TabStops,   // an array of whole numbers
    Display,    // inline, block or none; anything else is block
};

// Counted in decoded characters, not bytes: CutFont keeps the first 64 characters of a longer font
// name.
constexpr size_t MaxFontLength = 64;

// One entry per TextFormat property: the script name and the conversion the constructor and the
// setter apply to it.
struct PropDef {
    const char* Name;
    Kind K;
};

// In the constructor's order of arguments, then the others.
constexpr PropDef Props[] = {
    {"font", Kind::Font},         {"size", Kind::Size},           {"color", Kind::Color},
    {"bold", Kind::Flag},         {"italic", Kind::Flag},         {"underline", Kind::Flag},
    {"url", Kind::Text},          {"target", Kind::Text},         {"align", Kind::Align},
    {"leftMargin", Kind::Margin}, {"rightMargin", Kind::Margin},  {"indent", Kind::Indent},
    {"leading", Kind::Indent},    {"blockIndent", Kind::Indent},  {"bullet", Kind::Flag},
    {"kerning", Kind::Flag},      {"letterSpacing", Kind::Number}, {"tabStops", Kind::TabStops},
    {"display", Kind::Display},
};
// The accessor array and the Values arrays of Construct and MakeTextFormat are indexed by position
// in Props, so MakeTextFormat's list must follow the same order.
constexpr size_t PropCount = std::size(Props);
// The first 13 entries, font through leading, take the constructor's arguments in order;
// blockIndent and the later entries start from null, and display then becomes block.
constexpr size_t ConstructorArgs = 13;

// Indexed by what AlignOf returns and what text::TextFormat::Align keeps; MakeTextFormat masks
// with 3 to stay within these four.
const char* const AlignNames[] = {"left", "right", "center", "justify"};

// OR-ing 0x20 lower-cases an ASCII capital, and every name is lowercase letters, so a character
// matches only the same letter in either case; "CENTER" gives 2.
std::optional<uint8_t> AlignOf(std::string_view S)
{
    for (uint8_t I = 0; I < 4; ++I) {
        std::string_view N = AlignNames[I];
        if (S.size() == N.size() &&
            std::equal(S.begin(), S.end(), N.begin(), [](char A, char B) { return (A | 0x20) == B; }))
            return I;
    }
    return std::nullopt;
}

// Decodes only to count characters, then steps over UTF-8 lead bytes to the byte where character
// 64 starts; 70 ASCII characters are cut to 64 bytes, and 70 two-byte characters to 128.
std::string CutFont(std::string S)
{
    const std::u32string Chars = text::DecodeUtf8(S);
    if (Chars.size() <= MaxFontLength)
        return S;
    // The byte where character MaxFontLength starts.
    size_t Byte = 0, N = 0;
    while (Byte < S.size() && N < MaxFontLength) {
        const unsigned char C = static_cast<unsigned char>(S[Byte]);
        Byte += C < 0x80 ? 1 : C < 0xE0 ? 2 : C < 0xF0 ? 3 : 4;
        ++N;
    }
    // The last step can pass the end of the string, so the cut never goes past its size.
    S.resize(std::min(Byte, S.size()));
    return S;
}

}  // namespace

// Rounds first when asked, zeroes negatives when asked, then truncates; 2.5 rounded is 2 (halves
// go to even), -3.7 not negative is 0, and NaN alone becomes -2^31.
double WholeTextFormatValue(double N, bool Rounded, bool NotNegative)
{
    if (Rounded && std::isfinite(N))
        N = std::nearbyint(N);
    // !(N > 0) also catches NaN, so with NotNegative a NaN becomes 0 rather than -2^31 below.
    if (NotNegative && !(N > 0))
        N = 0;
    // A value that is no 32-bit integer (NaN, infinite or out of range) becomes -2^31.
    if (!(N >= -2147483648.0 && N < 2147483648.0))
        return -2147483648.0;
    return std::trunc(N);
}

namespace {

// A number made whole: the constructor truncates; setters round halves to even from SWF 8 on.
double Whole(Realm& R, const Value& V, bool Rounded, bool NotNegative = false)
{
    return WholeTextFormatValue(avm1::ToNumber(R, V), Rounded && R.Version() >= 8, NotNegative);
}

// Copies at most 1024 elements by index, each made whole as a setter would; [1.4, 2.6] gives [1,
// 3] from SWF 8 on and [1, 2] before. A non-object gives null, and a NaN or non-positive length
// gives an empty array.
Value TabStopsFrom(Realm& R, const Value& V)
{
    Object* In = V.ObjectOrNull();
    if (!In)
        return Value(avm1::Null{});
    avm1::ArrayObject* Out = R.NewArray();
    if (!Out)
        return Value(avm1::Null{});
    const double N = avm1::ToNumber(R, R.Get(*In, "length"));
    const uint32_t Count = std::isfinite(N) && N > 0 ? uint32_t(std::min(N, 1024.0)) : 0;
    for (uint32_t I = 0; I < Count; ++I)
        R.Put(*Out, std::to_string(I), Value(Whole(R, R.Get(*In, std::to_string(I)), true)));
    return Value(static_cast<Object*>(Out));
}

// V as the property keeps it; nothing when refused (the old value stays).
std::optional<Value> Convert(Realm& R, Kind K, const Value& V, bool Setter)
{
    // Handled before the null test, so null and undefined, like any unknown word, come out as
    // block and display is never null.
    if (K == Kind::Display) {
        const std::string S = V.IsNull() || V.IsUndefined() ? std::string() : avm1::ToString(R, V);
        return Value(S == "inline" || S == "none" ? S : std::string("block"));
    }
    // Null or undefined clears the property to null, except that an align setter leaves the old
    // value.
    if (V.IsNull() || V.IsUndefined()) {
        if (K == Kind::Align && Setter)
            return std::nullopt;
        return Value(avm1::Null{});
    }
    switch (K) {
    case Kind::Font:
        return Value(CutFont(avm1::ToString(R, V)));
    case Kind::Size:
        return Value(Whole(R, V, Setter));
    case Kind::Color:
        return Value(double(avm1::ToUint32(R, V)));
    case Kind::Flag:
        return Value(avm1::ToBoolean(R, V));
    case Kind::Text:
        return Value(avm1::ToString(R, V));
    case Kind::Align:
        if (auto A = AlignOf(avm1::ToString(R, V)))
            return Value(std::string(AlignNames[*A]));
        // The constructor keeps null for an unknown name; a setter keeps the old value.
        return Setter ? std::nullopt : std::optional<Value>(Value(avm1::Null{}));
    case Kind::Margin:
        // Only a setter rounds and zeroes negatives: a constructor given -5.7 keeps -5, while
        // setting -5.7 gives 0.
        return Value(Whole(R, V, Setter, Setter));
    case Kind::Indent:
        // Also used for leading and blockIndent; negatives are zeroed only by a setter and only
        // before SWF 8.
        return Value(Whole(R, V, Setter, Setter && R.Version() < 8));
    case Kind::Number:
        return Value(avm1::ToNumber(R, V));
    case Kind::TabStops:
        return TabStopsFrom(R, V);
    case Kind::Display:
        break;
    }
    // Display returned at the top, so its case only ends the switch.
    return Value(avm1::Null{});
}

// The property slot of accessor A that Receiver sees: its own or a prototype's.
template <size_t I>
Property* SlotOf(Object& Receiver);

// An object inheriting from an instance reads that instance's slot; with no matching slot the
// value is null.
template <size_t I>
Value GetProp(Realm&, Object& Receiver)
{
    Property* P = SlotOf<I>(Receiver);
    return P ? P->Data : Value(avm1::Null{});
}

// The slot found may belong to a prototype, so setting through an inheriting object changes the
// instance it inherits from; a refused value or a missing slot changes nothing.
template <size_t I>
void SetProp(Realm& R, Object& Receiver, const Value& V)
{
    std::optional<Value> Kept = Convert(R, Props[I].K, V, true);
    Property* P = SlotOf<I>(Receiver);
    if (P && Kept)
        P->Data = *Kept;
}

// Each accessor gets its own GetProp<I> and SetProp<I>, which know their Props entry at compile
// time.
template <size_t... I>
constexpr std::array<NativeAccessor, PropCount> MakeAccessors(std::index_sequence<I...>)
{
    return {NativeAccessor{GetProp<I>, SetProp<I>}...};
}
// SlotOf recognizes a property by its Native pointer being the matching element here, so a plain
// property of the same name is passed over.
constexpr std::array<NativeAccessor, PropCount> Accessors = MakeAccessors(std::make_index_sequence<PropCount>());

template <size_t I>
Property* SlotOf(Object& Receiver)
{
    // At most 256 objects are visited, which bounds the walk on a very long or circular prototype
    // chain.
    int Hops = 0;
    for (Object* O = &Receiver; O && Hops < 256; O = O->Proto(), ++Hops)
        if (Property* P = O->FindOwn(Props[I].Name); P && P->Native == &Accessors[I])
            return P;
    return nullptr;
}

// Gives O the properties of a TextFormat, with these values.
void Install(Object& O, const Value (&Values)[PropCount])
{
    // Writes each value straight into its slot after defining it with no flags, bypassing SetProp,
    // so values go in as already converted.
    for (size_t I = 0; I < PropCount; ++I) {
        O.DefineNative(Props[I].Name, &Accessors[I], 0);
        O.FindOwn(Props[I].Name)->Data = Values[I];
    }
}

// Converts as a non-setter: numbers truncate, margins may stay negative, and a bad align is null.
// Convert with Setter false never refuses, so both dereferences hold.
Value Construct(CallArgs& A)
{
    Object* This = A.This.ObjectOrNull();
    if (!This)
        return Value();
    Value Values[PropCount];
    for (size_t I = 0; I < PropCount; ++I)
        Values[I] = I < ConstructorArgs ? *Convert(A.R, Props[I].K, A[I], false)
                                        : *Convert(A.R, Props[I].K, Value(avm1::Null{}), false);
    Install(*This, Values);
    return Value();
}

// Null when the script host is no Interpreter or its host is no Runtime; getTextExtent then
// returns undefined.
Runtime* RuntimeOf(Realm& R)
{
    auto* I = dynamic_cast<avm1::Interpreter*>(R.GetScriptHost());
    return I ? dynamic_cast<Runtime*>(&I->Host()) : nullptr;
}

// getTextExtent(text[, width]): the size of the text in this format, laid out on one line, or
// wrapped at width.
Value GetTextExtent(CallArgs& A)
{
    Object* This = A.This.ObjectOrNull();
    Runtime* Rt = RuntimeOf(A.R);
    if (!This || !Rt || A.Count() == 0)
        return Value();
    // Reads through the properties, so values set by scripts or inherited from a prototype count;
    // an unset font, size and so on take the defaults below.
    const text::TextFormat F = ReadTextFormat(A.R, *This);
    text::TextStyle S;
    S.Family = F.Font.value_or("Times New Roman");
    S.Size = F.Size.value_or(12);
    S.Bold = F.Bold.value_or(false);
    S.Italic = F.Italic.value_or(false);
    S.LeftMargin = F.LeftMargin.value_or(0);
    S.RightMargin = F.RightMargin.value_or(0);
    S.Indent = F.Indent.value_or(0);
    S.Leading = F.Leading.value_or(0);
    S.Multiline = true;
    const std::string Text = avm1::ToString(A.R, A[0]);
    avm1::Work::Charge(Text.size() * avm1::Work::PropertyCost);  // laying out costs by the character
    // A missing, undefined or non-finite second argument keeps the text on one line; a finite
    // width wraps it, with a negative width laid out as 0.
    std::optional<double> Width;
    if (A.Count() > 1 && !A[1].IsUndefined()) {
        const double W = avm1::ToNumber(A.R, A[1]);
        if (std::isfinite(W))
            Width = W;
    }
    S.WordWrap = Width.has_value();
    // The very large box leaves room for the whole text, so nothing is cut from the measure.
    S.Width = Width ? std::max(*Width, 0.0) : 1e9;
    S.Height = 1e9;
    const text::Layout L = Rt->GetScene().MeasureText(Text, S);
    double Ascent = 0, Descent = 0;
    // Ascent and descent come from the first line alone; an empty layout gives 0 for both.
    if (!L.Lines.empty()) {
        Ascent = L.Lines.front().Ascent;
        Descent = L.Lines.front().Descent;
    }
    // A bare object: it has no prototype.
    Object* Out = A.R.NewObject();
    if (!Out)
        return Value();
    Out->SetProto(nullptr);
    // Sizes are rounded to whole pixels, so a height of 14.6 reports 15 and a field height of 15
    // plus two gutters.
    const double TextWidth = std::round(L.TextWidth), TextHeight = std::round(L.TextHeight);
    A.R.Put(*Out, "ascent", Value(std::round(Ascent)));
    A.R.Put(*Out, "descent", Value(std::round(Descent)));
    A.R.Put(*Out, "width", Value(TextWidth));
    A.R.Put(*Out, "height", Value(TextHeight));
    A.R.Put(*Out, "textFieldHeight", Value(TextHeight + 2 * text::Gutter));
    // A given width comes back as passed, unrounded and even if negative; only the measured width
    // gets the gutters added.
    A.R.Put(*Out, "textFieldWidth", Value(Width ? *Width : TextWidth + 2 * text::Gutter));
    return Value(Out);
}

}  // namespace

// Uses ordinary gets, so it reads any object, not only one Install set up; null or undefined
// leaves a field unset. Values are not rounded or range-checked here.
text::TextFormat ReadTextFormat(Realm& R, Object& O)
{
    text::TextFormat F;
    auto Get = [&](const char* Name) -> std::optional<Value> {
        Value V = R.Get(O, Name);
        if (V.IsNull() || V.IsUndefined())
            return std::nullopt;
        return V;
    };
    auto Str = [&](const char* Name, std::optional<std::string>& Out) {
        if (auto V = Get(Name))
            Out = avm1::ToString(R, *V);
    };
    auto Num = [&](const char* Name, std::optional<double>& Out) {
        if (auto V = Get(Name))
            Out = avm1::ToNumber(R, *V);
    };
    auto Flag = [&](const char* Name, std::optional<bool>& Out) {
        if (auto V = Get(Name))
            Out = avm1::ToBoolean(R, *V);
    };
    Str("font", F.Font);
    Num("size", F.Size);
    // Only the low 24 bits are kept: 0xFF123456 becomes 0x123456.
    if (auto V = Get("color"))
        F.Color = avm1::ToUint32(R, *V) & 0xFFFFFF;
    Flag("bold", F.Bold);
    Flag("italic", F.Italic);
    Flag("underline", F.Underline);
    Flag("bullet", F.Bullet);
    Flag("kerning", F.Kerning);
    Str("url", F.Url);
    Str("target", F.Target);
    // An unknown name leaves Align unset, as a missing one does.
    if (auto V = Get("align"))
        F.Align = AlignOf(avm1::ToString(R, *V));
    Num("leftMargin", F.LeftMargin);
    Num("rightMargin", F.RightMargin);
    Num("indent", F.Indent);
    Num("blockIndent", F.BlockIndent);
    Num("leading", F.Leading);
    Num("letterSpacing", F.LetterSpacing);
    // Up to 1024 stops, kept as plain numbers; a value that is no object leaves TabStops unset.
    if (auto V = Get("tabStops"))
        if (Object* T = V->ObjectOrNull()) {
            std::vector<double> Stops;
            const double N = avm1::ToNumber(R, R.Get(*T, "length"));
            const uint32_t Count = std::isfinite(N) && N > 0 ? uint32_t(std::min(N, 1024.0)) : 0;
            for (uint32_t I = 0; I < Count; ++I)
                Stops.push_back(avm1::ToNumber(R, R.Get(*T, std::to_string(I))));
            F.TabStops = std::move(Stops);
        }
    if (auto V = Get("display")) {
        const std::string S = avm1::ToString(R, *V);
        F.Shown = S == "inline" ? text::Display::Inline : S == "none" ? text::Display::None : text::Display::Block;
    }
    return F;
}

// Builds an instance without running the constructor, using the prototype InstallTextFormat
// recorded, if any; unset fields become null, in Props order.
Value MakeTextFormat(Runtime& Rt, const text::TextFormat& F)
{
    Realm& R = Rt.GetRealm();
    Object* O = R.NewObject();
    if (!O)
        return Value();
    if (Rt.TextFormatPrototype())
        O->SetProto(Rt.TextFormatPrototype());
    const Value Null{avm1::Null{}};
    auto Str = [&](const std::optional<std::string>& S) { return S ? Value(*S) : Null; };
    auto Num = [&](const std::optional<double>& N) { return N ? Value(*N) : Null; };
    auto Flag = [&](const std::optional<bool>& B) { return B ? Value(*B) : Null; };
    Value Stops = Null;
    if (F.TabStops)
        if (avm1::ArrayObject* T = R.NewArray()) {
            for (size_t I = 0; I < F.TabStops->size(); ++I)
                R.Put(*T, std::to_string(I), Value((*F.TabStops)[I]));
            Stops = Value(static_cast<Object*>(T));
        }
    // Every Display has a name here, so display is never null on a made format.
    const char* Shown = F.Shown == text::Display::Inline ? "inline" : F.Shown == text::Display::None ? "none" : "block";
    const Value Values[PropCount] = {
        Str(F.Font), Num(F.Size), F.Color ? Value(double(*F.Color)) : Null, Flag(F.Bold), Flag(F.Italic),
        Flag(F.Underline), Str(F.Url), Str(F.Target), F.Align ? Value(std::string(AlignNames[*F.Align & 3])) : Null,
        Num(F.LeftMargin), Num(F.RightMargin), Num(F.Indent), Num(F.Leading), Num(F.BlockIndent), Flag(F.Bullet),
        Flag(F.Kerning), Num(F.LetterSpacing), Stops, Value(std::string(Shown)),
    };
    Install(*O, Values);
    return Value(O);
}

// Records the prototype on the runtime for MakeTextFormat; until this runs, made formats keep the
// prototype NewObject gave them.
void InstallTextFormat(Runtime& Rt)
{
    Realm& R = Rt.GetRealm();
    Object* Proto = R.NewObject();
    avm1::FunctionObject* Ctor = R.NewNative(Construct);
    if (!Proto || !Ctor)
        return;
    // The only prototype method: each value lives on the instance, set there by Install.
    R.DefineMethod(*Proto, "getTextExtent", GetTextExtent);
    Ctor->Define("prototype", Value(Proto), avm1::PropFlag::All);
    Proto->Define("constructor", Value(Ctor), avm1::PropFlag::DontEnum);
    R.Global()->Define("TextFormat", Value(Ctor), avm1::PropFlag::DontEnum);
    Rt.SetTextFormatPrototype(Proto);
}

}  // namespace swf::player
