/** @file
  Reading, changing and rewriting one string package.
**/

#include "HiiStringPackage.h"

#include <Hii/StringPackageBuilder.h>

#include <algorithm>
#include <cctype>

namespace Kov::Host {

namespace {

// Keeps one string package in two forms that must agree: a map from id to text for lookups, and
// the encoded bytes for exports. Parse checks the header, then walks the string blocks with a
// PackageReader while a BlockWalk hands out ids, and it keeps the incoming bytes as they are. Set
// and SetLanguageName change the map or the name id and then call Rewrite, which encodes the whole
// package anew. When the result would be too long, Rewrite leaves the bytes alone and its caller
// puts the old value back.
constexpr size_t  kFixedHeaderSize      = OFFSET_OF (EFI_HII_STRING_PACKAGE_HDR, Language);
constexpr UINT32  kIdLimit              = MAX_UINT16;
constexpr size_t  kMaximumPackageLength = 0xFFFFFF;   // the package header's 24-bit length

//
// A cursor over the package's bytes: every read says whether it fitted, so
// that a length taken from the package can never lead a read outside it.
//
class PackageReader {
public:
  PackageReader (
    std::span<const UINT8>  Bytes,
    size_t                  Offset
    ) : mBytes (Bytes), mOffset (Offset) {}

  bool
  ReadByte (
    UINT8  &Value
    )
  {
    // Starting from zero gives the caller a defined value, 0, even when the read fails.
    UINT32  Wide = 0;
    bool    Fits = ReadLittleEndian (1, Wide);

    Value = static_cast<UINT8>(Wide);
    return Fits;
  }

  bool
  ReadUint16 (
    UINT16  &Value
    )
  {
    UINT32  Wide = 0;
    bool    Fits = ReadLittleEndian (2, Wide);

    Value = static_cast<UINT16>(Wide);
    return Fits;
  }

  bool
  ReadUint32 (
    UINT32  &Value
    )
  {
    return ReadLittleEndian (4, Value);
  }

  /// A NUL-terminated UCS-2 text; the terminator is consumed.
  bool
  ReadText (
    std::u16string  &Text
    )
  {
    Text.clear ();
    for (;;) {
      UINT16  Unit;
      if (!ReadUint16 (Unit)) {
        return false;
      }

      if (Unit == 0) {
        return true;
      }

      Text.push_back (static_cast<char16_t>(Unit));
    }
  }

  bool
  Skip (
    size_t  Size
    )
  {
    // Relies on mOffset being within the bytes, which holds after any successful read. Comparing
    // with what remains avoids the overflow that mOffset + Size could have.
    if (Size > mBytes.size () - mOffset) {
      return false;
    }

    mOffset += Size;
    return true;
  }

  size_t
  Offset () const
  {
    return mOffset;
  }

private:
  bool
  ReadLittleEndian (
    size_t  Size,
    UINT32  &Value
    )
  {
    // The first test guards the subtraction in the second, since the constructor accepts any
    // starting offset. A failed read moves nothing.
    if ((mOffset > mBytes.size ()) || (Size > mBytes.size () - mOffset)) {
      return false;
    }

    Value = 0;
    for (size_t Index = 0; Index < Size; Index++) {
      // The first byte is the lowest: 0x34 followed by 0x12 gives 0x1234.
      Value |= static_cast<UINT32>(mBytes[mOffset + Index]) << (8 * Index);
    }

    mOffset += Size;
    return true;
  }

  std::span<const UINT8>  mBytes;
  size_t                  mOffset;
};

//
// The state of a walk over the string blocks.
//
struct BlockWalk {
  // The id the next string gets. It is wider than an id so that it can hold 65536, meaning that
  // every id is used up.
  UINT32                                   NextId = 1;
  std::map<EFI_STRING_ID, std::u16string>  Strings;
};

bool
DefineString (
  BlockWalk            &Walk,
  const std::u16string  &Text
  )
{
  if (Walk.NextId > kIdLimit) {
    return false;
  }

  Walk.Strings[static_cast<EFI_STRING_ID>(Walk.NextId++)] = Text;
  return true;
}

// Reads Count texts in a row, each taking the next id. A count of zero succeeds and defines
// nothing.
bool
DefineStrings (
  BlockWalk      &Walk,
  PackageReader  &Reader,
  UINT16         Count
  )
{
  std::u16string  Text;

  for (UINT16 Index = 0; Index < Count; Index++) {
    if (!Reader.ReadText (Text) || !DefineString (Walk, Text)) {
      return false;
    }
  }

  return true;
}

/// Reads the block at the reader; End is set on the end block.
bool
ReadBlock (
  BlockWalk      &Walk,
  PackageReader  &Reader,
  bool           &End
  )
{
  UINT8           Type;
  UINT8           Byte;
  UINT8           BlockType2;
  UINT16          Count;
  UINT32          Length;
  std::u16string  Text;

  // Extended blocks count their length from the type byte, so its position is kept for the size
  // sum at the end.
  size_t  Start = Reader.Offset ();
  if (!Reader.ReadByte (Type)) {
    return false;
  }

  switch (Type) {
    case EFI_HII_SIBT_END:
      End = true;
      return true;

    case EFI_HII_SIBT_STRING_UCS2:
      return Reader.ReadText (Text) && DefineString (Walk, Text);

    case EFI_HII_SIBT_STRING_UCS2_FONT:
      return Reader.ReadByte (Byte) && Reader.ReadText (Text) && DefineString (Walk, Text);

    case EFI_HII_SIBT_STRINGS_UCS2:
      return Reader.ReadUint16 (Count) && DefineStrings (Walk, Reader, Count);

    case EFI_HII_SIBT_STRINGS_UCS2_FONT:
      return Reader.ReadByte (Byte) && Reader.ReadUint16 (Count) && DefineStrings (Walk, Reader, Count);

    case EFI_HII_SIBT_DUPLICATE: {
      UINT16  Original;
      if (!Reader.ReadUint16 (Original)) {
        return false;
      }

      // Only ids defined earlier in the walk are in the map, so a duplicate of a later or skipped
      // id fails the package.
      auto  Found = Walk.Strings.find (Original);
      return (Found != Walk.Strings.end ()) && DefineString (Walk, std::u16string (Found->second));
    }

    case EFI_HII_SIBT_SKIP1:
      if (!Reader.ReadByte (Byte)) {
        return false;
      }

      Walk.NextId += Byte;
      // One past the limit is allowed, because a skip may use up the last id. A string after that
      // is refused by DefineString.
      return Walk.NextId <= kIdLimit + 1;

    case EFI_HII_SIBT_SKIP2:
      if (!Reader.ReadUint16 (Count)) {
        return false;
      }

      Walk.NextId += Count;
      return Walk.NextId <= kIdLimit + 1;

    //
    // Extended blocks (font definitions among them) define no string; their
    // length covers the whole block.
    //
    case EFI_HII_SIBT_EXT1:
      if (!Reader.ReadByte (BlockType2) || !Reader.ReadByte (Byte)) {
        return false;
      }

      Length = Byte;
      break;

    case EFI_HII_SIBT_EXT2:
      if (!Reader.ReadByte (BlockType2) || !Reader.ReadUint16 (Count)) {
        return false;
      }

      Length = Count;
      break;

    case EFI_HII_SIBT_EXT4:
      if (!Reader.ReadByte (BlockType2) || !Reader.ReadUint32 (Length)) {
        return false;
      }

      break;

    default:
      // A block of unknown type has no known length, so the walk cannot step over it.
      return false;
  }

  size_t  HeaderSize = Reader.Offset () - Start;
  // Skips what is left of the block: an EXT1 block of length 10 has 3 bytes read already, so 7
  // remain. A length below the bytes already read is refused, as the subtraction would wrap.
  return (Length >= HeaderSize) && Reader.Skip (Length - HeaderSize);
}

} // namespace

bool
LanguagesMatch (
  std::string_view  Left,
  std::string_view  Right
  )
{
  // Tags of different lengths never match. The casts are needed because std::tolower is undefined
  // for negative char values other than EOF.
  return std::ranges::equal (Left, Right, [] (char A, char B) {
           return std::tolower (static_cast<unsigned char>(A)) == std::tolower (static_cast<unsigned char>(B));
         });
}

std::optional<HiiStringPackage>
HiiStringPackage::Parse (
  std::span<const UINT8>  Package
  )
{
  HiiStringPackage  Result;
  PackageReader     Header (Package, 0);
  UINT32            PackageHeader;
  UINT32            HdrSize;
  UINT32            StringInfoOffset;

  // The length in the header must equal the span's exactly, so the later checks can use
  // Package.size () alone.
  if (!Header.ReadUint32 (PackageHeader) || ((PackageHeader & 0xFFFFFF) != Package.size ()) ||
      ((PackageHeader >> 24) != EFI_HII_PACKAGE_STRINGS))
  {
    return std::nullopt;
  }

  // These reads follow the header's field order. The language window is stepped over and not kept.
  if (!Header.ReadUint32 (HdrSize) || !Header.ReadUint32 (StringInfoOffset) ||
      !Header.Skip (sizeof (EFI_HII_STRING_PACKAGE_HDR::LanguageWindow)))
  {
    return std::nullopt;
  }

  if (!Header.ReadUint16 (Result.mLanguageName)) {
    return std::nullopt;
  }

  //
  // The language field lies between the fixed part of the header and
  // HdrSize and must be terminated there; the string blocks begin at or
  // after the header's end.
  //
  if ((HdrSize <= kFixedHeaderSize) || (HdrSize > Package.size ()) || (StringInfoOffset < HdrSize) ||
      (StringInfoOffset >= Package.size ()))
  {
    return std::nullopt;
  }

  // HdrSize was checked to be larger than the fixed part, so the field holds at least one byte.
  auto  Field      = Package.subspan (kFixedHeaderSize, HdrSize - kFixedHeaderSize);
  auto  Terminator = std::ranges::find (Field, 0);
  if (Terminator == Field.end ()) {
    return std::nullopt;
  }

  Result.mLanguages.assign (Field.begin (), Terminator);
  // The field may list several languages, but the first must not be empty: ";fr" is refused.
  if (Result.Language ().empty ()) {
    return std::nullopt;
  }

  BlockWalk      Walk;
  PackageReader  Blocks (Package, StringInfoOffset);
  bool           End = false;
  // This loop ends, since each block that succeeds consumes at least its type byte and running out
  // of bytes is a failure.
  while (!End) {
    if (!ReadBlock (Walk, Blocks, End)) {
      return std::nullopt;
    }
  }

  Result.mStrings   = std::move (Walk.Strings);
  // Skipped ids count as reached: two strings and then a skip of 3 leave NextId at 6 and the
  // highest id at 5, though the map ends at 2. NewString builds on this to avoid ids the package
  // has passed over.
  Result.mHighestId = static_cast<EFI_STRING_ID>(std::min<UINT32> (Walk.NextId - 1, kIdLimit));
  Result.mBytes.assign (Package.begin (), Package.end ());
  return Result;
}

HiiStringPackage::HiiStringPackage (
  std::string_view  Language,
  EFI_STRING_ID     LanguageName
  ) : mLanguages (Language), mLanguageName (LanguageName)
{
  (VOID)Rewrite ();   // a header alone always fits
}

std::string_view
HiiStringPackage::Language () const
{
  std::string_view  Languages (mLanguages);

  // With no separator, find returns npos and substr yields the whole text. The view points into
  // mLanguages and lives no longer than it.
  return Languages.substr (0, Languages.find (';'));
}

std::string_view
HiiStringPackage::SecondaryLanguages () const
{
  size_t  Separator = mLanguages.find (';');

  if (Separator == std::string::npos) {
    return {};
  }

  // Everything after the first separator: "en;fr;de" gives "fr;de".
  return std::string_view (mLanguages).substr (Separator + 1);
}

// The pointer leads into the map. It stays valid until that entry goes, and a later Set of the
// same id changes the text behind it.
const std::u16string *
HiiStringPackage::Find (
  EFI_STRING_ID  Id
  ) const
{
  auto  Found = mStrings.find (Id);

  return (Found == mStrings.end ()) ? nullptr : &Found->second;
}

bool
HiiStringPackage::Set (
  EFI_STRING_ID          Id,
  const std::u16string   &Text
  )
{
  // Keeps the old text, if there was one, so that a failed rewrite can tell restoring an entry
  // from erasing a new one.
  std::optional<std::u16string>  Previous;
  auto                           Found = mStrings.find (Id);

  if (Found != mStrings.end ()) {
    Previous = Found->second;
  }

  mStrings[Id] = Text;
  if (!Rewrite ()) {
    if (Previous.has_value ()) {
      mStrings[Id] = *Previous;
    } else {
      mStrings.erase (Id);
    }

    return false;
  }

  // Replacing a low id must not lower the mark: with 7 reached, setting 3 keeps 7 and setting 8
  // raises it.
  mHighestId = std::max (mHighestId, Id);
  return true;
}

bool
HiiStringPackage::SetLanguageName (
  EFI_STRING_ID  Id
  )
{
  EFI_STRING_ID  Previous = mLanguageName;

  mLanguageName = Id;
  if (!Rewrite ()) {
    mLanguageName = Previous;
    return false;
  }

  return true;
}

// Encodes from the languages, the name id and the map alone, so font blocks of a parsed package
// are gone from the bytes after the first change.
bool
HiiStringPackage::Rewrite ()
{
  std::vector<KOV_STRING_DEFINITION>  Definitions;

  // The map is in id order, as the encoder needs.
  for (const auto &[Id, Text] : mStrings) {
    // The definitions borrow the map's text, so the map must not change until the write is done.
    Definitions.push_back ({ Id, Text.c_str () });
  }

  size_t  Size = StringPackageSize (mLanguages.c_str (), Definitions.data (), Definitions.size ());
  // Tested before mBytes is touched, so on failure the previous encoding survives and callers need
  // only undo their own change.
  if (Size > kMaximumPackageLength) {
    return false;
  }

  mBytes.assign (Size, 0);
  StringPackageWrite (mLanguages.c_str (), mLanguageName, Definitions.data (), Definitions.size (), mBytes.data ());
  return true;
}

} // namespace Kov::Host
