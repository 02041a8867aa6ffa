/** @file
  The move of a file time into the local zone that ls shows: minute, hour,
  day, month and year carries in both directions, leap years included.
**/

#include "UefiShellLevel2CommandsLib.h"

#include <gtest/gtest.h>

namespace {

struct TIME_SHIFT_CASE {
  const char  *Name;
  EFI_TIME    Before;
  INT16       LocalZone;
  EFI_TIME    After;
};

/// Year, month, day, hour, minute, second and zone of a time.
constexpr EFI_TIME
At (
  UINT16  Year,
  UINT8   Month,
  UINT8   Day,
  UINT8   Hour,
  UINT8   Minute,
  UINT8   Second,
  INT16   Zone
  )
{
  EFI_TIME  Time {};

  Time.Year     = Year;
  Time.Month    = Month;
  Time.Day      = Day;
  Time.Hour     = Hour;
  Time.Minute   = Minute;
  Time.Second   = Second;
  Time.TimeZone = Zone;
  return Time;
}

// The shift adds the file's zone and subtracts the local one; a zone of 60
// moved into a local zone of 120 goes back one hour.
const TIME_SHIFT_CASE  kTimeShiftCases[] = {
  { "same zone",                  At (2024, 3, 1, 0, 30, 5, 60),    60,   At (2024, 3, 1, 0, 30, 5, 60)    },
  { "back one hour",              At (2024, 6, 10, 10, 0, 7, 0),    60,   At (2024, 6, 10, 9, 0, 7, 0)     },
  { "back to a leap day",         At (2024, 3, 1, 0, 30, 0, 0),     60,   At (2024, 2, 29, 23, 30, 0, 0)   },
  { "back to 28 February",        At (2023, 3, 1, 0, 30, 0, 0),     60,   At (2023, 2, 28, 23, 30, 0, 0)   },
  { "back to 28 Feb of 1900",     At (1900, 3, 1, 0, 30, 0, 0),     60,   At (1900, 2, 28, 23, 30, 0, 0)   },
  { "back to 29 Feb of 2000",     At (2000, 3, 1, 0, 30, 0, 0),     60,   At (2000, 2, 29, 23, 30, 0, 0)   },
  { "back over the new year",     At (2025, 1, 1, 0, 15, 0, -60),   0,    At (2024, 12, 31, 23, 15, 0, -60) },
  { "forward over the new year",  At (2024, 12, 31, 23, 45, 0, 30), 0,    At (2025, 1, 1, 0, 15, 0, 30)    },
  { "forward onto a leap day",    At (2024, 2, 28, 23, 0, 0, 120),  0,    At (2024, 2, 29, 1, 0, 0, 120)   },
  { "forward past 28 February",   At (2023, 2, 28, 23, 0, 0, 120),  0,    At (2023, 3, 1, 1, 0, 0, 120)    },
  { "forward two days at most",   At (2024, 1, 30, 12, 0, 0, 1440), -1440, At (2024, 2, 1, 12, 0, 0, 1440) },
  { "back two days at most",      At (2024, 3, 1, 12, 0, 0, -1440), 1440, At (2024, 2, 28, 12, 0, 0, -1440) },
  { "back into the last of a 30-day month", At (2024, 5, 1, 0, 0, 0, 0), 1, At (2024, 4, 30, 23, 59, 0, 0) },
};

TEST (LsTimeShiftTest, MovesEachFieldAndCarries) {
  for (const TIME_SHIFT_CASE &Case : kTimeShiftCases) {
    EFI_TIME  Time = Case.Before;

    LsShiftTimeToLocalZone (&Time, Case.LocalZone);
    EXPECT_EQ (Time.Year, Case.After.Year) << Case.Name;
    EXPECT_EQ (Time.Month, Case.After.Month) << Case.Name;
    EXPECT_EQ (Time.Day, Case.After.Day) << Case.Name;
    EXPECT_EQ (Time.Hour, Case.After.Hour) << Case.Name;
    EXPECT_EQ (Time.Minute, Case.After.Minute) << Case.Name;
    EXPECT_EQ (Time.Second, Case.After.Second) << Case.Name << ": the seconds stay";
    EXPECT_EQ (Time.TimeZone, Case.After.TimeZone) << Case.Name << ": the zone field stays";
  }
}

} // namespace
