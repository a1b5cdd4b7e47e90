/*
 * Checks how primitives become wrapper objects and back. ToObject and Object() choose the Boolean,
 * Number or String prototype, while ToPrimitive, ToString and Equals2 recover the primitive from
 * the wrapper. Property reads and method calls on a bare primitive reach those prototypes. Each
 * test builds its own Realm from the version it passes, so a case with another version gets a
 * fresh realm. Number results are compared through Same, because plain Value equality cannot match
 * NaN with NaN or tell -0 from 0. Later tests cover prototype flags, radix text and the read-only
 * Number constants.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Calls.h"
#include "Operators.h"
#include "Primitives.h"
#include "Print.h"
#include "Realm.h"

using namespace swf::avm1;

namespace {

// Expected NaN results must go through Same, since NaN never compares equal to itself.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// Number comparison in which NaN matches NaN and the sign bits must agree, so Same(0, -0) is
// false; when either side is not a number it falls back to Value equality.
bool Same(const Value& A, const Value& B)
{
    // A NaN on the left matches any NaN on the right.
    if (A.IsNumber() && B.IsNumber() && std::isnan(A.AsNumber()))
        return std::isnan(B.AsNumber());
    if (A.IsNumber() && B.IsNumber())
        return A == B && std::signbit(A.AsNumber()) == std::signbit(B.AsNumber());
    return A == B;
}

TEST(Avm1Primitives, ToObjectWrapsPrimitives)
{
    Realm R(7);
    // Undefined and null have no wrapper, so ToObject gives nullptr for both instead of an object.
    EXPECT_EQ(ToObject(R, Value()), nullptr);
    EXPECT_EQ(ToObject(R, Value(Null{})), nullptr);
    Object* Plain = R.NewObject();
    // An object passed in comes back as itself, not wrapped again.
    EXPECT_EQ(ToObject(R, Value(Plain)), Plain);

    // Proto is the prototype the wrapper must get, Text its expected string form, and Ctor the
    // global whose value the prototype's constructor property must equal.
    struct Case {
        Value V;
        Object* Proto;
        const char* Text;
        const char* Ctor;
    } Cases[] = {
        {Value(true), R.BooleanPrototype(), "true", "Boolean"},
        {Value(5.5), R.NumberPrototype(), "5.5", "Number"},
        {Value("abc"), R.StringPrototype(), "abc", "String"},
    };
    for (const Case& C : Cases) {
        Object* W = ToObject(R, C.V);
        ASSERT_NE(W, nullptr) << C.Text;
        EXPECT_EQ(W->Proto(), C.Proto) << C.Text;
        // TypeOf sees the wrapper, so every kind reports "object" rather than the primitive's own
        // type.
        EXPECT_EQ(TypeOf(Value(W)), "object") << C.Text;
        // valueOf and toString on the prototypes give the primitive back.
        EXPECT_EQ(ToPrimitive(R, Value(W)), C.V) << C.Text;
        EXPECT_EQ(ToString(R, Value(W)), C.Text);
        // Loose equality unwraps the wrapper, so it equals the primitive it was made from.
        EXPECT_TRUE(Equals2(R, Value(W), C.V)) << C.Text;
        // Object(v) wraps as well.
        Value O = CallGlobal(R, "Object", {C.V});
        ASSERT_TRUE(O.IsObject()) << C.Text;
        EXPECT_EQ(O.AsObject()->Proto(), C.Proto) << C.Text;
        // The constructor on each prototype must be the very value stored under the global name.
        EXPECT_EQ(R.Get(*C.Proto, "constructor"), GlobalValue(R, C.Ctor)) << C.Text;
    }
    // Add2 takes the wrapper's primitive first: the wrapped 5 adds as a number to give 6, while
    // the wrapped "a" concatenates to "a1".
    EXPECT_EQ(Add2(R, Value(ToObject(R, Value(5.0))), Value(1.0)), Value(6.0));
    EXPECT_EQ(Add2(R, Value(ToObject(R, Value("a"))), Value(1.0)), Value("a1"));
    // A wrapper is an object, so even a wrapped false is true.
    EXPECT_TRUE(ToBoolean(R, Value(ToObject(R, Value(false)))));
    // Methods reach primitives through their wrappers.
    EXPECT_EQ(Prop(R, Value("abc"), "length"), Value(3.0));
    // 255 in radix 16 is "ff"; the number becomes the this of Number.prototype.toString.
    EXPECT_EQ(Method(R, Value(255.0), "toString", {Value(16.0)}), Value("ff"));
    EXPECT_EQ(Method(R, Value(true), "toString"), Value("true"));
}

TEST(Avm1Primitives, WrapperPrototypesAndFlags)
{
    Realm R(7);
    // Runs the same flag checks on each of the three constructors and its prototype.
    for (const char* Name : {"Boolean", "Number", "String"}) {
        Object* Ctor = GlobalValue(R, Name).AsObject();
        Value P = R.Get(*Ctor, "prototype");
        // Neither the prototype nor its constructor shows any name to for-in.
        EXPECT_EQ(R.ForInNames(*P.AsObject()), std::vector<std::string>{}) << Name;
        EXPECT_EQ(R.ForInNames(*Ctor), std::vector<std::string>{}) << Name;
        // The assignment has no effect and the old prototype remains, so prototype is read-only on
        // these constructors.
        R.Put(*Ctor, "prototype", Value(1.0));
        EXPECT_EQ(R.Get(*Ctor, "prototype"), P) << Name;
    }
    // The prototypes are wrappers of false, 0 and "".
    EXPECT_EQ(ToPrimitive(R, Value(R.BooleanPrototype())), Value(false));
    EXPECT_EQ(ToPrimitive(R, Value(R.NumberPrototype())), Value(0.0));
    EXPECT_EQ(Prop(R, Value(R.StringPrototype()), "length"), Value(0.0));
    // The prototypes outlive a collection even when the globals are gone.
    R.GetHeap().ClearFault();
    // DontDelete is passed as the flags to take away, so the Delete that follows can remove the
    // global String.
    R.Global()->ChangeFlags("String", 0, PropFlag::DontDelete);
    R.Delete(*R.Global(), "String");
    R.Collect();
    // After String is gone and a collection has run, the test expects charAt on a primitive still
    // to reach String.prototype.
    EXPECT_EQ(Method(R, Value("abc"), "charAt", {Value(1.0)}), Value("b"));
}

TEST(Avm1Primitives, BooleanConvertsAndWraps)
{
    struct Case {
        int Version;
        std::vector<Value> Args;
        // In version 7 a non-empty string is true, but version 6 goes through the number, so "abc"
        // (NaN) is false and "2" is true.
        bool Want;
    } Cases[] = {
        {7, {}, false},          {7, {Value()}, false},     {7, {Value(0.0)}, false}, {7, {Value(NaN)}, false},
        {7, {Value(-2.0)}, true}, {7, {Value("")}, false},  {7, {Value("abc")}, true}, {6, {Value("abc")}, false},
        {6, {Value("2")}, true}, {7, {Value(Null{})}, false},
    };
    for (const Case& C : Cases) {
        Realm R(C.Version);
        // Called without an argument it gives undefined; new Boolean() wraps false.
        EXPECT_EQ(CallGlobal(R, "Boolean", C.Args), C.Args.empty() ? Value() : Value(C.Want)) << C.Version << " " << C.Args.size();
        // new Boolean always yields an object whose valueOf and toString report the converted
        // value, which is false when there is no argument.
        Value W = New(R, "Boolean", C.Args);
        ASSERT_TRUE(W.IsObject());
        EXPECT_EQ(Method(R, W, "valueOf"), Value(C.Want));
        EXPECT_EQ(Method(R, W, "toString"), Value(C.Want ? "true" : "false"));
    }
    Realm R(7);
    // Any object converts to true.
    EXPECT_TRUE(ToBoolean(R, CallGlobal(R, "Boolean", {Value(R.NewObject())})));
    // toString and valueOf need a boolean.
    Value ToStr = R.Get(*R.BooleanPrototype(), "toString");
    // A this that is neither a boolean nor a Boolean wrapper makes toString return undefined
    // instead of converting; a primitive false is taken as it is.
    EXPECT_EQ(R.Call(ToStr, Value(1.0)), Value());
    EXPECT_EQ(R.Call(ToStr, Value(R.NewObject())), Value());
    EXPECT_EQ(R.Call(ToStr, Value(false)), Value("false"));
}

TEST(Avm1Primitives, NumberConvertsAndWraps)
{
    struct Case {
        int Version;
        std::vector<Value> Args;
        // Version 7 reads "0x1F" as 31 but version 5 gives NaN; undefined and null are NaN from
        // version 7 and 0 in version 6; leading whitespace is skipped, but trailing whitespace
        // gives NaN.
        double Want;
    } Cases[] = {
        {7, {}, 0},          {7, {Value(" 12")}, 12}, {7, {Value("0x1F")}, 31}, {7, {Value("abc")}, NaN},
        {7, {Value(" 12 ")}, NaN}, {5, {Value("0x1F")}, NaN},
        {7, {Value(true)}, 1}, {7, {Value()}, NaN},     {6, {Value()}, 0},         {7, {Value("-1e3")}, -1000},
        {7, {Value("")}, NaN}, {7, {Value(Null{})}, NaN}, {6, {Value(Null{})}, 0},
    };
    for (const Case& C : Cases) {
        Realm R(C.Version);
        // Same is needed because several expected results are NaN.
        EXPECT_TRUE(Same(CallGlobal(R, "Number", C.Args), Value(C.Want))) << C.Version << " " << C.Args.size();
        Value W = New(R, "Number", C.Args);
        ASSERT_TRUE(W.IsObject());
        EXPECT_TRUE(Same(Method(R, W, "valueOf"), Value(C.Want)));
        // The wrapper's text is compared with NumberToString of the expected number, so NaN cases
        // expect the text "NaN".
        EXPECT_EQ(Method(R, W, "toString"), Value(NumberToString(C.Want)));
    }
    Realm R(7);
    Value Wrapped = New(R, "Number", {Value(7.0)});
    // Number of a wrapper unwraps it to 7.
    EXPECT_EQ(CallGlobal(R, "Number", {Wrapped}), Value(7.0));
    Value ValueOf = R.Get(*R.NumberPrototype(), "valueOf");
    // valueOf refuses a string this, even a numeric one, and returns undefined.
    EXPECT_EQ(R.Call(ValueOf, Value("5")), Value());
    EXPECT_EQ(R.Call(ValueOf, Value(5.0)), Value(5.0));
}

TEST(Avm1Primitives, NumberToStringRadix)
{
    Realm R(7);
    struct Case {
        double N;
        // Radix is a Value so that undefined and non-integer radices can be tried: "16" converts
        // to 16 and 16.9 is truncated to 16.
        Value Radix;
        const char* Want;
    } Cases[] = {
        {255, Value(16.0), "ff"},
        {255, Value(2.0), "11111111"},
        {-255, Value(16.0), "-ff"},
        {35, Value(36.0), "z"},
        {0, Value(2.0), "0"},
        {-0.0, Value(2.0), "0"},
        // The 32-bit integer: fractions dropped towards zero.
        {0.5, Value(2.0), "0"},
        {255.9, Value(16.0), "ff"},
        {-123.1, Value(2.0), "-1111011"},
        {-2147483647.9, Value(16.0), "-7fffffff"},
        {2147483647, Value(36.0), "zik0zj"},
        {-1, Value(16.0), "-1"},
        // NaN, infinities and numbers past the range are -2^31: digits below '0'.
        {NaN, Value(2.0), "-/0000000000000000000000000000000"},
        {NaN, Value(16.0), "-(0000000"},
        {NaN, Value(36.0), "-\r\x1e\x1c" "0\r\x1c"},
        {-Inf, Value(2.0), "-/0000000000000000000000000000000"},
        {2147483648.0, Value(16.0), "-(0000000"},
        {1e21, Value(16.0), "-(0000000"},
        // Radix 10, none or one outside 2..36 is the number's own text.
        {255, Value(10.0), "255"},
        {0.1, Value(10.0), "0.1"},
        {1e21, Value(10.0), "1e+21"},
        {NaN, Value(37.0), "NaN"},
        {255, Value(), "255"},
        {255, Value(1.0), "255"},
        {255, Value(37.0), "255"},
        {255, Value("16"), "ff"},
        {255, Value(16.9), "ff"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Method(R, Value(C.N), "toString", {C.Radix}), Value(C.Want)) << C.N << " radix " << ToString(R, C.Radix);

    // Every 32-bit integer reads back in every radix.
    uint32_t X = 0x9E3779B9u;
    // Checks 300 pseudo-random 32-bit integers, each in one radix; I % 35 cycles the radix through
    // 2 to 36.
    for (int I = 0; I < 300; ++I) {
        // A linear congruential step with unsigned wraparound, so the sequence is the same on
        // every run.
        X = X * 1664525u + 1013904223u;
        // -2^31 prints with characters below '0' (see the NaN cases above) and would not parse
        // back, so it is replaced by 0.
        const double N = double(int32_t(X) == INT32_MIN ? 0 : int32_t(X));
        const int Radix = 2 + I % 35;
        // Radix 10 gives the number's own text rather than the digit conversion under test.
        if (Radix == 10)
            continue;
        Value Text = Method(R, Value(N), "toString", {Value(double(Radix))});
        ASSERT_TRUE(Text.IsString());
        // stoll parses the sign and the digits in the same radix; every int32 is exact as a
        // double, so the comparison is exact.
        EXPECT_EQ(double(std::stoll(Text.AsString(), nullptr, Radix)), N) << Text.AsString() << " radix " << Radix;
    }
}

TEST(Avm1Primitives, NumberConstants)
{
    Realm R(7);
    Object* N = GlobalValue(R, "Number").AsObject();
    using L = std::numeric_limits<double>;
    struct Case {
        const char* Name;
        double Want;
    } Cases[] = {
        {"MAX_VALUE", L::max()}, {"MIN_VALUE", L::denorm_min()}, {"NaN", NaN},
        {"NEGATIVE_INFINITY", -Inf}, {"POSITIVE_INFINITY", Inf},
    };
    for (const Case& C : Cases) {
        // Each constant starts as the expected double.
        EXPECT_TRUE(Same(R.Get(*N, C.Name), Value(C.Want))) << C.Name;
        R.Put(*N, C.Name, Value(1.0));
        // The Put is ignored and Delete returns false, so each constant keeps its value below.
        EXPECT_FALSE(R.Delete(*N, C.Name)) << C.Name;
        EXPECT_TRUE(Same(R.Get(*N, C.Name), Value(C.Want))) << C.Name << " is read-only";
    }
    // Text keeps 15 significant digits, so MAX_VALUE and the smallest denormal print rounded.
    EXPECT_EQ(ToString(R, R.Get(*N, "MAX_VALUE")), "1.79769313486232e+308");
    EXPECT_EQ(ToString(R, R.Get(*N, "MIN_VALUE")), "4.94065645841247e-324");
    // None of the constants is enumerable.
    EXPECT_EQ(R.ForInNames(*N), std::vector<std::string>{});
}

}  // namespace
