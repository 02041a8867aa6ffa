/** @file
  The fake HII database and HII string protocol.
**/

#include "FakeHii.h"

#include <cstring>

#include <gtest/gtest.h>

namespace Kov::Test {

namespace {

// Builds HII packages as raw bytes, stores registered package lists and answers language and
// string queries by parsing the stored bytes again. The protocol members are plain function
// pointers that cannot carry an object, so their lambdas reach the fake through this pointer.
// NewPackageList checks the package lengths before it stores a list, and the later walks rely on
// that check. Each constructor saves the previous instance and its destructor restores it, so
// nested fakes must be destroyed in reverse order.
FakeHii  *mCurrentHii;

// Writes the low byte first, the order GetU32 and the string walk read back.
void
PutU16 (
  Bytes   &Data,
  UINT16  Value
  )
{
  Data.push_back (static_cast<UINT8>(Value));
  Data.push_back (static_cast<UINT8>(Value >> 8));
}

void
PutU32 (
  Bytes   &Data,
  UINT32  Value
  )
{
  PutU16 (Data, static_cast<UINT16>(Value));
  PutU16 (Data, static_cast<UINT16>(Value >> 16));
}

UINT32
GetU32 (
  const UINT8  *Data
  )
{
  // The top byte is widened to unsigned before the shift, because a value of 0x80 or more shifted
  // by 24 does not fit a signed int.
  return Data[0] | (Data[1] << 8) | (Data[2] << 16) | (static_cast<UINT32>(Data[3]) << 24);
}

UINT32
PackageLength (
  const UINT8  *Package
  )
{
  // The header's first four bytes hold a 24-bit length with the package type in the top byte. The
  // mask removes the type, which other code reads at offset 3.
  return GetU32 (Package) & 0x00FFFFFF;
}

} // namespace

Bytes
Blob (
  const Bytes  &Package
  )
{
  Bytes  Data;

  // The length counts its own four bytes, as HiiRegisterPackages expects: a 10-byte package gives
  // 14.
  PutU32 (Data, static_cast<UINT32>(Package.size () + 4));
  Data.insert (Data.end (), Package.begin (), Package.end ());
  return Data;
}

// String ids follow the vector order from 1, and an empty optional uses up an id without a text.
// For example { u"A", nullopt, u"B" } defines ids 1 and 3.
Bytes
StringPackageBlob (
  const std::string                                  &Language,
  const std::vector<std::optional<std::u16string>>   &Strings
  )
{
  Bytes  Blocks;

  for (const std::optional<std::u16string> &String : Strings) {
    if (!String.has_value ()) {
      Blocks.push_back (EFI_HII_SIBT_SKIP1);
      Blocks.push_back (1);
      continue;
    }

    Blocks.push_back (EFI_HII_SIBT_STRING_UCS2);
    for (char16_t Character : *String) {
      PutU16 (Blocks, Character);
    }

    PutU16 (Blocks, 0);
  }

  Blocks.push_back (EFI_HII_SIBT_END);

  // The language sits at offset 46 and its terminator counts too, so "en-US" gives 46 + 5 + 1 =
  // 52.
  UINT32  HdrSize = OFFSET_OF (EFI_HII_STRING_PACKAGE_HDR, Language) + static_cast<UINT32>(Language.size ()) + 1;
  Bytes   Package;
  PutU32 (Package, (EFI_HII_PACKAGE_STRINGS << 24) | static_cast<UINT32>(HdrSize + Blocks.size ()));
  PutU32 (Package, HdrSize);
  // The same value again, now as StringInfoOffset: the string blocks start right after the header.
  PutU32 (Package, HdrSize);
  Package.resize (Package.size () + sizeof (CHAR16) * 16, 0);
  PutU16 (Package, 0);
  Package.insert (Package.end (), Language.begin (), Language.end ());
  Package.push_back (0);
  Package.insert (Package.end (), Blocks.begin (), Blocks.end ());
  return Blob (Package);
}

FakeHii::FakeHii () : mPrevious (mCurrentHii)
{
  mCurrentHii = this;

  Database = {};
  Database.NewPackageList = [] (CONST EFI_HII_DATABASE_PROTOCOL *, CONST EFI_HII_PACKAGE_LIST_HEADER *PackageList,
                                EFI_HANDLE DriverHandle, EFI_HII_HANDLE *Handle) EFIAPI -> EFI_STATUS {
    return Current ().NewPackageList (PackageList, DriverHandle, Handle);
  };
  Database.RemovePackageList = [] (CONST EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE Handle) EFIAPI -> EFI_STATUS {
    return Current ().RemovePackageList (Handle);
  };

  String = {};
  String.GetLanguages = [] (CONST EFI_HII_STRING_PROTOCOL *, EFI_HII_HANDLE Handle, CHAR8 *Languages,
                            UINTN *LanguagesSize) EFIAPI -> EFI_STATUS {
    return Current ().GetLanguages (Handle, Languages, LanguagesSize);
  };
  String.GetString = [] (CONST EFI_HII_STRING_PROTOCOL *, CONST CHAR8 *Language, EFI_HII_HANDLE Handle,
                         EFI_STRING_ID StringId, EFI_STRING Text, UINTN *StringSize,
                         EFI_FONT_INFO **) EFIAPI -> EFI_STATUS {
    return Current ().GetString (Language, Handle, StringId, Text, StringSize);
  };
}

FakeHii::~FakeHii ()
{
  mCurrentHii = mPrevious;
}

FakeHii &
FakeHii::Current ()
{
  return *mCurrentHii;
}

EFI_STATUS
FakeHii::NewPackageList (
  CONST EFI_HII_PACKAGE_LIST_HEADER  *PackageList,
  EFI_HANDLE                         DeviceHandle,
  EFI_HII_HANDLE                     *Handle
  )
{
  // Counted before any check, so refused calls are included.
  NewPackageListCalls++;
  if ((PackageList == nullptr) || (Handle == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  // A preset error is returned before the list is examined; nothing is stored and *Handle keeps
  // its value.
  if (NewPackageListError != EFI_SUCCESS) {
    return NewPackageListError;
  }

  //
  // The packages must fill the list exactly and end with the end package.
  //
  const UINT8  *Start  = reinterpret_cast<const UINT8 *>(PackageList);
  size_t       Length  = PackageList->PackageLength;
  size_t       Offset  = sizeof (EFI_HII_PACKAGE_LIST_HEADER);
  bool         Ended   = false;
  while (Offset + sizeof (EFI_HII_PACKAGE_HEADER) <= Length) {
    UINT32  Size = PackageLength (Start + Offset);
    // A size below the header, zero included, would keep the walk from moving past this package.
    if ((Size < sizeof (EFI_HII_PACKAGE_HEADER)) || (Offset + Size > Length)) {
      return EFI_INVALID_PARAMETER;
    }

    Ended   = Start[Offset + 3] == EFI_HII_PACKAGE_END;
    Offset += Size;
    if (Ended) {
      break;
    }
  }

  // Refuses a list without an end package as well as one with bytes left over after it.
  if (!Ended || (Offset != Length)) {
    return EFI_INVALID_PARAMETER;
  }

  auto  NewHandle = reinterpret_cast<EFI_HII_HANDLE>(mNextHandle++);
  // Stores a copy of the bytes, since HiiRegisterPackages frees its list right after the call.
  Lists[NewHandle] = { Bytes (Start, Start + Length), DeviceHandle };
  *Handle          = NewHandle;
  return EFI_SUCCESS;
}

EFI_STATUS
FakeHii::RemovePackageList (
  EFI_HII_HANDLE  Handle
  )
{
  return (Lists.erase (Handle) == 1) ? EFI_SUCCESS : EFI_NOT_FOUND;
}

// Pairs each string package's language with the offset of its package header, in list order.
// GetString uses that offset to find the blocks.
std::vector<std::pair<std::string, size_t>>
FakeHii::StringPackages (
  const Bytes  &List
  ) const
{
  std::vector<std::pair<std::string, size_t>>  Packages;

  for (size_t Offset = sizeof (EFI_HII_PACKAGE_LIST_HEADER); Offset < List.size ();
       Offset += PackageLength (&List[Offset]))
  {
    if (List[Offset + 3] == EFI_HII_PACKAGE_STRINGS) {
      const char  *Language = reinterpret_cast<const char *>(&List[Offset + OFFSET_OF (EFI_HII_STRING_PACKAGE_HDR, Language)]);
      Packages.emplace_back (Language, Offset);
    }

    if (List[Offset + 3] == EFI_HII_PACKAGE_END) {
      break;
    }
  }

  return Packages;
}

EFI_STATUS
FakeHii::GetLanguages (
  EFI_HII_HANDLE  Handle,
  CHAR8           *Languages,
  UINTN           *LanguagesSize
  )
{
  auto  Found = Lists.find (Handle);

  if (LanguagesSize == nullptr || (*LanguagesSize != 0 && Languages == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  if (Found == Lists.end ()) {
    return EFI_NOT_FOUND;
  }

  std::string  Joined;
  for (const auto &[Language, Offset] : StringPackages (Found->second.List)) {
    Joined += (Joined.empty () ? "" : ";") + Language;
  }

  // The size includes the terminator, so "en-US;fr-FR" needs 12. A size of 0 therefore always ends
  // here, which is how callers ask for the size.
  if (*LanguagesSize < Joined.size () + 1) {
    *LanguagesSize = Joined.size () + 1;
    return EFI_BUFFER_TOO_SMALL;
  }

  std::memcpy (Languages, Joined.c_str (), Joined.size () + 1);
  *LanguagesSize = Joined.size () + 1;
  return EFI_SUCCESS;
}

EFI_STATUS
FakeHii::GetString (
  CONST CHAR8     *Language,
  EFI_HII_HANDLE  Handle,
  EFI_STRING_ID   StringId,
  EFI_STRING      String,
  UINTN           *StringSize
  )
{
  auto  Found = Lists.find (Handle);

  if ((Language == nullptr) || (StringSize == nullptr) || (StringId == 0) ||
      (*StringSize != 0 && String == nullptr))
  {
    return EFI_INVALID_PARAMETER;
  }

  if (Found == Lists.end ()) {
    return EFI_NOT_FOUND;
  }

  const Bytes  &List = Found->second.List;
  for (const auto &[PackageLanguage, Offset] : StringPackages (List)) {
    if (PackageLanguage != Language) {
      continue;
    }

    // StringInfoOffset counts from the start of the package, so the package's own offset in the
    // list is added.
    size_t         Block  = Offset + GetU32 (&List[Offset + OFFSET_OF (EFI_HII_STRING_PACKAGE_HDR, StringInfoOffset)]);
    EFI_STRING_ID  NextId = 1;
    while (List[Block] != EFI_HII_SIBT_END) {
      if (List[Block] == EFI_HII_SIBT_SKIP1) {
        NextId += List[Block + 1];
        Block  += 2;
        continue;
      }

      EXPECT_EQ (List[Block], EFI_HII_SIBT_STRING_UCS2) << "the builder writes no other block";
      std::u16string  Text;
      // The text ends only where both bytes of a character are zero; 'A' is stored as 0x41 0x00,
      // so one zero byte is not enough.
      for (Block++; List[Block] != 0 || List[Block + 1] != 0; Block += 2) {
        Text.push_back (static_cast<char16_t>(List[Block] | (List[Block + 1] << 8)));
      }

      // Steps over the terminator before the id is compared, so that the continue below resumes at
      // the next block.
      Block += 2;
      if (NextId++ != StringId) {
        continue;
      }

      // Counted in bytes with the terminator: "OK" needs (2 + 1) * 2 = 6.
      size_t  Needed = (Text.size () + 1) * sizeof (CHAR16);
      if (*StringSize < Needed) {
        *StringSize = Needed;
        return EFI_BUFFER_TOO_SMALL;
      }

      std::memcpy (String, Text.c_str (), Needed);
      *StringSize = Needed;
      return EFI_SUCCESS;
    }

    // The first package in the requested language decides: an id that is skipped or past its end
    // is not looked up in later packages.
    return EFI_NOT_FOUND;
  }

  return EFI_INVALID_LANGUAGE;
}

} // namespace Kov::Test
