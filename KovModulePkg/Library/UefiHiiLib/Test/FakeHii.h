/** @file
  A fake HII database and HII string protocol for the HII library's tests.

  The database keeps a copy of every registered package list and checks its
  framing (list length, package lengths, the end package).  The string
  protocol reads the string packages of those lists: their language, and
  the UCS-2 string, skip and end blocks, the way the firmware would.  The
  builders make real package blobs for the tests to register.
**/

#ifndef KOV_TEST_FAKE_HII_H_
#define KOV_TEST_FAKE_HII_H_

#include <Protocol/HiiDatabase.h>
#include <Protocol/HiiString.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Kov::Test {

using Bytes = std::vector<UINT8>;

/// A string-package blob: a UINT32 blob length, then the package with the
/// strings as one UCS-2 block each (ids from 1), then the end block.  A
/// std::nullopt entry becomes a one-id skip block.
Bytes
StringPackageBlob (
  const std::string                                  &Language,
  const std::vector<std::optional<std::u16string>>   &Strings
  );

/// A blob around any package bytes.
Bytes
Blob (
  const Bytes  &Package
  );

class FakeHii {
public:
  FakeHii ();
  ~FakeHii ();

  EFI_HII_DATABASE_PROTOCOL    Database;
  EFI_HII_STRING_PROTOCOL      String;

  /// NewPackageList answers this error instead of registering, when set.
  EFI_STATUS    NewPackageListError = EFI_SUCCESS;

  struct Registration {
    Bytes         List;
    EFI_HANDLE    DeviceHandle;
  };

  std::map<EFI_HII_HANDLE, Registration>  Lists;
  size_t                                  NewPackageListCalls = 0;

private:
  static FakeHii &Current ();

  EFI_STATUS
  NewPackageList (
    CONST EFI_HII_PACKAGE_LIST_HEADER  *PackageList,
    EFI_HANDLE                         DeviceHandle,
    EFI_HII_HANDLE                     *Handle
    );

  EFI_STATUS
  RemovePackageList (
    EFI_HII_HANDLE  Handle
    );

  EFI_STATUS
  GetLanguages (
    EFI_HII_HANDLE  Handle,
    CHAR8           *Languages,
    UINTN           *LanguagesSize
    );

  EFI_STATUS
  GetString (
    CONST CHAR8     *Language,
    EFI_HII_HANDLE  Handle,
    EFI_STRING_ID   StringId,
    EFI_STRING      String,
    UINTN           *StringSize
    );

  /// The string packages of a list: (language, offset of the package).
  std::vector<std::pair<std::string, size_t>>
  StringPackages (
    const Bytes  &List
    ) const;

  FakeHii    *mPrevious;
  uintptr_t  mNextHandle = 0x1000;
};

} // namespace Kov::Test

#endif // KOV_TEST_FAKE_HII_H_
