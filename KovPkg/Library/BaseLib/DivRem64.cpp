/** @file
  64-bit division built from the processor's 32-bit division.

  Nothing here may use the language's 64-bit division: on IA-32 the compiler
  would call the helper that these routines implement.
**/

#include "Math64Internal.h"

namespace {

//
// (High:Low) / Divisor with the 32-bit divide instruction.  The caller keeps
// High below Divisor, so the quotient fits in 32 bits and the instruction
// faults only for a Divisor of 0.
//
UINT32
DivideWords (
  UINT32  High,
  UINT32  Low,
  UINT32  Divisor,
  UINT32  *Remainder
  )
{
  UINT32  Quotient;

  __asm__ ("divl %4" : "=a" (Quotient), "=d" (*Remainder) : "a" (Low), "d" (High), "r" (Divisor) : "cc");
  return Quotient;
}

} // namespace

UINT64
InternalMathDivRemU64x64 (
  IN  UINT64  Dividend,
  IN  UINT64  Divisor,
  OUT UINT64  *Remainder OPTIONAL
  )
{
  UINT64  Quotient;

  if ((Divisor >> 32) == 0) {
    //
    // Long division in two 32-bit steps: the high word first, then its
    // remainder (smaller than the divisor) ahead of the low word.
    //
    UINT32  Rest;
    UINT32  QuotientHigh = DivideWords (0, (UINT32)(Dividend >> 32), (UINT32)Divisor, &Rest);
    UINT32  QuotientLow  = DivideWords (Rest, (UINT32)Dividend, (UINT32)Divisor, &Rest);

    if (Remainder != NULL) {
      *Remainder = Rest;
    }

    return ((UINT64)QuotientHigh << 32) | QuotientLow;
  }

  //
  // A divisor of 33 bits or more leaves a quotient of at most 32 bits:
  // shift and subtract, one quotient bit per step, starting with the
  // divisor aligned under the dividend's top bit.
  //
  Quotient = 0;
  if (Dividend >= Divisor) {
    INTN  Shift = __builtin_clzll (Divisor) - __builtin_clzll (Dividend);

    Divisor <<= Shift;
    for ( ; Shift >= 0; Shift--) {
      Quotient <<= 1;
      if (Dividend >= Divisor) {
        Dividend -= Divisor;
        Quotient |= 1;
      }

      Divisor >>= 1;
    }
  }

  if (Remainder != NULL) {
    *Remainder = Dividend;
  }

  return Quotient;
}

INT64
InternalMathDivRemS64x64 (
  IN  INT64  Dividend,
  IN  INT64  Divisor,
  OUT INT64  *Remainder OPTIONAL
  )
{
  //
  // Magnitudes are taken in unsigned arithmetic, so that the most negative
  // value has one as well.
  //
  UINT64  DividendMagnitude = (Dividend < 0) ? 0 - (UINT64)Dividend : (UINT64)Dividend;
  UINT64  DivisorMagnitude  = (Divisor < 0) ? 0 - (UINT64)Divisor : (UINT64)Divisor;
  UINT64  RestMagnitude;
  UINT64  Quotient = InternalMathDivRemU64x64 (DividendMagnitude, DivisorMagnitude, &RestMagnitude);

  if (Remainder != NULL) {
    *Remainder = (INT64)((Dividend < 0) ? 0 - RestMagnitude : RestMagnitude);
  }

  return (INT64)(((Dividend < 0) != (Divisor < 0)) ? 0 - Quotient : Quotient);
}
