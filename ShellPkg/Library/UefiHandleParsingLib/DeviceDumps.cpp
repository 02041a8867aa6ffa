/** @file
  Descriptions of USB interfaces, debug support, partitions, the supported
  firmware interface revision, EDID blocks and bus driver overrides.
**/

#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/ShellLib.h>
#include <Library/UefiLib.h>

#include "ProtocolDumps.h"

namespace HandleParsing {
namespace {

// Builds text descriptions of several device-related protocols. Each public function looks up its
// protocol on the handle through InterfaceOf and returns a new string, or null when the protocol
// is absent or cannot be described. Verbose matters differently: the EDID functions fall back to a
// short name without it, the specification version ignores it, and the others return null. The two
// EDID functions share DumpEdid, which is steered by a constant record. No state is kept between
// calls.
struct ISA_NAME {
  EFI_INSTRUCTION_SET_ARCHITECTURE    Isa;
  CONST CHAR16                        *Name;
};

constexpr ISA_NAME  kIsaNames[] = {
  { IsaIa32, u"IA-32" },
  { IsaIpf,  u"IPF"   },
  { IsaEbc,  u"EBC"   },
};

// Indexed directly by the protocol's Type field, so the order must follow the UEFI numbering: 0
// other, 1 MBR, 2 GPT.
constexpr DUMP_TEXT  kPartitionTypeTexts[] = {
  DumpTextPartitionOther,
  DumpTextPartitionMbr,
  DumpTextPartitionGpt,
};

// The formatted revision is short; the buffer has the size it always had.
constexpr UINTN  kSpecVersionBytes = 60;

/// Where the two EDID protocols differ: their GUID, short name and texts.
struct EDID_KIND {
  CONST EFI_GUID  *Guid;
  CONST CHAR16    *Name;
  DUMP_TEXT       SizeText;
  DUMP_TEXT       DataText;
};

// Both protocols are one size and one pointer to the bytes.
static_assert (sizeof (EFI_EDID_DISCOVERED_PROTOCOL) == sizeof (EFI_EDID_ACTIVE_PROTOCOL), "EDID records alike");
static_assert (OFFSET_OF (EFI_EDID_DISCOVERED_PROTOCOL, Edid) == OFFSET_OF (EFI_EDID_ACTIVE_PROTOCOL, Edid),
               "EDID records alike");

constexpr EDID_KIND  kEdidDiscovered = { &gEfiEdidDiscoveredProtocolGuid, u"EDIDDiscovered", DumpTextEdidDiscoveredSize, DumpTextEdidDiscoveredData };
constexpr EDID_KIND  kEdidActive     = { &gEfiEdidActiveProtocolGuid, u"EDIDActive", DumpTextEdidActiveSize, DumpTextEdidActiveData };

CHAR16 *
DumpEdid (
  IN EFI_HANDLE       TheHandle,
  IN BOOLEAN          Verbose,
  IN CONST EDID_KIND  &Kind
  )
{
  // Both protocols are read through the active one's type. That holds only as long as the layouts
  // agree, which the static assertions above enforce.
  CONST EFI_EDID_ACTIVE_PROTOCOL  *Edid = static_cast<CONST EFI_EDID_ACTIVE_PROTOCOL *>(InterfaceOf (TheHandle, Kind.Guid));

  if (Edid == NULL) {
    return NULL;
  }

  // Comes after the lookup, so even the short name is given only for a handle that carries the
  // protocol.
  if (!Verbose) {
    return AppendFormatted (NULL, u"%s", Kind.Name);
  }

  CHAR16  *Result = NULL;
  if (!AppendDumpText (&Result, Kind.SizeText, Edid->SizeOfEdid)) {
    return NULL;
  }

  // A size without bytes is reported but not dumped.
  if ((Edid->SizeOfEdid != 0) && (Edid->Edid != NULL)) {
    if (!AppendDumpText (&Result, Kind.DataText)) {
      return NULL;
    }

    // The dump takes over the text so far and its return value replaces Result; the old pointer
    // must not be used afterwards.
    Result = HexDumpAppendToString (Result, 4, 0, Edid->SizeOfEdid, Edid->Edid);
  }

  return Result;
}

} // namespace

CHAR16 *
DumpUsbIo (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  )
{
  if (!Verbose) {
    return NULL;
  }

  EFI_USB_IO_PROTOCOL  *UsbIo = static_cast<EFI_USB_IO_PROTOCOL *>(InterfaceOf (TheHandle, &gEfiUsbIoProtocolGuid));
  if (UsbIo == NULL) {
    return NULL;
  }

  EFI_USB_INTERFACE_DESCRIPTOR  Interface = {};
  if (EFI_ERROR (UsbIo->UsbGetInterfaceDescriptor (UsbIo, &Interface))) {
    return NULL;
  }

  CHAR16  *Result = NULL;
  AppendDumpText (&Result, DumpTextUsbIo, Interface.InterfaceNumber, Interface.InterfaceClass,
                  Interface.InterfaceSubClass, Interface.InterfaceProtocol);
  return Result;
}

CHAR16 *
DumpDebugSupport (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  )
{
  if (!Verbose) {
    return NULL;
  }

  EFI_DEBUG_SUPPORT_PROTOCOL  *Debug = static_cast<EFI_DEBUG_SUPPORT_PROTOCOL *>(InterfaceOf (TheHandle, &gEfiDebugSupportProtocolGuid));
  if (Debug == NULL) {
    return NULL;
  }

  CHAR16  *Result = NULL;
  for (CONST ISA_NAME &Known : kIsaNames) {
    if (Known.Isa == Debug->Isa) {
      AppendDumpText (&Result, DumpTextDebugIsa, Known.Name);
      return Result;
    }
  }

  // Other instruction sets are shown by their machine-type number.
  CHAR16  Number[sizeof ("0x00000000")];
  // The format pads to four digits but does not cut: 0x64 gives 0x0064, and a full 32-bit value
  // takes eight digits. With the prefix and the terminator that is 11 characters, just what Number
  // holds. The size is passed in bytes, here 22.
  WideFormatToBuffer (Number, sizeof (Number), u"0x%04x", static_cast<UINT32>(Debug->Isa));
  AppendDumpText (&Result, DumpTextDebugUnknownIsa, Number);
  return Result;
}

CHAR16 *
DumpPartitionInfo (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  )
{
  if (!Verbose) {
    return NULL;
  }

  EFI_PARTITION_INFO_PROTOCOL  *Partition = static_cast<EFI_PARTITION_INFO_PROTOCOL *>(InterfaceOf (TheHandle, &gEfiPartitionInfoProtocolGuid));
  // Type comes from the protocol and becomes an array index below, so a value of 3 or more ends
  // here with no description.
  if ((Partition == NULL) || (Partition->Type >= ARRAY_SIZE (kPartitionTypeTexts))) {
    return NULL;
  }

  CHAR16  *Type   = FetchDumpText (kPartitionTypeTexts[Partition->Type]);
  // Only the value 1 is shown as a system partition; any other value gets the "no" text.
  CHAR16  *System = FetchDumpText ((Partition->System == 1) ? DumpTextPartitionSystemYes : DumpTextPartitionSystemNo);
  // Both texts are needed. If only one could be fetched the result is null, and the one that was
  // fetched is still freed below.
  CHAR16  *Result = ((Type != NULL) && (System != NULL)) ? AppendFormatted (NULL, u"%s\r\n%s", Type, System) : NULL;

  if (Type != NULL) {
    PoolFree (Type);
  }

  if (System != NULL) {
    PoolFree (System);
  }

  return Result;
}

CHAR16 *
DumpSupportedSpecVersion (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  )
{
  EFI_SUPPORTED_EFI_SPEC_VERSION  *Version = static_cast<EFI_SUPPORTED_EFI_SPEC_VERSION *>(InterfaceOf (TheHandle, &gEfiSupportedEfiSpecVersionGuid));

  if (Version == NULL) {
    return NULL;
  }

  CHAR16  *Result = static_cast<CHAR16 *>(PoolAllocZeroed (kSpecVersionBytes));
  if (Result != NULL) {
    // The text takes 10 characters and a terminator, 22 of the 60 bytes.
    WideFormatToBuffer (Result, kSpecVersionBytes, u"0x%08x", Version->SupportedVersion);
  }

  return Result;
}

CHAR16 *
DumpEdidDiscovered (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  )
{
  return DumpEdid (TheHandle, Verbose, kEdidDiscovered);
}

CHAR16 *
DumpEdidActive (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  )
{
  return DumpEdid (TheHandle, Verbose, kEdidActive);
}

CHAR16 *
DumpBusSpecificDriverOverride (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  )
{
  if (!Verbose) {
    return NULL;
  }

  EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL  *Override = static_cast<EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL *>(InterfaceOf (TheHandle, &gEfiBusSpecificDriverOverrideProtocolGuid));
  if (Override == NULL) {
    return NULL;
  }

  // Starts from an empty string because a null Result means a failed allocation and stops the
  // loop. A bus that names no driver therefore yields an empty string, not null.
  CHAR16      *Result = AppendFormatted (NULL, u"");
  // GetDriver reads this handle as the previous driver and overwrites it with the next one; null
  // asks for the first. It must keep its value from one pass to the next.
  EFI_HANDLE  Driver  = NULL;
  BOOLEAN     First   = TRUE;

  while (Result != NULL) {
    EFI_HANDLE  Previous = Driver;

    // A bus that hands out the same driver again would never end the walk.
    if (EFI_ERROR (Override->GetDriver (Override, &Driver)) || (Driver == NULL) || (Driver == Previous)) {
      break;
    }

    EFI_LOADED_IMAGE_PROTOCOL  *Image = static_cast<EFI_LOADED_IMAGE_PROTOCOL *>(InterfaceOf (Driver, &gEfiLoadedImageProtocolGuid));
    // A driver without a loaded-image protocol leaves Path null and is still listed by its handle
    // index.
    CHAR16                     *Path  = (Image != NULL) ? DpToText (Image->FilePath, TRUE, TRUE) : NULL;

    if (!First) {
      // The line break goes in front of each entry but the first, so the text does not end in one.
      // AppendFormatted returns a new string, so the old one is freed even when the append failed;
      // a null Longer then ends the loop.
      CHAR16  *Longer = AppendFormatted (Result, u"\r\n");
      PoolFree (Result);
      Result = Longer;
    }

    if (Result != NULL) {
      AppendDumpText (&Result, DumpTextBusOverrideDriver, static_cast<UINT32>(HandleToIndex (Driver)), Path);
    }

    if (Path != NULL) {
      PoolFree (Path);
    }

    First = FALSE;
  }

  return Result;
}

} // namespace HandleParsing
