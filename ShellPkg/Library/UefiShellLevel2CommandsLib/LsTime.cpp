/** @file
  Moving a file time from the zone it was recorded in to the local zone,
  for ls.  The zones differ by at most two days, so the shift crosses at
  most one month boundary.
**/

#include "UefiShellLevel2CommandsLib.h"

namespace {

constexpr UINT8  kDaysOfMonth[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };

/// The number of days of Month (1..12) in Year.
INTN
DaysOfMonth (
  IN UINT16  Year,
  IN UINTN   Month
  )
{
  BOOLEAN  LeapYear;

  LeapYear = (((Year % 4) == 0) && ((Year % 100) != 0)) || ((Year % 400) == 0);
  if ((Month == 2) && LeapYear) {
    return 29;
  }

  return kDaysOfMonth[Month - 1];
}

/// Value divided by Divisor rounded toward minus infinity; *Remainder gets
/// the rest, 0..Divisor - 1.
INTN
FloorDivide (
  IN  INTN  Value,
  IN  INTN  Divisor,
  OUT INTN  *Remainder
  )
{
  INTN  Quotient;

  Quotient = Value / Divisor;
  if ((Value % Divisor) < 0) {
    Quotient--;
  }

  *Remainder = Value - Quotient * Divisor;
  return Quotient;
}

} // namespace

VOID
LsShiftTimeToLocalZone (
  IN OUT EFI_TIME  *Time,
  IN     INT16     LocalTimeZone
  )
{
  INTN  Rest;
  INTN  Carry;
  INTN  Day;
  INTN  Months;
  INTN  Month;
  INTN  Years;
  INTN  CurrentMonthDays;

  ASSERT ((Time->Month >= 1) && (Time->Month <= 12));
  if (Time->TimeZone == LocalTimeZone) {
    return;
  }

  Carry        = FloorDivide ((INTN)Time->Minute + ((INTN)Time->TimeZone - (INTN)LocalTimeZone), 60, &Rest);
  Time->Minute = (UINT8)Rest;
  Carry        = FloorDivide ((INTN)Time->Hour + Carry, 24, &Rest);
  Time->Hour   = (UINT8)Rest;

  Day              = (INTN)Time->Day + Carry;
  CurrentMonthDays = DaysOfMonth (Time->Year, Time->Month);
  if (Day > 0) {
    Months = (Day - 1) / CurrentMonthDays;
    Day   -= Months * CurrentMonthDays;
  } else {
    Months = (Day - 1) / CurrentMonthDays - 1;
    Day   -= Months * DaysOfMonth (Time->Year, (Time->Month == 1) ? 12 : Time->Month - 1u);
  }

  Time->Day = (UINT8)Day;
  Month     = (INTN)Time->Month + Months;
  Years     = (Month - 1) / 12;
  if (Month <= 0) {
    Years--;
  }

  Time->Year  = (UINT16)((INTN)Time->Year + Years);
  Time->Month = (UINT8)(Month - 12 * Years);
}
