// The interpreter on small scripts, checked by what they trace. Expected results are the
// behaviour the ActionScript documentation gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Actions.h"
#include "Assembler.h"
#include "Interpreter.h"
#include "Realm.h"
#include "Work.h"

using namespace swf;
using namespace swf::avm1;

namespace {

using Lines = std::vector<std::string>;

// A clip with a timeline of Frames frames and no display list.
class TestClip : public TimelineObject {
public:
    TestClip(Heap& H, int Frames, TestClip* Parent) : TimelineObject(H), FFrames(Frames), FParent(Parent) {}

    bool Alive() const override { return !Gone; }
    bool Removed() const override { return Gone; }
    bool RemoveClip() override { return Gone = true; }
    TimelineObject* ParentClip() override { return FParent; }
    void Play() override { Playing = true; }
    void Stop() override { Playing = false; }
    void GotoFrame(int Frame, bool P) override
    {
        Frame0 = std::clamp(Frame, 0, FFrames - 1);
        Playing = P;
    }
    bool GotoLabel(std::string_view Label, bool P) override
    {
        if (Label != "end")
            return false;
        GotoFrame(FFrames - 1, P);
        return true;
    }
    int CurrentFrame() const override { return Frame0 + 1; }
    int TotalFrames() const override { return FFrames; }
    std::string SlashPath() const override { return FParent ? "/" + Name : "/"; }
    std::string DotPath() const override { return FParent ? "_level0." + Name : "_level0"; }
    std::vector<const ActionList*> FrameActions(std::string_view Frame) override
    {
        if (Frame == "2" && FrameTwo)
            return {FrameTwo};
        return {};
    }
    Object* NamedChild(std::string_view N) override { return Child && N == Child->Name ? Child : nullptr; }
    void Trace(Tracer& T) override
    {
        TimelineObject::Trace(T);
        T.Mark(Child);
    }

    int Frame0 = 0;
    bool Playing = true;
    bool Gone = false;
    std::string Name;
    TestClip* Child = nullptr;
    const ActionList* FrameTwo = nullptr;

private:
    int FFrames;
    TestClip* FParent;
};

class Host : public MovieHost {
public:
    void Trace(const std::string& Line) override { Traced.push_back(Line); }
    void Warn(const std::string& Line) override { Warnings.push_back(Line); }
    TimelineObject* Root() override { return RootClip; }
    double TimerMs() override { return 1234.5; }

    Lines Traced, Warnings;
    TestClip* RootClip = nullptr;
};

// A realm, a root clip with a child "kid", and an interpreter.
struct Machine {
    explicit Machine(int Version, ScriptLimits L = {}) : R(Version), I(R, H, L)
    {
        Root = R.GetHeap().New<TestClip>(5, nullptr);
        Root->SetProto(R.ObjectPrototype());
        Kid = R.GetHeap().New<TestClip>(3, Root);
        Kid->SetProto(R.ObjectPrototype());
        Kid->Name = "kid";
        Kid->Define("_name", Value("kid"));
        Kid->Define("_parent", Value(static_cast<Object*>(Root)));
        Root->Child = Kid;
        H.RootClip = Root;
    }
    Lines Run(ActionList L, TestClip* On = nullptr)
    {
        H.Traced.clear();
        I.BeginFrame();
        I.Run(L, On ? *On : *Root);
        return H.Traced;
    }

    Realm R;
    Host H;
    Interpreter I;
    TestClip* Root;
    TestClip* Kid;
};

Lines Trace(int Version, ActionList L)
{
    Machine M(Version);
    return M.Run(std::move(L));
}

TEST(Avm1Interpreter, VersionDependentOperators)
{
    struct Case {
        int Version;
        ActionList Script;
        Lines Want;
    } Cases[] = {
        // Divide by zero: "#ERROR#" in SWF 4, infinities after.
        {4, Asm().Push(1, 0).Divide().Trace().Take(), {"#ERROR#"}},
        {5, Asm().Push(1, 0).Divide().Trace().Push(-1, 0).Divide().Trace().Take(), {"Infinity", "-Infinity"}},
        // SWF 4 comparisons give 1 and 0, later ones booleans.
        {4, Asm().Push(1, 2).Less().Trace().Take(), {"1"}},
        {6, Asm().Push(1, 2).Less2().Trace().Take(), {"true"}},
        // Add is numeric, Add2 concatenates when either side is a string.
        {5, Asm().Push("1", "2").Add().Trace().Push("1", 2).Add2().Trace().Take(), {"3", "12"}},
        // Undefined as text: empty before SWF 7.
        {6, Asm().Push(swf::Undefined).Push("x").StringAdd().Trace().Take(), {"x"}},
        {7, Asm().Push(swf::Undefined).Push("x").Add2().Trace().Take(), {"undefinedx"}},
        // Equality: Equals2 converts, StrictEquals does not.
        {6, Asm().Push("5", 5).Equals2().Trace().Push("5", 5).StrictEquals().Trace().Take(), {"true", "false"}},
        {6, Asm().Push(swf::Null).Push(swf::Undefined).Equals2().Trace().Take(), {"true"}},
        // An object without toString and valueOf (no prototype) converts to undefined and equals it.
        {7, Asm().Push("o", 0).InitObject().SetVariable().Push("o").GetVariable().Push("__proto__").Push(swf::Null)
                .SetMember().Push("o").GetVariable().Push("").Add2().Trace().Push("o").GetVariable()
                .Push(swf::Undefined).Equals2().Trace().Push(0).InitObject().Push(swf::Undefined).Equals2().Trace()
                .Take(),
         {"undefined", "true", "false"}},
        // Strings by characters from SWF 6: "工作" is two characters, six bytes.
        {6, Asm().Push("工作室").StringLength().Trace().Push("工作室", 2, 1).StringExtract().Trace().Take(), {"3", "作"}},
        {5, Asm().Push("工作室").StringLength().Trace().Take(), {"9"}},
        // A member that is nowhere is asked of __resolve (SWF 6 on); one that exists is not.
        {6, Asm().Push("o", 0).InitObject().SetVariable().Push("o").GetVariable().Push("__resolve")
                .DefineFunction("", {"n"}, Asm().Push("r:", "n").GetVariable().Add2().Return().Take()).SetMember()
                .Push("o").GetVariable().Push("abc").GetMember().Trace().Push("o").GetVariable().Push("toString")
                .GetMember().TypeOf().Trace().Take(),
         {"r:abc", "function"}},
        {5, Asm().Push("o", 0).InitObject().SetVariable().Push("o").GetVariable().Push("__resolve")
                .DefineFunction("", {"n"}, Asm().Push("r:", "n").GetVariable().Add2().Return().Take()).SetMember()
                .Push("o").GetVariable().Push("abc").GetMember().Trace().Take(),
         {"undefined"}},
        // ASnative(2, 0) tells whether the innermost script function was called by new.
        {7, Asm().Push("g", 0, 2, 2, "ASnative").CallFunction().SetVariable()
                .DefineFunction("f", {}, Asm().Push(0, "g").CallFunction().Trace().Take())
                .Push(0, "f").CallFunction().Pop().Push(0, "f").NewObject().Pop().Take(),
         {"false", "true"}},
        // Before SWF 6 the movie's text is in the Windows Western code page, a byte a character.
        {5, Asm().Push("t\xC5\x80").PushDuplicate().Trace().PushDuplicate().StringLength().Trace()
                .Push(2, 1).StringExtract().PushDuplicate().Trace().CharToAscii().Trace().Push(128).AsciiToChar().Trace().Take(),
         {"t\u00C5\u20AC", "3", "\u00C5", "197", "\u20AC"}},
        {6, Asm().Push(24037).MBAsciiToChar().PushDuplicate().Trace().MBCharToAscii().Trace().Take(), {"工", "24037"}},
        // Bit operations on 32-bit integers.
        {6, Asm().Push(-1, 28).BitURShift().Trace().Push(1, 31).BitLShift().Trace().Push(5.9).ToInteger().Trace().Take(),
         {"15", "-2147483648", "5"}},
        {6, Asm().Push(7.5, 2).Modulo().Trace().Push(swf::Null).TypeOf().Trace().Take(), {"1.5", "null"}},
        // SWF 4 operators give booleans, which SWF 4 code prints as 1 and 0; function bodies follow
        // SWF 5 rules.
        {4, Asm().Push(1, 1).Equals().TypeOf().Trace().Push(true).Trace().Take(), {"boolean", "1"}},
        {4,
         Asm().DefineFunction("f", {}, Asm().Push(1, 0).Divide().Trace().Push(1, 1).Equals2().Trace().Take())
             .Push(0, "f").CallFunction().Pop().Take(),
         {"Infinity", "true"}},
    };
    for (Case& C : Cases)
        EXPECT_EQ(Trace(C.Version, std::move(C.Script)), C.Want) << "SWF " << C.Version;
}

TEST(Avm1Interpreter, JumpsOutOfTryBodiesAndTellTarget)
{
    // A try body ending in a jump to the start of the finally body, as compilers write it.
    TryBlock T;
    T.Flags = TryFlag::Finally;
    T.Try = Asm().Push("try").Trace().Jump("fin").Push("skipped").Trace().Take();
    T.Finally = Asm().Label("fin").Push("finally").Trace().Take();
    EXPECT_EQ(Trace(7, Asm().Try(T).Push("after").Trace().Take()), (Lines{"try", "finally", "after"}));
    // A finally body jumping to just after the block lets the pending throw go on.
    TryBlock Inner;
    Inner.Flags = TryFlag::Finally;
    Inner.Try = Asm().Push("thrown").Throw().Take();
    Inner.Finally = Asm().Push("finally").Trace().Jump("out").Take();
    TryBlock Outer;
    Outer.Flags = TryFlag::Catch;
    Outer.CatchName = "e";
    Outer.Try = Asm().Try(Inner).Label("out").Push("not reached").Trace().Take();
    Outer.Catch = Asm().Push("e").GetVariable().Trace().Take();
    EXPECT_EQ(Trace(7, Asm().Try(Outer).Take()), (Lines{"finally", "thrown"}));
    // tellTarget: the target stands in for the timeline; a target that is not there leaves none,
    // and names are then the original timeline's while properties of "" name nothing.
    EXPECT_EQ(Trace(7, Asm().Push("v", "root").SetVariable().SetTarget("kid").Push("v", "kid").SetVariable()
                           .Push("v").GetVariable().Trace().SetTarget("nowhere").Push("v").GetVariable().Trace()
                           .Push("", 13).GetProperty().Trace().SetTarget("").Push("v").GetVariable().Trace().Take()),
              (Lines{"kid", "root", "undefined", "root"}));
    // A clip is its path as text, while Object's toString says what it says of any object.
    EXPECT_EQ(Trace(7, Asm().Push("this").GetVariable().Trace().Push(0, "this").GetVariable().Push("toString")
                           .CallMethod().Trace().Push("kid").GetVariable().Push(1).Add2().Trace().Take()),
              (Lines{"_level0", "[object Object]", "NaN"}));
}

TEST(Avm1Interpreter, NamesOfARemovedClipGoToTheScriptsClipOrTheRoot)
{
    Machine M(7);
    ActionList Two = Asm().Push("frame two").Trace().Take();
    M.Root->FrameTwo = &Two;
    auto FrameScript = [&](ActionList L, TestClip& On) {
        M.H.Traced.clear();
        M.I.BeginFrame();
        M.I.Run(L, On, true);
        return M.H.Traced;
    };
    // The targeted clip goes: names, assignments and Call go to the script's clip.
    EXPECT_EQ(FrameScript(Asm().Push("v", "root").SetVariable().SetTarget("kid").Push("v", "kid").SetVariable()
                              .Push("_root.kid").RemoveSprite().Push("v").GetVariable().Trace().Push("w", "set")
                              .SetVariable().Push("2").Call().Push("after").Trace().Take(),
                          *M.Root),
              (Lines{"root", "frame two", "after"}));
    EXPECT_EQ(M.R.Get(*M.Root, "w"), Value("set"));
    // The script's own clip goes: the root; a call then ends the script, removing the clip itself
    // does not.
    M.Kid->Gone = false;
    EXPECT_EQ(FrameScript(Asm().Push("_root.kid").RemoveSprite().Push("v").GetVariable().Trace().Push("2").Call()
                              .Push("unreachable").Trace().Take(),
                          *M.Kid),
              (Lines{"root", "frame two"}));
    // A target path from a removed clip names nothing.
    M.Kid->Gone = false;
    M.Root->Frame0 = 0;
    EXPECT_EQ(FrameScript(Asm().SetTarget("_root").Push("_root.kid").RemoveSprite().Play().SetTarget("")
                              .SetTarget("_root").GotoFrame(3).Push("after").Trace().Take(),
                          *M.Kid),
              Lines{"after"});
    EXPECT_EQ(M.Root->Frame0, 0);
    // While a clip is targeted, the script's timeline still names its objects in target paths.
    M.Kid->Gone = false;
    M.R.Put(*M.Root, "k", Value(static_cast<Object*>(M.Kid)));
    EXPECT_EQ(M.Run(Asm().SetTarget("kid").SetTarget("k").Push("_name").GetVariable().Trace().Take()), Lines{"kid"});
}

TEST(Avm1Interpreter, SuperReachesEachLevelOfAChain)
{
    // function A() {} function B() { super(); } function C() { super(); }, B.prototype = new A(),
    // C.prototype = new B(), and a method m on each prototype that calls super.m().
    Asm S;
    S.DefineFunction("A", {}, Asm().Push("A").Trace().Take());
    for (const char* Name : {"B", "C"})
        S.DefineFunction(Name, {}, Asm().Push(0, "super").CallFunction().Pop().Push(Name).Trace().Take());
    S.Push("B").GetVariable().Push("prototype", 0, "A").NewObject().SetMember();
    S.Push("C").GetVariable().Push("prototype", 0, "B").NewObject().SetMember();
    S.Push("A").GetVariable().Push("prototype").GetMember().Push("m");
    S.DefineFunction("", {}, Asm().Push("m A ", "this").GetVariable().Push("n").GetMember().Add2().Trace().Take());
    S.SetMember();
    for (const char* Name : {"B", "C"}) {
        S.Push(Name).GetVariable().Push("prototype").GetMember().Push("m");
        S.DefineFunction("", {}, Asm().Push(0, "super").GetVariable().Push("m").CallMethod().Pop()
                                     .Push(std::string("m ") + Name).Trace().Take());
        S.SetMember();
    }
    S.Push("o", 0, "C").NewObject().SetVariable().Push("o").GetVariable().Push("n", "o").SetMember();
    S.Push(0, "o").GetVariable().Push("m").CallMethod().Pop();
    EXPECT_EQ(Trace(7, S.Take()), (Lines{"A", "A", "B", "A", "B", "C", "m A o", "m B", "m C"}));
}

TEST(Avm1Interpreter, SuperFollowsThePrototypeAsItIsWhenCalled)
{
    // function G(v) { return "G" + v; }
    // function F() { var z = super; this.__proto__ = {__constructor__: G}; trace(z(7)); } new F();
    Asm S;
    S.DefineFunction("G", {"v"}, Asm().Push("G", "v").GetVariable().Add2().Return().Take());
    S.DefineFunction("F", {}, Asm()
                                  .Push("z", "super").GetVariable().DefineLocal()
                                  .Push("this").GetVariable().Push("__proto__", "__constructor__", "G").GetVariable()
                                  .Push(1).InitObject().SetMember()
                                  .Push(7, 1, "z").CallFunction().Trace()
                                  .Take());
    S.Push(0, "F").NewObject().Pop();
    EXPECT_EQ(Trace(7, S.Take()), (Lines{"G7"}));
}

TEST(Avm1Interpreter, SuperOverAMovieClipFindsNothing)
{
    // function G(v) { return "G" + v; }  function f() { trace(super.m); var z = super; trace(z(7)); }
    // h = {m: "M"}; p = {__constructor__: G}; p.__proto__ = h;
    // _root.__constructor__ = G; _root.__proto__ = h; o = {f: f};
    // o.__proto__ = p; o.f(); o.__proto__ = _root; o.f();
    Asm S;
    S.DefineFunction("G", {"v"}, Asm().Push("G", "v").GetVariable().Add2().Return().Take());
    S.DefineFunction("f", {}, Asm()
                                  .Push("super").GetVariable().Push("m").GetMember().Trace()
                                  .Push("z", "super").GetVariable().DefineLocal()
                                  .Push(7, 1, "z").CallFunction().Trace()
                                  .Take());
    S.Push("h", "m", "M", 1).InitObject().SetVariable();
    S.Push("p", "__constructor__", "G").GetVariable().Push(1).InitObject().SetVariable();
    S.Push("p").GetVariable().Push("__proto__", "h").GetVariable().SetMember();
    S.Push("_root").GetVariable().Push("__constructor__", "G").GetVariable().SetMember();
    S.Push("_root").GetVariable().Push("__proto__", "h").GetVariable().SetMember();
    S.Push("o", "f", "f").GetVariable().Push(1).InitObject().SetVariable();
    for (const char* Home : {"p", "_root"}) {
        S.Push("o").GetVariable().Push("__proto__", Home).GetVariable().SetMember();
        S.Push(0, "o").GetVariable().Push("f").CallMethod().Pop();
    }
    EXPECT_EQ(Trace(7, S.Take()), (Lines{"M", "G7", "undefined", "undefined"}));
}

TEST(Avm1Interpreter, TheRestOfTheActionsAsDocumented)
{
    // Each action the other cases leave out, by what a script sees of it.
    struct Case {
        const char* What;
        int Version;
        ActionList Script;
        Lines Want;
    } Cases[] = {
        {"SWF 4 arithmetic and logic: 1 and 0", 4,
         Asm().Push(7, 2).Subtract().Trace().Push("5", 5).Equals().Trace().Push(1, 0).And().Trace().Push(1, 0).Or()
             .Trace().Take(),
         {"5", "1", "0", "1"}},
        {"the same from SWF 5: booleans", 6,
         Asm().Push("5", 5).Equals().Trace().Push(1, 0).And().Trace().Push(1, 0).Or().Trace().Take(),
         {"true", "false", "true"}},
        {"string comparisons", 6,
         Asm().Push("ab", "ab").StringEquals().Trace().Push("a", "b").StringLess().Trace().Push("b", "a")
             .StringGreater().Trace().Push("B", "a").StringLess().Trace().Take(),
         {"true", "true", "true", "true"}},
        {"characters and codes", 6,
         Asm().Push("A").CharToAscii().Trace().Push(97).AsciiToChar().Trace().Push("工作室").MBStringLength().Trace()
             .Push("工作室", 2, 2).MBStringExtract().Trace().Take(),
         {"65", "a", "3", "作室"}},
        {"conversions, stack and decrement", 6,
         Asm().Push("0x10").ToNumber().Trace().Push(true).ToString().Trace().Push(1, 2).StackSwap().Trace().Trace()
             .Push(5).Decrement().Trace().Take(),
         {"16", "true", "1", "2", "4"}},
        {"bit operations", 6,
         Asm().Push(12, 10).BitAnd().Trace().Push(12, 10).BitOr().Trace().Push(12, 10).BitXor().Trace().Push(-16, 2)
             .BitRShift().Trace().Take(),
         {"8", "14", "6", "-4"}},
        {"waiting for frames that are all loaded skips nothing", 6,
         Asm().WaitForFrame(5, 1).Push("a").Trace().Push(9).WaitForFrame2(1).Push("b").Trace().Take(), {"a", "b"}},
        {"delete and local declarations", 6,
         Asm().Push("v", 1).SetVariable().Push("v").Delete2().Trace().Push("v").GetVariable().TypeOf().Trace()
             .Push("x", "global").SetVariable()
             .DefineFunction("f", {}, Asm().Push("x").DefineLocal2().Push("x").GetVariable().TypeOf().Trace().Take())
             .Push(0, "f").CallFunction().Pop().Push("x").GetVariable().Trace().Take(),
         {"true", "undefined", "undefined", "global"}},
        {"enumerating a variable's object", 6,
         Asm().Push("o", "a", 1, 1).InitObject().SetVariable().Push("o").Enumerate().Label("next").StoreRegister(0)
             .Push(swf::Null).Equals2().If("end").Push(Reg{0}).Trace().Jump("next").Label("end").Take(),
         {"a"}},
        {"the names enumerated sit on undefined", 6,
         Asm().Push("o", "a", 1, 1).InitObject().SetVariable().Push("o").Enumerate().Pop().TypeOf().Trace().Take(),
         {"undefined"}},
        {"new through a method, casts", 7,
         Asm().Push(7, 1, "_global").GetVariable().Push("Array").NewMethod().Push("length").GetMember().Trace()
             .Push("Array").GetVariable().Push(0).InitArray().CastOp().TypeOf().Trace()
             .Push("Array").GetVariable().Push(0).InitObject().CastOp().Trace().Take(),
         {"7", "object", "null"}},
        {"implements makes instances of the interface", 7,
         Asm().DefineFunction("I", {}, {}).DefineFunction("C", {}, {})
             .Push("I").GetVariable().Push(1, "C").GetVariable().ImplementsOp()
             .Push(0, "C").NewObject().Push("I").GetVariable().InstanceOf().Trace()
             .Push(0, "Object").NewObject().Push("I").GetVariable().InstanceOf().Trace().Take(),
         {"true", "false"}},
        {"random(1) is always 0", 6, Asm().Push(1).RandomNumber().Trace().Take(), {"0"}},
        {"an argument count past the stack takes what the stack holds", 6,
         Asm().DefineFunction("f", {}, Asm().Push("arguments").GetVariable().Push("length").GetMember().Trace().Take())
             .Push("a", "b", 1e55, "f").CallFunction().Pop().Take(),
         {"2"}},
        {"a pair count past the stack makes undefined and takes nothing", 6,
         Asm().Push("a", 1, 3.058e105).InitObject().Trace().Trace().Trace().Take(), {"undefined", "1", "a"}},
        {"an element count past the stack makes undefined and takes nothing", 6,
         Asm().Push("b", "a", 4294967297.0).InitArray().Trace().Trace().Trace().Take(), {"undefined", "a", "b"}},
        {"counts the stack holds make their object and array", 6,
         Asm().Push("b", "a", 2).InitArray().Push("x", 1, 1).InitObject().Push("x").GetMember().Trace().Trace().Take(),
         {"1", "a,b"}},
        {"what a headless player ignores takes its arguments and nothing else", 6,
         Asm().Push("below").GetURL("http://example.invalid/", "_blank").Push("page", "_self").GetURL2(0)
             .Push(0, 0, 10, 10, 1, 0, "kid").StartDrag().EndDrag().Push(0, 0, "kid").StartDrag().ToggleQuality()
             .StopSounds().Trace().Take(),
         {"below"}},
    };
    for (Case& C : Cases)
        EXPECT_EQ(Trace(C.Version, std::move(C.Script)), C.Want) << C.What;

    // SetTarget2 and NextFrame act on the clip named by a value.
    Machine M(6);
    M.Run(Asm().Push("kid").SetTarget2().Stop().NextFrame().Push("").SetTarget2().Take());
    EXPECT_FALSE(M.Kid->Playing);
    EXPECT_EQ(M.Kid->CurrentFrame(), 2);
    EXPECT_TRUE(M.Root->Playing);
    EXPECT_EQ(M.Root->CurrentFrame(), 1);
}

TEST(Avm1Interpreter, VariablesPathsAndCase)
{
    Machine M(6);
    Lines Got = M.Run(Asm()
                          .Push("a", 1).SetVariable()
                          .Push("_root.b", 2).SetVariable()
                          .Push("/kid:c", 3).SetVariable()
                          .Push("kid.d", 4).SetVariable()
                          .Push("A").GetVariable().Trace()        // SWF 6: names ignore case
                          .Push("/:b").GetVariable().Trace()
                          .Push("kid:C").GetVariable().Trace()
                          .Push("_root.kid.d").GetVariable().Trace()
                          .Push("kid").GetVariable().Push("_name").GetMember().Trace()
                          .Push("missing").GetVariable().TypeOf().Trace()
                          .Take());
    EXPECT_EQ(Got, (Lines{"1", "2", "3", "4", "kid", "undefined"}));
    EXPECT_EQ(M.R.Get(*M.Kid, "c"), Value(3));

    // From SWF 7 names are case-sensitive.
    EXPECT_EQ(Trace(7, Asm().Push("a", 1).SetVariable().Push("A").GetVariable().Trace().Take()), Lines{"undefined"});

    // A script on the child reaches its parent and the root.
    Lines Up = M.Run(Asm().Push("_parent").GetVariable().Push("a").GetMember().Trace()
                         .Push("../:b").GetVariable().Trace().Push("this").GetVariable().TargetPath().Trace().Take(),
                     M.Kid);
    EXPECT_EQ(Up, (Lines{"1", "2", "_level0.kid"}));
}

TEST(Avm1Interpreter, PathFormsMixSlashesColonsAndDots)
{
    Machine M(7);
    TestClip* G = M.R.GetHeap().New<TestClip>(2, M.Kid);
    G->SetProto(M.R.ObjectPrototype());
    G->Name = "g";
    G->Define("_parent", Value(static_cast<Object*>(M.Kid)));
    M.Kid->Child = G;
    M.R.Put(*M.Kid, "v", Value("kid v"));
    M.R.Put(*G, "v", Value("g v"));
    // Names split at '/' and ':' and, until the first '/', at '.'; the variable follows the last ':'
    // or '.'; a path may end in one separator but not two.
    struct Case {
        const char* Name;
        const char* Want;
    } Cases[] = {
        {"kid:g:v", "g v"},     {"kid.g:v", "g v"},   {"kid:g.v", "g v"},      {"kid/g.v", "g v"},
        {"/kid/g/:v", "g v"},   {"kid/g/..:v", "kid v"}, {"kid:g/.v", "g v"},  {"::kid.:g:v", "g v"},
        {"kid:g::v", "g v"},    {"kid:g:::v", "undefined"}, {"kid/g.x:v", "undefined"}, {"kid.g..:v", "undefined"},
        {"kid/g/_parent:v", "kid v"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(M.Run(Asm().Push(C.Name).GetVariable().Trace().Take()), Lines{C.Want}) << C.Name;
    // tellTarget takes the same forms; names in slash form are children only, not variables.
    M.R.Put(*M.Root, "alias", Value(static_cast<Object*>(M.Kid)));
    struct Target {
        const char* Path;
        const char* Want;
    } Targets[] = {{"kid.g", "g v"}, {"kid:g:", "g v"}, {"kid/g/", "g v"}, {"kid:g::", "undefined"},
                   {"kid/g.x", "undefined"}, {"kid.g/..", "kid v"}, {"alias.g", "g v"}, {"alias:g", "undefined"}};
    for (const Target& T : Targets)
        EXPECT_EQ(M.Run(Asm().SetTarget(T.Path).Push("v").GetVariable().Trace().SetTarget("").Take()), Lines{T.Want})
            << T.Path;
    M.Run(Asm().Push("kid:g::w", 3).SetVariable().Take());
    EXPECT_EQ(M.R.Get(*G, "w"), Value(3));
}

TEST(Avm1Interpreter, AssignmentBesideGlobalsAndThisOfFunctionsFoundInScope)
{
    // x = 2 makes a timeline variable that hides _global.x rather than changing it.
    EXPECT_EQ(Trace(7, Asm().Push("_global").GetVariable().Push("x", 1).SetMember().Push("x", 2).SetVariable()
                           .Push("_global").GetVariable().Push("x").GetMember().Trace()
                           .Push("x").GetVariable().Trace().Take()),
              (Lines{"1", "2"}));
    // A function called by name gets as this the scope object it was found on: the timeline, or
    // the activation of the function that defined it.
    ActionList Inner = Asm().Push("this").GetVariable().TypeOf().Trace().Take();
    ActionList Outer = Asm().DefineFunction("g", {}, std::move(Inner)).Push(0, "g").CallFunction().Pop().Take();
    EXPECT_EQ(Trace(7, Asm().DefineFunction("f", {}, std::move(Outer)).Push(0, "f").CallFunction().Pop()
                           .DefineFunction("h", {}, Asm().Push("this").GetVariable().TargetPath().Trace().Take())
                           .Push(0, "h").CallFunction().Pop().Take()),
              (Lines{"object", "_level0"}));
}

TEST(Avm1Interpreter, FunctionsClosuresAndRegisters)
{
    // function counter() { var n = 0; return function () { return ++n; }; }
    ActionList Inner = Asm().Push("n").PushDuplicate().GetVariable().Increment().StoreRegister(0).SetVariable()
                           .Push(Reg{0}).Return().Take();
    ActionList Outer = Asm().Push("n", 0).DefineLocal().DefineFunction("", {}, std::move(Inner)).Return().Take();

    // function2 sum(a in r2, b in r3), this in r1
    Function Sum;
    Sum.Name = "sum";
    Sum.Params = {{2, "a"}, {3, "b"}};
    Sum.RegisterCount = 3;
    Sum.Flags = FunctionFlag::PreloadThis | FunctionFlag::SuppressArguments | FunctionFlag::SuppressSuper;
    Sum.Body = Asm().Push(Reg{2}, Reg{3}).Add2().Push(Reg{1}).Push("_name").GetMember().Add2().Return().Take();

    Machine M(7);
    Lines Got = M.Run(Asm()
                          .DefineFunction("counter", {}, std::move(Outer))
                          .Push("c1", 0, "counter").CallFunction().SetVariable()
                          .Push("c2", 0, "counter").CallFunction().SetVariable()
                          .Push(0, "c1").CallFunction().Pop()
                          .Push(0, "c1").CallFunction().Trace()  // 2: c1's own n
                          .Push(0, "c2").CallFunction().Trace()  // 1: c2 has another
                          .Push("n").GetVariable().Trace()       // locals stay local
                          .DefineFunction2(Sum)
                          .Push("kid").GetVariable().Push("f").Push("sum").GetVariable().SetMember()
                          .Push(4, 3, 2, "kid").GetVariable().Push("f").CallMethod().Trace()
                          .Take());
    EXPECT_EQ(Got, (Lines{"2", "1", "undefined", "7kid"}));

    // arguments.length and arguments[i] in a DefineFunction body
    ActionList Args = Asm().Push("arguments").GetVariable().Push("length").GetMember().Trace()
                          .Push("arguments").GetVariable().Push(1).GetMember().Trace().Take();
    EXPECT_EQ(Trace(7, Asm().DefineFunction("f", {}, std::move(Args)).Push("x", "y", 2, "f").CallFunction().Pop().Take()),
              (Lines{"2", "x"}));
}

// DefineFunction2 flags for this: by name and in register 1, on a method of a plain object called
// from the root timeline.
TEST(Avm1Interpreter, ThisByFlags)
{
    namespace F = FunctionFlag;
    struct Case {
        uint16_t Flags;
        Lines Want;  // "this" by name, then r1
    } Cases[] = {
        {0, {"[object Object]", "undefined"}},
        {F::SuppressThis, {"_level0", "undefined"}},
        {F::PreloadThis, {"_level0", "[object Object]"}},
        {F::PreloadThis | F::SuppressThis, {"_level0", "undefined"}},
    };
    for (const Case& C : Cases) {
        Function M;
        M.Name = "m";
        M.RegisterCount = 2;
        M.Flags = C.Flags;
        M.Body = Asm().Push("this").GetVariable().Trace().Push(Reg{1}).Trace().Take();
        EXPECT_EQ(Trace(7, Asm().Push("o", 0).InitObject().SetVariable().DefineFunction2(M)
                               .Push("o").GetVariable().Push("m").Push("m").GetVariable().SetMember()
                               .Push(0, "o").GetVariable().Push("m").CallMethod().Pop().Take()),
                  C.Want)
            << C.Flags;
    }
}

// A function defined in a function sees the outer locals from SWF 6; in SWF 5 it sees the
// timeline only.
TEST(Avm1Interpreter, ClosuresByVersion)
{
    for (int Version : {5, 6}) {
        ActionList Inner = Asm().Push("foo").GetVariable().Trace().Take();
        ActionList Outer = Asm().Push("foo", "f").DefineLocal().Push("g").DefineFunction("", {}, std::move(Inner))
                               .DefineLocal().Push("g").GetVariable().Return().Take();
        EXPECT_EQ(Trace(Version, Asm().Push("foo", "root").SetVariable().DefineFunction("f", {}, std::move(Outer))
                                     .Push("g", 0, "f").CallFunction().SetVariable().Push(0, "g").CallFunction()
                                     .Pop().Take()),
                  Lines{Version >= 6 ? "f" : "root"})
            << Version;
    }
}

TEST(Avm1Interpreter, PrototypesConstructorsAndSuper)
{
    // function Base(v) { this.v = v; }  Base.prototype.get = function () { return "B" + this.v; };
    // function Sub(v) { super(v * 2); }  Sub extends Base; Sub.prototype.get = function () { return "S" + super.get(); };
    Machine M(7);
    ActionList BaseCtor = Asm().Push("this").GetVariable().Push("v", "v").GetVariable().SetMember().Take();
    ActionList BaseGet = Asm().Push("B", "this").GetVariable().Push("v").GetMember().Add2().Return().Take();
    ActionList SubCtor = Asm().Push("v").GetVariable().Push(2).Multiply().Push(1, "super").GetVariable()
                             .Push(swf::Undefined).CallMethod().Pop().Take();
    ActionList SubGet = Asm().Push("S", 0, "super").GetVariable().Push("get").CallMethod().Add2().Return().Take();
    Lines Got = M.Run(Asm()
                          .DefineFunction("Base", {"v"}, std::move(BaseCtor))
                          .Push("Base").GetVariable().Push("prototype").GetMember().Push("get")
                          .DefineFunction("", {}, std::move(BaseGet)).SetMember()
                          .DefineFunction("Sub", {"v"}, std::move(SubCtor))
                          .Push("Sub").GetVariable().Push("Base").GetVariable().Extends()
                          .Push("Sub").GetVariable().Push("prototype").GetMember().Push("get")
                          .DefineFunction("", {}, std::move(SubGet)).SetMember()
                          .Push("o", 21, 1, "Sub").NewObject().SetVariable()
                          .Push("o").GetVariable().Push("v").GetMember().Trace()
                          .Push(0, "o").GetVariable().Push("get").CallMethod().Trace()
                          .Push("o").GetVariable().Push("Base").GetVariable().InstanceOf().Trace()
                          .Push("o").GetVariable().Push("__proto__").GetMember().Push("Sub").GetVariable()
                          .Push("prototype").GetMember().StrictEquals().Trace()
                          .Push("b", 1, 1, "Base").NewObject().SetVariable()
                          .Push("b").GetVariable().Push("Sub").GetVariable().InstanceOf().Trace()
                          .Take());
    EXPECT_EQ(Got, (Lines{"42", "SB42", "true", "true", "false"}));
}

TEST(Avm1Interpreter, WithTryCatchFinally)
{
    TryBlock Caught;
    Caught.Flags = TryFlag::Catch | TryFlag::Finally;
    Caught.CatchName = "e";
    Caught.Try = Asm().Push("in try").Trace().Push("boom").Throw().Push("not reached").Trace().Take();
    Caught.Catch = Asm().Push("caught ").Push("e").GetVariable().Add2().Trace().Take();
    Caught.Finally = Asm().Push("finally").Trace().Take();

    // finally runs when the try block returns, and the return value survives it.
    TryBlock Returning;
    Returning.Flags = TryFlag::Finally;
    Returning.Try = Asm().Push("r").Return().Take();
    Returning.Finally = Asm().Push("cleanup").Trace().Take();

    // an exception thrown in a called function, caught in a register by the caller
    TryBlock Outer;
    Outer.Flags = TryFlag::Catch | TryFlag::CatchInRegister;
    Outer.CatchRegister = 1;
    Outer.Try = Asm().Push(0, "thrower").CallFunction().Pop().Take();
    Outer.Catch = Asm().Push(Reg{1}).Push("code").GetMember().Trace().Take();

    Lines Got = Trace(7, Asm()
                             .Try(Caught)
                             .DefineFunction("f", {}, Asm().Try(Returning).Take())
                             .Push(0, "f").CallFunction().Trace()
                             .DefineFunction("thrower", {},
                                             Asm().Push("code", 7, 1).InitObject().Throw().Take())
                             .Try(Outer)
                             .Push("o", "x", 5, 1).InitObject().SetVariable()
                             .Push("o").GetVariable()
                             .With(Asm().Push("x").GetVariable().Trace().Push("x", 6).SetVariable().Take())
                             .Push("o").GetVariable().Push("x").GetMember().Trace()
                             .Take());
    EXPECT_EQ(Got, (Lines{"in try", "caught boom", "finally", "cleanup", "r", "7", "5", "6"}));

    // An uncaught exception ends the script and is reported.
    Machine M(7);
    M.Run(Asm().Push("bad").Throw().Push("after").Trace().Take());
    EXPECT_TRUE(M.H.Traced.empty());
    ASSERT_EQ(M.H.Warnings.size(), 1u);
    EXPECT_NE(M.H.Warnings[0].find("bad"), std::string::npos);
}

TEST(Avm1Interpreter, LoopsBranchesAndEnumeration)
{
    // for (i = 0; i < 3; i++) trace(i); then for (k in {a:1, b:2}) trace(k)
    Lines Got = Trace(6, Asm()
                             .Push("i", 0).SetVariable()
                             .Label("top")
                             .Push("i").GetVariable().Push(3).Less2().Not().If("done")
                             .Push("i").GetVariable().Trace()
                             .Push("i", "i").GetVariable().Increment().SetVariable()
                             .Jump("top")
                             .Label("done")
                             .Push("a", 1, "b", 2, 2).InitObject().Enumerate2()
                             .Label("next")
                             .StoreRegister(0).Push(swf::Null).Equals2().If("end")
                             .Push(Reg{0}).Trace().Jump("next")
                             .Label("end")
                             .Take());
    // for..in visits the newest property first; InitObject pops, so it makes b before a.
    EXPECT_EQ(Got, (Lines{"0", "1", "2", "a", "b"}));

    ActionList Pooled = Asm().ConstantPool({"greeting", "hello"}).Push(Pool{0}, Pool{1}).SetVariable()
                            .Push(Pool{0}).GetVariable().Trace().Take();
    EXPECT_EQ(Trace(6, std::move(Pooled)), Lines{"hello"});
}

TEST(Avm1Interpreter, TimelineActions)
{
    Machine M(6);
    M.Run(Asm().GotoFrame(3).Take());
    EXPECT_EQ(M.Root->CurrentFrame(), 4);
    EXPECT_FALSE(M.Root->Playing);
    M.Run(Asm().Play().PreviousFrame().Take());
    EXPECT_EQ(M.Root->CurrentFrame(), 3);

    // gotoAndPlay("kid:end") through GotoFrame2, then a frame number as text on the target
    M.Run(Asm().Push("kid:end").GotoFrame2(true).Take());
    EXPECT_EQ(M.Kid->CurrentFrame(), 3);
    EXPECT_TRUE(M.Kid->Playing);
    M.Run(Asm().SetTarget("kid").Push("2").GotoFrame2(false).SetTarget("").Stop().Take());
    EXPECT_EQ(M.Kid->CurrentFrame(), 2);
    EXPECT_FALSE(M.Kid->Playing);
    EXPECT_FALSE(M.Root->Playing);  // Stop after SetTarget("") acts on the root again

    // Call runs a frame's actions on its clip.
    ActionList Two = Asm().Push("called on ").Push("this").GetVariable().TargetPath().Add2().Trace().Take();
    M.Kid->FrameTwo = &Two;
    EXPECT_EQ(M.Run(Asm().Push("/kid:2").Op(ActionCode::Call).Take()), Lines{"called on _level0.kid"});

    EXPECT_EQ(M.Run(Asm().GetTime().Trace().Take()), Lines{"1234"});
}

// The action lists of one frame share a stack: what one leaves the next pops, on any clip. A
// function sees none of it, and the next frame starts empty.
TEST(Avm1Interpreter, ActionListsOfAFrameShareOneStack)
{
    Machine M(7);
    M.H.Traced.clear();
    M.I.BeginFrame();
    M.I.Run(Asm().Push("left by the first").Take(), *M.Root);
    M.I.Run(Asm().DefineFunction("f", {}, Asm().Trace().Take()).Push(0, "f").CallFunction().Pop().Trace()
                .Push("left by the second").Take(),
            *M.Root);
    M.I.Run(Asm().Trace().Take(), *M.Kid);
    EXPECT_EQ(M.H.Traced, (Lines{"undefined", "left by the first", "left by the second"}));
    M.I.Run(Asm().Push("left at the end").Take(), *M.Root);
    EXPECT_EQ(M.Run(Asm().Trace().Take()), Lines{"undefined"});

    // The constant pool passes on the same way. A function uses the pool it was defined with;
    // one it sets lasts for the call, and what the call leaves on the stack stays there.
    M.H.Traced.clear();
    M.I.BeginFrame();
    const ActionList Defining = Asm().ConstantPool({"a"})
                                    .DefineFunction("f", {}, Asm().Push(Pool{0}).ConstantPool({"c"}).Push(Pool{0}).Take())
                                    .ConstantPool({"b"})
                                    .Take();  // kept: f's body lives in it
    M.I.Run(Defining, *M.Root);
    M.I.Run(Asm().Push(Pool{0}).Push(0, "f").CallFunction().Pop().Push(Pool{0}).Add2().Add2().Add2().Trace().Take(), *M.Root);
    EXPECT_EQ(M.H.Traced, Lines{"bacb"});
}

TEST(Avm1Interpreter, HostileScriptsAreStopped)
{
    // Each cap is met by work, whatever the machine's speed: no wall-clock deadline.
    ScriptLimits L;
    L.FrameDeadlineMs = 0;
    L.ActionsPerFrame = 10000;
    L.MaxCallDepth = 50;
    Machine M(7, L);

    // while (true) {}
    ActionList Loop = Asm().Label("top").Push(true).If("top").Take();
    M.Run(std::move(Loop));
    ASSERT_EQ(M.H.Warnings.size(), 1u);
    EXPECT_NE(M.H.Warnings[0].find("10000 actions"), std::string::npos) << M.H.Warnings[0];
    // The next frame has a fresh budget.
    EXPECT_EQ(M.Run(Asm().Push("alive").Trace().Take()), Lines{"alive"});

    // function f() { n++; f(); } f(); trace("after") -- the stop ends the whole script. The
    // action list is the first of the 50 levels.
    M.H.Warnings.clear();
    ActionList Recurse = Asm().DefineFunction("f", {}, Asm().Push("n", "n").GetVariable().Increment().SetVariable()
                                                           .Push(0, "f").CallFunction().Pop().Take())
                             .Push("n", 0).SetVariable()
                             .Push(0, "f").CallFunction().Pop().Push("after").Trace().Take();
    EXPECT_TRUE(M.Run(std::move(Recurse)).empty());
    ASSERT_EQ(M.H.Warnings.size(), 1u);
    EXPECT_NE(M.H.Warnings[0].find("50 levels of recursion"), std::string::npos) << M.H.Warnings[0];
    EXPECT_EQ(M.Run(Asm().Push("n").GetVariable().Trace().Take()), Lines{"49"});

    // At the default limit of 256 the machine's own stack holds out (a Windows thread has 1 MB).
    ScriptLimits Defaults;
    Defaults.FrameDeadlineMs = 0;
    Machine Deep(7, Defaults);
    ActionList Again = Asm().DefineFunction("g", {"n"}, Asm().Push("n").GetVariable().Push(1).Add2().Push(1, "g")
                                                          .CallFunction().Return().Take())
                           .Push(0, 1, "g").CallFunction().Pop().Take();
    Deep.Run(std::move(Again));
    ASSERT_EQ(Deep.H.Warnings.size(), 1u);
    EXPECT_NE(Deep.H.Warnings[0].find("256 levels of recursion"), std::string::npos) << Deep.H.Warnings[0];

    // Filling an object with properties, and keeping ever more strings alive.
    {
        Limits Few;
        Few.MaxProperties = 20000;
        Realm R(7, Few);
        Host H;
        TestClip* Root = R.GetHeap().New<TestClip>(1, nullptr);
        H.RootClip = Root;
        Interpreter I(R, H, Defaults);
        I.BeginFrame();
        I.Run(Asm().Push("o", 0).InitObject().SetVariable().Push("i", 0).SetVariable().Label("top")
                  .Push("o").GetVariable().Push("i").GetVariable().Push("i").GetVariable().SetMember()
                  .Push("i", "i").GetVariable().Increment().SetVariable().Jump("top").Take(),
              *Root);
        ASSERT_EQ(H.Warnings.size(), 1u);
        EXPECT_NE(H.Warnings[0].find("properties"), std::string::npos) << H.Warnings[0];

        H.Warnings.clear();
        const BudgetRef& Memory = R.GetHeap().Budget();
        Memory->SetCap(Memory->Used() + (1 << 20));
        I.BeginFrame();
        I.Run(Asm().Push("s", "0123456789abcdef").SetVariable()
                  .Push("s", "s").GetVariable().PushDuplicate().Add2().PushDuplicate().Add2().PushDuplicate().Add2()
                  .PushDuplicate().Add2().PushDuplicate().Add2().PushDuplicate().Add2().SetVariable()  // 1 KB
                  .Push("a", 0).InitArray().SetVariable().Push("i", 0).SetVariable().Label("top")
                  .Push("a").GetVariable().Push("i").GetVariable().Push("s").GetVariable().Push("i").GetVariable()
                  .Add2().SetMember()
                  .Push("i", "i").GetVariable().Increment().SetVariable().Jump("top").Take(),
              *Root);
        ASSERT_EQ(H.Warnings.size(), 1u);
        EXPECT_EQ(H.Warnings[0], "script stopped: the movie holds more than " + Memory->CapText());
        EXPECT_GT(Memory->Used(MemoryUse::Strings), size_t(1) << 19);
    }

    // Doubling a string until it passes the cap.
    Limits Small;
    Small.MaxStringLength = 1 << 16;
    Realm R(7, Small);
    Host H;
    TestClip* Root = R.GetHeap().New<TestClip>(1, nullptr);
    H.RootClip = Root;
    Interpreter I(R, H, Defaults);
    I.BeginFrame();
    I.Run(Asm().Push("s", "x").SetVariable().Label("top").Push("s", "s").GetVariable().Push("s").GetVariable()
              .Add2().SetVariable().Jump("top").Take(),
          *Root);
    ASSERT_EQ(H.Warnings.size(), 1u);
    EXPECT_NE(H.Warnings[0].find("string"), std::string::npos) << H.Warnings[0];
}

TEST(Avm1Work, TheMeterStopsAtItsBudgetOrDeadline)
{
    Work::Start(100, 0);
    Work::Charge(100);
    EXPECT_FALSE(Work::Spent());
    Work::Charge(1);
    EXPECT_TRUE(Work::Spent());
    EXPECT_EQ(Work::Reached(), Work::Limit::Budget);

    // The clock is read as the units pass; its time, not theirs, ends the frame.
    double Now = 0;
    Work::Start(uint64_t(1) << 40, 50, [&] { return Now; });
    Work::Charge(1 << 20);
    EXPECT_FALSE(Work::Spent());
    Now = 51;
    Work::Charge(1 << 20);
    EXPECT_TRUE(Work::Spent());
    EXPECT_EQ(Work::Reached(), Work::Limit::Deadline);

    Work::Unlimit();
    Work::Charge(uint64_t(1) << 62);
    EXPECT_FALSE(Work::Spent());
}

// A frame's scripts are bounded by what they cost, not by how many actions run: a few actions
// that each copy megabytes stop long before the action budget.
TEST(Avm1Interpreter, ScriptsAreBoundedByWorkAndTime)
{
    ScriptLimits L;
    L.WorkPerFrame = 8 << 20;
    L.FrameDeadlineMs = 0;
    Machine M(7, L);
    // s = "0123456789abcdef"; while (true) s = s + s;  -- a string of 16 MB after 20 rounds
    ActionList Double = Asm().Push("s", "0123456789abcdef").SetVariable().Label("top").Push("s", "s").GetVariable()
                            .Push("s").GetVariable().Add2().SetVariable().Jump("top").Take();
    M.Run(Double);
    ASSERT_EQ(M.H.Warnings.size(), 1u);
    EXPECT_NE(M.H.Warnings[0].find("8 M units of work"), std::string::npos) << M.H.Warnings[0];
    EXPECT_LT(M.I.ActionsRun(), 200u);
    EXPECT_LE(ToString(M.R.Get(*M.Root, "s"), 7).size(), size_t(8) << 20);

    // Sorting gives up, and changes nothing, when the frame's work runs out half way:
    // a = []; for (i = 60000; i; --i) a[i] = i;  then  a.sort(function (x, y) { return x - y; })
    Machine S(7, L);
    S.Run(Asm().Push("a", 0).InitArray().SetVariable().Push("i", 60000).SetVariable().Label("top")
              .Push("a").GetVariable().Push("i").GetVariable().Push("i").GetVariable().SetMember()
              .Push("i", "i").GetVariable().Decrement().SetVariable().Push("i").GetVariable().If("top").Take());
    ASSERT_TRUE(S.H.Warnings.empty()) << S.H.Warnings[0];
    const ActionList ByNumber = Asm().Push("x").GetVariable().Push("y").GetVariable().Subtract().Return().Take();
    EXPECT_EQ(S.Run(Asm().DefineFunction("", {"x", "y"}, ByNumber).Push(1, "a").GetVariable().Push("sort")
                        .CallMethod().Trace().Take()),
              Lines{});
    ASSERT_EQ(S.H.Warnings.size(), 1u);
    EXPECT_NE(S.H.Warnings[0].find("units of work"), std::string::npos) << S.H.Warnings[0];
    EXPECT_EQ(S.Run(Asm().Push("a").GetVariable().Push(0).GetMember().Trace()
                        .Push("a").GetVariable().Push(1).GetMember().Trace().Take()),
              (Lines{"undefined", "1"}));

    // while (true) {} under a clock that moves 1 ms a reading: stopped at the deadline, once.
    double Now = 0;
    ScriptLimits T;
    T.ActionsPerFrame = 1u << 30;
    T.FrameDeadlineMs = 200;
    T.Now = [&] { return Now += 1; };
    Machine D(7, T);
    D.Run(Asm().Label("top").Push(true).If("top").Take());
    ASSERT_EQ(D.H.Warnings.size(), 1u);
    EXPECT_NE(D.H.Warnings[0].find("ran longer than 200 ms"), std::string::npos) << D.H.Warnings[0];
}

// Scripts that run out of work or time frame after frame are switched off, as Flash does when
// its user answers the slow-script question; a frame that ends its scripts resets the count.
TEST(Avm1Interpreter, ScriptsThatKeepRunningOutAreSwitchedOff)
{
    ScriptLimits L;
    L.WorkPerFrame = 1 << 16;
    L.FrameDeadlineMs = 0;
    Machine M(7, L);
    const ActionList Loop = Asm().Label("top").Push(true).If("top").Take();
    const ActionList Fine = Asm().Push("fine").Trace().Take();
    M.Run(Loop);
    M.Run(Loop);
    EXPECT_EQ(M.Run(Fine), Lines{"fine"});  // the count starts again
    M.Run(Loop);
    M.Run(Loop);
    EXPECT_FALSE(M.I.ScriptsOff());
    M.Run(Loop);
    EXPECT_EQ(M.Run(Fine), Lines{});
    EXPECT_TRUE(M.I.ScriptsOff());
    ASSERT_EQ(M.H.Warnings.size(), 6u);
    EXPECT_EQ(M.H.Warnings[5], "scripts switched off: they ran out of work, time or memory in 3 frames in a row");
    EXPECT_TRUE(M.I.Invoke(Value(), Value()).IsUndefined());
}

}  // namespace
