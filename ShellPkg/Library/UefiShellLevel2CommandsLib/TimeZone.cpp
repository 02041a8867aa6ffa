/** @file
  The "timezone" command: lists the known zones, shows the clock's zone
  (in full with -f), or sets it (-s) to one of the known zones.
**/

#include <Library/UefiRuntimeServicesTableLib.h>

#include "Level2Clock.h"

namespace {

constexpr SHELL_OPTION_SPEC  kTimeZoneOptions[] = {
  { u"-l", OptionKindFlag       },
  { u"-f", OptionKindFlag       },
  { u"-s", OptionKindTimeOffset },
  { NULL,  OptionKindEnd        }
};

/// The known zones in the order of their texts, which follow
/// STR_TIMEZONE_ROW_FIRST in the same order.
constexpr INT16  kTimeZoneTable[] = {
  720, 660, 600, 540, 480, 420, 360, 300, 270, 240, 210, 180, 120, 60, 0,
  -60, -120, -180, -210, -240, -270, -300, -330, -345, -360, -390, -420,
  -480, -540, -570, -600, -660, -720, -780, -840, kLevel2LocalTimeZone
};

static_assert (ARRAY_SIZE (kTimeZoneTable) == STR_TIMEZONE_ROW_LAST - STR_TIMEZONE_ROW_FIRST + 1,
               "every known zone has its text");

/// The row of TimeZone in the table, or MAX_UINTN.
UINTN
TimeZoneRow (
  IN INT16  TimeZone
  )
{
  UINTN  Row;

  for (Row = 0; Row < ARRAY_SIZE (kTimeZoneTable); Row++) {
    if (kTimeZoneTable[Row] == TimeZone) {
      return Row;
    }
  }

  return MAX_UINTN;
}

/// Sets the clock's zone from Text ("_local", or [-]hours:minutes east of
/// UTC); FALSE when the text names no known zone or the clock refuses.
BOOLEAN
TimeZoneSet (
  IN CONST CHAR16  *Text
  )
{
  EFI_TIME  Time;
  BOOLEAN   West;
  UINTN     Hours;
  UINTN     Minutes;
  INTN      Zone;

  if (StrnCompareNoCase (Text, u"_local", sizeof ("_local")) == 0) {
    Zone = kLevel2LocalTimeZone;
  } else {
    if (!IsTimeLikeText (Text, u':', 1, 1, TRUE)) {
      return FALSE;
    }

    West    = (*Text == u'-');
    Hours   = Level2ClockField (West ? Text + 1 : Text, u':', 0, 0, 24);
    Minutes = Level2ClockField (Text, u':', 1, 0, MAX_UINT8);
    if (Minutes > MAX_UINT8) {
      return FALSE;
    }

    //
    // The minutes lie in the same direction as the hours.
    //
    Zone = West ? (INTN)Hours * 60 : (INTN)Hours * -60;
    Zone = (Zone < 0) ? Zone - (INTN)Minutes : Zone + (INTN)Minutes;

    if ((Zone == kLevel2LocalTimeZone) || (TimeZoneRow ((INT16)Zone) == MAX_UINTN)) {
      return FALSE;
    }
  }

  if (EFI_ERROR (Level2ReadClock (u"timezone", &Time))) {
    return FALSE;
  }

  Time.TimeZone = (INT16)Zone;
  return !EFI_ERROR (gRT->SetTime (&Time));
}

/// Shows the clock's zone; Full adds the zone's places.
SHELL_STATUS
TimeZoneShow (
  IN BOOLEAN  Full
  )
{
  EFI_TIME  Time;
  UINTN     Row;
  INTN      Zone;

  if (EFI_ERROR (Level2ReadClock (u"timezone", &Time))) {
    return SHELL_DEVICE_ERROR;
  }

  Row = TimeZoneRow (Time.TimeZone);
  if (Full && (Row != MAX_UINTN)) {
    LEVEL2_PRINT ((EFI_STRING_ID)(STR_TIMEZONE_ROW_FIRST + Row));
  } else if (Time.TimeZone == kLevel2LocalTimeZone) {
    LEVEL2_PRINT (STR_TIMEZONE_LOCAL);
  } else {
    Zone = (Time.TimeZone < 0) ? -Time.TimeZone : Time.TimeZone;
    LEVEL2_PRINT (STR_TIMEZONE_UTC, (Time.TimeZone > 0) ? u"-" : u"+", (INT32)(Zone / 60), (INT32)(Zone % 60));
    if (Full) {
      LEVEL2_PRINT (STR_TIMEZONE_NO_INFORMATION);
    }
  }

  return SHELL_SUCCESS;
}

} // namespace

SHELL_STATUS
EFIAPI
RunCommandTimezone (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK     *Arguments;
  CONST CHAR16  *Value;
  UINTN         Row;
  SHELL_STATUS  Status;

  CommandHandlerSetUp ();
  Arguments = NULL;
  Status    = Level2ParseClockArguments (kTimeZoneOptions, u"timezone", &Arguments);
  if (Status != SHELL_SUCCESS) {
    goto Done;
  }

  if (ParamListGetPositional (Arguments, 1) != NULL) {
    LEVEL2_PRINT (STR_LEVEL2_TOO_MANY, u"timezone");
    Status = SHELL_INVALID_PARAMETER;
  } else if (ParamListHasFlag (Arguments, u"-s")) {
    Value = ParamListGetValue (Arguments, u"-s");
    if (ParamListHasFlag (Arguments, u"-l") || ParamListHasFlag (Arguments, u"-f")) {
      LEVEL2_PRINT (STR_LEVEL2_INVALID_ARGUMENT, u"timezone", u"-l or -f");
      Status = SHELL_INVALID_PARAMETER;
    } else if (Value == NULL) {
      LEVEL2_PRINT (STR_LEVEL2_MISSING_ARGUMENT, u"timezone", u"-s");
      Status = SHELL_INVALID_PARAMETER;
    } else if (!TimeZoneSet (Value)) {
      LEVEL2_PRINT (STR_LEVEL2_INVALID_ARGUMENT, u"timezone", Value);
      Status = SHELL_INVALID_PARAMETER;
    }
  } else if (ParamListHasFlag (Arguments, u"-l")) {
    for (Row = 0; Row < ARRAY_SIZE (kTimeZoneTable); Row++) {
      LEVEL2_PRINT ((EFI_STRING_ID)(STR_TIMEZONE_ROW_FIRST + Row));
    }
  } else {
    Status = TimeZoneShow (ParamListHasFlag (Arguments, u"-f"));
  }

Done:
  ParamListFree (Arguments);
  return Status;
}
