// Built-in classes and objects. Each lives in its own file defining one Install function that puts
// it on a realm; Builtins.cpp lists them, in installation order. Adding a built-in is adding its
// file, its declaration here and its entry in the list (a registration the linker cannot drop from
// a static library, unlike self-registering static objects).
#pragma once

namespace swf::avm1 {

class Realm;

void InstallObject(Realm& R);    // ObjectBuiltins.cpp: Object, Object.prototype
void InstallFunction(Realm& R);  // ObjectBuiltins.cpp: Function.prototype
void InstallBoolean(Realm& R);   // Boolean.cpp
void InstallNumber(Realm& R);    // Number.cpp
void InstallString(Realm& R);    // String.cpp
void InstallArray(Realm& R);     // Array.cpp
void InstallDate(Realm& R);      // Date.cpp
void InstallError(Realm& R);     // Error.cpp
void InstallMath(Realm& R);      // Math.cpp
void InstallTimers(Realm& R);    // Timers.cpp: setInterval, clearInterval, getTimer
void InstallGlobals(Realm& R);   // Globals.cpp: escape, unescape, parseInt, parseFloat, isNaN, isFinite, ASSetPropFlags, ASnative

// Every built-in, in order; the Realm constructor runs it.
void InstallBuiltins(Realm& R);

}  // namespace swf::avm1
