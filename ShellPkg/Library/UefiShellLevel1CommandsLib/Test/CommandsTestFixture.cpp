/** @file
  The command sets' test fixture.
**/

#include "CommandsTestFixture.h"

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/HiiServicesLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Protocol/UnicodeCollation.h>

#include <HostUnicodeCollation.h>

namespace Kov::Test {

// Runs command handlers against fake firmware, shell and console services, and keeps what they
// print and how long they stall in fixture members. The protocol tables hold plain function
// pointers, so the captureless lambdas stored in them reach the live fixture through this one
// static pointer, which allows a single fixture at a time. Construction installs the protocols and
// then registers the command set; destruction resets the library state that would outlive the
// fixture. A test may start a script, then passes a command line to Run and examines the results.
ShellCommandTest  *ShellCommandTest::mCurrent = nullptr;

namespace {

/// The collation protocol stays chosen by the libraries for the image's
/// lifetime, so one instance serves every test.
Host::UnicodeCollation &
SharedCollation ()
{
  static Host::UnicodeCollation  Collation;

  return Collation;
}

CHAR16 *
PoolString (
  std::u16string_view  Text
  )
{
  // A string view need not end in a null, so the text goes through a std::u16string, whose c_str
  // does. The extra element copies that terminator: u"ab" takes 6 bytes.
  std::u16string  Copy (Text);

  return static_cast<CHAR16 *>(PoolAllocCopy ((Copy.size () + 1) * sizeof (CHAR16), Copy.c_str ()));
}

} // namespace

// The lambdas read mCurrent, so it is set first. The HII protocols go in before HiiServicesLibInit
// and the collation before PickCollationForLanguage; the command set registers last, with all the
// fakes in place.
ShellCommandTest::ShellCommandTest (
  REGISTER_SET    Register,
  UNREGISTER_SET  Unregister
  ) : mUnregister (Unregister)
{
  mCurrent = this;
  Fake.InstallProtocol (Fake.CreateHandle (), Hii.DatabaseProtocol ());
  Fake.InstallProtocol (Fake.CreateHandle (), Hii.StringProtocol ());
  EXPECT_EQ (HiiServicesLibInit (Fake.ImageHandle, &Fake.SystemTable), EFI_SUCCESS);
  Fake.InstallProtocol (Fake.CreateHandle (), gEfiUnicodeCollation2ProtocolGuid, &SharedCollation ().Version2);
  InstallFakeShell ();
  InstallFakeConsole ();
  EXPECT_EQ (PickCollationForLanguage (), EFI_SUCCESS);
  EXPECT_EQ (Register (Fake.ImageHandle), EFI_SUCCESS);
}

// A test may leave an exit pending or echo turned off; both are put back, since that state lies in
// the libraries and not in this object. The global protocol pointers are cleared because they
// would outlive the fakes, and mCurrent goes last so that the fake services still work during the
// clean-up.
ShellCommandTest::~ShellCommandTest ()
{
  mUnregister ();
  FreeCommandLibState ();
  if (IsExitPending ()) {
    RequestExit (FALSE, 0);
  }

  SetEchoOn (TRUE);
  ShellLibRelease (Fake.ImageHandle);
  gEfiShellProtocol           = nullptr;
  gEfiShellParametersProtocol = nullptr;
  gHiiDatabase                = nullptr;
  gHiiString                  = nullptr;
  mCurrent                    = nullptr;
}

void
ShellCommandTest::InstallFakeShell ()
{
  Shell.BatchIsActive = [] () EFIAPI -> BOOLEAN {
                          return mCurrent->Batch;
                        };
  Shell.GetEnv = [] (CONST CHAR16 *Name) EFIAPI -> CONST CHAR16 * {
                   auto  Found = mCurrent->Variables.find (Name);

                   return (Found == mCurrent->Variables.end ()) ? nullptr : Found->second.c_str ();
                 };
  Shell.WriteFile = [] (SHELL_FILE_HANDLE, UINTN *Size, VOID *Buffer) EFIAPI -> EFI_STATUS {
                      // Size counts bytes, so 10 bytes append 5 characters. The handle is ignored,
                      // so text written to any handle ends up in Output.
                      mCurrent->Output.append (static_cast<const char16_t *>(Buffer), *Size / sizeof (CHAR16));
                      return EFI_SUCCESS;
                    };
  // A name in Files opens; the handle is just the address of mFile, a non-null token shared by all
  // files, with no content behind it.
  Shell.OpenFileByName = [] (CONST CHAR16 *Name, SHELL_FILE_HANDLE *Handle, UINT64) EFIAPI -> EFI_STATUS {
                           if (mCurrent->Files.count (Name) == 0) {
                             return EFI_NOT_FOUND;
                           }

                           *Handle = reinterpret_cast<SHELL_FILE_HANDLE>(&mCurrent->mFile);
                           return EFI_SUCCESS;
                         };
  Shell.GetFileInfo = [] (SHELL_FILE_HANDLE) EFIAPI -> EFI_FILE_INFO * {
                        return nullptr;
                      };
  Shell.CloseFile = [] (SHELL_FILE_HANDLE) EFIAPI -> EFI_STATUS {
                      return EFI_SUCCESS;
                    };
  // A name matches the files whose full name it is; wildcards are the
  // shell's business, not the commands'.
  Shell.OpenFileList = [] (CHAR16 *Name, UINT64, EFI_SHELL_FILE_INFO **List) EFIAPI -> EFI_STATUS {
                         if (mCurrent->Files.count (Name) == 0) {
                           return EFI_NOT_FOUND;
                         }

                         // The zeroed entry carries no name or handle, so FreeFileList has only
                         // the block itself to release. It is linked to *List without a check, so
                         // the caller must supply an initialised list head.
                         auto  *Entry = static_cast<EFI_SHELL_FILE_INFO *>(PoolAllocZeroed (sizeof (EFI_SHELL_FILE_INFO)));
                         ListPushBack (&(*List)->Link, &Entry->Link);
                         return EFI_SUCCESS;
                       };
  Shell.RemoveDupInFileList = [] (EFI_SHELL_FILE_INFO **) EFIAPI -> EFI_STATUS {
                                return EFI_SUCCESS;
                              };
  Shell.FreeFileList = [] (EFI_SHELL_FILE_INFO **List) EFIAPI -> EFI_STATUS {
                         while (!IsListEmpty (&(*List)->Link)) {
                           LIST_LINK  *Link = GetFirstNode (&(*List)->Link);
                           ListUnlink (Link);
                           PoolFree (Link);
                         }

                         PoolFree (*List);
                         *List = nullptr;
                         return EFI_SUCCESS;
                       };
  Shell.ExecutionBreak = &mBreakEvent;
  Fake.InstallProtocol (Fake.ImageHandle, gEfiShellProtocolGuid, &Shell);
  Fake.InstallProtocol (Fake.ImageHandle, gEfiShellParametersProtocolGuid, &Parameters);
}

void
ShellCommandTest::InstallFakeConsole ()
{
  Fake.ConOutMode.Attribute = 0x07;
  Fake.ConOut.SetAttribute  = [] (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, UINTN Attribute) EFIAPI -> EFI_STATUS {
                                This->Mode->Attribute = static_cast<INT32>(Attribute);
                                return EFI_SUCCESS;
                              };
  Fake.ConOut.ClearScreen = [] (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *) EFIAPI -> EFI_STATUS {
                              mCurrent->ClearScreenCalls++;
                              return EFI_SUCCESS;
                            };
  Fake.ConOut.SetCursorPosition = [] (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, UINTN, UINTN) EFIAPI -> EFI_STATUS {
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
  // A wait returns at once with the first event as the signalled one, whether or not Keys holds
  // anything.
  Fake.BootServices.WaitForEvent = [] (UINTN, EFI_EVENT *, UINTN *Index) EFIAPI -> EFI_STATUS {
                                     *Index = 0;
                                     return EFI_SUCCESS;
                                   };
  Fake.BootServices.CheckEvent = [] (EFI_EVENT) EFIAPI -> EFI_STATUS {
                                   return EFI_NOT_READY;
                                 };
  // The time is recorded and not waited, so a long stall costs a test nothing; StallStatus lets a
  // test play a failing service.
  Fake.BootServices.Stall = [] (UINTN Microseconds) EFIAPI -> EFI_STATUS {
                              mCurrent->Stalls.push_back (Microseconds);
                              return mCurrent->StallStatus;
                            };
  Fake.BootServices.GetNextMonotonicCount = [] (UINT64 *Count) EFIAPI -> EFI_STATUS {
                                              *Count = mCurrent->MonotonicCount++;
                                              return mCurrent->MonotonicStatus;
                                            };
}

// Publishes the words of Line as the shell parameters and calls the handler directly, returning
// its status unchanged. Line must hold at least one word, as mArgv[0] is read without a check.
SHELL_STATUS
ShellCommandTest::Run (
  std::u16string_view  Line
  )
{
  SHELL_COMMAND_RECORD  *Command;
  std::u16string        Word;
  bool                  InWord   = false;
  bool                  InQuotes = false;

  mWords.clear ();
  for (char16_t Character : Line) {
    // A quote by itself starts a word, so "" yields an empty argument. Quotes may also sit inside
    // a word: a"b c"d becomes the one word ab cd.
    if (Character == u'"') {
      InQuotes = !InQuotes;
      InWord   = true;
    } else if ((Character == u' ') && !InQuotes) {
      if (InWord) {
        mWords.push_back (Word);
      }

      Word.clear ();
      InWord = false;
    } else {
      Word  += Character;
      InWord = true;
    }
  }

  if (InWord) {
    mWords.push_back (Word);
  }

  mArgv.clear ();
  // The pointers are taken only once mWords is complete, because a push_back that reallocates
  // would move the strings and leave earlier pointers dangling. They stay valid until the next
  // Run.
  for (std::u16string &Each : mWords) {
    mArgv.push_back (Each.data ());
  }

  Parameters.Argv = mArgv.data ();
  Parameters.Argc = mArgv.size ();
  Command         = FindCommandRecord (mArgv[0]);
  EXPECT_NE (Command, nullptr) << "no command " << std::string (mWords[0].begin (), mWords[0].end ());
  // EXPECT_NE carries on after a failure, so this return keeps the null record from being used.
  if (Command == nullptr) {
    return SHELL_NOT_FOUND;
  }

  return Command->Handler (nullptr, &Fake.SystemTable);
}

// The record is built in pool memory because commands free parts of it: shift releases Argv[0]
// with PoolFree. ScriptName is a separate copy and survives that. Arguments must not be empty, and
// Batch stays true after the script is popped.
SHELL_SCRIPT_RECORD *
ShellCommandTest::StartScript (
  const std::vector<std::u16string>  &Lines,
  UINTN                              Current,
  const std::vector<std::u16string>  &Arguments
  )
{
  SHELL_SCRIPT_RECORD  *Script;

  Script             = static_cast<SHELL_SCRIPT_RECORD *>(PoolAllocZeroed (sizeof (SHELL_SCRIPT_RECORD)));
  Script->ScriptName = PoolString (Arguments[0]);
  Script->Argc       = Arguments.size ();
  Script->Argv       = static_cast<CHAR16 **>(PoolAllocZeroed (Arguments.size () * sizeof (CHAR16 *)));
  // Only %0 to %9 are filled: with 12 arguments Argc is 12, while Argv[10] and Argv[11] stay null
  // from the zeroed allocation.
  for (UINTN Index = 0; (Index < Arguments.size ()) && (Index < 10); Index++) {
    Script->Argv[Index] = PoolString (Arguments[Index]);
  }

  ListInit (&Script->Lines);
  ListInit (&Script->LoopVariables);
  for (UINTN Index = 0; Index < Lines.size (); Index++) {
    auto  *Line = static_cast<SHELL_SCRIPT_LINE *>(PoolAllocZeroed (sizeof (SHELL_SCRIPT_LINE)));

    Line->LineNumber = Index + 1;
    Line->Text       = PoolString (Lines[Index]);
    ListPushBack (&Script->Lines, &Line->Link);
  }

  EXPECT_EQ (PushOrPopScript (Script), Script);
  Batch = true;
  SetCurrentLine (Current);
  return Script;
}

void
ShellCommandTest::SetCurrentLine (
  UINTN  Number
  )
{
  SHELL_SCRIPT_RECORD  *Script = CurrentScript ();

  // The list is circular, so coming back to its head ends the search; an unknown number fails the
  // test and leaves CurrentLine as it was.
  for (LIST_LINK *Link = GetFirstNode (&Script->Lines); Link != &Script->Lines; Link = Link->ForwardLink) {
    if (BASE_CR (Link, SHELL_SCRIPT_LINE, Link)->LineNumber == Number) {
      Script->CurrentLine = BASE_CR (Link, SHELL_SCRIPT_LINE, Link);
      return;
    }
  }

  ADD_FAILURE () << "no line " << Number;
}

void
ShellCommandTest::ExpectRegistered (
  const char16_t  *Name,
  bool            AffectsLastError
  )
{
  SHELL_COMMAND_RECORD  *Record = FindCommandRecord (Name);
  CHAR16                *Page;

  SCOPED_TRACE (std::string (Name, Name + std::char_traits<char16_t>::length (Name)));
  ASSERT_NE (Record, nullptr);
  EXPECT_EQ (Record->AffectsLastError, AffectsLastError);
  EXPECT_EQ (std::u16string (Record->ManualNameCallback ()), u"ShellCommands");

  Page = HiiFetchString (Record->StringPackage, Record->HelpStringId, NULL);
  ASSERT_NE (Page, nullptr);
  // With start position 0, rfind can match only at the beginning, so this is a prefix test: the
  // page for stall must open with .TH stall 0 and a quote.
  EXPECT_EQ (std::u16string (Page).rfind (std::u16string (u".TH ") + Name + u" 0 \"", 0), 0u);
  PoolFree (Page);
}

UINTN
ShellCommandTest::CurrentLineNumber () const
{
  SHELL_SCRIPT_RECORD  *Script = CurrentScript ();

  // When the run is over, CurrentLine is computed from the list head, which is no
  // SHELL_SCRIPT_LINE, so its LineNumber must not be read.
  if (&Script->CurrentLine->Link == &Script->Lines) {
    return 0;
  }

  return Script->CurrentLine->LineNumber;
}

} // namespace Kov::Test
