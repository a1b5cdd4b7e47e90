// Accessibility: no screen reader talks to this player, so it is never active and property
// updates and events go nowhere. Its methods are there from SWF 6 on.
#include "Builtins.h"
#include "Realm.h"

namespace swf::avm1 {

namespace {

Value Inactive(CallArgs&) { return Value(false); }
Value Nothing(CallArgs&) { return Value(); }

}  // namespace

void InstallAccessibility(Realm& R)
{
    Object* A = R.NewObject();
    if (!A)
        return;
    R.Global()->Define("Accessibility", Value(A), PropFlag::DontEnum);
    constexpr uint16_t Flags = PropFlag::DontEnum | PropFlag::OnlySwf6Up;
    R.DefineMethod(*A, "isActive", Inactive, Flags);
    R.DefineMethod(*A, "updateProperties", Nothing, Flags);
    R.DefineMethod(*A, "sendEvent", Nothing, Flags);
}

}  // namespace swf::avm1
