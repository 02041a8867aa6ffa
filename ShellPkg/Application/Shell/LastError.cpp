/** @file
  A command's SHELL_STATUS as a status value, and the "lasterror" variable
  that scripts read it from.
**/

#include "CommandLineExecution.h"

#include <Library/PrintLib.h>

#include "ShellProtocolMembers.h"

namespace {

/// "0x" and up to sixteen digits with the terminator fit in 38 bytes.
constexpr UINTN  kLastErrorTextSize = 38;

} // namespace

EFI_STATUS
ShellStatusToStatus (
  IN SHELL_STATUS  Status
  )
{
  return (Status == SHELL_SUCCESS) ? EFI_SUCCESS : (EFI_STATUS)(Status | MAX_BIT);
}

VOID
ShellRecordLastError (
  IN SHELL_STATUS  Status
  )
{
  CHAR16  Text[kLastErrorTextSize / sizeof (CHAR16)];

  WideFormatToBuffer (Text, sizeof (Text), u"0x%Lx", (UINT64)Status);
  SetShellVariable (u"debuglasterror", Text, TRUE);
  SetShellVariable (u"lasterror", Text, TRUE);
}
