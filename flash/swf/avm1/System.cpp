// System: System.capabilities (what this player offers, as Flash Player 8 on Windows reports it),
// System.security, exactSettings, useCodepage and the settings methods, which have nothing to
// show here.
#include <string>

#include "Builtins.h"
#include "Operators.h"
#include "Realm.h"

namespace swf::avm1 {

namespace {

Value Nothing(CallArgs&) { return Value(); }
Value Refused(CallArgs&) { return Value(false); }
// allowDomain(domains...): whether it was given any.
Value AllowDomain(CallArgs& A) { return Value(A.Count() > 0); }

struct Flag {
    const char* Name;
    const char* Code;  // its key in serverString
    bool Value;
};
constexpr Flag Flags[] = {
    {"avHardwareDisable", "AVD", true},   {"hasAccessibility", "ACC", false}, {"hasAudio", "A", true},
    {"hasAudioEncoder", "AE", false},     {"hasEmbeddedVideo", "EV", false},  {"hasIME", "IME", false},
    {"hasMP3", "MP3", false},             {"hasPrinting", "PR", false},       {"hasScreenBroadcast", "SB", false},
    {"hasScreenPlayback", "SP", false},   {"hasStreamingAudio", "SA", false}, {"hasStreamingVideo", "SV", false},
    {"hasTLS", "TLS", false},             {"hasVideoEncoder", "VE", false},   {"isDebugger", "DEB", false},
    {"localFileReadDisable", "LFD", true}, {"windowlessDisable", "WD", true},
};

// URL encoding: letters and digits as they are, every other byte as %XX.
std::string Encoded(const std::string& S)
{
    static const char Hex[] = "0123456789ABCDEF";
    std::string Out;
    for (unsigned char C : S) {
        if ((C >= '0' && C <= '9') || ((C | 0x20) >= 'a' && (C | 0x20) <= 'z'))
            Out += char(C);
        else
            Out += {'%', Hex[C >> 4], Hex[C & 15]};
    }
    return Out;
}

}  // namespace

// The player version as $version and capabilities.version give it.
const char* const PlayerVersion = "WIN 8,0,0,0";

void InstallSystem(Realm& R)
{
    Object* S = R.NewObject();
    Object* Caps = R.NewObject();
    Object* Security = R.NewObject();
    if (!S || !Caps || !Security)
        return;
    R.Global()->Define("System", Value(S), PropFlag::DontEnum);
    S->Define("capabilities", Value(Caps), PropFlag::DontEnum);
    S->Define("security", Value(Security), PropFlag::DontEnum);
    // exactSettings: from SWF 6 on, true for SWF 7 and later.
    S->Define("exactSettings", Value(R.Version() >= 7), PropFlag::DontEnum | PropFlag::OnlySwf6Up);
    S->Define("useCodepage", Value(false), PropFlag::DontEnum);
    R.DefineMethod(*S, "setClipboard", Refused);
    // System.IME: no input method editor here; its listeners can still be added.
    if (Object* Ime = R.NewObject()) {
        S->Define("IME", Value(Ime), PropFlag::DontEnum);
        InitializeBroadcaster(R, *Ime);
        R.DefineMethod(*Ime, "getEnabled", Refused);
        R.DefineMethod(*Ime, "setEnabled", Refused);
    }
    R.DefineMethod(*S, "showSettings", Nothing);

    R.DefineMethod(*Security, "allowDomain", AllowDomain);
    R.DefineMethod(*Security, "loadPolicyFile", Nothing);

    // System.Product: an installed product to download or launch; there is none here.
    FunctionObject* Product = R.DefineMethod(*S, "Product", Nothing);
    Object* ProductProto = R.NewObject();
    if (Product && ProductProto) {
        Product->Define("prototype", Value(ProductProto), PropFlag::All);
        ProductProto->Define("constructor", Value(Product), PropFlag::DontEnum);
        R.DefineMethod(*ProductProto, "download", Refused);
        R.DefineMethod(*ProductProto, "launch", Refused);
    }
    if (FunctionObject* F = R.NewNative(Nothing))
        Security->Define("allowInsecureDomain", Value(F), PropFlag::DontEnum | PropFlag::OnlySwf7Up);
    Security->Define("sandboxType", Value("localTrusted"), PropFlag::DontEnum);

    const struct {
        const char* Name;
        const char* Code;
        Value V;
    } Values[] = {
        {"version", "V", Value(PlayerVersion)},
        {"os", "OS", Value("Windows XP")},
        {"manufacturer", "M", Value("Macromedia Windows")},
        {"playerType", "PT", Value("StandAlone")},
        {"language", "L", Value("en")},
        {"screenResolutionX", nullptr, Value(1024.0)},
        {"screenResolutionY", nullptr, Value(768.0)},
        {"screenDPI", "DP", Value(72.0)},
        {"screenColor", "COL", Value("color")},
        {"pixelAspectRatio", "AR", Value(1.0)},
    };
    std::string Server;
    auto Add = [&](const char* Code, const std::string& Text) {
        if (!Server.empty())
            Server += '&';
        Server += std::string(Code) + '=' + Text;
    };
    for (const auto& V : Values) {
        Caps->Define(V.Name, V.V);
        if (V.Code)
            Add(V.Code, Encoded(ToString(R, V.V)));
    }
    for (const Flag& F : Flags) {
        Caps->Define(F.Name, Value(F.Value));
        Add(F.Code, F.Value ? "t" : "f");
    }
    Add("R", "1024x768");
    Caps->Define("serverString", Value(Server));
}

}  // namespace swf::avm1
