/** @file
  PCI root bridge I/O: memory, I/O and configuration access below one PCI
  root bridge, DMA mapping, and the resources the bridge decodes.
**/

#ifndef KOV_PROTOCOL_PCI_ROOT_BRIDGE_IO_H_
#define KOV_PROTOCOL_PCI_ROOT_BRIDGE_IO_H_

#include <Uefi/UefiBaseType.h>
#include <Uefi/UefiSpec.h>

// Defines the function table through which a driver reaches the buses below one PCI root bridge,
// with the constants its calls take. The protocol GUID leads to the table, and each call passes
// the table back as This. Register access goes through the Mem, Io and Pci pairs. DMA follows an
// order: get memory, Map it for a device address and a token, run the transfer, then Unmap with
// that token before the memory is freed.
inline constexpr EFI_GUID  gEfiPciRootBridgeIoProtocolGuid = {
  0x2F707EBB, 0x4A1A, 0x11D4, { 0x9A, 0x38, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D }
};

typedef struct _EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL;

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL> = gEfiPciRootBridgeIoProtocolGuid;

// The order carries meaning: the low two bits of a value give the element size as a power of two
// in each of the three groups. EfiPciWidthFifoUint32 is 6, 6 & 3 is 2, and 1 << 2 is 4 bytes.
typedef enum {
  EfiPciWidthUint8,
  EfiPciWidthUint16,
  EfiPciWidthUint32,
  EfiPciWidthUint64,
  // Fifo widths hold the device address still while the buffer advances; the Fill widths after
  // them hold the buffer still while the address advances.
  EfiPciWidthFifoUint8,
  EfiPciWidthFifoUint16,
  EfiPciWidthFifoUint32,
  EfiPciWidthFifoUint64,
  EfiPciWidthFillUint8,
  EfiPciWidthFillUint16,
  EfiPciWidthFillUint32,
  EfiPciWidthFillUint64,
  EfiPciWidthMaximum
} EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH;

// Directions are seen from the device: BusMasterRead means the device reads system memory. The 64
// forms are for devices that can address memory above 4 GB.
typedef enum {
  EfiPciOperationBusMasterRead,
  EfiPciOperationBusMasterWrite,
  EfiPciOperationBusMasterCommonBuffer,
  EfiPciOperationBusMasterRead64,
  EfiPciOperationBusMasterWrite64,
  EfiPciOperationBusMasterCommonBuffer64,
  EfiPciOperationMaximum
} EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_OPERATION;

#define EFI_PCI_ATTRIBUTE_ISA_MOTHERBOARD_IO    0x0001
#define EFI_PCI_ATTRIBUTE_ISA_IO                0x0002
#define EFI_PCI_ATTRIBUTE_VGA_PALETTE_IO        0x0004
#define EFI_PCI_ATTRIBUTE_VGA_MEMORY            0x0008
#define EFI_PCI_ATTRIBUTE_VGA_IO                0x0010
#define EFI_PCI_ATTRIBUTE_IDE_PRIMARY_IO        0x0020
#define EFI_PCI_ATTRIBUTE_IDE_SECONDARY_IO      0x0040
#define EFI_PCI_ATTRIBUTE_MEMORY_WRITE_COMBINE  0x0080
#define EFI_PCI_ATTRIBUTE_MEMORY_CACHED         0x0800
#define EFI_PCI_ATTRIBUTE_MEMORY_DISABLE        0x1000
#define EFI_PCI_ATTRIBUTE_DUAL_ADDRESS_CYCLE    0x8000
// The _16 forms decode 16 address bits where their older counterparts decode 10, under which port
// 0x7B0 is an alias of 0x3B0 (0x7B0 & 0x3FF).
#define EFI_PCI_ATTRIBUTE_ISA_IO_16             0x10000
#define EFI_PCI_ATTRIBUTE_VGA_PALETTE_IO_16     0x20000
#define EFI_PCI_ATTRIBUTE_VGA_IO_16             0x40000

/// The configuration-space address of Register in a function, as the
/// Pci.Read and Pci.Write members take it.
#define EFI_PCI_ADDRESS(Bus, Device, Function, Register)                                     \
  ((UINT64) ((((UINTN) (Bus)) << 24) | (((UINTN) (Device)) << 16) | (((UINTN) (Function)) << 8) | \
             ((UINTN) (Register))))

// Reads until (value & Mask) == Value or until Delay, in units of 100 ns, runs out; a Delay of
// 10000 is 1 ms. Result receives the last value read.
typedef
EFI_STATUS
(EFIAPI *EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_POLL_IO_MEM)(
  IN  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL        *This,
  IN  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH  Width,
  IN  UINT64                                 Address,
  IN  UINT64                                 Mask,
  IN  UINT64                                 Value,
  IN  UINT64                                 Delay,
  OUT UINT64                                 *Result
  );

// Count is in elements of Width, not bytes: a Count of 4 with EfiPciWidthUint16 moves 8 bytes.
typedef
EFI_STATUS
(EFIAPI *EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_IO_MEM)(
  IN     EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL        *This,
  IN     EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH  Width,
  IN     UINT64                                 Address,
  IN     UINTN                                  Count,
  IN OUT VOID                                   *Buffer
  );

typedef struct {
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_IO_MEM    Read;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_IO_MEM    Write;
} EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_ACCESS;

typedef
EFI_STATUS
(EFIAPI *EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_COPY_MEM)(
  IN EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL        *This,
  IN EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH  Width,
  IN UINT64                                 DestAddress,
  IN UINT64                                 SrcAddress,
  IN UINTN                                  Count
  );

// NumberOfBytes may come back smaller than asked, so the caller must check it and map the rest in
// further calls. The device must be given DeviceAddress, which can differ from HostAddress.
typedef
EFI_STATUS
(EFIAPI *EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_MAP)(
  IN     EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL            *This,
  IN     EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_OPERATION  Operation,
  IN     VOID                                       *HostAddress,
  IN OUT UINTN                                      *NumberOfBytes,
  OUT    EFI_PHYSICAL_ADDRESS                       *DeviceAddress,
  OUT    VOID                                       **Mapping
  );

// After a bus master write, the data is sure to be in the host buffer only once this has
// succeeded.
typedef
EFI_STATUS
(EFIAPI *EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_UNMAP)(
  IN EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL  *This,
  IN VOID                             *Mapping
  );

typedef
EFI_STATUS
(EFIAPI *EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_ALLOCATE_BUFFER)(
  IN     EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL  *This,
  IN     EFI_ALLOCATE_TYPE                Type,
  IN     EFI_MEMORY_TYPE                  MemoryType,
  IN     UINTN                            Pages,
  IN OUT VOID                             **HostAddress,
  IN     UINT64                           Attributes
  );

// Pages and HostAddress must be those of the AllocateBuffer call.
typedef
EFI_STATUS
(EFIAPI *EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_FREE_BUFFER)(
  IN EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL  *This,
  IN UINTN                            Pages,
  IN VOID                             *HostAddress
  );

// Pushes writes posted in the host bridge out to system memory. It does not reach bridges further
// down, so a read from the device usually comes first.
typedef
EFI_STATUS
(EFIAPI *EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_FLUSH)(
  IN EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL  *This
  );

typedef
EFI_STATUS
(EFIAPI *EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GET_ATTRIBUTES)(
  IN  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL  *This,
  OUT UINT64                           *Supports OPTIONAL,
  OUT UINT64                           *Attributes OPTIONAL
  );

// Attributes may hold only bits that GetAttributes reports in Supports. The resource range matters
// only for the memory attributes, such as write combining.
typedef
EFI_STATUS
(EFIAPI *EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_SET_ATTRIBUTES)(
  IN     EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL  *This,
  IN     UINT64                           Attributes,
  IN OUT UINT64                           *ResourceBase OPTIONAL,
  IN OUT UINT64                           *ResourceLength OPTIONAL
  );

//
// *Resources is a list of ACPI address-space descriptors ended by an end
// tag; it belongs to the bridge and is not freed by the caller.
//
typedef
EFI_STATUS
(EFIAPI *EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_CONFIGURATION)(
  IN  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL  *This,
  OUT VOID                             **Resources
  );

struct _EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL {
  EFI_HANDLE                                         ParentHandle;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_POLL_IO_MEM        PollMem;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_POLL_IO_MEM        PollIo;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_ACCESS             Mem;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_ACCESS             Io;
  // Takes addresses built by EFI_PCI_ADDRESS: bus 1, device 2, function 3, register 0x10 gives
  // 0x01020310. A register above 0xFF would run into the function bits.
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_ACCESS             Pci;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_COPY_MEM           CopyMem;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_MAP                Map;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_UNMAP              Unmap;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_ALLOCATE_BUFFER    AllocateBuffer;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_FREE_BUFFER        FreeBuffer;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_FLUSH              Flush;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GET_ATTRIBUTES     GetAttributes;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_SET_ATTRIBUTES     SetAttributes;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_CONFIGURATION      Configuration;
  // EFI_PCI_ADDRESS carries no segment, so this number tells apart equal bus numbers on different
  // segments.
  UINT32                                             SegmentNumber;
};

// ParentHandle and the two poll members fill three slots, Mem and Io two each, which puts Pci at
// slot 7.
static_assert (OFFSET_OF (EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL, Pci) == 7 * sizeof (VOID *),
               "EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL layout");
static_assert (OFFSET_OF (EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL, Configuration) == 17 * sizeof (VOID *),
               "EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL layout");
static_assert (OFFSET_OF (EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL, SegmentNumber) == 18 * sizeof (VOID *),
               "EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL layout");
// On 64-bit builds the 4-byte SegmentNumber is padded to a full slot, hence 19.
static_assert (sizeof (EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL) == 19 * sizeof (VOID *), "EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL layout");

#endif // KOV_PROTOCOL_PCI_ROOT_BRIDGE_IO_H_
