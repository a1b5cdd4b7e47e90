/*
 * Pins TVariant's conversions between the empty, null, boolean, int32, double, scaled-currency,
 * date-time and wide-string kinds: half-to-even rounding, the text each kind prints as, the day
 * count behind date-times, and which inputs must throw EVariantError.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Variants.h"

TEST(Variants, NumbersConvertBetweenKindsWithHalfToEvenRounding)
{
    // Halves go to the even neighbour in both signs: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2; text
    // is trimmed and parsed first, so "+4.5" also lands on 4.
    EXPECT_EQ(TVariant(2.5).AsInteger(), 2);
    EXPECT_EQ(TVariant(3.5).AsInteger(), 4);
    EXPECT_EQ(TVariant(-2.5).AsInteger(), -2);
    EXPECT_EQ(TVariant(true).AsInteger(), 1);
    EXPECT_EQ(TVariant().AsInteger(), 0);
    EXPECT_EQ(TVariant(L" -17 ").AsInteger(), -17);
    EXPECT_EQ(TVariant(L"+4.5").AsInteger(), 4);
    // Currency is the value times 10000, as -3 becoming -30000 shows; 1.09375 scales to 10937.5
    // and rounds up to the even 10938.
    EXPECT_EQ(TVariant(1.03125).AsCurrencyScaled(), 10312) << "10312.5, exact in binary, to even";
    EXPECT_EQ(TVariant(1.09375).AsCurrencyScaled(), 10938);
    EXPECT_EQ(TVariant(int32_t(-3)).AsCurrencyScaled(), -30000);
    EXPECT_DOUBLE_EQ(TVariant::FromCurrencyScaled(-12345678).AsDouble(), -1234.5678);
    EXPECT_EQ(TVariant(L"1e3").AsDouble(), 1000.0);
    EXPECT_TRUE(TVariant(L"TRUE").AsBoolean());
    EXPECT_FALSE(TVariant(L"false").AsBoolean());
    EXPECT_TRUE(TVariant(L"0.1").AsBoolean());
    EXPECT_FALSE(TVariant(0.0).AsBoolean());
}

TEST(Variants, TextFormsOfEveryKind)
{
    EXPECT_EQ(TVariant().AsString(), L"");
    EXPECT_EQ(TVariant(false).AsString(), L"False");
    EXPECT_EQ(TVariant(int32_t(-2147483647 - 1)).AsString(), L"-2147483648");
    EXPECT_EQ(TVariant(0.1).AsString(), L"0.1");
    EXPECT_EQ(TVariant(1e21).AsString(), L"1e+21");
    // Currency prints without trailing zeros: 15000 is 1.5, -5 is -0.0005, -20000 drops the point.
    EXPECT_EQ(TVariant::FromCurrencyScaled(15000).AsString(), L"1.5");
    EXPECT_EQ(TVariant::FromCurrencyScaled(-5).AsString(), L"-0.0005");
    EXPECT_EQ(TVariant::FromCurrencyScaled(-20000).AsString(), L"-2");
    // A date-time prints its date alone when the fraction is zero, its time alone when the day
    // part is zero, and both otherwise.
    EXPECT_EQ(TVariant::FromDateTime(EncodeDate(2008, 5, 1) + EncodeTime(6, 30, 15)).AsString(), L"2008-05-01 06:30:15");
    EXPECT_EQ(TVariant::FromDateTime(EncodeDate(2000, 2, 29)).AsString(), L"2000-02-29");
    EXPECT_EQ(TVariant::FromDateTime(EncodeTime(23, 59, 59)).AsString(), L"23:59:59");
    EXPECT_EQ(TVariant::FromDateTime(0).AsString(), L"1899-12-30");
    // Negative serials split by floor: -1.5 is day -2 plus half a day, hence noon two days before
    // day 0.
    EXPECT_EQ(TVariant::FromDateTime(-1.5).AsString(), L"1899-12-28 12:00:00");
}

TEST(Variants, DatesFollowTheCalendar)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 3, 1), 61.0);
    EXPECT_EQ(EncodeDate(2008, 5, 1), 39569.0);
    // The fraction is the time of day: 06:00 adds 0.25.
    EXPECT_EQ(TVariant(L"2008-05-01 06:00").AsDateTime(), 39569.25);
    EXPECT_EQ(TVariant(L"18:00:00").AsDateTime(), 0.75);
    EXPECT_EQ(TVariant(L"2000-02-29").AsDateTime(), EncodeDate(2000, 2, 29));
}

TEST(Variants, WhatCannotBeConvertedRaises)
{
    // Comma decimals, trailing letters, empty text and non-digit characters fail every numeric and
    // boolean conversion.
    const TVariant Bad[] = {TVariant(L"abc"), TVariant(L""), TVariant(L"12abc"), TVariant(L"1,5"), TVariant(L"中")};
    for (const auto& V : Bad) {
        EXPECT_THROW(V.AsInteger(), EVariantError);
        EXPECT_THROW(V.AsDouble(), EVariantError);
        EXPECT_THROW(V.AsBoolean(), EVariantError);
    }
    EXPECT_THROW(TVariant(L"1900-02-29").AsDateTime(), EVariantError) << "1900 is no leap year";
    EXPECT_THROW(TVariant(L"2008-13-01").AsDateTime(), EVariantError);
    EXPECT_THROW(TVariant(L"2008-05-01T06:00").AsDateTime(), EVariantError);
    // 2147483648 is one past the int32 maximum; NaN has no integer value.
    EXPECT_THROW(TVariant(2147483648.0).AsInteger(), EVariantError);
    EXPECT_THROW(TVariant(std::nan("")).AsInteger(), EVariantError);
    EXPECT_THROW(TVariant(1e300).AsCurrencyScaled(), EVariantError);
    // Null differs from the empty variant, which prints as "" and converts to 0.
    EXPECT_THROW(TVariant::Null().AsString(), EVariantError);
    EXPECT_THROW(TVariant::Null().AsBoolean(), EVariantError);
    try {
        TVariant(L"abc").AsInteger();
    } catch (const EVariantError& E) {
        EXPECT_STREQ(E.what(), "Could not convert variant of type (String) into type (Integer): \"abc\"");
    }
}
