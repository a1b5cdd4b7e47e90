// loadVariables, loadMovie and unloadMovie: GetURL and GetURL2 requests queue a load, and the next
// frame does it before the timelines advance, as Flash does a load once the file has arrived.
#include <algorithm>
#include <exception>
#include <iterator>

#include "Builtins.h"
#include "Loader.h"
#include "Runtime.h"

namespace swf::player {

namespace {

// "_level3" as 3.
std::optional<int> LevelNumber(std::string_view Target)
{
    // At most 9 digits can follow the prefix (lengths 7 to 15), so N stays under 10^9 and fits an
    // int. "_Level03" gives 3; "_level" alone or "_level2a" gives nothing.
    if (Target.size() <= 6 || Target.size() > 15 || !SameNameIgnoringCase(std::string(Target.substr(0, 6)), "_level"))
        return std::nullopt;
    int N = 0;
    for (char C : Target.substr(6)) {
        if (C < '0' || C > '9')
            return std::nullopt;
        N = N * 10 + (C - '0');
    }
    return N;
}

}  // namespace

// True when any edit text in the library names a variable and has initial text; Runtime then sets
// FBindInitialText, so Advance runs BindFields after each timeline advance.
bool HasBoundInitialText(const Library& Lib)
{
    for (const TypedTag& T : Lib.Source().Tags)
        if (auto* E = std::get_if<DefineEditText>(&T.Value))
            if (!E->VariableName.empty() && E->InitialText)
                return true;
    return false;
}

namespace {

// Compares the leading bytes with three fixed signatures; a file shorter than a signature cannot
// match it.
bool IsImage(const std::vector<uint8_t>& B)
{
    auto Starts = [&B](std::initializer_list<uint8_t> Sig) {
        return B.size() >= Sig.size() && std::equal(Sig.begin(), Sig.end(), B.begin());
    };
    return Starts({0xFF, 0xD8}) || Starts({0x89, 'P', 'N', 'G'}) || Starts({'G', 'I', 'F', '8'});
}

}  // namespace

void Runtime::GetUrl(const avm1::UrlRequest& R)
{
    constexpr std::string_view Scheme = "fscommand:";
    // The fscommand: prefix is matched without case. The rest of the URL and the target go to the
    // host's callback, and nothing is loaded, even when there is no callback.
    if (R.Url.size() >= Scheme.size() && SameNameIgnoringCase(R.Url.substr(0, Scheme.size()), std::string(Scheme))) {
        if (FOptions.FSCommand)
            FOptions.FSCommand(R.Url.substr(Scheme.size()), R.Target);
        return;
    }
    // A data load, with a target object for its text, is queued as it is; when the queue is full,
    // the target is handed no text at once instead of waiting.
    if (R.DataTarget) {
        if (FLoads.size() < MaxPendingLoads)
            FLoads.push_back(PendingLoad{R.Url, R.DataTarget, false, true});
        else
            avm1::DeliverLoadedText(FRealm, *R.DataTarget, std::nullopt);
        return;
    }
    const std::optional<int> Level = LevelNumber(R.Target);
    if (!Level && !R.LoadTarget && !R.LoadVariables)
        return;  // a page for a browser window: nothing to show it in
    PendingLoad L{R.Url, nullptr, R.LoadVariables};
    if (Level) {
        L.Level = *Level;
        // loadVariables into a level above 0 needs that level to exist; into level 0, Target stays
        // null and Load later uses the root object. loadMovie into a level keeps only the number,
        // so ReplaceClip may create the level.
        if (R.LoadVariables && *Level != 0) {
            L.Target = this->Level(*Level);
            if (!L.Target) {
                Warn(R.Url + " not loaded: nothing is loaded in _level" + std::to_string(*Level));
                return;
            }
        }
    } else {
        avm1::TimelineObject* Base = R.Caller ? R.Caller : &RootObject();
        // The target path is read from the calling timeline, or from the root when there is no
        // caller; an empty target means that timeline itself.
        avm1::Object* T = R.Target.empty() ? Base : FMachine.GetPath(*Base, R.Target).ObjectOrNull();
        auto* Clip = dynamic_cast<ClipObject*>(T);
        auto* Field = dynamic_cast<FieldObject*>(T);
        if (!Clip && !(Field && R.LoadVariables)) {
            Warn((R.Url.empty() ? std::string("unloadMovie") : R.Url + " not loaded") + ": no clip " + R.Target);
            return;
        }
        // The root's own content is level 0's.
        if (!Clip || Clip->GetClip()->Parent() || R.LoadVariables)
            L.Target = T;
        else
            L.Level = LevelOf(*Clip->GetClip());
    }
    // The full-queue warning is given once until RunLoads clears the flag at the next frame.
    if (FLoads.size() >= MaxPendingLoads) {
        if (!std::exchange(FLoadsFullReported, true))
            Warn(std::to_string(MaxPendingLoads) + " loads wait for the next frame; further ones are dropped");
        return;
    }
    FLoads.push_back(std::move(L));
}

void Runtime::RunLoads()
{
    // The whole queue is taken first, so loads queued while these run wait for a later pass.
    std::vector<PendingLoad> Loads = std::exchange(FLoads, {});
    FLoadsFullReported = false;
    for (PendingLoad& L : Loads)
        Load(L);
}

void Runtime::Load(PendingLoad& L)
{
    if (L.Data) {
        LoadData(L);
        return;
    }
    // A placed target whose display entry has gone is dropped without a warning or events.
    if (auto* P = dynamic_cast<PlacedObject*>(L.Target); P && !P->Holder())
        return;  // the target is gone
    auto* Clip = dynamic_cast<ClipObject*>(L.Target);
    // An empty URL that is not loadVariables is unloadMovie; a null Clip means the level is
    // unloaded.
    if (L.Url.empty() && !L.Variables) {
        Unload(Clip, L.Level);
        return;
    }
    // Stays the reported reason when no loader is set.
    std::string Error = "the player has no loader";
    std::optional<std::vector<uint8_t>> Bytes;
    if (FOptions.Loader)
        Bytes = FOptions.Loader(L.Url, Error);
    // The clip loaded into, once there is one.
    auto Into = [&]() -> ClipObject* {
        // Looked up again before each broadcast, since listener scripts may remove the clip or the
        // level; a dead clip yields null and that event is skipped.
        if (Clip)
            return Clip->Alive() ? Clip : nullptr;
        return static_cast<ClipObject*>(Level(L.Level));
    };
    if (!Bytes) {
        // A loader failure reports URLNotFound to a MovieClipLoader; bytes that fail in LoadMovie
        // report LoadNeverCompleted below.
        Warn(L.Url + " not loaded: " + Error);
        if (ClipObject* O = Into(); L.ClipLoader && O)
            Broadcast(*L.ClipLoader, "onLoadError", *O, {avm1::Value("URLNotFound"), avm1::Value(0.0)});
        return;
    }
    if (L.Variables) {
        // Variables go to the target, or to the root for level 0, whose Target was left null.
        LoadVariables(L.Target ? L.Target : &RootObject(),
                      std::string_view(reinterpret_cast<const char*>(Bytes->data()), Bytes->size()));
        return;
    }
    size_t Shown = 0;
    // LoadMovie returns true with Shown 0 for a file that is not a movie. A MovieClipLoader then
    // still sees it start, progress with 0 of 0 bytes and complete.
    if (!LoadMovie(L.Url, Clip, L.Level, std::move(*Bytes), Shown)) {
        if (ClipObject* O = Into(); L.ClipLoader && O)
            Broadcast(*L.ClipLoader, "onLoadError", *O, {avm1::Value("LoadNeverCompleted"), avm1::Value(0.0)});
        return;
    }
    // A movie's variables in its address (flashvars), before its first frame runs.
    if (const size_t Q = L.Url.find('?'); Q != std::string::npos && Shown > 0)
        for (auto& [Name, Value] : DecodeVariables(std::string_view(L.Url).substr(Q + 1), FRealm.Version() < 6))
            if (ClipObject* O = Into())
                FRealm.Put(*O, Name, avm1::Value(Value));
    // Without a MovieClipLoader the load ends here; the events below go only to that loader's
    // listeners.
    if (!L.ClipLoader)
        return;
    // The whole file has arrived at once: it starts, progresses to its end and completes
    // together; onLoadInit follows once its first frame has run.
    if (ClipObject* O = Into())
        Broadcast(*L.ClipLoader, "onLoadStart", *O);
    if (ClipObject* O = Into())
        Broadcast(*L.ClipLoader, "onLoadProgress", *O, {avm1::Value(double(Shown)), avm1::Value(double(Shown))});
    if (ClipObject* O = Into())
        Broadcast(*L.ClipLoader, "onLoadComplete", *O, {avm1::Value(0.0)});
    // onLoadInit is queued rather than sent; RunLoadInits sends it after the next RunScripts in
    // Advance, once the new first frame has run.
    if (ClipObject* O = Into())
        FInits.push_back(LoadInit{L.ClipLoader, O});
}

// The most recent load first.
void Runtime::RunLoadInits()
{
    // Inits queued while these broadcasts run wait for the next frame. The list is walked
    // backward, and targets that died in the meantime are skipped.
    std::vector<LoadInit> Inits = std::exchange(FInits, {});
    for (auto It = Inits.rbegin(); It != Inits.rend(); ++It)
        if (It->Target->Alive())
            Broadcast(*It->Loader, "onLoadInit", *It->Target);
}

void Runtime::Broadcast(avm1::Object& Loader, const char* Event, ClipObject& Target, std::vector<avm1::Value> Args)
{
    // Listeners receive the event name, then the clip, then Args, through the loader's own
    // broadcastMessage with the loader as this.
    Args.insert(Args.begin(), {avm1::Value(Event), avm1::Value(static_cast<avm1::Object*>(&Target))});
    FMachine.Invoke(FRealm.Get(Loader, "broadcastMessage"), avm1::Value(&Loader), Args);
    ReportTreeWarnings();
}

void Runtime::LoadClip(avm1::Object& Loader, std::string Url, ClipObject* Target, int Level)
{
    // Shares the queue cap and the once-per-frame warning with GetUrl; a dropped request gets no
    // onLoadError.
    if (FLoads.size() >= MaxPendingLoads) {
        if (!std::exchange(FLoadsFullReported, true))
            Warn(std::to_string(MaxPendingLoads) + " loads wait for the next frame; further ones are dropped");
        return;
    }
    // A root's own content is its level's.
    if (Target && !Target->GetClip()->Parent()) {
        // A level's root is replaced through its level number, so its holder keeps its placement.
        Level = LevelOf(*Target->GetClip());
        Target = nullptr;
    }
    PendingLoad L{std::move(Url), Target};
    L.ClipLoader = &Loader;
    L.Level = Level;
    FLoads.push_back(std::move(L));
}

void Runtime::RunDataLoads()
{
    // stable_partition keeps plain loadMovie and loadVariables requests in front, in order, for
    // the next frame's RunLoads. Data loads and MovieClipLoader loads move to the back and run
    // now, in their queued order.
    const auto Data = std::stable_partition(FLoads.begin(), FLoads.end(), [](const PendingLoad& L) { return !L.Data && !L.ClipLoader; });
    std::vector<PendingLoad> Loads(std::make_move_iterator(Data), std::make_move_iterator(FLoads.end()));
    FLoads.erase(Data, FLoads.end());
    for (PendingLoad& L : Loads)
        Load(L);
}

// The file's text (a UTF-8 byte order mark dropped) to the target's onData; nothing when it cannot
// be read or held.
void Runtime::LoadData(const PendingLoad& L)
{
    std::string Error = "the player has no loader";
    std::optional<std::vector<uint8_t>> Bytes;
    if (FOptions.Loader)
        Bytes = FOptions.Loader(L.Url, Error);
    // Length and memory are checked before the text is made; a refusal warns and still reaches
    // DeliverLoadedText, with no text.
    if (Bytes && !FRealm.CheckStringLength(Bytes->size())) {
        Error = "it is longer than a string may be";
        Bytes.reset();
    }
    if (Bytes && !Budget()->Admits(Bytes->size())) {
        Error = "it would fill the movie's memory budget of " + Budget()->CapText();
        Bytes.reset();
    }
    std::optional<std::string> Text;
    if (Bytes) {
        // Only a UTF-8 BOM is skipped; all other bytes pass through as they are, whatever the
        // movie version.
        size_t Skip = Bytes->size() >= 3 && (*Bytes)[0] == 0xEF && (*Bytes)[1] == 0xBB && (*Bytes)[2] == 0xBF ? 3 : 0;
        Text.emplace(reinterpret_cast<const char*>(Bytes->data()) + Skip, Bytes->size() - Skip);
    } else {
        Warn(L.Url + " not loaded: " + Error);
    }
    avm1::DeliverLoadedText(FRealm, *L.Target, Text);
    ReportTreeWarnings();
}

void Runtime::LoadVariables(avm1::Object* Target, std::string_view Text)
{
    for (auto& [Name, Value] : DecodeVariables(Text, FRealm.Version() < 6))
        FRealm.Put(*Target, Name, avm1::Value(Value));
    // Only a clip gets data events; a text field just takes the variables.
    if (auto* C = dynamic_cast<ClipObject*>(Target))
        RunDataEvent(*C);
    ReportTreeWarnings();
}

bool Runtime::LoadMovie(const std::string& Url, ClipObject* Target, int Level, std::vector<uint8_t> Bytes, size_t& Shown)
{
    Shown = 0;
    // Relative addresses and an empty clip's library are those of the clip loaded into (the
    // first movie's for a new level).
    const Clip& Into = Target ? *Target->GetClip() : Level == 0 ? RootClip() : FLevels.count(Level) ? *FLevels[Level].Sprite : RootClip();
    // The file must start with F, C or Z followed by W and S; anything else counts as loaded
    // without replacing the clip.
    const bool Swf = Bytes.size() >= 3 && (Bytes[0] == 'F' || Bytes[0] == 'C' || Bytes[0] == 'Z') && Bytes[1] == 'W' && Bytes[2] == 'S';
    if (!Swf) {
        // A loader reports such a file as loaded, none of its bytes shown; the clip stays as it was.
        Warn(Url + (IsImage(Bytes) ? " not loaded: images are not loaded into clips" : " not loaded: not a movie"));
        return true;
    }
    const avm1::BudgetRef& Memory = Budget();
    auto Refuse = [&] { Warn(Url + " not loaded: it would fill the movie's memory budget of " + Memory->CapText()); };
    // The raw bytes are checked first, before decoding; HoldMovie later charges the larger decoded
    // estimate.
    if (!Memory->Admits(Bytes.size())) {
        Refuse();
        return false;
    }
    std::unique_ptr<Library> Lib;
    // SwfError is caught before std::exception so that its own reason is reported.
    try {
        Lib = std::make_unique<Library>(DecodeMovie(Bytes, AsPlayerReads()));
    } catch (const SwfError& E) {
        Warn(Url + " not loaded: " + E.Reason());
        return false;
    } catch (const std::exception& E) {
        Warn(Url + " not loaded: " + E.what());
        return false;
    }
    // A FileAttributes tag with the ActionScript 3 flag refuses the whole movie.
    for (const TypedTag& T : Lib->Source().Tags)
        if (auto* F = std::get_if<FileAttributes>(&T.Value); F && (F->Flags & FileAttributes::ActionScript3)) {
            Warn(Url + " not loaded: it is an ActionScript 3 movie");
            return false;
        }
    if (!HoldMovie(*Lib, Bytes.size())) {
        Refuse();
        return false;
    }
    for (const std::string& W : Lib->Warnings())
        FLoadWarnings.push_back(Url + ": " + W);
    // Once any loaded movie has bound initial text, fields are bound every frame from then on.
    FBindInitialText = FBindInitialText || HasBoundInitialText(*Lib);
    Shown = Bytes.size();
    // Sources are keyed by library. The URL is resolved against the URL of the clip loaded into,
    // so relative loads from the new movie start beside it.
    FSources[Lib.get()] = MovieSource{ResolveUrl(UrlOf(Into), Url), Bytes.size()};
    FMovies.push_back(std::move(Lib));
    // FMovies owns the library; ReplaceClip builds its root timeline in the target's or the
    // level's holder.
    ReplaceClip(Target, Level, *FMovies.back(), FMovies.back()->Root());
    return true;
}

std::string Runtime::UrlOf(const Clip& C) const
{
    // Clips of a library with no recorded URL give an empty string, which ResolveUrl treats as no
    // base.
    const auto It = FSources.find(&C.Lib());
    return It != FSources.end() ? It->second.Url : std::string();
}

size_t Runtime::BytesTotal(const Clip& C) const
{
    const TimelineDef& Def = C.Definition();
    // A library's root timeline reports its header's FileLength; a sprite reports the span from
    // its first tag to the end of its last.
    if (&Def == &C.Lib().Root())
        return C.Lib().Source().Header.FileLength;
    // A definition with Id 0 has no sprite tag to measure.
    if (Def.Id == 0)
        return 0;
    const TagValue* V = C.Lib().Character(Def.Id);
    const auto* S = V ? std::get_if<DefineSprite>(V) : nullptr;
    if (!S || S->Tags.empty())
        return 0;
    const TypedTag& Last = S->Tags.back();
    // A tag header is 2 bytes, or 6 when it is marked long or the body is 63 bytes or more. With
    // the first tag at 100 and the last at 180 with a 10-byte short body: 180 + 2 + 10 - 100 = 92.
    const bool Long = Last.LongHeader || Last.BodyLength >= 0x3F;
    return Last.Offset + (Long ? 6 : 2) + Last.BodyLength - S->Tags.front().Offset;
}

size_t Runtime::FileBytes(const Clip& C) const
{
    // A root timeline prefers the file size recorded for its library, when that is nonzero, over
    // its header length.
    if (&C.Definition() == &C.Lib().Root())
        if (const auto It = FSources.find(&C.Lib()); It != FSources.end() && It->second.FileBytes)
            return It->second.FileBytes;
    return BytesTotal(C);
}

void Runtime::Unload(ClipObject* Target, int Level)
{
    // A level that holds nothing gives null, and then nothing runs.
    ClipObject* O = Target ? Target : static_cast<ClipObject*>(this->Level(Level));
    if (!O)
        return;
    // Unload clip events run first, then onUnload, each only while the object is still alive,
    // since the scripts may remove it.
    if (DisplayObject* H = O->Holder(); H && H->Place.Events)
        for (const ClipActionRecord& E : H->Place.Events->Records)
            if ((E.Events & ClipEvent::Unload) && O->Alive())
                FMachine.Run(E.Actions.Actions, *O);
    if (O->Alive())
        RunHandler(*O, "onUnload");
    // A level above 0 is removed whole; a clip or level 0 keeps its place and library and gets the
    // empty one-frame timeline.
    if (!Target && Level != 0) {
        if (const auto It = FLevels.find(Level); It != FLevels.end()) {
            // The tree is moved out and the level erased before the tree is destroyed, so FLevels
            // no longer lists it while its objects detach.
            std::unique_ptr<Clip> Gone = std::move(It->second.Sprite);
            FLevels.erase(It);
            Gone.reset();  // detaches its objects
        }
    } else if (O->Alive()) {
        ReplaceClip(Target, Level, O->GetClip()->Lib(), FEmptyTimeline);
    }
    ReportTreeWarnings();
}

void Runtime::ReplaceClip(ClipObject* Target, int Level, const Library& Lib, const TimelineDef& Def)
{
    // Creating a new level is refused once MaxLevels levels above 0 exist; replacing an existing
    // level is not.
    if (!Target && Level != 0 && !FLevels.count(Level) && FLevels.size() >= MaxLevels) {
        Warn("_level" + std::to_string(Level) + " not loaded: " + std::to_string(MaxLevels) + " levels above 0 are in use");
        return;
    }
    // operator[] makes the holder for a new level; a clip target without a holder has nothing to
    // replace.
    DisplayObject* H = Target ? Target->Holder() : Level == 0 ? &FRootHolder : &FLevels[Level];
    if (!H)
        return;
    Clip* Old = H->Sprite.get();
    // A missing old tree is allowed only for a new level.
    if (!Old && (Target || Level == 0))
        return;
    // The placement stays (depth, name, transform, clip events); the timeline and its variables are new.
    auto* O = Old ? dynamic_cast<ClipObject*>(Old->Binding.Release()) : nullptr;
    // The binding is released before the old tree goes, which keeps the script object alive across
    // the swap. The object is then rebound to the new clip, so scripts holding it see the new
    // timeline.
    auto New = std::make_unique<Clip>(Lib, Def, Old ? Old->Parent() : nullptr, Old ? Old->Name() : std::string());
    // Any new root, whether level 0 or higher, gets the same object cap, memory budget and
    // watchers as the first movie's root.
    if (!New->Parent()) {
        New->SetObjectLimit(FOptions.MaxDisplayObjects);
        New->SetMemoryBudget(Budget());
        WatchUnloads(*New);
    }
    H->Sprite = std::move(New);  // the old tree goes and detaches its objects
    if (O) {
        O->Rebind(*H->Sprite);
        H->Sprite->Binding.Set(O);
    }
}

avm1::TimelineObject* Runtime::Level(int N)
{
    if (N == 0)
        return &RootObject();
    const auto It = FLevels.find(N);
    // A level's object is made on demand with its level entry as holder; an empty or unknown level
    // gives null.
    return It != FLevels.end() && It->second.Sprite ? ObjectFor(*It->second.Sprite, &It->second) : nullptr;
}

int Runtime::LevelOf(const Clip& Root) const
{
    // Gives -1 for a clip with a parent, or for a root that no holder holds.
    if (Root.Parent())
        return -1;
    if (&Root == FRootHolder.Sprite.get())
        return 0;
    for (const auto& [N, H] : FLevels)
        if (H.Sprite.get() == &Root)
            return N;
    return -1;
}

std::vector<Clip*> Runtime::Roots()
{
    // Level 0 comes first, then the levels in FLevels' iteration order; a level entry with no tree
    // is left out.
    std::vector<Clip*> Out{&RootClip()};
    for (auto& [N, H] : FLevels)
        if (H.Sprite)
            Out.push_back(H.Sprite.get());
    return Out;
}

void Runtime::RunDataEvent(ClipObject& O)
{
    // Follows the same order as Unload: placement clip events first, then the onData method.
    if (DisplayObject* H = O.Holder(); H && H->Place.Events)
        for (const ClipActionRecord& E : H->Place.Events->Records)
            if ((E.Events & ClipEvent::Data) && O.Alive())
                FMachine.Run(E.Actions.Actions, O);
    if (O.Alive())
        RunHandler(O, "onData");
}

}  // namespace swf::player
