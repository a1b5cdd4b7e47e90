// String: called as a function it converts ("" without an argument); with new it makes a wrapper.
// String.prototype (a wrapper of "") has the methods; String.fromCharCode makes strings from
// character codes. Indices count characters (Utf8.h). The methods work on any this, converted to
// a string, except toString and valueOf, which need a string or its wrapper (else undefined).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Operators.h"
#include "Primitives.h"
#include "Realm.h"
#include "Utf8.h"
#include "Work.h"

namespace swf::avm1 {

namespace {

std::string ThisString(CallArgs& A)
{
    std::optional<Value> S = ThisPrimitive(A.This, Type::String);
    std::string Text = S ? S->AsString() : ToString(A.R, A.This);
    Work::Charge(Text.size());
    return Text;
}

std::u32string ThisChars(CallArgs& A) { return utf8::Decode(ThisString(A)); }

Value Chars(std::u32string_view S) { return Value(utf8::Encode(S)); }

// A position argument clamped to 0..Len, negative ones counted from the end when FromEnd.
size_t Position(double P, size_t Len, bool FromEnd)
{
    if (P < 0)
        P = FromEnd ? std::max(double(Len) + P, 0.0) : 0.0;
    return size_t(std::min(P, double(Len)));
}

// An array of Items; at Limits::MaxArrayLength a fault is reported and the rest dropped.
Value ArrayOf(Realm& R, const std::vector<std::string>& Items)
{
    ArrayObject* Arr = R.NewArray();
    if (!Arr)
        return Value();
    const size_t Max = R.GetHeap().GetLimits().MaxArrayLength;
    if (Items.size() > Max)
        R.GetHeap().Report(FaultKind::ArrayTooLong, "split into " + std::to_string(Items.size()) + " pieces");
    for (size_t I = 0; I < Items.size() && I < Max && !Work::Spent(); ++I)
        R.Put(*Arr, std::to_string(I), Value(Items[I]));
    return Value(Arr);
}

Value StringConstruct(CallArgs& A)
{
    const Value V(A.Count() > 0 ? ToString(A.R, A[0]) : std::string());
    if (!A.Construct)
        return V;
    PrimitiveObject* W = NewWrapper(A.R, V, A.This.IsObject() ? A.This.AsObject()->Proto() : nullptr);
    return W ? Value(W) : Value();
}

Value StringToStringMethod(CallArgs& A)
{
    std::optional<Value> S = ThisPrimitive(A.This, Type::String);
    return S ? *S : Value();
}

// charAt(index): the character, "" outside the string.
Value StringCharAt(CallArgs& A)
{
    const std::u32string S = ThisChars(A);
    const double P = ToInteger(A.R, A[0]);
    if (P < 0 || P >= double(S.size()))
        return Value("");
    return Chars(std::u32string_view(S).substr(size_t(P), 1));
}

// charCodeAt(index): the character's code, NaN outside the string.
Value StringCharCodeAt(CallArgs& A)
{
    const std::u32string S = ThisChars(A);
    const double P = ToInteger(A.R, A[0]);
    if (P < 0 || P >= double(S.size()))
        return Value(std::nan(""));
    return Value(double(utf8::CodeOf(S[size_t(P)])));
}

Value StringConcat(CallArgs& A)
{
    std::string Out = ThisString(A);
    for (const Value& V : A.Args) {
        std::string Piece = ToString(A.R, V);
        if (!A.R.CheckStringLength(Out.size() + Piece.size()))
            return Value("");
        Out += Piece;
    }
    return Value(std::move(Out));
}

// indexOf(search[, from]): the first position at or after from where search occurs, or -1.
Value StringIndexOf(CallArgs& A)
{
    const std::u32string S = ThisChars(A);
    const std::u32string Search = utf8::Decode(ToString(A.R, A[0]));
    const size_t From = Position(ToInteger(A.R, A[1]), S.size(), false);
    const size_t At = S.find(Search, From);
    return Value(At == std::u32string::npos ? -1.0 : double(At));
}

// lastIndexOf(search[, from]): the last position at or before from (the end when from is
// undefined or NaN) where search occurs, or -1.
Value StringLastIndexOf(CallArgs& A)
{
    const std::u32string S = ThisChars(A);
    const std::u32string Search = utf8::Decode(ToString(A.R, A[0]));
    double P = A[1].IsUndefined() ? NAN : ToNumber(A.R, A[1]);
    P = std::isnan(P) ? double(S.size()) : std::trunc(P);
    const size_t At = S.rfind(Search, Position(P, S.size(), false));
    return Value(At == std::u32string::npos ? -1.0 : double(At));
}

// slice(start[, end]): negative positions count from the end; end defaults to the length.
Value StringSlice(CallArgs& A)
{
    const std::u32string S = ThisChars(A);
    const size_t Start = Position(ToInteger(A.R, A[0]), S.size(), true);
    const size_t End = A[1].IsUndefined() ? S.size() : Position(ToInteger(A.R, A[1]), S.size(), true);
    return End > Start ? Chars(std::u32string_view(S).substr(Start, End - Start)) : Value("");
}

// substring(start[, end]): negative positions are 0, the two are swapped when start > end.
Value StringSubstring(CallArgs& A)
{
    const std::u32string S = ThisChars(A);
    size_t Start = Position(ToInteger(A.R, A[0]), S.size(), false);
    size_t End = A[1].IsUndefined() ? S.size() : Position(ToInteger(A.R, A[1]), S.size(), false);
    if (Start > End)
        std::swap(Start, End);
    return Chars(std::u32string_view(S).substr(Start, End - Start));
}

// substr(start[, length]): a negative start counts from the end; length defaults to the rest.
Value StringSubstr(CallArgs& A)
{
    const std::u32string S = ThisChars(A);
    const size_t Start = Position(ToInteger(A.R, A[0]), S.size(), true);
    const double Rest = double(S.size() - Start);
    const double N = A[1].IsUndefined() ? Rest : std::clamp(ToInteger(A.R, A[1]), 0.0, Rest);
    return Chars(std::u32string_view(S).substr(Start, size_t(N)));
}

// split([separator[, limit]]): an undefined separator gives the whole string as one piece, an
// empty one gives the characters; at most limit pieces.
Value StringSplit(CallArgs& A)
{
    const std::string Whole = ThisString(A);
    const double Limit = A[1].IsUndefined() ? 4294967295.0 : double(ToUint32(A.R, A[1]));
    std::vector<std::string> Pieces;
    if (Limit == 0)
        return ArrayOf(A.R, Pieces);
    if (A[0].IsUndefined()) {
        Pieces.push_back(Whole);
        return ArrayOf(A.R, Pieces);
    }
    const std::u32string S = utf8::Decode(Whole);
    const std::u32string Sep = utf8::Decode(ToString(A.R, A[0]));
    if (Sep.empty()) {
        for (size_t I = 0; I < S.size() && double(Pieces.size()) < Limit && !Work::Spent(); ++I) {
            Pieces.push_back(utf8::Encode(std::u32string_view(S).substr(I, 1)));
            Work::Charge(Work::PropertyCost);
        }
        return ArrayOf(A.R, Pieces);
    }
    size_t From = 0;
    while (double(Pieces.size()) < Limit && !Work::Spent()) {
        const size_t At = S.find(Sep, From);
        if (At == std::u32string::npos) {
            Pieces.push_back(utf8::Encode(std::u32string_view(S).substr(From)));
            break;
        }
        Pieces.push_back(utf8::Encode(std::u32string_view(S).substr(From, At - From)));
        Work::Charge(At - From + Sep.size() + Work::PropertyCost);
        From = At + Sep.size();
    }
    return ArrayOf(A.R, Pieces);
}

template <char32_t (*Map)(char32_t)>
Value StringMapCase(CallArgs& A)
{
    std::u32string S = ThisChars(A);
    for (char32_t& C : S)
        C = Map(C);
    return Chars(S);
}

// String.fromCharCode(code, ...): each code a character; a code above U+10FFFF is taken modulo
// 0x10000, a surrogate pair of codes makes one character and a lone surrogate U+FFFD.
Value StringFromCharCode(CallArgs& A)
{
    std::u32string Codes;
    for (const Value& V : A.Args) {
        uint32_t C = ToUint32(A.R, V);
        Codes += char32_t(C > 0x10FFFF ? C & 0xFFFF : C);
    }
    std::string Out;
    for (size_t I = 0; I < Codes.size(); ++I) {
        char32_t C = Codes[I];
        if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Codes.size() && Codes[I + 1] >= 0xDC00 && Codes[I + 1] <= 0xDFFF) {
            C = 0x10000 + ((C - 0xD800) << 10) + (Codes[I + 1] - 0xDC00);
            ++I;
        } else if (C >= 0xD800 && C <= 0xDFFF) {
            C = 0xFFFD;
        }
        utf8::Append(Out, C);
        if (!A.R.CheckStringLength(Out.size()))
            return Value("");
    }
    return Value(std::move(Out));
}

}  // namespace

void InstallString(Realm& R)
{
    PrimitiveObject* P = NewWrapper(R, Value(""), R.ObjectPrototype());
    FunctionObject* Ctor = R.DefineMethod(*R.Global(), "String", StringConstruct);
    if (!P || !Ctor)
        return;
    R.SetStringPrototype(P);
    Ctor->Define("prototype", Value(P), PropFlag::All);
    P->Define("constructor", Value(Ctor), PropFlag::DontEnum);
    R.DefineMethod(*Ctor, "fromCharCode", StringFromCharCode);

    struct Method {
        const char* Name;
        NativeFn F;
    } const Methods[] = {
        {"toString", StringToStringMethod},
        {"valueOf", StringToStringMethod},
        {"charAt", StringCharAt},
        {"charCodeAt", StringCharCodeAt},
        {"concat", StringConcat},
        {"indexOf", StringIndexOf},
        {"lastIndexOf", StringLastIndexOf},
        {"slice", StringSlice},
        {"split", StringSplit},
        {"substr", StringSubstr},
        {"substring", StringSubstring},
        {"toLowerCase", StringMapCase<utf8::ToLower>},
        {"toUpperCase", StringMapCase<utf8::ToUpper>},
    };
    for (const Method& M : Methods)
        R.DefineMethod(*P, M.Name, M.F);
}

}  // namespace swf::avm1
