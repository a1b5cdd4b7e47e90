/*
 * Implements Value equality and the conversions of primitives that depend on the SWF version. SWF
 * 5 and later need the whole text to be a number, with hex and octal forms from SWF 6. SWF 4 reads
 * the longest decimal prefix. Both paths skip leading white space with TrimLeft, bound the number
 * with DecimalLength and take its value from ParseDecimal. NumberToString rebuilds the 15-digit
 * scientific text from std::to_chars as positional or exponent text.
 */
#include "Value.h"

#include "Work.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

namespace swf::avm1 {

// The memory charge is the bytes plus a fixed per-string cost, against the budget current on this
// thread at construction. Work::Charge also spends the bytes on the frame's work meter, so a large
// string costs on both counts.
SharedText::SharedText(std::string S)
    : FText(std::move(S)), FCharge(CurrentBudget(), MemoryUse::Strings, FText.size() + MemoryBudget::StringCost)
{
    Work::Charge(FText.size());
}

// Objects compare by pointer identity. Strings compare by text, so two strings made apart with the
// same bytes are equal although they share no buffer.
bool Value::operator==(const Value& O) const
{
    if (GetType() != O.GetType())
        return false;
    switch (GetType()) {
    case Type::Undefined:
    case Type::Null: return true;
    case Type::Boolean: return AsBoolean() == O.AsBoolean();
    case Type::Number: return AsNumber() == O.AsNumber();
    case Type::String: return AsString() == O.AsString();
    case Type::Object: return AsObject() == O.AsObject();
    }
    return false;
}

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

int HexDigit(char C)
{
    if (IsDigit(C))
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// Length of the white space sequence at the start of S (0 if none).
size_t WhiteAt(std::string_view S)
{
    if (S.empty())
        return 0;
    switch (S[0]) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
        return 1;
    default:
        break;
    }
    if (S.size() >= 2 && uint8_t(S[0]) == 0xC2 && uint8_t(S[1]) == 0xA0)
        return 2;  // U+00A0
    if (S.size() >= 3 && uint8_t(S[0]) == 0xEF && uint8_t(S[1]) == 0xBB && uint8_t(S[2]) == 0xBF)
        return 3;  // U+FEFF
    return 0;
}

std::string_view TrimLeft(std::string_view S)
{
    while (size_t N = WhiteAt(S))
        S.remove_prefix(N);
    return S;
}

// Length of the decimal number at the start of S, unsigned: digits [. digits] [exponent] or
// . digits [exponent]; 0 when there is none.
size_t DecimalLength(std::string_view S)
{
    size_t I = 0, Digits = 0;
    while (I < S.size() && IsDigit(S[I]))
        ++I, ++Digits;
    // Digits counts digits on both sides of the point, so "5." and ".5" both give 2, while a lone
    // "." gives 0.
    if (I < S.size() && S[I] == '.') {
        size_t J = I + 1;
        while (J < S.size() && IsDigit(S[J]))
            ++J, ++Digits;
        if (Digits == 0)
            return 0;
        I = J;
    }
    if (Digits == 0)
        return 0;
    if (I < S.size() && (S[I] == 'e' || S[I] == 'E')) {
        size_t J = I + 1;
        if (J < S.size() && (S[J] == '+' || S[J] == '-'))
            ++J;
        size_t K = J;
        while (K < S.size() && IsDigit(S[K]))
            ++K;
        // The exponent is taken only when a digit follows the mark and optional sign: "2e+5" gives
        // 4, while "2e" and "2e+" stay at 1.
        if (K > J)
            I = K;
    }
    return I;
}

// The value of a decimal number text as DecimalLength accepts it.
double ParseDecimal(std::string_view S)
{
    double V = 0;
    auto [Ptr, Ec] = std::from_chars(S.data(), S.data() + S.size(), V, std::chars_format::general);
    if (Ec != std::errc::result_out_of_range)
        return V;
    // Too large or too small: the sign of the decimal exponent of the first significant digit decides.
    long Lead = 0;  // position of the first nonzero digit relative to the point, 1 for "1.x"
    bool Seen = false, Point = false;
    size_t I = 0;
    // The scan makes the value 0.d × 10^Lead. "123.4" gives Lead 3, and "0.001" gives -2, one
    // decrement per zero after the point before the first nonzero digit. With the exponent added,
    // "1e400" gives 401 and becomes Infinity, and "1e-400" gives -399 and becomes 0.
    for (; I < S.size() && (IsDigit(S[I]) || S[I] == '.'); ++I) {
        if (S[I] == '.') {
            Point = true;
        } else if (!Seen) {
            if (S[I] != '0') {
                Seen = true;
                if (!Point)
                    ++Lead;
            } else if (Point) {
                --Lead;
            }
        } else if (!Point) {
            ++Lead;
        }
    }
    long Exp = 0;
    if (I < S.size()) {
        // Stopping before the end means the scan reached the exponent mark. DecimalLength keeps a
        // mark only when digits follow, so S[I + 1] exists. A '+' is stepped over because the
        // integer from_chars accepts only '-'.
        std::from_chars(S.data() + I + 1 + (S[I + 1] == '+'), S.data() + S.size(), Exp);
    }
    return Lead + Exp > 0 ? Inf : 0.0;
}

}  // namespace

size_t LeadingWhiteSpace(std::string_view S) { return S.size() - TrimLeft(S).size(); }

size_t DecimalPrefixLength(std::string_view S) { return DecimalLength(S); }

namespace {

// [+-] then digits of Radix up to the end, the value wrapped to a signed 32-bit integer; nothing
// when a character is not such a digit or there is no digit.
std::optional<double> WrappedInteger(std::string_view S, int Radix)
{
    bool Negative = false;
    if (!S.empty() && (S[0] == '+' || S[0] == '-')) {
        Negative = S[0] == '-';
        S.remove_prefix(1);
    }
    if (S.empty())
        return std::nullopt;
    uint32_t V = 0;
    for (char C : S) {
        const int D = HexDigit(C);
        if (D < 0 || D >= Radix)
            return std::nullopt;
        V = V * uint32_t(Radix) + uint32_t(D);
    }
    // V wraps modulo 2^32 in unsigned arithmetic, and the int32_t cast makes values from 2^31 up
    // negative. "FFFFFFFF" gives -1, and the sign applied afterwards turns "-FFFFFFFF" into 1.
    const double N = double(int32_t(V));
    return Negative ? -N : N;
}

}  // namespace

double StringToNumber(std::string_view S, int SwfVersion)
{
    // A character must follow "0x", so "0x" alone falls to the decimal path and is NaN there. No
    // white space may come before the prefix.
    if (SwfVersion >= 6 && S.size() > 2 && S[0] == '0' && (S[1] == 'x' || S[1] == 'X'))
        return WrappedInteger(S.substr(2), 16).value_or(NaN);
    if (SwfVersion >= 6) {
        const size_t Sign = !S.empty() && (S[0] == '+' || S[0] == '-') ? 1 : 0;
        // The octal form needs a 0 after the optional sign, at least one more character, and
        // nothing outside 0-7 from the sign on. "-010" gives -8, while "08", "0.5" and a lone "0"
        // go on as decimal.
        if (S.size() > Sign + 1 && S[Sign] == '0' && S.find_first_not_of("01234567", Sign) == std::string_view::npos)
            return WrappedInteger(S, 8).value_or(NaN);
    }
    S = TrimLeft(S);
    bool Negative = false;
    if (!S.empty() && (S[0] == '+' || S[0] == '-')) {
        Negative = S[0] == '-';
        S.remove_prefix(1);
    }
    size_t N = DecimalLength(S);
    // An exponent mark with no digits at the end is ignored: "2e" and "-56e+" are numbers.
    const std::string_view Rest = S.substr(N);
    if (N > 0 && !Rest.empty() && (Rest[0] == 'e' || Rest[0] == 'E') &&
        (Rest.size() == 1 || (Rest.size() == 2 && (Rest[1] == '+' || Rest[1] == '-'))))
        S = S.substr(0, N);
    if (S.empty() || N != S.size())
        return NaN;
    const double V = ParseDecimal(S);
    return Negative ? -V : V;
}

double StringToNumberSwf4(std::string_view S)
{
    S = TrimLeft(S);
    bool Negative = false;
    if (!S.empty() && (S[0] == '+' || S[0] == '-')) {
        Negative = S[0] == '-';
        S.remove_prefix(1);
    }
    size_t N = DecimalLength(S);
    // No number at the start gives 0 rather than NaN, and text after the prefix is ignored:
    // "12abc" is 12, "abc" is 0.
    if (N == 0)
        return 0;
    double V = ParseDecimal(S.substr(0, N));
    return Negative ? -V : V;
}

double ToNumber(const Value& V, int SwfVersion)
{
    switch (V.GetType()) {
    case Type::Undefined:
    case Type::Null:
        return SwfVersion >= 7 ? NaN : 0.0;
    case Type::Boolean:
        return V.AsBoolean() ? 1.0 : 0.0;
    case Type::Number:
        return V.AsNumber();
    case Type::String:
        return SwfVersion >= 5 ? StringToNumber(V.AsString(), SwfVersion) : StringToNumberSwf4(V.AsString());
    case Type::Object:
        break;
    }
    return NaN;
}

std::string NumberToString(double N)
{
    if (std::isnan(N))
        return "NaN";
    if (std::isinf(N))
        return N > 0 ? "Infinity" : "-Infinity";
    if (N == 0)
        return "0";
    // d.dddddddddddddde[+-]x: 15 significant digits, correctly rounded.
    char Buf[40];
    // Precision 14 in scientific form gives one digit before the point and fourteen after: 15
    // significant digits, rounded by to_chars. For 1/3 this is "3.33333333333333e-01".
    auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, N, std::chars_format::scientific, 14);
    std::string_view Sci(Buf, size_t(End - Buf));
    std::string Out;
    if (Sci[0] == '-') {
        Out += '-';
        Sci.remove_prefix(1);
    }
    size_t E = Sci.find('e');
    std::string Digits;
    for (char C : Sci.substr(0, E))
        if (C != '.')
            Digits += C;
    while (Digits.size() > 1 && Digits.back() == '0')
        Digits.pop_back();
    int Exp = 0;
    std::string_view ExpText = Sci.substr(E + 1);
    std::from_chars(ExpText.data() + (ExpText[0] == '+'), ExpText.data() + ExpText.size(), Exp);

    const int K = int(Digits.size());
    // Traces: 1e15 has Exp 15 and prints "1e+15". 0.0015 has Digits "15" and Exp -3, giving "0.",
    // two zeros, then "15". 100 has Digits "1" and Exp 2 and pads to "100". 123.45 has Digits
    // "12345" and Exp 2 and splits into "123.45".
    if (Exp >= 15 || Exp < -5) {
        Out += Digits[0];
        if (K > 1) {
            Out += '.';
            Out.append(Digits, 1);
        }
        Out += Exp < 0 ? "e-" : "e+";
        Out += std::to_string(Exp < 0 ? -Exp : Exp);
    } else if (Exp < 0) {
        Out += "0.";
        Out.append(size_t(-Exp - 1), '0');
        Out += Digits;
    } else if (K <= Exp + 1) {
        Out += Digits;
        Out.append(size_t(Exp + 1 - K), '0');
    } else {
        Out.append(Digits, 0, size_t(Exp + 1));
        Out += '.';
        Out.append(Digits, size_t(Exp + 1));
    }
    return Out;
}

std::string ToString(const Value& V, int SwfVersion)
{
    switch (V.GetType()) {
    case Type::Undefined:
        return SwfVersion >= 7 ? "undefined" : "";
    case Type::Null:
        return "null";
    case Type::Boolean:
        if (SwfVersion < 5)
            return V.AsBoolean() ? "1" : "0";
        return V.AsBoolean() ? "true" : "false";
    case Type::Number:
        return NumberToString(V.AsNumber());
    case Type::String:
        return V.AsString();
    case Type::Object:
        break;
    }
    return "[object Object]";
}

bool ToBoolean(const Value& V, int SwfVersion)
{
    switch (V.GetType()) {
    case Type::Undefined:
    case Type::Null:
        return false;
    case Type::Boolean:
        return V.AsBoolean();
    case Type::Number:
        return V.AsNumber() != 0 && !std::isnan(V.AsNumber());
    case Type::String:
        if (SwfVersion >= 7)
            return !V.AsString().empty();
        else {
            double N = ToNumber(V, SwfVersion);
            return N != 0 && !std::isnan(N);
        }
    case Type::Object:
        break;
    }
    return true;
}

uint32_t ToUint32(double N)
{
    if (!std::isfinite(N))
        return 0;
    // trunc drops the fraction first. fmod keeps the sign of the dividend, so a negative remainder
    // is moved up by 2^32: -1 gives 4294967295, and 4294967297 gives 1.
    double M = std::fmod(std::trunc(N), 4294967296.0);
    if (M < 0)
        M += 4294967296.0;
    return uint32_t(M);
}

int32_t ToInt32(double N) { return int32_t(ToUint32(N)); }

const char* TypeName(Type T)
{
    switch (T) {
    case Type::Undefined: return "undefined";
    case Type::Null: return "null";
    case Type::Boolean: return "boolean";
    case Type::Number: return "number";
    case Type::String: return "string";
    case Type::Object: break;
    }
    return "object";
}

}  // namespace swf::avm1
