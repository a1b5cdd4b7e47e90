// A realm: the heap, the global object, the core prototypes and the property access algorithms
// of one AVM1 virtual machine. Built-ins install themselves on it (Builtins.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Clock.h"
#include "Heap.h"
#include "Object.h"
#include "Value.h"

namespace swf::avm1 {

// The interpreter's side of a realm: runs script functions and names its roots (stack, registers,
// scope chains, display list objects) for collections.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    virtual Value CallScript(Realm& R, FunctionObject& F, const Value& This, std::span<const Value> Args) = 0;
    // A script function called by new (This is the fresh object); by default as CallScript.
    virtual Value ConstructScript(Realm& R, FunctionObject& F, const Value& This, std::span<const Value> Args)
    {
        return CallScript(R, F, This, Args);
    }
    virtual void TraceRoots(Tracer& T) {}
    // A line for the trace output (the trace function ASnative gives out).
    virtual void TraceLine(const std::string& Line) {}
    // Whether the innermost script function running was called by new.
    virtual bool InConstructor() const { return false; }
};

// The display properties GetProperty numbers (_x, _rotation ...), which a display object has in
// any case whatever the movie's version: the canonical (lower-case) name, or an empty view.
std::string_view DisplayPropertyName(std::string_view Name);

class Realm {
public:
    // SwfVersion decides the conversions and, with 7 and later, case-sensitive names. The less
    // used built-ins are made when a script first reads or assigns them, unless LazyBuiltIns is
    // false.
    explicit Realm(int SwfVersion, const Limits& L = {}, bool LazyBuiltIns = true);
    Realm(const Realm&) = delete;
    Realm& operator=(const Realm&) = delete;

    int Version() const { return FVersion; }
    // The version the running code follows: the interpreter runs function bodies of a SWF 4 movie
    // by SWF 5 rules. Names keep the case rule the realm was made with.
    void SetVersion(int SwfVersion) { FVersion = SwfVersion; }
    Heap& GetHeap() { return FHeap; }
    const Heap& GetHeap() const { return FHeap; }

    // The global object; while a built-in is being made on first use, the object it is made on.
    Object* Global() const { return FMaking ? FMaking : FGlobal; }
    Object* ObjectPrototype() const { return FObjectProto; }
    Object* FunctionPrototype() const { return FFunctionProto; }
    Object* ArrayPrototype() const { return FArrayProto; }
    void SetArrayPrototype(Object* P) { FArrayProto = P; }
    // The prototypes of the wrappers ToObject makes; set by the Boolean, Number and String built-ins.
    Object* BooleanPrototype() const { return FBooleanProto; }
    Object* NumberPrototype() const { return FNumberProto; }
    Object* StringPrototype() const { return FStringProto; }
    void SetBooleanPrototype(Object* P) { FBooleanProto = P; }
    void SetNumberPrototype(Object* P) { FNumberProto = P; }
    void SetStringPrototype(Object* P) { FStringProto = P; }

    // New objects with their prototypes set; nullptr when the heap is full (a fault is reported).
    Object* NewObject();
    ArrayObject* NewArray();
    FunctionObject* NewNative(NativeFn F);
    // A script function with a fresh prototype object whose constructor is the function.
    FunctionObject* NewScript(std::unique_ptr<ScriptCode> Code);

    // A native method On.Name (DontEnum unless told); nullptr when the heap is full.
    FunctionObject* DefineMethod(Object& On, std::string_view Name, NativeFn F, uint16_t Flags = PropFlag::DontEnum);

    // The built-in functions ASnative(Category, Index) gives out; nullptr for an unknown pair.
    void SetNativeEntry(int32_t Category, int32_t Index, FunctionObject* F) { FNativeEntries[{Category, Index}] = F; }
    FunctionObject* NativeEntry(int32_t Category, int32_t Index);

    // A global that stands for the built-in Maker.Make makes, made when a script first reads or
    // assigns it. Materialize runs Make on a fresh object and moves what it defined into the
    // placeholders of Maker that are still there, keeping their flags (a global the movie deleted
    // or replaced stays so); MaterializeAll makes every built-in still waiting.
    void DefineLater(std::string_view Name, const NativeAccessor* Maker, uint16_t Flags);
    void Materialize(const NativeAccessor& Maker);
    void MaterializeAll();

    // The package object of a dotted path ("flash.geom"), made where missing: the first name a
    // global (the flash built-in is made first while it waits), each next one a property of the
    // one before. Made whatever the object limit.
    Object& Package(std::string_view Dotted);
    // Install puts a host's classes into the packages (flash.geom.Transform, flash.display...):
    // it runs when the flash built-in is made, or at once when it already is.
    void AddToPackages(void (*Install)(Realm&));
    // The flash built-in has made its packages: runs what AddToPackages was given.
    void PackagesMade();

    void SetScriptHost(ScriptHost* H) { FHost = H; }
    ScriptHost* GetScriptHost() const { return FHost; }

    // Calls F (undefined when F is not a function, or is a script function and no host is set).
    // Calls nest at most MaxCallNesting deep, natives included; beyond that a CallsTooDeep fault
    // is reported and the call gives undefined.
    static constexpr int MaxCallNesting = 1024;
    Value Call(const Value& F, const Value& This, std::span<const Value> Args = {});
    // new F(Args): a fresh object whose __proto__ is F.prototype is passed to F as this; the result
    // is what F returns when that is an object, else the fresh object. Undefined when F is not a
    // function, the heap is full or a native F refused (CallArgs::Refused).
    Value Construct(const Value& F, std::span<const Value> Args = {});
    // Calls This.Name(Args); nullopt when that is not a function.
    std::optional<Value> CallMethod(Object& This, std::string_view Name, std::span<const Value> Args = {});

    // Property access through the __proto__ chain (and O.NamedChild after O's own properties). "__proto__" itself reads and assigns the link.
    // Get runs getters and native getters with O as the receiver. Put assigns: a setter or native
    // setter found on O or its chain runs with O as the receiver; an own data property is assigned
    // unless ReadOnly; otherwise an own data property is created, unless the chain has a ReadOnly
    // one of the name.
    Value Get(Object& O, std::string_view Name);
    void Put(Object& O, std::string_view Name, const Value& V);
    bool Has(Object& O, std::string_view Name);
    // Deletes an own property; false when missing or DontDelete.
    bool Delete(Object& O, std::string_view Name);
    // The property found for Name on O or its chain (own properties, then intrinsic ones, of
    // each object), and the object holding it. A display property's name (_x, _rotation ...)
    // finds a native property in any case.
    const Property* Lookup(Object& O, std::string_view Name, Object** Holder = nullptr);

    // The names a for..in loop over O visits, in visiting order: those of the farthest prototype
    // first, then of each nearer one, O's last; each object's enumerable properties newest first,
    // then its child names (ChildNames.h). A name is visited once, and a property shadowed by a
    // nearer one (enumerable or not) is not visited. The Enumerate actions push undefined,
    // then these names in reverse, so that the loop popping them sees this order.
    std::vector<std::string> ForInNames(Object& O);

    // Reports StringTooLong and gives false when a string of Length bytes is over the limit.
    bool CheckStringLength(size_t Length);

    // Math.random's source: numbers in [0, 1). The default is a generator seeded from the system.
    void SetRandom(std::function<double()> F) { FRandom = std::move(F); }
    double Random() { return FRandom(); }

    // Date's and getTimer's time; SystemClock() unless set.
    void SetClock(std::shared_ptr<const Clock> C) { FClock = std::move(C); }
    const Clock& GetClock() const { return *FClock; }

    // Collects from the realm's roots, the host's, the temporary roots and those Extra marks; the
    // number freed.
    size_t Collect(const std::function<void(Tracer&)>& Extra = {});

    // While it exists, Mark runs in every collection: for values a native function holds across
    // calls into script (the elements being sorted), which may collect.
    class TemporaryRoot {
    public:
        TemporaryRoot(Realm& R, std::function<void(Tracer&)> Mark);
        ~TemporaryRoot();
        TemporaryRoot(const TemporaryRoot&) = delete;
        TemporaryRoot& operator=(const TemporaryRoot&) = delete;

    private:
        friend class Realm;
        Realm& FRealm;
        std::function<void(Tracer&)> FMark;
    };

private:
    const Property* LookupExact(Object& O, std::string_view Name, Object** Holder);
    // Put after the watches.
    void Store(Object& O, std::string_view Name, const Value& V);

    int FVersion;
    Heap FHeap;
    Object* FGlobal = nullptr;
    Object* FMaking = nullptr;  // where Materialize has a built-in made
    Object* FObjectProto = nullptr;
    Object* FFunctionProto = nullptr;
    Object* FArrayProto = nullptr;
    Object* FBooleanProto = nullptr;
    Object* FNumberProto = nullptr;
    Object* FStringProto = nullptr;
    ScriptHost* FHost = nullptr;
    std::function<double()> FRandom;
    std::shared_ptr<const Clock> FClock;
    int FCallNesting = 0;
    std::vector<TemporaryRoot*> FTemporaryRoots;
    std::map<std::pair<int32_t, int32_t>, FunctionObject*> FNativeEntries;
    std::vector<void (*)(Realm&)> FPackageInstallers;
    bool FPackagesMade = false;
};

}  // namespace swf::avm1
