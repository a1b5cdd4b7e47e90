// PrintJob (SWF 7 and later): no printer answers this player. start reports the print dialog as
// cancelled, addPage adds nothing, send does nothing; the paper and page sizes and the
// orientation read 0 whatever scripts set.
#include "Builtins.h"
#include "Realm.h"

namespace swf::avm1 {

namespace {

Value Nothing(CallArgs&) { return Value(); }
Value Refused(CallArgs&) { return Value(false); }

Value Zero(Realm&, Object&) { return Value(0.0); }
void Ignore(Realm&, Object&, const Value&) {}
const NativeAccessor ZeroProp{Zero, Ignore};

}  // namespace

void InstallPrintJob(Realm& R)
{
    FunctionObject* C = R.DefineMethod(*R.Global(), "PrintJob", Nothing, PropFlag::DontEnum | PropFlag::OnlySwf7Up);
    Object* Proto = R.NewObject();
    if (!C || !Proto)
        return;
    C->Define("prototype", Value(Proto), PropFlag::All);
    Proto->Define("constructor", Value(C), PropFlag::DontEnum);
    constexpr uint16_t Flags = PropFlag::DontEnum | PropFlag::DontDelete;
    R.DefineMethod(*Proto, "start", Refused, Flags);
    R.DefineMethod(*Proto, "addPage", Refused, Flags);
    R.DefineMethod(*Proto, "send", Nothing, Flags);
    // for..in lists the most recent first: orientation to paperHeight.
    for (const char* Name : {"paperHeight", "paperWidth", "pageHeight", "pageWidth", "orientation"})
        Proto->DefineNative(Name, &ZeroProp, PropFlag::DontDelete);
}

}  // namespace swf::avm1
