// AsBroadcaster and the objects built on it. AsBroadcaster.initialize(o) gives o the methods
// addListener, removeListener and broadcastMessage and an empty _listeners array; the methods work
// on any object with a _listeners array-like (its length and indexed elements). Mouse, Key and
// MovieClipLoader objects are broadcasters.
#include <string>
#include <vector>

#include "Builtins.h"
#include "Operators.h"
#include "Realm.h"

namespace swf::avm1 {

namespace {

// The receiver's _listeners as an object, or nullptr.
Object* Listeners(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    return Self ? A.R.Get(*Self, "_listeners").ObjectOrNull() : nullptr;
}

std::vector<Value> Elements(Realm& R, Object& List)
{
    std::vector<Value> Out;
    uint32_t N = ToUint32(R, R.Get(List, "length"));
    Out.reserve(N);
    for (uint32_t I = 0; I < N; ++I)
        Out.push_back(R.Get(List, std::to_string(I)));
    return Out;
}

// Removes the first element equal to L (==, so null and undefined match); whether there was one.
bool RemoveFrom(Realm& R, Object& List, const Value& L)
{
    std::vector<Value> Items = Elements(R, List);
    for (size_t I = 0; I < Items.size(); ++I) {
        if (Equals2(R, Items[I], L)) {
            Value Args[] = {Value(double(I)), Value(1.0)};
            R.CallMethod(List, "splice", Args);
            return true;
        }
    }
    return false;
}

// addListener(l): l once, at the end of the list.
Value AddListener(CallArgs& A)
{
    Object* List = Listeners(A);
    if (!List)
        return Value(true);
    RemoveFrom(A.R, *List, A[0]);
    Value Args[] = {A[0]};
    A.R.CallMethod(*List, "push", Args);
    return Value(true);
}

Value RemoveListener(CallArgs& A)
{
    Object* List = Listeners(A);
    return Value(List && RemoveFrom(A.R, *List, A[0]));
}

// broadcastMessage(name, args...): calls name on each listener present when the broadcast starts
// (an empty name calls the listener itself); true when there was any listener, undefined without
// a name argument.
Value BroadcastMessage(CallArgs& A)
{
    Object* List = Listeners(A);
    if (!List)
        return Value();
    std::vector<Value> Items = Elements(A.R, *List);
    if (Items.empty() || A.Count() == 0)
        return Value();
    std::string Name = ToString(A.R, A[0]);
    std::vector<Value> Args(A.Args.size() > 1 ? A.Args.begin() + 1 : A.Args.end(), A.Args.end());
    for (const Value& L : Items) {
        if (Name.empty())
            A.R.Call(L, L, Args);
        else if (Object* O = ToObject(A.R, L))
            A.R.CallMethod(*O, Name, Args);
    }
    return Value(true);
}

void Initialize(Realm& R, Object& Target, Object& Broadcaster)
{
    for (const char* Name : {"addListener", "removeListener", "broadcastMessage"})
        Target.Define(Name, R.Get(Broadcaster, Name), PropFlag::DontEnum);
    if (ArrayObject* List = R.NewArray())
        Target.Define("_listeners", Value(List), PropFlag::DontEnum);
}

Value BroadcasterInitialize(CallArgs& A)
{
    Object* Target = A[0].ObjectOrNull();
    Object* Self = A.This.ObjectOrNull();
    if (Target && Self)
        Initialize(A.R, *Target, *Self);
    return Value();
}

Value Nothing(CallArgs&) { return Value(); }

// new MovieClipLoader(): a broadcaster of its loads' events, itself its first listener (the
// player defines the loading methods).
Value MovieClipLoaderConstruct(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    if (Self && A.Construct) {
        if (Object* B = A.R.Get(*A.R.Global(), "AsBroadcaster").ObjectOrNull())
            Initialize(A.R, *Self, *B);
        if (Object* List = A.R.Get(*Self, "_listeners").ObjectOrNull())
            A.R.Put(*List, "0", Value(Self));
    }
    return Value();
}

// Without a pointer to show or keys to read, the input state is constant: the pointer shows and no
// key is down.
Value MouseShow(CallArgs& A) { return Value(1.0); }
Value MouseHide(CallArgs& A) { return Value(1.0); }
Value KeyNone(CallArgs& A) { return Value(0.0); }
Value KeyUp(CallArgs& A) { return Value(false); }

}  // namespace

void InitializeBroadcaster(Realm& R, Object& Target)
{
    if (Object* B = R.Get(*R.Global(), "AsBroadcaster").ObjectOrNull())
        Initialize(R, Target, *B);
}

void InstallBroadcaster(Realm& R)
{
    // A constructor making plain objects, whose methods are its own properties.
    FunctionObject* B = R.DefineMethod(*R.Global(), "AsBroadcaster", Nothing);
    if (!B)
        return;
    if (Object* Proto = R.NewObject())
        B->Define("prototype", Value(Proto), PropFlag::All);
    R.DefineMethod(*B, "initialize", BroadcasterInitialize);
    R.DefineMethod(*B, "addListener", AddListener);
    R.DefineMethod(*B, "removeListener", RemoveListener);
    R.DefineMethod(*B, "broadcastMessage", BroadcastMessage);
}

void InstallMouse(Realm& R)
{
    Object* M = R.NewObject();
    if (!M)
        return;
    R.Global()->Define("Mouse", Value(M), PropFlag::DontEnum);
    R.DefineMethod(*M, "show", MouseShow);
    R.DefineMethod(*M, "hide", MouseHide);
    InitializeBroadcaster(R, *M);
}

void InstallKey(Realm& R)
{
    Object* K = R.NewObject();
    if (!K)
        return;
    R.Global()->Define("Key", Value(K), PropFlag::DontEnum);
    static constexpr struct {
        const char* Name;
        double Code;
    } Codes[] = {
        {"ALT", 18},    {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46},
        {"DOWN", 40},   {"END", 35},      {"ENTER", 13},    {"ESCAPE", 27},  {"HOME", 36},
        {"INSERT", 45}, {"LEFT", 37},     {"PGDN", 34},     {"PGUP", 33},    {"RIGHT", 39},
        {"SHIFT", 16},  {"SPACE", 32},    {"TAB", 9},       {"UP", 38},
    };
    for (const auto& C : Codes)
        K->Define(C.Name, Value(C.Code), PropFlag::All);
    R.DefineMethod(*K, "getAscii", KeyNone);
    R.DefineMethod(*K, "getCode", KeyNone);
    R.DefineMethod(*K, "isDown", KeyUp);
    R.DefineMethod(*K, "isToggled", KeyUp);
    InitializeBroadcaster(R, *K);
}

void InstallMovieClipLoader(Realm& R)
{
    FunctionObject* C = R.DefineMethod(*R.Global(), "MovieClipLoader", MovieClipLoaderConstruct);
    Object* Proto = R.NewObject();
    if (!C || !Proto)
        return;
    C->Define("prototype", Value(Proto), PropFlag::All);
    Proto->Define("constructor", Value(C), PropFlag::DontEnum);
}

}  // namespace swf::avm1
