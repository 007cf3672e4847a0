/*
 * Tests the date-time routines, where a value counts days from 30 December 1899 and holds the time
 * of day as the fraction after the point. Encoding and decoding must round-trip, and ISO text is
 * checked both ways. A failed Try leaves its target untouched, while the throwing form raises
 * EConvertError.
 */
#include <gtest/gtest.h>

#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"

namespace {

TEST(DateTime, CountsDaysFromTheEpoch) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  // 1900-01-01 is two days on, since 31 December is day 1.
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(2000, 3, 1), 36586.0);  // past a leap day of a century year
  // 18:00 is three quarters of a day, so the fraction is 0.75.
  EXPECT_DOUBLE_EQ(EncodeDateTime({2024, 5, 17, 18, 0, 0, 0}), EncodeDate(2024, 5, 17) + 0.75);
  // 2023 has no 29 February and the hour must stay below 24, so both calls raise.
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0), EConvertError);
}

TEST(DateTime, DecodesWhatItEncodes) {
  // Covers dates before the epoch, which encode as negative day counts, and the years 1 and 9999.
  const TDateTimeParts cases[] = {
      {2024, 2, 29, 23, 59, 59, 999}, {1899, 12, 30, 0, 0, 0, 0}, {1850, 7, 4, 6, 30, 0, 0},
      {9999, 12, 31, 12, 0, 1, 0},    {1, 1, 1, 0, 0, 0, 0},
  };
  for (const TDateTimeParts& p : cases) {
    const TDateTimeParts back = DecodeDateTime(EncodeDateTime(p));
    EXPECT_EQ(back.Year, p.Year);
    EXPECT_EQ(back.Month, p.Month);
    EXPECT_EQ(back.Day, p.Day);
    EXPECT_EQ(back.Hour, p.Hour);
    EXPECT_EQ(back.Minute, p.Minute);
    EXPECT_EQ(back.Second, p.Second);
    EXPECT_EQ(back.Millisecond, p.Millisecond) << p.Year;
  }
}

TEST(DateTime, WritesIsoText) {
  const TDateTime value = EncodeDateTime({2024, 5, 17, 9, 5, 3, 0});
  EXPECT_EQ(DateTimeToIsoText(value), L"2024-05-17 09:05:03");
  EXPECT_EQ(DateToIsoText(value), L"2024-05-17");
  // Seconds round to the nearest, across midnight too.
  EXPECT_EQ(DateTimeToIsoText(EncodeDateTime({2024, 12, 31, 23, 59, 59, 600})), L"2025-01-01 00:00:00");
}

TEST(DateTime, ReadsIsoTextInItsForms) {
  struct Case {
    const wchar_t* text;
    TDateTimeParts expected;
  };
  const Case cases[] = {
      {L"2024-05-17", {2024, 5, 17}},
      {L"2024-05-17 13:45", {2024, 5, 17, 13, 45}},
      {L"2024-05-17 13:45:10", {2024, 5, 17, 13, 45, 10}},
      {L"2024-05-17T13:45:10", {2024, 5, 17, 13, 45, 10}},
      {L"2024-05-17 13:45:10.25", {2024, 5, 17, 13, 45, 10, 250}},
      {L"  2024-05-17 ", {2024, 5, 17}},
  };
  for (const Case& c : cases) {
    // Starts at -1 so that a parse which left it unchanged would not match.
    TDateTime value = -1;
    ASSERT_TRUE(TryIsoTextToDateTime(c.text, value)) << c.text;
    EXPECT_DOUBLE_EQ(value, EncodeDateTime(c.expected)) << c.text;
  }
}

TEST(DateTime, RefusesTextThatIsNoIsoDate) {
  const wchar_t* cases[] = {L"", L"17/05/2024", L"2024-5-17", L"2024-02-30", L"2024-05-17 25:00",
                            L"2024-05-17x", L"2024-05-17 10:00:00 extra", L"today"};
  for (const wchar_t* text : cases) {
    // A refused text must leave the value at 123.
    TDateTime value = 123;
    EXPECT_FALSE(TryIsoTextToDateTime(text, value)) << text;
    EXPECT_EQ(value, 123) << text;
  }
  EXPECT_THROW(IsoTextToDateTime(L"17/05/2024"), EConvertError);
}

}  // namespace
