/** @file
  The "echo" command: prints its arguments, or switches the echoing of
  script lines on or off, or tells whether it is on.
**/

#include <Library/MemoryAllocationLib.h>

#include "UefiShellLevel3CommandsLib.h"

namespace {

constexpr SHELL_OPTION_SPEC  kEchoOptions[] = {
  { u"-on",  OptionKindFlag },
  { u"-off", OptionKindFlag },
  { NULL,    OptionKindEnd  }
};

/// The positional arguments joined by single blanks, or null when the
/// pool is exhausted.
CHAR16 *
JoinArguments (
  IN CONST LIST_LINK  *Arguments
  )
{
  CHAR16  *Text;
  UINTN   Size;
  UINTN   Count;
  UINTN   Position;

  Text  = NULL;
  Size  = 0;
  Count = ParamListCountPositional (Arguments);
  for (Position = 1; Position < Count; Position++) {
    if (((Position > 1) && (GrowAppend (&Text, &Size, u" ", 0) == NULL)) ||
        (GrowAppend (&Text, &Size, ParamListGetPositional (Arguments, Position), 0) == NULL))
    {
      if (Text != NULL) {
        PoolFree (Text);
      }

      return NULL;
    }
  }

  return Text;
}

} // namespace

SHELL_STATUS
EFIAPI
RunCommandEcho (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK     *Arguments;
  CHAR16        *Text;
  SHELL_STATUS  Status;

  CommandHandlerSetUp ();
  // Numbers are text to print, so that "echo -5" prints -5.
  Status = Level3ParseArguments (kEchoOptions, TRUE, u"echo", &Arguments);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  if (ParamListHasFlag (Arguments, u"-on")) {
    SetEchoOn (TRUE);
  } else if (ParamListHasFlag (Arguments, u"-off")) {
    SetEchoOn (FALSE);
  } else if (ParamListCountPositional (Arguments) > 1) {
    Text = JoinArguments (Arguments);
    if (Text == NULL) {
      Status = SHELL_OUT_OF_RESOURCES;
    } else {
      LEVEL3_PRINT (STR_LEVEL3_ECHO_TEXT, Text);
      PoolFree (Text);
    }
  } else {
    LEVEL3_PRINT (IsEchoOn () ? STR_LEVEL3_ECHO_ON : STR_LEVEL3_ECHO_OFF);
  }

  ParamListFree (Arguments);
  return Status;
}
