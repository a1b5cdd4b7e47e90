// Names as scripts see them: variables through the scope chain, special names, target paths in
// slash and dot form, members, and clip properties by index.
#include <algorithm>
#include <iterator>
#include <string>

#include "InterpreterPrivate.h"
#include "Operators.h"

namespace swf::avm1 {

namespace {

// Clip properties by the index GetProperty and SetProperty use.
constexpr const char* PropertyNames[] = {
    "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible",
    "_width", "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url",
    "_highquality", "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse",
};

}  // namespace

Value Interpreter::GetPath(TimelineObject& Base, std::string_view Name)
{
    Activation A = TimelineActivation(Base);
    return GetVariable(A, Name);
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
    auto* T = dynamic_cast<TimelineObject*>(A.Target);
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
    if (Name.size() > 6 && Name.size() <= 15 && SameName(Name.substr(0, 6), "_level") &&
        std::all_of(Name.begin() + 6, Name.end(), [](char C) { return C >= '0' && C <= '9'; })) {
        int N = 0;
        for (char C : Name.substr(6))
            N = N * 10 + (C - '0');
        TimelineObject* L = FHost.Level(N);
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
    Object* T = Path.empty() ? A.OriginalTarget : ResolvePath(A, Path);
    if (!T)
        FHost.Warn("target not found: " + Path);
    A.Target = T;
}

// The scope chain, innermost first; while a tellTarget is in force the target stands in for the
// original timeline.
Object* Interpreter::FindScope(Activation& A, std::string_view Name)
{
    for (auto It = A.Scope.rbegin(); It != A.Scope.rend(); ++It) {
        Object* S = *It == A.OriginalTarget ? A.Target : *It;
        if (S && FRealm.Has(*S, Name))
            return S;
    }
    return nullptr;
}

// "/a/b", "../c", "a/b" from the target; ".." is the parent.
Object* Interpreter::ResolveSlashPath(Activation& A, std::string_view Path)
{
    Object* Cur = A.Target;
    if (!Path.empty() && Path.front() == '/') {
        Cur = RootOf(A.Target ? A.Target : A.Base);
        Path.remove_prefix(1);
    }
    while (Cur && !Path.empty()) {
        size_t Slash = Path.find('/');
        std::string_view Part = Path.substr(0, Slash);
        Path = Slash == std::string_view::npos ? std::string_view() : Path.substr(Slash + 1);
        if (Part.empty() && Slash != std::string_view::npos)
            return nullptr;  // "a//b": an empty name between slashes names nothing
        if (Part.empty() || Part == ".")
            continue;
        if (Part == "..") {
            auto* T = dynamic_cast<TimelineObject*>(Cur);
            Cur = T ? T->ParentClip() : nullptr;
            continue;
        }
        Value V = FRealm.Get(*Cur, Part);
        Cur = V.ObjectOrNull();
    }
    return Cur;
}

// A target path in slash or dot form ("_root.a.b", "_parent.c", "this.d", "a.b").
Object* Interpreter::ResolvePath(Activation& A, std::string_view Path)
{
    if (Path.empty())
        return A.Target;
    if (Path.find('/') != std::string_view::npos || Path.find('.') == std::string_view::npos) {
        if (Path.find('/') != std::string_view::npos)
            return ResolveSlashPath(A, Path);
        // One name: a special name, a variable, or a child of the target.
        bool Special = false;
        Value V = LookupSpecial(A, Path, Special);
        if (Special)
            return V.ObjectOrNull();
        // A child clip of that name before a variable.
        if (Object* Child = A.Target ? A.Target->NamedChild(Path) : nullptr)
            return Child;
        if (Object* S = FindScope(A, Path))
            return FRealm.Get(*S, Path).ObjectOrNull();
        return A.Target ? FRealm.Get(*A.Target, Path).ObjectOrNull() : nullptr;
    }
    size_t Dot = Path.find('.');
    Object* Cur = ResolvePath(A, Path.substr(0, Dot));
    Path.remove_prefix(Dot + 1);
    while (Cur && !Path.empty()) {
        Dot = Path.find('.');
        std::string_view Part = Path.substr(0, Dot);
        Path = Dot == std::string_view::npos ? std::string_view() : Path.substr(Dot + 1);
        Object* Child = Cur->NamedChild(Part);
        Cur = Child ? Child : FRealm.Get(*Cur, Part).ObjectOrNull();
    }
    return Cur;
}

Value Interpreter::GetVariable(Activation& A, std::string_view Name)
{
    // "path:name" and "path/name" forms (slash syntax), and dotted names.
    size_t Colon = Name.rfind(':');
    if (Colon != std::string_view::npos) {
        Object* O = ResolvePath(A, Name.substr(0, Colon));
        return O ? FRealm.Get(*O, Name.substr(Colon + 1)) : Value();
    }
    if (Name.find('/') != std::string_view::npos) {
        Object* O = ResolveSlashPath(A, Name);
        return O ? Value(O) : Value();
    }
    if (Name.find('.') != std::string_view::npos && FRealm.Version() >= 5) {
        size_t Dot = Name.rfind('.');
        Object* O = ResolvePath(A, Name.substr(0, Dot));
        if (O)
            return FRealm.Get(*O, Name.substr(Dot + 1));
        return Value();
    }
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
    size_t Colon = Name.rfind(':');
    if (Colon == std::string_view::npos && FRealm.Version() >= 5)
        Colon = Name.rfind('.');
    if (Colon != std::string_view::npos) {
        if (Object* O = ResolvePath(A, Name.substr(0, Colon)))
            FRealm.Put(*O, Name.substr(Colon + 1), V);
        return;
    }
    if (Object* S = FindScope(A, Name)) {
        FRealm.Put(*S, Name, V);
        return;
    }
    if (A.Target)
        FRealm.Put(*A.Target, Name, V);
}

Value Interpreter::GetMember(const Value& ObjV, std::string_view Name)
{
    Object* O = ObjV.IsObject() ? ObjV.AsObject() : nullptr;
    if (!O && (ObjV.IsString() || ObjV.IsNumber() || ObjV.IsBoolean()))
        O = ToObject(FRealm, ObjV);
    // A clip that has gone answers nothing, not even its prototype's methods.
    if (!O || (dynamic_cast<TimelineObject*>(O) && !static_cast<TimelineObject*>(O)->Alive()))
        return Value();
    return FRealm.Get(*O, Name);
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
    return FRealm.Get(*O, PropertyNames[Index]);
}

void Interpreter::SetPropertyByIndex(Object* O, int Index, const Value& V)
{
    if (O && Index >= 0 && Index < int(std::size(PropertyNames)))
        FRealm.Put(*O, PropertyNames[Index], V);
}

}  // namespace swf::avm1
