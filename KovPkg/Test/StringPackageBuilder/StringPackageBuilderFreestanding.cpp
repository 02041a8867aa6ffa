/** @file
  The builder as firmware uses it: a table and its blob in freestanding
  code, with the firmware's flags (no standard library, no static
  constructors).  Building this file is the check; the blob's bytes are
  checked in detail by the host test.
**/

#include <Hii/StringPackageBuilder.h>

namespace {

enum : EFI_STRING_ID {
  STR_LANGUAGE = 1,
  STR_PROMPT   = 2,
  STR_FAR      = 700
};

constexpr KOV_STRING_DEFINITION  kStrings[] = {
  { STR_FAR,      u"far"     },
  { STR_LANGUAGE, u"English" },
  { STR_PROMPT,   u"Shell> " },
};

constexpr auto  kStringsEn = BuildStringPackage<"en-US", kStrings, STR_LANGUAGE> ();

// Header, "en-US" and its NUL, three string blocks, one SKIP2 and the end.
static_assert (sizeof (kStringsEn.Bytes) == 4 + 46 + 6 + (1 + 16) + (1 + 16) + (1 + 8) + 3 + 1, "blob size");
static_assert (kStringsEn.Bytes[0] == sizeof (kStringsEn.Bytes) && kStringsEn.Bytes[7] == EFI_HII_PACKAGE_STRINGS,
               "blob length and package type");

} // namespace

CONST UINT8 *
StringPackageBuilderFreestandingBlob (
  VOID
  )
{
  return kStringsEn.Bytes;
}
