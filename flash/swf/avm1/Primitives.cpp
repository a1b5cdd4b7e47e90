/*
 * Makes and reads wrapper objects for booleans, numbers and strings. NewWrapper picks the realm's
 * prototype for the primitive's type and allocates a PrimitiveObject, whose constructor gives a
 * string wrapper a native length. ToObject sends booleans, numbers and strings to NewWrapper.
 * ThisPrimitive lets a built-in method take either a bare primitive or such a wrapper as this.
 */
#include "Primitives.h"

#include "Operators.h"
#include "Realm.h"
#include "Utf8.h"

namespace swf::avm1 {

namespace {

Value StringLengthGet(Realm&, Object& Receiver)
{
    auto* W = dynamic_cast<PrimitiveObject*>(&Receiver);
    if (!W || !W->Primitive().IsString())
        return Value();
    // The length counts the string's characters, as utf8::Length gives them, rather than its UTF-8
    // bytes.
    return Value(double(utf8::Length(W->Primitive().AsString())));
}

const NativeAccessor StringLength{StringLengthGet, nullptr};

}  // namespace

PrimitiveObject::PrimitiveObject(Heap& H, Value V) : Object(H), FValue(std::move(V))
{
    if (FValue.IsString())
        DefineNative("length", &StringLength, PropFlag::All);
}

PrimitiveObject* NewWrapper(Realm& R, const Value& V, Object* Proto)
{
    if (!Proto) {
        switch (V.GetType()) {
        case Type::Boolean: Proto = R.BooleanPrototype(); break;
        case Type::Number: Proto = R.NumberPrototype(); break;
        case Type::String: Proto = R.StringPrototype(); break;
        default: return nullptr;
        }
    }
    PrimitiveObject* W = R.GetHeap().New<PrimitiveObject>(V);
    if (W)
        W->SetProto(Proto ? Proto : R.ObjectPrototype());
    return W;
}

std::optional<Value> ThisPrimitive(const Value& This, Type T)
{
    if (This.GetType() == T)
        return This;
    if (auto* W = dynamic_cast<PrimitiveObject*>(This.ObjectOrNull()))
        if (W->Primitive().GetType() == T)
            return W->Primitive();
    return std::nullopt;
}

Object* ToObject(Realm& R, const Value& V)
{
    switch (V.GetType()) {
    case Type::Undefined:
    case Type::Null:
        return nullptr;
    case Type::Object:
        return V.AsObject();
    default:
        return NewWrapper(R, V);
    }
}

}  // namespace swf::avm1
