// The player's machinery: the library, the clip tree, the scene, the script realm and its
// interpreter, and the script objects of clips and text fields. Player.h is its public face;
// the script classes (ScriptClips.cpp, ScriptFields.cpp) reach the display list through it.
#pragma once

#include <cstdint>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ChildNames.h"
#include "DisplayList.h"
#include "Interpreter.h"
#include "Player.h"
#include "Realm.h"
#include "Scene.h"
#include "TextFormat.h"
#include "Timeline.h"

namespace swf::player {

class Runtime;

// How a clip's sounds (or the movie's, globally) are mixed: volume and the four channel levels, in
// percent, as the Sound class sets them.
struct SoundMix {
    int32_t Volume = 100;
    int32_t LL = 100, LR = 0, RL = 0, RR = 100;  // left to left, left to right, ...
};

// What clips and text fields share as scripts see them: a placement in a parent clip.
class PlacedObject {
public:
    virtual DisplayObject* Holder() const = 0;  // nullptr once gone
    virtual Clip* ParentOf() const = 0;         // nullptr for the root
    virtual Runtime& Owner() const = 0;
    // _focusrect of an object other than the root (SWF 6 and later): null until set, then a boolean.
    avm1::Value FocusRect{avm1::Null{}};

protected:
    ~PlacedObject() = default;
};

// The properties clips and text fields have by what they are (_x, _alpha, _name ...) rather than
// from a prototype, as their Object::Intrinsic finds them.
class IntrinsicProperties {
public:
    // Adds Name, or gives it another accessor.
    void Define(std::string_view Name, const avm1::NativeAccessor* A);
    // The names GetProperty numbers match in any case, the others as the movie's names compare.
    const avm1::Property* Find(std::string_view Name, bool CaseSensitive) const;

private:
    std::vector<avm1::Property> FProps;
    std::vector<bool> FAnyCase;
};

// A movie clip's script object.
class ClipObject : public avm1::TimelineObject, public avm1::ChildNames, public ScriptBinding, public PlacedObject {
public:
    ClipObject(avm1::Heap& H, Runtime& R, Clip& C, DisplayObject& Holder);

    Clip* GetClip() const { return FClip; }
    DisplayObject* Holder() const override { return FHolder; }
    Clip* ParentOf() const override { return FClip ? FClip->Parent() : nullptr; }
    Runtime& Owner() const override { return FRuntime; }

    // ScriptBinding
    void Detach() override;
    // Its clip's content was replaced (loadMovie, unloadMovie): it stands for C now, without the
    // variables of the old timeline.
    void Rebind(Clip& C);

    // TimelineObject
    bool Alive() const override { return FClip != nullptr; }
    bool Removed() const override { return FUnplaced; }
    void Unplaced() override { FUnplaced = true; }
    avm1::TimelineObject* ParentClip() override;
    void Play() override;
    void Stop() override;
    void GotoFrame(int Frame, bool Play) override;
    bool Duplicate(std::string_view NewName, int Depth) override;
    bool RemoveClip() override;
    avm1::TimelineObject* LevelRoot() override;
    bool GotoLabel(std::string_view Label, bool Play) override;
    int CurrentFrame() const override;
    int TotalFrames() const override;
    std::string SlashPath() const override;
    std::string DotPath() const override;
    std::vector<const ActionList*> FrameActions(std::string_view Frame) override;

    Object* NamedChild(std::string_view Name) override;
    const avm1::Property* Intrinsic(std::string_view Name) override;
    // Named children (those placed unnamed have their instanceN names), from the top depth down.
    void AppendChildNames(std::vector<std::string>& Out) override;

    bool LoadDone = false;  // its load clip event has run
    bool LockRoot = false;  // _lockroot
    bool Constructed = false;  // the class registered for its sprite has had its turn
    std::optional<int32_t> TabIndex;  // tabIndex, when set (ScriptButtons.cpp)
    SoundMix Sound;  // shared by the Sound objects made for this clip

private:
    Runtime& FRuntime;
    Clip* FClip;
    DisplayObject* FHolder;
    bool FUnplaced = false;  // taken off its parent's list: its frame script ends
};

// A button's script object (ScriptButtons.cpp): placed like a clip, its class Button, and what
// scripts set on it.
class ButtonObject : public ClipObject {
public:
    ButtonObject(avm1::Heap& H, Runtime& R, Clip& C, DisplayObject& Holder);
    const char* TypeOf() const override { return "object"; }
    void Trace(avm1::Tracer& T) override;
    const avm1::Property* Intrinsic(std::string_view Name) override;

    avm1::Value Enabled{true}, HandCursor{true}, TrackAsMenu{false};
};

// A text field's script object; it keeps what scripts set (text, scroll, colours).
class FieldObject : public avm1::Object, public ScriptBinding, public PlacedObject {
public:
    FieldObject(avm1::Heap& H, Runtime& R, Clip& Parent, DisplayObject& Holder, const DefineEditText& Def);

    DisplayObject* Holder() const override { return FHolder; }
    Clip* ParentOf() const override { return FParent; }
    Runtime& Owner() const override { return FRuntime; }
    void Detach() override;
    // Converted to a string: its path, as a clip's (nothing once gone).
    std::optional<std::string> OwnText() override;
    const avm1::Property* Intrinsic(std::string_view Name) override;

    const DefineEditText& Definition() const { return *FDef; }
    // What the field holds: the bound variable's value when it has one, else the field's own;
    // HTML when the field is an HTML field. Setting it sets the variable too.
    std::string Content();
    void SetContent(const std::string& Content);
    // The text shown, without HTML tags; setting it on an HTML field keeps the formatting in force.
    std::string Text();
    void SetText(const std::string& Text);
    // The formatting an HTML field's first run sets (the last one it had once no longer HTML).
    text::HtmlFormat Format();
    bool Html() const { return FHtml; }  // its text is HTML (its flag, or a style sheet)
    bool HtmlFlag() const { return FStyled ? FUnstyledHtml : FHtml; }
    void SetHtml(bool Html);
    // styleSheet: while the field has one its text is HTML as set, whatever its html flag, and
    // htmlText gives that HTML back; without, an HTML field whose flag is off keeps its text.
    const avm1::Value& StyleSheet() const { return FStyleSheet; }
    bool Styled() const { return FStyled; }
    void SetStyleSheet(const avm1::Value& Sheet);  // undefined: none
    // As HTML: an HTML field's content, else its text.
    std::string HtmlText() { return Content(); }
    // HTML for an HTML field; for another field the text as it stands.
    void SetHtmlText(const std::string& Html) { FHtml ? SetContent(Html) : SetText(Html); }
    const std::string& Variable() const { return FVariable; }
    // Binds the field to a variable, which takes the field's own text when not yet defined.
    void SetVariable(std::string Name);
    void Trace(avm1::Tracer& T) override;

    // Character formatting: runs of formats over Text(), counted in characters. Until a script
    // sets formats the field is in its own (its definition's, with an HTML field's first run);
    // from then on the runs are kept while the text stays, and new text takes the new-text format.
    text::TextFormat OwnFormat();
    text::TextFormat NewFormat();
    void SetNewFormat(const text::TextFormat& F);
    const text::FormattedText& Runs();
    void ApplyFormat(size_t Begin, size_t End, const text::TextFormat& F);
    // The text of [Begin, End) replaced by With, which takes F.
    void ReplaceText(size_t Begin, size_t End, const std::string& With, const text::TextFormat& F);
    bool Formatted() const { return FFormatted; }
    // The selection [Begin, End) replaceSel replaces: the caret at the start until something moves it.
    size_t SelectionBegin = 0, SelectionEnd = 0;
    size_t Caret = 0;
    bool SelectionSet = false;  // by setSelection: Selection's indexes read -1 until then

    // The definition as scripts change it (flags, bounds): the field's own copy from then on.
    DefineEditText& EditDefinition();
    // autoSize: the field's bounds follow its text, growing from the left, the centre or the right.
    enum class AutoSize : uint8_t { None, Left, Center, Right };
    AutoSize AutoSizing() const { return FAutoSize; }
    void SetAutoSize(AutoSize A);
    // Resizes (and moves) an auto-sized field to its text.
    void Fit();
    // What scripts set that only they read back.
    struct Settings {
        bool CondenseWhite = false, MouseWheelEnabled = true;
        std::optional<std::string> Restrict;
        std::string AntiAliasType = "normal", GridFitType = "pixel";
        double Thickness = 0, Sharpness = 0;
        std::optional<uint32_t> TabIndex;
    };
    Settings Set;

    // What Scene paints, the scroll position clamped to the current text.
    FieldState State();
    FieldState& Stored() { return FState; }
    const text::Layout& Measure();  // kept until the text changes
    int MaxHScroll();

private:
    Runtime& FRuntime;
    Clip* FParent;
    DisplayObject* FHolder;
    const DefineEditText* FDef;
    std::string FVariable;
    avm1::Value FBoundObject;  // the object the variable last held, and the text it gave
    std::string FBoundText;
    std::optional<std::string> FRefused;  // the variable's text when it refused the field's
    std::string FRefusedText;             // the text it refused
    std::optional<std::string> BoundText();  // the variable's value as text, if it has one
    FieldState FState;
    bool FHtml;
    avm1::Value FStyleSheet;
    bool FStyled = false, FUnstyledHtml = false;  // the html flag while styled
    std::map<std::string, text::HtmlFormat> FStyles;  // the sheet's formats when it was set
    AutoSize FAutoSize = AutoSize::None;
    text::HtmlFormat FKeptFormat;  // an HTML field's formatting, kept when it stops being one
    std::string FParsedSource;     // the HTML FParsed was parsed from
    std::optional<text::HtmlText> FParsed;
    bool FParsedParagraphs = true;  // FParsed breaks lines at paragraphs
    bool FParsedCondensed = false;  // FParsed has white space condensed
    // Sets the HTML made for Text in F, which stands for Text while it stays.
    void SetOwnHtml(const std::string& Text, const text::HtmlFormat& F);
    const text::HtmlText& Parsed(const std::string& Html);
    std::string AsHtml(const std::string& Text, text::HtmlFormat F);
    // The text shown, the format at its start and its runs when it has more than one.
    FieldState Shown();
    std::string FMeasuredText;  // the text and formatting FMeasured was laid out for
    text::HtmlFormat FMeasuredFormat;
    std::vector<std::pair<size_t, text::HtmlFormat>> FMeasuredRuns;
    std::optional<text::Layout> FMeasured;
    avm1::MemoryCharge FMeasuredCharge;
    text::TextFormat DefinedFormat(const text::HtmlFormat& H);  // the definition's, with what H sets
    void StartFormatting();  // the field's own formatting becomes runs that scripts change
    void ChargeRuns();
    bool FFormatted = false;
    text::FormattedText FRuns;
    std::string FRunsText;  // the content (text or HTML) FRuns is for
    std::optional<text::TextFormat> FNewFormat;
    avm1::MemoryCharge FRunsCharge;
};

// The script classes of the player, installed by the Runtime: MovieClip (ScriptClips.cpp) and
// TextField (ScriptFields.cpp). The display properties both share (_x, _alpha, _name, ...) are
// defined by DefinePlacementProperties among their intrinsic ones.
void InstallMovieClip(Runtime& R);
void InstallTextField(Runtime& R);
void InstallButton(Runtime& R);  // ScriptButtons.cpp
void InstallColor(avm1::Realm& R);  // ScriptColor.cpp
void InstallTransform(Runtime& R);  // ScriptTransform.cpp: flash.geom.Transform, MovieClip.transform
void InstallFilters(Runtime& R);  // ScriptFilters.cpp: filters of clips and text fields
void InstallStage(avm1::Realm& R);  // ScriptStage.cpp
void InstallTextFormat(Runtime& R);  // ScriptTextFormat.cpp
void InstallStyleSheet(Runtime& R);  // ScriptStyleSheet.cpp: TextField.StyleSheet
void InstallBitmapData(Runtime& R);  // ScriptBitmapData.cpp
void InstallClipLoader(avm1::Realm& R);  // ScriptClipLoader.cpp: MovieClipLoader's loading methods
void InstallDrawing(avm1::Realm& R, avm1::Object& ClipProto);  // ScriptDrawing.cpp: the drawing methods
void InstallTextSnapshot(avm1::Realm& R);  // ScriptTextSnapshot.cpp
// MovieClip.getTextSnapshot (ScriptTextSnapshot.cpp)
avm1::Value GetTextSnapshotMethod(avm1::CallArgs& A);
void InstallSound(avm1::Realm& R);  // ScriptSound.cpp
void InstallSelection(avm1::Realm& R);  // ScriptSelection.cpp: the focus and a focused field's selection
// The focus goes (with its events) when its object can no longer hold it: gone or hidden.
void CheckFocus(Runtime& R);
// Removed (a clip or a text field) is about to go: the focus goes when it is there or inside it.
void FocusRemoved(Runtime& R, avm1::Object& Removed);
// Once a frame: sounds asked to load arrive and sounds that have played to their end report it.
void RunSounds(Runtime& R);
// A TextFormat object holding F's values (null where unset).
avm1::Value MakeTextFormat(Runtime& R, const text::TextFormat& F);
// A whole TextFormat value from a script number N: rounded half to even when Rounded, 0 for
// what is not above 0 when NotNegative; -2^31 for what is no 32-bit integer.
double WholeTextFormatValue(double N, bool Rounded, bool NotNegative);
// The values a TextFormat (or any object with its properties) sets.
text::TextFormat ReadTextFormat(avm1::Realm& R, avm1::Object& O);
// A colour transform field from a script number: truncated and wrapped to 16 bits, as Flash keeps it.
int16_t Fixed8(double V);
void DefinePlacementProperties(IntrinsicProperties& P);
// Whether some text field of Lib is bound to a variable and has text of its own.
bool HasBoundInitialText(const Library& Lib);

class Runtime : public avm1::MovieHost {
public:
    Runtime(Movie M, PlayerOptions Options);
    ~Runtime() override;

    void Advance();
    void Render(render::Canvas& Target);
    void Render(render::Canvas& Target, const render::Transform2D& Stage, Rgba Background);

    enum class MouseInput { Move, Down, Up };
    // Mouse input at a point in the root's coordinates (twips): runs the mouse events of every clip.
    void Mouse(MouseInput Kind, double X, double Y);
    // The last mouse point in C's own coordinates (twips).
    render::Point MouseIn(const Clip& C) const;

    const Library& Lib() const { return *FMovies.front(); }  // the movie the player was made with
    Scene& GetScene() { return FScene; }
    avm1::Realm& GetRealm() { return FRealm; }
    // The movie's memory budget: its heap's, shared by the display list and the scene.
    const avm1::BudgetRef& Budget() const { return FRealm.GetHeap().Budget(); }
    avm1::Interpreter& Machine() { return FMachine; }
    Clip& RootClip() { return *FRootHolder.Sprite; }
    const Clip& RootClip() const { return *FRootHolder.Sprite; }
    ClipObject& RootObject() { return *ObjectFor(RootClip()); }
    PlayerOptions& Options() { return FOptions; }
    // The player-wide settings scripts read and set through any clip (_quality is Options().Quality).
    struct StageSettings {
        bool FocusRect = true;     // _focusrect
        int32_t SoundBufTime = 5;  // _soundbuftime, seconds
        SoundMix Sound;            // of the Sound objects made without a clip
        // getBounds and getRect of a clip with nothing in it, in another clip's space, give
        // 6710886.4 instead of 6710886.35 from the first call by code of SWF 8 or later on (from
        // the start when level 0 is).
        bool EmptyBoundsLate = false;
    };
    StageSettings& Settings() { return FSettings; }
    const TimelineDef& EmptyTimeline() const { return FEmptyTimeline; }  // one empty frame

    // The script objects, made when first asked for.
    ClipObject* ObjectFor(Clip& C, DisplayObject* Holder = nullptr);  // Holder: C's placement, when known
    FieldObject* FieldFor(Clip& Parent, DisplayObject& O);
    // The object scripts see for a child: a clip's or a text field's; shapes have none.
    avm1::Object* ObjectOfChild(Clip& Parent, DisplayObject& O);
    // The object scripts see as the parent of Parent's children: Parent's, or before SWF 6, when
    // Parent is a button, that of the clip it is in.
    ClipObject* ParentObject(Clip& Parent);
    // The clip whose variables the text fields of Parent are bound to: Parent, or when Parent is
    // a button, the clip it is in.
    ClipObject* VariableScope(Clip& Parent);

    // Bounds in the parent's coordinates (twips); nothing for an empty clip. Without Strokes,
    // shapes count by their edges alone (getRect).
    std::optional<Rect> BoundsInParent(const DisplayObject& O, const Library& From, bool Strokes = true) const;
    // The same in O's own coordinates.
    std::optional<Rect> LocalBounds(const DisplayObject& O, const Library& From, bool Strokes = true) const;
    // The bounds of C's children in C's coordinates; nothing when it shows nothing.
    std::optional<Rect> ContentBounds(const Clip& C, bool Strokes = true) const;
    // The transforms from C's space (twips) to the root's, and to the stage's (the root's own
    // placement too).
    render::Transform2D ToRoot(Clip& C);
    render::Transform2D ToStage(Clip& C);
    // Whether the stage point P (twips) falls on what C shows, as hitTest with its shape flag asks:
    // shapes by their geometry, text and bitmaps by their boxes; hidden children and masks count
    // for nothing, and a child under a mask only where the mask is. C's own visibility does not
    // matter.
    bool ShowsAt(Clip& C, render::Point P);

    // MovieHost
    void Trace(const std::string& Line) override;
    void Warn(const std::string& Line) override;
    void Log(const std::string& Line) override;
    avm1::TimelineObject* Root() override;
    avm1::TimelineObject* Level(int N) override;
    // The level a root clip shows (0 for the first movie's); -1 for a clip with a parent.
    int LevelOf(const Clip& Root) const;
    // The roots of the levels, level 0 first and the others upwards.
    std::vector<Clip*> Roots();
    double TimerMs() override;
    // Loads are queued and done at the start of the next Advance.
    void GetUrl(const avm1::UrlRequest& Request) override;
    bool DuplicateObject(avm1::Object& Source, std::string_view NewName, int Depth) override;
    bool RemoveObject(avm1::Object& Target) override;

    avm1::Object* MovieClipPrototype() const { return FMovieClipProto; }
    avm1::Object* TextFieldPrototype() const { return FTextFieldProto; }
    void SetMovieClipPrototype(avm1::Object* P) { FMovieClipProto = P; }
    void SetTextFieldPrototype(avm1::Object* P) { FTextFieldProto = P; }
    void SetButtonPrototype(avm1::Object* P) { FButtonProto = P; }
    // What clips, text fields and buttons have by what they are.
    IntrinsicProperties ClipIntrinsics, FieldIntrinsics, ButtonIntrinsics;
    avm1::Object* TextFormatPrototype() const { return FTextFormatProto; }
    void SetTextFormatPrototype(avm1::Object* P) { FTextFormatProto = P; }

    // Object.registerClass: clips of the sprite exported as Name (compared ignoring case) are made
    // instances of the class Ctor; a null Ctor removes the registration.
    void RegisterClass(const std::string& Name, avm1::Object* Ctor);
    // Once per clip: when a class is registered for its sprite, its __proto__ becomes the class's
    // prototype, the init object's properties are set on it, and the constructor runs on it.
    void Construct(ClipObject& O, const avm1::Value& Init = avm1::Value());

    uint64_t FramesRun() const { return FFrames; }
    // The scripts of frames entered outside Advance (a host's goto).
    void RunPendingScripts() { RunScripts(); }
    void AddLoadWarnings(const std::vector<std::string>& W) { FLoadWarnings.insert(FLoadWarnings.end(), W.begin(), W.end()); }

    // MovieClipLoader.loadClip: Url into Target (level 0 when null) at the next frame, with the
    // loader's events broadcast through its broadcastMessage. unloadClip: an empty Url.
    void LoadClip(avm1::Object& Loader, std::string Url, ClipObject* Target, int Level = 0);
    // The address of the movie C comes from (_url), resolved against the first movie's.
    std::string UrlOf(const Clip& C) const;
    // getBytesLoaded/getBytesTotal: a movie's declared length for the root of a movie, its tags'
    // bytes for a sprite, 0 for a clip scripts made.
    size_t BytesTotal(const Clip& C) const;
    // getProgress: the bytes of the file C was loaded from (those of its movie's file when C is a
    // movie's root), else BytesTotal.
    size_t FileBytes(const Clip& C) const;
    void SetFileBytes(size_t Bytes) { FSources[FMovies.front().get()].FileBytes = Bytes; }
    const std::vector<std::string>& LoadWarnings() const { return FLoadWarnings; }
    // The Sound objects loading or playing (ScriptSound.cpp keeps it): they live while they do.
    std::vector<avm1::Object*> ActiveSounds;
    avm1::Object* Focus = nullptr;  // the clip or text field that has the focus (ScriptSelection.cpp)

private:
    // A queued load: variables or a movie into a clip (or a text field, for variables), or into
    // level 0 when Target is null; an empty Url with Variables false unloads.
    struct PendingLoad {
        std::string Url;
        avm1::Object* Target = nullptr;
        bool Variables = false;
        bool Data = false;  // the text goes to Target's onData (XML.load)
        avm1::Object* ClipLoader = nullptr;  // the MovieClipLoader whose events the load broadcasts
        int Level = 0;                       // loaded into when Target is null
    };
    // Where a movie came from: its address and the bytes of its file.
    struct MovieSource {
        std::string Url;
        size_t FileBytes = 0;
    };
    std::map<const Library*, MovieSource> FSources;
    // The loads whose clips' first frames run this frame: onLoadInit once those have run.
    struct LoadInit {
        avm1::Object* Loader;
        ClipObject* Target;
    };
    std::vector<LoadInit> FInits;
    void RunLoadInits();
    // Calls Loader.broadcastMessage(Event, Target, Args...).
    void Broadcast(avm1::Object& Loader, const char* Event, ClipObject& Target, std::vector<avm1::Value> Args = {});
    static constexpr size_t MaxPendingLoads = 256;
    void RunLoads();
    // The data loads and a MovieClipLoader's loads asked for so far (at the end of a frame, as
    // files arrive between frames).
    void RunDataLoads();
    void Load(PendingLoad& L);
    void LoadData(const PendingLoad& L);
    void LoadVariables(avm1::Object* Target, std::string_view Text);
    // Puts the movie (or image) of Bytes in Target (level Level when null); false when it is not
    // loaded.
    bool LoadMovie(const std::string& Url, ClipObject* Target, int Level, std::vector<uint8_t> Bytes, size_t& Shown);
    // Target's content goes (level Level's when null; a level above 0 goes altogether).
    void Unload(ClipObject* Target, int Level);
    // Puts a fresh clip of Def from Lib in place of Target's content (level Level's when null,
    // made when there is none); the script object stays, so references to it keep working.
    void ReplaceClip(ClipObject* Target, int Level, const Library& Lib, const TimelineDef& Def);
    std::map<int, DisplayObject> FLevels;  // the levels above 0, by number
    static constexpr size_t MaxLevels = 16;  // each level's tree is held to the display object cap
    void RunDataEvent(ClipObject& O);

    void ReportTreeWarnings();
    void RunScripts();
    void RunEvents(Clip& C, DisplayObject* Holder, uint32_t Kind);
    void WatchUnloads(Clip& Root);  // tells Root's tree which clips have unload handlers
    void LoadImports(Library& Into);
    // Charges a movie loaded or imported (FileBytes long) to the budget; false when not admitted.
    bool HoldMovie(const Library& Lib, size_t FileBytes);
    // The clip events of Kind and then the method Handler of every clip, parents first.
    void RunClipEvents(Clip& C, uint32_t Kind, const char* Handler);
    std::vector<std::pair<ClipObject*, const ClipActions*>> EventTargets(Clip& C);
    void RunHandler(ClipObject& O, const char* Name);
    void BindFields(Clip& C);
    void Collect();
    void MarkTree(avm1::Tracer& T, Clip& C);

    PlayerOptions FOptions;
    StageSettings FSettings;
    std::vector<std::unique_ptr<Library>> FMovies;  // the first, then those loaded: kept while the player lives
    TimelineDef FEmptyTimeline;                     // what an unloaded clip shows: one empty frame
    avm1::Realm FRealm;
    avm1::Interpreter FMachine;
    text::CachingFontSource FFonts;
    Scene FScene;
    avm1::Object* FMovieClipProto = nullptr;
    avm1::Object* FTextFieldProto = nullptr;
    avm1::Object* FButtonProto = nullptr;
    std::map<std::string, avm1::Object*> FClasses;  // registered, by name in lower case
    avm1::Object* FTextFormatProto = nullptr;
    double FStartMs = 0;
    uint64_t FFrames = 0;
    size_t FLiveAfterCollect = 0;
    size_t FHeldAfterCollect = 0;  // memory held then (bytes)
    size_t FSceneWarnings = 0;
    bool FBindInitialText = false;  // some bound field has text of its own
    render::Point FMouse{0, 0};     // the last mouse point, root coordinates in twips
    std::vector<std::string> FLoadWarnings;
    std::vector<PendingLoad> FLoads;
    std::vector<avm1::MemoryCharge> FMovieCharges;  // of the movies loaded
    bool FLoadsFullReported = false;
    DisplayObject FRootHolder;  // last: the tree goes first and detaches its objects from a live heap
};

}  // namespace swf::player
