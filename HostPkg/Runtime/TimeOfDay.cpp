/** @file
  GetTime and SetTime over a clock source: the time set is kept as an offset
  from the clock, so the time goes on from it.
**/

#include "HostRuntime.h"

#include <array>
#include <cstring>

namespace Kov::Host {

namespace {

// These are signed because the offsets and the seconds before 1970 are negative; an unsigned
// constant would turn the divisions unsigned.
constexpr INT64   kNanosecondsPerSecond = 1000000000;
constexpr INT64   kSecondsPerDay        = 86400;
constexpr UINT16  kFirstYear            = 1900;
constexpr UINT16  kLastYear             = 9999;
// In minutes, a full day to either side.
constexpr INT16   kMaxTimeZone          = 1440;

//
// The accuracy is given in parts per 10^12 (50 ppm is 50,000,000).
//
constexpr EFI_TIME_CAPABILITIES  kCapabilities = { 1, 50000000, FALSE };

constexpr std::array<UINT8, 12>  kDaysInMonth = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };

bool
IsLeapYear (
  INT64  Year
  )
{
  // So 2000 is a leap year and 1900 is not.
  return (Year % 4 == 0) && ((Year % 100 != 0) || (Year % 400 == 0));
}

// Month must be from 1 to 12, as it indexes the table; TimeIsValid checks it before calling.
UINT8
DaysInMonth (
  INT64  Year,
  UINT8  Month
  )
{
  return (Month == 2 && IsLeapYear (Year)) ? 29 : kDaysInMonth[Month - 1];
}

//
// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and
// back.  The year is counted from March, so that the leap day ends it and
// every month before has a fixed length; eras of 400 years repeat exactly.
//

INT64
DaysFromDate (
  INT64   Year,
  UINT32  Month,
  UINT32  Day
  )
{
  // January and February belong to the year that began the March before.
  Year -= (Month <= 2) ? 1 : 0;
  // Division rounds towards zero, so a negative year is shifted first to round down: -1 becomes
  // -400 / 400 = -1, not 0.
  INT64   Era         = (Year >= 0 ? Year : Year - 399) / 400;
  INT64   YearOfEra   = Year - Era * 400;
  INT64   MarchMonth  = (Month > 2) ? Month - 3 : Month + 9;
  // The fraction gives the days before a month counted from March: 0 for March, 155 / 5 = 31 for
  // April.
  INT64   DayOfYear   = (153 * MarchMonth + 2) / 5 + Day - 1;
  INT64   DayOfEra    = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;

  // For 1970-01-01 the year is 1969, the era 4, the year of era 369 and the day of year 306. That
  // makes 584388 + 135080 - 719468 = 0.
  return Era * 146097 + DayOfEra - 719468;
}

void
DateFromDays (
  INT64   Days,
  INT64   &Year,
  UINT32  &Month,
  UINT32  &Day
  )
{
  Days += 719468;
  INT64  Era        = (Days >= 0 ? Days : Days - 146096) / 146097;
  INT64  DayOfEra   = Days - Era * 146097;
  // Takes the leap days out before dividing by 365. The last term matters on the final day of an
  // era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
  INT64  YearOfEra  = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
  INT64  DayOfYear  = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
  INT64  MarchMonth = (5 * DayOfYear + 2) / 153;

  Day   = static_cast<UINT32> (DayOfYear - (153 * MarchMonth + 2) / 5 + 1);
  Month = static_cast<UINT32> (MarchMonth < 10 ? MarchMonth + 3 : MarchMonth - 9);
  // Needs the final Month: January and February go back to the calendar year after the one counted
  // from March.
  Year  = YearOfEra + Era * 400 + ((Month <= 2) ? 1 : 0);
}

bool
TimeIsValid (
  const EFI_TIME  &Time
  )
{
  // The month has to be checked before the day, whose limit is looked up by month.
  if ((Time.Year < kFirstYear) || (Time.Year > kLastYear) || (Time.Month < 1) || (Time.Month > 12)) {
    return false;
  }

  if ((Time.Day < 1) || (Time.Day > DaysInMonth (Time.Year, Time.Month))) {
    return false;
  }

  if ((Time.Hour >= 24) || (Time.Minute >= 60) || (Time.Second >= 60) ||
      (Time.Nanosecond >= kNanosecondsPerSecond))
  {
    return false;
  }

  // The unspecified zone lies outside the range, so it needs its own exception.
  if (((Time.TimeZone < -kMaxTimeZone) || (Time.TimeZone > kMaxTimeZone)) &&
      (Time.TimeZone != EFI_UNSPECIFIED_TIMEZONE))
  {
    return false;
  }

  return (Time.Daylight & ~(EFI_TIME_ADJUST_DAYLIGHT | EFI_TIME_IN_DAYLIGHT)) == 0;
}

} // namespace

TimeOfDay::TimeOfDay (
  const HostClock  &Clock
  )
  : mClock (Clock)
{
}

EFI_STATUS
TimeOfDay::GetTime (
  OUT EFI_TIME               *Time,
  OUT EFI_TIME_CAPABILITIES  *Capabilities OPTIONAL
  ) const
{
  if (Time == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  // One reading serves both parts; two could fall on either side of a full second.
  UINT64  Now         = mClock.NowNanoseconds ();
  INT64   Seconds     = static_cast<INT64> (Now / kNanosecondsPerSecond) + mOffsetSeconds;
  INT64   Nanoseconds = static_cast<INT64> (Now % kNanosecondsPerSecond) + mOffsetNanoseconds;
  // SetTime leaves the nanosecond offset within 0 to 999999999, so the sum stays below two seconds
  // and one carry is enough.
  if (Nanoseconds >= kNanosecondsPerSecond) {
    Nanoseconds -= kNanosecondsPerSecond;
    Seconds++;
  }

  // Rounds down for times before 1970: second -1 gives day -1 and second 86399 of that day.
  INT64   Days        = (Seconds >= 0 ? Seconds : Seconds - (kSecondsPerDay - 1)) / kSecondsPerDay;
  INT64   SecondOfDay = Seconds - Days * kSecondsPerDay;
  INT64   Year;
  UINT32  Month;
  UINT32  Day;
  DateFromDays (Days, Year, Month, Day);
  // A clock that runs on can leave the range that SetTime accepts. Nothing has been written to the
  // caller's structure at this point.
  if ((Year < kFirstYear) || (Year > kLastYear)) {
    return EFI_DEVICE_ERROR;
  }

  EFI_TIME  Result {};
  Result.Year       = static_cast<UINT16> (Year);
  Result.Month      = static_cast<UINT8> (Month);
  Result.Day        = static_cast<UINT8> (Day);
  Result.Hour       = static_cast<UINT8> (SecondOfDay / 3600);
  Result.Minute     = static_cast<UINT8> (SecondOfDay / 60 % 60);
  Result.Second     = static_cast<UINT8> (SecondOfDay % 60);
  Result.Nanosecond = static_cast<UINT32> (Nanoseconds);
  Result.TimeZone   = mTimeZone;
  Result.Daylight   = mDaylight;
  std::memcpy (Time, &Result, sizeof (Result));
  if (Capabilities != nullptr) {
    std::memcpy (Capabilities, &kCapabilities, sizeof (kCapabilities));
  }

  return EFI_SUCCESS;
}

EFI_STATUS
TimeOfDay::SetTime (
  IN CONST EFI_TIME  *Time
  )
{
  if (Time == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  EFI_TIME  Wanted;
  std::memcpy (&Wanted, Time, sizeof (Wanted));
  if (!TimeIsValid (Wanted)) {
    return EFI_INVALID_PARAMETER;
  }

  // The zone does not shift the seconds: it is stored beside them and handed back unchanged by
  // GetTime.
  INT64   Seconds = DaysFromDate (Wanted.Year, Wanted.Month, Wanted.Day) * kSecondsPerDay +
                    Wanted.Hour * 3600 + Wanted.Minute * 60 + Wanted.Second;
  UINT64  Now     = mClock.NowNanoseconds ();

  // With the clock at 10.7 s and 100.2 s wanted, the differences are 90 s and -0.5 s, kept as 89 s
  // and +0.5 s. GetTime then adds 10 + 89 and 0.7 + 0.5, and its carry gives 100.2 s again.
  mOffsetSeconds     = Seconds - static_cast<INT64> (Now / kNanosecondsPerSecond);
  mOffsetNanoseconds = static_cast<INT64> (Wanted.Nanosecond) - static_cast<INT64> (Now % kNanosecondsPerSecond);
  if (mOffsetNanoseconds < 0) {
    mOffsetNanoseconds += kNanosecondsPerSecond;
    mOffsetSeconds--;
  }

  mTimeZone = Wanted.TimeZone;
  mDaylight = Wanted.Daylight;
  return EFI_SUCCESS;
}

} // namespace Kov::Host
