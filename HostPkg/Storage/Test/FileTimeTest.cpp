/** @file
  File times between the host and EFI_TIME.
**/

#include <FileTime.h>

#include <gtest/gtest.h>

namespace Kov::Test {
namespace {

using namespace Kov::Host;

// Converts between seconds since 1970 and EFI_TIME in both directions and checks the limits of the
// range. CALENDAR holds the fields that vary between cases, and ExpectCalendar compares them along
// with those that every converted time shares. The two directions treat out-of-range input
// differently: seconds are clamped to the years 1900 to 9999, while an invalid EFI_TIME is
// refused.
struct CALENDAR {
  UINT16    Year;
  UINT8     Month;
  UINT8     Day;
  UINT8     Hour;
  UINT8     Minute;
  UINT8     Second;
};

// Converted times carry whole seconds and an unspecified zone, so these values are fixed here and
// not repeated in each case.
void
ExpectCalendar (
  const EFI_TIME  &Time,
  const CALENDAR  &Expected
  )
{
  EXPECT_EQ (Time.Year, Expected.Year);
  EXPECT_EQ (Time.Month, Expected.Month);
  EXPECT_EQ (Time.Day, Expected.Day);
  EXPECT_EQ (Time.Hour, Expected.Hour);
  EXPECT_EQ (Time.Minute, Expected.Minute);
  EXPECT_EQ (Time.Second, Expected.Second);
  EXPECT_EQ (Time.Nanosecond, 0u);
  EXPECT_EQ (Time.TimeZone, EFI_UNSPECIFIED_TIMEZONE);
  EXPECT_EQ (Time.Daylight, 0);
}

TEST (FileTimeTest, CalendarTimesOfHostSeconds) {
  struct CASE {
    INT64       Seconds;
    CALENDAR    Expected;
    bool        RoundTrips;
  };
  // Negative seconds must round down to the day before: -1 is the last second of 1969, whereas
  // plain integer division by 86400 would give day 0.
  const CASE  Cases[] = {
    { 0,                { 1970, 1,  1,  0,  0,  0  }, true  },
    { -1,               { 1969, 12, 31, 23, 59, 59 }, true  },
    { 951782400,        { 2000, 2,  29, 0,  0,  0  }, true  },   // a leap day of a century divisible by 400
    { 4107542399,       { 2100, 2,  28, 23, 59, 59 }, true  },   // 2100 has no leap day
    { 4107542400,       { 2100, 3,  1,  0,  0,  0  }, true  },
    { -2208988800,      { 1900, 1,  1,  0,  0,  0  }, true  },
    { -2208988801,      { 1900, 1,  1,  0,  0,  0  }, false },   // clamped to the first second
    { 253402300799,     { 9999, 12, 31, 23, 59, 59 }, true  },
    { 253402300800,     { 9999, 12, 31, 23, 59, 59 }, false },   // clamped to the last second
  };

  for (const CASE &Case : Cases) {
    EFI_TIME  Time = EfiTimeFromSeconds (Case.Seconds);
    ExpectCalendar (Time, Case.Expected);
    INT64  Back = 0;
    ASSERT_TRUE (SecondsFromEfiTime (Time, Back)) << Case.Seconds;
    // A clamped time is valid but cannot return its input: 253402300800 would come back as
    // 253402300799.
    if (Case.RoundTrips) {
      EXPECT_EQ (Back, Case.Seconds);
    }
  }
}

TEST (FileTimeTest, ZonesMoveToUtcAndInvalidTimesAreRefused) {
  // The zone of -60 is in minutes. UTC is local time plus the zone, so 05:05:06 becomes 04:05:06.
  EFI_TIME  Time = { 2001, 2, 3, 5, 5, 6, 0, 0, -60, 0, 0 };
  INT64     Seconds;
  ASSERT_TRUE (SecondsFromEfiTime (Time, Seconds));
  EXPECT_EQ (Seconds, 981173106) << "local time is UTC minus the zone";

  struct CASE {
    const char    *What;
    EFI_TIME      Time;
  };
  // Each case breaks one field, by a single step past its limit, and keeps the rest valid, so a
  // refusal points to that field.
  const CASE  Cases[] = {
    { "month 13",           { 2001, 13, 1,  0,  0,  0,  0, 0,          0, 0, 0 } },
    { "month 0",            { 2001, 0,  1,  0,  0,  0,  0, 0,          0, 0, 0 } },
    { "29 February 2001",   { 2001, 2,  29, 0,  0,  0,  0, 0,          0, 0, 0 } },
    { "31 April",           { 2001, 4,  31, 0,  0,  0,  0, 0,          0, 0, 0 } },
    { "hour 24",            { 2001, 1,  1,  24, 0,  0,  0, 0,          0, 0, 0 } },
    { "second 60",          { 2001, 1,  1,  0,  0,  60, 0, 0,          0, 0, 0 } },
    { "a billion ns",       { 2001, 1,  1,  0,  0,  0,  0, 1000000000, 0, 0, 0 } },
    { "zone 1441",          { 2001, 1,  1,  0,  0,  0,  0, 0,          1441, 0, 0 } },
    { "year 1899",          { 1899, 1,  1,  0,  0,  0,  0, 0,          0, 0, 0 } },
  };
  for (const CASE &Case : Cases) {
    EXPECT_FALSE (SecondsFromEfiTime (Case.Time, Seconds)) << Case.What;
  }

  EFI_TIME  Zero = {};
  EXPECT_TRUE (IsZeroTime (Zero));
  // Even a padding byte counts: a time is zero only when the whole structure is. An all-zero time
  // has month 0, which the conversion refuses, so it has to be recognised separately.
  Zero.Pad2 = 1;
  EXPECT_FALSE (IsZeroTime (Zero));
}

} // namespace
} // namespace Kov::Test
