/** @file
  In-place quick sort of device-path pointer arrays.

  The arrays are short (the file systems and block devices of one machine),
  so the simple last-element pivot is good enough even though sorted input
  takes quadratic time.  Recursion covers only the part before the pivot;
  the part after it is sorted by the same loop, which keeps the stack
  shallow whenever the pivot lands low.
**/

#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/SortLib.h>

//
// Exchanges two elements through the scratch element.
//
static VOID
SortLibExchange (
  IN OUT VOID  **First,
  IN OUT VOID  **Second,
  IN OUT VOID  **Scratch
  )
{
  *Scratch = *First;
  *First   = *Second;
  *Second  = *Scratch;
}

VOID
SortLibQuickSortCore (
  IN OUT VOID   **BufferToSort,
  IN     UINTN  Count,
  IN OUT VOID   *Buffer
  )
{
  UINTN  Next;
  UINTN  Index;
  VOID   **Pivot;

  ASSERT (BufferToSort != NULL);
  ASSERT (Buffer != NULL);
  if (BufferToSort == NULL || Buffer == NULL) {
    return;
  }

  while (Count >= 2) {
    Pivot = &BufferToSort[Count - 1];
    Next  = 0;
    for (Index = 0; Index < Count - 1; Index++) {
      if (CompareDevicePathsByText (&BufferToSort[Index], Pivot) <= 0) {
        SortLibExchange (&BufferToSort[Next], &BufferToSort[Index], (VOID **)Buffer);
        Next++;
      }
    }

    SortLibExchange (Pivot, &BufferToSort[Next], (VOID **)Buffer);

    if (Next >= 2) {
      SortLibQuickSortCore (BufferToSort, Next, Buffer);
    }

    BufferToSort += Next + 1;
    Count        -= Next + 1;
  }
}

VOID
SortLibQuickSort (
  IN OUT VOID   **BufferToSort,
  IN     UINTN  Count
  )
{
  VOID  *Buffer;

  ASSERT (BufferToSort != NULL);

  Buffer = PoolAllocZeroed (sizeof (VOID *));
  ASSERT (Buffer != NULL);
  if (Buffer == NULL) {
    return;
  }

  SortLibQuickSortCore (BufferToSort, Count, Buffer);
  PoolFree (Buffer);
}
