/** @file
  Descriptions of device paths and block devices.
**/

#include <Library/BaseLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>

#include "ProtocolDumps.h"

namespace HandleParsing {
namespace {

// The short form keeps the end of a long path, where the nodes that tell
// devices apart are.
constexpr UINTN  kShortPathLength = 30;
// Two dots and 28 characters make 30, so a shortened path is no longer than the longest one shown
// whole.
constexpr UINTN  kShortPathTail   = 28;

// Serves both device path dumps, which differ only in the GUID. The text returned is a pool buffer
// that passes to the caller.
CHAR16 *
DumpPathOf (
  IN EFI_HANDLE      TheHandle,
  IN CONST EFI_GUID  *Guid,
  IN BOOLEAN         Verbose
  )
{
  EFI_DEVICE_PATH_PROTOCOL  *Path = static_cast<EFI_DEVICE_PATH_PROTOCOL *>(InterfaceOf (TheHandle, Guid));

  if (Path == NULL) {
    return NULL;
  }

  CHAR16  *Text = DpToText (Path, TRUE, TRUE);
  if (Text == NULL) {
    return NULL;
  }

  CHAR16  *Result = NULL;
  UINTN   Length  = StrLen (Text);
  if (Verbose) {
    Result = AppendFormatted (NULL, u"  %s", Text);
  } else if (Length > kShortPathLength) {
    // A path of 31 characters is shown from index 3 on: ".." and its last 28. Since Length is
    // above 30 here, the start cannot fall before the text.
    Result = AppendFormatted (NULL, u"..%s", Text + Length - kShortPathTail);
  } else {
    // Text itself becomes the result, so this branch must leave before the free below.
    return Text;
  }

  PoolFree (Text);
  return Result;
}

} // namespace

// An open with GET_PROTOCOL needs no matching close, so callers just drop the pointer. They get
// null both for a missing protocol and for one installed with a null interface.
VOID *
InterfaceOf (
  IN EFI_HANDLE      TheHandle,
  IN CONST EFI_GUID  *Guid
  )
{
  VOID  *Interface = NULL;

  if (EFI_ERROR (gBS->OpenProtocol (TheHandle, Guid, &Interface, gImageHandle, NULL, EFI_OPEN_PROTOCOL_GET_PROTOCOL))) {
    return NULL;
  }

  return Interface;
}

CHAR16 *
DumpDevicePath (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  )
{
  return DumpPathOf (TheHandle, &gEfiDevicePathProtocolGuid, Verbose);
}

CHAR16 *
DumpImageDevicePath (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  )
{
  return DumpPathOf (TheHandle, &gEfiLoadedImageDevicePathProtocolGuid, Verbose);
}

// Gives text only when Verbose is set; null otherwise means no usable interface or a failed
// allocation.
CHAR16 *
DumpBlockIo (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  )
{
  if (!Verbose) {
    return NULL;
  }

  EFI_BLOCK_IO_PROTOCOL  *BlockIo = static_cast<EFI_BLOCK_IO_PROTOCOL *>(InterfaceOf (TheHandle, &gEfiBlockIoProtocolGuid));
  // Media is checked as well, because the probe below already reads the media ID through it.
  if ((BlockIo == NULL) || (BlockIo->Media == NULL)) {
    return NULL;
  }

  //
  // A read of no bytes makes the driver look at its medium again, so that
  // the media record below is current.
  //
  UINT8  Probe = 0;
  // The status is ignored, since the dump is wanted even without a medium. Probe only supplies a
  // valid address; with a size of 0 nothing is stored in it.
  BlockIo->ReadBlocks (BlockIo, BlockIo->Media->MediaId, 0, 0, &Probe);

  CHAR16  *Format = FetchDumpText (DumpTextBlockIo);
  if (Format == NULL) {
    return NULL;
  }

  // Fetched after the probe, so a driver that replaced its media record is followed to the new
  // one.
  CONST EFI_BLOCK_IO_MEDIA  *Media  = BlockIo->Media;
  // The arguments must keep the order and widths of DumpTextBlockIo. LastBlock is an index from 0,
  // hence the + 1: with 512-byte blocks and a LastBlock of 2047 the size is 2048 * 512 = 1048576
  // bytes.
  CHAR16                    *Result = AppendFormatted (
                                        NULL,
                                        Format,
                                        Media->RemovableMedia ? u"Removable " : u"Fixed ",
                                        Media->MediaPresent ? u"" : u"not-present ",
                                        Media->MediaId,
                                        Media->BlockSize,
                                        Media->LastBlock,
                                        (Media->LastBlock + 1) * Media->BlockSize,
                                        Media->LogicalPartition ? u"partition" : u"raw",
                                        Media->ReadOnly ? u"ro" : u"rw",
                                        Media->WriteCaching ? u"cached" : u"!cached"
                                        );
  PoolFree (Format);
  return Result;
}

} // namespace HandleParsing
