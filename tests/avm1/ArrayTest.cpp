/*
 * Drives the Array constructor and Array.prototype methods through a Realm the way a script would,
 * using the Calls.h helpers, and checks results by their string forms and by StoredElements, which
 * tells a hole from a stored undefined. Sort and sortOn run with every option flag and with
 * comparators that lie, rewrite the array or trigger collections; arrays and joins are also pushed
 * past configured Limits to check the faults recorded on the heap.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Calls.h"
#include "Operators.h"
#include "Print.h"
#include "Realm.h"

using namespace swf::avm1;

namespace {

using Texts = std::vector<std::string>;
using Values = std::vector<Value>;

// Reads one of the option constants off the global Array function as a number, so tests combine
// flags by adding them.
double Option(Realm& R, const char* Name) { return ToNumber(R, R.Get(*GlobalValue(R, "Array").AsObject(), Name)); }

// The number of own properties named by indices: what an array stores.
size_t StoredElements(Object& O)
{
    // Counts own properties whose names IndexOf accepts (a non-negative result); a hole has no
    // property and is not counted, while an explicit undefined is.
    return size_t(std::count_if(O.OwnProperties().begin(), O.OwnProperties().end(),
                                [](const Property& P) { return ArrayObject::IndexOf(P.Name, 7) >= 0; }));
}

TEST(Avm1Array, Construct)
{
    struct Case {
        Values Args;
        uint32_t Length;
        Texts Elements;
    } Cases[] = {
        {{}, 0, {}},
        {{Value(3.0)}, 3, {"undefined", "undefined", "undefined"}},
        {{Value(2.7)}, 2, {"undefined", "undefined"}},
        {{Value(-1.0)}, 0, {}},
        {{Value("3")}, 1, {"3"}},
        {{Value(1.0), Value(2.0)}, 2, {"1", "2"}},
        {{Value(true)}, 1, {"true"}},
    };
    // Calling Array as a function and with new must build the same array in every case.
    for (bool WithNew : {false, true}) {
        for (const Case& C : Cases) {
            Realm R(7);
            Value A = WithNew ? New(R, "Array", C.Args) : CallGlobal(R, "Array", C.Args);
            auto* Arr = dynamic_cast<ArrayObject*>(A.ObjectOrNull());
            ASSERT_TRUE(Arr) << C.Args.size();
            EXPECT_EQ(Arr->Proto(), R.ArrayPrototype());
            EXPECT_EQ(Arr->Length(), C.Length) << WithNew << " " << C.Args.size();
            EXPECT_EQ(Strings(R, A), C.Elements) << WithNew << " " << C.Args.size();
            // A single number only sets the length and leaves every slot a hole (2.7 truncates to
            // 2, -1 gives 0); any other single argument, such as "3" or true, is stored as the one
            // element.
            EXPECT_EQ(StoredElements(*Arr), C.Args.size() == 1 && C.Args[0].IsNumber() ? 0 : C.Args.size());
        }
    }
    Realm R(7);
    EXPECT_EQ(R.Get(*R.ArrayPrototype(), "constructor"), GlobalValue(R, "Array"));
    const char* Names[] = {"CASEINSENSITIVE", "DESCENDING", "UNIQUESORT", "RETURNINDEXEDARRAY", "NUMERIC"};
    for (size_t I = 0; I < 5; ++I) {
        // The five options are the flags 1, 2, 4, 8 and 16 in the order listed, and writing 0 over
        // one leaves it unchanged.
        EXPECT_EQ(Option(R, Names[I]), double(1 << I)) << Names[I];
        R.Put(*GlobalValue(R, "Array").AsObject(), Names[I], Value(0.0));
        EXPECT_EQ(Option(R, Names[I]), double(1 << I)) << Names[I] << " is read-only";
    }
    // Neither the constructor's constants nor the prototype's methods show up in for-in.
    EXPECT_EQ(R.ForInNames(*GlobalValue(R, "Array").AsObject()), Texts{});
    EXPECT_EQ(R.ForInNames(*R.ArrayPrototype()), Texts{});
}

TEST(Avm1Array, JoinAndToString)
{
    for (int Version : {6, 7}) {
        Realm R(Version);
        Value A = ArrayOf(R, {Value(1.0), Value("x"), Value(Null{}), Value(true)});
        R.Put(*A.AsObject(), "5", Value(2.5));  // a hole at 4
        R.Put(*A.AsObject(), "1", Value());
        // Writing index 5 raised the length to 6; both the hole at 4 and the explicit undefined at
        // 1 join as "undefined" from version 7 and as empty text below it.
        const std::string U = Version >= 7 ? "undefined" : "";
        EXPECT_EQ(ToString(R, A), "1," + U + ",null,true," + U + ",2.5") << Version;
        EXPECT_EQ(Method(R, A, "join", {Value("; ")}), Value("1; " + U + "; null; true; " + U + "; 2.5")) << Version;
        EXPECT_EQ(Method(R, A, "join", {Value("")}), Value("1" + U + "nulltrue" + U + "2.5")) << Version;
        // An undefined separator falls back to the comma ToString uses.
        EXPECT_EQ(Method(R, A, "join", {Value()}), Value(ToString(R, A))) << Version;
    }
    Realm R(7);
    // A nested array joins through its own string form, so one level of nesting reads as flat
    // text.
    EXPECT_EQ(ToString(R, ArrayOf(R, {Value(1.0), ArrayOf(R, {Value(2.0), Value(3.0)})})), "1,2,3");
    EXPECT_EQ(ToString(R, ArrayOf(R, {})), "");
    // An array inside itself joins as "".
    Value Self = ArrayOf(R, {Value(1.0)});
    R.Put(*Self.AsObject(), "1", Self);
    R.Put(*Self.AsObject(), "2", ArrayOf(R, {Self, Value(4.0)}));
    // Element 1 is Self, joined as ""; element 2 is [Self, 4], joined as ",4"; so "1" + "," + "" +
    // "," + ",4" gives "1,,,4".
    EXPECT_EQ(ToString(R, Self), "1,,,4");
    // Generic objects with a length join too.
    Object* O = R.NewObject();
    R.Put(*O, "length", Value(2.0));
    R.Put(*O, "0", Value("a"));
    // join on a plain object reads its length and indices; the absent index 1 reads as undefined.
    EXPECT_EQ(R.Call(R.Get(*R.ArrayPrototype(), "join"), Value(O), Values{Value("-")}), Value("a-undefined"));
}

TEST(Avm1Array, PushPopShiftUnshift)
{
    Realm R(7);
    Value A = ArrayOf(R, {Value(1.0), Value(2.0)});
    struct Step {
        const char* Name;
        Values Args;
        Value Want;
        const char* After;
    } Steps[] = {
        {"push", {Value(3.0), Value(4.0)}, Value(4.0), "1,2,3,4"},
        {"push", {}, Value(4.0), "1,2,3,4"},
        {"pop", {}, Value(4.0), "1,2,3"},
        {"shift", {}, Value(1.0), "2,3"},
        {"unshift", {Value("a"), Value("b")}, Value(4.0), "a,b,2,3"},
        {"shift", {}, Value("a"), "b,2,3"},
        {"pop", {}, Value(3.0), "b,2"},
        {"pop", {}, Value(2.0), "b"},
        {"pop", {}, Value("b"), ""},
        {"pop", {}, Value(), ""},
        {"shift", {}, Value(), ""},
        {"unshift", {Value(0.0)}, Value(1.0), "0"},
    };
    // Every step acts on the same array, so each After is where the next step starts; push and
    // unshift return the new length, and pop or shift on an empty array return undefined.
    for (const Step& S : Steps) {
        EXPECT_EQ(Method(R, A, S.Name, S.Args), S.Want) << S.Name << " before " << S.After;
        EXPECT_EQ(ToString(R, A), S.After) << S.Name;
    }
    // Holes move with the elements and stay holes.
    Value H = New(R, "Array", {Value(3.0)});
    R.Put(*H.AsObject(), "2", Value("z"));
    // Array(3) with only index 2 set stores one element; unshift moves z to index 3 and stores a
    // at 0 without filling the holes between.
    EXPECT_EQ(Method(R, H, "unshift", {Value("a")}), Value(4.0));
    EXPECT_EQ(StoredElements(*H.AsObject()), 2u);
    EXPECT_EQ(R.Get(*H.AsObject(), "3"), Value("z"));
    EXPECT_EQ(Method(R, H, "shift"), Value("a"));
    // This shift takes the hole that was at index 1, so it returns undefined and only z stays
    // stored.
    EXPECT_EQ(Method(R, H, "shift"), Value());
    EXPECT_EQ(ToString(R, H), "undefined,z");
    EXPECT_EQ(StoredElements(*H.AsObject()), 1u);
    // On a plain object with a length.
    Object* O = R.NewObject();
    R.Put(*O, "length", Value(1.0));
    R.Put(*O, "0", Value("a"));
    // push with a plain object as this writes at index length and bumps that length from 1 to 2.
    EXPECT_EQ(R.Call(R.Get(*R.ArrayPrototype(), "push"), Value(O), Values{Value("b")}), Value(2.0));
    EXPECT_EQ(R.Get(*O, "length"), Value(2.0));
    EXPECT_EQ(R.Get(*O, "1"), Value("b"));
    // concat spreads such a this by its length, but not such an argument.
    Object* Other = R.NewObject();
    R.Put(*Other, "length", Value(1.0));
    R.Put(*Other, "0", Value("c"));
    const Value Joined = R.Call(R.Get(*R.ArrayPrototype(), "concat"), Value(O), Values{Value(Other), Value(1.0)});
    ASSERT_TRUE(Joined.IsObject());
    EXPECT_EQ(R.Get(*Joined.AsObject(), "length"), Value(4.0));
    EXPECT_EQ(R.Get(*Joined.AsObject(), "1"), Value("b"));
    // Other has a length but is no array, so concat stores it whole at index 2 instead of
    // spreading its "c"; the result is a, b, Other, 1.
    EXPECT_EQ(R.Get(*Joined.AsObject(), "2"), Value(Other));
}

TEST(Avm1Array, SliceSpliceConcatReverse)
{
    Realm R(7);
    // Negative starts count from the end, reversed slice bounds give an empty result, a negative
    // deleteCount acts as zero, a start past the end appends, and splice with no arguments returns
    // undefined and changes nothing.
    struct Case {
        const char* Name;
        Values Args;
        const char* Result;  // ToString of the result
        const char* After;   // of the array afterwards
    } Cases[] = {
        {"slice", {Value(1.0), Value(3.0)}, "2,3", "1,2,3,4,5"},
        {"slice", {Value(-2.0)}, "4,5", "1,2,3,4,5"},
        {"slice", {Value(3.0), Value(1.0)}, "", "1,2,3,4,5"},
        {"slice", {}, "1,2,3,4,5", "1,2,3,4,5"},
        {"slice", {Value(1.0), Value(-1.0)}, "2,3,4", "1,2,3,4,5"},
        {"splice", {Value(1.0), Value(2.0)}, "2,3", "1,4,5"},
        {"splice", {Value(1.0), Value(0.0), Value("x"), Value("y")}, "", "1,x,y,2,3,4,5"},
        {"splice", {Value(-2.0)}, "4,5", "1,2,3"},
        {"splice", {Value(2.0), Value(1.0), Value("z")}, "3", "1,2,z,4,5"},
        {"splice", {Value(0.0), Value(10.0)}, "1,2,3,4,5", ""},
        {"splice", {Value(4.0), Value(-3.0), Value("e")}, "", "1,2,3,4,e,5"},
        {"splice", {Value(9.0), Value(1.0), Value("f")}, "", "1,2,3,4,5,f"},
        {"splice", {}, "undefined", "1,2,3,4,5"},
        {"concat", {Value(6.0), ArrayOf(R, {Value(7.0), ArrayOf(R, {Value(8.0), Value(9.0)})}), ArrayOf(R, {})},
         "1,2,3,4,5,6,7,8,9", "1,2,3,4,5"},
        {"concat", {}, "1,2,3,4,5", "1,2,3,4,5"},
        {"reverse", {}, "5,4,3,2,1", "5,4,3,2,1"},
    };
    // Each case starts from a fresh 1..5 array, so Result is what the method returned and After
    // what it left behind.
    for (const Case& C : Cases) {
        Value A = ArrayOf(R, {Value(1.0), Value(2.0), Value(3.0), Value(4.0), Value(5.0)});
        Value Got = Method(R, A, C.Name, C.Args);
        EXPECT_EQ(ToString(R, Got), C.Result) << C.Name << " " << C.Args.size();
        EXPECT_EQ(ToString(R, A), C.After) << C.Name << " " << C.Args.size();
    }
    // concat spreads one level only and makes a new array; reverse gives this.
    Value A = ArrayOf(R, {Value(1.0)});
    Value Inner = ArrayOf(R, {Value(3.0)});
    // The argument [2, Inner] is spread, but Inner inside it stays one element at index 2.
    Value C = Method(R, A, "concat", {ArrayOf(R, {Value(2.0), Inner})});
    EXPECT_EQ(R.Get(*C.AsObject(), "length"), Value(3.0));
    EXPECT_EQ(R.Get(*C.AsObject(), "2"), Inner);
    EXPECT_NE(C, A);
    // reverse works in place and returns the same array, while concat made a different one.
    EXPECT_EQ(Method(R, A, "reverse"), A);
    // Holes stay holes through reverse, slice, splice and concat.
    Value H = New(R, "Array", {Value(4.0)});
    R.Put(*H.AsObject(), "1", Value("b"));
    Method(R, H, "reverse");
    // Reversing a length-4 array with only index 1 stored moves b to index 2 and keeps the other
    // three slots as holes.
    EXPECT_EQ(Strings(R, H), (Texts{"undefined", "undefined", "b", "undefined"}));
    EXPECT_EQ(StoredElements(*H.AsObject()), 1u);
    EXPECT_EQ(StoredElements(*Method(R, H, "slice", {Value(1.0)}).AsObject()), 1u);
    // slice(1) copies slots 1 to 3 with b the only stored one; concat of H with itself stores b
    // twice.
    EXPECT_EQ(StoredElements(*Method(R, H, "concat", {H}).AsObject()), 2u);
    Value Removed = Method(R, H, "splice", {Value(0.0), Value(3.0)});
    EXPECT_EQ(R.Get(*Removed.AsObject(), "length"), Value(3.0));
    EXPECT_EQ(StoredElements(*Removed.AsObject()), 1u);
    // splice(0, 3) returns a length-3 array storing just b and leaves H with its last slot, a
    // hole.
    EXPECT_EQ(R.Get(*H.AsObject(), "length"), Value(1.0));
}

// The comparators scripts would pass: by number, and one that lies.
Value ByNumber(CallArgs& A) { return Value(ToNumber(A.R, A[0]) - ToNumber(A.R, A[1])); }
Value Erratic(CallArgs& A)
{
    // The seed is static, so successive calls step one sequence and answer -1, 0 or 1 whatever the
    // arguments, contradicting earlier answers.
    static unsigned Seed = 1;
    Seed = Seed * 1103515245u + 12345u;
    return Value(double(int(Seed >> 16) % 3 - 1));
}
// Compares by number while emptying and refilling the array being sorted (the global "victim").
Value Meddling(CallArgs& A)
{
    Object* V = A.R.Get(*A.R.Global(), "victim").AsObject();
    A.R.Put(*V, "length", Value(0.0));
    A.R.CallMethod(*V, "push", std::vector<Value>{Value("junk"), Value(-1.0)});
    return ByNumber(A);
}

// Compares the fields v while dropping the array's elements and collecting; adds what the
// collections freed to the global "freed".
Value Collecting(CallArgs& A)
{
    Object* G = A.R.Global();
    // Setting the victim's length to 0 drops every element it held, so Collect may free the
    // records unless something else, such as the sort under way, still reaches them.
    A.R.Put(*A.R.Get(*G, "victim").AsObject(), "length", Value(0.0));
    const double Freed = double(A.R.Collect());
    A.R.Put(*G, "freed", Value(ToNumber(A.R, A.R.Get(*G, "freed")) + Freed));
    return Value(ToNumber(A.R, A.R.Get(*A[0].AsObject(), "v")) - ToNumber(A.R, A.R.Get(*A[1].AsObject(), "v")));
}

TEST(Avm1Array, Sort)
{
    Realm R(7);
    const double CI = Option(R, "CASEINSENSITIVE"), Desc = Option(R, "DESCENDING"), Num = Option(R, "NUMERIC");
    const Value ByNum(R.NewNative(ByNumber));
    // Without NUMERIC numbers compare as strings ("10" before "3"), and capitals precede
    // lowercase; under CASEINSENSITIVE equal pairs keep input order even when descending, with é
    // and É equal and after z; undefined goes last, as does non-numeric text under NUMERIC.
    struct Case {
        Values Elements;
        Values Args;
        const char* Want;
    } Cases[] = {
        {{Value(3.0), Value(1.0), Value(10.0)}, {}, "1,10,3"},
        {{Value(3.0), Value(1.0), Value(10.0)}, {Value(Num)}, "1,3,10"},
        {{Value(3.0), Value(1.0), Value(10.0)}, {Value(Num + Desc)}, "10,3,1"},
        {{Value("b"), Value("A"), Value("a"), Value("B")}, {}, "A,B,a,b"},
        {{Value("b"), Value("A"), Value("a"), Value("B")}, {Value(CI)}, "A,a,b,B"},
        {{Value("b"), Value("A"), Value("a"), Value("B")}, {Value(Desc)}, "b,a,B,A"},
        {{Value("b"), Value("A"), Value("a"), Value("B")}, {Value(CI + Desc)}, "b,B,A,a"},
        {{Value("\u00E9"), Value("z"), Value("\u00C9")}, {Value(CI)}, "z,\u00E9,\u00C9"},
        {{Value(), Value("b"), Value("a")}, {}, "a,b,undefined"},
        {{Value("10"), Value("9"), Value("x"), Value(-1.0)}, {Value(Num)}, "-1,9,10,x"},
        {{Value(3.0), Value(1.0), Value(10.0), Value(2.0)}, {ByNum}, "1,2,3,10"},
        {{Value(3.0), Value(1.0), Value(10.0), Value(2.0)}, {ByNum, Value(Desc)}, "10,3,2,1"},
        {{Value(3.0), Value(), Value(1.0)}, {ByNum}, "1,3,undefined"},
        {{}, {}, ""},
    };
    for (const Case& C : Cases) {
        Value A = ArrayOf(R, C.Elements);
        // sort returns the array itself whenever it sorts.
        EXPECT_EQ(Method(R, A, "sort", C.Args), A);
        EXPECT_EQ(ToString(R, A), C.Want) << C.Args.size();
    }
    // UNIQUESORT: 0 and no change when two elements are equal.
    const double Unique = Option(R, "UNIQUESORT"), Indexed = Option(R, "RETURNINDEXEDARRAY");
    Value Dup = ArrayOf(R, {Value("b"), Value("a"), Value("B")});
    // With case folded, b and B tie, so UNIQUESORT returns 0 and leaves the order; without folding
    // all three differ and the sort proceeds.
    EXPECT_EQ(Method(R, Dup, "sort", {Value(Unique + CI)}), Value(0.0));
    EXPECT_EQ(ToString(R, Dup), "b,a,B");
    EXPECT_EQ(Method(R, Dup, "sort", {Value(Unique)}), Dup);
    EXPECT_EQ(ToString(R, Dup), "B,a,b");
    // Two undefined elements count as equal for UNIQUESORT.
    EXPECT_EQ(Method(R, ArrayOf(R, {Value(), Value(1.0), Value()}), "sort", {Value(Unique)}), Value(0.0));
    // RETURNINDEXEDARRAY: the indices in sorted order, the array unchanged.
    Value Letters = ArrayOf(R, {Value("c"), Value("a"), Value("b")});
    // c, a, b in sorted order are a at 1, b at 2, c at 0; under DESCENDING, all-equal elements
    // keep index order.
    EXPECT_EQ(ToString(R, Method(R, Letters, "sort", {Value(Indexed)})), "1,2,0");
    EXPECT_EQ(ToString(R, Method(R, Letters, "sort", {ByNum, Value(Indexed + Desc)})), "0,1,2");  // NaN: equal
    EXPECT_EQ(ToString(R, Letters), "c,a,b");
    // Holes go last and stay holes; the indexed result lists them too.
    Value H = New(R, "Array", {Value(5.0)});
    R.Put(*H.AsObject(), "3", Value("x"));
    R.Put(*H.AsObject(), "1", Value("y"));
    // The stored x at 3 and y at 1 come first, then the holes by index: 0, 2, 4.
    EXPECT_EQ(ToString(R, Method(R, H, "sort", {Value(Indexed)})), "3,1,0,2,4");
    Method(R, H, "sort");
    EXPECT_EQ(Strings(R, H), (Texts{"x", "y", "undefined", "undefined", "undefined"}));
    // Sorting in place moves the two values to the front and leaves three unstored holes.
    EXPECT_EQ(StoredElements(*H.AsObject()), 2u);
}

TEST(Avm1Array, SortSurvivesBadComparators)
{
    Realm R(7);
    std::vector<Value> Items;
    for (int I = 0; I < 200; ++I)
        Items.emplace_back(double((I * 37) % 101));
    Value A = ArrayOf(R, Items);
    // Erratic's answers contradict one another, so this sort must finish without relying on a
    // consistent order.
    Method(R, A, "sort", {Value(R.NewNative(Erratic))});
    // Whatever the order, the elements are the same ones.
    Method(R, A, "sort", {Value(Option(R, "NUMERIC"))});
    Value Sorted = ArrayOf(R, Items);
    Method(R, Sorted, "sort", {Value(R.NewNative(ByNumber))});
    EXPECT_EQ(ToString(R, A), ToString(R, Sorted));

    // A comparator that rewrites the array: the sorted elements are written back over its doings.
    Value V = ArrayOf(R, {Value(5.0), Value(3.0), Value(4.0), Value(1.0), Value(2.0)});
    R.Put(*R.Global(), "victim", V);
    EXPECT_EQ(Method(R, V, "sort", {Value(R.NewNative(Meddling))}), V);
    EXPECT_EQ(ToString(R, V), "1,2,3,4,5");

    // Collections during the sort keep the elements it holds.
    Values Records;
    for (double N : {3.0, 1.0, 2.0}) {
        Object* O = R.NewObject();
        R.Put(*O, "v", Value(N));
        Records.emplace_back(O);
    }
    Value W = ArrayOf(R, Records);
    R.Put(*R.Global(), "victim", W);
    Value Cmp(R.NewNative(Collecting));
    R.Put(*R.Global(), "cmp", Cmp);
    R.Put(*R.Global(), "freed", Value(0.0));
    // Collecting once beforehand clears unrelated garbage, so anything added to freed during the
    // sort comes from the comparator's collections.
    R.Collect();
    Method(R, W, "sort", {Cmp});
    // Nothing was freed, and all three records come back ordered by v.
    EXPECT_EQ(R.Get(*R.Global(), "freed"), Value(0.0));
    ASSERT_EQ(R.Get(*W.AsObject(), "length"), Value(3.0));
    for (int I = 0; I < 3; ++I)
        EXPECT_EQ(R.Get(*R.Get(*W.AsObject(), std::to_string(I)).AsObject(), "v"), Value(I + 1.0));
}

TEST(Avm1Array, SortOn)
{
    Realm R(7);
    const double CI = Option(R, "CASEINSENSITIVE"), Desc = Option(R, "DESCENDING"), Num = Option(R, "NUMERIC");
    const double Unique = Option(R, "UNIQUESORT"), Indexed = Option(R, "RETURNINDEXEDARRAY");
    // A fresh array of four records; two share age 30 and two names differ only by case.
    auto Records = [&] {
        struct {
            const char* Name;
            double Age;
        } const Rows[] = {{"bob", 30}, {"Amy", 4}, {"cat", 100}, {"amy", 30}};
        Values Out;
        for (const auto& Row : Rows) {
            Object* O = R.NewObject();
            R.Put(*O, "name", Value(Row.Name));
            R.Put(*O, "age", Value(Row.Age));
            Out.emplace_back(O);
        }
        return ArrayOf(R, Out);
    };
    // Lists each element's name field in index order.
    auto Names = [&](const Value& A) {
        std::string Out;
        for (uint32_t I = 0; I < ToUint32(R, R.Get(*A.AsObject(), "length")); ++I) {
            if (I)
                Out += ',';
            Out += ToString(R, R.Get(*R.Get(*A.AsObject(), std::to_string(I)).AsObject(), "name"));
        }
        return Out;
    };
    // Ages without NUMERIC compare as strings ("100", "30", "4") and the age-30 ties keep input
    // order. One flags number applies to every field, so names under NUMERIC are NaN and tie. A
    // flags array gives each field its own options; the shorter [Num] leaves both fields compared
    // as strings, as cat first and amy before bob show. A missing field is undefined for all, so
    // nothing moves.
    struct Case {
        Values Args;
        const char* Want;
    } Cases[] = {
        {{Value("name")}, "Amy,amy,bob,cat"},
        {{Value("name"), Value(Desc)}, "cat,bob,amy,Amy"},
        {{Value("name"), Value(CI)}, "Amy,amy,bob,cat"},
        {{Value("age")}, "cat,bob,amy,Amy"},
        {{Value("age"), Value(Num)}, "Amy,bob,amy,cat"},
        {{ArrayOf(R, {Value("age"), Value("name")}), Value(Num)}, "Amy,bob,amy,cat"},  // names as numbers: equal
        {{ArrayOf(R, {Value("age"), Value("name")}), ArrayOf(R, {Value(Num), Value(0.0)})}, "Amy,amy,bob,cat"},
        {{ArrayOf(R, {Value("age"), Value("name")}), ArrayOf(R, {Value(Num + Desc), Value(Desc)})}, "cat,bob,amy,Amy"},
        {{ArrayOf(R, {Value("age"), Value("name")}), ArrayOf(R, {Value(Num)})}, "cat,amy,bob,Amy"},
        {{Value("missing")}, "bob,Amy,cat,amy"},
    };
    for (const Case& C : Cases) {
        Value A = Records();
        EXPECT_EQ(Method(R, A, "sortOn", C.Args), A);
        EXPECT_EQ(Names(A), C.Want) << ToString(R, C.Args[0]) << " " << C.Args.size();
    }
    Value A = Records();
    // NUMERIC with indices gives Amy (1), bob (0), amy (3), cat (2), and A is not reordered.
    EXPECT_EQ(ToString(R, Method(R, A, "sortOn", {Value("age"), Value(Num + Indexed)})), "1,0,3,2");
    EXPECT_EQ(Method(R, A, "sortOn", {Value("age"), Value(Num + Unique)}), Value(0.0));
    // Both unique sorts find a tie, the two ages of 30 and Amy/amy with case folded, so each
    // returns 0 and the original order stays.
    EXPECT_EQ(Method(R, A, "sortOn", {Value("name"), Value(CI + Unique)}), Value(0.0));
    EXPECT_EQ(Names(A), "bob,Amy,cat,amy");
    EXPECT_EQ(Method(R, A, "sortOn", {Value("name"), Value(Unique)}), A);
    // sortOn without a field name returns undefined.
    EXPECT_EQ(Method(R, A, "sortOn"), Value());
    // Elements that are no objects have undefined fields: "undefined" sorts among the strings.
    Value Mixed = ArrayOf(R, {Value(5.0), R.Get(*Records().AsObject(), "2")});
    Method(R, Mixed, "sortOn", {Value("name")});
    // 5 has no name field, so its key is undefined, which as the string "undefined" sorts after
    // "cat".
    EXPECT_EQ(R.Get(*Mixed.AsObject(), "1"), Value(5.0));
}

TEST(Avm1Array, LimitsAndSparseArrays)
{
    Limits L;
    L.MaxArrayLength = 1000;
    Realm R(7, L);
    // Reports whether the last recorded fault is ArrayTooLong and then clears it, so each check
    // sees only faults since the previous one.
    auto Fault = [&] {
        bool Got = R.GetHeap().LastFault() && R.GetHeap().LastFault()->Kind == FaultKind::ArrayTooLong;
        R.GetHeap().ClearFault();
        return Got;
    };
    Value A = New(R, "Array", {Value(1000.0)});
    EXPECT_FALSE(Fault());
    R.Put(*A.AsObject(), "999", Value("x"));
    // At the 1000 limit push and unshift return the unchanged length and record a fault; splice
    // and concat, which would also grow past it, return undefined.
    EXPECT_EQ(Method(R, A, "push", {Value("y")}), Value(1000.0));
    EXPECT_TRUE(Fault());
    EXPECT_EQ(Method(R, A, "unshift", {Value("y")}), Value(1000.0));
    EXPECT_TRUE(Fault());
    EXPECT_EQ(Method(R, A, "splice", {Value(0.0), Value(0.0), Value("y")}), Value());
    EXPECT_TRUE(Fault());
    EXPECT_EQ(Method(R, A, "concat", {A}), Value());
    EXPECT_TRUE(Fault());
    EXPECT_EQ(R.Get(*A.AsObject(), "length"), Value(1000.0));
    // Sparse work touches the elements only.
    Method(R, A, "reverse");
    // reverse moves the one stored element from 999 to 0 without touching the 999 holes.
    EXPECT_EQ(R.Get(*A.AsObject(), "0"), Value("x"));
    EXPECT_EQ(StoredElements(*A.AsObject()), 1u);
    Method(R, A, "sort");
    Method(R, A, "shift");
    EXPECT_EQ(StoredElements(*A.AsObject()), 0u);
    // sort leaves x at index 0 and shift removes it, so the 999 remaining slots are all holes.
    EXPECT_EQ(R.Get(*A.AsObject(), "length"), Value(999.0));
    // 999 "undefined" texts joined by 998 commas.
    EXPECT_EQ(ToString(R, A).size(), 998 + 999 * std::string("undefined").size());
    EXPECT_FALSE(Fault());
    // Too long to make.
    Value Big = New(R, "Array", {Value(1001.0)});
    // Asking for 1001 or 1e300 elements yields an empty array and an ArrayTooLong fault.
    EXPECT_EQ(R.Get(*Big.AsObject(), "length"), Value(0.0));
    EXPECT_TRUE(Fault());
    EXPECT_EQ(R.Get(*New(R, "Array", {Value(1e300)}).AsObject(), "length"), Value(0.0));
    EXPECT_TRUE(Fault());
    // A plain object's huge length is capped.
    Object* O = R.NewObject();
    R.Put(*O, "length", Value(4294967295.0));
    std::string Undefineds;
    for (int I = 0; I < 1000; ++I)
        Undefineds += "undefined";
    // The length 4294967295 is cut at the 1000-element limit: 1000 "undefined" texts with the
    // empty separator, plus the fault.
    EXPECT_EQ(R.Call(R.Get(*R.ArrayPrototype(), "join"), Value(O), Values{Value("")}), Value(Undefineds));
    EXPECT_TRUE(Fault());
}

TEST(Avm1Array, JoinOutgrowingTheStringLimit)
{
    Limits L;
    L.MaxStringLength = 100;
    Realm Small(7, L);
    // Each Pair joins to 60 + 1 + 60 = 121 characters, over the 100-character limit.
    Value Long = Value(std::string(60, 'a'));
    Value Pair = ArrayOf(Small, {Long, Long});
    // Nested joins: the inner overflow empties every join under way.
    Value Outer = ArrayOf(Small, {Value("x"), Pair, Pair});
    EXPECT_EQ(ToString(Small, Outer), "");
    ASSERT_TRUE(Small.GetHeap().LastFault());
    EXPECT_EQ(Small.GetHeap().LastFault()->Kind, FaultKind::StringTooLong);
    // A later join starts afresh.
    EXPECT_EQ(ToString(Small, ArrayOf(Small, {Long, Value(1.0)})), std::string(60, 'a') + ",1");
    // Doubling nests: 2^40 elements' worth of text is cut at the limit, not built.
    Value Level = ArrayOf(Small, {Value("ab")});
    // Each level holds the previous one twice, so the text doubles per level while only 41 arrays
    // exist.
    for (int I = 0; I < 40; ++I)
        Level = ArrayOf(Small, {Level, Level});
    EXPECT_EQ(ToString(Small, Level), "");
}

}  // namespace
