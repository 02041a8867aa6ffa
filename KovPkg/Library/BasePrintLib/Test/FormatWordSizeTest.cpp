/** @file
  Arguments whose size follows the processor: pointers, '*' widths and
  statuses are one word, 'L' numbers are 64 bits on both processors.  Each
  case prints a trailing int, which comes out wrong when the engine reads
  an argument at the wrong size.  Expectations are written in terms of the
  word size, so the same cases hold in host (x86-64) and host32 (IA-32).
**/

#include "PrintTestSupport.h"

#include <Library/PrintLib.h>

#include <string>

#include <gtest/gtest.h>

namespace {

using Kov::Test::HostText;

std::string
Print (
  const char  *Format,
  ...
  )
{
  CHAR8    Buffer[128];
  VA_LIST  Marker;

  VA_START (Marker, Format);
  PrintLibFormatCore (Format, 0, Marker, sizeof (Buffer), Buffer);
  VA_END (Marker);
  return Buffer;
}

TEST (FormatWordSize, PointerIsOneWordAndPrintsUnsigned) {
  int   Local;
  VOID  *High = reinterpret_cast<VOID *>(static_cast<UINTN>(MAX_BIT | 0x1234));

  EXPECT_EQ (Print ("%p|%d", &Local, 7), HostText ("%llX", reinterpret_cast<UINTN>(&Local)) + "|7");
  EXPECT_EQ (Print ("%p|%d", High, 7), HostText ("%llX", static_cast<UINTN>(MAX_BIT | 0x1234)) + "|7");
  EXPECT_EQ (Print ("%p|%d", static_cast<VOID *>(NULL), 7), "0|7");

  //
  // The flags that a pointer drops: blank, '+' and 'l'.
  //
  EXPECT_EQ (Print ("% +lp|%d", reinterpret_cast<VOID *>(0xAB), 7), "AB|7");
  EXPECT_EQ (Print ("%8p|%-6p|", reinterpret_cast<VOID *>(0xAB), reinterpret_cast<VOID *>(0xCD)), "000000AB|CD    |");
}

TEST (FormatWordSize, StarTakesOneWord) {
  EXPECT_EQ (Print ("%*d|%d", static_cast<UINTN>(6), 42, 9), "    42|9");
  EXPECT_EQ (Print ("%-*d|%d", static_cast<UINTN>(4), 42, 9), "42  |9");
  EXPECT_EQ (Print ("%.*a|%d", static_cast<UINTN>(2), "abcdef", 3), "ab|3");
  EXPECT_EQ (Print ("%*.*d|%d", static_cast<UINTN>(6), static_cast<UINTN>(4), 42, 9), "  0042|9");
}

TEST (FormatWordSize, LongNumbersAreSixtyFourBits) {
  EXPECT_EQ (Print ("%Lu|%d", MAX_UINT64, 5), "18446744073709551615|5");
  EXPECT_EQ (Print ("%Lx|%d", 0x123456789ABCDEF0ULL, 5), "123456789ABCDEF0|5");
  EXPECT_EQ (Print ("%Ld|%d", -12345678901LL, 5), "-12345678901|5");
  EXPECT_EQ (Print ("ASSERT %a(%Lu): %a", "File.cpp", static_cast<UINT64>(123), "X"), "ASSERT File.cpp(123): X");
}

TEST (FormatWordSize, StatusErrorBitIsTheTopBitOfTheWord) {
  //
  // 0x80000002 is Invalid Parameter only where the word is 32 bits; on
  // x86-64 it is a warning value beyond the table.
  //
  const RETURN_STATUS  Bit31Status = static_cast<RETURN_STATUS>(0x80000002u);

  EXPECT_EQ (Print ("%r|%d", Bit31Status, 5), std::string (sizeof (UINTN) == 4 ? "Invalid Parameter" : "80000002") + "|5");
  EXPECT_EQ (Print ("%r|%d", ENCODE_ERROR (2), 5), "Invalid Parameter|5");

  //
  // Unknown statuses print their low 32 bits, which hold the error bit only
  // on IA-32.
  //
  EXPECT_EQ (Print ("%r|%d", ENCODE_ERROR (100), 5), HostText ("%08llX", static_cast<UINT32>(ENCODE_ERROR (100))) + "|5");
  EXPECT_EQ (Print ("%r|%d", ENCODE_ERROR (0), 5), HostText ("%08llX", static_cast<UINT32>(ENCODE_ERROR (0))) + "|5");
}

} // namespace
