/** @file
  The fixture of the folder-volume tests.
**/

#include "VolumeFixture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace Kov::Test {

namespace fs = std::filesystem;

// The member is cleared before the call, so the handle cannot be closed twice. A failing Close is
// recorded with EXPECT, which does not throw and so suits the destructor.
void
FileHandle::Reset ()
{
  if (mFile != nullptr) {
    EFI_FILE_PROTOCOL  *File = mFile;
    mFile = nullptr;
    EXPECT_EQ (File->Close (File), EFI_SUCCESS);
  }
}

void
VolumeTest::SetUp ()
{
  std::string  Template = (fs::temp_directory_path () / "vorl-storage-XXXXXX").string ();
  // mkdtemp replaces the X's in place, so Template holds the real path afterwards.
  ASSERT_NE (mkdtemp (Template.data ()), nullptr);
  mSandbox = Template;
  mFolder  = mSandbox / "volume";
  fs::create_directory (mFolder);
  fs::create_directory (mSandbox / "outside");
  OpenVolume ();
}

// The order matters: the root is closed first so that the count can reach zero, and the count is
// read before the volume is destroyed. A test's own handles are locals and are already closed by
// then.
void
VolumeTest::TearDown ()
{
  mRoot.Reset ();
  if (mVolume != nullptr) {
    EXPECT_EQ (mVolume->OpenFileCount (), 0u) << "every handle a test opens is closed";
  }

  mVolume.reset ();

  //
  // Read-only files and folders would keep their folder from going.
  //
  std::error_code  Error;
  for (const fs::directory_entry &Entry : fs::recursive_directory_iterator (mSandbox, Error)) {
    // Changing permissions follows links, so a link could alter something outside the sandbox. A
    // directory gets its permissions before the iterator descends into it.
    if (!Entry.is_symlink ()) {
      fs::permissions (Entry.path (), fs::perms::owner_all, fs::perm_options::add, Error);
    }
  }

  fs::remove_all (mSandbox, Error);
}

// Folder and SignalEvent are overwritten whatever the caller put there. The old root is closed
// before its volume goes, and handles a test still holds on the old volume must be closed before
// calling this. Events recorded so far are kept.
void
VolumeTest::OpenVolume (
  Kov::Host::FolderVolumeOptions  Options
  )
{
  mRoot.Reset ();
  mVolume.reset ();
  Options.Folder      = mFolder.string ();
  Options.SignalEvent = [this](EFI_EVENT Event) {
                          mSignalled.push_back (Event);
                        };

  std::string  Error;
  mVolume = Kov::Host::FolderVolume::Open (std::move (Options), Error);
  ASSERT_NE (mVolume, nullptr) << Error;

  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL  *FileSystem = mVolume->FileSystem ();
  ASSERT_EQ (FileSystem->OpenVolume (FileSystem, mRoot.Out ()), EFI_SUCCESS);
}

// Out closes whatever Handle holds before the call is made, so From must not be the handle that
// Handle owns.
EFI_STATUS
VolumeTest::Open (
  EFI_FILE_PROTOCOL     *From,
  const std::u16string  &Name,
  UINT64                Mode,
  FileHandle            &Handle,
  UINT64                Attributes
  )
{
  return From->Open (From, Handle.Out (), Name.c_str (), Mode, Attributes);
}

// A failed ASSERT leaves this helper only; the calling test goes on. The local handle is closed on
// return, so the file does not stay open.
void
VolumeTest::CreateFile (
  EFI_FILE_PROTOCOL     *From,
  const std::u16string  &Name,
  const std::string     &Content,
  UINT64                Attributes
  )
{
  FileHandle  File;
  ASSERT_EQ (Open (From, Name, kCreate, File, Attributes), EFI_SUCCESS);
  UINTN  Size = Content.size ();
  ASSERT_EQ (File->Write (File.Get (), &Size, const_cast<char *>(Content.data ())), EFI_SUCCESS);
  // Write reports the bytes written through Size, so this catches a short write.
  ASSERT_EQ (Size, Content.size ());
}

// The first call offers no space and learns the size; the second fills a buffer of exactly that
// size. EXPECT is used because ASSERT needs a function returning void.
std::vector<UINT8>
VolumeTest::Information (
  EFI_FILE_PROTOCOL  *File,
  const EFI_GUID     &InformationType
  )
{
  UINTN  Size = 0;
  EXPECT_EQ (File->GetInfo (File, &InformationType, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
  std::vector<UINT8>  Record (Size);
  EXPECT_EQ (File->GetInfo (File, &InformationType, &Size, Record.data ()), EFI_SUCCESS);
  EXPECT_EQ (Size, Record.size ());
  return Record;
}

FileInfoCopy
VolumeTest::FileInfo (
  EFI_FILE_PROTOCOL  *File
  )
{
  std::vector<UINT8>  Record = Information (File, gEfiFileInfoGuid);
  FileInfoCopy        Copy   = {};
  // A record must hold at least the name's terminator; with less, the subtraction in the length
  // below would wrap around.
  if (Record.size () < SIZE_OF_EFI_FILE_INFO + sizeof (CHAR16)) {
    ADD_FAILURE () << "the record is too short";
    return Copy;
  }

  std::memcpy (&Copy.Fixed, Record.data (), SIZE_OF_EFI_FILE_INFO);
  EXPECT_EQ (Copy.Fixed.Size, Record.size ());
  // The terminator is left out: 12 bytes after the fixed part are 6 units, which gives a name of
  // 5.
  Copy.Name.resize ((Record.size () - SIZE_OF_EFI_FILE_INFO) / sizeof (CHAR16) - 1);
  std::memcpy (Copy.Name.data (), Record.data () + SIZE_OF_EFI_FILE_INFO, Copy.Name.size () * sizeof (CHAR16));
  return Copy;
}

EFI_STATUS
VolumeTest::SetFileInfo (
  EFI_FILE_PROTOCOL     *File,
  const EFI_FILE_INFO   &Info,
  const std::u16string  &Name
  )
{
  std::vector<UINT8>  Record (SIZE_OF_EFI_FILE_INFO + (Name.size () + 1) * sizeof (CHAR16), 0);
  std::memcpy (Record.data (), &Info, SIZE_OF_EFI_FILE_INFO);
  std::memcpy (Record.data () + SIZE_OF_EFI_FILE_INFO, Name.c_str (), (Name.size () + 1) * sizeof (CHAR16));
  // Size is written after Info was copied, so a caller can pass a name of another length without
  // adjusting Info.
  UINT64  Size = Record.size ();
  std::memcpy (Record.data (), &Size, sizeof (Size));
  return File->SetInfo (File, &gEfiFileInfoGuid, Record.size (), Record.data ());
}

std::vector<std::u16string>
VolumeTest::DirectoryNames (
  EFI_FILE_PROTOCOL  *Directory
  )
{
  std::vector<std::u16string>  Names;
  EXPECT_EQ (Directory->SetPosition (Directory, 0), EFI_SUCCESS);
  while (true) {
    // Each read returns one record, which is accessed as a structure, hence the alignment.
    alignas (8) UINT8  Buffer[1024];
    UINTN              Size = sizeof (Buffer);
    EFI_STATUS         Status = Directory->Read (Directory, &Size, Buffer);
    // Size 0 with success is the end of the directory. An error also ends the loop, but fails the
    // expectation and returns the names gathered so far.
    if (EFI_ERROR (Status) || (Size == 0)) {
      EXPECT_EQ (Status, EFI_SUCCESS);
      return Names;
    }

    Names.emplace_back (reinterpret_cast<EFI_FILE_INFO *>(Buffer)->FileName);
  }
}

std::string
VolumeTest::Contents (
  EFI_FILE_PROTOCOL  *File
  )
{
  EXPECT_EQ (File->SetPosition (File, 0), EFI_SUCCESS);
  std::string  Data;
  while (true) {
    char   Chunk[4096];
    UINTN  Size = sizeof (Chunk);
    EXPECT_EQ (File->Read (File, &Size, Chunk), EFI_SUCCESS);
    if (Size == 0) {
      return Data;
    }

    Data.append (Chunk, Size);
  }
}

// The directories in Relative must exist, since the stream creates only the file; an existing file
// is replaced.
void
VolumeTest::WriteHostFile (
  const std::string  &Relative,
  const std::string  &Content
  ) const
{
  std::ofstream  Out (mFolder / Relative, std::ios::binary);
  Out << Content;
}

// A missing file gives an empty string, just as an empty file does, so existence has to be checked
// separately.
std::string
VolumeTest::ReadHostFile (
  const std::string  &Relative
  ) const
{
  std::ifstream       In (mFolder / Relative, std::ios::binary);
  std::ostringstream  Text;
  Text << In.rdbuf ();
  return Text.str ();
}

} // namespace Kov::Test
