/** @file
  What the file commands of the set (type, touch) share: opening the files
  that one argument names, with the set's messages for a name that matches
  nothing and for one that cannot be opened.
**/

#include <Library/BaseLib.h>

#include "UefiShellLevel3CommandsLib.h"

EFI_STATUS
Level3OpenPattern (
  IN  CONST CHAR16         *CommandName,
  IN  CONST CHAR16         *Pattern,
  IN  UINT64               OpenMode,
  IN  EFI_STRING_ID        FailureId,
  OUT EFI_SHELL_FILE_INFO  **Files
  )
{
  EFI_STATUS  Status;

  *Files = NULL;
  Status = LibOpenFileList (Pattern, OpenMode, Files);
  if (!EFI_ERROR (Status) && ((*Files == NULL) || IsListEmpty (&(*Files)->Link))) {
    Status = EFI_NOT_FOUND;
  }

  if (EFI_ERROR (Status)) {
    if (*Files != NULL) {
      LibFreeFileList (Files);
    }

    LEVEL3_PRINT ((Status == EFI_NOT_FOUND) ? STR_LEVEL3_FILE_NOT_FOUND : FailureId, CommandName, Pattern);
  }

  return Status;
}
