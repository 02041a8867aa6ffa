/** @file
  HII string: reads, adds and changes the strings of the package lists in
  the HII database, and lists the languages a package list supports.

  Languages are ASCII RFC 4646 codes; a language list separates them with
  ';'.  A member that fills a caller's buffer answers EFI_BUFFER_TOO_SMALL
  with the size needed when the buffer is too small.
**/

#ifndef KOV_PROTOCOL_HII_STRING_H_
#define KOV_PROTOCOL_HII_STRING_H_

#include <Uefi/HiiPackage.h>

inline constexpr EFI_GUID  gEfiHiiStringProtocolGuid = {
  0x0FD96974, 0x23AA, 0x4CDC, { 0xB9, 0xCB, 0x98, 0xD1, 0x77, 0x50, 0x32, 0x2A }
};

typedef struct _EFI_HII_STRING_PROTOCOL EFI_HII_STRING_PROTOCOL;

typedef
EFI_STATUS
(EFIAPI *EFI_HII_NEW_STRING)(
  IN  CONST EFI_HII_STRING_PROTOCOL  *This,
  IN  EFI_HII_HANDLE                 PackageList,
  OUT EFI_STRING_ID                  *StringId,
  IN  CONST CHAR8                    *Language,
  IN  CONST CHAR16                   *LanguageName OPTIONAL,
  IN  CONST CHAR16                   *String,
  IN  CONST EFI_FONT_INFO            *StringFontInfo OPTIONAL
  );

/// StringSize is in bytes, the terminator included.
typedef
EFI_STATUS
(EFIAPI *EFI_HII_GET_STRING)(
  IN     CONST EFI_HII_STRING_PROTOCOL  *This,
  IN     CONST CHAR8                    *Language,
  IN     EFI_HII_HANDLE                 PackageList,
  IN     EFI_STRING_ID                  StringId,
  OUT    EFI_STRING                     String,
  IN OUT UINTN                          *StringSize,
  OUT    EFI_FONT_INFO                  **StringFontInfo OPTIONAL
  );

typedef
EFI_STATUS
(EFIAPI *EFI_HII_SET_STRING)(
  IN CONST EFI_HII_STRING_PROTOCOL  *This,
  IN EFI_HII_HANDLE                 PackageList,
  IN EFI_STRING_ID                  StringId,
  IN CONST CHAR8                    *Language,
  IN CONST CHAR16                   *String,
  IN CONST EFI_FONT_INFO            *StringFontInfo OPTIONAL
  );

/// LanguagesSize is in bytes, the terminator included.
typedef
EFI_STATUS
(EFIAPI *EFI_HII_GET_LANGUAGES)(
  IN     CONST EFI_HII_STRING_PROTOCOL  *This,
  IN     EFI_HII_HANDLE                 PackageList,
  IN OUT CHAR8                          *Languages,
  IN OUT UINTN                          *LanguagesSize
  );

typedef
EFI_STATUS
(EFIAPI *EFI_HII_GET_2ND_LANGUAGES)(
  IN     CONST EFI_HII_STRING_PROTOCOL  *This,
  IN     EFI_HII_HANDLE                 PackageList,
  IN     CONST CHAR8                    *PrimaryLanguage,
  IN OUT CHAR8                          *SecondaryLanguages,
  IN OUT UINTN                          *SecondaryLanguagesSize
  );

struct _EFI_HII_STRING_PROTOCOL {
  EFI_HII_NEW_STRING           NewString;
  EFI_HII_GET_STRING           GetString;
  EFI_HII_SET_STRING           SetString;
  EFI_HII_GET_LANGUAGES        GetLanguages;
  EFI_HII_GET_2ND_LANGUAGES    GetSecondaryLanguages;
};

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_HII_STRING_PROTOCOL> = gEfiHiiStringProtocolGuid;

static_assert (sizeof (EFI_HII_STRING_PROTOCOL) == 5 * sizeof (VOID *), "EFI_HII_STRING_PROTOCOL layout");
static_assert (OFFSET_OF (EFI_HII_STRING_PROTOCOL, GetLanguages) == 3 * sizeof (VOID *),
               "EFI_HII_STRING_PROTOCOL layout");

#endif // KOV_PROTOCOL_HII_STRING_H_
