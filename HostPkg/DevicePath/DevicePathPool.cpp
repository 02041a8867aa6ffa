/** @file
  Pool memory of the live DevicePathServices object.
**/

#include "DevicePathPool.h"

#include <cstring>

namespace Kov::Host::DevicePathInternal {
namespace {

// Keeps the one boot services pointer that pool copies are allocated from; paths and strings both
// go through PoolCopy. It is null until SetDevicePathPool names a table, and until then each copy
// fails with null.
EFI_BOOT_SERVICES  *mPoolServices = nullptr;

} // namespace

void
SetDevicePathPool (
  EFI_BOOT_SERVICES  *BootServices
  )
{
  mPoolServices = BootServices;
}

EFI_BOOT_SERVICES *
DevicePathPool ()
{
  return mPoolServices;
}

VOID *
PoolCopy (
  const void  *Data,
  size_t      Size
  )
{
  VOID  *Buffer = nullptr;

  if ((mPoolServices == nullptr) || EFI_ERROR (mPoolServices->AllocatePool (EfiBootServicesData, Size, &Buffer))) {
    return nullptr;
  }

  std::memcpy (Buffer, Data, Size);
  return Buffer;
}

EFI_DEVICE_PATH_PROTOCOL *
PoolPath (
  const std::vector<UINT8>  &Path
  )
{
  return static_cast<EFI_DEVICE_PATH_PROTOCOL *>(PoolCopy (Path.data (), Path.size ()));
}

CHAR16 *
PoolString (
  const std::u16string  &Text
  )
{
  // The extra unit copies the NUL that c_str guarantees: a 2-character text takes 6 bytes.
  return static_cast<CHAR16 *>(PoolCopy (Text.c_str (), (Text.size () + 1) * sizeof (CHAR16)));
}

} // namespace Kov::Host::DevicePathInternal
