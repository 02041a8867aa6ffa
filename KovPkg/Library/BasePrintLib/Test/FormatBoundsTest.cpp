/** @file
  Output stays inside the caller's buffer: for every buffer size the text is
  cut at the last character that fits, the terminator is written, and the
  guard bytes behind the buffer are untouched.
**/

#include "PrintTestSupport.h"

#include <Library/PrintLib.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Kov::Test::CorePrint;
using Kov::Test::OutputText;
using Kov::Test::Widen;

constexpr UINT8  kGuardByte  = 0xA5;
constexpr UINTN  kGuardBytes = 16;

//
// Padding, a left-justified field, comma groups and a UCS-2 string: a cut
// can fall inside each kind of output.
//
constexpr char      kFormat[]     = "%-7a|%,6d|%s";
constexpr char16_t  kWideFormat[] = u"%-7a|%,6d|%s";
constexpr char      kExpected[]   = "hello  | 1,234|wide";

UINTN
PrintInto (
  UINTN   Flags,
  VOID    *Buffer,
  UINTN   BufferSize
  )
{
  CONST VOID  *Format = ((Flags & FORMAT_WIDE_FORMAT) != 0) ? static_cast<CONST VOID *>(kWideFormat) : kFormat;

  return CorePrint (Flags, Buffer, BufferSize, Format, "hello", 1234, u"wide");
}

TEST (FormatBounds, EveryBufferSizeCutsAndTerminates) {
  const std::string  Expected (kExpected);

  for (UINTN Flags : { static_cast<UINTN>(0), static_cast<UINTN>(FORMAT_WIDE_OUTPUT | FORMAT_WIDE_FORMAT) }) {
    const UINTN  BytesPerCharacter = ((Flags & FORMAT_WIDE_OUTPUT) != 0) ? 2 : 1;

    for (UINTN Size = 1; Size <= Expected.size () + 3; Size++) {
      SCOPED_TRACE (::testing::Message () << "size " << Size << " flags 0x" << std::hex << Flags);
      std::vector<UINT8>  Memory (Size * BytesPerCharacter + kGuardBytes, kGuardByte);
      UINTN               Written = std::min<UINTN> (Expected.size (), Size - 1);

      EXPECT_EQ (PrintInto (Flags, Memory.data (), Size), Written);
      EXPECT_EQ (OutputText (Memory.data (), Written + 1, BytesPerCharacter == 2), Widen (Expected.substr (0, Written)) + u'\0');
      for (UINTN Index = Size * BytesPerCharacter; Index < Memory.size (); Index++) {
        ASSERT_EQ (Memory[Index], kGuardByte) << "guard byte " << Index - Size * BytesPerCharacter;
      }
    }
  }
}

TEST (FormatBounds, ZeroSizeWritesNothing) {
  UINT8  Memory[4] = { kGuardByte, kGuardByte, kGuardByte, kGuardByte };

  EXPECT_EQ (PrintInto (0, Memory, 0), 0u);
  EXPECT_EQ (AsciiFormatToBuffer (NULL, 0, "text"), 0u);
  EXPECT_EQ (WideFormatToBuffer (reinterpret_cast<CHAR16 *>(Memory), 1, u"text"), 0u);
  for (UINT8 Byte : Memory) {
    EXPECT_EQ (Byte, kGuardByte);
  }
}

TEST (FormatBounds, WideFrontEndCountsBytes) {
  //
  // Nine bytes hold four characters: three of text and the terminator.
  // The ninth byte is not part of any character and stays as it was.
  //
  alignas (2) UINT8  Memory[9 + kGuardBytes];

  __builtin_memset (Memory, kGuardByte, sizeof (Memory));
  EXPECT_EQ (WideFormatToBuffer (reinterpret_cast<CHAR16 *>(Memory), 9, u"%s", u"abcdef"), 3u);
  EXPECT_EQ (OutputText (Memory, 4, true), std::u16string (u"abc") + u'\0');
  for (UINTN Index = 8; Index < sizeof (Memory); Index++) {
    EXPECT_EQ (Memory[Index], kGuardByte) << "byte " << Index;
  }
}

TEST (FormatBounds, CountOnlyIgnoresTheBuffer) {
  UINT8  Memory[4] = { kGuardByte, kGuardByte, kGuardByte, kGuardByte };

  EXPECT_EQ (PrintInto (FORMAT_COUNT_ONLY, Memory, sizeof (Memory)), std::string (kExpected).size ());
  EXPECT_EQ (CorePrint (FORMAT_COUNT_ONLY, NULL, 0, "%2d", 12345), 5u);
  for (UINT8 Byte : Memory) {
    EXPECT_EQ (Byte, kGuardByte);
  }
}

} // namespace
