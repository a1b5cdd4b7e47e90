// loadVariables, loadMovie and unloadMovie: GetURL and GetURL2 requests queue a load, and the next
// frame does it before the timelines advance, as Flash does a load once the file has arrived.
#include <algorithm>
#include <exception>
#include <iterator>

#include "Builtins.h"
#include "Runtime.h"

namespace swf::player {

namespace {

// "_level3" as 3.
std::optional<int> LevelOf(std::string_view Target)
{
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

bool HasBoundInitialText(const Library& Lib)
{
    for (const TypedTag& T : Lib.Source().Tags)
        if (auto* E = std::get_if<DefineEditText>(&T.Value))
            if (!E->VariableName.empty() && E->InitialText)
                return true;
    return false;
}

namespace {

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
    if (R.Url.size() >= Scheme.size() && SameNameIgnoringCase(R.Url.substr(0, Scheme.size()), std::string(Scheme))) {
        if (FOptions.FSCommand)
            FOptions.FSCommand(R.Url.substr(Scheme.size()), R.Target);
        return;
    }
    if (R.DataTarget) {
        if (FLoads.size() < MaxPendingLoads)
            FLoads.push_back(PendingLoad{R.Url, R.DataTarget, false, true});
        else
            avm1::DeliverLoadedText(FRealm, *R.DataTarget, std::nullopt);
        return;
    }
    const std::optional<int> Level = LevelOf(R.Target);
    if (!Level && !R.LoadTarget && !R.LoadVariables)
        return;  // a page for a browser window: nothing to show it in
    PendingLoad L{R.Url, nullptr, R.LoadVariables};
    if (Level) {
        if (*Level != 0) {
            if (!R.Url.empty())
                Warn(R.Url + " not loaded: only _level0 is loaded into, not _level" + std::to_string(*Level));
            return;
        }
    } else {
        avm1::TimelineObject* Base = R.Caller ? R.Caller : &RootObject();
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
    }
    if (FLoads.size() >= MaxPendingLoads) {
        if (!std::exchange(FLoadsFullReported, true))
            Warn(std::to_string(MaxPendingLoads) + " loads wait for the next frame; further ones are dropped");
        return;
    }
    FLoads.push_back(std::move(L));
}

void Runtime::RunLoads()
{
    std::vector<PendingLoad> Loads = std::exchange(FLoads, {});
    FLoadsFullReported = false;
    for (PendingLoad& L : Loads) {
        if (L.Data) {
            LoadData(L);
            continue;
        }
        if (auto* P = dynamic_cast<PlacedObject*>(L.Target); P && !P->Holder())
            continue;  // the target is gone
        auto* Clip = dynamic_cast<ClipObject*>(L.Target);
        if (L.Url.empty() && !L.Variables) {
            Unload(Clip);
            continue;
        }
        std::string Error = "the player has no loader";
        std::optional<std::vector<uint8_t>> Bytes;
        if (FOptions.Loader)
            Bytes = FOptions.Loader(L.Url, Error);
        if (!Bytes) {
            Warn(L.Url + " not loaded: " + Error);
            continue;
        }
        if (L.Variables)
            LoadVariables(L.Target ? L.Target : &RootObject(),
                          std::string_view(reinterpret_cast<const char*>(Bytes->data()), Bytes->size()));
        else
            LoadMovie(L.Url, Clip, std::move(*Bytes));
    }
}

void Runtime::RunDataLoads()
{
    const auto Data = std::stable_partition(FLoads.begin(), FLoads.end(), [](const PendingLoad& L) { return !L.Data; });
    const std::vector<PendingLoad> Loads(std::make_move_iterator(Data), std::make_move_iterator(FLoads.end()));
    FLoads.erase(Data, FLoads.end());
    for (const PendingLoad& L : Loads)
        LoadData(L);
}

// The file's text (a UTF-8 byte order mark dropped) to the target's onData; nothing when it cannot
// be read or held.
void Runtime::LoadData(const PendingLoad& L)
{
    std::string Error = "the player has no loader";
    std::optional<std::vector<uint8_t>> Bytes;
    if (FOptions.Loader)
        Bytes = FOptions.Loader(L.Url, Error);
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
    if (auto* C = dynamic_cast<ClipObject*>(Target))
        RunDataEvent(*C);
    ReportTreeWarnings();
}

void Runtime::LoadMovie(const std::string& Url, ClipObject* Target, std::vector<uint8_t> Bytes)
{
    if (IsImage(Bytes)) {
        Warn(Url + " not loaded: images are not loaded into clips");
        return;
    }
    const avm1::BudgetRef& Memory = Budget();
    auto Refuse = [&] { Warn(Url + " not loaded: it would fill the movie's memory budget of " + Memory->CapText()); };
    if (!Memory->Admits(Bytes.size())) {
        Refuse();
        return;
    }
    std::unique_ptr<Library> Lib;
    try {
        Lib = std::make_unique<Library>(DecodeMovie(Bytes, AsPlayerReads()));
    } catch (const SwfError& E) {
        Warn(Url + " not loaded: " + E.Reason());
        return;
    } catch (const std::exception& E) {
        Warn(Url + " not loaded: " + E.what());
        return;
    }
    for (const TypedTag& T : Lib->Source().Tags)
        if (auto* F = std::get_if<FileAttributes>(&T.Value); F && (F->Flags & FileAttributes::ActionScript3)) {
            Warn(Url + " not loaded: it is an ActionScript 3 movie");
            return;
        }
    if (!HoldMovie(*Lib, Bytes.size())) {
        Refuse();
        return;
    }
    for (const std::string& W : Lib->Warnings())
        FLoadWarnings.push_back(Url + ": " + W);
    FBindInitialText = FBindInitialText || HasBoundInitialText(*Lib);
    FMovies.push_back(std::move(Lib));
    ReplaceClip(Target, *FMovies.back(), FMovies.back()->Root());
}

void Runtime::Unload(ClipObject* Target)
{
    ClipObject& O = Target ? *Target : RootObject();
    if (DisplayObject* H = O.Holder(); H && H->Place.Events)
        for (const ClipActionRecord& E : H->Place.Events->Records)
            if ((E.Events & ClipEvent::Unload) && O.Alive())
                FMachine.Run(E.Actions.Actions, O);
    if (O.Alive())
        RunHandler(O, "onUnload");
    if (O.Alive())
        ReplaceClip(Target, O.GetClip()->Lib(), FEmptyTimeline);
    ReportTreeWarnings();
}

void Runtime::ReplaceClip(ClipObject* Target, const Library& Lib, const TimelineDef& Def)
{
    DisplayObject* H = Target ? Target->Holder() : &FRootHolder;
    Clip* Old = H ? H->Sprite.get() : nullptr;
    if (!Old)
        return;
    // The placement stays (depth, name, transform, clip events); the timeline and its variables are new.
    auto* O = dynamic_cast<ClipObject*>(Old->Binding.Release());
    auto New = std::make_unique<Clip>(Lib, Def, Old->Parent(), Old->Name());
    if (!Old->Parent()) {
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

void Runtime::RunDataEvent(ClipObject& O)
{
    if (DisplayObject* H = O.Holder(); H && H->Place.Events)
        for (const ClipActionRecord& E : H->Place.Events->Records)
            if ((E.Events & ClipEvent::Data) && O.Alive())
                FMachine.Run(E.Actions.Actions, O);
    if (O.Alive())
        RunHandler(O, "onData");
}

}  // namespace swf::player
