/** @file
  Loads and stores at addresses that may be unaligned.

  The processor accepts unaligned accesses of every width, but the language
  does not: a plain dereference of a misaligned pointer is undefined and the
  sanitizers report it.  A fixed-size byte copy through a local says the
  same thing legally and compiles to one load or store.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>

namespace {

template <typename VALUE>
VALUE
LoadUnaligned (
  CONST VOID  *Buffer
  )
{
  VALUE  Value;

  __builtin_memcpy (&Value, Buffer, sizeof (Value));
  return Value;
}

template <typename VALUE>
VALUE
StoreUnaligned (
  VOID   *Buffer,
  VALUE  Value
  )
{
  __builtin_memcpy (Buffer, &Value, sizeof (Value));
  return Value;
}

} // namespace

UINT16
LoadU16 (
  IN CONST VOID  *Buffer
  )
{
  ASSERT (Buffer != NULL);

  return LoadUnaligned<UINT16> (Buffer);
}

UINT32
LoadU32 (
  IN CONST VOID  *Buffer
  )
{
  ASSERT (Buffer != NULL);

  return LoadUnaligned<UINT32> (Buffer);
}

UINT64
LoadU64 (
  IN CONST VOID  *Buffer
  )
{
  ASSERT (Buffer != NULL);

  return LoadUnaligned<UINT64> (Buffer);
}

UINT16
StoreU16 (
  OUT VOID    *Buffer,
  IN  UINT16  Value
  )
{
  ASSERT (Buffer != NULL);

  return StoreUnaligned<UINT16> (Buffer, Value);
}

UINT64
StoreU64 (
  OUT VOID    *Buffer,
  IN  UINT64  Value
  )
{
  ASSERT (Buffer != NULL);

  return StoreUnaligned<UINT64> (Buffer, Value);
}
