/** @file
  What date, time and timezone share: the check and the fields of texts
  such as 12/31/2025 or 10:05, and reading the clock with its error
  message.
**/

#ifndef LEVEL2_CLOCK_H_
#define LEVEL2_CLOCK_H_

#include "UefiShellLevel2CommandsLib.h"

/// The time-zone value of a clock that keeps local time.
inline constexpr INT16  kLevel2LocalTimeZone = EFI_UNSPECIFIED_TIMEZONE;

/// TRUE when Text, after an optional '-' (when MinusAllowed), begins with
/// a decimal digit and holds only decimal digits and Separator, with
/// MinSeparators to MaxSeparators separators.
BOOLEAN
IsTimeLikeText (
  IN CONST CHAR16  *Text,
  IN CHAR16        Separator,
  IN UINTN         MinSeparators,
  IN UINTN         MaxSeparators,
  IN BOOLEAN       MinusAllowed
  );

/// The decimal value of field Index (0 is the first) of Text, whose
/// fields Separator divides; Missing when the field is absent or empty.
/// A value above Limit gives Limit + 1, so that a field too large for its
/// record is refused rather than cut to its low bits.
UINTN
Level2ClockField (
  IN CONST CHAR16  *Text,
  IN CHAR16        Separator,
  IN UINTN         Index,
  IN UINTN         Missing,
  IN UINTN         Limit
  );

/// GetTime into *Time; a failure prints the set's message with
/// CommandName and is returned.
EFI_STATUS
Level2ReadClock (
  IN  CONST CHAR16  *CommandName,
  OUT EFI_TIME      *Time
  );

/// Parses the running command's arguments against Table with signed
/// numbers taken as values, not flags.
SHELL_STATUS
Level2ParseClockArguments (
  IN  CONST SHELL_OPTION_SPEC  *Table,
  IN  CONST CHAR16             *CommandName,
  OUT LIST_LINK                **List
  );

#endif // LEVEL2_CLOCK_H_
