// What the interpreter's source files share and its public header keeps to itself: a running
// action list (Activation), how one ended (Completion) and the object `super` stands for.
#pragma once

#include <utility>

#include "Interpreter.h"

namespace swf::avm1 {

// `super` inside a method: properties from the prototype above the one the method's object
// inherits from; calls keep the method's this. A movie clip as that prototype gives a super
// that finds nothing, neither properties nor a constructor.
class SuperObject : public Object {
public:
    SuperObject(Heap& H, Value ThisV, Object* Home, bool Fixed)
        : Object(H), This(std::move(ThisV)), HomeProto(Usable(Home)), FixedHome(Fixed)
    {
        SetProto(HomeProto ? HomeProto->Proto() : nullptr);
    }
    Value This;
    Object* HomeProto;
    bool FixedHome;  // passed by a call through super; else this's prototype as it is when used

    // Before a call through it: the home follows this's prototype unless fixed.
    void Refresh()
    {
        if (FixedHome || !This.IsObject())
            return;
        HomeProto = Usable(This.AsObject()->Proto());
        SetProto(HomeProto ? HomeProto->Proto() : nullptr);
    }
    static Object* Usable(Object* Home) { return dynamic_cast<TimelineObject*>(Home) ? nullptr : Home; }

    void Trace(Tracer& T) override
    {
        Object::Trace(T);
        T.Mark(This);
        T.Mark(HomeProto);
    }
};

// The result of running an action list.
struct Interpreter::Completion {
    enum Kind : uint8_t { Normal, Return, Throw, Branch, Stopped };
    Kind Type = Normal;
    Value V;                         // Return, Throw
    const std::string* Label = nullptr;  // Branch: a label outside the list that ran
};

struct Interpreter::Activation {
    std::vector<Object*> Scope;  // searched from the back: with objects, locals, the timeline, _global
    Object* Target = nullptr;    // the timeline that unqualified assignments and timeline actions use
    Object* OriginalTarget = nullptr;  // SetTarget("") returns here
    Object* Locals = nullptr;    // a function's activation object; timeline code defines on Target
    Value This;
    std::vector<Value> Registers;
    std::shared_ptr<const std::vector<std::string>> Pool;
    size_t StackBase = 0;
    Object* Super = nullptr;      // made when first asked for
    // A function called through super looks above the prototype its caller's super stood for,
    // not above this's: Home is that prototype, handed over by the caller in PassHome.
    Object* SuperHome = nullptr;
    bool HasSuperHome = false;
    Object* PassHome = nullptr;
    bool PassingHome = false;
    bool HasSuper = false;        // this is an object and the function may use super
    // DefineFunction2 flags that suppress this or super, or preload them into registers, also
    // keep the names from finding them: "this" then finds the enclosing one, "super" nothing.
    bool ThisByName = true, SuperByName = true;
    FunctionObject* Callee = nullptr;
    bool Constructing = false;  // the function was called by new
    TimelineObject* Base = nullptr;  // a frame script's clip, or a function's: it ends once the clip is removed
};

}  // namespace swf::avm1
