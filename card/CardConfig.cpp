/*
 * Reads VirtualCard's settings from environment variables into a CardConfig. ReadCardConfig first
 * resets the config to its defaults. It then parses VIRTUALCARD_MODE with ParseMode and each
 * property variable with ParseProperty, and checks that VIRTUALCARD_DIR names an existing folder,
 * stopping at the first failure with a message in Error. EnvA and EnvW try a stack buffer first
 * and fall back to a heap string sized from the length the API reports. Whole accepts a number
 * only when its digits run to the end of the text.
 */
#include "CardConfig.h"

#include "WinText.h"

#include <charconv>

namespace card {

namespace {

// The variable's value; empty when it is not set or set to nothing.
std::string EnvA(const char* Name)
{
    char Small[256];
    // The first call covers most values; when the value does not fit, it returns the size needed
    // including the terminator, which is then at least the buffer size.
    DWORD N = GetEnvironmentVariableA(Name, Small, sizeof Small);
    if (N == 0)
        return {};
    if (N < sizeof Small)
        return std::string(Small, N);
    std::string Big(N, '\0');
    N = GetEnvironmentVariableA(Name, Big.data(), N);
    // The second call returns the length without the terminator, N-1 for a value unchanged since
    // the first call; a value that grew in between returns N or more and the result is left empty.
    Big.resize(N < Big.size() ? N : 0);
    return Big;
}

std::wstring EnvW(const wchar_t* Name)
{
    wchar_t Small[MAX_PATH];
    DWORD N = GetEnvironmentVariableW(Name, Small, MAX_PATH);
    if (N == 0)
        return {};
    if (N < MAX_PATH)
        return std::wstring(Small, N);
    std::wstring Big(N, L'\0');
    N = GetEnvironmentVariableW(Name, Big.data(), N);
    Big.resize(N < Big.size() ? N : 0);
    return Big;
}

// All of Text as an unsigned number in Base.
bool Whole(const std::string& Text, size_t From, int Base, uint64_t& Value)
{
    // An empty tail is refused rather than read as zero, so "0x" alone, with From 2, fails.
    if (From >= Text.size())
        return false;
    const char* End = Text.data() + Text.size();
    // from_chars takes no sign or 0x prefix and fails when the value overflows uint64_t; Ptr ==
    // End refuses trailing text, so "12ms" fails.
    auto [Ptr, Ec] = std::from_chars(Text.data() + From, End, Value, Base);
    return Ec == std::errc() && Ptr == End;
}

}  // namespace

bool ParseMode(const std::string& Text, CardConfig& Config, std::string& Error)
{
    // Resetting first means an empty text gives no fault and no delay, and a failed parse leaves
    // the same.
    Config.Mode = Fault::None;
    Config.DelayMs = 0;
    if (Text.empty())
        return true;
    static const struct {
        const char* Name;
        Fault Mode;
    } Names[] = {{"absent", Fault::Absent},       {"nopin", Fault::NoPin},
                 {"nocontrol", Fault::NoControl}, {"nomapmem", Fault::NoMapMem},
                 {"hang", Fault::Hang}};
    for (const auto& N : Names)
        if (Text == N.Name) {
            Config.Mode = N.Mode;
            return true;
        }
    uint64_t Ms = 0;
    // Only a whole decimal up to MaxDelayMs (3600000) is a delay: "500" sets DelayMs 500 with Mode
    // None, while "1e3" or "3600001" fall through to the error.
    if (Text[0] >= '0' && Text[0] <= '9' && Whole(Text, 0, 10, Ms) && Ms <= MaxDelayMs) {
        Config.DelayMs = static_cast<DWORD>(Ms);
        return true;
    }
    Error = "VIRTUALCARD_MODE is \"" + Text +
            "\": expected absent, nopin, nocontrol, nomapmem, hang or a number of milliseconds up to " +
            std::to_string(MaxDelayMs);
    return false;
}

bool ParseProperty(const std::string& Text, PropertySetting& Setting, std::string& Error)
{
    if (Text == "fail") {
        Setting.Fails = true;
        return true;
    }
    // A minus sign may lead decimal or 0x text alike; "-0x10" is hex with From 1.
    const bool Negative = !Text.empty() && Text[0] == '-';
    const size_t From = Negative ? 1 : 0;
    const bool Hex = Text.size() > From + 1 && Text[From] == '0' && (Text[From + 1] == 'x' || Text[From + 1] == 'X');
    uint64_t Magnitude = 0;
    bool Ok = Hex ? Whole(Text, From + 2, 16, Magnitude) : Whole(Text, From, 10, Magnitude);
    // A negative magnitude may reach 0x80000000, the size of the lowest 32-bit signed value; a
    // positive one may fill all 32 bits.
    Ok = Ok && (Negative ? Magnitude <= 0x80000000u : Magnitude <= 0xFFFFFFFFu);
    if (!Ok) {
        Error = "\"" + Text + "\" is not a 32-bit number (decimal or 0x hexadecimal) nor \"fail\"";
        return false;
    }
    Setting.Fails = false;
    // Negation is done in uint64_t and cut to 32 bits: "-1" gives magnitude 1, 0 - 1 wraps, and
    // the stored value is 0xFFFFFFFF.
    Setting.Value = static_cast<uint32_t>(Negative ? 0u - Magnitude : Magnitude);
    return true;
}

bool ModeIsAbsent()
{
    // Only the mode variable is read, so a bad property or folder setting does not hide "absent"
    // here; the match is exact, so "Absent" does not count.
    return EnvA("VIRTUALCARD_MODE") == "absent";
}

bool ReadCardConfig(CardConfig& Config, std::string& Error)
{
    // Starting from the defaults (property 446 reads 9, property 422 reads 0x60) keeps nothing
    // from an earlier read.
    Config = CardConfig();
    if (!ParseMode(EnvA("VIRTUALCARD_MODE"), Config, Error))
        return false;
    // References into Config let one loop fill both settings; a variable that is unset or empty
    // keeps its default.
    const struct {
        const char* Name;
        PropertySetting& Setting;
    } Props[] = {{"VIRTUALCARD_PROP446", Config.Prop446}, {"VIRTUALCARD_PROP422", Config.Prop422}};
    for (const auto& P : Props) {
        const std::string Text = EnvA(P.Name);
        if (!Text.empty() && !ParseProperty(Text, P.Setting, Error)) {
            // ParseProperty's message starts with the quoted value, so the result reads e.g.
            // VIRTUALCARD_PROP446 is "abc" is not a 32-bit number...
            Error = std::string(P.Name) + " is " + Error;
            return false;
        }
    }
    Config.Dir = EnvW(L"VIRTUALCARD_DIR");
    if (!Config.Dir.empty()) {
        // A missing path and a plain file both fail here, before any session tries to open its log
        // there.
        const DWORD Attr = GetFileAttributesW(Config.Dir.c_str());
        if (Attr == INVALID_FILE_ATTRIBUTES || !(Attr & FILE_ATTRIBUTE_DIRECTORY)) {
            Error = "VIRTUALCARD_DIR is \"" + Narrow(Config.Dir) + "\", which is not a folder";
            return false;
        }
    }
    return true;
}

std::string Narrow(const std::wstring& Text) { return wintext::WideToUtf8(Text); }

}  // namespace card
