/** @file
  Calling into an image.

  Images use the Microsoft x64 convention (EFIAPI), which the host compiler
  speaks through __attribute__ ((ms_abi)) function pointers; the image runs
  on the host thread's own stack (it is built without a red zone, and
  AddressSanitizer's fake stacks hold only instrumented locals, never the
  stack pointer).  Port I/O and the other privileged instructions the image
  executes need the trap handler installed.
**/

#ifndef HOST_CORE_IMAGE_ENTRY_H_
#define HOST_CORE_IMAGE_ENTRY_H_

#include <Core/PeCoffLoader.h>

namespace Kov::Host {

/// Calls the entry point of Image with the image handle and system table it
/// receives, and returns what it returns.
EFI_STATUS
CallImageEntryPoint (
  IN const LoadedImage  &Image,
  IN EFI_HANDLE         ImageHandle,
  IN EFI_SYSTEM_TABLE   *SystemTable
  );

} // namespace Kov::Host

#endif // HOST_CORE_IMAGE_ENTRY_H_
