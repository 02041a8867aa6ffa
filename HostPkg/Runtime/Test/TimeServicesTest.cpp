/** @file
  GetTime and SetTime over the virtual and the real clock.
**/

#include "RuntimeFixture.h"

#include <ctime>

namespace Kov::Host::Test {
namespace {

using TimeServicesTest = RuntimeTest;

// Sets and reads the time through the services table while a virtual clock stands still until a
// test advances it, so results can be compared to the nanosecond. The runtime keeps the time that
// was set and adds what the clock has counted since, carrying zone and daylight flags along
// unchanged. Times are built by one helper and compared as text by another. Only the last test
// uses the host's real clock, and it can therefore only bound the result.
constexpr UINT64  kSecond = 1000000000ULL;

// Fills the fields without checking them, because the tests also need times out of range. Fields
// not given mean midnight at zone offset 0 with no daylight flags.
EFI_TIME
Time (
  UINT16  Year,
  UINT8   Month,
  UINT8   Day,
  UINT8   Hour       = 0,
  UINT8   Minute     = 0,
  UINT8   Second     = 0,
  UINT32  Nanosecond = 0,
  INT16   TimeZone   = 0,
  UINT8   Daylight   = 0
  )
{
  EFI_TIME  Result {};

  Result.Year       = Year;
  Result.Month      = Month;
  Result.Day        = Day;
  Result.Hour       = Hour;
  Result.Minute     = Minute;
  Result.Second     = Second;
  Result.Nanosecond = Nanosecond;
  Result.TimeZone   = TimeZone;
  Result.Daylight   = Daylight;
  return Result;
}

// Shows every field that is compared, so a mismatch prints both times in full. Even with each
// field at its type's limit the text is 53 characters, which fits the buffer.
std::string
Text (
  const EFI_TIME  &Value
  )
{
  char  Buffer[80];

  std::snprintf (Buffer, sizeof (Buffer), "%04u-%02u-%02u %02u:%02u:%02u.%09u tz %d dl %u", Value.Year,
                 Value.Month, Value.Day, Value.Hour, Value.Minute, Value.Second, Value.Nanosecond,
                 Value.TimeZone, Value.Daylight);
  return Buffer;
}

TEST_F (TimeServicesTest, VirtualClockStartsAtItsDateAndAdvancesOnlyWhenTold)
{
  EFI_TIME               Now;
  EFI_TIME_CAPABILITIES  Capabilities;

  ASSERT_EQ (Rt->GetTime (&Now, &Capabilities), EFI_SUCCESS);
  EXPECT_EQ (Text (Now), "2026-01-01 00:00:00.000000000 tz 0 dl 0");
  EXPECT_EQ (Capabilities.Resolution, 1u);
  // UEFI counts accuracy in millionths of a part per million, so this is 50 ppm.
  EXPECT_EQ (Capabilities.Accuracy, 50000000u);
  EXPECT_FALSE (Capabilities.SetsToZero);

  // 90.5 seconds, which reads as one minute, 30 seconds and 500000000 nanoseconds.
  Clock.Advance (90 * kSecond + kSecond / 2);
  ASSERT_EQ (Rt->GetTime (&Now, nullptr), EFI_SUCCESS);
  EXPECT_EQ (Text (Now), "2026-01-01 00:01:30.500000000 tz 0 dl 0");

  // January's 31 days and February's 28 make 59, so the date lands on 1 March with the time of day
  // unchanged.
  Clock.Advance (59 * 86400 * kSecond);
  ASSERT_EQ (Rt->GetTime (&Now, nullptr), EFI_SUCCESS);
  EXPECT_EQ (Text (Now), "2026-03-01 00:01:30.500000000 tz 0 dl 0") << "2026 has no 29 February";

  // The time is required, while the capabilities may be left out, as the calls above do.
  EXPECT_EQ (Rt->GetTime (nullptr, &Capabilities), EFI_INVALID_PARAMETER);
}

TEST_F (TimeServicesTest, TimeGoesOnFromTheValueSet)
{
  struct CASE {
    EFI_TIME       Set;
    UINT64         Elapsed;
    const char     *Expected;
  };
  // Each row crosses a boundary or comes up to one. In the first, 59.5 s plus 0.6 s carries out of
  // a leap day into 1 March at 0.1 s. In the third, one nanosecond carries into the next second.
  // 2100 is no leap year, so a day after 28 February is 1 March. The zone never shifts the clock
  // reading. The 9999 row must stay last: the check after the loop starts from its final second.
  const CASE  Cases[] = {
    { Time (2024, 2, 29, 23, 59, 59, 500000000, -60, 3), 600000000, "2024-03-01 00:00:00.100000000 tz -60 dl 3" },
    { Time (1999, 12, 31, 23, 59, 59, 0, EFI_UNSPECIFIED_TIMEZONE, 1), kSecond,
      "2000-01-01 00:00:00.000000000 tz 2047 dl 1" },
    { Time (1900, 1, 1, 0, 0, 0, 999999999, 1440), 1, "1900-01-01 00:00:01.000000000 tz 1440 dl 0" },
    { Time (2100, 2, 28, 12, 0, 0, 0, -1440), 86400 * kSecond, "2100-03-01 12:00:00.000000000 tz -1440 dl 0" },
    { Time (9999, 12, 31, 23, 59, 58), kSecond, "9999-12-31 23:59:59.000000000 tz 0 dl 0" },
  };

  for (const CASE &Case : Cases) {
    SCOPED_TRACE (Text (Case.Set));
    // SetTime takes a pointer to a time that is not const, so the table's row is copied first.
    EFI_TIME  Set = Case.Set;
    ASSERT_EQ (Rt->SetTime (&Set), EFI_SUCCESS);

    EFI_TIME  Now;
    ASSERT_EQ (Rt->GetTime (&Now, nullptr), EFI_SUCCESS);
    // The virtual clock has not moved since SetTime, so even the nanoseconds must match.
    EXPECT_EQ (Text (Now), Text (Case.Set)) << "read back at once";
    Clock.Advance (Case.Elapsed);
    ASSERT_EQ (Rt->GetTime (&Now, nullptr), EFI_SUCCESS);
    EXPECT_EQ (Text (Now), Case.Expected);
  }

  //
  // Past the last second of 9999 there is no time to give.
  //
  Clock.Advance (kSecond);
  EFI_TIME  Now;
  EXPECT_EQ (Rt->GetTime (&Now, nullptr), EFI_DEVICE_ERROR);
}

TEST_F (TimeServicesTest, SetTimeRefusesEveryFieldOutOfRange)
{
  struct CASE {
    EFI_TIME      Value;
    EFI_STATUS    Expected;
  };
  // Most limits appear as a pair, the last good value and the first bad one. 2000 has a 29
  // February because it divides by 400; 1900 divides by 100 only and has none. The zone may be
  // -1440 to 1440 or the unspecified value 2047 (0x07FF), so 0x07FE is refused. Daylight has two
  // flag bits, so 3 passes and 4 does not.
  const CASE  Cases[] = {
    { Time (2024, 2, 29),                                  EFI_SUCCESS           },
    { Time (2025, 2, 29),                                  EFI_INVALID_PARAMETER },
    { Time (2000, 2, 29),                                  EFI_SUCCESS           },
    { Time (1900, 2, 29),                                  EFI_INVALID_PARAMETER },
    { Time (2025, 2, 28),                                  EFI_SUCCESS           },
    { Time (1900, 1, 1),                                   EFI_SUCCESS           },
    { Time (1899, 12, 31, 23, 59, 59),                     EFI_INVALID_PARAMETER },
    { Time (9999, 12, 31, 23, 59, 59, 999999999),          EFI_SUCCESS           },
    { Time (10000, 1, 1),                                  EFI_INVALID_PARAMETER },
    { Time (2025, 0, 1),                                   EFI_INVALID_PARAMETER },
    { Time (2025, 13, 1),                                  EFI_INVALID_PARAMETER },
    { Time (2025, 1, 0),                                   EFI_INVALID_PARAMETER },
    { Time (2025, 1, 31),                                  EFI_SUCCESS           },
    { Time (2025, 4, 31),                                  EFI_INVALID_PARAMETER },
    { Time (2025, 1, 1, 24),                               EFI_INVALID_PARAMETER },
    { Time (2025, 1, 1, 23, 60),                           EFI_INVALID_PARAMETER },
    { Time (2025, 1, 1, 23, 59, 60),                       EFI_INVALID_PARAMETER },
    { Time (2025, 1, 1, 0, 0, 0, 1000000000),              EFI_INVALID_PARAMETER },
    { Time (2025, 1, 1, 0, 0, 0, 0, -1440),                EFI_SUCCESS           },
    { Time (2025, 1, 1, 0, 0, 0, 0, 1440),                 EFI_SUCCESS           },
    { Time (2025, 1, 1, 0, 0, 0, 0, -1441),                EFI_INVALID_PARAMETER },
    { Time (2025, 1, 1, 0, 0, 0, 0, 1441),                 EFI_INVALID_PARAMETER },
    { Time (2025, 1, 1, 0, 0, 0, 0, EFI_UNSPECIFIED_TIMEZONE), EFI_SUCCESS       },
    { Time (2025, 1, 1, 0, 0, 0, 0, 0x07FE),               EFI_INVALID_PARAMETER },
    { Time (2025, 1, 1, 0, 0, 0, 0, 0, 3),                 EFI_SUCCESS           },
    { Time (2025, 1, 1, 0, 0, 0, 0, 0, 4),                 EFI_INVALID_PARAMETER },
    //
    // What the shell's date command leaves in fields the user did not give.
    //
    { Time (2025, 12, 0xFF),                               EFI_INVALID_PARAMETER },
    { Time (0xFFFF, 12, 31),                               EFI_INVALID_PARAMETER },
  };

  EFI_TIME  Known = Time (2030, 6, 15, 12, 30, 0);
  for (const CASE &Case : Cases) {
    SCOPED_TRACE (Text (Case.Value));
    // Set again for every case, since an accepted value from the case before would otherwise still
    // be in force.
    ASSERT_EQ (Rt->SetTime (&Known), EFI_SUCCESS);

    EFI_TIME  Value = Case.Value;
    EXPECT_EQ (Rt->SetTime (&Value), Case.Expected);

    EFI_TIME  Now;
    ASSERT_EQ (Rt->GetTime (&Now, nullptr), EFI_SUCCESS);
    // A refused time must leave the earlier one fully in place, with no field taken over; an
    // accepted one must read back whole.
    EXPECT_EQ (Text (Now), Text (Case.Expected == EFI_SUCCESS ? Case.Value : Known));
  }

  EXPECT_EQ (Rt->SetTime (nullptr), EFI_INVALID_PARAMETER);
}

// Brackets one reading between two calls of std::time, since the second may change between any two
// of them and an exact comparison would then fail.
TEST (RealClockTest, CountsTheHostsTime)
{
  RealClock  Clock;
  UINT64     Before = static_cast<UINT64> (std::time (nullptr));
  // The division drops the fraction, giving whole seconds like those of std::time; rounding up
  // could pass After.
  UINT64     Now    = Clock.NowNanoseconds () / kSecond;
  UINT64     After  = static_cast<UINT64> (std::time (nullptr));

  EXPECT_LE (Before, Now);
  EXPECT_LE (Now, After);
}

} // namespace
} // namespace Kov::Host::Test
