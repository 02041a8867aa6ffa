/** @file
  Memory copy, fill and compare, and GUID comparison and copy.

  Every length is in bytes.  A buffer that would run past the top of the
  address space is an assertion.
**/

#ifndef KOV_BASE_MEMORY_LIB_H_
#define KOV_BASE_MEMORY_LIB_H_

#include <Base.h>

/// Overlap-safe copy; returns DestinationBuffer.
VOID *
CopyBytes (
  OUT VOID       *DestinationBuffer,
  IN  CONST VOID *SourceBuffer,
  IN  UINTN      Length
  );

VOID *
ZeroBytes (
  OUT VOID   *Buffer,
  IN  UINTN  Length
  );

VOID *
FillBytes (
  OUT VOID   *Buffer,
  IN  UINTN  Length,
  IN  UINT8  Value
  );

/// Fills Length / 2 words; Buffer and Length must be 2-byte aligned.
VOID *
FillWords16 (
  OUT VOID    *Buffer,
  IN  UINTN   Length,
  IN  UINT16  Value
  );

/// Difference of the first unequal bytes taken unsigned, or 0.
INTN
CompareBytes (
  IN CONST VOID  *DestinationBuffer,
  IN CONST VOID  *SourceBuffer,
  IN UINTN       Length
  );

BOOLEAN
CompareGuid (
  IN CONST GUID  *Guid1,
  IN CONST GUID  *Guid2
  );

GUID *
GuidAssign (
  OUT GUID        *DestinationGuid,
  IN  CONST GUID  *SourceGuid
  );

#endif // KOV_BASE_MEMORY_LIB_H_
