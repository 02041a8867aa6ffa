/** @file
  The temporary-RAM-support PPI: SEC's way of moving temporary RAM into
  permanent memory and continuing on the new stack.
**/

#ifndef KOV_PPI_TEMPORARY_RAM_SUPPORT_H_
#define KOV_PPI_TEMPORARY_RAM_SUPPORT_H_

#include <PiPei.h>

inline constexpr EFI_GUID  gEfiTemporaryRamSupportPpiGuid = {
  0xDBE23AA9, 0xA345, 0x4B97, { 0x85, 0xB6, 0xB2, 0x26, 0xF1, 0x61, 0x73, 0x89 }
};

/// Copies CopySize bytes of temporary RAM to PermanentMemoryBase and
/// returns on the moved stack: the caller's frame lives on in the copy.
typedef
EFI_STATUS
(EFIAPI *TEMPORARY_RAM_MIGRATION)(
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_PHYSICAL_ADDRESS    TemporaryMemoryBase,
  IN EFI_PHYSICAL_ADDRESS    PermanentMemoryBase,
  IN UINTN                   CopySize
  );

typedef struct {
  TEMPORARY_RAM_MIGRATION    TemporaryRamMigration;
} EFI_PEI_TEMPORARY_RAM_SUPPORT_PPI;

#endif // KOV_PPI_TEMPORARY_RAM_SUPPORT_H_
