/** @file
  Unit tests of the 64-bit division that IA-32 images use for the
  compiler's division helpers, against the compiler's own division.
**/

#include "../../Math64Internal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

//
// Values around the boundaries where the routine changes method (divisor
// of 32 bits or more) and where quotients and remainders change width.
//
const std::vector<UINT64>  kEdgeValues = {
  0,                     1,                     2,                     3,
  7,                     10,                    0x7FFFFFFF,            0x80000000,
  0xFFFFFFFE,            0xFFFFFFFF,            0x100000000ull,        0x100000001ull,
  0x1FFFFFFFFull,        0x123456789ull,        0xFFFFFFFF00000000ull, 0x8000000000000000ull,
  0x8000000000000001ull, 0x7FFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFEull, 0xFFFFFFFFFFFFFFFFull,
};

//
// Random values with a random number of significant bits, so that every
// divisor width and every quotient width turns up often.
//
std::vector<UINT64>
RandomValues (
  size_t  Count
  )
{
  std::mt19937_64      Random (64);
  std::vector<UINT64>  Values;

  for (size_t Index = 0; Index < Count; Index++) {
    unsigned  Bits = (unsigned)(Random () % 64) + 1;
    Values.push_back (Random () >> (64 - Bits));
  }

  return Values;
}

void
ExpectUnsigned (
  UINT64  Dividend,
  UINT64  Divisor
  )
{
  UINT64  Remainder = 0xDEAD;
  UINT64  Quotient  = InternalMathDivRemU64x64 (Dividend, Divisor, &Remainder);

  EXPECT_EQ (Quotient, Dividend / Divisor) << Dividend << " / " << Divisor;
  EXPECT_EQ (Remainder, Dividend % Divisor) << Dividend << " % " << Divisor;
  EXPECT_EQ (InternalMathDivRemU64x64 (Dividend, Divisor, nullptr), Quotient);
}

void
ExpectSigned (
  INT64  Dividend,
  INT64  Divisor
  )
{
  //
  // The most negative value divided by -1 overflows, natively as well.
  //
  if ((Dividend == INT64_MIN) && (Divisor == -1)) {
    return;
  }

  INT64  Remainder = 0xDEAD;
  INT64  Quotient  = InternalMathDivRemS64x64 (Dividend, Divisor, &Remainder);

  EXPECT_EQ (Quotient, Dividend / Divisor) << Dividend << " / " << Divisor;
  EXPECT_EQ (Remainder, Dividend % Divisor) << Dividend << " % " << Divisor;
}

TEST (DivRem64Test, UnsignedMatchesNativeDivisionOnEdgeValues) {
  for (UINT64 Dividend : kEdgeValues) {
    for (UINT64 Divisor : kEdgeValues) {
      if (Divisor != 0) {
        ExpectUnsigned (Dividend, Divisor);
      }
    }
  }
}

TEST (DivRem64Test, UnsignedMatchesNativeDivisionOnRandomValues) {
  std::vector<UINT64>  Values = RandomValues (20000);

  for (size_t Index = 0; Index + 1 < Values.size (); Index += 2) {
    for (auto [Dividend, Divisor] : { std::pair{ Values[Index], Values[Index + 1] }, std::pair{ Values[Index + 1], Values[Index] } }) {
      if (Divisor != 0) {
        ExpectUnsigned (Dividend, Divisor);
      }
    }
  }
}

TEST (DivRem64Test, SignedRoundsTowardsZeroLikeNativeDivision) {
  std::vector<INT64>  Values;

  for (UINT64 Value : kEdgeValues) {
    Values.push_back ((INT64)Value);
    Values.push_back (-(INT64)(Value & 0x7FFFFFFFFFFFFFFFull));
  }

  Values.push_back (INT64_MIN);
  for (UINT64 Value : RandomValues (2000)) {
    Values.push_back ((Value & 1) ? -(INT64)(Value >> 1) : (INT64)(Value >> 1));
  }

  for (INT64 Dividend : Values) {
    for (INT64 Divisor : { (INT64)-1, (INT64)3, (INT64)-7, (INT64)0x100000001ll, (INT64)-0x123456789ll, (INT64)INT64_MIN }) {
      ExpectSigned (Dividend, Divisor);
      if (Dividend != 0) {
        ExpectSigned (Divisor, Dividend);
      }
    }
  }
}

} // namespace
