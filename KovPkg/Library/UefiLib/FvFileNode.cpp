/** @file
  The file name of a firmware-volume file device-path node.
**/

#include <Library/DebugLib.h>
#include <Library/UefiLib.h>
#include <Protocol/DevicePath.h>

CONST EFI_GUID *
FvFileNodeName (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *FvDevicePathNode
  )
{
  ASSERT (FvDevicePathNode != NULL);

  //
  // Nodes lie at any byte address, so the name is found by its offset
  // rather than through a (4-byte aligned) node record.
  //
  if ((FvDevicePathNode->Type == MEDIA_DEVICE_PATH) && (FvDevicePathNode->SubType == MEDIA_PIWG_FW_FILE_DP)) {
    return reinterpret_cast<CONST EFI_GUID *>(
             reinterpret_cast<CONST UINT8 *>(FvDevicePathNode) + OFFSET_OF (MEDIA_FW_VOL_FILEPATH_DEVICE_PATH, FvFileName)
             );
  }

  return NULL;
}
