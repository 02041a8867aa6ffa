/** @file
  The fixture of the print and prompt tests: a fake firmware whose console
  records attribute changes and cursor moves, a fake shell protocol whose
  WriteFile takes the command's standard output, keys queued for the
  console input, and the test platform's HII database.

  Transcript holds, in order, the text written to standard output, "{XX}"
  for each attribute set (two hexadecimal digits) and "[C,R]" for each
  cursor move, so one string shows where each colour starts and ends.
**/

#ifndef SHELL_TEST_SHELL_CONSOLE_FIXTURE_H_
#define SHELL_TEST_SHELL_CONSOLE_FIXTURE_H_

#include <Library/HiiLib.h>
#include <Library/HiiServicesLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellLib.h>
#include <Library/ShellPrintLib.h>
#include <Protocol/Shell.h>
#include <Protocol/ShellParameters.h>

#include <FakeMachine.h>
#include <FakeUefi.h>
#include <HostHiiDatabase.h>

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Kov::Test {

class ShellConsoleTest : public ::testing::Test {
protected:
  static constexpr UINTN  kStartAttribute = 0x17;    // light grey on blue

  void
  SetUp () override
  {
    mCurrent = this;
    Fake.ConOutMode.Attribute = kStartAttribute;
    Fake.ConOut.SetAttribute  = [] (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, UINTN Attribute) EFIAPI -> EFI_STATUS {
                                  static constexpr char  kDigits[] = "0123456789ABCDEF";

                                  This->Mode->Attribute = static_cast<INT32>(Attribute);
                                  mCurrent->Transcript += u'{';
                                  mCurrent->Transcript += static_cast<char16_t>(kDigits[(Attribute >> 4) & 0xF]);
                                  mCurrent->Transcript += static_cast<char16_t>(kDigits[Attribute & 0xF]);
                                  mCurrent->Transcript += u'}';
                                  return EFI_SUCCESS;
                                };
    Fake.ConOut.SetCursorPosition = [] (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, UINTN Column, UINTN Row) EFIAPI -> EFI_STATUS {
                                      mCurrent->Transcript += u"[" + Number (Column) + u"," + Number (Row) + u"]";
                                      return EFI_SUCCESS;
                                    };
    Fake.ConIn.WaitForKey    = &mKeyEvent;
    Fake.ConIn.ReadKeyStroke = [] (EFI_SIMPLE_TEXT_INPUT_PROTOCOL *, EFI_INPUT_KEY *Key) EFIAPI -> EFI_STATUS {
                                 if (mCurrent->Keys.empty ()) {
                                   return EFI_NOT_READY;
                                 }

                                 *Key = mCurrent->Keys.front ();
                                 mCurrent->Keys.pop_front ();
                                 return EFI_SUCCESS;
                               };
    Fake.BootServices.WaitForEvent = [] (UINTN Count, EFI_EVENT *Events, UINTN *Index) EFIAPI -> EFI_STATUS {
                                       EXPECT_EQ (Count, 1U);
                                       EXPECT_EQ (Events[0], &mCurrent->mKeyEvent);
                                       *Index = 0;
                                       return EFI_SUCCESS;
                                     };
    Fake.BootServices.CheckEvent = [] (EFI_EVENT Event) EFIAPI -> EFI_STATUS {
                                     EXPECT_EQ (Event, &mCurrent->mBreakEvent);
                                     return mCurrent->BreakPending ? EFI_SUCCESS : EFI_NOT_READY;
                                   };

    Shell.ExecutionBreak = &mBreakEvent;
    Shell.WriteFile      = [] (SHELL_FILE_HANDLE Handle, UINTN *Size, VOID *Buffer) EFIAPI -> EFI_STATUS {
                             EXPECT_EQ (Handle, mCurrent->mStdOut);
                             if (EFI_ERROR (mCurrent->WriteStatus)) {
                               return mCurrent->WriteStatus;
                             }

                             EXPECT_EQ (*Size % sizeof (CHAR16), 0U);
                             mCurrent->Transcript.append (static_cast<const char16_t *>(Buffer), *Size / sizeof (CHAR16));
                             return EFI_SUCCESS;
                           };
    Parameters.StdOut = mStdOut;

    //
    // The library's bound interfaces are set directly: these tests are
    // about printing, not about how the library finds the shell.
    //
    gEfiShellProtocol           = &Shell;
    gEfiShellParametersProtocol = &Parameters;

    Fake.InstallProtocol (Fake.CreateHandle (), Hii.DatabaseProtocol ());
    Fake.InstallProtocol (Fake.CreateHandle (), Hii.StringProtocol ());
    ASSERT_EQ (HiiServicesLibInit (Fake.ImageHandle, &Fake.SystemTable), EFI_SUCCESS);
  }

  void
  TearDown () override
  {
    gEfiShellProtocol           = NULL;
    gEfiShellParametersProtocol = NULL;
    gHiiDatabase = NULL;
    gHiiString   = NULL;
    mCurrent     = NULL;
  }

  /// Queues the characters of Text as keys.
  void
  QueueKeys (
    std::u16string_view  Text
    )
  {
    for (char16_t Character : Text) {
      Keys.push_back (EFI_INPUT_KEY { 0, Character });
    }
  }

  static std::u16string
  Number (
    UINTN  Value
    )
  {
    std::string  Digits = std::to_string (Value);

    return std::u16string (Digits.begin (), Digits.end ());
  }

  FakeUefi                        Fake;
  Kov::Host::HiiDatabase          Hii;
  EFI_SHELL_PROTOCOL              Shell {};
  EFI_SHELL_PARAMETERS_PROTOCOL   Parameters {};
  std::u16string                  Transcript;
  std::deque<EFI_INPUT_KEY>       Keys;
  EFI_STATUS                      WriteStatus  = EFI_SUCCESS;
  bool                            BreakPending = false;

private:
  static inline ShellConsoleTest  *mCurrent;

  int                mKeyEvent   = 0;
  int                mBreakEvent = 0;
  SHELL_FILE_HANDLE  mStdOut     = reinterpret_cast<SHELL_FILE_HANDLE>(&mStdOut);
};

} // namespace Kov::Test

#endif // SHELL_TEST_SHELL_CONSOLE_FIXTURE_H_
