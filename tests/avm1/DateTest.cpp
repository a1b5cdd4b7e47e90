/*
 * Checks the script Date class of a realm through script-level calls: local and UTC getters,
 * toString text, the constructor and Date() forms, Date.UTC, the setters, conversions and calls
 * with a this that is not a Date. Each test builds its realm with Zoned, which fixes both the
 * current time and the zone offset. Each test reads results back through Num or Method. The
 * calendar test compares getters and setters with std::chrono civil dates over pseudo-random
 * times, so the conversion is checked far beyond the hand-picked cases.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Calls.h"
#include "Operators.h"
#include "Print.h"
#include "Realm.h"

using namespace swf::avm1;

namespace {

using Values = std::vector<Value>;

// Milliseconds in an hour; zone offsets and expected times below are written in it.
constexpr double Hour = 3600000;
// 2026-12-11T17:50:00Z, a Friday.
constexpr double Dec11 = 1797011400000;

// A realm whose clock reads Now in a zone Offset ms ahead of UTC.
std::unique_ptr<Realm> Zoned(double Now, double Offset, int Version = 7)
{
    // Version is the SWF version the realm follows; the last test passes 6 to show how a missing
    // setter argument changes meaning.
    auto R = std::make_unique<Realm>(Version);
    // The manual clock fixes both what the current time reads and the local zone, so expected
    // local fields do not depend on the machine running the test.
    R->SetClock(std::make_shared<ManualClock>(Now, Offset));
    return R;
}

double Num(Realm& R, const Value& D, const char* Name, const Values& Args = {})
{
    // Runs the named method with D as this and converts whatever it returns with the realm's
    // ToNumber, so an invalid date's fields come back as NaN doubles.
    return ToNumber(R, Method(R, D, Name, Args));
}

TEST(Avm1Date, LocalFieldsThroughTheClockZone)
{
    // Zone one hour ahead: the constructor fields are local, so 18:50 local is 17:50 UTC, which is
    // exactly Dec11; getTimezoneOffset is then -60 minutes, negative east of UTC, and getYear is
    // 2026 - 1900 = 126.
    auto R = Zoned(0, Hour);
    Value D = New(*R, "Date", {Value(2026.0), Value(11.0), Value(11.0), Value(18.0), Value(50.0), Value(0.0)});
    struct Case {
        const char* Name;
        double Want;
    } Cases[] = {
        {"getFullYear", 2026}, {"getYear", 126},     {"getMonth", 11},        {"getDate", 11},
        {"getDay", 5},         {"getHours", 18},     {"getMinutes", 50},      {"getSeconds", 0},
        {"getMilliseconds", 0}, {"getUTCHours", 17}, {"getUTCFullYear", 2026}, {"getUTCYear", 126},
        {"getTimezoneOffset", -60}, {"getTime", Dec11}, {"valueOf", Dec11},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Num(*R, D, C.Name), C.Want) << C.Name;
    // The text is weekday, month, unpadded day, time, GMT with a signed hhmm offset, then the
    // year.
    EXPECT_EQ(Method(*R, D, "toString"), Value("Fri Dec 11 18:50:00 GMT+0100 2026"));
    // The same instant seen from other zones.
    struct Zone {
        double Offset;
        const char* Text;
    } Zones[] = {
        {0, "Fri Dec 11 17:50:00 GMT+0000 2026"},
        {-5.5 * Hour, "Fri Dec 11 12:20:00 GMT-0530 2026"},
        {-18 * Hour, "Thu Dec 10 23:50:00 GMT-1800 2026"},
        {9 * Hour, "Sat Dec 12 02:50:00 GMT+0900 2026"},
    };
    for (const Zone& Z : Zones) {
        // The clock's own time is 0 here; only its zone matters, since the Date is built from
        // Dec11 itself.
        auto Other = Zoned(0, Z.Offset);
        Value Same = New(*Other, "Date", {Value(Dec11)});
        EXPECT_EQ(Method(*Other, Same, "toString"), Value(Z.Text));
        // For -5.5 hours this is 19800000 / 60000 = 330 minutes; the -18 hour zone moves the same
        // instant back a calendar day.
        EXPECT_EQ(Num(*Other, Same, "getTimezoneOffset"), -Z.Offset / 60000);
    }
    // Days of the month below 10 are not padded.
    auto Utc = Zoned(0, 0);
    EXPECT_EQ(Method(*Utc, New(*Utc, "Date", {Value(0.0)}), "toString"), Value("Thu Jan 1 00:00:00 GMT+0000 1970"));
}

TEST(Avm1Date, ConstructAndCallForms)
{
    // The clock reads 123 ms past Dec11, so new Date() with no arguments must carry those
    // milliseconds too.
    auto R = Zoned(Dec11 + 123, 0);
    // One argument is a time in ms: a string converts to a number and -1.5 truncates toward zero
    // to -1. Two or more are local fields: year 99 means 1999, month -1 rolls back to December of
    // the year before, ms -1 is one before midnight, and 25 hours - 60 minutes + 3600.5 seconds
    // gives exactly 25 hours, so the half second is dropped. Years 100 and -1 are taken as
    // written.
    struct Case {
        Values Args;
        double Want;  // getTime
    } Cases[] = {
        {{}, Dec11 + 123},
        {{Value(86400000.0)}, 86400000},
        {{Value("5000")}, 5000},
        {{Value(-1.5)}, -1},
        {{Value(8.64e15)}, 8.64e15},
        {{Value(2000.0), Value(0.0)}, 946684800000},
        {{Value(99.0), Value(11.0), Value(31.0)}, 946598400000},
        {{Value(2000.0), Value(-1.0), Value(31.0)}, 946598400000},
        {{Value(2000.0), Value(0.0), Value(1.0), Value(0.0), Value(0.0), Value(0.0), Value(-1.0)}, 946684799999},
        {{Value(1970.0), Value(0.0), Value(1.0), Value(25.0), Value(-60.0), Value(3600.5)}, 25 * Hour},
        {{Value(100.0), Value(0.0)}, -59011459200000},
        {{Value(-1.0), Value(0.0)}, -62198755200000},
    };
    for (const Case& C : Cases) {
        Value D = New(*R, "Date", C.Args);
        EXPECT_EQ(Num(*R, D, "getTime"), C.Want) << C.Args.size() << " " << ToString(*R, C.Args.empty() ? Value() : C.Args[0]);
    }
    // Out of range and not numbers: an invalid date.
    for (const Values& Args : {Values{Value(8.64e15 + 1)}, Values{Value("abc")}, Values{Value(2000.0), Value("x")},
                               Values{Value(1e300), Value(0.0)}, Values{Value(275761.0), Value(0.0)}}) {
        // Each gives an invalid date: one past the 8.64e15 limit, text that is not a number, a
        // field that is not a number, or fields whose time falls outside the range.
        Value D = New(*R, "Date", Args);
        EXPECT_TRUE(std::isnan(Num(*R, D, "getTime"))) << ToString(*R, Args[0]);
        EXPECT_TRUE(std::isnan(Num(*R, D, "getHours")));
        EXPECT_EQ(Method(*R, D, "toString"), Value("Invalid Date"));
    }
    // Date() is the current time's text.
    EXPECT_EQ(CallGlobal(*R, "Date"), Value("Fri Dec 11 17:50:00 GMT+0000 2026"));
    // Date called as a function ignores its arguments, and the clock's extra 123 ms do not show in
    // its text.
    EXPECT_EQ(CallGlobal(*R, "Date", {Value(0.0)}), CallGlobal(*R, "Date"));
    // Date.UTC: fields in UTC, years 0..99 of the 1900s.
    Object* DateCtor = GlobalValue(*R, "Date").AsObject();
    // Date.UTC reads its fields as UTC, so 17:50 on December 11 gives Dec11.
    EXPECT_EQ(R->CallMethod(*DateCtor, "UTC", Values{Value(2026.0), Value(11.0), Value(11.0), Value(17.0), Value(50.0)}), Value(Dec11));
    // Year 70 is 1970 by the 0..99 rule, so January 1 gives time 0.
    EXPECT_EQ(R->CallMethod(*DateCtor, "UTC", Values{Value(70.0), Value(0.0)}), Value(0.0));
    // With only a year Date.UTC gives NaN.
    EXPECT_TRUE(std::isnan(R->CallMethod(*DateCtor, "UTC", Values{Value(2000.0)})->AsNumber()));
}

TEST(Avm1Date, CalendarAgreesWithChrono)
{
    using namespace std::chrono;
    // UTC zone, so local and UTC fields agree.
    auto R = Zoned(0, 0);
    // Fixed seed, so every run draws the same 2000 times.
    uint64_t X = 88172645463325252ull;
    for (int I = 0; I < 2000; ++I) {
        // Xorshift step updating the 64-bit state.
        X ^= X << 13, X ^= X >> 7, X ^= X << 17;
        // Times within chrono's years (+-32767), the epoch's neighbourhood more densely.
        const double Span = I % 2 ? 9e14 : 4e11;
        // The top 53 bits times 2^-53 give a fraction in [0, 1), mapped to [-1, 1) and then to
        // whole ms within +-Span; 9e14 ms is about 28,500 years and 4e11 about 12.7 years.
        const double T = std::floor((double(X >> 11) * 0x1.0p-53 * 2 - 1) * Span);
        Value D = New(*R, "Date", {Value(T)});
        // floor rather than truncation, so a negative T lands on its own day: T = -1 gives Days =
        // -1 and Ms = 86399999.
        const double Days = std::floor(T / 86400000);
        const sys_days Day{days{int64_t(Days)}};
        const year_month_day Ymd{Day};
        EXPECT_EQ(Num(*R, D, "getUTCFullYear"), int(Ymd.year())) << T;
        EXPECT_EQ(Num(*R, D, "getUTCMonth"), unsigned(Ymd.month()) - 1) << T;
        EXPECT_EQ(Num(*R, D, "getUTCDate"), unsigned(Ymd.day())) << T;
        // c_encoding numbers Sunday as 0, as getUTCDay does.
        EXPECT_EQ(Num(*R, D, "getUTCDay"), weekday(Day).c_encoding()) << T;
        const double Ms = T - Days * 86400000;
        EXPECT_EQ(Num(*R, D, "getUTCHours") * Hour + Num(*R, D, "getUTCMinutes") * 60000 + Num(*R, D, "getUTCSeconds") * 1000 +
                      Num(*R, D, "getUTCMilliseconds"),
                  Ms)
            << T;
        // The fields set on another date give the same time.
        Value E = New(*R, "Date", {Value(0.0)});
        // Setting the date fields and then the time fields on a Date at 0 must rebuild exactly T,
        // checking the setters' calendar against the getters'.
        Method(*R, E, "setUTCFullYear", {Value(double(int(Ymd.year()))), Value(double(unsigned(Ymd.month()) - 1)),
                                         Value(double(unsigned(Ymd.day())))});
        Method(*R, E, "setUTCHours", {Method(*R, D, "getUTCHours"), Method(*R, D, "getUTCMinutes"),
                                      Method(*R, D, "getUTCSeconds"), Method(*R, D, "getUTCMilliseconds")});
        EXPECT_EQ(Num(*R, E, "getTime"), T);
    }
    // The ends of the range.
    for (double T : {8.64e15, -8.64e15}) {
        Value D = New(*R, "Date", {Value(T)});
        // 8.64e15 ms is 100,000,000 days, the largest time a Date holds; the ends fall on
        // September 13, 275760 and April 20, -271821, with months counted from 0.
        EXPECT_EQ(Num(*R, D, "getUTCFullYear"), T > 0 ? 275760 : -271821);
        EXPECT_EQ(Num(*R, D, "getUTCMonth"), T > 0 ? 8 : 3);
        EXPECT_EQ(Num(*R, D, "getUTCDate"), T > 0 ? 13 : 20);
    }
}

TEST(Avm1Date, Setters)
{
    auto R = Zoned(0, Hour);
    // Each from 2026-12-11 18:50:00.000 local (17:50 UTC).
    struct Case {
        const char* Name;
        Values Args;
        const char* Want;  // toString afterwards
    } Cases[] = {
        {"setFullYear", {Value(2000.0)}, "Mon Dec 11 18:50:00 GMT+0100 2000"},
        {"setFullYear", {Value(2001.0), Value(1.0), Value(29.0)}, "Thu Mar 1 18:50:00 GMT+0100 2001"},
        {"setFullYear", {Value(5.0)}, "Sun Dec 11 18:50:00 GMT+0100 5"},
        {"setYear", {Value(99.0)}, "Sat Dec 11 18:50:00 GMT+0100 1999"},
        {"setYear", {Value(2005.0)}, "Sun Dec 11 18:50:00 GMT+0100 2005"},
        {"setMonth", {Value(13.0)}, "Thu Feb 11 18:50:00 GMT+0100 2027"},
        {"setMonth", {Value(1.0), Value(30.0)}, "Mon Mar 2 18:50:00 GMT+0100 2026"},
        {"setDate", {Value(0.0)}, "Mon Nov 30 18:50:00 GMT+0100 2026"},
        {"setDate", {Value(32.0)}, "Fri Jan 1 18:50:00 GMT+0100 2027"},
        {"setHours", {Value(25.0)}, "Sat Dec 12 01:50:00 GMT+0100 2026"},
        {"setHours", {Value(1.0), Value(2.0), Value(3.0), Value(4.0)}, "Fri Dec 11 01:02:03 GMT+0100 2026"},
        {"setMinutes", {Value(61.0), Value(5.0)}, "Fri Dec 11 19:01:05 GMT+0100 2026"},
        {"setSeconds", {Value(-1.0)}, "Fri Dec 11 18:49:59 GMT+0100 2026"},
        {"setMilliseconds", {Value(1500.0)}, "Fri Dec 11 18:50:01 GMT+0100 2026"},
        {"setUTCHours", {Value(0.0)}, "Fri Dec 11 01:50:00 GMT+0100 2026"},
        {"setUTCHours", {Value(23.0), Value(30.0)}, "Sat Dec 12 00:30:00 GMT+0100 2026"},
        {"setUTCDate", {Value(1.0)}, "Tue Dec 1 18:50:00 GMT+0100 2026"},
        {"setUTCMonth", {Value(0.0)}, "Sun Jan 11 18:50:00 GMT+0100 2026"},
        {"setUTCFullYear", {Value(2027.0)}, "Sat Dec 11 18:50:00 GMT+0100 2027"},
        {"setUTCMinutes", {Value(0.0), Value(30.0), Value(999.0)}, "Fri Dec 11 18:00:30 GMT+0100 2026"},
        {"setUTCSeconds", {Value(60.0)}, "Fri Dec 11 18:51:00 GMT+0100 2026"},
        {"setUTCMilliseconds", {Value(-1.0)}, "Fri Dec 11 18:49:59 GMT+0100 2026"},
        {"setTime", {Value(0.0)}, "Thu Jan 1 01:00:00 GMT+0100 1970"},
        {"setTime", {Value("x")}, "Invalid Date"},
        {"setHours", {}, "Invalid Date"},
        {"setMonth", {Value(1e300)}, "Invalid Date"},
    };
    for (const Case& C : Cases) {
        Value D = New(*R, "Date", {Value(Dec11)});
        // The setter returns the new time, compared with getTime below.
        Value Got = Method(*R, D, C.Name, C.Args);
        EXPECT_EQ(Method(*R, D, "toString"), Value(C.Want)) << C.Name << " " << C.Args.size();
        const double T = Num(*R, D, "getTime");
        // NaN never equals itself, so an invalid result passes when both are NaN.
        EXPECT_TRUE(Got.IsNumber() && (Got.AsNumber() == T || (std::isnan(T) && std::isnan(Got.AsNumber())))) << C.Name;
    }
    // An invalid date stays invalid, but setFullYear and setYear start it from time 0 local.
    Value Bad = New(*R, "Date", {Value("x")});
    // Most setters leave an invalid date invalid.
    Method(*R, Bad, "setMonth", {Value(1.0)});
    EXPECT_TRUE(std::isnan(Num(*R, Bad, "getTime")));
    // Unlike setMonth, setFullYear rebuilds the date from midnight January 1 local, so the result
    // is the first moment of 2000 in this zone.
    Method(*R, Bad, "setFullYear", {Value(2000.0)});
    EXPECT_EQ(Method(*R, Bad, "toString"), Value("Sat Jan 1 00:00:00 GMT+0100 2000"));
    // A year that is not a number makes the date invalid again.
    Method(*R, Bad, "setYear", {Value("x")});
    EXPECT_TRUE(std::isnan(Num(*R, Bad, "getTime")));
    // setYear maps 1 to 1901 by the same 0..99 rule as the constructor.
    Method(*R, Bad, "setYear", {Value(1.0)});
    EXPECT_EQ(Method(*R, Bad, "toString"), Value("Tue Jan 1 00:00:00 GMT+0100 1901"));
}

TEST(Avm1Date, ConversionsAndOtherThis)
{
    // UTC zone, so the text carries GMT+0000.
    auto R = Zoned(0, 0);
    Value D = New(*R, "Date", {Value(1000.0)});
    // Dates prefer strings: + concatenates, comparisons and ToNumber use the time.
    EXPECT_EQ(Add2(*R, D, Value(1.0)), Value("Thu Jan 1 00:00:01 GMT+0000 19701"));
    // ToNumber takes the time in ms, while the addition above took the text and appended 1.
    EXPECT_EQ(ToNumber(*R, D), 1000);
    // The comparison uses the times 1000 and 2000, not the text.
    EXPECT_EQ(Less2(*R, D, New(*R, "Date", {Value(2000.0)})), Value(true));
    EXPECT_EQ(TypeOf(D), "object");
    EXPECT_EQ(R->Get(*D.AsObject(), "constructor"), GlobalValue(*R, "Date"));
    // A Date has no enumerable own properties.
    EXPECT_EQ(R->ForInNames(*D.AsObject()), std::vector<std::string>{});
    // The methods need a Date; Date.prototype is an invalid one.
    Object* Proto = R->Get(*GlobalValue(*R, "Date").AsObject(), "prototype").AsObject();
    // Date.prototype converts as an invalid Date, both to text and to a number.
    EXPECT_EQ(ToString(*R, Value(Proto)), "Invalid Date");
    EXPECT_TRUE(std::isnan(ToNumber(*R, Value(Proto))));
    // With a plain object as this, getters, setters and toString alike return undefined instead of
    // acting on it.
    for (const char* Name : {"getTime", "getHours", "setHours", "toString", "setYear", "getTimezoneOffset"})
        EXPECT_EQ(R->Call(R->Get(*Proto, Name), Value(R->NewObject()), Values{Value(1.0)}), Value()) << Name;
    // SWF 6: a missing argument is 0.
    auto R6 = Zoned(0, 0, 6);
    Value D6 = New(*R6, "Date", {Value(Dec11)});
    Method(*R6, D6, "setHours", {});
    EXPECT_EQ(Num(*R6, D6, "getHours"), 0);
}

}  // namespace
