/** @file
  The CPU I/O PPI: memory and port access for early-phase modules,
  reached through the services table's CpuIo member.
**/

#ifndef KOV_PPI_CPU_IO_H_
#define KOV_PPI_CPU_IO_H_

#include <PiPei.h>

// Describes memory and port access in two styles behind one interface. The block calls move Count
// elements through a buffer, with the width value choosing both the element size and how the
// addresses advance. The single calls carry one value directly and return no status. The 32-bit
// enum base keeps the argument size the same for every module.
typedef enum : UINT32 {
  EfiPeiCpuIoWidthUint8,
  EfiPeiCpuIoWidthUint16,
  EfiPeiCpuIoWidthUint32,
  EfiPeiCpuIoWidthUint64,
  // The FIFO widths keep the device address fixed while the buffer advances.
  EfiPeiCpuIoWidthFifoUint8,
  EfiPeiCpuIoWidthFifoUint16,
  EfiPeiCpuIoWidthFifoUint32,
  EfiPeiCpuIoWidthFifoUint64,
  // The fill widths do the opposite: the buffer element is reused while the address advances. The
  // low two bits still give the size, so 9 (FillUint16) has 9 & 3 = 1 and moves 1 << 1 = 2 bytes.
  EfiPeiCpuIoWidthFillUint8,
  EfiPeiCpuIoWidthFillUint16,
  EfiPeiCpuIoWidthFillUint32,
  EfiPeiCpuIoWidthFillUint64,
  // A bound for range checks, not a usable width.
  EfiPeiCpuIoWidthMaximum
} EFI_PEI_CPU_IO_PPI_WIDTH;

// Count is in elements, not bytes: 4 with a 32-bit width needs a 16-byte buffer.
typedef
EFI_STATUS
(EFIAPI *EFI_PEI_CPU_IO_PPI_IO_MEM)(
  IN CONST EFI_PEI_SERVICES    **PeiServices,
  IN CONST EFI_PEI_CPU_IO_PPI  *This,
  IN EFI_PEI_CPU_IO_PPI_WIDTH  Width,
  IN UINT64                    Address,
  IN UINTN                     Count,
  IN OUT VOID                  *Buffer
  );

typedef struct {
  EFI_PEI_CPU_IO_PPI_IO_MEM    Read;
  EFI_PEI_CPU_IO_PPI_IO_MEM    Write;
} EFI_PEI_CPU_IO_PPI_ACCESS;

// Width is pasted into the type names, so it must be a literal number. The semicolon comes from
// the use.
#define KOV_PEI_CPU_IO_READ(Width)                                                              \
  typedef UINT##Width (EFIAPI *EFI_PEI_CPU_IO_PPI_IO_READ##Width)(                              \
    IN CONST EFI_PEI_SERVICES **PeiServices, IN CONST EFI_PEI_CPU_IO_PPI *This, IN UINT64 Address)
#define KOV_PEI_CPU_IO_WRITE(Width)                                                             \
  typedef VOID (EFIAPI *EFI_PEI_CPU_IO_PPI_IO_WRITE##Width)(                                    \
    IN CONST EFI_PEI_SERVICES **PeiServices, IN CONST EFI_PEI_CPU_IO_PPI *This, IN UINT64 Address, \
    IN UINT##Width Data)

KOV_PEI_CPU_IO_READ (8);
KOV_PEI_CPU_IO_READ (16);
KOV_PEI_CPU_IO_READ (32);
KOV_PEI_CPU_IO_READ (64);
KOV_PEI_CPU_IO_WRITE (8);
KOV_PEI_CPU_IO_WRITE (16);
KOV_PEI_CPU_IO_WRITE (32);
KOV_PEI_CPU_IO_WRITE (64);

// Io and Mem members share function types, so the compiler does not catch one assigned to the
// other.
struct _EFI_PEI_CPU_IO_PPI {
  EFI_PEI_CPU_IO_PPI_ACCESS        Mem;
  EFI_PEI_CPU_IO_PPI_ACCESS        Io;
  EFI_PEI_CPU_IO_PPI_IO_READ8      IoRead8;
  EFI_PEI_CPU_IO_PPI_IO_READ16     IoRead16;
  EFI_PEI_CPU_IO_PPI_IO_READ32     IoRead32;
  EFI_PEI_CPU_IO_PPI_IO_READ64     IoRead64;
  EFI_PEI_CPU_IO_PPI_IO_WRITE8     IoWrite8;
  EFI_PEI_CPU_IO_PPI_IO_WRITE16    IoWrite16;
  EFI_PEI_CPU_IO_PPI_IO_WRITE32    IoWrite32;
  EFI_PEI_CPU_IO_PPI_IO_WRITE64    IoWrite64;
  EFI_PEI_CPU_IO_PPI_IO_READ8      MemRead8;
  EFI_PEI_CPU_IO_PPI_IO_READ16     MemRead16;
  EFI_PEI_CPU_IO_PPI_IO_READ32     MemRead32;
  EFI_PEI_CPU_IO_PPI_IO_READ64     MemRead64;
  EFI_PEI_CPU_IO_PPI_IO_WRITE8     MemWrite8;
  EFI_PEI_CPU_IO_PPI_IO_WRITE16    MemWrite16;
  EFI_PEI_CPU_IO_PPI_IO_WRITE32    MemWrite32;
  EFI_PEI_CPU_IO_PPI_IO_WRITE64    MemWrite64;
};

// Two pairs of block calls plus sixteen single calls make 20 pointers.
static_assert (sizeof (EFI_PEI_CPU_IO_PPI) == 20 * sizeof (VOID *), "EFI_PEI_CPU_IO_PPI layout");

#endif // KOV_PPI_CPU_IO_H_
