/** @file
  The test platform's Unicode collation: case-insensitive comparison,
  wildcard matching, case conversion and FAT 8.3 name conversion for
  English, offered both as the original protocol (ISO 639-2 language code
  "eng") and as version 2 (RFC 4646 code "en").

  Both tables share the same routines.  The platform installs each on a
  handle of its own and keeps the object alive while any image may call
  through the tables:

    Kov::Host::UnicodeCollation  Collation;

    InstallProtocolInterface (&Handle, &gEfiUnicodeCollationProtocolGuid, EFI_NATIVE_INTERFACE,
      &Collation.Original);
    InstallProtocolInterface (&Handle2, &gEfiUnicodeCollation2ProtocolGuid, EFI_NATIVE_INTERFACE,
      &Collation.Version2);

  StriColl orders by the upper-case forms of the characters; MetaiMatch
  knows '*', '?', sets "[abc]" and ranges "[a-z]", all without regard to
  case, and a set the pattern never closes matches nothing.  StrToFat
  reports TRUE whenever the short name it wrote is not the string itself
  (a character replaced by '_', a space or dot dropped, or the string cut
  at FatSize), so that the file system keeps a long name beside it.
**/

#ifndef KOV_HOST_UNICODE_COLLATION_H_
#define KOV_HOST_UNICODE_COLLATION_H_

#include <Protocol/UnicodeCollation.h>

namespace Kov::Host {

class UnicodeCollation {
public:
  UnicodeCollation ();
  UnicodeCollation (const UnicodeCollation &)            = delete;
  UnicodeCollation &operator= (const UnicodeCollation &) = delete;

  EFI_UNICODE_COLLATION_PROTOCOL    Original;
  EFI_UNICODE_COLLATION_PROTOCOL    Version2;

private:
  // The language lists live in the object because the protocol's
  // SupportedLanguages member is not const.
  CHAR8    mIso639Languages[4];
  CHAR8    mRfc4646Languages[3];
};

/// The upper-case form of Char under the collation's case mapping (ASCII,
/// Latin-1 and Latin Extended-A); other characters are returned unchanged.
CHAR16
CollationToUpper (
  CHAR16  Char
  );

/// The lower-case form of Char under the same mapping.
CHAR16
CollationToLower (
  CHAR16  Char
  );

} // namespace Kov::Host

#endif // KOV_HOST_UNICODE_COLLATION_H_
