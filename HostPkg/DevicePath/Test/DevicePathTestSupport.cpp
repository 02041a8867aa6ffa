/** @file
  Building device-path bytes in tests.
**/

#include "DevicePathTestSupport.h"

#include <cstring>

namespace Kov::Host::Test {

BYTES
Hex (
  std::string_view  Digits
  )
{
  BYTES        Bytes;
  std::string  Pair;

  for (char Digit : Digits) {
    if (Digit == ' ') {
      continue;
    }

    // Spaces are skipped even inside a pair, so only the order of the digits counts: "0 1" and
    // "01" both give the byte 0x01.
    Pair += Digit;
    if (Pair.size () == 2) {
      Bytes.push_back ((UINT8)std::stoul (Pair, nullptr, 16));
      Pair.clear ();
    }
  }

  // A leftover digit is not added to the result, and the check is not fatal, so the complete pairs
  // are still returned.
  EXPECT_TRUE (Pair.empty ()) << "odd number of hex digits in " << Digits;
  return Bytes;
}

BYTES
Utf16 (
  std::u16string_view  Text
  )
{
  BYTES  Bytes;

  for (char16_t Char : Text) {
    // Low byte first, as the paths hold it: u'A' (0x0041) becomes 41 00.
    Bytes.push_back ((UINT8)Char);
    Bytes.push_back ((UINT8)(Char >> 8));
  }

  Bytes.push_back (0);
  Bytes.push_back (0);
  return Bytes;
}

BYTES
Ascii (
  std::string_view  Text
  )
{
  return BYTES (Text.begin (), Text.end ());
}

BYTES
GuidBytes (
  const EFI_GUID  &Guid
  )
{
  BYTES  Bytes (sizeof (EFI_GUID));

  std::memcpy (Bytes.data (), &Guid, sizeof (EFI_GUID));
  return Bytes;
}

BYTES
operator+ (
  BYTES        Left,
  const BYTES  &Right
  )
{
  Left.insert (Left.end (), Right.begin (), Right.end ());
  return Left;
}

BYTES
Node (
  UINT8        Type,
  UINT8        SubType,
  const BYTES  &Data
  )
{
  // The length field counts its own 4-byte header and is stored low byte first: two data bytes
  // give 06 00.
  size_t  Length = 4 + Data.size ();

  return BYTES { Type, SubType, (UINT8)Length, (UINT8)(Length >> 8) } + Data;
}

BYTES
EndInstance ()
{
  return Node (END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE);
}

BYTES
PathOf (
  std::initializer_list<BYTES>  Nodes
  )
{
  BYTES  Path;

  for (const BYTES &Each : Nodes) {
    Path = Path + Each;
  }

  return Path + Node (END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE);
}

std::string
Printable (
  const std::u16string  &Text
  )
{
  std::string  Result;

  // Lossy, for messages: each code unit from 0x80 up becomes one '?', so two different texts can
  // look alike.
  for (char16_t Char : Text) {
    Result += (Char < 0x80) ? (char)Char : '?';
  }

  return Result;
}

std::optional<BYTES>
DevicePathTest::TakePath (
  EFI_DEVICE_PATH_PROTOCOL  *Path
  )
{
  if (Path == nullptr) {
    return std::nullopt;
  }

  EXPECT_TRUE (Fake.IsLiveAllocation (Path)) << "a returned path is pool memory";
  // The size comes from walking to the end node, so the path must have one; the bytes are copied
  // before FreePool makes Path invalid.
  size_t        Size  = DevicePathSize (Path);
  const UINT8   *Data = reinterpret_cast<const UINT8 *>(Path);
  BYTES         Bytes (Data, Data + Size);
  Fake.FreePool (Path);
  return Bytes;
}

std::optional<std::u16string>
DevicePathTest::TakeText (
  CHAR16  *Text
  )
{
  if (Text == nullptr) {
    return std::nullopt;
  }

  EXPECT_TRUE (Fake.IsLiveAllocation (Text)) << "a returned string is pool memory";
  std::u16string  Copy (Text);
  Fake.FreePool (Text);
  return Copy;
}

} // namespace Kov::Host::Test
