// AVM1 values and the conversions that need no object model: primitives to number, string and
// boolean by SWF version, number formatting, integer conversion for bit operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "Memory.h"

namespace swf::avm1 {

class Object;

struct Undefined {
    bool operator==(const Undefined&) const = default;
};
struct Null {
    bool operator==(const Null&) const = default;
};

enum class Type : uint8_t { Undefined, Null, Boolean, Number, String, Object };

// The text of a string value, charged to the thread's current memory budget while it lives.
// Values share their strings, so a copy costs nothing; a string counts from its making until its
// last value goes.
class SharedText {
public:
    explicit SharedText(std::string S);
    SharedText(const SharedText&) = delete;
    SharedText& operator=(const SharedText&) = delete;
    const std::string& Get() const { return FText; }

private:
    std::string FText;
    MemoryCharge FCharge;
};

// A value: undefined, null, boolean, number (double), string (UTF-8) or an object reference.
// Object references are not owned: the Heap owns every object and a collection frees those that
// no root reaches.
class Value {
public:
    Value() = default;
    Value(Undefined) {}
    Value(Null) : FData(Null{}) {}
    Value(bool B) : FData(B) {}
    Value(double N) : FData(N) {}
    Value(int N) : FData(double(N)) {}
    Value(std::string S) : FData(std::make_shared<const SharedText>(std::move(S))) {}
    Value(std::string_view S) : Value(std::string(S)) {}
    Value(const char* S) : Value(std::string(S)) {}
    Value(Object* O)  // null for nullptr
    {
        if (O)
            FData = O;
        else
            FData = Null{};
    }

    Type GetType() const { return Type(FData.index()); }
    bool IsUndefined() const { return GetType() == Type::Undefined; }
    bool IsNull() const { return GetType() == Type::Null; }
    bool IsBoolean() const { return GetType() == Type::Boolean; }
    bool IsNumber() const { return GetType() == Type::Number; }
    bool IsString() const { return GetType() == Type::String; }
    bool IsObject() const { return GetType() == Type::Object; }
    bool IsPrimitive() const { return !IsObject(); }

    // The payload; only for the matching type.
    bool AsBoolean() const { return std::get<bool>(FData); }
    double AsNumber() const { return std::get<double>(FData); }
    const std::string& AsString() const { return std::get<Text>(FData)->Get(); }
    Object* AsObject() const { return std::get<Object*>(FData); }
    Object* ObjectOrNull() const { return IsObject() ? AsObject() : nullptr; }

    // Same type and payload, numbers by ==: NaN differs from itself, 0 equals -0; strings by text.
    bool operator==(const Value& O) const;

private:
    using Text = std::shared_ptr<const SharedText>;
    std::variant<Undefined, Null, bool, double, Text, Object*> FData;
};

// Conversions of primitives by SWF version (the version of the movie whose script runs).
//
// ToNumber
//   undefined        SWF 7+: NaN        SWF 6 and earlier: 0
//   null             SWF 7+: NaN        SWF 6 and earlier: 0
//   boolean          1 / 0
//   string           SWF 5+: StringToNumber; not numeric: NaN
//                    SWF 4: the longest decimal prefix (strtod-like), 0 when there is none
//   object           (Realm ToNumber calls valueOf; here: NaN)
//
// ToString
//   undefined        SWF 7+: "undefined"  SWF 6 and earlier: ""
//   null             "null"
//   boolean          SWF 5+: "true" / "false"   SWF 4: "1" / "0"
//   number           NumberToString
//   object           (Realm ToString calls toString; here: "[object Object]", functions "[type Function]")
//
// ToBoolean
//   undefined, null  false
//   number           false for 0, -0 and NaN
//   string           SWF 7+: true when not empty
//                    SWF 6 and earlier: ToNumber of the string is neither 0 nor NaN ("1" true, "abc" false)
//   object           true
double ToNumber(const Value& V, int SwfVersion);
std::string ToString(const Value& V, int SwfVersion);
bool ToBoolean(const Value& V, int SwfVersion);

// String to number, SWF 5 and later, by version:
//   SWF 6+, at the very start: 0x or 0X, [+-], hex digits; or [+-] 0 octal-digits ("044" is 36).
//     The value wraps to a signed 32-bit integer ("0xFFFFFFFF" is -1); another character makes NaN.
//   Else white space (tab, LF, VT, FF, CR, space, U+00A0, U+FEFF) is skipped at the start, none
//   at the end; what remains must be all of [+-] digits [. digits] [(e|E) [+-] digits]
//   or [+-] . digits [exponent], decimal even with leading zeros ("044" is 44 in SWF 5).
// Anything else ("Infinity", "5 " and the empty string included) is NaN.
double StringToNumber(std::string_view S, int SwfVersion = 7);

// The length of the white space StringToNumber skips at the start of S (0 when none).
size_t LeadingWhiteSpace(std::string_view S);
// The length of the unsigned decimal number at the start of S: digits [. digits] [exponent] or
// . digits [exponent], an exponent being (e|E) [+-] digits; 0 when there is none.
size_t DecimalPrefixLength(std::string_view S);

// String to number as SWF 4 reads it: white space, then the longest decimal number prefix; 0 when none.
double StringToNumberSwf4(std::string_view S);

// Flash's number text: 15 significant digits (round half even on the exact binary value), trailing
// zeros dropped. With e the decimal exponent of the first digit, -5 < e < 15 prints positionally
// ("0.0001", "100000000000000", "0.333333333333333"), anything else as d[.ddd]e+X / d[.ddd]e-X
// ("1e+15", "1.23456789012346e+17", "1e-5", "1.5e-7"). -0 prints "0"; "NaN", "Infinity", "-Infinity".
std::string NumberToString(double N);

// ECMA-262 ToInt32 and ToUint32 of a number (NaN and infinities give 0, otherwise modulo 2^32).
int32_t ToInt32(double N);
uint32_t ToUint32(double N);

// "undefined", "null", "boolean", "number", "string"; objects give "object" (Realm TypeOf refines it).
const char* TypeName(Type T);

}  // namespace swf::avm1
