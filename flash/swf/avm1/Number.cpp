// Number: called as a function it converts (0 without an argument); with new it makes a wrapper.
// Number.prototype (a wrapper of 0) has toString(radix) and valueOf; the constructor holds the
// constants MAX_VALUE, MIN_VALUE, NaN, NEGATIVE_INFINITY and POSITIVE_INFINITY.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Operators.h"
#include "Primitives.h"
#include "Realm.h"

namespace swf::avm1 {

namespace {

constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// The digits of a finite integer-valued X >= 0 in Radix, exactly: X as a big integer divided down.
std::string IntegerDigits(double X, unsigned Radix)
{
    if (X < 1)
        return "0";
    int E;
    const double M = std::frexp(X, &E);  // X = M * 2^E, 0.5 <= M < 1
    uint64_t Mant = uint64_t(std::ldexp(M, 53));
    int Shift = E - 53;
    if (Shift < 0) {
        Mant >>= -Shift;  // the bits dropped are zero: X is an integer
        Shift = 0;
    }
    std::vector<uint32_t> Limbs(size_t(Shift / 32), 0);  // little-endian
    const int Bits = Shift % 32;
    const uint64_t Low = Mant << Bits, High = Bits ? Mant >> (64 - Bits) : 0;
    Limbs.push_back(uint32_t(Low));
    Limbs.push_back(uint32_t(Low >> 32));
    Limbs.push_back(uint32_t(High));
    while (!Limbs.empty() && Limbs.back() == 0)
        Limbs.pop_back();

    std::string Out;
    while (!Limbs.empty()) {
        uint64_t Rem = 0;
        for (size_t I = Limbs.size(); I-- > 0;) {
            const uint64_t Cur = (Rem << 32) | Limbs[I];
            Limbs[I] = uint32_t(Cur / Radix);
            Rem = Cur % Radix;
        }
        Out += Digits[Rem];
        while (!Limbs.empty() && Limbs.back() == 0)
            Limbs.pop_back();
    }
    return std::string(Out.rbegin(), Out.rend());
}

// Radix text: the integer digits exactly, then fraction digits while they still carry the precision of
// the number (truncated, not rounded).
std::string ToRadix(double N, unsigned Radix)
{
    if (!std::isfinite(N))
        return NumberToString(N);
    const bool Negative = N < 0;
    N = std::fabs(N);
    const double Int = std::floor(N);
    double Frac = N - Int;
    std::string Out = Negative && N != 0 ? "-" : "";
    Out += IntegerDigits(Int, Radix);
    if (Frac > 0) {
        double Delta = (std::nextafter(N, std::numeric_limits<double>::infinity()) - N) / 2;
        if (Delta == 0)
            Delta = std::numeric_limits<double>::denorm_min();
        Out += '.';
        for (int Count = 0; Frac > Delta && Count < 1100; ++Count) {
            Frac *= Radix;
            Delta *= Radix;
            const double D = std::floor(Frac);
            Frac -= D;
            Out += Digits[int(D)];
        }
    }
    return Out;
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
    return Value(ToRadix(N->AsNumber(), unsigned(Radix)));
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
