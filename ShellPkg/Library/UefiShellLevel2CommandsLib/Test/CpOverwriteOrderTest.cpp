/** @file
  The order of a file copy over an existing destination: the source is
  opened and the destination volume's free space checked before the old
  destination is deleted, so that a copy that cannot happen keeps it.
**/

#include <Guid/FileSystemInfo.h>
#include <Library/BaseMemoryLib.h>
#include <Library/ShellLevel2CommandsLib.h>

#include "CommandsTestFixture.h"
#include "UefiShellLevel2CommandsLib.h"

namespace Kov::Test {
namespace {

/// A volume of three names: the source, the destination and the root,
/// each with a file of its own, a size and the root's free space.
class CpOverwriteOrderTest : public ShellCommandTest {
protected:
  CpOverwriteOrderTest () : ShellCommandTest (ShellLevel2CommandsRegister, ShellLevel2CommandsUnregister)
  {
    mVolume            = this;
    Shell.OpenFileByName = [] (CONST CHAR16 *Name, SHELL_FILE_HANDLE *Handle, UINT64 Mode) EFIAPI -> EFI_STATUS {
                             std::u16string  Text (Name);

                             if (((Mode & EFI_FILE_MODE_CREATE) != 0) && (Text == u"FS0:\\dst")) {
                               mVolume->Created = true;
                               return EFI_ACCESS_DENIED;
                             }

                             if ((Text == u"FS0:\\src") && mVolume->SourceOpens) {
                               *Handle = &mVolume->SourceFile;
                             } else if ((Text == u"FS0:\\dst") && !mVolume->Deleted) {
                               *Handle = &mVolume->DestinationFile;
                             } else if (Text == u"FS0:\\") {
                               *Handle = &mVolume->RootFile;
                             } else {
                               return EFI_NOT_FOUND;
                             }

                             return EFI_SUCCESS;
                           };
    Shell.GetFileSize = [] (SHELL_FILE_HANDLE Handle, UINT64 *Size) EFIAPI -> EFI_STATUS {
                          *Size = (Handle == &mVolume->SourceFile) ? 1000 : 10;
                          return EFI_SUCCESS;
                        };
    Shell.DeleteFileByName = [] (CONST CHAR16 *Name) EFIAPI -> EFI_STATUS {
                               mVolume->Deleted = (std::u16string (Name) == u"FS0:\\dst");
                               return EFI_SUCCESS;
                             };
    // The new file's parent, the root, is there already.
    Shell.CreateFile = [] (CONST CHAR16 *, UINT64, SHELL_FILE_HANDLE *) EFIAPI -> EFI_STATUS {
                         return EFI_ACCESS_DENIED;
                       };
    Shell.GetDevicePathFromMap = [] (CONST CHAR16 *) EFIAPI -> CONST EFI_DEVICE_PATH_PROTOCOL * {
                                   return nullptr;
                                 };
    RootFile.GetInfo = [] (EFI_FILE_PROTOCOL *, CONST EFI_GUID *Type, UINTN *Size, VOID *Buffer) EFIAPI -> EFI_STATUS {
                         if (!CompareGuid (Type, &gEfiFileSystemInfoGuid)) {
                           return EFI_UNSUPPORTED;
                         }

                         if (*Size < sizeof (EFI_FILE_SYSTEM_INFO)) {
                           *Size = sizeof (EFI_FILE_SYSTEM_INFO);
                           return EFI_BUFFER_TOO_SMALL;
                         }

                         auto  *Info = static_cast<EFI_FILE_SYSTEM_INFO *>(Buffer);

                         Info->Size      = sizeof (EFI_FILE_SYSTEM_INFO);
                         Info->FreeSpace = mVolume->FreeSpace;
                         return EFI_SUCCESS;
                       };
  }

  SHELL_STATUS
  CopyOver ()
  {
    SHELL_PROMPT_ANSWER  *Answer = nullptr;

    // What a handler does first: bind the library to the (fake) shell.
    CommandHandlerSetUp ();
    return CpCopyOneItem (u"FS0:\\src", u"FS0:\\dst", &Answer, u"cp", TRUE);
  }

  static CpOverwriteOrderTest  *mVolume;

  EFI_FILE_PROTOCOL  SourceFile {};
  EFI_FILE_PROTOCOL  DestinationFile {};
  EFI_FILE_PROTOCOL  RootFile {};
  bool               SourceOpens = true;
  UINT64             FreeSpace   = 1u << 20;
  bool               Deleted     = false;
  bool               Created     = false;
};

CpOverwriteOrderTest  *CpOverwriteOrderTest::mVolume = nullptr;

TEST_F (CpOverwriteOrderTest, AnUnreadableSourceKeepsTheOldDestination) {
  SourceOpens = false;
  EXPECT_EQ (CopyOver (), SHELL_ACCESS_DENIED);
  EXPECT_EQ (Output, u"cp: The source file 'FS0:\\src' failed to open with read.\r\n");
  EXPECT_FALSE (Deleted);
  EXPECT_FALSE (Created);
}

TEST_F (CpOverwriteOrderTest, TooLittleFreeSpaceKeepsTheOldDestination) {
  // The copy needs the 990 bytes by which the source is larger.
  FreeSpace = 989;
  EXPECT_EQ (CopyOver (), SHELL_VOLUME_FULL);
  EXPECT_EQ (Output, u"cp: Copy failure: insufficient capacity on destination media.\r\n");
  EXPECT_FALSE (Deleted);
  EXPECT_FALSE (Created);
}

TEST_F (CpOverwriteOrderTest, ACopyThatCanHappenReplacesTheDestination) {
  FreeSpace = 990;
  EXPECT_EQ (CopyOver (), SHELL_ACCESS_DENIED) << "the fake volume refuses the new file";
  EXPECT_TRUE (Deleted);
  EXPECT_TRUE (Created);
  EXPECT_EQ (Output, u"cp: The destination file 'FS0:\\dst' failed to open with create.\r\n");
}

} // namespace
} // namespace Kov::Test
