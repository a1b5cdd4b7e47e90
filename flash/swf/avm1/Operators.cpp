/*
 * Converts AVM1 values and implements its operators. ToPrimitive asks an object for a primitive
 * through its toString and valueOf, and ToNumber, ToString, ToInteger and the integer forms build
 * on it using the movie's version. Equals, Less and Add work only on numbers, while Equals2, Less2
 * and Add2 choose their rules by type. A thread-local counter bounds how deeply the conversions
 * started by ToPrimitive can nest.
 */
#include "Operators.h"

#include <cmath>
#include <limits>

namespace swf::avm1 {

namespace {

// ToPrimitive nesting: valueOf may convert other objects; past this depth objects give their default.
constexpr int MaxDepth = 32;
// Each thread keeps its own count, shared by every Realm on that thread.
thread_local int Depth = 0;

// A method that is missing or returns an object both give nullopt, so callers can fall through to
// the next method.
std::optional<Value> TryMethod(Realm& R, Object& O, std::string_view Name)
{
    std::optional<Value> V = R.CallMethod(O, Name);
    if (V && V->IsPrimitive())
        return V;
    return std::nullopt;
}

}  // namespace

Value ToPrimitive(Realm& R, const Value& V, Hint H)
{
    if (!V.IsObject())
        return V;
    Object& O = *V.AsObject();
    // This differs from Object.prototype.toString's "[object Object]"; it is the text used when no
    // method gives one.
    Value Default = Value(dynamic_cast<FunctionObject*>(&O) ? "[type Function]" : "[type Object]");
    if (Depth >= MaxDepth)
        return Default;
    // With a String hint only toString is asked, and a non-string result such as 5 gives the
    // default text.
    if (H == Hint::String) {
        if (std::optional<std::string> Text = O.OwnText())
            return Value(std::move(*Text));
        ++Depth;
        std::optional<Value> S = R.CallMethod(O, "toString");
        --Depth;
        return S && S->IsString() ? *S : Default;
    }
    ++Depth;
    std::optional<Value> P;
    if (H == Hint::None && O.PrefersString()) {
        P = TryMethod(R, O, "toString");
        if (!P)
            P = TryMethod(R, O, "valueOf");
    } else {
        // valueOf decides when there is one: an object it gives stays an object (a number then
        // is NaN, a text what toString makes of it).
        P = R.CallMethod(O, "valueOf");
        if (!P)
            P = TryMethod(R, O, "toString");
        // An object whose toString gives an object converts to the default text, but one with no
        // toString at all converts to undefined.
        if (!P && !R.Get(O, "toString").IsObject())
            P = Value();  // neither method at all: undefined
    }
    // Every increment is undone before returning, so nested conversions leave the counter
    // balanced.
    --Depth;
    return P ? *P : Default;
}

double ToNumber(Realm& R, const Value& V)
{
    return ToNumber(ToPrimitive(R, V, Hint::Number), R.Version());
}

std::string ToString(Realm& R, const Value& V)
{
    return ToString(ToPrimitive(R, V, Hint::String), R.Version());
}

bool ToBoolean(Realm& R, const Value& V) { return ToBoolean(V, R.Version()); }

double ToInteger(Realm& R, const Value& V)
{
    double N = ToNumber(R, V);
    // Adding +0.0 turns -0 into +0; for example, -0.5 truncates to -0.0 and becomes 0.
    return std::isnan(N) ? 0.0 : std::trunc(N) + 0.0;
}

int32_t ToInt32(Realm& R, const Value& V) { return ToInt32(ToNumber(R, V)); }

uint32_t ToUint32(Realm& R, const Value& V) { return ToUint32(ToNumber(R, V)); }

std::string TypeOf(const Value& V)
{
    return V.IsObject() ? V.AsObject()->TypeOf() : TypeName(V.GetType());
}

bool Equals(Realm& R, const Value& A, const Value& B)
{
    // Both sides become numbers, so "abc" equals nothing, not even itself.
    return ToNumber(R, A) == ToNumber(R, B);
}

bool StrictEquals(const Value& A, const Value& B) { return A == B; }

bool Equals2(Realm& R, const Value& A, const Value& B)
{
    const Type TA = A.GetType(), TB = B.GetType();
    // Equals2 finds two NaNs equal.
    if (TA == Type::Number && TB == Type::Number && std::isnan(A.AsNumber()) && std::isnan(B.AsNumber()))
        return true;
    if (TA == TB)
        return A == B;
    auto Nullish = [](Type T) { return T == Type::Undefined || T == Type::Null; };
    if (Nullish(TA) && Nullish(TB))
        return true;
    // Here exactly one side is null or undefined, and only an object on the other side can equal
    // it.
    if (Nullish(TA) || Nullish(TB)) {
        // An object without toString and valueOf converts to undefined, and so equals it.
        Object* O = (TA == Type::Object ? A : B).ObjectOrNull();
        return O && !O->OwnText() && !R.Get(*O, "toString").IsObject() && !R.Get(*O, "valueOf").IsObject();
    }
    // true == "1" becomes 1 == "1", which the number/string rule finds equal.
    if (TA == Type::Boolean)
        return Equals2(R, Value(A.AsBoolean() ? 1.0 : 0.0), B);
    if (TB == Type::Boolean)
        return Equals2(R, A, Value(B.AsBoolean() ? 1.0 : 0.0));
    if ((TA == Type::Number && TB == Type::String) || (TA == Type::String && TB == Type::Number))
        return ToNumber(A, R.Version()) == ToNumber(B, R.Version());
    const Value P = ToPrimitive(R, TA == Type::Object ? A : B);
    // A valueOf that gives an object leaves nothing to compare, so the result is false.
    if (P.IsObject())
        return false;
    return TA == Type::Object ? Equals2(R, P, B) : Equals2(R, A, P);
}

bool Less(Realm& R, const Value& A, const Value& B)
{
    return ToNumber(R, A) < ToNumber(R, B);
}

Value Less2(Realm& R, const Value& A, const Value& B)
{
    Value PA = ToPrimitive(R, A, Hint::Number);
    Value PB = ToPrimitive(R, B, Hint::Number);
    // Two strings are compared by bytes, so "10" < "9" is true; a NaN on either side makes the
    // result undefined.
    if (PA.IsString() && PB.IsString())
        return Value(PA.AsString() < PB.AsString());
    double NA = ToNumber(PA, R.Version()), NB = ToNumber(PB, R.Version());
    if (std::isnan(NA) || std::isnan(NB))
        return Value();
    return Value(NA < NB);
}

double Add(Realm& R, const Value& A, const Value& B) { return ToNumber(R, A) + ToNumber(R, B); }

Value Add2(Realm& R, const Value& A, const Value& B)
{
    Value PA = ToPrimitive(R, A);
    Value PB = ToPrimitive(R, B);
    if (PA.IsString() || PB.IsString()) {
        std::string SA = ToString(R, PA);
        std::string SB = ToString(R, PB);
        // When the joined length fails the Realm's check, the result is the empty string.
        if (!R.CheckStringLength(SA.size() + SB.size()))
            return Value("");
        return Value(SA + SB);
    }
    return Value(ToNumber(PA, R.Version()) + ToNumber(PB, R.Version()));
}


}  // namespace swf::avm1
