/*
 * Checks the global functions and built-in objects of a realm by calling them as a script would.
 * It covers escape and unescape for each SWF version, parseInt, parseFloat, isNaN, isFinite,
 * ASSetPropFlags, Error, _global with call and apply, Function, watch, unwatch and ASnative. Most
 * tests build a Realm of a given version and go through CallGlobal, Method and Prop, so results
 * are compared as script values. ExpectNumber matches a wanted NaN with any NaN. The watch tests
 * use native callbacks from NewNative to count and record what happens at each nesting level.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "Calls.h"
#include "Operators.h"
#include "Print.h"
#include "Realm.h"

using namespace swf::avm1;

namespace {

using Values = std::vector<Value>;

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// NaN never equals itself, so a wanted NaN is checked with isnan; a result that is not a number
// fails first.
void ExpectNumber(const Value& Got, double Want, const std::string& What)
{
    ASSERT_TRUE(Got.IsNumber()) << What;
    if (std::isnan(Want))
        EXPECT_TRUE(std::isnan(Got.AsNumber())) << What << " gave " << Got.AsNumber();
    else
        EXPECT_EQ(Got.AsNumber(), Want) << What;
}

TEST(Avm1Globals, Escape)
{
    // Version 7 encodes through UTF-8 and escapes everything but ASCII letters and digits, numbers
    // included through their text. Version 5 writes the u-umlaut as the single byte %FC but still
    // uses UTF-8 for the euro sign. undefined becomes the text undefined in version 7 but the
    // empty string in 6.
    struct Case {
        int Version;
        Value In;
        const char* Want;
    } Cases[] = {
        {7, Value("a b+\u00FC"), "a%20b%2B%C3%BC"},
        {7, Value("AZaz09"), "AZaz09"},
        {7, Value("-_.!~*'()@/"), "%2D%5F%2E%21%7E%2A%27%28%29%40%2F"},
        {7, Value(""), ""},
        {7, Value(1.5), "1%2E5"},
        {7, Value("\xFF"), "%FF"},
        {7, Value("\u20AC"), "%E2%82%AC"},
        {6, Value("\u00FC"), "%C3%BC"},
        {5, Value("\u00FC"), "%FC"},
        {5, Value("\u20AC"), "%E2%82%AC"},
        {7, Value(), "undefined"},
        {6, Value(), ""},
    };
    for (const Case& C : Cases) {
        Realm R(C.Version);
        EXPECT_EQ(CallGlobal(R, "escape", {C.In}), Value(C.Want)) << C.Version << " " << C.Want;
    }
    // Strings are capped at 8 characters: ab%20c has 6 and fits, a%20%20%20b would have 11, so
    // escape gives the empty string and records a StringTooLong fault.
    Limits L;
    L.MaxStringLength = 8;
    Realm Small(7, L);
    EXPECT_EQ(CallGlobal(Small, "escape", {Value("ab c")}), Value("ab%20c"));
    EXPECT_EQ(CallGlobal(Small, "escape", {Value("a   b")}), Value(""));
    ASSERT_TRUE(Small.GetHeap().LastFault());
    EXPECT_EQ(Small.GetHeap().LastFault()->Kind, FaultKind::StringTooLong);
}

TEST(Avm1Globals, Unescape)
{
    // Tracing %zz%4g: %z is dropped, z is kept, and %4g is dropped. %%41 drops %% and keeps 41, %u
    // is no escape here, and + becomes a space. Version 5 reads each %XX as one character, so
    // %C3%BC gives two.
    struct Case {
        int Version;
        const char* In;
        std::string Want;
    } Cases[] = {
        {7, "a%20b%2B%C3%BC", "a b+\u00FC"},
        {7, "%41%62%7a", "Abz"},
        // A broken escape is left out with the characters it took.
        {7, "%", ""},
        {7, "%4", ""},
        {7, "100%", "100"},
        {7, "%zz%4g", "z"},
        {7, "%%41", "41"},
        {7, "%u0041", "0041"},
        {7, "a+b", "a b"},
        {7, "%FF", "\xFF"},
        {5, "%FC", "\u00FC"},
        {5, "%C3%BC", "\u00C3\u00BC"},
    };
    for (const Case& C : Cases) {
        Realm R(C.Version);
        EXPECT_EQ(CallGlobal(R, "unescape", {Value(C.In)}), Value(C.Want)) << C.Version << " " << C.In;
    }
    // unescape undoes escape for any bytes.
    Realm R(7);
    // Fixed-seed linear congruential generator; each string takes the top byte of successive
    // states, with lengths cycling from 0 to 16.
    uint32_t X = 12345;
    for (int I = 0; I < 200; ++I) {
        std::string S;
        for (int K = 0; K < I % 17; ++K) {
            X = X * 1664525u + 1013904223u;
            S += char(X >> 24);
        }
        EXPECT_EQ(CallGlobal(R, "unescape", {CallGlobal(R, "escape", {Value(S)})}), Value(S));
    }
}

TEST(Avm1Globals, ParseInt)
{
    // A leading 0 means octal unless a radix is given, so 08 stops at 8 and gives 0 while 010
    // gives 8. Radix 16 accepts a 0x prefix, radix 10 stops at the x, radix 0 counts as 10, and 1
    // or 37 give NaN. Parsing stops at the first digit the radix lacks: 12 in base 2 is 1 and 1e3
    // is 1. Numbers go through their text, so -3.9 gives -3, and 400 nines overflow to Infinity.
    struct Case {
        Values Args;
        double Want;
    } Cases[] = {
        {{Value("0x1F")}, 31},
        {{Value("0X1f")}, 31},
        {{Value("08")}, 0},
        {{Value("010")}, 8},
        {{Value("-010")}, -8},
        {{Value("0")}, 0},
        {{Value("10"), Value(16.0)}, 16},
        {{Value("0x10"), Value(16.0)}, 16},
        {{Value("0x10"), Value(10.0)}, 0},
        {{Value("010"), Value(10.0)}, 10},
        {{Value("12"), Value(0.0)}, 12},
        {{Value("  -12px")}, -12},
        {{Value("\t\n\r 42")}, 42},
        {{Value("+7")}, 7},
        {{Value("z"), Value(36.0)}, 35},
        {{Value("Zz"), Value(36.0)}, 35 * 36 + 35},
        {{Value("11"), Value(2.0)}, 3},
        {{Value("12"), Value(2.0)}, 1},
        {{Value("9"), Value(8.0)}, NaN},
        {{Value("12"), Value(1.0)}, NaN},
        {{Value("12"), Value(37.0)}, NaN},
        {{Value("")}, NaN},
        {{Value("abc")}, NaN},
        {{Value("0x")}, NaN},
        {{Value("-")}, NaN},
        {{Value("1e3")}, 1},
        {{Value("3.9")}, 3},
        {{Value(-3.9)}, -3},
        {{Value("-0x1F")}, -31},
        {{Value("123456789012345678901234567890")}, 1.2345678901234568e29},
        {{Value(std::string(400, '9'))}, Inf},
        {{Value("ff"), Value("16")}, 255},
        {{}, NaN},
    };
    Realm R(7);
    for (const Case& C : Cases)
        ExpectNumber(CallGlobal(R, "parseInt", C.Args), C.Want,
                     "parseInt(" + ToString(R, C.Args.empty() ? Value() : C.Args[0]) + ", " + ToString(R, C.Args.size() > 1 ? C.Args[1] : Value()) + ")");
    // Long decimal digit runs round as the decimal value does.
    const std::string Digits = "98765432109876543210987654321";
    // A 29-digit run is beyond double precision; the result must match strtod's rounding of the
    // same text.
    EXPECT_EQ(CallGlobal(R, "parseInt", {Value(Digits)}), Value(std::strtod(Digits.c_str(), nullptr)));
}

TEST(Avm1Globals, ParseFloat)
{
    // Only Infinity with an optional sign, spelled exactly, parses as infinite. A hex prefix stops
    // at the x, a leading 0 is still decimal, an exponent with no digits is ignored, and one that
    // overflows or underflows gives Infinity or 0.
    struct Case {
        const char* In;
        double Want;
    } Cases[] = {
        {"3.14abc", 3.14}, {"  -0.5e2x", -50}, {".5", 0.5},      {"-.5", -0.5},      {"Infinity", Inf},
        {"-Infinityx", -Inf}, {"+Infinity", Inf}, {"0x10", 0},  {"abc", NaN},       {"", NaN},
        {"1e", 1},         {"+1e+2", 100},    {"1e400", Inf},  {"1e-400", 0},      {"e5", NaN},
        {"- 1", NaN},      {".", NaN},        {"\t\n12", 12},  {"12.", 12},        {"infinity", NaN},
        {"010", 10},
    };
    Realm R(7);
    for (const Case& C : Cases)
        ExpectNumber(CallGlobal(R, "parseFloat", {Value(C.In)}), C.Want, std::string("parseFloat(\"") + C.In + "\")");
    ExpectNumber(CallGlobal(R, "parseFloat", {Value(2.5)}), 2.5, "parseFloat(2.5)");
    ExpectNumber(CallGlobal(R, "parseFloat", {}), NaN, "parseFloat()");
}

TEST(Avm1Globals, IsNaNAndIsFinite)
{
    // Version 6 converts undefined to 0, so it is neither NaN nor infinite there. The text
    // -Infinity does not convert to a number and counts as NaN, and true converts to 1.
    struct Case {
        int Version;
        Value V;
        bool NaNWanted, FiniteWanted;
    } Cases[] = {
        {7, Value("abc"), true, false}, {7, Value("12"), false, true},  {7, Value(), true, false},
        {6, Value(), false, true},      {7, Value(Inf), false, false}, {7, Value("1e308"), false, true},
        {7, Value(NaN), true, false},   {7, Value(true), false, true}, {7, Value("-Infinity"), true, false},
    };
    for (const Case& C : Cases) {
        Realm R(C.Version);
        EXPECT_EQ(CallGlobal(R, "isNaN", {C.V}), Value(C.NaNWanted)) << C.Version << " " << ToString(R, C.V);
        EXPECT_EQ(CallGlobal(R, "isFinite", {C.V}), Value(C.FiniteWanted)) << C.Version << " " << ToString(R, C.V);
    }
    Realm R(7);
    // A Number object converts through its value 1.
    EXPECT_EQ(CallGlobal(R, "isNaN", {New(R, "Number", {Value(1.0)})}), Value(false));
    // The global's own properties are all hidden from for..in.
    EXPECT_EQ(R.ForInNames(*R.Global()), std::vector<std::string>{});
}

}  // namespace

TEST(Avm1Globals, SetPropFlags)
{
    Realm R(8);
    Object* O = R.NewObject();
    for (const char* N : {"a", "b", "c"})
        R.Put(*O, N, Value(1));
    auto Enumerable = [&] { return R.ForInNames(*O); };
    // Arguments are the object, the names, the flags to set and the flags to clear; a
    // comma-separated string names several properties.
    CallGlobal(R, "ASSetPropFlags", {Value(O), Value("a,c"), Value(PropFlag::DontEnum), Value(0)});
    EXPECT_EQ(Enumerable(), std::vector<std::string>{"b"});
    // Null names every property: all become read-only and DontEnum is cleared on a and c again.
    CallGlobal(R, "ASSetPropFlags", {Value(O), Value(Null{}), Value(PropFlag::ReadOnly), Value(PropFlag::DontEnum)});
    // for..in lists the properties in reverse order of creation.
    EXPECT_EQ(Enumerable(), (std::vector<std::string>{"c", "b", "a"}));
    R.Put(*O, "b", Value(2));
    EXPECT_EQ(R.Get(*O, "b"), Value(1)) << "read-only now";
    // Bad arguments do nothing.
    CallGlobal(R, "ASSetPropFlags", {Value(5), Value("a"), Value(7), Value(0)});
    // A call with no arguments must not fail either.
    CallGlobal(R, "ASSetPropFlags");
}

// Set wins over Clear; the version bits hide a property from reads and writes of movies of the
// versions they exclude, not from hasOwnProperty, for..in or delete.
TEST(Avm1Globals, SetPropFlagsByVersion)
{
    // HiddenIn[V - 5] tells whether the property is hidden in a movie of version V; for example
    // 0x400 hides it in 5 and 6, and 0x200 in none of these versions.
    struct Case {
        unsigned Bits;
        bool HiddenIn[6];  // SWF 5, 6, 7, 8, 9, 10
    } Cases[] = {
        {0x80, {true, false, false, false, false, false}},   {0x100, {false, true, false, false, false, false}},
        {0x200, {false, false, false, false, false, false}}, {0x400, {true, true, false, false, false, false}},
        {0x1000, {true, true, true, false, false, false}},   {0x2000, {true, true, true, true, false, false}},
        {0x4000, {true, true, true, true, true, false}},
    };
    for (const Case& C : Cases)
        for (int V = 5; V <= 10; ++V) {
            Realm R(V);
            if (V == 5)  // SWF 5 lacks hasOwnProperty; movies install it from its number
                R.ObjectPrototype()->Define("hasOwnProperty", CallGlobal(R, "ASnative", {Value(101), Value(5)}),
                                            PropFlag::DontEnum);
            Object* O = R.NewObject();
            R.Put(*O, "p", Value(1));
            // Sets only the version bits and clears nothing.
            CallGlobal(R, "ASSetPropFlags", {Value(O), Value("p"), Value(double(C.Bits)), Value(0)});
            const bool Hidden = C.HiddenIn[V - 5];
            // A hidden property reads as undefined, yet for..in and hasOwnProperty still see it.
            EXPECT_EQ(R.Get(*O, "p"), Hidden ? Value() : Value(1)) << C.Bits << " swf" << V;
            EXPECT_EQ(R.ForInNames(*O), std::vector<std::string>{"p"});
            EXPECT_EQ(Method(R, Value(O), "hasOwnProperty", {Value("p")}), Value(true));
        }
    Realm R(8);
    Object* O = R.NewObject();
    R.Put(*O, "p", Value(1));
    // The same flag is both set and cleared: set wins and the property leaves for..in.
    CallGlobal(R, "ASSetPropFlags", {Value(O), Value("p"), Value(PropFlag::DontEnum), Value(PropFlag::DontEnum)});
    EXPECT_TRUE(R.ForInNames(*O).empty()) << "set wins over clear";
    // 0x4000 hides the property from SWF 8 reads, as the table above shows.
    CallGlobal(R, "ASSetPropFlags", {Value(O), Value("p"), Value(0x4000), Value(0)});
    R.Put(*O, "p", Value(2));
    EXPECT_EQ(R.Get(*O, "p"), Value(2)) << "a write to a hidden property makes a visible one";
    CallGlobal(R, "ASSetPropFlags", {Value(O), Value("p"), Value(0x4000), Value(0)});
    // delete still removes a property hidden by version.
    EXPECT_TRUE(R.Delete(*O, "p"));
}

TEST(Avm1Globals, ErrorKeepsItsMessage)
{
    Realm R(7);
    Value Plain = New(R, "Error");
    EXPECT_EQ(Method(R, Plain, "toString"), Value("Error"));
    EXPECT_EQ(Prop(R, Plain, "name"), Value("Error"));
    Value Given = New(R, "Error", {Value(7.5)});
    EXPECT_EQ(Method(R, Given, "toString"), Value(7.5)) << "the message as it is";
    EXPECT_EQ(Prop(R, Given, "name"), Value("Error"));
    EXPECT_EQ(CallGlobal(R, "Error", {Value("x")}), Value()) << "called, not constructed";
    // Only message is an enumerable own property; name is not among them.
    EXPECT_TRUE(R.ForInNames(*Given.AsObject()) == std::vector<std::string>{"message"});
}

// _global has no prototype; call and apply make undefined and null this _global and keep primitives.
TEST(Avm1Globals, GlobalObjectAndCallThis)
{
    Realm R(7);
    EXPECT_EQ(R.Global()->Proto(), nullptr);
    // Converted to text _global reads [type Object], yet in the addition below it contributes
    // undefined.
    EXPECT_EQ(ToString(R, Value(R.Global())), "[type Object]");
    EXPECT_EQ(Add2(R, Value("g: "), Value(R.Global())), Value("g: undefined"));
    // A native that returns its this, to show what call and apply pass.
    Value ThisOf = Value(R.NewNative([](CallArgs& A) { return A.This; }));
    struct Case {
        Value Given, Want;
    } Cases[] = {
        {Value(), Value(R.Global())}, {Value(Null{}), Value(R.Global())}, {Value(5.0), Value(5.0)}, {Value("s"), Value("s")},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(Method(R, ThisOf, "call", {C.Given}), C.Want);
        EXPECT_EQ(Method(R, ThisOf, "apply", {C.Given}), C.Want);
    }
}

// Function is the class of functions: its prototype is theirs, called it gives its argument back.
TEST(Avm1Globals, FunctionClass)
{
    Realm R(7);
    Value Fn = R.Get(*R.Global(), "Function");
    ASSERT_TRUE(Fn.IsObject());
    EXPECT_EQ(Prop(R, Fn, "prototype"), Value(R.FunctionPrototype()));
    EXPECT_EQ(Prop(R, Value(R.FunctionPrototype()), "constructor"), Fn);
    EXPECT_EQ(CallGlobal(R, "Function", {Value("f")}), Value("f"));
    EXPECT_TRUE(New(R, "Function").IsObject());
}

// watch: the callback gets (name, old, new, user data) and its result is stored; the watch
// outlives a delete of the property; unwatch says whether there was one.
TEST(Avm1Globals, WatchAndUnwatch)
{
    Realm R(7);
    Value O = Value(R.NewObject());
    // Stores new value + user data.
    Value Adder = Value(R.NewNative([](CallArgs& A) { return Value(ToNumber(A.R, A[2]) + ToNumber(A.R, A[3])); }));
    // Without a callback, or with one that is not a function, watch refuses and returns false.
    EXPECT_EQ(Method(R, O, "watch", {Value("p")}), Value(false));
    EXPECT_EQ(Method(R, O, "watch", {Value("p"), Value(true)}), Value(false));
    EXPECT_EQ(Method(R, O, "watch", {Value("p"), Adder, Value(10.0)}), Value(true));
    // The callback gets (p, undefined, 1, 10) and its result 1 + 10 = 11 is stored.
    R.Put(*O.AsObject(), "p", Value(1.0));
    EXPECT_EQ(Prop(R, O, "p"), Value(11.0));
    R.Delete(*O.AsObject(), "p");
    R.Put(*O.AsObject(), "p", Value(2.0));
    EXPECT_EQ(Prop(R, O, "p"), Value(12.0)) << "the watch outlives the property";
    EXPECT_EQ(Method(R, O, "unwatch", {Value("p")}), Value(true));
    EXPECT_EQ(Method(R, O, "unwatch", {Value("p")}), Value(false));
    // No watch remains, so 3 is stored as given.
    R.Put(*O.AsObject(), "p", Value(3.0));
    EXPECT_EQ(Prop(R, O, "p"), Value(3.0));
}

// ASnative(category, index) gives the built-in of that number (the original, even after a script
// replaced the named one); both read as 32-bit integers; exactly two arguments.
TEST(Avm1Globals, AsNative)
{
    Realm R(7);
    // Taken before the global escape is overwritten, to show that ASnative still returns the
    // original.
    const Value Escape = GlobalValue(R, "escape");
    const Value HasOwn = R.Get(*R.ObjectPrototype(), "hasOwnProperty");
    R.Put(*R.Global(), "escape", Value(1));
    Object* ValueOf4 = R.NewObject();
    R.Put(*ValueOf4, "valueOf", Value(R.NewNative([](CallArgs&) { return Value(4); })));
    // Function says whether ASnative returns a function; only exactly two arguments that name a
    // built-in give one. Both are read as 32-bit integers: 4.5 is 4, 2^32 + 4 wraps to 4, and an
    // object converts through valueOf to 4, while 65540 stays 65540. Text that is not a number
    // fails as the category but still names a function as the index.
    struct Case {
        Values Args;
        bool Function;
    } Cases[] = {
        {{Value(100)}, false},
        {{Value(100), Value(0), Value(0)}, false},
        {{Value("onehundred"), Value(0)}, false},
        {{Value(100), Value(0x10000 + 4)}, false},
        {{Value(100), Value(0)}, true},
        {{Value("100"), Value("0")}, true},
        {{Value(100), Value("string")}, true},
        {{Value(100), Value(4.5)}, true},
        {{Value(100), Value(4294967296.0 + 4)}, true},
        {{Value(100), Value(ValueOf4)}, true},
        {{Value(101), Value(5)}, true},
    };
    for (const Case& C : Cases) {
        const Value F = CallGlobal(R, "ASnative", C.Args);
        EXPECT_EQ(dynamic_cast<FunctionObject*>(F.ObjectOrNull()) != nullptr, C.Function) << ToString(R, C.Args[0]) << ", " << ToString(R, C.Args.size() > 1 ? C.Args[1] : Value());
    }
    EXPECT_EQ(CallGlobal(R, "ASnative", {Value(100), Value(0)}), Escape);
    // Index 1 of category 100 unescapes %26 into &.
    EXPECT_EQ(R.Call(CallGlobal(R, "ASnative", {Value(100), Value(1)}), Value(), Values{Value("%26")}), Value("&"));
    EXPECT_EQ(CallGlobal(R, "ASnative", {Value(101), Value(5)}), HasOwn);
    Object* O = R.NewObject();
    R.Put(*O, "p", Value(1));
    EXPECT_EQ(R.Call(HasOwn, Value(O), Values{Value("p")}), Value(true));
}

// A watch that assigns its own property runs nested MaxWatchDepth deep; the innermost assignment
// is stored as it is, and at that depth an accessor property reads and writes its value slot
// instead of calling its getter and setter.
TEST(Avm1Globals, WatchNestsToItsLimit)
{
    // Runs once with a plain value on p and once with a getter and setter pair.
    for (bool Accessor : {false, true}) {
        Realm R(7);
        // Static so the capture-less callbacks can reach them; reset on each pass.
        static int Calls, AccessorCalls;
        static std::vector<Value> SeenAtLimit;
        Calls = AccessorCalls = 0;
        SeenAtLimit.clear();
        Object* O = R.NewObject();
        if (Accessor) {
            auto* Getter = R.NewNative([](CallArgs&) { ++AccessorCalls; return Value("e"); });
            auto* Setter = R.NewNative([](CallArgs&) { ++AccessorCalls; return Value(); });
            O->DefineAccessor("p", Getter, Setter);
        } else {
            R.Put(*O, "p", Value("a"));
        }
        // Each call but the last assigns p again, which runs the watch one level deeper; each
        // returns d, which the level above stores.
        Value Watcher = Value(R.NewNative([](CallArgs& A) {
            Object& Self = *A.This.AsObject();
            // At the limit a read gets the value slot: a, or undefined for the accessor, whose
            // slot was never set. The write of c is stored as it is without another watch, and no
            // getter or setter runs.
            if (++Calls == Object::MaxWatchDepth) {
                const int Before = AccessorCalls;
                SeenAtLimit.push_back(A.R.Get(Self, "p"));
                A.R.Put(Self, "p", Value("c"));
                SeenAtLimit.push_back(A.R.Get(Self, "p"));
                SeenAtLimit.push_back(Value(AccessorCalls - Before));
            } else {
                A.R.Put(Self, "p", Value("c"));
            }
            return Value("d");
        }));
        R.CallMethod(*O, "watch", std::vector<Value>{Value("p"), Watcher});
        R.Put(*O, "p", Value("b"));
        EXPECT_EQ(Calls, Object::MaxWatchDepth) << Accessor;
        const Value Unset = Accessor ? Value() : Value("a");
        EXPECT_EQ(SeenAtLimit, (std::vector<Value>{Unset, Value("c"), Value(0)})) << Accessor;
        // Back at depth 0 the plain property holds the outermost result d, while the accessor's
        // getter runs again and gives e.
        EXPECT_EQ(R.Get(*O, "p"), Value(Accessor ? "e" : "d")) << Accessor;
        R.Put(*O, "p", Value("b"));
        EXPECT_EQ(Calls, 2 * Object::MaxWatchDepth) << "the depth is back to 0";
    }
}
