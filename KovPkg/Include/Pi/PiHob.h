/** @file
  Hand-off blocks (HOBs): the list of records in which the early phase
  describes the machine to DXE (memory, firmware volumes, the processor,
  GUID-named data).

  The list starts with the hand-off information table (PHIT) and ends with
  a header of type EFI_HOB_TYPE_END_OF_HOB_LIST.  Every HOB starts with the
  generic header, whose HobLength (a multiple of 8) leads to the next one.
  64-bit members are naturally aligned on both processors (Base.h), so the
  records have one layout whichever phase writes or reads them.
**/

#ifndef KOV_PI_HOB_H_
#define KOV_PI_HOB_H_

#include <Uefi.h>

#include <Pi/PiBootMode.h>

//
// HOB types.
//
#define EFI_HOB_TYPE_HANDOFF              0x0001
#define EFI_HOB_TYPE_MEMORY_ALLOCATION    0x0002
#define EFI_HOB_TYPE_RESOURCE_DESCRIPTOR  0x0003
#define EFI_HOB_TYPE_GUID_EXTENSION       0x0004
#define EFI_HOB_TYPE_FV                   0x0005
#define EFI_HOB_TYPE_CPU                  0x0006
#define EFI_HOB_TYPE_MEMORY_POOL          0x0007
// The value 0x0008 has no name here, so the types are not contiguous; a walk should step over a
// type it does not know by its HobLength.
#define EFI_HOB_TYPE_FV2                  0x0009
#define EFI_HOB_TYPE_LOAD_PEIM_UNUSED     0x000A
#define EFI_HOB_TYPE_UEFI_CAPSULE         0x000B
#define EFI_HOB_TYPE_FV3                  0x000C
// Lets a record be retired in place: the type changes but HobLength stays, so the chain to later
// records is not broken.
#define EFI_HOB_TYPE_UNUSED               0xFFFE
#define EFI_HOB_TYPE_END_OF_HOB_LIST      0xFFFF

typedef struct {
  UINT16    HobType;
  // Counts this header as well as the data. Being 16 bits and a multiple of 8, it is at most
  // 0xFFF8, so larger data has to live outside the list and be referred to by address.
  UINT16    HobLength;
  // Fills the header to 8 bytes, so that 64-bit members right behind it are aligned.
  UINT32    Reserved;
} EFI_HOB_GENERIC_HEADER;

static_assert (sizeof (EFI_HOB_GENERIC_HEADER) == 8, "EFI_HOB_GENERIC_HEADER layout");

//
// The hand-off information table: the first HOB of the list.
//
#define EFI_HOB_HANDOFF_TABLE_VERSION  0x0009

// Addresses here are 64-bit integers, not pointers, so a 32-bit early phase and a 64-bit DXE phase
// agree on the same 56 bytes.
typedef struct {
  EFI_HOB_GENERIC_HEADER    Header;
  UINT32                    Version;
  EFI_BOOT_MODE             BootMode;
  EFI_PHYSICAL_ADDRESS      EfiMemoryTop;
  EFI_PHYSICAL_ADDRESS      EfiMemoryBottom;
  // The free range lies between EfiFreeMemoryBottom and this address, inside the region bounded by
  // EfiMemoryBottom and EfiMemoryTop.
  EFI_PHYSICAL_ADDRESS      EfiFreeMemoryTop;
  EFI_PHYSICAL_ADDRESS      EfiFreeMemoryBottom;
  EFI_PHYSICAL_ADDRESS      EfiEndOfHobList;
} EFI_HOB_HANDOFF_INFO_TABLE;

// 8 for the header, 4 + 4 for Version and BootMode, and 5 * 8 for the addresses. The check at
// offset 16 also catches a boot mode type wider than 32 bits.
static_assert (sizeof (EFI_HOB_HANDOFF_INFO_TABLE) == 56, "EFI_HOB_HANDOFF_INFO_TABLE layout");
static_assert (OFFSET_OF (EFI_HOB_HANDOFF_INFO_TABLE, EfiMemoryTop) == 16, "EFI_HOB_HANDOFF_INFO_TABLE layout");
static_assert (OFFSET_OF (EFI_HOB_HANDOFF_INFO_TABLE, EfiEndOfHobList) == 48, "EFI_HOB_HANDOFF_INFO_TABLE layout");

//
// Memory allocations.  Name is zero for an ordinary allocation, or one of
// the GUIDs below for the stack, the backing store and a loaded module.
//
inline constexpr EFI_GUID  gEfiHobMemoryAllocStackGuid = {
  0x4ED4BF27, 0x4092, 0x42E9, { 0x80, 0x7D, 0x52, 0x7B, 0x1D, 0x00, 0xC9, 0xBD }
};

inline constexpr EFI_GUID  gEfiHobMemoryAllocBspStoreGuid = {
  0x564B33CD, 0xC92A, 0x4593, { 0x90, 0xBF, 0x24, 0x73, 0xE4, 0x3C, 0x63, 0x22 }
};

// This name marks the longer module record. The HOB type is the same for the other allocations, so
// check Name before reading ModuleName or EntryPoint.
inline constexpr EFI_GUID  gEfiHobMemoryAllocModuleGuid = {
  0xF8E21975, 0x0899, 0x4F58, { 0xA4, 0xBE, 0x55, 0x25, 0xA9, 0xC6, 0xD7, 0x7A }
};

typedef struct {
  EFI_GUID                Name;
  EFI_PHYSICAL_ADDRESS    MemoryBaseAddress;
  UINT64                  MemoryLength;
  // Four bytes at offset 32; Reserved spells out the other four, taking the record to 40 without
  // hidden padding.
  EFI_MEMORY_TYPE         MemoryType;
  UINT8                   Reserved[4];
} EFI_HOB_MEMORY_ALLOCATION_HEADER;

static_assert (sizeof (EFI_HOB_MEMORY_ALLOCATION_HEADER) == 40, "EFI_HOB_MEMORY_ALLOCATION_HEADER layout");
static_assert (OFFSET_OF (EFI_HOB_MEMORY_ALLOCATION_HEADER, MemoryType) == 32,
               "EFI_HOB_MEMORY_ALLOCATION_HEADER layout");

typedef struct {
  EFI_HOB_GENERIC_HEADER              Header;
  EFI_HOB_MEMORY_ALLOCATION_HEADER    AllocDescriptor;
} EFI_HOB_MEMORY_ALLOCATION;

// Has the layout of the ordinary allocation record; only the GUID in AllocDescriptor.Name tells
// them apart.
typedef struct {
  EFI_HOB_GENERIC_HEADER              Header;
  EFI_HOB_MEMORY_ALLOCATION_HEADER    AllocDescriptor;
} EFI_HOB_MEMORY_ALLOCATION_STACK;

typedef struct {
  EFI_HOB_GENERIC_HEADER              Header;
  EFI_HOB_MEMORY_ALLOCATION_HEADER    AllocDescriptor;
} EFI_HOB_MEMORY_ALLOCATION_BSP_STORE;

// The allocation header has another member name here but the same offset, 8, so code that handles
// allocations in general can read it through EFI_HOB_MEMORY_ALLOCATION.
typedef struct {
  EFI_HOB_GENERIC_HEADER              Header;
  EFI_HOB_MEMORY_ALLOCATION_HEADER    MemoryAllocationHeader;
  EFI_GUID                            ModuleName;
  // Lies at 8 + 40 + 16 = 64, beyond the end of the 48-byte ordinary record.
  EFI_PHYSICAL_ADDRESS                EntryPoint;
} EFI_HOB_MEMORY_ALLOCATION_MODULE;

static_assert (sizeof (EFI_HOB_MEMORY_ALLOCATION) == 48, "EFI_HOB_MEMORY_ALLOCATION layout");
static_assert (sizeof (EFI_HOB_MEMORY_ALLOCATION_MODULE) == 72, "EFI_HOB_MEMORY_ALLOCATION_MODULE layout");
static_assert (OFFSET_OF (EFI_HOB_MEMORY_ALLOCATION_MODULE, EntryPoint) == 64,
               "EFI_HOB_MEMORY_ALLOCATION_MODULE layout");

//
// Resource descriptors: what lies in a range of the address space.
//
typedef UINT32  EFI_RESOURCE_TYPE;

// System memory is zero, so a zero-filled ResourceType is not an empty value but claims RAM.
#define EFI_RESOURCE_SYSTEM_MEMORY          0x00000000
#define EFI_RESOURCE_MEMORY_MAPPED_IO       0x00000001
#define EFI_RESOURCE_IO                     0x00000002
#define EFI_RESOURCE_FIRMWARE_DEVICE        0x00000003
#define EFI_RESOURCE_MEMORY_MAPPED_IO_PORT  0x00000004
#define EFI_RESOURCE_MEMORY_RESERVED        0x00000005
#define EFI_RESOURCE_IO_RESERVED            0x00000006
// The first value past the valid types, for range checks.
#define EFI_RESOURCE_MAX_MEMORY_TYPE        0x00000007

typedef UINT32  EFI_RESOURCE_ATTRIBUTE_TYPE;

// The attributes are independent bits. Memory that is present, initialized and tested has 1 + 2 +
// 4 = 7 in the lowest three; 3 means that it has not been tested.
#define EFI_RESOURCE_ATTRIBUTE_PRESENT                  0x00000001
#define EFI_RESOURCE_ATTRIBUTE_INITIALIZED              0x00000002
#define EFI_RESOURCE_ATTRIBUTE_TESTED                   0x00000004
#define EFI_RESOURCE_ATTRIBUTE_SINGLE_BIT_ECC           0x00000008
#define EFI_RESOURCE_ATTRIBUTE_MULTIPLE_BIT_ECC         0x00000010
#define EFI_RESOURCE_ATTRIBUTE_ECC_RESERVED_1           0x00000020
#define EFI_RESOURCE_ATTRIBUTE_ECC_RESERVED_2           0x00000040
// The PROTECTED bits describe protection in force; the PROTECTABLE bits further down say only that
// the range supports it. Mixing them up would report open memory as protected.
#define EFI_RESOURCE_ATTRIBUTE_READ_PROTECTED           0x00000080
#define EFI_RESOURCE_ATTRIBUTE_WRITE_PROTECTED          0x00000100
#define EFI_RESOURCE_ATTRIBUTE_EXECUTION_PROTECTED      0x00000200
// The four cache bits state which modes the range supports, so several can be set together: with
// all four the field is 0x3C00.
#define EFI_RESOURCE_ATTRIBUTE_UNCACHEABLE              0x00000400
#define EFI_RESOURCE_ATTRIBUTE_WRITE_COMBINEABLE        0x00000800
#define EFI_RESOURCE_ATTRIBUTE_WRITE_THROUGH_CACHEABLE  0x00001000
#define EFI_RESOURCE_ATTRIBUTE_WRITE_BACK_CACHEABLE     0x00002000
#define EFI_RESOURCE_ATTRIBUTE_16_BIT_IO                0x00004000
#define EFI_RESOURCE_ATTRIBUTE_32_BIT_IO                0x00008000
#define EFI_RESOURCE_ATTRIBUTE_64_BIT_IO                0x00010000
#define EFI_RESOURCE_ATTRIBUTE_UNCACHED_EXPORTED        0x00020000
#define EFI_RESOURCE_ATTRIBUTE_READ_ONLY_PROTECTED      0x00040000
#define EFI_RESOURCE_ATTRIBUTE_READ_ONLY_PROTECTABLE    0x00080000
#define EFI_RESOURCE_ATTRIBUTE_READ_PROTECTABLE         0x00100000
#define EFI_RESOURCE_ATTRIBUTE_WRITE_PROTECTABLE        0x00200000
#define EFI_RESOURCE_ATTRIBUTE_EXECUTION_PROTECTABLE    0x00400000
#define EFI_RESOURCE_ATTRIBUTE_PERSISTENT               0x00800000
#define EFI_RESOURCE_ATTRIBUTE_PERSISTABLE              0x01000000
#define EFI_RESOURCE_ATTRIBUTE_MORE_RELIABLE            0x02000000

typedef struct {
  EFI_HOB_GENERIC_HEADER         Header;
  EFI_GUID                       Owner;
  EFI_RESOURCE_TYPE              ResourceType;
  EFI_RESOURCE_ATTRIBUTE_TYPE    ResourceAttribute;
  EFI_PHYSICAL_ADDRESS           PhysicalStart;
  // A length in bytes, so the end is exclusive: a start of 0x100000 and a length of 0x7F00000 end
  // at 0x8000000.
  UINT64                         ResourceLength;
} EFI_HOB_RESOURCE_DESCRIPTOR;

static_assert (sizeof (EFI_HOB_RESOURCE_DESCRIPTOR) == 48, "EFI_HOB_RESOURCE_DESCRIPTOR layout");
static_assert (OFFSET_OF (EFI_HOB_RESOURCE_DESCRIPTOR, PhysicalStart) == 32, "EFI_HOB_RESOURCE_DESCRIPTOR layout");

//
// GUID-named data: the data follows the header up to HobLength.
//
typedef struct {
  EFI_HOB_GENERIC_HEADER    Header;
  // The data starts at offset 24. HobLength is rounded up to 8, so HobLength - 24 can exceed the
  // real size: 10 bytes of data give 34, stored as 40, which leaves 16. Where the exact size
  // matters, the data must carry it.
  EFI_GUID                  Name;
} EFI_HOB_GUID_TYPE;

static_assert (sizeof (EFI_HOB_GUID_TYPE) == 24, "EFI_HOB_GUID_TYPE layout");

//
// Firmware volumes.
//
typedef struct {
  EFI_HOB_GENERIC_HEADER    Header;
  EFI_PHYSICAL_ADDRESS      BaseAddress;
  UINT64                    Length;
} EFI_HOB_FIRMWARE_VOLUME;

// Begins like EFI_HOB_FIRMWARE_VOLUME, then adds the GUIDs of the volume and of the file it came
// from.
typedef struct {
  EFI_HOB_GENERIC_HEADER    Header;
  EFI_PHYSICAL_ADDRESS      BaseAddress;
  UINT64                    Length;
  EFI_GUID                  FvName;
  EFI_GUID                  FileName;
} EFI_HOB_FIRMWARE_VOLUME2;

typedef struct {
  EFI_HOB_GENERIC_HEADER    Header;
  EFI_PHYSICAL_ADDRESS      BaseAddress;
  UINT64                    Length;
  UINT32                    AuthenticationStatus;
  // One byte at offset 28; three bytes of padding follow, because the GUID needs 4-byte alignment.
  BOOLEAN                   ExtractedFv;
  // At offset 32 here but at 24 in EFI_HOB_FIRMWARE_VOLUME2, so the HOB type must be checked
  // before either name is read.
  EFI_GUID                  FvName;
  EFI_GUID                  FileName;
} EFI_HOB_FIRMWARE_VOLUME3;

static_assert (sizeof (EFI_HOB_FIRMWARE_VOLUME) == 24, "EFI_HOB_FIRMWARE_VOLUME layout");
static_assert (sizeof (EFI_HOB_FIRMWARE_VOLUME2) == 56, "EFI_HOB_FIRMWARE_VOLUME2 layout");
static_assert (sizeof (EFI_HOB_FIRMWARE_VOLUME3) == 64, "EFI_HOB_FIRMWARE_VOLUME3 layout");
static_assert (OFFSET_OF (EFI_HOB_FIRMWARE_VOLUME3, FvName) == 32, "EFI_HOB_FIRMWARE_VOLUME3 layout");

//
// The processor: widths of its memory and I/O address spaces in bits.
//
typedef struct {
  EFI_HOB_GENERIC_HEADER    Header;
  // A count of address bits, not bytes: 36 means 1 << 36 bytes, or 64 GB, and 16 for SizeOfIoSpace
  // means 65536 ports.
  UINT8                     SizeOfMemorySpace;
  UINT8                     SizeOfIoSpace;
  UINT8                     Reserved[6];
} EFI_HOB_CPU;

static_assert (sizeof (EFI_HOB_CPU) == 16, "EFI_HOB_CPU layout");

//
// A pool allocation of the early phase: the memory follows the header.
//
typedef struct {
  // HobLength spans this header and the pool memory, which limits one allocation to 0xFFF8 - 8 =
  // 65520 bytes.
  EFI_HOB_GENERIC_HEADER    Header;
} EFI_HOB_MEMORY_POOL;

// Only the capsule's location is recorded; its contents stay at BaseAddress, outside the list.
typedef struct {
  EFI_HOB_GENERIC_HEADER    Header;
  EFI_PHYSICAL_ADDRESS      BaseAddress;
  UINT64                    Length;
} EFI_HOB_UEFI_CAPSULE;

static_assert (sizeof (EFI_HOB_UEFI_CAPSULE) == 24, "EFI_HOB_UEFI_CAPSULE layout");

// One address seen as any record type. Read Header->HobType first, then use the member that fits
// it. The union holds a pointer of the current processor's width, so it is a tool for walking the
// list and not part of a record.
typedef union {
  EFI_HOB_GENERIC_HEADER                 *Header;
  EFI_HOB_HANDOFF_INFO_TABLE             *HandoffInformationTable;
  EFI_HOB_MEMORY_ALLOCATION              *MemoryAllocation;
  EFI_HOB_MEMORY_ALLOCATION_BSP_STORE    *MemoryAllocationBspStore;
  EFI_HOB_MEMORY_ALLOCATION_STACK        *MemoryAllocationStack;
  EFI_HOB_MEMORY_ALLOCATION_MODULE       *MemoryAllocationModule;
  EFI_HOB_RESOURCE_DESCRIPTOR            *ResourceDescriptor;
  EFI_HOB_GUID_TYPE                      *Guid;
  EFI_HOB_FIRMWARE_VOLUME                *FirmwareVolume;
  EFI_HOB_FIRMWARE_VOLUME2               *FirmwareVolume2;
  EFI_HOB_FIRMWARE_VOLUME3               *FirmwareVolume3;
  EFI_HOB_CPU                            *Cpu;
  EFI_HOB_MEMORY_POOL                    *Pool;
  EFI_HOB_UEFI_CAPSULE                   *Capsule;
  // Byte steps for the walk: adding Header->HobLength to Raw reaches the next record, whereas
  // adding it to a typed member would scale by the record's size.
  UINT8                                  *Raw;
} EFI_PEI_HOB_POINTERS;

#endif // KOV_PI_HOB_H_
