// How VirtualCard behaves, read from the environment each time a bridge object is created.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace card {

enum class Fault {
    None,
    Absent,     // the class cannot be created
    NoPin,      // FindPin finds nothing
    NoControl,  // the stream does not answer IRmControlNode
    NoMapMem,   // the stream does not answer IRmMapMem
    Hang,       // completion is never signalled
};

// What a property reads before anything writes it.
struct PropertySetting {
    uint32_t Value = 0;
    bool Fails = false;  // "fail": reading it fails and leaves the caller's value alone
};

struct CardConfig {
    Fault Mode = Fault::None;
    DWORD DelayMs = 0;                   // before completion is signalled
    PropertySetting Prop446{9, false};   // VIRTUALCARD_PROP446
    PropertySetting Prop422{0x60, false};  // VIRTUALCARD_PROP422
    std::wstring Dir;                    // VIRTUALCARD_DIR, empty: no dumps
};

inline constexpr DWORD MaxDelayMs = 3600000;

// VIRTUALCARD_MODE: absent, nopin, nocontrol, nomapmem, hang or a number of milliseconds.
bool ParseMode(const std::string& Text, CardConfig& Config, std::string& Error);
// A property value: decimal (may be negative), 0x hexadecimal, within 32 bits; or "fail".
bool ParseProperty(const std::string& Text, PropertySetting& Setting, std::string& Error);

// Only the fault mode, for DllGetClassObject: true when VIRTUALCARD_MODE says "absent".
bool ModeIsAbsent();
// Text as UTF-8, for messages.
std::string Narrow(const std::wstring& Text);

// Reads all four variables. False, with Error naming the variable and its value, when one holds
// something the card does not understand or VIRTUALCARD_DIR is not a folder.
bool ReadCardConfig(CardConfig& Config, std::string& Error);

}  // namespace card
