// Names as scripts see them: variables through the scope chain, special names, target paths in
// slash and dot form, members, and clip properties by index.
#include <algorithm>
#include <iterator>
#include <string>

#include "InterpreterPrivate.h"
#include "Operators.h"

namespace swf::avm1 {

namespace {

// _levelN and _flashN name level N: the number is read as far as it goes (none is 0, an
// optional sign, the digits wrapping to 32 bits). Same compares the prefix as names compare.
template <class SameFn>
std::optional<int32_t> LevelNumber(std::string_view Name, SameFn Same)
{
    if (Name.size() < 6 || (!Same(Name.substr(0, 6), "_level") && !Same(Name.substr(0, 6), "_flash")))
        return std::nullopt;
    size_t I = 6;
    const bool Negative = I < Name.size() && Name[I] == '-';
    if (Negative)
        ++I;
    uint32_t N = 0;
    for (; I < Name.size() && Name[I] >= '0' && Name[I] <= '9'; ++I)
        N = N * 10 + uint32_t(Name[I] - '0');
    return int32_t(Negative ? 0u - N : N);
}

// Clip properties by the index GetProperty and SetProperty use.
constexpr const char* PropertyNames[] = {
    "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible",
    "_width", "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url",
    "_highquality", "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse",
};

// What the timeline of the scope chain stands for: the target, or once that clip has been removed
// the script's own clip, or once that has gone too the root.
Object* ScopeTimeline(Object* Target, TimelineObject* Base, MovieHost& Host)
{
    auto* T = dynamic_cast<TimelineObject*>(Target);
    if (!T || T->Alive())
        return Target;
    if (Base && Base->Alive() && !Base->Removed())
        return Base;
    return Host.Root();
}

}  // namespace

Value Interpreter::GetPath(TimelineObject& Base, std::string_view Name)
{
    Activation A = TimelineActivation(Base);
    Value V = GetVariable(A, Name);
    // A target path the variable rules read otherwise ("../a": the name after the last dot).
    if (V.IsUndefined() && Name.find('/') != std::string_view::npos)
        if (Object* O = ResolveSlashPath(A, Name))
            return Value(O);
    return V;
}

void Interpreter::SetPath(TimelineObject& Base, std::string_view Name, const Value& V)
{
    Activation A = TimelineActivation(Base);
    FActive.push_back(&A);
    SetVariable(A, Name, V);
    FActive.pop_back();
    EndScript({});
}

bool Interpreter::SameName(std::string_view A, std::string_view B) const
{
    if (A.size() != B.size())
        return false;
    if (FRealm.Version() >= 7)
        return A == B;
    for (size_t I = 0; I < A.size(); ++I) {
        char X = A[I], Y = B[I];
        if (X >= 'A' && X <= 'Z')
            X = char(X - 'A' + 'a');
        if (Y >= 'A' && Y <= 'Z')
            Y = char(Y - 'A' + 'a');
        if (X != Y)
            return false;
    }
    return true;
}

TimelineObject* Interpreter::TargetClip(Activation& A)
{
    auto* T = dynamic_cast<TimelineObject*>(ScopeTimeline(A.Target, A.Base, FHost));
    return T && T->Alive() ? T : nullptr;
}

TimelineObject* Interpreter::ClipOf(Activation& A, const Value& Target)
{
    if (auto* T = dynamic_cast<TimelineObject*>(Target.ObjectOrNull()))
        return T->Alive() ? T : nullptr;
    std::string Path = Str(Target);
    if (Path.empty())
        return TargetClip(A);
    auto* T = dynamic_cast<TimelineObject*>(ResolvePath(A, Path));
    return T && T->Alive() ? T : nullptr;
}

// The clip GetProperty and SetProperty act on: a clip itself, else the path its text names
// (objects through their toString); "" is the target.
Object* Interpreter::PropertyTarget(Activation& A, const Value& Target)
{
    if (auto* T = dynamic_cast<TimelineObject*>(Target.ObjectOrNull()))
        return T;
    const std::string Path = Str(Target);
    return Path.empty() ? A.Target : ResolvePath(A, Path);
}

Object* Interpreter::RootOf(Object* Timeline)
{
    auto* T = dynamic_cast<TimelineObject*>(Timeline);
    TimelineObject* R = T ? T->LevelRoot() : nullptr;
    return R ? R : FHost.Root();
}

Value Interpreter::LookupSpecial(Activation& A, std::string_view Name, bool& Found)
{
    Found = true;
    if (SameName(Name, "this")) {
        // A variable named this (a function's own, or one a script set) comes first; without one
        // a function whose flags hide this sees the timeline's.
        if (Object* S = FindScope(A, "this"))
            return FRealm.Get(*S, "this");
        return A.ThisByName ? A.This : Value(A.OriginalTarget);
    }
    if (SameName(Name, "_root"))
        return Value(RootOf(A.Target ? A.Target : A.Base));
    if (auto N = LevelNumber(Name, [this](std::string_view X, std::string_view Y) { return SameName(X, Y); })) {
        TimelineObject* L = *N >= 0 ? FHost.Level(*N) : nullptr;
        return L ? Value(static_cast<Object*>(L)) : Value();
    }
    if (FRealm.Version() >= 6 && SameName(Name, "_global"))
        return Value(FRealm.Global());
    if (SameName(Name, "super") && A.HasSuper && A.SuperByName)
        return Value(SuperOf(A));
    Found = false;
    return Value();
}

// tellTarget: "" returns to the original target; a path that names nothing leaves no target, and
// the names of the timeline then resolve to nothing.
void Interpreter::SetTarget(Activation& A, const std::string& Path)
{
    Object* T = Path.empty() ? A.OriginalTarget : ResolveSlashPath(A, Path);
    if (!T)
        FHost.Warn("target not found: " + Path);
    A.Target = T;
}

// The scope chain, innermost first; while a tellTarget is in force the target stands in for the
// original timeline.
Object* Interpreter::FindScope(Activation& A, std::string_view Name)
{
    for (auto It = A.Scope.rbegin(); It != A.Scope.rend(); ++It) {
        Object* S = *It == A.OriginalTarget ? ScopeTimeline(A.Target ? A.Target : A.OriginalTarget, A.Base, FHost) : *It;
        if (S && FRealm.Has(*S, Name))
            return S;
    }
    return nullptr;
}

namespace {

// Follows a target path: names split at '/' and ':', and at '.' until the first '/' ("a.b:c/d",
// "/a/b", "../c", "_parent:x"); ".." is the parent; empty names between separators count for
// nothing, though the path may end in one separator only. First resolves the first name, Step
// each further one, both told whether the name is in dot form (within "a.b", or the path has no
// '/' or ':'); a leading '/' starts at Root.
template <class FirstName, class NextName>
Object* WalkPath(std::string_view Path, Object* Start, Object* Root, FirstName First, NextName Step)
{
    auto IsSeparator = [](char C) { return C == '/' || C == ':'; };
    if (Path.size() >= 2 && IsSeparator(Path.back()) && IsSeparator(Path[Path.size() - 2]))
        return nullptr;
    Object* Cur = Start;
    bool Started = false, Slashed = false;
    const bool Plain = Path.find_first_of("/:") == std::string_view::npos;
    if (!Path.empty() && Path.front() == '/') {
        Cur = Root;
        Started = Slashed = true;
        Path.remove_prefix(1);
    }
    auto Name = [&](std::string_view N, bool Dotted) {
        if (N == "..") {
            auto* T = dynamic_cast<TimelineObject*>(Started ? Cur : Start);
            Cur = T ? T->ParentClip() : nullptr;
        } else {
            Cur = Started ? Step(Cur, N, Dotted) : First(N, Dotted);
        }
        Started = true;
    };
    while ((Cur || !Started) && !Path.empty()) {
        const size_t End = Path.find_first_of("/:");
        const std::string_view Part = Path.substr(0, End);
        const char Separator = End == std::string_view::npos ? 0 : Path[End];
        Path = End == std::string_view::npos ? std::string_view() : Path.substr(End + 1);
        if (Part.empty() && Separator == '/' && !Path.empty() && Path.front() == '/')
            return nullptr;  // "a//b": an empty name between slashes names nothing
        if (Part == ".." || (Slashed && !Part.empty() && Part != ".")) {
            Name(Part, false);
        } else if (!Slashed) {
            if (Part.find("..") != std::string_view::npos)
                return nullptr;  // "a..b", "...": dots in a row name nothing but the parent
            const bool Dotted = Plain || Part.find('.') != std::string_view::npos;
            for (std::string_view Rest = Part; (Cur || !Started) && !Rest.empty();) {
                const size_t Dot = Rest.find('.');
                if (Dot != 0)
                    Name(Rest.substr(0, Dot), Dotted);
                Rest = Dot == std::string_view::npos ? std::string_view() : Rest.substr(Dot + 1);
            }
        }
        if (Separator == '/')
            Slashed = true;
    }
    return Cur;
}

}  // namespace

// A target path as tellTarget takes it: its first name is a special one (not this), a child or
// object of the target, or an object of the script's own timeline. Names in slash form name
// children and the clip properties (_parent) only. From a removed clip it names nothing.
Object* Interpreter::ResolveSlashPath(Activation& A, std::string_view Path)
{
    if (auto* T = dynamic_cast<TimelineObject*>(A.Target); T && (!T->Alive() || T->Removed()))
        return nullptr;
    auto ClipProperty = [](Object* O) { return dynamic_cast<TimelineObject*>(O) ? O : nullptr; };
    auto First = [&](std::string_view N, bool Dotted) -> Object* {
        if (!SameName(N, "this") && !SameName(N, "super")) {
            bool Special = false;
            Value V = LookupSpecial(A, N, Special);
            if (Special)
                return V.ObjectOrNull();
        }
        if (Object* Child = A.Target ? A.Target->NamedChild(N) : nullptr)
            return Child;
        if (!Dotted)
            return N.starts_with('_') && A.Target ? ClipProperty(FRealm.Get(*A.Target, N).ObjectOrNull()) : nullptr;
        if (Object* O = A.Target ? FRealm.Get(*A.Target, N).ObjectOrNull() : nullptr)
            return O;
        // While another clip is targeted, the script's own timeline still names its objects.
        return A.OriginalTarget && A.OriginalTarget != A.Target ? FRealm.Get(*A.OriginalTarget, N).ObjectOrNull()
                                                                : nullptr;
    };
    auto Step = [&](Object* Cur, std::string_view N, bool Dotted) -> Object* {
        if (Object* Child = Cur->NamedChild(N))
            return Child;
        if (!Dotted)
            return N.starts_with('_') ? ClipProperty(FRealm.Get(*Cur, N).ObjectOrNull()) : nullptr;
        return FRealm.Get(*Cur, N).ObjectOrNull();
    };
    return Path.empty() ? A.Target : WalkPath(Path, A.Target, RootOf(A.Target ? A.Target : A.Base), First, Step);
}

// The object the path before a variable's name names ("_root.a.b", "this.d", "a/b" in "a/b:c"):
// as a target path, though its first name may also be any variable.
Object* Interpreter::ResolvePath(Activation& A, std::string_view Path)
{
    auto First = [&](std::string_view N, bool) -> Object* {
        bool Special = false;
        Value V = LookupSpecial(A, N, Special);
        if (Special)
            return V.ObjectOrNull();
        // A child clip of that name before a variable.
        if (Object* Child = A.Target ? A.Target->NamedChild(N) : nullptr)
            return Child;
        if (Object* S = FindScope(A, N))
            return FRealm.Get(*S, N).ObjectOrNull();
        return A.Target ? FRealm.Get(*A.Target, N).ObjectOrNull() : nullptr;
    };
    auto Step = [&](Object* Cur, std::string_view N, bool) {
        Object* Child = Cur->NamedChild(N);
        return Child ? Child : FRealm.Get(*Cur, N).ObjectOrNull();
    };
    return Path.empty() ? A.Target : WalkPath(Path, A.Target, RootOf(A.Target ? A.Target : A.Base), First, Step);
}

Value Interpreter::GetVariable(Activation& A, std::string_view Name)
{
    // "path:name", and from SWF 5 "path.name": a variable of what the path names; the name follows
    // the last of them.
    const size_t Split = Name.find_last_of(FRealm.Version() >= 5 ? ":." : ":");
    if (Split != std::string_view::npos) {
        Object* O = ResolvePath(A, Name.substr(0, Split));
        return O ? FRealm.Get(*O, Name.substr(Split + 1)) : Value();
    }
    // A path of slashes alone names a clip, or failing that is a variable's name.
    if (Name.find('/') != std::string_view::npos)
        if (Object* O = ResolveSlashPath(A, Name))
            return Value(O);
    bool Special = false;
    Value V = LookupSpecial(A, Name, Special);
    if (Special)
        return V;
    if (Object* S = FindScope(A, Name))
        return FRealm.Get(*S, Name);
    return Value();
}

void Interpreter::SetVariable(Activation& A, std::string_view Name, const Value& V)
{
    const size_t Split = Name.find_last_of(FRealm.Version() >= 5 ? ":." : ":");
    if (Split != std::string_view::npos) {
        if (Object* O = ResolvePath(A, Name.substr(0, Split)))
            FRealm.Put(*O, Name.substr(Split + 1), V);
        return;
    }
    // A variable of _global is set only through _global: assignment makes one on the timeline.
    if (Object* S = FindScope(A, Name); S && S != FRealm.Global()) {
        FRealm.Put(*S, Name, V);
        return;
    }
    if (Object* T = ScopeTimeline(A.Target ? A.Target : A.OriginalTarget, A.Base, FHost))
        FRealm.Put(*T, Name, V);
}

Value Interpreter::GetMember(const Value& ObjV, std::string_view Name)
{
    Object* O = ObjV.IsObject() ? ObjV.AsObject() : nullptr;
    if (!O && (ObjV.IsString() || ObjV.IsNumber() || ObjV.IsBoolean()))
        O = ToObject(FRealm, ObjV);
    // A clip that has gone answers nothing, not even its prototype's methods.
    if (!O || (dynamic_cast<TimelineObject*>(O) && !static_cast<TimelineObject*>(O)->Alive()))
        return Value();
    Value V = FRealm.Get(*O, Name);
    // A member that is nowhere is asked of the object's __resolve, given the name (SWF 6 on).
    if (V.IsUndefined() && FRealm.Version() >= 6 && Name != "__resolve" && !FRealm.Lookup(*O, Name)) {
        const Value Resolve = FRealm.Get(*O, "__resolve");
        if (dynamic_cast<FunctionObject*>(Resolve.ObjectOrNull())) {
            const Value Args[] = {Value(std::string(Name))};
            V = FRealm.Call(Resolve, Value(O), Args);
        }
    }
    return V;
}

void Interpreter::SetMember(const Value& ObjV, std::string_view Name, const Value& V)
{
    if (Object* O = ObjV.ObjectOrNull())
        FRealm.Put(*O, Name, V);
}

Value Interpreter::GetPropertyByIndex(Object* O, int Index)
{
    if (!O || Index < 0 || Index >= int(std::size(PropertyNames)))
        return Value();
    // A display object's own, whatever its members and children are called.
    if (const Property* P = O->Intrinsic(PropertyNames[Index]); P && P->Native && P->Native->Get)
        return P->Native->Get(FRealm, *O);
    return FRealm.Get(*O, PropertyNames[Index]);
}

void Interpreter::SetPropertyByIndex(Object* O, int Index, const Value& V)
{
    if (O && Index >= 0 && Index < int(std::size(PropertyNames)))
        FRealm.Put(*O, PropertyNames[Index], V);
}

}  // namespace swf::avm1
