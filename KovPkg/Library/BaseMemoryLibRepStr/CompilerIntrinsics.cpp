/** @file
  The memory routines that the compiler calls on its own.

  Struct copies, large initialisers and zeroed arrays make the compiler
  emit calls of memcpy, memmove, memset and memcmp even in freestanding
  code.  The firmware images link no C library, so they get them here; host
  builds take them from the host's C library.
**/

#include <stddef.h>

#include "MemLibInternal.h"

extern "C" {

void *
memcpy (
  void        *Destination,
  const void  *Source,
  size_t      Length
  )
{
  return InternalMemCopyMem (Destination, Source, Length);
}

void *
memmove (
  void        *Destination,
  const void  *Source,
  size_t      Length
  )
{
  return InternalMemCopyMem (Destination, Source, Length);
}

void *
memset (
  void    *Buffer,
  int     Value,
  size_t  Length
  )
{
  return InternalMemSetMem (Buffer, Length, (UINT8)Value);
}

int
memcmp (
  const void  *Left,
  const void  *Right,
  size_t      Length
  )
{
  //
  // The difference of two bytes always fits in an int.
  //
  return (int)InternalMemCompareMem (Left, Right, Length);
}

} // extern "C"
