// Date: objects holding a time value (milliseconds since 1970-01-01T00:00:00Z, or NaN), the
// calendar of ECMA-262 (proleptic Gregorian, any range up to the +-8.64e15 ms clip), local time
// through the realm's Clock. Date() called as a function gives the current time's text.
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "Builtins.h"
#include "Operators.h"
#include "Realm.h"

namespace swf::avm1 {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double MsPerSecond = 1000, MsPerMinute = 60000, MsPerHour = 3600000, MsPerDay = 86400000;

// Time is the clipped time value in milliseconds, or NaN for an invalid date; every getter and
// setter below reads or replaces only this field.
class DateObject : public Object {
public:
    DateObject(Heap& H, double T) : Object(H), Time(T) {}
    bool PrefersString() const override { return true; }
    double Time;
};

// X mod Y with the sign of Y.
double Mod(double X, double Y)
{
    // fmod keeps the sign of X, so a negative remainder is moved up by one Y into [0, Y); Mod(-1,
    // 7) gives 6.
    const double M = std::fmod(X, Y);
    return M < 0 ? M + Y : M;
}

// The floor puts times before 1970 in the previous day: T = -1 gives Day -1 and TimeWithinDay
// 86399999.
double Day(double T) { return std::floor(T / MsPerDay); }
double TimeWithinDay(double T) { return Mod(T, MsPerDay); }

// Applies the Gregorian leap rule: 1900 is divisible by 100 but not by 400, so it has 365 days;
// 2000 has 366.
double DaysInYear(double Y)
{
    if (Mod(Y, 4) != 0)
        return 365;
    if (Mod(Y, 100) != 0)
        return 366;
    return Mod(Y, 400) != 0 ? 365 : 366;
}

double DayFromYear(double Y)
{
    // Gives the day number of 1 January of Y, adding the leap days between 1970 and Y; Y 1972
    // gives 730, and Y 1973 gives 1095 + 1 = 1096 because 1972 is a leap year.
    return 365 * (Y - 1970) + std::floor((Y - 1969) / 4) - std::floor((Y - 1901) / 100) + std::floor((Y - 1601) / 400);
}

double TimeFromYear(double Y) { return MsPerDay * DayFromYear(Y); }

double YearFromTime(double T)
{
    // Estimates the year from the mean Gregorian year length, then the two loops step it to the
    // exact year whose start is at or before T.
    double Y = std::floor(Day(T) / 365.2425) + 1970;
    while (TimeFromYear(Y) > T)
        --Y;
    while (TimeFromYear(Y + 1) <= T)
        ++Y;
    return Y;
}

// Days before the first of month M (0..11).
double DaysBeforeMonth(int M, bool Leap)
{
    // Holds the cumulative days before each month of a common year; from March on, a leap year
    // adds one.
    static constexpr int Before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    return Before[M] + (Leap && M >= 2 ? 1 : 0);
}

struct Calendar {
    double Year;
    int Month, Date;
};

Calendar CalendarFromTime(double T)
{
    const double Y = YearFromTime(T);
    const bool Leap = DaysInYear(Y) == 366;
    const double InYear = Day(T) - DayFromYear(Y);
    int M = 11;
    // Scans down from December to the last month that starts on or before the day within the year;
    // day 59 of a leap year stops at February (60 > 59), giving date 59 - 31 + 1 = 29.
    while (M > 0 && DaysBeforeMonth(M, Leap) > InYear)
        --M;
    return {Y, M, int(InYear - DaysBeforeMonth(M, Leap)) + 1};
}

// Day 0, 1970-01-01, was a Thursday, so adding 4 maps it to index 4 of Sunday-first weekdays.
int WeekDay(double T) { return int(Mod(Day(T) + 4, 7)); }
// Floor and Mod keep each field in range for times before 1970; T = -1 gives hour 23.
double HourFromTime(double T) { return Mod(std::floor(T / MsPerHour), 24); }
double MinFromTime(double T) { return Mod(std::floor(T / MsPerMinute), 60); }
double SecFromTime(double T) { return Mod(std::floor(T / MsPerSecond), 60); }
double MsFromTime(double T) { return Mod(T, MsPerSecond); }

bool Finite(std::initializer_list<double> Xs)
{
    for (double X : Xs)
        if (!std::isfinite(X))
            return false;
    return true;
}

double MakeTime(double H, double M, double S, double Ms)
{
    if (!Finite({H, M, S, Ms}))
        return NaN;
    // Each field is truncated toward zero but not range-checked, so 25 hours carries into the next
    // day once MakeDate adds it.
    return std::trunc(H) * MsPerHour + std::trunc(M) * MsPerMinute + std::trunc(S) * MsPerSecond + std::trunc(Ms);
}

double MakeDay(double Year, double Month, double Date)
{
    if (!Finite({Year, Month, Date}))
        return NaN;
    // A month outside 0..11 carries into the year: month 13 gives Y + 1 and month 1, and month -1
    // gives Y - 1 and month 11.
    const double Y = std::trunc(Year) + std::floor(std::trunc(Month) / 12);
    const int M = int(Mod(std::trunc(Month), 12));
    return DayFromYear(Y) + DaysBeforeMonth(M, DaysInYear(Y) == 366) + std::trunc(Date) - 1;
}

double MakeDate(double Day, double Time)
{
    if (!Finite({Day, Time}))
        return NaN;
    return Day * MsPerDay + Time;
}

double TimeClip(double T)
{
    // 8.64e15 ms is 1e8 days either side of 1970. Adding 0.0 turns a -0 result into +0.
    if (!std::isfinite(T) || std::fabs(T) > 8.64e15)
        return NaN;
    return std::trunc(T) + 0.0;
}

double Offset(Realm& R, double Utc)
{
    const double O = R.GetClock().LocalOffsetMs(Utc);
    return std::isfinite(O) ? O : 0;
}

double LocalTime(Realm& R, double T) { return T + Offset(R, T); }
// The offset is first taken at Local read as if it were UTC, then again at the UTC estimate that
// gives. The offset used is then the one in force at the instant found, which matters near a
// daylight-saving change.
double Utc(Realm& R, double Local) { return Local - Offset(R, Local - Offset(R, Local)); }

std::string TwoDigits(double N)
{
    // Assumes 0 <= N <= 99; DateText reduces its hour and minute values to that range before
    // calling.
    const int V = int(N);
    return {char('0' + V / 10), char('0' + V % 10)};
}

// "Fri Dec 11 18:50:00 GMT+0100 2026" in local time; "Invalid Date" for NaN.
std::string DateText(Realm& R, double T)
{
    if (std::isnan(T))
        return "Invalid Date";
    static constexpr const char* Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The offset is rounded to whole minutes, and the local time is built from that rounded value,
    // so the printed fields agree with the printed zone.
    const double OffsetMin = std::round(Offset(R, T) / MsPerMinute);
    const double L = T + OffsetMin * MsPerMinute;
    const Calendar C = CalendarFromTime(L);
    const double Abs = std::fabs(OffsetMin);
    std::string Out = Days[WeekDay(L)];
    Out += ' ';
    Out += Months[C.Month];
    Out += ' ' + std::to_string(C.Date) + ' ';
    Out += TwoDigits(HourFromTime(L)) + ':' + TwoDigits(MinFromTime(L)) + ':' + TwoDigits(SecFromTime(L));
    Out += OffsetMin < 0 ? " GMT-" : " GMT+";
    // Prints hours and minutes of the absolute offset: -330 minutes prints " GMT-0530". The hours
    // are reduced mod 100 to stay two digits.
    Out += TwoDigits(std::fmod(std::floor(Abs / 60), 100)) + TwoDigits(std::fmod(Abs, 60));
    Out += ' ' + NumberToString(C.Year);
    return Out;
}

// dynamic_cast yields null for any this that is no DateObject, so every method below returns
// undefined when called on another object.
DateObject* ThisDate(CallArgs& A) { return dynamic_cast<DateObject*>(A.This.ObjectOrNull()); }

double Arg(CallArgs& A, size_t I) { return ToNumber(A.R, A[I]); }
// Argument I when given, else Default.
double ArgOr(CallArgs& A, size_t I, double Default) { return I < A.Count() ? Arg(A, I) : Default; }

// The time of year, month[, date, hours, minutes, seconds, ms] arguments (years 0..99 are
// 1900 + year), before any time zone.
double TimeFromFields(CallArgs& A)
{
    double Y = Arg(A, 0);
    // Only a year whose truncation is 0..99 is shifted: 99.5 becomes 1999, while -1 and 100 stay
    // as they are.
    if (!std::isnan(Y) && std::trunc(Y) >= 0 && std::trunc(Y) <= 99)
        Y = 1900 + std::trunc(Y);
    const double Day = MakeDay(Y, Arg(A, 1), ArgOr(A, 2, 1));
    return MakeDate(Day, MakeTime(ArgOr(A, 3, 0), ArgOr(A, 4, 0), ArgOr(A, 5, 0), ArgOr(A, 6, 0)));
}

Value DateConstruct(CallArgs& A)
{
    // Called without new, it ignores its arguments and gives the text of the current time.
    if (!A.Construct)
        return Value(DateText(A.R, TimeClip(A.R.GetClock().NowMs())));
    double T;
    if (A.Count() == 0)
        T = A.R.GetClock().NowMs();
    else if (A.Count() == 1)
        T = Arg(A, 0);
    else
        T = Utc(A.R, TimeFromFields(A));
    DateObject* D = A.R.GetHeap().New<DateObject>(TimeClip(T));
    if (!D)
        return Value();
    // The DateObject is returned in place of the constructed this, taking over that object's
    // prototype.
    D->SetProto(A.This.IsObject() ? A.This.AsObject()->Proto() : nullptr);
    return Value(D);
}

Value DateUTC(CallArgs& A) { return Value(TimeClip(TimeFromFields(A))); }

// Getters: F of the time, local (Local) or UTC; NaN for an invalid date, undefined when this is
// no Date.
template <double (*F)(double), bool Local>
Value Getter(CallArgs& A)
{
    DateObject* D = ThisDate(A);
    if (!D)
        return Value();
    // An invalid date gives NaN here before F runs, so F never sees NaN.
    if (std::isnan(D->Time))
        return Value(NaN);
    return Value(F(Local ? LocalTime(A.R, D->Time) : D->Time));
}

double FullYear(double T) { return CalendarFromTime(T).Year; }
double Year(double T) { return CalendarFromTime(T).Year - 1900; }
double Month(double T) { return CalendarFromTime(T).Month; }
double DateOf(double T) { return CalendarFromTime(T).Date; }
double DayOf(double T) { return WeekDay(T); }
double Same(double T) { return T; }

Value DateGetTimezoneOffset(CallArgs& A)
{
    DateObject* D = ThisDate(A);
    if (!D)
        return Value();
    if (std::isnan(D->Time))
        return Value(NaN);
    // Offset is local minus UTC, while the result is UTC minus local in minutes: a zone one hour
    // ahead gives -60.
    return Value(-Offset(A.R, D->Time) / MsPerMinute);
}

Value DateToString(CallArgs& A)
{
    DateObject* D = ThisDate(A);
    return D ? Value(DateText(A.R, D->Time)) : Value();
}

// Setters. Each reads the time (local or UTC), replaces some fields from the arguments (missing
// optional ones keep their value), and stores and returns the clipped result.
enum class Field { Ms, Seconds, Minutes, Hours, Date, Month, FullYear };

template <Field F, bool Local>
Value Setter(CallArgs& A)
{
    DateObject* D = ThisDate(A);
    if (!D)
        return Value();
    double T = Local ? LocalTime(A.R, D->Time) : D->Time;
    // Only setFullYear revives an invalid date, starting from time 0; every other setter keeps it
    // NaN.
    if (F == Field::FullYear && std::isnan(T))
        T = 0;
    // The NaN calendar only fills the fields; New below stays NaN in that case anyway.
    const Calendar C = std::isnan(T) ? Calendar{NaN, 0, 1} : CalendarFromTime(T);
    double Y = C.Year, Mo = C.Month, Da = C.Date;
    double H = HourFromTime(T), Mi = MinFromTime(T), S = SecFromTime(T), Ms = MsFromTime(T);
    switch (F) {
    case Field::Ms: Ms = Arg(A, 0); break;
    case Field::Seconds: S = Arg(A, 0); Ms = ArgOr(A, 1, Ms); break;
    case Field::Minutes: Mi = Arg(A, 0); S = ArgOr(A, 1, S); Ms = ArgOr(A, 2, Ms); break;
    case Field::Hours: H = Arg(A, 0); Mi = ArgOr(A, 1, Mi); S = ArgOr(A, 2, S); Ms = ArgOr(A, 3, Ms); break;
    case Field::Date: Da = Arg(A, 0); break;
    case Field::Month: Mo = Arg(A, 0); Da = ArgOr(A, 1, Da); break;
    case Field::FullYear: Y = Arg(A, 0); Mo = ArgOr(A, 1, Mo); Da = ArgOr(A, 2, Da); break;
    }
    double New = std::isnan(T) ? NaN : MakeDate(MakeDay(Y, Mo, Da), MakeTime(H, Mi, S, Ms));
    // Local setters convert the rebuilt local time back to UTC before clipping; the stored value
    // is also the return value.
    D->Time = TimeClip(Local ? Utc(A.R, New) : New);
    return Value(D->Time);
}

// setYear(year): as setFullYear in local time, years 0..99 being 1900 + year.
Value DateSetYear(CallArgs& A)
{
    DateObject* D = ThisDate(A);
    if (!D)
        return Value();
    // An invalid date starts from 0 without any zone conversion; a valid one starts from its local
    // time.
    double T = std::isnan(D->Time) ? 0 : LocalTime(A.R, D->Time);
    double Y = Arg(A, 0);
    // A NaN year makes the date invalid, whatever it held before.
    if (std::isnan(Y)) {
        D->Time = NaN;
        return Value(NaN);
    }
    Y = std::trunc(Y);
    if (Y >= 0 && Y <= 99)
        Y += 1900;
    const Calendar C = CalendarFromTime(T);
    // Keeps the local month, date and time of day. 29 February moved to 2001 becomes day 31 + 29 -
    // 1 = 59 of a common year, which is 1 March.
    D->Time = TimeClip(Utc(A.R, MakeDate(MakeDay(Y, C.Month, C.Date), TimeWithinDay(T))));
    return Value(D->Time);
}

Value DateSetTime(CallArgs& A)
{
    DateObject* D = ThisDate(A);
    if (!D)
        return Value();
    // The number is stored as a UTC time value, with no zone conversion, only clipped.
    D->Time = TimeClip(Arg(A, 0));
    return Value(D->Time);
}

}  // namespace

void InstallDate(Realm& R)
{
    // Because the prototype is itself a DateObject, Date methods called on Date.prototype see an
    // invalid date rather than undefined.
    DateObject* P = R.GetHeap().New<DateObject>(NaN);  // an invalid date, as ECMA-262 has it
    FunctionObject* Ctor = R.DefineMethod(*R.Global(), "Date", DateConstruct);
    if (!P || !Ctor)
        return;
    P->SetProto(R.ObjectPrototype());
    Ctor->Define("prototype", Value(P), PropFlag::All);
    P->Define("constructor", Value(Ctor), PropFlag::DontEnum);
    R.DefineMethod(*Ctor, "UTC", DateUTC);

    struct Method {
        const char* Name;
        NativeFn F;
    } const Methods[] = {
        {"getFullYear", Getter<FullYear, true>},       {"getUTCFullYear", Getter<FullYear, false>},
        {"getYear", Getter<Year, true>},               {"getUTCYear", Getter<Year, false>},
        {"getMonth", Getter<Month, true>},             {"getUTCMonth", Getter<Month, false>},
        {"getDate", Getter<DateOf, true>},             {"getUTCDate", Getter<DateOf, false>},
        {"getDay", Getter<DayOf, true>},               {"getUTCDay", Getter<DayOf, false>},
        {"getHours", Getter<HourFromTime, true>},      {"getUTCHours", Getter<HourFromTime, false>},
        {"getMinutes", Getter<MinFromTime, true>},     {"getUTCMinutes", Getter<MinFromTime, false>},
        {"getSeconds", Getter<SecFromTime, true>},     {"getUTCSeconds", Getter<SecFromTime, false>},
        {"getMilliseconds", Getter<MsFromTime, true>}, {"getUTCMilliseconds", Getter<MsFromTime, false>},
        {"getTime", Getter<Same, false>},              {"valueOf", Getter<Same, false>},
        {"getTimezoneOffset", DateGetTimezoneOffset},  {"toString", DateToString},
        {"setFullYear", Setter<Field::FullYear, true>}, {"setUTCFullYear", Setter<Field::FullYear, false>},
        {"setMonth", Setter<Field::Month, true>},      {"setUTCMonth", Setter<Field::Month, false>},
        {"setDate", Setter<Field::Date, true>},        {"setUTCDate", Setter<Field::Date, false>},
        {"setHours", Setter<Field::Hours, true>},      {"setUTCHours", Setter<Field::Hours, false>},
        {"setMinutes", Setter<Field::Minutes, true>},  {"setUTCMinutes", Setter<Field::Minutes, false>},
        {"setSeconds", Setter<Field::Seconds, true>},  {"setUTCSeconds", Setter<Field::Seconds, false>},
        {"setMilliseconds", Setter<Field::Ms, true>},  {"setUTCMilliseconds", Setter<Field::Ms, false>},
        {"setTime", DateSetTime},                      {"setYear", DateSetYear},
    };
    for (const Method& M : Methods)
        R.DefineMethod(*P, M.Name, M.F);
    // Only the local methods get numbers: ASnative category 103, counted from 0 in this list's
    // order, so getTime is 16 and setYear is 20.
    NumberNatives(R, *P, 103,
                  "getFullYear,getYear,getMonth,getDate,getDay,getHours,getMinutes,getSeconds,getMilliseconds,"
                  "setFullYear,setMonth,setDate,setHours,setMinutes,setSeconds,setMilliseconds,getTime,setTime,"
                  "getTimezoneOffset,toString,setYear");
}

}  // namespace swf::avm1
