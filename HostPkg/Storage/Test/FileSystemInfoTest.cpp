/** @file
  The file-system information and the volume label of a folder volume.
**/

#include "VolumeFixture.h"

#include <Guid/FileSystemInfo.h>
#include <Guid/FileSystemVolumeLabelInfo.h>

#include <cstring>
#include <sys/statvfs.h>

namespace Kov::Test {
namespace {

// Reads and writes the volume's size record and its label, both as raw variable-length records.
// The helpers convert between those bytes and a fixed part plus a string, so the tests can compare
// labels directly. Some tests call OpenVolume again to replace the fixture's volume with one that
// has other options; handles from Root () must then be fetched anew. Whether a label outlives its
// volume depends on those options.
class FileSystemInfoTest : public VolumeTest {
protected:
  struct SYSTEM_INFO {
    EFI_FILE_SYSTEM_INFO    Fixed;
    std::u16string          Label;
  };

  // Splits the record at SIZE_OF_EFI_FILE_SYSTEM_INFO, where the label starts. The sizeof of the
  // structure would be wrong here, as it also counts the first label character and padding.
  SYSTEM_INFO
  SystemInfo (
    EFI_FILE_PROTOCOL  *File
    )
  {
    std::vector<UINT8>  Record = Information (File, gEfiFileSystemInfoGuid);
    SYSTEM_INFO         Info   = {};
    // A non-fatal check, because the fatal ASSERT macros need a function that returns void.
    EXPECT_GE (Record.size (), SIZE_OF_EFI_FILE_SYSTEM_INFO + sizeof (CHAR16));
    std::memcpy (&Info.Fixed, Record.data (), SIZE_OF_EFI_FILE_SYSTEM_INFO);
    EXPECT_EQ (Info.Fixed.Size, Record.size ());
    // The final 1 drops the terminator: "VORLDISK" leaves 18 bytes after the fixed part, and 18 /
    // 2 - 1 is 8 characters.
    Info.Label.resize ((Record.size () - SIZE_OF_EFI_FILE_SYSTEM_INFO) / sizeof (CHAR16) - 1);
    std::memcpy (Info.Label.data (), Record.data () + SIZE_OF_EFI_FILE_SYSTEM_INFO, Info.Label.size () * sizeof (CHAR16));
    return Info;
  }

  // This record has no fixed part and no size field. It is just the label and its terminator, so
  // the length comes from the record size alone.
  std::u16string
  LabelInfo (
    EFI_FILE_PROTOCOL  *File
    )
  {
    std::vector<UINT8>  Record = Information (File, gEfiFileSystemVolumeLabelInfoIdGuid);
    std::u16string      Label (Record.size () / sizeof (CHAR16) - 1, u'\0');
    std::memcpy (Label.data (), Record.data (), Label.size () * sizeof (CHAR16));
    return Label;
  }

  /// SetInfo with a file-system record carrying Label, as the vol command
  /// writes it.
  EFI_STATUS
  SetSystemLabel (
    EFI_FILE_PROTOCOL     *File,
    const std::u16string  &Label
    )
  {
    // Starting from the current record sends the other fields back as they were, so the label is
    // the one thing that changes.
    SYSTEM_INFO         Info = SystemInfo (File);
    std::vector<UINT8>  Record (SIZE_OF_EFI_FILE_SYSTEM_INFO + (Label.size () + 1) * sizeof (CHAR16));
    // The old Size belongs to the old label and has to follow the new length.
    Info.Fixed.Size = Record.size ();
    std::memcpy (Record.data (), &Info.Fixed, SIZE_OF_EFI_FILE_SYSTEM_INFO);
    std::memcpy (Record.data () + SIZE_OF_EFI_FILE_SYSTEM_INFO, Label.c_str (), (Label.size () + 1) * sizeof (CHAR16));
    return File->SetInfo (File, &gEfiFileSystemInfoGuid, Record.size (), Record.data ());
  }

  // InMemory also decides what becomes of a label set later: with it, the label is gone once the
  // volume is opened again.
  Kov::Host::FolderVolumeOptions
  Labelled (
    std::u16string  Label,
    bool            InMemory = false
    )
  {
    Kov::Host::FolderVolumeOptions  Options;
    Options.Label              = std::move (Label);
    Options.AttributesInMemory = InMemory;
    return Options;
  }
};

TEST_F (FileSystemInfoTest, DescribesTheVolumeFromAnyHandle) {
  OpenVolume (Labelled (u"VORLDISK"));
  FileHandle  Sub;
  ASSERT_EQ (Open (Root (), u"sub", kCreate, Sub, EFI_FILE_DIRECTORY), EFI_SUCCESS);

  struct statvfs  Host;
  ASSERT_EQ (statvfs (mFolder.c_str (), &Host), 0);
  for (EFI_FILE_PROTOCOL *File : { Root (), Sub.Get () }) {
    SYSTEM_INFO  Info = SystemInfo (File);
    EXPECT_EQ (Info.Fixed.Size, SIZE_OF_EFI_FILE_SYSTEM_INFO + sizeof (u"VORLDISK"));
    EXPECT_EQ (Info.Label, u"VORLDISK");
    EXPECT_FALSE (Info.Fixed.ReadOnly);
    // statvfs counts f_blocks in units of f_frsize, not f_bsize. The total is stable enough to
    // compare exactly, but free space can change between two calls, so it is just bounded.
    EXPECT_EQ (Info.Fixed.VolumeSize, (UINT64)Host.f_blocks * Host.f_frsize);
    EXPECT_GT (Info.Fixed.FreeSpace, 0u);
    EXPECT_LE (Info.Fixed.FreeSpace, Info.Fixed.VolumeSize);
    EXPECT_EQ (Info.Fixed.BlockSize, 4096u);
    EXPECT_EQ (LabelInfo (File), u"VORLDISK");
  }

  // Room for the fixed part but not for the label. The call must fail and put the full size into
  // Size.
  UINTN  Size = SIZE_OF_EFI_FILE_SYSTEM_INFO;
  UINT8  Small[SIZE_OF_EFI_FILE_SYSTEM_INFO];
  EXPECT_EQ (Root ()->GetInfo (Root (), &gEfiFileSystemInfoGuid, &Size, Small), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (Size, SIZE_OF_EFI_FILE_SYSTEM_INFO + sizeof (u"VORLDISK"));

  constexpr EFI_GUID  kUnknown = { 0x12345678, 0x1234, 0x1234, { 1, 2, 3, 4, 5, 6, 7, 8 } };
  EXPECT_EQ (Root ()->GetInfo (Root (), &kUnknown, &Size, Small), EFI_UNSUPPORTED);
  EXPECT_EQ (Root ()->GetInfo (Root (), nullptr, &Size, Small), EFI_INVALID_PARAMETER);
}

TEST_F (FileSystemInfoTest, SetsTheLabelThroughEitherRecord) {
  ASSERT_EQ (SetSystemLabel (Root (), u"ELEVENCHARS"), EFI_SUCCESS);
  EXPECT_EQ (LabelInfo (Root ()), u"ELEVENCHARS");
  EXPECT_EQ (SetSystemLabel (Root (), u"TWELVECHARSX"), EFI_INVALID_PARAMETER);
  EXPECT_EQ (SetSystemLabel (Root (), u"A*B"), EFI_INVALID_PARAMETER);
  // The two refused labels must leave the earlier one in place.
  EXPECT_EQ (SystemInfo (Root ()).Label, u"ELEVENCHARS");

  const char16_t  kShort[] = u"SHORT";
  EXPECT_EQ (Root ()->SetInfo (Root (), &gEfiFileSystemVolumeLabelInfoIdGuid, sizeof (kShort), const_cast<char16_t *>(kShort)),
             EFI_SUCCESS);
  EXPECT_EQ (SystemInfo (Root ()).Label, u"SHORT");
  // sizeof (kShort) is 12, so 10 bytes cover the five letters and stop just before the terminator.
  EXPECT_EQ (Root ()->SetInfo (Root (), &gEfiFileSystemVolumeLabelInfoIdGuid, sizeof (kShort) - 2, const_cast<char16_t *>(kShort)),
             EFI_INVALID_PARAMETER) << "no terminator within the buffer";

  ASSERT_EQ (SetSystemLabel (Root (), u""), EFI_SUCCESS);
  EXPECT_EQ (LabelInfo (Root ()), u"");

  FileHandle  Reader;
  // Opens the root a second time for reading. The volume is writable, so the refusal comes from
  // the mode of this handle.
  ASSERT_EQ (Open (Root (), u"\\", kRead, Reader), EFI_SUCCESS);
  EXPECT_EQ (SetSystemLabel (Reader.Get (), u"NOPE"), EFI_ACCESS_DENIED);
}

TEST_F (FileSystemInfoTest, TheFolderKeepsItsLabelAcrossVolumes) {
  OpenVolume (Labelled (u"FIRST"));
  ASSERT_EQ (SetSystemLabel (Root (), u"CHOSEN"), EFI_SUCCESS);
  OpenVolume (Labelled (u"CONFIGURED"));
  EXPECT_EQ (LabelInfo (Root ()), u"CHOSEN") << "a label set on the volume wins over the configured one";

  OpenVolume (Labelled (u"MEMORY", true));
  ASSERT_EQ (SetSystemLabel (Root (), u"GONE"), EFI_SUCCESS);
  OpenVolume (Labelled (u"MEMORY", true));
  // Neither "GONE" nor the "CHOSEN" stored in the folder earlier shows up: a volume that keeps
  // attributes in memory starts from its configured label.
  EXPECT_EQ (LabelInfo (Root ()), u"MEMORY");
}

TEST_F (FileSystemInfoTest, ReadOnlyVolumeSaysSoAndKeepsItsLabel) {
  Kov::Host::FolderVolumeOptions  Options = Labelled (u"RO");
  Options.ReadOnly = true;
  OpenVolume (Options);
  EXPECT_TRUE (SystemInfo (Root ()).Fixed.ReadOnly);
  // Root () could set labels in the tests above, so here the volume's option refuses the change,
  // with a status that differs from that of a read-only handle.
  EXPECT_EQ (SetSystemLabel (Root (), u"NEW"), EFI_WRITE_PROTECTED);
  EXPECT_EQ (LabelInfo (Root ()), u"RO");
}

TEST_F (FileSystemInfoTest, OptionsThatCannotBeAreRefused) {
  struct CASE {
    const char    *What;
    // A plain function pointer is enough because the lambdas capture nothing.
    void          (*Change)(Kov::Host::FolderVolumeOptions &Options);
  };
  const CASE  Cases[] = {
    { "a label of 12 characters", [](Kov::Host::FolderVolumeOptions &Options) { Options.Label = u"ABCDEFGHIJKL"; } },
    { "a cluster of 1000 bytes",  [](Kov::Host::FolderVolumeOptions &Options) { Options.ClusterSize = 1000; } },
    { "a partition of 0 blocks",  [](Kov::Host::FolderVolumeOptions &Options) { Options.PartitionBlocks = 0; } },
    { "a missing folder",         [](Kov::Host::FolderVolumeOptions &Options) { Options.Folder += "/missing"; } },
  };

  for (const CASE &Case : Cases) {
    Kov::Host::FolderVolumeOptions  Options;
    // Each case starts from fresh options with a folder that exists, so its single change is what
    // causes the refusal.
    Options.Folder = mFolder.string ();
    Case.Change (Options);
    std::string  Error;
    EXPECT_EQ (Kov::Host::FolderVolume::Open (std::move (Options), Error), nullptr) << Case.What;
    EXPECT_FALSE (Error.empty ()) << Case.What;
  }
}

} // namespace
} // namespace Kov::Test
