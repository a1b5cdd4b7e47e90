// TVariant: a tagged value of one of a few kinds, converted on request to the kind a caller needs.
// Portable. Conversions that cannot be made raise EVariantError; none of them is silent about
// losing the value (out of range raises too).
//
// Conversions (rows: what the variant holds; the text forms are the ones AsString writes):
//   to Boolean   Empty false; numbers: not zero; text "true"/"false" (any case) or a number.
//   to Integer   (32-bit) Empty 0; Boolean 1 or 0; fractional numbers rounded half to even;
//                text: a decimal number.
//   to Double    Empty 0; Boolean 1 or 0; Currency exact; text: a decimal number ("1.5", "-2e3").
//   to Currency  (fixed point, 4 decimals) the number times 10000 rounded half to even.
//   to DateTime  (days since 30 December 1899, the fraction the time of day) numbers as they are;
//                text "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]" or "HH:MM[:SS]".
//   to String    Empty ""; Boolean "True"/"False"; Integer decimal; Double shortest round trip;
//                Currency up to four decimals; DateTime "YYYY-MM-DD HH:MM:SS" (date or time alone
//                when the other part is zero).
// Null converts to nothing and raises every time.
#pragma once

#include <cstdint>
#include <string>

#include "SysUtils.h"

class EVariantError : public Exception {
public:
    using Exception::Exception;
};

enum class TVarKind : uint8_t { Empty, Null, Boolean, Integer, Double, Currency, DateTime, String };

class TVariant {
public:
    TVariant() = default;
    TVariant(bool Value) : FKind(TVarKind::Boolean), FInt(Value ? 1 : 0) {}
    TVariant(int32_t Value) : FKind(TVarKind::Integer), FInt(Value) {}
    TVariant(double Value) : FKind(TVarKind::Double), FReal(Value) {}
    TVariant(const wchar_t* Value) : FKind(TVarKind::String), FText(Value) {}
    TVariant(std::wstring Value) : FKind(TVarKind::String), FText(std::move(Value)) {}

    static TVariant Null();
    // Scaled: the value times 10000 (1.5 is 15000).
    static TVariant FromCurrencyScaled(int64_t Scaled);
    static TVariant FromDateTime(double Days);

    TVarKind Kind() const { return FKind; }

    bool AsBoolean() const;
    int32_t AsInteger() const;
    double AsDouble() const;
    int64_t AsCurrencyScaled() const;
    double AsDateTime() const;
    std::wstring AsString() const;

    // For messages: "Empty", "Null", "Boolean", "Integer", "Double", "Currency", "Date", "String".
    static const char* KindName(TVarKind Kind);

private:
    [[noreturn]] void CannotConvert(TVarKind To) const;
    double NumberFromText(TVarKind To) const;

    TVarKind FKind = TVarKind::Empty;
    int64_t FInt = 0;  // Boolean, Integer, Currency (scaled)
    double FReal = 0;  // Double, DateTime
    std::wstring FText;
};

// Date helpers (proleptic Gregorian calendar, days since 30 December 1899).
double EncodeDate(int Year, int Month, int Day);
double EncodeTime(int Hour, int Minute, int Second, int Millisecond = 0);
