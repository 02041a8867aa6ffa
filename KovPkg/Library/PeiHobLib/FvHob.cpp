/** @file
  HOBs that hand firmware volumes to later phases, after a check that the
  volume lies on the alignment its header asks for.
**/

#include <Library/HobLib.h>

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>

namespace {

//
// Builds the HOB of Type and Length for a properly aligned volume, or
// returns null after the alignment assertion.
//
VOID *
CreateFvHob (
  IN UINT16                Type,
  IN UINT16                Length,
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                VolumeLength
  )
{
  EFI_HOB_FIRMWARE_VOLUME  *Hob;
  BOOLEAN                  Aligned = FvAlignmentOk (BaseAddress, VolumeLength);

  ASSERT (Aligned);
  if (!Aligned) {
    return NULL;
  }

  Hob = (EFI_HOB_FIRMWARE_VOLUME *)HobCreate (Type, Length);
  if (Hob != NULL) {
    Hob->BaseAddress = BaseAddress;
    Hob->Length      = VolumeLength;
  }

  return Hob;
}

VOID
CopyName (
  OUT EFI_GUID       *Destination,
  IN  CONST EFI_GUID *Source OPTIONAL
  )
{
  if (Source == NULL) {
    ZeroBytes (Destination, sizeof (EFI_GUID));
  } else {
    CopyBytes (Destination, Source, sizeof (EFI_GUID));
  }
}

} // namespace

BOOLEAN
FvAlignmentOk (
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                Length
  )
{
  UINT32  Attributes;
  UINT32  Alignment;

  //
  // The header is read through a pointer; a volume this processor cannot
  // reach has no header to read.
  //
  if ((BaseAddress > MAX_ADDRESS) || (sizeof (EFI_FIRMWARE_VOLUME_HEADER) - 1 > MAX_ADDRESS - BaseAddress)) {
    DEBUG ((DEBUG_ERROR, "Unaligned FvImage found at 0x%lx:0x%lx, the required alignment is 0x%x\n", BaseAddress, Length, 0));
    return FALSE;
  }

  //
  // The volume being checked may be misaligned for its own header record,
  // so the attributes are copied out rather than read in place.
  //
  CopyBytes (&Attributes, (UINT8 *)(UINTN)BaseAddress + OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, Attributes),
             sizeof (Attributes));
  if ((Attributes & EFI_FVB2_WEAK_ALIGNMENT) != 0) {
    return TRUE;
  }

  Alignment = 1U << ((Attributes & EFI_FVB2_ALIGNMENT) >> 16);
  if (Alignment < 8) {
    Alignment = 8;
  }

  if ((BaseAddress & (Alignment - 1)) == 0) {
    return TRUE;
  }

  DEBUG ((DEBUG_ERROR, "Unaligned FvImage found at 0x%lx:0x%lx, the required alignment is 0x%x\n", BaseAddress, Length,
          Alignment));
  return FALSE;
}

VOID
BuildFvHob (
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                Length
  )
{
  CreateFvHob (EFI_HOB_TYPE_FV, sizeof (EFI_HOB_FIRMWARE_VOLUME), BaseAddress, Length);
}

VOID
BuildFv2Hob (
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                Length,
  IN CONST EFI_GUID        *FvName,
  IN CONST EFI_GUID        *FileName
  )
{
  auto  *Hob = (EFI_HOB_FIRMWARE_VOLUME2 *)CreateFvHob (EFI_HOB_TYPE_FV2, sizeof (EFI_HOB_FIRMWARE_VOLUME2), BaseAddress,
                                                       Length);

  if (Hob != NULL) {
    CopyName (&Hob->FvName, FvName);
    CopyName (&Hob->FileName, FileName);
  }
}

VOID
BuildFv3Hob (
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                Length,
  IN UINT32                AuthenticationStatus,
  IN BOOLEAN               ExtractedFv,
  IN CONST EFI_GUID        *FvName OPTIONAL,
  IN CONST EFI_GUID        *FileName OPTIONAL
  )
{
  auto  *Hob = (EFI_HOB_FIRMWARE_VOLUME3 *)CreateFvHob (EFI_HOB_TYPE_FV3, sizeof (EFI_HOB_FIRMWARE_VOLUME3), BaseAddress,
                                                       Length);

  if (Hob != NULL) {
    Hob->AuthenticationStatus = AuthenticationStatus;
    Hob->ExtractedFv          = ExtractedFv;
    CopyName (&Hob->FvName, FvName);
    CopyName (&Hob->FileName, FileName);
  }
}
