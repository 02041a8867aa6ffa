/** @file
  The shell protocol's file members on the test platform: the special
  names, open modes on a folder volume, creating and deleting, pattern
  expansion and the file-list routines.
**/

#include "MappingsPlatform.h"

#include <Guid/ShellVariableGuid.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>

#include <algorithm>

#include "../ShellFileOperations.h"
#include "../ShellMappings.h"
#include "../ShellStreams.h"

namespace Kov::Test {
namespace {

// The fixture maps a host folder as FS0:, makes its root the current directory and hands the shell
// the standard streams; the tests then call the file members and check the outcome through
// returned names, handles and the host's own file system. The map list, the current directory and
// the parameters pointer are shell globals, so SetUp and TearDown have to run in pairs. File lists
// pass through TakeFullNames, which copies the names and frees the list. Handles opened on the
// volume must be closed by the end of a test, because TearDown counts those still open.
class FileOperationsTest : public MappingsPlatform {
protected:
  void
  SetUp () override
  {
    MappingsPlatform::SetUp ();
    // A failed ASSERT in the base class returns only from the base SetUp, so its result is checked
    // here before the volume is added.
    ASSERT_FALSE (HasFatalFailure ());
    VolumeHandle = AddVolume (0, &Root);
    // The map has to exist before SetCurDir can resolve "FS0:" through it.
    ASSERT_EQ (MapListAdd (u"FS0:", DpOfHandle (VolumeHandle), 0, FALSE), EFI_SUCCESS);
    ASSERT_EQ (SetCurDir (nullptr, u"FS0:\\"), EFI_SUCCESS);

    // The member has no initializer; zeroing it leaves the fields not set below null or 0.
    ZeroBytes (&Parameters, sizeof (Parameters));
    Parameters.StdIn                           = &ShellStdInFile;
    Parameters.StdOut                          = &ShellStdOutFile;
    Parameters.StdErr                          = &ShellStdErrFile;
    ShellInfoObject.NewShellParametersProtocol = &Parameters;
  }

  void
  TearDown () override
  {
    // The pointer leads into this fixture object, which is destroyed after the test.
    ShellInfoObject.NewShellParametersProtocol = nullptr;
    // Counted before the base TearDown, while the volume is still there to ask.
    EXPECT_EQ (Volumes.front ()->OpenFileCount (), 0u) << "a handle was left open";
    MappingsPlatform::TearDown ();
  }

  void
  MakeFiles (
    std::initializer_list<const char *>  Names
    )
  {
    for (const char *Name : Names) {
      WriteHostFile (Root / Name, "x");
    }
  }

  void
  MakeDirectories (
    std::initializer_list<const char *>  Names
    )
  {
    for (const char *Name : Names) {
      // Makes missing parents as well, so "dir/sub" alone creates both levels. Tests that put
      // files in folders call this before MakeFiles.
      std::filesystem::create_directories (Root / Name);
    }
  }

  static void
  PutVariable (
    const CHAR16  *Name,
    UINT32        Attributes
    )
  {
    // Two bytes store the single character without a terminator. The casts are needed because
    // SetVariable takes its name, GUID and data as non-const pointers.
    ASSERT_EQ (gRT->SetVariable (const_cast<CHAR16 *>(Name), const_cast<EFI_GUID *>(&gShellVariableGuid), Attributes, 2, const_cast<CHAR16 *>(u"v")),
               EFI_SUCCESS);
  }

  /// The full names of a list, sorted; the list is freed.
  static std::vector<std::u16string>
  TakeFullNames (
    EFI_SHELL_FILE_INFO  *&List
    )
  {
    std::vector<std::u16string>  Names;

    // A failed search leaves no list, and it comes back as an empty vector that Find can compare
    // like any other result.
    if (List == nullptr) {
      return Names;
    }

    // List is only the head of the ring: its Link anchors the entries and its own FullName is not
    // read. The walk ends when it is back at the head.
    for (LIST_LINK *Link = GetFirstNode (&List->Link); !ListIsHead (&List->Link, Link); Link = ListNext (&List->Link, Link)) {
      Names.emplace_back (BASE_CR (Link, EFI_SHELL_FILE_INFO, Link)->FullName);
    }

    // Frees the entries and closes handles they still hold, which the open-file count in TearDown
    // relies on. List is a reference, so the caller's pointer becomes null too.
    EXPECT_EQ (FreeFileList (&List), EFI_SUCCESS);
    EXPECT_EQ (List, nullptr);
    // The order in which a host folder lists its entries is not fixed. Sorting goes by character
    // code, so upper case comes before lower case.
    std::sort (Names.begin (), Names.end ());
    return Names;
  }

  /// The sorted full names FindFiles gives for Pattern, or the failure.
  std::vector<std::u16string>
  Find (
    const CHAR16  *Pattern,
    EFI_STATUS    Expected = EFI_SUCCESS
    )
  {
    EFI_SHELL_FILE_INFO  *List = nullptr;

    EXPECT_EQ (FindFiles (Pattern, &List), Expected) << "pattern " << Host::Utf8FromUtf16 (Pattern);
    // A failed search must leave the null pointer as it was, not hand back an empty list.
    if (EFI_ERROR (Expected)) {
      EXPECT_EQ (List, nullptr);
    }

    return TakeFullNames (List);
  }

  EFI_HANDLE                       VolumeHandle = nullptr;
  std::filesystem::path            Root;
  EFI_SHELL_PARAMETERS_PROTOCOL    Parameters;
};

using Names = std::vector<std::u16string>;

// One open attempt: the name and mode that go in, the status and the handle that must come out.
// Handle is null where the open is refused.
struct SpecialNameCase {
  const CHAR16         *Name;
  UINT64               OpenMode;
  EFI_STATUS           Expected;
  EFI_FILE_PROTOCOL    *Handle;
};

TEST_F (FileOperationsTest, SpecialNamesReachTheStreamsInTheModesTheyAllow) {
  constexpr UINT64  Read      = EFI_FILE_MODE_READ;
  constexpr UINT64  Write     = EFI_FILE_MODE_WRITE;
  constexpr UINT64  ReadWrite = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
  // The stream names take one direction each, and asking for both is refused. NUL and NULL match
  // in any case and mode, but only as the whole name: "NULx" is looked up as a file on the current
  // volume.
  const SpecialNameCase  Cases[] = {
    { u">i",   Read,      EFI_SUCCESS,           &ShellStdInFile  },
    { u">i",   ReadWrite, EFI_INVALID_PARAMETER, nullptr          },
    { u">o",   Write,     EFI_SUCCESS,           &ShellStdOutFile },
    { u">o",   Read,      EFI_INVALID_PARAMETER, nullptr          },
    { u">e",   Write,     EFI_SUCCESS,           &ShellStdErrFile },
    { u">e",   ReadWrite, EFI_INVALID_PARAMETER, nullptr          },
    { u"NUL",  ReadWrite, EFI_SUCCESS,           &ShellNulFile    },
    { u"nul",  Read,      EFI_SUCCESS,           &ShellNulFile    },
    { u"NuLl", Write,     EFI_SUCCESS,           &ShellNulFile    },
    { u"NULx", Read,      EFI_NOT_FOUND,         nullptr          },
    { u">I",   Read,      EFI_INVALID_PARAMETER, nullptr          },  // a file name the volume refuses
  };

  for (const SpecialNameCase &Case : Cases) {
    // Starts non-null, so that a null after a refused open shows that the member cleared it.
    SHELL_FILE_HANDLE  Handle = &ShellNulFile;

    EXPECT_EQ (OpenFileByName (Case.Name, &Handle, Case.OpenMode), Case.Expected) << Host::Utf8FromUtf16 (Case.Name);
    EXPECT_EQ (Handle, Case.Handle) << Host::Utf8FromUtf16 (Case.Name);
  }

  // The failed lookup of "NULx" must not have created a file of that name.
  EXPECT_FALSE (std::filesystem::exists (Root / "NULx"));
}

TEST_F (FileOperationsTest, VariableNamesRefuseWritesToNonVolatileVariables) {
  SHELL_FILE_HANDLE  Handle;

  PutVariable (u"keep", SHELL_VAR_NONVOLATILE_ATTRIBUTES);
  PutVariable (u"temp", SHELL_VAR_VOLATILE_ATTRIBUTES);

  // Asking to write is what fails here: the same variable opens for reading below.
  EXPECT_EQ (OpenFileByName (u">vkeep", &Handle, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE), EFI_INVALID_PARAMETER);
  EXPECT_EQ (CreateFile (u">vkeep", 0, &Handle), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Handle, nullptr);

  // Opening for reading does not depend on the variable: a non-volatile, a volatile and an absent
  // one all give a handle.
  const CHAR16  *Opens[] = { u">vkeep", u">vtemp", u">vabsent" };
  for (const CHAR16 *Name : Opens) {
    ASSERT_EQ (OpenFileByName (Name, &Handle, EFI_FILE_MODE_READ), EFI_SUCCESS) << Host::Utf8FromUtf16 (Name);
    // The function in the handle's Read slot tells which kind of stream was built, without reading
    // from it.
    EXPECT_EQ (Handle->Read, VarStreamRead);
    Handle->Close (Handle);
  }

  ASSERT_EQ (CreateFile (u">vtemp", 0, &Handle), EFI_SUCCESS);
  // A volatile variable gets the writer that appends and keeps it volatile.
  EXPECT_EQ (Handle->Write, VarStreamAppendVolatile);
  Handle->Close (Handle);
}

TEST_F (FileOperationsTest, OpenModesOnAVolume) {
  SHELL_FILE_HANDLE  Handle;

  MakeDirectories ({ "dir" });
  MakeFiles ({ "a.txt", "dir/b.txt" });

  ASSERT_EQ (OpenFileByName (u"FS0:\\a.txt", &Handle, EFI_FILE_MODE_READ), EFI_SUCCESS);
  // An ASSERT, because the next line builds a string from this pointer and must not do so from
  // null.
  ASSERT_NE (OpenFileListPath (Handle), nullptr) << "handles on a volume are remembered with their map";
  EXPECT_EQ (std::u16string (OpenFileListPath (Handle)), u"FS0:");
  EXPECT_EQ (CloseFile (Handle), EFI_SUCCESS);

  EXPECT_EQ (OpenFileByName (u"FS0:\\missing.txt", &Handle, EFI_FILE_MODE_READ), EFI_NOT_FOUND);
  EXPECT_EQ (Handle, nullptr);
  // A name on an unmapped volume reports the same status as a missing file on a mapped one.
  EXPECT_EQ (OpenFileByName (u"FS7:\\a.txt", &Handle, EFI_FILE_MODE_READ), EFI_NOT_FOUND);

  // From here on names without a map resolve below FS0:\dir: "b.txt" opens dir/b.txt, and
  // "new.txt" is created next to it, not in the root.
  ASSERT_EQ (SetCurDir (nullptr, u"FS0:\\dir"), EFI_SUCCESS);
  ASSERT_EQ (OpenFileByName (u"b.txt", &Handle, EFI_FILE_MODE_READ), EFI_SUCCESS);
  EXPECT_EQ (CloseFile (Handle), EFI_SUCCESS);

  ASSERT_EQ (OpenFileByName (u"new.txt", &Handle, SHELL_OPEN_MODE_CREATE_READ_WRITE), EFI_SUCCESS);
  EXPECT_EQ (CloseFile (Handle), EFI_SUCCESS);
  EXPECT_TRUE (std::filesystem::exists (Root / "dir" / "new.txt"));

  EXPECT_EQ (CloseFile (nullptr), EFI_INVALID_PARAMETER);
}

TEST_F (FileOperationsTest, DevicePathsOpenNodeByNode) {
  SHELL_FILE_HANDLE         Handle;
  EFI_DEVICE_PATH_PROTOCOL  *Directory = DpAppendFileName (VolumeHandle, u"newdir");
  // With a null handle the result is the bare file node, with no device in front. Appended to
  // Directory it gives the volume's path, then a node "newdir", then a node "leaf.txt".
  EFI_DEVICE_PATH_PROTOCOL  *Leaf      = DpAppendFileName (nullptr, u"leaf.txt");
  EFI_DEVICE_PATH_PROTOCOL  *Path      = DpAppend (Directory, Leaf);
  // Begins with the mapped volume but goes on with a PCI node where a file node would have to be,
  // so the volume is found and the rest cannot be opened.
  EFI_DEVICE_PATH_PROTOCOL  *Foreign   = DpAppend (DpOfHandle (VolumeHandle), PathOf (u"Pci(0x1,0x0)"));

  ASSERT_NE (Path, nullptr);
  ASSERT_NE (Foreign, nullptr);
  // A byte copy taken before the first open, for the comparison after the path has been walked
  // twice.
  std::vector<UINT8>  Before ((UINT8 *)Path, (UINT8 *)Path + DpSize (Path));

  // Reading does not create: with "newdir" missing the walk stops and the handle is null.
  EXPECT_EQ (OpenFileByDevicePath (Path, &Handle, EFI_FILE_MODE_READ, 0), EFI_NOT_FOUND);
  EXPECT_EQ (Handle, nullptr);

  //
  // Creating makes the missing directory on the way.
  //
  ASSERT_EQ (OpenFileByDevicePath (Path, &Handle, SHELL_OPEN_MODE_CREATE_READ_WRITE, 0), EFI_SUCCESS);
  EXPECT_EQ (std::u16string (OpenFileListPath (Handle)), u"FS0:");
  EXPECT_EQ (CloseFile (Handle), EFI_SUCCESS);
  EXPECT_TRUE (std::filesystem::is_directory (Root / "newdir"));
  EXPECT_TRUE (std::filesystem::is_regular_file (Root / "newdir" / "leaf.txt"));
  EXPECT_EQ (std::vector<UINT8> ((UINT8 *)Path, (UINT8 *)Path + DpSize (Path)), Before) << "the caller's path is not written";

  EXPECT_EQ (OpenFileByDevicePath (Foreign, &Handle, EFI_FILE_MODE_READ, 0), EFI_UNSUPPORTED);
  EXPECT_EQ (Handle, nullptr);

  // DpAppend returns a new buffer and does not take over its inputs, so the parts are freed as
  // well as the joined paths.
  for (EFI_DEVICE_PATH_PROTOCOL *Made : { Directory, Leaf, Path, Foreign }) {
    PoolFree (Made);
  }
}

TEST_F (FileOperationsTest, CreateAndDeleteByName) {
  SHELL_FILE_HANDLE  Handle;

  ASSERT_EQ (CreateFile (u"FS0:\\made.txt", 0, &Handle), EFI_SUCCESS);
  EXPECT_EQ (CloseFile (Handle), EFI_SUCCESS);
  EXPECT_TRUE (std::filesystem::exists (Root / "made.txt"));

  EXPECT_EQ (DeleteFileByName (u"FS0:\\made.txt"), EFI_SUCCESS);
  EXPECT_FALSE (std::filesystem::exists (Root / "made.txt"));

  //
  // Deleting what is not there must not make it first.
  //
  EXPECT_EQ (DeleteFileByName (u"FS0:\\never.txt"), EFI_NOT_FOUND);
  EXPECT_FALSE (std::filesystem::exists (Root / "never.txt"));
  EXPECT_EQ (DeleteFileByName (u"FS9:\\never.txt"), EFI_NOT_FOUND);

  PutVariable (u"temp", SHELL_VAR_VOLATILE_ATTRIBUTES);
  // The status is left unchecked; what counts is that the variable is gone afterwards.
  DeleteFileByName (u">vtemp");
  UINTN  Size = 0;
  // With size 0 and no buffer, a variable that still existed would give EFI_BUFFER_TOO_SMALL, so
  // EFI_NOT_FOUND proves the deletion.
  EXPECT_EQ (gRT->GetVariable (const_cast<CHAR16 *>(u"temp"), const_cast<EFI_GUID *>(&gShellVariableGuid), nullptr, &Size, nullptr),
             EFI_NOT_FOUND);
}

TEST_F (FileOperationsTest, PatternsMatchWithoutRegardToCase) {
  MakeFiles ({ "a.txt", "b.TXT", "c.bin" });

  // Matching ignores case, yet the result keeps the spelling on the volume: "b.TXT" is found by
  // "*.txt" and stays "b.TXT".
  EXPECT_EQ (Find (u"FS0:\\*.txt"), (Names { u"FS0:\\a.txt", u"FS0:\\b.TXT" }));
  EXPECT_EQ (Find (u"fs0:\\[ab].*"), (Names { u"FS0:\\a.txt", u"FS0:\\b.TXT" })) << "names carry the volume's map";
  EXPECT_EQ (Find (u"FS0:\\?.bin"), (Names { u"FS0:\\c.bin" }));
  // A forward slash separates like a backslash, and the file's name is taken from the volume and
  // not from the pattern.
  EXPECT_EQ (Find (u"FS0:/C.BIN"), (Names { u"FS0:\\c.bin" }));
  EXPECT_EQ (Find (u"FS0:\\*.none", EFI_NOT_FOUND), Names {});
}

TEST_F (FileOperationsTest, ThePatternOfTheRootListsTheRootItself) {
  EFI_SHELL_FILE_INFO  *List = nullptr;

  MakeFiles ({ "a.txt" });
  ASSERT_EQ (FindFiles (u"FS0:\\", &List), EFI_SUCCESS);
  ASSERT_NE (List, nullptr);
  ASSERT_FALSE (IsListEmpty (&List->Link));
  EFI_SHELL_FILE_INFO  *Entry = BASE_CR (GetFirstNode (&List->Link), EFI_SHELL_FILE_INFO, Link);
  // The root has no name of its own, so its entry is called "\" and the full name is the map
  // followed by it.
  EXPECT_EQ (std::u16string (Entry->FileName), u"\\");
  EXPECT_EQ (TakeFullNames (List), (Names { u"FS0:\\" }));
}

TEST_F (FileOperationsTest, PatternsReachIntoSubdirectories) {
  MakeDirectories ({ "d1", "d2", "d2/deep" });
  MakeFiles ({ "f", "d2/x.txt", "d2/deep/x.txt" });

  //
  // An empty directory and a file that match "*" hold nothing below them;
  // the search goes on with the next entry.
  //
  EXPECT_EQ (Find (u"FS0:\\*\\x.txt"), (Names { u"FS0:\\d2\\x.txt" }));
  EXPECT_EQ (Find (u"FS0:\\d?\\*\\x.txt"), (Names { u"FS0:\\d2\\deep\\x.txt" }));
  // A trailing backslash names the directory itself and not its contents, and the result drops the
  // backslash.
  EXPECT_EQ (Find (u"FS0:\\d2\\"), (Names { u"FS0:\\d2" }));
  // "*" also matches the directory's own ".." and "." entries; with the paths reduced they appear
  // as "FS0:\" and "FS0:\d2\".
  EXPECT_EQ (Find (u"FS0:\\d2\\*"), (Names { u"FS0:\\", u"FS0:\\d2\\", u"FS0:\\d2\\deep", u"FS0:\\d2\\x.txt" }));
}

TEST_F (FileOperationsTest, PatternsThatNameNoVolume) {
  EFI_SHELL_FILE_INFO  *List = nullptr;

  // FindFiles needs a mapped name and does not fall back on the current directory, though one is
  // set; OpenFileList does that step. An unmapped FS5: is also an invalid parameter here, where
  // OpenFileByName reports EFI_NOT_FOUND.
  EXPECT_EQ (FindFiles (u"\\*.txt", &List), EFI_INVALID_PARAMETER);
  EXPECT_EQ (FindFiles (u"FS5:\\*", &List), EFI_INVALID_PARAMETER);
  EXPECT_EQ (FindFiles (nullptr, &List), EFI_INVALID_PARAMETER);
  EXPECT_EQ (FindFiles (u"FS0:\\*", nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (List, nullptr);
}

TEST_F (FileOperationsTest, FindFilesAppendsToAGivenList) {
  EFI_SHELL_FILE_INFO  *List = nullptr;

  MakeFiles ({ "a.txt", "b.bin" });
  ASSERT_EQ (FindFiles (u"FS0:\\*.txt", &List), EFI_SUCCESS);
  // The list is no longer null, so the second search adds to it, and freeing it once releases the
  // entries of both.
  ASSERT_EQ (FindFiles (u"FS0:\\*.bin", &List), EFI_SUCCESS);
  EXPECT_EQ (TakeFullNames (List), (Names { u"FS0:\\a.txt", u"FS0:\\b.bin" }));
}

TEST_F (FileOperationsTest, FindFilesInDirNamesEntriesByTheirFullPath) {
  SHELL_FILE_HANDLE    Handle;
  EFI_SHELL_FILE_INFO  *List = nullptr;

  MakeDirectories ({ "dir/sub" });
  MakeFiles ({ "dir/a.txt" });
  ASSERT_EQ (OpenFileByName (u"FS0:\\dir", &Handle, EFI_FILE_MODE_READ), EFI_SUCCESS);
  ASSERT_EQ (FindFilesInDir (Handle, &List), EFI_SUCCESS);
  // The entries carry their own full names, so the list remains usable after the directory handle
  // is closed.
  EXPECT_EQ (CloseFile (Handle), EFI_SUCCESS);
  EXPECT_EQ (TakeFullNames (List), (Names { u"FS0:\\", u"FS0:\\dir\\", u"FS0:\\dir\\a.txt", u"FS0:\\dir\\sub" }));

  //
  // A file lists nothing.
  //
  ASSERT_EQ (OpenFileByName (u"FS0:\\dir\\a.txt", &Handle, EFI_FILE_MODE_READ), EFI_SUCCESS);
  EFI_SHELL_FILE_INFO  NotAList;
  // A non-null start value shows that a failure sets the list to null. The dummy has no valid
  // links, so the member must not treat it as a list to extend.
  List = &NotAList;
  EXPECT_TRUE (EFI_ERROR (FindFilesInDir (Handle, &List)));
  EXPECT_EQ (List, nullptr);
  EXPECT_EQ (CloseFile (Handle), EFI_SUCCESS);
}

TEST_F (FileOperationsTest, OpenFileListResolvesAgainstTheCurrentDirectory) {
  EFI_SHELL_FILE_INFO  *List;

  MakeDirectories ({ "dir" });
  MakeFiles ({ "x.txt", "dir/x.txt" });
  ASSERT_EQ (SetCurDir (nullptr, u"FS0:\\dir"), EFI_SUCCESS);

  // With FS0:\dir current, x.txt exists both there and in the root, so the full name tells which
  // was opened: "x.txt" stays in dir, while "\x.txt" and "..\x.txt" lead to the root.
  struct {
    const CHAR16      *Path;
    std::u16string    FullName;
  } const  Cases[] = {
    { u".\\x.txt",      u"FS0:\\dir\\x.txt" },
    { u"x.txt",         u"FS0:\\dir\\x.txt" },
    { u"\\x.txt",       u"FS0:\\x.txt"      },
    { u"..\\x.txt",     u"FS0:\\x.txt"      },
    { u"FS0:\\dir\\x*", u"FS0:\\dir\\x.txt" },
  };

  for (const auto &Case : Cases) {
    // OpenFileList takes a writable string, so it gets a copy and not the literal.
    std::u16string  Path (Case.Path);

    // OpenFileList adds to a head that the caller supplies and initializes; a null list is
    // refused, as the last check shows.
    List = (EFI_SHELL_FILE_INFO *)PoolAllocZeroed (sizeof (*List));
    ListInit (&List->Link);
    ASSERT_EQ (OpenFileList (Path.data (), EFI_FILE_MODE_READ, &List), EFI_SUCCESS) << Host::Utf8FromUtf16 (Case.Path);
    ASSERT_FALSE (IsListEmpty (&List->Link));
    EFI_SHELL_FILE_INFO  *Entry = BASE_CR (GetFirstNode (&List->Link), EFI_SHELL_FILE_INFO, Link);
    EXPECT_NE (Entry->Handle, nullptr) << "the entries are open";
    EXPECT_EQ (Entry->Status, EFI_SUCCESS);
    // Freeing the list here also closes the handles that OpenFileList opened.
    EXPECT_EQ (TakeFullNames (List), Names { Case.FullName }) << Host::Utf8FromUtf16 (Case.Path);
  }

  List = nullptr;
  EXPECT_EQ (OpenFileList (const_cast<CHAR16 *>(u"x.txt"), EFI_FILE_MODE_READ, &List), EFI_INVALID_PARAMETER);
}

TEST_F (FileOperationsTest, FreeAndDeduplicateLists) {
  EFI_SHELL_FILE_INFO  *List = nullptr;

  EXPECT_EQ (FreeFileList (nullptr), EFI_INVALID_PARAMETER);
  // The address of a null list is refused just like a null address.
  EXPECT_EQ (FreeFileList (&List), EFI_INVALID_PARAMETER);
  EXPECT_EQ (RemoveDupInFileList (&List), EFI_INVALID_PARAMETER);

  MakeFiles ({ "A.txt", "b.txt" });
  // The three searches give four entries: A.txt, then A.txt and b.txt from "*", then b.txt again.
  // Removing duplicates leaves one of each, under the volume's spelling.
  ASSERT_EQ (FindFiles (u"FS0:\\a.txt", &List), EFI_SUCCESS);
  ASSERT_EQ (FindFiles (u"FS0:\\*", &List), EFI_SUCCESS);
  ASSERT_EQ (FindFiles (u"fs0:\\B.TXT", &List), EFI_SUCCESS);
  ASSERT_EQ (RemoveDupInFileList (&List), EFI_SUCCESS);
  Names  Left = TakeFullNames (List);
  ASSERT_EQ (Left.size (), 2u);
  EXPECT_EQ (Left[0], u"FS0:\\A.txt");
}

TEST_F (FileOperationsTest, NodesCopyAndMoveTheirHandle) {
  SHELL_FILE_HANDLE  Handle;

  MakeFiles ({ "a.txt" });
  ASSERT_EQ (OpenFileByName (u"FS0:\\a.txt", &Handle, EFI_FILE_MODE_READ), EFI_SUCCESS);
  // The full name is the directory and the file name joined and then reduced: "FS0:\dir\..\a.txt"
  // becomes "FS0:\a.txt". This works on the text alone, since no "dir" exists on the volume.
  EFI_SHELL_FILE_INFO  *Node = ShellFileInfoNodeCreate (u"FS0:\\dir\\..\\", Handle, u"a.txt", nullptr);
  ASSERT_NE (Node, nullptr);
  EXPECT_EQ (std::u16string (Node->FullName), u"FS0:\\a.txt");

  // TRUE leaves the handle in the source as well, so two nodes now refer to one open file.
  EFI_SHELL_FILE_INFO  *Kept = CopyShellFileInfoNode (Node, TRUE);
  ASSERT_NE (Kept, nullptr);
  EXPECT_EQ (Kept->Handle, Handle);
  EXPECT_EQ (Node->Handle, Handle);
  // Releasing a node closes its handle. The copy gives up its reference first, or Node would be
  // left with a closed file.
  Kept->Handle = nullptr;
  ReleaseFileInfoNode (Kept);

  // FALSE moves the handle: the source's becomes null, so both nodes can be released and the file
  // is closed once, with Moved.
  EFI_SHELL_FILE_INFO  *Moved = CopyShellFileInfoNode (Node, FALSE);
  ASSERT_NE (Moved, nullptr);
  EXPECT_EQ (Moved->Handle, Handle);
  EXPECT_EQ (Node->Handle, nullptr);
  ReleaseFileInfoNode (Node);
  ReleaseFileInfoNode (Moved);
}

} // namespace
} // namespace Kov::Test
