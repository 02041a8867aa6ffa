/** @file
  Attributes on a folder volume, kept in extended attributes and in
  memory: what new entries get, round trips through SetInfo, what the
  host sees, and what lasts across volumes.
**/

#include "VolumeFixture.h"

#include <sys/xattr.h>

namespace Kov::Test {
namespace {

namespace fs = std::filesystem;

// Runs each test twice, once with the attributes stored in extended attributes of the host files
// and once with AttributesInMemory set. SetUp opens the volume with the options of the current
// parameter. The helpers then read and change attributes through file handles opened for just that
// purpose, by way of the file information. The two stores must behave alike until the volume is
// opened anew, so it is the last test that tells them apart, by looking at the host file and
// opening a second volume over the same folder.
class AttributesTest : public VolumeTest, public ::testing::WithParamInterface<bool> {
protected:
  void
  SetUp () override
  {
    VolumeTest::SetUp ();
    // Replaces the volume that the base fixture provides with one that keeps attributes where the
    // parameter says.
    OpenVolume (Options ());
  }

  Kov::Host::FolderVolumeOptions
  Options () const
  {
    Kov::Host::FolderVolumeOptions  Options;
    Options.AttributesInMemory = GetParam ();
    return Options;
  }

  // Opens the entry anew for each call, so the value comes from the volume and not from the handle
  // that set it. A failed open is reported and yields 0, which is also the value of a file without
  // attributes.
  UINT64
  AttributesOf (
    const std::u16string  &Name
    )
  {
    FileHandle  File;
    EXPECT_EQ (Open (Root (), Name, kRead, File), EFI_SUCCESS);
    return File ? FileInfo (File.Get ()).Fixed.Attribute : 0;
  }

  /// Sets the attributes through a handle opened for reading, as the
  /// attrib command does.
  EFI_STATUS
  SetAttributes (
    const std::u16string  &Name,
    UINT64                Attributes
    )
  {
    FileHandle  File;
    EXPECT_EQ (Open (Root (), Name, kRead, File), EFI_SUCCESS);
    // The current information is read first and only Attribute is replaced, so SetInfo is asked
    // for no other change, such as a new size or name.
    FileInfoCopy  Info = FileInfo (File.Get ());
    Info.Fixed.Attribute = Attributes;
    return SetFileInfo (File.Get (), Info.Fixed, Info.Name);
  }
};

TEST_P (AttributesTest, NewFilesAreMarkedForArchivingAndDirectoriesAreNot) {
  CreateFile (Root (), u"file.txt", "");
  CreateFile (Root (), u"hidden.txt", "", EFI_FILE_HIDDEN | EFI_FILE_SYSTEM);
  FileHandle  Dir;
  ASSERT_EQ (Open (Root (), u"dir", kCreate, Dir, EFI_FILE_DIRECTORY | EFI_FILE_HIDDEN), EFI_SUCCESS);

  EXPECT_EQ (AttributesOf (u"file.txt"), EFI_FILE_ARCHIVE);
  // Archive is added to the two attributes asked for, 0x20 | 0x2 | 0x4 = 0x26, while the directory
  // below gets no such addition.
  EXPECT_EQ (AttributesOf (u"hidden.txt"), EFI_FILE_ARCHIVE | EFI_FILE_HIDDEN | EFI_FILE_SYSTEM);
  EXPECT_EQ (AttributesOf (u"dir"), EFI_FILE_DIRECTORY | EFI_FILE_HIDDEN);
}

TEST_P (AttributesTest, RoundTripsEveryCombination) {
  CreateFile (Root (), u"file.txt", "");
  // Made on the host and not through the volume, so the volume has never given this entry any
  // attributes.
  fs::create_directory (HostPath ("dir"));
  constexpr UINT64  kBits[] = { EFI_FILE_READ_ONLY, EFI_FILE_HIDDEN, EFI_FILE_SYSTEM, EFI_FILE_ARCHIVE };
  // Each bit of Combination picks one entry of kBits: 5 is binary 0101 and gives read-only plus
  // system. Successive rounds clear bits as well as set them (7 to 8 drops three and adds
  // archive), and a file left read-only by one round must still accept the next change.
  for (unsigned Combination = 0; Combination < 16; Combination++) {
    UINT64  Wanted = 0;
    for (unsigned Bit = 0; Bit < 4; Bit++) {
      Wanted |= ((Combination >> Bit) & 1) ? kBits[Bit] : 0;
    }

    ASSERT_EQ (SetAttributes (u"file.txt", Wanted), EFI_SUCCESS) << Wanted;
    EXPECT_EQ (AttributesOf (u"file.txt"), Wanted);
    ASSERT_EQ (SetAttributes (u"dir", Wanted | EFI_FILE_DIRECTORY), EFI_SUCCESS) << Wanted;
    EXPECT_EQ (AttributesOf (u"dir"), Wanted | EFI_FILE_DIRECTORY);
  }

  //
  // A directory listing reports the same.
  //
  ASSERT_EQ (SetAttributes (u"file.txt", EFI_FILE_SYSTEM), EFI_SUCCESS);
  // The records contain 64-bit fields, so the bytes are aligned to 8 before they are read through
  // a cast pointer.
  alignas (8) UINT8  Buffer[256];
  UINTN              Size = sizeof (Buffer);
  ASSERT_EQ (Root ()->SetPosition (Root (), 0), EFI_SUCCESS);
  ASSERT_EQ (Root ()->Read (Root (), &Size, Buffer), EFI_SUCCESS);
  // Read left the length of the first record, that of dir, in Size. It must be the full capacity
  // again, or the longer record of file.txt might not fit.
  Size = sizeof (Buffer);
  ASSERT_EQ (Root ()->Read (Root (), &Size, Buffer), EFI_SUCCESS);
  EXPECT_EQ (std::u16string (reinterpret_cast<EFI_FILE_INFO *>(Buffer)->FileName), u"file.txt");
  EXPECT_EQ (reinterpret_cast<EFI_FILE_INFO *>(Buffer)->Attribute, EFI_FILE_SYSTEM);
}

TEST_P (AttributesTest, ReadOnlyIsTheHostWritePermissionOfFilesOnly) {
  CreateFile (Root (), u"file.txt", "");
  fs::create_directory (HostPath ("dir"));
  // Looks at the mode bits instead of trying to write, because root may write to a file whatever
  // its permissions are.
  auto  OwnerMayWrite = [&](const char *Name) {
                          return (fs::status (HostPath (Name)).permissions () & fs::perms::owner_write) != fs::perms::none;
                        };

  ASSERT_EQ (SetAttributes (u"file.txt", EFI_FILE_READ_ONLY | EFI_FILE_HIDDEN), EFI_SUCCESS);
  EXPECT_FALSE (OwnerMayWrite ("file.txt"));
  ASSERT_EQ (SetAttributes (u"file.txt", EFI_FILE_HIDDEN), EFI_SUCCESS);
  EXPECT_TRUE (OwnerMayWrite ("file.txt"));
  EXPECT_EQ (AttributesOf (u"file.txt"), EFI_FILE_HIDDEN);

  //
  // A read-only directory still takes new entries, as on FAT.
  //
  ASSERT_EQ (SetAttributes (u"dir", EFI_FILE_DIRECTORY | EFI_FILE_READ_ONLY), EFI_SUCCESS);
  EXPECT_TRUE (OwnerMayWrite ("dir"));
  FileHandle  Dir;
  ASSERT_EQ (Open (Root (), u"dir", kRead, Dir), EFI_SUCCESS);
  CreateFile (Dir.Get (), u"inside.txt", "x");
  EXPECT_EQ (ReadHostFile ("dir/inside.txt"), "x");
}

TEST_P (AttributesTest, WritingMarksAFileForArchivingAgain) {
  CreateFile (Root (), u"file.txt", "a");
  // Creation has already set the archive mark. It is cleared and seen as 0 first, or the last
  // check would pass even if writing did nothing.
  ASSERT_EQ (SetAttributes (u"file.txt", 0), EFI_SUCCESS);
  EXPECT_EQ (AttributesOf (u"file.txt"), 0u);
  CreateFile (Root (), u"file.txt", "b");
  EXPECT_EQ (AttributesOf (u"file.txt"), EFI_FILE_ARCHIVE);
}

TEST_P (AttributesTest, KeptValuesLastAsLongAsTheyShould) {
  CreateFile (Root (), u"file.txt", "");
  // System without archive is a value that no new file gets by default, so finding it later proves
  // that it was kept.
  ASSERT_EQ (SetAttributes (u"file.txt", EFI_FILE_SYSTEM), EFI_SUCCESS);

  //
  // A rename keeps them (they belong to the file, not to its name).
  //
  {
    FileHandle  File;
    ASSERT_EQ (Open (Root (), u"file.txt", kWrite, File), EFI_SUCCESS);
    FileInfoCopy  Info = FileInfo (File.Get ());
    ASSERT_EQ (SetFileInfo (File.Get (), Info.Fixed, u"moved.txt"), EFI_SUCCESS);
  }

  EXPECT_EQ (AttributesOf (u"moved.txt"), EFI_FILE_SYSTEM);

  //
  // Extended attributes outlive the volume; a table in memory does not,
  // and the host files stay untouched.
  //
  char     Value[64];
  // Read before the volume is reopened, so this is what the first volume left on the host.
  // getxattr returns the length of the value, which has no terminating zero, or -1 if the
  // attribute does not exist.
  ssize_t  Size = getxattr (HostPath ("moved.txt").c_str (), "user.vorl.attributes", Value, sizeof (Value));
  OpenVolume (Options ());
  if (GetParam ()) {
    EXPECT_LT (Size, 0);
    // With its table gone, the volume treats the file as one without a kept value, and such a file
    // reports archive.
    EXPECT_EQ (AttributesOf (u"moved.txt"), EFI_FILE_ARCHIVE);
  } else {
    // The value is stored as text, 0x4 being EFI_FILE_SYSTEM. A failed getxattr becomes an empty
    // string here, which fails the comparison instead of reading an unset buffer.
    EXPECT_EQ (std::string (Value, Size > 0 ? (size_t)Size : 0), "0x4");
    EXPECT_EQ (AttributesOf (u"moved.txt"), EFI_FILE_SYSTEM);
  }
}

INSTANTIATE_TEST_SUITE_P (
  Storage,
  AttributesTest,
  ::testing::Values (false, true),
  [](const ::testing::TestParamInfo<bool> &Info) {
    // Gives the two runs readable names in place of the indexes 0 and 1.
    return Info.param ? std::string ("InMemory") : std::string ("ExtendedAttributes");
  }
  );

} // namespace
} // namespace Kov::Test
