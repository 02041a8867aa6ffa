/** @file
  Fixed addresses of the QEMU platform's early phase, shared by the reset
  vector and SEC (assembly and C++) and mirrored by the SEC linker script.

  Flash (2 MiB, mapped by QEMU so that its last byte is at 0xFFFFFFFF):

    0xFFE00000 - 0xFFFEFFFF   PEI firmware volume (1984 KiB)
    0xFFFF0000 - 0xFFFFEFFF   SEC code and constants (60 KiB)
    0xFFFFF000 - 0xFFFFFFFF   reset-vector block: real-mode stub, GDT, and
                              the 16 bytes the processor starts at

  Temporary RAM (64 KiB at 0x810000):

    0x810000 - 0x817FFF       heap half, zeroed; SEC's own writable data
                              (its IDT) sits at its bottom
    0x818000 - 0x81FFFF       stack half, filled with 0x5AA55AA5; the stack
                              starts at 0x820000 and grows down

  The PEI foundation's part of temporary RAM (its heap) runs from the end of
  SEC's data to the stack half.  When SEC's PPI moves temporary RAM to
  permanent memory at P, the stack half lands at P and the heap right above
  it.  When the foundation moves temporary RAM itself
  (QEMU_SEC_MIGRATION_NONE), SEC's data below the heap is temporary RAM's
  one hole: the stack half lands at P, the hole right above it, and the
  heap above the hole at the next multiple of 8.  Either way, SEC's IDT and
  the services pointer below it move to pages of their own.
**/

#ifndef QEMU_PLATFORM_H_
#define QEMU_PLATFORM_H_

#define QEMU_FLASH_SIZE             0x00200000
#define QEMU_FLASH_BASE             0xFFE00000
#define QEMU_PEI_VOLUME_BASE        0xFFE00000
#define QEMU_PEI_VOLUME_SIZE        0x001F0000
#define QEMU_SEC_BLOCK_BASE         0xFFFF0000
#define QEMU_SEC_BLOCK_SIZE         0x00010000

#define QEMU_TEMP_RAM_BASE          0x00810000
#define QEMU_TEMP_RAM_SIZE          0x00010000
#define QEMU_TEMP_RAM_HEAP_SIZE     0x00008000
#define QEMU_TEMP_RAM_STACK_BASE    (QEMU_TEMP_RAM_BASE + QEMU_TEMP_RAM_HEAP_SIZE)
#define QEMU_TEMP_RAM_STACK_SIZE    (QEMU_TEMP_RAM_SIZE - QEMU_TEMP_RAM_HEAP_SIZE)
#define QEMU_TEMP_RAM_TOP           (QEMU_TEMP_RAM_BASE + QEMU_TEMP_RAM_SIZE)
#define QEMU_STACK_FILL_PATTERN     0x5AA55AA5

//
// Where SEC puts the PEI volume and the main firmware volume in RAM.  The
// PEI volume's images are rebased to run in the copy.
//
#define QEMU_PEI_VOLUME_RAM_BASE    0x00820000
#define QEMU_MAIN_VOLUME_RAM_BASE   0x00900000
#define QEMU_MAIN_VOLUME_SIZE       0x00C00000

//
// What SEC offers for the move out of temporary RAM, chosen when SEC is
// built (the compile definition QEMU_SEC_MIGRATION, which vorl_qemu_sec
// sets; each flash image names the SEC build it ends with):
//
//   QEMU_SEC_MIGRATION_PPI      the temporary-RAM-support PPI, which moves
//                               temporary RAM and switches stacks (the
//                               default, the flash `./vorl run pei` boots)
//   QEMU_SEC_MIGRATION_NONE     no PPI at all: the foundation moves
//                               temporary RAM and switches stacks itself
//   QEMU_SEC_MIGRATION_REFUSED  the PPI, whose member refuses every
//                               request; the foundation must stop at an
//                               assertion rather than go on
//
#define QEMU_SEC_MIGRATION_PPI      0
#define QEMU_SEC_MIGRATION_NONE     1
#define QEMU_SEC_MIGRATION_REFUSED  2

#ifndef QEMU_SEC_MIGRATION
#define QEMU_SEC_MIGRATION  QEMU_SEC_MIGRATION_PPI
#endif

//
// Selectors of the GDT the reset vector loads.
//
#define QEMU_CODE_SELECTOR          0x08
#define QEMU_DATA_SELECTOR          0x10

//
// Debug ports: messages on 0x402, and isa-debug-exit on 0xF4, where writing
// V ends QEMU with status (V << 1) | 1:
//
//   QEMU_EXIT_SEC_DONE         0x10, status 33: a flash without a PEI volume;
//                              SEC has done all it can do
//   QEMU_EXIT_SEC_FAILED       0x11, status 35: SEC could not enter the PEI
//                              foundation
//   QEMU_EXIT_DXE_IPL_REACHED  0x20, status 65: the early phase ended at the
//                              DXE IPL stand-in with a HOB list that decodes
//                              cleanly (the success of a PEI boot)
//   QEMU_EXIT_DXE_IPL_BAD_HOBS 0x21, status 67: the DXE IPL stand-in was
//                              reached, but the HOB list is malformed
//
// A run that ends otherwise (a spinning assertion or exception) ends by the
// caller's timeout.
//
#define QEMU_DEBUG_EXIT_PORT        0xF4
#define QEMU_EXIT_SEC_DONE          0x10
#define QEMU_EXIT_SEC_FAILED        0x11
#define QEMU_EXIT_DXE_IPL_REACHED   0x20
#define QEMU_EXIT_DXE_IPL_BAD_HOBS  0x21

#endif // QEMU_PLATFORM_H_
