/** @file
  Partition information: the kind of partition a disk handle stands for,
  the partition record it came from, and whether it is a system partition.
**/

#ifndef KOV_PROTOCOL_PARTITION_INFO_H_
#define KOV_PROTOCOL_PARTITION_INFO_H_

#include <Uefi/UefiBaseType.h>

inline constexpr EFI_GUID  gEfiPartitionInfoProtocolGuid = {
  0x8CF2F62C, 0xBC9B, 0x4821, { 0x80, 0x8D, 0xEC, 0x9E, 0xC4, 0x21, 0xA1, 0xA0 }
};

#define EFI_PARTITION_INFO_PROTOCOL_REVISION  0x0001000

#define PARTITION_TYPE_OTHER  0x00
#define PARTITION_TYPE_MBR    0x01
#define PARTITION_TYPE_GPT    0x02

//
// The partition records as they lie on the disk, packed.
//
#pragma pack(push, 1)
typedef struct {
  UINT8    BootIndicator;
  UINT8    StartHead;
  UINT8    StartSector;
  UINT8    StartTrack;
  UINT8    OSIndicator;
  UINT8    EndHead;
  UINT8    EndSector;
  UINT8    EndTrack;
  UINT8    StartingLBA[4];
  UINT8    SizeInLBA[4];
} MBR_PARTITION_RECORD;

typedef struct {
  EFI_GUID    PartitionTypeGUID;
  EFI_GUID    UniquePartitionGUID;
  EFI_LBA     StartingLBA;
  EFI_LBA     EndingLBA;
  UINT64      Attributes;
  CHAR16      PartitionName[36];
} EFI_PARTITION_ENTRY;

typedef struct {
  UINT32    Revision;
  UINT32    Type;
  UINT8     System;
  UINT8     Reserved[7];
  union {
    MBR_PARTITION_RECORD    Mbr;
    EFI_PARTITION_ENTRY     Gpt;
  } Info;
} EFI_PARTITION_INFO_PROTOCOL;
#pragma pack(pop)

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_PARTITION_INFO_PROTOCOL> = gEfiPartitionInfoProtocolGuid;

static_assert (sizeof (MBR_PARTITION_RECORD) == 16, "MBR_PARTITION_RECORD layout");
static_assert (sizeof (EFI_PARTITION_ENTRY) == 128, "EFI_PARTITION_ENTRY layout");
static_assert (OFFSET_OF (EFI_PARTITION_INFO_PROTOCOL, Info) == 16, "EFI_PARTITION_INFO_PROTOCOL layout");
static_assert (sizeof (EFI_PARTITION_INFO_PROTOCOL) == 144, "EFI_PARTITION_INFO_PROTOCOL layout");

#endif // KOV_PROTOCOL_PARTITION_INFO_H_
