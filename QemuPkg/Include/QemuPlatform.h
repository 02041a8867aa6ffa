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
#define QEMU_TEMP_RAM_TOP           (QEMU_TEMP_RAM_BASE + QEMU_TEMP_RAM_SIZE)
#define QEMU_STACK_FILL_PATTERN     0x5AA55AA5

//
// Where SEC will put the PEI volume and the main firmware volume in RAM.
//
#define QEMU_PEI_VOLUME_RAM_BASE    0x00820000
#define QEMU_MAIN_VOLUME_RAM_BASE   0x00900000

//
// Selectors of the GDT the reset vector loads.
//
#define QEMU_CODE_SELECTOR          0x08
#define QEMU_DATA_SELECTOR          0x10

//
// Debug ports: messages on 0x402, and isa-debug-exit on 0xF4, where writing
// V ends QEMU with status (V << 1) | 1.  SEC writes QEMU_EXIT_SEC_DONE
// (status 33) when it has done all it can do in this flash image.
//
#define QEMU_DEBUG_EXIT_PORT        0xF4
#define QEMU_EXIT_SEC_DONE          0x10
#define QEMU_EXIT_SEC_FAILED        0x11

#endif // QEMU_PLATFORM_H_
