/** @file
  64-bit division on a 32-bit processor.

  The IA-32 processor divides a 64-bit value by a 32-bit one at most, so the
  compiler turns every 64-bit division and modulo of IA-32 code into a call
  of a helper routine.  The firmware images have no compiler runtime; these
  routines do the work and the helpers are thin wrappers around them.  They
  are built in every flavour so that the host tests exercise the same code
  on both word sizes.
**/

#ifndef KOV_MATH64_INTERNAL_H_
#define KOV_MATH64_INTERNAL_H_

#include <Base.h>

/// Dividend / Divisor, and Dividend % Divisor in *Remainder when it is not
/// null.  A Divisor of 0 raises the processor's divide error, as a native
/// division does.
UINT64
InternalMathDivRemU64x64 (
  IN  UINT64  Dividend,
  IN  UINT64  Divisor,
  OUT UINT64  *Remainder OPTIONAL
  );

/// Signed division rounding towards zero; the remainder takes the sign of
/// the dividend.
INT64
InternalMathDivRemS64x64 (
  IN  INT64  Dividend,
  IN  INT64  Divisor,
  OUT INT64  *Remainder OPTIONAL
  );

#endif // KOV_MATH64_INTERNAL_H_
