// The Math object: its constants and methods. Arguments convert with ToNumber (so with SWF 6,
// Math.abs() is 0 and with SWF 7 NaN); missing ones are undefined.
#include <cmath>
#include <limits>

#include "Builtins.h"
#include "Operators.h"
#include "Realm.h"

namespace swf::avm1 {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

double Arg(CallArgs& A, size_t I) { return ToNumber(A.R, A[I]); }

// Wraps a double(double) function as a native method that reads only the first argument and
// ignores any others. The named wrappers below exist because taking the address of a standard
// library function such as std::fabs is not portable.
template <double (*F)(double)>
Value Unary(CallArgs& A)
{
    return Value(F(Arg(A, 0)));
}

double Abs(double X) { return std::fabs(X); }
double Acos(double X) { return std::acos(X); }
double Asin(double X) { return std::asin(X); }
double Atan(double X) { return std::atan(X); }
double Ceil(double X) { return std::ceil(X); }
double Cos(double X) { return std::cos(X); }
double Exp(double X) { return std::exp(X); }
double Floor(double X) { return std::floor(X); }
double Log(double X) { return std::log(X); }
double Sin(double X) { return std::sin(X); }
double Sqrt(double X) { return std::sqrt(X); }
double Tan(double X) { return std::tan(X); }

// The nearest integer, halves toward +Infinity; -0.5 <= x < 0 gives -0.
double Round(double X)
{
    // NaN, the infinities and both zeros come back unchanged, so -0 keeps its sign.
    if (!std::isfinite(X) || X == 0)
        return X;
    double R = std::floor(X);
    // Adding one when the fraction is at least a half rounds halves upward: 2.5 floors to 2 with
    // 0.5 left and gives 3; -2.5 floors to -3 with 0.5 left and gives -2.
    if (X - R >= 0.5)
        R += 1;
    // A negative input that rounds to zero gives -0, for example -0.3 floors to -1, gains 1 and
    // gives -0 rather than +0.
    return R == 0 && X < 0 ? -0.0 : R;
}

Value MathAtan2(CallArgs& A) { return Value(std::atan2(Arg(A, 0), Arg(A, 1))); }

// pow as ECMA-262 has it where C differs: a NaN exponent, and +-1 to an infinite power, give NaN.
Value MathPow(CallArgs& A)
{
    double X = Arg(A, 0), Y = Arg(A, 1);
    // std::pow would give 1 for pow(1, NaN) and pow(-1, Infinity), so these cases are caught
    // first.
    if (std::isnan(Y) || (std::fabs(X) == 1 && std::isinf(Y)))
        return Value(NaN);
    return Value(std::pow(X, Y));
}

// max and min of all arguments: NaN if any is NaN; +0 is larger than -0; none: -Infinity / Infinity.
template <bool Max>
Value Extreme(CallArgs& A)
{
    // The start value is the identity for the comparison, so with no arguments it is returned
    // unchanged.
    double Best = Max ? -Inf : Inf;
    for (size_t I = 0; I < A.Count(); ++I) {
        double X = Arg(A, I);
        // Returns at the first NaN, so later arguments are never converted.
        if (std::isnan(X))
            return Value(NaN);
        // Zeros compare equal, so the sign decides between them: max(-0, 0) first takes -0 over
        // -Infinity, then takes +0 because both are zero and +0 has no sign bit.
        if (Max ? (X > Best || (X == 0 && Best == 0 && !std::signbit(X)))
                : (X < Best || (X == 0 && Best == 0 && std::signbit(X))))
            Best = X;
    }
    return Value(Best);
}

Value MathRandom(CallArgs& A) { return Value(A.R.Random()); }

}  // namespace

void InstallMath(Realm& R)
{
    Object* M = R.NewObject();
    // If the object cannot be made, nothing is installed and Math stays undefined.
    if (!M)
        return;
    R.Global()->Define("Math", Value(M), PropFlag::DontEnum);

    constexpr uint8_t Const = PropFlag::All;
    M->Define("E", Value(2.718281828459045), Const);
    M->Define("LN10", Value(2.302585092994046), Const);
    M->Define("LN2", Value(0.6931471805599453), Const);
    M->Define("LOG10E", Value(0.4342944819032518), Const);
    M->Define("LOG2E", Value(1.4426950408889634), Const);
    M->Define("PI", Value(3.141592653589793), Const);
    M->Define("SQRT1_2", Value(0.7071067811865476), Const);
    M->Define("SQRT2", Value(1.4142135623730951), Const);

    R.DefineMethod(*M, "abs", Unary<Abs>);
    R.DefineMethod(*M, "acos", Unary<Acos>);
    R.DefineMethod(*M, "asin", Unary<Asin>);
    R.DefineMethod(*M, "atan", Unary<Atan>);
    R.DefineMethod(*M, "atan2", MathAtan2);
    R.DefineMethod(*M, "ceil", Unary<Ceil>);
    R.DefineMethod(*M, "cos", Unary<Cos>);
    R.DefineMethod(*M, "exp", Unary<Exp>);
    R.DefineMethod(*M, "floor", Unary<Floor>);
    R.DefineMethod(*M, "log", Unary<Log>);
    R.DefineMethod(*M, "max", Extreme<true>);
    R.DefineMethod(*M, "min", Extreme<false>);
    R.DefineMethod(*M, "pow", MathPow);
    R.DefineMethod(*M, "random", MathRandom);
    R.DefineMethod(*M, "round", Unary<Round>);
    R.DefineMethod(*M, "sin", Unary<Sin>);
    R.DefineMethod(*M, "sqrt", Unary<Sqrt>);
    R.DefineMethod(*M, "tan", Unary<Tan>);
    NumberNatives(R, *M, 200, "abs,min,max,sin,cos,atan2,tan,exp,log,sqrt,round,random,floor,ceil,atan,asin,acos,pow");
}

}  // namespace swf::avm1
