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
// instance of a multi-instance path (another instance follows).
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

static_assert (sizeof (MEDIA_FW_VOL_FILEPATH_DEVICE_PATH) == 20, "MEDIA_FW_VOL_FILEPATH_DEVICE_PATH layout");
static_assert (OFFSET_OF (MEDIA_FW_VOL_FILEPATH_DEVICE_PATH, FvFileName) == 4,
               "MEDIA_FW_VOL_FILEPATH_DEVICE_PATH layout");
static_assert (sizeof (MEDIA_FW_VOL_DEVICE_PATH) == 20, "MEDIA_FW_VOL_DEVICE_PATH layout");

#endif // KOV_PROTOCOL_DEVICE_PATH_H_
