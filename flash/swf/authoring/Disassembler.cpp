// The disassembler: action lists as text, one line per action.
#include "Disassembler.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace swf {

namespace {

std::string CodeName(ActionCode Code) { return ActionCodeName(Code); }

}  // namespace

// ---- disassembly ----

std::string Quote(std::string_view S)
{
    // Escapes quotes, backslashes, \n, \r, \t, other control bytes and 0x7F (as \xHH). Bytes 0x80
    // and above are copied unchanged.
    std::string Out = "\"";
    for (const char C : S) {
        const auto U = static_cast<unsigned char>(C);
        switch (C) {
        case '"': Out += "\\\""; break;
        case '\\': Out += "\\\\"; break;
        case '\n': Out += "\\n"; break;
        case '\r': Out += "\\r"; break;
        case '\t': Out += "\\t"; break;
        default:
            if (U < 0x20 || U == 0x7F) {
                char B[8];
                std::snprintf(B, sizeof B, "\\x%02X", U);
                Out += B;
            } else {
                Out += C;
            }
        }
    }
    return Out + "\"";
}

namespace {

template <class F>
std::string NumberText(F V, const char* Suffix)
{
    // NaN and the infinities are given names because to_chars would not print them in this form.
    if (std::isnan(V))
        return "NaN";
    if (std::isinf(V))
        return V < 0 ? "-Infinity" : "Infinity";
    char B[64];
    // to_chars gives the shortest text that reads back to the same value.
    const auto R = std::to_chars(B, B + sizeof B, V);
    std::string S(B, R.ptr);
    // ".0" is added when there is no point or exponent, so whole numbers still read as floats. For
    // example, 3.0f prints "3" and becomes "3.0f", while 1e+20 is left as it is.
    if (S.find_first_of(".e") == std::string::npos)
        S += ".0";
    return S + Suffix;
}

std::string ValueText(const PushValue& V)
{
    using K = PushValue::Kind;
    switch (V.Type) {
    case K::String: return Quote(V.Str);
    // A float is the low 32 bits of Bits, reinterpreted as a float.
    case K::Float: return NumberText(std::bit_cast<float>(static_cast<uint32_t>(V.Bits)), "f");
    case K::Null: return "null";
    case K::Undefined: return "undefined";
    case K::Register: return "r" + std::to_string(V.Int);
    // Boolean values other than 0 and 1 show their number, so the exact byte stays visible.
    case K::Boolean: return V.Int == 0 ? "false" : V.Int == 1 ? "true" : "true(" + std::to_string(V.Int) + ")";
    case K::Double: return NumberText(std::bit_cast<double>(V.Bits), "");
    case K::Integer: return std::to_string(V.Int);
    case K::Constant8: return "c" + std::to_string(V.Int);
    case K::Constant16: return "c16:" + std::to_string(V.Int);
    }
    // This is reached only for Kind values not listed in the switch.
    return "type" + std::to_string(static_cast<int>(V.Type));
}

std::string Hex(unsigned V, int Digits)
{
    char B[16];
    // Prints uppercase hex, zero-padded to Digits. For example, Hex(0x200, 4) gives "0x0200".
    std::snprintf(B, sizeof B, "0x%0*X", Digits, V);
    return B;
}

// Names of the set bits, "A|B|0x0200" for bits without a name; "" for none.
std::string FlagNames(unsigned Flags, std::initializer_list<std::pair<unsigned, const char*>> Names, int Digits)
{
    std::string Out;
    // Names come out in list order. Each named bit is cleared so that only unnamed bits remain for
    // the final hex value.
    for (const auto& [Bit, N] : Names)
        if (Flags & Bit) {
            if (!Out.empty())
                Out += '|';
            Out += N;
            Flags &= ~Bit;
        }
    if (Flags) {
        if (!Out.empty())
            Out += '|';
        Out += Hex(Flags, Digits);
    }
    return Out;
}

std::string Line(const Action& A)
{
    std::string S = CodeName(A.Code);
    // Empty arguments are skipped, so flag lists with no bits set add nothing.
    const auto Arg = [&S](const std::string& T) {
        if (!T.empty())
            S += " " + T;
    };
    // The first item is preceded by a space and each later item by ", ".
    const auto List = [&S](const auto& Items, const auto& ItemText) {
        for (size_t I = 0; I < Items.size(); ++I)
            S += (I ? ", " : " ") + ItemText(Items[I]);
    };
    if (const auto* P = A.Get<FrameArg>()) {
        Arg(std::to_string(P->Frame));
    } else if (const auto* P = A.Get<UrlArgs>()) {
        Arg(Quote(P->Url) + ", " + Quote(P->Target));
    } else if (const auto* P = A.Get<RegisterArg>()) {
        Arg("r" + std::to_string(P->Register));
    } else if (const auto* P = A.Get<PoolArgs>()) {
        List(P->Strings, Quote);
    } else if (const auto* P = A.Get<WaitArgs>()) {
        if (A.Code == ActionCode::WaitForFrame)
            Arg(std::to_string(P->Frame));
        Arg("skip " + std::to_string(P->SkipCount));
    } else if (const auto* P = A.Get<NameArg>()) {
        // A label prints as "name:" in place of the code name.
        if (A.Code == ActionCode::Label)
            S = P->Name + ":";
        else
            Arg(Quote(P->Name));
    } else if (const auto* P = A.Get<BranchArg>()) {
        Arg(P->Target);
    } else if (const auto* P = A.Get<FlagsArg>()) {
        if (A.Code == ActionCode::GotoFrame2) {
            Arg(FlagNames(P->Flags, {{GotoFlag::Play, "Play"}, {GotoFlag::SceneBias, "SceneBias"}}, 2));
            if (P->Flags & GotoFlag::SceneBias)
                Arg(std::to_string(P->SceneBias));
        } else {
            static const char* const Methods[] = {"", "GET", "POST", "method3"};
            // The method bits pick a name; the empty name for 0 prints nothing because Arg skips
            // it.
            Arg(Methods[P->Flags & UrlFlag::MethodMask]);
            // The method bits are removed first so that they are not also printed as hex.
            Arg(FlagNames(P->Flags & ~UrlFlag::MethodMask, {{UrlFlag::LoadTarget, "LoadTarget"}, {UrlFlag::LoadVariables, "LoadVariables"}},
                          2));
        }
    } else if (const auto* P = A.Get<PushArgs>()) {
        List(P->Values, ValueText);
    } else if (const auto* P = A.Get<Function>()) {
        const bool Two = A.Code == ActionCode::DefineFunction2;
        std::string Params;
        for (const Param& Prm : P->Params) {
            Params += Params.empty() ? "" : ", ";
            // A register is shown only for DefineFunction2 and only when it is nonzero, as
            // "rN:name".
            if (Two && Prm.Register)
                Params += "r" + std::to_string(Prm.Register) + ":";
            Params += Prm.Name;
        }
        Arg(Quote(P->Name) + " (" + Params + ")");
        if (Two) {
            Arg("regs=" + std::to_string(P->RegisterCount));
            const std::string F = FlagNames(
                P->Flags,
                {{FunctionFlag::PreloadThis, "PreloadThis"}, {FunctionFlag::SuppressThis, "SuppressThis"},
                 {FunctionFlag::PreloadArguments, "PreloadArguments"}, {FunctionFlag::SuppressArguments, "SuppressArguments"},
                 {FunctionFlag::PreloadSuper, "PreloadSuper"}, {FunctionFlag::SuppressSuper, "SuppressSuper"},
                 {FunctionFlag::PreloadRoot, "PreloadRoot"}, {FunctionFlag::PreloadParent, "PreloadParent"},
                 {FunctionFlag::PreloadGlobal, "PreloadGlobal"}},
                4);
            if (!F.empty())
                Arg("flags=" + F);
        }
    } else if (const auto* P = A.Get<TryBlock>()) {
        // The catch target is a register or a quoted name, depending on the flag. That flag is
        // removed before the others are named.
        Arg(P->Flags & TryFlag::CatchInRegister ? "r" + std::to_string(P->CatchRegister) : Quote(P->CatchName));
        Arg(FlagNames(P->Flags & ~TryFlag::CatchInRegister, {{TryFlag::Catch, "catch"}, {TryFlag::Finally, "finally"}}, 2));
    } else if (const auto* P = A.Get<RawData>()) {
        // Raw data prints as hex bytes separated by spaces.
        for (const uint8_t B : P->Bytes) {
            char H[4];
            std::snprintf(H, sizeof H, "%02X", B);
            Arg(H);
        }
    }
    return S;
}

void DisassembleInto(std::vector<std::string>& Out, const ActionList& L, int Indent)
{
    // Indentation is two spaces per level; a negative Indent counts as 0.
    const std::string Pad(2 * static_cast<size_t>(std::max(Indent, 0)), ' ');
    for (const Action& A : L) {
        Out.push_back(Pad + Line(A));
        // Function and With bodies are printed one level deeper. Try blocks print section markers
        // one level deeper and the section contents two levels deeper.
        if (const auto* F = A.Get<Function>())
            DisassembleInto(Out, F->Body, Indent + 1);
        else if (const auto* W = A.Get<WithArgs>())
            DisassembleInto(Out, W->Body, Indent + 1);
        else if (const auto* T = A.Get<TryBlock>()) {
            const std::string Inner(Pad.size() + 2, ' ');
            Out.push_back(Inner + ".try");
            DisassembleInto(Out, T->Try, Indent + 2);
            // A section appears when it has actions or its flag is set, so an empty but flagged
            // catch or finally still shows.
            if (!T->Catch.empty() || (T->Flags & TryFlag::Catch)) {
                Out.push_back(Inner + ".catch");
                DisassembleInto(Out, T->Catch, Indent + 2);
            }
            if (!T->Finally.empty() || (T->Flags & TryFlag::Finally)) {
                Out.push_back(Inner + ".finally");
                DisassembleInto(Out, T->Finally, Indent + 2);
            }
        }
    }
}

}  // namespace

std::vector<std::string> Disassemble(const ActionList& L, int Indent)
{
    std::vector<std::string> Out;
    DisassembleInto(Out, L, Indent);
    return Out;
}

}  // namespace swf
