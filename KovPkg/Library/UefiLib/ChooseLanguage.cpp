/** @file
  The best supported language for a list of requested languages.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>

namespace {

//
// Length of the code that starts at Code: three characters in an ISO 639-2
// list (fewer only at a malformed end, never past the terminator), up to the
// next ';' in an RFC 4646 list.
//
UINTN
LanguageCodeLength (
  IN CONST CHAR8  *Code,
  IN BOOLEAN      Iso639
  )
{
  UINTN  Length;

  Length = 0;
  while ((Code[Length] != '\0') && (Iso639 ? (Length < 3) : (Code[Length] != ';'))) {
    Length++;
  }

  return Length;
}

//
// The first supported code that matches Language, with its length; null
// when there is none.  An RFC 4646 request is retried shortened at its last
// '-' (en-US, then en).
//
CONST CHAR8 *
FindSupportedLanguage (
  IN  CONST CHAR8  *SupportedLanguages,
  IN  BOOLEAN      Iso639,
  IN  CONST CHAR8  *Language,
  OUT UINTN        *CodeLength
  )
{
  CONST CHAR8  *Code;
  UINTN        CompareLength;
  UINTN        Length;

  CompareLength = LanguageCodeLength (Language, Iso639);
  while (CompareLength > 0) {
    for (Code = SupportedLanguages; *Code != '\0'; Code += Length) {
      if (!Iso639 && (*Code == ';')) {
        Length = 1;
        continue;
      }

      Length = LanguageCodeLength (Code, Iso639);
      if (Length < CompareLength) {
        continue;
      }

      if (AsciiCompareN (Code, Language, CompareLength) == 0) {
        *CodeLength = Length;
        return Code;
      }
    }

    if (Iso639) {
      break;
    }

    for (CompareLength--; (CompareLength > 0) && (Language[CompareLength] != '-'); CompareLength--) {
    }
  }

  return NULL;
}

} // namespace

CHAR8 *
ChooseLanguage (
  IN CONST CHAR8  *SupportedLanguages,
  IN UINTN        Iso639Language,
  ...
  )
{
  VA_LIST      Marker;
  CONST CHAR8  *Language;
  CONST CHAR8  *Code;
  UINTN        CodeLength;
  CHAR8        *BestLanguage;

  ASSERT (SupportedLanguages != NULL);

  Code       = NULL;
  CodeLength = 0;
  VA_START (Marker, Iso639Language);
  while ((Language = VA_ARG (Marker, CONST CHAR8 *)) != NULL) {
    Code = FindSupportedLanguage (SupportedLanguages, (BOOLEAN)(Iso639Language != 0), Language, &CodeLength);
    if (Code != NULL) {
      break;
    }
  }

  VA_END (Marker);

  if (Code == NULL) {
    return NULL;
  }

  BestLanguage = static_cast<CHAR8 *>(PoolAllocZeroed (CodeLength + 1));
  if (BestLanguage != NULL) {
    CopyBytes (BestLanguage, Code, CodeLength);
  }

  return BestLanguage;
}
