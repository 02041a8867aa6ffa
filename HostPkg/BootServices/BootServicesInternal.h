/** @file
  The firmware core's own records: images and the StartImage contexts that
  Exit returns to.
**/

#ifndef KOV_HOST_BOOT_SERVICES_INTERNAL_H_
#define KOV_HOST_BOOT_SERVICES_INTERNAL_H_

#include "HostBootServices.h"

#include <Core/PeCoffLoader.h>

#include <csetjmp>
#include <cstring>

namespace Kov::Host {

//
// One StartImage in progress.  Exit stores the image's result here and
// jumps back into the StartImage frame that owns the record; the record
// lives on the heap, so nothing read after the jump lives in a frame that
// setjmp returned into twice.
//
struct HostFirmware::START_CONTEXT {
  std::jmp_buf    Jump;
  EFI_HANDLE      Image        = nullptr;
  EFI_STATUS      ExitStatus   = EFI_SUCCESS;
  UINTN           ExitDataSize = 0;
  CHAR16          *ExitData    = nullptr;
};

struct HostFirmware::IMAGE_RECORD {
  EFI_HANDLE                      Handle = nullptr;
  std::string                     Name;
  std::unique_ptr<LoadedImage>    Image;                    // null for the firmware image
  EFI_LOADED_IMAGE_PROTOCOL       Info            = {};
  EFI_DEVICE_PATH_PROTOCOL        *LoadedImagePath = nullptr;   // the platform's pool copy, or null
  bool                            Started         = false;
};

/// The bits of an enumeration parameter that an image passed.  Images pass
/// any 32-bit value, which may be no valid value of the enumeration, so the
/// parameter is never loaded as the enumeration itself.
template <typename ENUM>
UINT32
RawValue (
  const ENUM  &Value
  )
{
  UINT32  Raw;

  static_assert (sizeof (ENUM) == sizeof (UINT32), "UEFI enumerations are 32 bits");
  std::memcpy (&Raw, &Value, sizeof (Raw));
  return Raw;
}

/// The names of FilePath's nodes joined into one path; FALSE when the
/// path is malformed, holds a node that is no file path node, or names
/// nothing.
bool
FilePathText (
  const EFI_DEVICE_PATH_PROTOCOL  *FilePath,
  std::u16string                  &Text
  );

} // namespace Kov::Host

#endif // KOV_HOST_BOOT_SERVICES_INTERNAL_H_
