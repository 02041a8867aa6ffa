/** @file
  Unit tests of package-list registration.
**/

#include <Library/HiiLib.h>

#include "HiiTestFixture.h"

#include <cstring>

namespace {

using Kov::Test::Blob;
using Kov::Test::Bytes;
using Kov::Test::FakeHii;
using Kov::Test::FakeUefi;
using Kov::Test::HiiTest;
using Kov::Test::kTestPackageListGuid;
using Kov::Test::StringPackageBlob;

// Registers package blobs through HiiRegisterPackages and checks what reaches the fake database:
// the exact bytes of the joined list, the device handle, the number of registration calls and the
// pool blocks left over. A blob starts with a 4-byte length that counts itself, so expected lists
// are built from the bytes after it. The HiiTest cases start with both fake protocols installed
// and located; the last test runs HiiServicesLibInit itself, with the database protocol absent.
Bytes
GuidBytes (
  const EFI_GUID  &Guid
  )
{
  const UINT8  *Start = reinterpret_cast<const UINT8 *>(&Guid);
  return Bytes (Start, Start + sizeof (Guid));
}

TEST_F (HiiTest, RegisterJoinsThePackagesIntoOneList) {
  Bytes  English = StringPackageBlob ("en-US", { u"Hello" });
  Bytes  French  = StringPackageBlob ("fr-FR", { u"Bonjour" });

  //
  // Blobs need not be aligned: the second one starts at an odd address.
  //
  Bytes  Unaligned (1, 0xAA);
  Unaligned.insert (Unaligned.end (), French.begin (), French.end ());
  EFI_HANDLE  Device = Fake.CreateHandle ();

  EFI_HII_HANDLE  Handle = HiiRegisterPackages (&kTestPackageListGuid, Device, English.data (), Unaligned.data () + 1,
                                                nullptr);

  ASSERT_NE (Handle, nullptr);
  ASSERT_EQ (Hii.Lists.count (Handle), 1u);
  // The header takes 20 bytes (a 16-byte GUID and the 4-byte list length), each package loses its
  // 4-byte blob length, and the end package adds 4.
  UINT32  Total = static_cast<UINT32>(20 + (English.size () - 4) + (French.size () - 4) + 4);
  Bytes   Expected = GuidBytes (kTestPackageListGuid);
  // The length is little-endian, and only its low two bytes are filled in, which holds as long as
  // the total stays below 65536.
  Expected.insert (Expected.end (), { static_cast<UINT8>(Total), static_cast<UINT8>(Total >> 8), 0, 0 });
  Expected.insert (Expected.end (), English.begin () + 4, English.end ());
  Expected.insert (Expected.end (), French.begin () + 4, French.end ());
  // The end package: a 24-bit length of 4, then the type byte 0xDF.
  Expected.insert (Expected.end (), { 0x04, 0x00, 0x00, 0xDF });
  EXPECT_EQ (Hii.Lists[Handle].List, Expected);
  EXPECT_EQ (Hii.Lists[Handle].DeviceHandle, Device);
  EXPECT_EQ (Fake.LiveAllocations (), 0u) << "the database keeps its own copy";
}

TEST_F (HiiTest, ListWithoutPackageContentIsNotRegistered) {
  const UINT8  Empty[] = { 4, 0, 0, 0 };

  EXPECT_EQ (HiiRegisterPackages (&kTestPackageListGuid, nullptr, Empty, Empty, nullptr), nullptr);
  // Here the null that ends the argument list comes at once, so there is no blob at all.
  EXPECT_EQ (HiiRegisterPackages (&kTestPackageListGuid, nullptr, nullptr), nullptr);
  EXPECT_EQ (Hii.NewPackageListCalls, 0u);
  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

TEST_F (HiiTest, EmptyBlobsAmongOthersAddNothing) {
  const UINT8  Empty[] = { 4, 0, 0, 0 };
  Bytes        English = StringPackageBlob ("en-US", { u"Hello" });

  EFI_HII_HANDLE  Handle = HiiRegisterPackages (&kTestPackageListGuid, nullptr, Empty, English.data (), Empty, nullptr);

  ASSERT_NE (Handle, nullptr);
  // Each empty blob adds 4 - 4 = 0 bytes, so only the English package counts.
  EXPECT_EQ (Hii.Lists[Handle].List.size (), 20 + English.size () - 4 + 4);
}

TEST_F (HiiTest, BlobShorterThanItsLengthFieldMakesTheListInvalid) {
  //
  // A length below 4 would wrap the sum of the package sizes; nothing is
  // registered rather than a list copied past its end.
  //
  Bytes  English = StringPackageBlob ("en-US", { u"Hello" });

  for (UINT8 Length : { 0, 1, 3 }) {
    const UINT8  Short[] = { Length, 0, 0, 0 };
    // The valid English blob comes first, so the short one alone makes the call fail.
    EXPECT_EQ (HiiRegisterPackages (&kTestPackageListGuid, nullptr, English.data (), Short, nullptr), nullptr)
      << unsigned (Length);
  }

  EXPECT_EQ (Hii.NewPackageListCalls, 0u);
}

TEST_F (HiiTest, RefusedOrUnallocatedListGivesNoHandle) {
  Bytes  English = StringPackageBlob ("en-US", { u"Hello" });

  Hii.NewPackageListError = EFI_OUT_OF_RESOURCES;
  EXPECT_EQ (HiiRegisterPackages (&kTestPackageListGuid, nullptr, English.data (), nullptr), nullptr);
  // The list was already built when the database refused it, so the library has to free it on this
  // path too.
  EXPECT_EQ (Fake.LiveAllocations (), 0u);

  Hii.NewPackageListError = EFI_SUCCESS;
  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (HiiRegisterPackages (&kTestPackageListGuid, nullptr, English.data (), nullptr), nullptr);
  // The one call is the refused one above; the failed allocation ends the second attempt before
  // the database is reached.
  EXPECT_EQ (Hii.NewPackageListCalls, 1u);
}

TEST_F (HiiTest, UnregisterRemovesTheList) {
  Bytes           English = StringPackageBlob ("en-US", { u"Hello" });
  EFI_HII_HANDLE  Handle  = HiiRegisterPackages (&kTestPackageListGuid, nullptr, English.data (), nullptr);

  ASSERT_NE (Handle, nullptr);
  HiiUnregisterPackages (Handle);
  EXPECT_TRUE (Hii.Lists.empty ());

  // The handle is no longer registered, so the database answers with an error, and the library
  // asserts on it.
  EXPECT_ASSERTION (HiiUnregisterPackages (Handle), "!EFI_ERROR (Status)");
  EXPECT_ASSERTION (HiiUnregisterPackages (nullptr), "HiiHandle != ((void *) 0)");
}

TEST (HiiServicesLibInitTest, MissingProtocolIsReportedAndNothingIsRegistered) {
  FakeUefi  Fake;
  FakeHii   Hii;
  Bytes     English = StringPackageBlob ("en-US", { u"Hello" });

  Fake.InstallProtocol (Fake.CreateHandle (), &Hii.String);
  EXPECT_EQ (HiiServicesLibInit (Fake.ImageHandle, &Fake.SystemTable), EFI_NOT_FOUND);
  EXPECT_EQ (gHiiDatabase, nullptr);
  // The string protocol is still looked up after the database lookup has failed.
  EXPECT_EQ (gHiiString, &Hii.String);
  EXPECT_EQ (HiiRegisterPackages (&kTestPackageListGuid, nullptr, English.data (), nullptr), nullptr);
}

} // namespace
