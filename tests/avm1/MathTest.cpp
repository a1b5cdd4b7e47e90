/*
 * Tests the Math object of a realm: each method's numeric result, including NaN, infinities and
 * signed zeros, how missing arguments are read in each SWF version, the read-only constants, and
 * random values drawn from a source the realm can replace. CallMath fetches Math from the global
 * object and calls one of its methods. If either is missing, it returns a string, so the number
 * assertion fails with that text as its message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "Operators.h"
#include "Print.h"
#include "Realm.h"

using namespace swf::avm1;

namespace {

// Expected-value markers: a NaN Want is checked with isnan, because NaN never equals itself.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

Value CallMath(Realm& R, const char* Name, std::vector<Value> Args)
{
    Object* M = R.Get(*R.Global(), "Math").ObjectOrNull();
    if (!M)
        return Value("no Math");
    // An empty optional means Math has no callable of that name.
    std::optional<Value> V = R.CallMethod(*M, Name, Args);
    return V ? *V : Value("no method");
}

TEST(Avm1Math, Methods)
{
    Realm R(7);
    struct Case {
        const char* Name;
        std::vector<Value> Args;
        // Finite results are compared within 1e-15, which absorbs rounding in results such as
        // asin(1) against pi/2.
        double Want;
    } Cases[] = {
        {"abs", {Value(-2.5)}, 2.5},
        {"abs", {Value("-3")}, 3},
        {"abs", {}, NaN},
        {"acos", {Value(1.0)}, 0},
        {"acos", {Value(2.0)}, NaN},
        {"asin", {Value(1.0)}, std::numbers::pi / 2},
        {"atan", {Value(1.0)}, std::numbers::pi / 4},
        {"atan2", {Value(1.0), Value(-1.0)}, 3 * std::numbers::pi / 4},
        {"atan2", {Value(0.0), Value(-0.0)}, std::numbers::pi},
        {"ceil", {Value(-1.5)}, -1},
        {"ceil", {Value(1.2)}, 2},
        {"cos", {Value(0.0)}, 1},
        {"exp", {Value(1.0)}, std::exp(1.0)},
        {"floor", {Value(-1.5)}, -2},
        {"log", {Value(std::numbers::e)}, 1},
        {"log", {Value(-1.0)}, NaN},
        {"log", {Value(0.0)}, -Inf},
        {"max", {Value(1.0), Value(3.0), Value(2.0)}, 3},
        {"max", {Value(1.0), Value(NaN)}, NaN},
        {"max", {Value(-0.0), Value(0.0)}, 0},
        {"max", {}, -Inf},
        {"min", {Value(1.0), Value("-4"), Value(2.0)}, -4},
        {"min", {}, Inf},
        {"pow", {Value(2.0), Value(10.0)}, 1024},
        {"pow", {Value(1.0), Value(Inf)}, NaN},
        {"pow", {Value(2.0), Value(NaN)}, NaN},
        {"pow", {Value(NaN), Value(0.0)}, 1},
        {"pow", {Value(-8.0), Value(1.0 / 3)}, NaN},
        {"round", {Value(2.5)}, 3},
        {"round", {Value(-2.5)}, -2},
        {"round", {Value(-2.6)}, -3},
        {"round", {Value(0.49999999999999994)}, 0},
        {"round", {Value("1.5")}, 2},
        {"sin", {Value(0.0)}, 0},
        {"sqrt", {Value(16.0)}, 4},
        {"sqrt", {Value(-1.0)}, NaN},
        {"tan", {Value(0.0)}, 0},
    };
    for (const Case& C : Cases) {
        Value V = CallMath(R, C.Name, C.Args);
        ASSERT_TRUE(V.IsNumber()) << C.Name << ": " << ToString(R, V);
        // Infinities take the exact branch, because EXPECT_NEAR would subtract inf from inf, get
        // NaN and fail.
        if (std::isnan(C.Want))
            EXPECT_TRUE(std::isnan(V.AsNumber())) << C.Name << " " << V.AsNumber();
        else if (std::isinf(C.Want))
            EXPECT_EQ(V.AsNumber(), C.Want) << C.Name;
        else
            EXPECT_NEAR(V.AsNumber(), C.Want, 1e-15) << C.Name;
    }
    // The case table cannot see the sign of zero, since -0 == 0. round(-0.2) keeps a negative
    // zero, max of the two zeros gives +0 and min gives -0.
    EXPECT_TRUE(std::signbit(CallMath(R, "round", {Value(-0.2)}).AsNumber()));
    EXPECT_FALSE(std::signbit(CallMath(R, "max", {Value(-0.0), Value(0.0)}).AsNumber()));
    EXPECT_TRUE(std::signbit(CallMath(R, "min", {Value(0.0), Value(-0.0)}).AsNumber()));
}

TEST(Avm1Math, UndefinedArgumentsByVersion)
{
    Realm R6(6), R7(7);
    // In SWF 6 a missing argument counts as 0, so abs() is 0 and pow(2) is 2 to the 0, which is 1.
    // In SWF 7 the same pow call gives NaN.
    EXPECT_EQ(CallMath(R6, "abs", {}), Value(0.0));
    EXPECT_EQ(CallMath(R6, "pow", {Value(2.0)}), Value(1.0));
    EXPECT_TRUE(std::isnan(CallMath(R7, "pow", {Value(2.0)}).AsNumber()));
}

TEST(Avm1Math, Constants)
{
    Realm R(7);
    Object* M = R.Get(*R.Global(), "Math").AsObject();
    struct Case {
        const char* Name;
        double Want;
    } Cases[] = {
        {"E", std::numbers::e}, {"LN10", std::numbers::ln10}, {"LN2", std::numbers::ln2}, {"LOG10E", std::numbers::log10e}, {"LOG2E", std::numbers::log2e},
        {"PI", std::numbers::pi}, {"SQRT1_2", std::sqrt(0.5)}, {"SQRT2", std::numbers::sqrt2},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(R.Get(*M, C.Name), Value(C.Want)) << C.Name;
        // Neither the write nor the delete changes a constant: Delete reports false and the value
        // stays.
        R.Put(*M, C.Name, Value(0.0));
        EXPECT_FALSE(R.Delete(*M, C.Name)) << C.Name;
        EXPECT_EQ(R.Get(*M, C.Name), Value(C.Want)) << C.Name << " is read-only";
    }
    // PI converts to text with 15 significant digits.
    EXPECT_EQ(ToString(R, R.Get(*M, "PI")), "3.14159265358979");
    // Constants, like the built-in globals, are left out of for..in, so both lists are empty.
    EXPECT_EQ(R.ForInNames(*M), std::vector<std::string>{});
    EXPECT_EQ(R.ForInNames(*R.Global()), std::vector<std::string>{});
}

TEST(Avm1Math, RandomUsesTheRealmSource)
{
    Realm R(7);
    std::vector<double> Seq = {0.25, 0.5, 0.999};
    size_t Next = 0;
    // Next keeps counting across calls, and the modulo wraps it, so a fourth call would give 0.25
    // again.
    R.SetRandom([&] { return Seq[Next++ % Seq.size()]; });
    for (double Want : Seq)
        EXPECT_EQ(CallMath(R, "random", {}), Value(Want));
    // The default source stays in [0, 1).
    Realm D(7);
    // The default source is sampled 100 times, and each value must lie in [0, 1).
    for (int I = 0; I < 100; ++I) {
        double X = CallMath(D, "random", {}).AsNumber();
        EXPECT_TRUE(X >= 0 && X < 1) << X;
    }
}

}  // namespace
