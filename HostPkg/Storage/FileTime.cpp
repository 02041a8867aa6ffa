/** @file
  File times between the host and EFI_TIME, by the proleptic Gregorian
  calendar (days counted from 1 March of year 0, so that the leap day ends
  each counted year).
**/

#include "FileTime.h"

namespace Kov::Host {
namespace {

// Converts in both directions through a day number, working in eras of 400 years, which have
// 146097 days each. Going to EFI_TIME, seconds outside the supported range are clamped to limits
// that DaysFromCivil yields at compile time. Coming back, the fields are validated before any
// arithmetic.
constexpr INT64  kSecondsPerDay = 86400;

constexpr bool
IsLeapYear (
  INT64  Year
  )
{
  return ((Year % 4 == 0) && (Year % 100 != 0)) || (Year % 400 == 0);
}

// Month must be 1 to 12, since it indexes the table.
constexpr UINT8
DaysInMonth (
  INT64  Year,
  UINT8  Month
  )
{
  constexpr UINT8  kDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
  return ((Month == 2) && IsLeapYear (Year)) ? 29 : kDays[Month - 1];
}

/// Days from 1970-01-01 to the given date.
constexpr INT64
DaysFromCivil (
  INT64  Year,
  INT64  Month,
  INT64  Day
  )
{
  // January and February count as months 10 and 11 of the year before. For 1970-01-01 this gives
  // year 1969, era 4, year of era 369, day of year 306 and day of era 135080; 4 * 146097 + 135080
  // - 719468 is 0.
  Year -= (Month <= 2) ? 1 : 0;
  INT64  Era       = (Year >= 0 ? Year : Year - 399) / 400;
  INT64  YearOfEra = Year - Era * 400;
  INT64  DayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
  INT64  DayOfEra  = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
  return Era * 146097 + DayOfEra - 719468;
}

constexpr INT64  kFirstSecond = DaysFromCivil (1900, 1, 1) * kSecondsPerDay;
constexpr INT64  kLastSecond  = DaysFromCivil (9999, 12, 31) * kSecondsPerDay + kSecondsPerDay - 1;

} // namespace

EFI_TIME
EfiTimeFromSeconds (
  INT64  Seconds
  )
{
  if (Seconds < kFirstSecond) {
    Seconds = kFirstSecond;
  } else if (Seconds > kLastSecond) {
    Seconds = kLastSecond;
  }

  INT64  Days        = Seconds / kSecondsPerDay;
  INT64  SecondOfDay = Seconds % kSecondsPerDay;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 becomes day -1, second
  // 86399, which is 1969-12-31 23:59:59.
  if (SecondOfDay < 0) {
    SecondOfDay += kSecondsPerDay;
    Days--;
  }

  Days += 719468;
  INT64  Era       = (Days >= 0 ? Days : Days - 146096) / 146097;
  INT64  DayOfEra  = Days - Era * 146097;
  // Leap days are taken out before dividing by 365. On the era's last day, 146096, the sum is
  // 146096 - 100 + 4 - 1 = 145999, giving year 399; without the last term it would give 400.
  INT64  YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
  INT64  DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
  INT64  MonthFromMarch = (5 * DayOfYear + 2) / 153;
  INT64  Month     = MonthFromMarch + (MonthFromMarch < 10 ? 3 : -9);
  INT64  Year      = YearOfEra + Era * 400 + (Month <= 2 ? 1 : 0);

  EFI_TIME  Time = {};
  Time.Year     = (UINT16)Year;
  Time.Month    = (UINT8)Month;
  Time.Day      = (UINT8)(DayOfYear - (153 * MonthFromMarch + 2) / 5 + 1);
  Time.Hour     = (UINT8)(SecondOfDay / 3600);
  Time.Minute   = (UINT8)(SecondOfDay / 60 % 60);
  Time.Second   = (UINT8)(SecondOfDay % 60);
  Time.TimeZone = EFI_UNSPECIFIED_TIMEZONE;
  return Time;
}

// An all-zero time is no valid date to SecondsFromEfiTime, so callers must test for it first.
bool
IsZeroTime (
  const EFI_TIME  &Time
  )
{
  const UINT8  *Bytes = reinterpret_cast<const UINT8 *>(&Time);
  for (size_t Index = 0; Index < sizeof (Time); Index++) {
    if (Bytes[Index] != 0) {
      return false;
    }
  }

  return true;
}

bool
SecondsFromEfiTime (
  const EFI_TIME  &Time,
  INT64           &Seconds
  )
{
  // Month is tested before DaysInMonth uses it as an index. Seconds is left alone on failure.
  if ((Time.Year < 1900) || (Time.Year > 9999) || (Time.Month < 1) || (Time.Month > 12) ||
      (Time.Day < 1) || (Time.Day > DaysInMonth (Time.Year, Time.Month)) ||
      (Time.Hour > 23) || (Time.Minute > 59) || (Time.Second > 59) || (Time.Nanosecond > 999999999))
  {
    return false;
  }

  bool  ZoneGiven = Time.TimeZone != EFI_UNSPECIFIED_TIMEZONE;
  if (ZoneGiven && ((Time.TimeZone < -1440) || (Time.TimeZone > 1440))) {
    return false;
  }

  Seconds = DaysFromCivil (Time.Year, Time.Month, Time.Day) * kSecondsPerDay +
            Time.Hour * 3600 + Time.Minute * 60 + Time.Second;
  if (ZoneGiven) {
    // With TimeZone -60, 12:00 local becomes 11:00 UTC.
    Seconds += (INT64)Time.TimeZone * 60;
  }

  return true;
}

} // namespace Kov::Host
