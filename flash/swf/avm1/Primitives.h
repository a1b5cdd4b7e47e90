// Wrapper objects holding a primitive: new Boolean(true), new Number(5), new String("x"), and what
// ToObject (Operators.h) makes for "abc".length or (5).toString(). A string wrapper has a native,
// read-only length: its number of characters.
#pragma once

#include <optional>

#include "Object.h"
#include "Value.h"

namespace swf::avm1 {

class PrimitiveObject : public Object {
public:
    // V is a boolean, number or string.
    PrimitiveObject(Heap& H, Value V);
    const Value& Primitive() const { return FValue; }

private:
    Value FValue;
};

// A wrapper of V whose __proto__ is the realm's prototype for V's type, or Proto when given;
// nullptr when the heap is full.
PrimitiveObject* NewWrapper(Realm& R, const Value& V, Object* Proto = nullptr);

// The primitive of type T that a method's this stands for: this itself when of that type, or the
// value of a wrapper of it; nullopt for anything else.
std::optional<Value> ThisPrimitive(const Value& This, Type T);

}  // namespace swf::avm1
