/** @file
  Pool memory for the paths and strings the protocol members return.
**/

#ifndef KOV_HOST_DEVICE_PATH_POOL_H_
#define KOV_HOST_DEVICE_PATH_POOL_H_

#include <HostDevicePath.h>

namespace Kov::Host::DevicePathInternal {

/// Names the boot services whose pool serves the members (null: none).
void
SetDevicePathPool (
  EFI_BOOT_SERVICES  *BootServices
  );

EFI_BOOT_SERVICES *
DevicePathPool ();

/// A pool copy of Size bytes (null when the pool is out of memory).
VOID *
PoolCopy (
  const void  *Data,
  size_t      Size
  );

/// A pool copy of a path built on the host.
EFI_DEVICE_PATH_PROTOCOL *
PoolPath (
  const std::vector<UINT8>  &Path
  );

/// A NUL-terminated pool copy of Text.
CHAR16 *
PoolString (
  const std::u16string  &Text
  );

} // namespace Kov::Host::DevicePathInternal

#endif // KOV_HOST_DEVICE_PATH_POOL_H_
