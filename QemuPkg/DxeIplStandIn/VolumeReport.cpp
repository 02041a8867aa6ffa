/** @file
  The firmware volumes the foundation knows, with their files, through the
  PEI services: what the early phase could dispatch.
**/

#include "DxeIplStandIn.h"

#include <Library/DebugLib.h>

namespace {

// The user-interface name of a file, or an empty text.
CONST CHAR16 *
FileName (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_PEI_FILE_HANDLE     File
  )
{
  VOID  *Name;

  if (EFI_ERROR ((*PeiServices)->FfsFindSectionData (PeiServices, EFI_SECTION_USER_INTERFACE, File, &Name))) {
    return u"";
  }

  return (CONST CHAR16 *)Name;
}

} // namespace

VOID
ReportVolumes (
  IN CONST EFI_PEI_SERVICES  **PeiServices
  )
{
  EFI_PEI_FV_HANDLE  Volume;

  for (UINTN Instance = 0; !EFI_ERROR ((*PeiServices)->FfsFindNextVolume (PeiServices, Instance, &Volume)); Instance++) {
    EFI_FV_INFO          VolumeInfo;
    EFI_PEI_FILE_HANDLE  File = NULL;

    if (EFI_ERROR ((*PeiServices)->FfsGetVolumeInfo (Volume, &VolumeInfo))) {
      DEBUG ((DEBUG_INFO, "volume %u: no information\n", (UINT32)Instance));
      continue;
    }

    DEBUG ((DEBUG_INFO, "volume %u at 0x%08x, 0x%lx bytes, name %g:\n", (UINT32)Instance, (UINT32)(UINTN)VolumeInfo.FvStart, VolumeInfo.FvSize, &VolumeInfo.FvName));
    while (!EFI_ERROR ((*PeiServices)->FfsFindNextFile (PeiServices, EFI_FV_FILETYPE_ALL, Volume, &File))) {
      EFI_FV_FILE_INFO  FileInfo;

      if (EFI_ERROR ((*PeiServices)->FfsGetFileInfo (File, &FileInfo))) {
        continue;
      }

      DEBUG ((DEBUG_INFO, "  file %g type 0x%02x %s\n", &FileInfo.FileName, (UINT32)FileInfo.FileType, FileName (PeiServices, File)));
    }
  }
}
