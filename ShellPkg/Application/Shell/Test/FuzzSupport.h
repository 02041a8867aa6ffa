/** @file
  What the fuzz targets of the shell core share, for the one source file
  of each target to include: pool memory, a boot services table whose
  AllocatePool and FreePool use the host heap and count the live buffers,
  so that a target can tell that an input left nothing allocated (every
  other service is null).  The assertion routine comes with every fuzz
  target (KovFuzzAssertion).
**/

#ifndef SHELL_FUZZ_SUPPORT_H_
#define SHELL_FUZZ_SUPPORT_H_

#include <Library/UefiBootServicesTableLib.h>

#include <cstdlib>

namespace Kov::Test {

inline size_t             gFuzzLiveBuffers = 0;
inline EFI_BOOT_SERVICES  gFuzzBootServices;

inline EFI_STATUS
EFIAPI
FuzzHeapAllocatePool (
  EFI_MEMORY_TYPE  PoolType,
  UINTN            Size,
  VOID             **Buffer
  )
{
  *Buffer = std::malloc ((Size == 0) ? 1 : Size);
  if (*Buffer == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }

  gFuzzLiveBuffers++;
  return EFI_SUCCESS;
}

inline EFI_STATUS
EFIAPI
FuzzHeapFreePool (
  VOID  *Buffer
  )
{
  std::free (Buffer);
  gFuzzLiveBuffers--;
  return EFI_SUCCESS;
}

/// Makes gBS the heap-backed table.
inline VOID
FuzzHeapPoolInstall (
  VOID
  )
{
  gFuzzBootServices.AllocatePool = FuzzHeapAllocatePool;
  gFuzzBootServices.FreePool     = FuzzHeapFreePool;
  gBS                            = &gFuzzBootServices;
}

} // namespace Kov::Test

#endif // SHELL_FUZZ_SUPPORT_H_
