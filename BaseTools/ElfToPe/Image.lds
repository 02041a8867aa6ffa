/*
  Layout of every Vorl image as a position-independent ELF file linked at 0.

  ElfToPe turns the file into a PE/COFF image whose file offsets equal its
  relative addresses, so what is laid out here is the image as it lies in
  memory.  The first 0x240 bytes are left for the PE headers: the DOS header
  (64 bytes), the PE signature and file header (24), the PE32+ optional header
  (240) and six section headers (240), rounded up to the 64-byte section
  alignment.  The three output sections below become the PE sections .text,
  .rdata and .data; ElfToPe refuses any other allocated section, so an input
  section this script does not place (a static constructor table, thread-local
  data) fails the build instead of silently going missing.

  Uninitialised data is placed inside .data, so it takes room in the file as
  zeros: the image needs no loader that clears memory past the raw data.

  The same script serves IA-32 and x86-64: an output section that receives no
  input is dropped by the linker.
*/

SECTIONS
{
  . = 0x240;

  .text : ALIGN(0x40)
  {
    *(.text .text.*)
    *(.plt .iplt)
  }

  /*
    Pointers in read-only data (.data.rel.ro, the GOT) are written once, by the
    loader's base relocations, and only read afterwards.
  */
  .rdata : ALIGN(0x40)
  {
    *(.rodata .rodata.*)
    *(.data.rel.ro .data.rel.ro.*)
    *(.got .got.plt .igot.plt)
  }

  .data : ALIGN(0x40)
  {
    *(.data .data.*)
    *(.bss .bss.*)
    *(COMMON)
  }

  /*
    What the linker keeps for a dynamic loader.  ElfToPe reads the relative
    relocations from here and leaves these sections out of the PE image.
  */
  .dynamic : ALIGN(0x40) { *(.dynamic) }
  .rela.dyn : { *(.rela.*) }
  .rel.dyn : { *(.rel.*) }
  .dynsym : { *(.dynsym) }
  .dynstr : { *(.dynstr) }
  .hash : { *(.hash) }
  .gnu.hash : { *(.gnu.hash) }

  /DISCARD/ :
  {
    *(.comment)
    *(.note .note.*)
    *(.eh_frame .eh_frame_hdr)
    *(.interp)
  }
}
