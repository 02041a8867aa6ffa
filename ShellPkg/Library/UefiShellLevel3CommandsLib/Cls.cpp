/** @file
  The "cls" command: clears the screen, optionally in new colours, or
  reports the console's colours in standard format.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "UefiShellLevel3CommandsLib.h"

namespace {

// Runs in three ways: a plain clear, a clear after setting new colours, or with -sfo a report of
// the current attribute and no clearing. RunCommandCls parses the line and picks the way by the
// count of positional arguments, which includes the command name. ClearInColours checks both
// colours before it touches the console, so a refused line leaves screen and colours as they were.
// Once parsing has succeeded, every path ends at the one ParamListFree.
constexpr SHELL_OPTION_SPEC  kClsOptions[] = {
  { u"-sfo", OptionKindFlag },
  { NULL,    OptionKindEnd  }
};

// A text attribute holds the foreground in bits 0 to 3 and the background in bits 4 to 6: 0x1E is
// foreground 14 on background 1.
constexpr UINTN  kForegroundMask  = 0x0F;
constexpr UINTN  kBackgroundShift = 4;
constexpr UINTN  kBackgroundMask  = 0x07;

BOOLEAN
IsDecimalDigit (
  IN CHAR16  Character
  )
{
  return (BOOLEAN)((Character >= u'0') && (Character <= u'9'));
}

/// Clears the screen in the colours the arguments give: the background
/// (one digit, 0 to 7) and optionally the foreground (0 to 15); the
/// current foreground stays when none is given.
SHELL_STATUS
ClearInColours (
  IN CONST CHAR16  *Background,
  IN CONST CHAR16  *Foreground OPTIONAL
  )
{
  UINTN       BackgroundValue;
  UINTN       ForegroundValue;
  EFI_STATUS  Status;

  // The length test comes first, so an empty string is refused before its characters matter. "10"
  // fails on length, "8" on the upper bound.
  if ((StrLen (Background) != 1) || !IsDecimalDigit (Background[0]) || (Background[0] > u'7')) {
    LEVEL3_PRINT (STR_LEVEL3_INVALID_ARGUMENT, u"cls", Background);
    return SHELL_INVALID_PARAMETER;
  }

  BackgroundValue = static_cast<UINTN>(Background[0] - u'0');
  ForegroundValue = static_cast<UINTN>(gST->ConOut->Mode->Attribute) & kForegroundMask;
  if (Foreground != NULL) {
    ForegroundValue = TextToUintn (Foreground);
    // The digit test is needed beside the range test, because text that is no number can convert
    // to 0, a valid colour. "015" is refused for its length although its value would fit.
    if ((StrLen (Foreground) > 2) || !IsDecimalDigit (Foreground[0]) || (ForegroundValue > kForegroundMask)) {
      LEVEL3_PRINT (STR_LEVEL3_INVALID_ARGUMENT, u"cls", Foreground);
      return SHELL_INVALID_PARAMETER;
    }
  }

  // Background 1 and foreground 15 give 0x1F. The attribute must be set before the clear, since
  // ClearScreen fills the screen with the background then in force.
  Status = gST->ConOut->SetAttribute (gST->ConOut, ForegroundValue | (BackgroundValue << kBackgroundShift));
  ASSERT_EFI_ERROR (Status);
  Status = gST->ConOut->ClearScreen (gST->ConOut);
  ASSERT_EFI_ERROR (Status);
  return SHELL_SUCCESS;
}

} // namespace

SHELL_STATUS
EFIAPI
RunCommandCls (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK     *Arguments;
  UINTN         Count;
  UINTN         Attribute;
  SHELL_STATUS  Status;

  CommandHandlerSetUp ();
  Status = Level3ParseArguments (kClsOptions, FALSE, u"cls", &Arguments);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  Count = ParamListCountPositional (Arguments);
  if (ParamListHasFlag (Arguments, u"-sfo")) {
    if (Count > 1) {
      LEVEL3_PRINT (STR_LEVEL3_TOO_MANY, u"cls");
      Status = SHELL_INVALID_PARAMETER;
    } else {
      // For attribute 0x1F the line reports 31, 15 and 1.
      Attribute = static_cast<UINTN>(gST->ConOut->Mode->Attribute);
      LEVEL3_PRINT (STR_LEVEL3_SFO_HEADER, u"cls");
      LEVEL3_PRINT (
        STR_LEVEL3_CLS_SFO_ATTRIBUTES,
        static_cast<UINT32>(Attribute),
        static_cast<UINT32>(Attribute & kForegroundMask),
        static_cast<UINT32>((Attribute >> kBackgroundShift) & kBackgroundMask)
        );
    }
  } else if (Count <= 1) {
    gST->ConOut->ClearScreen (gST->ConOut);
  } else if (Count > 3) {
    LEVEL3_PRINT (STR_LEVEL3_TOO_MANY, u"cls");
    Status = SHELL_INVALID_PARAMETER;
  } else {
    // With one colour given, position 2 is null, which keeps the current foreground.
    Status = ClearInColours (ParamListGetPositional (Arguments, 1), ParamListGetPositional (Arguments, 2));
  }

  ParamListFree (Arguments);
  return Status;
}
