/** @file
  The "time" command: shows the time with its zone (and the daylight
  state with -d), or sets the time, the zone (-tz) and the daylight state
  (-d value).
**/

#include <Library/UefiRuntimeServicesTableLib.h>

#include "Level2Clock.h"

namespace {

constexpr SHELL_OPTION_SPEC  kTimeOptions[] = {
  { u"-d",  OptionKindValue },
  { u"-tz", OptionKindValue },
  { NULL,   OptionKindEnd   }
};

/// The daylight texts, by the value of EFI_TIME.Daylight.
constexpr EFI_STRING_ID  kDaylightTexts[] = {
  STR_TIME_DST_NOT_AFFECTED,
  STR_TIME_DST_AFFECTED,
  STR_TIME_DST_ADJUSTED,
  STR_TIME_DST_AFFECTED_AND_ADJUSTED
};

constexpr INTN  kMaxTimeZoneMinutes = 1440;

/// Prints the time and its zone; the line ends with the daylight state
/// when WithDaylight is set.
VOID
TimeShow (
  IN CONST EFI_TIME  *Time,
  IN BOOLEAN         WithDaylight
  )
{
  INTN  Zone;

  if (Time->TimeZone == kLevel2LocalTimeZone) {
    LEVEL2_PRINT (STR_TIME_LOCAL, Time->Hour, Time->Minute, Time->Second);
  } else {
    Zone = (Time->TimeZone < 0) ? -Time->TimeZone : Time->TimeZone;
    LEVEL2_PRINT (STR_TIME_UTC, Time->Hour, Time->Minute, Time->Second, (Time->TimeZone > 0) ? u"-" : u"+",
                  (INT32)(Zone / 60), (INT32)(Zone % 60));
  }

  if (!WithDaylight) {
    LEVEL2_PRINT (STR_TIME_END_OF_LINE);
  } else if (Time->Daylight < ARRAY_SIZE (kDaylightTexts)) {
    LEVEL2_PRINT (kDaylightTexts[Time->Daylight]);
  } else {
    LEVEL2_PRINT (STR_TIME_BAD_DAYLIGHT, u"time", u"gRT->GetTime", u"TheTime.Daylight", Time->Daylight);
  }
}

/// Reads the "-tz" value Text into *TimeZone (minutes to subtract from
/// UTC, or the local zone for "_local"); FALSE when it is out of range.
BOOLEAN
TimeZoneFromOffset (
  IN  CONST CHAR16  *Text,
  OUT INT16         *TimeZone
  )
{
  BOOLEAN  Negative;
  UINTN    Magnitude;
  INTN     Offset;

  if (StrnCompareNoCase (Text, u"_local", sizeof ("_local")) == 0) {
    *TimeZone = kLevel2LocalTimeZone;
    return TRUE;
  }

  Negative = (*Text == u'-');
  if ((*Text == u'-') || (*Text == u'+')) {
    Text++;
  }

  Magnitude = TextToUintn (Text);
  if (((Magnitude & MAX_UINT16) == MAX_UINT16) || (Magnitude > (UINTN)kLevel2LocalTimeZone)) {
    return FALSE;
  }

  Offset = Negative ? -(INTN)Magnitude : (INTN)Magnitude;
  if (Offset == kLevel2LocalTimeZone) {
    *TimeZone = kLevel2LocalTimeZone;
    return TRUE;
  }

  if ((Offset < -kMaxTimeZoneMinutes) || (Offset > kMaxTimeZoneMinutes)) {
    return FALSE;
  }

  *TimeZone = (INT16)-Offset;
  return TRUE;
}

/// The text of a flag's value after its sign, as the bad-value message
/// shows it.
CONST CHAR16 *
TimeUnsigned (
  IN CONST CHAR16  *Text
  )
{
  return ((*Text == u'-') || (*Text == u'+')) ? Text + 1 : Text;
}

/// Sets the clock from Text (hh:mm[:ss], optional), with the new zone and
/// daylight state when given; FALSE when the text or the clock refuses.
BOOLEAN
TimeSet (
  IN CONST CHAR16  *Text OPTIONAL,
  IN CONST INT16   *TimeZone OPTIONAL,
  IN CONST UINT8   *Daylight OPTIONAL
  )
{
  EFI_TIME  Time;
  UINTN     Hour;
  UINTN     Minute;
  UINTN     Second;

  if ((Text != NULL) && !IsTimeLikeText (Text, u':', 1, 2, FALSE)) {
    return FALSE;
  }

  if (EFI_ERROR (Level2ReadClock (u"time", &Time))) {
    return FALSE;
  }

  if (Text != NULL) {
    Hour   = Level2ClockField (Text, u':', 0, MAX_UINT8, MAX_UINT8);
    Minute = Level2ClockField (Text, u':', 1, MAX_UINT8, MAX_UINT8);
    Second = Level2ClockField (Text, u':', 2, 0, MAX_UINT8);
    if ((Hour > MAX_UINT8) || (Minute > MAX_UINT8) || (Second > MAX_UINT8)) {
      return FALSE;
    }

    Time.Hour   = (UINT8)Hour;
    Time.Minute = (UINT8)Minute;
    Time.Second = (UINT8)Second;
  }

  if (TimeZone != NULL) {
    Time.TimeZone = *TimeZone;
  }

  if (Daylight != NULL) {
    Time.Daylight = *Daylight;
  }

  return !EFI_ERROR (gRT->SetTime (&Time));
}

} // namespace

SHELL_STATUS
EFIAPI
RunCommandTime (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK     *Arguments;
  CONST CHAR16  *Text;
  CONST CHAR16  *ZoneText;
  CONST CHAR16  *DaylightText;
  EFI_TIME      Time;
  INT16         TimeZone;
  UINT8         Daylight;
  UINTN         DaylightValue;
  BOOLEAN       ZoneGiven;
  BOOLEAN       DaylightGiven;
  SHELL_STATUS  Status;

  CommandHandlerSetUp ();
  Arguments = NULL;
  Status    = Level2ParseClockArguments (kTimeOptions, u"time", &Arguments);
  if (Status != SHELL_SUCCESS) {
    goto Done;
  }

  if (ParamListGetPositional (Arguments, 2) != NULL) {
    LEVEL2_PRINT (STR_LEVEL2_TOO_MANY, u"time");
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  }

  if (EFI_ERROR (Level2ReadClock (u"time", &Time))) {
    Status = SHELL_DEVICE_ERROR;
    goto Done;
  }

  Text         = ParamListGetPositional (Arguments, 1);
  ZoneText     = ParamListGetValue (Arguments, u"-tz");
  DaylightText = ParamListGetValue (Arguments, u"-d");
  if (ParamListHasFlag (Arguments, u"-d") && (DaylightText == NULL)) {
    TimeShow (&Time, TRUE);
    goto Done;
  }

  if ((Text == NULL) && !ParamListHasFlag (Arguments, u"-d") && !ParamListHasFlag (Arguments, u"-tz")) {
    TimeShow (&Time, FALSE);
    goto Done;
  }

  ZoneGiven = FALSE;
  if (ParamListHasFlag (Arguments, u"-tz")) {
    if ((ZoneText == NULL) || !TimeZoneFromOffset (ZoneText, &TimeZone)) {
      LEVEL2_PRINT (STR_TIME_BAD_VALUE, u"time", (ZoneText == NULL) ? u"" : TimeUnsigned (ZoneText), u"-tz");
      Status = SHELL_INVALID_PARAMETER;
    } else {
      ZoneGiven = TRUE;
    }
  }

  DaylightGiven = FALSE;
  if (DaylightText != NULL) {
    DaylightValue = TextToUintn (DaylightText);
    if ((*DaylightText == u'-') || ((DaylightValue > 1) && (DaylightValue != 3))) {
      LEVEL2_PRINT (STR_TIME_BAD_VALUE, u"time", TimeUnsigned (DaylightText), u"-d");
      Status = SHELL_INVALID_PARAMETER;
    } else {
      Daylight      = (UINT8)DaylightValue;
      DaylightGiven = TRUE;
    }
  }

  if (Status != SHELL_SUCCESS) {
    goto Done;
  }

  if (!TimeSet (Text, ZoneGiven ? &TimeZone : NULL, DaylightGiven ? &Daylight : NULL)) {
    LEVEL2_PRINT (STR_LEVEL2_INVALID_ARGUMENT, u"time", (Text == NULL) ? u"" : Text);
    Status = SHELL_INVALID_PARAMETER;
  }

Done:
  ParamListFree (Arguments);
  return Status;
}
