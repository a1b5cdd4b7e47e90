// setInterval, clearInterval, setTimeout, clearTimeout and getTimer: the movie's timers, and the
// interpreter's table of intervals they keep, which the player runs once a frame, with the calls
// deferred to it.
#include <algorithm>
#include <cmath>

#include "Builtins.h"
#include "Interpreter.h"
#include "Operators.h"

namespace swf::avm1 {

int Interpreter::AddInterval(const Value& Target, const Value& FunctionOrName, double PeriodMs, std::vector<Value> Args,
                             bool Once)
{
    if (!std::isfinite(PeriodMs) || PeriodMs < 10)
        PeriodMs = 10;
    if (FIntervals.size() >= 1000) {
        FHost.Warn("setInterval refused: 1000 intervals are running");
        return 0;
    }
    Interval I;
    I.Target = Target;
    I.Callee = FunctionOrName;
    I.PeriodMs = PeriodMs;
    I.DueMs = FHost.TimerMs() + PeriodMs;
    I.Args = std::move(Args);
    I.Once = Once;
    int Id = FNextInterval++;
    FIntervals.emplace(Id, std::move(I));
    return Id;
}

bool Interpreter::RemoveInterval(int Id)
{
    return FIntervals.erase(Id) > 0;
}

void Interpreter::RunIntervals(double NowMs)
{
    std::vector<int> Due;
    for (auto& [Id, I] : FIntervals)
        if (I.DueMs <= NowMs)
            Due.push_back(Id);
    for (int Id : Due) {
        auto It = FIntervals.find(Id);
        if (It == FIntervals.end())
            continue;
        Interval& I = It->second;
        // One call per run, however late: Flash does not catch up missed periods.
        I.DueMs = std::max(I.DueMs + I.PeriodMs, NowMs);
        Value Target = I.Target, Callee = I.Callee;
        std::vector<Value> Args = I.Args;
        if (I.Once)
            FIntervals.erase(It);
        if (Target.IsObject() && Callee.IsString())
            Invoke(FRealm.Get(*Target.AsObject(), Callee.AsString()), Target, Args);
        else
            Invoke(Callee, Value(), Args);
    }
}

bool Interpreter::Defer(const Value& F, const Value& This, std::vector<Value> Args)
{
    if (FDeferred.size() >= MaxDeferred)
        return false;
    FDeferred.push_back({F, This, std::move(Args)});
    return true;
}

void Interpreter::RunDeferred()
{
    std::vector<DeferredCall> Calls = std::move(FDeferred);
    FDeferred.clear();
    Realm::TemporaryRoot Hold(FRealm, [&](Tracer& T) {
        for (const DeferredCall& D : Calls) {
            T.Mark(D.F);
            T.Mark(D.This);
            for (const Value& V : D.Args)
                T.Mark(V);
        }
    });
    for (const DeferredCall& D : Calls)
        Invoke(D.F, D.This, D.Args);
}

namespace {

Interpreter* MachineOf(Realm& R)
{
    return dynamic_cast<Interpreter*>(R.GetScriptHost());
}

// setInterval(function, ms, args...) or setInterval(object, "method", ms, args...): an id from
// 1, or undefined when the arguments name nothing to call or the period is undefined. setTimeout takes the same arguments
// and calls once; its ids are those of intervals.
Value AddTimer(CallArgs& A, bool Once)
{
    Interpreter* M = MachineOf(A.R);
    if (!M || A.Count() < 2)
        return Value();
    size_t Next = 0;
    Value Target, Callee;
    if (dynamic_cast<FunctionObject*>(A[0].ObjectOrNull())) {
        Callee = A[0];
        Next = 1;
    } else if (A[0].IsObject() && A.Count() >= 3) {
        Target = A[0];
        Callee = Value(ToString(A.R, A[1]));
        Next = 2;
    } else {
        return Value();
    }
    if (A[Next].IsUndefined())
        return Value();  // no period: nothing is set (null is a period of 0)
    const double Period = ToNumber(A.R, A[Next]);
    std::vector<Value> Args(A.Args.begin() + std::ptrdiff_t(Next + 1), A.Args.end());
    int Id = M->AddInterval(Target, Callee, Period, std::move(Args), Once);
    return Id ? Value(Id) : Value();
}
Value SetInterval(CallArgs& A)
{
    return AddTimer(A, false);
}
Value SetTimeout(CallArgs& A)
{
    return AddTimer(A, true);
}

Value ClearInterval(CallArgs& A)
{
    Interpreter* M = MachineOf(A.R);
    const double Id = ToNumber(A.R, A[0]);
    if (M && std::isfinite(Id) && Id >= 1 && Id <= 2147483647.0)
        M->RemoveInterval(int(Id));
    return Value();
}

Value GetTimer(CallArgs& A)
{
    Interpreter* M = MachineOf(A.R);
    return M ? Value(std::floor(M->TimerMs())) : Value();
}

}  // namespace

void InstallTimers(Realm& R)
{
    Object& G = *R.Global();
    R.DefineMethod(G, "setInterval", SetInterval);
    R.DefineMethod(G, "clearInterval", ClearInterval);
    R.DefineMethod(G, "setTimeout", SetTimeout);
    R.DefineMethod(G, "clearTimeout", ClearInterval);
    R.DefineMethod(G, "getTimer", GetTimer);
}

}  // namespace swf::avm1
