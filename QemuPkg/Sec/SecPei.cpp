/** @file
  The steps from SEC into the PEI foundation.  Copying the PEI volume is
  done here; placing the main volume, finding the foundation's file and the
  call with the hand-off record need the firmware-volume and hand-off
  layouts and report EFI_UNSUPPORTED until they use them.
**/

#include "Sec.h"

#include <Library/BaseMemoryLib.h>
#include <Pi/PiFirmwareVolume.h>
#include <QemuPlatform.h>

namespace {

//
// The copy must fit the flash range it comes from and must not run into the
// main volume's place above it in RAM.
//
constexpr UINT64  kPeiVolumeLimit =
  (QEMU_PEI_VOLUME_SIZE < QEMU_MAIN_VOLUME_RAM_BASE - QEMU_PEI_VOLUME_RAM_BASE)
  ? QEMU_PEI_VOLUME_SIZE
  : QEMU_MAIN_VOLUME_RAM_BASE - QEMU_PEI_VOLUME_RAM_BASE;

} // namespace

EFI_STATUS
SecCopyPeiVolume (
  OUT UINTN  *VolumeBase
  )
{
  const auto  *Volume = reinterpret_cast<const EFI_FIRMWARE_VOLUME_HEADER *>(static_cast<UINTN>(QEMU_PEI_VOLUME_BASE));

  if (Volume->Signature != EFI_FVH_SIGNATURE) {
    return EFI_NOT_FOUND;
  }

  if ((Volume->FvLength < sizeof (EFI_FIRMWARE_VOLUME_HEADER)) || (Volume->FvLength > kPeiVolumeLimit)) {
    return EFI_VOLUME_CORRUPTED;
  }

  CopyBytes (reinterpret_cast<VOID *>(static_cast<UINTN>(QEMU_PEI_VOLUME_RAM_BASE)), Volume, static_cast<UINTN>(Volume->FvLength));
  *VolumeBase = QEMU_PEI_VOLUME_RAM_BASE;
  return EFI_SUCCESS;
}

EFI_STATUS
SecPlaceMainVolume (
  VOID
  )
{
  return EFI_UNSUPPORTED;
}

EFI_STATUS
SecFindPeiFoundation (
  IN  UINTN  VolumeBase,
  OUT UINTN  *EntryPoint
  )
{
  return EFI_UNSUPPORTED;
}

EFI_STATUS
SecCallPeiFoundation (
  IN UINTN  VolumeBase,
  IN UINTN  EntryPoint
  )
{
  return EFI_UNSUPPORTED;
}
