// Clips and their display lists: frame by frame placement, removal and replacement, and goto in
// both directions.
//
// A tick has two phases. First every playing clip, parent before children, advances and applies
// its frame's control tags; a sprite placed in that phase enters its first frame at once. Then
// CollectScripts walks the tree, parent before children and children in depth order, and hands
// over the scripts of the frames entered: the init scripts first, then the frame scripts, each in
// tag order. So a frame's scripts always see the display list of their frame.
//
// Going back in a timeline rebuilds its display list from frame 1 to the target: children that the
// timeline placed and that exist in both states keep their instance (and their own state), the
// others are removed or created; the skipped frames' scripts do not run.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    uint16_t ClipDepth = 0;
    int CreatedFrame = -1;  // the frame whose control created the instance
    const ClipActions* Events = nullptr;
};

// The script object of a clip or a text field. It is told when its display object goes away;
// the object itself belongs to the script heap and may live on.
class ScriptBinding {
public:
    virtual void Detach() = 0;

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

// Keeps the count of a tree's display objects: one while it lives. Move only.
class ObjectCount {
public:
    ObjectCount() = default;
    explicit ObjectCount(size_t& Count) : FCount(&Count) { ++Count; }
    ObjectCount(ObjectCount&& O) noexcept : FCount(std::exchange(O.FCount, nullptr)) {}
    ObjectCount& operator=(ObjectCount&& O) noexcept
    {
        if (this != &O) {
            Release();
            FCount = std::exchange(O.FCount, nullptr);
        }
        return *this;
    }
    ~ObjectCount() { Release(); }

private:
    void Release()
    {
        if (FCount)
            --*std::exchange(FCount, nullptr);
    }
    size_t* FCount = nullptr;
};

struct DisplayObject {
    uint16_t Depth = 0;
    Placement Place;
    bool ScriptControlled = false;  // a script moved it: the timeline no longer sets its transform
    bool Visible = true;            // scripts' _visible: hidden, it and its subtree neither paint nor mask
    BindingRef Binding;             // a text field's script object
    std::unique_ptr<Clip> Sprite;   // when the character is a sprite
    ObjectCount Counted;
};

struct FrameScript {
    Clip* Target = nullptr;
    const ActionBlock* Actions = nullptr;
    bool Init = false;          // a DoInitAction block
    uint16_t InitSpriteId = 0;  // its sprite
};

class Clip {
public:
    Clip(const Library& Lib, const TimelineDef& Def, Clip* Parent, std::string Name = {});
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    const TimelineDef& Definition() const { return FDef; }
    const Library& Lib() const { return FLib; }  // the movie its characters come from
    Clip* Parent() const { return FParent; }
    const std::string& Name() const { return FName; }
    int CurrentFrame() const { return FCurrent + 1; }  // 1-based, 0 before the first frame
    int TotalFrames() const { return static_cast<int>(FDef.FrameCount); }
    bool Playing() const { return FPlaying; }
    void Play() { FPlaying = true; }
    void Stop() { FPlaying = false; }

    // Phase one of a tick: this clip and then its children go one frame on (looping at the end)
    // when playing; a clip that has not entered a frame enters its first.
    void Advance();
    // Jumps to Frame (0-based, clamped to the timeline) at once; the target frame's scripts are
    // collected by the next CollectScripts. Going to the current frame does nothing.
    void GotoFrame(int Frame);
    // Phase two: the scripts of the frames entered since the last call, in running order.
    void CollectScripts(std::vector<FrameScript>& Out);

    const std::map<uint16_t, DisplayObject>& Children() const { return FChildren; }
    std::map<uint16_t, DisplayObject>& Children() { return FChildren; }
    DisplayObject* ChildAt(uint16_t Depth);
    DisplayObject* ChildNamed(const std::string& Name, bool CaseSensitive);
    void RemoveChild(uint16_t Depth);
    // duplicateMovieClip: a new instance of the child at From, with its placement and the name
    // Name, made by a script at depth To (what was there goes). False when From is empty.
    bool DuplicateChild(uint16_t From, uint16_t To, std::string Name);
    // createEmptyMovieClip: a clip of Def (from this clip's library) named Name, made by a script at
    // Depth (what was there goes). Nothing when a cap refuses it.
    Clip* CreateClip(uint16_t Depth, std::string Name, const TimelineDef& Def);

    BindingRef Binding;  // the clip's script object

    // Caps for hostile movies, kept by the root for its whole tree: display objects in all, and
    // clips nested in clips. What they refuse is not created and is reported once.
    static constexpr int MaxNesting = 64;
    void SetObjectLimit(size_t Max) { FTree->MaxObjects = Max; }
    size_t ObjectCountInTree() const { return FTree->Objects; }
    // Reports since the last call.
    std::vector<std::string> TakeWarnings() { return std::exchange(FTree->Warnings, {}); }

private:
    struct Tree {
        size_t Objects = 0;
        size_t MaxObjects = 100000;
        bool FullReported = false, DeepReported = false;
        std::vector<std::string> Warnings;
    };

    void Enter(int Frame, bool WithScripts);
    void Apply(const Control& C, int Frame);
    void Rebuild(int Target);
    std::map<uint16_t, Placement> StateAt(int Target) const;
    void Create(uint16_t Depth, const Placement& P, const TimelineDef* Sprite = nullptr);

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
    std::map<uint16_t, DisplayObject> FChildren;
    std::vector<int> FPendingFrames;  // frames entered whose scripts are not collected yet
    std::vector<uint16_t> FNewChildren; // depths created during this phase one (they do not advance again)
};

}  // namespace swf::player
