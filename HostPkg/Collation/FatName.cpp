/** @file
  Conversion between strings and the OEM characters of FAT 8.3 names.

  The platform's OEM character set is Latin-1: bytes 0x80-0xFF stand for
  U+0080-U+00FF, so a short name converts to a string and back unchanged.
**/

#include "CollationInternal.h"

namespace Kov::Host {
namespace {

//
// Characters other than letters and digits that a FAT short name may
// hold.  Space and '.' are legal in the directory entry only as padding
// and as the separator the file system adds itself.
//
constexpr char  kFatPunctuation[] = "!#$%&'()-@^_`{}~";

BOOLEAN
IsFatShortNameChar (
  CHAR16  Char
  )
{
  if (((Char >= u'A') && (Char <= u'Z')) || ((Char >= u'0') && (Char <= u'9'))) {
    return TRUE;
  }

  if ((Char >= 0x80) && (Char <= 0xFF)) {
    return TRUE;
  }

  for (char Punctuation : kFatPunctuation) {
    if ((Punctuation != 0) && (Char == (CHAR16)Punctuation)) {
      return TRUE;
    }
  }

  return FALSE;
}

} // namespace

VOID EFIAPI
CollationFatToStr (
  IN  EFI_UNICODE_COLLATION_PROTOCOL  *This,
  IN  UINTN                           FatSize,
  IN  CONST CHAR8                     *Fat,
  OUT CHAR16                          *String
  ) noexcept
{
  if (String == nullptr) {
    return;
  }

  for ( ; (Fat != nullptr) && (FatSize != 0) && (*Fat != 0); Fat++, FatSize--) {
    *String++ = (CHAR16)(UINT8)*Fat;
  }

  *String = 0;
}

//
// Writes at most FatSize characters and no terminator: the file system
// passes the space-padded 8- or 3-character field of a directory entry.
// Spaces and dots are dropped and other characters a short name cannot
// hold become '_'; either, and a string longer than the field, makes the
// result TRUE, because the short name then does not name the file exactly
// and the file system must keep a long name beside it.
//
BOOLEAN EFIAPI
CollationStrToFat (
  IN  EFI_UNICODE_COLLATION_PROTOCOL  *This,
  IN  CONST CHAR16                    *String,
  IN  UINTN                           FatSize,
  OUT CHAR8                           *Fat
  ) noexcept
{
  if ((String == nullptr) || (Fat == nullptr)) {
    return FALSE;
  }

  BOOLEAN  Lossy = FALSE;
  for ( ; *String != 0; String++) {
    if ((*String == u' ') || (*String == u'.')) {
      Lossy = TRUE;
      continue;
    }

    if (FatSize == 0) {
      Lossy = TRUE;
      break;
    }

    CHAR16  Char = CollationToUpper (*String);
    if (!IsFatShortNameChar (Char)) {
      Char  = u'_';
      Lossy = TRUE;
    }

    *Fat++ = (CHAR8)Char;
    FatSize--;
  }

  return Lossy;
}

} // namespace Kov::Host
