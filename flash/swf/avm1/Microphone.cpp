// Microphone: no microphone is attached to this player. Microphone.get gives null, as Flash does
// when there is none, and Microphone.names an empty array. The instance methods a script could
// reach through new Microphone() change nothing.
#include "Builtins.h"
#include "Realm.h"

namespace swf::avm1 {

namespace {

Value Nothing(CallArgs&) { return Value(); }
Value NoDevice(CallArgs&) { return Value(Null{}); }

Value NoNames(Realm& R, Object&) { return Value(R.NewArray()); }
const NativeAccessor Names{NoNames, nullptr};

}  // namespace

void InstallMicrophone(Realm& R)
{
    FunctionObject* C = R.DefineMethod(*R.Global(), "Microphone", Nothing, PropFlag::DontEnum);
    Object* Proto = R.NewObject();
    if (!C || !Proto)
        return;
    C->Define("prototype", Value(Proto), PropFlag::All);
    Proto->Define("constructor", Value(C), PropFlag::DontEnum);
    R.DefineMethod(*C, "get", NoDevice, PropFlag::DontEnum);
    C->DefineNative("names", &Names);
    for (const char* Name : {"setGain", "setRate", "setSilenceLevel", "setUseEchoSuppression"})
        R.DefineMethod(*Proto, Name, Nothing, PropFlag::DontEnum);
}

}  // namespace swf::avm1
