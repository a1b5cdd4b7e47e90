// Selection: the focused text field and its selection. This player takes no keyboard input and
// gives no field the focus: getFocus is null, the indexes are -1 and setFocus fails. Listeners
// (onSetFocus) can still be added.
#include "Builtins.h"
#include "Realm.h"

namespace swf::avm1 {

namespace {

Value NoFocus(CallArgs&) { return Value(Null{}); }
Value NoIndex(CallArgs&) { return Value(-1.0); }
Value Refused(CallArgs&) { return Value(false); }
Value Nothing(CallArgs&) { return Value(); }

}  // namespace

void InstallSelection(Realm& R)
{
    Object* S = R.NewObject();
    if (!S)
        return;
    R.Global()->Define("Selection", Value(S), PropFlag::DontEnum);
    R.DefineMethod(*S, "getBeginIndex", NoIndex);
    R.DefineMethod(*S, "getEndIndex", NoIndex);
    R.DefineMethod(*S, "getCaretIndex", NoIndex);
    R.DefineMethod(*S, "getFocus", NoFocus);
    R.DefineMethod(*S, "setFocus", Refused);
    R.DefineMethod(*S, "setSelection", Nothing);
    InitializeBroadcaster(R, *S);
}

}  // namespace swf::avm1
