/*
 * Tests the String constructor and the String.prototype methods. Indexes and lengths count
 * characters of the UTF-8 text, not bytes. The cases cover conversion by version, the bounds rules
 * of charAt, indexOf and the slice family, case mapping beyond ASCII, split with separators and
 * limits, and fromCharCode with surrogate pairs. They also cover bytes that are not valid UTF-8
 * and the heap limits on strings and arrays, together with the faults those limits record. Most
 * calls pass a primitive this, so every method is reached through its wrapper.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Calls.h"
#include "Operators.h"
#include "Print.h"
#include "Realm.h"

using namespace swf::avm1;

namespace {

using Texts = std::vector<std::string>;

const double NaN = std::numeric_limits<double>::quiet_NaN();
// Passing Missing gives an argument that is present but undefined, which can differ from passing
// none, as the split cases show.
const Value Missing;  // an undefined argument

TEST(Avm1String, ConvertsAndWraps)
{
    struct Case {
        int Version;
        std::vector<Value> Args;
        // Version 7 turns an undefined argument into "undefined" and version 6 into ""; String()
        // with no arguments is "".
        const char* Want;
    } Cases[] = {
        {7, {}, ""}, {7, {Value(5.0)}, "5"}, {7, {Missing}, "undefined"}, {6, {Missing}, ""},
        {7, {Value(Null{})}, "null"}, {7, {Value(false)}, "false"}, {7, {Value("x")}, "x"},
    };
    for (const Case& C : Cases) {
        Realm R(C.Version);
        EXPECT_EQ(CallGlobal(R, "String", C.Args), Value(C.Want)) << C.Version << " " << C.Want;
        Value W = New(R, "String", C.Args);
        ASSERT_TRUE(W.IsObject());
        EXPECT_EQ(Method(R, W, "toString"), Value(C.Want));
        EXPECT_EQ(Method(R, W, "valueOf"), Value(C.Want));
    }
    Realm R(7);
    // An array converts through its own text, with elements joined by commas.
    EXPECT_EQ(CallGlobal(R, "String", {ArrayOf(R, {Value(1.0), Value(2.0)})}), Value("1,2"));
    // length counts characters and cannot be assigned or deleted.
    Value W = New(R, "String", {Value("a\u00FC\u20AC\U0001F600")});
    EXPECT_EQ(Prop(R, W, "length"), Value(4.0));
    // The assignment is ignored and the delete refused, so length stays 4 and is not enumerable.
    R.Put(*W.AsObject(), "length", Value(10.0));
    EXPECT_FALSE(R.Delete(*W.AsObject(), "length"));
    EXPECT_EQ(Prop(R, W, "length"), Value(4.0));
    EXPECT_EQ(R.ForInNames(*W.AsObject()), Texts{});
    // toString and valueOf need a string; the other methods convert this.
    Value ToStr = R.Get(*R.StringPrototype(), "toString");
    // toString with a number as this returns undefined instead of converting it.
    EXPECT_EQ(R.Call(ToStr, Value(5.0)), Value());
    // charAt converts its this: 123 becomes "123", whose character at index 1 is "2".
    EXPECT_EQ(R.Call(R.Get(*R.StringPrototype(), "charAt"), Value(123.0), std::vector<Value>{Value(1.0)}), Value("2"));
}

// One call of a String.prototype method on a primitive this, with the expected result.
struct MethodCase {
    const char* This;
    const char* Name;
    std::vector<Value> Args;
    Value Want;
};

TEST(Avm1String, Methods)
{
    const char* Mixed = "a\u00FC\u20AC\U0001F600";  // 1, 2, 3 and 4 bytes
    // Index rules: charAt out of range gives "", fractional indexes truncate (1.9 reads as 1), a
    // missing index is 0, indexOf clamps its start to 0 and to the length (so "" found from 10 is
    // 5), slice and substr count negatives from the end, and substring clamps negatives and NaN to
    // 0 and swaps a start larger than the end, so (2, NaN) is "ab".
    const MethodCase Cases[] = {
        {"abc", "charAt", {Value(0.0)}, Value("a")},
        {"abc", "charAt", {Value(2.0)}, Value("c")},
        {"abc", "charAt", {Value(3.0)}, Value("")},
        {"abc", "charAt", {Value(-1.0)}, Value("")},
        {"abc", "charAt", {}, Value("a")},
        {"abc", "charAt", {Value(1.9)}, Value("b")},
        {Mixed, "charAt", {Value(3.0)}, Value("\U0001F600")},
        {Mixed, "charAt", {Value(1.0)}, Value("\u00FC")},
        {"abc", "charCodeAt", {Value(1.0)}, Value(98.0)},
        {Mixed, "charCodeAt", {Value(1.0)}, Value(252.0)},
        {Mixed, "charCodeAt", {Value(3.0)}, Value(double(0x1F600))},
        {"abc", "concat", {Value("d"), Value(1.0), Value(true)}, Value("abcd1true")},
        {"abc", "concat", {}, Value("abc")},
        {"hello", "indexOf", {Value("l")}, Value(2.0)},
        {"hello", "indexOf", {Value("l"), Value(3.0)}, Value(3.0)},
        {"hello", "indexOf", {Value("z")}, Value(-1.0)},
        {"hello", "indexOf", {Value("")}, Value(0.0)},
        {"hello", "indexOf", {Value(""), Value(10.0)}, Value(5.0)},
        {"hello", "indexOf", {Value("h"), Value(-5.0)}, Value(0.0)},
        {"\u00FCa\u00FC", "indexOf", {Value("\u00FC"), Value(1.0)}, Value(2.0)},
        {"a1b1", "indexOf", {Value(1.0)}, Value(1.0)},
        {"hello", "lastIndexOf", {Value("l")}, Value(3.0)},
        {"hello", "lastIndexOf", {Value("l"), Value(2.0)}, Value(2.0)},
        {"hello", "lastIndexOf", {Value("l"), Value(1.0)}, Value(-1.0)},
        {"hello", "lastIndexOf", {Value("h"), Value(-1.0)}, Value(0.0)},
        {"hello", "lastIndexOf", {Value("o"), Value(NaN)}, Value(4.0)},
        {"hello", "lastIndexOf", {Value("")}, Value(5.0)},
        {"\u00FCa\u00FC", "lastIndexOf", {Value("\u00FC")}, Value(2.0)},
        {"abcdef", "slice", {Value(1.0), Value(3.0)}, Value("bc")},
        {"abcdef", "slice", {Value(-2.0)}, Value("ef")},
        {"abcdef", "slice", {Value(2.0), Value(-1.0)}, Value("cde")},
        {"abcdef", "slice", {Value(4.0), Value(2.0)}, Value("")},
        {"abcdef", "slice", {}, Value("abcdef")},
        {Mixed, "slice", {Value(1.0), Value(3.0)}, Value("\u00FC\u20AC")},
        {"abcdef", "substring", {Value(3.0), Value(1.0)}, Value("bc")},
        {"abcdef", "substring", {Value(-3.0), Value(2.0)}, Value("ab")},
        {"abcdef", "substring", {Value(2.0)}, Value("cdef")},
        {"abcdef", "substring", {Value(2.0), Value(NaN)}, Value("ab")},
        {"abcdef", "substring", {Value(1.0), Value(100.0)}, Value("bcdef")},
        {"abcdef", "substr", {Value(1.0), Value(3.0)}, Value("bcd")},
        {"abcdef", "substr", {Value(-3.0), Value(2.0)}, Value("de")},
        {"abcdef", "substr", {Value(2.0)}, Value("cdef")},
        {"abcdef", "substr", {Value(1.0), Value(-1.0)}, Value("")},
        {"abcdef", "substr", {Value(10.0)}, Value("")},
        {Mixed, "substr", {Value(-1.0)}, Value("\U0001F600")},
        {"a\u00DF\u00FC\u0131\u00FF", "toUpperCase", {}, Value("A\u00DF\u00DCI\u0178")},
        {"\u00C0\u00C9\u00CE\u0178\u0130Z", "toLowerCase", {}, Value("\u00E0\u00E9\u00EE\u00FFi" "z")},
        {"\u03A3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C2", "toUpperCase", {}, Value("\u03A3\u038A\u03A3\u03A5\u03A6\u039F\u03A3")},
        {"\u041F\u0440\u0438\u0432\u0435\u0442", "toUpperCase", {}, Value("\u041F\u0420\u0418\u0412\u0415\u0422")},
        {"\u0100\u0101\u0139\u013A", "toLowerCase", {}, Value("\u0101\u0101\u013A\u013A")},
        {"\u0100\u0101\u0139\u013A", "toUpperCase", {}, Value("\u0100\u0100\u0139\u0139")},
        {"\u01C4\u01C5\u01C6\u01F1\u01CD", "toLowerCase", {}, Value("\u01C6\u01C6\u01C6\u01F3\u01CE")},
        {"\u01C4\u01C5\u01C6\u01F2\u01CE", "toUpperCase", {}, Value("\u01C4\u01C4\u01C4\u01F1\u01CD")},
        {"Mixed 123!", "toUpperCase", {}, Value("MIXED 123!")},
    };
    // Case mapping goes one character at a time with no expansion: ß stays ß in upper case,
    // dotless ı uppercases to I, İ lowercases to plain i, and titlecase forms such as U+01C5 map
    // both up and down.
    Realm R(7);
    for (const MethodCase& C : Cases) {
        Value Got = Method(R, Value(C.This), C.Name, C.Args);
        // NaN results can only be checked with isnan, since NaN never equals itself.
        if (C.Want.IsNumber() && std::isnan(C.Want.AsNumber()))
            EXPECT_TRUE(Got.IsNumber() && std::isnan(Got.AsNumber())) << C.This << "." << C.Name;
        else
            EXPECT_EQ(Got, C.Want) << '"' << C.This << "\"." << C.Name << " with " << C.Args.size() << " arguments";
    }
    // charCodeAt past the last character, or on an empty string, gives NaN.
    EXPECT_TRUE(std::isnan(Method(R, Value(Mixed), "charCodeAt", {Value(4.0)}).AsNumber()));
    EXPECT_TRUE(std::isnan(Method(R, Value(""), "charCodeAt", {Value(0.0)}).AsNumber()));
    // The methods take a primitive this as well as a wrapper.
    Value IndexOf = R.Get(*R.StringPrototype(), "indexOf");
    // Called directly, indexOf accepts a primitive string as this.
    EXPECT_EQ(R.Call(IndexOf, Value("abc"), std::vector<Value>{Value("c")}), Value(2.0));
}

TEST(Avm1String, Split)
{
    struct Case {
        const char* This;
        std::vector<Value> Args;
        // No separator, or an undefined one, gives the whole text as one piece; "" splits into
        // characters; the limit cuts the piece count (0 gives none); "" split by "" gives no
        // pieces, but by "," one empty piece; a trailing separator leaves an empty last piece.
        Texts Want;
    } Cases[] = {
        {"a,b,c", {Value(",")}, {"a", "b", "c"}},
        {"abc", {Value("")}, {"a", "b", "c"}},
        {"abc", {}, {"abc"}},
        {"a,b", {Missing, Value(5.0)}, {"a,b"}},
        {"a,b,c", {Value(","), Value(2.0)}, {"a", "b"}},
        {"abc", {Value(""), Value(2.0)}, {"a", "b"}},
        {"a,b", {Value(","), Value(0.0)}, {}},
        {"", {Value(",")}, {""}},
        {"", {Value("")}, {}},
        {"a,,b", {Value(",")}, {"a", "", "b"}},
        {"a--b--", {Value("--")}, {"a", "b", ""}},
        {"a\u00FCb", {Value("")}, {"a", "\u00FC", "b"}},
        {"x1y1z", {Value(1.0)}, {"x", "y", "z"}},
        {"abc", {Value("abcd")}, {"abc"}},
    };
    Realm R(7);
    for (const Case& C : Cases) {
        Value A = Method(R, Value(C.This), "split", C.Args);
        // dynamic_cast on ObjectOrNull yields null for a non-object, so anything but an array
        // fails here.
        ASSERT_TRUE(dynamic_cast<ArrayObject*>(A.ObjectOrNull())) << C.This;
        EXPECT_EQ(Strings(R, A), C.Want) << '"' << C.This << "\" with " << C.Args.size() << " arguments";
    }
}

TEST(Avm1String, FromCharCode)
{
    struct Case {
        std::vector<Value> Codes;
        // A code of 0x10000 or above becomes one character, and a high and low surrogate pair
        // joins into one; an unpaired surrogate becomes U+FFFD, 0x110041 comes out as "A", and the
        // string "66" converts to 66, which is "B".
        std::string Want;
    } Cases[] = {
        {{Value(72.0), Value(105.0)}, "Hi"},
        {{Value(252.0)}, "\u00FC"},
        {{Value(double(0x1F600))}, "\U0001F600"},
        {{Value(double(0xD83D)), Value(double(0xDE00))}, "\U0001F600"},
        {{Value(double(0xD800)), Value(65.0)}, "\uFFFDA"},
        {{Value(double(0xDE00))}, "\uFFFD"},
        {{Value(double(0x110041))}, "A"},
        {{Value("66")}, "B"},
        {{}, ""},
    };
    Realm R(7);
    Object* S = GlobalValue(R, "String").AsObject();
    for (const Case& C : Cases) {
        EXPECT_EQ(R.CallMethod(*S, "fromCharCode", C.Codes), Value(C.Want)) << C.Want;
        // fromCharCode of the codes charCodeAt reads makes the same string.
        std::vector<Value> Read;
        // Reads every character code up to the string's length; for the pair case that is the
        // single code 0x1F600, so the rebuilt string must match.
        for (double I = 0; I < ToNumber(R, Prop(R, Value(C.Want), "length")); ++I)
            Read.push_back(Method(R, Value(C.Want), "charCodeAt", {Value(I)}));
        EXPECT_EQ(R.CallMethod(*S, "fromCharCode", Read), Value(C.Want)) << C.Want;
    }
}

TEST(Avm1String, InvalidUtf8BytesAreCharacters)
{
    Realm R(7);
    const std::string Bad = "a\xFF" "b\xC3";  // a stray byte and a truncated sequence
    const Value S(Bad);
    // Each invalid byte counts as one character: a, 0xFF, b and 0xC3 give length 4.
    EXPECT_EQ(Prop(R, S, "length"), Value(4.0));
    EXPECT_EQ(Method(R, S, "charAt", {Value(1.0)}), Value("\xFF"));
    EXPECT_EQ(Method(R, S, "charCodeAt", {Value(3.0)}), Value(double(0xC3)));
    EXPECT_EQ(Method(R, S, "indexOf", {Value("b")}), Value(2.0));
    EXPECT_EQ(Method(R, S, "slice", {Value(1.0), Value(3.0)}), Value("\xFF" "b"));
    // Only the letters change case; the stray bytes pass through.
    EXPECT_EQ(Method(R, S, "toUpperCase"), Value("A\xFF" "B\xC3"));
    Value Pieces = Method(R, S, "split", {Value("")});
    EXPECT_EQ(Strings(R, Pieces), (Texts{"a", "\xFF", "b", "\xC3"}));
    // Splitting and joining gives the bytes back; a continuation byte alone does not match inside
    // a valid character.
    EXPECT_EQ(Method(R, Pieces, "join", {Value("")}), S);
    EXPECT_EQ(Method(R, Value("\u00FC"), "indexOf", {Value("\xBC")}), Value(-1.0));
    // Overlong forms and encoded surrogates are a character per byte.
    EXPECT_EQ(Prop(R, Value("\xC0\xAF"), "length"), Value(2.0));
    EXPECT_EQ(Prop(R, Value("\xED\xA0\x80"), "length"), Value(3.0));
    EXPECT_EQ(Prop(R, Value("\xF4\x90\x80\x80"), "length"), Value(4.0));
}

TEST(Avm1String, LimitsAreReported)
{
    // Strings are capped at 8 characters and arrays at 3 elements, so the cases below reach the
    // limits.
    Limits L;
    L.MaxStringLength = 8;
    L.MaxArrayLength = 3;
    Realm R(7, L);
    // Exactly 8 characters fit, and no fault is recorded.
    EXPECT_EQ(Method(R, Value("abcd"), "concat", {Value("efgh")}), Value("abcdefgh"));
    EXPECT_FALSE(R.GetHeap().LastFault());
    // Nine characters give an empty string and a StringTooLong fault.
    EXPECT_EQ(Method(R, Value("abcd"), "concat", {Value("ef"), Value("ghi")}), Value(""));
    ASSERT_TRUE(R.GetHeap().LastFault());
    EXPECT_EQ(R.GetHeap().LastFault()->Kind, FaultKind::StringTooLong);
    // Clearing the fault lets the next check see only a fault of its own.
    R.GetHeap().ClearFault();

    Object* S = GlobalValue(R, "String").AsObject();
    // Nine codes of 65 would make nine characters, one over the limit.
    std::vector<Value> Nine(9, Value(65.0));
    EXPECT_EQ(R.CallMethod(*S, "fromCharCode", Nine), Value(""));
    ASSERT_TRUE(R.GetHeap().LastFault());
    EXPECT_EQ(R.GetHeap().LastFault()->Kind, FaultKind::StringTooLong);
    R.GetHeap().ClearFault();

    // More pieces than an array may hold: the first ones and a fault.
    EXPECT_EQ(Strings(R, Method(R, Value("a,b,c,d,e"), "split", {Value(",")})), (Texts{"a", "b", "c"}));
    ASSERT_TRUE(R.GetHeap().LastFault());
    EXPECT_EQ(R.GetHeap().LastFault()->Kind, FaultKind::ArrayTooLong);
}

}  // namespace
