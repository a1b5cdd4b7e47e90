// Number: called as a function it converts (0 without an argument); with new it makes a wrapper.
// Number.prototype (a wrapper of 0) has toString(radix) and valueOf; the constructor holds the
// constants MAX_VALUE, MIN_VALUE, NaN, NEGATIVE_INFINITY and POSITIVE_INFINITY.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "Builtins.h"
#include "Operators.h"
#include "Primitives.h"
#include "Realm.h"

namespace swf::avm1 {

namespace {

// Radix text of the number's 32-bit integer: the fraction is dropped, and NaN, infinities and
// numbers outside the range become -2^31, whose negation stays negative and gives digits below
// '0' as Flash Player prints them (NaN in radix 2 is "-/" and 31 zeros).
std::string ToRadix(double N, int Radix)
{
    const double T = std::trunc(N);
    const int32_t I = std::isnan(T) || T < -2147483648.0 || T > 2147483647.0 ? INT32_MIN : int32_t(T);
    if (I == 0)
        return "0";
    int32_t Rest = I < 0 && I != INT32_MIN ? -I : I;
    std::string Out;
    for (; Rest != 0; Rest /= Radix) {
        const int D = Rest % Radix;
        Out += char(D < 10 ? '0' + D : 'a' + D - 10);
    }
    if (I < 0)
        Out += '-';
    return std::string(Out.rbegin(), Out.rend());
}

Value NumberConstruct(CallArgs& A)
{
    const Value V(A.Count() > 0 ? ToNumber(A.R, A[0]) : 0.0);
    if (!A.Construct)
        return V;
    PrimitiveObject* W = NewWrapper(A.R, V, A.This.IsObject() ? A.This.AsObject()->Proto() : nullptr);
    return W ? Value(W) : Value();
}

// toString(radix): radix 10, a missing one and one outside 2..36 give NumberToString. Anything but
// a number or its wrapper as this gives undefined, as with valueOf.
Value NumberToStringMethod(CallArgs& A)
{
    std::optional<Value> N = ThisPrimitive(A.This, Type::Number);
    if (!N)
        return Value();
    double Radix = A[0].IsUndefined() ? 10 : ToInteger(A.R, A[0]);
    if (Radix < 2 || Radix > 36 || Radix == 10)
        return Value(NumberToString(N->AsNumber()));
    return Value(ToRadix(N->AsNumber(), int(Radix)));
}

Value NumberValueOf(CallArgs& A)
{
    std::optional<Value> N = ThisPrimitive(A.This, Type::Number);
    return N ? *N : Value();
}

}  // namespace

void InstallNumber(Realm& R)
{
    PrimitiveObject* P = NewWrapper(R, Value(0.0), R.ObjectPrototype());
    FunctionObject* Ctor = R.DefineMethod(*R.Global(), "Number", NumberConstruct);
    if (!P || !Ctor)
        return;
    R.SetNumberPrototype(P);
    Ctor->Define("prototype", Value(P), PropFlag::All);
    P->Define("constructor", Value(Ctor), PropFlag::DontEnum);
    R.DefineMethod(*P, "toString", NumberToStringMethod);
    R.DefineMethod(*P, "valueOf", NumberValueOf);

    using L = std::numeric_limits<double>;
    Ctor->Define("MAX_VALUE", Value(L::max()), PropFlag::All);
    Ctor->Define("MIN_VALUE", Value(L::denorm_min()), PropFlag::All);
    Ctor->Define("NaN", Value(L::quiet_NaN()), PropFlag::All);
    Ctor->Define("NEGATIVE_INFINITY", Value(-L::infinity()), PropFlag::All);
    Ctor->Define("POSITIVE_INFINITY", Value(L::infinity()), PropFlag::All);
}

}  // namespace swf::avm1
