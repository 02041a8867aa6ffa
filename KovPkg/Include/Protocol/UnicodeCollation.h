/** @file
  Unicode collation: case-insensitive compare, wildcard match, case change
  and FAT 8.3 name conversion for one or more languages.

  The original protocol and its version 2 share one member table; they
  differ in the GUID and in the form of SupportedLanguages (ISO 639-2 codes
  written one after another for the original, RFC 4646 codes separated by
  ';' for version 2).  The type's GUID is version 2's, the one the system
  locates.
**/

#ifndef KOV_PROTOCOL_UNICODE_COLLATION_H_
#define KOV_PROTOCOL_UNICODE_COLLATION_H_

#include <Uefi/UefiBaseType.h>

typedef struct _EFI_UNICODE_COLLATION_PROTOCOL EFI_UNICODE_COLLATION_PROTOCOL;

inline constexpr EFI_GUID  gEfiUnicodeCollationProtocolGuid = {
  0x1D85CD7F, 0xF43D, 0x11D2, { 0x9A, 0x0C, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D }
};

inline constexpr EFI_GUID  gEfiUnicodeCollation2ProtocolGuid = {
  0xA4C751FC, 0x23AE, 0x4C3E, { 0x92, 0xE9, 0x49, 0x64, 0xCF, 0x63, 0xF3, 0x49 }
};

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_UNICODE_COLLATION_PROTOCOL> = gEfiUnicodeCollation2ProtocolGuid;

/// Compares two strings without regard to case: negative when Str1 sorts
/// first, zero when they are equal, positive when Str2 sorts first.
typedef
INTN
(EFIAPI *EFI_UNICODE_COLLATION_STRICOLL)(
  IN EFI_UNICODE_COLLATION_PROTOCOL  *This,
  IN CONST CHAR16                    *Str1,
  IN CONST CHAR16                    *Str2
  );

/// TRUE when String matches Pattern ('*', '?' and [set] wildcards) without
/// regard to case.
typedef
BOOLEAN
(EFIAPI *EFI_UNICODE_COLLATION_METAIMATCH)(
  IN EFI_UNICODE_COLLATION_PROTOCOL  *This,
  IN CONST CHAR16                    *String,
  IN CONST CHAR16                    *Pattern
  );

/// Converts Str to lower case in place.
typedef
VOID
(EFIAPI *EFI_UNICODE_COLLATION_STRLWR)(
  IN     EFI_UNICODE_COLLATION_PROTOCOL  *This,
  IN OUT CHAR16                          *Str
  );

/// Converts Str to upper case in place.
typedef
VOID
(EFIAPI *EFI_UNICODE_COLLATION_STRUPR)(
  IN     EFI_UNICODE_COLLATION_PROTOCOL  *This,
  IN OUT CHAR16                          *Str
  );

/// Converts FatSize bytes of an OEM-character FAT name to a NUL-terminated
/// string.
typedef
VOID
(EFIAPI *EFI_UNICODE_COLLATION_FATTOSTR)(
  IN  EFI_UNICODE_COLLATION_PROTOCOL  *This,
  IN  UINTN                           FatSize,
  IN  CONST CHAR8                     *Fat,
  OUT CHAR16                          *String
  );

/// Converts String to an OEM-character FAT name of at most FatSize bytes;
/// TRUE when characters had to be substituted.
typedef
BOOLEAN
(EFIAPI *EFI_UNICODE_COLLATION_STRTOFAT)(
  IN  EFI_UNICODE_COLLATION_PROTOCOL  *This,
  IN  CONST CHAR16                    *String,
  IN  UINTN                           FatSize,
  OUT CHAR8                           *Fat
  );

struct _EFI_UNICODE_COLLATION_PROTOCOL {
  EFI_UNICODE_COLLATION_STRICOLL      StriColl;
  EFI_UNICODE_COLLATION_METAIMATCH    MetaiMatch;
  EFI_UNICODE_COLLATION_STRLWR        StrLwr;
  EFI_UNICODE_COLLATION_STRUPR        StrUpr;
  EFI_UNICODE_COLLATION_FATTOSTR      FatToStr;
  EFI_UNICODE_COLLATION_STRTOFAT      StrToFat;
  CHAR8                               *SupportedLanguages;
};

static_assert (OFFSET_OF (EFI_UNICODE_COLLATION_PROTOCOL, StriColl) == 0, "EFI_UNICODE_COLLATION_PROTOCOL layout");
static_assert (OFFSET_OF (EFI_UNICODE_COLLATION_PROTOCOL, StrToFat) == 5 * sizeof (VOID *),
               "EFI_UNICODE_COLLATION_PROTOCOL layout");
static_assert (OFFSET_OF (EFI_UNICODE_COLLATION_PROTOCOL, SupportedLanguages) == 6 * sizeof (VOID *),
               "EFI_UNICODE_COLLATION_PROTOCOL layout");
static_assert (sizeof (EFI_UNICODE_COLLATION_PROTOCOL) == 7 * sizeof (VOID *), "EFI_UNICODE_COLLATION_PROTOCOL layout");

#endif // KOV_PROTOCOL_UNICODE_COLLATION_H_
