// The interpreter's bookkeeping: construction, the action budget, stops and faults, the operand
// stack, conversions by version, label positions and the roots it gives the collector.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "InterpreterPrivate.h"
#include "Operators.h"
#include "Utf8.h"

namespace swf::avm1 {

// Label positions for one action list, built by FindLabel by scanning the list; when a name
// appears on several Label actions, emplace keeps the first.
struct Interpreter::Labels {
    std::unordered_map<std::string, size_t> At;  // label -> index of the Label pseudo-action
};

Interpreter::Interpreter(Realm& R, MovieHost& Host, const ScriptLimits& L)
    : FRealm(R), FHost(Host), FLimits(L), FBudget(L.ActionsPerFrame)
{
    // The realm reaches this interpreter as its script host from construction on; the destructor
    // undoes this.
    FRealm.SetScriptHost(this);
}

Interpreter::~Interpreter()
{
    // Clears the host only while it is still this one, so an interpreter made later on the same
    // realm stays hooked up.
    if (FRealm.GetScriptHost() == this)
        FRealm.SetScriptHost(nullptr);
}

void Interpreter::BeginFrame()
{
    // A frame that ran scripts and ran out counts towards switching them off; one that ran
    // them to their end starts the count again.
    if (FWorkReported)
        ++FStoppedFrames;
    else if (FRanScripts)
        FStoppedFrames = 0;
    // Runs at the start of the next frame, so it counts the frame just ended; a limit of 0 never
    // switches scripts off. With a limit of 3, three frames in a row that ran out of work switch
    // them off.
    if (!FScriptsOff && FLimits.StoppedFramesBeforeOff > 0 && FStoppedFrames >= FLimits.StoppedFramesBeforeOff) {
        FScriptsOff = true;
        FHost.Warn("scripts switched off: they ran out of work, time or memory in " + std::to_string(FStoppedFrames) +
                   " frames in a row");
    }
    // Per-frame state starts afresh: the operand stack, the frame's constant pool, the action
    // budget and the report flags.
    FStack.clear();
    FFramePool.reset();
    FBudget = FLimits.ActionsPerFrame;
    FBudgetReported = false;
    FWorkReported = false;
    FRanScripts = false;
    // The heap's memory budget and the work meter are both armed for the frame before any script
    // runs.
    MakeCurrent(FRealm.GetHeap().Budget());
    Work::Start(FLimits.WorkPerFrame, FLimits.FrameDeadlineMs, FLimits.Now);
}

void Interpreter::Stop(const std::string& Why)
{
    // Only the first reason is warned; later stops stay silent until something clears FStopping.
    if (!FStopping)
        FHost.Warn(Why);
    FStopping = true;
}

bool Interpreter::CheckFault()
{
    // Spent work, time or memory is checked before heap faults and warned once per frame;
    // FWorkReported also tells BeginFrame that this frame ran out.
    if (Work::Spent()) {
        if (!FWorkReported) {
            FWorkReported = true;
            switch (Work::Reached()) {
            case Work::Limit::Deadline:
                Stop("script stopped: the frame's scripts ran longer than " + std::to_string(int(FLimits.FrameDeadlineMs)) +
                     " ms");
                break;
            case Work::Limit::Memory:
                Stop("script stopped: the movie holds more than " + FRealm.GetHeap().Budget()->CapText());
                break;
            default:
                // The shift gives units of 2^20, so a WorkPerFrame of 64 << 20 prints as 64.
                Stop("script stopped: the frame's scripts did more than " + std::to_string(FLimits.WorkPerFrame >> 20) +
                     " M units of work");
            }
        }
        FStopping = true;
        return true;
    }
    Heap& H = FRealm.GetHeap();
    if (!H.LastFault())
        return false;
    std::string Message = H.LastFault()->Message;
    // The fault is cleared once read, so each heap fault stops scripts and is reported only once.
    H.ClearFault();
    Stop("script stopped: " + Message);
    return true;
}

void Interpreter::ReportUncaught(const Value& Thrown)
{
    FHost.Log("Warning: Uncaught exception, " + Str(Thrown));
}

void Interpreter::EndScript(const Completion& C)
{
    if (C.Type == Completion::Throw)
        ReportUncaught(C.V);
    // Stop and throw state is reset so the next script starts clean.
    FStopping = false;
    FThrowing = false;
    FException = Value();
}

void Interpreter::TraceRoots(Tracer& T)
{
    // Activations live on the C++ stack, not the heap, so everything they reach must be marked
    // here along with the operand stack, the pending exception, interfaces, deferred calls and
    // intervals.
    for (const Value& V : FStack)
        T.Mark(V);
    for (Activation* A : FActive) {
        for (Object* O : A->Scope)
            T.Mark(O);
        T.Mark(A->Target);
        T.Mark(A->OriginalTarget);
        T.Mark(A->Locals);
        T.Mark(A->This);
        T.Mark(A->Super);
        T.Mark(A->SuperHome);
        T.Mark(A->PassHome);
        T.Mark(A->Callee);
        for (const Value& V : A->Registers)
            T.Mark(V);
    }
    T.Mark(FException);
    for (auto& [Proto, List] : FInterfaces) {
        T.Mark(Proto);
        for (Object* I : List)
            T.Mark(I);
    }
    for (const DeferredCall& D : FDeferred) {
        T.Mark(D.F);
        T.Mark(D.This);
        for (const Value& V : D.Args)
            T.Mark(V);
    }
    for (auto& [Id, I] : FIntervals) {
        T.Mark(I.Target);
        T.Mark(I.Callee);
        for (const Value& V : I.Args)
            T.Mark(V);
    }
}

// ---- stack and conversions

void Interpreter::Push(Value V)
{
    // Past MaxStack the value is dropped and scripts stop rather than growing the stack.
    if (FStack.size() >= FLimits.MaxStack) {
        Stop("script stopped: the stack grew past " + std::to_string(FLimits.MaxStack) + " values");
        return;
    }
    FStack.push_back(std::move(V));
}

Value Interpreter::Pop()
{
    // Never pops below the running activation's StackBase: a function sees undefined instead of
    // its caller's values.
    size_t Base = FActive.empty() ? 0 : FActive.back()->StackBase;
    if (FStack.size() <= Base)
        return Value();
    Value V = std::move(FStack.back());
    FStack.pop_back();
    return V;
}

// An argument count, then the arguments, the first one popped first.
std::vector<Value> Interpreter::PopArgs()
{
    double N = Num(Pop());
    size_t Base = FActive.empty() ? 0 : FActive.back()->StackBase;
    size_t Have = FStack.size() - Base;
    // NaN, infinite or non-positive counts give no arguments; a count of 5 with only 3 values
    // above the base pops 3.
    size_t Count = std::isfinite(N) && N > 0 ? size_t(std::min(N, double(Have))) : 0;
    std::vector<Value> Args;
    Args.reserve(Count);
    for (size_t I = 0; I < Count; ++I)
        Args.push_back(Pop());
    return Args;
}

Value Interpreter::Bool(bool B) const
{
    return Value(B);
}

std::string Interpreter::Str(const Value& V)
{
    return ToString(FRealm, V);
}

std::string Interpreter::SourceText(const std::string& S) const
{
    // From SWF 6 text is kept as it is, as is all-ASCII text; other older text is converted from
    // the code page.
    if (FRealm.Version() >= 6 || std::all_of(S.begin(), S.end(), [](char C) { return uint8_t(C) < 0x80; }))
        return S;
    return utf8::FromCodePage(S);
}

double Interpreter::Num(const Value& V)
{
    return ToNumber(FRealm, V);
}

// ---- labels

// Label positions are cached by list. A list may be gone and another made at its address (lists
// outside a movie's library), so a hit is checked and a miss or a stale entry builds afresh.
std::optional<size_t> Interpreter::FindLabel(const ActionList& L, const std::string& Name)
{
    auto Valid = [&](size_t I) {
        const NameArg* N = I < L.size() && L[I].Code == ActionCode::Label ? L[I].Get<NameArg>() : nullptr;
        return N && N->Name == Name;
    };
    // Keyed by the list's address; Valid confirms a cached index still holds that label.
    auto& Slot = FLabels[&L];
    if (Slot) {
        auto It = Slot->At.find(Name);
        if (It != Slot->At.end() && Valid(It->second))
            return It->second;
    }
    // A miss rebuilds too, so looking up a name the list lacks scans the whole list each time.
    Slot = std::make_unique<Labels>();
    for (size_t I = 0; I < L.size(); ++I)
        if (L[I].Code == ActionCode::Label)
            if (const auto* N = L[I].Get<NameArg>())
                Slot->At.emplace(N->Name, I);
    auto It = Slot->At.find(Name);
    if (It == Slot->At.end())
        return std::nullopt;
    return It->second;
}

TimelineObject* Interpreter::RunningTimeline() const
{
    // Null when no script is running or the running activation has no clip.
    return FActive.empty() ? nullptr : FActive.back()->Base;
}

}  // namespace swf::avm1
