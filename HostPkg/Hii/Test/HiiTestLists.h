/** @file
  Package lists for the HII database tests: string packages built with the
  compile-time builder, hand-made packages for the block kinds the builder
  does not write, and a routine that joins packages into a list.
**/

#ifndef KOV_HOST_HII_TEST_LISTS_H_
#define KOV_HOST_HII_TEST_LISTS_H_

#include <Hii/StringPackageBuilder.h>

#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace Kov::Test {

using Bytes = std::vector<UINT8>;

inline constexpr EFI_GUID  kListGuid = {
  0x5B1E6A52, 0x0C1D, 0x4E8A, { 0x93, 0x0B, 0x61, 0x7E, 0x2C, 0xD4, 0x11, 0x07 }
};

inline constexpr EFI_GUID  kOtherListGuid = {
  0x9D0F3C21, 0x7A44, 0x4B6E, { 0x8E, 0x52, 0x0A, 0x3B, 0xC9, 0x6D, 0x2F, 0x90 }
};

inline constexpr EFI_GUID  kGuidPackageGuid = {
  0x1C7B6E05, 0x2D8F, 0x4A31, { 0xB6, 0x44, 0x90, 0x0E, 0x7A, 0x21, 0x5C, 0x38 }
};

//
// The strings of the tests: the same ids in English and French, except
// that id 4 is English only and ids 5 and 6 are defined nowhere.
//
enum : EFI_STRING_ID {
  STR_LANGUAGE     = 1,
  STR_GREETING     = 2,
  STR_FAREWELL     = 3,
  STR_ENGLISH_ONLY = 4,
  STR_PROMPT       = 7
};

inline constexpr KOV_STRING_DEFINITION  kEnglishStrings[] = {
  { STR_LANGUAGE,     u"English"    },
  { STR_GREETING,     u"Hello %s"   },
  { STR_FAREWELL,     u"Goodbye"    },
  { STR_ENGLISH_ONLY, u"Only here"  },
  { STR_PROMPT,       u"%EShell> %N" },
};

inline constexpr KOV_STRING_DEFINITION  kFrenchStrings[] = {
  { STR_PROMPT,   u"%EInterpr\u00e9teur> %N" },
  { STR_LANGUAGE, u"Fran\u00e7ais"            },
  { STR_GREETING, u"Bonjour %s"               },
  { STR_FAREWELL, u"Au revoir"                },
};

inline constexpr auto  kEnglishBlob = BuildStringPackage<"en-US", kEnglishStrings, STR_LANGUAGE> ();
inline constexpr auto  kFrenchBlob  = BuildStringPackage<"fr-FR", kFrenchStrings, STR_LANGUAGE> ();

/// The package inside a blob (without its length word).
template <UINTN SIZE>
std::span<const UINT8>
PackageOf (
  const KOV_HII_PACKAGE_BLOB<SIZE>  &Blob
  )
{
  return std::span<const UINT8>(Blob.Bytes).subspan (sizeof (UINT32));
}

inline void
AppendLittleEndian (
  Bytes   &Output,
  UINT64  Value,
  size_t  Size
  )
{
  for (size_t Index = 0; Index < Size; Index++) {
    Output.push_back (static_cast<UINT8>(Value >> (8 * Index)));
  }
}

inline void
AppendText (
  Bytes                 &Output,
  std::u16string_view   Text
  )
{
  for (char16_t Unit : Text) {
    AppendLittleEndian (Output, Unit, 2);
  }

  AppendLittleEndian (Output, 0, 2);
}

/// A package of Type around Body, its header's length set to fit.
inline Bytes
MakePackage (
  UINT8                   Type,
  std::span<const UINT8>  Body
  )
{
  Bytes  Package;

  AppendLittleEndian (Package, (sizeof (EFI_HII_PACKAGE_HEADER) + Body.size ()) | (UINT32 (Type) << 24), 4);
  Package.insert (Package.end (), Body.begin (), Body.end ());
  return Package;
}

/// A string package for Languages (';'-separated) whose string blocks are
/// Blocks, written as given (the end block included or not).
inline Bytes
MakeStringPackage (
  const std::string       &Languages,
  std::span<const UINT8>  Blocks
  )
{
  Bytes   Body;
  size_t  HeaderSize = OFFSET_OF (EFI_HII_STRING_PACKAGE_HDR, Language) + Languages.size () + 1;

  AppendLittleEndian (Body, HeaderSize, 4);   // HdrSize
  AppendLittleEndian (Body, HeaderSize, 4);   // StringInfoOffset
  Body.insert (Body.end (), 32, 0);           // LanguageWindow
  AppendLittleEndian (Body, 0, 2);            // LanguageName
  Body.insert (Body.end (), Languages.begin (), Languages.end ());
  Body.push_back (0);
  Body.insert (Body.end (), Blocks.begin (), Blocks.end ());
  return MakePackage (EFI_HII_PACKAGE_STRINGS, Body);
}

//
// A string package (de-DE) with every block kind the database reads:
// 1 "eins", 2 "zwei", 3 "drei", 4 "eins" again, 305 "x", 306 "y",
// 309 "z"; the ids between are skipped.
//
inline Bytes
EveryBlockKind ()
{
  Bytes  Blocks;

  auto  Byte = [&Blocks] (UINT64 Value, size_t Size = 1) {
                 AppendLittleEndian (Blocks, Value, Size);
               };

  Byte (EFI_HII_SIBT_STRINGS_UCS2);        // ids 1 and 2
  Byte (2, 2);
  AppendText (Blocks, u"eins");
  AppendText (Blocks, u"zwei");
  Byte (EFI_HII_SIBT_STRING_UCS2_FONT);    // id 3, in font 1
  Byte (1);
  AppendText (Blocks, u"drei");
  Byte (EFI_HII_SIBT_EXT2);                // the definition of font 1: no id
  Byte (EFI_HII_SIBT_FONT);
  Byte (15, 2);
  Byte (1);
  Byte (19, 2);
  Byte (EFI_HII_FONT_STYLE_BOLD, 4);
  AppendText (Blocks, u"F");
  Byte (EFI_HII_SIBT_DUPLICATE);           // id 4 repeats id 1
  Byte (1, 2);
  Byte (EFI_HII_SIBT_SKIP2);               // ids 5 to 304
  Byte (300, 2);
  Byte (EFI_HII_SIBT_STRINGS_UCS2_FONT);   // ids 305 and 306
  Byte (1);
  Byte (2, 2);
  AppendText (Blocks, u"x");
  AppendText (Blocks, u"y");
  Byte (EFI_HII_SIBT_EXT1);                // an extension of an unknown kind
  Byte (0x99);
  Byte (5);
  Byte (0xEE, 2);
  Byte (EFI_HII_SIBT_SKIP1);               // ids 307 and 308
  Byte (2);
  Byte (EFI_HII_SIBT_STRING_UCS2);         // id 309
  AppendText (Blocks, u"z");
  Byte (EFI_HII_SIBT_END);
  return MakeStringPackage ("de-DE", Blocks);
}

/// A GUID package with a few bytes of data.
inline Bytes
MakeGuidPackage (
  const EFI_GUID  &Guid
  )
{
  Bytes  Body (sizeof (EFI_GUID) + 3, 0xA5);

  std::memcpy (Body.data (), &Guid, sizeof (Guid));
  return MakePackage (EFI_HII_PACKAGE_TYPE_GUID, Body);
}

/// A package list: the header, the packages, the end package.
inline Bytes
MakeList (
  const EFI_GUID                                 &Guid,
  std::initializer_list<std::span<const UINT8>>  Packages
  )
{
  Bytes  List (sizeof (EFI_HII_PACKAGE_LIST_HEADER), 0);

  std::memcpy (List.data (), &Guid, sizeof (Guid));
  for (std::span<const UINT8> Package : Packages) {
    List.insert (List.end (), Package.begin (), Package.end ());
  }

  AppendLittleEndian (List, sizeof (EFI_HII_PACKAGE_HEADER) | (UINT32 (EFI_HII_PACKAGE_END) << 24), 4);
  UINT32  Length = static_cast<UINT32>(List.size ());
  std::memcpy (List.data () + OFFSET_OF (EFI_HII_PACKAGE_LIST_HEADER, PackageLength), &Length, sizeof (Length));
  return List;
}

inline const EFI_HII_PACKAGE_LIST_HEADER *
AsList (
  const Bytes  &List
  )
{
  return reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(List.data ());
}

} // namespace Kov::Test

#endif // KOV_HOST_HII_TEST_LISTS_H_
