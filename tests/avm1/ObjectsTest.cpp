#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Calls.h"
#include "Operators.h"
#include "Print.h"
#include "Realm.h"

using namespace swf::avm1;

namespace {

using Names = std::vector<std::string>;

TEST(Avm1Objects, ProtoChainLookup)
{
    Realm R(7);
    Object* Base = R.NewObject();
    Object* Mid = R.NewObject();
    Object* Leaf = R.NewObject();
    Mid->SetProto(Base);
    Leaf->SetProto(Mid);
    R.Put(*Base, "a", Value(1.0));
    R.Put(*Mid, "b", Value(2.0));
    R.Put(*Leaf, "c", Value(3.0));
    R.Put(*Base, "b", Value(-2.0));  // shadowed by Mid's

    struct Case {
        const char* Name;
        Value Want;
    } Cases[] = {{"a", Value(1.0)}, {"b", Value(2.0)}, {"c", Value(3.0)}, {"d", Value()}};
    for (const Case& C : Cases)
        EXPECT_EQ(R.Get(*Leaf, C.Name), C.Want) << C.Name;

    // Assigning an inherited name creates an own property; the prototype keeps its value.
    R.Put(*Leaf, "a", Value(10.0));
    EXPECT_EQ(R.Get(*Leaf, "a"), Value(10.0));
    EXPECT_EQ(R.Get(*Base, "a"), Value(1.0));

    // __proto__ reads and relinks.
    EXPECT_EQ(R.Get(*Leaf, "__proto__"), Value(Mid));
    R.Put(*Leaf, "__proto__", Value(Base));
    EXPECT_EQ(R.Get(*Leaf, "b"), Value(-2.0));
    // A primitive is not made an object: nothing is inherited through it.
    R.Put(*Leaf, "__proto__", Value("text"));
    EXPECT_EQ(Leaf->Proto(), nullptr);
    EXPECT_EQ(R.Get(*Leaf, "b"), Value());
    EXPECT_EQ(R.Get(*Leaf, "length"), Value());
    R.Put(*Leaf, "__proto__", Value(Base));
    // Object.prototype's methods are inherited.
    EXPECT_TRUE(R.Get(*Leaf, "toString").IsObject());

    // A cycle is kept: a lookup that finds its name stops there, one that goes round gives
    // undefined and a ChainTooLong fault.
    R.Put(*Base, "__proto__", Value(Leaf));
    EXPECT_EQ(Base->Proto(), Leaf);
    EXPECT_EQ(R.Get(*Base, "c"), Value(3.0));
    EXPECT_FALSE(R.GetHeap().LastFault());
    EXPECT_EQ(R.Get(*Leaf, "d"), Value());
    ASSERT_TRUE(R.GetHeap().LastFault());
    EXPECT_EQ(R.GetHeap().LastFault()->Kind, FaultKind::ChainTooLong);
}

TEST(Avm1Objects, CaseSensitivityByVersion)
{
    struct Case {
        int Version;
        bool Shared;  // "Name" and "name" are one property
    } Cases[] = {{5, true}, {6, true}, {7, false}, {8, false}};
    for (const Case& C : Cases) {
        Realm R(C.Version);
        Object* O = R.NewObject();
        R.Put(*O, "Name", Value("first"));
        R.Put(*O, "name", Value("second"));
        EXPECT_EQ(R.Get(*O, "NAME"), C.Shared ? Value("second") : Value()) << C.Version;
        EXPECT_EQ(R.Get(*O, "Name"), C.Shared ? Value("second") : Value("first")) << C.Version;
        // The first spelling is kept.
        EXPECT_EQ(R.ForInNames(*O), C.Shared ? Names{"Name"} : (Names{"name", "Name"})) << C.Version;
        EXPECT_EQ(R.Get(*O, "TOSTRING").IsObject(), C.Shared) << C.Version;
        EXPECT_EQ(R.Get(*O, "__PROTO__").IsObject(), C.Shared) << C.Version;
    }
}

TEST(Avm1Objects, CaseInsensitiveNamesFoldLettersBeyondAscii)
{
    struct Case {
        const char* Stored;
        const char* Asked;
        bool Same;  // in SWF 6
    } Cases[] = {
        {"\u00C4", "\u00E4", true},                 // Latin-1
        {"\u04E4", "\u04E5", true},                 // Cyrillic
        {"\u01F3\u01F3", "\u01F2\u01F1", true},   // digraph: lower, title and upper case
        {"clip\u00C4\u01F2", "CLIP\u00E4\u01F1", true},
        {"\u023A", "\u2C65", false},               // letters later than Flash Player 8's table
        {"\u03F7", "\u03F8", false},
        {"\u00E4", "a", false},
    };
    for (int Version : {6, 7}) {
        for (int Filler : {0, 40}) {  // a few properties are searched in order, many through an index
            Realm R(Version);
            Object* O = R.NewObject();
            for (int I = 0; I < Filler; ++I)
                R.Put(*O, "p" + std::to_string(I), Value(double(I)));
            for (const Case& C : Cases) {
                R.Put(*O, C.Stored, Value(C.Stored));
                EXPECT_EQ(R.Get(*O, C.Asked), C.Same && Version == 6 ? Value(C.Stored) : Value())
                    << C.Stored << " as " << C.Asked << " in SWF " << Version;
            }
        }
    }
}

TEST(Avm1Objects, EnumerationOrder)
{
    Realm R(7);
    Object* Parent = R.NewObject();
    Object* Child = R.NewObject();
    Child->SetProto(Parent);
    for (const char* N : {"p1", "shared", "p2", "hiddenInChild"})
        R.Put(*Parent, N, Value(1.0));
    for (const char* N : {"c1", "c2", "shared", "c3", "hiddenInChild"})
        R.Put(*Child, N, Value(2.0));
    Child->ChangeFlags("hiddenInChild", PropFlag::DontEnum, 0);
    R.Put(*Child, "c2", Value(5.0));  // assignment keeps the position

    // The prototype's names come first.
    EXPECT_EQ(R.ForInNames(*Child), (Names{"p2", "p1", "c3", "shared", "c2", "c1"}));
    EXPECT_EQ(R.ForInNames(*Parent), (Names{"hiddenInChild", "p2", "shared", "p1"}));
    // Deleting and re-creating moves a name to the newest position.
    EXPECT_TRUE(R.Delete(*Child, "c1"));
    R.Put(*Child, "c1", Value(0.0));
    EXPECT_EQ(R.ForInNames(*Child), (Names{"p2", "p1", "c1", "c3", "shared", "c2"}));
    // Built-in methods are DontEnum.
    EXPECT_EQ(R.ForInNames(*R.NewObject()), Names{});
}

TEST(Avm1Objects, Flags)
{
    Realm R(7);
    Object* O = R.NewObject();
    struct Case {
        uint8_t Flags;
        bool Assigned, Deleted, Enumerated;
    } Cases[] = {
        {0, true, true, true},
        {PropFlag::DontEnum, true, true, false},
        {PropFlag::DontDelete, true, false, true},
        {PropFlag::ReadOnly, false, true, true},
        {PropFlag::All, false, false, false},
    };
    for (const Case& C : Cases) {
        O->Define("p", Value(1.0), C.Flags);
        EXPECT_EQ(R.ForInNames(*O).size(), C.Enumerated ? 1u : 0u) << int(C.Flags);
        R.Put(*O, "p", Value(2.0));
        EXPECT_EQ(R.Get(*O, "p"), Value(C.Assigned ? 2.0 : 1.0)) << int(C.Flags);
        EXPECT_EQ(R.Delete(*O, "p"), C.Deleted) << int(C.Flags);
        EXPECT_EQ(O->FindOwn("p") == nullptr, C.Deleted) << int(C.Flags);
        O->ChangeFlags("p", 0, PropFlag::All);
        R.Delete(*O, "p");
    }
    // A ReadOnly property in the chain blocks creating an own one.
    Object* Child = R.NewObject();
    Child->SetProto(O);
    O->Define("fixed", Value(1.0), PropFlag::ReadOnly);
    R.Put(*Child, "fixed", Value(2.0));
    EXPECT_EQ(Child->FindOwn("fixed"), nullptr);
    // ASSetPropFlags-style set and clear.
    O->ChangeFlags("fixed", PropFlag::DontDelete | PropFlag::DontEnum, PropFlag::ReadOnly);
    EXPECT_EQ(O->FindOwn("fixed")->Flags, PropFlag::DontDelete | PropFlag::DontEnum);
    EXPECT_FALSE(O->ChangeFlags("missing", 1, 0));
}

// A C++ object backing _x and a read-only _name, as a clip will.
struct Clip : Object {
    explicit Clip(Heap& H) : Object(H) {}
    double X = 0;
    int Sets = 0;
};

Value ClipXGet(Realm&, Object& O)
{
    auto* C = dynamic_cast<Clip*>(&O);
    return C ? Value(C->X) : Value();
}
void ClipXSet(Realm& R, Object& O, const Value& V)
{
    if (auto* C = dynamic_cast<Clip*>(&O)) {
        C->X = ToNumber(R, V);
        ++C->Sets;
    }
}
Value ClipNameGet(Realm&, Object&) { return Value("clip1"); }

const NativeAccessor ClipX{ClipXGet, ClipXSet};
const NativeAccessor ClipName{ClipNameGet, nullptr};

TEST(Avm1Objects, NativeProperties)
{
    Realm R(6);
    Object* ClipProto = R.NewObject();
    ClipProto->DefineNative("_x", &ClipX);
    ClipProto->DefineNative("_name", &ClipName);
    Clip* C = R.GetHeap().New<Clip>();
    C->SetProto(ClipProto);

    R.Put(*C, "_X", Value("12.5"));  // SWF 6: names are case-insensitive, values convert
    EXPECT_EQ(C->X, 12.5);
    EXPECT_EQ(C->Sets, 1);
    EXPECT_EQ(C->FindOwn("_x"), nullptr);  // the setter ran on the receiver, nothing stored
    EXPECT_EQ(R.Get(*C, "_x"), Value(12.5));
    R.Put(*C, "_name", Value("other"));
    EXPECT_EQ(R.Get(*C, "_name"), Value("clip1"));
    EXPECT_EQ(R.ForInNames(*C), Names{});
    EXPECT_FALSE(R.Delete(*ClipProto, "_x"));
    // On an object that is no clip the accessor gives undefined.
    Object* Plain = R.NewObject();
    Plain->SetProto(ClipProto);
    EXPECT_EQ(R.Get(*Plain, "_x"), Value());
}

TEST(Avm1Objects, DisplayPropertiesMatchInAnyCaseInEveryVersion)
{
    struct Case {
        const char* Name;
        bool Found;  // reaches the native _x of the clip's prototype
    } Cases[] = {
        {"_x", true}, {"_X", true}, {"_Name", false}, {"_xx", false}, {"x", false}, {"X", false},
    };
    for (int Version : {6, 7, 8}) {
        Realm R(Version);
        Object* ClipProto = R.NewObject();
        ClipProto->DefineNative("_x", &ClipX);
        Clip* C = R.GetHeap().New<Clip>();
        C->SetProto(ClipProto);
        C->X = 4;
        for (const Case& K : Cases)
            EXPECT_EQ(R.Get(*C, K.Name), K.Found ? Value(4.0) : Value()) << K.Name << " " << Version;
        R.Put(*C, "_X", Value(9.0));
        EXPECT_EQ(C->X, 9) << Version;
        EXPECT_TRUE(R.Has(*C, "_X")) << Version;
        // A data property of a display property's name keeps the version's rule.
        Object* Plain = R.NewObject();
        R.Put(*Plain, "_rotation", Value(1.0));
        EXPECT_EQ(R.Get(*Plain, "_ROTATION"), Version >= 7 ? Value() : Value(1.0)) << Version;
    }
}

namespace {

// A clip whose _x is intrinsic: its own whatever its prototype.
struct IntrinsicClip : Clip {
    explicit IntrinsicClip(Heap& H) : Clip(H)
    {
        FX.Name = "_x";
        FX.PropKind = Property::Kind::Native;
        FX.Native = &ClipX;
        FX.Flags = PropFlag::DontEnum | PropFlag::DontDelete;
    }
    const Property* Intrinsic(std::string_view Name) override { return Name == "_x" ? &FX : nullptr; }
    Property FX;
};

}  // namespace

TEST(Avm1Objects, IntrinsicPropertiesComeAfterOwnOnesAndBeforeThePrototype)
{
    Realm R(7);
    IntrinsicClip* C = R.GetHeap().New<IntrinsicClip>();
    Object* Proto = R.NewObject();
    Proto->Define("_x", Value("shadowed"));
    for (Object* P : {Proto, static_cast<Object*>(nullptr)}) {
        C->SetProto(P);
        R.Put(*C, "_x", Value(3.0));
        EXPECT_EQ(C->X, 3);
        EXPECT_EQ(R.Get(*C, "_x"), Value(3.0));
        EXPECT_TRUE(R.Has(*C, "_x"));
        EXPECT_EQ(C->FindOwn("_x"), nullptr);  // not own: hasOwnProperty, for..in, delete pass it by
        EXPECT_FALSE(R.Delete(*C, "_x"));
    }
    EXPECT_EQ(R.ForInNames(*C), Names{});
    // An object inheriting from the clip reaches it, with itself as the receiver.
    Object* Heir = R.NewObject();
    Heir->SetProto(C);
    EXPECT_EQ(R.Get(*Heir, "_x"), Value());
    // An own property of the name comes first.
    C->Define("_x", Value("own"));
    EXPECT_EQ(R.Get(*C, "_x"), Value("own"));
}

TEST(Avm1Objects, GetterSetterProperties)
{
    Realm R(7);
    Object* O = R.NewObject();
    Value Args[] = {Value("v"), Value(R.NewNative([](CallArgs& A) { return A.R.Get(*A.This.AsObject(), "store"); })),
                    Value(R.NewNative([](CallArgs& A) {
                        A.R.Put(*A.This.AsObject(), "store", Add2(A.R, A[0], Value("!")));
                        return Value();
                    }))};
    EXPECT_EQ(R.CallMethod(*O, "addProperty", Args), Value(true));
    Object* Child = R.NewObject();
    Child->SetProto(O);
    R.Put(*Child, "v", Value("x"));  // the inherited setter runs with the child as this
    EXPECT_EQ(R.Get(*Child, "store"), Value("x!"));
    EXPECT_EQ(R.Get(*Child, "v"), Value("x!"));
    EXPECT_EQ(R.Get(*O, "v"), Value());
    Value NoGetter[] = {Value("w"), Value(), Value()};
    EXPECT_EQ(R.CallMethod(*O, "addProperty", NoGetter), Value(false));
}

// A getter or setter that reaches its own property again nests 65 calls deep; the call beyond
// reads or writes the value slot, which keeps what the outermost assignment gave. Each property
// counts for itself.
TEST(Avm1Objects, AccessorCallsOnOnePropertyNestAtMost65Deep)
{
    static int Gets, Sets;
    Realm R(7);
    Object* O = R.NewObject();
    auto Define = [&](Object& On, const char* Name) {
        Value Args[] = {Value(Name), Value(R.NewNative([](CallArgs& A) {
                            ++Gets;
                            return A.R.Get(*A.This.AsObject(), "p");  // itself, or the other one
                        })),
                        Value(R.NewNative([](CallArgs& A) {
                            ++Sets;
                            A.R.Put(*A.This.AsObject(), "p", Value("inner"));
                            return Value();
                        }))};
        ASSERT_EQ(R.CallMethod(On, "addProperty", Args), Value(true));
    };
    Define(*O, "p");
    Gets = Sets = 0;
    EXPECT_EQ(R.Get(*O, "p"), Value());  // nothing stored yet
    EXPECT_EQ(Gets, 65);
    R.Put(*O, "p", Value("outer"));
    EXPECT_EQ(Sets, 65);
    Gets = 0;
    EXPECT_EQ(R.Get(*O, "p"), Value("outer"));
    EXPECT_EQ(Gets, 65);
    // Once the calls have returned the property may nest as deep again.
    Sets = 0;
    R.Put(*O, "p", Value("again"));
    EXPECT_EQ(Sets, 65);

    // Two objects whose getters read each other's property: 65 calls of each.
    Object* A = R.NewObject();
    Object* B = R.NewObject();
    A->Define("other", Value(B));
    B->Define("other", Value(A));
    for (Object* X : {A, B}) {
        Value Args[] = {Value("p"), Value(R.NewNative([](CallArgs& C) {
                            ++Gets;
                            return C.R.Get(*C.R.Get(*C.This.AsObject(), "other").AsObject(), "p");
                        })),
                        Value(Null{})};
        ASSERT_EQ(R.CallMethod(*X, "addProperty", Args), Value(true));
    }
    Gets = 0;
    (void)R.Get(*A, "p");
    EXPECT_EQ(Gets, 130);
}

TEST(Avm1Objects, Arrays)
{
    struct Case {
        int Version;
        const char* Name;
        uint32_t Length;
    } Cases[] = {
        {7, "6", 7}, {7, " 6", 0}, {7, "6xyz", 0}, {7, "06", 0}, {7, "x", 0}, {7, "4294967294", 4294967295u},
        {6, "6", 7}, {6, " 6", 7}, {6, "6xyz", 7}, {6, "x", 0},
    };
    for (const Case& C : Cases) {
        Limits L;
        L.MaxArrayLength = 0xFFFFFFFF;
        Realm R(C.Version, L);
        ArrayObject* A = R.NewArray();
        R.Put(*A, C.Name, Value(1.0));
        EXPECT_EQ(A->Length(), C.Length) << C.Version << " '" << C.Name << "'";
        EXPECT_EQ(R.Get(*A, "length"), Value(double(C.Length))) << C.Name;
    }
    Realm R(7);
    ArrayObject* A = R.NewArray();
    for (int I = 0; I < 5; ++I)
        R.Put(*A, std::to_string(I), Value(double(I)));
    R.Put(*A, "name", Value("kept"));
    R.Put(*A, "length", Value(2.0));
    EXPECT_EQ(A->Length(), 2u);
    EXPECT_EQ(R.Get(*A, "3"), Value());
    EXPECT_EQ(R.ForInNames(*A), (Names{"name", "1", "0"}));
    R.Put(*A, "length", Value(-1.0));  // not a length: ignored
    R.Put(*A, "length", Value(2.5));
    EXPECT_EQ(A->Length(), 2u);
    R.Put(*A, "length", Value("4"));
    EXPECT_EQ(A->Length(), 4u);
    EXPECT_EQ(R.Get(*A, "3"), Value());
}

TEST(Avm1Objects, CollectorFreesCyclesKeepsRoots)
{
    Realm R(7);
    const size_t Base = R.GetHeap().Count();
    EXPECT_EQ(R.Collect(), 0u);  // built-ins stay
    EXPECT_EQ(R.GetHeap().Count(), Base);

    // A cycle of two reachable from nothing, and a chain reachable from a root.
    Object* A = R.NewObject();
    Object* B = R.NewObject();
    R.Put(*A, "b", Value(B));
    R.Put(*B, "a", Value(A));
    Object* Root = R.NewObject();
    Object* Held = R.NewObject();
    Object* Proto = R.NewObject();
    R.Put(*Root, "held", Value(Held));
    Held->SetProto(Proto);
    FunctionObject* Getter = R.NewNative([](CallArgs&) { return Value(); });
    Held->DefineAccessor("g", Getter, nullptr);
    // Something only the global object reaches.
    Object* Global = R.NewObject();
    R.Put(*R.Global(), "kept", Value(Global));

    EXPECT_EQ(R.Collect([&](Tracer& T) { T.Mark(Root); }), 2u);
    EXPECT_EQ(R.GetHeap().Count(), Base + 5);
    EXPECT_EQ(R.Get(*R.Get(*Root, "held").AsObject(), "__proto__"), Value(Proto));

    // Unrooting frees the rest but the global's.
    EXPECT_EQ(R.Collect(), 4u);
    EXPECT_EQ(R.GetHeap().Count(), Base + 1);
    R.Delete(*R.Global(), "kept");
    EXPECT_EQ(R.Collect(), 1u);
    EXPECT_EQ(R.GetHeap().Count(), Base);
}

// A script function whose code holds an object, and a host that runs it and has a root.
struct Code : ScriptCode {
    Object* Captured;
    explicit Code(Object* O) : Captured(O) {}
    void Trace(Tracer& T) override { T.Mark(Captured); }
};

struct Host : ScriptHost {
    Object* Root = nullptr;
    int Calls = 0;
    Value CallScript(Realm& R, FunctionObject& F, const Value& This, std::span<const Value> Args) override
    {
        ++Calls;
        return R.Get(*static_cast<Code*>(F.Script())->Captured, "answer");
    }
    void TraceRoots(Tracer& T) override { T.Mark(Root); }
};

TEST(Avm1Objects, ScriptFunctionsThroughTheHost)
{
    Realm R(7);
    Object* Captured = R.NewObject();
    R.Put(*Captured, "answer", Value(42.0));
    FunctionObject* F = R.NewScript(std::make_unique<Code>(Captured));
    ASSERT_TRUE(F);
    EXPECT_EQ(R.Get(*R.Get(*F, "prototype").AsObject(), "constructor"), Value(F));

    EXPECT_EQ(R.Call(Value(F), Value()), Value());  // no host yet
    Host H;
    R.SetScriptHost(&H);
    EXPECT_EQ(R.Call(Value(F), Value()), Value(42.0));
    // Function.prototype.call reaches the script function too.
    EXPECT_EQ(R.CallMethod(*F, "call"), Value(42.0));
    EXPECT_EQ(H.Calls, 2);
    // A script toString drives conversion to text, which takes strings only from it: this one
    // gives a number.
    Object* O = R.NewObject();
    R.Put(*O, "toString", Value(F));
    EXPECT_EQ(ToString(R, Value(O)), "[type Object]");
    EXPECT_EQ(H.Calls, 3);

    const size_t Before = R.GetHeap().Count();
    H.Root = F;  // F, its prototype and the captured object survive; O does not
    EXPECT_EQ(R.Collect(), 1u);
    EXPECT_EQ(R.GetHeap().Count(), Before - 1);
    EXPECT_EQ(R.Call(Value(F), Value()), Value(42.0));
    R.SetScriptHost(nullptr);
}

TEST(Avm1Objects, LimitsAreReported)
{
    Limits L;
    L.MaxObjects = 3;
    L.MaxStringLength = 8;
    L.MaxArrayLength = 100;
    Realm R(7, L);
    EXPECT_FALSE(R.GetHeap().LastFault());

    std::vector<Object*> Made;
    for (int I = 0; I < 5; ++I)
        Made.push_back(R.NewObject());
    EXPECT_NE(Made[2], nullptr);
    EXPECT_EQ(Made[3], nullptr);
    ASSERT_TRUE(R.GetHeap().LastFault());
    EXPECT_EQ(R.GetHeap().LastFault()->Kind, FaultKind::TooManyObjects);
    R.GetHeap().ClearFault();
    // Collecting makes room again.
    R.Collect();
    EXPECT_NE(R.NewObject(), nullptr);
    EXPECT_FALSE(R.GetHeap().LastFault());

    EXPECT_EQ(Add2(R, Value("abcd"), Value("efgh")), Value("abcdefgh"));
    EXPECT_EQ(Add2(R, Value("abcd"), Value("efghi")), Value(""));
    ASSERT_TRUE(R.GetHeap().LastFault());
    EXPECT_EQ(R.GetHeap().LastFault()->Kind, FaultKind::StringTooLong);
    R.GetHeap().ClearFault();

    R.Collect();
    ArrayObject* A = R.NewArray();
    ASSERT_TRUE(A);
    R.Put(*A, "99", Value(1.0));
    EXPECT_EQ(A->Length(), 100u);
    EXPECT_FALSE(R.GetHeap().LastFault());
    R.Put(*A, "100", Value(1.0));
    EXPECT_EQ(A->Length(), 100u);
    EXPECT_EQ(A->FindOwn("100"), nullptr);
    R.Put(*A, "length", Value(1000.0));
    EXPECT_EQ(A->Length(), 100u);
    ASSERT_TRUE(R.GetHeap().LastFault());
    EXPECT_EQ(R.GetHeap().LastFault()->Kind, FaultKind::ArrayTooLong);
}

}  // namespace

TEST(Avm1Objects, ObjectPrototypeMethods)
{
    Realm R(7);
    Value O = New(R, "Object");
    R.Put(*O.AsObject(), "own", Value(1));
    Object* Child = R.NewObject();
    Child->SetProto(O.AsObject());
    const Value C(Child);
    R.Put(*R.ObjectPrototype(), "inherited", Value(2));
    struct Case {
        const char* What;
        Value Got, Want;
    } Cases[] = {
        {"own property", Method(R, O, "hasOwnProperty", {Value("own")}), Value(true)},
        {"inherited property", Method(R, C, "hasOwnProperty", {Value("own")}), Value(false)},
        {"its link to its prototype", Method(R, C, "hasOwnProperty", {Value("__proto__")}), Value(true)},
        {"no link without a prototype", Method(R, Value(R.ObjectPrototype()), "hasOwnProperty", {Value("__proto__")}),
         Value(false)},
        {"the link, by its exact name from SWF 7", Method(R, C, "hasOwnProperty", {Value("__PROTO__")}), Value(false)},
        {"enumerable own property", Method(R, O, "isPropertyEnumerable", {Value("own")}), Value(true)},
        {"built-in method, not enumerable", Method(R, O, "isPropertyEnumerable", {Value("toString")}), Value(false)},
        {"inherited, not own", Method(R, O, "isPropertyEnumerable", {Value("inherited")}), Value(false)},
        {"prototype of its child", Method(R, O, "isPrototypeOf", {C}), Value(true)},
        {"Object.prototype of both", Method(R, Value(R.ObjectPrototype()), "isPrototypeOf", {C}), Value(true)},
        {"not of itself", Method(R, O, "isPrototypeOf", {O}), Value(false)},
        {"not of its parent", Method(R, C, "isPrototypeOf", {O}), Value(false)},
        {"not of a primitive", Method(R, O, "isPrototypeOf", {Value(3)}), Value(false)},
        {"toString", Method(R, O, "toString"), Value("[object Object]")},
        {"valueOf", Method(R, O, "valueOf"), O},
    };
    for (const Case& K : Cases)
        EXPECT_EQ(K.Got, K.Want) << K.What;
}

namespace {

// An object's own properties, in order, as "name flags kind", and those of the objects they hold
// to Depth levels.
void Describe(const Object& O, int Depth, const std::string& Prefix, Names& Out)
{
    for (const Property& P : O.OwnProperties()) {
        Out.push_back(Prefix + P.Name + " " + std::to_string(P.Flags) + " " + std::to_string(int(P.PropKind)) + " " +
                      (P.Data.IsObject() ? P.Data.AsObject()->TypeOf() : "-"));
        if (Depth > 0 && P.Data.IsObject())
            Describe(*P.Data.AsObject(), Depth - 1, Prefix + P.Name + ".", Out);
    }
}

Names Describe(const Realm& R, int Depth)
{
    Names Out;
    Describe(*R.Global(), Depth, "", Out);
    return Out;
}

}  // namespace

TEST(Avm1Objects, BuiltInsMadeOnFirstUseMatchThoseMadeAtOnce)
{
    for (int Version : {5, 6, 7, 8, 10}) {
        SCOPED_TRACE("SWF " + std::to_string(Version));
        Realm AtOnce(Version, {}, false);
        Realm OnUse(Version);
        Names Placeholders, Made = Describe(AtOnce, 0);
        for (const Property& P : OnUse.Global()->OwnProperties())
            Placeholders.push_back(P.Name + " " + std::to_string(P.Flags));
        for (std::string& Line : Made)
            Line.erase(Line.find(' ', Line.find(' ') + 1));
        EXPECT_EQ(Placeholders, Made) << "the globals and their flags, before any is made";
        EXPECT_LT(OnUse.GetHeap().Count(), AtOnce.GetHeap().Count());

        OnUse.MaterializeAll();
        EXPECT_EQ(Describe(OnUse, 2), Describe(AtOnce, 2));
    }
}

TEST(Avm1Objects, BuiltInMadeOnFirstUseKeepsWhatTheMovieDid)
{
    Limits L;
    L.MaxObjects = 2;
    Realm R(8, L);
    Object& G = *R.Global();
    ASSERT_TRUE(G.ChangeFlags("Math", 0, PropFlag::DontEnum));
    ASSERT_TRUE(R.Delete(G, "ContextMenuItem"));
    R.Put(G, "Date", Value(5.0));

    EXPECT_EQ(R.Get(G, "Date"), Value(5.0));
    ASSERT_TRUE(GlobalValue(R, "Math").IsObject());
    EXPECT_EQ(Method(R, GlobalValue(R, "Math"), "max", {Value(2.0), Value(3.0)}), Value(3.0));
    const Names ForIn = R.ForInNames(G);
    EXPECT_NE(std::find(ForIn.begin(), ForIn.end(), "Math"), ForIn.end()) << "made enumerable before it was made";
    EXPECT_EQ(std::string(GlobalValue(R, "ContextMenu").AsObject()->TypeOf()), "function");
    EXPECT_EQ(G.FindOwn("ContextMenuItem"), nullptr) << "deleted before its sibling was made";

    // What the built-ins made does not count against the movie's objects.
    EXPECT_NE(R.NewObject(), nullptr);
    EXPECT_NE(R.NewObject(), nullptr);
    EXPECT_FALSE(R.GetHeap().LastFault());
}
