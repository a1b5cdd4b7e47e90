/*
 * Tests value conversions and operators, with and without a realm. It covers number text,
 * string-to-number parsing by version and primitive conversions in versions 6 and 7. It also
 * checks 32-bit integer wrapping, loose and strict equality, Less2, version 4 numeric operators,
 * Add2, and object conversion through valueOf and toString. The overloads that take only a version
 * need no realm; those taking a Realm can call methods defined on objects. Expected numbers go
 * through ExpectSame, so NaN and -0 are checked exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Operators.h"
#include "Print.h"
#include "Realm.h"
#include "Value.h"

using namespace swf::avm1;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// Expected number, NaN matching NaN and -0 distinct from 0.
void ExpectSame(double Want, double Got, const std::string& Where)
{
    if (std::isnan(Want))
        EXPECT_TRUE(std::isnan(Got)) << Where << ": " << Got;
    else
        EXPECT_TRUE(Want == Got && std::signbit(Want) == std::signbit(Got)) << Where << ": want " << Want << " got " << Got;
}

TEST(Avm1Values, NumberToString)
{
    struct Case {
        double N;
        // Text keeps 15 significant digits: 1/3 prints as 0.333333333333333, 0.1+0.2 as 0.3, and
        // 9999999999999999 rounds up to 1e+16. Exponent form starts at 1e15 (1e14 prints in full)
        // and below 1e-5, and -0 prints as 0.
        const char* Text;
    } Cases[] = {
        {0, "0"}, {-0.0, "0"}, {1, "1"}, {-1.5, "-1.5"}, {0.1, "0.1"}, {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"}, {123456789012345678.0, "1.23456789012346e+17"}, {1e21, "1e+21"},
        {1e-7, "1e-7"}, {1.5e-7, "1.5e-7"}, {0.0001, "0.0001"}, {0.00012345, "0.00012345"}, {1e15, "1e+15"},
        {1e14, "100000000000000"}, {999999999999999.0, "999999999999999"}, {9999999999999999.0, "1e+16"},
        {1e-5, "0.00001"}, {-2.5e-5, "-0.000025"}, {5.4e-6, "5.4e-6"}, {123.456, "123.456"}, {100, "100"}, {4294967295.0, "4294967295"},
        {0.1 + 0.2, "0.3"}, {1.7976931348623157e308, "1.79769313486232e+308"}, {5e-324, "4.94065645841247e-324"},
        {NaN, "NaN"}, {Inf, "Infinity"}, {-Inf, "-Infinity"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(NumberToString(C.N), C.Text) << C.N;
}

TEST(Avm1Values, StringToNumberByVersion)
{
    struct Case {
        const char* Text;
        // Version 4 reads the longest numeric prefix and gives 0 when there is none. From version
        // 5 the whole text must be a number, with only leading whitespace allowed, and empty text
        // is NaN. Version 7 adds 0x hex, which allows a sign after the prefix and wraps to 32
        // bits, and leading-zero octal.
        double Swf4, Swf5, Swf7;
    } Cases[] = {
        {"", 0, NaN, NaN},
        {"  ", 0, NaN, NaN},
        {"12", 12, 12, 12},
        {" 12", 12, 12, 12},
        {" 12 ", 12, NaN, NaN},
        {"\t\r-3.5e2", -350, -350, -350},
        {"\r12\r", 12, NaN, NaN},
        {"+.5", 0.5, 0.5, 0.5},
        {"5.", 5, 5, 5},
        {"1e400", Inf, Inf, Inf},
        {"1e-400", 0, 0, 0},
        {"12abc", 12, NaN, NaN},
        {"2e", 2, 2, 2},
        {"-56e+", -56, -56, -56},
        {"-56eu", -56, NaN, NaN},
        {"e", 0, NaN, NaN},
        {"abc", 0, NaN, NaN},
        {"0x1A", 0, NaN, 26},
        {"0X1a", 0, NaN, 26},
        {"0x-1A", 0, NaN, -26},
        {"-0x1A", -0.0, NaN, NaN},
        {"0x", 0, NaN, NaN},
        {"0x1A.5", 0, NaN, NaN},
        {"0xFFFFFFFF", 0, NaN, -1},
        {"0x1999999981ffffff", 0, NaN, -2113929217},
        {"044", 44, 44, 36},
        {"-044", -44, -44, -36},
        {"+044", 44, 44, 36},
        {" 044", 44, 44, 44},
        {"037777777777", 37777777777, 37777777777, -1},
        {"089", 89, 89, 89},
        {"0", 0, 0, 0},
        {"Infinity", 0, NaN, NaN},
        {"-Infinity", 0, NaN, NaN},
        {"1 2", 1, NaN, NaN},
        {"\xC2\xA0" "7", 7, 7, 7},
    };
    // Rows to note: a dangling exponent as in "2e" or "-56e+" is dropped in every version; a space
    // before a leading zero keeps " 044" decimal in version 7; "089" has a non-octal digit and
    // reads as decimal; "Infinity" is never accepted; a leading no-break space counts as
    // whitespace.
    for (const Case& C : Cases) {
        ExpectSame(C.Swf4, ToNumber(Value(C.Text), 4), std::string("swf4 '") + C.Text + "'");
        ExpectSame(C.Swf5, ToNumber(Value(C.Text), 5), std::string("swf5 '") + C.Text + "'");
        ExpectSame(C.Swf7, ToNumber(Value(C.Text), 7), std::string("swf7 '") + C.Text + "'");
    }
}

TEST(Avm1Values, PrimitivesByVersion)
{
    struct Case {
        Value V;
        // Version 6 turns undefined and null into 0 and undefined into ""; version 7 makes both
        // NaN and undefined "undefined". In version 6 a string is true only if its number is, so
        // "abc" and "0" are false, while in version 7 any non-empty string is true.
        double Number6, Number7;
        const char *String6, *String7;
        bool Bool6, Bool7;
    } Cases[] = {
        {Value(), 0, NaN, "", "undefined", false, false},
        {Value(Null{}), 0, NaN, "null", "null", false, false},
        {Value(true), 1, 1, "true", "true", true, true},
        {Value(false), 0, 0, "false", "false", false, false},
        {Value(2.5), 2.5, 2.5, "2.5", "2.5", true, true},
        {Value(0.0), 0, 0, "0", "0", false, false},
        {Value(NaN), NaN, NaN, "NaN", "NaN", false, false},
        {Value(""), NaN, NaN, "", "", false, false},
        {Value("abc"), NaN, NaN, "abc", "abc", false, true},
        {Value("1"), 1, 1, "1", "1", true, true},
        {Value("0"), 0, 0, "0", "0", false, true},
        {Value("0x10"), 16, 16, "0x10", "0x10", true, true},
        {Value("false"), NaN, NaN, "false", "false", false, true},
    };
    for (const Case& C : Cases) {
        // The version 7 text of the value names the case in failure messages.
        std::string Name = ToString(C.V, 7);
        ExpectSame(C.Number6, ToNumber(C.V, 6), "number6 " + Name);
        ExpectSame(C.Number7, ToNumber(C.V, 7), "number7 " + Name);
        EXPECT_EQ(ToString(C.V, 6), C.String6) << Name;
        EXPECT_EQ(ToString(C.V, 7), C.String7) << Name;
        EXPECT_EQ(ToBoolean(C.V, 6), C.Bool6) << Name;
        EXPECT_EQ(ToBoolean(C.V, 7), C.Bool7) << Name;
    }
}

TEST(Avm1Values, IntegerConversions)
{
    struct Case {
        double N;
        int32_t I;
        // Both wrap modulo 2^32 after truncating towards zero: 2^31 becomes -2^31 signed,
        // 4294967297 becomes 1, 1e20 becomes 1661992960, and NaN and the infinities give 0.
        uint32_t U;
    } Cases[] = {
        {0, 0, 0}, {-0.0, 0, 0}, {1.9, 1, 1}, {-1.9, -1, 4294967295u}, {2147483648.0, -2147483647 - 1, 2147483648u},
        {4294967296.0, 0, 0}, {4294967297.0, 1, 1}, {-4294967297.0, -1, 4294967295u}, {1e20, 1661992960, 1661992960u},
        {NaN, 0, 0}, {Inf, 0, 0}, {-Inf, 0, 0},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(ToInt32(C.N), C.I) << C.N;
        EXPECT_EQ(ToUint32(C.N), C.U) << C.N;
    }
}

// Equality and comparison on primitives and objects, per version.
TEST(Avm1Values, EqualityAndRelations)
{
    for (int Version : {5, 6, 7, 8}) {
        Realm R(Version);
        Object* O = R.NewObject();
        Object* P = R.NewObject();
        // An object whose valueOf is 3.
        Object* Three = R.NewObject();
        // Its valueOf gives 3, so the comparisons below see the number 3.
        R.DefineMethod(*Three, "valueOf", [](CallArgs&) { return Value(3.0); });
        // From version 7, comparing undefined or null with anything gives undefined; earlier
        // versions read them as 0, so those rows give false.
        const bool V7 = Version >= 7;

        struct Case {
            Value A, B;
            bool Eq2, Strict;
            // Two strings compare by character order, so "10" < "9" and "Z" < "a", while a string
            // against a number compares numerically; a NaN side makes the result undefined, as in
            // the "" vs 0 row.
            Value Lt;  // Less2(A, B)
        } Cases[] = {
            {Value(), Value(), true, true, V7 ? Value() : Value(false)},
            {Value(), Value(Null{}), true, false, V7 ? Value() : Value(false)},
            {Value(), Value(0.0), false, false, V7 ? Value() : Value(false)},
            {Value(Null{}), Value(0.0), false, false, V7 ? Value() : Value(false)},
            {Value(1.0), Value("1"), true, false, Value(false)},
            {Value(""), Value(0.0), false, false, Value()},
            {Value("abc"), Value("abd"), false, false, Value(true)},
            {Value("b"), Value("abc"), false, false, Value(false)},
            {Value("Z"), Value("a"), false, false, Value(true)},
            {Value("\xC3\xA9"), Value("z"), false, false, Value(false)},
            {Value("10"), Value("9"), false, false, Value(true)},
            {Value("10"), Value(9.0), false, false, Value(false)},
            {Value(true), Value(1.0), true, false, Value(false)},
            {Value(true), Value("1"), true, false, Value(false)},
            {Value(false), Value(""), false, false, Value()},
            {Value(NaN), Value(NaN), true, false, Value()},
            {Value(0.0), Value(-0.0), true, true, Value(false)},
            // valueOf decides: a plain object's gives the object, which is no number and equals
            // no primitive.
            {Value(O), Value(O), true, true, Value()},
            {Value(O), Value(P), false, false, Value()},
            {Value(O), Value("[object Object]"), false, false, Value()},
            {Value(Three), Value(3.0), true, false, Value(false)},
            {Value(Three), Value(4.0), false, false, Value(true)},
            {Value(Three), Value("3"), true, false, Value(false)},
            {Value(O), Value(Null{}), false, false, Value()},
        };
        for (const Case& C : Cases) {
            std::string Name = std::to_string(Version);
            Name.append(": ").append(ToString(R, C.A)).append(" vs ").append(ToString(R, C.B));
            EXPECT_EQ(Equals2(R, C.A, C.B), C.Eq2) << Name;
            // Loose equality is checked in both orders, since each row must hold either way.
            EXPECT_EQ(Equals2(R, C.B, C.A), C.Eq2) << Name << " (swapped)";
            // Strict equality takes no realm and does no conversion; unlike Equals2 it finds NaN
            // unequal to NaN, while 0 and -0 are equal under both.
            EXPECT_EQ(StrictEquals(C.A, C.B), C.Strict) << Name;
            EXPECT_EQ(Less2(R, C.A, C.B), C.Lt) << Name;
        }
    }
}

TEST(Avm1Values, Swf4NumericOperators)
{
    Realm R(4);
    struct Case {
        Value A, B;
        bool Eq, Lt;
        // Version 4 treats both sides as numbers: text with no number is 0 ("abc" equals 0), a
        // numeric prefix is read ("3x" + "4y" is 7) and undefined is 0.
        double Sum;
    } Cases[] = {
        {Value("abc"), Value(0.0), true, false, 0},
        {Value("12"), Value(12.0), true, false, 24},
        {Value("3x"), Value("4y"), false, true, 7},
        {Value(), Value(0.0), true, false, 0},
        {Value(true), Value("1"), true, false, 2},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(Equals(R, C.A, C.B), C.Eq);
        EXPECT_EQ(Less(R, C.A, C.B), C.Lt);
        EXPECT_EQ(Add(R, C.A, C.B), C.Sum);
    }
}

TEST(Avm1Values, Add2)
{
    for (int Version : {6, 7}) {
        Realm R(Version);
        Object* O = R.NewObject();
        Object* Three = R.NewObject();
        R.DefineMethod(*Three, "valueOf", [](CallArgs&) { return Value(3.0); });
        // In version 7 undefined becomes "undefined" when concatenated and NaN in arithmetic; in
        // version 6 it becomes "" and 0.
        const bool V7 = Version >= 7;
        struct Case {
            // A string on either side makes Add2 concatenate; otherwise both sides convert to
            // numbers, so true + true is 2.
            Value A, B, Sum;
        } Cases[] = {
            {Value(1.0), Value(2.0), Value(3.0)},
            {Value("1"), Value(2.0), Value("12")},
            {Value(1.5), Value("x"), Value("1.5x")},
            {Value("a"), Value(), Value(V7 ? "aundefined" : "a")},
            {Value(), Value(1.0), Value(V7 ? NaN : 1.0)},
            {Value(true), Value(true), Value(2.0)},
            {Value(Null{}), Value("!"), Value("null!")},
            {Value(O), Value(1.0), Value(NaN)},  // valueOf gives the object: no number
            {Value(O), Value("!"), Value("[object Object]!")},
            {Value(Three), Value(1.0), Value(4.0)},
            {Value(Three), Value("x"), Value("3x")},
        };
        for (const Case& C : Cases) {
            Value Got = Add2(R, C.A, C.B);
            // A NaN sum can only be matched with isnan.
            if (C.Sum.IsNumber() && std::isnan(C.Sum.AsNumber()))
                EXPECT_TRUE(Got.IsNumber() && std::isnan(Got.AsNumber()));
            else
                EXPECT_EQ(Got, C.Sum) << ToString(R, C.Sum);
        }
    }
}

TEST(Avm1Values, ObjectConversionsAndTypeOf)
{
    Realm R(7);
    Object* O = R.NewObject();
    FunctionObject* F = R.NewNative([](CallArgs&) { return Value(); });
    Object* Named = R.NewObject();
    R.DefineMethod(*Named, "toString", [](CallArgs&) { return Value("named"); });
    // valueOf giving an object makes no number; toString is not asked.
    Object* Odd = R.NewObject();
    // valueOf returns the object itself, so no number comes out of it.
    R.DefineMethod(*Odd, "valueOf", [](CallArgs& A) { return A.This; });
    R.DefineMethod(*Odd, "toString", [](CallArgs&) { return Value("7"); });

    EXPECT_EQ(ToString(R, Value(O)), "[object Object]");
    // A function converts to "[type Function]", not to the text a plain object gives.
    EXPECT_EQ(ToString(R, Value(F)), "[type Function]");
    EXPECT_EQ(ToString(R, Value(Named)), "named");
    EXPECT_TRUE(std::isnan(ToNumber(R, Value(Odd))));
    // ToString still asks toString even though valueOf gave an object.
    EXPECT_EQ(ToString(R, Value(Odd)), "7");
    EXPECT_TRUE(std::isnan(ToNumber(R, Value(O))));
    EXPECT_TRUE(ToBoolean(R, Value(O)));
    // With a version 7 realm, ToInt32 reads hex text.
    EXPECT_EQ(ToInt32(R, Value("0x7FFFFFFF")), 0x7FFFFFFF);

    struct Case {
        Value V;
        const char* Type;
    } Cases[] = {
        {Value(), "undefined"}, {Value(Null{}), "null"}, {Value(false), "boolean"}, {Value(1.0), "number"},
        {Value("s"), "string"}, {Value(O), "object"}, {Value(F), "function"}, {Value(R.NewArray()), "object"},
    };
    // typeof gives "null" for null, "function" for natives, and "object" for arrays and plain
    // objects.
    for (const Case& C : Cases)
        EXPECT_EQ(TypeOf(C.V), C.Type);
}

}  // namespace
