/** @file
  The compile-time string package builder: the blob it produces is read
  back by a parser of this test's own, written from the package format, so
  that a fault in the builder cannot hide behind the same fault in a
  shared reader.
**/

#include <Hii/StringPackageBuilder.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace {

//
// What the test reads from a blob.
//
struct PARSED_PACKAGE {
  // Counts the whole blob, its own four bytes included.
  UINT32                                    BlobLength;
  // Counts the package alone, so it is four less than BlobLength.
  UINT32                                    PackageLength;
  UINT8                                     PackageType;
  UINT32                                    HdrSize;
  // Measured from the start of the package, not of the blob.
  UINT32                                    StringInfoOffset;
  bool                                      WindowIsZero;
  UINT16                                    LanguageName;
  std::string                               Language;
  std::map<EFI_STRING_ID, std::u16string>   Strings;
  // Types in the order met, the end block included. They show which width of skip was chosen,
  // which Strings alone can't tell.
  std::vector<UINT8>                        BlockTypes;
  size_t                                    EndOffset;   // offset of the end block inside the package
};

// Puts the bytes together one at a time, so odd offsets and the host's byte order don't matter: 56
// 00 00 04 gives 0x04000056. Size may be at most 4.
UINT32
ReadLittleEndian (
  std::span<const UINT8>  Bytes,
  size_t                  Offset,
  size_t                  Size
  )
{
  UINT32  Value = 0;

  // Records a failure but lets the parse go on. The 0 returned looks like a string's terminator,
  // so the text loop of ParseBlob ends instead of running on.
  if (Offset + Size > Bytes.size ()) {
    ADD_FAILURE () << "read past the package at " << Offset;
    return 0;
  }

  for (size_t Index = 0; Index < Size; Index++) {
    Value |= static_cast<UINT32>(Bytes[Offset + Index]) << (8 * Index);
  }

  return Value;
}

// Reads the fixed header, then the language, then walks the blocks until the end block. Blocks
// carry no ids: the walk keeps a running id that skips move forward and strings use up.
PARSED_PACKAGE
ParseBlob (
  std::span<const UINT8>  Blob
  )
{
  PARSED_PACKAGE  Parsed{};

  Parsed.BlobLength = ReadLittleEndian (Blob, 0, 4);
  // From here on offsets count from the package, as the format's own offsets do; in the blob they
  // are four higher.
  std::span<const UINT8>  Package = Blob.subspan (4);

  UINT32  Header = ReadLittleEndian (Package, 0, 4);
  // Length and type share one 32-bit word. 0x04000056 splits into length 86 in the low 24 bits and
  // type 4 in the top 8.
  Parsed.PackageLength    = Header & 0xFFFFFF;
  Parsed.PackageType      = static_cast<UINT8>(Header >> 24);
  Parsed.HdrSize          = ReadLittleEndian (Package, 4, 4);
  Parsed.StringInfoOffset = ReadLittleEndian (Package, 8, 4);
  Parsed.WindowIsZero     = true;
  // The language window takes 32 bytes, offsets 12 to 43.
  for (size_t Offset = 12; Offset < 44; Offset++) {
    Parsed.WindowIsZero = Parsed.WindowIsZero && (Package[Offset] == 0);
  }

  Parsed.LanguageName = static_cast<UINT16>(ReadLittleEndian (Package, 44, 2));
  // The language starts right after the 46 fixed bytes and runs to its NUL.
  for (size_t Offset = 46; Offset < Package.size () && Package[Offset] != 0; Offset++) {
    Parsed.Language.push_back (static_cast<char>(Package[Offset]));
  }

  size_t         Offset = Parsed.StringInfoOffset;
  // The first block stands for id 1, as id 0 is not a valid string.
  EFI_STRING_ID  Id     = 1;
  // If the package ends without an end block, EndOffset stays 0 and the test's check of it fails.
  while (Offset < Package.size ()) {
    UINT8  Type = Package[Offset];
    Parsed.BlockTypes.push_back (Type);
    if (Type == EFI_HII_SIBT_END) {
      Parsed.EndOffset = Offset;
      break;
    }

    if (Type == EFI_HII_SIBT_SKIP1) {
      Id     += Package[Offset + 1];
      Offset += 2;
    } else if (Type == EFI_HII_SIBT_SKIP2) {
      Id     += static_cast<UINT16>(ReadLittleEndian (Package, Offset + 1, 2));
      Offset += 3;
    } else if (Type == EFI_HII_SIBT_STRING_UCS2) {
      std::u16string  Text;
      // Steps over the type byte first, then by two bytes per character. Text may start at an odd
      // offset, which ReadLittleEndian allows.
      for (Offset++; ReadLittleEndian (Package, Offset, 2) != 0; Offset += 2) {
        Text.push_back (static_cast<char16_t>(ReadLittleEndian (Package, Offset, 2)));
      }

      // Steps over the terminator, on which the loop stopped.
      Offset         += 2;
      // The string takes the current id and the next block gets the one after it.
      Parsed.Strings[Id++] = Text;
    } else {
      ADD_FAILURE () << "unexpected block type " << int (Type) << " at " << Offset;
      // The length of an unknown block can't be told, so the next one can't be found.
      break;
    }
  }

  return Parsed;
}

// The map orders by id, so a table listed in any order compares equal to the parsed strings. A
// repeated id would keep its last text, but the builder refuses such tables.
std::map<EFI_STRING_ID, std::u16string>
TableAsMap (
  std::span<const KOV_STRING_DEFINITION>  Table
  )
{
  std::map<EFI_STRING_ID, std::u16string>  Map;

  for (const KOV_STRING_DEFINITION &Definition : Table) {
    Map[Definition.Id] = Definition.Text;
  }

  return Map;
}

//
// A small table given out of order, with a one-id gap: every byte of its
// blob is spelled out.
//
constexpr KOV_STRING_DEFINITION  kSmallTable[] = {
  { 4, u"\u00e9t\u00e9" },
  { 1, u"Fran\u00e7ais" },
  { 2, u"" },
};

// The last argument is the id of the string that names the language, here "Français".
constexpr auto  kSmallBlob = BuildStringPackage<"fr-FR", kSmallTable, 1> ();

// The lengths add up as follows: 46 fixed bytes and 6 for the language make 52; the blocks take
// 19, 3, 2, 9 and 1, which gives 86 for the package and 90 with the blob length.
TEST (StringPackageBuilderTest, SmallTableGivesTheExactBytes) {
  const std::vector<UINT8>  Expected = {
    0x5A, 0x00, 0x00, 0x00,                                // blob length 90
    0x56, 0x00, 0x00, 0x04,                                // package length 86, type strings
    0x34, 0x00, 0x00, 0x00,                                // HdrSize 52
    0x34, 0x00, 0x00, 0x00,                                // StringInfoOffset 52
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,        // LanguageWindow
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x01, 0x00,                                            // LanguageName: string 1
    'f', 'r', '-', 'F', 'R', 0x00,
    0x14, 'F', 0, 'r', 0, 'a', 0, 'n', 0, 0xE7, 0, 'a', 0, 'i', 0, 's', 0, 0, 0,
    0x14, 0, 0,                                            // string 2 is empty
    0x22, 0x01,                                            // string 3 is skipped
    0x14, 0xE9, 0, 't', 0, 0xE9, 0, 0, 0,
    0x00,
  };

  EXPECT_EQ (std::vector<UINT8>(std::begin (kSmallBlob.Bytes), std::end (kSmallBlob.Bytes)), Expected);
}

//
// Tables whose gaps sit on the boundary between the one-byte and the
// two-byte skip, and whose texts need both bytes of a UCS-2 unit.
//
enum : EFI_STRING_ID {
  STR_FIRST     = 3,      // two ids skipped before the first string
  STR_AFTER_255 = 259,    // 255 skipped: still a one-byte skip
  STR_AFTER_256 = 516,    // 256 skipped: a two-byte skip
  STR_LAST      = 0xFFFF
};

// In id order the gaps are 2, 255, 256 and 65018, since the ids strictly between two strings are
// skipped: 516 - 259 - 1 = 256. The first two fit a one-byte skip, the others need two bytes.
constexpr KOV_STRING_DEFINITION  kGapTable[] = {
  { STR_LAST,      u"last" },
  { STR_AFTER_256, u"\u4e2d\u6587" },
  { STR_FIRST,     u"first %s\r\n" },
  { STR_AFTER_255, u"x" },
};

// Ids 1 to 4 without a gap, so the blob must hold no skip block.
constexpr KOV_STRING_DEFINITION  kDenseTable[] = {
  { 1, u"English" }, { 2, u"%E%s\\> %N" }, { 3, u"\r\n" }, { 4, u"Shell" },
};

// No language name is given, so the header holds 0.
constexpr auto  kGapBlob   = BuildStringPackage<"zh-Hans-CN", kGapTable> ();
constexpr auto  kDenseBlob = BuildStringPackage<"en-US", kDenseTable, 1> ();

struct BLOB_CASE {
  // Shown by SCOPED_TRACE, so that a failure tells which case it belongs to.
  const char                              *Name;
  // Refers to the blob's bytes without copying them, as Table does to its definitions; both must
  // outlive the case.
  std::span<const UINT8>                  Blob;
  std::span<const KOV_STRING_DEFINITION>  Table;
  const char                              *Language;
  UINT16                                  LanguageName;
  std::vector<UINT8>                      BlockTypes;
};

TEST (StringPackageBuilderTest, BlobsParseBackToTheirTables) {
  // In the type lists 0x14 is a string, 0x22 a one-byte skip, 0x21 a two-byte skip and 0x00 the
  // end.
  const BLOB_CASE  Cases[] = {
    { "gaps", kGapBlob.Bytes, kGapTable, "zh-Hans-CN", 0,
      { 0x22, 0x14, 0x22, 0x14, 0x21, 0x14, 0x21, 0x14, 0x00 } },
    { "dense", kDenseBlob.Bytes, kDenseTable, "en-US", 1, { 0x14, 0x14, 0x14, 0x14, 0x00 } },
  };

  for (const BLOB_CASE &Case : Cases) {
    SCOPED_TRACE (Case.Name);
    PARSED_PACKAGE  Parsed = ParseBlob (Case.Blob);
    // 46 fixed bytes, the language and its NUL: 52 for "en-US", 57 for "zh-Hans-CN".
    size_t          HeaderSize = 46 + std::strlen (Case.Language) + 1;

    EXPECT_EQ (Parsed.BlobLength, Case.Blob.size ());
    EXPECT_EQ (Parsed.PackageLength, Case.Blob.size () - 4);
    EXPECT_EQ (Parsed.PackageType, EFI_HII_PACKAGE_STRINGS);
    EXPECT_EQ (Parsed.HdrSize, HeaderSize);
    EXPECT_EQ (Parsed.StringInfoOffset, HeaderSize);
    EXPECT_TRUE (Parsed.WindowIsZero);
    EXPECT_EQ (Parsed.LanguageName, Case.LanguageName);
    EXPECT_EQ (Parsed.Language, Case.Language);
    EXPECT_EQ (Parsed.BlockTypes, Case.BlockTypes);
    EXPECT_EQ (Parsed.Strings, TableAsMap (Case.Table));
    EXPECT_EQ (Parsed.EndOffset, Parsed.PackageLength - 1) << "the end block closes the package";
  }
}

TEST (StringPackageBuilderTest, RunTimeEncoderWritesTheSameBytes) {
  // The run-time encoder takes the table in id order.
  const KOV_STRING_DEFINITION  Sorted[] = {
    kGapTable[2], kGapTable[3], kGapTable[1], kGapTable[0],
  };

  // The size of the package only, without the four bytes of blob length.
  UINTN               Size = StringPackageSize ("zh-Hans-CN", Sorted, ARRAY_SIZE (Sorted));
  // Filled with a non-zero value, so that a zero byte the encoder fails to write, as in the
  // language window, is noticed.
  std::vector<UINT8>  Package (Size, 0xCC);

  StringPackageWrite ("zh-Hans-CN", 0, Sorted, ARRAY_SIZE (Sorted), Package.data ());

  // Starts behind the blob length, which the run-time encoder does not write.
  EXPECT_EQ (Package, std::vector<UINT8>(std::begin (kGapBlob.Bytes) + 4, std::end (kGapBlob.Bytes)));
}

//
// Tables the builder must refuse to compile.
//
template <Kov::FixedText LANGUAGE, const auto &TABLE, EFI_STRING_ID LANGUAGE_NAME = 0>
concept Buildable = requires { BuildStringPackage<LANGUAGE, TABLE, LANGUAGE_NAME> (); };

// The repeated ids are not neighbours, so comparing adjacent entries in the listed order would
// miss them.
constexpr KOV_STRING_DEFINITION  kDuplicateIds[]  = { { 1, u"one" }, { 2, u"two" }, { 1, u"again" } };
constexpr KOV_STRING_DEFINITION  kZeroId[]        = { { 1, u"one" }, { 0, u"zero" } };
constexpr KOV_STRING_DEFINITION  kMissingText[]   = { { 1, u"one" }, { 2, NULL } };
constexpr KOV_STRING_DEFINITION  kSingle[]        = { { 7, u"seven" } };
// The element type is wrong, although the values would do as ids.
constexpr EFI_STRING_ID          kNotAString[]    = { 1, 2 };

// Shows that the concept can hold at all; otherwise the refusals below would prove nothing. The
// default language name 0 needs no entry in the table.
static_assert (Buildable<"en-US", kSingle>);
// A non-zero language name is accepted when the table has that id.
static_assert (Buildable<"en-US", kSingle, 7>);
static_assert (!Buildable<"en-US", kDuplicateIds>, "an id listed twice");
static_assert (!Buildable<"en-US", kZeroId>, "id 0");
static_assert (!Buildable<"en-US", kMissingText>, "a null text");
static_assert (!Buildable<"en-US", kSingle, 1>, "a language name the table lacks");
static_assert (!Buildable<"en-US", kNotAString>, "a table of something else");
static_assert (!Buildable<"", kSingle>, "an empty language");
static_assert (!Buildable<"en_US", kSingle>, "'_' is no tag character");
static_assert (!Buildable<"en-US;fr-FR", kSingle>, "a list is not one language");
static_assert (!Buildable<"-en", kSingle>, "a leading '-'");
static_assert (!Buildable<"en-", kSingle>, "a trailing '-'");

} // namespace
