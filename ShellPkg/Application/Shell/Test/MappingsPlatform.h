/** @file
  The test platform in-process for the tests of the mappings and the
  manual pages: the firmware core with the HII, collation and device-path
  protocols, folder volumes over fresh host folders, the shell's own
  protocol bound as the shell library's, and the shell state those members
  use (the variable cache, the buffers freed after a command line, the
  mapping list).

  Only the tests that include it link the platform's libraries in, so it
  is a header rather than a fixture linked into every test program.
**/

#ifndef SHELL_MAPPINGS_PLATFORM_H_
#define SHELL_MAPPINGS_PLATFORM_H_

#include <Library/BaseLib.h>
#include <Library/DevicePathLib.h>
#include <Library/HiiServicesLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/BlockIo.h>
#include <Protocol/HiiDatabase.h>
#include <Protocol/HiiString.h>
#include <Protocol/SimpleFileSystem.h>
#include <Protocol/UnicodeCollation.h>

#include <HostBootServices.h>
#include <HostDevicePath.h>
#include <HostHiiDatabase.h>
#include <HostStorage.h>
#include <HostUnicodeCollation.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Shell.h"
#include "../ShellProtocolMembers.h"
#include "../ShellVariables.h"

namespace Kov::Test {

class MappingsPlatform : public ::testing::Test {
protected:
  static constexpr UINT64  kArenaSize = 64ULL * SIZE_1MB;

  void
  SetUp () override
  {
    Host::HostFirmwareOptions  Options;
    std::string                Error;

    Options.ArenaSize = kArenaSize;
    Options.Report    = [] (std::string_view) {};
    Firmware          = Host::HostFirmware::Create (std::move (Options), Error);
    ASSERT_NE (Firmware, nullptr) << Error;

    DevicePaths = std::make_unique<Host::DevicePathServices> (Firmware->BootServices ());
    Install ({ { &gEfiHiiDatabaseProtocolGuid, Hii.DatabaseProtocol () },
               { &gEfiHiiStringProtocolGuid, Hii.StringProtocol () } });
    Install ({ { &gEfiUnicodeCollation2ProtocolGuid, &Collation ().Version2 } });
    Install ({ { &gEfiDevicePathUtilitiesProtocolGuid, &DevicePaths->Utilities },
               { &gEfiDevicePathToTextProtocolGuid, &DevicePaths->ToText },
               { &gEfiDevicePathFromTextProtocolGuid, &DevicePaths->FromText } });

    UefiBootServicesTableLibInit (Firmware->FirmwareImage (), Firmware->SystemTable ());
    UefiRuntimeServicesTableLibInit (Firmware->FirmwareImage (), Firmware->SystemTable ());
    DevicePathLibInit (Firmware->FirmwareImage (), Firmware->SystemTable ());
    ASSERT_EQ (HiiServicesLibInit (Firmware->FirmwareImage (), Firmware->SystemTable ()), EFI_SUCCESS);
    ASSERT_EQ (PickCollationForLanguage (), EFI_SUCCESS);

    ListInit (&ShellInfoObject.PendingFreeList);
    gEfiShellProtocol = &gShellProtocolInstance;
    ASSERT_EQ (ShellLibBind (Firmware->FirmwareImage ()), EFI_SUCCESS);
    mBaselineBlocks = Firmware->Pool ().BlocksOwnedBy (nullptr).size ();
  }

  void
  TearDown () override
  {
    FreeTrackedBuffers (&ShellInfoObject.PendingFreeList);
    FreeShellVarList (&mShellVarCache);
    FreeCommandLibState ();
    gEfiShellProtocol = nullptr;
    if (Firmware != nullptr) {
      //
      // The code under test allocates as the platform does (no image runs),
      // so whatever the platform holds beyond what it held before the test
      // was left behind by the test's subject or the test itself.
      //
      EXPECT_EQ (Firmware->Pool ().BlocksOwnedBy (nullptr).size (), mBaselineBlocks) << "pool left behind";
      EXPECT_TRUE (Firmware->Pool ().Overruns ().empty ()) << "a pool block was overrun";
    }

    ShellInfoObject.ShellDevicePath = nullptr;
    Volumes.clear ();
    Blocks.clear ();
    Firmware.reset ();
    for (const auto &Folder : Folders) {
      std::error_code  Ignored;
      std::filesystem::remove_all (Folder, Ignored);
    }
  }

  /// The sort library keeps the collation protocol it found for the
  /// program's lifetime, so one instance serves every test.
  static Host::UnicodeCollation &
  Collation ()
  {
    static Host::UnicodeCollation  Instance;

    return Instance;
  }

  EFI_HANDLE
  Install (
    std::initializer_list<Host::ProtocolPair>  Pairs
    )
  {
    Host::PlatformScope  Scope (*Firmware);
    EFI_HANDLE           Handle = nullptr;

    EXPECT_EQ (Firmware->Handles ().InstallMultipleProtocolInterfaces (&Handle, std::span<const Host::ProtocolPair> (Pairs)),
               EFI_SUCCESS);
    return Handle;
  }

  /// A new empty host folder, removed after the test.
  std::filesystem::path
  NewFolder ()
  {
    static std::atomic<unsigned>  Counter;
    std::filesystem::path         Folder = std::filesystem::temp_directory_path () /
                                           ("vorl-mappings-" + std::to_string (::getpid ()) + "-" + std::to_string (Counter++));

    std::filesystem::create_directories (Folder);
    Folders.push_back (Folder);
    return Folder;
  }

  /// A volume over a new folder on storage port Port; returns its handle.
  EFI_HANDLE
  AddVolume (
    UINT16                 Port,
    std::filesystem::path  *Folder = nullptr
    )
  {
    Host::FolderVolumeOptions  Options;
    std::string                Error;

    Options.Folder             = NewFolder ().string ();
    Options.Port               = Port;
    Options.AttributesInMemory = true;
    if (Folder != nullptr) {
      *Folder = Options.Folder;
    }

    auto  Volume = Host::FolderVolume::Open (Options, Error);
    EXPECT_NE (Volume, nullptr) << Error;
    if (Volume == nullptr) {
      return nullptr;
    }

    EFI_HANDLE  Handle = Install ({ { &gEfiSimpleFileSystemProtocolGuid, Volume->FileSystem () },
                                    { &gEfiDevicePathProtocolGuid, Volume->DevicePath () } });
    Volumes.push_back (std::move (Volume));
    return Handle;
  }

  /// A block device of 64 blocks on storage port Port; returns its handle.
  EFI_HANDLE
  AddBlockDevice (
    UINT16  Port
    )
  {
    Host::BlockImageOptions  Options;
    std::string              Error;

    Options.Path = (NewFolder () / "disk.img").string ();
    std::ofstream (Options.Path, std::ios::binary) << std::string (64 * 512, '\0');
    Options.Port = Port;
    auto  Image  = Host::BlockImage::Open (Options, Error);
    EXPECT_NE (Image, nullptr) << Error;
    if (Image == nullptr) {
      return nullptr;
    }

    EFI_HANDLE  Handle = Install ({ { &gEfiBlockIoProtocolGuid, Image->BlockIo () },
                                    { &gEfiDevicePathProtocolGuid, Image->DevicePath () } });
    Blocks.push_back (std::move (Image));
    return Handle;
  }

  /// Writes a host file below Folder.
  static void
  WriteHostFile (
    const std::filesystem::path  &Path,
    const std::string            &Bytes
    )
  {
    std::filesystem::create_directories (Path.parent_path ());
    std::ofstream (Path, std::ios::binary) << Bytes;
  }

  /// The text of a device path, or "(null)".
  static std::u16string
  TextOf (
    const EFI_DEVICE_PATH_PROTOCOL  *Path
    )
  {
    if (Path == nullptr) {
      return u"(null)";
    }

    CHAR16          *Text = DpToText (Path, FALSE, FALSE);
    std::u16string  Result = (Text == nullptr) ? u"(no text)" : std::u16string (Text);

    if (Text != nullptr) {
      PoolFree (Text);
    }

    return Result;
  }

  /// The device path that Text describes, kept by the test.
  EFI_DEVICE_PATH_PROTOCOL *
  PathOf (
    const std::u16string  &Text
    )
  {
    auto  Bytes = Host::DevicePathFromText (Text);

    EXPECT_TRUE (Bytes.has_value ()) << "bad device-path text";
    if (!Bytes.has_value ()) {
      return nullptr;
    }

    Paths.push_back (std::make_unique<std::vector<UINT8> > (std::move (*Bytes)));
    return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *> (Paths.back ()->data ());
  }

  std::unique_ptr<Host::HostFirmware>                   Firmware;
  Host::HiiDatabase                                     Hii;
  std::unique_ptr<Host::DevicePathServices>             DevicePaths;
  std::vector<std::unique_ptr<Host::FolderVolume> >     Volumes;
  std::vector<std::unique_ptr<Host::BlockImage> >       Blocks;
  std::vector<std::filesystem::path>                    Folders;
  std::vector<std::unique_ptr<std::vector<UINT8> > >    Paths;

private:
  size_t  mBaselineBlocks = 0;
};

} // namespace Kov::Test

#endif // SHELL_MAPPINGS_PLATFORM_H_
