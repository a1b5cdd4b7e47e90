// Timelines and display lists: placement, removal, replacement, looping, goto both ways, and the
// order in which frame scripts are handed over.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Assembler.h"
#include "DisplayList.h"

using namespace swf;
using namespace swf::player;

namespace {

// A frame script that names itself: Push "<name>", Pop.
DoAction Script(const std::string& Name)
{
    Asm A;
    A.Push(Name).Pop().End();
    return DoAction{ActionBlock{A.Take(), {}}};
}

std::string NameOf(const FrameScript& S)
{
    const auto& First = S.Actions->Actions.at(0);
    return First.Get<PushArgs>()->Values.at(0).Str;
}

// The frame scripts queued (clip events left out).
std::vector<FrameScript> FrameScripts(Clip& Root)
{
    std::vector<FrameScript> All, Scripts;
    Root.CollectScripts(All);
    for (const FrameScript& S : All)
        if (S.Actions)
            Scripts.push_back(S);
    return Scripts;
}

std::vector<std::string> Tick(Clip& Root)
{
    Root.Advance();
    std::vector<std::string> Names;
    for (const FrameScript& S : FrameScripts(Root))
        Names.push_back(NameOf(S));
    return Names;
}

PlaceObject2 Place(uint16_t Depth, uint16_t Id, int32_t X = 0, const char* Name = nullptr)
{
    PlaceObject2 P;
    P.Depth = Depth;
    P.CharacterId = Id;
    Matrix M;
    M.TranslateX = X;
    P.Transform = M;
    if (Name)
        P.Name = Name;
    return P;
}

PlaceObject2 MoveTo(uint16_t Depth, int32_t X)
{
    PlaceObject2 P;
    P.Move = true;
    P.Depth = Depth;
    Matrix M;
    M.TranslateX = X;
    P.Transform = M;
    return P;
}

RemoveObject Remove(uint16_t Depth)
{
    RemoveObject R;
    R.Depth = Depth;
    return R;
}

// Root: 3 frames. Sprite 10 (2 frames, scripts "s1", "s2") placed at depth 1 in frame 1 as "kid",
// moved in frame 2, removed in frame 3; shape 5 at depth 2 in frame 2; scripts "r1".."r3".
Movie ThreeFrames()
{
    Movie M;
    M.Header.FrameCount = 3;
    DefineShape Shape;
    Shape.Id = 5;
    M.Tags.emplace_back(Shape);
    DefineSprite S;
    S.Id = 10;
    S.FrameCount = 2;
    S.Tags = {TypedTag(Script("s1")), TypedTag(ShowFrame{}), TypedTag(Script("s2")), TypedTag(ShowFrame{}), TypedTag(EndTag{})};
    M.Tags.emplace_back(S);
    for (TagValue V : std::vector<TagValue>{Script("r1"), Place(1, 10, 0, "kid"), ShowFrame{}, MoveTo(1, 200),
                                            Place(2, 5, 40), Script("r2"), ShowFrame{}, Remove(1), Script("r3"),
                                            ShowFrame{}, EndTag{}})
        M.Tags.emplace_back(std::move(V));
    return M;
}

}  // namespace

TEST(Timeline, FramesAdvanceAndScriptsFollowTheDisplayList)
{
    Library Lib(ThreeFrames());
    ASSERT_EQ(Lib.Root().Frames.size(), 3u);
    Clip Root(Lib, Lib.Root(), nullptr);

    // Frame 1: the script placed before the sprite still runs after it is placed; parent first.
    EXPECT_EQ(Tick(Root), (std::vector<std::string>{"r1", "s1"}));
    EXPECT_EQ(Root.CurrentFrame(), 1);
    ASSERT_TRUE(Root.ChildAt(1) && Root.ChildAt(1)->Sprite);
    Clip* Kid = Root.ChildAt(1)->Sprite.get();
    EXPECT_EQ(Kid->CurrentFrame(), 1);
    EXPECT_EQ(Root.ChildNamed("KID", false), Root.ChildAt(1));
    EXPECT_EQ(Root.ChildNamed("KID", true), nullptr);

    // Frame 2: moved, not re-created; the sprite goes on in its own timeline. Clips there were
    // already step newest first, the root last: the sprite's script comes first.
    EXPECT_EQ(Tick(Root), (std::vector<std::string>{"s2", "r2"}));
    EXPECT_EQ(Root.ChildAt(1)->Sprite.get(), Kid);
    EXPECT_EQ(Root.ChildAt(1)->Place.Transform.TranslateX, 200);
    EXPECT_EQ(Root.ChildAt(2)->Place.CharacterId, 5);

    // Frame 3: removed. Then the loop back to frame 1 places a new instance.
    EXPECT_EQ(Tick(Root), (std::vector<std::string>{"r3"}));
    EXPECT_EQ(Root.ChildAt(1), nullptr);
    EXPECT_EQ(Tick(Root), (std::vector<std::string>{"r1", "s1"}));
    EXPECT_EQ(Root.CurrentFrame(), 1);
    ASSERT_TRUE(Root.ChildAt(1));
    EXPECT_EQ(Root.ChildAt(1)->Place.Transform.TranslateX, 0);
    EXPECT_EQ(Root.ChildAt(2), nullptr);  // placed in frame 2, gone in frame 1
}

TEST(Timeline, GotoBackKeepsInstancesBothStatesShareAndForwardSkipsScripts)
{
    Library Lib(ThreeFrames());
    Clip Root(Lib, Lib.Root(), nullptr);
    Tick(Root);
    Tick(Root);  // frame 2: kid moved to 200, shape at depth 2
    Clip* Kid = Root.ChildAt(1)->Sprite.get();
    Kid->Stop();

    Root.GotoFrame(0);
    std::vector<FrameScript> Scripts = FrameScripts(Root);
    ASSERT_EQ(Scripts.size(), 1u);
    EXPECT_EQ(NameOf(Scripts[0]), "r1");
    EXPECT_EQ(Root.ChildAt(1)->Sprite.get(), Kid) << "created in frame 1 and alive there: kept";
    EXPECT_EQ(Kid->CurrentFrame(), 2) << "its own timeline is not reset";
    EXPECT_EQ(Root.ChildAt(1)->Place.Transform.TranslateX, 0) << "the timeline's frame 1 transform again";
    EXPECT_EQ(Root.ChildAt(2), nullptr);

    // A script-moved instance keeps its transform through the timeline's changes.
    Root.ChildAt(1)->ScriptControlled = true;
    Root.ChildAt(1)->Place.Transform.TranslateX = 77;
    Root.GotoFrame(2);  // forward over frame 2: its script does not run
    Scripts = FrameScripts(Root);
    ASSERT_EQ(Scripts.size(), 1u);
    EXPECT_EQ(NameOf(Scripts[0]), "r3");
    EXPECT_EQ(Root.ChildAt(1), nullptr);
    EXPECT_EQ(Root.ChildAt(2)->Place.Transform.TranslateX, 40);

    Root.GotoFrame(2);  // the current frame: nothing
    Scripts = FrameScripts(Root);
    EXPECT_TRUE(Scripts.empty());
    Root.GotoFrame(99);  // clamped to the last frame, which is current
    EXPECT_EQ(Root.CurrentFrame(), 3);
}

// A move from the timeline sets the matrix and colour transform of an instance until a script
// has set either; then it sets neither, and the rest of the placement still applies.
TEST(Timeline, ScriptSetTransformsOutlastTimelineMoves)
{
    Movie Mv = ThreeFrames();
    for (TypedTag& T : Mv.Tags)
        if (auto* P = std::get_if<PlaceObject2>(&T.Value); P && P->Move) {
            CxForm Red;
            Red.HasAdd = true;
            Red.RedAdd = 255;
            P->ColorTransform = Red;
            P->Ratio = 7;
        }
    Library Lib(Mv);
    for (const bool Scripted : {false, true}) {
        SCOPED_TRACE(Scripted ? "set by a script" : "never set by a script");
        Clip Root(Lib, Lib.Root(), nullptr);
        Tick(Root);
        DisplayObject* Kid = Root.ChildAt(1);
        ASSERT_TRUE(Kid);
        Kid->Place.Transform.TranslateX = 77;
        Kid->Place.ColorTransform.AlphaMult = 64;
        Kid->Place.ColorTransform.HasMult = true;
        Kid->ScriptControlled = Scripted;
        Tick(Root);  // frame 2 moves it to 200, red
        ASSERT_EQ(Root.ChildAt(1), Kid);
        EXPECT_EQ(Kid->Place.Transform.TranslateX, Scripted ? 77 : 200);
        EXPECT_EQ(Kid->Place.ColorTransform.RedAdd, Scripted ? 0 : 255);
        EXPECT_EQ(Kid->Place.ColorTransform.AlphaMult, Scripted ? 64 : 256);
        EXPECT_EQ(Kid->Place.Ratio, 7);
    }
}

// Going back to frame 1 after frame 2 took depth 1's instance off and placed another one there:
// which instance frame 1 is left with.
TEST(Timeline, GoingBackKeepsTheInstanceWhenTheRatiosAgree)
{
    struct Case {
        const char* What;
        uint16_t FirstId, SecondId;
        std::optional<uint16_t> FirstRatio, SecondRatio;
        bool Kept;
    };
    const Case Cases[] = {
        {"a clip, same ratio, other character", 10, 11, std::nullopt, uint16_t(0), true},
        {"a clip, same character, other ratio", 10, 10, std::nullopt, uint16_t(7), false},
        {"a clip, both ratios given and equal", 10, 11, uint16_t(65), uint16_t(65), true},
        {"a shape of another character", 5, 6, std::nullopt, std::nullopt, false},
    };
    for (const Case& C : Cases) {
        Movie M;
        M.Header.FrameCount = 2;
        for (uint16_t Id : {5, 6}) {
            DefineShape S;
            S.Id = Id;
            M.Tags.emplace_back(S);
        }
        for (uint16_t Id : {10, 11}) {
            DefineSprite S;
            S.Id = Id;
            S.FrameCount = 1;
            S.Tags = {TypedTag(ShowFrame{}), TypedTag(EndTag{})};
            M.Tags.emplace_back(S);
        }
        PlaceObject2 First = Place(1, C.FirstId), Second = Place(1, C.SecondId, 50, "second");
        First.Ratio = C.FirstRatio;
        Second.Ratio = C.SecondRatio;
        for (TagValue V : std::vector<TagValue>{First, ShowFrame{}, Remove(1), Second, ShowFrame{}, EndTag{}})
            M.Tags.emplace_back(std::move(V));
        Library Lib(std::move(M));
        Clip Root(Lib, Lib.Root(), nullptr);
        Tick(Root);
        Tick(Root);
        Root.GotoFrame(0);
        FrameScripts(Root);
        ASSERT_TRUE(Root.ChildAt(1)) << C.What;
        EXPECT_EQ(Root.ChildAt(1)->Place.CharacterId, C.Kept ? C.SecondId : C.FirstId) << C.What;
        EXPECT_EQ(Root.ChildAt(1)->Place.Transform.TranslateX, 0) << C.What << ": frame 1's placement";
        EXPECT_EQ(Root.ChildAt(1)->Place.Name == "second", C.Kept) << C.What << ": the instance keeps its name";
    }
}

// Going back leaves the scripts' depths alone, whoever placed what is there; below them it removes
// what scripts made, even when a swap took it to a depth the timeline fills.
TEST(Timeline, GoingBackLeavesTheScriptsDepthsAndRemovesWhatScriptsMade)
{
    Movie M;
    M.Header.FrameCount = 2;
    DefineSprite S;
    S.Id = 10;
    S.FrameCount = 1;
    S.Tags = {TypedTag(ShowFrame{}), TypedTag(EndTag{})};
    M.Tags.emplace_back(S);
    const uint16_t High = Clip::ScriptDepths + 5;
    for (TagValue V : std::vector<TagValue>{Place(1, 10), Place(2, 10), ShowFrame{}, Place(High, 10), ShowFrame{}, EndTag{}})
        M.Tags.emplace_back(std::move(V));
    Library Lib(std::move(M));
    Clip Root(Lib, Lib.Root(), nullptr);
    Tick(Root);
    Tick(Root);
    const Clip* Timeline = Root.ChildAt(1)->Sprite.get();
    const Clip* Placed = Root.ChildAt(High)->Sprite.get();
    ASSERT_TRUE(Root.CreateClip(Clip::ScriptDepths, "made", *Lib.Sprite(10), 10));
    ASSERT_TRUE(Root.SwapChildren(Clip::ScriptDepths, 2));  // the script's clip to depth 2
    ASSERT_TRUE(Root.SwapChildren(1, Clip::ScriptDepths + 1));  // the timeline's clip up and back
    ASSERT_TRUE(Root.SwapChildren(Clip::ScriptDepths + 1, 1));
    Root.GotoFrame(0);
    FrameScripts(Root);
    ASSERT_TRUE(Root.ChildAt(High));
    EXPECT_EQ(Root.ChildAt(High)->Sprite.get(), Placed) << "a scripts' depth: kept though frame 1 lacks it";
    EXPECT_EQ(Root.ChildAt(1)->Sprite.get(), Timeline) << "placed by the timeline: kept after its swaps";
    ASSERT_TRUE(Root.ChildAt(2));
    EXPECT_NE(Root.ChildAt(2)->Sprite->Name(), "made") << "the script's clip made way for frame 1's";
    EXPECT_TRUE(Root.ChildAt(Clip::ScriptDepths)) << "frame 1's clip swapped up stays up";
}

TEST(Timeline, ReplaceInitScriptsAndIgnoredPlacements)
{
    Movie M;
    M.Header.FrameCount = 2;
    DefineShape A, B;
    A.Id = 1;
    B.Id = 2;
    M.Tags = {TypedTag(A), TypedTag(B), TypedTag(DoInitAction{1, Script("init").Actions}), TypedTag(Place(3, 1, 10)),
              TypedTag(Place(3, 2, 99)),  // depth taken: ignored
              TypedTag(ShowFrame{})};
    PlaceObject2 Swap = MoveTo(3, 20);
    Swap.CharacterId = 2;
    M.Tags.emplace_back(Swap);
    M.Tags.emplace_back(FrameLabel{"Two", std::nullopt});
    M.Tags.emplace_back(ShowFrame{});
    M.Tags.emplace_back(Script("beyond the declared frames"));  // a frame all the same
    M.Tags.emplace_back(ShowFrame{});
    // Without its End tag the timeline counts as still loading: it waits on its last frame.
    {
        Library Loading(M);
        EXPECT_FALSE(Loading.Root().Complete);
        Clip Root(Loading, Loading.Root(), nullptr);
        for (int I = 0; I < 4; ++I)
            Tick(Root);
        EXPECT_EQ(Root.CurrentFrame(), 3);
        EXPECT_EQ(Root.ChildAt(3)->Place.CharacterId, 2);
    }
    M.Tags.emplace_back(EndTag{});
    Library Lib(std::move(M));
    EXPECT_TRUE(Lib.Root().Complete);
    EXPECT_TRUE(Lib.Warnings().empty());
    EXPECT_EQ(Lib.Root().Frames.size(), 3u);
    EXPECT_EQ(Lib.Root().FindLabel("two"), 1);
    EXPECT_FALSE(Lib.Root().FindLabel("three"));

    Clip Root(Lib, Lib.Root(), nullptr);
    std::vector<std::string> Logged;
    Root.SetLog([&](const std::string& Line) { Logged.push_back(Line); });
    EXPECT_EQ(Tick(Root), (std::vector<std::string>{"init"}));
    EXPECT_EQ(Logged, (std::vector<std::string>{"Warning: Failed to place object at depth 3."}));
    EXPECT_EQ(Root.ChildAt(3)->Place.CharacterId, 1);
    EXPECT_EQ(Root.ChildAt(3)->Place.Transform.TranslateX, 10);
    Root.ChildAt(3)->Visible = false;
    Tick(Root);
    EXPECT_EQ(Root.ChildAt(3)->Place.CharacterId, 2);
    EXPECT_FALSE(Root.ChildAt(3)->Visible) << "the replacement keeps what the script set";
    EXPECT_EQ(Root.ChildAt(3)->Place.Transform.TranslateX, 20);
    EXPECT_EQ(Tick(Root), (std::vector<std::string>{"beyond the declared frames"}));
    EXPECT_TRUE(Tick(Root).empty()) << "init scripts run once, also when the loop comes back";
    EXPECT_EQ(Root.ChildAt(3)->Place.CharacterId, 1);
}

// PlaceObject2 that moves and names a character: a clip stays the same instance, moved; a shape
// is drawn with the new character. Either keeps its name.
TEST(Timeline, ReplacingKeepsTheNameAndAClipItsInstance)
{
    Movie M;
    M.Header.FrameCount = 2;
    DefineShape A, B;
    A.Id = 1;
    B.Id = 2;
    DefineSprite S1, S2;
    S1.Id = 10;
    S2.Id = 11;
    S1.FrameCount = S2.FrameCount = 1;
    S1.Tags = {TypedTag(ShowFrame{}), TypedTag(EndTag{})};
    S2.Tags = S1.Tags;
    M.Tags = {TypedTag(A), TypedTag(B), TypedTag(S1), TypedTag(S2), TypedTag(Place(1, 10, 0, "first")),
              TypedTag(Place(2, 1, 0, "shape")), TypedTag(ShowFrame{})};
    PlaceObject2 Clip2 = MoveTo(1, 30), Shape2 = MoveTo(2, 40);
    Clip2.CharacterId = 11;
    Clip2.Name = "second";
    Shape2.CharacterId = 2;
    Shape2.Name = "other";
    M.Tags.emplace_back(Clip2);
    M.Tags.emplace_back(Shape2);
    M.Tags.emplace_back(ShowFrame{});
    M.Tags.emplace_back(EndTag{});
    Library Lib(std::move(M));
    Clip Root(Lib, Lib.Root(), nullptr);
    Tick(Root);
    ASSERT_TRUE(Root.ChildAt(1) && Root.ChildAt(1)->Sprite);
    Clip* First = Root.ChildAt(1)->Sprite.get();
    Tick(Root);
    ASSERT_TRUE(Root.ChildAt(1) && Root.ChildAt(2));
    EXPECT_EQ(Root.ChildAt(1)->Sprite.get(), First);
    EXPECT_EQ(Root.ChildAt(1)->Place.CharacterId, 10);
    EXPECT_EQ(Root.ChildAt(1)->Place.Transform.TranslateX, 30);
    EXPECT_EQ(Root.ChildAt(1)->Place.Name, "first");
    EXPECT_EQ(Root.ChildNamed("second", true), nullptr);
    EXPECT_EQ(Root.ChildAt(2)->Place.CharacterId, 2);
    EXPECT_EQ(Root.ChildAt(2)->Place.Transform.TranslateX, 40);
    EXPECT_EQ(Root.ChildAt(2)->Place.Name, "shape");
}

// Clips placed without a name are named instance1, instance2, ...; a placement that names a clip
// with the empty name gives it that name and takes no number.
TEST(Timeline, AnEmptyNameTakesNoInstanceNumber)
{
    Movie M;
    M.Header.FrameCount = 1;
    DefineSprite S;
    S.Id = 10;
    S.FrameCount = 1;
    S.Tags = {TypedTag(ShowFrame{}), TypedTag(EndTag{})};
    M.Tags = {TypedTag(S), TypedTag(Place(1, 10)), TypedTag(Place(2, 10, 0, "")), TypedTag(Place(3, 10)),
              TypedTag(ShowFrame{}), TypedTag(EndTag{})};
    Library Lib(std::move(M));
    Clip Root(Lib, Lib.Root(), nullptr);
    Tick(Root);
    ASSERT_TRUE(Root.ChildAt(1) && Root.ChildAt(2) && Root.ChildAt(3));
    EXPECT_EQ(Root.ChildAt(1)->Place.Name, "instance1");
    EXPECT_EQ(Root.ChildAt(2)->Place.Name, "");
    EXPECT_EQ(Root.ChildAt(3)->Place.Name, "instance2");
}

// A name exported twice stands for the character exported last; both count as exported.
TEST(Timeline, TheLastExportOfANameCounts)
{
    Movie M;
    M.Header.FrameCount = 1;
    DefineSprite S1, S2;
    S1.Id = 10;
    S2.Id = 11;
    S1.FrameCount = S2.FrameCount = 1;
    S1.Tags = {TypedTag(ShowFrame{}), TypedTag(EndTag{})};
    S2.Tags = S1.Tags;
    M.Tags = {TypedTag(S1), TypedTag(ExportAssets{{{10, "Thing"}}}), TypedTag(S2), TypedTag(ExportAssets{{{11, "thing"}}}),
              TypedTag(ShowFrame{}), TypedTag(EndTag{})};
    Library Lib(std::move(M));
    EXPECT_EQ(Lib.Exported("THING"), std::optional<uint16_t>(11));
    EXPECT_TRUE(Lib.IsExported(10));
    EXPECT_TRUE(Lib.IsExported(11));
}

// A timeline loops only when its tags end with ShowFrame and End; tags after the last ShowFrame
// make a frame that plays once, and the timeline then stays on it.
TEST(Timeline, OnlyATimelineEndingWithShowFrameAndEndLoops)
{
    struct Case {
        const char* Name;
        bool TrailingScript, End;
        bool Loops;
        int Frames;
    };
    for (const Case& C : {Case{"ShowFrame, End", false, true, true, 2}, Case{"ShowFrame only", false, false, false, 2},
                          Case{"a script, End", true, true, false, 3}, Case{"a script only", true, false, false, 3}}) {
        Movie M;
        M.Header.FrameCount = 2;
        M.Tags = {TypedTag(Script("f1")), TypedTag(ShowFrame{}), TypedTag(Script("f2")), TypedTag(ShowFrame{})};
        if (C.TrailingScript)
            M.Tags.emplace_back(Script("f3"));
        if (C.End)
            M.Tags.emplace_back(EndTag{});
        Library Lib(std::move(M));
        EXPECT_EQ(Lib.Root().Complete, C.Loops) << C.Name;
        EXPECT_EQ(int(Lib.Root().Frames.size()), C.Frames) << C.Name;
        Clip Root(Lib, Lib.Root(), nullptr);
        std::vector<std::string> Ran;
        for (int I = 0; I < 5; ++I)
            for (const std::string& S : Tick(Root))
                Ran.push_back(S);
        const std::vector<std::string> Want = C.Loops             ? std::vector<std::string>{"f1", "f2", "f1", "f2", "f1"}
                                              : C.TrailingScript ? std::vector<std::string>{"f1", "f2", "f3"}
                                                                 : std::vector<std::string>{"f1", "f2"};
        EXPECT_EQ(Ran, Want) << C.Name;
        EXPECT_EQ(Root.CurrentFrame(), C.Loops ? 1 : C.Frames) << C.Name;
    }
}

TEST(Timeline, TheBuiltInMovieBuildsItsClips)
{
    std::ifstream In(std::string(SOURCE_DIR) + "/osd/resources/ovixosd.swf", std::ios::binary);
    const std::vector<uint8_t> File{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    Library Lib(DecodeMovie(File));
    Clip Root(Lib, Lib.Root(), nullptr);
    Root.Advance();
    std::vector<FrameScript> Scripts = FrameScripts(Root);
    std::vector<int32_t> Depths;
    for (const auto& [Depth, Child] : Root.Children())
        Depths.push_back(Depth);
    EXPECT_EQ(Depths, (std::vector<int32_t>{1, 3, 7}));
    // Root frame 1, then the clock's and the ticker's first frames.
    ASSERT_EQ(Scripts.size(), 3u);
    EXPECT_EQ(Scripts[0].Target, &Root);
    EXPECT_EQ(Scripts[1].Target, Root.ChildAt(3)->Sprite.get());
    EXPECT_EQ(Scripts[2].Target, Root.ChildAt(7)->Sprite.get());
    Clip& Clock = *Root.ChildAt(3)->Sprite;
    EXPECT_TRUE(Clock.ChildAt(1) && Clock.ChildAt(3));
    EXPECT_EQ(Root.ChildAt(7)->Sprite->ChildNamed("str1", true)->Depth, 1);
    EXPECT_EQ(Root.ChildAt(1)->Sprite->TotalFrames(), 110);

    Root.Advance();
    EXPECT_EQ(Clock.CurrentFrame(), 2);
    EXPECT_EQ(Clock.ChildAt(3), nullptr) << "the time field is removed in frame 2";
    Clock.GotoFrame(0);  // what its frame 2 script asks for
    EXPECT_TRUE(Clock.ChildAt(3)) << "and back in frame 1";
    Root.Stop();
    Root.Advance();
    EXPECT_EQ(Root.CurrentFrame(), 2);
}
