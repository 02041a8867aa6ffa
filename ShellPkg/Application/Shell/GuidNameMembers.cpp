/** @file
  The shell protocol's GUID-name members, served by the protocol-name table
  of the handle-parsing library.
**/

#include "ShellProtocolMembers.h"

#include <Library/BaseMemoryLib.h>
#include <Library/HandleParsingLib.h>
#include <Library/MemoryAllocationLib.h>

// Translates between GUIDs and names in both directions and accepts new pairs. The two lookups
// reject null pointers and report a miss as EFI_NOT_FOUND, while registration hands its arguments
// and status straight through.
EFI_STATUS
EFIAPI
GetGuidName (
  IN  CONST EFI_GUID  *Guid,
  OUT CONST CHAR16    **GuidName
  )
{
  if ((Guid == NULL) || (GuidName == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  CHAR16  *Name = GuidToNameString (Guid, NULL);

  // An empty name counts as a miss, but its buffer is not tracked yet and so must be freed here.
  if ((Name == NULL) || (Name[0] == u'\0')) {
    if (Name != NULL) {
      PoolFree (Name);
    }

    return EFI_NOT_FOUND;
  }

  *GuidName = (CONST CHAR16 *)TrackBufferToFree (Name);
  // When tracking yields null, *GuidName has already been overwritten with null.
  return (*GuidName == NULL) ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
GetGuidFromName (
  IN  CONST CHAR16  *GuidName,
  OUT EFI_GUID      *Guid
  )
{
  CONST EFI_GUID  *Found = NULL;

  if ((GuidName == NULL) || (Guid == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  EFI_STATUS  Status = NameToGuid (GuidName, NULL, &Found);

  if (EFI_ERROR (Status) || (Found == NULL)) {
    return EFI_NOT_FOUND;
  }

  // The caller gets its own copy of the GUID, not the pointer from the lookup; on failure *Guid
  // stays untouched.
  GuidAssign (Guid, Found);
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
ShellRegisterGuidName (
  IN CONST EFI_GUID  *Guid,
  IN CONST CHAR16    *GuidName
  )
{
  return RegisterGuidName (Guid, GuidName);
}
