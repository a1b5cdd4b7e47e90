// Clips and their display lists: frame by frame placement, removal and replacement, and goto in
// both directions.
//
// A tick has two phases. First every playing clip, parent before children, advances and applies
// its frame's tags; a sprite placed in that phase enters its first frame at once. The scripts of
// the frames entered and the clip events are queued meanwhile, in tag order, and run afterwards
// (NextScript): so a frame's scripts see the display list of their frame.
//
// Going back in a timeline rebuilds its display list from frame 1 to the target. The scripts'
// depths are left alone. Below them, what the timeline placed keeps its instance (and its own
// state) at a depth the target frame fills with the same ratio (a clip whatever its character);
// the others are removed or created; the skipped frames' scripts do not run.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Bitmap.h"
#include "Drawing.h"
#include "Memory.h"
#include "Timeline.h"

namespace swf::player {

class Clip;

// What the timeline has put at one depth.
struct Placement {
    uint16_t CharacterId = 0;
    Matrix Transform;
    CxForm ColorTransform;  // identity unless HasMult/HasAdd
    uint16_t Ratio = 0;
    std::string Name;
    bool Named = false;  // the tag gave a name, maybe an empty one: no instanceN then
    uint16_t ClipDepth = 0;
    std::vector<FilterParams> Filters;  // drawn first to last
    uint8_t BlendMode = 0;              // render::Blend's values; 0 and 1 are normal
    bool CacheAsBitmap = false;
    int CreatedFrame = -1;  // the frame whose control created the instance
    const ClipActions* Events = nullptr;
};

// The script object of a clip or a text field. It is told when its display object goes away;
// the object itself belongs to the script heap and may live on.
class ScriptBinding {
public:
    virtual void Detach() = 0;
    // Its clip was taken off its parent's list (not as part of a removed parent).
    virtual void Unplaced() {}

protected:
    ~ScriptBinding() = default;
};

// Points at a ScriptBinding and detaches it when reset or destroyed. Move only.
class BindingRef {
public:
    BindingRef() = default;
    BindingRef(BindingRef&& O) noexcept : FBound(std::exchange(O.FBound, nullptr)) {}
    BindingRef& operator=(BindingRef&& O) noexcept
    {
        if (this != &O) {
            Reset();
            FBound = std::exchange(O.FBound, nullptr);
        }
        return *this;
    }
    ~BindingRef() { Reset(); }
    ScriptBinding* Get() const { return FBound; }
    void Set(ScriptBinding* B)
    {
        Reset();
        FBound = B;
    }
    void Reset()
    {
        if (FBound)
            std::exchange(FBound, nullptr)->Detach();
    }
    // Forgets the binding without detaching it (it moves to another display object).
    ScriptBinding* Release() { return std::exchange(FBound, nullptr); }

private:
    ScriptBinding* FBound = nullptr;
};

// Keeps the count of a tree's display objects, and its charge on the movie's memory budget: one
// while it lives. Move only.
class ObjectCount {
public:
    ObjectCount() = default;
    ObjectCount(size_t& Count, const avm1::BudgetRef& Budget)
        : FCount(&Count), FCharge(Budget, avm1::MemoryUse::DisplayObjects, avm1::MemoryBudget::DisplayObjectCost)
    {
        ++Count;
    }
    ObjectCount(ObjectCount&& O) noexcept : FCount(std::exchange(O.FCount, nullptr)), FCharge(std::move(O.FCharge)) {}
    ObjectCount& operator=(ObjectCount&& O) noexcept
    {
        if (this != &O) {
            Release();
            FCount = std::exchange(O.FCount, nullptr);
            FCharge = std::move(O.FCharge);
        }
        return *this;
    }
    ~ObjectCount() { Release(); }

private:
    void Release()
    {
        if (FCount)
            --*std::exchange(FCount, nullptr);
        FCharge = avm1::MemoryCharge();
    }
    size_t* FCount = nullptr;
    avm1::MemoryCharge FCharge;
};

// Frees the definition of a text field a script made, telling Gone (whoever kept things for it).
struct MadeFieldDelete {
    const std::function<void(const DefineEditText*)>* Gone = nullptr;
    void operator()(DefineEditText* D) const
    {
        if (Gone && *Gone)
            (*Gone)(D);
        delete D;
    }
};
using MadeField = std::unique_ptr<DefineEditText, MadeFieldDelete>;

// The scales (1 = 100 %) and rotation (degrees) a script last gave a display object, as it reads
// them back, and the matrix part (a, b, c, d) they were for: once the matrix changes otherwise
// they no longer stand.
struct ScriptParts {
    double XScale = 1, YScale = 1, Rotation = 0;
    int32_t A = 0, B = 0, C = 0, D = 0;
};

// A script's scrollRect, in the object's pixels: the part of it shown, at its origin.
struct ScrollArea {
    double X = 0, Y = 0, W = 0, H = 0;
};

struct DisplayObject {
    int32_t Depth = 0;  // the timeline's depths; a script's depth d is d + 16384
    Placement Place;
    std::optional<ScriptParts> Parts;
    bool ScriptControlled = false;  // a script moved or coloured it: the timeline no longer sets either
    bool Visible = true;            // scripts' _visible: hidden, it and its subtree neither paint nor mask
    BindingRef Binding;             // a text field's script object
    std::unique_ptr<Clip> Sprite;   // when the character is a sprite
    MadeField Field;                // a text field a script made: its own definition
    std::shared_ptr<const render::Bitmap> Bitmap;  // a bitmap a script attached (attachBitmap)
    bool SmoothBitmap = false;
    std::optional<ScrollArea> Scroll;
    // A morph's shape is made at its placement's ratio when created and again when drawn: its
    // bounds and hit area follow that ratio, not a later one the timeline set since.
    mutable uint16_t ShapeRatio = 0;
    ObjectCount Counted;
};

// The text field definition O shows (its own or Lib's character), or nullptr.
const DefineEditText* FieldDefinition(const DisplayObject& O, const Library& Lib);

// A queued piece of work for scripts: a frame's script, or clip events of a clip.
struct FrameScript {
    Clip* Target = nullptr;
    const ActionBlock* Actions = nullptr;  // a frame script; nullptr for clip events
    bool Init = false;                     // a DoInitAction block
    uint16_t InitSpriteId = 0;             // its sprite
    uint32_t Events = 0;                   // ClipEvent bits, when Actions is null
    DisplayObject* Holder = nullptr;       // the clip's placement, with clip events
};

class Clip {
public:
    Clip(const Library& Lib, const TimelineDef& Def, Clip* Parent, std::string Name = {});
    ~Clip();
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    // Depths from here up (0 and up as scripts count) belong to scripts: going back in the
    // timeline leaves what is there alone, and removes what scripts put below.
    static constexpr int32_t ScriptDepths = 16384;

    const TimelineDef& Definition() const { return FDef; }
    const Library& Lib() const { return FLib; }  // the movie its characters come from
    Clip* Parent() const { return FParent; }
    const std::string& Name() const { return FName; }
    int CurrentFrame() const { return FCurrent + 1; }  // 1-based, 0 before the first frame
    int TotalFrames() const { return static_cast<int>(FDef.Frames.size()); }
    bool Playing() const { return FPlaying; }
    void Play() { FPlaying = true; }
    void Stop() { FPlaying = false; }

    // Phase one of a tick, for the root: every clip of the tree, newest first, queues its
    // enterFrame event (when it has a script object or the clip event) and goes one frame on
    // (looping at the end) when playing; a clip that has not entered a frame enters its first.
    void Advance();
    // Jumps to Frame (0-based, clamped to the timeline) at once; the target frame's scripts are
    // collected by the next CollectScripts. Going to the current frame does nothing.
    void GotoFrame(int Frame);
    // The work queued for scripts, in running order. Frame scripts are queued as their frame's
    // tags are applied, in tag order with the placements: a clip placed there queues its load
    // event and then the scripts of its first frame (and so on down its children). Init scripts
    // and initialize events run first, then construct events, then the rest in queue order.
    // Work for a clip that has gone is dropped, its unload event aside.
    std::optional<FrameScript> NextScript();
    // All the work queued now (NextScript until none), for tests.
    void CollectScripts(std::vector<FrameScript>& Out);
    // Queues clip events of this clip (enterFrame from the player's frame loop).
    void QueueEvents(uint32_t Events, DisplayObject* Holder);
    // A clip removed from the timeline (or by a script) that has an unload handler, or holds a
    // clip that has one, stays on the list until the work queued so far has run: at depth
    // -1 - depth (-32769 - depth as scripts count), marked removed, with the unload events queued (children first). Others go
    // at once. Check tells whether a clip has an unload handler (by default: the clip event).
    void SetUnloadCheck(std::function<bool(Clip&, DisplayObject&)> Check) { FTree->UnloadCheck = std::move(Check); }
    // Told when the definition of a field a script made goes.
    void SetFieldGone(std::function<void(const DefineEditText*)> Gone) { FTree->FieldGone = std::move(Gone); }
    // Told the lines Flash Player logs as a frame's tags are applied (a placement at a taken depth).
    void SetLog(std::function<void(const std::string&)> Log) { FTree->Log = std::move(Log); }
    // Removed and waiting for its unload event: only that still runs; its frame scripts end.
    bool Removed() const { return FRemoved; }
    // For the root: the removed clips go for good (their script objects are detached).
    void DropRemoved();

    const std::map<int32_t, DisplayObject>& Children() const { return FChildren; }
    std::map<int32_t, DisplayObject>& Children() { return FChildren; }
    DisplayObject* ChildAt(int32_t Depth);
    DisplayObject* ChildNamed(const std::string& Name, bool CaseSensitive);
    void RemoveChild(int32_t Depth);
    // duplicateMovieClip: a new instance of the child at From, with its placement, what scripts
    // drew into it and the name Name, made by a script at depth To (what was there goes). False
    // when From is empty.
    bool DuplicateChild(int32_t From, int32_t To, std::string Name);
    // createEmptyMovieClip, attachMovie: a clip of Def (from this clip's library, the sprite
    // CharacterId when it has one) named Name, made by a script at Depth (what was there goes).
    // Nothing when a cap refuses it.
    Clip* CreateClip(int32_t Depth, std::string Name, const TimelineDef& Def, uint16_t CharacterId = 0);
    // createTextField: a field of its own definition Def named Name at Depth, placed by Transform
    // (what was there goes). Nothing when a cap refuses it.
    DisplayObject* CreateField(int32_t Depth, std::string Name, const DefineEditText& Def, const Matrix& Transform);
    // What a field a script makes starts as: empty, single-line, Times New Roman 12, black.
    static DefineEditText ScriptField(const Rect& Bounds);
    // attachBitmap: Pixels shown at Depth from this clip's origin, a pixel a unit (what was there
    // goes). Nothing when a cap refuses it.
    DisplayObject* CreateBitmap(int32_t Depth, std::shared_ptr<const render::Bitmap> Pixels, bool Smooth);
    // The definition of the field O shows as O's own, to change: a copy of Def the first time.
    DefineEditText& OwnField(DisplayObject& O, const DefineEditText& Def);

    // swapDepths: the children at A and B (either may be empty) trade depths and keep their
    // instances; both belong to scripts from then on. False when A is empty.
    bool SwapChildren(int32_t A, int32_t B);

    BindingRef Binding;  // the clip's script object
    render::Drawing Drawn;  // what scripts drew, shown under the children

    // setMask: the clip whose coverage clips this one (none: null). A clip that masks another
    // is not shown itself. Either going ends the link.
    void SetMask(Clip* Mask);
    Clip* Mask() const { return FMask; }
    Clip* Masking() const { return FMasking; }

    // Caps for hostile movies, kept by the root for its whole tree: display objects in all, clips
    // nested in clips, and the movie's memory budget, which each display object draws on. What
    // they refuse is not created and is reported once.
    static constexpr int MaxNesting = 64;
    void SetObjectLimit(size_t Max) { FTree->MaxObjects = Max; }
    void SetMemoryBudget(avm1::BudgetRef B) { FTree->Budget = std::move(B); }
    size_t ObjectCountInTree() const { return FTree->Objects; }
    // Reports since the last call.
    std::vector<std::string> TakeWarnings() { return std::exchange(FTree->Warnings, {}); }

private:
    struct Tree {
        size_t Objects = 0;
        size_t MaxObjects = 100000;
        avm1::BudgetRef Budget;  // none: display objects are not charged
        bool FullReported = false, DeepReported = false;
        std::vector<std::string> Warnings;
        uint32_t Instances = 0;  // the unnamed clips, buttons and text fields named so far
        uint64_t Made = 0;       // clips made so far
        std::deque<FrameScript> Queue[3];  // init, construct, the rest
        bool Parked = false;               // some removed clip waits for its unload event
        std::function<bool(Clip&, DisplayObject&)> UnloadCheck;
        std::function<void(const DefineEditText*)> FieldGone;
        std::function<void(const std::string&)> Log;
    };
    bool WantsUnload(DisplayObject& O) const;
    void Queue(int Priority, FrameScript S);
    // Takes the child at It out of the list: it and its clips are marked removed and queue their
    // unload events. The next child.
    std::map<int32_t, DisplayObject>::iterator Discard(std::map<int32_t, DisplayObject>::iterator It);
    void MarkRemoved(DisplayObject& O);

    void Step();  // this clip's own timeline, one frame on
    void Enter(int Frame, bool WithScripts);
    void Apply(const Control& C, int Frame);
    void Rebuild(int Target);
    std::map<int32_t, Placement> StateAt(int Target) const;
    void Create(int32_t Depth, const Placement& P, const TimelineDef* Sprite = nullptr);

    std::unique_ptr<Tree> FOwnTree;  // the root's; first, so that it outlives every counted object
    Tree* FTree;
    int FNesting;
    const Library& FLib;
    const TimelineDef& FDef;
    Clip* FParent;
    std::string FName;
    int FCurrent = -1;
    bool FPlaying = true;
    std::vector<bool> FInitRan;       // per frame: its init scripts have run
    std::map<int32_t, DisplayObject> FChildren;
    bool FRemoved = false;
    uint64_t FMade;  // when made: the tree's clips step newest first
    Clip* FMask = nullptr;
    Clip* FMasking = nullptr;
};

}  // namespace swf::player
