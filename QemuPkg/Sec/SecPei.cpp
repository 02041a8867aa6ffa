/** @file
  The steps from SEC into the PEI foundation.  Copying the PEI volume is
  done here; placing the main volume, finding the foundation's file and the
  call with the hand-off record need the firmware-volume and hand-off
  layouts and report EFI_UNSUPPORTED until they use them.
**/

#include "Sec.h"

#include <Library/BaseMemoryLib.h>
#include <QemuPlatform.h>

namespace {

//
// Where a firmware volume header keeps its length and its "_FVH" signature.
//
constexpr UINTN   kVolumeLengthOffset    = 32;
constexpr UINTN   kVolumeSignatureOffset = 40;
constexpr UINT32  kVolumeSignature       = SIGNATURE_32 ('_', 'F', 'V', 'H');
constexpr UINT64  kVolumeHeaderMinimum   = 56;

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
  const UINT8  *Flash = reinterpret_cast<const UINT8 *>(static_cast<UINTN>(QEMU_PEI_VOLUME_BASE));
  UINT32       Signature;
  UINT64       Length;

  CopyBytes (&Signature, Flash + kVolumeSignatureOffset, sizeof (Signature));
  if (Signature != kVolumeSignature) {
    return EFI_NOT_FOUND;
  }

  CopyBytes (&Length, Flash + kVolumeLengthOffset, sizeof (Length));
  if ((Length < kVolumeHeaderMinimum) || (Length > kPeiVolumeLimit)) {
    return EFI_VOLUME_CORRUPTED;
  }

  CopyBytes (reinterpret_cast<VOID *>(static_cast<UINTN>(QEMU_PEI_VOLUME_RAM_BASE)), Flash, static_cast<UINTN>(Length));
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
