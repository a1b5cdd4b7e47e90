/*
 * Runtime runs the movie: it owns the loaded libraries, the script realm and machine, the display
 * trees of level 0 and higher levels, and the scene that paints them. Script objects for clips and
 * text fields are made on demand by ObjectFor and FieldFor and bound to their tree entries.
 * Advance runs a frame in a fixed order, from pending loads and timeline advances through scripts,
 * load inits, intervals, deferred work, data loads and sounds to collection, draining the script
 * queues between steps. Player decodes the file, forwards host calls to Runtime and turns pixels
 * into twips.
 */
#include "Player.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "Builtins.h"
#include "Canvas.h"
#include "HitTest.h"
#include "Morph.h"
#include "Operators.h"
#include "Quality.h"
#include "Runtime.h"

namespace swf::player {

namespace {

constexpr size_t MaxScriptsPerRun = 1 << 20;  // queued scripts and events run within one frame
constexpr int MaxCallDepthCap = 512;  // what the machine stack of a Windows thread holds with room to spare

// A host deadline of 15000 ms with a tag asking for 5 seconds gives 5000 ms; a tag asking for 30
// seconds keeps 15000. With no host deadline (0 or less), the tag's time is used.
avm1::ScriptLimits LimitsFor(const Library& Lib, avm1::ScriptLimits L)
{
    for (const TypedTag& T : Lib.Source().Tags)
        if (auto* S = std::get_if<swf::ScriptLimits>(&T.Value)) {
            // Every ScriptLimits tag is applied in turn, so the last one's depth wins; a depth of
            // 0 becomes 1, and anything above 512 becomes 512.
            L.MaxCallDepth = std::clamp<int>(S->MaxRecursionDepth, 1, MaxCallDepthCap);
            // The movie may ask for less time than the host allows, never more.
            if (S->ScriptTimeoutSeconds > 0 && (L.FrameDeadlineMs <= 0 || S->ScriptTimeoutSeconds * 1000.0 < L.FrameDeadlineMs))
                L.FrameDeadlineMs = S->ScriptTimeoutSeconds * 1000.0;
        }
    return L;
}

// Lets FMovies be built, holding the first movie, inside the constructor's initializer list.
std::vector<std::unique_ptr<Library>> FirstMovie(Movie M)
{
    std::vector<std::unique_ptr<Library>> Movies;
    Movies.push_back(std::make_unique<Library>(std::move(M)));
    return Movies;
}

// The clip a host names by target path (Player::ClipAt); nullptr when none lives there.
ClipObject* TargetClip(Runtime& R, std::string_view Target)
{
    // _level0 or _root with its dot is stripped, then a leading slash, and slashes become dots.
    // "_root.a/b" and "/a/b" both become "a.b", and "_level0" alone is the root; "_rootx" is not
    // stripped.
    std::string T(Target);
    for (std::string_view Root : {"_level0", "_root"})
        if (T.starts_with(Root) && (T.size() == Root.size() || T[Root.size()] == '.')) {
            T.erase(0, std::min(T.size(), Root.size() + 1));
            break;
        }
    if (!T.empty() && T[0] == '/')
        T.erase(0, 1);
    std::replace(T.begin(), T.end(), '/', '.');
    if (T.empty())
        return &R.RootObject();
    // A machine frame is begun before the path is read, as SetVariable and GetVariable also do; a
    // removed clip still reachable by the name gives null.
    R.Machine().BeginFrame();
    avm1::Value V = R.Machine().GetPath(R.RootObject(), T);
    auto* C = dynamic_cast<ClipObject*>(V.ObjectOrNull());
    return C && C->Alive() ? C : nullptr;
}

// Player classes made when a script first reads or assigns their global, as the core's built-ins
// are; Selection and MovieClipLoader add to the core's classes of those names.
void MakeSelection(avm1::Realm& R)
{
    avm1::InstallSelection(R);
    player::InstallSelection(R);
}

void MakeClipLoader(avm1::Realm& R)
{
    avm1::InstallMovieClipLoader(R);
    InstallClipLoader(R);
}

// A NativeAccessor whose third member is the installer I; the constructor registers one per global
// name through DefineLater.
template <void (*I)(avm1::Realm&)>
constexpr avm1::NativeAccessor Later{nullptr, nullptr, I};

struct LaterClass {
    const char* Name;
    const avm1::NativeAccessor* Maker;
};

constexpr LaterClass LaterClasses[] = {
    {"Color", &Later<InstallColor>},       {"Stage", &Later<InstallStage>},
    {"TextSnapshot", &Later<InstallTextSnapshot>}, {"Sound", &Later<InstallSound>},
    {"Selection", &Later<MakeSelection>},  {"MovieClipLoader", &Later<MakeClipLoader>},
};

}  // namespace

// ---- Runtime

Runtime::Runtime(Movie M, PlayerOptions Options)
    : FOptions(std::move(Options)),
      FMovies(FirstMovie(std::move(M))),
      FRealm(Lib().Source().Header.Version, FOptions.Heap),
      FMachine(FRealm, *this, LimitsFor(Lib(), FOptions.Scripts)),
      FFonts(FOptions.Fonts),
      FScene(Lib(), FOptions.Fonts ? &FFonts : nullptr, FRealm.GetHeap().Budget())
{
    // The timeline that an unloaded clip gets needs one empty frame.
    FEmptyTimeline.Frames.resize(1);
    if (FOptions.Clock)
        FRealm.SetClock(FOptions.Clock);
    if (FOptions.Random)
        FRealm.SetRandom(FOptions.Random);
    // Read after any host clock is installed, so TimerMs counts from construction on that same
    // clock.
    FStartMs = FRealm.GetClock().NowMs();
    InstallMovieClip(*this);
    InstallButton(*this);
    InstallTextField(*this);
    InstallStyleSheet(*this);
    InstallTransform(*this);
    InstallFilters(*this);
    InstallTextFormat(*this);
    InstallBitmapData(*this);
    // These globals are left to the realm to create later and are hidden from for-in enumeration.
    for (const LaterClass& C : LaterClasses)
        FRealm.DefineLater(C.Name, C.Maker, avm1::PropFlag::DontEnum);
    FRealm.GetHeap().Exempt(FRealm.GetHeap().Count());
    // The first movie's URL is the base that its relative loads resolve against through UrlOf.
    FSources[FMovies.front().get()].Url = FOptions.Url;
    // Imports are loaded before the root clip is built on the library.
    LoadImports(*FMovies.front());
    FRootHolder.Sprite = std::make_unique<Clip>(Lib(), Lib().Root(), nullptr);
    FRootHolder.Sprite->SetObjectLimit(FOptions.MaxDisplayObjects);
    FRootHolder.Sprite->SetMemoryBudget(Budget());
    WatchUnloads(*FRootHolder.Sprite);
    // The root timeline's $version: the player version, a variable of _level0 only.
    if (ClipObject* Root = ObjectFor(RootClip()))
        Root->Define("$version", avm1::Value(avm1::PlayerVersion), avm1::PropFlag::DontEnum);
    // The scene asks for a field's state while painting. The field object is made on demand, and a
    // placement without an edit text definition paints an empty state.
    FScene.SetFieldContent([this](const Clip& Parent, const DisplayObject& O, const DefineEditText&) {
        // The scene paints from const views of the tree this runtime owns.
        FieldObject* F = FieldFor(const_cast<Clip&>(Parent), const_cast<DisplayObject&>(O));
        return F ? F->State() : FieldState{};
    });
    FScene.SetBoundsOf([this](const DisplayObject& O, const Library& From) { return LocalBounds(O, From); });
    FBindInitialText = HasBoundInitialText(Lib());
    for (const std::string& W : Lib().Warnings())
        FLoadWarnings.push_back(W);
}

Runtime::~Runtime()
{
    FLevels.clear();  // detaches every script object while the heap lives
    FRootHolder.Sprite.reset();
}

// With no sink set, trace, log and warning lines are dropped.
void Runtime::Trace(const std::string& Line)
{
    if (FOptions.Sink)
        FOptions.Sink(MessageKind::Trace, Line);
}

void Runtime::Log(const std::string& Line)
{
    if (FOptions.Sink)
        FOptions.Sink(MessageKind::Log, Line);
}

void Runtime::Warn(const std::string& Line)
{
    if (FOptions.Sink)
        FOptions.Sink(MessageKind::Warning, Line);
}

avm1::TimelineObject* Runtime::Root()
{
    return &RootObject();
}

double Runtime::TimerMs()
{
    // Milliseconds since the runtime was made, on the realm's clock.
    return FRealm.GetClock().NowMs() - FStartMs;
}

ClipObject* Runtime::ObjectFor(Clip& C, DisplayObject* Holder)
{
    // An existing binding is reused rather than replaced.
    if (ScriptBinding* B = C.Binding.Get())
        return dynamic_cast<ClipObject*>(B);
    // With no holder given, a root is sought among level 0 and the levels, a child among its
    // parent's children; a clip found in no holder gets no object.
    if (Holder) {
    } else if (!C.Parent()) {
        if (&C == FRootHolder.Sprite.get())
            Holder = &FRootHolder;
        for (auto& [N, H] : FLevels)
            if (H.Sprite.get() == &C)
                Holder = &H;
    } else {
        for (auto& [Depth, Child] : C.Parent()->Children())
            if (Child.Sprite.get() == &C)
                Holder = &Child;
    }
    if (!Holder)
        return nullptr;
    // Clip objects are bounded by the display list's own cap, not the script heap's.
    ClipObject* O = nullptr;
    // Button timelines get a ButtonObject with the button prototype; others get a ClipObject with
    // MovieClip's.
    if (C.Definition().Button) {
        O = FRealm.GetHeap().NewAlways<ButtonObject>(*this, C, *Holder);
        O->SetProto(FButtonProto);
    } else {
        O = FRealm.GetHeap().NewAlways<ClipObject>(*this, C, *Holder);
        O->SetProto(FMovieClipProto);
    }
    C.Binding.Set(O);
    return O;
}

FieldObject* Runtime::FieldFor(Clip& Parent, DisplayObject& O)
{
    if (ScriptBinding* B = O.Binding.Get())
        return dynamic_cast<FieldObject*>(B);
    // Placements that are not edit text get no field object.
    const DefineEditText* Def = FieldDefinition(O, Parent.Lib());
    if (!Def)
        return nullptr;
    auto* F = FRealm.GetHeap().NewAlways<FieldObject>(*this, Parent, O, *Def);
    F->SetProto(FTextFieldProto);
    // Binding first means a later FieldFor for the same placement returns this object.
    O.Binding.Set(F);
    // A field broadcasts its events (onChanged, onScroller, ...) to its listeners, itself first.
    avm1::InitializeBroadcaster(FRealm, *F);
    if (avm1::Object* Listeners = FRealm.Get(*F, "_listeners").ObjectOrNull())
        FRealm.Put(*Listeners, "0", avm1::Value(static_cast<avm1::Object*>(F)));
    // A bound field with text of its own gives it to an unset variable.
    if (!Def->VariableName.empty() && Def->InitialText &&
        FMachine.GetPath(*VariableScope(Parent), Def->VariableName).IsUndefined())
        F->SetContent(*Def->InitialText);
    return F;
}

avm1::Object* Runtime::ObjectOfChild(Clip& Parent, DisplayObject& O)
{
    if (O.Sprite && O.Sprite->Definition().Button && FRealm.Version() < 6)
        return nullptr;  // buttons have no script object before SWF 6
    if (O.Sprite)
        return ObjectFor(*O.Sprite);
    return FieldFor(Parent, O);
}

ClipObject* Runtime::ParentObject(Clip& Parent)
{
    Clip* P = &Parent;
    // Before SWF 6 a button timeline is skipped in favour of its parent; from SWF 6 on, the button
    // has its own object.
    while (P->Definition().Button && P->Parent() && FRealm.Version() < 6)
        P = P->Parent();  // a button without an object stands for the clip it is in
    return ObjectFor(*P);
}

ClipObject* Runtime::VariableScope(Clip& Parent)
{
    Clip* P = &Parent;
    // Unlike ParentObject, variables always belong to the clip around a button, whatever the
    // version.
    while (P->Definition().Button && P->Parent())
        P = P->Parent();
    return ObjectFor(*P);
}

namespace {

// The box around what scripts drew, control points included; with Strokes, lines count with half
// their width.
std::optional<Rect> DrawingBox(const render::CompiledShape& S, bool Strokes)
{
    std::optional<Rect> Box;
    auto Add = [&](int32_t X, int32_t Y, int32_t Pad) {
        const Rect R{X - Pad, X + Pad, Y - Pad, Y + Pad};
        Box = Box ? Rect{std::min(Box->XMin, R.XMin), std::max(Box->XMax, R.XMax), std::min(Box->YMin, R.YMin),
                         std::max(Box->YMax, R.YMax)}
                  : R;
    };
    auto AddContours = [&](const std::vector<render::ShapeContour>& Contours, int32_t Pad) {
        for (const render::ShapeContour& K : Contours)
            for (const render::ShapeEdge& E : K.Edges) {
                Add(E.X0, E.Y0, Pad);
                if (E.Curve)
                    Add(E.CX, E.CY, Pad);
                Add(E.X1, E.Y1, Pad);
            }
    };
    for (const render::CompiledShape::Layer& L : S.Layers) {
        for (const render::CompiledShape::Fill& F : L.Fills)
            AddContours(F.Contours, 0);
        for (const render::CompiledShape::Line& Line : L.Lines)
            AddContours(Line.Subpaths, Strokes ? int32_t(Line.Style.Width / 2) : 0);
    }
    return Box;
}

}  // namespace

std::optional<Rect> Runtime::ContentBounds(const Clip& C, bool Strokes) const
{
    std::optional<Rect> All;
    // Scripted drawing counts first, then each child mapped into C's space; mask layers (those
    // with a ClipDepth) are left out. With nothing drawn and no child that has bounds, the result
    // is nothing.
    if (!C.Drawn.Empty())
        All = DrawingBox(C.Drawn.Shape(), Strokes);
    for (const auto& [Depth, Child] : C.Children()) {
        if (Child.Place.ClipDepth)
            continue;
        std::optional<Rect> B = BoundsInParent(Child, C.Lib(), Strokes);
        if (!B)
            continue;
        if (!All)
            All = *B;
        else
            All = Rect{std::min(All->XMin, B->XMin), std::max(All->XMax, B->XMax), std::min(All->YMin, B->YMin),
                       std::max(All->YMax, B->YMax)};
    }
    return All;
}

namespace {

// The box around a shape's edges, control points included, without its lines' widths.
Rect EdgeBox(const DefineShape& S)
{
    // Version 4 shapes carry their edge bounds; older shapes are measured from their records.
    if (S.Version == 4)
        return S.EdgeBounds;
    // The pen is kept in 64 bits, and each point is clamped into the int32 range of Rect.
    int64_t X = 0, Y = 0;
    std::optional<Rect> Box;
    auto Add = [&](int64_t PX, int64_t PY) {
        const int32_t CX = int32_t(std::clamp<int64_t>(PX, INT32_MIN, INT32_MAX));
        const int32_t CY = int32_t(std::clamp<int64_t>(PY, INT32_MIN, INT32_MAX));
        if (!Box)
            Box = Rect{CX, CX, CY, CY};
        Box = Rect{std::min(Box->XMin, CX), std::max(Box->XMax, CX), std::min(Box->YMin, CY), std::max(Box->YMax, CY)};
    };
    for (const ShapeRecord& R : S.Geometry.Records) {
        if (R.Type == ShapeRecord::StyleChange) {
            // Moves are absolute and edges relative to the pen: a move to (100, 0) followed by a
            // straight edge of (50, -20) adds (100, 0) and (150, -20).
            if (R.HasMove) {
                X = R.X;
                Y = R.Y;
            }
            continue;
        }
        if (R.Type == ShapeRecord::StraightEdge) {
            Add(X, Y);
            X += R.X;
            Y += R.Y;
            Add(X, Y);
        } else if (R.Type == ShapeRecord::CurvedEdge) {
            Add(X, Y);
            X += R.X;
            Y += R.Y;
            Add(X, Y);
            X += R.AnchorX;
            Y += R.AnchorY;
            Add(X, Y);
        }
    }
    // A shape with no edges falls back to its declared bounds.
    return Box ? *Box : S.Bounds;
}

}  // namespace

std::optional<Rect> Runtime::LocalBounds(const DisplayObject& O, const Library& From, bool Strokes) const
{
    std::optional<Rect> Local;
    if (O.Sprite) {
        Local = ContentBounds(*O.Sprite, Strokes);
    } else if (O.Field) {
        Local = O.Field->Bounds;
    } else if (O.Bitmap) {
        // Each bitmap pixel is 20 twips; a bitmap of width 0 has no bounds.
        if (O.Bitmap->Width() > 0)
            Local = Rect{0, O.Bitmap->Width() * 20, 0, O.Bitmap->Height() * 20};
    } else if (const TagValue* V = From.Character(O.Place.CharacterId)) {
        if (auto* S = std::get_if<DefineShape>(V)) {
            // With Strokes, the declared bounds, which take in line widths, are used; otherwise
            // the edge box. A morph is measured at its current ratio.
            Local = Strokes ? S->Bounds : EdgeBox(*S);
        } else if (auto* M = std::get_if<DefineMorphShape>(V)) {
            const DefineShape At = render::MorphAt(*M, O.ShapeRatio);
            Local = Strokes ? At.Bounds : EdgeBox(At);
        } else if (auto* T = std::get_if<DefineText>(V)) {
            Local = T->Bounds;
        } else if (auto* E = std::get_if<DefineEditText>(V)) {
            Local = E->Bounds;
        }
    }
    return Local;
}

std::optional<Rect> Runtime::BoundsInParent(const DisplayObject& O, const Library& From, bool Strokes) const
{
    const std::optional<Rect> Local = LocalBounds(O, From, Strokes);
    if (!Local)
        return std::nullopt;
    // The local box is mapped through the placement's matrix into the parent's space.
    return render::MapRect(render::Transform2D::FromMatrix(O.Place.Transform), *Local);
}

void Runtime::Advance()
{
    FMachine.BeginFrame();
    ++FFrames;
    // Loads queued in the last frame run before any timeline moves, so a loaded movie's first
    // frame plays in this frame's advance.
    RunLoads();
    for (Clip* R : Roots())
        R->Advance();
    ReportTreeWarnings();
    // Binding after the advance gives fields placed this frame their objects, and so their initial
    // text, before any frame script reads the variable.
    if (FBindInitialText)
        for (Clip* R : Roots())
            BindFields(*R);
    // Each later step may queue frame scripts or events, so RunScripts drains the queues after
    // every step.
    RunScripts();
    // onLoadInit goes out after the frame scripts of newly loaded movies have run.
    RunLoadInits();
    FMachine.RunIntervals(TimerMs());
    RunScripts();
    FMachine.RunDeferred();
    RunScripts();
    // MovieClipLoader and data loads queued by this frame's scripts are done within the frame.
    RunDataLoads();
    RunScripts();
    RunSounds(*this);
    RunScripts();
    // Collection comes last, after every script of the frame, and happens only when Collect's
    // growth test passes.
    Collect();
}

// ImportAssets: the movies named are loaded at once (through the loader of the options) and the
// characters they export under the names asked for are taken in.
void Runtime::LoadImports(Library& Into)
{
    for (const Library::Import& I : Into.Imports()) {
        std::string Error = "no loader";
        // Each import is read at once through the host's loader; any failure becomes a load
        // warning, and that import is skipped.
        std::optional<std::vector<uint8_t>> Bytes = FOptions.Loader ? FOptions.Loader(I.Url, Error) : std::nullopt;
        if (!Bytes) {
            FLoadWarnings.push_back("assets of " + I.Url + " not imported: " + Error);
            continue;
        }
        const std::string TooLarge = "assets of " + I.Url + " not imported: they would fill the movie's memory budget of " +
                                     Budget()->CapText();
        // Checked in two steps, as in LoadMovie: the raw bytes before decoding, then HoldMovie's
        // estimate after.
        if (!Budget()->Admits(Bytes->size())) {
            FLoadWarnings.push_back(TooLarge);
            continue;
        }
        std::unique_ptr<Library> Lib;
        try {
            Lib = std::make_unique<Library>(DecodeMovie(*Bytes, AsPlayerReads()));
        } catch (const std::exception& E) {
            FLoadWarnings.push_back("assets of " + I.Url + " not imported: " + E.what());
            continue;
        }
        if (!HoldMovie(*Lib, Bytes->size())) {
            FLoadWarnings.push_back(TooLarge);
            continue;
        }
        // The imported library is kept in FMovies, since Into refers to its characters from then
        // on.
        FMovies.push_back(std::move(Lib));
        const Library& From = *FMovies.back();
        for (const auto& [Id, Name] : I.Assets) {
            // Each requested name is looked up among the other movie's exports and mapped to
            // Into's own id; a missing name warns, and the other names are still taken.
            if (const std::optional<uint16_t> Theirs = From.Exported(Name))
                Into.AddImport(Id, From, *Theirs);
            else
                FLoadWarnings.push_back(I.Url + " exports no " + Name);
        }
    }
}

// A movie of 100000 bytes whose header gives 300000 is charged 600000; a refused charge leaves
// nothing held.
bool Runtime::HoldMovie(const Library& Lib, size_t FileBytes)
{
    // Its decoded tags take about twice its uncompressed length.
    const size_t Held = 2 * std::max<size_t>(FileBytes, Lib.Source().Header.FileLength);
    if (!Budget()->Admits(Held))
        return false;
    // The charge stays in FMovieCharges, holding that much of the budget while it is kept there.
    FMovieCharges.emplace_back(Budget(), avm1::MemoryUse::Movies, Held);
    return true;
}

void Runtime::WatchUnloads(Clip& Root)
{
    // The tree asks whether a clip has unload work: an unload clip event on its placement, or an
    // onUnload found on its object.
    Root.SetUnloadCheck([this](Clip& C, DisplayObject& Holder) {
        if (Holder.Place.Events && (Holder.Place.Events->AllEvents & ClipEvent::Unload))
            return true;
        auto* O = dynamic_cast<ClipObject*>(C.Binding.Get());
        return O && FRealm.Lookup(*O, "onUnload") != nullptr;
    });
    // A field leaving the tree is forgotten by the scene, and tree log lines go to the host's log.
    Root.SetFieldGone([this](const DefineEditText* Def) { FScene.ForgetField(Def); });
    Root.SetLog([this](const std::string& Line) { Log(Line); });
}

void Runtime::ReportTreeWarnings()
{
    for (Clip* R : Roots())
        for (std::string& W : R->TakeWarnings())
            Warn(W);
}

void Runtime::BindFields(Clip& C)
{
    // Sprite children are walked; other unbound placements go to FieldFor, which makes an object
    // only for edit text.
    for (auto& [Depth, Child] : C.Children()) {
        if (Child.Sprite)
            BindFields(*Child.Sprite);
        else if (!Child.Binding.Get())
            FieldFor(C, Child);
    }
}

void Runtime::RunScripts()
{
    // Each level's work in turn, until none is left (a script may queue work in another level).
    size_t Ran = 0;
    // Passes repeat over all roots until one finds no work, since a script in one level may queue
    // scripts in a level already passed.
    for (bool Again = true; Again;) {
        Again = false;
        for (Clip* Root : Roots()) {
            while (auto S = Root->NextScript()) {
                Again = true;
                // The count spans every level and every pass of this call; past the cap, every
                // queue is emptied without running, and a single warning is given.
                if (++Ran > MaxScriptsPerRun) {
                    Warn("scripts kept queueing new work; the rest is dropped");
                    for (Clip* R : Roots())
                        while (R->NextScript()) {
                        }
                    Again = false;
                    break;
                }
                Clip& C = *S->Target;
                if (C.Removed() && S->Events != ClipEvent::Unload)
                    continue;  // work for a clip that has gone
                // Frame actions run on the clip's object, which is made if needed; queued events
                // go through RunEvents with their holder.
                if (S->Actions) {
                    if (ClipObject* O = ObjectFor(C))
                        FMachine.Run(S->Actions->Actions, *O, true);
                } else {
                    RunEvents(C, S->Holder, S->Events);
                }
                ReportTreeWarnings();
            }
        }
    }
    // Removed clips are dropped only after all queues are empty, so their unload work has run
    // first.
    for (Clip* Root : Roots())
        Root->DropRemoved();
}

void Runtime::RegisterClass(const std::string& Name, avm1::Object* Ctor)
{
    // Names are kept in ASCII lower case, so registering "Foo" and then "foo" replaces the first;
    // a null constructor removes the name.
    std::string Key = Name;
    for (char& K : Key)
        if (K >= 'A' && K <= 'Z')
            K = char(K - 'A' + 'a');
    if (Ctor)
        FClasses[Key] = Ctor;
    else
        FClasses.erase(Key);
}

namespace {

// The constructor registered for the clip's library symbol, or nullptr.
avm1::Object* RegisteredClass(const std::map<std::string, avm1::Object*>& Classes, ClipObject& O)
{
    Clip* C = O.GetClip();
    DisplayObject* Holder = O.Holder();
    // Roots and clips without a holder never have a registered class; the symbol is sought in the
    // parent's library, where the placement's character id belongs.
    if (Classes.empty() || !C || !C->Parent() || !Holder)
        return nullptr;
    const Library& Lib = C->Parent()->Lib();
    // When several names export the same character, the first in map order wins.
    for (const auto& [Name, Ctor] : Classes)
        if (Lib.Exported(Name) == Holder->Place.CharacterId)
            return Ctor;
    return nullptr;
}

// A clip of a registered class takes its prototype and owns its constructor.
void TakeClass(avm1::Realm& R, const std::map<std::string, avm1::Object*>& Classes, ClipObject& O)
{
    if (avm1::Object* Ctor = RegisteredClass(Classes, O)) {
        O.SetProto(R.Get(*Ctor, "prototype").ObjectOrNull());
        O.Define("constructor", avm1::Value(Ctor), avm1::PropFlag::DontEnum);
    }
}

}  // namespace

// The constructor of the clip's registered class or, without one, its onConstruct method.
// The clip takes the class's prototype and owns its constructor before its construct events run.
void Runtime::Construct(ClipObject& O, const avm1::Value& Init)
{
    // Constructed is set on the first call, so a clip is constructed once, however many construct
    // events reach it.
    if (std::exchange(O.Constructed, true))
        return;
    // The properties of an init object are set in the order they were made, through the setters
    // of the clip's class, before its constructor runs.
    auto ApplyInit = [&] {
        avm1::Object* From = Init.ObjectOrNull();
        if (!From)
            return;
        const std::vector<std::string> Names = FRealm.ForInNames(*From);
        // ForInNames is walked from its end, and each value goes through Put, so the setters on
        // the clip's prototype run.
        for (auto It = Names.rbegin(); It != Names.rend(); ++It)
            FRealm.Put(O, *It, FRealm.Get(*From, *It));
    };
    // On the class path, the prototype and constructor property come first, then the init
    // properties, then the constructor with the clip as its object; onConstruct is not called.
    if (avm1::Object* Ctor = RegisteredClass(FClasses, O)) {
        TakeClass(FRealm, FClasses, O);
        ApplyInit();
        FMachine.Construct(avm1::Value(Ctor), O);
        return;
    }
    ApplyInit();
    RunHandler(O, "onConstruct");
}

// The clip events of Kind of a clip's placement (those its event flags name), then its method for
// them; on construct, then the constructor of its class.
void Runtime::RunEvents(Clip& C, DisplayObject* Holder, uint32_t Kind)
{
    const ClipActions* Events = Holder ? Holder->Place.Events : nullptr;
    bool Has = false;
    if (Events)
        for (const ClipActionRecord& E : Events->Records)
            Has = Has || (E.Events & Kind & Events->AllEvents);
    // Only load, unload and enter frame have methods; other kinds run only clip events.
    const char* Method = Kind == ClipEvent::Load        ? "onLoad"
                         : Kind == ClipEvent::Unload    ? "onUnload"
                         : Kind == ClipEvent::EnterFrame ? "onEnterFrame"
                                                         : nullptr;
    if (C.Definition().Button)
        return;  // buttons have no clip events
    ClipObject* O = dynamic_cast<ClipObject*>(C.Binding.Get());
    // No object is made for a clip without one unless clip events would run, a class might claim
    // it on construct, or MovieClip.prototype has the method.
    if (!O && !Has && !((Kind & ClipEvent::Construct) && !FClasses.empty())) {
        // Without an object of its own, only a method MovieClip.prototype has would run.
        if (!Method || !FMovieClipProto || !FRealm.Lookup(*FMovieClipProto, Method))
            return;
    }
    if (!O)
        O = ObjectFor(C, Holder);
    if (!O)
        return;
    // The class prototype is taken before the clip events run, so the events already see its
    // methods; Construct then finishes the class.
    if ((Kind & ClipEvent::Construct) && !O->Constructed)
        TakeClass(FRealm, FClasses, *O);
    if (Has)
        for (const ClipActionRecord& E : Events->Records)
            if ((E.Events & Kind & Events->AllEvents) && O->Alive())
                FMachine.Run(E.Actions.Actions, *O);
    if (Method && O->Alive())
        RunHandler(*O, Method);
    if ((Kind & ClipEvent::Construct) && O->Alive())
        Construct(*O);
}

// The clips of the tree, parents before children and children in depth order, each with its
// script object and the clip events of its placement (or nullptr). Clips without events are
// listed when they have a script object already (their methods may handle the event).
std::vector<std::pair<ClipObject*, const ClipActions*>> Runtime::EventTargets(Clip& C)
{
    std::vector<Clip*> Clips;
    // Uses an explicit stack, with children pushed in reverse depth order so they pop in depth
    // order. A root holding A (which holds A1) at depth 1 and B at depth 2 lists root, A, A1, B.
    std::vector<Clip*> Pending{&C};
    while (!Pending.empty()) {
        Clip* Cur = Pending.back();
        Pending.pop_back();
        Clips.push_back(Cur);
        for (auto It = Cur->Children().rbegin(); It != Cur->Children().rend(); ++It)
            if (It->second.Sprite)
                Pending.push_back(It->second.Sprite.get());
    }
    std::vector<std::pair<ClipObject*, const ClipActions*>> Out;
    for (Clip* K : Clips) {
        ClipObject* O = nullptr;
        const ClipActions* Events = nullptr;
        // The events are those of the placement in the parent's display list; roots have none.
        if (K->Parent())
            for (auto& [Depth, Child] : K->Parent()->Children())
                if (Child.Sprite.get() == K)
                    Events = Child.Place.Events;
        if (Events)
            O = ObjectFor(*K);
        else if (ScriptBinding* B = K->Binding.Get())
            O = dynamic_cast<ClipObject*>(B);
        if (O)
            Out.emplace_back(O, Events);
    }
    return Out;
}

void Runtime::RunHandler(ClipObject& O, const char* Name)
{
    avm1::Value Handler = FRealm.Get(O, Name);
    // Only a function value is called, with the clip as this and no arguments; anything else under
    // the name is ignored.
    if (dynamic_cast<avm1::FunctionObject*>(Handler.ObjectOrNull()))
        FMachine.Invoke(Handler, avm1::Value(static_cast<avm1::Object*>(&O)));
}

void Runtime::RunClipEvents(Clip& C, uint32_t Kind, const char* Handler)
{
    for (auto& [O, Events] : EventTargets(C)) {
        if (Events)
            for (const ClipActionRecord& E : Events->Records)
                if ((E.Events & Kind & Events->AllEvents) && O->Alive())
                    FMachine.Run(E.Actions.Actions, *O);
        if (O->Alive())
            RunHandler(*O, Handler);
    }
}

void Runtime::Mouse(MouseInput Kind, double X, double Y)
{
    // Non-finite positions are ignored, and the others are clamped to ±1e9 twips before handlers
    // read them.
    if (!std::isfinite(X) || !std::isfinite(Y))
        return;
    FMouse = render::Point{std::clamp(X, -1e9, 1e9), std::clamp(Y, -1e9, 1e9)};
    FMachine.BeginFrame();
    switch (Kind) {
    case MouseInput::Move:
        for (Clip* R : Roots())
            RunClipEvents(*R, ClipEvent::MouseMove, "onMouseMove");
        break;
    case MouseInput::Down:
        for (Clip* R : Roots())
            RunClipEvents(*R, ClipEvent::MouseDown, "onMouseDown");
        break;
    case MouseInput::Up:
        for (Clip* R : Roots())
            RunClipEvents(*R, ClipEvent::MouseUp, "onMouseUp");
        break;
    }
    ReportTreeWarnings();
    RunScripts();  // the frames that handlers went to
    Collect();
}

render::Point Runtime::MouseIn(const Clip& C) const
{
    render::Transform2D ToRoot;
    // The placements from C up to its root are composed, leaving out the root's own placement; a
    // transform with no inverse gives (0, 0).
    for (const Clip* K = &C; K->Parent(); K = K->Parent())
        for (const auto& [Depth, Child] : K->Parent()->Children())
            if (Child.Sprite.get() == K)
                ToRoot = render::Transform2D::FromMatrix(Child.Place.Transform) * ToRoot;
    std::optional<render::Transform2D> FromRoot = ToRoot.Inverse();
    return FromRoot ? FromRoot->Apply(FMouse) : render::Point{0, 0};
}

void Runtime::MarkTree(avm1::Tracer& T, Clip& C)
{
    if (auto* O = dynamic_cast<ClipObject*>(C.Binding.Get()))
        T.Mark(static_cast<avm1::Object*>(O));
    for (auto& [Depth, Child] : C.Children()) {
        if (auto* F = dynamic_cast<FieldObject*>(Child.Binding.Get()))
            T.Mark(static_cast<avm1::Object*>(F));
        if (Child.Sprite)
            MarkTree(T, *Child.Sprite);
    }
}

void Runtime::Collect()
{
    // When the objects or the memory held have doubled since the last collection.
    const size_t Count = FRealm.GetHeap().Count(), Held = Budget()->Used();
    // With 10000 objects live after the last collection, the next one comes at 24096 objects, or
    // once the memory held reaches twice its last level plus 1 MiB.
    if (Count < 2 * FLiveAfterCollect + 4096 && Held < 2 * FHeldAfterCollect + (size_t(1) << 20))
        return;
    // Marked besides the trees: the prototypes, registered classes, pending loads and inits,
    // playing sounds and the focus.
    FRealm.Collect([this](avm1::Tracer& T) {
        T.Mark(FMovieClipProto);
        T.Mark(FButtonProto);
        T.Mark(FTextFieldProto);
        for (const auto& [Name, Ctor] : FClasses)
            T.Mark(Ctor);
        T.Mark(FTextFormatProto);
        for (const PendingLoad& L : FLoads) {
            T.Mark(L.Target);
            T.Mark(L.ClipLoader);
        }
        for (const LoadInit& I : FInits) {
            T.Mark(I.Loader);
            T.Mark(static_cast<avm1::Object*>(I.Target));
        }
        for (avm1::Object* S : ActiveSounds)
            T.Mark(S);
        T.Mark(Focus);
        for (Clip* R : Roots())
            MarkTree(T, *R);
    });
    FLiveAfterCollect = FRealm.GetHeap().Count();
    FHeldAfterCollect = Budget()->Used();
}

void Runtime::Render(render::Canvas& Target)
{
    Render(Target, FScene.StageTransform(Target.Width(), Target.Height()), FScene.MovieBackground());
}

void Runtime::Render(render::Canvas& Target, const render::Transform2D& Stage, Rgba Background)
{
    avm1::MakeCurrent(Budget());
    std::vector<const Clip*> Levels;
    for (Clip* R : Roots())
        Levels.push_back(R);
    // LOW quality draws without anti-aliasing.
    render::SetAliased(FOptions.Quality == StageQuality::Low);
    FScene.Render(Levels, Target, Stage, Background);
    render::SetAliased(false);
    const auto& W = FScene.Warnings();
    // FSceneWarnings counts the warnings already passed on, so each scene warning is warned once.
    for (; FSceneWarnings < W.size(); ++FSceneWarnings)
        Warn(W[FSceneWarnings]);
}

render::Transform2D Runtime::ToRoot(Clip& C)
{
    render::Transform2D M;
    // Unlike MouseIn, this walks the chain through script objects, so objects are made for the
    // clips along the way.
    for (Clip* K = &C; K->Parent(); K = K->Parent())
        if (ClipObject* O = ObjectFor(*K); O && O->Holder())
            M = render::Transform2D::FromMatrix(O->Holder()->Place.Transform) * M;
    return M;
}

render::Transform2D Runtime::ToStage(Clip& C)
{
    // Adds the root holder's own placement to the path from C to its root.
    return render::Transform2D::FromMatrix(FRootHolder.Place.Transform) * ToRoot(C);
}

namespace {

bool InBox(const Rect& R, render::Point P)
{
    return P.X >= R.XMin && P.X <= R.XMax && P.Y >= R.YMin && P.Y <= R.YMax;
}

// Whether stage point P falls on what C shows, ToC taking C's space to the stage's. Like painting:
// what scripts drew into C, then its children in depth order, each clip layer masking the depths
// up to its own.
bool Hits(Scene& S, const Clip& C, const render::Transform2D& ToC, render::Point P)
{
    auto HitsChild = [&](const DisplayObject& O) {
        const render::Transform2D M = ToC * render::Transform2D::FromMatrix(O.Place.Transform);
        if (O.Sprite)
            return Hits(S, *O.Sprite, M, P);
        // Non-sprite children test P mapped back into their own space; a transform with no inverse
        // never hits.
        const auto Back = M.Inverse();
        if (!Back)
            return false;
        const render::Point L = Back->Apply(P);
        if (O.Field)
            return InBox(O.Field->Bounds, L);
        if (O.Bitmap)
            return O.Bitmap->Width() > 0 && InBox(Rect{0, O.Bitmap->Width() * 20, 0, O.Bitmap->Height() * 20}, L);
        const TagValue* V = C.Lib().Character(O.Place.CharacterId);
        if (!V)
            return false;
        // Shapes check their bounds before the exact fill test; morphs go straight to the test of
        // the shape at their ratio.
        if (auto* Shape = std::get_if<DefineShape>(V))
            return InBox(Shape->Bounds, L) && render::ShapeContains(S.Compiled(*Shape), L);
        if (auto* Morph = std::get_if<DefineMorphShape>(V))
            return render::ShapeContains(S.Compiled(*Morph, O.ShapeRatio), L);
        if (auto* T = std::get_if<DefineText>(V))
            return InBox(T->Bounds, L);
        if (auto* E = std::get_if<DefineEditText>(V))
            return InBox(E->Bounds, L);
        return false;
    };
    if (!C.Drawn.Empty())
        if (const auto Back = ToC.Inverse(); Back && render::ShapeContains(C.Drawn.Shape(), Back->Apply(P)))
            return true;
    struct Layer {
        int32_t LastDepth;
        bool Hit;
    };
    // Holds the open mask layers, innermost last. A mask with ClipDepth D at depth d < D opens a
    // layer under which children up to depth D are tested. A layer whose mask missed closes them
    // all, including layers nested inside it.
    std::vector<Layer> Layers;
    for (const auto& [Depth, Child] : C.Children()) {
        while (!Layers.empty() && Layers.back().LastDepth < Depth)
            Layers.pop_back();
        // Invisible children neither hit nor mask.
        if (!Child.Visible)
            continue;
        const bool Open = Layers.empty() || Layers.back().Hit;
        // A mask itself never counts as a hit, and one whose ClipDepth is not above its own depth
        // masks nothing.
        if (Child.Place.ClipDepth) {
            if (Child.Place.ClipDepth > Depth)
                Layers.push_back({Child.Place.ClipDepth, Open && HitsChild(Child)});
            continue;
        }
        if (Open && HitsChild(Child))
            return true;
    }
    return false;
}

}  // namespace

bool Runtime::ShowsAt(Clip& C, render::Point P)
{
    return Hits(FScene, C, ToStage(C), P);
}

// ---- Player

Player::Player(std::span<const uint8_t> Swf, PlayerOptions Options)
{
    Movie M = DecodeMovie(Swf, AsPlayerReads());
    // The warnings are copied before the movie is moved into the runtime.
    std::vector<std::string> Notes = M.Warnings;
    FRuntime = std::make_unique<Runtime>(std::move(M), std::move(Options));
    FRuntime->AddLoadWarnings(Notes);
    // The runtime records the length of the bytes given, which FileBytes prefers for the root.
    FRuntime->SetFileBytes(Swf.size());
}

Player::~Player() = default;

void Player::Advance()
{
    FRuntime->Advance();
}

void Player::Render(render::Canvas& Target)
{
    FRuntime->Render(Target);
}

void Player::Render(uint8_t* Bgra, int Width, int Height, int Stride)
{
    // Nothing is drawn unless each row of Stride bytes holds Width pixels of 4 bytes.
    if (!Bgra || Width <= 0 || Height <= 0 || Stride < 4 * Width)
        return;
    render::Canvas C(Width, Height);
    FRuntime->Render(C);
    // The canvas's own stride may differ from the host's, so rows are copied one by one.
    for (int Y = 0; Y < Height; ++Y)
        std::memcpy(Bgra + size_t(Y) * size_t(Stride), C.Data() + size_t(Y) * size_t(C.Stride()), size_t(4 * Width));
}

void Player::Render(render::Canvas& Target, const render::Transform2D& Stage, Rgb Background)
{
    FRuntime->Render(Target, Stage, Rgba{Background.R, Background.G, Background.B, 255});
}

render::Transform2D Player::StageTransform(int Width, int Height) const
{
    return FRuntime->GetScene().StageTransform(Width, Height);
}

void Player::MouseMove(double X, double Y)
{
    // Host pixels become twips, 20 to a pixel.
    FRuntime->Mouse(Runtime::MouseInput::Move, X * 20, Y * 20);
}

void Player::MouseDown(double X, double Y)
{
    FRuntime->Mouse(Runtime::MouseInput::Down, X * 20, Y * 20);
}

void Player::MouseUp(double X, double Y)
{
    FRuntime->Mouse(Runtime::MouseInput::Up, X * 20, Y * 20);
}

void Player::SetVariable(std::string_view Path, std::string_view Text)
{
    // The value is always set as a string.
    FRuntime->Machine().BeginFrame();
    FRuntime->Machine().SetPath(FRuntime->RootObject(), Path, avm1::Value(Text));
}

std::optional<std::string> Player::GetVariable(std::string_view Path)
{
    FRuntime->Machine().BeginFrame();
    avm1::Value V = FRuntime->Machine().GetPath(FRuntime->RootObject(), Path);
    // An undefined variable gives nothing; any other value is converted with the realm's ToString.
    if (V.IsUndefined())
        return std::nullopt;
    return avm1::ToString(FRuntime->GetRealm(), V);
}

void Player::Play()
{
    FRuntime->RootClip().Play();
}

void Player::Stop()
{
    FRuntime->RootClip().Stop();
}

bool Player::Playing() const
{
    return FRuntime->RootClip().Playing();
}

void Player::GotoFrame(int Frame)
{
    FRuntime->RootClip().GotoFrame(Frame);
    RunEnteredScripts();
}

void Player::RunEnteredScripts()
{
    FRuntime->Machine().BeginFrame();
    FRuntime->RunPendingScripts();
}

int Player::CurrentFrame() const
{
    // The runtime's frames count from 1; the host sees them from 0, and also sees 0 before the
    // first frame.
    return std::max(FRuntime->RootClip().CurrentFrame() - 1, 0);
}

int Player::TotalFrames() const
{
    return FRuntime->RootClip().TotalFrames();
}

std::optional<ClipState> Player::ClipAt(std::string_view Target)
{
    ClipObject* C = TargetClip(*FRuntime, Target);
    if (!C)
        return std::nullopt;
    ClipState S;
    S.Frame = C->CurrentFrame() - 1;
    S.TotalFrames = C->TotalFrames();
    S.Playing = C->GetClip()->Playing();
    const auto& Frames = C->GetClip()->Definition().Frames;
    // The label reported is the first of the current frame's labels. Before the first frame, Frame
    // is -1, which as a size_t is past every frame and gives no label.
    if (size_t(S.Frame) < Frames.size() && !Frames[size_t(S.Frame)].Labels.empty())
        S.Label = Frames[size_t(S.Frame)].Labels.front();
    return S;
}

bool Player::PlayClip(std::string_view Target)
{
    ClipObject* C = TargetClip(*FRuntime, Target);
    if (C)
        C->Play();
    return C;
}

bool Player::StopClip(std::string_view Target)
{
    ClipObject* C = TargetClip(*FRuntime, Target);
    if (C)
        C->Stop();
    return C;
}

bool Player::GotoClipFrame(std::string_view Target, int Frame)
{
    ClipObject* C = TargetClip(*FRuntime, Target);
    // Frame counts from 0 here and must lie within the clip's frames; the clip stays playing or
    // stopped as it was.
    if (!C || Frame < 0 || Frame >= C->TotalFrames())
        return false;
    C->GotoFrame(Frame, C->GetClip()->Playing());
    RunEnteredScripts();
    return true;
}

bool Player::GotoClipLabel(std::string_view Target, std::string_view Label)
{
    ClipObject* C = TargetClip(*FRuntime, Target);
    if (!C || !C->GotoLabel(Label, C->GetClip()->Playing()))
        return false;
    RunEnteredScripts();
    return true;
}

int Player::Version() const
{
    return FRuntime->Lib().Source().Header.Version;
}

double Player::FrameRate() const
{
    // The header rate is 8.8 fixed point: 6144 gives 24 frames a second.
    return FRuntime->Lib().Source().Header.FrameRate / 256.0;
}

Rect Player::Stage() const
{
    return FRuntime->Lib().Source().Header.FrameSize;
}

int Player::StageWidth() const
{
    const Rect S = Stage();
    // Stage edges are in twips and are rounded to whole pixels: 11000 twips gives 550.
    return int(std::lround((S.XMax - S.XMin) / 20.0));
}

int Player::StageHeight() const
{
    const Rect S = Stage();
    return int(std::lround((S.YMax - S.YMin) / 20.0));
}

Rgb Player::Background() const
{
    // The first background colour tag wins; with none, the background is white.
    for (const TypedTag& T : FRuntime->Lib().Source().Tags)
        if (auto* B = std::get_if<SetBackgroundColor>(&T.Value))
            return B->Color;
    return Rgb{255, 255, 255};
}

StageQuality Player::Quality() const
{
    return FRuntime->Options().Quality;
}

std::optional<StageQuality> ParseStageQuality(std::string_view Name)
{
    // Both sides are lower-cased, so "low", "Low" and "LOW" all give Low.
    std::string Lower(Name);
    for (char& C : Lower)
        C = char(std::tolower(static_cast<unsigned char>(C)));
    for (StageQuality Q : {StageQuality::Low, StageQuality::Medium, StageQuality::High, StageQuality::Best}) {
        std::string Known = StageQualityName(Q);
        for (char& C : Known)
            C = char(std::tolower(static_cast<unsigned char>(C)));
        if (Lower == Known)
            return Q;
    }
    return std::nullopt;
}

const char* StageQualityName(StageQuality Q)
{
    switch (Q) {
    case StageQuality::Low: return "LOW";
    case StageQuality::Medium: return "MEDIUM";
    case StageQuality::High: return "HIGH";
    case StageQuality::Best: return "BEST";
    }
    // Reached only for a value outside the four named ones.
    return "HIGH";
}

void Player::SetTraceSink(TraceSink Sink)
{
    // Replaces the sink that Trace, Log and Warn write to from then on.
    FRuntime->Options().Sink = std::move(Sink);
}

std::vector<std::string> Player::LoadWarnings() const
{
    return FRuntime->LoadWarnings();
}

}  // namespace swf::player
