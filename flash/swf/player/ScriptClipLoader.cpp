// MovieClipLoader's loading methods: loadClip, unloadClip and getProgress. The constructor and the
// broadcaster methods are the script library's; a load's events go out through the loader's own
// broadcastMessage (Runtime::LoadClip).
#include <cmath>
#include <string>

#include "Operators.h"
#include "Runtime.h"

namespace swf::player {

using avm1::CallArgs;
using avm1::Object;
using avm1::Value;

namespace {

Runtime* RuntimeOf(CallArgs& A)
{
    auto* I = dynamic_cast<avm1::Interpreter*>(A.R.GetScriptHost());
    return I ? dynamic_cast<Runtime*>(&I->Host()) : nullptr;
}

// "_level3" as 3.
std::optional<double> LevelName(const std::string& S)
{
    if (S.size() <= 6 || S.size() > 15 || !SameNameIgnoringCase(S.substr(0, 6), "_level"))
        return std::nullopt;
    double N = 0;
    for (char C : S.substr(6)) {
        if (C < '0' || C > '9')
            return std::nullopt;
        N = N * 10 + (C - '0');
    }
    return N;
}

// A target as the loader's methods take it: a clip, a level number, or a path from the root
// (a level name among them).
struct Target {
    bool Valid = false;       // a kind of value that names a clip
    ClipObject* Clip = nullptr;  // the clip named, when it exists
    int Level = 0;            // the level named, when Clip is null and it is one
    bool IsLevel = false;
};

Target Resolve(Runtime& Rt, CallArgs& A, const Value& V)
{
    Target T;
    std::optional<double> Level;
    if (V.IsNumber()) {
        Level = V.AsNumber();
    } else if (V.IsString()) {
        Level = LevelName(V.AsString());
        if (!Level) {
            T.Valid = true;
            auto* C = dynamic_cast<ClipObject*>(Rt.Machine().GetPath(Rt.RootObject(), V.AsString()).ObjectOrNull());
            T.Clip = C && C->Alive() ? C : nullptr;
            return T;
        }
    } else if (auto* C = dynamic_cast<ClipObject*>(V.ObjectOrNull())) {
        T.Valid = true;
        T.Clip = C->Alive() ? C : nullptr;
        return T;
    } else {
        return T;
    }
    if (!std::isfinite(*Level) || *Level < 0 || *Level > 0x7FFFFFFF)
        return T;
    T.Valid = T.IsLevel = true;
    T.Level = int(*Level);
    T.Clip = static_cast<ClipObject*>(Rt.Level(T.Level));
    return T;
}

// loadClip(url, target): true once the load is under way, false for a url that is not text or a
// target that names no clip; undefined with fewer arguments.
Value LoadClip(CallArgs& A)
{
    Runtime* Rt = RuntimeOf(A);
    Object* Self = A.This.ObjectOrNull();
    if (!Rt || !Self || A.Count() < 2)
        return Value();
    if (!A[0].IsString())
        return Value(false);
    const Target T = Resolve(*Rt, A, A[1]);
    if (!T.Valid || (!T.Clip && !T.IsLevel))
        return Value(false);
    Rt->LoadClip(*Self, A[0].AsString(), T.Clip, T.Level);
    return Value(true);
}

// unloadClip(target): the clip's content goes at the next frame, as unloadMovie's does.
Value UnloadClip(CallArgs& A)
{
    Runtime* Rt = RuntimeOf(A);
    Object* Self = A.This.ObjectOrNull();
    if (!Rt || !Self || A.Count() < 1)
        return Value();
    const Target T = Resolve(*Rt, A, A[0]);
    if (!T.Clip)
        return Value(false);
    Rt->LoadClip(*Self, std::string(), T.Clip);
    return Value(true);
}

// getProgress(target): {bytesLoaded, bytesTotal} of the clip's file, both undefined when no such
// clip exists; undefined for a value that names no clip.
Value GetProgress(CallArgs& A)
{
    Runtime* Rt = RuntimeOf(A);
    if (!Rt || A.Count() < 1)
        return Value();
    const Target T = Resolve(*Rt, A, A[0]);
    if (!T.Valid)
        return Value();
    Object* Out = A.R.NewObject();
    if (!Out)
        return Value();
    Value Bytes;
    if (T.Clip)
        Bytes = Value(double(Rt->FileBytes(*T.Clip->GetClip())));
    A.R.Put(*Out, "bytesLoaded", Bytes);
    A.R.Put(*Out, "bytesTotal", Bytes);
    return Value(Out);
}

}  // namespace

void InstallClipLoader(avm1::Realm& R)
{
    Object* Ctor = R.Get(*R.Global(), "MovieClipLoader").ObjectOrNull();
    Object* Proto = Ctor ? R.Get(*Ctor, "prototype").ObjectOrNull() : nullptr;
    if (!Proto)
        return;
    R.DefineMethod(*Proto, "loadClip", LoadClip);
    R.DefineMethod(*Proto, "unloadClip", UnloadClip);
    R.DefineMethod(*Proto, "getProgress", GetProgress);
}

}  // namespace swf::player
