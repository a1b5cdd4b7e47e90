// ContextMenu and ContextMenuItem: the menu a movie sets up for its right-click menu. This player
// shows none, but scripts build, copy and hide items as Flash documents it.
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "Builtins.h"
#include "Operators.h"
#include "Realm.h"

namespace swf::avm1 {

namespace {

// In the order Flash makes them: for..in lists them from save to print.
constexpr const char* BuiltIns[] = {"print", "forward_back", "rewind", "loop", "play", "quality", "zoom", "save"};

void SetBuiltIns(Realm& R, Object& Items, bool On)
{
    for (const char* Name : BuiltIns)
        R.Put(Items, Name, Value(On));
}

// new ContextMenu(onSelect): every built-in item shown, no custom item.
Value ContextMenuConstruct(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    if (!Self || !A.Construct)
        return Value();
    A.R.Put(*Self, "onSelect", A[0]);
    if (Object* Items = A.R.NewObject()) {
        SetBuiltIns(A.R, *Items, true);
        A.R.Put(*Self, "builtInItems", Value(Items));
    }
    if (Object* Custom = A.R.NewArray())
        A.R.Put(*Self, "customItems", Value(Custom));
    return Value();
}

Value HideBuiltInItems(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    if (Object* Items = Self ? A.R.Get(*Self, "builtInItems").ObjectOrNull() : nullptr)
        SetBuiltIns(A.R, *Items, false);
    return Value();
}

// The properties Names of From on a new object made by constructor Ctor.
Value CopyOf(Realm& R, Object& From, const char* Ctor, std::initializer_list<const char*> Names)
{
    Value C = R.Get(*R.Global(), Ctor);
    Object* To = R.Construct(C).ObjectOrNull();
    if (!To)
        return Value();
    for (const char* Name : Names)
        R.Put(*To, Name, R.Get(From, Name));
    return Value(To);
}

// copy(): a new menu with the same handler, built-in settings and copies of the custom items.
Value ContextMenuCopy(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    if (!Self)
        return Value();
    Value Copy = CopyOf(A.R, *Self, "ContextMenu", {"onSelect"});
    Object* To = Copy.ObjectOrNull();
    if (!To)
        return Value();
    Object* Items = A.R.Get(*Self, "builtInItems").ObjectOrNull();
    Object* ToItems = A.R.Get(*To, "builtInItems").ObjectOrNull();
    if (Items && ToItems) {
        for (const char* Name : BuiltIns)
            A.R.Put(*ToItems, Name, A.R.Get(*Items, Name));
    }
    Object* Custom = A.R.Get(*Self, "customItems").ObjectOrNull();
    Object* ToCustom = A.R.Get(*To, "customItems").ObjectOrNull();
    if (Custom && ToCustom) {
        const uint32_t N = ToUint32(A.R, A.R.Get(*Custom, "length"));
        for (uint32_t I = 0; I < N; ++I) {
            Value Item = A.R.Get(*Custom, std::to_string(I));
            Object* O = Item.ObjectOrNull();
            std::optional<Value> C = O ? A.R.CallMethod(*O, "copy") : std::nullopt;
            A.R.Put(*ToCustom, std::to_string(I), C ? *C : Item);
        }
    }
    return Copy;
}

// new ContextMenuItem(caption, onSelect, separatorBefore = false, enabled = true, visible = true).
Value ItemConstruct(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    if (!Self || !A.Construct)
        return Value();
    A.R.Put(*Self, "caption", A[0]);
    A.R.Put(*Self, "onSelect", A[1]);
    A.R.Put(*Self, "separatorBefore", A.Count() > 2 ? A[2] : Value(false));
    A.R.Put(*Self, "enabled", A.Count() > 3 ? A[3] : Value(true));
    A.R.Put(*Self, "visible", A.Count() > 4 ? A[4] : Value(true));
    return Value();
}

Value ItemCopy(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    return Self ? CopyOf(A.R, *Self, "ContextMenuItem", {"caption", "onSelect", "separatorBefore", "enabled", "visible"})
                : Value();
}

void DefineClass(Realm& R, const char* Name, NativeFn Ctor, std::initializer_list<std::pair<const char*, NativeFn>> Methods)
{
    FunctionObject* C = R.DefineMethod(*R.Global(), Name, Ctor);
    Object* Proto = R.NewObject();
    if (!C || !Proto)
        return;
    C->Define("prototype", Value(Proto), PropFlag::All);
    Proto->Define("constructor", Value(C), PropFlag::DontEnum);
    for (const auto& [MethodName, F] : Methods)
        R.DefineMethod(*Proto, MethodName, F);
}

}  // namespace

void InstallContextMenu(Realm& R)
{
    DefineClass(R, "ContextMenu", ContextMenuConstruct, {{"copy", ContextMenuCopy}, {"hideBuiltInItems", HideBuiltInItems}});
    DefineClass(R, "ContextMenuItem", ItemConstruct, {{"copy", ItemCopy}});
}

}  // namespace swf::avm1
