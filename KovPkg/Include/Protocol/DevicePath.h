/** @file
  Device paths: the node header every node starts with, the node types and
  subtypes, and the records of the nodes the images build or read.

  A device path is a sequence of variable-length nodes, each starting with
  the 4-byte header, ended by the end-of-entire-path node.  Nodes are packed
  one after another, so a node, and the 16-bit length inside it, may lie at
  any byte address: read lengths with an unaligned load.
**/

#ifndef KOV_PROTOCOL_DEVICE_PATH_H_
#define KOV_PROTOCOL_DEVICE_PATH_H_

#include <Uefi/UefiBaseType.h>

inline constexpr EFI_GUID  gEfiDevicePathProtocolGuid = {
  0x09576E91, 0x6D3F, 0x11D2, { 0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B }
};

//
// The header of every node.  Length counts the whole node, header included,
// little-endian; as a byte pair it imposes no alignment on the node.
//
struct _EFI_DEVICE_PATH_PROTOCOL {
  UINT8    Type;
  UINT8    SubType;
  UINT8    Length[2];
};

typedef struct _EFI_DEVICE_PATH_PROTOCOL EFI_DEVICE_PATH_PROTOCOL;

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_DEVICE_PATH_PROTOCOL> = gEfiDevicePathProtocolGuid;

static_assert (sizeof (EFI_DEVICE_PATH_PROTOCOL) == 4, "EFI_DEVICE_PATH_PROTOCOL layout");
static_assert (alignof (EFI_DEVICE_PATH_PROTOCOL) == 1, "device-path nodes lie at any byte address");

//
// Node types.
//
#define HARDWARE_DEVICE_PATH   0x01
#define ACPI_DEVICE_PATH       0x02
#define MESSAGING_DEVICE_PATH  0x03
#define MEDIA_DEVICE_PATH      0x04
#define BBS_DEVICE_PATH        0x05
#define END_DEVICE_PATH_TYPE   0x7F

//
// Subtypes of the end type: the end of the whole path, and the end of one
// instance of a multi-instance path (another instance follows).  An end
// node is a bare header of END_DEVICE_PATH_LENGTH bytes.
//
#define END_ENTIRE_DEVICE_PATH_SUBTYPE    0xFF
#define END_INSTANCE_DEVICE_PATH_SUBTYPE  0x01
#define END_DEVICE_PATH_LENGTH            (sizeof (EFI_DEVICE_PATH_PROTOCOL))

//
// Hardware subtypes.
//
#define HW_PCI_DP         0x01
#define HW_PCCARD_DP      0x02
#define HW_MEMMAP_DP      0x03
#define HW_VENDOR_DP      0x04
#define HW_CONTROLLER_DP  0x05
#define HW_BMC_DP         0x06

//
// ACPI subtypes.
//
#define ACPI_DP           0x01
#define ACPI_EXTENDED_DP  0x02
#define ACPI_ADR_DP       0x03

//
// Messaging subtypes.
//
#define MSG_ATAPI_DP                0x01
#define MSG_SCSI_DP                 0x02
#define MSG_FIBRECHANNEL_DP         0x03
#define MSG_1394_DP                 0x04
#define MSG_USB_DP                  0x05
#define MSG_I2O_DP                  0x06
#define MSG_INFINIBAND_DP           0x09
#define MSG_VENDOR_DP               0x0A
#define MSG_MAC_ADDR_DP             0x0B
#define MSG_IPv4_DP                 0x0C
#define MSG_IPv6_DP                 0x0D
#define MSG_UART_DP                 0x0E
#define MSG_USB_CLASS_DP            0x0F
#define MSG_USB_WWID_DP             0x10
#define MSG_DEVICE_LOGICAL_UNIT_DP  0x11
#define MSG_SATA_DP                 0x12
#define MSG_ISCSI_DP                0x13
#define MSG_VLAN_DP                 0x14
#define MSG_FIBRECHANNELEX_DP       0x15
#define MSG_SASEX_DP                0x16
#define MSG_NVME_NAMESPACE_DP       0x17
#define MSG_URI_DP                  0x18
#define MSG_UFS_DP                  0x19
#define MSG_SD_DP                   0x1A
#define MSG_BLUETOOTH_DP            0x1B
#define MSG_WIFI_DP                 0x1C
#define MSG_EMMC_DP                 0x1D
#define MSG_BLUETOOTH_LE_DP         0x1E
#define MSG_DNS_DP                  0x1F

//
// Media subtypes.
//
#define MEDIA_HARDDRIVE_DP              0x01
#define MEDIA_CDROM_DP                  0x02
#define MEDIA_VENDOR_DP                 0x03
#define MEDIA_FILEPATH_DP               0x04
#define MEDIA_PROTOCOL_DP               0x05
#define MEDIA_PIWG_FW_FILE_DP           0x06
#define MEDIA_PIWG_FW_VOL_DP            0x07
#define MEDIA_RELATIVE_OFFSET_RANGE_DP  0x08
#define MEDIA_RAM_DISK_DP               0x09

//
// BBS subtype.
//
#define BBS_BBS_DP  0x01

//
// Node records.  Nodes lie at any byte address and their fields are
// unaligned, so every record is packed; the static_asserts fix the layouts.
// A record that ends in a variable-length part (vendor data, strings)
// describes only the fixed part; the node's Length gives the rest.
//
#pragma pack(push, 1)

//
// Hardware nodes.
//
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT8                       Function;
  UINT8                       Device;
} PCI_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT8                       FunctionNumber;
} PCCARD_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT32                      MemoryType;
  EFI_PHYSICAL_ADDRESS        StartingAddress;
  EFI_PHYSICAL_ADDRESS        EndingAddress;
} MEMMAP_DEVICE_PATH;

//
// Vendor nodes of every type (hardware, messaging, media) share this
// layout; vendor-defined data follows the GUID up to the node's end.
//
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  EFI_GUID                    Guid;
} VENDOR_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT32                      ControllerNumber;
} CONTROLLER_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT8                       InterfaceType;
  UINT8                       BaseAddress[8];
} BMC_DEVICE_PATH;

//
// ACPI nodes.  HID and CID hold compressed EISA ids: the three-letter
// vendor code in the low 16 bits (5 bits a letter, 'A' = 1) and the
// product number in the high 16 bits, so EISA_PNP_ID (0x0A03) is PNP0A03.
//
#define PNP_EISA_ID_CONST     0x41D0
#define EISA_PNP_ID(PnpId)    ((UINT32)(((PnpId) << 16) | PNP_EISA_ID_CONST))
#define EISA_ID_TO_NUM(Id)    ((Id) >> 16)

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT32                      HID;
  UINT32                      UID;
} ACPI_HID_DEVICE_PATH;

//
// The expanded ACPI node: HID, UID and CID, then three NUL-terminated
// ASCII strings in the order HIDSTR, UIDSTR, CIDSTR.
//
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT32                      HID;
  UINT32                      UID;
  UINT32                      CID;
} ACPI_EXTENDED_HID_DEVICE_PATH;

//
// The _ADR node: one or more 32-bit _ADR values up to the node's end.
//
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT32                      ADR;
} ACPI_ADR_DEVICE_PATH;

//
// Messaging nodes.
//
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT8                       PrimarySecondary;
  UINT8                       SlaveMaster;
  UINT16                      Lun;
} ATAPI_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT16                      Pun;
  UINT16                      Lun;
} SCSI_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT32                      Reserved;
  UINT64                      WWN;
  UINT64                      Lun;
} FIBRECHANNEL_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT8                       ParentPortNumber;
  UINT8                       InterfaceNumber;
} USB_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT32                      Tid;
} I2O_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT16                      VendorId;
  UINT16                      ProductId;
  UINT8                       DeviceClass;
  UINT8                       DeviceSubClass;
  UINT8                       DeviceProtocol;
} USB_CLASS_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT8                       Lun;
} DEVICE_LOGICAL_UNIT_DEVICE_PATH;

//
// A PortMultiplierPortNumber of 0xFFFF means the device is attached to
// the HBA port directly.
//
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT16                      HBAPortNumber;
  UINT16                      PortMultiplierPortNumber;
  UINT16                      Lun;
} SATA_DEVICE_PATH;

//
// IfType 0 and 1 (Ethernet) use the first 6 bytes of MacAddress.
//
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  EFI_MAC_ADDRESS             MacAddress;
  UINT8                       IfType;
} MAC_ADDR_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  EFI_IPv4_ADDRESS            LocalIpAddress;
  EFI_IPv4_ADDRESS            RemoteIpAddress;
  UINT16                      LocalPort;
  UINT16                      RemotePort;
  UINT16                      Protocol;
  BOOLEAN                     StaticIpAddress;
  EFI_IPv4_ADDRESS            GatewayIpAddress;
  EFI_IPv4_ADDRESS            SubnetMask;
} IPv4_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  EFI_IPv6_ADDRESS            LocalIpAddress;
  EFI_IPv6_ADDRESS            RemoteIpAddress;
  UINT16                      LocalPort;
  UINT16                      RemotePort;
  UINT16                      Protocol;
  UINT8                       IpAddressOrigin;
  UINT8                       PrefixLength;
  EFI_IPv6_ADDRESS            GatewayIpAddress;
} IPv6_DEVICE_PATH;

//
// UART settings; 0 in any field means the device's default.  Parity:
// 1 none, 2 even, 3 odd, 4 mark, 5 space.  StopBits: 1 one, 2 one and a
// half, 3 two.
//
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT32                      Reserved;
  UINT64                      BaudRate;
  UINT8                       DataBits;
  UINT8                       Parity;
  UINT8                       StopBits;
} UART_DEVICE_PATH;

//
// The vendor-defined messaging node that gives a UART's flow control
// (Guid is gEfiUartDevicePathGuid): bit 0 hardware, bit 1 XON/XOFF.
//
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  EFI_GUID                    Guid;
  UINT32                      FlowControlMap;
} UART_FLOW_CONTROL_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT16                      VlanId;
} VLAN_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT32                      NamespaceId;
  UINT64                      NamespaceUuid;
} NVME_NAMESPACE_DEVICE_PATH;

//
// The URI node: the header, then the URI's ASCII characters up to the
// node's end, without a terminating NUL.
//
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
} URI_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT8                       Pun;
  UINT8                       Lun;
} UFS_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT8                       SlotNumber;
} SD_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT8                       SlotNumber;
} EMMC_DEVICE_PATH;

//
// Media nodes.  A hard-drive node names a partition; MBRType tells the
// partitioning scheme and SignatureType what Signature holds.
//
#define MBR_TYPE_PCAT                        0x01
#define MBR_TYPE_EFI_PARTITION_TABLE_HEADER  0x02

#define NO_DISK_SIGNATURE    0x00
#define SIGNATURE_TYPE_MBR   0x01
#define SIGNATURE_TYPE_GUID  0x02

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT32                      PartitionNumber;
  UINT64                      PartitionStart;
  UINT64                      PartitionSize;
  UINT8                       Signature[16];
  UINT8                       MBRType;
  UINT8                       SignatureType;
} HARDDRIVE_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT32                      BootEntry;
  UINT64                      PartitionStart;
  UINT64                      PartitionSize;
} CDROM_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  EFI_GUID                    Protocol;
} MEDIA_PROTOCOL_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT32                      Reserved;
  UINT64                      StartingOffset;
  UINT64                      EndingOffset;
} MEDIA_RELATIVE_OFFSET_RANGE_DEVICE_PATH;

//
// Firmware-volume file node: the name GUID of a file inside a firmware
// volume.  The firmware-volume node has the same layout with the volume's
// name.
//
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  EFI_GUID                    FvFileName;
} MEDIA_FW_VOL_FILEPATH_DEVICE_PATH;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  EFI_GUID                    FvName;
} MEDIA_FW_VOL_DEVICE_PATH;

#pragma pack(pop)

static_assert (sizeof (PCI_DEVICE_PATH) == 6, "PCI_DEVICE_PATH layout");
static_assert (sizeof (PCCARD_DEVICE_PATH) == 5, "PCCARD_DEVICE_PATH layout");
static_assert (sizeof (MEMMAP_DEVICE_PATH) == 24, "MEMMAP_DEVICE_PATH layout");
static_assert (OFFSET_OF (MEMMAP_DEVICE_PATH, StartingAddress) == 8, "MEMMAP_DEVICE_PATH layout");
static_assert (sizeof (VENDOR_DEVICE_PATH) == 20, "VENDOR_DEVICE_PATH layout");
static_assert (sizeof (CONTROLLER_DEVICE_PATH) == 8, "CONTROLLER_DEVICE_PATH layout");
static_assert (sizeof (BMC_DEVICE_PATH) == 13, "BMC_DEVICE_PATH layout");
static_assert (sizeof (ACPI_HID_DEVICE_PATH) == 12, "ACPI_HID_DEVICE_PATH layout");
static_assert (sizeof (ACPI_EXTENDED_HID_DEVICE_PATH) == 16, "ACPI_EXTENDED_HID_DEVICE_PATH layout");
static_assert (OFFSET_OF (ACPI_EXTENDED_HID_DEVICE_PATH, CID) == 12, "ACPI_EXTENDED_HID_DEVICE_PATH layout");
static_assert (sizeof (ACPI_ADR_DEVICE_PATH) == 8, "ACPI_ADR_DEVICE_PATH layout");
static_assert (sizeof (ATAPI_DEVICE_PATH) == 8, "ATAPI_DEVICE_PATH layout");
static_assert (sizeof (SCSI_DEVICE_PATH) == 8, "SCSI_DEVICE_PATH layout");
static_assert (sizeof (FIBRECHANNEL_DEVICE_PATH) == 24, "FIBRECHANNEL_DEVICE_PATH layout");
static_assert (sizeof (USB_DEVICE_PATH) == 6, "USB_DEVICE_PATH layout");
static_assert (sizeof (I2O_DEVICE_PATH) == 8, "I2O_DEVICE_PATH layout");
static_assert (sizeof (USB_CLASS_DEVICE_PATH) == 11, "USB_CLASS_DEVICE_PATH layout");
static_assert (sizeof (DEVICE_LOGICAL_UNIT_DEVICE_PATH) == 5, "DEVICE_LOGICAL_UNIT_DEVICE_PATH layout");
static_assert (sizeof (SATA_DEVICE_PATH) == 10, "SATA_DEVICE_PATH layout");
static_assert (sizeof (MAC_ADDR_DEVICE_PATH) == 37, "MAC_ADDR_DEVICE_PATH layout");
static_assert (sizeof (IPv4_DEVICE_PATH) == 27, "IPv4_DEVICE_PATH layout");
static_assert (OFFSET_OF (IPv4_DEVICE_PATH, GatewayIpAddress) == 19, "IPv4_DEVICE_PATH layout");
static_assert (sizeof (IPv6_DEVICE_PATH) == 60, "IPv6_DEVICE_PATH layout");
static_assert (OFFSET_OF (IPv6_DEVICE_PATH, GatewayIpAddress) == 44, "IPv6_DEVICE_PATH layout");
static_assert (sizeof (UART_DEVICE_PATH) == 19, "UART_DEVICE_PATH layout");
static_assert (OFFSET_OF (UART_DEVICE_PATH, BaudRate) == 8, "UART_DEVICE_PATH layout");
static_assert (sizeof (UART_FLOW_CONTROL_DEVICE_PATH) == 24, "UART_FLOW_CONTROL_DEVICE_PATH layout");
static_assert (sizeof (VLAN_DEVICE_PATH) == 6, "VLAN_DEVICE_PATH layout");
static_assert (sizeof (NVME_NAMESPACE_DEVICE_PATH) == 16, "NVME_NAMESPACE_DEVICE_PATH layout");
static_assert (sizeof (URI_DEVICE_PATH) == 4, "URI_DEVICE_PATH layout");
static_assert (sizeof (UFS_DEVICE_PATH) == 6, "UFS_DEVICE_PATH layout");
static_assert (sizeof (SD_DEVICE_PATH) == 5, "SD_DEVICE_PATH layout");
static_assert (sizeof (EMMC_DEVICE_PATH) == 5, "EMMC_DEVICE_PATH layout");
static_assert (sizeof (HARDDRIVE_DEVICE_PATH) == 42, "HARDDRIVE_DEVICE_PATH layout");
static_assert (OFFSET_OF (HARDDRIVE_DEVICE_PATH, Signature) == 24, "HARDDRIVE_DEVICE_PATH layout");
static_assert (sizeof (CDROM_DEVICE_PATH) == 24, "CDROM_DEVICE_PATH layout");
static_assert (sizeof (MEDIA_PROTOCOL_DEVICE_PATH) == 20, "MEDIA_PROTOCOL_DEVICE_PATH layout");
static_assert (sizeof (MEDIA_RELATIVE_OFFSET_RANGE_DEVICE_PATH) == 24,
               "MEDIA_RELATIVE_OFFSET_RANGE_DEVICE_PATH layout");

//
// GUIDs of vendor-defined messaging nodes: the terminal types a console
// on a serial line speaks, the UART flow-control node and the Serial
// Attached SCSI node.
//
inline constexpr EFI_GUID  gEfiPcAnsiGuid = {
  0xE0C14753, 0xF9BE, 0x11D2, { 0x9A, 0x0C, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D }
};

inline constexpr EFI_GUID  gEfiVT100Guid = {
  0xDFA66065, 0xB419, 0x11D3, { 0x9A, 0x2D, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D }
};

inline constexpr EFI_GUID  gEfiVT100PlusGuid = {
  0x7BAEC70B, 0x57E0, 0x4C76, { 0x8E, 0x87, 0x2F, 0x9E, 0x28, 0x08, 0x83, 0x43 }
};

inline constexpr EFI_GUID  gEfiVTUTF8Guid = {
  0xAD15A0D6, 0x8BEC, 0x4ACF, { 0xA0, 0x73, 0xD0, 0x1D, 0xE7, 0x7E, 0x2D, 0x88 }
};

inline constexpr EFI_GUID  gEfiUartDevicePathGuid = {
  0x37499A9D, 0x542F, 0x4C89, { 0xA0, 0x26, 0x35, 0xDA, 0x14, 0x20, 0x94, 0xE4 }
};

inline constexpr EFI_GUID  gEfiSasDevicePathGuid = {
  0xD487DDB4, 0x008B, 0x11D9, { 0xAF, 0xDC, 0x00, 0x10, 0x83, 0xFF, 0xCA, 0x4D }
};

//
// Media file-path node: the header, then a NUL-terminated file name that
// runs to the end of the node (Length = 4 + the name's size in bytes).
// PathName is declared with one element; the node's real size is its Length.
//
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  CHAR16                      PathName[1];
} FILEPATH_DEVICE_PATH;

#define SIZE_OF_FILEPATH_DEVICE_PATH  OFFSET_OF (FILEPATH_DEVICE_PATH, PathName)

static_assert (OFFSET_OF (FILEPATH_DEVICE_PATH, PathName) == 4, "FILEPATH_DEVICE_PATH layout");

static_assert (sizeof (MEDIA_FW_VOL_FILEPATH_DEVICE_PATH) == 20, "MEDIA_FW_VOL_FILEPATH_DEVICE_PATH layout");
static_assert (OFFSET_OF (MEDIA_FW_VOL_FILEPATH_DEVICE_PATH, FvFileName) == 4,
               "MEDIA_FW_VOL_FILEPATH_DEVICE_PATH layout");
static_assert (sizeof (MEDIA_FW_VOL_DEVICE_PATH) == 20, "MEDIA_FW_VOL_DEVICE_PATH layout");
static_assert (alignof (MEDIA_FW_VOL_FILEPATH_DEVICE_PATH) == 1, "device-path nodes lie at any byte address");

#endif // KOV_PROTOCOL_DEVICE_PATH_H_
