// The classes that answer as an offline player: ExternalInterface's helpers, SharedObject,
// LocalConnection's checks, PrintJob, Camera and Microphone, ASSetNative and ASSetNativeAccessor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Calls.h"
#include "Operators.h"
#include "Realm.h"

using namespace swf::avm1;

namespace {

Value ExternalInterface(Realm& R)
{
    return R.Get(R.Package("flash.external"), "ExternalInterface");
}

Value Static(Realm& R, const char* Name, const std::vector<Value>& Args)
{
    Value C = ExternalInterface(R);
    return R.Call(R.Get(*C.AsObject(), Name), C, Args);
}

// Each row names a static helper, its arguments and the expected result. An empty string and a
// missing argument both give null from _escapeXML, while an explicit undefined is turned into
// text. _unescapeXML decodes one level only: "&amp;gt;" becomes "&gt;", and "&Lt;" and "&#x20;"
// stay as written. The array helpers read a string through its length of 3, not its characters:
// _arrayToJS gives three undefined entries and _argumentsToXML gives two.
TEST(Avm1Offline, ExternalInterfaceText)
{
    struct Case {
        const char* Fn;
        std::vector<Value> Args;
        Value Want;
    } Cases[] = {
        {"_escapeXML", {}, Value(Null{})},
        {"_escapeXML", {Value("")}, Value(Null{})},
        {"_escapeXML", {Value()}, Value("undefined")},
        {"_escapeXML", {Value("a<&>\"';")}, Value("a&lt;&amp;&gt;&quot;&apos;;")},
        {"_unescapeXML", {Value("&amp;gt;&lt;&Lt;&#x20;")}, Value("&gt;<&Lt;&#x20;")},
        {"_jsQuoteString", {Value("\\\"'")}, Value("\\\\\"'")},
        {"_toXML", {}, Value("<undefined/>")},
        {"_toXML", {Value(Null{})}, Value("<null/>")},
        {"_toXML", {Value(-2.5)}, Value("<number>-2.5</number>")},
        {"_toXML", {Value("")}, Value("<string>null</string>")},
        {"_toXML", {Value("<a>")}, Value("<string>&lt;a&gt;</string>")},
        {"_argumentsToXML", {Value("abc")}, Value("<arguments><undefined/><undefined/></arguments>")},
        {"_objectToXML", {Value(true)}, Value("<object></object>")},
        {"_toJS", {}, Value("undefined")},
        {"_toJS", {Value("a\"b")}, Value("\"a\\\"b\"")},
        {"_toJS", {Value(-2.5)}, Value("-2.5")},
        {"_arrayToJS", {Value("abc")}, Value("[undefined,undefined,undefined]")},
        {"_objectToJS", {Value(true)}, Value("({})")},
        {"_callOut", {Value("<invoke name=\"f\"/>")}, Value(Null{})},
        {"_evalJS", {Value("1")}, Value(Null{})},
        {"call", {Value("f")}, Value(Null{})},
        {"addCallback", {Value("f"), Value(), Value()}, Value(false)},
    };
    for (const Case& C : Cases) {
        // A fresh SWF 8 realm for each row keeps one helper's effects from reaching the next.
        Realm R(8);
        // The message names the function and its first argument, so a failure points straight at
        // its row.
        EXPECT_EQ(Static(R, C.Fn, C.Args), C.Want) << C.Fn << " " << (C.Args.empty() ? "" : ToString(R, C.Args[0]));
    }
}

TEST(Avm1Offline, ExternalInterfaceStructures)
{
    Realm R(8);
    // The nested empty array checks that recursion closes an empty container as <array></array>
    // rather than as a self-closing tag.
    Value Arr = ArrayOf(R, {Value(true), Value(1.0), ArrayOf(R, {})});
    EXPECT_EQ(Static(R, "_toXML", {Arr}),
              Value("<array><property id=\"0\"><true/></property><property id=\"1\"><number>1</number></property>"
                    "<property id=\"2\"><array></array></property></array>"));
    Value O = Value(R.NewObject());
    R.Put(*O.AsObject(), "x", Value("y"));
    EXPECT_EQ(Static(R, "_toXML", {O}), Value("<object><property id=\"x\"><string>y</string></property></object>"));
    // An object with a length is written as an array; a function as null.
    R.Put(*O.AsObject(), "length", Value(1.0));
    // With length 1 and no "0" property, one undefined entry is written and "x" is dropped, so
    // length decides which keys are read.
    EXPECT_EQ(Static(R, "_toXML", {O}), Value("<array><property id=\"0\"><undefined/></property></array>"));
    EXPECT_EQ(Static(R, "_toXML", {GlobalValue(R, "parseInt")}), Value("<null/>"));
    // _toJS uses the same length rule, so the object becomes a one-element array literal.
    EXPECT_EQ(Static(R, "_toJS", {O}), Value("[undefined]"));
    Value Plain = Value(R.NewObject());
    // The name contains a space, which checks that _toJS quotes keys and wraps object literals in
    // parentheses.
    R.Put(*Plain.AsObject(), "a b", Value("c"));
    EXPECT_EQ(Static(R, "_toJS", {ArrayOf(R, {Value(true), Plain, Value(Null{})})}),
              Value("[true,({\"a b\":\"c\"}),null]"));

    // A cycle ends at the depth limit instead of recursing for ever.
    Object* Self = R.NewObject();
    R.Put(*Self, "me", Value(Self));
    // Only the type of the result is checked, since the exact text depends on how deep the cycle
    // is written before the limit stops it.
    EXPECT_TRUE(Static(R, "_toXML", {Value(Self)}).IsString());

    // Reading back: nodeName decides, firstChild holds the text.
    struct Case {
        const char* Name;
        Value Child;
        Value Want;
    } Reads[] = {
        {"number", Value(" -2.1"), Value(-2.1)},
        {"string", Value("a&amp;b"), Value("a&b")},
        {"true", Value(), Value(true)},
        {"null", Value(), Value(Null{})},
        {"Null", Value(), Value()},
    };
    for (const Case& C : Reads) {
        // A plain object with only nodeName and firstChild stands in for an XML node, so _toAS
        // reads nothing else from it.
        Object* Node = R.NewObject();
        R.Put(*Node, "nodeName", Value(C.Name));
        R.Put(*Node, "firstChild", C.Child);
        // The rows show that number text may carry a leading space, that string text is unescaped,
        // and that "Null" with a capital is not recognised and gives undefined.
        EXPECT_EQ(Static(R, "_toAS", {Value(Node)}), C.Want) << C.Name;
    }
}

TEST(Avm1Offline, ExternalInterfaceMembersAreSwf8)
{
    // In a SWF 7 realm, call exists while _toXML and available do not; in SWF 8, available reads
    // false.
    Realm R(7);
    Value C = ExternalInterface(R);
    EXPECT_TRUE(R.Get(*C.AsObject(), "_toXML").IsUndefined());
    EXPECT_TRUE(R.Get(*C.AsObject(), "available").IsUndefined());
    EXPECT_TRUE(R.Get(*C.AsObject(), "call").IsObject());
    Realm R8(8);
    EXPECT_EQ(R8.Get(*ExternalInterface(R8).AsObject(), "available"), Value(false));
}

TEST(Avm1Offline, NoCameraOrMicrophone)
{
    // Both versions are checked, so the two classes must exist from SWF 5 on.
    for (const int Version : {5, 8}) {
        Realm R(Version);
        for (const char* Class : {"Camera", "Microphone"}) {
            Value C = GlobalValue(R, Class);
            ASSERT_EQ(TypeOf(C), "function") << Class << " in SWF " << Version;
            // get returns null and names is an empty array, so a movie finds no device.
            EXPECT_EQ(Method(R, C, "get"), Value(Null{})) << Class;
            Value Names = Prop(R, C, "names");
            ASSERT_TRUE(Names.IsObject()) << Class;
            EXPECT_EQ(Prop(R, Names, "length"), Value(0.0)) << Class;
        }
    }
}

TEST(Avm1Offline, SharedObject)
{
    Realm R(8);
    Value SO = GlobalValue(R, "SharedObject");
    // getLocal is called with the class as this, as a movie would call it.
    auto GetLocal = [&](const char* Name) {
        const std::vector<Value> Args = {Value(Name)};
        return R.Call(R.Get(*SO.AsObject(), "getLocal"), SO, Args);
    };
    Value A = GetLocal("prefs");
    ASSERT_TRUE(A.IsObject());
    EXPECT_EQ(GetLocal("prefs"), A);  // the same object for the life of the player
    EXPECT_NE(GetLocal("other"), A);
    // Names that are empty or contain a space, ':', '~' or '?' give null and no object.
    for (const char* Bad : {"", "a b", "a:b", "a~", "x?"})
        EXPECT_EQ(GetLocal(Bad), Value(Null{})) << Bad;

    Value Data = Prop(R, A, "data");
    ASSERT_TRUE(Data.IsObject());
    EXPECT_EQ(Method(R, A, "getSize"), Value(0.0));
    // name (2 + 1) + number (9) + end (1); name (2 + 1) + string (3 + 2) + end (1)
    R.Put(*Data.AsObject(), "n", Value(1.0));
    R.Put(*Data.AsObject(), "s", Value("ab"));
    // (2 + 1 + 9 + 1) + (2 + 1 + 5 + 1) = 13 + 9 = 22.
    EXPECT_EQ(Method(R, A, "getSize"), Value(22.0));
    // The test expects flush to report false.
    EXPECT_EQ(Method(R, A, "flush"), Value(false));
    Method(R, A, "clear");
    EXPECT_EQ(Method(R, A, "getSize"), Value(0.0));
    // Data was read before clear, so clear empties the same data object rather than replacing it.
    EXPECT_TRUE(Prop(R, Data, "n").IsUndefined());

    // A strict array: 1 + count 4 + number 9 + hole 1 + number 9, in a property of 2 + 1 + 1.
    ArrayObject* Strict = R.NewArray();
    R.Put(*Strict, "0", Value(1.0));
    R.Put(*Strict, "2", Value(2.0));
    R.Put(*Data.AsObject(), "a", Value(Strict));
    // The array is 1 + 4 + 9 + 1 + 9 = 24; with its property name and end byte, 2 + 1 + 24 + 1 =
    // 28.
    EXPECT_EQ(Method(R, A, "getSize"), Value(28.0));
    // With a named property it is an ECMA array: 1 + count 4 + end 3, and each name and value.
    R.Put(*Strict, "p", Value(true));
    // (3 + 9) + (3 + 9) + (3 + 2) is keys "0", "2" and "p" with their values, and the hole at
    // index 1 is no longer counted. The total is 3 + 37 + 1 = 41.
    EXPECT_EQ(Method(R, A, "getSize"), Value(2 + 1 + (1 + 4 + (3 + 9) + (3 + 9) + (3 + 2) + 3) + 1.0));
    // A getter is not called: its property counts as undefined.
    Method(R, A, "clear");
    Object* WithGetter = R.NewObject();
    // The getter returns a long string, so if it were called the size would grow and the check
    // would fail.
    WithGetter->DefineAccessor("g", R.NewNative([](CallArgs&) { return Value("a long value"); }), nullptr);
    R.Put(*Data.AsObject(), "o", Value(WithGetter));
    // Object marker 1, key "g" 2 + 1, undefined 1 and end 3 make 8; the total is 3 + 8 + 1 = 12.
    EXPECT_EQ(Method(R, A, "getSize"), Value(2 + 1 + (1 + 2 + 1 + 1 + 3) + 1.0));
}

TEST(Avm1Offline, LocalConnectionChannels)
{
    Realm R(8);
    Value A = New(R, "LocalConnection");
    Value B = New(R, "LocalConnection");
    struct Case {
        Value* Who;
        const char* Fn;
        Value Arg;
        Value Want;
    } Cases[] = {
        {&A, "connect", Value(Null{}), Value(false)},
        {&A, "connect", Value(0.0), Value(false)},
        {&A, "connect", Value(""), Value(false)},
        {&A, "connect", Value("localhost:x"), Value(false)},
        {&A, "connect", Value("Channel"), Value(true)},
        {&B, "connect", Value("cHANNEL"), Value(false)},  // taken: names compare without case
        {&A, "connect", Value("other"), Value(false)},    // A has a channel
        {&A, "close", Value(), Value()},
        {&B, "connect", Value("channel"), Value(true)},
    };
    // The rows run in order on the shared A and B, so each row depends on the ones before it.
    for (const Case& C : Cases)
        EXPECT_EQ(Method(R, *C.Who, C.Fn, {C.Arg}), C.Want) << C.Fn << " " << ToString(R, C.Arg);
    // The test expects domain to return localhost.
    EXPECT_EQ(Method(R, A, "domain"), Value("localhost"));
}

TEST(Avm1Offline, AsSetNative)
{
    Realm R(7);
    Object* O = R.NewObject();
    R.Put(*O, "b", Value("kept"));
    // b is given DontEnum first, so the later flag check shows that ASSetNative leaves an existing
    // property's flags alone.
    O->ChangeFlags("b", PropFlag::DontEnum, 0);
    // Date's numbers: getTime is 16; names take numbers in order, empty ones too; a version
    // prefix hides a new name from older movies; an existing property keeps its flags.
    CallGlobal(R, "ASSetNative", {Value(O), Value(103.0), Value(",t,8h,1a,b,2c"), Value(15.0)});
    Value D = New(R, "Date", {Value(1234.0)});
    // Calling t with the Date as this returns its time, 1234.
    EXPECT_EQ(R.Call(R.Get(*O, "t"), D), Value(1234.0));
    EXPECT_TRUE(R.Get(*O, "h").IsUndefined());
    EXPECT_TRUE(O->FindOwn("h"));
    EXPECT_TRUE(R.Get(*O, "a").IsObject());
    EXPECT_EQ(O->FindOwn("b")->Flags, PropFlag::DontEnum);
    // b now holds a native function, yet its DontEnum flag is unchanged.
    EXPECT_TRUE(R.Get(*O, "b").IsObject());
    EXPECT_TRUE(O->FindOwn("2c"));

    // Accessors take two numbers a name: Math's abs as getter, min as setter.
    Object* P = R.NewObject();
    // x takes entries 0 and 1, the empty name uses 2 and 3, and y takes 4 and 5.
    CallGlobal(R, "ASSetNativeAccessor", {Value(P), Value(200.0), Value("x,,y")});
    // Reading x calls abs with no argument, which gives NaN.
    EXPECT_TRUE(std::isnan(ToNumber(R, R.Get(*P, "x"))));  // abs()
    EXPECT_EQ(P->FindOwn("y")->Getter, R.NativeEntry(200, 4));
    EXPECT_EQ(P->FindOwn("y")->Setter, R.NativeEntry(200, 5));
    // Entry 17 of table 200 being Math.pow confirms that table 200 is Math's.
    EXPECT_EQ(R.NativeEntry(200, 17), R.Get(*GlobalValue(R, "Math").AsObject(), "pow").ObjectOrNull());
}

TEST(Avm1Offline, PrintJobHasNoPrinter)
{
    Realm Old(6);
    // PrintJob is absent before SWF 7.
    EXPECT_TRUE(GlobalValue(Old, "PrintJob").IsUndefined());
    Realm R(7);
    Value J = New(R, "PrintJob", {});
    ASSERT_TRUE(J.IsObject());
    // start and addPage both return false in this realm.
    EXPECT_EQ(R.Call(R.Get(*J.AsObject(), "start"), J), Value(false));
    const std::vector<Value> Page = {Value(0.0)};
    EXPECT_EQ(R.Call(R.Get(*J.AsObject(), "addPage"), J, Page), Value(false));
    // The sizes read 0 and ignore what is set; a method set on the job hides the prototype's.
    R.Put(*J.AsObject(), "pageWidth", Value("test"));
    R.Put(*J.AsObject(), "send", Value("test"));
    EXPECT_EQ(R.Get(*J.AsObject(), "pageWidth"), Value(0.0));
    // An own property set on the job shadows the prototype's send.
    EXPECT_EQ(R.Get(*J.AsObject(), "send"), Value("test"));
}

}  // namespace
