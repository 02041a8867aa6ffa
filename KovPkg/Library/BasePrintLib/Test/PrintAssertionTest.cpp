/** @file
  Broken caller contracts of the engine and its front ends fail assertions
  with their fixed expression texts, reported from the file of the check.
**/

#include "FakeMachine.h"
#include "PrintTestSupport.h"

#include <Library/PrintLib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Kov::Test::CorePrint;
using Kov::Test::Machine;

// Has to equal the limits behind both Pcd names in the expected texts, since the tests pass
// exactly this many characters and then one more.
constexpr UINTN  kMaximumLength = 1000000;

// Looks for the whole path up to the parenthesis that follows it in the log line, so a longer file
// name with the same beginning does not match. It is called after an assertion has fired.
bool
ReportedFrom (
  const char  *Path
  )
{
  return Machine ().DebugLog ().find (std::string ("ASSERT ") + Path + "(") != std::string::npos;
}

TEST (PrintAssertion, NullBufferAndFormat) {
  CHAR8  Buffer[8];

  // The size must not be zero here, because a call without room returns before the pointers are
  // checked.
  EXPECT_ASSERTION (AsciiFormatToBuffer (NULL, sizeof (Buffer), "x"), "(Buffer != ((void *) 0))");
  EXPECT_TRUE (ReportedFrom ("KovPkg/Library/BasePrintLib/PrintLibInternal.cpp"));
  EXPECT_ASSERTION (AsciiFormatToBuffer (Buffer, sizeof (Buffer), NULL), "(Format != ((void *) 0))");
  // Counting accepts a null buffer but still reads the format, so only the format check fires.
  EXPECT_ASSERTION (CorePrint (FORMAT_COUNT_ONLY, NULL, 0, NULL), "(Format != ((void *) 0))");

  //
  // Without room and without counting there is nothing to check.
  //
  Machine ().ClearDebugLog ();
  EXPECT_EQ (AsciiFormatToBuffer (NULL, 0, NULL), 0u);
  EXPECT_EQ (Machine ().DebugLog (), "");
}

TEST (PrintAssertion, BufferSizeLimit) {
  // One element beyond the limit, so the sizes passed below never exceed the memory that exists.
  std::vector<CHAR8>   Narrow (kMaximumLength + 1);
  std::vector<CHAR16>  Wide (kMaximumLength + 1);

  EXPECT_EQ (AsciiFormatToBuffer (Narrow.data (), kMaximumLength, "ok"), 2u);
  EXPECT_ASSERTION (
    AsciiFormatToBuffer (Narrow.data (), kMaximumLength + 1, "ok"),
    "(BufferSize <= (_gPcd_FixedAtBuild_PcdMaximumAsciiStringLength))"
    );

  // The wide front end takes bytes but the limit counts characters: 2,000,000 bytes are 1,000,000
  // characters and still pass.
  EXPECT_EQ (WideFormatToBuffer (Wide.data (), kMaximumLength * sizeof (CHAR16), u"ok"), 2u);
  EXPECT_ASSERTION (
    WideFormatToBuffer (Wide.data (), (kMaximumLength + 1) * sizeof (CHAR16), u"ok"),
    "(BufferSize <= (_gPcd_FixedAtBuild_PcdMaximumUnicodeStringLength))"
    );
}

TEST (PrintAssertion, FormatLengthLimit) {
  std::string     Narrow (kMaximumLength, 'a');
  std::u16string  Wide (kMaximumLength, u'a');
  CHAR8           NarrowBuffer[4];
  CHAR16          WideBuffer[4];

  // The format's length is limited whatever the output size: a format at the limit is accepted and
  // cut to the three characters that fit, and one more character fails.
  EXPECT_EQ (AsciiFormatToBuffer (NarrowBuffer, sizeof (NarrowBuffer), Narrow.c_str ()), 3u);
  EXPECT_EQ (WideFormatToBuffer (WideBuffer, sizeof (WideBuffer), Wide.c_str ()), 3u);

  Narrow.push_back ('a');
  Wide.push_back (u'a');
  EXPECT_ASSERTION (
    AsciiFormatToBuffer (NarrowBuffer, sizeof (NarrowBuffer), Narrow.c_str ()),
    "(AsciiStrnLenS (Format, (_gPcd_FixedAtBuild_PcdMaximumAsciiStringLength) + 1) <= (_gPcd_FixedAtBuild_PcdMaximumAsciiStringLength))"
    );
  EXPECT_ASSERTION (
    WideFormatToBuffer (WideBuffer, sizeof (WideBuffer), Wide.c_str ()),
    "(StrnLenS ((CHAR16 *)Format, (_gPcd_FixedAtBuild_PcdMaximumUnicodeStringLength) + 1) <= (_gPcd_FixedAtBuild_PcdMaximumUnicodeStringLength))"
    );
}

TEST (PrintAssertion, WideFrontEndAlignment) {
  alignas (2) UINT8       Memory[16];
  alignas (2) CHAR16      Format[] = u" %d";
  // Format is aligned to two bytes, so one byte further is surely odd. In little-endian order the
  // shifted bytes read as 0x2500, 0x6400 and 0, so the text still ends inside the array.
  CONST CHAR16            *OddFormat = reinterpret_cast<CONST CHAR16 *>(reinterpret_cast<CONST UINT8 *>(Format) + 1);

  EXPECT_ASSERTION (
    WideFormatToBuffer (reinterpret_cast<CHAR16 *>(Memory + 1), 8, u"%d", 1),
    "(((UINTN) (StartOfBuffer)) & 0x01) == 0"
    );
  // Alignment is checked in the front end, so the report names PrintLib.cpp and not the engine's
  // file.
  EXPECT_TRUE (ReportedFrom ("KovPkg/Library/BasePrintLib/PrintLib.cpp"));
  EXPECT_ASSERTION (
    WideFormatToBuffer (reinterpret_cast<CHAR16 *>(Memory), 8, OddFormat, 1),
    "(((UINTN) (FormatString)) & 0x01) == 0"
    );
}

TEST (PrintAssertion, SignedDecimalBufferTooSmall) {
  CHAR16  Buffer[21];

  //
  // "-42" and its terminator need exactly 8 bytes.
  //
  EXPECT_EQ (FormatSignedDecimalWide (Buffer, 8, -42), RETURN_SUCCESS);
  // Width is 3 for "-42" and Increment is 2 bytes, so (3 + 1) * 2 = 8 bytes are needed and 7 fail.
  EXPECT_ASSERTION (FormatSignedDecimalWide (Buffer, 7, -42), "(BufferSize >= (Width + 1) * Increment)");
  EXPECT_TRUE (ReportedFrom ("KovPkg/Library/BasePrintLib/PrintLibInternal.cpp"));
}

} // namespace
