/** @file
  Sorting of device-path arrays and the case-insensitive compares the shell
  orders names and paths with.

  Both compares take pointers to the elements they compare (a pointer to a
  string pointer, a pointer to a device-path pointer), so that they serve as
  the compare routines of an array sort and of the ordered collection alike:
  a record whose first field is a name pointer can be compared through a
  pointer to the record.  The case-insensitive order is the firmware's
  Unicode collation 2 protocol's StriColl; the protocol is located on first
  use and kept for the image's lifetime, and its absence is an assertion.
**/

#ifndef KOV_SORT_LIB_H_
#define KOV_SORT_LIB_H_

#include <Uefi.h>

/// StriColl of the two strings that Buffer1 and Buffer2 point to (each a
/// pointer to a CHAR16 pointer).
INTN
EFIAPI
CollationCompare (
  IN CONST VOID  *Buffer1,
  IN CONST VOID  *Buffer2
  );

/// Orders two device paths (each argument a pointer to a device-path
/// pointer) by their texts: a null path sorts before every other, a path
/// without a text before one with a text, and two texts compare with
/// StriColl.
INTN
EFIAPI
CompareDevicePathsByText (
  IN CONST VOID  *Buffer1,
  IN CONST VOID  *Buffer2
  );

/// Sorts Count device-path pointers in place by CompareDevicePathsByText.
/// Not stable: equal paths keep no particular order.
VOID
SortLibQuickSort (
  IN OUT VOID   **BufferToSort,
  IN     UINTN  Count
  );

/// The sort behind SortLibQuickSort, with the caller's scratch element
/// Buffer (one pointer-size element) for the exchanges.
VOID
SortLibQuickSortCore (
  IN OUT VOID   **BufferToSort,
  IN     UINTN  Count,
  IN OUT VOID   *Buffer
  );

#endif // KOV_SORT_LIB_H_
