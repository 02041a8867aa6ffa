/** @file
  Calling the entry point of an image.
**/

#include <Core/ImageEntry.h>

namespace Kov::Host {

//
// The function-type check of UndefinedBehaviorSanitizer reads a signature
// in front of the called function; the image's code has none, and the
// bytes in front of its entry point are the image's own.
//
__attribute__ ((no_sanitize ("function")))
EFI_STATUS
CallImageEntryPoint (
  IN const LoadedImage  &Image,
  IN EFI_HANDLE         ImageHandle,
  IN EFI_SYSTEM_TABLE   *SystemTable
  )
{
  return Image.EntryPointFunction () (ImageHandle, SystemTable);
}

} // namespace Kov::Host
