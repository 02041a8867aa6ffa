/** @file
  The command library's test fixture.
**/

#include "CommandLibFixture.h"

#include <Library/MemoryAllocationLib.h>
#include <Protocol/UnicodeCollation.h>

#include <cstring>

namespace Kov::Test {

namespace {

// Stands in for the firmware and the shell while a test runs. The FakeShell constructor fills a
// protocol table with plain functions, and these reach the test's variables, output and file state
// through one global pointer to the newest FakeShell. The CommandLibTest constructor installs the
// device-path and collation protocols on the fake machine, starts the device-path library, then
// points the shell globals at its own FakeShell. The destructor lets the library free its state
// before it clears those globals.
FakeShell  *mCurrentShell = nullptr;

CONST CHAR16 *
EFIAPI
FakeGetEnv (
  IN CONST CHAR16  *Name
  )
{
  auto  Found = FakeShell::Current ().Variables.find (Name);

  // The pointer leads into the map's own string, so it holds only until the variable is set again
  // or erased.
  return (Found == FakeShell::Current ().Variables.end ()) ? nullptr : Found->second.c_str ();
}

EFI_STATUS
EFIAPI
FakeSetEnv (
  IN CONST CHAR16  *Name,
  IN CONST CHAR16  *Value,
  IN BOOLEAN       Volatile
  )
{
  // An empty value deletes the variable, as the shell's own setter does.
  if (Value[0] == u'\0') {
    FakeShell::Current ().Variables.erase (Name);
  } else {
    FakeShell::Current ().Variables[Name] = Value;
  }

  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
FakeWriteFile (
  IN     SHELL_FILE_HANDLE  FileHandle,
  IN OUT UINTN              *BufferSize,
  IN     VOID               *Buffer
  )
{
  // BufferSize counts bytes while append counts characters: 8 bytes add 4 characters. The handle
  // is ignored, so a write to whatever file lands in StdOut.
  FakeShell::Current ().StdOut.append (static_cast<const char16_t *>(Buffer), *BufferSize / sizeof (CHAR16));
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
FakeGetFilePosition (
  IN  SHELL_FILE_HANDLE  FileHandle,
  OUT UINT64             *Position
  )
{
  *Position = FakeShell::Current ().FilePosition;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
FakeSetFilePosition (
  IN SHELL_FILE_HANDLE  FileHandle,
  IN UINT64             Position
  )
{
  FakeShell::Current ().SetPositionCalls++;
  FakeShell::Current ().FilePosition = Position;
  return EFI_SUCCESS;
}

EFI_FILE_INFO *
EFIAPI
FakeGetFileInfo (
  IN SHELL_FILE_HANDLE  FileHandle
  )
{
  EFI_FILE_INFO  *Info;

  // An unset size plays a failed query, which differs from a size of 0, an empty file.
  if (!FakeShell::Current ().FileSize.has_value ()) {
    return nullptr;
  }

  // Each call hands a new pool block to the caller, who has to free it.
  Info = static_cast<EFI_FILE_INFO *>(PoolAllocZeroed (sizeof (EFI_FILE_INFO)));
  if (Info != nullptr) {
    Info->FileSize = *FakeShell::Current ().FileSize;
  }

  return Info;
}

} // namespace

FakeShell::FakeShell ()
{
  Protocol.GetEnv          = FakeGetEnv;
  Protocol.SetEnv          = FakeSetEnv;
  Protocol.WriteFile       = FakeWriteFile;
  Protocol.GetFilePosition = FakeGetFilePosition;
  Protocol.SetFilePosition = FakeSetFilePosition;
  Protocol.GetFileInfo     = FakeGetFileInfo;
  // The newest instance takes over all calls, so Current() is valid only while that instance
  // lives.
  mCurrentShell            = this;
}

FakeShell &
FakeShell::Current ()
{
  return *mCurrentShell;
}

Host::UnicodeCollation &
SharedCollation ()
{
  static Host::UnicodeCollation  Collation;

  return Collation;
}

CommandLibTest::CommandLibTest ()
{
  EFI_HANDLE  Handle;

  DevicePaths = std::make_unique<Host::DevicePathServices>(&Fake.BootServices);
  Handle      = Fake.CreateHandle ();
  Fake.InstallProtocol (Handle, gEfiDevicePathUtilitiesProtocolGuid, &DevicePaths->Utilities);
  Fake.InstallProtocol (Handle, gEfiDevicePathToTextProtocolGuid, &DevicePaths->ToText);
  Fake.InstallProtocol (Handle, gEfiDevicePathFromTextProtocolGuid, &DevicePaths->FromText);
  CollationHandle = Fake.CreateHandle ();
  Fake.InstallProtocol (CollationHandle, gEfiUnicodeCollation2ProtocolGuid, &SharedCollation ().Version2);
  DevicePathLibInit (Fake.ImageHandle, &Fake.SystemTable);

  gEfiShellProtocol           = &Shell.Protocol;
  gEfiShellParametersProtocol = &Shell.Parameters;
}

CommandLibTest::~CommandLibTest ()
{
  // The members are destroyed after this body, so Fake and Shell still exist while the library
  // lets go of its state.
  FreeCommandLibState ();
  ResetExitAndEchoState ();
  gEfiShellProtocol           = nullptr;
  gEfiShellParametersProtocol = nullptr;
}

EFI_DEVICE_PATH_PROTOCOL *
CommandLibTest::PathOf (
  const std::u16string  &Text
  )
{
  auto  Bytes = Host::DevicePathFromText (Text);

  EXPECT_TRUE (Bytes.has_value ()) << "bad device-path text";
  if (!Bytes.has_value ()) {
    return nullptr;
  }

  // The fixture owns the bytes, so callers must not free the path. Two calls with the same text
  // give two separate copies.
  mPaths.push_back (std::make_unique<std::vector<UINT8> >(std::move (*Bytes)));
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(mPaths.back ()->data ());
}

// All devices share one zeroed interface of each kind, so a test can rely on a protocol's presence
// but not on its members. With both flags false the handle carries a device path alone.
EFI_HANDLE
CommandLibTest::AddDevice (
  const std::u16string  &Text,
  bool                  BlockIo,
  bool                  FileSystem
  )
{
  EFI_HANDLE  Handle;

  Handle = Fake.CreateHandle ();
  Fake.InstallProtocol (Handle, gEfiDevicePathProtocolGuid, PathOf (Text));
  if (BlockIo) {
    Fake.InstallProtocol (Handle, gEfiBlockIoProtocolGuid, &mBlockIo);
  }

  if (FileSystem) {
    Fake.InstallProtocol (Handle, gEfiSimpleFileSystemProtocolGuid, &mFileSystem);
  }

  return Handle;
}

} // namespace Kov::Test
