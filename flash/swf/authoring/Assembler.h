// The action assembler: Asm builds an action list in script order, EncodeActions writes a list
// with exact round trips of decoded blocks (Actions.h describes labels and their scopes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Actions.h"

namespace swf {

// Writes the actions, computing branch offsets from labels and sizes from bodies. Throws SwfError
// (offset into W) for a missing or duplicated label, a branch or body out of range, a value that
// does not fit its field. For every decoded block, encoding gives the bytes decoded.
void EncodeActions(Writer& W, const ActionList& L);
void EncodeActions(Writer& W, const ActionBlock& B);
std::vector<uint8_t> EncodeActions(const ActionList& L);

// Push argument tags for Asm::Push.
struct NullTag {};
struct UndefinedTag {};
inline constexpr NullTag Null{};
inline constexpr UndefinedTag Undefined{};
struct Reg {
    uint8_t Number;
};
struct Pool {  // a constant pool entry
    uint16_t Index;
};

// Builds a list in script order:
//   Asm a;
//   a.Push("osdstr", "text").SetVariable();
//   a.Label("loop").Push("n").GetVariable().If("loop").Stop();
//   ActionList L = a.Take();
// Push takes strings (String), bool (Boolean), integers (Integer; outside int32, Double), float
// (Float), double (Double), Null, Undefined, Reg{n}, Pool{n} and PushValue.
class Asm {
public:
#define SWF_ASM_SIMPLE(Name, Code) \
    Asm& Name() { return Op(ActionCode::Name); }
    SWF_SIMPLE_ACTIONS(SWF_ASM_SIMPLE)
#undef SWF_ASM_SIMPLE

    Asm& Op(ActionCode Code);  // an action without data
    Asm& Emit(Action A);       // any action, e.g. an unknown one
    Asm& Label(std::string Name);

    template <class... T>
    Asm& Push(const T&... Values)
    {
        return Push(std::vector<PushValue>{ToPush(Values)...});
    }
    Asm& Push(std::vector<PushValue> Values);

    Asm& GotoFrame(uint16_t Frame);
    Asm& GetURL(std::string Url, std::string Target);
    Asm& StoreRegister(uint8_t Register);
    Asm& ConstantPool(std::vector<std::string> Strings);
    Asm& WaitForFrame(uint16_t Frame, uint8_t SkipCount);
    Asm& SetTarget(std::string Name);
    Asm& GotoLabel(std::string Label);
    Asm& WaitForFrame2(uint8_t SkipCount);
    Asm& Jump(std::string Label);
    Asm& If(std::string Label);
    Asm& GetURL2(uint8_t Flags);
    Asm& GotoFrame2(bool Play, std::optional<uint16_t> SceneBias = {});
    Asm& DefineFunction(std::string Name, std::vector<std::string> Params, ActionList Body);
    Asm& DefineFunction2(Function F);
    Asm& With(ActionList Body);
    Asm& Try(TryBlock T);

    ActionList Take() { return std::exchange(FList, {}); }  // the list so far; the builder starts empty

private:
    static PushValue ToPush(std::string_view S) { return PushValue::String(std::string(S)); }
    static PushValue ToPush(NullTag) { return PushValue::Null(); }
    static PushValue ToPush(UndefinedTag) { return PushValue::Undefined(); }
    static PushValue ToPush(Reg R) { return PushValue::Register(R.Number); }
    static PushValue ToPush(Pool P) { return PushValue::Constant(P.Index); }
    static PushValue ToPush(const PushValue& V) { return V; }
    template <class T>
        requires std::is_arithmetic_v<T>
    static PushValue ToPush(T V)
    {
        if constexpr (std::is_same_v<T, bool>)
            return PushValue::Boolean(V);
        else if constexpr (std::is_same_v<T, float>)
            return PushValue::Float(V);
        else if constexpr (std::is_floating_point_v<T>)
            return PushValue::Double(static_cast<double>(V));
        else if (std::in_range<int32_t>(V))
            return PushValue::Integer(static_cast<int32_t>(V));
        else
            return PushValue::Double(static_cast<double>(V));
    }

    ActionList FList;
};

}  // namespace swf
