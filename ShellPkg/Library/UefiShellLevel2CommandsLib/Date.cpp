/** @file
  The "date" command: shows the date, in standard format with -sfo, or sets
  it from month/day/year keeping the time of day.
**/

#include <Library/UefiRuntimeServicesTableLib.h>

#include "Level2Clock.h"

namespace {

constexpr SHELL_OPTION_SPEC  kDateOptions[] = {
  { u"-sfo", OptionKindFlag },
  { NULL,    OptionKindEnd  }
};

/// Sets the date from Text (month/day/year, a year below 100 counting from
/// 1998 to 2097); FALSE when the text or the clock refuses.
BOOLEAN
DateSet (
  IN CONST CHAR16  *Text
  )
{
  EFI_TIME  Time;
  UINTN     Month;
  UINTN     Day;
  UINTN     Year;

  if (!IsTimeLikeText (Text, u'/', 2, 2, FALSE) || EFI_ERROR (Level2ReadClock (u"date", &Time))) {
    return FALSE;
  }

  Month = Level2ClockField (Text, u'/', 0, MAX_UINT8, MAX_UINT8);
  Day   = Level2ClockField (Text, u'/', 1, MAX_UINT8, MAX_UINT8);
  Year  = Level2ClockField (Text, u'/', 2, MAX_UINT16, MAX_UINT16);
  if (Year <= 99) {
    Year += (Year > 97) ? 1900 : 2000;
  }

  //
  // A field too large for the record stays out of range, so that the
  // clock refuses it instead of taking its low bits.
  //
  if ((Month > MAX_UINT8) || (Day > MAX_UINT8) || (Year > MAX_UINT16)) {
    return FALSE;
  }

  Time.Month = (UINT8)Month;
  Time.Day   = (UINT8)Day;
  Time.Year  = (UINT16)Year;
  return !EFI_ERROR (gRT->SetTime (&Time));
}

} // namespace

SHELL_STATUS
EFIAPI
RunCommandDate (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK     *Arguments;
  CONST CHAR16  *Text;
  EFI_TIME      Time;
  SHELL_STATUS  Status;

  CommandHandlerSetUp ();
  Arguments = NULL;
  Status    = Level2ParseClockArguments (kDateOptions, u"date", &Arguments);
  if (Status != SHELL_SUCCESS) {
    goto Done;
  }

  Text = ParamListGetPositional (Arguments, 1);
  if (ParamListGetPositional (Arguments, 2) != NULL) {
    LEVEL2_PRINT (STR_LEVEL2_TOO_MANY, u"date");
    Status = SHELL_INVALID_PARAMETER;
  } else if (Text != NULL) {
    if (!DateSet (Text)) {
      LEVEL2_PRINT (STR_LEVEL2_INVALID_ARGUMENT, u"date", Text);
      Status = SHELL_INVALID_PARAMETER;
    }
  } else if (EFI_ERROR (Level2ReadClock (u"date", &Time))) {
    Status = SHELL_DEVICE_ERROR;
  } else if (ParamListHasFlag (Arguments, u"-sfo")) {
    LEVEL2_PRINT (STR_LEVEL2_SFO_HEADER, u"date");
    LEVEL2_PRINT (STR_DATE_SFO, Time.Day, Time.Month, Time.Year);
  } else {
    LEVEL2_PRINT (STR_DATE_SHOW, Time.Month, Time.Day, Time.Year);
  }

Done:
  ParamListFree (Arguments);
  return Status;
}
