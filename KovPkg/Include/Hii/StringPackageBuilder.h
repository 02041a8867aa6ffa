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
  given as the third argument, or 0 for none), the language code, one
  EFI_HII_SIBT_STRING_UCS2 block per string in id order, a skip block for
  every gap in the ids and the end block.  The table may list its ids in
  any order; an id of 0, an id listed twice, a missing text, a language
  name id that the table lacks or a language code that is not an RFC 4646
  tag fails to compile.  The blob is a constant: it lands in read-only data
  and needs no constructor.

  The compiler bounds the work of one constant evaluation, and a command
  set's manual pages run to hundreds of kilobytes, so every string block is
  encoded in an evaluation of its own and the package is then assembled by
  whole-block copies.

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

inline constexpr UINTN  kFixedHeaderSize = OFFSET_OF (EFI_HII_STRING_PACKAGE_HDR, Language);
inline constexpr UINTN  kMaximumLength   = 0xFFFFFF;   // the 24-bit length of a package header
inline constexpr UINTN  kBlobPrefixSize  = sizeof (UINT32);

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

/// Stores Value little-endian (as x86 reads the package) in Size bytes.
constexpr UINT8 *
PutLittleEndian (
  UINT8  *Output,
  UINTN  Value,
  UINTN  Size
  )
{
  for (UINTN Index = 0; Index < Size; Index++) {
    *Output++ = static_cast<UINT8>(Value >> (8 * Index));
  }

  return Output;
}

template <UINTN SIZE>
struct BYTES {
  UINT8    Bytes[SIZE];
};

template <typename TYPE, TYPE... INDEX>
struct INDEX_LIST {};

//
// Checks that BuildStringPackage makes before it builds anything.  Each is
// its own constraint so that the compiler names the one that failed; they
// return C++ bool because constraints must.
//

template <typename TABLE_TYPE>
inline constexpr bool  kIsStringTable = false;

template <UINTN N>
inline constexpr bool  kIsStringTable<const KOV_STRING_DEFINITION[N]> = true;

/// An RFC 4646 tag as packages carry it: letters, digits and '-', not
/// empty, not starting or ending with '-'.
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
struct SORTED_TABLE {
  KOV_STRING_DEFINITION    Entries[N];
};

/// The table in increasing id order: a merge sort, because the compiler's
/// step budget does not stretch to a quadratic sort of a large table.
template <UINTN N>
consteval SORTED_TABLE<N>
SortById (
  CONST KOV_STRING_DEFINITION  (&Table)[N]
  )
{
  SORTED_TABLE<N>  Sorted{};
  SORTED_TABLE<N>  Merged{};

  for (UINTN Index = 0; Index < N; Index++) {
    Sorted.Entries[Index] = Table[Index];
  }

  for (UINTN Width = 1; Width < N; Width *= 2) {
    for (UINTN Left = 0; Left < N; Left += 2 * Width) {
      UINTN  Middle = (Left + Width < N) ? Left + Width : N;
      UINTN  Right  = (Left + 2 * Width < N) ? Left + 2 * Width : N;
      UINTN  First  = Left;
      UINTN  Second = Middle;
      for (UINTN Out = Left; Out < Right; Out++) {
        if ((Second >= Right) || ((First < Middle) && (Sorted.Entries[First].Id <= Sorted.Entries[Second].Id))) {
          Merged.Entries[Out] = Sorted.Entries[First++];
        } else {
          Merged.Entries[Out] = Sorted.Entries[Second++];
        }
      }
    }

    Sorted = Merged;
  }

  return Sorted;
}

// A constant of its own, so that the table is sorted once and the sorted
// copy can be pointed to from other constant expressions.
template <const auto &TABLE>
inline constexpr auto  kSortedTable = SortById (TABLE);

template <UINTN N>
consteval bool
IdsAreNonZero (
  CONST SORTED_TABLE<N>  &Sorted
  )
{
  return Sorted.Entries[0].Id != 0;
}

template <UINTN N>
consteval bool
IdsAreUnique (
  CONST SORTED_TABLE<N>  &Sorted
  )
{
  for (UINTN Index = 1; Index < N; Index++) {
    if (Sorted.Entries[Index - 1].Id == Sorted.Entries[Index].Id) {
      return false;
    }
  }

  return true;
}

template <UINTN N>
consteval bool
TextsArePresent (
  CONST SORTED_TABLE<N>  &Sorted
  )
{
  for (UINTN Index = 0; Index < N; Index++) {
    if (Sorted.Entries[Index].Text == NULL) {
      return false;
    }
  }

  return true;
}

/// The language name is "none" (0) or one of the table's strings.
template <UINTN N>
consteval bool
IsNameOfTable (
  EFI_STRING_ID          LanguageName,
  CONST SORTED_TABLE<N>  &Sorted
  )
{
  if (LanguageName == 0) {
    return true;
  }

  for (UINTN Index = 0; Index < N; Index++) {
    if (Sorted.Entries[Index].Id == LanguageName) {
      return true;
    }
  }

  return false;
}

} // namespace Kov::StringPackage

/// Bytes of the string package header with its language code.
constexpr UINTN
StringPackageHeaderSize (
  IN CONST CHAR8  *Language
  )
{
  return Kov::StringPackage::kFixedHeaderSize + Kov::StringPackage::AsciiLength (Language) + 1;
}

/// Writes the header of a string package of PackageSize bytes whose string
/// blocks follow the header directly; returns the end of the header.
constexpr UINT8 *
StringPackageHeaderWrite (
  IN  CONST CHAR8    *Language,
  IN  EFI_STRING_ID  LanguageName,
  IN  UINTN          PackageSize,
  OUT UINT8          *Output
  )
{
  using Kov::StringPackage::PutLittleEndian;

  UINTN  HeaderSize = StringPackageHeaderSize (Language);

  Output = PutLittleEndian (Output, PackageSize, 3);
  Output = PutLittleEndian (Output, EFI_HII_PACKAGE_STRINGS, 1);
  Output = PutLittleEndian (Output, HeaderSize, sizeof (UINT32));   // HdrSize
  Output = PutLittleEndian (Output, HeaderSize, sizeof (UINT32));   // StringInfoOffset
  for (UINTN Index = 0; Index < sizeof (EFI_HII_STRING_PACKAGE_HDR::LanguageWindow); Index++) {
    *Output++ = 0;
  }

  Output = PutLittleEndian (Output, LanguageName, sizeof (EFI_STRING_ID));
  for (UINTN Index = 0; Language[Index] != '\0'; Index++) {
    *Output++ = static_cast<UINT8>(Language[Index]);
  }

  *Output++ = 0;
  return Output;
}

/// Bytes of one string's blocks: the skip over Gap undefined ids before it
/// (none for 0) and its EFI_HII_SIBT_STRING_UCS2 block.
constexpr UINTN
StringBlockSize (
  IN UINTN         Gap,
  IN CONST CHAR16  *Text
  )
{
  UINTN  Size = sizeof (EFI_HII_STRING_BLOCK) + (Kov::StringPackage::TextLength (Text) + 1) * sizeof (CHAR16);

  if (Gap > MAX_UINT8) {
    Size += sizeof (EFI_HII_SIBT_SKIP2_BLOCK);
  } else if (Gap != 0) {
    Size += sizeof (EFI_HII_SIBT_SKIP1_BLOCK);
  }

  return Size;
}

/// Writes StringBlockSize (Gap, Text) bytes; returns their end.
constexpr UINT8 *
StringBlockWrite (
  IN  UINTN         Gap,
  IN  CONST CHAR16  *Text,
  OUT UINT8         *Output
  )
{
  if (Gap > MAX_UINT8) {
    *Output++ = EFI_HII_SIBT_SKIP2;
    Output    = Kov::StringPackage::PutLittleEndian (Output, Gap, sizeof (UINT16));
  } else if (Gap != 0) {
    *Output++ = EFI_HII_SIBT_SKIP1;
    *Output++ = static_cast<UINT8>(Gap);
  }

  *Output++ = EFI_HII_SIBT_STRING_UCS2;
  do {
    *Output++ = static_cast<UINT8>(*Text);
    *Output++ = static_cast<UINT8>(*Text >> 8);
  } while (*Text++ != u'\0');

  return Output;
}

/// Size in bytes of the string package (without a blob's length word) for
/// Language and Count definitions in increasing id order, none 0.
constexpr UINTN
StringPackageSize (
  IN CONST CHAR8                  *Language,
  IN CONST KOV_STRING_DEFINITION  *Definitions,
  IN UINTN                        Count
  )
{
  UINTN  Size   = StringPackageHeaderSize (Language);
  UINTN  NextId = 1;

  for (UINTN Index = 0; Index < Count; Index++) {
    Size  += StringBlockSize (Definitions[Index].Id - NextId, Definitions[Index].Text);
    NextId = Definitions[Index].Id + 1;
  }

  return Size + sizeof (EFI_HII_SIBT_END_BLOCK);
}

/// Writes the StringPackageSize bytes of that package to Package.
/// LanguageName is the id of the language's printable name, or 0.
constexpr VOID
StringPackageWrite (
  IN  CONST CHAR8                  *Language,
  IN  EFI_STRING_ID                LanguageName,
  IN  CONST KOV_STRING_DEFINITION  *Definitions,
  IN  UINTN                        Count,
  OUT UINT8                        *Package
  )
{
  UINT8  *Output = StringPackageHeaderWrite (Language, LanguageName, StringPackageSize (Language, Definitions, Count),
                                             Package);
  UINTN  NextId = 1;

  for (UINTN Index = 0; Index < Count; Index++) {
    Output = StringBlockWrite (Definitions[Index].Id - NextId, Definitions[Index].Text, Output);
    NextId = Definitions[Index].Id + 1;
  }

  *Output = EFI_HII_SIBT_END;
}

namespace Kov::StringPackage {

/// The number of undefined ids before the INDEX-th string of TABLE.
template <const auto &TABLE, UINTN INDEX>
consteval UINTN
GapBefore (
  )
{
  constexpr auto  &Entries = kSortedTable<TABLE>.Entries;

  if constexpr (INDEX == 0) {
    return Entries[INDEX].Id - 1;
  } else {
    return Entries[INDEX].Id - (Entries[INDEX - 1].Id + 1);
  }
}

/// The blocks of the INDEX-th string of TABLE in id order.
template <const auto &TABLE, UINTN INDEX>
consteval auto
EncodeStringBlock (
  )
{
  constexpr CONST CHAR16  *Text = kSortedTable<TABLE>.Entries[INDEX].Text;
  constexpr UINTN         Gap   = GapBefore<TABLE, INDEX> ();
  BYTES<StringBlockSize (Gap, Text)>  Block{};

  StringBlockWrite (Gap, Text, Block.Bytes);
  return Block;
}

template <const auto &TABLE, UINTN INDEX>
inline constexpr auto  kStringBlock = EncodeStringBlock<TABLE, INDEX> ();

// The blocks' sizes and addresses are gathered in arrays rather than fold
// expressions, whose nesting the compiler limits to a few hundred strings.
template <const auto &TABLE, UINTN... INDEX>
inline constexpr UINTN  kStringBlockSizes[] = { sizeof (kStringBlock<TABLE, INDEX>.Bytes)... };

template <const auto &TABLE, UINTN... INDEX>
consteval UINTN
StringBlocksSize (
  INDEX_LIST<UINTN, INDEX...>
  )
{
  UINTN  Size = 0;

  for (UINTN BlockSize : kStringBlockSizes<TABLE, INDEX...>) {
    Size += BlockSize;
  }

  return Size;
}

template <FixedText LANGUAGE, const auto &TABLE, EFI_STRING_ID LANGUAGE_NAME, UINTN... INDEX>
consteval auto
AssembleBlob (
  INDEX_LIST<UINTN, INDEX...>  Indices
  )
{
  constexpr UINTN  PackageSize = StringPackageHeaderSize (LANGUAGE.Chars) + StringBlocksSize<TABLE> (Indices) +
                                 sizeof (EFI_HII_SIBT_END_BLOCK);

  static_assert (PackageSize <= kMaximumLength, "a string package is at most 16 MiB - 1 byte long");

  KOV_HII_PACKAGE_BLOB<kBlobPrefixSize + PackageSize>  Blob{};
  CONST UINT8                                          *Blocks[] = { kStringBlock<TABLE, INDEX>.Bytes... };
  UINT8                                                *Output;

  Output = PutLittleEndian (Blob.Bytes, sizeof (Blob.Bytes), kBlobPrefixSize);
  Output = StringPackageHeaderWrite (LANGUAGE.Chars, LANGUAGE_NAME, PackageSize, Output);
  for (UINTN Index = 0; Index < sizeof... (INDEX); Index++) {
    __builtin_memcpy (Output, Blocks[Index], kStringBlockSizes<TABLE, INDEX...>[Index]);
    Output += kStringBlockSizes<TABLE, INDEX...>[Index];
  }

  *Output = EFI_HII_SIBT_END;
  return Blob;
}

} // namespace Kov::StringPackage

/// The string package blob of TABLE (an array of KOV_STRING_DEFINITION)
/// in LANGUAGE, whose printable name is string LANGUAGE_NAME (0: none).
template <Kov::FixedText LANGUAGE, const auto &TABLE, EFI_STRING_ID LANGUAGE_NAME = 0>
  requires (Kov::StringPackage::kIsStringTable<__remove_reference_t (decltype (TABLE))> &&
            Kov::StringPackage::IsLanguageTag (LANGUAGE.Chars) &&
            Kov::StringPackage::IdsAreNonZero (Kov::StringPackage::kSortedTable<TABLE>) &&
            Kov::StringPackage::IdsAreUnique (Kov::StringPackage::kSortedTable<TABLE>) &&
            Kov::StringPackage::TextsArePresent (Kov::StringPackage::kSortedTable<TABLE>) &&
            Kov::StringPackage::IsNameOfTable (LANGUAGE_NAME, Kov::StringPackage::kSortedTable<TABLE>))
consteval auto
BuildStringPackage (
  )
{
  return Kov::StringPackage::AssembleBlob<LANGUAGE, TABLE, LANGUAGE_NAME> (
           __make_integer_seq<Kov::StringPackage::INDEX_LIST, UINTN, ARRAY_SIZE (TABLE)>{}
           );
}

#endif // KOV_HII_STRING_PACKAGE_BUILDER_H_
