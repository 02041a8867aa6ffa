/** @file
  The UCS-2 mark of redirected files: writing it, and telling whether a
  file starts with it.
**/

#include "StartupFixture.h"

#include <map>

#include "../Shell.h"

namespace Kov::Test {
namespace {

class RedirectSupportTest : public StartupTest {
public:
  RedirectSupportTest ()
  {
    // The table's members are plain function pointers, so their lambdas can't capture the fixture
    // and reach it through this static pointer instead. It must be set before the first call.
    mCurrent        = this;
    ShellInfoObject = {};
    ShellInfoObject.NewEfiShellProtocol = &Shell;

    Shell.OpenFileByName = [] (CONST CHAR16 *Name, SHELL_FILE_HANDLE *Handle, UINT64 Mode) EFIAPI -> EFI_STATUS {
                             EXPECT_EQ (Mode, EFI_FILE_MODE_READ);
                             auto  File = mCurrent->Files.find (Name);
                             if (File == mCurrent->Files.end ()) {
                               // A failed open leaves Open, Position and Closes untouched, so the
                               // test can tell that nothing was closed for a missing file.
                               return EFI_NOT_FOUND;
                             }

                             mCurrent->Open     = &File->second;
                             mCurrent->Position = 0;
                             *Handle            = &mCurrent->Handle;
                             return EFI_SUCCESS;
                           };
    Shell.GetFilePosition = [] (SHELL_FILE_HANDLE, UINT64 *Position) EFIAPI -> EFI_STATUS {
                              *Position = mCurrent->Position;
                              return EFI_SUCCESS;
                            };
    Shell.SetFilePosition = [] (SHELL_FILE_HANDLE, UINT64 Position) EFIAPI -> EFI_STATUS {
                              mCurrent->Position = Position;
                              return EFI_SUCCESS;
                            };
    Shell.ReadFile = [] (SHELL_FILE_HANDLE, UINTN *Size, VOID *Buffer) EFIAPI -> EFI_STATUS {
                       const std::vector<UINT8>  &Data = *mCurrent->Open;
                       // A short read shows only in *Size, since the status is success even at the
                       // end. A two-byte request on the one-byte file "half" gives Left = 1 and
                       // returns one byte.
                       UINTN                     Left  = (mCurrent->Position < Data.size ()) ? Data.size () - mCurrent->Position : 0;

                       *Size = std::min (*Size, Left);
                       std::copy_n (Data.begin () + mCurrent->Position, *Size, static_cast<UINT8 *>(Buffer));
                       mCurrent->Position += *Size;
                       return EFI_SUCCESS;
                     };
    Shell.CloseFile = [] (SHELL_FILE_HANDLE Handle) EFIAPI -> EFI_STATUS {
                        EXPECT_EQ (Handle, &mCurrent->Handle);
                        mCurrent->Open = nullptr;
                        mCurrent->Closes++;
                        return EFI_SUCCESS;
                      };
    Shell.WriteFile = [] (SHELL_FILE_HANDLE Handle, UINTN *Size, VOID *Buffer) EFIAPI -> EFI_STATUS {
                        EXPECT_EQ (Handle, &mCurrent->Handle);
                        // Appending rather than replacing lets the test compare the whole output,
                        // whether the bytes come in one call or several.
                        mCurrent->Written.insert (mCurrent->Written.end (), static_cast<UINT8 *>(Buffer),
                                                  static_cast<UINT8 *>(Buffer) + *Size);
                        return EFI_SUCCESS;
                      };
  }

  ~RedirectSupportTest () override
  {
    // The global record holds a pointer to this object's Shell member, which must not outlive the
    // fixture.
    ShellInfoObject = {};
  }

  static inline RedirectSupportTest  *mCurrent = nullptr;

  EFI_SHELL_PROTOCOL                                 Shell {};
  EFI_FILE_PROTOCOL                                  Handle {};
  std::map<std::u16string, std::vector<UINT8> >     Files;
  // Points at a vector inside Files while a file is open, and is null otherwise. Adding further
  // files does not move it, because map nodes stay in place.
  std::vector<UINT8>                                 *Open = nullptr;
  UINT64                                             Position = 0;
  UINTN                                              Closes   = 0;
  std::vector<UINT8>                                 Written;
};

TEST_F (RedirectSupportTest, TellsFilesThatStartWithTheMark) {
  Files[u"ucs2.txt"]  = { 0xFF, 0xFE, 0x41, 0x00 };
  Files[u"ascii.txt"] = { 0x41, 0x42, 0x43 };
  Files[u"swapped"]   = { 0xFE, 0xFF, 0x00, 0x41 };
  Files[u"half"]      = { 0xFF };
  Files[u"empty"]     = {};

  EXPECT_EQ (FileStartsWithUcs2Mark (u"ucs2.txt"), EFI_SUCCESS);
  EXPECT_EQ (FileStartsWithUcs2Mark (u"ascii.txt"), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (FileStartsWithUcs2Mark (u"swapped"), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (FileStartsWithUcs2Mark (u"half"), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ (FileStartsWithUcs2Mark (u"empty"), EFI_BUFFER_TOO_SMALL);
  // Each of the five files that opened must be closed once, with or without the mark. The missing
  // file below must not raise the count.
  EXPECT_EQ (Closes, 5u);
  EXPECT_EQ (FileStartsWithUcs2Mark (u"missing"), EFI_NOT_FOUND);
  EXPECT_EQ (Closes, 5u);
}

TEST_F (RedirectSupportTest, WritesTheMarkLittleEndian) {
  EXPECT_EQ (RedirectBomWrite (&Handle), EFI_SUCCESS);
  // The mark is the character 0xFEFF stored low byte first, hence 0xFF and then 0xFE.
  EXPECT_EQ (Written, (std::vector<UINT8> { 0xFF, 0xFE }));
}

} // namespace
} // namespace Kov::Test
