/** @file
  Pool memory through the boot services, always as boot-services data.
**/

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>

// Pool buffers are requested from the boot services here, and the other allocators add zeroing,
// copying or resizing on top. A refused request comes back as null, and the step that fills the
// buffer is then skipped. Buffers are returned through PoolFree, which asserts that the firmware
// accepted them.
VOID *
PoolAllocateBootServicesData (
  IN UINTN  AllocationSize
  )
{
  EFI_STATUS  Status;
  VOID        *Memory;

  Memory = NULL;
  Status = gBS->AllocatePool (EfiBootServicesData, AllocationSize, &Memory);
  if (EFI_ERROR (Status)) {
    return NULL;
  }

  return Memory;
}

VOID *
PoolAlloc (
  IN UINTN  AllocationSize
  )
{
  return PoolAllocateBootServicesData (AllocationSize);
}

VOID *
PoolAllocZeroed (
  IN UINTN  AllocationSize
  )
{
  VOID  *Memory;

  Memory = PoolAlloc (AllocationSize);
  if (Memory != NULL) {
    ZeroBytes (Memory, AllocationSize);
  }

  return Memory;
}

VOID *
PoolAllocCopy (
  IN UINTN       AllocationSize,
  IN CONST VOID  *Buffer
  )
{
  VOID  *Memory;

  ASSERT (Buffer != NULL);
  // The last byte read must not lie above MAX_ADDRESS: at MAX_ADDRESS itself, one byte is the
  // limit.
  ASSERT (AllocationSize <= (MAX_ADDRESS - (UINTN) Buffer + 1));

  Memory = PoolAlloc (AllocationSize);
  if (Memory != NULL) {
    CopyBytes (Memory, Buffer, AllocationSize);
  }

  return Memory;
}

// Allocates before it frees, so on failure the old buffer is intact and still the caller's. On
// success OldBuffer must no longer be used.
VOID *
PoolRealloc (
  IN UINTN  OldSize,
  IN UINTN  NewSize,
  IN VOID   *OldBuffer OPTIONAL
  )
{
  VOID  *NewBuffer;

  NewBuffer = PoolAllocZeroed (NewSize);
  if ((NewBuffer != NULL) && (OldBuffer != NULL)) {
    CopyBytes (NewBuffer, OldBuffer, MIN (OldSize, NewSize));
    PoolFree (OldBuffer);
  }

  return NewBuffer;
}

VOID
PoolFree (
  IN VOID  *Buffer
  )
{
  EFI_STATUS  Status;

  Status = gBS->FreePool (Buffer);
  ASSERT_EFI_ERROR (Status);
}
