/** @file
  The helper routines that the compiler calls for 64-bit division and
  modulo in IA-32 code.  Firmware images link no compiler runtime, so the
  IA-32 images get them here.
**/

#include "../Math64Internal.h"

extern "C" {

UINT64
__udivdi3 (
  UINT64  Dividend,
  UINT64  Divisor
  )
{
  return InternalMathDivRemU64x64 (Dividend, Divisor, NULL);
}

UINT64
__umoddi3 (
  UINT64  Dividend,
  UINT64  Divisor
  )
{
  UINT64  Remainder;

  InternalMathDivRemU64x64 (Dividend, Divisor, &Remainder);
  return Remainder;
}

INT64
__divdi3 (
  INT64  Dividend,
  INT64  Divisor
  )
{
  return InternalMathDivRemS64x64 (Dividend, Divisor, NULL);
}

INT64
__moddi3 (
  INT64  Dividend,
  INT64  Divisor
  )
{
  INT64  Remainder;

  InternalMathDivRemS64x64 (Dividend, Divisor, &Remainder);
  return Remainder;
}

} // extern "C"
