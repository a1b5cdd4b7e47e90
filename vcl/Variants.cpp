/*
 * Converts between the kinds a TVariant can hold. Each As method switches on FKind: numbers
 * convert arithmetically, and text is first reduced to trimmed ASCII, then parsed as a number or a
 * date. A failure ends in CannotConvert, which always throws. Dates are doubles counting days from
 * Epoch with the time of day as the fraction; DaysFromCivil and CivilFromDays map them to and from
 * year, month and day in both directions.
 */
#include "Variants.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian), and back.
int64_t DaysFromCivil(int64_t Y, unsigned M, unsigned D)
{
    // Counts years from March, so February falls last in its year and the leap day needs no
    // special case in Doy.
    Y -= M <= 2;
    // Floors the division for negative years, so Yoe always lies in 0..399.
    const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
    const unsigned Yoe = static_cast<unsigned>(Y - Era * 400);
    const unsigned Doy = (153 * (M > 2 ? M - 3 : M + 9) + 2) / 5 + D - 1;
    const unsigned Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
    return Era * 146097 + static_cast<int64_t>(Doe) - 719468;
}

void CivilFromDays(int64_t Z, int64_t& Y, unsigned& M, unsigned& D)
{
    Z += 719468;
    const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
    const unsigned Doe = static_cast<unsigned>(Z - Era * 146097);
    const unsigned Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
    const unsigned Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
    const unsigned Mp = (5 * Doy + 2) / 153;
    D = Doy - (153 * Mp + 2) / 5 + 1;
    M = Mp < 10 ? Mp + 3 : Mp - 9;
    Y = static_cast<int64_t>(Yoe) + Era * 400 + (M <= 2);
}

// Day 0 of every DateTime value, so EncodeDate(1899, 12, 30) is 0 and EncodeDate(1899, 12, 31) is
// 1.
const int64_t Epoch = DaysFromCivil(1899, 12, 30);

// The year 1900 is divisible by 100 but not by 400, so it is not leap, and DaysInMonth gives its
// February 28 days.
bool IsLeap(int Y) { return (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0; }
int DaysInMonth(int Y, int M)
{
    static const int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return M == 2 && IsLeap(Y) ? 29 : Days[M - 1];
}

// The text as ASCII without surrounding blanks; false when it holds anything else.
bool Ascii(const std::wstring& Text, std::string& Out)
{
    size_t B = 0, E = Text.size();
    // Only spaces are trimmed; a tab or any other character outside 1..0x7E makes the whole text
    // fail.
    while (B < E && Text[B] == L' ')
        ++B;
    while (E > B && Text[E - 1] == L' ')
        --E;
    Out.clear();
    for (size_t i = B; i < E; ++i) {
        if (Text[i] <= 0 || Text[i] > 0x7E)
            return false;
        Out += static_cast<char>(Text[i]);
    }
    return true;
}

bool ParseNumber(const std::string& S, double& Value)
{
    const char* B = S.data();
    const char* E = B + S.size();
    // from_chars rejects a leading '+', so it is skipped here; a text that is only "+" then fails
    // as empty.
    if (B != E && *B == '+')
        ++B;
    if (B == E)
        return false;
    auto [Ptr, Ec] = std::from_chars(B, E, Value);
    // Ptr == E demands that the whole text is the number: "1.5" passes, "1.5x" fails.
    return Ec == std::errc() && Ptr == E;
}

// Reads Count digits at S[Pos]; advances Pos.
bool Digits(const std::string& S, size_t& Pos, size_t Count, int& Value)
{
    if (Pos + Count > S.size())
        return false;
    Value = 0;
    for (size_t i = 0; i < Count; ++i) {
        const char C = S[Pos + i];
        if (C < '0' || C > '9')
            return false;
        Value = Value * 10 + (C - '0');
    }
    // Pos moves only when all Count characters are digits, so a failure leaves it where it was.
    Pos += Count;
    return true;
}

bool ParseTime(const std::string& S, size_t& Pos, double& Value)
{
    int H = 0, M = 0, Sec = 0;
    if (!Digits(S, Pos, 2, H) || Pos >= S.size() || S[Pos++] != ':' || !Digits(S, Pos, 2, M))
        return false;
    // Seconds are optional: "12:30" and "12:30:15" both pass, each field exactly two digits.
    if (Pos < S.size() && S[Pos] == ':') {
        ++Pos;
        if (!Digits(S, Pos, 2, Sec))
            return false;
    }
    if (H > 23 || M > 59 || Sec > 59)
        return false;
    Value = EncodeTime(H, M, Sec);
    return true;
}

bool ParseDateTime(const std::string& S, double& Value)
{
    size_t Pos = 0;
    // A colon in the third character picks time only, for example "06:00" gives 0.25; otherwise
    // the text must start with a date.
    if (S.size() >= 3 && S[2] == ':')
        return ParseTime(S, Pos, Value) && Pos == S.size();
    int Y = 0, M = 0, D = 0;
    if (!Digits(S, Pos, 4, Y) || Pos >= S.size() || S[Pos++] != '-' || !Digits(S, Pos, 2, M) || Pos >= S.size() ||
        S[Pos++] != '-' || !Digits(S, Pos, 2, D))
        return false;
    // Checked before encoding, because DaysFromCivil would silently roll an invalid day into the
    // next month.
    if (M < 1 || M > 12 || D < 1 || D > DaysInMonth(Y, M))
        return false;
    const double Date = EncodeDate(Y, M, D);
    if (Pos == S.size()) {
        Value = Date;
        return true;
    }
    double Time = 0;
    // Date and time must be separated by exactly one space, and nothing may follow the time.
    if (S[Pos++] != ' ' || !ParseTime(S, Pos, Time) || Pos != S.size())
        return false;
    Value = Date + Time;
    return true;
}

std::wstring Widen(const std::string& S) { return std::wstring(S.begin(), S.end()); }

std::string DoubleText(double V)
{
    char Buf[64];
    auto [Ptr, Ec] = std::to_chars(Buf, Buf + sizeof Buf, V);
    // On failure the empty range Buf..Buf gives an empty string.
    return std::string(Buf, Ec == std::errc() ? Ptr : Buf);
}

std::string CurrencyText(int64_t Scaled)
{
    const bool Negative = Scaled < 0;
    // The magnitude is computed in unsigned arithmetic, so the most negative int64_t does not
    // overflow when negated.
    const uint64_t Magnitude = Negative ? uint64_t(0) - static_cast<uint64_t>(Scaled) : static_cast<uint64_t>(Scaled);
    std::string S = std::to_string(Magnitude / 10000);
    unsigned Frac = static_cast<unsigned>(Magnitude % 10000);
    if (Frac) {
        char Buf[8];
        std::snprintf(Buf, sizeof Buf, ".%04u", Frac);
        std::string F = Buf;
        // Trailing zeros go: 15000 gives ".5000", then "1.5"; -25 gives "-0.0025".
        while (F.back() == '0')
            F.pop_back();
        S += F;
    }
    return Negative ? "-" + S : S;
}

std::string DateTimeText(double V)
{
    double Day = std::floor(V);
    int64_t Seconds = std::llround((V - Day) * 86400);
    // A fraction that rounds to a whole day moves into the next day, and the text then shows the
    // date alone.
    if (Seconds >= 86400)
        Day += 1, Seconds -= 86400;
    int64_t Y;
    unsigned M, D;
    // floor keeps the time part positive before the epoch: -0.25 gives day -1 and 18:00:00,
    // written "1899-12-29 18:00:00".
    CivilFromDays(static_cast<int64_t>(Day) + Epoch, Y, M, D);
    char Date[32], Time[16];
    std::snprintf(Date, sizeof Date, "%04lld-%02u-%02u", static_cast<long long>(Y), M, D);
    std::snprintf(Time, sizeof Time, "%02d:%02d:%02d", int(Seconds / 3600), int(Seconds / 60 % 60), int(Seconds % 60));
    // Zero seconds drop the time and day 0 drops the date: 1.5 gives "1899-12-31 12:00:00" and
    // 0.25 gives "06:00:00".
    if (Seconds == 0)
        return Date;
    if (Day == 0)
        return Time;
    return std::string(Date) + " " + Time;
}

}  // namespace

double EncodeDate(int Year, int Month, int Day)
{
    return static_cast<double>(DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) - Epoch);
}

double EncodeTime(int Hour, int Minute, int Second, int Millisecond)
{
    // The sum is in milliseconds over one day: EncodeTime(12, 0, 0) is 43200000 / 86400000, that
    // is 0.5.
    return ((Hour * 3600.0 + Minute * 60.0 + Second) * 1000.0 + Millisecond) / 86400000.0;
}

TVariant TVariant::Null()
{
    TVariant V;
    V.FKind = TVarKind::Null;
    return V;
}

TVariant TVariant::FromCurrencyScaled(int64_t Scaled)
{
    TVariant V;
    V.FKind = TVarKind::Currency;
    V.FInt = Scaled;
    return V;
}

TVariant TVariant::FromDateTime(double Days)
{
    TVariant V;
    V.FKind = TVarKind::DateTime;
    V.FReal = Days;
    return V;
}

const char* TVariant::KindName(TVarKind Kind)
{
    switch (Kind) {
    case TVarKind::Empty: return "Empty";
    case TVarKind::Null: return "Null";
    case TVarKind::Boolean: return "Boolean";
    case TVarKind::Integer: return "Integer";
    case TVarKind::Double: return "Double";
    case TVarKind::Currency: return "Currency";
    case TVarKind::DateTime: return "Date";
    case TVarKind::String: return "String";
    }
    return "?";
}

void TVariant::CannotConvert(TVarKind To) const
{
    std::string Message = std::string("Could not convert variant of type (") + KindName(FKind) + ") into type (" +
                          KindName(To) + ")";
    std::string Text;
    // The text is quoted only when all of it is ASCII, since Message is a narrow string.
    if (FKind == TVarKind::String && Ascii(FText, Text))
        Message += ": \"" + Text + "\"";
    throw EVariantError(Message);
}

double TVariant::NumberFromText(TVarKind To) const
{
    std::string S;
    double V = 0;
    if (!Ascii(FText, S) || !ParseNumber(S, V))
        CannotConvert(To);
    return V;
}

bool TVariant::AsBoolean() const
{
    switch (FKind) {
    case TVarKind::Empty: return false;
    case TVarKind::Boolean:
    case TVarKind::Integer:
    case TVarKind::Currency: return FInt != 0;
    case TVarKind::Double:
    case TVarKind::DateTime: return FReal != 0;
    case TVarKind::String: {
        std::string S;
        if (Ascii(FText, S)) {
            for (char& C : S)
                C = static_cast<char>(C >= 'A' && C <= 'Z' ? C + 32 : C);
            if (S == "true")
                return true;
            if (S == "false")
                return false;
        }
        // Other text must be a number, and any non-zero one is true: "0" gives false, "2.5" gives
        // true.
        return NumberFromText(TVarKind::Boolean) != 0;
    }
    case TVarKind::Null: break;
    }
    CannotConvert(TVarKind::Boolean);
}

int32_t TVariant::AsInteger() const
{
    double V = 0;
    switch (FKind) {
    case TVarKind::Empty: return 0;
    case TVarKind::Boolean:
    case TVarKind::Integer: V = static_cast<double>(FInt); break;
    case TVarKind::Currency: V = static_cast<double>(FInt) / 10000; break;
    case TVarKind::Double:
    case TVarKind::DateTime: V = FReal; break;
    case TVarKind::String: V = NumberFromText(TVarKind::Integer); break;
    case TVarKind::Null: CannotConvert(TVarKind::Integer);
    }
    // nearbyint rounds in the current rounding mode, half to even by default, so 2.5 gives 2 and
    // 3.5 gives 4.
    V = std::nearbyint(V);
    // The negated range test also rejects NaN, which fails every comparison.
    if (!(V >= -2147483648.0 && V <= 2147483647.0))
        throw EVariantError("Variant value " + DoubleText(V) + " does not fit a 32-bit integer");
    return static_cast<int32_t>(V);
}

double TVariant::AsDouble() const
{
    switch (FKind) {
    case TVarKind::Empty: return 0;
    case TVarKind::Boolean:
    case TVarKind::Integer: return static_cast<double>(FInt);
    case TVarKind::Currency: return static_cast<double>(FInt) / 10000;
    case TVarKind::Double:
    case TVarKind::DateTime: return FReal;
    case TVarKind::String: return NumberFromText(TVarKind::Double);
    case TVarKind::Null: break;
    }
    CannotConvert(TVarKind::Double);
}

int64_t TVariant::AsCurrencyScaled() const
{
    if (FKind == TVarKind::Currency)
        return FInt;
    if (FKind == TVarKind::Boolean || FKind == TVarKind::Integer)
        return FInt * 10000;
    if (FKind == TVarKind::Null)
        CannotConvert(TVarKind::Currency);
    // Text is parsed itself so that a failure names Currency as the target; 1.23456 becomes
    // 12345.6, rounded to 12346.
    const double V = std::nearbyint((FKind == TVarKind::String ? NumberFromText(TVarKind::Currency) : AsDouble()) * 10000);
    // The upper bound is exclusive because 2^63 does not fit in int64_t.
    if (!(V >= -9223372036854775808.0 && V < 9223372036854775808.0))
        throw EVariantError("Variant value does not fit a currency");
    return static_cast<int64_t>(V);
}

double TVariant::AsDateTime() const
{
    if (FKind == TVarKind::String) {
        std::string S;
        double V = 0;
        if (!Ascii(FText, S) || !ParseDateTime(S, V))
            CannotConvert(TVarKind::DateTime);
        return V;
    }
    if (FKind == TVarKind::Null)
        CannotConvert(TVarKind::DateTime);
    // Every other kind is taken as a day count: Empty is 0, Boolean 1 or 0, Currency its value
    // divided by 10000.
    return AsDouble();
}

std::wstring TVariant::AsString() const
{
    switch (FKind) {
    case TVarKind::Empty: return std::wstring();
    case TVarKind::Boolean: return FInt ? L"True" : L"False";
    case TVarKind::Integer: return Widen(std::to_string(FInt));
    case TVarKind::Double: return Widen(DoubleText(FReal));
    case TVarKind::Currency: return Widen(CurrencyText(FInt));
    case TVarKind::DateTime: return Widen(DateTimeText(FReal));
    case TVarKind::String: return FText;
    case TVarKind::Null: break;
    }
    CannotConvert(TVarKind::String);
}
