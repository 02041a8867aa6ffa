/** @file
  vol's label changes on a fake volume root: setting and deleting the
  label, and a label that needs a larger record than the pool can give,
  which must leave the volume as it was.
**/

#include <Guid/FileSystemInfo.h>
#include <Library/BaseMemoryLib.h>
#include <Library/ShellLevel2CommandsLib.h>

#include "CommandsTestFixture.h"

namespace Kov::Test {
namespace {

// Runs vol against a fake volume whose root keeps its label in the fixture. GetInfo builds the
// information record from Label, and SetInfo checks the record it is given, stores the new label
// and counts the write. AllocatePool is wrapped so that a test can make one allocation of a chosen
// size fail. The tests then look at the label, the number of writes and the printed volume
// summary.
constexpr UINTN  kFixedSize = SIZE_OF_EFI_FILE_SYSTEM_INFO;

class VolLabelTest : public ShellCommandTest {
protected:
  VolLabelTest () : ShellCommandTest (ShellLevel2CommandsRegister, ShellLevel2CommandsUnregister)
  {
    mVolume              = this;
    Shell.OpenFileByName = [] (CONST CHAR16 *Name, SHELL_FILE_HANDLE *Handle, UINT64) EFIAPI -> EFI_STATUS {
                             // The command line names fs0: alone, so the command must have added
                             // the backslash to open the root.
                             if (std::u16string (Name) != u"fs0:\\") {
                               return EFI_NOT_FOUND;
                             }

                             *Handle = &mVolume->Root;
                             return EFI_SUCCESS;
                           };
    Root.GetInfo = [] (EFI_FILE_PROTOCOL *, CONST EFI_GUID *Type, UINTN *Size, VOID *Buffer) EFIAPI -> EFI_STATUS {
                     // The label follows the fixed part with its terminator: OLD needs (3 + 1) * 2
                     // = 8 bytes more.
                     UINTN  Needed = kFixedSize + (mVolume->Label.size () + 1) * sizeof (CHAR16);

                     if (!CompareGuid (Type, &gEfiFileSystemInfoGuid)) {
                       return EFI_UNSUPPORTED;
                     }

                     // A buffer that is too small gets the needed size back, so a caller can ask
                     // once for the size and again for the record.
                     if (*Size < Needed) {
                       *Size = Needed;
                       return EFI_BUFFER_TOO_SMALL;
                     }

                     auto  *Info = static_cast<EFI_FILE_SYSTEM_INFO *>(Buffer);

                     Info->Size       = Needed;
                     Info->ReadOnly   = FALSE;
                     Info->VolumeSize = 1000;
                     Info->FreeSpace  = 500;
                     Info->BlockSize  = 512;
                     CopyBytes (Info->VolumeLabel, mVolume->Label.c_str (), Needed - kFixedSize);
                     return EFI_SUCCESS;
                   };
    Root.SetInfo = [] (EFI_FILE_PROTOCOL *, CONST EFI_GUID *Type, UINTN Size, VOID *Buffer) EFIAPI -> EFI_STATUS {
                     auto  *Info = static_cast<const EFI_FILE_SYSTEM_INFO *>(Buffer);

                     mVolume->Writes++;
                     EXPECT_TRUE (CompareGuid (Type, &gEfiFileSystemInfoGuid));
                     // The size stored in the record has to agree with the size passed beside it.
                     EXPECT_EQ (Info->Size, Size);
                     mVolume->Label = Info->VolumeLabel;
                     // The record must fit its label exactly: ELEVENCHARS takes (11 + 1) * 2 = 24
                     // bytes after the fixed part, and a deleted label still takes 2 for the
                     // terminator.
                     EXPECT_EQ (Size, kFixedSize + (mVolume->Label.size () + 1) * sizeof (CHAR16));
                     return EFI_SUCCESS;
                   };
    // Saved before the member is replaced, since the wrapper forwards the other requests to it.
    mAllocatePool                = Fake.BootServices.AllocatePool;
    Fake.BootServices.AllocatePool = [] (EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer) EFIAPI -> EFI_STATUS {
                                       if (Size == mVolume->RefusedSize) {
                                         // Clearing the size makes the failure happen once, and
                                         // also tells the test that it did happen.
                                         mVolume->RefusedSize = 0;
                                         return EFI_OUT_OF_RESOURCES;
                                       }

                                       return mVolume->mAllocatePool (Type, Size, Buffer);
                                     };
  }

  // Lets the captureless lambdas reach the current fixture; the constructor sets it.
  static VolLabelTest  *mVolume;

  EFI_FILE_PROTOCOL  Root {};
  std::u16string     Label = u"OLD";
  UINTN              Writes      = 0;
  UINTN              RefusedSize = 0;        // the one allocation of this size fails
  EFI_ALLOCATE_POOL  mAllocatePool = nullptr;
};

VolLabelTest  *VolLabelTest::mVolume = nullptr;

TEST_F (VolLabelTest, SetsAndDeletesTheLabelAndShowsTheVolume) {
  EXPECT_EQ (Run (u"vol fs0: -n ELEVENCHARS"), SHELL_SUCCESS);
  EXPECT_EQ (Label, u"ELEVENCHARS");
  EXPECT_EQ (Run (u"vol fs0: -d"), SHELL_SUCCESS);
  EXPECT_EQ (Label, u"");
  // One write for setting and one for deleting; showing the volume adds none.
  EXPECT_EQ (Writes, 2u);
  EXPECT_EQ (Output,
             u"Volume ELEVENCHARS (rw)\r\n1000 bytes total disk space\r\n500 bytes available on disk\r\n"
             u"512 bytes in each allocation unit\r\n"
             u"Volume  (rw)\r\n1000 bytes total disk space\r\n500 bytes available on disk\r\n"
             u"512 bytes in each allocation unit\r\n");
}

// NEWLABEL with its terminator takes 18 bytes where OLD takes 8, so the record has to be enlarged,
// and that is the allocation made to fail.
TEST_F (VolLabelTest, ALabelThatDoesNotFitIsNeitherCopiedNorWritten) {
  // The record of the old label "OLD" must grow for the new one.
  RefusedSize = kFixedSize + sizeof (u"NEWLABEL");
  EXPECT_EQ (Run (u"vol fs0: -n NEWLABEL"), SHELL_OUT_OF_RESOURCES);
  // Without this check the test could pass for an unrelated failure, with the chosen allocation
  // never requested.
  EXPECT_EQ (RefusedSize, 0u) << "the grown record was asked for";
  EXPECT_EQ (Writes, 0u);
  EXPECT_EQ (Label, u"OLD");
  // The failure does not suppress the summary, which still shows the old label.
  EXPECT_EQ (Output,
             u"vol: Memory allocation was not successful.\r\n"
             u"Volume OLD (rw)\r\n1000 bytes total disk space\r\n500 bytes available on disk\r\n"
             u"512 bytes in each allocation unit\r\n");
}

} // namespace
} // namespace Kov::Test
