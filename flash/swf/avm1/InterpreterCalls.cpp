// Script functions: closures made by DefineFunction, their calls and constructions with the
// activation, registers and arguments each one gets, super, and calls from outside any script.
#include <algorithm>
#include <memory>
#include <string>

#include "InterpreterPrivate.h"

namespace swf::avm1 {

namespace {

// The values a script function keeps: its definition, where it was defined, its constant pool.
class ScriptFunction : public ScriptCode {
public:
    const Function* Def = nullptr;
    bool Two = false;  // DefineFunction2
    std::vector<Object*> Scope;
    Object* Target = nullptr;
    std::shared_ptr<const std::vector<std::string>> Pool;

    void Trace(Tracer& T) override
    {
        for (Object* O : Scope)
            T.Mark(O);
        T.Mark(Target);
    }
};

}  // namespace

Interpreter::Activation Interpreter::TimelineActivation(TimelineObject& Clip)
{
    Activation A;
    A.Scope = {FRealm.Global(), &Clip};
    A.Target = A.OriginalTarget = &Clip;
    A.This = Value(&Clip);
    A.Registers.resize(4);
    A.StackBase = FStack.size();
    return A;
}

// super: the prototype above the one this inherits its methods from, or for a function called
// through super, above the one its caller's super stood for.
Object* Interpreter::SuperOf(Activation& A)
{
    if (!A.Super && A.HasSuper && A.This.IsObject())
        A.Super = FRealm.GetHeap().New<SuperObject>(A.This, A.HasSuperHome ? A.SuperHome : A.This.AsObject()->Proto(),
                                                    A.HasSuperHome);
    return A.Super;
}

Value Interpreter::CallSuper(SuperObject& Super, std::span<const Value> Args)
{
    Super.Refresh();
    Value Ctor = Super.HomeProto ? FRealm.Get(*Super.HomeProto, "__constructor__") : Value();
    Activation* Caller = FActive.empty() ? nullptr : FActive.back();
    if (Caller) {
        Caller->PassHome = Super.HomeProto ? Super.HomeProto->Proto() : nullptr;
        Caller->PassingHome = true;
    }
    Value R = FRealm.Call(Ctor, Super.This, Args);
    if (Caller) {
        Caller->PassHome = nullptr;
        Caller->PassingHome = false;
    }
    return R;
}

Value Interpreter::MakeFunction(Activation& A, const Function& F, bool Two)
{
    auto Code = std::make_unique<ScriptFunction>();
    Code->Def = &F;
    Code->Two = Two;
    Code->Scope = A.Scope;
    Code->Target = A.Target;
    Code->Pool = A.Pool;
    FunctionObject* Fn = FRealm.NewScript(std::move(Code));
    return Fn ? Value(Fn) : Value();
}

Value Interpreter::CallScript(Realm& R, FunctionObject& F, const Value& This, std::span<const Value> Args)
{
    return CallFunction(F, This, Args, false);
}

Value Interpreter::ConstructScript(Realm& R, FunctionObject& F, const Value& This, std::span<const Value> Args)
{
    return CallFunction(F, This, Args, true);
}

bool Interpreter::InConstructor() const
{
    for (auto It = FActive.rbegin(); It != FActive.rend(); ++It)
        if ((*It)->Callee)
            return (*It)->Constructing;
    return false;
}

Value Interpreter::CallFunction(FunctionObject& F, const Value& This, std::span<const Value> Args, bool Construct)
{
    auto* Code = dynamic_cast<ScriptFunction*>(F.Script());
    if (!Code || FStopping || FThrowing)
        return Value();
    Work::Charge(Work::CallCost);
    // The running action list is the first level of recursion, a function called from outside
    // scripts is.
    if (FActive.size() >= size_t(FLimits.MaxCallDepth)) {
        Stop("script stopped: " + std::to_string(FLimits.MaxCallDepth) + " levels of recursion were exceeded");
        return Value();
    }
    const Function& Def = *Code->Def;
    Activation A;
    if (!FActive.empty() && FActive.back()->PassingHome) {
        A.SuperHome = std::exchange(FActive.back()->PassHome, nullptr);
        A.HasSuperHome = std::exchange(FActive.back()->PassingHome, false);
    }
    A.Scope = Code->Scope;
    A.Target = A.OriginalTarget = Code->Target;
    // The function ends if the clip it was defined on is removed while it runs.
    if (auto* T = dynamic_cast<TimelineObject*>(Code->Target); T && !T->Removed())
        A.Base = T;
    if (FRealm.Version() < 6) {
        // SWF 5 functions close over nothing: they see _global and a timeline, the clip they are
        // called on or else the one they were defined in.
        auto* Clip = dynamic_cast<TimelineObject*>(This.ObjectOrNull());
        A.Target = A.OriginalTarget = Clip ? Clip : Code->Target;
        A.Scope = {FRealm.Global(), A.Target};
    }
    A.This = This;
    A.Pool = Code->Pool;
    A.Callee = &F;
    A.Constructing = Construct;
    A.StackBase = FStack.size();
    A.Locals = FRealm.NewObject();
    if (!A.Locals) {
        CheckFault();
        return Value();
    }
    A.Locals->SetProto(nullptr);
    A.Scope.push_back(A.Locals);

    // arguments: the values, callee and caller.
    ArrayObject* Arguments = nullptr;
    bool WantArguments = !Code->Two || !(Def.Flags & FunctionFlag::SuppressArguments);
    if (WantArguments) {
        Arguments = FRealm.NewArray();
        if (!Arguments) {
            CheckFault();
            return Value();
        }
        for (size_t I = 0; I < Args.size(); ++I)
            FRealm.Put(*Arguments, std::to_string(I), Args[I]);
        Arguments->Define("callee", Value(&F), PropFlag::DontEnum);
        Object* Caller = FActive.empty() ? nullptr : FActive.back()->Callee;
        Arguments->Define("caller", Caller ? Value(Caller) : Value(Null{}), PropFlag::DontEnum);
    }
    A.HasSuper = This.IsObject() && (!Code->Two || !(Def.Flags & FunctionFlag::SuppressSuper));

    if (Code->Two) {
        A.Registers.resize(size_t(Def.RegisterCount) + 1);
        size_t Reg = 1;
        auto Preload = [&](uint16_t Flag, Value V) {
            if ((Def.Flags & Flag) && Reg < A.Registers.size())
                A.Registers[Reg++] = std::move(V);
        };
        A.ThisByName = !(Def.Flags & (FunctionFlag::SuppressThis | FunctionFlag::PreloadThis));
        A.SuperByName = !(Def.Flags & (FunctionFlag::SuppressSuper | FunctionFlag::PreloadSuper));
        // Suppressing wins over preloading.
        if (!(Def.Flags & FunctionFlag::SuppressThis))
            Preload(FunctionFlag::PreloadThis, This);
        if (!(Def.Flags & FunctionFlag::SuppressArguments))
            Preload(FunctionFlag::PreloadArguments, Arguments ? Value(Arguments) : Value());
        if ((Def.Flags & FunctionFlag::PreloadSuper) && !(Def.Flags & FunctionFlag::SuppressSuper))
            Preload(FunctionFlag::PreloadSuper, A.HasSuper ? Value(SuperOf(A)) : Value());
        Preload(FunctionFlag::PreloadRoot, Value(RootOf(Code->Target)));
        auto* Clip = dynamic_cast<TimelineObject*>(Code->Target);
        Object* Parent = Clip ? Clip->ParentClip() : nullptr;
        Preload(FunctionFlag::PreloadParent, Parent ? Value(Parent) : Value());
        Preload(FunctionFlag::PreloadGlobal, Value(FRealm.Global()));
        if (!(Def.Flags & FunctionFlag::PreloadArguments) && Arguments)
            A.Locals->Define("arguments", Value(Arguments), PropFlag::DontEnum);
        if (!(Def.Flags & FunctionFlag::SuppressThis) && !(Def.Flags & FunctionFlag::PreloadThis))
            A.Locals->Define("this", This, PropFlag::DontEnum);
        for (size_t I = 0; I < Def.Params.size(); ++I) {
            Value Arg = I < Args.size() ? Args[I] : Value();
            const Param& P = Def.Params[I];
            if (P.Register && P.Register < A.Registers.size())
                A.Registers[P.Register] = Arg;
            else
                A.Locals->Define(P.Name, Arg);
        }
    } else {
        A.Registers.resize(4);
        if (Arguments)
            A.Locals->Define("arguments", Value(Arguments), PropFlag::DontEnum);
        A.Locals->Define("this", This, PropFlag::DontEnum);
        for (size_t I = 0; I < Def.Params.size(); ++I)
            A.Locals->Define(Def.Params[I].Name, I < Args.size() ? Args[I] : Value());
    }
    if (Construct && This.IsObject()) {
        // What instances of a script class record of their making.
        This.AsObject()->Define("__constructor__", Value(&F), PropFlag::DontEnum);
        if (FRealm.Version() < 6)
            This.AsObject()->Define("constructor", Value(&F), PropFlag::DontEnum);
    }

    FActive.push_back(&A);
    // A function body runs by SWF 5 rules at least (booleans print as true/false, x/0 is Infinity).
    const int Version = FRealm.Version();
    FRealm.SetVersion(std::max(Version, 5));
    Completion C = Execute(Def.Body, A);
    FRealm.SetVersion(Version);
    FActive.pop_back();
    // What the body left on the stack stays there, under the value the call gives.
    switch (C.Type) {
    case Completion::Return:
        return C.V;
    case Completion::Throw:
        FThrowing = true;
        FException = C.V;
        return Value();
    default:
        return Value();
    }
}

void Interpreter::Construct(const Value& F, Object& This)
{
    Outside(F, Value(&This), {}, true);
}

Value Interpreter::Invoke(const Value& F, const Value& This, std::span<const Value> Args)
{
    return Outside(F, This, Args, false);
}

Value Interpreter::Outside(const Value& F, const Value& This, std::span<const Value> Args, bool Construct)
{
    if (FScriptsOff)
        return Value();
    FRanScripts = true;
    FStopping = false;
    FThrowing = false;
    auto* Script = Construct ? dynamic_cast<FunctionObject*>(F.ObjectOrNull()) : nullptr;
    Value V = Script && Script->Script() ? CallFunction(*Script, This, Args, true) : FRealm.Call(F, This, Args);
    if (FThrowing && !FStopping)
        ReportUncaught(FException);
    bool Bad = FStopping || FThrowing;
    FStopping = false;
    FThrowing = false;
    FException = Value();
    return Bad ? Value() : V;
}

}  // namespace swf::avm1
