/*
  SecTemporaryRamMigration (PeiServices, UINT64 TemporaryMemoryBase,
  UINT64 PermanentMemoryBase, UINTN CopySize): the member of SEC's
  temporary-RAM-support PPI.  SecPrepareMigration checks the request and
  moves all but the stack; the stack half is copied here, where no
  compiled frame can write to it after the copy, and the routine returns
  on the copy, where the caller goes on in its moved frame.  Only %esp
  changes: the images keep no frame pointer, and %ebp, like every other
  register, holds whatever the caller left in it (the caller has already
  worked out the moved addresses it needs).
*/

#include <QemuPlatform.h>

        .text
        .code32
        .globl  SecTemporaryRamMigration
SecTemporaryRamMigration:
        pushl   %esi
        pushl   %edi
        /* The five argument words, 8 bytes further up now, passed on. */
        pushl   32(%esp)                        /* CopySize */
        pushl   32(%esp)                        /* PermanentMemoryBase, high */
        pushl   32(%esp)                        /* PermanentMemoryBase, low */
        pushl   32(%esp)                        /* TemporaryMemoryBase, high */
        pushl   32(%esp)                        /* TemporaryMemoryBase, low */
        pushl   32(%esp)                        /* PeiServices */
        call    SecPrepareMigration
        addl    $24, %esp
        testl   %eax, %eax
        jnz     1f

        movl    $QEMU_TEMP_RAM_STACK_BASE, %esi
        movl    24(%esp), %edi                  /* PermanentMemoryBase, low */
        movl    %edi, %edx
        subl    %esi, %edx                      /* the stack's offset */
        movl    $QEMU_TEMP_RAM_STACK_SIZE, %ecx
        cld
        rep movsb
        addl    %edx, %esp
1:
        popl    %edi
        popl    %esi
        ret
