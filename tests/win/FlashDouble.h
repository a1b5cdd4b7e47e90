// A stand-in for the Flash control, inside the test program: an in-process COM object with
// IOleObject, IOleInPlaceObject (a real child window that logs the messages it receives),
// IPersistStreamInit (keeps the bytes given to Load, answers GetSizeMax and Save with a known
// template) and IShockwaveFlash with its IDispatch (variables, Menu, EmbedMovie).
//
// FlashDouble::Register() makes CoCreateInstance of the Flash class id find it in this process
// (CoRegisterClassObject); everything it does goes to FlashDouble::Log, and FlashDouble::Config
// sets how it answers.
#pragma once

#include <windows.h>

#include <ole2.h>

#include <map>
#include <string>
#include <vector>

#include "FlashInterface.h"

namespace FlashDouble {

struct TConfig {
    bool NoPersist = false;          // refuse IPersistStreamInit
    HRESULT InitNewResult = S_OK;
    HRESULT DoVerbResult = S_OK;
    HRESULT MenuGetResult = S_OK;
    bool Menu = true;
    std::vector<uint8_t> SaveTemplate = {0x66, 0x01, 0x02, 0x03, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    ULONG SizeMax = 10;              // what GetSizeMax reports
    LRESULT MouseResult = 0x1234;    // what the window answers to mouse messages
};

struct TMessageSeen {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
};

struct TLog {
    std::vector<std::string> Calls;         // "SetClientSite", "InitNew", "DoVerb -5", ...
    std::vector<TMessageSeen> Messages;     // what the control's window received
    std::vector<uint8_t> Loaded;            // the bytes of the last Load
    std::map<std::wstring, std::wstring> Variables;
    bool EmbedMovie = true;
    HWND Window = nullptr;
    int Alive = 0;                          // instances not yet destroyed
    bool UserMode = false;                  // the site's ambient UserMode, read at SetClientSite

    void Clear();
    bool Called(const std::string& Call) const;
    bool Received(UINT Msg) const;
};

extern TConfig Config;
extern TLog Log;

// Register the class factory under flashcom::CLSID_ShockwaveFlash for this thread's apartment
// (COM must be initialised); Revoke undoes it.
void Register();
void Revoke();

}  // namespace FlashDouble
