/** @file
  String packages built by the compiler.

  An image keeps its texts in a table of { string id, text } for each
  language and lets the compiler turn the table into the bytes of a string
  package blob, exactly as HiiRegisterPackages takes it: a UINT32 length of
  the whole blob (these 4 bytes included) followed by the string package.

    enum : EFI_STRING_ID { STR_LANGUAGE = 1, STR_GREETING, STR_FAREWELL };

    inline constexpr KOV_STRING_DEFINITION  kProbeStrings[] = {
      { STR_LANGUAGE, u"English"  },
      { STR_GREETING, u"Hello %s" },
      { STR_FAREWELL, u"Goodbye"  },
    };

    inline constexpr auto  kProbeStringsEn = BuildStringPackage<"en-US", kProbeStrings, STR_LANGUAGE> ();

    Handle = HiiRegisterPackages (&gProbePackageListGuid, ImageHandle, kProbeStringsEn.Bytes, NULL);

  The package holds the header (LanguageWindow zeroed, LanguageName the id
  given as the third argument or 0 for none), the language code, one
  EFI_HII_SIBT_STRING_UCS2 block per string in id order, a skip block for
  every gap in the ids and the end block.  The table may list its ids in
  any order; an id of 0, an id listed twice, a missing text or a language
  code that is not an RFC 4646 tag fails to compile.  The blob is a
  constant: it lands in read-only data and needs no constructor.

  StringPackageSize and StringPackageWrite encode a package from an
  id-ordered array at run time too, so that code which rebuilds a package
  writes exactly the same form.
**/

#ifndef KOV_HII_STRING_PACKAGE_BUILDER_H_
#define KOV_HII_STRING_PACKAGE_BUILDER_H_

#include <AssertText.h>
#include <Uefi/HiiPackage.h>

/// One string of a table: its id (never 0) and its NUL-terminated text.
typedef struct {
  EFI_STRING_ID    Id;
  CONST CHAR16     *Text;
} KOV_STRING_DEFINITION;

/// A package blob: the UINT32 blob length, then the package.
template <UINTN SIZE>
struct KOV_HII_PACKAGE_BLOB {
  UINT8    Bytes[SIZE];
};

namespace Kov::StringPackage {

inline constexpr UINTN  kHeaderSize    = OFFSET_OF (EFI_HII_STRING_PACKAGE_HDR, Language);
inline constexpr UINTN  kMaximumLength = 0xFFFFFF;   // the 24-bit length of a package header
inline constexpr UINTN  kBlobPrefix    = sizeof (UINT32);

constexpr UINTN
AsciiLength (
  CONST CHAR8  *Text
  )
{
  UINTN  Length = 0;

  while (Text[Length] != '\0') {
    Length++;
  }

  return Length;
}

constexpr UINTN
TextLength (
  CONST CHAR16  *Text
  )
{
  UINTN  Length = 0;

  while (Text[Length] != u'\0') {
    Length++;
  }

  return Length;
}

/// Bytes of the skip block that steps over Gap undefined ids (none for 0).
constexpr UINTN
SkipBlockSize (
  UINTN  Gap
  )
{
  if (Gap == 0) {
    return 0;
  }

  return (Gap <= MAX_UINT8) ? sizeof (EFI_HII_SIBT_SKIP1_BLOCK) : sizeof (EFI_HII_SIBT_SKIP2_BLOCK);
}

constexpr UINT8 *
PutByte (
  UINT8  *Output,
  UINTN  Value
  )
{
  *Output = static_cast<UINT8>(Value);
  return Output + 1;
}

/// Little-endian, as the package is read on x86.
constexpr UINT8 *
PutLittleEndian (
  UINT8  *Output,
  UINTN  Value,
  UINTN  Size
  )
{
  for (UINTN Index = 0; Index < Size; Index++) {
    Output = PutByte (Output, Value >> (8 * Index));
  }

  return Output;
}

//
// Checks that BuildStringPackage makes before it builds anything.  Each is
// its own constraint so that the compiler names the one that failed; they
// are C++ bool because constraints must be.
//

/// An RFC 4646 tag as used in packages: letters, digits and '-', not empty
/// and not starting or ending with '-'.
template <UINTN N>
consteval bool
IsLanguageTag (
  CONST CHAR8  (&Text)[N]
  )
{
  UINTN  Length = AsciiLength (Text);

  if ((Length == 0) || (Length != N - 1) || (Text[0] == '-') || (Text[Length - 1] == '-')) {
    return false;
  }

  for (UINTN Index = 0; Index < Length; Index++) {
    CHAR8  Character = Text[Index];
    if (!(((Character >= 'a') && (Character <= 'z')) || ((Character >= 'A') && (Character <= 'Z')) ||
          ((Character >= '0') && (Character <= '9')) || (Character == '-')))
    {
      return false;
    }
  }

  return true;
}

template <UINTN N>
consteval bool
IdsAreNonZero (
  CONST KOV_STRING_DEFINITION  (&Table)[N]
  )
{
  for (UINTN Index = 0; Index < N; Index++) {
    if (Table[Index].Id == 0) {
      return false;
    }
  }

  return true;
}

template <UINTN N>
consteval bool
IdsAreUnique (
  CONST KOV_STRING_DEFINITION  (&Table)[N]
  )
{
  for (UINTN Index = 0; Index < N; Index++) {
    for (UINTN Other = Index + 1; Other < N; Other++) {
      if (Table[Index].Id == Table[Other].Id) {
        return false;
      }
    }
  }

  return true;
}

template <UINTN N>
consteval bool
TextsArePresent (
  CONST KOV_STRING_DEFINITION  (&Table)[N]
  )
{
  for (UINTN Index = 0; Index < N; Index++) {
    if (Table[Index].Text == NULL) {
      return false;
    }
  }

  return true;
}

/// The language name is "none" (0) or one of the table's strings.
template <UINTN N>
consteval bool
IsNameOfTable (
  EFI_STRING_ID                LanguageName,
  CONST KOV_STRING_DEFINITION  (&Table)[N]
  )
{
  if (LanguageName == 0) {
    return true;
  }

  for (UINTN Index = 0; Index < N; Index++) {
    if (Table[Index].Id == LanguageName) {
      return true;
    }
  }

  return false;
}

template <UINTN N>
struct SORTED_TABLE {
  KOV_STRING_DEFINITION    Entries[N];
};

template <UINTN N>
consteval SORTED_TABLE<N>
SortById (
  CONST KOV_STRING_DEFINITION  (&Table)[N]
  )
{
  SORTED_TABLE<N>  Sorted{};

  for (UINTN Index = 0; Index < N; Index++) {
    UINTN  Position = Index;
    while ((Position > 0) && (Sorted.Entries[Position - 1].Id > Table[Index].Id)) {
      Sorted.Entries[Position] = Sorted.Entries[Position - 1];
      Position--;
    }

    Sorted.Entries[Position] = Table[Index];
  }

  return Sorted;
}

// A constant of its own, so that the sorted copy is sorted once and can be
// pointed to from other constant expressions.
template <const auto &TABLE>
inline constexpr auto  kSortedTable = SortById (TABLE);

} // namespace Kov::StringPackage

/// Size in bytes of the string package (without the blob's length word)
/// for Language and Count definitions in increasing id order.
constexpr UINTN
StringPackageSize (
  IN CONST CHAR8                  *Language,
  IN CONST KOV_STRING_DEFINITION  *Definitions,
  IN UINTN                        Count
  )
{
  UINTN  Size   = Kov::StringPackage::kHeaderSize + Kov::StringPackage::AsciiLength (Language) + 1;
  UINTN  NextId = 1;

  for (UINTN Index = 0; Index < Count; Index++) {
    Size  += Kov::StringPackage::SkipBlockSize (Definitions[Index].Id - NextId);
    Size  += sizeof (EFI_HII_STRING_BLOCK) + (Kov::StringPackage::TextLength (Definitions[Index].Text) + 1) * sizeof (CHAR16);
    NextId = Definitions[Index].Id + 1;
  }

  return Size + sizeof (EFI_HII_SIBT_END_BLOCK);
}

/// Writes the string package of StringPackageSize bytes to Package.
/// Definitions are in increasing id order, none 0; LanguageName is the id
/// of the language's printable name, or 0.
constexpr VOID
StringPackageWrite (
  IN  CONST CHAR8                  *Language,
  IN  EFI_STRING_ID                LanguageName,
  IN  CONST KOV_STRING_DEFINITION  *Definitions,
  IN  UINTN                        Count,
  OUT UINT8                        *Package
  )
{
  using namespace Kov::StringPackage;

  UINTN  PackageSize = StringPackageSize (Language, Definitions, Count);
  UINTN  HeaderSize  = kHeaderSize + AsciiLength (Language) + 1;
  UINT8  *Output     = Package;
  UINTN  NextId      = 1;

  Output = PutLittleEndian (Output, PackageSize, 3);
  Output = PutByte (Output, EFI_HII_PACKAGE_STRINGS);
  Output = PutLittleEndian (Output, HeaderSize, sizeof (UINT32));
  Output = PutLittleEndian (Output, HeaderSize, sizeof (UINT32));
  for (UINTN Index = 0; Index < sizeof (EFI_HII_STRING_PACKAGE_HDR::LanguageWindow); Index++) {
    Output = PutByte (Output, 0);
  }

  Output = PutLittleEndian (Output, LanguageName, sizeof (EFI_STRING_ID));
  for (UINTN Index = 0; Language[Index] != '\0'; Index++) {
    Output = PutByte (Output, static_cast<UINT8>(Language[Index]));
  }

  Output = PutByte (Output, 0);

  for (UINTN Index = 0; Index < Count; Index++) {
    UINTN  Gap = Definitions[Index].Id - NextId;
    if (SkipBlockSize (Gap) == sizeof (EFI_HII_SIBT_SKIP1_BLOCK)) {
      Output = PutByte (Output, EFI_HII_SIBT_SKIP1);
      Output = PutByte (Output, Gap);
    } else if (Gap != 0) {
      Output = PutByte (Output, EFI_HII_SIBT_SKIP2);
      Output = PutLittleEndian (Output, Gap, sizeof (UINT16));
    }

    Output = PutByte (Output, EFI_HII_SIBT_STRING_UCS2);
    CONST CHAR16  *Text = Definitions[Index].Text;
    do {
      Output = PutLittleEndian (Output, *Text, sizeof (CHAR16));
    } while (*Text++ != u'\0');

    NextId = Definitions[Index].Id + 1;
  }

  PutByte (Output, EFI_HII_SIBT_END);
}

/// The string package blob of TABLE (an array of KOV_STRING_DEFINITION)
/// in LANGUAGE, whose printable name is string LANGUAGE_NAME (0: none).
template <Kov::FixedText LANGUAGE, const auto &TABLE, EFI_STRING_ID LANGUAGE_NAME = 0>
  requires (Kov::StringPackage::IsLanguageTag (LANGUAGE.Chars) &&
            Kov::StringPackage::IdsAreNonZero (TABLE) &&
            Kov::StringPackage::IdsAreUnique (TABLE) &&
            Kov::StringPackage::TextsArePresent (TABLE) &&
            Kov::StringPackage::IsNameOfTable (LANGUAGE_NAME, TABLE))
consteval auto
BuildStringPackage (
  )
{
  constexpr auto   &Sorted = Kov::StringPackage::kSortedTable<TABLE>;
  constexpr UINTN  Count   = ARRAY_SIZE (TABLE);
  constexpr UINTN  Size    = StringPackageSize (LANGUAGE.Chars, Sorted.Entries, Count);

  static_assert (Size <= Kov::StringPackage::kMaximumLength, "a string package is at most 16 MiB long");

  KOV_HII_PACKAGE_BLOB<Kov::StringPackage::kBlobPrefix + Size>  Blob{};

  Kov::StringPackage::PutLittleEndian (Blob.Bytes, sizeof (Blob.Bytes), Kov::StringPackage::kBlobPrefix);
  StringPackageWrite (LANGUAGE.Chars, LANGUAGE_NAME, Sorted.Entries, Count, Blob.Bytes + Kov::StringPackage::kBlobPrefix);
  return Blob;
}

#endif // KOV_HII_STRING_PACKAGE_BUILDER_H_
