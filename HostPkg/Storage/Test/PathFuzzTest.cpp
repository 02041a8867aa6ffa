/** @file
  Fuzzing of a folder volume's path resolution: arbitrary names opened,
  created and used as rename targets, from the root and from a
  subdirectory.  Nothing may appear outside the volume's folder, and no
  handle may be left open.

  Input: one byte choosing what is done, then the name as UTF-16 (at most
  kMaxNameUnits units).
**/

#include <HostStorage.h>

#include <Guid/FileInfo.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr size_t  kMaxNameUnits = 600;

constexpr UINT64  kModes[] = {
  EFI_FILE_MODE_READ,
  EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE,
  EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE,
};

void
Populate (
  const fs::path  &Folder
  )
{
  fs::create_directories (Folder / "sub" / "deep");
  fs::create_directory_symlink ("../../outside", Folder / "sub" / "up");
  fs::create_directory_symlink ("/", Folder / "root");
  fs::create_symlink ("/etc/passwd", Folder / "passwd");
}

/// A folder with a volume over it and a sibling "outside" that must stay
/// empty; removed when the fuzzer ends.
struct Sandbox {
  Sandbox ()
  {
    std::string  Template = (fs::temp_directory_path () / "vorl-fuzz-XXXXXX").string ();
    if (mkdtemp (Template.data ()) == nullptr) {
      std::abort ();
    }

    Top    = Template;
    Folder = Top / "volume";
    fs::create_directories (Top / "outside");
    Populate (Folder);

    Kov::Host::FolderVolumeOptions  Options;
    Options.Folder             = Folder.string ();
    Options.AttributesInMemory = true;
    Options.SignalEvent        = [](EFI_EVENT) {};
    std::string  Error;
    Volume = Kov::Host::FolderVolume::Open (std::move (Options), Error);
    if ((Volume == nullptr) ||
        EFI_ERROR (Volume->FileSystem ()->OpenVolume (Volume->FileSystem (), &Root)) ||
        EFI_ERROR (Root->Open (Root, &Sub, u"sub", EFI_FILE_MODE_READ, 0)))
    {
      std::abort ();
    }
  }

  ~Sandbox ()
  {
    Volume.reset ();
    std::error_code  Error;
    fs::remove_all (Top, Error);
  }

  Sandbox (const Sandbox &)            = delete;
  Sandbox &operator= (const Sandbox &) = delete;

  fs::path                                    Top;
  fs::path                                    Folder;
  std::unique_ptr<Kov::Host::FolderVolume>    Volume;
  EFI_FILE_PROTOCOL                           *Root = nullptr;
  EFI_FILE_PROTOCOL                           *Sub  = nullptr;
  size_t                                      Runs  = 0;
};

Sandbox &
TheSandbox ()
{
  static Sandbox  Box;
  return Box;
}

/// Aborts when anything exists outside the volume's folder that the
/// sandbox did not make.
void
CheckNothingEscaped (
  Sandbox  &Box
  )
{
  if (!fs::is_empty (Box.Top / "outside") ||
      (std::distance (fs::directory_iterator (Box.Top), fs::directory_iterator ()) != 2) ||
      (Box.Volume->OpenFileCount () != 2))
  {
    std::abort ();
  }
}

/// Clears what the runs created, now and then, so that the folder stays
/// small.
void
Tidy (
  Sandbox  &Box
  )
{
  if (++Box.Runs % 512 != 0) {
    return;
  }

  for (const fs::directory_entry &Entry : fs::directory_iterator (Box.Folder)) {
    std::string  Name = Entry.path ().filename ().string ();
    if ((Name != "sub") && (Name != "root") && (Name != "passwd")) {
      std::error_code  Error;
      fs::remove_all (Entry.path (), Error);
    }
  }
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput (
  const uint8_t  *Data,
  size_t         Size
  )
{
  if (Size < 1) {
    return 0;
  }

  Sandbox  &Box   = TheSandbox ();
  UINT8    Choice = Data[0];
  size_t   Units  = std::min ((Size - 1) / 2, kMaxNameUnits);
  std::vector<CHAR16>  Name (Units + 1, 0);
  std::memcpy (Name.data (), Data + 1, Units * sizeof (CHAR16));

  EFI_FILE_PROTOCOL  *From       = ((Choice & 0x01) != 0) ? Box.Sub : Box.Root;
  UINT64             Mode        = kModes[((Choice >> 1) & 0x03) % 3];
  UINT64             Attributes  = ((Choice & 0x08) != 0) ? EFI_FILE_DIRECTORY : 0;
  EFI_FILE_PROTOCOL  *File       = nullptr;
  if (!EFI_ERROR (From->Open (From, &File, Name.data (), Mode, Attributes))) {
    //
    // Use the name once more as the target of a rename of what opened.
    //
    if ((Choice & 0x10) != 0) {
      alignas (8) UINT8  Record[SIZE_OF_EFI_FILE_INFO + (kMaxNameUnits + 1) * sizeof (CHAR16)];
      UINTN              InfoSize = sizeof (Record);
      if (!EFI_ERROR (File->GetInfo (File, &gEfiFileInfoGuid, &InfoSize, Record))) {
        UINT64  RecordSize = SIZE_OF_EFI_FILE_INFO + (Units + 1) * sizeof (CHAR16);
        std::memcpy (Record, &RecordSize, sizeof (RecordSize));
        std::memcpy (Record + SIZE_OF_EFI_FILE_INFO, Name.data (), (Units + 1) * sizeof (CHAR16));
        File->SetInfo (File, &gEfiFileInfoGuid, RecordSize, Record);
      }
    }

    if ((Choice & 0x20) != 0) {
      File->Delete (File);
    } else {
      File->Close (File);
    }
  }

  CheckNothingEscaped (Box);
  Tidy (Box);
  return 0;
}
