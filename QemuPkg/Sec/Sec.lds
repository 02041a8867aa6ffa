/*
  The reset vector and SEC, linked at their flash addresses: they run in
  place from read-only flash, before anything could relocate them.  The
  block is the top 64 KiB of the 4 GiB space (see QemuPlatform.h): SEC's
  code and constants from 0xFFFF0000, the 4 KiB reset-vector block from
  0xFFFFF000.  Writable data lives at the bottom of the temporary RAM; the
  entry code copies its initial values there and zeroes the rest.
*/

ENTRY(SecEntry)

MEMORY
{
  SECROM  (rx) : ORIGIN = 0xFFFF0000, LENGTH = 0xF000
  RESET   (rx) : ORIGIN = 0xFFFFF000, LENGTH = 0x1000
  TEMPRAM (rw) : ORIGIN = 0x00810000, LENGTH = 0x8000
}

SECTIONS
{
  .text : {
    *(.text .text.*)
  } > SECROM

  /* Constants with addresses in them as well: SEC is linked where it runs,
     so they need no relocation, and the PPI SEC hands over must stay in
     the flash, out of the temporary RAM that the foundation later gives up. */
  .rodata : {
    *(.rodata .rodata.*) *(.data.rel.ro .data.rel.ro.*)
  } > SECROM

  /* Position-independent library code still addresses through these. */
  .got : {
    *(.got) *(.got.plt) *(.igot .igot.plt)
  } > SECROM

  .data : ALIGN(8) {
    __SecDataStart = .;
    *(.data .data.*)
    __SecDataEnd = .;
  } > TEMPRAM AT > SECROM
  __SecDataLoad = LOADADDR(.data);

  .bss (NOLOAD) : ALIGN(8) {
    *(.bss .bss.*) *(COMMON)
  } > TEMPRAM
  /* The heap handed to the PEI foundation starts here, above SEC's data. */
  __SecTemporaryRamFree = ALIGN(8);

  .resetvector : {
    KEEP(*(.resetvector))
  } > RESET

  /DISCARD/ : {
    *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr)
    *(.dynamic) *(.dynsym) *(.dynstr) *(.hash) *(.gnu.hash) *(.interp)
  }
}

ASSERT(SIZEOF(.resetvector) == 0x1000, "the reset-vector block must fill the last 4 KiB")
ASSERT(ADDR(.resetvector) == 0xFFFFF000, "the reset-vector block must end at 0xFFFFFFFF")
