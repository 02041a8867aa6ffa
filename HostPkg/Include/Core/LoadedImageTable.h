/** @file
  The images loaded into the arena, by address.

  The trap handler asks, from inside a signal handler, whether a faulting
  instruction belongs to a loaded image.  The table is therefore a fixed
  array of slots read and written atomically, without locks or allocation;
  a lookup is safe in a signal handler.  The loader enters and removes
  images itself.
**/

#ifndef HOST_CORE_LOADED_IMAGE_TABLE_H_
#define HOST_CORE_LOADED_IMAGE_TABLE_H_

#include <Core/PeCoffLoader.h>

namespace Kov::Host {

inline constexpr UINTN  kMaxLoadedImages = 512;

/// EFI_OUT_OF_RESOURCES when every slot is taken.
EFI_STATUS
LoadedImageTableAdd (
  const LoadedImage  *Image
  );

VOID
LoadedImageTableRemove (
  const LoadedImage  *Image
  );

/// The loaded image whose memory holds Address, or null.
const LoadedImage *
LoadedImageTableFind (
  UINT64  Address
  );

} // namespace Kov::Host

#endif // HOST_CORE_LOADED_IMAGE_TABLE_H_
