/** @file
  The DXE services table: the global coherency domain (the memory and I/O
  space maps with their attributes) and the dispatcher of DXE drivers.
  Images find it in the system table's configuration table under
  gEfiDxeServicesTableGuid (Guid/DxeServices.h).
**/

#ifndef KOV_PI_DXE_CIS_H_
#define KOV_PI_DXE_CIS_H_

#include <Uefi.h>

//
// Global coherency domain: memory space.
//
typedef enum {
  // As the first enumerator this is zero, so a zero-filled descriptor reads as space that does not
  // exist.
  EfiGcdMemoryTypeNonExistent,
  EfiGcdMemoryTypeReserved,
  EfiGcdMemoryTypeSystemMemory,
  EfiGcdMemoryTypeMemoryMappedIo,
  EfiGcdMemoryTypePersistent,
  EfiGcdMemoryTypeMoreReliable,
  // A bound for range checks, here 6, not a type that a range can have. The numeric values are
  // part of the binary interface, so inserting a type above an existing one would renumber it for
  // images already built.
  EfiGcdMemoryTypeMaximum
} EFI_GCD_MEMORY_TYPE;

// This numbering is separate from the memory types: 2 means I/O ports here but system memory in
// EFI_GCD_MEMORY_TYPE, so the two must not be mixed.
typedef enum {
  EfiGcdIoTypeNonExistent,
  EfiGcdIoTypeReserved,
  EfiGcdIoTypeIo,
  EfiGcdIoTypeMaximum
} EFI_GCD_IO_TYPE;

// The type also decides how the incoming *BaseAddress is read: as the exact address for
// EfiGcdAllocateAddress, as an upper limit for the two MaxAddress searches, and not at all for the
// two Any searches.
typedef enum {
  EfiGcdAllocateAnySearchBottomUp,
  EfiGcdAllocateMaxAddressSearchBottomUp,
  EfiGcdAllocateAddress,
  EfiGcdAllocateAnySearchTopDown,
  EfiGcdAllocateMaxAddressSearchTopDown,
  EfiGcdMaxAllocateType
} EFI_GCD_ALLOCATE_TYPE;

// The enumerations are passed by value and stored in the descriptors below, so a compiler option
// that shrinks them would change both the calls and the layouts.
static_assert (sizeof (EFI_GCD_MEMORY_TYPE) == 4 && sizeof (EFI_GCD_IO_TYPE) == 4 &&
               sizeof (EFI_GCD_ALLOCATE_TYPE) == 4, "GCD enumerations are 32 bits");

typedef struct {
  EFI_PHYSICAL_ADDRESS    BaseAddress;
  UINT64                  Length;
  UINT64                  Capabilities;
  // The attributes in force now, while Capabilities lists those the range can support.
  UINT64                  Attributes;
  // Four 64-bit members put this at offset 32. With 8-byte pointers, four bytes of padding follow
  // it before ImageHandle.
  EFI_GCD_MEMORY_TYPE     GcdMemoryType;
  // The owner of an allocated range; both handles are pointers, so the record's size differs
  // between 32-bit and 64-bit images.
  EFI_HANDLE              ImageHandle;
  EFI_HANDLE              DeviceHandle;
} EFI_GCD_MEMORY_SPACE_DESCRIPTOR;

static_assert (OFFSET_OF (EFI_GCD_MEMORY_SPACE_DESCRIPTOR, GcdMemoryType) == 32,
               "EFI_GCD_MEMORY_SPACE_DESCRIPTOR layout");
// The handle starts one pointer width after the type: at 40 with 8-byte pointers, at 36 with
// 4-byte ones.
static_assert (OFFSET_OF (EFI_GCD_MEMORY_SPACE_DESCRIPTOR, ImageHandle) == 32 + sizeof (VOID *),
               "EFI_GCD_MEMORY_SPACE_DESCRIPTOR layout");
// With 8-byte pointers this is 32 + 3 * 8 = 56. With 4-byte pointers 32 + 3 * 4 = 44, which rounds
// up to 48 because the 64-bit members give the record 8-byte alignment.
static_assert (sizeof (EFI_GCD_MEMORY_SPACE_DESCRIPTOR) == (sizeof (VOID *) == 8 ? 56 : 48),
               "EFI_GCD_MEMORY_SPACE_DESCRIPTOR layout");

// I/O space carries no capabilities or attributes, so the type follows Length directly at offset
// 16.
typedef struct {
  EFI_PHYSICAL_ADDRESS    BaseAddress;
  UINT64                  Length;
  EFI_GCD_IO_TYPE         GcdIoType;
  EFI_HANDLE              ImageHandle;
  EFI_HANDLE              DeviceHandle;
} EFI_GCD_IO_SPACE_DESCRIPTOR;

static_assert (OFFSET_OF (EFI_GCD_IO_SPACE_DESCRIPTOR, ImageHandle) == 16 + sizeof (VOID *),
               "EFI_GCD_IO_SPACE_DESCRIPTOR layout");
// 16 + 3 * 8 = 40 with 8-byte pointers; 16 + 3 * 4 = 28, rounded up to 32, with 4-byte ones.
static_assert (sizeof (EFI_GCD_IO_SPACE_DESCRIPTOR) == (sizeof (VOID *) == 8 ? 40 : 32),
               "EFI_GCD_IO_SPACE_DESCRIPTOR layout");

// A range goes through four calls in order: add it to the map, allocate it, free it, remove it.
// Capabilities given here limit the attributes that can be set later.
typedef
EFI_STATUS
(EFIAPI *EFI_ADD_MEMORY_SPACE)(
  IN EFI_GCD_MEMORY_TYPE   GcdMemoryType,
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                Length,
  IN UINT64                Capabilities
  );

// Alignment is a power-of-two exponent, not a byte count: 12 asks for a 4 KB boundary and 0 for
// none. BaseAddress is read or ignored according to GcdAllocateType and receives the address
// chosen.
typedef
EFI_STATUS
(EFIAPI *EFI_ALLOCATE_MEMORY_SPACE)(
  IN     EFI_GCD_ALLOCATE_TYPE  GcdAllocateType,
  IN     EFI_GCD_MEMORY_TYPE    GcdMemoryType,
  IN     UINTN                  Alignment,
  IN     UINT64                 Length,
  IN OUT EFI_PHYSICAL_ADDRESS   *BaseAddress,
  IN     EFI_HANDLE             ImageHandle,
  IN     EFI_HANDLE             DeviceHandle OPTIONAL
  );

// Undoes an allocation only; the range stays in the map with its type.
typedef
EFI_STATUS
(EFIAPI *EFI_FREE_MEMORY_SPACE)(
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                Length
  );

// Undoes the add, so the range must have been freed first.
typedef
EFI_STATUS
(EFIAPI *EFI_REMOVE_MEMORY_SPACE)(
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                Length
  );

// Fills a descriptor that the caller provides, so there is nothing to free, unlike the map call.
typedef
EFI_STATUS
(EFIAPI *EFI_GET_MEMORY_SPACE_DESCRIPTOR)(
  IN  EFI_PHYSICAL_ADDRESS             BaseAddress,
  OUT EFI_GCD_MEMORY_SPACE_DESCRIPTOR  *Descriptor
  );

// Attributes must lie within the range's Capabilities; a bit missing there has to be added with
// EFI_SET_MEMORY_SPACE_CAPABILITIES first.
typedef
EFI_STATUS
(EFIAPI *EFI_SET_MEMORY_SPACE_ATTRIBUTES)(
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                Length,
  IN UINT64                Attributes
  );

typedef
EFI_STATUS
(EFIAPI *EFI_SET_MEMORY_SPACE_CAPABILITIES)(
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                Length,
  IN UINT64                Capabilities
  );

/// The map is a new pool buffer of *NumberOfDescriptors entries.
typedef
EFI_STATUS
(EFIAPI *EFI_GET_MEMORY_SPACE_MAP)(
  OUT UINTN                            *NumberOfDescriptors,
  OUT EFI_GCD_MEMORY_SPACE_DESCRIPTOR  **MemorySpaceMap
  );

//
// Global coherency domain: I/O space.
//
typedef
EFI_STATUS
(EFIAPI *EFI_ADD_IO_SPACE)(
  IN EFI_GCD_IO_TYPE       GcdIoType,
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                Length
  );

// Follows the same rules as EFI_ALLOCATE_MEMORY_SPACE for Alignment and BaseAddress, with port
// numbers in place of memory addresses.
typedef
EFI_STATUS
(EFIAPI *EFI_ALLOCATE_IO_SPACE)(
  IN     EFI_GCD_ALLOCATE_TYPE  GcdAllocateType,
  IN     EFI_GCD_IO_TYPE        GcdIoType,
  IN     UINTN                  Alignment,
  IN     UINT64                 Length,
  IN OUT EFI_PHYSICAL_ADDRESS   *BaseAddress,
  IN     EFI_HANDLE             ImageHandle,
  IN     EFI_HANDLE             DeviceHandle OPTIONAL
  );

typedef
EFI_STATUS
(EFIAPI *EFI_FREE_IO_SPACE)(
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                Length
  );

typedef
EFI_STATUS
(EFIAPI *EFI_REMOVE_IO_SPACE)(
  IN EFI_PHYSICAL_ADDRESS  BaseAddress,
  IN UINT64                Length
  );

typedef
EFI_STATUS
(EFIAPI *EFI_GET_IO_SPACE_DESCRIPTOR)(
  IN  EFI_PHYSICAL_ADDRESS         BaseAddress,
  OUT EFI_GCD_IO_SPACE_DESCRIPTOR  *Descriptor
  );

// As with the memory map, the descriptors come in a pool buffer that the caller frees.
typedef
EFI_STATUS
(EFIAPI *EFI_GET_IO_SPACE_MAP)(
  OUT UINTN                        *NumberOfDescriptors,
  OUT EFI_GCD_IO_SPACE_DESCRIPTOR  **IoSpaceMap
  );

//
// The dispatcher.
//

/// Loads and starts the drivers whose dependencies now hold; EFI_NOT_FOUND
/// when there was nothing to dispatch.
typedef
EFI_STATUS
(EFIAPI *EFI_DISPATCH)(
  VOID
  );

// The volume handle is needed beside the name because a file's GUID identifies it only within its
// volume.
typedef
EFI_STATUS
(EFIAPI *EFI_SCHEDULE)(
  IN EFI_HANDLE      FirmwareVolumeHandle,
  IN CONST EFI_GUID  *FileName
  );

typedef
EFI_STATUS
(EFIAPI *EFI_TRUST)(
  IN EFI_HANDLE      FirmwareVolumeHandle,
  IN CONST EFI_GUID  *FileName
  );

// Takes a volume image already in memory and returns the handle that the calls above expect as
// FirmwareVolumeHandle.
typedef
EFI_STATUS
(EFIAPI *EFI_PROCESS_FIRMWARE_VOLUME)(
  IN  CONST VOID  *FirmwareVolumeHeader,
  IN  UINTN       Size,
  OUT EFI_HANDLE  *FirmwareVolumeHandle
  );

//
// The table.
//
#define DXE_SPECIFICATION_MAJOR_REVISION  1
// Decimal, so it fills the low half of the revision as 0x46; the combined value is 0x00010046.
#define DXE_SPECIFICATION_MINOR_REVISION  70
#define DXE_SERVICES_SIGNATURE            SIGNATURE_64 ('D', 'X', 'E', '_', 'S', 'E', 'R', 'V')
#define DXE_SERVICES_REVISION             ((DXE_SPECIFICATION_MAJOR_REVISION << 16) | DXE_SPECIFICATION_MINOR_REVISION)

// Callers reach a service by its offset, so the order and number of members are fixed. A member
// moved or inserted would make existing images call the wrong function.
typedef struct {
  EFI_TABLE_HEADER                     Hdr;

  EFI_ADD_MEMORY_SPACE                 AddMemorySpace;
  EFI_ALLOCATE_MEMORY_SPACE            AllocateMemorySpace;
  EFI_FREE_MEMORY_SPACE                FreeMemorySpace;
  EFI_REMOVE_MEMORY_SPACE              RemoveMemorySpace;
  EFI_GET_MEMORY_SPACE_DESCRIPTOR      GetMemorySpaceDescriptor;
  EFI_SET_MEMORY_SPACE_ATTRIBUTES      SetMemorySpaceAttributes;
  EFI_GET_MEMORY_SPACE_MAP             GetMemorySpaceMap;
  EFI_ADD_IO_SPACE                     AddIoSpace;
  EFI_ALLOCATE_IO_SPACE                AllocateIoSpace;
  EFI_FREE_IO_SPACE                    FreeIoSpace;
  EFI_REMOVE_IO_SPACE                  RemoveIoSpace;
  EFI_GET_IO_SPACE_DESCRIPTOR          GetIoSpaceDescriptor;
  EFI_GET_IO_SPACE_MAP                 GetIoSpaceMap;

  EFI_DISPATCH                         Dispatch;
  EFI_SCHEDULE                         Schedule;
  EFI_TRUST                            Trust;

  EFI_PROCESS_FIRMWARE_VOLUME          ProcessFirmwareVolume;

  // Kept at the end, apart from the other memory calls; placing it beside SetMemorySpaceAttributes
  // would shift the members after it.
  EFI_SET_MEMORY_SPACE_CAPABILITIES    SetMemorySpaceCapabilities;
} DXE_SERVICES;

typedef DXE_SERVICES  EFI_DXE_SERVICES;

// A 24-byte header and 18 pointers: 7 memory calls, 6 I/O calls, 3 dispatcher calls and the last
// 2. That is 168 bytes with 8-byte pointers and 96 with 4-byte ones.
static_assert (sizeof (DXE_SERVICES) == 24 + 18 * sizeof (VOID *), "DXE_SERVICES layout");
static_assert (OFFSET_OF (DXE_SERVICES, GetMemorySpaceMap) == 24 + 6 * sizeof (VOID *), "DXE_SERVICES layout");
// The 7 memory and 6 I/O calls come first, so Dispatch lies at 24 + 13 * 8 = 128 with 8-byte
// pointers.
static_assert (OFFSET_OF (DXE_SERVICES, Dispatch) == 24 + 13 * sizeof (VOID *), "DXE_SERVICES layout");

#endif // KOV_PI_DXE_CIS_H_
