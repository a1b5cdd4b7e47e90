// The player end to end: small movies built with the swf API, checked by what they trace and by
// the state scripts leave; then the built-in movie as the library relies on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Actions.h"
#include "Assembler.h"
#include "Canvas.h"
#include "DebianFonts.h"
#include "Encoder.h"
#include "Player.h"
#include "Runtime.h"
#include "ScratchFolder.h"
#include "Tags.h"

using namespace swf;
using namespace swf::player;

namespace {

using Lines = std::vector<std::string>;

// Wraps an action list as a frame script and appends a default-constructed Action. Every script
// built here ends with that closing entry; the init scripts further down add it by hand.
DoAction Script(ActionList L)
{
    DoAction D;
    D.Actions.Actions = std::move(L);
    D.Actions.Actions.push_back(Action{});
    return D;
}

// trace(Text)
DoAction Says(const std::string& Text)
{
    // Take moves the assembled actions out of the temporary Asm, and Script then adds the closing
    // entry.
    return Script(Asm().Push(Text).Trace().Take());
}

// The identity matrix is always set, so the placement carries a transform that later code can
// reach through P.Transform->, as the mouse test does. The name is set only when one is given.
PlaceObject2 Place(uint16_t Depth, uint16_t Id, const char* Name = nullptr)
{
    PlaceObject2 P;
    P.Depth = Depth;
    P.CharacterId = Id;
    P.Transform = Matrix{};
    if (Name)
        P.Name = Name;
    return P;
}

// FrameCount is counted from the ShowFrame tags, so callers never have to keep it in step by hand.
// The End tag is appended after the caller's tags.
DefineSprite Sprite(uint16_t Id, std::vector<TagValue> Tags)
{
    DefineSprite S;
    S.Id = Id;
    for (TagValue& V : Tags) {
        if (std::holds_alternative<ShowFrame>(V))
            ++S.FrameCount;
        S.Tags.emplace_back(std::move(V));
    }
    S.Tags.emplace_back(EndTag{});
    return S;
}

// A red rectangle W x H twips with its corner at the origin. At 20 twips a pixel, Box(5, 400, 200)
// covers 20 x 10 pixels, a size many tests below rely on.
DefineShape Box(uint16_t Id, int32_t W, int32_t H)
{
    DefineShape S;
    S.Version = 3;
    S.Id = Id;
    S.Bounds = Rect{0, W, 0, H};
    FillStyle F;
    F.Color = Rgba{255, 0, 0, 255};
    S.Geometry.Styles.Fills = {F};
    // Fill0 counts from 1, so 1 names the first and only fill style. The four relative lines
    // return to the start and close the shape.
    ShapeRecord Start = ShapeRecord::MoveTo(0, 0);
    Start.HasFill0 = true;
    Start.Fill0 = 1;
    S.Geometry.Records = {Start, ShapeRecord::LineTo(W, 0), ShapeRecord::LineTo(0, H), ShapeRecord::LineTo(-W, 0),
                          ShapeRecord::LineTo(0, -H)};
    return S;
}

// The stage is 4000 x 2000 twips, that is 200 x 100 pixels. FrameRate 12 << 8 is 12 frames a
// second in 8.8 fixed point.
std::vector<uint8_t> Encode(std::vector<TagValue> Tags, int Version = 8)
{
    Movie M;
    M.Header.Version = uint8_t(Version);
    M.Header.FrameSize = Rect{0, 4000, 0, 2000};
    M.Header.FrameRate = 12 << 8;
    // As in Sprite, FrameCount counts the ShowFrame tags, and an End tag closes the list.
    for (TagValue& V : Tags) {
        if (std::holds_alternative<ShowFrame>(V))
            ++M.Header.FrameCount;
        M.Tags.emplace_back(std::move(V));
    }
    M.Tags.emplace_back(EndTag{});
    return EncodeMovie(M);
}

// A player on a movie with a clock standing at 2026-12-11 08:05:09 UTC, collecting its output.
struct Session {
    // StartMs is where the manual clock stands. Tweak runs after the fonts, clock and limits are
    // set and before the sink, so it may change any option except the sink.
    explicit Session(const std::vector<uint8_t>& Swf, avm1::ScriptLimits L = {}, double StartMs = 1796976309000.0,
                     const std::function<void(PlayerOptions&)>& Tweak = {})
        : Clock(std::make_shared<avm1::ManualClock>(StartMs, 0))
    {
        PlayerOptions O;
        O.Fonts = &Fonts;
        O.Clock = Clock;
        O.Scripts = L;
        if (Tweak)
            Tweak(O);
        // Traces go to Traced and every other message goes to Warnings. The lambda keeps this, so
        // a Session must stay where it was made.
        O.Sink = [this](MessageKind K, const std::string& S) { (K == MessageKind::Trace ? Traced : Warnings).push_back(S); };
        P = std::make_unique<Player>(Swf, std::move(O));
    }
    // Returns only the lines traced during this call. After each frame the clock moves on 1000 /
    // 12 ms, so the k-th frame of a session runs at StartMs + (k - 1) * 83.3 ms.
    Lines Frames(int N)
    {
        Traced.clear();
        for (int I = 0; I < N; ++I) {
            P->Advance();
            Clock->Advance(1000.0 / 12);
        }
        return Traced;
    }

    // Fonts is declared first, so it is destroyed after P, whose options hold its address.
    testfonts::DebianFonts Fonts;
    std::shared_ptr<avm1::ManualClock> Clock;
    std::unique_ptr<Player> P;
    Lines Traced, Warnings;
};

TEST(Player, ScriptsRunInTagOrderThenNewestClipFirst)
{
    // Root: frame 1 places sprite "kid" (frames "k1", "k2") and says "r1"; frame 2 says "r2" and stops.
    auto Swf = Encode({Sprite(10, {Says("k1"), ShowFrame{}, Says("k2"), ShowFrame{}}), Place(1, 10, "kid"), Says("r1"),
                       ShowFrame{}, Script(Asm().Push("r2").Trace().Stop().Take()), ShowFrame{}});
    // Sprite 10 is defined before it is placed. The root's frame 1 places the sprite and then runs
    // its own script, so "k1" comes before "r1".
    Session R(Swf);
    EXPECT_EQ(R.Frames(1), (Lines{"k1", "r1"})) << "the placement comes first in the frame's tags";
    EXPECT_EQ(R.Frames(1), (Lines{"k2", "r2"})) << "clips there were step newest first, the root last";
    EXPECT_EQ(R.Frames(2), (Lines{"k1", "k2"})) << "the root rests, the sprite loops";
    // The root stopped in its second frame. CurrentFrame counts from 0, so it reads 1.
    EXPECT_FALSE(R.P->Playing());
    EXPECT_EQ(R.P->CurrentFrame(), 1);
}

TEST(Player, GotoBackRecreatesRemovedChildrenAndRunsTheirScripts)
{
    // Frame 1 places "kid" (its frame 1 says "born"); frame 2 removes it; frame 3 goes back to 1.
    RemoveObject Gone;
    // Depth 1 is where "kid" was placed, so frame 2 removes it before its script asks for its
    // type, which is then "undefined".
    Gone.Depth = 1;
    auto Swf = Encode({Sprite(10, {Says("born"), ShowFrame{}}), Place(1, 10, "kid"), ShowFrame{}, Gone,
                       Script(Asm().Push("kid").GetVariable().TypeOf().Trace().Take()), ShowFrame{},
                       Script(Asm().GotoFrame(0).Play().Take()), ShowFrame{}});
    Session R(Swf);
    EXPECT_EQ(R.Frames(2), (Lines{"born", "undefined"}));
    EXPECT_EQ(R.Frames(1), (Lines{"born"})) << "the goto re-creates the kid at once";
    // GotoFrame(0) is the first frame counted from 0. The Play that follows leaves the root there
    // until the next Advance.
    EXPECT_EQ(R.P->CurrentFrame(), 0);
}

TEST(Player, VariablesByPathAndAsText)
{
    auto Swf = Encode({Sprite(10, {ShowFrame{}}), Place(1, 10, "kid"),
                       Script(Asm().Push("n", 1024).SetVariable().Push("half", 0.5).SetVariable()
                                  .Push("kid").GetVariable().Push("deep", "yes").SetMember()
                                  .Push("big", 1e21).SetVariable().Take()),
                       ShowFrame{}});
    // One frame runs the script that sets n, half, big and kid.deep.
    Session R(Swf);
    R.Frames(1);
    // Slash-colon paths and dotted paths reach the same variables, and a bare name is read on the
    // root. A missing variable gives nullopt, not an empty string. A clip reads as its target
    // path, and 1e21 prints in exponent form.
    struct Case {
        const char* Path;
        std::optional<std::string> Want;
    } Cases[] = {{"n", "1024"}, {"half", "0.5"}, {"big", "1e+21"}, {"_root.n", "1024"}, {"/:n", "1024"},
                 {"kid.deep", "yes"}, {"/kid:deep", "yes"}, {"_root.kid.deep", "yes"}, {"kid:deep", "yes"},
                 {"missing", std::nullopt}, {"kid", "_level0.kid"}};
    for (const Case& C : Cases)
        EXPECT_EQ(R.P->GetVariable(C.Path), C.Want) << C.Path;

    // The host writes through the same path forms a script reads, and the values land on kid.
    R.P->SetVariable("kid.fromHost", "42");
    R.P->SetVariable("/kid:other", "x");
    EXPECT_EQ(R.P->GetVariable("_root.kid.fromHost"), "42");
    EXPECT_EQ(R.P->GetVariable("kid.other"), "x");
}

TEST(Player, ClipPropertiesAndMethods)
{
    auto Swf = Encode({Box(5, 400, 200), Sprite(10, {Place(1, 5), ShowFrame{}, ShowFrame{}, ShowFrame{}}),
                       Place(3, 10, "kid"),
                       Script(Asm()
                                  .Push("kid").GetVariable().Push("_x", 12.5).SetMember()
                                  .Push("kid").GetVariable().Push("_xscale", 200).SetMember()
                                  .Push("kid").GetVariable().Push("_alpha", 50).SetMember()
                                  .Push("kid").GetVariable().Push("_width").GetMember().Trace()
                                  .Push("kid").GetVariable().Push("_height").GetMember().Trace()
                                  .Push("kid").GetVariable().Push("_target").GetMember().Trace()
                                  .Push(0, "kid").GetVariable().Push("getDepth").CallMethod().Trace()
                                  .Push(3, 1, "kid").GetVariable().Push("gotoAndStop").CallMethod().Pop()
                                  .Push("kid").GetVariable().Push("_currentframe").GetMember().Trace()
                                  .Push("kid").GetVariable().Push("_totalframes").GetMember().Trace()
                                  .Push("kid").GetVariable().Push("_rotation", 90).SetMember()
                                  .Push("kid").GetVariable().Push("_rotation").GetMember().Trace()
                                  .Push("kid").GetVariable().Push("_parent").GetMember().Push("_name").GetMember()
                                  .Trace()
                                  .Take()),
                       ShowFrame{}});
    // The box is 400 x 200 twips, 20 x 10 pixels. _xscale 200 makes _width 40, and _height stays
    // 10.
    Session R(Swf);
    // -16381 is timeline depth 3 minus 16384. gotoAndStop(3) leaves _currentframe at 3 of the
    // sprite's 3 frames. The root's _name is empty.
    EXPECT_EQ(R.Frames(1), (Lines{"40", "10", "/kid", "-16381", "3", "3", "90", ""}));
    Clip& Root = R.P->Internals().RootClip();
    DisplayObject* Kid = Root.ChildAt(3);
    ASSERT_TRUE(Kid);
    // An _x of 12.5 pixels is 250 twips.
    EXPECT_EQ(Kid->Place.Transform.TranslateX, 250);
    // An _alpha of 50 is half of 256, the 8.8 multiplier of the colour transform.
    EXPECT_EQ(Kid->Place.ColorTransform.AlphaMult, 128);
    // Setting display properties from a script marks the clip as script-controlled.
    EXPECT_TRUE(Kid->ScriptControlled);
    // Two more frames would move an unstopped sprite on, so frame 3 shows that gotoAndStop stopped
    // it.
    R.Frames(2);
    EXPECT_EQ(Kid->Sprite->CurrentFrame(), 3) << "gotoAndStop stopped it";
}

// From SWF 6 a button is an object of the class Button, reachable by its name and the _parent of
// what it holds; before, it has none and both stand for the clip it is in.
TEST(Player, ButtonsAreObjectsFromSwf6)
{
    DefineButton B;
    B.Id = 20;
    B.Flags = 0x01;  // trackAsMenu
    ButtonRecord Up;
    Up.CharacterId = 10;
    Up.Depth = 1;
    B.Records = {Up};
    // Button(P) builds trace(b[P]) as a separate action list, so the four reads can be appended
    // one after another.
    auto Button = [](const char* Property) {
        return Asm().Push("b").GetVariable().Push(Property).GetMember().Trace().Take();
    };
    ActionList Root;
    // Reads _name, useHandCursor, trackAsMenu and tabIndex in this order. They give the third to
    // sixth expected lines.
    for (const char* P : {"_name", "useHandCursor", "trackAsMenu", "tabIndex"})
        for (Action& A : Button(P))
            Root.push_back(std::move(A));
    Asm Rest;
    // Then come typeof b, b.getDepth() and tabIndex set to 2147483648, one past the largest 32-bit
    // int, and read back.
    Rest.Push("b").GetVariable().TypeOf().Trace()
        .Push(0, "b").GetVariable().Push("getDepth").CallMethod().Trace()
        .Push("b").GetVariable().Push("tabIndex", 2147483648.0).SetMember()
        .Push("b").GetVariable().Push("tabIndex").GetMember().Trace();
    for (Action& A : Rest.Take())
        Root.push_back(std::move(A));
    // The first two lines come from sprite 10's frame inside the button: its _parent and that
    // parent's type. The rest come from the root script, in order.
    const struct {
        int Version;
        Lines Expected;
    } Cases[] = {
        {6, {"_level0.b", "object", "b", "true", "true", "undefined", "object", "-16383", "-2147483648"}},
        {5, {"_level0", "movieclip", "", "true", "undefined", "undefined", "movieclip", "-16384", "2147483648"}},
    };
    // Each case encodes the same tags at its own version. From SWF 6, tabIndex wraps to
    // -2147483648. Before 6, "b" stands for the root clip, which keeps the plain number.
    for (const auto& C : Cases) {
        auto Swf = Encode({Sprite(10, {Script(Asm().Push("_parent").GetVariable().Trace()
                                                  .Push("_parent").GetVariable().TypeOf().Trace().Take()),
                                       ShowFrame{}}),
                           B, Place(1, 20, "b"), Script(Root), ShowFrame{}},
                          C.Version);
        Session R(Swf);
        EXPECT_EQ(R.Frames(1), C.Expected) << "SWF " << C.Version;
    }
}

// attachMovie of an exported button attaches a button: its object comes back, reachable by its
// name, and the init object is not applied to it.
TEST(Player, AttachMovieAttachesAnExportedButton)
{
    DefineButton B;
    B.Id = 20;
    ButtonRecord Up;
    Up.CharacterId = 10;
    Up.Depth = 1;
    B.Records = {Up};
    Asm A;
    // Calls attachMovie on this with the symbol "exported", the name "att" and depth 5, four
    // arguments. The value built before them is the fourth.
    A.Push("f", 56).InitObject().Push(5, "att", "exported", 4).Push("this").GetVariable().Push("attachMovie")
        .CallMethod().Trace()
        .Push("att").GetVariable().TypeOf().Trace()
        .Push("att").GetVariable().Push("f").GetMember().Trace();
    // ExportAssets names button 20 "exported". The movie is SWF 6, where buttons are objects.
    auto Swf = Encode({Sprite(10, {ShowFrame{}}), B, ExportAssets{{{20, "exported"}}}, Script(A.Take()), ShowFrame{}}, 6);
    Session R(Swf);
    // The call returns the button's path, typeof gives "object", and f from the init object is
    // absent on it.
    EXPECT_EQ(R.Frames(1), (Lines{"_level0.att", "object", "undefined"}));
}

// Clips and fields made by script keep the name they are given, an empty one too (only the
// timeline's unnamed placements are named instanceN); undefined is named "undefined".
TEST(Player, ScriptMadeObjectsKeepTheNameGiven)
{
    Asm A;
    // createEmptyMovieClip("", 1). As everywhere here, the arguments go on the stack last first,
    // then their count, then the object and the method name.
    A.Push(1, "", 2).Push("this").GetVariable().Push("createEmptyMovieClip").CallMethod()
        .Push("_name").GetMember().Trace()
        .Push(10, 10, 0, 0, 2, "", 6).Push("this").GetVariable().Push("createTextField").CallMethod().Pop()
        .Push(2, 1).Push("this").GetVariable().Push("getInstanceAtDepth").CallMethod().Push("_name").GetMember().Trace()
        .Push(5, "mc", 2).Push("this").GetVariable().Push("createEmptyMovieClip").CallMethod().Pop()
        .Push(3, "", 2, "mc").GetVariable().Push("duplicateMovieClip").CallMethod().Push("_name").GetMember().Trace()
        .Push(4, Undefined, 2, "mc").GetVariable().Push("duplicateMovieClip").CallMethod()
        .Push("_name").GetMember().Trace();
    auto Swf = Encode({Script(A.Take()), ShowFrame{}}, 8);
    Session R(Swf);
    // Four names: the empty clip's, the empty field found by getInstanceAtDepth(2), the duplicate
    // named "" and the duplicate named with undefined.
    EXPECT_EQ(R.Frames(1), (Lines{"", "", "", "undefined"}));
}

// The focus a script gives shows as the mouse would: once the frame's scripts have run, what had
// it rolls out and what is given it rolls over, even when it had it already.
TEST(Player, FocusGivenByScriptsRollsClipsOverAndOut)
{
    Asm A;
    // The clip is made at depth 1 of _root and given focusEnabled, so Selection.setFocus can give
    // it the focus.
    A.Push(1, "c", 2, "_root").GetVariable().Push("createEmptyMovieClip").CallMethod().Pop()
        .Push("c").GetVariable().Push("focusEnabled", true).SetMember()
        .Push("c").GetVariable().Push("onRollOver").DefineFunction("", {}, Asm().Push("over").Trace().Take()).SetMember()
        .Push("c").GetVariable().Push("onRollOut").DefineFunction("", {}, Asm().Push("out").Trace().Take()).SetMember();
    // The focus goes to c twice, then to "nothing", an undefined target that takes the focus away.
    for (const char* Target : {"c", "c", "nothing"})
        A.Push(Target).GetVariable().Push(1, "Selection").GetVariable().Push("setFocus").CallMethod().Pop();
    // The script itself traces "set", so it comes before every roll event; those run after the
    // frame's scripts.
    A.Push("set").Trace();
    Session R(Encode({Script(A.Take()), ShowFrame{}}));
    // The second setFocus on c rolls it out and over again, and the third rolls it out only.
    EXPECT_EQ(R.Frames(1), (Lines{"set", "over", "out", "over", "out"}));
}

// Color works on its target's colour transform: setRGB, setTransform (only the fields given),
// getRGB and getTransform; a target that names no clip gives undefined.
TEST(Player, ColorObject)
{
    auto Swf = Encode({Box(5, 400, 200), Sprite(10, {Place(1, 5), ShowFrame{}}), Place(3, 10, "kid"),
                       Script(Asm()
                                  .Push("c", "kid", 1, "Color").NewObject().SetVariable()
                                  .Push(0x336699, 1, "c").GetVariable().Push("setRGB").CallMethod().Pop()
                                  .Push(0, "c").GetVariable().Push("getRGB").CallMethod().Trace()
                                  .Push("ra", 50, "bb", -20, 2).InitObject()
                                  .Push(1, "c").GetVariable().Push("setTransform").CallMethod().Pop()
                                  .Push("t", 0, "c").GetVariable().Push("getTransform").CallMethod().SetVariable()
                                  .Push("t").GetVariable().Push("ra").GetMember().Trace()
                                  .Push("t").GetVariable().Push("ga").GetMember().Trace()
                                  .Push("t").GetVariable().Push("aa").GetMember().Trace()
                                  .Push("t").GetVariable().Push("rb").GetMember().Trace()
                                  .Push("t").GetVariable().Push("bb").GetMember().Trace()
                                  .Push(0, "nobody", 1, "Color").NewObject().Push("getRGB").CallMethod().TypeOf().Trace()
                                  .Take()),
                       ShowFrame{}});
    Session R(Swf);
    // 3368601 is 0x336699 in decimal. setRGB set the multipliers to 0, so ga reads 0, and rb reads
    // 51, the 0x33 that setRGB added. setTransform changed only ra and bb.
    EXPECT_EQ(R.Frames(1), (Lines{"3368601", "50", "0", "100", "51", "-20", "undefined"}));
    DisplayObject* Kid = R.P->Internals().RootClip().ChildAt(3);
    ASSERT_TRUE(Kid);
    // An ra of 50 became RedMult 128, half of 256. The adds that setRGB set for red and green
    // remain.
    const CxForm& X = Kid->Place.ColorTransform;
    struct Case {
        const char* Name;
        int Got, Want;
    } Cases[] = {{"RedMult", X.RedMult, 128}, {"GreenMult", X.GreenMult, 0},  {"BlueMult", X.BlueMult, 0},
                 {"AlphaMult", X.AlphaMult, 256}, {"RedAdd", X.RedAdd, 0x33}, {"GreenAdd", X.GreenAdd, 0x66},
                 {"BlueAdd", X.BlueAdd, -20},     {"AlphaAdd", X.AlphaAdd, 0}};
    for (const Case& C : Cases)
        EXPECT_EQ(C.Got, C.Want) << C.Name;
    EXPECT_TRUE(Kid->ScriptControlled);
}

// Static text: a font for A to E and a text object of Chars at Id.
DefineText StaticText(uint16_t Id, const std::string& Chars)
{
    DefineText T;
    T.Id = Id;
    T.Bounds = Rect{0, 2000, 0, 400};
    TextRecord R;
    R.FontId = 5;
    R.Height = 200;
    R.Color = Rgba{0, 0, 0, 255};
    // Each letter's glyph index is its distance from 'A', which matches LetterFont's order. Every
    // advance is 100 twips.
    for (char C : Chars)
        R.Glyphs.push_back({uint32_t(C - 'A'), 100});
    T.Records.push_back(R);
    return T;
}

// Five empty glyphs coded 'A' to 'E' in order, so index i is the letter 'A' + i. Id 5 is the
// FontId that StaticText uses.
DefineFont2 LetterFont()
{
    DefineFont2 F;
    F.Id = 5;
    F.Name = "Letters";
    for (char C = 'A'; C <= 'E'; ++C) {
        F.Glyphs.emplace_back();
        F.Codes.push_back(uint16_t(C));
    }
    return F;
}

// The three overloads let one argument list mix integers, booleans and strings as typed push
// values.
PushValue Arg(int V) { return PushValue::Integer(V); }
PushValue Arg(bool V) { return PushValue::Boolean(V); }
PushValue Arg(const char* V) { return PushValue::String(V); }

// ts.Method(Args): the arguments pushed last first, then their count.
Asm& CallOnTs(Asm& A, const char* Method, std::vector<PushValue> Args = {})
{
    // The arguments are reversed so that the first one ends on top of them, under the count, as
    // CallMethod reads them. For example, getText(0, 5, true) pushes true, 5, 0, 3 and "ts".
    std::vector<PushValue> V(Args.rbegin(), Args.rend());
    V.push_back(Arg(int(Args.size())));
    V.push_back(Arg("ts"));
    return A.Push(std::move(V)).GetVariable().Push(Method).CallMethod();
}

// TextSnapshot reads the clip's static text in depth order when made; ranges clamp to hold a
// character; findText needs all three arguments; the selection is its own.
TEST(Player, TextSnapshotReadsStaticTextInDepthOrder)
{
    // ts holds _root.getTextSnapshot(). The frame has only this one script, and the snapshot's
    // text is fixed when it is made.
    Asm A;
    A.Push("ts", 0, "_root").GetVariable().Push("getTextSnapshot").CallMethod().SetVariable();
    CallOnTs(A, "getCount").Trace();
    struct Call {
        std::vector<PushValue> Args;
        const char* Want;
    } Texts[] = {
        {{Arg(0), Arg(5), Arg(true)}, "CDE\nAB"},
        {{Arg(0), Arg(5)}, "CDEAB"},
        {{Arg(-3), Arg(2)}, "CD"},
        {{Arg(9), Arg(1)}, "B"},
        {{Arg(2), Arg(4), Arg(true)}, "E\nA"},
        {{Arg(3), Arg(5), Arg(true)}, "AB"},
        {{Arg(1)}, "undefined"},
    };
    // getCount gives 5. "CDE" at depth 1 comes before "AB" at depth 2, so the snapshot reads
    // "CDEAB".
    Lines Want{"5"};
    // getText(start, end) takes the characters from start to end - 1, clamped to the text, and
    // true puts a line break between text objects. (-3, 2) clamps to 0 and gives "CD"; (9, 1)
    // clamps to the last character, "B"; a single argument gives undefined.
    for (const Call& C : Texts) {
        CallOnTs(A, "getText", C.Args).Trace();
        Want.push_back(C.Want);
    }
    // findText ignores case unless its third argument is true. "dea" is found at 1 only without
    // case. A search for "C" from 3 gives -1, and two arguments give undefined.
    CallOnTs(A, "findText", {Arg(0), Arg("dea"), Arg(false)}).Trace();
    CallOnTs(A, "findText", {Arg(0), Arg("dea"), Arg(true)}).Trace();
    CallOnTs(A, "findText", {Arg(3), Arg("C"), Arg(true)}).Trace();
    CallOnTs(A, "findText", {Arg(0), Arg("A")}).Trace();
    // setSelected(1, 4, true) selects indices 1 to 3, "DEA", which shows with the break as
    // "DE\nA". Index 0 is not selected and index 2 is.
    CallOnTs(A, "setSelected", {Arg(1), Arg(4), Arg(true)}).Pop();
    CallOnTs(A, "getSelectedText", {Arg(true)}).Trace();
    CallOnTs(A, "getSelected", {Arg(0), Arg(1)}).Trace();
    CallOnTs(A, "getSelected", {Arg(0), Arg(2)}).Trace();
    Want.insert(Want.end(), {"1", "-1", "-1", "undefined", "DE\nA", "false", "true"});
    // LetterFont must come before the texts that use font 5. AB is placed at depth 2 and CDE at
    // depth 1.
    auto Swf = Encode({LetterFont(), StaticText(2, "AB"), StaticText(3, "CDE"), Place(2, 2), Place(1, 3),
                       Script(A.Take()), ShowFrame{}});
    Session R(Swf);
    EXPECT_EQ(R.Frames(1), Want);
}

// Stage: align keeps the sides named as LTRB, scaleMode a known mode or showAll, and the size is
// the window's in noScale, told to listeners as onResize.
TEST(Player, StageModesAlignmentAndSize)
{
    // Align letters other than L, T, R and B are dropped, and the rest are written in that order.
    // scaleMode matches its names in any case, and an unknown mode reads as showAll.
    auto Swf = Encode({Script(Asm()
                                  .Push("onResize").DefineFunction("", {}, Asm().Push("resized").Trace().Take()).SetVariable()
                                  .Push("_root").GetVariable().Push(1, "Stage").GetVariable().Push("addListener").CallMethod().Pop()
                                  .Push("Stage").GetVariable().Push("align", "xbtl").SetMember()
                                  .Push("Stage").GetVariable().Push("align").GetMember().Trace()
                                  .Push("Stage").GetVariable().Push("scaleMode", "EXACTFIT").SetMember()
                                  .Push("Stage").GetVariable().Push("scaleMode").GetMember().Trace()
                                  .Push("Stage").GetVariable().Push("scaleMode", "none").SetMember()
                                  .Push("Stage").GetVariable().Push("scaleMode").GetMember().Trace()
                                  .Push("Stage").GetVariable().Push("width").GetMember().Trace()
                                  .Push("Stage").GetVariable().Push("scaleMode", "noscale").SetMember()
                                  .Push("Stage").GetVariable().Push("width").GetMember().Trace()
                                  .Push("Stage").GetVariable().Push("height").GetMember().Trace()
                                  .Push("Stage").GetVariable().Push("displayState", "FULLSCREEN").SetMember()
                                  .Push("Stage").GetVariable().Push("displayState").GetMember().Trace()
                                  .Take()),
                       ShowFrame{}});
    // The viewport is 300 x 120 pixels against a 200 x 100 stage. In showAll, width reads the
    // stage's 200; in noScale it reads the viewport's size, and onResize fires.
    Session R(Swf, {}, 1796976309000.0, [](PlayerOptions& O) { O.ViewportWidth = 300, O.ViewportHeight = 120; });
    EXPECT_EQ(R.Frames(1), (Lines{"LTB", "exactFit", "showAll", "200", "resized", "300", "120", "fullScreen"}));
}

// A clip's transform: its matrix and colour transform set through it show as _x, _rotation,
// _xscale and Color's values, and read back; a Transform needs a clip.
TEST(Player, TransformSetsTheClipsMatrixAndColour)
{
    // Geom pushes flash.geom.<Class> after the arguments already on the stack, for NewMethod to
    // construct.
    auto Geom = [](Asm& A, const char* Class) -> Asm& {
        return A.Push("flash").GetVariable().Push("geom").GetMember().Push(Class);
    };
    Asm A;
    A.Push("kid").GetVariable().Push("transform").GetMember().Push("matrix");
    // Matrix(a, b, c, d, tx, ty) pushed last first gives a 0, b 2, c -2, d 0, tx 30 and ty 40.
    // That is a turn of 90 degrees at scale 2, so _xscale reads 200 and _rotation 90.
    Geom(A.Push(40, 30, 0, -2, 2, 0, 6), "Matrix").NewMethod().SetMember();
    A.Push("kid").GetVariable().Push("_x").GetMember().Trace();
    A.Push("kid").GetVariable().Push("_y").GetMember().Trace();
    A.Push("kid").GetVariable().Push("_xscale").GetMember().Trace();
    A.Push("kid").GetVariable().Push("_rotation").GetMember().Trace();
    A.Push("kid").GetVariable().Push("transform").GetMember().Push("colorTransform");
    // ColorTransform's eight arguments, last first: red multiplier 0.5, green, blue and alpha
    // multipliers 1, red offset 10, other offsets 0. Color reads them back as ra 50 and rb 10.
    Geom(A.Push(0, 0, 0, 10, 1, 1, 1, 0.5, 8), "ColorTransform").NewMethod().SetMember();
    A.Push("c", "kid", 1, "Color").NewObject().SetVariable();
    A.Push("t", 0, "c").GetVariable().Push("getTransform").CallMethod().SetVariable();
    A.Push("t").GetVariable().Push("ra").GetMember().Trace();
    A.Push("t").GetVariable().Push("rb").GetMember().Trace();
    A.Push("kid").GetVariable().Push("transform").GetMember().Push("matrix").GetMember().Trace();
    // A Transform made without a clip is not an object, so typeof gives undefined.
    Geom(A.Push(0), "Transform").NewMethod().TypeOf().Trace();
    auto Swf = Encode({Box(5, 400, 200), Sprite(10, {Place(1, 5), ShowFrame{}}), Place(3, 10, "kid"),
                       Script(A.Take()), ShowFrame{}});
    Session R(Swf);
    EXPECT_EQ(R.Frames(1), (Lines{"30", "40", "200", "90", "50", "10", "(a=0, b=2, c=-2, d=0, tx=30, ty=40)",
                                  "undefined"}));
    DisplayObject* Kid = R.P->Internals().RootClip().ChildAt(3);
    ASSERT_TRUE(Kid);
    // A b of 2 is 2 << 16 in the matrix's 16.16 fixed point. The red multiplier 0.5 is 128 of 256.
    EXPECT_EQ(Kid->Place.Transform.RotateSkew0, 2 << 16);
    EXPECT_EQ(Kid->Place.ColorTransform.RedMult, 128);
    EXPECT_TRUE(Kid->ScriptControlled);
}

// A NaN name is "NaN" before SWF 7 and "0" from then on.
TEST(Player, NaNNameByVersion)
{
    // Each version gets its own movie.
    for (auto [Version, Want] : {std::pair{5, "NaN"}, {6, "NaN"}, {7, "0"}, {8, "0"}}) {
        // k keeps a reference to kid so its new name can be read. Property 13 is _name, and the
        // value is pushed as a double NaN.
        auto Swf = Encode({Box(5, 400, 200), Sprite(10, {Place(1, 5), ShowFrame{}}), Place(3, 10, "kid"),
                           Script(Asm()
                                      .Push("k", "kid").GetVariable().SetVariable()
                                      .Push("kid", 13).Push(std::vector<PushValue>{PushValue::Double(std::nan(""))})
                                      .SetProperty()
                                      .Push("k").GetVariable().Push("_name").GetMember().Trace()
                                      .Take()),
                           ShowFrame{}},
                          Version);
        Session R(Swf);
        EXPECT_EQ(R.Frames(1), (Lines{Want})) << "version " << Version;
    }
}

// _focusrect is the player's setting, a number for SWF 5 read through any clip; from SWF 6 the root
// shows it as a boolean and other clips keep their own, null until set (strings as booleans of
// their version). Before SWF 6 TextField and Object's later methods are hidden.
TEST(Player, FocusRectByVersion)
{
    // The steps set _focusrect on kid to a string, on _root to 0, then on kid to true and then to
    // null. Both clips are read after each step.
    const struct {
        const char* Target;
        PushValue Value;
    } Steps[] = {
        {"kid", PushValue::String("test")},
        {"_root", PushValue::Integer(0)},
        {"kid", PushValue::Boolean(true)},
        {"kid", PushValue::Null()},
    };
    const struct {
        int Version;
        Lines Expected;  // the two types, then root and kid at the start and after each step
    } Cases[] = {
        {5, {"undefined", "undefined", "1", "1", "1", "1", "0", "0", "1", "1", "1", "1"}},
        {6, {"function", "function", "true", "null", "true", "false", "false", "false", "false", "true", "false", "null"}},
        {7, {"function", "function", "true", "null", "true", "true", "false", "true", "false", "true", "false", "null"}},
    };
    // The first two lines show whether TextField and Object.prototype.hasOwnProperty exist at this
    // version.
    Asm A;
    A.Push("TextField").GetVariable().TypeOf().Trace()
        .Push("Object").GetVariable().Push("prototype").GetMember().Push("hasOwnProperty").GetMember().TypeOf().Trace();
    // Show appends the two reads to A. It runs once before the steps and once after each, giving
    // ten focus lines after the two type lines.
    auto Show = [&A] {
        for (const char* Target : {"_root", "kid"})
            A.Push(Target).GetVariable().Push("_focusrect").GetMember().Trace();
    };
    Show();
    for (const auto& S : Steps) {
        A.Push(S.Target).GetVariable().Push("_focusrect", S.Value).SetMember();
        Show();
    }
    // The script is built once and copied into each version's movie.
    const ActionList Body = A.Take();
    for (const auto& C : Cases) {
        auto Swf = Encode({Sprite(10, {ShowFrame{}}), Place(1, 10, "kid"), Script(Body), ShowFrame{}}, C.Version);
        Session R(Swf);
        EXPECT_EQ(R.Frames(1), C.Expected) << "SWF " << C.Version;
    }
}

// A mirrored matrix reads as a rotation with positive scales, and keeps its mirror when its parts
// change.
TEST(Player, MirroredClipsDecomposeIntoRotationAndScales)
{
    Asm A;
    A.Push("kid").GetVariable().Push("transform").GetMember().Push("matrix");
    // The matrix, pushed last first, is a -1, b 0, c 0, d 1: a mirror in x. It reads back as 180
    // degrees with both scales 100, a turn plus a mirror in y.
    A.Push(0, 0, 1, 0, 0, -1, 6, "flash").GetVariable().Push("geom").GetMember().Push("Matrix").NewMethod().SetMember();
    for (const char* P : {"_rotation", "_xscale", "_yscale"})
        A.Push("kid").GetVariable().Push(P).GetMember().Trace();
    // Setting _rotation to 0 keeps the mirror, now on the y axis: a 1, d -1.
    A.Push("kid").GetVariable().Push("_rotation", 0).SetMember();
    A.Push("kid").GetVariable().Push("transform").GetMember().Push("matrix").GetMember().Trace();
    for (int I = 0; I < 2; ++I)  // the second time changes nothing
        A.Push("kid").GetVariable().Push("_xscale", -100).SetMember();
    A.Push("kid").GetVariable().Push("transform").GetMember().Push("matrix").GetMember().Trace();
    auto Swf = Encode({Box(5, 400, 200), Sprite(10, {Place(1, 5), ShowFrame{}}), Place(3, 10, "kid"),
                       Script(A.Take()), ShowFrame{}});
    Session R(Swf);
    EXPECT_EQ(R.Frames(1), (Lines{"180", "100", "100", "(a=1, b=0, c=0, d=-1, tx=0, ty=0)",
                                  "(a=-1, b=0, c=0, d=-1, tx=0, ty=0)"}));
}

// Setting _width or _height of a turned clip keeps the other extent in the parent and takes each
// scale as the extent over the span its own box has along that axis: a 20 x 10 px box at 90
// degrees is 10 wide, so _width = 5 sets _xscale to 50 first, and (now 10 x 10) _yscale next.
// A clip with no content has spans of nothing: both its scales become 0.
TEST(Player, ExtentsOfATurnedClipSetTheScalesAlongItsAxes)
{
    Asm A;
    A.Push("kid").GetVariable().Push("_rotation", 90).SetMember();
    // The same _width = 5 runs twice. The first sets _xscale to 50 while _width stays 10. The
    // second, with the box now 10 x 10, sets _yscale to 50, and _width becomes 5.
    for (int I = 0; I < 2; ++I) {
        A.Push("kid").GetVariable().Push("_width", 5).SetMember();
        for (const char* P : {"_xscale", "_yscale", "_width", "_height"})
            A.Push("kid").GetVariable().Push(P).GetMember().Trace();
    }
    // e is an empty clip made at depth 1 of this. Setting _width 20 on it leaves both scales 0.
    A.Push(1, "e", 2, "this").GetVariable().Push("createEmptyMovieClip").CallMethod().Pop();
    A.Push("e").GetVariable().Push("_width", 20).SetMember();
    for (const char* P : {"_xscale", "_yscale"})
        A.Push("e").GetVariable().Push(P).GetMember().Trace();
    auto Swf = Encode({Box(5, 400, 200), Sprite(10, {Place(1, 5), ShowFrame{}}), Place(3, 10, "kid"),
                       Script(A.Take()), ShowFrame{}});
    Session R(Swf);
    EXPECT_EQ(R.Frames(1), (Lines{"50", "100", "10", "10", "50", "50", "5", "10", "0", "0"}));
}

// GetProperty reads a clip's display property even where a child has its name, which a member
// read finds first; _levelN and _flashN read their number as far as it goes. Undragged, a clip's
// _droptarget is empty; it is enabled and shows the hand cursor unless told otherwise.
TEST(Player, DisplayPropertiesAndLevelNames)
{
    Asm A;
    for (const char* P : {"_droptarget", "enabled", "useHandCursor"})
        A.Push("_root").GetVariable().Push(P).GetMember().Trace();
    // GetProperty with the target "" reads property 0, _x, of the current clip, even though a
    // child is named _x.
    A.Push("", 0).GetProperty().Trace();
    // A member read finds the child named _x first and gives its path.
    A.Push("_root").GetVariable().Push("_x").GetMember().Trace();
    // The digits after _level or _flash are read as far as they go, and no digits mean 0. _level,
    // _level0z and _level4294967296 all give _level0, while _level2147483648 and _level1 name no
    // loaded level.
    for (const char* Name : {"_flash0", "_level", "_level0z", "_level4294967296", "_level2147483648", "_level1"})
        A.Push(Name).GetVariable().Trace();
    // The clip at depth 3 is named "_x", the name the member read on _root finds.
    auto Swf = Encode({Box(5, 400, 200), Sprite(10, {Place(1, 5), ShowFrame{}}), Place(3, 10, "_x"),
                       Script(A.Take()), ShowFrame{}});
    Session R(Swf);
    EXPECT_EQ(R.Frames(1), (Lines{"", "true", "true", "0", "_level0._x", "_level0", "_level0", "_level0", "_level0", "undefined",
                                  "undefined"}));
}

// Pushes the arguments of a call, last first.
template <class T, class... Rest>
void PushReversed(Asm& A, const T& First, const Rest&... Others)
{
    // Recurses before pushing, so the last argument is pushed first and the first argument ends on
    // top.
    if constexpr (sizeof...(Others) > 0)
        PushReversed(A, Others...);
    A.Push(First);
}

// new flash.display.BitmapData(Args...) left on the stack.
template <class... T>
Asm& NewBitmap(Asm& A, const T&... Args)
{
    // The count pushed after the arguments tells NewMethod how many to take.
    PushReversed(A, Args...);
    return A.Push(int(sizeof...(Args)), "flash").GetVariable().Push("display").GetMember().Push("BitmapData").NewMethod();
}

TEST(Player, BitmapDataSizesBudgetAndDisposal)
{
    Asm A;
    struct Size {
        int W, H;
    };
    // Too large a side, a bitmap the 8 MB budget refuses, the largest side, an empty one.
    for (const Size& S : {Size{65535, 65535}, Size{2881, 1}, Size{2880, 2880}, Size{2880, 1}, Size{0, 5}})
        NewBitmap(A, S.W, S.H).Push("width").GetMember().Trace();
    // b is a 2 x 2 bitmap with transparency, filled with 0x80FFFFFF. getPixel32(0, 0) reads it
    // back as a signed 32-bit number, -2130706433.
    A.Push("b");
    NewBitmap(A, 2, 2, true, 0x80FFFFFF).SetVariable();
    A.Push(0, 0, 2, "b").GetVariable().Push("getPixel32").CallMethod().Trace();
    // After dispose, the bitmap reads width -1, getPixel32 gives -1 and a second dispose returns
    // -1.
    A.Push(0, "b").GetVariable().Push("dispose").CallMethod().Pop();
    A.Push("b").GetVariable().Push("width").GetMember().Trace();
    A.Push(0, 0, 2, "b").GetVariable().Push("getPixel32").CallMethod().Trace();
    A.Push(0, "b").GetVariable().Push("dispose").CallMethod().Trace();
    auto Swf = Encode({Script(A.Take()), ShowFrame{}});
    // The budget is 8 MB. A 2880 x 2880 bitmap needs 2880 * 2880 * 4 = 33177600 bytes and is
    // refused with the one warning. Sides of 65535, sides over 2880 and a side of 0 give no bitmap
    // and no warning.
    Session R(Swf, {}, 1796976309000.0, [](PlayerOptions& O) { O.Heap.MaxMemory = size_t(8) << 20; });
    EXPECT_EQ(R.Frames(1), (Lines{"undefined", "undefined", "undefined", "2880", "undefined", "-2130706433", "-1", "-1", "-1"}));
    ASSERT_EQ(R.Warnings.size(), 1u);
    // The single warning names the refused size.
    EXPECT_NE(R.Warnings[0].find("2880 x 2880"), std::string::npos) << R.Warnings[0];
}

TEST(Player, FlashPackageFromSwf8)
{
    // typeof flash is "object" only from SWF 8.
    for (int Version : {7, 8}) {
        auto Swf = Encode({Script(Asm().Push("flash").GetVariable().TypeOf().Trace().Take()), ShowFrame{}}, Version);
        Session R(Swf);
        EXPECT_EQ(R.Frames(1), Lines{Version >= 8 ? "object" : "undefined"}) << Version;
    }
}

TEST(Player, AttachedBitmapShowsItsPixelsAsTheyStand)
{
    Asm A;
    A.Push("b");
    // b is 4 x 2 pixels, opaque, filled green (0xFF00FF00).
    NewBitmap(A, 4, 2, false, 0xFF00FF00).SetVariable();
    // attachBitmap(b, 1) on _root. The clip shows the bitmap's pixels as they stand when painted,
    // so the red set afterwards shows.
    A.Push(1, "b").GetVariable().Push(2, "_root").GetVariable().Push("attachBitmap").CallMethod().Pop();
    // setPixel(0, 0, 0xFF0000), with the arguments given last first.
    A.Push(0xFF0000, 0, 0, 3, "b").GetVariable().Push("setPixel").CallMethod().Pop();
    // _root's width is the bitmap's 4 pixels.
    A.Push("_root").GetVariable().Push("_width").GetMember().Trace();
    auto Swf = Encode({Script(A.Take()), ShowFrame{},
                       Script(Asm().Push(0, "b").GetVariable().Push("dispose").CallMethod().Pop().Stop().Take()),
                       ShowFrame{}});
    Session R(Swf);
    EXPECT_EQ(R.Frames(1), Lines{"4"});
    render::Canvas C(200, 100);
    R.P->Render(C);
    EXPECT_EQ(C.Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(C.Pixel(3, 1), 0xFF00FF00u);
    EXPECT_EQ(C.Pixel(4, 1), 0xFFFFFFFFu);  // the background
    R.Frames(1);  // disposed: nothing shows
    R.P->Render(C);
    EXPECT_EQ(C.Pixel(0, 0), 0xFFFFFFFFu);
}

// Target.Method(Args...), the arguments given last first; the result left on the stack.
template <class... T>
Asm& CallOn(Asm& A, const char* Target, const char* Method, const T&... LastFirst)
{
    // The values are pushed in the order given, so a caller lists the last argument first. The
    // count follows, then the target and the method.
    if constexpr (sizeof...(T) > 0)
        A.Push(LastFirst...);
    return A.Push(int(sizeof...(T)), Target).GetVariable().Push(Method).CallMethod();
}

// Text fields answer the clip actions: duplicateMovieClip makes a new field at the same place
// and alpha (one a script made starts empty and sized nothing), swapDepths trades with one, and
// removeMovieClip takes one at a script's depth. A clip createEmptyMovieClip made shows no frame.
TEST(Player, TextFieldsAreDuplicatedSwappedAndRemovedAsClips)
{
    Asm A;
    // createTextField("t", 1, 30, 50, 10, 100): x 30, y 50, width 10 and height 100, listed last
    // first.
    CallOn(A, "this", "createTextField", 100, 10, 50, 30, 1, "t").Pop();
    A.Push("t").GetVariable().Push("_alpha", 50).SetMember();
    A.Push("t").GetVariable().Push("text", "hi").SetMember();
    A.Push("t", "u", 16390).CloneSprite();  // depth 6 as scripts count
    for (const char* P : {"_x", "_width", "text", "_alpha"})
        A.Push("u").GetVariable().Push(P).GetMember().Trace();
    // e is made at depth 2 and then swapped with u, so u ends at depth 2.
    CallOn(A, "this", "createEmptyMovieClip", 2, "e").Pop();
    A.Push("e").GetVariable().Push("_currentframe").GetMember().Trace();
    A.Push("u").GetVariable().Push(1, "e").GetVariable().Push("swapDepths").CallMethod().Pop();
    CallOn(A, "u", "getDepth").Trace();
    // RemoveSprite takes u, which sits at a script's depth, so typeof then gives undefined.
    A.Push("u").RemoveSprite().Push("u").GetVariable().TypeOf().Trace();
    CallOn(A, "t", "removeMovieClip").Pop();  // TextField.prototype has no such method
    A.Push("t").GetVariable().TypeOf().Trace();
    auto Swf = Encode({Script(A.Take()), ShowFrame{}});
    Session R(Swf);
    // The duplicate u has t's _x 30 and _alpha 50, but no text and a width of 0. e's _currentframe
    // is 0.
    EXPECT_EQ(R.Frames(1), (Lines{"30", "0", "", "50", "0", "2", "undefined", "object"}));
}

// A clip made by createEmptyMovieClip runs its onConstruct method (MovieClip.prototype's here) at
// once, as itself; when one throws, the calling script goes on.
TEST(Player, CreatedClipsRunOnConstruct)
{
    // Body traces "built " + _name + getDepth(), for example "built second5" for the clip made at
    // depth 5.
    ActionList Body = Asm().Push("built ").Push("this").GetVariable().Push("_name").GetMember().Add2()
                          .Push(0, "this").GetVariable().Push("getDepth").CallMethod().Add2().Trace().Take();
    Asm A;
    // The first onConstruct throws "thrown". That ends only the call, so "after" is still traced.
    A.Push("MovieClip").GetVariable().Push("prototype").GetMember().Push("onConstruct")
        .DefineFunction("", {}, Asm().Push("thrown").Throw().Take()).SetMember();
    CallOn(A, "_root", "createEmptyMovieClip", 3, "first").Pop();
    A.Push("after").Trace();
    // The second onConstruct replaces the first before "second" is made.
    A.Push("MovieClip").GetVariable().Push("prototype").GetMember().Push("onConstruct")
        .DefineFunction("", {}, std::move(Body)).SetMember();
    // createEmptyMovieClip returns the new clip after its onConstruct has run, so "built second5"
    // comes before "second".
    CallOn(A, "_root", "createEmptyMovieClip", 5, "second").Push("_name").GetMember().Trace();
    auto Swf = Encode({Script(A.Stop().Take()), ShowFrame{}});
    Session R(Swf);
    EXPECT_EQ(R.Frames(1), (Lines{"after", "built second5", "second"}));
}

// for..in over a clip visits its own properties, newest first, then its named children from the
// top depth down: shapes by their names, clips placed unnamed by their instanceN names.
TEST(Player, ForInOverAClipListsItsNamedChildren)
{
    Asm A;
    A.Push("x", 1).SetVariable();
    // Enumerate2 pushes a null end marker, then the names. The loop keeps each name in register 0
    // and stops at the null.
    A.Push("_root").GetVariable().Enumerate2().Label("next").StoreRegister(0).Push(Null).Equals2().If("end")
        .Push(Reg{0}).Trace().Jump("next").Label("end");
    // The unnamed box at depth 4 is not listed. The unnamed sprite at depth 2 is listed as
    // instance1, after "clip" at depth 3 and before "shape" at depth 1.
    auto Swf = Encode({Box(1, 20, 20), Sprite(2, {ShowFrame{}}), Place(1, 1, "shape"), Place(2, 2), Place(3, 2, "clip"),
                       Place(4, 1), Script(A.Stop().Take()), ShowFrame{}});
    Session R(Swf);
    EXPECT_EQ(R.Frames(1), (Lines{"x", "clip", "instance1", "shape"}));
}

// What scripts draw shows under the clip's children; setMask shows a clip through another's
// fills, and the mask is not shown. A clip masked by a clip that holds it is painted too.
TEST(Player, DrawingAndSetMask)
{
    Asm A;
    // a at depth 1 gets a red 40 x 40 square and m at depth 2 a blue 20 x 20 one. The coordinates
    // are given last first: lineTo(0, 40) here is lineTo(40, 0), which still traces the same
    // squares.
    CallOn(A, "_root", "createEmptyMovieClip", 1, "a").Pop();
    CallOn(A, "_root", "createEmptyMovieClip", 2, "m").Pop();
    CallOn(A, "a", "beginFill", 0xFF0000).Pop();
    CallOn(A, "a", "moveTo", 0, 0).Pop();
    CallOn(A, "a", "lineTo", 0, 40).Pop();
    CallOn(A, "a", "lineTo", 40, 40).Pop();
    CallOn(A, "a", "lineTo", 40, 0).Pop();
    CallOn(A, "a", "endFill").Pop();
    CallOn(A, "m", "beginFill", 0x0000FF).Pop();
    CallOn(A, "m", "moveTo", 0, 0).Pop();
    CallOn(A, "m", "lineTo", 0, 20).Pop();
    CallOn(A, "m", "lineTo", 20, 20).Pop();
    CallOn(A, "m", "lineTo", 20, 0).Pop();  // left open: closed all the same
    // setMask("m") succeeds. setMask("nothing") returns false and leaves m as the mask, as the
    // pixels show.
    CallOn(A, "a", "setMask", "m").Trace();
    CallOn(A, "a", "setMask", "nothing").Trace();
    // Frame 2 masks a with _root, which holds it. a is still painted, and m, no longer a mask,
    // shows above it.
    auto Swf = Encode({Script(A.Take()), ShowFrame{},
                       Script(Asm().Push("_root").GetVariable().Push(1, "a").GetVariable().Push("setMask").CallMethod()
                                  .Trace().Stop().Take()),
                       ShowFrame{}});
    Session R(Swf);
    EXPECT_EQ(R.Frames(1), (Lines{"true", "false"}));
    render::Canvas C(200, 100);
    R.P->Render(C);
    // Inside m's 20 x 20, the red of a shows. At (30, 30) the mask cuts a off, and (50, 50) lies
    // outside a.
    EXPECT_EQ(C.Pixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(C.Pixel(30, 30), 0xFFFFFFFFu);  // outside the mask
    EXPECT_EQ(C.Pixel(50, 50), 0xFFFFFFFFu);
    EXPECT_EQ(R.Frames(1), Lines{"true"});  // m masks nothing now and shows
    R.P->Render(C);
    // m, at the higher depth, now covers a's corner in blue.
    EXPECT_EQ(C.Pixel(10, 10), 0xFF0000FFu);
    EXPECT_EQ(C.Pixel(30, 30), 0xFFFF0000u);
}

// hitTest by box and by shape, getBounds against getRect, and points mapped between a clip's
// space and the stage's, with the arguments that leave a point as it is. (CallOn takes the
// arguments last first.)
TEST(Player, HitTestsAndPointMapping)
{
    Asm A;
    CallOn(A, "_root", "createEmptyMovieClip", 1, "a").Pop();
    // a sits at (100, 50) and is drawn with a 10-pixel line round a 40 x 40 fill, so its bounds
    // reach 5 pixels past the fill on each side.
    A.Push("a").GetVariable().Push("_x", 100).SetMember();
    A.Push("a").GetVariable().Push("_y", 50).SetMember();
    CallOn(A, "a", "lineStyle", 10).Pop();
    CallOn(A, "a", "beginFill", 0xFF0000).Pop();
    CallOn(A, "a", "moveTo", 0, 0).Pop();
    CallOn(A, "a", "lineTo", 40, 0).Pop();
    CallOn(A, "a", "lineTo", 40, 40).Pop();
    CallOn(A, "a", "lineTo", 0, 40).Pop();
    CallOn(A, "a", "endFill").Pop();
    CallOn(A, "_root", "createEmptyMovieClip", 2, "far").Pop();
    A.Push("far").GetVariable().Push("_x", 300).SetMember();
    // far is at x 300, with a fill drawn through three points, well away from a.
    CallOn(A, "far", "beginFill", 0).Pop();
    CallOn(A, "far", "moveTo", 0, 0).Pop();
    CallOn(A, "far", "lineTo", 10, 0).Pop();
    CallOn(A, "far", "lineTo", 10, 10).Pop();
    CallOn(A, "far", "endFill").Pop();
    const struct {
        double X, Y;
        bool Shape;
    } Points[] = {{120, 70, true}, {99, 70, false}, {96, 70, true}, {90, 70, true}, {146, 95, false}, {150, 95, false}};
    // hitTest(x, y, shapeFlag). The box test counts the line's reach, so (99, 70) hits. The shape
    // test hits (96, 70) on the line but not (90, 70). (146, 95) and (150, 95) lie past the
    // bounds, which end at 145.
    for (const auto& P : Points)
        CallOn(A, "a", "hitTest", P.Shape, P.Y, P.X).Trace();
    // Another clip and an empty target both give false.
    CallOn(A, "a", "hitTest", "far").Trace();
    CallOn(A, "a", "hitTest", "").Trace();
    // getBounds includes the line's half width and gives -5; getRect gives the fill's 0.
    A.Push(0, "a").GetVariable().Push("getBounds").CallMethod().Push("xMin").GetMember().Trace();
    A.Push(0, "a").GetVariable().Push("getRect").CallMethod().Push("xMin").GetMember().Trace();
    auto MapAndTrace = [&A](const char* Method) {
        A.Push("p").GetVariable().Push(1, "a").GetVariable().Push(Method).CallMethod().Pop();
        A.Push("p").GetVariable().Push("x").GetMember().Trace();
        A.Push("p").GetVariable().Push("y").GetMember().Trace();
    };
    // p = {x: 10, y: 20}. localToGlobal adds a's position and gives 110, 70; globalToLocal maps
    // the point back.
    A.Push("p", "x", 10, "y", 20, 2).InitObject().SetVariable();
    MapAndTrace("localToGlobal");
    MapAndTrace("globalToLocal");
    // With y the string "20", localToGlobal leaves the point as it is.
    A.Push("p", "x", 10, "y", "20", 2).InitObject().SetVariable();
    MapAndTrace("localToGlobal");  // y is not a number
    A.Push("p", "x", 10, "y", 20, 2).InitObject().SetVariable();
    // With _xscale 0 the clip's matrix cannot be inverted, so globalToLocal leaves the point
    // unchanged.
    A.Push("a").GetVariable().Push("_xscale", 0).SetMember();
    MapAndTrace("globalToLocal");  // a flat clip cannot be mapped back
    auto Swf = Encode({Script(A.Take()), ShowFrame{}});
    Session R(Swf);
    EXPECT_EQ(R.Frames(1), (Lines{"true", "true", "true", "false", "false", "false", "false", "false", "-5", "0",
                                  "110", "70", "10", "20", "10", "20", "10", "20"}));
}

// getBounds of a clip with nothing in it: the same number for all four, 6710886.35 in its own space;
// in another clip's space (a path names one too) 6710886.4 once code of SWF 8 or later asked.
TEST(Player, BoundsOfAnEmptyClip)
{
    const struct {
        int Version;
        Lines Expected;
    } Cases[] = {
        {7, {"6710886.35", "6710886.35", "6710886.35", "6710886.35", "undefined"}},
        {8, {"6710886.35", "6710886.35", "6710886.4", "6710886.4", "undefined"}},
    };
    // In both versions, each getBounds field of the empty clip reads 6710886.35 in its own space,
    // that is 134217727 twips over 20. In the root's space SWF 8 gives 6710886.4, and an empty
    // target string gives undefined.
    for (const auto& C : Cases) {
        Asm A;
        CallOn(A, "_root", "createEmptyMovieClip", 1, "e").Pop();
        CallOn(A, "e", "getBounds").Push("xMin").GetMember().Trace();
        CallOn(A, "e", "getBounds").Push("yMax").GetMember().Trace();
        // "/" names the root, the same space that _root gives on the next line.
        CallOn(A, "e", "getBounds", "/").Push("xMax").GetMember().Trace();
        A.Push("_root").GetVariable().Push(1, "e").GetVariable().Push("getBounds").CallMethod().Push("yMin").GetMember().Trace();
        CallOn(A, "e", "getBounds", "").Trace();
        auto Swf = Encode({Script(A.Take()), ShowFrame{}}, C.Version);
        Session R(Swf);
        EXPECT_EQ(R.Frames(1), C.Expected) << "SWF " << C.Version;
    }
}

// duplicateMovieClip of a clip a script made copies it with what was drawn into it.
TEST(Player, DuplicatesOfScriptClipsKeepTheirDrawing)
{
    Asm A;
    CallOn(A, "_root", "createEmptyMovieClip", 1, "a").Pop();
    // The fill starts at the origin, with coordinates given last first: lineTo(30, 0), then
    // lineTo(30, 20), a triangle 30 pixels wide.
    CallOn(A, "a", "beginFill", 0).Pop();
    CallOn(A, "a", "lineTo", 0, 30).Pop();
    CallOn(A, "a", "lineTo", 20, 30).Pop();
    CallOn(A, "a", "endFill").Pop();
    // duplicateMovieClip("b", 2). b gets a copy of a's drawing, so its width is also 30.
    CallOn(A, "a", "duplicateMovieClip", 2, "b").Pop();
    A.Push("b").GetVariable().TypeOf().Trace();
    A.Push("b").GetVariable().Push("_width").GetMember().Trace();
    auto Swf = Encode({Script(A.Take()), ShowFrame{}});
    Session R(Swf);
    EXPECT_EQ(R.Frames(1), (Lines{"movieclip", "30"}));
}

TEST(Player, BitmapDataDrawsAClipThroughAMatrix)
{
    Asm A;
    A.Push("b");
    // b is 40 x 20 with transparency, every pixel 0.
    NewBitmap(A, 40, 20, true, 0).SetVariable();
    // draw(kid) with no matrix puts the red 20 x 10 box at the origin.
    A.Push("kid").GetVariable().Push(1, "b").GetVariable().Push("draw").CallMethod().Pop();
    // m halves x and moves it 25 pixels, so the second draw covers x 25 to 35.
    A.Push("m", "tx", 25, "ty", 0, "a", 0.5, "d", 1, 4).InitObject().SetVariable();
    A.Push("m").GetVariable().Push("kid").GetVariable().Push(2, "b").GetVariable().Push("draw").CallMethod().Pop();
    // getPixel32(x, 5). -65536 is opaque red, 0xFFFF0000, as a signed number, and 0 is untouched.
    // x 22 lies between the two draws and x 36 past the second.
    for (int X : {5, 22, 27, 34, 36})
        A.Push(5, X, 2, "b").GetVariable().Push("getPixel32").CallMethod().Trace();
    auto Swf = Encode({Box(5, 400, 200), Sprite(10, {Place(1, 5), ShowFrame{}}), Place(3, 10, "kid"),
                       Script(A.Take()), ShowFrame{}});
    Session R(Swf);
    // The box is 20 x 10 pixels: at the origin, then half as wide from x 25.
    EXPECT_EQ(R.Frames(1), (Lines{"-65536", "0", "-65536", "-65536", "0"}));
}

// A clip's filters are copies: reading makes new filter objects, assigning an array keeps copies
// of the filters in it (what is not a filter is left out), assigning anything else changes nothing.
TEST(Player, FiltersAreKeptAsCopies)
{
    auto Filters = [](Asm& A, const char* Class) -> Asm& {
        return A.Push("flash").GetVariable().Push("filters").GetMember().Push(Class);
    };
    auto KidFilters = [](Asm& A) -> Asm& { return A.Push("kid").GetVariable().Push("filters").GetMember(); };
    Asm A;
    // f = new BlurFilter(10, 2): blurX 10, blurY 2.
    Filters(A.Push("f", 2, 10, 2), "BlurFilter").NewMethod().SetVariable();
    A.Push("kid").GetVariable().Push("filters");
    // kid.filters is set to the array [f, 5, new GlowFilter()]. The number is dropped, which
    // leaves two filters.
    Filters(A.Push(0), "GlowFilter").NewMethod().Push(5).Push("f").GetVariable().Push(3).InitArray().SetMember();
    // Changing f after the assignment leaves the kept copy's blurX at 10.
    A.Push("f").GetVariable().Push("blurX", 3).SetMember();
    KidFilters(A).Push("length").GetMember().Trace();
    KidFilters(A).Push(0).GetMember().Push("blurX").GetMember().Trace();
    KidFilters(A).Push(1).GetMember().Push("color").GetMember().Trace();
    // Two reads of filters make two arrays of new objects, so Equals2 gives false.
    KidFilters(A);
    KidFilters(A).Equals2().Trace();
    // Assigning a number leaves the two filters as they were.
    A.Push("kid").GetVariable().Push("filters", 7).SetMember();
    KidFilters(A).Push("length").GetMember().Trace();
    auto Swf = Encode({Box(5, 400, 200), Sprite(10, {Place(1, 5), ShowFrame{}}), Place(3, 10, "kid"),
                       Script(A.Take()), ShowFrame{}});
    Session R(Swf);
    // 16711680 is 0xFF0000, the colour a GlowFilter made without arguments has.
    EXPECT_EQ(R.Frames(1), (Lines{"2", "10", "16711680", "false", "2"}));
    DisplayObject* Kid = R.P->Internals().RootClip().ChildAt(3);
    ASSERT_TRUE(Kid);
    ASSERT_EQ(Kid->Place.Filters.size(), 2u);
    EXPECT_EQ(Kid->Place.Filters[0].Type, FilterParams::Blur);
    EXPECT_EQ(Kid->Place.Filters[0].BlurY, 2);
    EXPECT_EQ(Kid->Place.Filters[1].Type, FilterParams::Glow);
}

// blendMode reads as its name and is set by name, by number (its low byte) or to normal by null
// (anything else changes nothing);
// cacheAsBitmap is a flag. A clip in invert mode shows what lies under it inverted.
TEST(Player, BlendModeAndCacheAsBitmap)
{
    auto Kid = [](Asm& A) -> Asm& { return A.Push("kid").GetVariable(); };
    Asm A;
    Kid(A).Push("blendMode").GetMember().Trace();
    // 3 names multiply. "bogus" and true change nothing. 261 takes its low byte, 5, which is
    // lighten, and null goes back to normal.
    Kid(A).Push("blendMode", 3).SetMember();
    Kid(A).Push("blendMode").GetMember().Trace();
    Kid(A).Push("blendMode", "bogus").SetMember();
    Kid(A).Push("blendMode").GetMember().Trace();
    for (const PushValue& V : {PushValue::Boolean(true), PushValue::Integer(256 + 5), PushValue::Null()}) {
        Kid(A).Push(std::vector<PushValue>{PushValue::String("blendMode"), V}).SetMember();
        Kid(A).Push("blendMode").GetMember().Trace();
    }
    // invert makes the box show the white stage under it inverted, as black.
    Kid(A).Push("blendMode", "invert").SetMember();
    Kid(A).Push("blendMode").GetMember().Trace();
    Kid(A).Push("cacheAsBitmap").GetMember().Trace();
    // cacheAsBitmap reads as a boolean, so 1 becomes true.
    Kid(A).Push("cacheAsBitmap", 1).SetMember();
    Kid(A).Push("cacheAsBitmap").GetMember().Trace();
    auto Swf = Encode({Box(5, 400, 200), Sprite(10, {Place(1, 5), ShowFrame{}}), Place(3, 10, "kid"),
                       Script(A.Take()), ShowFrame{}});
    Session R(Swf);
    EXPECT_EQ(R.Frames(1), (Lines{"normal", "multiply", "multiply", "multiply", "lighten", "normal", "invert", "false", "true"}));
    render::Canvas C(200, 100);
    R.P->Render(C);
    EXPECT_EQ(C.Pixel(2, 2), 0xFF000000u);  // the white stage inverted
    EXPECT_EQ(C.Pixel(30, 2), 0xFFFFFFFFu);
}

// scrollRect shows that part of a clip at its origin and cuts off the rest; it reads back as a
// rectangle, and anything but an object removes it.
TEST(Player, ScrollRectShowsAPartOfAClipAtItsOrigin)
{
    auto Kid = [](Asm& A) -> Asm& { return A.Push("kid").GetVariable(); };
    Asm A;
    Kid(A).Push("scrollRect").GetMember().TypeOf().Trace();
    // scrollRect {x 15, y 0, width 10, height 8} shows the box's x 15 to 20 at the clip's origin:
    // 5 pixels of red, 8 high.
    Kid(A).Push("scrollRect", "x", 15, "y", 0, "width", 10, "height", 8, 4).InitObject().SetMember();
    Kid(A).Push("scrollRect").GetMember().Push("x").GetMember().Trace();
    Kid(A).Push("scrollRect").GetMember().Push("height").GetMember().Trace();
    // Frame 2 sets scrollRect to 0, which is no object, so the rectangle is removed.
    auto Swf = Encode({Box(5, 400, 200), Sprite(10, {Place(1, 5), ShowFrame{}}), Place(3, 10, "kid"),
                       Script(A.Take()), ShowFrame{}, Script(Asm().Push("kid").GetVariable().Push("scrollRect", 0).SetMember().Take()),
                       ShowFrame{}});
    Session R(Swf);
    EXPECT_EQ(R.Frames(1), (Lines{"undefined", "15", "8"}));
    render::Canvas C(200, 100);
    R.P->Render(C);
    EXPECT_EQ(C.Pixel(2, 2), 0xFFFF0000u);  // the box's x 17
    EXPECT_EQ(C.Pixel(7, 2), 0xFFFFFFFFu);  // past the box
    EXPECT_EQ(C.Pixel(2, 8), 0xFFFFFFFFu);  // past the rectangle's height
    R.Frames(1);
    R.P->Render(C);
    EXPECT_EQ(C.Pixel(7, 2), 0xFFFF0000u);  // removed: the whole box again
    EXPECT_EQ(C.Pixel(2, 8), 0xFFFF0000u);
}

TEST(Player, PropertiesByNumberDuplicatesRemovalsAndLabels)
{
    // "kid": 3 frames, the last labelled "end"; it stops in each.
    auto Swf = Encode({Box(5, 400, 200),
                       Sprite(10, {Place(1, 5), Script(Asm().Stop().Take()), ShowFrame{}, ShowFrame{},
                                   FrameLabel{"end", std::nullopt}, ShowFrame{}}),
                       Place(3, 10, "kid"),
                       Script(Asm()
                                  // _x (0) and _alpha (6) set by number, _name (13) and _target (11) read so.
                                  .Push("kid", 0, 15).SetProperty().Push("kid", 6, 40).SetProperty()
                                  .Push("kid").GetVariable().Push("_x").GetMember().Trace()
                                  .Push("kid", 6).GetProperty().Trace()
                                  .Push("kid", 13).GetProperty().Trace().Push("kid", 11).GetProperty().Trace()
                                  // An index past every int names no property.
                                  .Push("kid", 1e21, 99).SetProperty().Push("kid", 1e21).GetProperty().Trace()
                                  // duplicateMovieClip to depth 7 (the action adds 16384), then
                                  // removeMovieClip of the copy.
                                  .Push("kid", "copy", 16391).CloneSprite()
                                  .Push("copy").GetVariable().Push("_name").GetMember().Trace()
                                  .Push(0, "copy").GetVariable().Push("getDepth").CallMethod().Trace()
                                  .Push("copy").RemoveSprite().Push("copy").GetVariable().TypeOf().Trace()
                                  // A clip the timeline placed stays.
                                  .Push("kid").RemoveSprite().Push("kid").GetVariable().Push("_name").GetMember().Trace()
                                  // A frame label and the next frame, on the kid.
                                  .SetTarget("kid").GotoLabel("end").SetTarget("")
                                  .Push("kid").GetVariable().Push("_currentframe").GetMember().Trace()
                                  .Take()),
                       ShowFrame{}});
    Session R(Swf);
    // _alpha keeps 8.8 fixed point, as Flash does: 40 reads back as 39.84375.
    EXPECT_EQ(R.Frames(1), (Lines{"15", "39.84375", "kid", "/kid", "undefined", "copy", "7", "undefined", "kid", "3"}));
    Clip& Root = R.P->Internals().RootClip();
    EXPECT_EQ(Root.ChildAt(16391), nullptr) << "the copy is gone from the display list";
    ASSERT_TRUE(Root.ChildAt(3));
    // _x 15 pixels is 300 twips. removeMovieClip left the timeline's clip where it was.
    EXPECT_EQ(Root.ChildAt(3)->Place.Transform.TranslateX, 300);
}

// A display property assigned by SetProperty: undefined, null and what converts to NaN leave it
// as it was, in every version; _visible takes a number; a position out of the 32-bit twips range
// becomes the lowest one. Scales and rotation read back as given (not as the fixed-point matrix
// holds them), infinities too, and an infinite alpha is 0.
TEST(Player, SetPropertyConvertsTheValue)
{
    constexpr double Inf = std::numeric_limits<double>::infinity();
    struct Case {
        int Property;  // SetProperty's index: 0 _x, 2 _xscale, 3 _yscale, 6 _alpha, 7 _visible, 10 _rotation,
                       // 16 _highquality, 18 _soundbuftime, 19 _quality
        PushValue Given;
        const char* Want;
    } Cases[] = {
        {0, PushValue::Undefined(), "50"},
        {0, PushValue::Null(), "50"},
        {0, PushValue::String("10x"), "50"},
        {0, PushValue::String("10"), "10"},
        {0, PushValue::Boolean(true), "1"},
        {0, PushValue::Double(std::numeric_limits<double>::infinity()), "-107374182.4"},
        {0, PushValue::Double(-1e300), "-107374182.4"},
        {2, PushValue::Undefined(), "50"},
        {2, PushValue::Double(2), "2"},
        {2, PushValue::Double(-5), "-5"},
        {3, PushValue::Double(1.5), "1.5"},
        {3, PushValue::Double(Inf), "Infinity"},
        {3, PushValue::String("z10"), "50"},
        {6, PushValue::Double(-Inf), "0"},
        {10, PushValue::Double(-5), "-5"},
        {10, PushValue::Double(370), "10"},
        {10, PushValue::Double(-180), "-180"},
        {10, PushValue::Double(540), "180"},
        {10, PushValue::Double(-127), "-127"},
        {10, PushValue::Double(Inf), "NaN"},
        // The player's settings, through any clip.
        {16, PushValue::Double(-5), "1"},
        {16, PushValue::String("10x"), "2"},
        {18, PushValue::Double(Inf), "-2147483648"},
        {18, PushValue::Double(1.5), "1"},
        {19, PushValue::String("best"), "BEST"},
        {19, PushValue::String("2"), "HIGH"},
        {7, PushValue::Undefined(), "true"},
        {7, PushValue::String("true"), "true"},
        {7, PushValue::Double(0), "false"},
        {7, PushValue::Double(-5), "true"},
    };
    // Every case runs in SWF 5, 6 and 7, each in a fresh movie.
    for (int Version : {5, 6, 7}) {
        for (const Case& C : Cases) {
            // The property is first set to 50, or to true for _visible, so a value that changes
            // nothing reads back as that start.
            const bool Visible = C.Property == 7;
            // For example, "10x" converts to NaN and leaves _x at 50. An infinite _x becomes
            // -107374182.4, which is the lowest 32-bit twips value, -2147483648, over 20.
            auto Swf = Encode({Box(5, 400, 200), Sprite(10, {Place(1, 5), ShowFrame{}}), Place(3, 10, "kid"),
                               Script(Asm()
                                          .Push("kid", C.Property).Push(Visible ? PushValue::Boolean(true) : PushValue::Double(50))
                                          .SetProperty()
                                          .Push("kid", C.Property).Push(std::vector<PushValue>{C.Given}).SetProperty()
                                          .Push("kid", C.Property).GetProperty().Trace()
                                          .Take()),
                               ShowFrame{}},
                              Version);
            Session R(Swf);
            EXPECT_EQ(R.Frames(1), (Lines{C.Want})) << "version " << Version << ", property " << C.Property << ", want " << C.Want;
        }
    }
}

TEST(Player, BoundTextFieldsFollowTheirVariable)
{
    // A 100 x 20 pixel field of 12-pixel Arial, read-only, bound to msg.
    DefineEditText Field;
    Field.Id = 20;
    Field.Bounds = Rect{0, 2000, 0, 400};
    Field.Flags = EditFlag::HasFont | EditFlag::ReadOnly;
    Field.FontId = 1;
    Field.FontHeight = 240;
    Field.VariableName = "msg";
    DefineFont2 Font;
    Font.Id = 1;
    Font.Name = "Arial";
    // msg set by the script shows as f.text, and f.text written goes back to msg. The text fits
    // the field, so maxhscroll is 0.
    auto Swf = Encode({Font, Field, Place(1, 20, "f"),
                       Script(Asm().Push("msg", "from the variable").SetVariable()
                                  .Push("f").GetVariable().Push("text").GetMember().Trace()
                                  .Push("f").GetVariable().Push("text", "from the field").SetMember()
                                  .Push("msg").GetVariable().Trace()
                                  .Push("f").GetVariable().Push("textWidth").GetMember().Push(0).Greater().Trace()
                                  .Push("f").GetVariable().Push("maxhscroll").GetMember().Trace()
                                  .Take()),
                       ShowFrame{}});
    Session R(Swf);
    EXPECT_EQ(R.Frames(1), (Lines{"from the variable", "from the field", "true", "0"}));
    // A host write to msg reaches the field at once, with no frame run.
    R.P->SetVariable("msg", "host text");
    EXPECT_EQ(R.P->GetVariable("f.text"), "host text");
}

TEST(Player, BoundFieldsTakeAnObjectsTextWhenItComesAndKeepTextTheVariableRefuses)
{
    DefineEditText Field;
    Field.Id = 20;
    Field.Bounds = Rect{0, 2000, 0, 400};
    Field.Flags = EditFlag::HasFont | EditFlag::ReadOnly;
    Field.FontId = 1;
    Field.FontHeight = 240;
    Field.VariableName = "msg";
    DefineFont2 Font;
    Font.Id = 1;
    Font.Name = "Arial";
    // Text builds trace(f.text).
    auto Text = [] { return Asm().Push("f").GetVariable().Push("text").GetMember().Trace().Take(); };
    ActionList L;
    // The field takes an object's text when the object is assigned. Redefining
    // Object.prototype.toString later does not change it, but a new object assigned afterwards
    // does.
    for (ActionList Part :
         {Asm().Push("msg", 0, "Object").NewObject().SetVariable().Take(), Text(),
          Asm().Push("Object").GetVariable().Push("prototype").GetMember().Push("toString")
              .DefineFunction("", {}, Asm().Push("changed").Return().Take()).SetMember().Take(),
          Text(),
          Asm().Push("msg", 0, "Object").NewObject().SetVariable().Take(), Text(),
          // msg made read-only: the field keeps the text set, the variable its value.
          Asm().Push(4, "msg", "_root").GetVariable().Push(3, "ASSetPropFlags").CallFunction().Pop().Take(),
          Asm().Push("f").GetVariable().Push("text", "own").SetMember().Take(), Text(),
          Asm().Push("msg").GetVariable().Trace().Take()})
        L.insert(L.end(), Part.begin(), Part.end());
    // After ASSetPropFlags, writing f.text sets the field to "own" while msg keeps the object,
    // which now reads "changed".
    Session R(Encode({Font, Field, Place(1, 20, "f"), Script(std::move(L)), ShowFrame{}}));
    EXPECT_EQ(R.Frames(1), (Lines{"[object Object]", "[object Object]", "changed", "own", "changed"}));
}

TEST(Player, AFieldBoundToANewVariableGivesItTheFieldsOwnText)
{
    DefineEditText Field;
    Field.Id = 20;
    Field.Bounds = Rect{0, 2000, 0, 400};
    Field.Flags = EditFlag::HasFont | EditFlag::ReadOnly | EditFlag::HasText;
    Field.FontId = 1;
    Field.FontHeight = 240;
    Field.VariableName = "a";
    Field.InitialText = "own";
    DefineFont2 Font;
    Font.Id = 1;
    Font.Name = "Arial";
    auto Trace = [](const char* Name, const char* Prop = nullptr) {
        Asm A;
        A.Push(Name).GetVariable();
        if (Prop)
            A.Push(Prop).GetMember();
        return A.Trace().Take();
    };
    ActionList L;
    // Setting f.text writes a. Rebinding to the new variable b gives b the definition's initial
    // text "own", and the field shows it, while a keeps "set".
    for (ActionList Part : {Asm().Push("f").GetVariable().Push("text", "set").SetMember().Take(), Trace("a"),
                            Asm().Push("f").GetVariable().Push("variable", "b").SetMember().Take(), Trace("b"),
                            Trace("f", "text"), Trace("a")})
        L.insert(L.end(), Part.begin(), Part.end());
    Session R(Encode({Font, Field, Place(1, 20, "f"), Script(std::move(L)), ShowFrame{}}));
    EXPECT_EQ(R.Frames(1), (Lines{"set", "own", "own", "set"}));
}

TEST(Player, HtmlParagraphsAreLeftAlignedBeforeSwf8UnlessTheySayOtherwise)
{
    DefineEditText Field;
    Field.Id = 20;
    Field.Bounds = Rect{0, 4000, 0, 400};
    Field.Flags = EditFlag::HasFont | EditFlag::ReadOnly | EditFlag::Html;
    Field.FontId = 1;
    Field.FontHeight = 240;
    // Layout{2} asks for centred text in the definition.
    Field.TextLayout = DefineEditText::Layout{2};
    DefineFont2 Font;
    Font.Id = 1;
    Font.Name = "Arial";
    auto Align = [](const char* Html) {
        return Asm().Push("f").GetVariable().Push("htmlText", Html).SetMember()
            .Push(0, "f").GetVariable().Push("getNewTextFormat").CallMethod().Push("align").GetMember().Trace().Take();
    };
    // Before SWF 8 plain HTML text is left-aligned; from 8 it keeps the definition's centring. An
    // explicit align wins in both.
    for (int Version : {7, 8}) {
        ActionList L = Align("a");
        ActionList Right = Align("<p align='right'>a</p>");
        L.insert(L.end(), Right.begin(), Right.end());
        Session R(Encode({Font, Field, Place(1, 20, "f"), Script(std::move(L)), ShowFrame{}}, Version));
        EXPECT_EQ(R.Frames(1), (Lines{Version < 8 ? "left" : "center", "right"})) << Version;
    }
}

TEST(Player, AnHtmlFieldsNewTextTakesTheDefinitionsCharactersAndIsLeftAlignedWithoutText)
{
    DefineEditText Field;
    Field.Id = 20;
    Field.Bounds = Rect{0, 4000, 0, 400};
    Field.Flags = EditFlag::HasFont | EditFlag::ReadOnly | EditFlag::Html;
    Field.FontId = 1;
    Field.FontHeight = 240;
    Field.TextLayout = DefineEditText::Layout{2};
    DefineFont2 Font;
    Font.Id = 1;
    Font.Name = "Arial";
    auto Format = [](const char* Method, const char* Name) {
        return Asm().Push(0, "f").GetVariable().Push(Method).CallMethod().Push(Name).GetMember().Trace().Take();
    };
    ActionList L;
    // Without text, the format for new text is left-aligned. After the HTML it takes the
    // definition's centring, no kerning and colour 0, while the text's own format keeps the font
    // tag's kerning and red, 16711680.
    for (ActionList Part :
         {Format("getNewTextFormat", "align"),
          Asm().Push("f").GetVariable().Push("htmlText", "<font kerning='1' color='#FF0000'>a</font>").SetMember().Take(),
          Format("getNewTextFormat", "align"), Format("getNewTextFormat", "kerning"), Format("getNewTextFormat", "color"),
          Format("getTextFormat", "kerning"), Format("getTextFormat", "color")})
        L.insert(L.end(), Part.begin(), Part.end());
    Session R(Encode({Font, Field, Place(1, 20, "f"), Script(std::move(L)), ShowFrame{}}, 8));
    EXPECT_EQ(R.Frames(1), (Lines{"left", "center", "false", "0", "true", "16711680"}));
}

TEST(Player, MultilineFieldsScrollByLines)
{
    // A field one line high (12 px text in 20 px) holding three lines.
    DefineEditText Field;
    Field.Id = 20;
    Field.Bounds = Rect{0, 2000, 0, 400};
    Field.Flags = EditFlag::HasFont | EditFlag::ReadOnly | EditFlag::Multiline | EditFlag::HasText;
    Field.FontId = 1;
    Field.FontHeight = 240;
    Field.InitialText = "first\nsecond\nthird";
    DefineFont2 Font;
    Font.Id = 1;
    Font.Name = "Arial";
    // maxscroll is 3, because the third line can be the top one. scroll 9 clamps to 3, and
    // maxhscroll is 0.
    auto Swf = Encode({Font, Field, Place(1, 20, "f"),
                       Script(Asm().Push("f").GetVariable().Push("maxscroll").GetMember().Trace()
                                  .Push("f").GetVariable().Push("scroll", 9).SetMember()
                                  .Push("f").GetVariable().Push("scroll").GetMember().Trace()
                                  .Push("f").GetVariable().Push("maxhscroll").GetMember().Trace()
                                  .Take()),
                       ShowFrame{}});
    Session R(Swf);
    EXPECT_EQ(R.Frames(1), (Lines{"3", "3", "0"}));

    // What shows changes with the scroll position.
    render::Canvas Last(200, 100), First(200, 100);
    R.P->Render(Last);
    // The host's write reaches the scroll at once, and the picture at scroll 1 differs from the
    // one at 3.
    R.P->SetVariable("f.scroll", "1");
    R.P->Render(First);
    EXPECT_NE(std::vector<uint8_t>(Last.Data(), Last.Data() + 200 * 100 * 4),
              std::vector<uint8_t>(First.Data(), First.Data() + 200 * 100 * 4));
}

namespace {

// A 200 x 20 px field of 12 px Arial in a 200 x 100 px movie, painted; with Then, painted again
// once its htmlText is Then.
render::Canvas PaintedField(uint16_t Flags, const std::string& Text, std::optional<DefineEditText::Layout> Layout = {},
                            std::optional<Rgba> Color = {}, std::optional<std::string> Then = {})
{
    DefineEditText Field;
    Field.Id = 20;
    Field.Bounds = Rect{0, 4000, 0, 400};
    // ReadOnly and the font are always on; Flags adds the flags under test.
    Field.Flags = EditFlag::HasFont | EditFlag::ReadOnly | Flags;
    Field.FontId = 1;
    Field.FontHeight = 240;
    Field.InitialText = Text;
    Field.TextLayout = Layout;
    Field.TextColor = Color;
    DefineFont2 Font;
    Font.Id = 1;
    Font.Name = "Arial";
    // The movie only places the field, and one frame is played.
    Session R(Encode({Font, Field, Place(1, 20, "f"), ShowFrame{}}));
    R.Frames(1);
    render::Canvas C(200, 100);
    R.P->Render(C);
    R.P->Render(C);  // text painted the same way twice is kept for replay
    // With Then, the new text is set as HTML and painted, after the first text was painted twice
    // and kept for replay.
    if (Then) {
        R.P->SetVariable("f.htmlText", *Then);
        R.P->Render(C);
    }
    return C;
}

std::vector<uint8_t> Bytes(const render::Canvas& C)
{
    // Copies Width * Height * 4 bytes from the start of the canvas for a byte-for-byte comparison.
    return std::vector<uint8_t>(C.Data(), C.Data() + size_t(C.Width()) * C.Height() * 4);
}

}  // namespace

TEST(Player, HtmlFieldsShowTheirTextInTheFirstRunsStyle)
{
    const std::string Html = R"(<p align="center"><font color="#ff0000">Hello</font></p>)";
    const render::Canvas Shown = PaintedField(EditFlag::Html, Html);
    // Layout{2, 0, 0, 0, 0} centres, which matches the HTML's align, and the red matches its font
    // colour.
    const render::Canvas Plain =
        PaintedField(0, "Hello", DefineEditText::Layout{2, 0, 0, 0, 0}, Rgba{255, 0, 0, 255});
    EXPECT_EQ(Bytes(Shown), Bytes(Plain)) << "the same as a red, centred field holding the plain text";
    EXPECT_NE(Bytes(Shown), Bytes(PaintedField(0, Html))) << "the tags are not drawn";
    EXPECT_NE(Bytes(Shown), Bytes(PaintedField(0, "Hello"))) << "the HTML's colour and alignment count";
    // The same text in another style is drawn afresh, not replayed.
    EXPECT_EQ(Bytes(PaintedField(EditFlag::Html, "<p align='center'>Hello</p>", {}, {}, "<p align='right'>Hello</p>")),
              Bytes(PaintedField(0, "Hello", DefineEditText::Layout{1, 0, 0, 0, 0})));

    // Red ink, about the middle of the field.
    int Left = 200, Right = -1, Red = 0;
    // Counts red ink in the field's 20 rows: a full red channel with equal, lower green and blue,
    // as antialiased red text gives. Any pixel with green under 250 widens the extent of the ink.
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 200; ++X) {
            const render::Argb P = Shown.Pixel(X, Y);
            const int R = (P >> 16) & 0xFF, G = (P >> 8) & 0xFF, B = P & 0xFF;
            if (R == 255 && G == B && G < 160)
                ++Red;
            if (G < 250) {
                Left = std::min(Left, X);
                Right = std::max(Right, X);
            }
        }
    EXPECT_GT(Red, 10);
    ASSERT_GE(Right, Left);
    // The middle of the ink lies within 3 pixels of 100, the centre of the 200-pixel field.
    EXPECT_NEAR((Left + Right) / 2.0, 100, 3);
}

TEST(Player, HtmlTextTextAndHtmlThroughScripts)
{
    DefineEditText Field;
    Field.Id = 20;
    Field.Bounds = Rect{0, 4000, 0, 400};
    Field.Flags = EditFlag::HasFont | EditFlag::ReadOnly | EditFlag::Multiline | EditFlag::Html;
    Field.FontId = 1;
    Field.FontHeight = 240;
    Field.TextColor = Rgba{0, 0, 255, 255};
    // The field's own HTML is a right-aligned paragraph at size 14 and a plain second one. The
    // field's blue fills in what the HTML leaves out.
    Field.InitialText = R"(<P ALIGN="RIGHT"><FONT SIZE="14">a &amp; b</FONT></P><P>c</P>)";
    // Bound is a copy of f as id 21, without initial text, bound to msg.
    DefineEditText Bound = Field;
    Bound.Id = 21;
    Bound.InitialText.reset();
    Bound.VariableName = "msg";
    DefineFont2 Font;
    Font.Id = 1;
    Font.Name = "Arial";
    // Get builds trace(Name.Prop) and Set builds Name.Prop = V, each as its own list.
    auto Get = [](const char* Name, const char* Prop) {
        return Asm().Push(Name).GetVariable().Push(Prop).GetMember().Trace().Take();
    };
    auto Set = [](const char* Name, const char* Prop, auto V) {
        return Asm().Push(Name).GetVariable().Push(Prop, V).SetMember().Take();
    };
    ActionList L;
    // length 8 counts "a & b", a carriage return, "c" and a closing carriage return.
    for (ActionList Part :
         {Get("f", "html"), Get("f", "text"), Get("f", "htmlText"), Get("f", "length"),
          Set("f", "htmlText", "<b>x&lt;y</b>"), Get("f", "text"),
          Set("f", "text", "p<q"), Get("f", "htmlText"), Get("f", "text"),
          Set("f", "html", false), Get("f", "html"), Get("f", "text"), Get("f", "htmlText"),
          Set("f", "htmlText", "<i>as is</i>"), Get("f", "text"),
          Set("f", "html", true), Get("f", "text"), Get("f", "htmlText"),
          Asm().Push("msg", "<font color='#00ff00'>green</font> &lt;3").SetVariable().Take(), Get("g", "text"),
          Set("g", "text", "set<"), Asm().Push("msg").GetVariable().Trace().Take(),
          Set("g", "textColor", 0xFF00FF), Set("g", "text", "t"), Asm().Push("msg").GetVariable().Trace().Take()})
        L.insert(L.end(), Part.begin(), Part.end());
    Session R(Encode({Font, Field, Bound, Place(1, 20, "f"), Place(2, 21, "g"), Script(std::move(L)), ShowFrame{}}));
    EXPECT_EQ(R.Frames(1),
              // An HTML field gives its text as HTML of its own making, every paragraph in full.
              (Lines{"true", "a & b\rc\r",
                     R"(<P ALIGN="RIGHT"><FONT FACE="Arial" SIZE="14" COLOR="#0000FF" LETTERSPACING="0" KERNING="0">a &amp; b</FONT></P>)"
                     R"(<P ALIGN="LEFT"><FONT FACE="Arial" SIZE="12" COLOR="#0000FF" LETTERSPACING="0" KERNING="0">c</FONT></P>)",
                     "8",
                     "x<y",
                     R"(<P ALIGN="LEFT"><FONT FACE="Arial" SIZE="12" COLOR="#0000FF" LETTERSPACING="0" KERNING="0"><B>p&lt;q</B></FONT></P>)",
                     "p<q",
                     "false", "p<q", "p<q",
                     "<i>as is</i>",
                     "<i>as is</i>",
                     // Text set while not HTML drops the bold kept from the HTML.
                     R"(<P ALIGN="LEFT"><FONT FACE="Arial" SIZE="12" COLOR="#0000FF" LETTERSPACING="0" KERNING="0">&lt;i&gt;as is&lt;/i&gt;</FONT></P>)",
                     "green <3",
                     R"(<P ALIGN="LEFT"><FONT FACE="Arial" SIZE="12" COLOR="#00FF00" LETTERSPACING="0" KERNING="0">set&lt;</FONT></P>)",
                     R"(<P ALIGN="LEFT"><FONT FACE="Arial" SIZE="12" COLOR="#FF00FF" LETTERSPACING="0" KERNING="0">t</FONT></P>)"}));

    // The host's value of a bound HTML field's variable is HTML too.
    R.P->SetVariable("msg", "<b>host</b> &amp; more");
    // The host's value is read as HTML. The field's text is the value with its tags gone and
    // entities decoded, and htmlText keeps the colour textColor set.
    EXPECT_EQ(R.P->GetVariable("g.text"), "host & more");
    EXPECT_EQ(R.P->GetVariable("g.htmlText"),
              R"(<P ALIGN="LEFT"><FONT FACE="Arial" SIZE="12" COLOR="#FF00FF" LETTERSPACING="0" KERNING="0"><B>host</B> &amp; more</FONT></P>)");
}

TEST(Player, AStyleSheetMakesAFieldsTextHtmlAsSetWhateverItsFlag)
{
    DefineEditText Field;
    Field.Id = 20;
    Field.Bounds = Rect{0, 4000, 0, 400};
    Field.Flags = EditFlag::HasFont | EditFlag::ReadOnly;
    Field.FontId = 1;
    Field.FontHeight = 240;
    DefineFont2 Font;
    Font.Id = 1;
    Font.Name = "Arial";
    auto Get = [](const char* Prop) { return Asm().Push("f").GetVariable().Push(Prop).GetMember().Trace().Take(); };
    auto Set = [](const char* Prop, auto V) { return Asm().Push("f").GetVariable().Push(Prop, V).SetMember().Take(); };
    // SetSheet splices the value's actions between f.styleSheet and SetMember, so any expression
    // can be assigned.
    auto SetSheet = [](ActionList Value) {
        Asm A;
        A.Push("f").GetVariable().Push("styleSheet");
        ActionList L = A.Take();
        L.insert(L.end(), Value.begin(), Value.end());
        ActionList Rest = Asm().SetMember().Take();
        L.insert(L.end(), Rest.begin(), Rest.end());
        return L;
    };
    ActionList L;
    // A number or a clip is no style sheet. Once an object is set, the text already there stays,
    // and text written afterwards reads back as the HTML that was set. Setting null removes the
    // sheet, and the text is plain again.
    for (ActionList Part :
         {Set("styleSheet", 4), Get("styleSheet"),                                      // no object: none
          SetSheet(Asm().Push("_root").GetVariable().Take()), Get("styleSheet"),        // a clip: none
          Set("text", "<b>x</b>"),
          SetSheet(Asm().Push(0, "Object").NewObject().Take()), Get("html"), Get("text"),  // the text stays
          Set("text", "<b>y</b>"), Get("text"), Get("htmlText"),                        // now HTML as set
          Set("htmlText", "<i>z</i>"), Get("text"), Get("htmlText"),
          Set("styleSheet", swf::Null), Get("styleSheet"), Get("text"), Get("htmlText")})
        L.insert(L.end(), Part.begin(), Part.end());
    Session R(Encode({Font, Field, Place(1, 20, "f"), Script(std::move(L)), ShowFrame{}}));
    EXPECT_EQ(R.Frames(1), (Lines{"undefined", "undefined", "false", "<b>x</b>", "y", "<b>y</b>", "z", "<i>z</i>",
                                  "undefined", "z", "z"}));
}

TEST(Player, EnterFrameEventsAndIntervals)
{
    // onEnterFrame counts frames; a 240 ms interval at 12 fps (83.3 ms a frame) is due every third
    // frame; a 240 ms timeout with the same function once, with the next id (an interval without a
    // period is not set and takes none).
    ActionList Count = Asm().Push("frames", "frames").GetVariable().Increment().SetVariable().Take();
    // Each function increments a root variable.
    ActionList Tick = Asm().Push("ticks", "ticks").GetVariable().Increment().SetVariable().Take();
    // id takes the interval's id, 1. The setInterval without a period takes none, so the timeout
    // gets 2.
    auto Swf = Encode({Script(Asm()
                                  .Push("frames", 0).SetVariable().Push("ticks", 0).SetVariable()
                                  .Push("this").GetVariable().Push("onEnterFrame")
                                  .DefineFunction("", {}, std::move(Count)).SetMember()
                                  .Push("tick").DefineFunction("", {}, std::move(Tick)).SetVariable()
                                  .Push("id", 240, "tick").GetVariable().Push(2, "setInterval").CallFunction().SetVariable()
                                  .Push(Undefined, "tick").GetVariable().Push(2, "setInterval").CallFunction().Pop()
                                  .Push("once", 240, "tick").GetVariable().Push(2, "setTimeout").CallFunction().SetVariable()
                                  .Stop()
                                  .Take()),
                       ShowFrame{}});
    Session R(Swf);
    // 13 frames span 1000 ms in 12 steps of 83.3 ms. The 240 ms interval is due four times and the
    // timeout once, so ticks is 5. onEnterFrame is set during the first frame and counts the other
    // 12.
    R.Frames(13);
    EXPECT_EQ(R.P->GetVariable("frames"), "12") << "from the second frame on";
    EXPECT_EQ(R.P->GetVariable("ticks"), "5");
    EXPECT_EQ(R.P->GetVariable("id"), "1");
    EXPECT_EQ(R.P->GetVariable("once"), "2");
}

TEST(Player, RandomNumbersComeFromTheOptionsSource)
{
    // random(10) and Math.random() draw from the host's source, in order.
    auto Swf = Encode({Script(Asm()
                                  .Push(10).RandomNumber().Trace()
                                  .Push(0, "Math").GetVariable().Push("random").CallMethod().Trace()
                                  .Take()),
                       ShowFrame{}});
    // random(10) is floor(0.75 * 10) = 7, and Math.random takes the next value, 0.125.
    std::vector<double> Seq{0.75, 0.125};
    size_t Next = 0;
    // Next counts the calls and wraps round the sequence.
    Session R(Swf, {}, 1796976309000.0, [&](PlayerOptions& O) { O.Random = [&] { return Seq[Next++ % Seq.size()]; }; });
    EXPECT_EQ(R.Frames(1), (Lines{"7", "0.125"}));
}

TEST(Player, ClipEventsLoadOnceThenEnterFrame)
{
    // Each handler traces its text and the clip's _name.
    auto Event = [](uint32_t Kind, const char* Text) {
        ClipActionRecord E;
        E.Events = Kind;
        E.Actions.Actions = Asm().Push(std::string(Text) + " ").Push("this").GetVariable().Push("_name").GetMember()
                                .Add2().Trace().Take();
        return E;
    };
    PlaceObject2 P = Place(1, 10, "kid");
    ClipActions A;
    A.Records = {Event(ClipEvent::Load, "load"), Event(ClipEvent::EnterFrame, "enter")};
    // AllEvents must be the union of the records' events, here Load and EnterFrame.
    for (const ClipActionRecord& E : A.Records)
        A.AllEvents |= E.Events;
    P.Actions = A;
    auto Swf = Encode({Sprite(10, {ShowFrame{}}), P, ShowFrame{}});
    Session R(Swf);
    // The load event runs in the frame that places the clip, and enterFrame runs from the next
    // frame on, once a frame.
    EXPECT_EQ(R.Frames(1), (Lines{"load kid"}));
    EXPECT_EQ(R.Frames(2), (Lines{"enter kid", "enter kid"}));
}

// Loads: a movie's files come through the loader of its options, a frame after the request.

namespace {

// AllEvents is built as the union of every record's events. Other tests overwrite it to choose
// which handlers run.
ClipActions Events(std::vector<std::pair<uint32_t, ActionList>> List)
{
    ClipActions A;
    for (auto& [Kind, L] : List) {
        ClipActionRecord E;
        E.Events = Kind;
        E.Actions.Actions = std::move(L);
        A.AllEvents |= Kind;
        A.Records.push_back(std::move(E));
    }
    return A;
}

// trace(Clip.Member)
ActionList TraceMember(const char* Clip, const char* Member)
{
    return Asm().Push(Clip).GetVariable().Push(Member).GetMember().Trace().Take();
}

// GetURL2 flags as movies store them.
constexpr uint8_t LoadVariablesInto = UrlFlag::LoadVariables | UrlFlag::LoadTarget;
constexpr uint8_t LoadVariablesNum = UrlFlag::LoadVariables;
constexpr uint8_t LoadMovieInto = UrlFlag::LoadTarget;

struct LoadingSession : Session {
    // Files come from the scratch folder through FolderLoader with its default size limit.
    explicit LoadingSession(const std::vector<uint8_t>& Swf, const testfiles::ScratchFolder& Folder)
        : Session(Swf, {}, 1796976309000.0, [&Folder](PlayerOptions& O) { O.Loader = FolderLoader(Folder.Path()); })
    {
    }
};

}  // namespace

namespace {

// Obj.Method(...) with its arguments given last first, as they are pushed.
template <class... T>
Asm Call(const char* Obj, const char* Method, const T&... LastFirst)
{
    Asm A;
    // Pushes the arguments as given (last first), then the count, the object and the method. The
    // result is moved out, because the chain yields a reference to the local.
    if constexpr (sizeof...(T) > 0)
        A.Push(LastFirst...);
    return std::move(A.Push(int(sizeof...(T)), Obj).GetVariable().Push(Method).CallMethod());
}

ActionList Cat(Asm A, Asm B)
{
    // Appends B's actions after A's.
    ActionList L = A.Take(), M = B.Take();
    L.insert(L.end(), M.begin(), M.end());
    return L;
}

}  // namespace

// The order Flash runs work in: initialize events, construct events, then the queue in tag order
// (a placed clip's load event, then its first frame, its children's after); clips there were
// step newest first with their enterFrame; a removed clip's unload events run, children first,
// and its queued enterFrame does not.
TEST(Player, ClipEventsAndFrameScriptsRunInFlashsOrder)
{
    // Saying pairs an event with a trace of its text.
    auto Saying = [](uint32_t Kind, const char* Text) { return std::pair{Kind, Asm().Push(Text).Trace().Take()}; };
    PlaceObject2 Clip = Place(1, 10, "clip");
    Clip.Actions = Events({Saying(ClipEvent::Initialize, "clip init"), Saying(ClipEvent::Construct, "clip construct"),
                           Saying(ClipEvent::Load, "clip load"), Saying(ClipEvent::EnterFrame, "clip enter"),
                           Saying(ClipEvent::Unload, "clip unload")});
    PlaceObject2 Child = Place(1, 11, "child");
    Child.Actions = Events({Saying(ClipEvent::Initialize, "child init"), Saying(ClipEvent::Load, "child load"),
                            Saying(ClipEvent::Unload, "child unload")});
    // Sprite 11 is the child inside sprite 10. The root places "clip" in frame 1, says "root 2" in
    // frame 2, and in frame 3 removes the clip, says "root 3" and stops.
    auto Swf = Encode({Sprite(11, {ShowFrame{}}), Sprite(10, {Says("clip frame"), Child, ShowFrame{}}), Says("root 1"),
                       Clip, ShowFrame{}, Says("root 2"), ShowFrame{}, RemoveObject{2, 0, 1}, Says("root 3"),
                       Script(Asm().Stop().Take()), ShowFrame{}});
    Session R(Swf);
    // Frame 1: both initialize events before any construct, then the queue in tag order. Frame 2:
    // the clip's enterFrame before the root's script. Frame 3: the unloads, the child's first.
    // Frame 4: nothing, since the root has stopped.
    const Lines Want[] = {{"clip init", "child init", "clip construct", "root 1", "clip load", "clip frame", "child load"},
                          {"clip enter", "root 2"},
                          {"child unload", "clip unload", "root 3"},
                          {}};
    for (const Lines& Frame : Want)
        EXPECT_EQ(R.Frames(1), Frame);
}

// Depths as scripts see them (timeline depth - 16384) and what the depth methods do with odd
// arguments; unnamed clips are named instance1, instance2, ... in the order they are made.
// A placement's event flags say which of its handlers run: one for an event they leave out never
// does, though the clip has a script object.
TEST(Player, ClipEventsRunOnlyForTheEventsThePlacementNames)
{
    auto Saying = [](uint32_t Kind, const char* Text) { return std::pair{Kind, Asm().Push(Text).Trace().Take()}; };
    const struct {
        uint32_t Flags;
        Lines Frame2;
    } Cases[] = {
        {ClipEvent::EnterFrame | ClipEvent::Load, {"enter"}},
        {ClipEvent::Load, {}},
        {0, {}},
    };
    for (const auto& C : Cases) {
        PlaceObject2 Clip = Place(1, 10, "clip");
        Clip.Actions = Events({Saying(ClipEvent::Load, "load"), Saying(ClipEvent::EnterFrame, "enter")});
        // AllEvents is overwritten after Events set it, so the placement names only C.Flags while
        // both handlers stay in its records.
        Clip.Actions->AllEvents = C.Flags;
        Asm Touch;  // gives the clip its script object
        Touch.Push("clip").GetVariable().Push("_name").GetMember().Pop();
        auto Swf = Encode({Sprite(10, {ShowFrame{}}), Clip, Script(Touch.Take()), ShowFrame{}, ShowFrame{},
                           Script(Asm().Stop().Take()), ShowFrame{}});
        Session R(Swf);
        // The load handler runs only when Load is among the flags. The enterFrame handler needs
        // EnterFrame, so it never runs with Load alone or with no flags.
        EXPECT_EQ(R.Frames(1), (C.Flags & ClipEvent::Load ? Lines{"load"} : Lines{})) << C.Flags;
        EXPECT_EQ(R.Frames(1), C.Frame2) << C.Flags;
    }
}

TEST(Player, DepthMethodsAndInstanceNames)
{
    struct Case {
        ActionList Script;
        const char* Want;
    } Cases[] = {
        {Call("this", "getNextHighestDepth").Trace().Take(), "0"},
        {Call("instance1", "getDepth").Trace().Take(), "-16383"},
        {Call("this", "createEmptyMovieClip", 5, "a").Pop().Push("a").GetVariable().Trace().Take(), "_level0.a"},
        {Call("this", "getNextHighestDepth").Trace().Take(), "6"},
        {Call("this", "getInstanceAtDepth", -16383).Trace().Take(), "_level0.instance1"},
        {Cat(std::move(Call("a", "swapDepths", 10).Pop()), std::move(Call("a", "getDepth").Trace())), "10"},
        {Cat(std::move(Call("a", "swapDepths", std::nan("")).Pop()), std::move(Call("a", "getDepth").Trace())), "0"},
        {Cat(std::move(Call("a", "swapDepths", 4294967297.0).Pop()), std::move(Call("a", "getDepth").Trace())), "1"},
        {Cat(std::move(Call("a", "swapDepths", 2130690045).Pop()), std::move(Call("a", "getDepth").Trace())), "1"},
        {Cat(std::move(Call("a", "swapDepths", -16385).Pop()), std::move(Call("a", "getDepth").Trace())), "1"},
        // Trading places with a sibling, named by a path from the clip.
        {Cat(std::move(Call("a", "swapDepths", "../instance1").Pop()), std::move(Call("instance1", "getDepth").Trace())),
         "1"},
        {Call("a", "getDepth").Trace().Take(), "-16383"},
        // removeMovieClip: nothing below depth 0, so the timeline's clip moved to 1 goes, a stays.
        {Call("a", "removeMovieClip").Pop().Push("a").GetVariable().Trace().Take(), "_level0.a"},
        {Call("instance1", "removeMovieClip").Pop().Push("instance1").GetVariable().TypeOf().Trace().Take(),
         "undefined"},
        {Call("this", "getNextHighestDepth").Trace().Take(), "0"},
        // Nor above 2130690031.
        {Cat(std::move(Call("this", "createEmptyMovieClip", 2130690031, "y").Pop()),
             std::move(Call("y", "removeMovieClip").Pop().Push("y").GetVariable().TypeOf().Trace())),
         "undefined"},
        {Cat(std::move(Call("this", "createEmptyMovieClip", 2130690032, "z").Pop()),
             std::move(Call("z", "removeMovieClip").Pop().Push("z").GetVariable().Trace())),
         "_level0.z"},
        // A reference to a clip that has gone answers nothing, not even its prototype's methods.
        {Cat(std::move(Call("this", "createEmptyMovieClip", 7, "w").Pop().Push("ref", "w").GetVariable().SetVariable()),
             std::move(Call("w", "removeMovieClip").Pop().Push(0, "ref").GetVariable().Push("valueOf").CallMethod().Trace())),
         "undefined"},
        // One waiting for its unload event (below every depth) keeps its depth.
        {Cat(std::move(Call("this", "createEmptyMovieClip", 8, "u")
                           .Pop()
                           .Push("u")
                           .GetVariable()
                           .Push("onUnload")
                           .DefineFunction("", {}, Asm().Take())
                           .SetMember()
                           .Push("ref", "u")
                           .GetVariable()
                           .SetVariable()),
             std::move(Call("u", "removeMovieClip").Pop().Push(9, 1, "ref").GetVariable().Push("swapDepths").CallMethod().Pop()
                           .Push(0, "ref").GetVariable().Push("getDepth").CallMethod().Trace())),
         "-32777"},
    };
    // The clip at timeline depth 1, unnamed, becomes instance1 at script depth -16383.
    std::vector<TagValue> Tags{Sprite(10, {ShowFrame{}}), Place(1, 10)};
    std::vector<std::string> Want;
    // Each case is its own script tag in the one frame. They run in order, so each sees what the
    // ones before it left.
    for (Case& C : Cases) {
        Tags.push_back(Script(std::move(C.Script)));
        Want.push_back(C.Want);
    }
    Tags.push_back(Script(Asm().Stop().Take()));
    Tags.push_back(ShowFrame{});
    Session R(Encode(Tags));
    // swapDepths takes NaN as 0 and 4294967297 as 1, and refuses 2130690045 and -16385. A clip
    // waiting for its unload event reads -32777 after a refused swap.
    EXPECT_EQ(R.Frames(1), Want);
}

// tf = new TextFormat(args), the arguments given last first.
template <class... T>
Asm NewFormat(const T&... LastFirst)
{
    Asm A;
    // "tf" goes first, under the arguments, for SetVariable once the object is made.
    A.Push("tf");
    if constexpr (sizeof...(T) > 0)
        A.Push(LastFirst...);
    return std::move(A.Push(int(sizeof...(T)), "TextFormat").NewObject().SetVariable());
}
// trace(Obj.Prop)
Asm TraceOf(const char* Obj, const char* Prop)
{
    return std::move(Asm().Push(Obj).GetVariable().Push(Prop).GetMember().Trace());
}
// Obj.Prop = V; trace(Obj.Prop)
template <class T>
ActionList SetAndTrace(const char* Obj, const char* Prop, const T& V)
{
    return Cat(std::move(Asm().Push(Obj).GetVariable().Push(Prop, V).SetMember()), TraceOf(Obj, Prop));
}

TEST(Player, TextFormatValuesAreConvertedAsTheyAreSet)
{
    // A font name is cut to 64 characters.
    const std::string Font64(64, 'f');
    struct Case {
        ActionList Script;
        const char* Want;
    } Cases[] = {
        {Cat(NewFormat(), TraceOf("tf", "size")), "null"},
        {TraceOf("tf", "display").Take(), "block"},
        // The constructor truncates; setters round halves to even (SWF 8).
        {Cat(NewFormat(-10.9, "f"), TraceOf("tf", "size")), "-10"},
        {SetAndTrace("tf", "size", 2.5), "2"},
        {SetAndTrace("tf", "size", 3.5), "4"},
        {SetAndTrace("tf", "size", Null), "null"},
        {SetAndTrace("tf", "color", -1), "4294967295"},
        {SetAndTrace("tf", "leftMargin", -3), "0"},
        {SetAndTrace("tf", "indent", -3), "-3"},
        {SetAndTrace("tf", "bold", "x"), "true"},
        {SetAndTrace("tf", "font", std::string(70, 'f')), Font64.c_str()},
        // align takes its four names; a setter keeps the old value for anything else.
        {SetAndTrace("tf", "align", "CENTER"), "center"},
        {SetAndTrace("tf", "align", "middle"), "center"},
        {SetAndTrace("tf", "align", Null), "center"},
        {SetAndTrace("tf", "display", "none"), "none"},
        {SetAndTrace("tf", "display", "x"), "block"},
    };
    std::vector<TagValue> Tags;
    std::vector<std::string> Want;
    // Each case is a separate script tag in one frame, and the traces come in case order.
    for (Case& C : Cases) {
        Tags.push_back(Script(std::move(C.Script)));
        Want.push_back(C.Want);
    }
    Tags.push_back(ShowFrame{});
    Session R(Encode(Tags));
    // The size setter rounds halves to even, so 2.5 gives 2 and 3.5 gives 4. leftMargin takes no
    // negatives. A color of -1 reads as the unsigned 4294967295.
    EXPECT_EQ(R.Frames(1), Want);
}

TEST(Player, StyleSheetsReadCssAndMakeTextFormats)
{
    // trace(ss.parseCSS(Css))
    auto Parse = [](const char* Css) { return std::move(Asm().Push(Css, 1, "ss").GetVariable().Push("parseCSS").CallMethod().Trace()); };
    // trace(ss.getStyle(Name)[Prop])
    auto StyleOf = [](const char* Name, const char* Prop) {
        return std::move(Asm().Push(Name, 1, "ss").GetVariable().Push("getStyle").CallMethod().Push(Prop).GetMember().Trace());
    };
    // trace(ss.transform(ss.getStyle(Name))[Prop])
    auto FormatOf = [](const char* Name, const char* Prop) {
        return std::move(Asm()
                             .Push(Name, 1, "ss").GetVariable().Push("getStyle").CallMethod()
                             .Push(1, "ss").GetVariable().Push("transform").CallMethod()
                             .Push(Prop).GetMember().Trace());
    };
    // trace(ss.getStyleNames().length)
    auto Count = [] { return std::move(Asm().Push(0, "ss").GetVariable().Push("getStyleNames").CallMethod().Push("length").GetMember().Trace()); };
    struct Case {
        ActionList Script;
        const char* Want;
    } Cases[] = {
        {Cat(std::move(Asm().Push("ss", 0, "TextField").GetVariable().Push("StyleSheet").NewMethod().SetVariable()),
             Parse("p, h1 { font-size: 14px; color: #FF0000; }\nem{font-weight:bold;text-align:CENTER;margin-left:-3}")),
         "true"},
        {StyleOf("h1", "fontSize").Take(), "14px"},
        {StyleOf("em", "marginLeft").Take(), "-3"},
        {FormatOf("h1", "size").Take(), "14"},
        {FormatOf("p", "color").Take(), "16711680"},
        {FormatOf("em", "bold").Take(), "true"},
        {FormatOf("em", "align").Take(), "center"},
        {FormatOf("em", "leftMargin").Take(), "0"},
        {FormatOf("p", "bold").Take(), "null"},
        {Count().Take(), "3"},
        // Text that is not well formed changes nothing.
        {Parse("a { b }").Take(), "false"},
        {StyleOf("a", "b").Take(), "undefined"},
        {Cat(std::move(Asm().Push(0, "ss").GetVariable().Push("clear").CallMethod().Pop()), Count()), "0"},
    };
    // The two rules give three style names: p, h1 and em. transform turns 14px into size 14,
    // #FF0000 into 16711680 and margin-left -3 into leftMargin 0. A property a style does not give
    // is null.
    std::vector<TagValue> Tags;
    std::vector<std::string> Want;
    for (Case& C : Cases) {
        Tags.push_back(Script(std::move(C.Script)));
        Want.push_back(C.Want);
    }
    Tags.push_back(ShowFrame{});
    Session R(Encode(Tags));
    EXPECT_EQ(R.Frames(1), Want);
}

TEST(Player, TextFieldFormatsRunOverTheText)
{
    // This CallOn takes actions that already push the arguments and appends the count, the field
    // and the method.
    auto CallOn = [](const char* Field, const char* Method, ActionList Args, int Count) {
        ActionList L = std::move(Args);
        ActionList Tail = Asm().Push(Count, Field).GetVariable().Push(Method).CallMethod().Take();
        L.insert(L.end(), Tail.begin(), Tail.end());
        return L;
    };
    auto Member = [](ActionList Call, const char* Prop) {
        ActionList Tail = Asm().Push(Prop).GetMember().Trace().Take();
        Call.insert(Call.end(), Tail.begin(), Tail.end());
        return Call;
    };
    auto Then = [](ActionList A, ActionList B) {
        A.insert(A.end(), B.begin(), B.end());
        return A;
    };
    // Dropped appends a Pop, so the call's result is not traced.
    auto Dropped = [](ActionList Call) {
        Call.push_back(Asm().Pop().Take().front());
        return Call;
    };
    struct Case {
        ActionList Script;
        const char* Want;
    } Cases[] = {
        {Call("this", "createTextField", 20, 100, 0, 0, 1, "t").Trace().Take(), "_level0.t"},
        {Member(Call("t", "getTextFormat").Take(), "size"), "null"},  // no text: nothing shared
        {Member(Call("t", "getNewTextFormat").Take(), "font"), "Times New Roman"},
        {Cat(std::move(Asm().Push("t").GetVariable().Push("text", "abcdef").SetMember()),
             std::move(NewFormat().Push("tf").GetVariable().Push("bold", true).SetMember())),
         nullptr},
        {Dropped(CallOn("t", "setTextFormat", Asm().Push("tf").GetVariable().Push(4, 2).Take(), 3)), nullptr},
        {Member(Call("t", "getTextFormat", 6, 0).Take(), "bold"), "null"},
        {Member(Call("t", "getTextFormat", 3).Take(), "bold"), "true"},
        {Member(Call("t", "getTextFormat", 2, 0).Take(), "bold"), "false"},
        {Member(Call("t", "getTextFormat").Take(), "size"), "12"},
        {Member(Call("t", "getNewTextFormat").Take(), "bold"), "false"},
        {Cat(std::move(Call("t", "replaceText", "XY", 2, 0).Pop()), TraceOf("t", "text")), "XYcdef"},
        {Member(Call("t", "getTextFormat", 2, 0).Take(), "bold"), "false"},
        {Dropped(CallOn("t", "setNewTextFormat", Asm().Push("tf").GetVariable().Take(), 1)), nullptr},
        {Then(Asm().Push("t").GetVariable().Push("text", "new").SetMember().Take(),
              Member(Call("t", "getTextFormat").Take(), "bold")),
         "true"},
        // replaceSel: at the caret, at the start until something moves it, then after the text put.
        {Cat(std::move(Call("t", "replaceSel", "|").Pop()), std::move(Call("t", "replaceSel", "-").Pop())), nullptr},
        {TraceOf("t", "text").Take(), "|-new"},
        // Paragraph values go to the whole paragraphs a range touches.
        {Then(Asm().Push("t").GetVariable().Push("text", "ab\rcd").SetMember().Take(),
              NewFormat().Push("tf").GetVariable().Push("align", "center").SetMember().Take()),
         nullptr},
        {Dropped(CallOn("t", "setTextFormat", Asm().Push("tf").GetVariable().Push(1, 0).Take(), 3)), nullptr},
        {Member(Call("t", "getTextFormat", 1).Take(), "align"), "center"},
        {Member(Call("t", "getTextFormat", 3).Take(), "align"), "left"},
        {Call("t", "getDepth").Trace().Take(), "1"},
        {Cat(std::move(Call("t", "removeTextField").Pop()), std::move(Asm().Push("t").GetVariable().TypeOf().Trace())),
         "undefined"},
    };
    std::vector<TagValue> Tags;
    std::vector<std::string> Want;
    for (Case& C : Cases) {
        Tags.push_back(Script(std::move(C.Script)));
        // Cases with no Want only change state and trace nothing.
        if (C.Want)
            Want.push_back(C.Want);
    }
    Tags.push_back(ShowFrame{});
    Session R(Encode(Tags));
    // setTextFormat(2, 4, tf) makes "cd" bold: getTextFormat(0, 6) is mixed and reads null, (3)
    // reads true and (0, 2) reads false. replaceText(0, 2, "XY") keeps the range plain, and after
    // setNewTextFormat new text is bold.
    EXPECT_EQ(R.Frames(1), Want);
}

TEST(Player, TextFieldPropertiesReadBackAsFlashGivesThem)
{
    // Yes and One are reused for boolean and numeric settings.
    const PushValue Yes = PushValue::Boolean(true), One = PushValue::Integer(1);
    auto Str = [](const char* S) { return PushValue::String(S); };
    struct Case {
        const char* Prop;
        std::optional<PushValue> Set;  // none: the default
        const char* Want;
    } Cases[] = {
        {"multiline", {}, "false"},
        {"multiline", Yes, "true"},
        {"wordWrap", One, "true"},
        {"selectable", {}, "true"},
        {"password", {}, "false"},
        {"embedFonts", Yes, "true"},
        // type, autoSize, antiAliasType and gridFitType take their names and ignore other values
        // (autoSize reads them as "none", true as "left").
        {"type", {}, "dynamic"},
        {"type", Str("input"), "input"},
        {"type", Str("x"), "input"},
        {"autoSize", {}, "none"},
        {"autoSize", Yes, "left"},
        {"autoSize", Str("CENTER"), "center"},
        {"autoSize", One, "none"},
        {"antiAliasType", {}, "normal"},
        {"antiAliasType", Str("advanced"), "advanced"},
        {"antiAliasType", Str("x"), "advanced"},
        {"gridFitType", {}, "pixel"},
        {"sharpness", PushValue::Integer(-500), "-500"},
        // maxChars and restrict are null when they do not limit.
        {"maxChars", {}, "null"},
        {"maxChars", PushValue::Integer(5), "5"},
        {"maxChars", PushValue::Integer(0), "null"},
        {"restrict", {}, "null"},
        {"restrict", Str("a-z"), "a-z"},
        {"condenseWhite", {}, "false"},
        {"tabIndex", {}, "undefined"},
        {"tabIndex", PushValue::Integer(-4), "4294967292"},
        {"tabIndex", Str("x"), "0"},
        {"tabIndex", PushValue::Undefined(), "undefined"},
        // createTextField cuts its numbers to whole pixels, the setters to the twip.
        {"_x", {}, "-2"},
        {"_width", {}, "40"},
        {"_y", PushValue::Double(3.94), "3.9"},
        {"_height", PushValue::Double(3.94), "3.9"},
    };
    // createTextField("t", 1, -2.9, 0, 40.9, 30.5), listed last first. _x reads -2 and _width 40,
    // cut to whole pixels. A setter cuts 3.94 to the twip: 78 twips, 3.9.
    std::vector<TagValue> Tags{Script(Call("this", "createTextField", 30.5, 40.9, 0, -2.9, 1, "t").Pop().Take())};
    std::vector<std::string> Want;
    // Each case sets its property if it gives a value, then reads it, in its own script. Settings
    // carry over to later cases. A tabIndex of -4 reads as the unsigned 4294967292.
    for (const Case& C : Cases) {
        Asm A;
        if (C.Set)
            A.Push("t").GetVariable().Push(C.Prop, *C.Set).SetMember();
        A.Push("t").GetVariable().Push(C.Prop).GetMember().Trace();
        Tags.push_back(Script(A.Take()));
        Want.push_back(C.Want);
    }
    Tags.push_back(ShowFrame{});
    Session R(Encode(Tags));
    EXPECT_EQ(R.Frames(1), Want);
}

TEST(Player, TextFieldsMeasureEmbeddedTextInTwipsAndAutoSizeToIt)
{
    // A DefineFont3 "T": 'a' advances 10000 units of 20480, ascent 16000, descent 4000. At 20 px
    // an 'a' is 195.3 twips, cut to 195 (9.75 px); a line 312 + 78 twips (19.5 px).
    DefineFont2 Font;
    Font.Version = 3;
    Font.Id = 1;
    Font.Name = "T";
    Font.Glyphs = {Shape{}};
    Font.Codes = {'a'};
    FontLayout L;
    L.Ascent = 16000;
    L.Descent = 4000;
    L.Advances = {10000};
    L.Bounds = {Rect{}};
    Font.Layout = L;
    auto Set = [](const char* Prop, PushValue V) { return Asm().Push("t").GetVariable().Push(Prop, V).SetMember().Take(); };
    auto Then = [](ActionList A, const ActionList& B) {
        A.insert(A.end(), B.begin(), B.end());
        return A;
    };
    struct Step {
        ActionList Do;
        std::vector<const char*> Props;
        Lines Want;
    } Steps[] = {
        {Set("text", PushValue::String("aaaa")), {"textWidth", "textHeight", "_width"}, {"39", "19", "50"}},
        // Centred: 43 px wide (the text and 2 px on each side), moved 3.5 px to the right.
        {Set("autoSize", PushValue::String("center")), {"_x", "_width", "_height"}, {"103.5", "43", "23.5"}},
        {Set("autoSize", PushValue::String("right")), {"_x"}, {"103.5"}},
        {Set("text", PushValue::String("aaaaaa")), {"_x", "_width"}, {"84", "62.5"}},
        // Each line end breaks a line, in a single-line field too.
        // Without autoSize _width sizes the field itself: its scale stays.
        {Set("text", PushValue::String("a\ra")), {"textHeight", "_height", "maxscroll", "bottomScroll"}, {"39", "43", "1", "2"}},
        // Without autoSize _width and _height size the field itself: its scale stays. 30 px high
        // it shows one of the two lines whole.
        {Then(Set("autoSize", PushValue::String("none")), Set("_width", PushValue::Integer(20))), {"_width", "_xscale"},
         {"20", "100"}},
        {Set("_height", PushValue::Integer(30)), {"_yscale", "maxscroll", "bottomScroll"}, {"100", "2", "1"}},
        // A change of scroll is broadcast as onScroller to the field's listeners, the field first.
        {Asm().Push("t").GetVariable().Push("onScroller")
             .DefineFunction("", {"f"}, Asm().Push("onScroller").Trace().Take()).SetMember().Take(),
         {},
         {}},
        {Set("scroll", PushValue::Integer(2)), {"scroll", "bottomScroll"}, {"onScroller", "2", "2"}},
        {Set("scroll", PushValue::Integer(2)), {}, {}},
    };
    // These tags make a 50 x 30 field at (100, 10), turn on embedded fonts and set a 20-pixel "T"
    // as the format for new text before the steps run.
    std::vector<TagValue> Tags{
        Font,
        Script(Call("this", "createTextField", 30, 50, 10, 100, 1, "t").Pop().Take()),
        Script(Then(Set("embedFonts", PushValue::Boolean(true)), NewFormat(20, "T").Take())),
        Script(Asm().Push("tf").GetVariable().Push(1, "t").GetVariable().Push("setNewTextFormat").CallMethod().Pop().Take()),
    };
    Lines Want;
    // Each step's change and reads go into one script, and their expected lines are collected in
    // order.
    for (Step& S : Steps) {
        Asm Show;
        for (const char* P : S.Props)
            Show.Push("t").GetVariable().Push(P).GetMember().Trace();
        // Worked numbers: textWidth 39 is 4 * 195 = 780 twips. Centred, the field is 43 = 39 + 4
        // wide at x 100 + (50 - 43) / 2 = 103.5. Right-aligned, it keeps the right edge at 146.5,
        // so 62.5 wide puts x at 84.
        Tags.push_back(Script(Then(std::move(S.Do), Show.Take())));
        Want.insert(Want.end(), S.Want.begin(), S.Want.end());
    }
    Tags.push_back(ShowFrame{});
    Session R(Encode(Tags));
    EXPECT_EQ(R.Frames(1), Want);
}

// Going back in a timeline removes what scripts put below depth 0 and keeps what they put at 0 and
// up; a frame script ends when its own clip is removed while it runs.
TEST(Player, GotoBackRemovesScriptClipsBelowZeroAndRemovedClipsStopTheirScript)
{
    // Make creates a clip at the given depth of this and drops the result.
    auto Make = [](const char* Name, int Depth) {
        return std::move(Call("this", "createEmptyMovieClip", Depth, Name).Pop());
    };
    auto Swf = Encode({Script(Cat(Make("low", -5), Make("high", 5))), ShowFrame{},
                       Script(Asm()
                                  .Push("low").GetVariable().TypeOf().Trace()
                                  .Push("high").GetVariable().TypeOf().Trace()
                                  .GotoFrame(0)
                                  .Push("low").GetVariable().TypeOf().Trace()
                                  .Push("high").GetVariable().TypeOf().Trace()
                                  .Take()),
                       ShowFrame{}});
    Session R(Swf);
    R.Frames(1);
    // In frame 2 the goto to frame 1 removes low, made at -5, and keeps high, made at 5.
    EXPECT_EQ(R.Frames(1), (Lines{"movieclip", "movieclip", "undefined", "movieclip"}));

    // "kid" removes itself, then says what must not run.
    auto Swf2 = Encode({Sprite(10, {Script(Asm()
                                               .Push("kid runs").Trace()
                                               .Push(0, 1, "this").GetVariable().Push("swapDepths").CallMethod().Pop()
                                               .Push(0, "this").GetVariable().Push("removeMovieClip").CallMethod().Pop()
                                               .Push("kid still runs").Trace()
                                               .Take()),
                                    ShowFrame{}}),
                        Place(1, 10, "kid"), Script(Asm().Stop().Take()), ShowFrame{}});
    // swapDepths(0) moves kid from its timeline depth to script depth 0, where removeMovieClip can
    // take it. The script stops at the removal.
    Session R2(Swf2);
    EXPECT_EQ(R2.Frames(1), (Lines{"kid runs"}));

    // The same when the root's jump to a frame without "kid" removes it.
    RemoveObject Gone;
    Gone.Depth = 1;
    // gotoAndStop(2) on _root jumps to the frame whose tag removes depth 1, so kid goes in the
    // middle of its own script.
    auto Swf3 = Encode({Sprite(10, {Script(Asm()
                                               .Push("kid runs").Trace()
                                               .Push(2, 1, "_root").GetVariable().Push("gotoAndStop").CallMethod().Pop()
                                               .Push("kid still runs").Trace()
                                               .Take()),
                                    ShowFrame{}}),
                        Place(1, 10, "kid"), Script(Asm().Stop().Take()), ShowFrame{}, Gone, ShowFrame{}});
    Session R3(Swf3);
    EXPECT_EQ(R3.Frames(1), (Lines{"kid runs"}));
}

// A clip removed while it has an unload handler stays until that has run; meanwhile a tellTarget
// to it still reads its variables.
TEST(Player, ARemovedClipWaitingForItsUnloadStaysTheTarget)
{
    Asm A;
    // p is removed inside a tellTarget to it. Its onUnload keeps it until that has run, so v still
    // reads "kept".
    A.Push(1, "p", 2).Push("this").GetVariable().Push("createEmptyMovieClip").CallMethod().Pop()
        .Push("p").GetVariable().Push("v", "kept").SetMember()
        .Push("p").GetVariable().Push("onUnload").DefineFunction("", {}, Asm().Take()).SetMember()
        .SetTarget("p")
        .Push(0, "_root").GetVariable().Push("p").GetMember().Push("removeMovieClip").CallMethod().Pop()
        .Push("v").GetVariable().Trace()
        .SetTarget("");
    Session R(Encode({Script(A.Take()), ShowFrame{}}, 8));
    EXPECT_EQ(R.Frames(1), (Lines{"kept"}));
}

// WaitForFrame: a movie here is loaded whole, so every frame counts as loaded but for frame
// numbers past the most a movie may have; then the actions it covers (here a trace) are skipped.
TEST(Player, WaitForFrameSkipsOnlyPastTheLastPossibleFrame)
{
    struct Case {
        Asm Wait;
        bool Loaded;
    } Cases[] = {
        {std::move(Asm().WaitForFrame(0, 2)), true},
        {std::move(Asm().WaitForFrame(500, 2)), true},  // past the movie's own frames
        {std::move(Asm().WaitForFrame(16000, 2)), true},
        {std::move(Asm().WaitForFrame(16001, 2)), false},
        {std::move(Asm().Push(16001).WaitForFrame2(2)), true},  // 1-based
        {std::move(Asm().Push(16002).WaitForFrame2(2)), false},
        {std::move(Asm().Push(16002.5).WaitForFrame2(2)), true},
        {std::move(Asm().Push(2147483649.0).WaitForFrame2(2)), true},
        {std::move(Asm().Push("abc").WaitForFrame2(2)), true},
    };
    // WaitForFrame counts from 0 and allows up to 16000. WaitForFrame2 counts from 1 and allows up
    // to 16001. A fraction, 2147483649 and a string all count as loaded here.
    std::vector<TagValue> Tags;
    Lines Want;
    // Each wait is followed by a push and a trace, the two actions its skip count covers. Only the
    // loaded cases trace their index.
    for (size_t I = 0; I < std::size(Cases); ++I) {
        Tags.push_back(Script(Cases[I].Wait.Push(std::to_string(I)).Trace().Take()));
        if (Cases[I].Loaded)
            Want.push_back(std::to_string(I));
    }
    Tags.push_back(ShowFrame{});
    Session R(Encode(Tags));
    EXPECT_EQ(R.Frames(1), Want);
}

// Damaged movies play as far as they can: a tag that cannot be decoded is skipped, a tag that runs
// past the end of the file ends it; each with a warning.
TEST(Player, DamagedTagsAreSkippedAndACutFileEndsThere)
{
    UnknownTag BadPlace;  // PlaceObject2 with clip actions, cut after the depth
    BadPlace.Code = 26;
    BadPlace.Body = {0x82, 1, 0, 10, 0};
    std::vector<uint8_t> Swf = Encode({Says("start"), BadPlace, Says("after"), ShowFrame{}});
    Swf.resize(Swf.size() - 2);  // the End tag goes; a tag declaring 45 bytes with 10 comes instead
    // The low six bits, 0x3F, say that a 32-bit length follows. The tag code goes in the upper ten
    // bits.
    const uint16_t Header = uint16_t(405 << 6 | 0x3F);
    for (uint8_t B : {uint8_t(Header), uint8_t(Header >> 8), uint8_t(45), uint8_t(0), uint8_t(0), uint8_t(0)})
        Swf.push_back(B);
    // Only 10 bytes follow the header, where 45 are declared.
    Swf.resize(Swf.size() + 10);
    const uint32_t Length = uint32_t(Swf.size());
    // Bytes 4 to 7 of the file hold its length, little-endian, and are rewritten to the new size.
    for (int I = 0; I < 4; ++I)
        Swf[4 + I] = uint8_t(Length >> (8 * I));
    EXPECT_THROW(DecodeMovie(Swf), SwfError) << "strict by default";
    // The player decodes leniently, so "after", which comes after the bad tag, still runs.
    Session R(Swf);
    EXPECT_EQ(R.Frames(1), (Lines{"start", "after"}));
    // One warning for the skipped tag and one for the cut one.
    EXPECT_EQ(R.P->LoadWarnings().size(), 2u);
}

// A named shape has no object: its name stands for its clip. fscommand goes to the host.
TEST(Player, NamedShapesStandForTheirClipAndFSCommandsGoToTheHost)
{
    std::vector<std::pair<std::string, std::string>> Commands;
    auto Swf = Encode({Box(5, 100, 100), Place(1, 5, "sq"),
                       Script(Asm()
                                  .Push("sq").GetVariable().Trace()
                                  .Push("nothing").GetVariable().Trace()
                                  .GetURL("FSCommand:Quit", "now")
                                  .GetURL("fscommand:other", "")
                                  .Take()),
                       ShowFrame{}});
    // The host receives the command with its "fscommand:" prefix, matched in any case, removed,
    // and the second GetURL argument.
    Session R(Swf, {}, 1796976309000.0, [&Commands](PlayerOptions& O) {
        O.FSCommand = [&Commands](const std::string& C, const std::string& A) { Commands.emplace_back(C, A); };
    });
    // The named shape reads as its clip, _level0.
    EXPECT_EQ(R.Frames(1), (Lines{"_level0", "undefined"}));
    EXPECT_EQ(Commands, (std::vector<std::pair<std::string, std::string>>{{"Quit", "now"}, {"other", ""}}));
}

// ImportAssets: the movie named is loaded with the main movie, and its exported sprite placed under
// the local id runs its own scripts; names it does not export and files that are missing warn.
TEST(Player, ImportedSpritesArePlacedAndRunTheirScripts)
{
    testfiles::ScratchFolder Folder;
    Folder.Write("assets.swf", Encode({Sprite(3, {Says("imported"), ShowFrame{}}),
                                       ExportAssets{{{3, "Thing"}}}, ShowFrame{}}));
    // Builds an ImportAssets tag (code 57) by hand. The URL ends with a zero byte and a 16-bit
    // count follows. Then come each id, 16-bit little-endian, and its name ending with a zero
    // byte.
    auto Import = [](const std::string& Url, std::vector<std::pair<uint16_t, std::string>> Assets) {
        UnknownTag T;
        T.Code = 57;
        T.Body.assign(Url.begin(), Url.end());
        T.Body.push_back(0);
        T.Body.push_back(uint8_t(Assets.size()));
        T.Body.push_back(0);
        for (auto& [Id, Name] : Assets) {
            T.Body.push_back(uint8_t(Id));
            T.Body.push_back(uint8_t(Id >> 8));
            T.Body.insert(T.Body.end(), Name.begin(), Name.end());
            T.Body.push_back(0);
        }
        return T;
    };
    // "thing" finds the sprite that assets.swf exports as Thing. "nothing" is not exported and
    // missing.swf is not in the folder, one warning each.
    auto Swf = Encode({Import("assets.swf", {{7, "thing"}, {8, "nothing"}}), Import("missing.swf", {{9, "x"}}),
                       Place(1, 7, "it"), Script(TraceMember("it", "_name")), Script(Asm().Stop().Take()),
                       ShowFrame{}});
    LoadingSession R(Swf, Folder);
    EXPECT_EQ(R.Frames(1), (Lines{"imported", "it"}));
    EXPECT_EQ(R.P->LoadWarnings().size(), 2u);
}

TEST(Player, LoadedVariablesArriveNextFrameAndRunTheDataEvent)
{
    testfiles::ScratchFolder Folder;
    Folder.Write("vars.txt", "a=1&b=two+words%21");
    PlaceObject2 Kid = Place(1, 10, "kid");
    Kid.Actions = Events({{ClipEvent::Data, Asm().Push("data ").Push("this").GetVariable().Push("a").GetMember()
                                                .Add2().Trace().Take()}});
    // The first GetURL2 loads vars.txt into kid, the second into _level0.
    ActionList Ask = Asm().Push("vars.txt", "kid").GetURL2(LoadVariablesInto)
                         .Push("vars.txt", "_level0").GetURL2(LoadVariablesNum).Take();
    ActionList First = TraceMember("kid", "a");
    Ask.insert(Ask.end(), First.begin(), First.end());
    auto Swf = Encode({Sprite(10, {ShowFrame{}}), Kid, Script(std::move(Ask)), ShowFrame{},
                       Script(Asm().Push("kid").GetVariable().Push("b").GetMember().Trace().Push("a").GetVariable()
                                  .Trace().Stop().Take()),
                       ShowFrame{}});
    LoadingSession R(Swf, Folder);
    EXPECT_EQ(R.Frames(1), (Lines{"undefined"})) << "nothing is loaded inside the script";
    // Frame 2: kid's data event sees a = 1, then the root's script reads b from kid and a from the
    // root.
    EXPECT_EQ(R.Frames(1), (Lines{"data 1", "two words!", "1"}));
    EXPECT_EQ(R.Warnings, Lines{});
}

// Sound: the objects of one clip share its mix (the objects made without one share the movie's),
// and the pan reads back from the levels setPan and setTransform leave.
TEST(Player, SoundMixBelongsToTheTargetClip)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    Asm A;
    // a and b both target kid; b's target is pushed as the clip itself rather than its name.
    A.Push("a", "kid", 1, "Sound").NewObject().SetVariable();
    A.Push("b").Push("kid").GetVariable().Push(1, "Sound").NewObject().SetVariable();
    A.Push(40, 1, "a").GetVariable().Push("setVolume").CallMethod().Pop();
    A.Push(0, "b").GetVariable().Push("getVolume").CallMethod().Trace();
    // setPan on a is read through b. 50 and -50 stay, 200.5 and -200 read 0, and NaN reads
    // 2147483448.
    for (double Pan : {50.0, -50.0, 200.5, -200.0, NaN}) {
        A.Push(Pan, 1, "a").GetVariable().Push("setPan").CallMethod().Pop();
        A.Push(0, "b").GetVariable().Push("getPan").CallMethod().Trace();
    }
    // setTransform {ll 30, rr 100} reads back as a pan of 70.
    A.Push("ll", 30, "rr", 100, 2).InitObject().Push(1, "a").GetVariable().Push("setTransform").CallMethod().Pop();
    A.Push(0, "b").GetVariable().Push("getPan").CallMethod().Trace();
    // g targets no clip, so it sets the movie's volume to 7, which another Sound without a target
    // reads. kid's b keeps 40, and a Sound on a name that is no clip reads undefined.
    A.Push("g", 0, "Sound").NewObject().SetVariable();
    A.Push(7, 1, "g").GetVariable().Push("setVolume").CallMethod().Pop();
    A.Push(0, 0, "Sound").NewObject().Push("getVolume").CallMethod().Trace();
    A.Push(0, "b").GetVariable().Push("getVolume").CallMethod().Trace();
    A.Push(0, "nobody", 1, "Sound").NewObject().Push("getVolume").CallMethod().TypeOf().Trace();
    auto Swf = Encode({Sprite(10, {ShowFrame{}}), Place(1, 10, "kid"), Script(A.Stop().Take()), ShowFrame{}});
    Session R(Swf);
    EXPECT_EQ(R.Frames(1), (Lines{"40", "50", "-50", "0", "0", "2147483448", "70", "7", "40", "undefined"}));
}

// An attached sound lasts its samples at its rate; its plays run on the player's clock and each
// one that ends calls onSoundComplete. position is the latest play's.
TEST(Player, SoundPlaysRunOnTheClock)
{
    UnknownTag Beep;  // DefineSound 7: uncompressed, 11025 Hz, 16-bit mono, 11025 samples
    Beep.Code = 14;
    Beep.Body = {7, 0, 0x06, 0x11, 0x2B, 0, 0, 0, 0};
    Asm A;
    A.Push("s", 0, "Sound").NewObject().SetVariable();
    A.Push("BEEP", 1, "s").GetVariable().Push("attachSound").CallMethod().Pop();
    // getDuration gives 1000: 11025 samples at 11025 Hz last one second.
    A.Push(0, "s").GetVariable().Push("getDuration").CallMethod().Trace();
    A.Push("s").GetVariable().Push("position").GetMember().Trace();
    A.Push("s").GetVariable().Push("onSoundComplete")
        .DefineFunction("", {}, Asm().Push("done ").Push("s").GetVariable().Push("position").GetMember().Add2().Trace().Take())
        .SetMember();
    // start(0.5) plays the last half second. start(0, 2) then plays the whole second twice and
    // becomes the latest play.
    A.Push(0.5, 1, "s").GetVariable().Push("start").CallMethod().Pop();
    A.Push(2, 0, 2, "s").GetVariable().Push("start").CallMethod().Pop();
    auto Swf = Encode({Beep, ExportAssets{{{7, "beep"}}}, Script(A.Stop().Take()), ShowFrame{}});
    Session R(Swf);
    // Frames come every 83 ms from 0 ms.
    EXPECT_EQ(R.Frames(1), (Lines{"1000", "0"}));
    EXPECT_EQ(R.Frames(5), Lines{}) << "up to 417 ms";
    const Lines Half = R.Frames(3);  // 500 to 667 ms: the half second from 0.5 s has played
    ASSERT_EQ(Half.size(), 1u);
    // The first play ends in the frame at 500 ms or the one at 583 ms, and either is accepted.
    EXPECT_TRUE(Half[0] == "done 500" || Half[0] == "done 583") << Half[0];
    EXPECT_EQ(R.Frames(14), Lines{}) << "up to 1833 ms";
    EXPECT_EQ(R.Frames(4), Lines{"done 1000"}) << "two loops of the whole second by 2083 ms";
}

// loadSound: the MP3 file arrives at the end of the frame; its ID3 tag comes first (onID3), then
// onLoad(true) with the duration its frames make. A missing file gives onLoad(false).
TEST(Player, SoundLoadsMp3Files)
{
    // The ID3 tag is a 10-byte header whose size byte, 13, covers one TIT2 frame: its 10-byte
    // header and 3 bytes of data, an encoding byte 0 and "Hi".
    std::string Mp3 = std::string("ID3\x03\0\0\0\0\0\x0D", 10) + std::string("TIT2\0\0\0\x03\0\0\0Hi", 13);
    for (int I = 0; I < 10; ++I)  // MPEG 1 layer III frames of 1152 samples, 128 kbit/s at 44.1 kHz
        Mp3 += std::string("\xFF\xFB\x90\0", 4) + std::string(413, '\0');
    // Each frame is 417 bytes, 4 of header and 413 of zeros, which is 144 * 128000 / 44100 cut to
    // whole bytes. Ten frames of 1152 samples last 261 ms at 44.1 kHz.
    testfiles::ScratchFolder Folder;
    Folder.Write("a.mp3", Mp3);
    Asm A;
    A.Push("s", 0, "Sound").NewObject().SetVariable();
    A.Push("s").GetVariable().Push("onID3")
        .DefineFunction("", {}, Asm().Push("s").GetVariable().Push("id3").GetMember().Push("songname").GetMember().Trace().Take())
        .SetMember();
    A.Push("s").GetVariable().Push("onLoad")
        .DefineFunction("", {"ok"}, Asm().Push("ok").GetVariable().Trace().Push("s").GetVariable().Push("duration")
                                        .GetMember().Trace().Take())
        .SetMember();
    // loadSound("a.mp3", false): the flag is pushed first, since it is the last argument.
    A.Push(false, "a.mp3", 2, "s").GetVariable().Push("loadSound").CallMethod().Pop();
    A.Push("m", 0, "Sound").NewObject().SetVariable();
    A.Push("m").GetVariable().Push("onLoad").DefineFunction("", {"ok"}, Asm().Push("ok").GetVariable().Trace().Take())
        .SetMember();
    A.Push("missing.mp3", 1, "m").GetVariable().Push("loadSound").CallMethod().Pop();
    // Before the file arrives, duration is undefined.
    A.Push("s").GetVariable().Push("duration").GetMember().TypeOf().Trace();
    auto Swf = Encode({Script(A.Stop().Take()), ShowFrame{}});
    LoadingSession R(Swf, Folder);
    // onID3 runs before onLoad(true), and the missing file's onLoad(false) comes last.
    EXPECT_EQ(R.Frames(1), (Lines{"undefined", "Hi", "true", "261", "false"}));
}

// XML.load: the file's text reaches the object at the end of the frame that asked (files arrive
// between frames), parsed by the default onData; a file that is missing leaves it not loaded.
// sendAndLoad's reply (the file) goes to its target.
TEST(Player, XmlLoadsArriveAtTheEndOfTheFrame)
{
    testfiles::ScratchFolder Folder;
    Folder.Write("doc.xml", "<a>b</a>");
    ActionList Ask = Asm().Push("x", 0, "XML").NewObject().SetVariable().Push("y", 0, "XML").NewObject().SetVariable()
                         .Push("z", 0, "XML").NewObject().SetVariable().Take();
    // z is the reply target of y.sendAndLoad("doc.xml", z).
    ActionList Reply = Asm().Push("z").GetVariable().Push("doc.xml", 2, "y").GetVariable().Push("sendAndLoad")
                           .CallMethod().Pop().Take();
    for (ActionList More : {Call("x", "load", "doc.xml").Pop().Take(), Call("y", "load", "missing.xml").Pop().Take(),
                            std::move(Reply), TraceMember("x", "loaded")})
        Ask.insert(Ask.end(), More.begin(), More.end());
    ActionList Then = Asm().Push("x").GetVariable().Trace().Push("y").GetVariable().Push("loaded").GetMember().Trace()
                          .Push("z").GetVariable().Trace().Stop().Take();
    auto Swf = Encode({Script(std::move(Ask)), ShowFrame{}, Script(std::move(Then)), ShowFrame{}});
    LoadingSession R(Swf, Folder);
    // In the frame that asked, nothing has arrived, so x.loaded is false.
    EXPECT_EQ(R.Frames(1), (Lines{"false"}));
    // x and z hold the parsed document. y's file is missing, so y stays not loaded.
    EXPECT_EQ(R.Frames(1), (Lines{"<a>b</a>", "false", "<a>b</a>"}));
    EXPECT_EQ(R.Warnings, (Lines{"missing.xml not loaded: no such file"}));
}

// LoadVars.load: the file's variables reach the object at the end of the frame, decoded by the
// default onData (loaded and the byte counts are not among the variables); a missing file leaves
// it not loaded; sendAndLoad's reply goes to its target.
TEST(Player, LoadVarsLoadsArriveAtTheEndOfTheFrame)
{
    testfiles::ScratchFolder Folder;
    Folder.Write("vars.txt", "a=1&b=two%20words");
    ActionList Ask = Asm().Push("x", 0, "LoadVars").NewObject().SetVariable().Push("y", 0, "LoadVars").NewObject()
                         .SetVariable().Push("z", 0, "LoadVars").NewObject().SetVariable().Take();
    // y.sendAndLoad("vars.txt", z, "POST"), with the arguments pushed last first.
    ActionList Reply = Asm().Push("POST", "z").GetVariable().Push("vars.txt", 3, "y").GetVariable()
                           .Push("sendAndLoad").CallMethod().Pop().Take();
    for (ActionList More : {Call("x", "load", "vars.txt").Pop().Take(), Call("y", "load", "missing.txt").Pop().Take(),
                            std::move(Reply), TraceMember("x", "loaded"), Call("z", "getBytesLoaded").Trace().Take()})
        Ask.insert(Ask.end(), More.begin(), More.end());
    ActionList Then = Cat(Asm().Push("x").GetVariable().Trace(), Call("x", "getBytesTotal").Trace());
    for (ActionList More : {TraceMember("x", "loaded"), TraceMember("y", "loaded"), TraceMember("z", "b")})
        Then.insert(Then.end(), More.begin(), More.end());
    auto Swf = Encode({Script(std::move(Ask)), ShowFrame{}, Script(std::move(Then)), ShowFrame{}});
    LoadingSession R(Swf, Folder);
    // Frame 1: x is not loaded yet and z has 0 bytes loaded.
    EXPECT_EQ(R.Frames(1), (Lines{"false", "0"}));
    // x prints its variables newest first. getBytesTotal gives 17, the length of
    // "a=1&b=two%20words".
    EXPECT_EQ(R.Frames(1), (Lines{"b=two%20words&a=1", "17", "true", "false", "two words"}));
    EXPECT_EQ(R.Warnings, (Lines{"missing.txt not loaded: no such file"}));
}

TEST(Player, LoadsThatFailWarnAndChangeNothing)
{
    testfiles::ScratchFolder Folder;
    Folder.Write("notes.txt", "a=not a movie");
    // as3.swf declares ActionScript 3 in its file attributes and is encoded as version 9.
    Folder.Write("as3.swf", Encode({FileAttributes{FileAttributes::ActionScript3}, Says("as3"), ShowFrame{}}, 9));
    struct Case {
        std::string Url;
        uint8_t Flags;
        std::string Warning;
    };
    const Case Cases[] = {
        {"http://example.com/vars.txt", LoadVariablesInto,
         "http://example.com/vars.txt not loaded: network addresses are not loaded"},
        {"//example.com/movie.swf", LoadMovieInto, "//example.com/movie.swf not loaded: network addresses are not loaded"},
        {"missing.txt", LoadVariablesInto, "missing.txt not loaded: no such file"},
        {"missing.swf", LoadMovieInto, "missing.swf not loaded: no such file"},
        {"notes.txt", UrlFlag::LoadTarget, "notes.txt not loaded: "},  // the decoder says why
        {"as3.swf", LoadMovieInto, "as3.swf not loaded: it is an ActionScript 3 movie"},
    };
    // Every case loads into kid through GetURL2 in frame 1. In frame 2 kid has no a, still shows
    // its 100-twip box (5 pixels wide) and has run no data event.
    for (const Case& C : Cases) {
        PlaceObject2 Kid = Place(1, 10, "kid");
        Kid.Actions = Events({{ClipEvent::Data, Asm().Push("data").Trace().Take()}});
        auto Swf = Encode({Box(1, 100, 100), Sprite(10, {Place(1, 1), ShowFrame{}}), Kid,
                           Script(Asm().Push(C.Url, "kid").GetURL2(C.Flags).Take()), ShowFrame{},
                           Script(Asm()
                                      .Push("kid")
                                      .GetVariable()
                                      .Push("a")
                                      .GetMember()
                                      .Trace()
                                      .Push("kid")
                                      .GetVariable()
                                      .Push("_width")
                                      .GetMember()
                                      .Trace()
                                      .Stop()
                                      .Take()),
                           ShowFrame{}});
        LoadingSession R(Swf, Folder);
        EXPECT_EQ(R.Frames(2), (Lines{"undefined", "5"})) << C.Url;
        ASSERT_EQ(R.Warnings.size(), 1u) << C.Url;
        // The warning starts with the URL and the reason. For notes.txt the decoder's own reason
        // follows.
        EXPECT_TRUE(R.Warnings[0].starts_with(C.Warning)) << R.Warnings[0];
    }
}

namespace {

// A second movie: its shape 1 is 100 x 50 pixels (the first movie's shape 1 is 5 x 5); its two
// frames trace where they play, and it stops on the second.
std::vector<uint8_t> ChildMovie()
{
    // Where traces Text followed by this._target.
    auto Where = [](const char* Text) {
        return Asm().Push(Text).Push("this").GetVariable().Push("_target").GetMember().Add2().Trace().Take();
    };
    ActionList Second = Where("child 2 in ");
    Second.push_back(Asm().Stop().Take().front());
    // Box(1, 2000, 1000) is 100 x 50 pixels. The child movie is SWF 6.
    return Encode({Box(1, 2000, 1000), Place(1, 1), Script(Where("child 1 in ")), ShowFrame{},
                   Script(std::move(Second)), ShowFrame{}},
                  6);
}

}  // namespace

TEST(Player, LoadedMovieReplacesAClipsContentWithItsOwnLibrary)
{
    testfiles::ScratchFolder Folder;
    Folder.Write("child.swf", ChildMovie());
    // holder is sprite 10 with the 5 x 5 box. ref keeps a reference to it, and v is set before the
    // load is asked for.
    auto Swf = Encode({Box(1, 100, 100), Sprite(10, {Place(1, 1), ShowFrame{}}), Place(1, 10, "holder"),
                       Script(Asm()
                                  .Push("ref", "holder")
                                  .GetVariable()
                                  .SetVariable()
                                  .Push("holder")
                                  .GetVariable()
                                  .Push("v", "old")
                                  .SetMember()
                                  .Push("child.swf", "holder")
                                  .GetURL2(LoadMovieInto)
                                  .Push("holder")
                                  .GetVariable()
                                  .Push("_width")
                                  .GetMember()
                                  .Trace()
                                  .Take()),
                       ShowFrame{},
                       Script(Asm()
                                  .Push("holder")
                                  .GetVariable()
                                  .Push("_width")
                                  .GetMember()
                                  .Trace()
                                  .Push("holder")
                                  .GetVariable()
                                  .Push("v")
                                  .GetMember()
                                  .Trace()
                                  .Push("ref")
                                  .GetVariable()
                                  .Push("_totalframes")
                                  .GetMember()
                                  .Trace()
                                  .Stop()
                                  .Take()),
                       ShowFrame{}});
    LoadingSession R(Swf, Folder);
    // In the asking frame, holder still shows the old 5-pixel box.
    EXPECT_EQ(R.Frames(1), (Lines{"5"}));
    EXPECT_EQ(R.Frames(1), (Lines{"child 1 in /holder", "100", "undefined", "2"}))
        << "the loaded movie is the newer clip: its script, then the parent's; the variables went, a "
           "reference to the clip stays";
    EXPECT_EQ(R.Frames(2), (Lines{"child 2 in /holder"}));
    EXPECT_EQ(R.Warnings, Lines{});

    // The child's shape paints: 100 x 50 pixels from the top left corner, where the first movie's
    // shape 1 covers 5 x 5.
    std::vector<uint8_t> Bgra(200 * 100 * 4);
    // Renders into plain bytes, 800 a row. The bytes come blue, green, red, alpha, so offset 2 is
    // red.
    R.P->Render(Bgra.data(), 200, 100, 200 * 4);
    auto Red = [&](int X, int Y) { return Bgra[(Y * 200 + X) * 4 + 2]; };
    auto Green = [&](int X, int Y) { return Bgra[(Y * 200 + X) * 4 + 1]; };
    EXPECT_EQ(Red(60, 30), 255);
    EXPECT_EQ(Green(60, 30), 0);
    EXPECT_EQ(Green(150, 80), 255) << "the background beyond it";
}

TEST(Player, LoadedMovieInLevelZeroReplacesTheMovie)
{
    testfiles::ScratchFolder Folder;
    Folder.Write("sub/child.swf", ChildMovie());
    // GetURL to _level0 asks to replace the root. "parent" still traces, since the load arrives
    // after the frame.
    auto Swf = Encode({Script(Asm().GetURL("sub/child.swf", "_level0").Push("parent").Trace().Take()), ShowFrame{},
                       Says("parent 2"), ShowFrame{}});
    LoadingSession R(Swf, Folder);
    EXPECT_EQ(R.Frames(1), (Lines{"parent"}));
    EXPECT_EQ(R.Frames(2), (Lines{"child 1 in /", "child 2 in /"}));
    // The root's library is now the child movie's, which is SWF 6.
    EXPECT_EQ(R.P->Internals().RootClip().Lib().Source().Header.Version, 6);
}

TEST(Player, MovieClipMethodsMakeLoadAndUnloadClips)
{
    testfiles::ScratchFolder Folder;
    Folder.Write("child.swf", ChildMovie());
    Folder.Write("vars.txt", "a=1");
    // this.createEmptyMovieClip(Name, Depth); Name.Method(Url)
    auto Make = [](const char* Name, int Depth) {
        return Asm().Push(Depth, Name, 2, "this").GetVariable().Push("createEmptyMovieClip").CallMethod().Pop().Take();
    };
    // Call pushes the string arguments last first, calls the method and drops the result.
    auto Call = [](const char* Name, const char* Method, std::vector<std::string> Args) {
        Asm A;
        for (auto It = Args.rbegin(); It != Args.rend(); ++It)
            A.Push(*It);
        return A.Push(int(Args.size()), Name).GetVariable().Push(Method).CallMethod().Pop().Take();
    };
    auto Join = [](std::vector<ActionList> Parts) {
        ActionList All;
        for (ActionList& P : Parts)
            All.insert(All.end(), P.begin(), P.end());
        return All;
    };
    // Frame 1 asks box for child.swf and vars for vars.txt. Frame 3 unloads box.
    auto Swf = Encode({Script(Join({Make("box", 5), Make("vars", 6), TraceMember("box", "_target"),
                                    Call("box", "loadMovie", {"child.swf"}), Call("vars", "loadVariables", {"vars.txt"})})),
                       ShowFrame{}, Script(TraceMember("vars", "a")), ShowFrame{},
                       Script(Join({Call("box", "unloadMovie", {}), TraceMember("box", "_totalframes")})), ShowFrame{},
                       Script(Join({TraceMember("box", "_totalframes"), Asm().Stop().Take()})), ShowFrame{}});
    LoadingSession R(Swf, Folder);
    EXPECT_EQ(R.Frames(1), (Lines{"/box"}));
    EXPECT_EQ(R.Frames(1), (Lines{"child 1 in /box", "1"}));
    // Frame 3's unloadMovie has not yet taken effect when the same script reads _totalframes, 2.
    EXPECT_EQ(R.Frames(1), (Lines{"child 2 in /box", "2"}));
    EXPECT_EQ(R.Frames(1), (Lines{"1"})) << "unloaded: one empty frame";
    EXPECT_EQ(R.Warnings, Lines{});
}

TEST(Player, UnloadMovieEmptiesTheClip)
{
    testfiles::ScratchFolder Folder;
    PlaceObject2 Holder = Place(1, 10, "holder");
    Holder.Actions = Events({{ClipEvent::Unload, Asm().Push("unload event").Trace().Take()}});
    // Loading an empty URL into holder unloads it. Both the clip event and onUnload run.
    auto Swf = Encode({Box(1, 100, 100), Sprite(10, {Place(1, 1), ShowFrame{}}), Holder,
                       Script(Asm()
                                  .Push("holder")
                                  .GetVariable()
                                  .Push("onUnload")
                                  .DefineFunction("", {}, Asm().Push("unloaded").Trace().Take())
                                  .SetMember()
                                  .Push("", "holder")
                                  .GetURL2(LoadMovieInto)
                                  .Take()),
                       Script(TraceMember("holder", "_width")), ShowFrame{},
                       Script(TraceMember("holder", "_width")),
                       Script(Asm().Push("holder").GetVariable().TypeOf().Trace().Stop().Take()), ShowFrame{}});
    LoadingSession R(Swf, Folder);
    EXPECT_EQ(R.Frames(1), (Lines{"5"}));
    // The unload event and onUnload run before frame 2's scripts. holder is then empty, with width
    // 0, but is still a movieclip.
    EXPECT_EQ(R.Frames(1), (Lines{"unload event", "unloaded", "0", "movieclip"}));
    EXPECT_EQ(R.Warnings, Lines{});
}

namespace {

// A movie that says where its first frame runs: its _target, its _root, and the variable "who".
std::vector<uint8_t> WhereMovie()
{
    // Traces this._target, _root's target and who in one line, then stops.
    return Encode({Script(Asm()
                              .Push("this").GetVariable().Push("_target").GetMember()
                              .Push(" root ").Add2().Push("_root").GetVariable().Push("_target").GetMember().Add2()
                              .Push(" who ").Add2().Push("who").GetVariable().Add2().Trace()
                              .Stop().Take()),
                   ShowFrame{}});
}

// trace(Expr) for an expression read by GetVariable (a path).
ActionList TraceVar(const char* Path)
{
    return Asm().Push(Path).GetVariable().Trace().Take();
}

ActionList Joined(std::vector<ActionList> Parts)
{
    ActionList All;
    for (ActionList& P : Parts)
        All.insert(All.end(), P.begin(), P.end());
    return All;
}

}  // namespace

TEST(Player, MovieClipLoaderBroadcastsALoadsEventsInOrder)
{
    testfiles::ScratchFolder Folder;
    const std::vector<uint8_t> Child = ChildMovie();
    Folder.Write("child.swf", Child);
    // mcl.broadcastMessage traces each event with its arguments; loadClip's answers are traced.
    ActionList Show = Asm()
                          .Push("e").GetVariable().Push(" ").Add2().Push("t").GetVariable().Add2()
                          .Push(" ").Add2().Push("a").GetVariable().Add2()
                          .Push(" ").Add2().Push("b").GetVariable().Add2().Trace().Take();
    // LoadClip calls mcl.loadClip(Url, Target) and traces its answer.
    auto LoadClip = [](auto Url, auto Target) {
        return Asm().Push(Target, Url, 2, "mcl").GetVariable().Push("loadClip").CallMethod().Trace().Take();
    };
    auto Swf = Encode({Script(Joined({
                           Asm().Push("mcl", 0, "MovieClipLoader").NewObject().SetVariable()
                               .Push("mcl").GetVariable().Push("_listeners").GetMember().Push("0").GetMember()
                               .Push("mcl").GetVariable().StrictEquals().Trace()
                               .Push("mcl").GetVariable().Push("broadcastMessage")
                               .DefineFunction("", {"e", "t", "a", "b"}, std::move(Show)).SetMember()
                               .Push(1, "box", 2, "this").GetVariable().Push("createEmptyMovieClip").CallMethod().Pop()
                               .Take(),
                           LoadClip("child.swf", "box"),
                           LoadClip("missing.swf", "_level0.box"),
                           LoadClip(1.0, "box"),
                           LoadClip("child.swf", "nobox"),
                           Asm().Push(0, "mcl").GetVariable().Push("loadClip").CallMethod().Trace().Take(),
                       })),
                       ShowFrame{}, ShowFrame{},
                       Script(Joined({Asm().Push("box", 1, "mcl").GetVariable().Push("getProgress").CallMethod()
                                          .Push("bytesTotal").GetMember().Trace().Stop().Take()})),
                       ShowFrame{}});
    LoadingSession R(Swf, Folder);
    // The progress events carry the child's size in bytes for both loaded and total.
    const std::string Size = std::to_string(Child.size());
    EXPECT_EQ(R.Frames(1), (Lines{"true", "true", "true", "false", "false", "undefined",
                                  "onLoadStart _level0.box undefined undefined",
                                  "onLoadProgress _level0.box " + Size + " " + Size,
                                  "onLoadComplete _level0.box 0 undefined",
                                  "onLoadError _level0.box URLNotFound 0"}))
        << "the loader is its own first listener; a url that is not text or a target that is no clip is refused; "
           "the files arrive at the end of the frame, each whole: it starts, progresses and completes at once";
    EXPECT_EQ(R.Frames(1), (Lines{"child 1 in /box", "onLoadInit _level0.box undefined undefined"}))
        << "initialised once its first frame has run";
    EXPECT_EQ(R.Frames(1), (Lines{"child 2 in /box", Size}));
    EXPECT_EQ(R.Warnings, (Lines{"missing.swf not loaded: no such file"}));
}

TEST(Player, MoviesLoadIntoLevelsAndRootsFollowLevelsAndLockroot)
{
    testfiles::ScratchFolder Folder;
    Folder.Write("where.swf", WhereMovie());
    auto Make = [](const char* Name, int Depth) {
        return Asm().Push(Depth, Name, 2, "this").GetVariable().Push("createEmptyMovieClip").CallMethod().Pop().Take();
    };
    // Frame 1: where.swf into _level2, into "free" with variables in its address, and into
    // "locked", whose _lockroot is set. Frame 2: _level2 is there; it is unloaded. Frame 3: gone.
    auto Swf = Encode({Script(Joined({Make("free", 1), Make("locked", 2),
                                      Asm().Push("locked").GetVariable().Push("_lockroot", true).SetMember()
                                          .GetURL("where.swf", "_level2")
                                          .Push("where.swf?who=me%21", "free").GetURL2(LoadMovieInto)
                                          .Push("where.swf", "locked").GetURL2(LoadMovieInto)
                                          .Take()})),
                       ShowFrame{},
                       Script(Joined({TraceVar("_level2"),
                                      Asm().Push(0, "_level2").GetVariable().Push("getDepth").CallMethod().Trace()
                                          .GetURL("", "_level2").Take()})),
                       ShowFrame{},
                       Script(Asm().Push("_level2").GetVariable().TypeOf().Trace().Stop().Take()),
                       ShowFrame{}});
    LoadingSession R(Swf, Folder);
    EXPECT_EQ(R.Frames(1), Lines{});
    Lines Second = R.Frames(1);
    // The lines are sorted, so the check compares which lines come, not their order.
    std::sort(Second.begin(), Second.end());
    // _level2 has depth 2 - 16384 = -16382. The variables in free's address become who. locked's
    // _root is /locked.
    EXPECT_EQ(Second, (Lines{"-16382", "/free root / who me!", "/locked root /locked who undefined", "_level2",
                             "_level2 root _level2 who undefined"}));
    EXPECT_EQ(R.Frames(1), (Lines{"undefined"})) << "unloading a level removes it";
    EXPECT_EQ(R.Warnings, Lines{});
}

TEST(Player, BytesAndVersionOfMoviesAndClips)
{
    // getBytesTotal: the movie's length for its root, 0 for a clip a script made; getSWFVersion:
    // the movie's version.
    auto Swf = Encode({Script(Asm()
                                  .Push(0, "getSWFVersion").CallFunction().Trace()
                                  .Push(0, "getBytesTotal").CallFunction().Trace()
                                  .Push(1, "box", 2, "this").GetVariable().Push("createEmptyMovieClip").CallMethod().Pop()
                                  .Push(0, "box").GetVariable().Push("getBytesLoaded").CallMethod().Trace()
                                  .Take()),
                       ShowFrame{}});
    Session R(Swf);
    // getBytesTotal gives the size of the encoded file.
    EXPECT_EQ(R.Frames(1), (Lines{"8", std::to_string(Swf.size()), "0"}));
}

TEST(Player, MouseInputRunsMouseEventsAndMovesXmouse)
{
    // "kid" sits at (100, 50) pixels, scaled 200 %: its clip events count presses and releases
    // on the root and keep its own _xmouse; the root's onMouseMove and onMouseUp functions
    // trace the root's _xmouse and _ymouse.
    auto Count = [](const char* Name) {
        // Count increments a root variable through a "/:" path, so the kid's handlers change the
        // root's counters.
        return Asm().Push(std::string("/:") + Name, std::string("/:") + Name).GetVariable().Increment().SetVariable().Take();
    };
    auto Event = [](uint32_t Kind, ActionList L) {
        ClipActionRecord E;
        E.Events = Kind;
        E.Actions.Actions = std::move(L);
        return E;
    };
    PlaceObject2 P = Place(1, 10, "kid");
    // 100 * 20 twips puts the kid at (100, 50) pixels. ScaleX and ScaleY of 2 << 16 are 2 in 16.16
    // fixed point.
    P.Transform->TranslateX = 100 * 20;
    P.Transform->TranslateY = 50 * 20;
    P.Transform->HasScale = true;
    P.Transform->ScaleX = P.Transform->ScaleY = 2 << 16;
    ClipActions A;
    // The third record runs on both MouseMove and MouseDown and keeps the kid's own mouse position
    // in kx and ky.
    A.Records = {Event(ClipEvent::MouseDown, Count("downs")), Event(ClipEvent::MouseUp, Count("ups")),
                 Event(ClipEvent::MouseMove | ClipEvent::MouseDown,
                       Asm().Push("/:kx", "this").GetVariable().Push("_xmouse").GetMember().SetVariable()
                           .Push("/:ky", "this").GetVariable().Push("_ymouse").GetMember().SetVariable().Take())};
    for (const ClipActionRecord& E : A.Records)
        A.AllEvents |= E.Events;
    P.Actions = A;
    ActionList Where = Asm().Push("_xmouse").GetVariable().Push(",").Add2().Push("_ymouse").GetVariable().Add2()
                           .Trace().Take();
    ActionList Released = Asm().Push("up").Trace().Take();
    auto Swf = Encode({Sprite(10, {ShowFrame{}}), P,
                       Script(Asm().Push("downs", 0).SetVariable().Push("ups", 0).SetVariable()
                                  .Push("this").GetVariable().Push("onMouseMove")
                                  .DefineFunction("", {}, std::move(Where)).SetMember()
                                  .Push("this").GetVariable().Push("onMouseUp")
                                  .DefineFunction("", {}, std::move(Released)).SetMember()
                                  .Take()),
                       ShowFrame{}});
    Session R(Swf);
    R.Frames(1);
    R.Traced.clear();
    R.P->MouseMove(140, 70.5);
    EXPECT_EQ(R.Traced, (Lines{"140,70.5"}));
    EXPECT_EQ(R.P->GetVariable("kx"), "20") << "(140 - 100) / 2 in the kid's own pixels";
    // (70.5 - 50) / 2 = 10.25.
    EXPECT_EQ(R.P->GetVariable("ky"), "10.25");
    R.P->MouseDown(10, 20);
    R.P->MouseDown(10, 20);
    EXPECT_EQ(R.P->GetVariable("downs"), "2");
    // (10 - 100) / 2 = -45 in the kid's own pixels.
    EXPECT_EQ(R.P->GetVariable("kx"), "-45");
    EXPECT_EQ(R.P->GetVariable("_root._xmouse"), "10");
    R.Traced.clear();
    R.P->MouseUp(10, 20);
    EXPECT_EQ(R.P->GetVariable("ups"), "1");
    EXPECT_EQ(R.Traced, (Lines{"up"}));
    // The events run whether the point is over the clip or not, and they do not advance frames.
    EXPECT_EQ(R.P->Internals().FramesRun(), 1u);
}

TEST(Player, HostileScriptsAreStoppedAndReported)
{
    avm1::ScriptLimits L;
    // 50000 actions a frame stop the endless jump with one warning, and frame 2's script still
    // runs.
    L.ActionsPerFrame = 50000;
    auto Swf = Encode({Script(Asm().Push("frame").Trace().Label("top").Jump("top").Take()), ShowFrame{},
                       Script(Asm().Push("next").Trace().Stop().Take()), ShowFrame{}});
    Session R(Swf, L);
    EXPECT_EQ(R.Frames(2), (Lines{"frame", "next"}));
    ASSERT_EQ(R.Warnings.size(), 1u);
    EXPECT_NE(R.Warnings[0].find("50000 actions"), std::string::npos) << R.Warnings[0];

    // A sprite that places itself cannot nest without end.
    auto Self = Encode({Sprite(10, {Place(1, 10), ShowFrame{}}), Place(1, 10), ShowFrame{}});
    // A sprite that places itself nests until the player's cap, which leaves one object fewer than
    // MaxNesting in the tree.
    Session S(Self);
    S.Frames(2);
    ASSERT_FALSE(S.Warnings.empty());
    EXPECT_NE(S.Warnings[0].find("nested"), std::string::npos) << S.Warnings[0];
    EXPECT_EQ(S.P->Internals().RootClip().ObjectCountInTree(), size_t(Clip::MaxNesting - 1));
}

namespace {

// A movie whose frame 1 holds Hostile (after Defs), and whose frame 2 traces "next" and stops.
std::vector<uint8_t> Then(TagValue Hostile, std::vector<TagValue> Defs = {})
{
    // Hostile goes last in frame 1, after Defs. Frame 2 traces "next" and stops.
    Defs.push_back(std::move(Hostile));
    for (TagValue V : std::vector<TagValue>{ShowFrame{}, Script(Asm().Push("next").Trace().Stop().Take()), ShowFrame{}})
        Defs.push_back(std::move(V));
    return Encode(std::move(Defs));
}

// A sprite of ten copies of sprite Inner.
DefineSprite Tens(uint16_t Id, uint16_t Inner)
{
    std::vector<TagValue> Tags;
    // Depths 1 to 10.
    for (uint16_t D = 1; D <= 10; ++D)
        Tags.push_back(Place(D, Inner));
    Tags.push_back(ShowFrame{});
    return Sprite(Id, std::move(Tags));
}

}  // namespace

TEST(Player, EachCapStopsWhatPassesItWithAWarningAndTheMovieGoesOn)
{
    struct Case {
        const char* Name;
        std::vector<uint8_t> Swf;
        std::function<void(PlayerOptions&)> Tweak;
        const char* Warning;
    } Cases[] = {
        {"a loop without end", Then(Script(Asm().Label("top").Jump("top").Take())),
         [](PlayerOptions& O) { O.Scripts.ActionsPerFrame = 20000; }, "20000 actions"},
        {"recursion without end",
         Then(Script(Asm().DefineFunction("f", {}, Asm().Push(0, "f").CallFunction().Return().Take())
                         .Push(0, "f").CallFunction().Pop().Take())),
         [](PlayerOptions& O) { O.Scripts.MaxCallDepth = 40; }, "40 levels of recursion"},
        {"a string doubled without end",
         Then(Script(Asm().Push("s", "x").SetVariable().Label("top").Push("s", "s").GetVariable().Push("s")
                         .GetVariable().Add2().SetVariable().Jump("top").Take())),
         [](PlayerOptions& O) { O.Heap.MaxStringLength = 1 << 16; }, "string"},
        {"an array grown without end",
         Then(Script(Asm().Push("a", 0).InitArray().SetVariable().Label("top").Push(1, 1, "a").GetVariable()
                         .Push("push").CallMethod().Pop().Jump("top").Take())),
         [](PlayerOptions& O) { O.Heap.MaxArrayLength = 5000; }, "array"},
        {"a display list that multiplies", Then(Place(1, 12), {Box(5, 10, 10), Tens(10, 5), Tens(11, 10), Tens(12, 11)}),
         [](PlayerOptions& O) { O.MaxDisplayObjects = 500; }, "the display list holds 500 objects"},
    };
    // Each case is a fresh session with one cap lowered by Tweak. Only "next" is traced, and
    // exactly one warning names the cap. Place(1, 12) makes 10 of sprite 11, 100 of sprite 10 and
    // 1000 boxes, well over 500.
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Session R(C.Swf, {}, 1796976309000.0, C.Tweak);
        EXPECT_EQ(R.Frames(2), (Lines{"next"}));
        ASSERT_EQ(R.Warnings.size(), 1u) << (R.Warnings.empty() ? "" : R.Warnings[1]);
        EXPECT_NE(R.Warnings[0].find(C.Warning), std::string::npos) << R.Warnings[0];
    }
}

TEST(Player, OneMemoryBudgetBoundsWhatTheMovieHoldsAndGoesWithIt)
{
    // function f() { var a = []; var i = 0; top: a.push(MAKE); i++; goto top } f();
    // Once the script is stopped, what it kept is garbage: the next frame has room again.
    auto Keep = [](const std::function<void(Asm&)>& Make) {
        // Keep builds a function f with the locals a and i and an endless loop that pushes what
        // Make leaves on the stack into a. Then it defines f and calls it.
        Asm A;
        A.Push("a", 0).InitArray().DefineLocal().Push("i", 0).DefineLocal().Label("top");
        Make(A);
        A.Push(1, "a").GetVariable().Push("push").CallMethod().Pop()
            .Push("i", "i").GetVariable().Increment().SetVariable().Jump("top");
        return Asm().DefineFunction("f", {}, A.Take()).Push(0, "f").CallFunction().Pop().Take();
    };
    struct Case {
        const char* Name;
        std::vector<uint8_t> Swf;
        const char* Warning;  // it names the cap
        bool Stays;           // what filled the budget stays: display objects; a stopped script's is garbage
    } Cases[] = {
        {"objects kept without end", Then(Script(Keep([](Asm& A) { A.Push(0).InitObject(); }))),
         "script stopped: the movie holds more than ", false},
        {"strings kept without end", Then(Script(Keep([](Asm& A) { A.Push(std::string(1000, 's')).Push("i").GetVariable().Add2(); }))),
         "script stopped: the movie holds more than ", false},
        {"a display list that multiplies",
         Then(Place(1, 13), {Box(5, 10, 10), Tens(10, 5), Tens(11, 10), Tens(12, 11), Tens(13, 12)}),
         "the movie's memory budget of ", true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Session R(C.Swf);
        // Budget is a shared reference, so it can still be read after the player has gone.
        const avm1::BudgetRef Budget = R.P->Internals().Budget();
        // The cap is what the movie holds now plus 1 MiB, set before any frame runs.
        Budget->SetCap(Budget->Used() + (size_t(1) << 20));
        EXPECT_EQ(R.Frames(2), (Lines{"next"}));
        ASSERT_EQ(R.Warnings.size(), 1u) << R.Warnings[1];
        EXPECT_EQ(R.Warnings[0].substr(0, std::string(C.Warning).size()), C.Warning);
        EXPECT_NE(R.Warnings[0].find(Budget->CapText()), std::string::npos) << R.Warnings[0];
        // Tens(13, 12) stays placed and holds over half the cap. A stopped script's values are
        // garbage and fall under a quarter.
        if (C.Stays)
            EXPECT_GT(Budget->Used(avm1::MemoryUse::DisplayObjects), Budget->Cap() / 2);
        else
            EXPECT_LT(Budget->Used(), Budget->Cap() / 4);
        // Resetting the player gives back to the budget everything the player held.
        R.P.reset();
        EXPECT_EQ(Budget->Used(), 0u) << "what the movie held is given back with it";
    }
}

TEST(Player, TheHostDrivesTheRootTimeline)
{
    // Four frames that trace their number; a red background.
    std::vector<TagValue> Tags{SetBackgroundColor{Rgb{255, 0, 0}}};
    for (int F = 1; F <= 4; ++F) {
        Tags.push_back(Says("f" + std::to_string(F)));
        Tags.push_back(ShowFrame{});
    }
    Session R(Encode(std::move(Tags)));
    EXPECT_EQ(R.Frames(1), (Lines{"f1"}));
    // Stop acts at once; the host's call needs no frame.
    R.P->Stop();
    EXPECT_FALSE(R.P->Playing());
    EXPECT_TRUE(R.Frames(2).empty()) << "stopped";
    EXPECT_EQ(R.P->CurrentFrame(), 0);

    R.Traced.clear();
    // GotoFrame counts from 0, so 2 is the third frame, whose script runs during the call.
    R.P->GotoFrame(2);
    EXPECT_EQ(R.Traced, (Lines{"f3"})) << "a goto runs the frame's script at once";
    EXPECT_EQ(R.P->CurrentFrame(), 2);
    EXPECT_FALSE(R.P->Playing()) << "and keeps the playing state";
    // A frame past the end clamps to the last one, 3.
    R.P->GotoFrame(99);
    EXPECT_EQ(R.P->CurrentFrame(), 3) << "clamped";
    R.P->Play();
    // From the last frame, play wraps round to frame 1.
    EXPECT_EQ(R.Frames(2), (Lines{"f1", "f2"})) << "loops from the last frame";

    // Another sink takes over; the old one hears nothing more.
    Lines Other;
    // SetTraceSink replaces the sink the options set, so Traced stays empty.
    R.P->SetTraceSink([&Other](MessageKind, const std::string& S) { Other.push_back(S); });
    EXPECT_TRUE(R.Frames(1).empty());
    EXPECT_EQ(Other, (Lines{"f3"}));

    // Into bytes with a stride: the background as premultiplied BGRA, the padding untouched.
    EXPECT_EQ(R.P->Background(), (Rgb{255, 0, 0}));
    std::vector<uint8_t> Bytes(3 * 40, 0x55);
    // Width 8 at a stride of 40 bytes writes 32 bytes a row and leaves 8 bytes of padding. Red
    // comes as blue 0, green 0, red 255, alpha 255.
    R.P->Render(Bytes.data(), 8, 3, 40);
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 10; ++X) {
            const uint8_t* P = &Bytes[size_t(Y) * 40 + size_t(X) * 4];
            const std::vector<uint8_t> Got(P, P + 4), Want = X < 8 ? std::vector<uint8_t>{0, 0, 255, 255}
                                                                      : std::vector<uint8_t>{0x55, 0x55, 0x55, 0x55};
            EXPECT_EQ(Got, Want) << X << "," << Y;
        }
    std::fill(Bytes.begin(), Bytes.end(), 0x55);
    // 31 is less than 8 * 4, so nothing is written.
    R.P->Render(Bytes.data(), 8, 3, 31);  // a stride too small: nothing written
    EXPECT_EQ(Bytes, std::vector<uint8_t>(3 * 40, 0x55));
}

// "kid": three frames that say k1, k2, k3, the second labelled "two"; in it "inner", two frames.
// The root's first frame copies kid to "copy", keeps the copy in "gone" and removes it; its second stops.
std::vector<uint8_t> TargetsMovie()
{
    // CloneSprite to 16389 is script depth 5. gone keeps a reference to the copy, which is removed
    // right after. The label "start" is on frame 1.
    return Encode({Sprite(11, {ShowFrame{}, ShowFrame{}}),
                   Sprite(10, {Place(1, 11, "inner"), Says("k1"), ShowFrame{}, FrameLabel{"two", std::nullopt},
                               Says("k2"), ShowFrame{}, Says("k3"), ShowFrame{}}),
                   Place(1, 10, "kid"),
                   Script(Asm()
                              .Push("kid", "copy", 16389).CloneSprite()  // depth 5 as scripts count
                              .Push("gone", "copy").GetVariable().SetVariable()
                              .Push("copy").RemoveSprite()
                              .Take()),
                   FrameLabel{"start", std::nullopt}, ShowFrame{}, Script(Asm().Stop().Take()), ShowFrame{}});
}

TEST(Player, ClipsByTargetPath)
{
    Session R(TargetsMovie());
    R.Frames(1);
    // A ClipState holds the frame from 0, the total frames, the playing flag and the label. The
    // root is at frame 0, labelled start, with 2 frames; kid has 3 frames and inner 2, all
    // playing.
    const ClipState Root{0, 2, true, "start"}, Kid{0, 3, true, ""}, Inner{0, 2, true, ""};
    struct Case {
        const char* Target;
        std::optional<ClipState> Want;
    } Cases[] = {{"/", Root},           {"_root", Root},          {"_level0", Root},
                 {"/kid", Kid},         {"_root.kid", Kid},       {"_level0.kid", Kid},     {"kid", Kid},
                 {"/kid/inner", Inner}, {"_root.kid.inner", Inner}, {"kid.inner", Inner},
                 {"/nothing", std::nullopt}, {"_root.nothing", std::nullopt}, {"kid.nothing", std::nullopt},
                 {"_rootkid", std::nullopt}, {"copy", std::nullopt}, {"/copy", std::nullopt},
                 {"gone", std::nullopt}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Target);
        // ClipAt finds clips by slash, dot and level names. A removed copy, a variable holding it,
        // and names run together without a separator give nothing.
        const std::optional<ClipState> Got = R.P->ClipAt(C.Target);
        ASSERT_EQ(Got.has_value(), C.Want.has_value());
        if (Got) {
            EXPECT_EQ(Got->Frame, C.Want->Frame);
            EXPECT_EQ(Got->TotalFrames, C.Want->TotalFrames);
            EXPECT_EQ(Got->Playing, C.Want->Playing);
            EXPECT_EQ(Got->Label, C.Want->Label);
        }
        // Where no clip lives, nothing happens and nothing runs.
        if (!C.Want) {
            // For a path that names no clip, every control call returns false and no script runs.
            R.Traced.clear();
            EXPECT_FALSE(R.P->StopClip(C.Target));
            EXPECT_FALSE(R.P->PlayClip(C.Target));
            EXPECT_FALSE(R.P->GotoClipFrame(C.Target, 0));
            EXPECT_FALSE(R.P->GotoClipLabel(C.Target, "two"));
            EXPECT_TRUE(R.Traced.empty());
        }
    }
}

TEST(Player, TheHostDrivesAClipByTargetPath)
{
    Session R(TargetsMovie());
    R.Frames(1);
    R.Traced.clear();
    // GotoClipFrame counts from 0, so 1 is kid's second frame, labelled two, whose script runs
    // during the call.
    ASSERT_TRUE(R.P->GotoClipFrame("/kid", 1));
    EXPECT_EQ(R.Traced, (Lines{"k2"})) << "the frame's script runs at once";
    EXPECT_EQ(R.P->ClipAt("kid")->Frame, 1);
    EXPECT_EQ(R.P->ClipAt("kid")->Label, "two");
    EXPECT_TRUE(R.P->ClipAt("kid")->Playing) << "a playing clip plays on";

    ASSERT_TRUE(R.P->StopClip("_root.kid"));
    EXPECT_FALSE(R.P->ClipAt("kid")->Playing);
    EXPECT_TRUE(R.P->ClipAt("/")->Playing) << "only the clip named";
    R.Traced.clear();
    ASSERT_TRUE(R.P->GotoClipFrame("kid", 2));
    EXPECT_EQ(R.Traced, (Lines{"k3"}));
    EXPECT_FALSE(R.P->ClipAt("kid")->Playing) << "a stopped clip stays stopped";
    EXPECT_TRUE(R.Frames(2).empty()) << "and stays on its frame";
    EXPECT_EQ(R.P->ClipAt("kid")->Frame, 2);

    // Frames out of the clip's timeline and labels it does not have change nothing.
    for (int Frame : {-1, 3, 1000})
        EXPECT_FALSE(R.P->GotoClipFrame("kid", Frame)) << Frame;
    EXPECT_FALSE(R.P->GotoClipLabel("kid", "start")) << "the root's label";
    EXPECT_EQ(R.P->ClipAt("kid")->Frame, 2);
    R.Traced.clear();
    // GotoClipLabel finds a label only in the clip named.
    ASSERT_TRUE(R.P->GotoClipLabel("/kid", "two"));
    EXPECT_EQ(R.Traced, (Lines{"k2"}));
    EXPECT_EQ(R.P->ClipAt("kid")->Frame, 1);

    ASSERT_TRUE(R.P->PlayClip("kid"));
    EXPECT_EQ(R.Frames(1), (Lines{"k3"}));

    // The root by its names; its second frame stopped it.
    EXPECT_FALSE(R.P->Playing());
    // The root answers to _root, _level0 and /.
    ASSERT_TRUE(R.P->PlayClip("_root"));
    EXPECT_TRUE(R.P->Playing());
    ASSERT_TRUE(R.P->StopClip("_level0"));
    EXPECT_FALSE(R.P->Playing());
    ASSERT_TRUE(R.P->GotoClipLabel("/", "start"));
    EXPECT_EQ(R.P->CurrentFrame(), 0);
    EXPECT_FALSE(R.P->Playing());
}

// ---- the built-in movie

std::vector<uint8_t> ReadFile(const std::string& Name)
{
    // A file that cannot be opened gives an empty vector.
    std::ifstream In(Name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

std::string Spaces(size_t N)
{
    return std::string(N, ' ');
}

avm1::Object& Ticker(Player& P)
{
    // Ticker is the script object of the sprite at root depth 7 of the built-in movie.
    Runtime& R = P.Internals();
    return *R.ObjectFor(*R.RootClip().ChildAt(7)->Sprite);
}

avm1::Value TickerGet(Player& P, const char* Name)
{
    return P.Internals().GetRealm().Get(Ticker(P), Name);
}

// Reads hscroll of the ticker's field str1, or -1 when str1 holds no object.
double Scroll(Player& P)
{
    avm1::Realm& Realm = P.Internals().GetRealm();
    avm1::Object* Field = TickerGet(P, "str1").ObjectOrNull();
    return Field ? avm1::ToNumber(Realm.Get(*Field, "hscroll"), 8) : -1;
}

TEST(BuiltInMovie, ReportsItsSizeAndShowsItsDefaultText)
{
    Session R(ReadFile(SOURCE_DIR "/osd/resources/ovixosd.swf"));
    // The built-in movie's stage is 1024 x 100 pixels at 12 frames a second.
    EXPECT_EQ(R.P->StageWidth(), 1024);
    EXPECT_EQ(R.P->StageHeight(), 100);
    EXPECT_EQ(R.P->FrameRate(), 12);
    R.Frames(1);
    EXPECT_EQ(R.P->GetVariable("w"), "1024");
    EXPECT_EQ(R.P->GetVariable("h"), "100");
    EXPECT_EQ(R.P->GetVariable("osdstr"), "ovix工作室硬解控件");
    R.Frames(1);
    // The ticker pads the text with 51 spaces on each side.
    EXPECT_EQ(TickerGet(*R.P, "msginf1"), avm1::Value(Spaces(51) + "ovix工作室硬解控件" + Spaces(51)));
    EXPECT_EQ(R.P->CurrentFrame(), 1) << "the root rests on frame 2";
    EXPECT_FALSE(R.P->Playing());
    EXPECT_TRUE(R.Warnings.empty()) << R.Warnings.front();
}

TEST(BuiltInMovie, NewTextArrivesAtTheNextPassKeepingTheScroll)
{
    Session R(ReadFile(SOURCE_DIR "/osd/resources/ovixosd.swf"));
    // Frame 3 goes back to frame 2, whose script runs at once: 2 units each frame after the first.
    R.Frames(2);
    EXPECT_EQ(Scroll(*R.P), 2);
    R.Frames(2);
    EXPECT_EQ(Scroll(*R.P), 6);
    // The host's new text does not show at once; the ticker takes it on its next pass, one frame
    // later.
    R.P->SetVariable("osdstr", "新字幕 new text");
    EXPECT_EQ(TickerGet(*R.P, "msginf1"), avm1::Value(Spaces(51) + "ovix工作室硬解控件" + Spaces(51)));
    R.Frames(1);
    EXPECT_EQ(TickerGet(*R.P, "msginf1"), avm1::Value(Spaces(51) + "新字幕 new text" + Spaces(51)));
    EXPECT_EQ(Scroll(*R.P), 8) << "the scroll position carries over";

    // It wraps to 0 once it is not less than maxhscroll.
    avm1::Object* Field = TickerGet(*R.P, "str1").ObjectOrNull();
    ASSERT_TRUE(Field);
    const double Max = avm1::ToNumber(R.P->Internals().GetRealm().Get(*Field, "maxhscroll"), 8);
    ASSERT_GT(Max, 100) << "51 spaces each side of the text scroll far";
    double Last = Scroll(*R.P);
    bool Wrapped = false;
    // The loop is bounded by maxhscroll frames. Each frame adds 2 until the scroll would reach the
    // end, and then it goes back to 0.
    for (int I = 0; I < int(Max) && !Wrapped; ++I) {
        R.Frames(1);
        const double Now = Scroll(*R.P);
        if (Now < Last) {
            Wrapped = true;
            EXPECT_EQ(Now, 0);
            EXPECT_GE(Last + 2, Max) << "it wrapped before reaching the end";
        } else {
            EXPECT_EQ(Now, Last + 2);
        }
        Last = Now;
    }
    EXPECT_TRUE(Wrapped);
}

TEST(BuiltInMovie, TheClockShowsTwoDigitFields)
{
    struct Case {
        double StartMs;  // UTC, and the clock's zone is UTC
        const char* Want;
    } Cases[] = {{1796976309000.0, "08:05:09"}, {1797014730000.0, "18:45:30"}, {1796947200000.0, "00:00:00"}};
    for (const Case& C : Cases) {
        // Each case starts its own session at its given time, and the clock sprite at depth 3
        // writes timers.
        Session R(ReadFile(SOURCE_DIR "/osd/resources/ovixosd.swf"), {}, C.StartMs);
        R.Frames(1);
        Runtime& Rt = R.P->Internals();
        avm1::Object& Clock = *Rt.ObjectFor(*Rt.RootClip().ChildAt(3)->Sprite);
        EXPECT_EQ(Rt.GetRealm().Get(Clock, "timers"), avm1::Value(C.Want));
        // A minute later (12 frames a second), the clock has moved on.
        R.Frames(720);
        EXPECT_NE(Rt.GetRealm().Get(Clock, "timers"), avm1::Value(C.Want));
    }
}

TEST(BuiltInMovie, TheEmblemLoopsOver110Frames)
{
    Session R(ReadFile(SOURCE_DIR "/osd/resources/ovixosd.swf"));
    R.Frames(1);
    DisplayObject* Emblem = R.P->Internals().RootClip().ChildAt(1);
    ASSERT_TRUE(Emblem && Emblem->Sprite);
    EXPECT_EQ(Emblem->Sprite->TotalFrames(), 110);
    // ScaleX in 16.16 fixed point is 0.34 of full size. An AlphaMult of 205 of 256 is about 80 %.
    EXPECT_NEAR(Emblem->Place.Transform.ScaleX / 65536.0, 0.34, 1e-4);
    EXPECT_EQ(Emblem->Place.ColorTransform.AlphaMult, 205);
    // 1 + 109 frames reach its 110th frame, counted from 1, and the next frame wraps round to 1.
    R.Frames(109);
    EXPECT_EQ(Emblem->Sprite->CurrentFrame(), 110);
    R.Frames(1);
    EXPECT_EQ(Emblem->Sprite->CurrentFrame(), 1);
}

TEST(BuiltInMovie, AFramePaintedAgainOrAtAnotherSizeBetweenComesOutTheSame)
{
    // What the scene keeps from frame to frame (drawings and text it replays, glyph coverage,
    // field clips) must not show: one player paints each frame once, the other paints it at
    // another size between two paints at the first, and with new text part of the way.
    Session A(ReadFile(SOURCE_DIR "/osd/resources/ovixosd.swf")), B(ReadFile(SOURCE_DIR "/osd/resources/ovixosd.swf"));
    render::Canvas Once(640, 62), First(640, 62), Again(640, 62), Other(333, 50);
    auto Same = [](const render::Canvas& X, const render::Canvas& Y) {
        // Same compares Stride * Height bytes of two canvases of the same size.
        return std::equal(X.Data(), X.Data() + size_t(X.Stride()) * size_t(X.Height()), Y.Data());
    };
    // 260 frames, with new text from the 151st. Every third frame, B also paints at 333 x 50
    // between its two paints at 640 x 62.
    for (int F = 0; F < 260; ++F) {
        if (F == 150)
            for (Session* S : {&A, &B})
                S->P->SetVariable("osdstr", "新字幕 new text");
        A.Frames(1);
        B.Frames(1);
        A.P->Render(Once);
        B.P->Render(First);
        if (F % 3 == 0)
            B.P->Render(Other);
        B.P->Render(Again);
        ASSERT_TRUE(Same(Once, First)) << "frame " << F + 1;
        ASSERT_TRUE(Same(Once, Again)) << "frame " << F + 1 << ", painted again";
    }
}

TEST(TestMovie, ShowsItsFixedTextAndReportsNoSize)
{
    Session R(ReadFile(SOURCE_DIR "/setup/resources/ovixosd-test.swf"));
    R.Frames(2);
    // The test movie sets neither w nor osdstr. Its ticker shows fixed text whatever osdstr holds.
    EXPECT_EQ(R.P->GetVariable("w"), std::nullopt);
    EXPECT_EQ(R.P->GetVariable("osdstr"), std::nullopt);
    R.P->SetVariable("osdstr", "ignored");
    R.Frames(2);
    EXPECT_EQ(TickerGet(*R.P, "msginf1"), avm1::Value(Spaces(51) + "ovix工作室硬解控件" + Spaces(51)));
}

}  // namespace

// Object.registerClass: clips of the sprite exported under the name (any case) become instances of
// the class (here one extending MovieClip). A clip placed by the timeline is constructed before the frame's scripts run; one made
// by attachMovie at once, after its init object is applied in the order its properties were made,
// through the class's setters.
TEST(Player, ClipsOfARegisteredSymbolAreConstructedAsTheirClass)
{
    // The constructor traces "made", the clip's name and its x.
    ActionList Body = Asm().Push("made ").Push("this").GetVariable().Push("_name").GetMember().Add2()
                          .Push(" ").Add2().Push("this").GetVariable().Push("x").GetMember().Add2().Trace().Take();
    DoInitAction Init;
    Init.SpriteId = 5;
    // Thing extends MovieClip and is registered under "THING", which the export "thing" matches.
    // The prototype gets a property s whose setter traces the value and x.
    Init.Actions.Actions = Asm().Push("_global").GetVariable().Push("Thing").DefineFunction("", {}, Body).SetMember()
                               .Push("Thing").GetVariable().Push("MovieClip").GetVariable().Extends()
                               .Push("Thing").GetVariable().Push("prototype").GetMember().Push("kind", "thing").SetMember()
                               .Push("Thing").GetVariable().Push("THING", 2).Push("Object").GetVariable()
                               .Push("registerClass").CallMethod().Trace()
                               .DefineFunction("", {"v"}, Asm().Push("set ", "v").GetVariable().Add2().Push(" ").Add2()
                                                              .Push("this").GetVariable().Push("x").GetMember().Add2()
                                                              .Trace().Take())
                               .DefineFunction("", {}, Asm().Take())
                               .Push("s", 3).Push("Thing").GetVariable().Push("prototype").GetMember()
                               .Push("addProperty").CallMethod().Pop()
                               .Take();
    Init.Actions.Actions.push_back(Action{});
    // InitObject takes the last pair first, so x is made before s. When the setter of s runs, x is
    // already 7.
    ActionList Frame = Asm().Push("frame").Trace()
                           .Push("s", "v", "x", 7, 2).InitObject().Push(2, "attached", "thing", 4).Push("this").GetVariable()
                           .Push("attachMovie").CallMethod().Pop()
                           .Take();
    for (const char* Clip : {"attached", "placed"}) {
        ActionList Kind = TraceMember(Clip, "kind");
        Frame.insert(Frame.end(), Kind.begin(), Kind.end());
    }
    auto Swf = Encode({Sprite(5, {ShowFrame{}}), ExportAssets{{{5, "thing"}}}, Place(1, 5, "placed"), Script(Frame),
                       Init, Script(Asm().Stop().Take()), ShowFrame{}});
    Session R(Swf);
    // The placed clip is constructed before the frame's script, with no x. The attached one gets
    // its init object through the setter before its constructor runs.
    EXPECT_EQ(R.Frames(1),
              (Lines{"true", "made placed undefined", "frame", "set v 7", "made attached 7", "thing", "thing"}));
}

// A clip of a registered class (here not extending MovieClip) has the class's prototype already in
// its construct event, and owns constructor and __proto__.
TEST(Player, ClipsOfARegisteredClassOwnTheirConstructor)
{
    DoInitAction Init;
    Init.SpriteId = 5;
    // Here Thing does not extend MovieClip.
    Init.Actions.Actions = Asm().Push("_global").GetVariable().Push("Thing").DefineFunction("", {}, Asm().Take()).SetMember()
                               .Push("Thing").GetVariable().Push("prototype").GetMember().Push("kind", "thing").SetMember()
                               .Push("Thing").GetVariable().Push("thing", 2).Push("Object").GetVariable()
                               .Push("registerClass").CallMethod().Pop()
                               .Take();
    Init.Actions.Actions.push_back(Action{});
    PlaceObject2 P = Place(1, 5, "placed");
    // The construct event already sees kind from Thing.prototype.
    P.Actions = Events({{ClipEvent::Construct, TraceMember("this", "kind")}});
    Asm A;
    for (const char* Name : {"constructor", "__proto__", "kind"})
        A.Push(Name, 1, "placed").GetVariable().Push("hasOwnProperty").CallMethod().Trace();
    A.Push("placed").GetVariable().Push("constructor").GetMember().Push("Thing").GetVariable().StrictEquals().Trace();
    auto Swf = Encode({Sprite(5, {ShowFrame{}}), ExportAssets{{{5, "thing"}}}, P, Init, Script(A.Take()),
                       Script(Asm().Stop().Take()), ShowFrame{}});
    Session R(Swf);
    // constructor and __proto__ are own properties of the clip, kind is inherited, and constructor
    // is Thing.
    EXPECT_EQ(R.Frames(1), (Lines{"thing", "true", "true", "false", "true"}));
}

// Selection: setFocus on a text field selects all of it (the indexes read -1 until setSelection),
// setSelection orders and clamps its ends with the caret at the second, replaceSel replaces the
// selection, and a hidden field loses the focus.
TEST(Player, SelectionFocusAndIndexes)
{
    auto Call = [](Asm& A, const char* Object, const char* Method) -> Asm& {
        return A.Push(Object).GetVariable().Push(Method).CallMethod();
    };
    Asm A;
    // createTextField("t", 1, 0, 0, 100, 20) on _root.
    A.Push(20, 100, 0, 0, 1, "t", 6, "_root").GetVariable().Push("createTextField").CallMethod().Pop();
    A.Push("t").GetVariable().Push("text", "abcd").SetMember();
    A.Push("t").GetVariable().Push(1);
    Call(A, "Selection", "setFocus").Trace();
    A.Push(0);
    Call(A, "Selection", "getFocus").Trace();
    A.Push(0);
    Call(A, "Selection", "getBeginIndex").Trace();
    // setSelection(-2, 9) on "abcd": the start clamps to 0 and the end to 4, with the caret at the
    // end.
    A.Push(9, -2, 2);
    Call(A, "Selection", "setSelection").Pop();
    for (const char* M : {"getBeginIndex", "getCaretIndex", "getEndIndex"}) {
        A.Push(0);
        Call(A, "Selection", M).Trace();
    }
    // setSelection(3, 1) is put in order as 1 to 3, so replaceSel("|") turns "abcd" into "a|d".
    A.Push(1, 3, 2);
    Call(A, "Selection", "setSelection").Pop();
    A.Push("|", 1);
    Call(A, "t", "replaceSel").Pop();
    A.Push("t").GetVariable().Push("text").GetMember().Trace();
    // Hiding the field takes the focus away: getFocus gives null and setFocus(false) gives false.
    A.Push("t").GetVariable().Push("_visible", 0).SetMember();
    A.Push(0);
    Call(A, "Selection", "getFocus").Trace();
    A.Push(false, 1);
    Call(A, "Selection", "setFocus").Trace();
    Session R(Encode({Script(A.Take()), ShowFrame{}}));
    EXPECT_EQ(R.Frames(1), (Lines{"true", "_level0.t", "-1", "0", "4", "4", "a|d", "null", "false"}));
}

TEST(Player, WholeTextFormatValues)
{
    const double Min = -2147483648.0, Nan = std::numeric_limits<double>::quiet_NaN(),
                 Inf = std::numeric_limits<double>::infinity();
    struct Case {
        double In;
        bool Rounded, NotNegative;
        double Out;
    };
    // Rounded rounds halves to even; otherwise the value is truncated. NotNegative makes negatives
    // 0. NaN and values outside 32 bits give -2147483648, except that NaN and -Infinity give 0
    // with NotNegative. The one +Infinity case gives -2147483648.
    const Case Cases[] = {
        {2.5, true, false, 2},     {3.5, true, false, 4},  {-3.5, true, false, -4},   {3.7, false, false, 3},
        {-2.5, true, true, 0},     {305419896, false, false, 305419896},               {4294967295.0, false, false, Min},
        {Nan, false, false, Min},  {Nan, true, true, 0},   {Inf, true, true, Min},    {-Inf, false, true, 0},
        {-Inf, false, false, Min},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(WholeTextFormatValue(C.In, C.Rounded, C.NotNegative), C.Out) << C.In << " " << C.Rounded << C.NotNegative;
}
