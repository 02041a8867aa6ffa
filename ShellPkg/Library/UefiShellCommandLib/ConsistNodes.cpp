/** @file
  The node serialisers of the consistent mapping names: what each kind of
  device-path node contributes to a name, and the media kind it implies.
**/

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "ConsistMappingInternal.h"
#include "UefiShellCommandLibInternal.h"
#include <Protocol/UsbIo.h>

namespace {

// The EISA id of a floppy controller, PNP0604.
constexpr UINT32  kEisaFloppyHid = 0x060441D0;

// Marks a vendor node that carries SAS addressing after its GUID; SerialiseVendor then reads it as
// a SAS_NODE.
constexpr EFI_GUID  kSasVendorGuid = {
  0xD487DDB4, 0x008B, 0x11D9, { 0xAF, 0xDC, 0x00, 0x10, 0x83, 0xFF, 0xCA, 0x4D }
};

// The interface class for which SerialiseUsb derives a media kind from the subclass.
constexpr UINT8  kUsbMassStorageClass = 8;

/// The node as TYPE when it is long enough to hold one, else null: a node
/// that is shorter than its kind's record is malformed, and reading its
/// fields would run past it.
template <typename TYPE>
CONST TYPE *
NodeAs (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *Node
  )
{
  // A longer node is accepted, a shorter one is not: a 12-byte node cannot be read as the 16-byte
  // F1394_NODE.
  if (DpNodeLength (Node) < sizeof (TYPE)) {
    return NULL;
  }

  return (CONST TYPE *)Node;
}

/// Appends each value in turn, stopping at the first failure.
template <typename... VALUES>
EFI_STATUS
AppendValues (
  IN OUT CONSIST_MAPPING_ITEM  *MappingItem,
  IN     VALUES...             Values
  )
{
  EFI_STATUS  Status;

  // The fold runs from left to right, and after a failure the remaining values are skipped with
  // the first error kept. Values arrive by copy, so fields of packed records are never referenced
  // in place.
  Status = EFI_SUCCESS;
  ((Status = EFI_ERROR (Status) ? Status : AppendValue (MappingItem, (UINT64)Values)), ...);
  return Status;
}

/// Appends Count bytes as "%02x" each, as one hex text.
EFI_STATUS
AppendHexBytes (
  IN OUT CONSIST_MAPPING_ITEM  *MappingItem,
  IN     CONST UINT8           *Bytes,
  IN     UINTN                 Count
  )
{
  CONSIST_TEXT  Hex;
  EFI_STATUS    Status;
  UINTN         Index;

  Hex    = { NULL, 0 };
  Status = EFI_SUCCESS;
  // The two-digit padding keeps different byte strings apart: 01 23 gives "0123" and 12 03 gives
  // "1203", where unpadded digits would give "123" for both.
  for (Index = 0; Index < Count && !EFI_ERROR (Status); Index++) {
    Status = AppendPrintedText (&Hex, u"%02x", (UINT32)Bytes[Index]);
  }

  if (!EFI_ERROR (Status)) {
    Status = AppendHexText (MappingItem, Hex.Text);
  }

  // The scratch text is freed on success and failure alike, since earlier rounds may have
  // allocated it before a later one failed.
  FreeIfSet (Hex.Text);
  return Status;
}

/// Appends the text that Format makes of one argument, as one hex text.
template <typename VALUE>
EFI_STATUS
AppendFormattedHex (
  IN OUT CONSIST_MAPPING_ITEM  *MappingItem,
  IN     CONST CHAR16          *Format,
  IN     VALUE                 Value
  )
{
  // Serves values that AppendValue does not take, or that are wanted in another notation, such as
  // a GUID through "%g".
  CONSIST_TEXT  Hex;
  EFI_STATUS    Status;

  Hex    = { NULL, 0 };
  Status = AppendPrintedText (&Hex, Format, Value);
  if (!EFI_ERROR (Status)) {
    Status = AppendHexText (MappingItem, Hex.Text);
  }

  FreeIfSet (Hex.Text);
  return Status;
}

// Gives a known node kind a table row without adding to the name. The effect is the same as for a
// node without a row, which MakeConsistentName passes over.
EFI_STATUS
SerialiseNothing (
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *,
  IN OUT CONSIST_MAPPING_ITEM            *,
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *
  )
{
  return EFI_SUCCESS;
}

EFI_STATUS
SerialiseAcpi (
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *Node,
  IN OUT CONSIST_MAPPING_ITEM            *MappingItem,
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *
  )
{
  CONST ACPI_HID_DEVICE_PATH  *Acpi;

  Acpi = NodeAs<ACPI_HID_DEVICE_PATH>(Node);
  // An error from this or another serialiser ends the walk in MakeConsistentName, which then
  // returns no name at all instead of a partial one.
  if (Acpi == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  // Other ACPI nodes succeed without adding text or changing the media kind.
  if (Acpi->HID != kEisaFloppyHid) {
    return EFI_SUCCESS;
  }

  MappingItem->MediaType = MediaTypeFloppy;
  return AppendValue (MappingItem, Acpi->UID);
}

EFI_STATUS
SerialiseAtapi (
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *Node,
  IN OUT CONSIST_MAPPING_ITEM            *MappingItem,
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *
  )
{
  CONST ATAPI_DEVICE_PATH  *Atapi;

  Atapi = NodeAs<ATAPI_DEVICE_PATH>(Node);
  if (Atapi == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  // Folds the two selectors into one number from 0 to 3: secondary channel (1) and slave (1) give
  // 1 * 2 + 1 = 3. The node's logical unit is not part of the name.
  return AppendValue (MappingItem, (UINT64)Atapi->PrimarySecondary * 2 + Atapi->SlaveMaster);
}

EFI_STATUS
SerialiseScsi (
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *Node,
  IN OUT CONSIST_MAPPING_ITEM            *MappingItem,
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *
  )
{
  CONST SCSI_DEVICE_PATH  *Scsi;

  Scsi = NodeAs<SCSI_DEVICE_PATH>(Node);
  if (Scsi == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  // The order of the values is part of the name, so swapping them would rename existing devices.
  return AppendValues (MappingItem, Scsi->Pun, Scsi->Lun);
}

EFI_STATUS
SerialiseFibreChannel (
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *Node,
  IN OUT CONSIST_MAPPING_ITEM            *MappingItem,
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *
  )
{
  CONST FIBRECHANNEL_DEVICE_PATH  *Fibre;

  Fibre = NodeAs<FIBRECHANNEL_DEVICE_PATH>(Node);
  if (Fibre == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  return AppendValues (MappingItem, Fibre->WWN, Fibre->Lun);
}

EFI_STATUS
Serialise1394 (
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *Node,
  IN OUT CONSIST_MAPPING_ITEM            *MappingItem,
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *
  )
{
  CONST F1394_NODE  *F1394;

  F1394 = NodeAs<F1394_NODE>(Node);
  if (F1394 == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  // Written without padding, so 0x1A becomes "1a" before it is re-encoded.
  return AppendFormattedHex (MappingItem, u"%lx", (UINT64)F1394->Guid);
}

/// The interface descriptor of the USB device that DevicePath leads to.
EFI_STATUS
ReadUsbInterface (
  IN  CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  OUT EFI_USB_INTERFACE_DESCRIPTOR    *Interface
  )
{
  EFI_STATUS                Status;
  EFI_DEVICE_PATH_PROTOCOL  *Remaining;
  EFI_HANDLE                Handle;
  VOID                      *UsbIo;

  // LocateDevicePath moves the pointer it is given past the part it matched, so it works on a
  // local copy. It finds the deepest handle along the path that has USB I/O, which lets the path
  // go on into partition nodes.
  Remaining = (EFI_DEVICE_PATH_PROTOCOL *)DevicePath;
  Status    = gBS->LocateDevicePath (&gEfiUsbIoProtocolGuid, &Remaining, &Handle);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  UsbIo  = NULL;
  // A GET_PROTOCOL open needs no matching CloseProtocol call.
  Status = gBS->OpenProtocol (
                  Handle,
                  &gEfiUsbIoProtocolGuid,
                  &UsbIo,
                  gImageHandle,
                  NULL,
                  EFI_OPEN_PROTOCOL_GET_PROTOCOL
                  );
  if (EFI_ERROR (Status)) {
    return Status;
  }

  return ((EFI_USB_IO_PROTOCOL *)UsbIo)->UsbGetInterfaceDescriptor ((EFI_USB_IO_PROTOCOL *)UsbIo, Interface);
}

// The node holds only a port and an interface number, so the media kind has to come from the
// device itself. That lookup uses the whole DevicePath, not Node: behind a hub, each USB node of
// the path adds its own numbers but asks the same device for its descriptor.
EFI_STATUS
SerialiseUsb (
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *Node,
  IN OUT CONSIST_MAPPING_ITEM            *MappingItem,
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath
  )
{
  CONST USB_DEVICE_PATH         *Usb;
  EFI_USB_INTERFACE_DESCRIPTOR  Interface;
  EFI_STATUS                    Status;

  Usb = NodeAs<USB_DEVICE_PATH>(Node);
  if (Usb == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  Status = AppendValues (MappingItem, Usb->ParentPortNumber, Usb->InterfaceNumber);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  // The descriptor is required: if it cannot be read, the error costs the device its name even
  // though its numbers were already appended.
  Status = ReadUsbInterface (DevicePath, &Interface);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  // A kind set by an earlier node is kept, and the numbers appended above stay in the name in
  // either case.
  if ((Interface.InterfaceClass != kUsbMassStorageClass) || (MappingItem->MediaType != MediaTypeUnknown)) {
    return EFI_SUCCESS;
  }

  switch (Interface.InterfaceSubClass) {
    case 2:
      MappingItem->MediaType = MediaTypeCdRom;
      break;
    case 4:
    case 5:
      MappingItem->MediaType = MediaTypeFloppy;
      break;
    case 6:
      MappingItem->MediaType = MediaTypeHardDisk;
      break;
    // The kind stays unknown, so a hard drive or CD-ROM node further along the path can still
    // decide it.
    default:
      break;
  }

  return EFI_SUCCESS;
}

EFI_STATUS
SerialiseI2O (
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *Node,
  IN OUT CONSIST_MAPPING_ITEM            *MappingItem,
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *
  )
{
  CONST I2O_DEVICE_PATH  *I2O;

  I2O = NodeAs<I2O_DEVICE_PATH>(Node);
  if (I2O == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  return AppendValue (MappingItem, I2O->Tid);
}

EFI_STATUS
SerialiseMac (
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *Node,
  IN OUT CONSIST_MAPPING_ITEM            *MappingItem,
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *
  )
{
  CONST MAC_ADDR_DEVICE_PATH  *Mac;
  UINTN                       Count;

  Mac = NodeAs<MAC_ADDR_DEVICE_PATH>(Node);
  if (Mac == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  // Interface types 0 and 1 use a six-byte address, giving 12 hex digits. Other types contribute
  // the whole 32-byte field, 64 digits, unused bytes included.
  Count = ((Mac->IfType == 0) || (Mac->IfType == 1)) ? 6 : sizeof (Mac->MacAddress);
  return AppendHexBytes (MappingItem, (CONST UINT8 *)&Mac->MacAddress, Count);
}

/// IPv4 and IPv6 nodes share their shape: local address, local port,
/// remote address, remote port.
template <typename IP_NODE>
EFI_STATUS
SerialiseIp (
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *Node,
  IN OUT CONSIST_MAPPING_ITEM            *MappingItem,
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *
  )
{
  CONST IP_NODE  *Ip;
  EFI_STATUS     Status;

  Ip = NodeAs<IP_NODE>(Node);
  if (Ip == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  // The address size follows from the node type: 4 bytes make 8 hex digits for IPv4, and 16 bytes
  // make 32 for IPv6. Each later step runs only while Status is still a success, so the first
  // error is the one returned.
  Status = AppendHexBytes (MappingItem, (CONST UINT8 *)&Ip->LocalIpAddress, sizeof (Ip->LocalIpAddress));
  if (!EFI_ERROR (Status)) {
    Status = AppendValue (MappingItem, Ip->LocalPort);
  }

  if (!EFI_ERROR (Status)) {
    Status = AppendHexBytes (MappingItem, (CONST UINT8 *)&Ip->RemoteIpAddress, sizeof (Ip->RemoteIpAddress));
  }

  if (!EFI_ERROR (Status)) {
    Status = AppendValue (MappingItem, Ip->RemotePort);
  }

  return Status;
}

EFI_STATUS
SerialiseInfiniBand (
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *Node,
  IN OUT CONSIST_MAPPING_ITEM            *MappingItem,
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *
  )
{
  CONST INFINIBAND_NODE  *InfiniBand;
  EFI_STATUS             Status;

  InfiniBand = NodeAs<INFINIBAND_NODE>(Node);
  if (InfiniBand == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  // The port identifier has 16 bytes, too wide for the 64-bit AppendValue, so it goes in as hex
  // text. ResourceFlags is left out of the name.
  Status = AppendHexBytes (MappingItem, InfiniBand->PortGid, sizeof (InfiniBand->PortGid));
  if (EFI_ERROR (Status)) {
    return Status;
  }

  return AppendValues (MappingItem, InfiniBand->ServiceId, InfiniBand->TargetPortId, InfiniBand->DeviceId);
}

EFI_STATUS
SerialiseUart (
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *Node,
  IN OUT CONSIST_MAPPING_ITEM            *MappingItem,
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *
  )
{
  CONST UART_DEVICE_PATH  *Uart;

  Uart = NodeAs<UART_DEVICE_PATH>(Node);
  if (Uart == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  return AppendValues (MappingItem, Uart->BaudRate, Uart->DataBits, Uart->Parity, Uart->StopBits);
}

// Serves both messaging and media vendor nodes. The GUID goes into the name for each of them; only
// the SAS GUID makes the fields behind it count too.
EFI_STATUS
SerialiseVendor (
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *Node,
  IN OUT CONSIST_MAPPING_ITEM            *MappingItem,
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *
  )
{
  CONST VENDOR_DEVICE_PATH  *Vendor;
  CONST SAS_NODE            *Sas;
  EFI_GUID                  Guid;
  EFI_STATUS                Status;

  Vendor = NodeAs<VENDOR_DEVICE_PATH>(Node);
  if (Vendor == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  // The print engine reads the GUID through an aligned pointer.
  CopyBytes (&Guid, &Vendor->Guid, sizeof (Guid));
  Status = AppendFormattedHex (MappingItem, u"%g", &Guid);
  // For a GUID other than the SAS one, Status is a success here and the name part is complete.
  if (EFI_ERROR (Status) || !CompareGuid (&Guid, &kSasVendorGuid)) {
    return Status;
  }

  // The length is checked again because the first check covered only the 20 bytes of header and
  // GUID, while a SAS record takes 44.
  Sas = NodeAs<SAS_NODE>(Node);
  if (Sas == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  return AppendValues (MappingItem, Sas->SasAddress, Sas->Lun, Sas->DeviceTopology, Sas->RelativeTargetPort);
}

EFI_STATUS
SerialiseLogicalUnit (
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *Node,
  IN OUT CONSIST_MAPPING_ITEM            *MappingItem,
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *
  )
{
  CONST DEVICE_LOGICAL_UNIT_DEVICE_PATH  *Unit;

  Unit = NodeAs<DEVICE_LOGICAL_UNIT_DEVICE_PATH>(Node);
  if (Unit == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  return AppendValue (MappingItem, Unit->Lun);
}

EFI_STATUS
SerialiseSata (
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *Node,
  IN OUT CONSIST_MAPPING_ITEM            *MappingItem,
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *
  )
{
  CONST SATA_DEVICE_PATH  *Sata;

  Sata = NodeAs<SATA_DEVICE_PATH>(Node);
  if (Sata == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  // The port multiplier number is written whatever its value, so a SATA node contributes three
  // values in each case.
  return AppendValues (MappingItem, Sata->HBAPortNumber, Sata->PortMultiplierPortNumber, Sata->Lun);
}

EFI_STATUS
SerialiseHardDrive (
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *Node,
  IN OUT CONSIST_MAPPING_ITEM            *MappingItem,
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *
  )
{
  CONST HARDDRIVE_DEVICE_PATH  *HardDrive;

  HardDrive = NodeAs<HARDDRIVE_DEVICE_PATH>(Node);
  if (HardDrive == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  // A more specific kind found earlier wins: a USB device already classed as a floppy keeps the
  // prefix "FP" although it has a partition.
  if (MappingItem->MediaType == MediaTypeUnknown) {
    MappingItem->MediaType = MediaTypeHardDisk;
  }

  // GetHardwarePath drops media nodes, so a disk and its partitions share one hardware number; the
  // partition number is what tells their names apart.
  return AppendValue (MappingItem, HardDrive->PartitionNumber);
}

EFI_STATUS
SerialiseCdRom (
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *Node,
  IN OUT CONSIST_MAPPING_ITEM            *MappingItem,
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *
  )
{
  CONST CDROM_DEVICE_PATH  *CdRom;

  CdRom = NodeAs<CDROM_DEVICE_PATH>(Node);
  if (CdRom == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  // Set without a test, unlike for hard drives: a USB device classed as a hard disk becomes "CD"
  // once its path reaches a CD-ROM node.
  MappingItem->MediaType = MediaTypeCdRom;
  return AppendValue (MappingItem, CdRom->BootEntry);
}

} // namespace

// MakeConsistentName scans from the top, takes the first row that matches type and subtype, and
// stops at the null serialiser, so the zero row must stay last. The 21 entries are 20 node kinds
// and that end row; a new kind needs the size raised here and in the header's declaration.
const CONSIST_NODE_ROW  ConsistNodeTable[21] = {
  { HARDWARE_DEVICE_PATH,  HW_PCI_DP,                  SerialiseNothing      },
  { ACPI_DEVICE_PATH,      ACPI_DP,                    SerialiseAcpi         },
  { MESSAGING_DEVICE_PATH, MSG_ATAPI_DP,               SerialiseAtapi        },
  { MESSAGING_DEVICE_PATH, MSG_SCSI_DP,                SerialiseScsi         },
  { MESSAGING_DEVICE_PATH, MSG_FIBRECHANNEL_DP,        SerialiseFibreChannel },
  { MESSAGING_DEVICE_PATH, MSG_1394_DP,                Serialise1394         },
  { MESSAGING_DEVICE_PATH, MSG_USB_DP,                 SerialiseUsb          },
  { MESSAGING_DEVICE_PATH, MSG_I2O_DP,                 SerialiseI2O          },
  { MESSAGING_DEVICE_PATH, MSG_MAC_ADDR_DP,            SerialiseMac          },
  { MESSAGING_DEVICE_PATH, MSG_IPv4_DP,                SerialiseIp<IPv4_DEVICE_PATH> },
  { MESSAGING_DEVICE_PATH, MSG_IPv6_DP,                SerialiseIp<IPv6_DEVICE_PATH> },
  { MESSAGING_DEVICE_PATH, MSG_INFINIBAND_DP,          SerialiseInfiniBand   },
  { MESSAGING_DEVICE_PATH, MSG_UART_DP,                SerialiseUart         },
  { MESSAGING_DEVICE_PATH, MSG_VENDOR_DP,              SerialiseVendor       },
  { MESSAGING_DEVICE_PATH, MSG_DEVICE_LOGICAL_UNIT_DP, SerialiseLogicalUnit  },
  { MESSAGING_DEVICE_PATH, MSG_SATA_DP,                SerialiseSata         },
  { MESSAGING_DEVICE_PATH, MSG_ISCSI_DP,               SerialiseNothing      },
  { MEDIA_DEVICE_PATH,     MEDIA_HARDDRIVE_DP,         SerialiseHardDrive    },
  { MEDIA_DEVICE_PATH,     MEDIA_CDROM_DP,             SerialiseCdRom        },
  { MEDIA_DEVICE_PATH,     MEDIA_VENDOR_DP,            SerialiseVendor       },
  { 0,                     0,                          NULL                  }
};
