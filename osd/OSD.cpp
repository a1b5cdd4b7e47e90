// OSD.dll: the six exported functions through which a host drives the OSD engine.
//
//   1 CloseOSD   2 OSDTextout(Text)   3 OSDOFF(Off)   4 OpenFlash(Path)   5 InitOSD
//   6 OpenFlashStream
//
// stdcall; results are one-byte Booleans; no exception leaves a function, a failure shows as
// false. Everything runs on the thread that called InitOSD, which must dispatch window messages
// for the capture timer's ticks.
#include <windows.h>

#include <cstdint>
#include <string>

#include "Controls.h"
#include "Forms.h"
#include "ResourceStream.h"
#include "WinUtils.h"
#include "ovixOSD.h"

namespace {

// The current engine: set by InitOSD, cleared by CloseOSD.
TovixOSD* OSDEngine = nullptr;
// Text output switched off: set by OSDOFF, read by OSDTextout, cleared by CloseOSD.
bool OSDTextOff = false;

}  // namespace

extern "C" {

// Exported by OSD.def, by name and ordinal.
bool __stdcall CloseOSD();
bool __stdcall OSDTextout(const char* Text);
bool __stdcall OSDOFF(uint8_t Off);  // only the slot's lowest byte is read
bool __stdcall OpenFlash(const char* Path);
bool __stdcall InitOSD();
bool __stdcall OpenFlashStream();

// A host that frees the library without CloseOSD leaves its engine alive, as it stands. Its
// windows (hidden form, Flash control, timer) are handed back to their own window procedures and
// those of the unloading thread destroyed, so that no timer tick or broadcast message calls into
// the unloaded code. COM, the control instance and the card are left as they are.
BOOL WINAPI DllMain(HINSTANCE, DWORD Reason, LPVOID Reserved)
{
    if (Reason == DLL_PROCESS_DETACH && !Reserved && OSDEngine)  // FreeLibrary, not process exit
        TWinControl::ReleaseModuleWindows();
    return TRUE;
}

bool __stdcall OpenFlashStream()
{
    if (!OSDEngine)
        return false;
    try {
        TResourceStream Movie(FrameworkInstance(), "ovixosd", MAKEINTRESOURCEW(10));
        OSDEngine->OpenMovieStream(&Movie);
        return true;
    } catch (...) {
        return false;
    }
}

bool __stdcall InitOSD()
{
    try {
        // An error inside one of the library's windows (form, control, timer) is dropped: the
        // library shows no message box in its host.
        if (Application && !Application->OnException)
            Application->OnException = [](TObject*, const std::exception&) {};
        // One engine at a time: the earlier one is hidden and destroyed (its card stream
        // stopped) before the new one connects to the card.
        if (OSDEngine) {
            TovixOSD* Earlier = OSDEngine;
            OSDEngine = nullptr;
            try {
                Earlier->ShowOSD(false);
            } catch (...) {
            }
            delete Earlier;
        }
        OSDEngine = new TovixOSD(OSDEngine);  // owner: none, the earlier engine is gone
    } catch (...) {
        return false;
    }
    return OpenFlashStream();
}

bool __stdcall CloseOSD()
{
    if (!OSDEngine)
        return false;
    try {
        OSDTextOff = false;
        OSDEngine->ShowOSD(false);
        delete OSDEngine;
        OSDEngine = nullptr;
        return true;
    } catch (...) {
        return false;
    }
}

bool __stdcall OSDTextout(const char* Text)
{
    if (!OSDEngine || OSDTextOff || !Text)
        return false;
    try {
        OSDEngine->ShowOSD(false);
        OSDEngine->SetText(Text);
        OSDEngine->SetInterval(600);
        OSDEngine->ShowOSD(true);
        return true;
    } catch (...) {
        return false;
    }
}

bool __stdcall OSDOFF(uint8_t Off)
{
    OSDTextOff = Off != 0;
    return true;
}

bool __stdcall OpenFlash(const char* Path)
{
    if (!OSDEngine)
        return false;
    try {
        OSDEngine->OpenMovie(Path ? Path : "");
        return true;
    } catch (...) {
        return false;
    }
}

}  // extern "C"
