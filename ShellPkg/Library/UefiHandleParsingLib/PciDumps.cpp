/** @file
  Descriptions of PCI root bridges (with the resources they decode) and of
  PCI functions (with their configuration header).
**/

#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>

#include "ProtocolDumps.h"

namespace HandleParsing {
namespace {

// An ACPI QWORD address-space descriptor, 46 bytes, as the bridge lists
// them; the list is not aligned, so its fields are copied out.
constexpr UINT8  kQwordDescriptor   = 0x8A;
constexpr UINTN  kQwordSize         = 46;
constexpr UINTN  kQwordResourceType = 3;
constexpr UINTN  kQwordSpecificFlag = 5;
constexpr UINTN  kQwordGranularity  = 6;
constexpr UINTN  kQwordMinimum      = 14;
constexpr UINTN  kQwordMaximum      = 22;

// The index is the descriptor's resource type: 0 is memory, 1 is I/O and 2 is bus. The DUMP_TEXT
// values run in another order (bus, memory, I/O), so a type cannot simply be added to the first of
// them.
constexpr DUMP_TEXT  kResourceLabels[] = {
  DumpTextRootBridgeMem,
  DumpTextRootBridgeIo,
  DumpTextRootBridgeBus,
};

// The configuration header is shown as its first 64 bytes, 16 a row.
constexpr UINTN  kHeaderBytes = 64;
constexpr UINTN  kRowBytes    = 16;

// Nothing is bounds-checked here; the caller must pass an offset whose eight bytes lie inside one
// descriptor, as 14, 22 and 6 do within its 46.
UINT64
QwordAt (
  IN CONST UINT8  *Bytes
  )
{
  UINT64  Value;

  CopyBytes (&Value, Bytes, sizeof (Value));
  return Value;
}

// Writes the column heading, then the figures of each descriptor. It keeps the contract of
// AppendDumpText: on failure *Result is already freed and null, so the caller just returns.
BOOLEAN
AppendResources (
  IN OUT CHAR16       **Result,
  IN     CONST UINT8  *Descriptor
  )
{
  if (!AppendDumpText (Result, DumpTextRootBridgeHeader)) {
    return FALSE;
  }

  // The list carries no count; the first byte that is not 0x8A ends it. The second descriptor is
  // looked for at offset 46, the third at 92. An empty list leaves the heading alone.
  for ( ; *Descriptor == kQwordDescriptor; Descriptor += kQwordSize) {
    UINT8  Type = Descriptor[kQwordResourceType];

    // The bound keeps a type of 3 or more from indexing past the labels; the figures of such a
    // descriptor are still appended below.
    if (Type < ARRAY_SIZE (kResourceLabels)) {
      CHAR16  *Label = FetchDumpText (kResourceLabels[Type]);
      // A missing label and a failed append both leave Longer null, so the single check below
      // handles both. Label is a buffer of its own and is freed in either case.
      CHAR16  *Longer = (Label != NULL) ? AppendFormatted (*Result, u"\r\n%s", Label) : NULL;

      if (Label != NULL) {
        PoolFree (Label);
      }

      // AppendFormatted leaves the old text to its caller, so it is freed here even when the
      // append failed.
      PoolFree (*Result);
      *Result = Longer;
      if (Longer == NULL) {
        return FALSE;
      }
    }

    // The arguments follow the heading's Flag, Base, Limit and Gran columns, not the order of the
    // fields in the descriptor, where granularity comes before the minimum. It is narrowed because
    // %02x takes a 32-bit argument, while %016lx takes the full 64 bits.
    CHAR16  *Longer = AppendFormatted (*Result, u"%%H%02x    %016lx  %016lx  %02x%%N", Descriptor[kQwordSpecificFlag],
                                       QwordAt (Descriptor + kQwordMinimum), QwordAt (Descriptor + kQwordMaximum),
                                       static_cast<UINT32>(QwordAt (Descriptor + kQwordGranularity)));
    PoolFree (*Result);
    *Result = Longer;
    if (Longer == NULL) {
      return FALSE;
    }
  }

  return TRUE;
}

} // namespace

CHAR16 *
DumpPciRootBridgeIo (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  )
{
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL  *Bridge = static_cast<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *>(InterfaceOf (TheHandle, &gEfiPciRootBridgeIoProtocolGuid));

  // Tested before Verbose, so the short form too is given only for a handle that has the protocol.
  if (Bridge == NULL) {
    return NULL;
  }

  if (!Verbose) {
    return AppendFormatted (NULL, u"PciRootBridgeIo");
  }

  // Each append below frees Result when it fails, which is why the early returns have nothing to
  // release.
  CHAR16  *Result = NULL;
  // The format reads the handle as a 32-bit value.
  if (!AppendDumpText (&Result, DumpTextRootBridgeParent, static_cast<UINT32>(reinterpret_cast<UINTN>(Bridge->ParentHandle))) ||
      !AppendDumpText (&Result, DumpTextRootBridgeSegment, Bridge->SegmentNumber))
  {
    return NULL;
  }

  // Attributes the bridge cannot report are left out rather than shown
  // as values it never gave.
  UINT64  Supports   = 0;
  UINT64  Attributes = 0;
  if (!EFI_ERROR (Bridge->GetAttributes (Bridge, &Supports, &Attributes))) {
    if (!AppendDumpText (&Result, DumpTextRootBridgeAttributes, static_cast<UINT32>(Attributes)) ||
        !AppendDumpText (&Result, DumpTextRootBridgeSupports, static_cast<UINT32>(Supports)))
    {
      return NULL;
    }
  }

  VOID  *Resources = NULL;
  // A bridge that reports an error or no list still gets its description, without the resource
  // table.
  if (!EFI_ERROR (Bridge->Configuration (Bridge, &Resources)) && (Resources != NULL)) {
    if (!AppendResources (&Result, static_cast<CONST UINT8 *>(Resources))) {
      return NULL;
    }
  }

  return Result;
}

// Unlike the root bridge dump, this one has no short form, and it gives no text at all if the
// header or the location cannot be read.
CHAR16 *
DumpPciIo (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  )
{
  if (!Verbose) {
    return NULL;
  }

  EFI_PCI_IO_PROTOCOL  *PciIo = static_cast<EFI_PCI_IO_PROTOCOL *>(InterfaceOf (TheHandle, &gEfiPciIoProtocolGuid));
  if (PciIo == NULL) {
    return NULL;
  }

  UINT8  Header[kHeaderBytes] = {};
  UINTN  Segment  = 0;
  UINTN  Bus      = 0;
  UINTN  Device   = 0;
  UINTN  Function = 0;

  // With the 8-bit width the count is in bytes, so 64 single bytes land in Header in configuration
  // space order.
  if (EFI_ERROR (PciIo->Pci.Read (PciIo, EfiPciIoWidthUint8, 0, sizeof (Header), Header)) ||
      EFI_ERROR (PciIo->GetLocation (PciIo, &Segment, &Bus, &Device, &Function)))
  {
    return NULL;
  }

  // The IDs are the first two little-endian words of the header: bytes 34 12 at offset 0 are shown
  // as 1234.
  UINT16  VendorId;
  UINT16  DeviceId;
  CopyBytes (&VendorId, Header, sizeof (VendorId));
  CopyBytes (&DeviceId, Header + 2, sizeof (DeviceId));

  CHAR16  *Result = NULL;
  // The casts match the widths the text reads: %02x and %08x take 32 bits, and only RomSize goes
  // in as 64 bits for %lx. Bytes 9 to 11 are the class code, lowest byte first.
  if (!AppendDumpText (&Result, DumpTextPciIo, static_cast<UINT32>(Segment), static_cast<UINT32>(Bus),
                       static_cast<UINT32>(Device), static_cast<UINT32>(Function), PciIo->RomSize,
                       static_cast<UINT32>(reinterpret_cast<UINTN>(PciIo->RomImage)), VendorId, DeviceId,
                       Header[9], Header[10], Header[11]))
  {
    return NULL;
  }

  // Indexes 0, 16, 32 and 48 open a new row. The loop must stop on a null Result, because
  // appending to null starts a fresh text and would return only the tail of the header.
  for (UINTN Index = 0; (Index < kHeaderBytes) && (Result != NULL); Index++) {
    CHAR16  *Longer = AppendFormatted (Result, ((Index % kRowBytes) == 0) ? u"\r\n       %02x" : u"%02x", Header[Index]);
    PoolFree (Result);
    Result = Longer;
  }

  return Result;
}

} // namespace HandleParsing
