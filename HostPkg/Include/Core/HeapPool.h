/** @file
  Boot services whose pool is the host heap and that offer nothing else:
  for fuzz targets of platform pieces that return pool memory, which run
  without an arena or a fake firmware.
**/

#ifndef HOST_CORE_HEAP_POOL_H_
#define HOST_CORE_HEAP_POOL_H_

#include <Uefi.h>

#include <cstdlib>

namespace Kov::Host {

/// The table, AllocatePool and FreePool set, every other member null.
inline EFI_BOOT_SERVICES *
HeapPoolBootServices ()
{
  static EFI_BOOT_SERVICES  Table = [] {
                                      EFI_BOOT_SERVICES  Services = {};
                                      Services.AllocatePool = [] (EFI_MEMORY_TYPE, UINTN Size, VOID **Buffer) EFIAPI {
                                                                *Buffer = std::malloc (Size);
                                                                return (*Buffer != nullptr) ? EFI_SUCCESS
                                                                                            : EFI_OUT_OF_RESOURCES;
                                                              };
                                      Services.FreePool = [] (VOID *Buffer) EFIAPI {
                                                            std::free (Buffer);
                                                            return EFI_SUCCESS;
                                                          };
                                      return Services;
                                    } ();

  return &Table;
}

} // namespace Kov::Host

#endif // HOST_CORE_HEAP_POOL_H_
