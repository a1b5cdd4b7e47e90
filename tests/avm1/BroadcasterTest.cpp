/*
 * Checks the listener handling installed by AsBroadcaster.initialize and the input-related
 * globals. Listener objects carry the native Record as onPing, which appends "name:arg" to the
 * global log string, so each broadcastMessage is checked by reading the log back; add and remove
 * results are compared as strings. Key, Mouse, Selection, Accessibility and System are checked by
 * the typeof of their members and the values they report with no input, across realm versions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "Calls.h"
#include "Operators.h"
#include "Realm.h"

using namespace swf::avm1;

namespace {

// A listener method: appends "name:arg" to the global log.
Value Record(CallArgs& A)
{
    // A this that is no object logs as "?"; entries after the first are joined by commas.
    Object* Self = A.This.ObjectOrNull();
    std::string Entry = (Self ? ToString(A.R, A.R.Get(*Self, "name")) : "?") + ":" + ToString(A.R, A[0]);
    std::string Log = ToString(A.R, A.R.Get(*A.R.Global(), "log"));
    A.R.Put(*A.R.Global(), "log", Value(Log.empty() ? Entry : Log + "," + Entry));
    return Value();
}

Value Listener(Realm& R, const char* Name)
{
    Object* L = R.NewObject();
    R.Put(*L, "name", Value(Name));
    // Each listener has its own name but shares Record as onPing.
    R.DefineMethod(*L, "onPing", Record);
    return Value(L);
}

TEST(Avm1Broadcaster, ListenersInOrderOnceEach)
{
    Realm R(7);
    R.Put(*R.Global(), "log", Value(""));
    Value Source(R.NewObject());
    Value B = GlobalValue(R, "AsBroadcaster");
    // Gives Source the addListener, removeListener and broadcastMessage methods and the _listeners
    // array the steps use.
    Method(R, B, "initialize", {Source});
    Value A = Listener(R, "a"), Bl = Listener(R, "b"), C = Listener(R, "c");
    // Re-adding a present listener returns true and moves it to the end, so b fires before a;
    // removing an absent one returns false; a ping with no listeners logs nothing.
    struct Step {
        const char* Op;  // add, remove, ping
        Value Who;
        const char* Want;  // the result as a string; for ping, the log it adds
    } Steps[] = {
        {"ping", Value(), ""},
        {"add", A, "true"},
        {"add", Bl, "true"},
        {"add", A, "true"},  // a again: moved to the end, not twice
        {"ping", Value(1.0), "b:1,a:1"},
        {"remove", Bl, "true"},
        {"remove", Bl, "false"},
        {"add", C, "true"},
        {"ping", Value("x"), "a:x,c:x"},
        {"remove", A, "true"},
        {"remove", C, "true"},
        {"ping", Value(), ""},
    };
    for (const Step& S : Steps) {
        std::string Op = S.Op;
        // The log is reset before every step, so a ping's Want is only what that ping added.
        R.Put(*R.Global(), "log", Value(""));
        if (Op == "ping") {
            Method(R, Source, "broadcastMessage", {Value("onPing"), S.Who});
            EXPECT_EQ(ToString(R, GlobalValue(R, "log")), S.Want) << "ping " << S.Want;
        } else {
            Value Got = Method(R, Source, Op == "add" ? "addListener" : "removeListener", {S.Who});
            EXPECT_EQ(ToString(R, Got), S.Want) << Op;
        }
    }
    // After the last removals the _listeners array is empty.
    EXPECT_EQ(ToString(R, Prop(R, Prop(R, Source, "_listeners"), "length")), "0");
}

TEST(Avm1Broadcaster, InputObjects)
{
    Realm R(6);
    struct Case {
        const char* Object;
        const char* Name;
        const char* Want;  // typeof, or the value of a constant
    } Cases[] = {
        {"Mouse", "show", "function"},       {"Mouse", "hide", "function"},
        {"Mouse", "addListener", "function"}, {"Mouse", "_listeners", "object"},
        {"Key", "isDown", "function"},        {"Key", "getCode", "function"},
        {"Key", "broadcastMessage", "function"}, {"Key", "_listeners", "object"},
        {"Key", "SPACE", "32"},               {"Key", "LEFT", "37"},
        {"Key", "DELETEKEY", "46"},           {"Key", "CAPSLOCK", "20"},
        {"Selection", "getFocus", "function"}, {"Selection", "addListener", "function"},
        {"Accessibility", "isActive", "function"},
    };
    for (const Case& C : Cases) {
        Value V = Prop(R, GlobalValue(R, C.Object), C.Name);
        // Objects are judged by typeof, other members by their string value.
        std::string Got = V.IsObject() ? TypeOf(V) : ToString(R, V);
        EXPECT_EQ(Got, C.Want) << C.Object << "." << C.Name;
    }
    // Without input: no key down, no focus, no selection, no screen reader.
    EXPECT_EQ(ToString(R, Method(R, GlobalValue(R, "Key"), "isDown", {Value(32.0)})), "false");
    EXPECT_TRUE(Method(R, GlobalValue(R, "Selection"), "getFocus").IsNull());
    // getBeginIndex reports -1 when nothing is selected.
    EXPECT_EQ(ToString(R, Method(R, GlobalValue(R, "Selection"), "getBeginIndex")), "-1");
    EXPECT_EQ(ToString(R, Method(R, GlobalValue(R, "Accessibility"), "isActive")), "false");

    Realm R5(5);  // Accessibility's methods come with SWF 6
    EXPECT_TRUE(Prop(R5, GlobalValue(R5, "Accessibility"), "isActive").IsUndefined());
}

// System.capabilities: the types Flash gives each property, and $version's text.
TEST(Avm1System, Capabilities)
{
    Realm R(8);
    Value Caps = Prop(R, GlobalValue(R, "System"), "capabilities");
    struct Case {
        const char* Name;
        const char* Type;
    } Cases[] = {{"version", "string"},         {"os", "string"},          {"screenResolutionX", "number"},
                 {"pixelAspectRatio", "number"}, {"hasAudio", "boolean"},   {"isDebugger", "boolean"},
                 {"serverString", "string"},     {"language", "string"},    {"hasIME", "boolean"}};
    for (const Case& C : Cases)
        EXPECT_EQ(TypeOf(Prop(R, Caps, C.Name)), C.Type) << C.Name;
    // version must equal PlayerVersion exactly; serverString need only contain the fragment
    // searched for.
    EXPECT_EQ(ToString(R, Prop(R, Caps, "version")), PlayerVersion);
    EXPECT_NE(ToString(R, Prop(R, Caps, "serverString")).find("V=WIN%208%2C0%2C0%2C0"), std::string::npos);
    Value Security = Prop(R, GlobalValue(R, "System"), "security");
    // allowDomain answers false with no argument and true when given a domain.
    EXPECT_EQ(ToString(R, Method(R, Security, "allowDomain")), "false");
    EXPECT_EQ(ToString(R, Method(R, Security, "allowDomain", {Value("example.org")})), "true");
    EXPECT_EQ(ToString(R, Prop(R, GlobalValue(R, "System"), "exactSettings")), "true");
    Realm R5(5);  // exactSettings comes with SWF 6
    EXPECT_TRUE(Prop(R5, GlobalValue(R5, "System"), "exactSettings").IsUndefined());
}

}  // namespace
