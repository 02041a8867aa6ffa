/** @file
  Building device-path bytes in tests, and a fixture that installs the
  services over the fake firmware's pool.
**/

#ifndef KOV_HOST_DEVICE_PATH_TEST_SUPPORT_H_
#define KOV_HOST_DEVICE_PATH_TEST_SUPPORT_H_

#include <HostDevicePath.h>

#include <FakeUefi.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kov::Host::Test {

using BYTES = std::vector<UINT8>;

/// Bytes written as hex digit pairs; spaces are ignored.
BYTES
Hex (
  std::string_view  Digits
  );

/// The UTF-16 code units of Text and a NUL.
BYTES
Utf16 (
  std::u16string_view  Text
  );

/// The characters of Text, without a NUL.
BYTES
Ascii (
  std::string_view  Text
  );

BYTES
GuidBytes (
  const EFI_GUID  &Guid
  );

BYTES
operator+ (
  BYTES        Left,
  const BYTES  &Right
  );

/// A node: the header with its length, then Data.
BYTES
Node (
  UINT8        Type,
  UINT8        SubType,
  const BYTES  &Data = {}
  );

BYTES
EndInstance ();

/// The nodes one after another, then the end-of-entire-path node.
BYTES
PathOf (
  std::initializer_list<BYTES>  Nodes
  );

/// A GUID that appears in no table: 12345678-9ABC-DEF0-0123-456789ABCDEF.
inline constexpr EFI_GUID  kTestGuid = {
  0x12345678, 0x9ABC, 0xDEF0, { 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF }
};

inline constexpr char16_t  kTestGuidText[] = u"12345678-9ABC-DEF0-0123-456789ABCDEF";

std::string
Printable (
  const std::u16string  &Text
  );

class DevicePathTest : public ::testing::Test {
protected:
  Kov::Test::FakeUefi    Fake;
  DevicePathServices     Services{ &Fake.BootServices };

  const EFI_DEVICE_PATH_PROTOCOL *
  AsPath (
    const BYTES  &Bytes
    )
  {
    return reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Bytes.data ());
  }

  /// The bytes of a returned path, which is freed; no value for null.
  std::optional<BYTES>
  TakePath (
    EFI_DEVICE_PATH_PROTOCOL  *Path
    );

  /// A returned string, which is freed; no value for null.
  std::optional<std::u16string>
  TakeText (
    CHAR16  *Text
    );
};

} // namespace Kov::Host::Test

#endif // KOV_HOST_DEVICE_PATH_TEST_SUPPORT_H_
