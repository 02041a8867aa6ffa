/** @file
  Time-like texts and clock reading shared by date, time and timezone.
**/

#include <Library/UefiRuntimeServicesTableLib.h>

#include "Level2Clock.h"

// Validates and splits the digit texts given to the clock commands, and reads the clock for them.
// IsTimeLikeText checks only the shape, so callers run it first and then take the numbers with
// Level2ClockField, whose ranges they judge themselves.
BOOLEAN
IsTimeLikeText (
  IN CONST CHAR16  *Text,
  IN CHAR16        Separator,
  IN UINTN         MinSeparators,
  IN UINTN         MaxSeparators,
  IN BOOLEAN       MinusAllowed
  )
{
  UINTN  Separators;

  if (MinusAllowed && (*Text == u'-')) {
    Text++;
  }

  if ((*Text < u'0') || (*Text > u'9')) {
    return FALSE;
  }

  for (Separators = 0; *Text != u'\0'; Text++) {
    if (*Text == Separator) {
      Separators++;
    } else if ((*Text < u'0') || (*Text > u'9')) {
      return FALSE;
    }
  }

  return (Separators >= MinSeparators) && (Separators <= MaxSeparators);
}

UINTN
Level2ClockField (
  IN CONST CHAR16  *Text,
  IN CHAR16        Separator,
  IN UINTN         Index,
  IN UINTN         Missing,
  IN UINTN         Limit
  )
{
  UINTN    Value;
  BOOLEAN  HasDigits;

  // Skips Index separators; asking for field 2 of 10:05 runs into the end and gives Missing.
  for ( ; Index > 0; Index--) {
    while ((*Text != u'\0') && (*Text != Separator)) {
      Text++;
    }

    if (*Text == u'\0') {
      return Missing;
    }

    Text++;
  }

  Value     = 0;
  HasDigits = FALSE;
  for ( ; (*Text >= u'0') && (*Text <= u'9'); Text++) {
    HasDigits = TRUE;
    // Once Value passes Limit it stops growing, so long digit runs cannot overflow. With Limit
    // 255, 2560 stops at 256 and the result is 256.
    if (Value <= Limit) {
      Value = Value * 10 + (*Text - u'0');
    }
  }

  // An empty field, as in 10::5, is told apart from a written 0.
  if (!HasDigits) {
    return Missing;
  }

  return (Value > Limit) ? Limit + 1 : Value;
}

EFI_STATUS
Level2ReadClock (
  IN  CONST CHAR16  *CommandName,
  OUT EFI_TIME      *Time
  )
{
  EFI_STATUS  Status;

  Status = gRT->GetTime (Time, NULL);
  if (EFI_ERROR (Status)) {
    LEVEL2_PRINT (STR_LEVEL2_UEFI_FUNCTION_ERROR, CommandName, u"gRT->GetTime", Status);
  }

  return Status;
}

SHELL_STATUS
Level2ParseClockArguments (
  IN  CONST SHELL_OPTION_SPEC  *Table,
  IN  CONST CHAR16             *CommandName,
  OUT LIST_LINK                **List
  )
{
  return CommandParseArguments (Table, TRUE, CommandName, gShellLevel2HiiHandle, STR_LEVEL2_UNKNOWN_FLAG, List);
}
