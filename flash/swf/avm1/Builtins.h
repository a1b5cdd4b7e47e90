// Built-in classes and objects. Each lives in its own file defining one Install function that puts
// it on a realm; Builtins.cpp lists them, in installation order. Adding a built-in is adding its
// file, its declaration here and its entry in the list (a registration the linker cannot drop from
// a static library, unlike self-registering static objects).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace swf::avm1 {

class Realm;
class Object;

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
void InstallBroadcaster(Realm& R);  // Broadcaster.cpp: AsBroadcaster
void InstallMouse(Realm& R);        // Broadcaster.cpp: Mouse
void InstallKey(Realm& R);          // Broadcaster.cpp: Key
void InstallMovieClipLoader(Realm& R);  // Broadcaster.cpp: MovieClipLoader, its listeners only
void InstallGlobals(Realm& R);   // Globals.cpp: escape, unescape, parseInt, parseFloat, isNaN, isFinite, ASSetPropFlags, ASnative
void InstallAccessibility(Realm& R);  // Accessibility.cpp
void InstallSelection(Realm& R);      // Selection.cpp
void InstallContextMenu(Realm& R);    // ContextMenu.cpp: ContextMenu, ContextMenuItem
void InstallLoadVars(Realm& R);       // LoadVars.cpp
void InstallXml(Realm& R);            // Xml.cpp: XML, XMLNode
void InstallSystem(Realm& R);    // System.cpp: System, System.capabilities, System.security
void InstallFilters(Realm& R);   // Filters.cpp: flash.filters, made with the flash packages
void InstallFlash(Realm& R);     // Geom.cpp: the flash packages; flash.geom's Point, Rectangle, Matrix, ColorTransform
void InstallAsNative(Realm& R);  // AsNative.cpp: ASSetNative, ASSetNativeAccessor
void InstallSharedObject(Realm& R);      // SharedObject.cpp
void InstallLocalConnection(Realm& R);   // LocalConnection.cpp
void InstallPrintJob(Realm& R);  // PrintJob.cpp
void InstallCamera(Realm& R);    // Camera.cpp
void InstallMicrophone(Realm& R);  // Microphone.cpp
void InstallExternalInterface(Realm& R); // ExternalInterface.cpp: flash.external.ExternalInterface, made with the flash packages
void InstallFileReference(Realm& R);     // FileReference.cpp: flash.net.FileReference and FileReferenceList, made with the flash packages

// The player version as $version and System.capabilities.version give it.
extern const char* const PlayerVersion;

// AsBroadcaster.initialize(Target): Target gets the listener methods and an empty _listeners.
void InitializeBroadcaster(Realm& R, Object& Target);

// The text a load asked for (XML.load) has come, or nothing when it failed: Target's byte counts
// become its size and Target.onData(text), or onData() for nothing, runs.
void DeliverLoadedText(Realm& R, Object& Target, const std::optional<std::string>& Text);

// The numbers ASnative gives the methods Names of Holder (a list as ASSetNative reads it), from
// First on; NumberNativeAccessors numbers the getter and setter of each built-in accessor property
// (NativeAccessor) of Holder, two numbers a name.
void NumberNatives(Realm& R, Object& Holder, int32_t Category, std::string_view Names, int32_t First = 0);
void NumberNativeAccessors(Realm& R, Object& Holder, int32_t Category, std::string_view Names, int32_t First = 0);

// Every built-in, in order; the Realm constructor runs it. With Lazy, those a movie seldom uses
// get placeholders in their place (Realm::DefineLater).
void InstallBuiltins(Realm& R, bool Lazy = true);

}  // namespace swf::avm1
