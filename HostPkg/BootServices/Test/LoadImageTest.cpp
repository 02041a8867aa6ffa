/** @file
  LoadImage from a device path through a volume over a host folder, and
  from a buffer: what the loaded-image protocols then say, and the paths
  that lead nowhere.
**/

#include "FirmwareFixture.h"

#include <Protocol/DevicePath.h>
#include <Protocol/SimpleFileSystem.h>

#include "HostDevicePath.h"
#include "HostStorage.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace Kov::Host::Test {

namespace {

// Checks where LoadImage finds an image's bytes and what it records about the image. SetUp writes
// a trampoline application into a temporary folder, opens a FolderVolume on it and puts the
// volume's file system and device path on one handle. The tests build paths with FileNode and
// PathOnVolume and hand them to Load, or call LoadImage with a buffer. The entry point returns
// EFI_ABORTED, so that status coming out of StartImage shows that the host function really ran.
EFI_STATUS EFIAPI
ReturnAbortedEntry (
  EFI_HANDLE        ImageHandle,
  EFI_SYSTEM_TABLE  *SystemTable
  )
{
  return EFI_ABORTED;
}

/// A device path node of File path form for Name.
std::vector<UINT8>
FileNode (
  std::u16string_view  Name
  )
{
  // Type, subtype and a two-byte length, which stays 0 until the name is in place.
  std::vector<UINT8>  Node = { MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, 0, 0 };

  for (CHAR16 Character : Name) {
    Node.push_back (static_cast<UINT8> (Character));
    Node.push_back (static_cast<UINT8> (Character >> 8));
  }

  Node.push_back (0);
  Node.push_back (0);
  // The length counts the header, the name and its terminator: \EFI gives 4 + 8 + 2 = 14, stored
  // as 14, 0.
  Node[2] = static_cast<UINT8> (Node.size ());
  Node[3] = static_cast<UINT8> (Node.size () >> 8);
  return Node;
}

class LoadImageTest : public FirmwareFixture {
protected:
  void
  SetUp () override
  {
    FirmwareFixture::SetUp ();
    // The process id keeps test processes that run at the same time out of each other's folders.
    Folder = std::filesystem::temp_directory_path () / ("LoadImageTest." + std::to_string (::getpid ()));
    // An earlier process with the same id may have ended without TearDown; its files must not be
    // found by this test.
    std::filesystem::remove_all (Folder);
    std::filesystem::create_directories (Folder / "EFI" / "Tools");
    std::vector<UINT8>  File = TrampolineImage (ReturnAbortedEntry, kTestApplication);
    // The temporary stream is closed at the end of the statement, so the whole file is on disk
    // before a test loads it.
    std::ofstream (Folder / "EFI" / "Tools" / "Probe.efi", std::ios::binary)
      .write (reinterpret_cast<const char *> (File.data ()), static_cast<std::streamsize> (File.size ()));

    std::string          Error;
    FolderVolumeOptions  Options;
    Options.Folder             = Folder.string ();
    Options.AttributesInMemory = true;
    Volume                     = FolderVolume::Open (Options, Error);
    ASSERT_NE (Volume, nullptr) << Error;

    PlatformScope  Scope (*Firmware);
    // VolumeHandle is null here, which asks for a new handle; the second call adds the device path
    // to that same handle, so a path match leads to the file system.
    ASSERT_EQ (Firmware->Handles ().InstallProtocolInterface (&VolumeHandle, &gEfiSimpleFileSystemProtocolGuid,
                                                              EFI_NATIVE_INTERFACE, Volume->FileSystem ()), EFI_SUCCESS);
    ASSERT_EQ (Firmware->Handles ().InstallProtocolInterface (&VolumeHandle, &gEfiDevicePathProtocolGuid,
                                                              EFI_NATIVE_INTERFACE, Volume->DevicePath ()), EFI_SUCCESS);
  }

  void
  TearDown () override
  {
    // The firmware goes first, since its handle database still holds interfaces that belong to
    // Volume. The folder goes last, when no volume is open on it.
    FirmwareFixture::TearDown ();
    Volume.reset ();
    std::filesystem::remove_all (Folder);
  }

  /// The volume's path followed by Nodes and the end node.
  std::vector<UINT8>
  PathOnVolume (
    const std::vector<std::vector<UINT8>>  &Nodes
    ) const
  {
    const auto          *Start = reinterpret_cast<const UINT8 *> (Volume->DevicePath ());
    // DevicePathSize counts the end node, so its length is taken off; otherwise the path would end
    // before the nodes added below.
    std::vector<UINT8>  Path (Start, Start + DevicePathSize (Start) - END_DEVICE_PATH_LENGTH);

    for (const std::vector<UINT8> &Node : Nodes) {
      Path.insert (Path.end (), Node.begin (), Node.end ());
    }

    Path.insert (Path.end (), { END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, END_DEVICE_PATH_LENGTH, 0 });
    return Path;
  }

  // The null buffer of size 0 makes LoadImage read the file through Path. Path is not const
  // because the service takes a pointer to a mutable path.
  EFI_STATUS
  Load (
    std::vector<UINT8>  &Path,
    EFI_HANDLE          &Image
    )
  {
    return Firmware->BootServices ()->LoadImage (FALSE, Firmware->FirmwareImage (),
                                                 reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *> (Path.data ()), nullptr,
                                                 0, &Image);
  }

  std::filesystem::path            Folder;
  std::unique_ptr<FolderVolume>    Volume;
  EFI_HANDLE                       VolumeHandle = nullptr;
};

TEST_F (LoadImageTest, AFileIsReadThroughTheVolumeItsPathLeadsTo)
{
  // The three paths lead to the same file. The joined nodes have no separator before Tools and
  // Probe.efi, so the loader must supply them, and the last path is found only if the lookup
  // ignores case.
  struct {
    const char                                  *What;
    std::vector<std::vector<UINT8>>             Nodes;
    const char                                  *Name;     // as the path spells it
  } const  kCases[] = {
    { "one node", { FileNode (u"\\EFI\\Tools\\Probe.efi") }, "Probe.efi" },
    { "nodes joined", { FileNode (u"\\EFI"), FileNode (u"Tools"), FileNode (u"Probe.efi") }, "Probe.efi" },
    { "any case", { FileNode (u"\\efi\\TOOLS\\probe.EFI") }, "probe.EFI" },
  };

  for (const auto &Case : kCases) {
    std::vector<UINT8>  Path  = PathOnVolume (Case.Nodes);
    EFI_HANDLE  Image = nullptr;
    ASSERT_EQ (Load (Path, Image), EFI_SUCCESS) << Case.What;

    EFI_LOADED_IMAGE_PROTOCOL  *Info = Firmware->LoadedImageOf (Image);
    ASSERT_NE (Info, nullptr);
    // The device is the handle whose device path is the front part of Path, not the firmware's
    // own.
    EXPECT_EQ (Info->DeviceHandle, VolumeHandle) << Case.What;
    EXPECT_EQ (Info->ParentHandle, Firmware->FirmwareImage ());
    EXPECT_EQ (Info->SystemTable, Firmware->SystemTable ());
    // These types follow from the application subsystem; the driver in the buffer test gets
    // EfiBootServicesCode instead.
    EXPECT_EQ (Info->ImageCodeType, EfiLoaderCode);
    EXPECT_EQ (Info->ImageDataType, EfiLoaderData);
    EXPECT_TRUE (Firmware->Arena ().Contains (ArenaAddress (Info->ImageBase), Info->ImageSize));
    EXPECT_EQ (Firmware->ImageName (Image), Case.Name) << Case.What;

    //
    // FilePath is what follows the device; the loaded-image device path is
    // the whole path.
    //
    std::vector<UINT8>  FilePath (Path.begin () + DevicePathSize (Volume->DevicePath ()) - END_DEVICE_PATH_LENGTH,
                                  Path.end ());
    // A fatal check, because the memcmp below reads this many bytes from both paths.
    ASSERT_EQ (DevicePathSize (Info->FilePath), FilePath.size ());
    EXPECT_EQ (std::memcmp (Info->FilePath, FilePath.data (), FilePath.size ()), 0);

    VOID  *Whole = nullptr;
    ASSERT_EQ (Firmware->Handles ().HandleProtocol (Image, &gEfiLoadedImageDevicePathProtocolGuid, &Whole), EFI_SUCCESS);
    ASSERT_EQ (DevicePathSize (Whole), Path.size ());
    EXPECT_EQ (std::memcmp (Whole, Path.data (), Path.size ()), 0);

    // Running the image proves that the bytes came from the folder unharmed. The application is
    // unloaded when it ends, even with an error status.
    EXPECT_EQ (Firmware->StartImage (Image, nullptr, nullptr), EFI_ABORTED);
    EXPECT_FALSE (Firmware->IsImage (Image));
  }

  // Each load must have closed the file it opened, or the count would grow with the cases.
  EXPECT_EQ (Volume->OpenFileCount (), 0U);
}

TEST_F (LoadImageTest, PathsThatLeadNowhere)
{
  std::vector<UINT8>  Missing     = PathOnVolume ({ FileNode (u"\\EFI\\Tools\\Missing.efi") });
  std::vector<UINT8>  Directory   = PathOnVolume ({ FileNode (u"\\EFI\\Tools") });
  // A well-formed vendor node: 4 header bytes and a 16-byte GUID make its length of 20. It is
  // refused for its kind, not its shape.
  std::vector<UINT8>  NotAFile    = PathOnVolume ({ { MEDIA_DEVICE_PATH, MEDIA_VENDOR_DP, 20, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
                                                      10, 11, 12, 13, 14, 15, 16 } });
  std::vector<UINT8>  NoVolume    = { HARDWARE_DEVICE_PATH, HW_VENDOR_DP, 20, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
                                      9, 9, END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0 };
  // A node is at least its 4-byte header, so a length of 2 cannot be stepped over.
  std::vector<UINT8>  Malformed   = { MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, 2, 0 };
  std::vector<UINT8>  NotAnImage  = PathOnVolume ({ FileNode (u"\\EFI\\Tools\\Text.efi") });

  // The paths above are only bytes; the file has to exist by the time Load runs.
  std::ofstream (Folder / "EFI" / "Tools" / "Text.efi") << "not an image";

  struct {
    const char            *What;
    // A reference, so that Load can take the vector as mutable although kCases is const.
    std::vector<UINT8>    &Path;
    EFI_STATUS            Expected;
  } const  kCases[] = {
    { "missing file", Missing, EFI_NOT_FOUND },
    { "directory", Directory, EFI_NOT_FOUND },
    { "node that is no file path", NotAFile, EFI_NOT_FOUND },
    { "no volume on the way", NoVolume, EFI_NOT_FOUND },
    { "malformed path", Malformed, EFI_INVALID_PARAMETER },
    { "no image in the file", NotAnImage, EFI_LOAD_ERROR },
  };

  for (const auto &Case : kCases) {
    EFI_HANDLE  Image = nullptr;
    EXPECT_EQ (Load (Case.Path, Image), Case.Expected) << Case.What;
    // Holds for the last case too, where the file is found and read before it is refused as an
    // image.
    EXPECT_EQ (Image, nullptr) << Case.What;
  }

  EXPECT_EQ (Volume->OpenFileCount (), 0U);
}

// No file \Drivers\Buffered.efi exists in the folder, so success shows that the buffer was used
// and the path served only to name the device and the image.
TEST_F (LoadImageTest, ABufferTakesTheDeviceItsPathNames)
{
  std::vector<UINT8>  File  = TrampolineImage (ReturnAbortedEntry, kTestDriver);
  std::vector<UINT8>  Path  = PathOnVolume ({ FileNode (u"\\Drivers\\Buffered.efi") });
  EFI_HANDLE          Image = nullptr;
  EFI_BOOT_SERVICES   *Bs   = Firmware->BootServices ();

  ASSERT_EQ (Bs->LoadImage (FALSE, Firmware->FirmwareImage (), reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *> (Path.data ()),
                            File.data (), File.size (), &Image), EFI_SUCCESS);
  EFI_LOADED_IMAGE_PROTOCOL  *Info = Firmware->LoadedImageOf (Image);
  EXPECT_EQ (Info->DeviceHandle, VolumeHandle);
  EXPECT_EQ (Info->ImageCodeType, EfiBootServicesCode);
  EXPECT_EQ (Firmware->ImageName (Image), "Buffered.efi");

  //
  // Without a path there is no device and no loaded-image device path.
  //
  EFI_HANDLE  Bare = nullptr;
  // The parent has been loaded but not started, which is enough for it to be a parent.
  ASSERT_EQ (Bs->LoadImage (FALSE, Image, nullptr, File.data (), File.size (), &Bare), EFI_SUCCESS);
  EXPECT_EQ (Firmware->LoadedImageOf (Bare)->DeviceHandle, nullptr);
  EXPECT_EQ (Firmware->LoadedImageOf (Bare)->FilePath, nullptr);
  EXPECT_EQ (Firmware->LoadedImageOf (Bare)->ParentHandle, Image);
  // Starts as a non-null value, so the null seen afterwards was written by the call: the protocol
  // is present, with a null interface.
  VOID  *Whole = &Whole;
  EXPECT_EQ (Firmware->Handles ().HandleProtocol (Bare, &gEfiLoadedImageDevicePathProtocolGuid, &Whole), EFI_SUCCESS);
  EXPECT_EQ (Whole, nullptr);

  //
  // A parent that is no image, or nothing to load from, is refused.
  //
  EFI_HANDLE  Refused = nullptr;
  // VolumeHandle is a valid handle with protocols on it, but no image, so it cannot be a parent.
  EXPECT_EQ (Bs->LoadImage (FALSE, VolumeHandle, nullptr, File.data (), File.size (), &Refused), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Bs->LoadImage (FALSE, Image, nullptr, nullptr, 0, &Refused), EFI_NOT_FOUND);
  EXPECT_EQ (Bs->LoadImage (FALSE, Image, nullptr, File.data (), File.size (), nullptr), EFI_INVALID_PARAMETER);
}

} // namespace

} // namespace Kov::Host::Test
