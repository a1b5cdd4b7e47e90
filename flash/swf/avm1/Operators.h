// AVM1 conversions and operators that may call script (valueOf, toString), by the realm's SWF version.
#pragma once

#include <cstdint>
#include <string>

#include "Realm.h"
#include "Value.h"

namespace swf::avm1 {

enum class Hint : uint8_t { None, Number, String };

// Objects to primitives. Hint::String calls toString alone and takes only a string from it. Else
// valueOf, whatever it gives, an object included (toString only without a valueOf); objects that
// prefer strings try toString, then valueOf, for Hint::None. Without a result: "[type Function]"
// for functions, "[type Object]" otherwise. Primitives are returned as they are.
Value ToPrimitive(Realm& R, const Value& V, Hint H = Hint::None);

// The conversions of Value.h, objects through ToPrimitive (Number hint, String hint for ToString).
double ToNumber(Realm& R, const Value& V);
std::string ToString(Realm& R, const Value& V);
bool ToBoolean(Realm& R, const Value& V);
// ECMA-262 ToInteger: the number truncated toward zero, NaN as 0, infinities kept.
double ToInteger(Realm& R, const Value& V);
int32_t ToInt32(Realm& R, const Value& V);
uint32_t ToUint32(Realm& R, const Value& V);

// An object for V: booleans, numbers and strings are wrapped (Primitives.h) with Boolean.prototype,
// Number.prototype or String.prototype as __proto__; objects are returned as they are; undefined and
// null give nullptr, as does a full heap.
Object* ToObject(Realm& R, const Value& V);

// typeof: "undefined", "null", "boolean", "number", "string", or the object's TypeOf().
std::string TypeOf(const Value& V);

// Equals (SWF 4): both operands to numbers, then ==.
bool Equals(Realm& R, const Value& A, const Value& B);
// Equals2 (SWF 5+), ECMA-262 abstract equality: same types compare by value (objects by identity);
// null == undefined; a number and a string compare as numbers; a boolean compares as its number;
// an object and a number or string compare through the object's ToPrimitive; anything else differs.
// Conversions follow the realm's version, so with SWF 6 "" == 0 is false ("" is NaN) as with SWF 7.
bool Equals2(Realm& R, const Value& A, const Value& B);
// StrictEquals (SWF 6+): same type and value, no conversion.
bool StrictEquals(const Value& A, const Value& B);

// Less (SWF 4): A < B on numbers; false when either is NaN.
bool Less(Realm& R, const Value& A, const Value& B);
// Less2 (SWF 5+), ECMA-262 abstract relational comparison: operands to primitives (Number hint);
// two strings compare bytewise (UTF-8 bytes order as code points do); otherwise as numbers, and
// undefined when either is NaN. Returns true, false or undefined.
Value Less2(Realm& R, const Value& A, const Value& B);

// Add (SWF 4): numeric sum.
double Add(Realm& R, const Value& A, const Value& B);
// Add2 (SWF 5+): operands to primitives (no hint); if either is a string the result is the
// concatenation of both ToString, else the numeric sum. A concatenation over
// Limits::MaxStringLength reports StringTooLong and gives "".
Value Add2(Realm& R, const Value& A, const Value& B);

}  // namespace swf::avm1
