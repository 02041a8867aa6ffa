/*
  The first instructions: the reset-vector block at the top of the 4 GiB
  space (0xFFFFF000 - 0xFFFFFFFF).  The processor starts in real mode at
  0xFFFFFFF0 with CS base 0xFFFF0000, so every address this code uses in
  real mode is an offset in that 64 KiB segment; the block's own offset in
  it is 0xF000.  The code turns protection on with paging and interrupts
  off, loads flat 32-bit segments and jumps to SEC.
*/

#include <QemuPlatform.h>

#define BLOCK_SEGMENT_OFFSET  0xF000
#define SEGMENT_OFFSET(Label)  (Label - ResetVectorBlock + BLOCK_SEGMENT_OFFSET)

#define CR0_PE  0x00000001
#define CR0_PG  0x80000000

        .section .resetvector, "ax"
        .code16

ResetVectorBlock:
RealModeStub:
        cli
        cld
        /* lgdtl: the 32-bit form takes all four bytes of the GDT base. */
        lgdtl   %cs:SEGMENT_OFFSET(GdtPointer)
        movl    %cr0, %eax
        andl    $~CR0_PG, %eax
        orl     $CR0_PE, %eax
        movl    %eax, %cr0
        /* The far jump reloads CS from the new GDT and ends real mode. */
        ljmpl   $QEMU_CODE_SELECTOR, $ProtectedModeEntry

        .code32
ProtectedModeEntry:
        movw    $QEMU_DATA_SELECTOR, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %fs
        movw    %ax, %gs
        movw    %ax, %ss
        jmp     SecEntry

/*
  Flat 4 GiB segments, 32-bit (D set, L clear), page granular.  The access
  bytes have the accessed bit already set: loading a selector would
  otherwise make the processor write it into the descriptor, and the GDT
  lies in read-only flash.
*/
        .balign 8
Gdt:
        .quad   0
        .quad   0x00CF9B000000FFFF      /* QEMU_CODE_SELECTOR: execute/read */
        .quad   0x00CF93000000FFFF      /* QEMU_DATA_SELECTOR: read/write */
GdtEnd:

GdtPointer:
        .word   GdtEnd - Gdt - 1
        .long   Gdt

/* The 16 bytes at 0xFFFFFFF0, still in real mode. */
        .code16
        .org    0xFF0, 0xF4
ResetVector:
        jmp     RealModeStub
        .org    0x1000, 0xF4
