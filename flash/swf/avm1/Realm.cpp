/*
 * Implements the realm: the core prototypes and built-ins, lazy built-ins behind native
 * placeholders on the global, package paths, object creation, calls under a nesting limit, and
 * property access. Get, Put, Store and Has go through Lookup, which walks the __proto__ chain for
 * at most MaxChain objects and then tries a case-folded display property name. Put runs a watch
 * callback first and stores what it returns. Store then acts by property kind, and AccessorCall
 * counts nested getter and setter calls so that deep recursion falls back to the value slot.
 * Before SWF 7, __proto__ and the names for..in has already seen compare without case.
 */
#include "Realm.h"

#include <algorithm>
#include <optional>
#include <random>
#include <unordered_set>
#include <utility>

#include "Builtins.h"
#include "ChildNames.h"
#include "Utf8.h"

namespace swf::avm1 {

namespace {

constexpr int MaxChain = 256;  // prototype links a property lookup follows; beyond, a ChainTooLong fault

bool IsProtoName(const Realm& R, std::string_view Name)
{
    // "__proto__" has nine characters, so a name of any other length is rejected before any
    // comparison.
    if (Name.size() != 9)
        return false;
    if (R.Version() >= 7)
        return Name == "__proto__";
    // Before SWF 7, ASCII capitals are lowered first, so "__PROTO__" and "__Proto__" also name the
    // link.
    for (size_t I = 0; I < 9; ++I) {
        char C = Name[I];
        if (C >= 'A' && C <= 'Z')
            C = char(C - 'A' + 'a');
        if (C != "__proto__"[I])
            return false;
    }
    return true;
}

std::string FoldKey(const Realm& R, std::string_view Name)
{
    // The key for..in uses to tell whether a name was seen already: case-folded before SWF 7, so
    // "A" and "a" count as one name.
    return R.Version() < 7 ? utf8::FoldCase(Name) : std::string(Name);
}

// Seeded from the system on the first number: a realm whose scripts never ask reads no entropy.
std::function<double()> SystemRandom()
{
    // The optional is shared, so every copy of the returned function draws from one generator, and
    // it stays empty until the first call.
    auto Gen = std::make_shared<std::optional<std::mt19937_64>>();
    return [Gen] {
        if (!*Gen)
            Gen->emplace(std::random_device{}());
        // The top 53 bits of a 64-bit draw, times 2^-53, give an evenly spaced double in [0, 1);
        // the largest draw gives 1 - 2^-53.
        return double((**Gen)() >> 11) * 0x1.0p-53;
    };
}

}  // namespace

std::string_view DisplayPropertyName(std::string_view Name)
{
    static constexpr std::string_view Names[] = {
        "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible",
        "_width", "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url",
        "_highquality", "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse",
    };
    // Every listed name starts with '_' and has at least two characters, so any other name returns
    // at once.
    if (Name.size() < 2 || Name[0] != '_')
        return {};
    for (std::string_view N : Names) {
        if (N.size() != Name.size())
            continue;
        size_t I = 0;
        // Only the candidate is lowered, since the table is lower case; "_XScale" matches and the
        // table's spelling "_xscale" is returned.
        while (I < N.size() && (Name[I] >= 'A' && Name[I] <= 'Z' ? char(Name[I] - 'A' + 'a') : Name[I]) == N[I])
            ++I;
        if (I == N.size())
            return N;
    }
    return {};
}

Realm::Realm(int SwfVersion, const Limits& L, bool LazyBuiltIns)
    : FVersion(SwfVersion), FHeap(L, SwfVersion >= 7, PropFlag::HiddenIn(SwfVersion)), FRandom(SystemRandom()), FClock(SystemClock())
{
    FHeap.Exempt(size_t(-1) / 2);  // the built-ins are made whatever the limit
    // Object.prototype is made first because the function and array prototypes link to it; it gets
    // no prototype of its own here.
    FObjectProto = FHeap.New<Object>();
    FFunctionProto = FHeap.New<Object>();
    FFunctionProto->SetProto(FObjectProto);
    FGlobal = FHeap.New<Object>();  // no prototype: _global has no toString or valueOf
    FArrayProto = FHeap.New<Object>();
    FArrayProto->SetProto(FObjectProto);
    // The built-ins find these four objects in place; the Boolean, Number and String prototypes
    // are set by the built-ins themselves.
    InstallBuiltins(*this, LazyBuiltIns);
    // The exemption now equals the objects that exist, the core prototypes and built-ins, so only
    // objects made later count toward the limit.
    FHeap.Exempt(FHeap.Count());
}

void Realm::DefineLater(std::string_view Name, const NativeAccessor* Maker, uint16_t Flags)
{
    // The placeholder is a native property whose accessor has Make; Get, Store, Package and
    // MaterializeAll recognise it by that and call Materialize.
    FGlobal->DefineNative(Name, Maker, Flags);
}

void Realm::Materialize(const NativeAccessor& Maker)
{
    // Built-ins are made whatever the object limit, and do not count against it.
    const size_t Exempted = FHeap.Exempted();
    // The objects made during Make are counted, and the exemption grows by exactly that many:
    // exempted 40, count 100 before and 112 after give 52.
    const size_t Before = FHeap.Count();
    FHeap.Exempt(size_t(-1) / 2);
    Object* Made = FHeap.NewAlways<Object>();
    Made->SetProto(FGlobal);  // what the maker reads from the global, it finds
    // While Make runs, FMaking points Global() at Made, so the built-in defines its globals there;
    // restoring the previous value lets one Materialize run inside another's Make.
    Object* Outer = std::exchange(FMaking, Made);
    Maker.Make(*this);
    FMaking = Outer;
    FHeap.Exempt(Exempted + (FHeap.Count() - Before));
    // Every placeholder still pointing to Maker is replaced, not only the one that was read, since
    // one maker may stand for several globals.
    for (Property& P : FGlobal->FProps) {
        if (P.PropKind != Property::Kind::Native || P.Native != &Maker)
            continue;
        // A fresh Property keeps only the global's name and flags and drops the placeholder's
        // other state, such as Busy.
        Property Kept;
        Kept.Name = std::move(P.Name);
        Kept.Flags = P.Flags;
        if (const Property* Def = Made->FindOwn(Kept.Name)) {  // else undefined from now on
            Kept.Data = Def->Data;
            Kept.Getter = Def->Getter;
            Kept.Setter = Def->Setter;
            Kept.Native = Def->Native;
            Kept.PropKind = Def->PropKind;
        }
        P = std::move(Kept);
    }
}

void Realm::MaterializeAll()
{
    // The loop indexes and rereads the size on each pass, so it still holds when a Materialize
    // adds globals.
    for (size_t I = 0; I < FGlobal->FProps.size(); ++I) {
        const Property& P = FGlobal->FProps[I];
        if (P.PropKind == Property::Kind::Native && P.Native && P.Native->Make)
            Materialize(*P.Native);
    }
}

Object& Realm::Package(std::string_view Dotted)
{
    Object* At = Global();
    // First marks the top-level name: a global made here is DontEnum and shows only from SWF 8.
    for (bool First = true;; First = false) {
        const size_t Dot = Dotted.find('.');
        const std::string_view Name = Dotted.substr(0, Dot);
        const Property* P = At->FindOwn(Name);
        // A waiting built-in such as flash is made first, so its package object is reused rather
        // than shadowed.
        if (P && P->PropKind == Property::Kind::Native && P->Native && P->Native->Make) {
            Materialize(*P->Native);
            P = At->FindOwn(Name);
        }
        // A name holding anything but an object in a data property gets a fresh object defined
        // over it with that property's flags; Package("flash.geom") ends at flash.geom.
        Object* Next = P && P->PropKind == Property::Kind::Data ? P->Data.ObjectOrNull() : nullptr;
        if (!Next) {
            const uint16_t Flags = P ? P->Flags : First ? uint16_t(PropFlag::DontEnum | PropFlag::OnlySwf8Up) : 0;
            Next = FHeap.NewAlways<Object>();
            Next->SetProto(FObjectProto);
            At->Define(Name, Value(Next), Flags);
        }
        if (Dot == std::string_view::npos)
            return *Next;
        At = Next;
        Dotted.remove_prefix(Dot + 1);
    }
}

void Realm::AddToPackages(void (*Install)(Realm&))
{
    FPackageInstallers.push_back(Install);
    // Before the packages are made the installer only waits in the list; after, it runs now, since
    // the list has already been run.
    if (FPackagesMade)
        Install(*this);
}

void Realm::PackagesMade()
{
    FPackagesMade = true;
    for (size_t I = 0; I < FPackageInstallers.size(); ++I)
        FPackageInstallers[I](*this);
}

Object* Realm::NewObject()
{
    Object* O = FHeap.New<Object>();
    if (O)
        O->SetProto(FObjectProto);
    return O;
}

ArrayObject* Realm::NewArray()
{
    ArrayObject* A = FHeap.New<ArrayObject>();
    if (A)
        A->SetProto(FArrayProto);
    return A;
}

FunctionObject* Realm::NewNative(NativeFn F)
{
    FunctionObject* O = FHeap.New<FunctionObject>(F);
    if (O)
        O->SetProto(FFunctionProto);
    return O;
}

FunctionObject* Realm::NewScript(std::unique_ptr<ScriptCode> Code)
{
    FunctionObject* F = FHeap.New<FunctionObject>(std::move(Code));
    if (!F)
        return nullptr;
    F->SetProto(FFunctionProto);
    // Each script function gets its own prototype object, linked back through a DontEnum
    // constructor, for new F to use as F.prototype.
    Object* P = NewObject();
    if (!P)
        return nullptr;
    P->Define("constructor", Value(F), PropFlag::DontEnum);
    F->Define("prototype", Value(P), PropFlag::DontEnum);
    return F;
}

FunctionObject* Realm::DefineMethod(Object& On, std::string_view Name, NativeFn F, uint16_t Flags)
{
    FunctionObject* M = NewNative(F);
    if (M)
        On.Define(Name, Value(M), Flags);
    return M;
}

Value Realm::Call(const Value& F, const Value& This, std::span<const Value> Args)
{
    auto* Fn = dynamic_cast<FunctionObject*>(F.ObjectOrNull());
    if (!Fn)
        return Value();
    // The check comes before Guard adds one, so 1024 calls may be active and the 1025th nested one
    // reports CallsTooDeep.
    if (FCallNesting >= MaxCallNesting) {
        FHeap.Report(FaultKind::CallsTooDeep, "calls nested more than " + std::to_string(MaxCallNesting) + " deep");
        return Value();
    }
    // The guard lowers the count on every way out, native or script, so the count stays balanced.
    struct Nest {
        int& N;
        explicit Nest(int& C) : N(++C) {}
        ~Nest() { --N; }
    } Guard(FCallNesting);
    if (Fn->Native()) {
        CallArgs A{*this, This, Args, *Fn};
        return Fn->Native()(A);
    }
    if (Fn->Script() && FHost)
        return FHost->CallScript(*this, *Fn, This, Args);
    return Value();
}

Value Realm::Construct(const Value& F, std::span<const Value> Args)
{
    auto* Fn = dynamic_cast<FunctionObject*>(F.ObjectOrNull());
    if (!Fn)
        return Value();
    Object* O = NewObject();
    if (!O)
        return Value();
    // Read through Get, so a getter or a waiting built-in is honoured; a prototype that is not an
    // object leaves the new object without __proto__.
    Value Proto = Get(*Fn, "prototype");
    O->SetProto(Proto.ObjectOrNull());
    Value Result;
    if (Fn->Native()) {
        // The trailing true marks a construct call; a native that sets Refused makes new give
        // undefined rather than the fresh object.
        CallArgs A{*this, Value(O), Args, *Fn, true};
        Result = Fn->Native()(A);
        if (A.Refused)
            return Value();
    } else if (Fn->Script() && FHost) {
        Result = FHost->ConstructScript(*this, *Fn, Value(O), Args);
    }
    // A constructor returning 5 gives the fresh object; one returning an array gives the array.
    return Result.IsObject() ? Result : Value(O);
}

std::optional<Value> Realm::CallMethod(Object& This, std::string_view Name, std::span<const Value> Args)
{
    Value M = Get(This, Name);
    // Only a FunctionObject counts; any other value gives nullopt, so callers can tell a missing
    // method from one that returned undefined.
    if (!dynamic_cast<FunctionObject*>(M.ObjectOrNull()))
        return std::nullopt;
    return Call(M, Value(&This), Args);
}

const Property* Realm::Lookup(Object& O, std::string_view Name, Object** Holder)
{
    if (const Property* P = LookupExact(O, Name, Holder))
        return P;
    // A display property in another case: only a native one answers.
    const std::string_view Canonical = DisplayPropertyName(Name);
    // No fallback when the name is not a display property or already is its canonical spelling:
    // "_X" goes on to try "_x", but a failed "_x" stops here.
    if (Canonical.empty() || Canonical == Name)
        return nullptr;
    Object* H = nullptr;
    const Property* P = LookupExact(O, Canonical, &H);
    // Only a native display property answers a name in another case; a script's own data property
    // "_x" does not answer "_X".
    if (!P || P->PropKind != Property::Kind::Native)
        return nullptr;
    if (Holder)
        *Holder = H;
    return P;
}

const Property* Realm::LookupExact(Object& O, std::string_view Name, Object** Holder)
{
    Object* Cur = &O;
    for (int Depth = 0; Cur && Depth < MaxChain; ++Depth, Cur = Cur->Proto()) {
        const Property* P = Cur->FindOwn(Name);
        // When the object has no own property of the name, or Hidden reports it, the object's
        // intrinsic property of that name answers instead.
        if (!P || Cur->Hidden(*P))
            P = Cur->Intrinsic(Name);
        if (P) {
            if (Holder)
                *Holder = Cur;
            return P;
        }
    }
    // Cur is still set only when the walk stopped at MaxChain rather than at the chain's end, as a
    // cyclic chain also does.
    if (Cur)
        FHeap.Report(FaultKind::ChainTooLong, "prototype chain longer than " + std::to_string(MaxChain));
    return nullptr;
}

namespace {

// Whether the watch on O's Name runs as deep as it may (Object::MaxWatchDepth).
bool WatchAtLimit(Object& O, std::string_view Name)
{
    const Object::Watch* W = O.FindWatch(Name);
    return W && W->Depth >= Object::MaxWatchDepth;
}

// Calls of one property's getter and setter nest at most this deep; beyond it the property
// reads and writes its value slot as a plain one would.
constexpr uint8_t MaxAccessorDepth = 65;

// Counts a call of the getter or setter of Holder's Name while it runs. The property may be
// deleted or replaced meanwhile, so it is looked up again at the end.
class AccessorCall {
public:
    AccessorCall(Object& Holder, std::string_view Name) : FHolder(Holder), FName(Name)
    {
        // Busy counts how many calls of this property's accessors are running; Get and Store
        // compare it with MaxAccessorDepth.
        if (Property* P = FHolder.FindOwn(FName))
            ++P->Busy;
    }
    ~AccessorCall()
    {
        // Found again by name because the accessor may have deleted or replaced the property; a
        // replacement whose Busy is 0 is left alone.
        if (Property* P = FHolder.FindOwn(FName); P && P->Busy > 0)
            --P->Busy;
    }
    AccessorCall(const AccessorCall&) = delete;
    AccessorCall& operator=(const AccessorCall&) = delete;

private:
    Object& FHolder;
    // An owned copy, so the destructor does not rely on the caller's string still being there.
    std::string FName;
};

}  // namespace

Value Realm::Get(Object& O, std::string_view Name)
{
    // __proto__ is answered before any lookup, so no property of that name is ever read.
    if (IsProtoName(*this, Name))
        return O.Proto() ? Value(O.Proto()) : Value();
    // A named child answers only when O has no own property of the name, but before anything O
    // inherits.
    if (!O.FindOwn(Name))
        if (Object* Child = O.NamedChild(Name))
            return Value(Child);
    Object* Holder = nullptr;
    const Property* P = Lookup(O, Name, &Holder);
    if (!P)
        return Value();
    switch (P->PropKind) {
    case Property::Kind::Data:
        return P->Data;
    case Property::Kind::Accessor: {
        // At the limit the value slot answers in place of the getter, so a getter that reads its
        // own property stops there.
        if (WatchAtLimit(O, Name) || P->Busy >= MaxAccessorDepth)
            return P->Data;
        if (!P->Getter)
            return Value();
        const Value Getter(P->Getter);
        // Busy is counted on the holder, where the property lives, while the getter runs with O as
        // this.
        AccessorCall Nest(*Holder, Name);
        return Call(Getter, Value(&O));
    }
    case Property::Kind::Native:
        // The built-in is made first, then the read is tried again so it finds whatever the
        // built-in defined.
        if (P->Native && P->Native->Make) {
            Materialize(*P->Native);
            return Get(O, Name);
        }
        return P->Native && P->Native->Get ? P->Native->Get(*this, O) : Value();
    }
    return Value();
}

void Realm::Put(Object& O, std::string_view Name, const Value& V)
{
    if (IsProtoName(*this, Name)) {
        // A primitive is not made an object: nothing is inherited through it.
        O.SetProto(V.ObjectOrNull());
        return;
    }
    // A watch already running MaxWatchDepth deep is skipped, so a callback assigning its own
    // property stores directly.
    if (Object::Watch* W = O.FindWatch(Name); W && W->Depth < Object::MaxWatchDepth) {
        Object* Callback = W->Callback;
        const Property* P = Lookup(O, Name);
        // An accessor's value slot; nothing for a built-in property with a getter.
        const bool Native = P && P->PropKind == Property::Kind::Native && !(P->Native && P->Native->Make);
        // The old value given to the callback: an accessor's slot without calling its getter,
        // undefined for a built-in native, otherwise a full Get, which also makes a waiting
        // built-in.
        const Value Old = P && P->PropKind == Property::Kind::Accessor ? P->Data : Native ? Value() : Get(O, Name);
        Value Args[] = {Value(std::string(Name)), Old, V, W->UserData};
        // Depth is raised around the callback and lowered on the watch found afterwards, since the
        // callback may have removed or replaced it.
        ++W->Depth;
        const Value Stored = Call(Value(Callback), Value(&O), Args);
        if (Object::Watch* After = O.FindWatch(Name); After && After->Depth > 0)
            --After->Depth;
        // Whatever the callback returns is stored, undefined included; a callback returning newval
        // * 2 turns o.x = 3 into 6.
        return Store(O, Name, Stored);
    }
    Store(O, Name, V);
}

void Realm::Store(Object& O, std::string_view Name, const Value& V)
{
    Object* Holder = nullptr;
    const Property* P = Lookup(O, Name, &Holder);
    if (P && P->PropKind == Property::Kind::Accessor) {
        // At the limit the value goes to the slot and the setter is not called.
        if (WatchAtLimit(O, Name) || P->Busy >= MaxAccessorDepth) {
            Holder->FindOwn(Name)->Data = V;
            return;
        }
        // Without a setter the assignment is dropped and the slot keeps its value.
        if (P->Setter) {
            const Value Setter(P->Setter);
            {
                AccessorCall Nest(*Holder, Name);
                Value Arg[] = {V};
                Call(Setter, Value(&O), Arg);
            }
            // The slot keeps what the outermost of nested assignments gave.
            if (Property* After = Holder->FindOwn(Name); After && After->PropKind == Property::Kind::Accessor)
                After->Data = V;
        }
        return;
    }
    if (P && P->PropKind == Property::Kind::Native) {
        if (P->Native && P->Native->Make) {
            Materialize(*P->Native);
            return Store(O, Name, V);
        }
        if (P->Native && P->Native->Set)
            P->Native->Set(*this, O, V);
        return;
    }
    // A ReadOnly data property anywhere on the chain blocks both assigning and creating the name.
    if (P && (P->Flags & PropFlag::ReadOnly))
        return;
    // BeforePut lets the object's type refuse the write; AfterPut runs only after a value was
    // actually stored.
    if (!O.BeforePut(*this, Name))
        return;
    // An inherited data property is shadowed by a new own one; only a property on O itself is
    // assigned in place.
    if (Property* Own = Holder == &O ? O.FindOwn(Name) : nullptr)
        Own->Data = V;
    else
        O.Define(Name, V);
    O.AfterPut(*this, Name);
}

bool Realm::Has(Object& O, std::string_view Name)
{
    if (IsProtoName(*this, Name))
        return O.Proto() != nullptr;
    // Named children count as present even though they are no properties.
    return Lookup(O, Name) != nullptr || O.NamedChild(Name) != nullptr;
}

bool Realm::Delete(Object& O, std::string_view Name)
{
    return O.Delete(Name);
}

std::vector<std::string> Realm::ForInNames(Object& O)
{
    // One list per object of the chain, decided nearest first; visited farthest first.
    std::vector<std::vector<std::string>> Levels;
    std::unordered_set<std::string> Seen;
    Object* Cur = &O;
    for (int Depth = 0; Cur && Depth < MaxChain; ++Depth, Cur = Cur->Proto()) {
        std::vector<std::string>& Names = Levels.emplace_back();
        const auto& Props = Cur->OwnProperties();
        // Read backwards so that each object's properties are listed newest first.
        for (auto It = Props.rbegin(); It != Props.rend(); ++It) {
            // Seen holds every name of nearer objects, enumerable or not, so a DontEnum property
            // still hides an inherited one; keys are folded before SWF 7, so "X" hides "x".
            if (!Seen.insert(FoldKey(*this, It->Name)).second)
                continue;
            if (!(It->Flags & PropFlag::DontEnum))
                Names.push_back(It->Name);
        }
        // Child names follow the object's properties and are left out when a property or a nearer
        // object already used the name.
        if (auto* Lister = dynamic_cast<ChildNames*>(Cur)) {
            std::vector<std::string> Children;
            Lister->AppendChildNames(Children);
            for (std::string& Name : Children)
                if (Seen.insert(FoldKey(*this, Name)).second)
                    Names.push_back(std::move(Name));
        }
    }
    std::vector<std::string> Names;
    // Levels were built nearest first, so reading them backwards lists the farthest prototype
    // first: o with own a over a prototype with b gives b, then a.
    for (auto It = Levels.rbegin(); It != Levels.rend(); ++It)
        for (std::string& Name : *It)
            Names.push_back(std::move(Name));
    return Names;
}

bool Realm::CheckStringLength(size_t Length)
{
    // A string of exactly MaxStringLength bytes still passes.
    if (Length <= FHeap.GetLimits().MaxStringLength)
        return true;
    FHeap.Report(FaultKind::StringTooLong, "string of " + std::to_string(Length) + " bytes over the limit");
    return false;
}

FunctionObject* Realm::NativeEntry(int32_t Category, int32_t Index)
{
    auto It = FNativeEntries.find({Category, Index});
    if (It == FNativeEntries.end()) {
        MaterializeAll();  // a built-in not made yet may number its functions
        It = FNativeEntries.find({Category, Index});
    }
    return It == FNativeEntries.end() ? nullptr : It->second;
}

size_t Realm::Collect(const std::function<void(Tracer&)>& Extra)
{
    return FHeap.Collect([&](Tracer& T) {
        T.Mark(FGlobal);
        T.Mark(FObjectProto);
        T.Mark(FFunctionProto);
        T.Mark(FArrayProto);
        T.Mark(FBooleanProto);
        T.Mark(FNumberProto);
        T.Mark(FStringProto);
        // ASnative's functions are marked because a script may ask for them later even when no
        // property refers to them.
        for (const auto& [Key, F] : FNativeEntries)
            T.Mark(F);
        if (FHost)
            FHost->TraceRoots(T);
        for (TemporaryRoot* Root : FTemporaryRoots)
            Root->FMark(T);
        if (Extra)
            Extra(T);
    });
}

Realm::TemporaryRoot::TemporaryRoot(Realm& R, std::function<void(Tracer&)> Mark) : FRealm(R), FMark(std::move(Mark))
{
    // Registered when made and removed when destroyed, so roots may nest and end in any order but
    // must end before the realm.
    FRealm.FTemporaryRoots.push_back(this);
}

Realm::TemporaryRoot::~TemporaryRoot()
{
    auto& Roots = FRealm.FTemporaryRoots;
    // find always locates this root, since the constructor registered it and only this destructor
    // removes it.
    Roots.erase(std::find(Roots.begin(), Roots.end(), this));
}

}  // namespace swf::avm1
