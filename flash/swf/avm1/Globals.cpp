// The global functions escape, unescape, parseInt, parseFloat, isNaN, isFinite, ASSetPropFlags and
// ASnative.
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "Builtins.h"
#include "Operators.h"
#include "Realm.h"
#include "Utf8.h"

namespace swf::avm1 {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

bool Alphanumeric(char C) { return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

int DigitValue(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'z')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'Z')
        return C - 'A' + 10;
    return 99;
}

// SWF 5 text is in a single-byte code page: characters up to U+00FF are one byte each there.
std::string Swf5Bytes(std::string_view S)
{
    std::string Out;
    for (char32_t C : utf8::Decode(S)) {
        const uint32_t Code = utf8::CodeOf(C);
        if (Code <= 0xFF)
            Out += char(Code);
        else
            utf8::Append(Out, C);
    }
    return Out;
}

// escape(s): every byte but [A-Za-z0-9] as %XX (upper-case hex); SWF 6 and later escape the UTF-8
// bytes, SWF 5 the code page's.
Value Escape(CallArgs& A)
{
    std::string S = ToString(A.R, A[0]);
    if (A.R.Version() < 6)
        S = Swf5Bytes(S);
    size_t Size = 0;
    for (char C : S)
        Size += Alphanumeric(C) ? 1 : 3;
    if (!A.R.CheckStringLength(Size))
        return Value("");
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string Out;
    Out.reserve(Size);
    for (char C : S) {
        if (Alphanumeric(C)) {
            Out += C;
        } else {
            Out += '%';
            Out += Hex[uint8_t(C) >> 4];
            Out += Hex[uint8_t(C) & 15];
        }
    }
    return Value(std::move(Out));
}

// unescape(s): each %XX (two hex digits) becomes that byte; other text, malformed sequences
// included, stays as it is. SWF 5 reads the bytes in the code page (as U+0000..U+00FF).
Value Unescape(CallArgs& A)
{
    const std::string S = ToString(A.R, A[0]);
    std::string Bytes;
    Bytes.reserve(S.size());
    // '+' is a space; '%' takes the next two characters as hex digits, and what is not a digit
    // ends the escape, which is left out with the characters it took.
    for (size_t I = 0; I < S.size(); ++I) {
        if (S[I] == '+') {
            Bytes += ' ';
        } else if (S[I] != '%') {
            Bytes += S[I];
        } else if (I + 1 >= S.size() || DigitValue(S[I + 1]) >= 16) {
            ++I;
        } else if (I + 2 >= S.size() || DigitValue(S[I + 2]) >= 16) {
            I += 2;
        } else {
            Bytes += char(DigitValue(S[I + 1]) * 16 + DigitValue(S[I + 2]));
            I += 2;
        }
    }
    if (A.R.Version() >= 6)
        return Value(std::move(Bytes));
    std::string Out;
    for (char C : Bytes)
        utf8::Append(Out, char32_t(uint8_t(C)));
    return Value(std::move(Out));
}

// parseInt(s[, radix]): after white space and a sign, the longest run of digits of the radix.
// Without a radix (or radix 0) "0x" means 16, a leading 0 means 8, else 10; radix 16 also skips
// "0x". A radix outside 2..36, or no digit, gives NaN.
Value ParseInt(CallArgs& A)
{
    const std::string Text = ToString(A.R, A[0]);
    std::string_view S(Text);
    S.remove_prefix(LeadingWhiteSpace(S));
    bool Negative = false;
    if (!S.empty() && (S[0] == '+' || S[0] == '-')) {
        Negative = S[0] == '-';
        S.remove_prefix(1);
    }
    const double RadixArg = A[1].IsUndefined() ? 0 : double(ToInt32(A.R, A[1]));
    int Radix = int(RadixArg);
    if (Radix != 0 && (Radix < 2 || Radix > 36))
        return Value(NaN);
    const bool Hex = S.size() >= 2 && S[0] == '0' && (S[1] == 'x' || S[1] == 'X');
    if (Radix == 0)
        Radix = Hex ? 16 : !S.empty() && S[0] == '0' ? 8 : 10;
    if (Radix == 16 && Hex)
        S.remove_prefix(2);
    size_t N = 0;
    while (N < S.size() && DigitValue(S[N]) < Radix)
        ++N;
    if (N == 0)
        return Value(NaN);
    double V = 0;
    if (Radix == 10) {
        std::from_chars(S.data(), S.data() + N, V);  // correctly rounded; out of range stays 0
        if (V == 0 && S.substr(0, N).find_first_not_of('0') != std::string_view::npos)
            V = std::numeric_limits<double>::infinity();
    } else {
        for (size_t I = 0; I < N; ++I)
            V = V * Radix + DigitValue(S[I]);
    }
    return Value(Negative ? -V : V);
}

// parseFloat(s): after white space, the longest prefix that is a decimal number, with a sign, or
// [+-]Infinity; NaN when there is none.
Value ParseFloat(CallArgs& A)
{
    const std::string Text = ToString(A.R, A[0]);
    std::string_view S(Text);
    S.remove_prefix(LeadingWhiteSpace(S));
    std::string_view Unsigned = S;
    if (!Unsigned.empty() && (Unsigned[0] == '+' || Unsigned[0] == '-'))
        Unsigned.remove_prefix(1);
    if (Unsigned.substr(0, 8) == "Infinity")
        return Value(S[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
    if (DecimalPrefixLength(Unsigned) == 0)
        return Value(NaN);
    return Value(StringToNumberSwf4(S));
}

// isNaN and isFinite read a missing argument as NaN, whatever the version makes of undefined.
double NumberArg(CallArgs& A) { return A.Count() > 0 ? ToNumber(A.R, A[0]) : NaN; }
Value IsNaN(CallArgs& A) { return Value(std::isnan(NumberArg(A))); }
Value IsFinite(CallArgs& A) { return Value(std::isfinite(NumberArg(A))); }

// trace as a function: one line, undefined spelled out.
Value TraceFunction(CallArgs& A)
{
    if (ScriptHost* H = A.R.GetScriptHost())
        H->TraceLine(A[0].IsUndefined() ? "undefined" : ToString(A.R, A[0]));
    return Value();
}

// ASnative(2, 0): whether the innermost script function running was called by new.
Value AsNew(CallArgs& A)
{
    const ScriptHost* H = A.R.GetScriptHost();
    return Value(H && H->InConstructor());
}

// ASnative(category, index): the built-in function of that number, both read as 32-bit integers;
// undefined unless given exactly two arguments naming a known entry.
Value AsNative(CallArgs& A)
{
    if (A.Count() != 2)
        return Value();
    const int32_t Category = ToInt32(A.R, A[0]);
    const int32_t Index = ToInt32(A.R, A[1]);
    if (FunctionObject* F = A.R.NativeEntry(Category, Index))
        return Value(F);
    return Value();
}

// The numbered built-ins, as installed before any script could replace them.
void RegisterNativeEntries(Realm& R)
{
    struct Entry {
        int32_t Category, Index;
        Object* Holder;
        const char* Name;
    };
    const Entry Entries[] = {
        {100, 0, R.Global(), "escape"},
        {100, 1, R.Global(), "unescape"},
        {100, 2, R.Global(), "parseInt"},
        {100, 3, R.Global(), "parseFloat"},
        {101, 5, R.ObjectPrototype(), "hasOwnProperty"},
    };
    // Read past the version flags: ASnative gives out built-ins a movie's version hides.
    for (const Entry& E : Entries)
        if (const Property* P = E.Holder->FindOwn(E.Name))
            if (auto* F = dynamic_cast<FunctionObject*>(P->Data.ObjectOrNull()))
                R.SetNativeEntry(E.Category, E.Index, F);
    R.SetNativeEntry(100, 4, R.NewNative(TraceFunction));
    R.SetNativeEntry(2, 0, R.NewNative(AsNew));
}

}  // namespace

// ASSetPropFlags(object, names, set, clear): names as an array, a comma-separated string, or null
// for every own property; flag bits as PropFlag.
Value SetPropFlags(CallArgs& A)
{
    Object* O = A[0].ObjectOrNull();
    if (!O)
        return Value();
    const uint16_t Set = uint16_t(ToUint32(A.R, A[2]));
    const uint16_t Clear = uint16_t(ToUint32(A.R, A[3]));
    std::vector<std::string> Names;
    if (A[1].IsNull()) {
        for (const Property& P : O->OwnProperties())
            Names.push_back(P.Name);
    } else if (auto* List = dynamic_cast<ArrayObject*>(A[1].ObjectOrNull())) {
        for (uint32_t I = 0; I < List->Length() && I < O->OwnProperties().size() + 1024; ++I)
            Names.push_back(ToString(A.R, A.R.Get(*List, std::to_string(I))));
    } else {
        const std::string S = ToString(A.R, A[1]);
        for (size_t Start = 0; Start <= S.size();) {
            size_t Comma = S.find(',', Start);
            if (Comma == std::string::npos)
                Comma = S.size();
            Names.push_back(S.substr(Start, Comma - Start));
            Start = Comma + 1;
        }
    }
    for (const std::string& N : Names)
        O->ChangeFlags(N, Set, Clear);
    return Value();
}

void InstallGlobals(Realm& R)
{
    Object& G = *R.Global();
    G.Define("NaN", Value(std::numeric_limits<double>::quiet_NaN()), PropFlag::DontEnum);
    G.Define("Infinity", Value(std::numeric_limits<double>::infinity()), PropFlag::DontEnum);
    R.DefineMethod(G, "escape", Escape);
    R.DefineMethod(G, "unescape", Unescape);
    R.DefineMethod(G, "parseInt", ParseInt);
    R.DefineMethod(G, "parseFloat", ParseFloat);
    R.DefineMethod(G, "isNaN", IsNaN);
    R.DefineMethod(G, "isFinite", IsFinite);
    R.DefineMethod(G, "ASSetPropFlags", SetPropFlags);
    R.DefineMethod(G, "ASnative", AsNative);
    RegisterNativeEntries(R);
}

}  // namespace swf::avm1
