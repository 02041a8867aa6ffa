/** @file
  Description of a loaded image: its name, where it came from, where it
  lies and the memory types it uses.
**/

#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Protocol/FirmwareVolume2.h>

#include "ProtocolDumps.h"

namespace HandleParsing {
namespace {

constexpr CONST CHAR16  *kMemoryTypeNames[] = {
  u"EfiReservedMemoryType",
  u"EfiLoaderCode",
  u"EfiLoaderData",
  u"EfiBootServicesCode",
  u"EfiBootServicesData",
  u"EfiRuntimeServicesCode",
  u"EfiRuntimeServicesData",
  u"EfiConventionalMemory",
  u"EfiUnusableMemory",
  u"EfiACPIReclaimMemory",
  u"EfiACPIMemoryNVS",
  u"EfiMemoryMappedIO",
  u"EfiMemoryMappedIOPortSpace",
  u"EfiPalCode",
  NULL,                       // persistent memory has no name here
  u"EfiMaxMemoryType",
};

static_assert (ARRAY_SIZE (kMemoryTypeNames) == EfiMaxMemoryType + 1, "one name slot per memory type");

/// The user-interface name of an image loaded from a firmware volume
/// file, from the volume on the image's device, or null.
CHAR16 *
FirmwareVolumeNameOf (
  IN CONST EFI_LOADED_IMAGE_PROTOCOL  *Image
  )
{
  CONST EFI_DEVICE_PATH_PROTOCOL  *Node = Image->FilePath;

  if ((Node == NULL) || (Node->Type != MEDIA_DEVICE_PATH) || (Node->SubType != MEDIA_PIWG_FW_FILE_DP)) {
    return NULL;
  }

  EFI_FIRMWARE_VOLUME2_PROTOCOL  *Volume = NULL;
  if (EFI_ERROR (gBS->HandleProtocol (Image->DeviceHandle, &gEfiFirmwareVolume2ProtocolGuid,
                                      reinterpret_cast<VOID **>(&Volume))) || (Volume == NULL))
  {
    return NULL;
  }

  // The node is not aligned: its file name is copied out before use.
  EFI_GUID  FileName;
  CopyBytes (&FileName, &reinterpret_cast<CONST MEDIA_FW_VOL_FILEPATH_DEVICE_PATH *>(Node)->FvFileName,
             sizeof (FileName));

  VOID    *Name       = NULL;
  UINTN   NameSize    = 0;
  UINT32  Authentication = 0;
  if (EFI_ERROR (Volume->ReadSection (Volume, &FileName, EFI_SECTION_USER_INTERFACE, 0, &Name, &NameSize,
                                      &Authentication)))
  {
    return NULL;
  }

  return static_cast<CHAR16 *>(Name);
}

} // namespace

CONST CHAR16 *
MemoryTypeName (
  IN EFI_MEMORY_TYPE  Type
  )
{
  UINTN  Index = static_cast<UINTN>(Type);

  return (Index < ARRAY_SIZE (kMemoryTypeNames)) ? kMemoryTypeNames[Index] : NULL;
}

CHAR16 *
DumpLoadedImage (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  )
{
  EFI_LOADED_IMAGE_PROTOCOL  *Image = static_cast<EFI_LOADED_IMAGE_PROTOCOL *>(InterfaceOf (TheHandle, &gEfiLoadedImageProtocolGuid));

  if (Image == NULL) {
    return NULL;
  }

  CHAR16  *Name = FirmwareVolumeNameOf (Image);
  CHAR16  *Path = (Verbose || (Name == NULL)) ? DpToText (Image->FilePath, TRUE, TRUE) : NULL;

  if (!Verbose) {
    return (Name != NULL) ? Name : Path;
  }

  CHAR16  *Result = NULL;
  BOOLEAN  Named  = (Name == NULL) || AppendDumpText (&Result, DumpTextImageName, Name);

  if (Named) {
    // The formats read the pointers as 32-bit values.
    AppendDumpText (
      &Result,
      DumpTextLoadedImage,
      Image->Revision,
      static_cast<UINT32>(reinterpret_cast<UINTN>(Image->ParentHandle)),
      static_cast<UINT32>(reinterpret_cast<UINTN>(Image->SystemTable)),
      static_cast<UINT32>(reinterpret_cast<UINTN>(Image->DeviceHandle)),
      Path,
      PdbFileNameOf (Image->ImageBase, Image->ImageSize),
      Image->LoadOptionsSize,
      static_cast<UINT32>(reinterpret_cast<UINTN>(Image->LoadOptions)),
      static_cast<UINT32>(reinterpret_cast<UINTN>(Image->ImageBase)),
      Image->ImageSize,
      MemoryTypeName (Image->ImageCodeType),
      MemoryTypeName (Image->ImageDataType),
      static_cast<UINT32>(reinterpret_cast<UINTN>(Image->Unload))
      );
  }

  if (Name != NULL) {
    PoolFree (Name);
  }

  if (Path != NULL) {
    PoolFree (Path);
  }

  return Result;
}

} // namespace HandleParsing
