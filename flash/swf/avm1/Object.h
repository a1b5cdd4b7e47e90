// AVM1 objects: properties with flags, native (C++-backed) and getter/setter properties, the
// __proto__ link, functions and arrays. Objects live in a Heap; they refer to each other by plain
// pointers and a collection frees the unreachable ones, cycles included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Value.h"

namespace swf::avm1 {

class Heap;
class Realm;
class FunctionObject;

// Property flags, the bits of ASSetPropFlags. The Only/Not bits hide a property from movies of
// the versions they exclude; ASSetPropFlags keeps every bit it is given.
namespace PropFlag {
enum : uint16_t {
    DontEnum = 0x01,
    DontDelete = 0x02,
    ReadOnly = 0x04,
    All = 0x07,
    OnlySwf6Up = 0x80,
    NotSwf6 = 0x100,
    OnlySwf7Up = 0x400,
    OnlySwf8Up = 0x1000,
    OnlySwf9Up = 0x2000,
    OnlySwf10Up = 0x4000,
};
// The flag bits that hide a property from a movie of SWF version Version.
uint16_t HiddenIn(int Version);
}

// Collects reachable objects during Heap::Collect.
class Tracer {
public:
    void Mark(Object* O);
    void Mark(const Value& V)
    {
        if (V.IsObject())
            Mark(V.AsObject());
    }

private:
    friend class Heap;
    std::vector<Object*> FPending;
};

// A property computed by C++ (a clip's _x, a text field's hscroll). Get and Set receive the object
// the script accessed, which may inherit the property from its prototype. Without Set an
// assignment is ignored.
// With Make set, the property stands for a built-in made on first use (Realm::Materialize).
struct NativeAccessor {
    Value (*Get)(Realm& R, Object& Receiver) = nullptr;
    void (*Set)(Realm& R, Object& Receiver, const Value& V) = nullptr;
    void (*Make)(Realm& R) = nullptr;
};

struct Property {
    enum class Kind : uint8_t {
        Data,      // Value
        Accessor,  // Getter/Setter functions (Object.addProperty); either may be null
        Native,    // Native
    };
    std::string Name;  // as first created
    Value Data;
    Object* Getter = nullptr;
    Object* Setter = nullptr;
    const NativeAccessor* Native = nullptr;
    uint16_t Flags = 0;
    Kind PropKind = Kind::Data;
    uint8_t Busy = 0;  // calls of its getter or setter now running
};

// What a native constructor attaches to the object it runs on (a ColorTransform's numbers, a
// Transform's clip). Methods find it on whatever object they are called on, so that an instance of
// a script class extending a native one has it once its constructor called super().
class NativePart {
public:
    virtual ~NativePart() = default;
    virtual void Trace(Tracer& T) {}
};

// A plain object and the base of every other kind. Own properties keep their creation order.
// Names compare case-sensitively or, for SWF 6 and earlier, ASCII case-insensitively: the Heap
// decides for all its objects.
class Object {
public:
    explicit Object(Heap& H);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The prototype (__proto__). The chain may be a cycle: whoever follows it bounds the depth.
    Object* Proto() const { return FProto; }
    void SetProto(Object* P);

    // typeof: "object", "function", "movieclip".
    virtual const char* TypeOf() const { return "object"; }
    // Hint for ToPrimitive without one: Number; a Date would say String.
    virtual bool PrefersString() const { return false; }
    // The text the object converts to without asking its toString (a clip's target path), or
    // nothing for ordinary objects.
    virtual std::optional<std::string> OwnText() { return std::nullopt; }

    const Property* FindOwn(std::string_view Name) const;
    Property* FindOwn(std::string_view Name);
    // Whether P's flags hide it from the movie's version: reads and writes pass it by, while
    // hasOwnProperty, for..in and delete still see it.
    bool Hidden(const Property& P) const { return P.Flags & FHidden; }
    // Own properties in creation order.
    const std::vector<Property>& OwnProperties() const { return FProps; }

    // Creates or replaces an own property regardless of its flags (for built-ins and the
    // interpreter's declarations); Flags replace the old ones.
    void Define(std::string_view Name, Value V, uint16_t Flags = 0);
    void DefineAccessor(std::string_view Name, Object* Getter, Object* Setter, uint16_t Flags = 0);
    void DefineNative(std::string_view Name, const NativeAccessor* A,
                      uint16_t Flags = PropFlag::DontEnum | PropFlag::DontDelete);
    // Removes an own property; false when there is none or it is DontDelete.
    bool Delete(std::string_view Name);
    // Removes, in one pass, the own properties Pred selects that are not DontDelete; the number removed.
    template <class Pred>
    size_t DeleteWhere(Pred P)
    {
        size_t Kept = 0;
        for (size_t I = 0; I < FProps.size(); ++I) {
            if (!(FProps[I].Flags & PropFlag::DontDelete) && P(std::as_const(FProps[I])))
                continue;
            if (Kept != I)
                FProps[Kept] = std::move(FProps[I]);
            ++Kept;
        }
        const size_t Removed = FProps.size() - Kept;
        if (Removed) {
            FProps.resize(Kept);
            Reindex();
            GiveBack(Removed);
        }
        return Removed;
    }
    // ASSetPropFlags on one property: Flags = (Flags & ~Clear) | Set. False
    // when there is none.
    bool ChangeFlags(std::string_view Name, uint16_t Set, uint16_t Clear);

    // Object.watch: a function called with (name, old value, new value, user data) before a
    // property of this name is assigned, whose result is stored instead. Watches outlive the
    // property; the old value of an accessor property is its value slot (the value it had before
    // it became one), not its getter's. A watch runs nested in itself at most MaxWatchDepth deep; an assignment beyond
    // that is stored as it is, and there an accessor property of the name is a plain value slot
    // (its getter and setter are not called).
    static constexpr int MaxWatchDepth = 65;
    struct Watch {
        std::string Key;  // the name as properties compare it
        Object* Callback = nullptr;
        Value UserData;
        int Depth = 0;  // runs of the callback under way
    };
    Watch* FindWatch(std::string_view Name);
    void SetWatch(std::string_view Name, Object* Callback, Value UserData);
    bool RemoveWatch(std::string_view Name);

    // The native part attached, if it is a T; SetPart replaces the one there was.
    template <class T>
    T* PartOf() const
    {
        return FExtras ? dynamic_cast<T*>(FExtras->Part.get()) : nullptr;
    }
    void SetPart(std::unique_ptr<NativePart> P);

    // An object visible as a property of this one without being one, found after the own
    // properties and before the prototype's: a clip's children by instance name.
    virtual Object* NamedChild(std::string_view Name) { return nullptr; }
    // A property the object has by what it is rather than as an own property (a clip's _x),
    // found after its own properties and before the prototype's; hasOwnProperty, for..in,
    // ASSetPropFlags and delete do not see it.
    virtual const Property* Intrinsic(std::string_view Name) { return nullptr; }

    // Marks what this object refers to. Subclasses holding references add theirs and call this.
    virtual void Trace(Tracer& T);

protected:
    friend class Realm;
    // After Realm::Put stored a data property on this object.
    virtual void AfterPut(Realm& R, std::string_view Name) {}
    // Before Realm::Put stores one: false refuses the store.
    virtual bool BeforePut(Realm& R, std::string_view Name) { return true; }

private:
    friend class Heap;
    friend class Tracer;
    std::string Key(std::string_view Name) const;
    Property& Slot(std::string_view Name);
    void Reindex();

    std::vector<Property> FProps;
    // An open-addressed hash table of FProps indexes (plus one; 0 is an empty slot), probed
    // linearly, at most half full, kept once an object has more than IndexedFrom properties;
    // smaller objects are searched in order, which costs less than hashing.
    static constexpr size_t IndexedFrom = 8;
    static constexpr size_t NotFound = size_t(-1);
    size_t Locate(std::string_view Name) const;  // NotFound when it has no such own property
    bool SameKey(std::string_view A, std::string_view B) const;
    size_t Hash(std::string_view Name) const;  // of the name as properties compare it
    void Enter(size_t Index);                  // into FIndex, which has room
    std::vector<uint32_t> FIndex;
    Object* FProto = nullptr;
    // What few objects have, apart.
    struct Extras {
        std::vector<Watch> Watches;
        std::unique_ptr<NativePart> Part;
    };
    std::unique_ptr<Extras> FExtras;
    void GiveBack(size_t N);
    Heap* FHeap;
    bool FCaseSensitive;
    uint16_t FHidden;
    bool FMarked = false;
};

// The call of a native function.
struct CallArgs {
    Realm& R;
    Value This;
    std::span<const Value> Args;
    FunctionObject& Callee;
    bool Construct = false;  // called by new: This is the fresh object, whose __proto__ is Callee.prototype
    bool Refused = false;    // set by a native constructor for which new gives undefined

    size_t Count() const { return Args.size(); }
    // Argument I, undefined when missing.
    Value operator[](size_t I) const { return I < Args.size() ? Args[I] : Value(); }
};

using NativeFn = Value (*)(CallArgs& A);

// What the interpreter keeps for a script function (its actions, scope chain, registers). Trace
// marks the objects it holds.
class ScriptCode {
public:
    virtual ~ScriptCode() = default;
    virtual void Trace(Tracer& T) {}
};

// A function: native (a C++ function pointer) or script (ScriptCode, run by the interpreter).
class FunctionObject : public Object {
public:
    FunctionObject(Heap& H, NativeFn F) : Object(H), FNative(F) {}
    FunctionObject(Heap& H, std::unique_ptr<ScriptCode> Code) : Object(H), FScript(std::move(Code)) {}

    const char* TypeOf() const override { return "function"; }
    NativeFn Native() const { return FNative; }
    ScriptCode* Script() const { return FScript.get(); }
    void Trace(Tracer& T) override;

private:
    NativeFn FNative = nullptr;
    std::unique_ptr<ScriptCode> FScript;
};

// An array: elements are ordinary properties named by index; length is a native property.
// Storing an element at index i makes length at least i + 1 (SWF 7+: only canonical index names
// such as "6"; SWF 6 and earlier: leading white space and digits, so " 6" and "6xyz" count as 6).
// Assigning length removes the elements at or beyond it.
class ArrayObject : public Object {
public:
    explicit ArrayObject(Heap& H);

    uint32_t Length() const { return FLength; }
    // False (and a reported fault) beyond Limits::MaxArrayLength.
    bool SetLength(Realm& R, uint32_t N);

    // The index a property name stands for in the given SWF version, or -1.
    static int64_t IndexOf(std::string_view Name, int SwfVersion);

protected:
    bool BeforePut(Realm& R, std::string_view Name) override;
    void AfterPut(Realm& R, std::string_view Name) override;

private:
    uint32_t FLength = 0;
};

}  // namespace swf::avm1
