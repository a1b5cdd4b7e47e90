#include <gtest/gtest.h>

#include <string>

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

}  // namespace
