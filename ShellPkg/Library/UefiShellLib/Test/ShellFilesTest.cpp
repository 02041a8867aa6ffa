/** @file
  Tests of the binding, and of files by name and paths through a fake
  shell protocol whose files are a table of names.
**/

#include <Library/MemoryAllocationLib.h>

#include "ShellLibTestFixture.h"

#include <map>
#include <vector>

namespace Kov::Test {
namespace {

// Stands in for the shell with functions that look names up in maps and record closes, created
// names and attribute changes, so a test can compare what the library asked for. SetUp fills the
// protocol, installs it on the image handle and then binds the library; TearDown releases that
// binding before the base class clears the globals. The functions find the running test through
// mCurrent. Tests fill the maps after SetUp and may replace single functions later, because the
// library keeps calling through the same static Shell object.
class ShellFilesTest : public ShellLibTest {
protected:
  struct OpenFile {
    // Must stay the first member: its address is the handle given out, and GetFileInfo casts that
    // handle back to OpenFile.
    EFI_FILE_PROTOCOL    Protocol;
    std::u16string       Name;
    bool                 Directory;
  };

  void
  SetUp () override
  {
    // Installs the collation protocol, so it is present before the library is bound below.
    ShellLibTest::SetUp ();
    mCurrent             = this;
    // Shell is static and outlives each test, so this drops the functions an earlier test put in.
    Shell                = {};
    Shell.OpenFileByName = [] (CONST CHAR16 *Name, SHELL_FILE_HANDLE *Handle, UINT64) EFIAPI -> EFI_STATUS {
                             mCurrent->Opened.push_back (Name);
                             auto  Found = mCurrent->Files.find (Name);
                             if (Found == mCurrent->Files.end ()) {
                               return EFI_NOT_FOUND;
                             }

                             // Each file is allocated on its own, so its address stays valid when
                             // the vector grows. Entries are not removed on close, which makes the
                             // size of Handles the number of successful opens.
                             mCurrent->Handles.push_back (std::make_unique<OpenFile>(OpenFile { {}, Name, Found->second }));
                             *Handle = &mCurrent->Handles.back ()->Protocol;
                             return EFI_SUCCESS;
                           };
    Shell.CloseFile = [] (SHELL_FILE_HANDLE) EFIAPI -> EFI_STATUS {
                        // Only the number is kept, not which handle was closed. Tests compare it
                        // with the size of Handles to see that opens and closes balance.
                        mCurrent->Closes++;
                        return EFI_SUCCESS;
                      };
    Shell.GetFileInfo = [] (SHELL_FILE_HANDLE Handle) EFIAPI -> EFI_FILE_INFO * {
                          // A new pool block for each call, because the shell protocol leaves it
                          // to the caller to free the information.
                          auto  *Info = static_cast<EFI_FILE_INFO *>(PoolAllocZeroed (sizeof (EFI_FILE_INFO)));
                          Info->Size      = sizeof (EFI_FILE_INFO);
                          // The directory bit is the one attribute the fake reports; the zeroed
                          // block leaves the rest of the record empty.
                          Info->Attribute = reinterpret_cast<OpenFile *>(Handle)->Directory ? EFI_FILE_DIRECTORY : 0;
                          return Info;
                        };
    Shell.SetFileInfo = [] (SHELL_FILE_HANDLE, CONST EFI_FILE_INFO *Info) EFIAPI -> EFI_STATUS {
                          mCurrent->AttributesSet.push_back (Info->Attribute);
                          return EFI_SUCCESS;
                        };
    Shell.CreateFile = [] (CONST CHAR16 *Name, UINT64, SHELL_FILE_HANDLE *Handle) EFIAPI -> EFI_STATUS {
                         mCurrent->Created.push_back (Name);
                         // The new entry is a directory whatever attributes are asked for, which
                         // suits the one use here, making a parent directory.
                         mCurrent->Files[Name] = true;
                         // Opens the new entry through the table, so its handle is counted in
                         // Handles like that of any other open.
                         return Shell.OpenFileByName (Name, Handle, 0);
                       };
    Shell.GetEnv = [] (CONST CHAR16 *Name) EFIAPI -> CONST CHAR16 * {
                     auto  Found = mCurrent->Variables.find (Name);
                     // The pointer leads into the map's own string. It stays valid until that
                     // variable changes and must not be freed.
                     return (Found == mCurrent->Variables.end ()) ? nullptr : Found->second.c_str ();
                   };
    Shell.GetCurDir = [] (CONST CHAR16 *Map) EFIAPI -> CONST CHAR16 * {
                        auto  Found = mCurrent->CurrentDirs.find ((Map == nullptr) ? u"" : Map);
                        return (Found == mCurrent->CurrentDirs.end ()) ? nullptr : Found->second.c_str ();
                      };
    Shell.GetDevicePathFromMap = [] (CONST CHAR16 *Map) EFIAPI -> CONST EFI_DEVICE_PATH_PROTOCOL * {
                                   // A lone end node, type 0x7F and subtype 0xFF with length 4, is
                                   // the shortest valid device path. It is static so that the
                                   // pointer outlives the call. With it, fs0: is the one mapped
                                   // drive.
                                   static const EFI_DEVICE_PATH_PROTOCOL  kEnd = { 0x7F, 0xFF, { 4, 0 } };
                                   return (std::u16string (Map) == u"fs0:") ? &kEnd : nullptr;
                                 };
    Fake.InstallProtocol (Fake.ImageHandle, &Shell);
    // Binding searches for the installed protocol, so it has to come after the installation.
    ASSERT_EQ (ShellLibBind (Fake.ImageHandle), EFI_SUCCESS);
  }

  void
  TearDown () override
  {
    // Release has to run before the base TearDown, which sets gEfiShellProtocol to null itself and
    // would make the next check pass without the library having done anything.
    EXPECT_EQ (ShellLibRelease (Fake.ImageHandle), EFI_SUCCESS);
    EXPECT_EQ (gEfiShellProtocol, nullptr);
    ShellLibTest::TearDown ();
  }

  // Turns a pool string from the library into a value to compare and frees the original, so a test
  // can check a result in one expression. A null result becomes "<null>", which tells it apart
  // from an empty string.
  static std::u16string
  Take (
    CHAR16  *Text
    )
  {
    std::u16string  Result = (Text == nullptr) ? u"<null>" : Text;

    if (Text != nullptr) {
      PoolFree (Text);
    }

    return Result;
  }

  // Static, like Shell, because the protocol functions are plain function pointers and cannot
  // capture the test.
  static inline ShellFilesTest      *mCurrent;
  static inline EFI_SHELL_PROTOCOL  Shell;

  // Maps a full name to whether it is a directory. The lookup is exact, including case.
  std::map<std::u16string, bool>            Files;
  std::map<std::u16string, std::u16string>  Variables;
  std::map<std::u16string, std::u16string>  CurrentDirs;
  std::vector<std::unique_ptr<OpenFile>>    Handles;
  std::vector<std::u16string>               Opened;
  std::vector<std::u16string>               Created;
  std::vector<UINT64>                       AttributesSet;
  int                                       Closes = 0;
};

TEST_F (ShellFilesTest, FindInPathTriesCwdThenEachPathEntry) {
  Files               = { { u"fs1:\\tools\\run.efi", false }, { u"fs1:\\tools\\go.EFI", false }, { u"fs0:\\efi\\dir", true }, { u"fs0:\\here\\x", false } };
  Variables[u"cwd"]   = u"fs0:\\here";
  Variables[u"path"]  = u"fs0:\\efi;fs1:\\tools\\";
  // The name is tried as fs0:\here\run.efi, then fs0:\efi\run.efi, then fs1:\tools\run.efi. The
  // first path entry has no final backslash and the second has one, so the separator is added only
  // where it is missing.
  EXPECT_EQ (Take (LibFindInPath (u"run.efi")), u"fs1:\\tools\\run.efi");
  EXPECT_EQ (Take (LibFindInPath (u"x")), u"fs0:\\here\\x");
  // A directory is never the program looked for.
  EXPECT_EQ (Take (LibFindInPath (u"dir")), u"<null>");
  // "go" exists only with an extension, and the table compares case, so the ".EFI" spelling must
  // be among the names tried.
  EXPECT_EQ (Take (LibFindCommandFile (u"go")), u"fs1:\\tools\\go.EFI");
  EXPECT_EQ (Take (LibFindCommandFile (u"run.efi")), u"fs1:\\tools\\run.efi");
  // Includes the directory that was opened and then rejected: its handle has to be closed too.
  EXPECT_EQ (Closes, static_cast<int>(Handles.size ()));
}

TEST_F (ShellFilesTest, PathMakeAbsolute) {
  CurrentDirs[u"fs1"] = u"fs1:\\a\\b";
  Variables[u"cwd"]   = u"fs0:\\z";
  // A drive without a leading backslash is relative to that drive's current directory: fs1:\a\b
  // with "..\x" gives fs1:\a\x. A name without a drive uses cwd, of which "\y" takes only the
  // drive. Drive fs9 has no current directory, so its name comes back unchanged.
  EXPECT_EQ (Take (PathMakeAbsolute (u"fs1:..\\x")), u"fs1:\\a\\x");
  EXPECT_EQ (Take (PathMakeAbsolute (u"\\y")), u"fs0:\\y");
  EXPECT_EQ (Take (PathMakeAbsolute (u"w")), u"fs0:\\z\\w");
  EXPECT_EQ (Take (PathMakeAbsolute (u"fs9:q")), u"fs9:q");
}

TEST_F (ShellFilesTest, CreatedFilesGetTheirAttributesButNulDoesNot) {
  SHELL_FILE_HANDLE  Handle;

  Files = { { u"fs0:\\new.txt", false }, { u"NUL", false } };
  ASSERT_EQ (OpenNamedFile (u"NUL", &Handle, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, EFI_FILE_ARCHIVE), EFI_SUCCESS);
  // NUL is opened first, so that an empty list here proves its attributes were left alone.
  EXPECT_TRUE (AttributesSet.empty ());
  ASSERT_EQ (OpenNamedFile (u"fs0:\\new.txt", &Handle, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, EFI_FILE_ARCHIVE), EFI_SUCCESS);
  EXPECT_EQ (AttributesSet, std::vector<UINT64> ({ EFI_FILE_ARCHIVE }));
  // The expected text shows NULL already expanded by the preprocessor, so it depends on how the
  // headers define NULL.
  EXPECT_ASSERTION (OpenNamedFile (nullptr, &Handle, EFI_FILE_MODE_READ, 0), "FileName != ((void *) 0)");
}

TEST_F (ShellFilesTest, CreatingAFileMakesItsParentDirectory) {
  SHELL_FILE_HANDLE  Handle;

  // The fake open ignores the create mode, so the file must already be in the table for the final
  // open to succeed. Its parent is not, and has to be created.
  Files = { { u"fs0:\\d\\f", false } };
  ASSERT_EQ (OpenNamedFile (u"fs0:\\d\\f", &Handle, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, 0), EFI_SUCCESS);
  // The parent keeps its final backslash, and the file itself does not go through CreateFile.
  EXPECT_EQ (Created, std::vector<std::u16string> ({ u"fs0:\\d\\" }));
}

TEST_F (ShellFilesTest, FilesAndDirectories) {
  Files = { { u"fs0:\\f", false }, { u"fs0:\\d", true } };
  struct Case {
    const CHAR16    *Name;
    EFI_STATUS      PlainFile;
    EFI_STATUS      Directory;
  };
  const Case  Cases[] = {
    { u"fs0:\\f",  EFI_SUCCESS,   EFI_NOT_FOUND },
    { u"fs0:\\d",  EFI_NOT_FOUND, EFI_SUCCESS   },
    { u"fs0:\\",   EFI_NOT_FOUND, EFI_SUCCESS   },
    { u"fs7:\\",   EFI_NOT_FOUND, EFI_NOT_FOUND },
    { u"fs0:\\zz", EFI_NOT_FOUND, EFI_NOT_FOUND },
  };

  for (const Case &Test : Cases) {
    SCOPED_TRACE (testing::Message () << "case " << (&Test - Cases));
    EXPECT_EQ (NameIsPlainFile (Test.Name), Test.PlainFile);
    EXPECT_EQ (NameIsDirectory (Test.Name), Test.Directory);
  }

  EXPECT_EQ (Closes, static_cast<int>(Handles.size ()));
}

TEST_F (ShellFilesTest, EmptyFileListIsFreedAndNotFound) {
  static int  Frees;

  Frees                     = 0;
  // Reports success without adding an entry, so the library must notice the empty list itself. The
  // quotes are gone by the time the path arrives: "a b"* is passed on as a b*.
  Shell.OpenFileList        = [] (CHAR16 *Path, UINT64, EFI_SHELL_FILE_INFO **) EFIAPI -> EFI_STATUS {
                                EXPECT_EQ (std::u16string (Path), u"a b*");
                                return EFI_SUCCESS;
                              };
  Shell.RemoveDupInFileList = [] (EFI_SHELL_FILE_INFO **) EFIAPI -> EFI_STATUS { return EFI_SUCCESS; };
  // SetUp leaves the list functions null, so this test supplies them. The count shows that the
  // empty list is given back exactly once.
  Shell.FreeFileList        = [] (EFI_SHELL_FILE_INFO **List) EFIAPI -> EFI_STATUS {
                                Frees++;
                                PoolFree (*List);
                                *List = nullptr;
                                return EFI_SUCCESS;
                              };
  EFI_SHELL_FILE_INFO  *List = nullptr;

  EXPECT_EQ (LibOpenFileList (u"\"a b\"*", EFI_FILE_MODE_READ, &List), EFI_NOT_FOUND);
  EXPECT_EQ (List, nullptr);
  EXPECT_EQ (Frees, 1);
}

TEST_F (ShellFilesTest, StateGoesThroughTheShell) {
  // Only compared, never dereferenced here, so any distinct value will do.
  static EFI_EVENT  BreakEvent = reinterpret_cast<EFI_EVENT>(0x1234);
  static bool       Pending;

  Shell.ExecutionBreak          = BreakEvent;
  Fake.BootServices.CheckEvent  = [] (EFI_EVENT Event) EFIAPI -> EFI_STATUS {
                                    EXPECT_EQ (Event, BreakEvent);
                                    return Pending ? EFI_SUCCESS : EFI_NOT_READY;
                                  };
  Variables[u"v"] = u"1";
  Pending         = false;
  EXPECT_FALSE (LibExecutionBreakPending ());
  Pending = true;
  EXPECT_TRUE (LibExecutionBreakPending ());
  EXPECT_EQ (std::u16string (LibGetVariable (u"v")), u"1");

  // Without a bound shell the same calls report no break and no value instead of failing. TearDown
  // then also shows that a release succeeds when this pointer is already null.
  gEfiShellProtocol = nullptr;
  EXPECT_FALSE (LibExecutionBreakPending ());
  EXPECT_EQ (LibGetVariable (u"v"), nullptr);
  EXPECT_EQ (CurrentDirOfMap (nullptr), nullptr);
}

TEST_F (ShellFilesTest, ReinitializeBindsTheShellAndItsFileFunctions) {
  EFI_SHELL_PARAMETERS_PROTOCOL  Parameters = {};

  // SetUp bound the library before this protocol existed, so only a new search can find it.
  Fake.InstallProtocol (Fake.ImageHandle, &Parameters);
  ASSERT_EQ (ShellLibReinitialize (), EFI_SUCCESS);
  EXPECT_EQ (gEfiShellProtocol, &Shell);
  EXPECT_EQ (gEfiShellParametersProtocol, &Parameters);

  Files = { { u"f", false } };
  SHELL_FILE_HANDLE  Handle;
  // Opened directly through the protocol, so that LibFileClose is the one library call under test.
  ASSERT_EQ (Shell.OpenFileByName (u"f", &Handle, EFI_FILE_MODE_READ), EFI_SUCCESS);
  EXPECT_EQ (LibFileClose (&Handle), EFI_SUCCESS);
  EXPECT_EQ (Closes, 1);
}

TEST_F (ShellFilesTest, CommandHelpIsTrimmedAndPrinted) {
  static std::u16string  Written;
  static const CHAR16    *HelpText;

  EFI_SHELL_PARAMETERS_PROTOCOL  Parameters = {};
  gEfiShellParametersProtocol = &Parameters;
  Written                     = u"";
  Shell.WriteFile             = [] (SHELL_FILE_HANDLE, UINTN *Size, VOID *Buffer) EFIAPI -> EFI_STATUS {
                                  Written.append (static_cast<CHAR16 *>(Buffer), *Size / sizeof (CHAR16));
                                  return EFI_SUCCESS;
                                };
  // The copy includes the terminating null and lies in pool memory, since the caller owns the
  // returned text.
  Shell.GetHelpText = [] (CONST CHAR16 *, CONST CHAR16 *, CHAR16 **Text) EFIAPI -> EFI_STATUS {
                        *Text = static_cast<CHAR16 *>(PoolAllocCopy ((std::u16string (HelpText).size () + 1) * sizeof (CHAR16), HelpText));
                        return EFI_SUCCESS;
                      };

  HelpText = u"Lists files. \r\n\r\n";
  // TRUE puts the padded command name and a dash before the text. The trailing space and both line
  // ends of the help text are trimmed, and a single line end is added.
  EXPECT_EQ (PrintCommandHelp (u"ls", nullptr, TRUE), EFI_SUCCESS);
  EXPECT_EQ (Written, u"ls            - Lists files.\r\n");

  Written = u"";
  EXPECT_EQ (PrintCommandHelp (u"ls", nullptr, FALSE), EFI_SUCCESS);
  EXPECT_EQ (Written, u"Lists files.\r\n");

  HelpText = u"";
  // Empty help text counts as no help, even though GetHelpText succeeded.
  EXPECT_EQ (PrintCommandHelp (u"ls", nullptr, FALSE), EFI_NOT_FOUND);
  // Parameters is a local, and TearDown runs only after it has gone out of scope.
  gEfiShellParametersProtocol = nullptr;
}

// Uses the base fixture because it installs no shell protocol. A release after a failed bind must
// still succeed.
TEST_F (ShellLibTest, BindWithoutAnyShellIsNotFound) {
  EXPECT_EQ (ShellLibBind (Fake.ImageHandle), EFI_NOT_FOUND);
  EXPECT_EQ (gEfiShellProtocol, nullptr);
  EXPECT_EQ (ShellLibRelease (Fake.ImageHandle), EFI_SUCCESS);
}

} // namespace
} // namespace Kov::Test
