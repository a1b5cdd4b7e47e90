#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Calls.h"
#include "Operators.h"
#include "Realm.h"

using namespace swf::avm1;

namespace {

// decode reads pairs (unescaped; a pair without = has an empty value; empty pairs are skipped);
// toString writes the enumerable properties back, escaped, in for..in order (newest first).
TEST(Avm1LoadVars, DecodeAndToString)
{
    Realm R(7);
    struct Case {
        const char* Query;
        const char* Name;
        const char* Want;
    } Cases[] = {
        {"a=1&b=two", "a", "1"},        {"a=1&b=two", "b", "two"},   {"x=hello%20world", "x", "hello world"},
        {"k%26=v%3D", "k&", "v="},      {"flag&&c=3", "flag", ""},   {"flag&&c=3", "c", "3"},
    };
    for (const Case& C : Cases) {
        Value V = New(R, "LoadVars");
        Method(R, V, "decode", {Value(C.Query)});
        EXPECT_EQ(ToString(R, Prop(R, V, C.Name)), C.Want) << C.Query << " " << C.Name;
    }
    Value V = New(R, "LoadVars");
    Method(R, V, "decode", {Value("name=a%20b&n=1")});
    EXPECT_EQ(ToString(R, Method(R, V, "toString")), "n=1&name=a%20b");
    EXPECT_EQ(ToString(R, Prop(R, V, "contentType")), "application/x-www-form-urlencoded");
}

Value RecordOnLoad(CallArgs& A)
{
    A.R.Put(*A.R.Global(), "got", A[0]);
    return Value();
}

// The default onData decodes what came, marks the object loaded and reports onLoad(true);
// nothing (a failed load) is onLoad(false) and changes nothing. loaded is not a variable.
TEST(Avm1LoadVars, DefaultOnData)
{
    Realm R(7);
    struct Case {
        Value Text;
        const char* Got;
        const char* A;
        const char* Loaded;
        const char* After;
    } Cases[] = {
        {Value("a=1&b=2"), "true", "1", "true", "b=2&a=1"},
        {Value(""), "true", "undefined", "true", ""},
        {Value(), "false", "undefined", "undefined", ""},
    };
    for (const Case& C : Cases) {
        Value V = New(R, "LoadVars");
        R.DefineMethod(*V.ObjectOrNull(), "onLoad", RecordOnLoad);
        R.Put(*R.Global(), "got", Value());
        Method(R, V, "onData", {C.Text});
        const std::string Name = ToString(R, C.Text);
        EXPECT_EQ(ToString(R, GlobalValue(R, "got")), C.Got) << Name;
        EXPECT_EQ(ToString(R, Prop(R, V, "a")), C.A) << Name;
        EXPECT_EQ(ToString(R, Prop(R, V, "loaded")), C.Loaded) << Name;
        EXPECT_EQ(ToString(R, Method(R, V, "toString")), C.After) << Name;
        EXPECT_TRUE(Method(R, V, "getBytesLoaded").IsUndefined()) << Name;
    }
}

// addRequestHeader keeps string pairs, given as two arguments or as an array of them, in order.
TEST(Avm1LoadVars, AddRequestHeader)
{
    Realm R(7);
    struct Case {
        std::vector<std::vector<Value>> Calls;
        std::vector<std::string> Want;
    } Cases[] = {
        {{{Value("X-A"), Value("1")}, {Value("X-B"), Value("2")}}, {"X-A", "1", "X-B", "2"}},
        {{{ArrayOf(R, {Value("A"), Value("1"), Value("B"), Value("2"), Value("C")})}}, {"A", "1", "B", "2"}},
        {{{Value(1), Value("x")}, {Value("X")}, {Value("Y"), Value("y")}}, {"Y", "y"}},
    };
    for (const Case& C : Cases) {
        Value V = New(R, "LoadVars");
        for (const auto& Args : C.Calls)
            Method(R, V, "addRequestHeader", Args);
        EXPECT_EQ(Strings(R, Prop(R, V, "_customHeaders")), C.Want);
        EXPECT_EQ(ToString(R, Method(R, V, "toString")), "");
    }
}

}  // namespace
