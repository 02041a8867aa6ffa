/*
  SEC's 32-bit entry, reached from the reset vector in flat protected mode
  with no stack.  The stack half of the temporary RAM is filled with the
  stack pattern here, before anything runs on it (code that used the stack
  could not fill it under its own frames); the heap half is zeroed, which
  also clears SEC's writable data placed at its bottom.
*/

#include <QemuPlatform.h>

        .text
        .code32
        .globl  SecEntry
SecEntry:
        movl    $QEMU_TEMP_RAM_STACK_BASE, %edi
        movl    $((QEMU_TEMP_RAM_SIZE - QEMU_TEMP_RAM_HEAP_SIZE) / 4), %ecx
        movl    $QEMU_STACK_FILL_PATTERN, %eax
        rep stosl

        movl    $QEMU_TEMP_RAM_BASE, %edi
        movl    $(QEMU_TEMP_RAM_HEAP_SIZE / 4), %ecx
        xorl    %eax, %eax
        rep stosl

        /* Initialised writable data is copied from the flash to its RAM place. */
        movl    $__SecDataLoad, %esi
        movl    $__SecDataStart, %edi
        movl    $__SecDataEnd, %ecx
        subl    %edi, %ecx
        rep movsb

        movl    $QEMU_TEMP_RAM_TOP, %esp
        xorl    %ebp, %ebp
        call    SecStartup
1:
        hlt
        jmp     1b

/*
  One stub per exception vector, each exactly 8 bytes (spelled out in
  bytes, so that no assembler relaxation can change the size), so that SEC
  computes the handler of vector N as SecExceptionStubs + 8 * N.  The stub
  passes the vector number; an error code the processor may have pushed
  stays below it, unused, since the handler never returns.
*/

SecExceptionCommon:
        call    SecExceptionReport
2:
        hlt
        jmp     2b

        .balign 8
        .globl  SecExceptionStubs
SecExceptionStubs:
        .set    Vector, 0
        .rept   32
        .byte   0x6A, Vector                    /* push imm8 */
        .byte   0xE9                            /* jmp rel32 */
        .long   SecExceptionCommon - (. + 4)
        .byte   0x90                            /* nop: pads to 8 bytes */
        .set    Vector, Vector + 1
        .endr
