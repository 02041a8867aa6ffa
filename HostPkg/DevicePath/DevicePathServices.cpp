/** @file
  The protocol records of the device-path services.
**/

#include "DevicePathMembers.h"
#include "DevicePathPool.h"

#include <cstdio>
#include <cstdlib>

namespace Kov::Host {

using namespace DevicePathInternal;

DevicePathServices::DevicePathServices (
  EFI_BOOT_SERVICES  *BootServices
  )
  : Utilities{
      UtilGetDevicePathSize,
      UtilDuplicateDevicePath,
      UtilAppendDevicePath,
      UtilAppendDeviceNode,
      UtilAppendDevicePathInstance,
      UtilGetNextDevicePathInstance,
      UtilIsDevicePathMultiInstance,
      UtilCreateDeviceNode
    },
    ToText{ TextConvertDeviceNodeToText, TextConvertDevicePathToText },
    FromText{ TextConvertTextToDeviceNode, TextConvertTextToDevicePath }
{
  //
  // The members reach the pool through one module-wide pointer; a second
  // object would silently take it over from the first.
  //
  if ((DevicePathPool () != nullptr) || (BootServices == nullptr)) {
    std::fprintf (stderr, "DevicePathServices: one object at a time, with boot services\n");
    std::abort ();
  }

  SetDevicePathPool (BootServices);
}

DevicePathServices::~DevicePathServices ()
{
  SetDevicePathPool (nullptr);
}

} // namespace Kov::Host
