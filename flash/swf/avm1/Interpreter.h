// The AVM1 interpreter: runs action lists against a realm, with scope chains, registers, the
// constant pool, with, try/catch/finally, script functions and closures, and the limits that keep
// a hostile movie from hurting its host.
//
// Clips are objects of a class the player derives from TimelineObject; the interpreter drives
// their timelines through it and reaches the movie (trace output, warnings, _root, the timer)
// through a MovieHost.
//
// A stop (the action budget spent, the recursion limit, a heap cap, a stack overflow) ends the
// running script and every script it called; it is reported to MovieHost::Warn once per stop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Actions.h"
#include "Realm.h"
#include "Work.h"

namespace swf::avm1 {

// A movie clip as scripts drive it. Frames are 0-based here; scripts see them 1-based.
class SuperObject;  // super in a method (InterpreterPrivate.h)

class TimelineObject : public Object {
public:
    using Object::Object;
    const char* TypeOf() const override { return "movieclip"; }

    // False once the clip has left the display list: actions on it do nothing.
    virtual bool Alive() const = 0;
    // Taken off the display list (its unload event may still run): its frame script ends.
    virtual bool Removed() const { return false; }
    virtual TimelineObject* ParentClip() = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void GotoFrame(int Frame, bool Play) = 0;                  // clamped to the timeline
    virtual bool GotoLabel(std::string_view Label, bool Play) = 0;     // false when there is none
    virtual int CurrentFrame() const = 0;                              // 1-based
    virtual int TotalFrames() const = 0;
    // "/" for the root, "/a/b" below it (_target); "_level0", "_level0.a.b" (TargetPath, String()).
    virtual std::string SlashPath() const = 0;
    virtual std::string DotPath() const = 0;
    // A clip converts to its path; its toString (Object's) says "[object Object]".
    std::optional<std::string> OwnText() override { return DotPath(); }
    // The DoAction blocks of a frame, for the Call action; frame as a label or a 1-based number.
    virtual std::vector<const ActionList*> FrameActions(std::string_view Frame) = 0;
    // duplicateMovieClip (Depth as the CloneSprite action gives it: 16384 above the depth scripts
    // see) and removeMovieClip; false when refused.
    virtual bool Duplicate(std::string_view NewName, int Depth) { return false; }
    virtual bool RemoveClip() { return false; }
    // The root of the level it belongs to (_root for its scripts); nullptr: the host's Root.
    virtual TimelineObject* LevelRoot() { return nullptr; }
};

// What GetURL and GetURL2 ask for: a page in a browser window, or a load into a clip or a level.
struct UrlRequest {
    std::string Url, Target;
    uint8_t Method = 0;              // 0 none, 1 GET, 2 POST: the caller's variables go along
    bool LoadTarget = false;         // Target names a clip, not a window
    bool LoadVariables = false;      // the file holds variables, not a movie
    TimelineObject* Caller = nullptr;  // the clip the script acts on: relative targets start there
    Object* DataTarget = nullptr;      // the file's text goes to this object (DeliverLoadedText), not to a clip
};

class MovieHost {
public:
    virtual ~MovieHost() = default;
    virtual void Trace(const std::string& Line) = 0;
    virtual void Warn(const std::string& Line) = 0;
    // A line Flash Player writes to its log beside the traces (an uncaught exception); a host
    // that keeps no such log takes it as a warning.
    virtual void Log(const std::string& Line) { Warn(Line); }
    virtual TimelineObject* Root() = 0;  // _root and _level0
    // _levelN: the root of level N, nullptr when nothing is loaded there.
    virtual TimelineObject* Level(int N) { return N == 0 ? Root() : nullptr; }
    virtual double TimerMs() = 0;        // getTimer: milliseconds since the movie started
    virtual void GetUrl(const UrlRequest& Request) {}
    // duplicateMovieClip of a display object other than a clip (a text field), Depth as for
    // TimelineObject::Duplicate; false when refused.
    virtual bool DuplicateObject(Object& Source, std::string_view NewName, int Depth) { return false; }
    // removeMovieClip of such an object; false when refused.
    virtual bool RemoveObject(Object& Target) { return false; }
};

struct ScriptLimits {
    uint32_t ActionsPerFrame = 1000000;  // actions all scripts of one frame may run
    uint64_t WorkPerFrame = uint64_t(64) << 20;  // units of work (Work.h) all scripts of one frame may spend
    double FrameDeadlineMs = 200;        // wall-clock time they may take (0: none)
    Work::MonotonicMs Now;               // the clock of that deadline; the steady clock when empty
    int StoppedFramesBeforeOff = 3;      // frames in a row stopped by work, time or memory switch scripts off
    int MaxCallDepth = 256;              // nested function calls
    int MaxBlockNesting = 768;           // action lists running inside each other: calls, with and try bodies
    size_t MaxStack = 1u << 20;          // values on the operand stack
};

class Interpreter : public ScriptHost {
public:
    Interpreter(Realm& R, MovieHost& Host, const ScriptLimits& L = {});
    ~Interpreter() override;
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    Realm& GetRealm() { return FRealm; }
    MovieHost& Host() { return FHost; }
    const ScriptLimits& Limits() const { return FLimits; }

    // A new frame: the action budget is full again.
    void BeginFrame();
    // Runs a frame script (or any top-level action list) with Clip as its target and this.
    // False when it was stopped. A frame script ends when Clip is removed while it runs.
    bool Run(const ActionList& L, TimelineObject& Clip, bool FrameScript = false);
    // A variable or property by path ("osdstr", "_root.a.b", "/a/b:c", "a:b") as a script on
    // Base would read it, and assignment the same way.
    Value GetPath(TimelineObject& Base, std::string_view Name);
    void SetPath(TimelineObject& Base, std::string_view Name, const Value& V);
    // Calls a function from outside any script (events, intervals); undefined when it throws or
    // is stopped (an uncaught exception is reported as a warning).
    Value Invoke(const Value& F, const Value& This, std::span<const Value> Args = {});
    // Runs the constructor F on an object made outside scripts (a clip of a registered class),
    // as new would on a fresh one; reported as Invoke reports.
    void Construct(const Value& F, Object& This);

    // ScriptHost
    Value CallScript(Realm& R, FunctionObject& F, const Value& This, std::span<const Value> Args) override;
    Value ConstructScript(Realm& R, FunctionObject& F, const Value& This, std::span<const Value> Args) override;
    void TraceRoots(Tracer& T) override;
    void TraceLine(const std::string& Line) override { FHost.Trace(Line); }
    bool InConstructor() const override;

    // setInterval's timers (Timers.cpp), run by the player once a frame; ids count from 1.
    // Once: a timeout, which runs once and goes.
    int AddInterval(const Value& Target, const Value& FunctionOrName, double PeriodMs, std::vector<Value> Args,
                    bool Once = false);
    bool RemoveInterval(int Id);
    void RunIntervals(double NowMs);
    size_t IntervalCount() const { return FIntervals.size(); }

    // Calls made once the frame's scripts have run: what the player answers later (a
    // LocalConnection message, a file dialog no one is there to use). RunDeferred makes those
    // queued before it started, in order; false when MaxDeferred already wait.
    static constexpr size_t MaxDeferred = 4096;
    // Whether a script function a native one called has thrown (the exception leaves the native
    // call when it returns); DropException forgets it, for natives that swallow exceptions.
    bool Throwing() const { return FThrowing; }
    void DropException()
    {
        FThrowing = false;
        FException = Value();
    }
    bool Defer(const Value& F, const Value& This, std::vector<Value> Args);
    void RunDeferred();

    // getTimer: milliseconds since the movie started.
    double TimerMs() { return FHost.TimerMs(); }

    // The clip whose code runs now: the running frame script's, or the one the running function
    // was defined in; nullptr outside scripts or once that clip is gone.
    TimelineObject* RunningTimeline() const;

    // Actions run since construction (all frames).
    uint64_t ActionsRun() const { return FActionsRun; }

    // Switched off once scripts ran out of work, time or memory in StoppedFramesBeforeOff frames in a
    // row, as Flash does when its user stops a slow script: nothing runs from then on.
    bool ScriptsOff() const { return FScriptsOff; }

    struct Activation;  // one running action list: its scope chain, registers and stack base (InterpreterPrivate.h)

private:
    struct Completion;
    struct Labels;
    struct Interval {
        Value Target, Callee;
        double PeriodMs = 0, DueMs = 0;
        std::vector<Value> Args;
        bool Once = false;
    };

    // Execution (Interpreter.cpp).
    Completion ExecuteTimeline(const ActionList& L, TimelineObject& Clip, bool FrameScript = false);
    Completion Execute(const ActionList& L, Activation& A);
    Completion ExecuteTry(const TryBlock& T, Activation& A, const ActionList& Outer, size_t Next);
    void GotoFrame2(Activation& A, const Value& Frame, bool Play, uint16_t Bias);
    bool InstanceOf(const Value& O, const Value& Ctor);

    // Activations and script functions (InterpreterCalls.cpp).
    Activation TimelineActivation(TimelineObject& Clip);
    Value CallFunction(FunctionObject& F, const Value& This, std::span<const Value> Args, bool Construct);
    // Invoke and Construct: a call from outside any script, a script function run as new would
    // run it when Construct.
    Value Outside(const Value& F, const Value& This, std::span<const Value> Args, bool Construct);
    Value MakeFunction(Activation& A, const Function& F, bool Two);
    Object* SuperOf(Activation& A);
    // super(Args): the base constructor (__constructor__ of the home prototype) on this.
    Value CallSuper(SuperObject& Super, std::span<const Value> Args);

    // Variables and paths (InterpreterPaths.cpp).
    Value GetVariable(Activation& A, std::string_view Name);
    void SetVariable(Activation& A, std::string_view Name, const Value& V);
    Object* ResolvePath(Activation& A, std::string_view Path);
    Object* ResolveSlashPath(Activation& A, std::string_view Path);
    void SetTarget(Activation& A, const std::string& Path);
    Object* PropertyTarget(Activation& A, const Value& Target);
    Object* FindScope(Activation& A, std::string_view Name);
    Value LookupSpecial(Activation& A, std::string_view Name, bool& Found);
    // The root of the level Timeline belongs to (the host's Root for anything else).
    Object* RootOf(Object* Timeline);
    bool SameName(std::string_view A, std::string_view B) const;
    TimelineObject* TargetClip(Activation& A);
    TimelineObject* ClipOf(Activation& A, const Value& Target);

    Value GetMember(const Value& Obj, std::string_view Name);
    void SetMember(const Value& Obj, std::string_view Name, const Value& V);
    Value GetPropertyByIndex(Object* O, int Index);
    void SetPropertyByIndex(Object* O, int Index, const Value& V);

    // Bookkeeping (InterpreterSupport.cpp): stops, the stack, conversions by version, labels.

    // Stops the running scripts with a warning; true when stopping.
    void Stop(const std::string& Why);
    bool Stopping() const { return FStopping; }
    bool CheckFault();
    void ReportUncaught(const Value& Thrown);
    void EndScript(const Completion& C);

    // The stack.
    void Push(Value V);
    Value Pop();
    std::vector<Value> PopArgs();

    // Numbers and strings by version.
    Value Bool(bool B) const;
    std::string Str(const Value& V);
    double Num(const Value& V);
    // A string of the actions as scripts see it: SWF 5 and earlier write text in the code page.
    std::string SourceText(const std::string& S) const;

    std::optional<size_t> FindLabel(const ActionList& L, const std::string& Name);

    Realm& FRealm;
    MovieHost& FHost;
    ScriptLimits FLimits;
    std::vector<Value> FStack;
    std::vector<Activation*> FActive;
    // The constant pool the action lists of a frame pass on from one to the next.
    std::shared_ptr<const std::vector<std::string>> FFramePool;
    int FBlocks = 0;  // Execute calls in progress
    uint32_t FBudget = 0;
    bool FBudgetReported = false;
    bool FWorkReported = false;     // the frame's work or time ran out (reported once)
    bool FRanScripts = false;       // some script ran since the last BeginFrame
    int FStoppedFrames = 0;         // frames in a row whose work or time ran out
    bool FScriptsOff = false;
    bool FStopping = false;
    bool FThrowing = false;  // an exception is on its way out of a native call
    Value FException;
    uint64_t FActionsRun = 0;
    std::unordered_map<const ActionList*, std::unique_ptr<Labels>> FLabels;
    std::map<Object*, std::vector<Object*>> FInterfaces;  // ImplementsOp: prototype -> interfaces
    std::map<int, Interval> FIntervals;
    struct DeferredCall {
        Value F, This;
        std::vector<Value> Args;
    };
    std::vector<DeferredCall> FDeferred;
    int FNextInterval = 1;
};

}  // namespace swf::avm1
