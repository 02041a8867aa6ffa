/** @file
  Copy with replacement, for alias and variable expansion and for the
  escaping of colour codes.
**/

#include "ShellLibInternal.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>

// Copies Source in one pass from left to right, writing Replace wherever Find matches and the
// single character otherwise. Replaced text is not scanned again, so turning "%H" into "%%H" can't
// loop. With SkipAfterCaret a match right after '^' is copied as it stands, caret included.
// DestinationSize is in bytes, and Source must not overlap Destination, which is cleared first.
EFI_STATUS
TextSearchReplaceCopy (
  IN CONST CHAR16  *Source,
  OUT CHAR16       *Destination,
  IN UINTN         DestinationSize,
  IN CONST CHAR16  *Find,
  IN CONST CHAR16  *Replace,
  IN BOOLEAN       SkipAfterCaret
  )
{
  CHAR16        *Replacement;
  UINTN         FindLength;
  UINTN         ReplaceLength;
  UINTN         Used;
  CONST CHAR16  *Walker;
  EFI_STATUS    Status;

  if ((Source == NULL) || (Destination == NULL) || (Find == NULL) || (Replace == NULL) ||
      (*Find == u'\0') || (*Source == u'\0'))
  {
    return EFI_INVALID_PARAMETER;
  }

  // Copied before Destination is cleared, so Replace may lie inside Destination.
  Replacement = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (Replace), Replace));
  if (Replacement == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  ZeroBytes (Destination, DestinationSize);
  FindLength    = StrLen (Find);
  ReplaceLength = StrLen (Replacement);
  Used          = 0;
  Status        = EFI_SUCCESS;
  for (Walker = Source; *Walker != u'\0'; ) {
    //
    // Used counts the characters written; the terminator needs one more.
    //
    if ((WideStrCompareN (Walker, Find, FindLength) == 0) &&
        (!SkipAfterCaret || (Walker == Source) || (Walker[-1] != u'^')))
    {
      // A replacement goes in whole or not at all; on failure the text so far stays in
      // Destination, terminated by the zeroed bytes.
      if ((Used + ReplaceLength + 1) * sizeof (CHAR16) > DestinationSize) {
        Status = EFI_BUFFER_TOO_SMALL;
        break;
      }

      CopyBytes (Destination + Used, Replacement, ReplaceLength * sizeof (CHAR16));
      Used   += ReplaceLength;
      Walker += FindLength;
    } else {
      if ((Used + 2) * sizeof (CHAR16) > DestinationSize) {
        Status = EFI_BUFFER_TOO_SMALL;
        break;
      }

      Destination[Used++] = *Walker++;
    }
  }

  PoolFree (Replacement);
  return Status;
}
