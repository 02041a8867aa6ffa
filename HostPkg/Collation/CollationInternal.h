/** @file
  The members of the collation protocol tables.
**/

#ifndef KOV_HOST_COLLATION_INTERNAL_H_
#define KOV_HOST_COLLATION_INTERNAL_H_

#include <HostUnicodeCollation.h>

namespace Kov::Host {

// Declares the routines whose definitions are split between comparison, matching and case
// conversion on one side and FAT names on the other. None of the definitions reads This, so one
// routine can serve several tables.
INTN EFIAPI
CollationStriColl (
  IN EFI_UNICODE_COLLATION_PROTOCOL  *This,
  IN CONST CHAR16                    *Str1,
  IN CONST CHAR16                    *Str2
  ) noexcept;

BOOLEAN EFIAPI
CollationMetaiMatch (
  IN EFI_UNICODE_COLLATION_PROTOCOL  *This,
  IN CONST CHAR16                    *String,
  IN CONST CHAR16                    *Pattern
  ) noexcept;

VOID EFIAPI
CollationStrLwr (
  IN     EFI_UNICODE_COLLATION_PROTOCOL  *This,
  IN OUT CHAR16                          *Str
  ) noexcept;

VOID EFIAPI
CollationStrUpr (
  IN     EFI_UNICODE_COLLATION_PROTOCOL  *This,
  IN OUT CHAR16                          *Str
  ) noexcept;

// String needs room for FatSize + 1 characters, since a NUL follows the copied ones.
VOID EFIAPI
CollationFatToStr (
  IN  EFI_UNICODE_COLLATION_PROTOCOL  *This,
  IN  UINTN                           FatSize,
  IN  CONST CHAR8                     *Fat,
  OUT CHAR16                          *String
  ) noexcept;

// Unused positions of Fat keep their contents, so the caller fills the field with spaces first.
BOOLEAN EFIAPI
CollationStrToFat (
  IN  EFI_UNICODE_COLLATION_PROTOCOL  *This,
  IN  CONST CHAR16                    *String,
  IN  UINTN                           FatSize,
  OUT CHAR8                           *Fat
  ) noexcept;

} // namespace Kov::Host

#endif // KOV_HOST_COLLATION_INTERNAL_H_
