/** @file
  The name builder behind the consistent mapping names: the record that
  collects a device's serialised node values, its building blocks and the
  node records that the public device-path header does not describe.
**/

#ifndef SHELL_COMMAND_LIB_CONSIST_MAPPING_INTERNAL_H_
#define SHELL_COMMAND_LIB_CONSIST_MAPPING_INTERNAL_H_

#include <Uefi.h>
#include <Protocol/DevicePath.h>

//
// Media kinds, in the order of their name prefixes.
//
enum : UINT32 {
  MediaTypeUnknown  = 0,
  MediaTypeFloppy   = 1,
  MediaTypeHardDisk = 2,
  MediaTypeCdRom    = 3,
  MediaTypeMax      = 4
};

/// A growing text: the string and its allocated size in bytes.
typedef struct {
  CHAR16    *Text;
  UINTN     Size;
} CONSIST_TEXT;

typedef struct {
  UINT64          HardwareIndex;
  UINT32          MediaType;
  CONSIST_TEXT    SerialText;
  // Node values are written alternately as letters and as digits, so that
  // two neighbouring numbers never run together into one.
  BOOLEAN         NextIsNumber;
} CONSIST_MAPPING_ITEM;

typedef
EFI_STATUS
(*CONSIST_NODE_SERIALISER)(
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *Node,
  IN OUT CONSIST_MAPPING_ITEM            *MappingItem,
  IN     CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath
  );

typedef struct {
  UINT8                      Type;
  UINT8                      SubType;
  CONSIST_NODE_SERIALISER    Serialiser;
} CONSIST_NODE_ROW;

/// The serialisers by node type and subtype, ended by a zero row.
extern const CONSIST_NODE_ROW  ConsistNodeTable[21];

/// Formats into a scratch buffer and appends the result to Text.
EFI_STATUS
AppendPrintedText (
  IN OUT CONSIST_TEXT  *Text,
  IN     CONST CHAR16  *Format,
  ...
  );

/// Value in base 25 with the digits 'a' to 'y'.
EFI_STATUS
AppendLetters (
  IN OUT CONSIST_TEXT  *Text,
  IN     UINT64        Value
  );

/// Value as digits or letters, whichever comes next.
EFI_STATUS
AppendValue (
  IN OUT CONSIST_MAPPING_ITEM  *MappingItem,
  IN     UINT64                Value
  );

/// A text of hexadecimal digits, re-encoded for the current mode.
EFI_STATUS
AppendHexText (
  IN OUT CONSIST_MAPPING_ITEM  *MappingItem,
  IN     CONST CHAR16          *HexText
  );

//
// Node records missing from the public header.
//
#pragma pack(push, 1)
typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT32                      Reserved;
  UINT64                      Guid;
} F1394_NODE;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  UINT32                      ResourceFlags;
  UINT8                       PortGid[16];
  UINT64                      ServiceId;
  UINT64                      TargetPortId;
  UINT64                      DeviceId;
} INFINIBAND_NODE;

typedef struct {
  EFI_DEVICE_PATH_PROTOCOL    Header;
  EFI_GUID                    Guid;
  UINT32                      Reserved;
  UINT64                      SasAddress;
  UINT64                      Lun;
  UINT16                      DeviceTopology;
  UINT16                      RelativeTargetPort;
} SAS_NODE;
#pragma pack(pop)

static_assert (sizeof (F1394_NODE) == 16, "1394 node layout");
static_assert (sizeof (INFINIBAND_NODE) == 48, "InfiniBand node layout");
static_assert (sizeof (SAS_NODE) == 44, "SAS node layout");

#endif // SHELL_COMMAND_LIB_CONSIST_MAPPING_INTERNAL_H_
