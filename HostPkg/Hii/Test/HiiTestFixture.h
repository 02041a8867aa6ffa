/** @file
  A database under test, reached only through its two protocol records as
  images reach it.
**/

#ifndef KOV_HOST_HII_TEST_FIXTURE_H_
#define KOV_HOST_HII_TEST_FIXTURE_H_

#include <HostHiiDatabase.h>

#include "HiiTestLists.h"

#include <gtest/gtest.h>

#include <string>

namespace Kov::Test {

class HiiDatabaseFixture : public ::testing::Test {
protected:
  Kov::Host::HiiDatabase     Hii;
  EFI_HII_DATABASE_PROTOCOL  *Database = Hii.DatabaseProtocol ();
  EFI_HII_STRING_PROTOCOL    *Strings  = Hii.StringProtocol ();

  /// Registers List, expecting success.
  EFI_HII_HANDLE
  Register (
    const Bytes  &List,
    EFI_HANDLE   DriverHandle = nullptr
    )
  {
    EFI_HII_HANDLE  Handle = nullptr;

    EXPECT_EQ (Database->NewPackageList (Database, AsList (List), DriverHandle, &Handle), EFI_SUCCESS);
    EXPECT_NE (Handle, nullptr);
    return Handle;
  }

  struct Fetched {
    EFI_STATUS        Status;
    std::u16string    Text;     // empty unless Status is EFI_SUCCESS
  };

  /// String StringId in Language, read into a buffer that is large enough.
  Fetched
  Fetch (
    EFI_HII_HANDLE  Handle,
    const char      *Language,
    EFI_STRING_ID   StringId
    )
  {
    CHAR16      Buffer[256] = {};
    UINTN       Size        = sizeof (Buffer);
    EFI_STATUS  Status      = Strings->GetString (Strings, Language, Handle, StringId, Buffer, &Size, nullptr);

    return { Status, EFI_ERROR (Status) ? std::u16string () : std::u16string (Buffer) };
  }

  std::u16string
  Text (
    EFI_HII_HANDLE  Handle,
    const char      *Language,
    EFI_STRING_ID   StringId
    )
  {
    Fetched  Result = Fetch (Handle, Language, StringId);

    EXPECT_EQ (Result.Status, EFI_SUCCESS) << Language << " string " << StringId;
    return Result.Text;
  }

  /// A handle the database gave out and has forgotten again.
  EFI_HII_HANDLE
  StaleHandle ()
  {
    EFI_HII_HANDLE  Handle = Register (MakeList (kOtherListGuid, {}));

    EXPECT_EQ (Database->RemovePackageList (Database, Handle), EFI_SUCCESS);
    return Handle;
  }

  /// The exported form of one list (or of all, for a null handle).
  Bytes
  Export (
    EFI_HII_HANDLE  Handle
    )
  {
    UINTN  Size = 0;

    EXPECT_EQ (Database->ExportPackageLists (Database, Handle, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
    Bytes  Exported (Size);
    EXPECT_EQ (Database->ExportPackageLists (Database, Handle, &Size,
                                             reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(Exported.data ())),
               EFI_SUCCESS);
    EXPECT_EQ (Size, Exported.size ());
    return Exported;
  }
};

} // namespace Kov::Test

#endif // KOV_HOST_HII_TEST_FIXTURE_H_
