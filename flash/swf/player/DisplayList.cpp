/*
 * Keeps a tree of movie clips, each holding its children ordered by depth, and replays timeline
 * placement tags into it. A root clip and all its descendants share one Tree. The Tree holds the
 * object counters, limits, warnings and the priority queues of pending scripts. Clips only queue
 * FrameScripts, and callers drain them in priority order through NextScript or CollectScripts.
 * Advance steps every clip each tick, Enter applies a frame's controls going forward, and Rebuild
 * recomputes the display list from frame 0 for other jumps. Removed clips that still owe unload
 * events are flagged and parked at negative depths, and a later DropRemoved erases them.
 */
#include "DisplayList.h"

#include <algorithm>

namespace swf::player {

namespace {

// Only the fields a control carries overwrite the placement. Giving a name, even an empty one,
// also sets Named, which stops Create's automatic instance naming.
void Merge(Placement& P, const Control& C)
{
    if (C.Transform)
        P.Transform = *C.Transform;
    if (C.ColorTransform)
        P.ColorTransform = *C.ColorTransform;
    if (C.Ratio)
        P.Ratio = *C.Ratio;
    if (C.Name) {
        P.Name = *C.Name;
        P.Named = true;
    }
    if (C.ClipDepth)
        P.ClipDepth = *C.ClipDepth;
    if (C.Filters)
        P.Filters = *C.Filters;
    if (C.BlendMode)
        P.BlendMode = *C.BlendMode;
    if (C.CacheAsBitmap)
        P.CacheAsBitmap = *C.CacheAsBitmap;
    if (C.Events)
        P.Events = C.Events;
}

}  // namespace

// A root owns its Tree and a child borrows its parent's. FMade takes the tree's next serial, which
// Advance sorts by; FInitRan holds one flag per frame.
Clip::Clip(const Library& Lib, const TimelineDef& Def, Clip* Parent, std::string Name)
    : FOwnTree(Parent ? nullptr : std::make_unique<Tree>()),
      FTree(Parent ? Parent->FTree : FOwnTree.get()),
      FNesting(Parent ? Parent->FNesting + 1 : 0),
      FLib(Lib),
      FDef(Def),
      FParent(Parent),
      FName(std::move(Name)),
      FInitRan(Def.Frames.size(), false),
      FMade(++FTree->Made)
{
}

Clip::~Clip()
{
    // Both mask links are cleared so that neither partner keeps a pointer to this clip.
    SetMask(nullptr);
    if (FMasking)
        FMasking->SetMask(nullptr);
    // Scripts still queued for this clip are dropped from every priority queue, so none run
    // against a destroyed target.
    for (auto& Q : FTree->Queue)
        if (!Q.empty())
            std::erase_if(Q, [this](const FrameScript& S) { return S.Target == this; });
}

// Masks pair one to one: this releases the clip's old mask and takes the new mask from any clip it
// masked. Null, or the clip itself, only clears.
void Clip::SetMask(Clip* Mask)
{
    if (FMask)
        FMask->FMasking = nullptr;
    FMask = nullptr;
    if (!Mask || Mask == this)
        return;
    if (Mask->FMasking)
        Mask->FMasking->SetMask(nullptr);
    FMask = Mask;
    Mask->FMasking = this;
}

// Priority indexes the tree's queues. Here 0 takes init actions and Initialize events, 1 takes
// Construct, and 2 takes frame actions and other events.
void Clip::Queue(int Priority, FrameScript S)
{
    S.Target = this;
    FTree->Queue[Priority].push_back(S);
}

void Clip::QueueEvents(uint32_t Events, DisplayObject* Holder)
{
    FrameScript S;
    S.Events = Events;
    S.Holder = Holder;
    Queue(2, S);
}

// Lower-numbered queues drain first and each is first in, first out, so every priority 0 script
// runs before any priority 1 script, even one queued earlier.
std::optional<FrameScript> Clip::NextScript()
{
    for (auto& Q : FTree->Queue)
        if (!Q.empty()) {
            FrameScript S = Q.front();
            Q.pop_front();
            return S;
        }
    return std::nullopt;
}

void Clip::MarkRemoved(DisplayObject& O)
{
    // Only clips are flagged; the flag spreads to all descendants, and their Unload events are
    // queued before this clip's own.
    if (!O.Sprite)
        return;
    Clip& C = *O.Sprite;
    C.FRemoved = true;
    for (auto& [Depth, Child] : C.FChildren)
        MarkRemoved(Child);
    FrameScript S;
    S.Events = ClipEvent::Unload;
    S.Holder = &O;
    C.Queue(2, S);
}

bool Clip::WantsUnload(DisplayObject& O) const
{
    if (!O.Sprite)
        return false;
    // A tree-wide UnloadCheck, when set, replaces the test of the placement's unload event; either
    // way, one descendant that wants unload makes the whole subtree need parking.
    const bool Has = FTree->UnloadCheck ? FTree->UnloadCheck(*O.Sprite, O)
                                        : O.Place.Events && (O.Place.Events->AllEvents & ClipEvent::Unload);
    if (Has)
        return true;
    for (auto& [Depth, Child] : O.Sprite->FChildren)
        if (O.Sprite->WantsUnload(Child))
            return true;
    return false;
}

std::map<int32_t, DisplayObject>::iterator Clip::Discard(std::map<int32_t, DisplayObject>::iterator It)
{
    DisplayObject& O = It->second;
    // Unplaced is called only for a clip not yet flagged removed; a flagged clip was told when it
    // was parked.
    if (O.Sprite && !O.Sprite->FRemoved)
        if (ScriptBinding* B = O.Sprite->Binding.Get())
            B->Unplaced();
    // Erased outright: non-clips, clips already parked, negative depths, and subtrees with no
    // unload handler.
    if (!O.Sprite || O.Sprite->FRemoved || It->first < 0 || !WantsUnload(O))
        return FChildren.erase(It);
    // Parked below every depth in use until its unload events have run: -32769 - d as scripts
    // count depths.
    const int32_t Parked = -1 - It->first;
    // Taken before extract because the node moves. The parked key is below every nonnegative
    // depth, so a caller walking forward never meets it again. For example, depth 5 parks at -6
    // and depth 0 at -1.
    const auto Next = std::next(It);
    auto Node = FChildren.extract(It);
    // Whatever already sat at the parked depth is dropped outright.
    FChildren.erase(Parked);
    Node.key() = Parked;
    Node.mapped().Depth = Parked;
    MarkRemoved(Node.mapped());
    FChildren.insert(std::move(Node));
    // Tells DropRemoved that it has work to do.
    FTree->Parked = true;
    return Next;
}

void Clip::DropRemoved()
{
    // Skips the walk unless some Discard parked a clip since the last call, and clears the flag.
    if (!std::exchange(FTree->Parked, false))
        return;
    // Iterative depth-first walk; an erased clip's subtree goes with it and is not visited.
    std::vector<Clip*> Pending{this};
    while (!Pending.empty()) {
        Clip* C = Pending.back();
        Pending.pop_back();
        for (auto It = C->FChildren.begin(); It != C->FChildren.end();) {
            if (It->second.Sprite && It->second.Sprite->FRemoved) {
                It = C->FChildren.erase(It);
                continue;
            }
            if (It->second.Sprite)
                Pending.push_back(It->second.Sprite.get());
            ++It;
        }
    }
}

void Clip::Advance()
{
    // Every clip there is now, newest first: its enterFrame event, then its own timeline's step.
    // A clip this makes or removes is made or removed at once; made ones wait for the next tick.
    std::vector<std::pair<Clip*, DisplayObject*>> All{{this, nullptr}};
    // All grows while it is scanned. This gives a breadth-first list of every clip with the
    // DisplayObject holding it; the root has none.
    for (size_t I = 0; I < All.size(); ++I)
        for (auto& [Depth, Child] : All[I].first->FChildren)
            if (Child.Sprite)
                All.emplace_back(Child.Sprite.get(), &Child);
    // FMade grows with each clip made, so newest first means descending FMade.
    std::sort(All.begin(), All.end(), [](const auto& A, const auto& B) { return A.first->FMade > B.first->FMade; });
    for (auto& [K, Holder] : All) {
        // Clips flagged removed by an earlier step of this same loop are skipped.
        if (K->FRemoved)
            continue;
        const ClipActions* Events = Holder ? Holder->Place.Events : nullptr;
        // Clips with a script binding always get the event; others get it only when their clip
        // events include enterFrame.
        if (K->Binding.Get() || (Events && (Events->AllEvents & ClipEvent::EnterFrame)))
            K->QueueEvents(ClipEvent::EnterFrame, Holder);
        K->Step();
    }
}

void Clip::Step()
{
    // FCurrent below zero means that no frame has been entered yet.
    if (FCurrent < 0) {
        if (FParent) {  // a movie loaded into a clip: its load event, then its first frame
            DisplayObject* Holder = nullptr;
            // Finds its own holder among the parent's children to pass with the load event.
            for (auto& [Depth, Child] : FParent->FChildren)
                if (Child.Sprite.get() == this)
                    Holder = &Child;
            QueueEvents(ClipEvent::Load, Holder);
        }
        Enter(0, true);
    } else if (FPlaying && TotalFrames() > 1) {
        if (FCurrent + 1 < TotalFrames())
            Enter(FCurrent + 1, true);
        else if (FDef.Complete)
            Rebuild(0);
    }
}

void Clip::GotoFrame(int Frame)
{
    // Out-of-range targets are clamped: -3 goes to frame 0, and 10 on a 4-frame timeline goes to
    // frame 3.
    Frame = std::clamp(Frame, 0, TotalFrames() - 1);
    if (Frame == FCurrent)
        return;
    if (FCurrent >= 0 && Frame > FCurrent) {
        // Forward jumps replay each frame's controls but queue only the target's scripts. From
        // frame 2 to 5, frames 3 and 4 are entered without scripts and frame 5 with them.
        for (int F = FCurrent + 1; F <= Frame; ++F)
            Enter(F, F == Frame);
    } else {
        // Backward jumps, and a first jump made before any frame was entered, rebuild from the
        // timeline.
        Rebuild(Frame);
    }
}

void Clip::Enter(int Frame, bool WithScripts)
{
    FCurrent = Frame;
    const FrameDef& F = FDef.Frames[Frame];
    // Init actions are queued at priority 0, at most once per frame index for each clip.
    if (WithScripts && !FInitRan[Frame]) {
        FInitRan[Frame] = true;
        for (const DoInitAction* I : F.InitActions)
            Queue(0, FrameScript{this, &I->Actions, true, I->SpriteId});
    }
    size_t Next = 0;  // the next DoAction
    // ActionsAt[N] counts the controls that precede DoAction N. The loop runs one past the last
    // control, so actions after it are queued too. With ActionsAt {0, 2} and three controls,
    // action 0 goes before control 0, and action 1 between controls 1 and 2.
    for (size_t I = 0; I <= F.Controls.size(); ++I) {
        for (; WithScripts && Next < F.Actions.size() && F.ActionsAt[Next] <= I; ++Next)
            Queue(2, FrameScript{this, F.Actions[Next]});
        if (I < F.Controls.size())
            Apply(F.Controls[I], Frame);
    }
}

void Clip::Apply(const Control& C, int Frame)
{
    DisplayObject* Child = ChildAt(C.Depth);
    switch (C.Type) {
    case Control::Place: {
        if (Child) {  // the depth is taken: the placement is ignored
            // Logged only when the tree has a Log callback.
            if (FTree->Log)
                FTree->Log("Warning: Failed to place object at depth " + std::to_string(C.Depth) + ".");
            return;
        }
        Placement P;
        P.CharacterId = C.CharacterId;
        P.CreatedFrame = Frame;
        Merge(P, C);
        Create(C.Depth, P);
        return;
    }
    case Control::Replace:
    case Control::Modify: {
        if (!Child)
            return;
        Placement P = Child->Place;
        Merge(P, C);
        // A child that scripts have taken over keeps its transform and colour transform against
        // timeline changes.
        if (Child->ScriptControlled) {
            P.Transform = Child->Place.Transform;
            P.ColorTransform = Child->Place.ColorTransform;
        }
        if (C.Type == Control::Replace) {
            // A replacement keeps the instance's name and clip events; a clip stays itself.
            P.Name = Child->Place.Name;
            P.Named = Child->Place.Named;
            P.Events = Child->Place.Events;
            if (Child->Sprite)
                P.CharacterId = Child->Place.CharacterId;
        }
        // A non-clip that is replaced by a different character is made again from scratch.
        if (C.Type == Control::Replace && C.CharacterId != P.CharacterId && !Child->Sprite) {
            P.CharacterId = C.CharacterId;
            const bool ScriptControlled = Child->ScriptControlled, Visible = Child->Visible;
            // Discard erases the entry that Child points into, so ScriptControlled and Visible
            // were copied before it.
            Discard(FChildren.find(C.Depth));
            Create(C.Depth, P);
            ChildAt(C.Depth)->ScriptControlled = ScriptControlled;
            ChildAt(C.Depth)->Visible = Visible;
        } else {
            Child->Place = P;
        }
        return;
    }
    // Remove goes through Discard, so clips with unload handlers are parked rather than erased.
    case Control::Remove:
        if (const auto It = FChildren.find(C.Depth); It != FChildren.end())
            Discard(It);
        return;
    }
}

void Clip::Create(int32_t Depth, const Placement& P, const TimelineDef* Sprite)
{
    // Each limit is reported once per tree. FullReported covers both the object count and the
    // memory budget; DeepReported covers nesting.
    if (FTree->Objects >= FTree->MaxObjects) {
        if (!std::exchange(FTree->FullReported, true))
            FTree->Warnings.push_back("the display list holds " + std::to_string(FTree->MaxObjects) +
                                      " objects; further placements are ignored");
        return;
    }
    if (FTree->Budget && !FTree->Budget->Admits(avm1::MemoryBudget::DisplayObjectCost)) {
        if (!std::exchange(FTree->FullReported, true))
            FTree->Warnings.push_back("the movie's memory budget of " + FTree->Budget->CapText() +
                                      " is full; further placements are ignored");
        return;
    }
    const TimelineDef* Def = Sprite ? Sprite : FLib.Sprite(P.CharacterId);
    // A root is at nesting 0; a child clip is refused when its level would reach MaxNesting.
    if (Def && FNesting + 1 >= MaxNesting) {
        if (!std::exchange(FTree->DeepReported, true))
            FTree->Warnings.push_back(std::to_string(MaxNesting) + " levels of clips nested in clips; deeper ones are not created");
        return;
    }
    // Callers check or clear the depth first; operator[] creates the entry.
    DisplayObject& O = FChildren[Depth];
    O.Depth = Depth;
    O.Place = P;
    O.ShapeRatio = P.Ratio;
    // Clips, buttons and text fields placed without a name are named instance1, instance2, ... in
    // the order they are made, across the whole tree; shapes and static text take no name.
    if (O.Place.Name.empty() && !O.Place.Named) {
        const TagValue* V = Sprite ? nullptr : FLib.Character(P.CharacterId);
        if (Def || (V && (std::holds_alternative<DefineButton>(*V) || std::holds_alternative<DefineEditText>(*V))))
            O.Place.Name = "instance" + std::to_string(++FTree->Instances);
    }
    O.Counted = ObjectCount(FTree->Objects, FTree->Budget);
    if (Def) {
        // An imported sprite's clip takes its characters from the movie it comes from.
        const Library& From = Sprite ? FLib : *FLib.Home(P.CharacterId).first;
        O.Sprite = std::make_unique<Clip>(From, *Def, this, O.Place.Name);
        Clip& K = *O.Sprite;
        // The new clip queues Initialize at priority 0, Construct at 1 and Load at 2, then enters
        // frame 0, so its frame 0 actions follow Load in the priority 2 queue.
        const uint32_t Events = P.Events ? P.Events->AllEvents : 0;
        FrameScript S;
        S.Holder = &O;
        if (Events & ClipEvent::Initialize) {
            S.Events = ClipEvent::Initialize;
            K.Queue(0, S);
        }
        if ((Events & ClipEvent::Construct) || FLib.IsExported(P.CharacterId)) {
            // A sprite exported for scripts may have a class registered for it.
            S.Events = ClipEvent::Construct;
            K.Queue(1, S);
        }
        S.Events = ClipEvent::Load;
        K.Queue(2, S);
        K.Enter(0, true);
    }
}

// Replays the controls of frames 0 to Target, starting from empty, with the rules of Apply. A
// place on a taken depth is ignored, and a replace keeps the name and events but takes the new
// character.
std::map<int32_t, Placement> Clip::StateAt(int Target) const
{
    std::map<int32_t, Placement> State;
    for (int F = 0; F <= Target; ++F)
        for (const Control& C : FDef.Frames[F].Controls) {
            auto It = State.find(C.Depth);
            switch (C.Type) {
            case Control::Place:
                if (It == State.end()) {
                    Placement P;
                    P.CharacterId = C.CharacterId;
                    P.CreatedFrame = F;
                    Merge(P, C);
                    State.emplace(C.Depth, P);
                }
                break;
            case Control::Replace:
            case Control::Modify:
                if (It != State.end()) {
                    const Placement Before = It->second;
                    Merge(It->second, C);
                    if (C.Type == Control::Replace) {
                        It->second.CharacterId = C.CharacterId;
                        It->second.Name = Before.Name;
                        It->second.Events = Before.Events;
                    }
                }
                break;
            case Control::Remove:
                if (It != State.end())
                    State.erase(It);
                break;
            }
        }
    return State;
}

void Clip::Rebuild(int Target)
{
    const std::map<int32_t, Placement> Want = StateAt(Target);
    for (auto It = FChildren.begin(); It != FChildren.end();) {
        const Placement& Have = It->second.Place;
        if (It->second.Sprite && It->second.Sprite->FRemoved) {  // waiting for its unload event
            ++It;
            continue;
        }
        if (It->first >= ScriptDepths) {  // the scripts' depths: kept, whoever placed it
            ++It;
            continue;
        }
        // What the timeline placed stays at a depth the target frame fills when the ratios agree:
        // a clip keeps even its character, a shape or text of another character is made again.
        // What scripts made goes.
        const auto W = Want.find(It->first);
        // Discarded: depths the target frame leaves empty, objects made by scripts (CreatedFrame
        // below zero), a differing ratio, and non-clips whose character changed.
        if (W == Want.end() || Have.CreatedFrame < 0 || W->second.Ratio != Have.Ratio ||
            (!It->second.Sprite && W->second.CharacterId != Have.CharacterId)) {
            It = Discard(It);
            continue;
        }
        // Kept objects take the target frame's placement but keep their character, name and
        // events; a script-controlled one also keeps its transform.
        Placement P = W->second;
        P.CharacterId = Have.CharacterId;
        P.Name = Have.Name;
        P.Events = Have.Events;
        if (It->second.ScriptControlled)
            P.Transform = Have.Transform;
        It->second.Place = P;
        ++It;
    }
    // The frame's scripts come before the work of the clips made again.
    FCurrent = Target;
    // Only the target frame's DoActions are queued; init actions and the scripts of skipped frames
    // are not.
    for (const ActionBlock* A : FDef.Frames[Target].Actions)
        Queue(2, FrameScript{this, A});
    // Depths the target frame fills but that hold nothing now are created, which also queues the
    // new clips' own events.
    for (const auto& [Depth, P] : Want)
        if (!ChildAt(Depth))
            Create(Depth, P);
}

void Clip::CollectScripts(std::vector<FrameScript>& Out)
{
    // Drains every queue in priority order, leaving all of them empty.
    while (auto S = NextScript())
        Out.push_back(*S);
}

DisplayObject* Clip::ChildAt(int32_t Depth)
{
    const auto It = FChildren.find(Depth);
    return It == FChildren.end() ? nullptr : &It->second;
}

DisplayObject* Clip::ChildNamed(const std::string& Name, bool CaseSensitive)
{
    // The first match in depth order wins; children with an empty name never match.
    for (auto& [Depth, Child] : FChildren)
        if (!Child.Place.Name.empty() && (CaseSensitive ? Child.Place.Name == Name : SameNameIgnoringCase(Child.Place.Name, Name)))
            return &Child;
    return nullptr;
}

void Clip::RemoveChild(int32_t Depth)
{
    if (const auto It = FChildren.find(Depth); It != FChildren.end())
        Discard(It);
}

bool Clip::DuplicateChild(int32_t From, int32_t To, std::string Name)
{
    const DisplayObject* Source = ChildAt(From);
    if (!Source)
        return false;
    Placement P = Source->Place;
    P.Name = std::move(Name);
    P.Named = true;  // an empty name stays empty
    // A negative CreatedFrame makes Rebuild discard the copy, and ClipDepth 0 keeps it from
    // masking anything.
    P.CreatedFrame = -1;
    P.ClipDepth = 0;
    // A clip a script made has no character: the copy is made of the same timeline. What scripts
    // drew into the clip is copied too.
    const TimelineDef* Def = Source->Sprite && !P.CharacterId ? &Source->Sprite->Definition() : nullptr;
    // Drawn and Def are read before RemoveChild and Create change the children.
    render::Drawing Drawn = Source->Sprite ? Source->Sprite->Drawn : render::Drawing();
    // A field is copied as a new one of its character, with the same matrix and colours and no
    // filters; one a script made starts as such a field does, sized nothing.
    const bool MadeByScript = Source->Field && !P.CharacterId;
    const TagValue* Character = P.CharacterId ? FLib.Character(P.CharacterId) : nullptr;
    if (MadeByScript || (Character && std::holds_alternative<DefineEditText>(*Character)))
        P.Filters.clear();
    // Any occupant of To is discarded first, so Create finds the depth free.
    RemoveChild(To);
    Create(To, P, Def);
    DisplayObject* Made = ChildAt(To);
    if (Made && Made->Sprite)
        Made->Sprite->Drawn = std::move(Drawn);
    if (Made && MadeByScript)
        Made->Field = MadeField(new DefineEditText(ScriptField(Rect{})), MadeFieldDelete{&FTree->FieldGone});
    // False when Source is missing or a limit in Create refused the copy.
    return Made != nullptr;
}

Clip* Clip::CreateClip(int32_t Depth, std::string Name, const TimelineDef& Def, uint16_t CharacterId)
{
    Placement P;
    P.CharacterId = CharacterId;
    P.Name = std::move(Name);
    P.Named = true;
    RemoveChild(Depth);
    Create(Depth, P, &Def);
    DisplayObject* O = ChildAt(Depth);
    // Null when a limit in Create refused the clip.
    return O ? O->Sprite.get() : nullptr;
}

DefineEditText Clip::ScriptField(const Rect& Bounds)
{
    DefineEditText Def;
    Def.Flags = EditFlag::ReadOnly;
    Def.FontHeight = 240;
    Def.Bounds = Bounds;
    return Def;
}

DisplayObject* Clip::CreateField(int32_t Depth, std::string Name, const DefineEditText& Def, const Matrix& Transform)
{
    Placement P;
    P.Name = std::move(Name);
    P.Named = true;
    P.Transform = Transform;
    RemoveChild(Depth);
    // With no character, Create makes a bare object. The field definition is attached afterwards,
    // owned by the object, with a deleter that is given the tree's FieldGone.
    Create(Depth, P);
    DisplayObject* O = ChildAt(Depth);
    if (O)
        O->Field = MadeField(new DefineEditText(Def), MadeFieldDelete{&FTree->FieldGone});
    return O;
}

DisplayObject* Clip::CreateBitmap(int32_t Depth, std::shared_ptr<const render::Bitmap> Pixels, bool Smooth)
{
    RemoveChild(Depth);
    Create(Depth, Placement{});
    // Null when a limit refused the object; the pixels are attached only to an object that was
    // made.
    DisplayObject* O = ChildAt(Depth);
    if (O) {
        O->Bitmap = std::move(Pixels);
        O->SmoothBitmap = Smooth;
    }
    return O;
}

DefineEditText& Clip::OwnField(DisplayObject& O, const DefineEditText& Def)
{
    // Gives the object its own copy on first use; later calls return that copy and ignore Def.
    if (!O.Field)
        O.Field = MadeField(new DefineEditText(Def), MadeFieldDelete{&FTree->FieldGone});
    return *O.Field;
}

const DefineEditText* FieldDefinition(const DisplayObject& O, const Library& Lib)
{
    // A field the object owns takes precedence over its character; a clip never counts as a field.
    if (O.Field)
        return O.Field.get();
    if (O.Sprite)
        return nullptr;
    const TagValue* V = Lib.Character(O.Place.CharacterId);
    return V ? std::get_if<DefineEditText>(V) : nullptr;
}

bool Clip::SwapChildren(int32_t A, int32_t B)
{
    // Extracting and reinserting moves whole objects, children included. When B is empty, A simply
    // moves there. Both moved objects become script-controlled, so later timeline modifies leave
    // their transforms alone.
    auto First = FChildren.extract(A);
    if (First.empty())
        return false;
    if (auto Second = FChildren.extract(B); !Second.empty()) {
        Second.key() = A;
        Second.mapped().Depth = A;
        Second.mapped().ScriptControlled = true;
        FChildren.insert(std::move(Second));
    }
    First.key() = B;
    First.mapped().Depth = B;
    First.mapped().ScriptControlled = true;
    FChildren.insert(std::move(First));
    return true;
}

}  // namespace swf::player
