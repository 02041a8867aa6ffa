/** @file
  The mapping members over the test platform: two folder volumes and a
  block device, mapped as FS0:, FS1: and BLK0:.
**/

#include "MappingsPlatform.h"

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>

#include <Protocol/ComponentName.h>
#include <Protocol/ComponentName2.h>
#include <Protocol/DriverBinding.h>

#include "../ShellMappings.h"

#include <optional>

namespace Kov::Test {
namespace {

// Runs the mapping, current-directory, volume-root and device-name members against firmware and
// volumes that live in the test process. SetUp always leaves the same list, FS0:, FS1: and BLK0:
// in that order, and several tests compare names by that order. The mapping list, the "cwd"
// variable and the open-file list are global shell state, so what one call changes is seen by the
// next call in the same test. The base class's TearDown compares pool blocks with a count taken
// before the mappings were added, so a string or path handed over to the caller has to be freed in
// the test, while pointers into the list must not be.
class MappingsTest : public MappingsPlatform {
protected:
  void
  SetUp () override
  {
    // The base class goes first: it creates the firmware that AddVolume and AddBlockDevice install
    // their protocols on.
    MappingsPlatform::SetUp ();
    Volume0 = AddVolume (0);
    Volume1 = AddVolume (1);
    Block0  = AddBlockDevice (2);
    // These nodes are allocated after the base class took its pool count, so TearDown balances
    // only because FreeCommandLibState releases them before the blocks are counted again.
    ASSERT_EQ (MapListAdd (u"FS0:", DpOfHandle (Volume0), 0, FALSE), EFI_SUCCESS);
    ASSERT_EQ (MapListAdd (u"FS1:", DpOfHandle (Volume1), 0, FALSE), EFI_SUCCESS);
    ASSERT_EQ (MapListAdd (u"BLK0:", DpOfHandle (Block0), 0, FALSE), EFI_SUCCESS);
  }

  /// The text of "cwd", or "(none)".
  static std::u16string
  Cwd ()
  {
    // The value is copied into the result and not freed here.
    CONST CHAR16  *Value = GetEnv (u"cwd");

    return (Value == nullptr) ? u"(none)" : std::u16string (Value);
  }

  /// The names of the mapping list, in order, joined by blanks.
  static std::u16string
  MapNames ()
  {
    std::u16string  Names;
    LIST_LINK       *Head = MapListHead ();

    // The list is circular and its head is a bare link without a node around it, so the walk stops
    // when it comes back to the head, before BASE_CR could be applied to it.
    for (LIST_LINK *Link = GetFirstNode (Head); !ListIsHead (Head, Link); Link = ListNext (Head, Link)) {
      // The blank goes before each name but the first, so an empty list gives an empty string and
      // the three default mappings give "FS0: FS1: BLK0:".
      Names += (Names.empty () ? u"" : u" ") + std::u16string (BASE_CR (Link, SHELL_MAP_NODE, Link)->Name);
    }

    return Names;
  }

  EFI_HANDLE  Volume0 = nullptr;
  EFI_HANDLE  Volume1 = nullptr;
  EFI_HANDLE  Block0  = nullptr;
};

/// Takes over a pool string returned by a member.
std::optional<std::u16string>
TakeString (
  CHAR16  *Text
  )
{
  // A null result becomes an empty optional, which compares unequal to any expected text, so the
  // test fails instead of building a string from null.
  if (Text == nullptr) {
    return std::nullopt;
  }

  std::u16string  Result (Text);

  PoolFree (Text);
  return Result;
}

// Compares pointers, not contents: the result is the mapping's own TargetPath, so a caller must
// not free it and may not keep it after the mapping is removed. Case is ignored and the colon is
// optional here, unlike in SetMap.
TEST_F (MappingsTest, DevicePathFromMapFindsNamesWithOrWithoutColon) {
  EXPECT_EQ (GetDevicePathFromMap (u"fs0"), FindMapByName (u"FS0:")->TargetPath);
  EXPECT_EQ (GetDevicePathFromMap (u"Fs1:"), FindMapByName (u"FS1:")->TargetPath);
  EXPECT_EQ (GetDevicePathFromMap (u"FS9"), nullptr);
  EXPECT_EQ (GetDevicePathFromMap (nullptr), nullptr);
}

TEST_F (MappingsTest, MapFromDevicePathJoinsNamesAndLeavesTheCallersPath) {
  EFI_DEVICE_PATH_PROTOCOL  *Original = DpOfHandle (Volume0);
  // A byte snapshot including the end node, because the member walks the caller's path and must
  // leave it as it was.
  std::vector<UINT8>        Before ((UINT8 *)Original, (UINT8 *)Original + DpSize (Original));
  // A second pointer to the same path, since the call moves the pointer it is given and Original
  // is still needed.
  EFI_DEVICE_PATH_PROTOCOL  *Walker   = Original;

  // Volume0 now has two names. They come back joined by ";" in list order, so FS0: from SetUp
  // precedes DISK:.
  ASSERT_EQ (SetMap (Original, u"DISK:"), EFI_SUCCESS);
  CONST CHAR16  *Names = GetMapFromDevicePath (&Walker);

  ASSERT_NE (Names, nullptr);
  EXPECT_EQ (std::u16string (Names), u"FS0:;DISK:");
  EXPECT_TRUE (IsDevicePathEnd (Walker));
  // DpSize counts the end node, so the end node itself starts END_DEVICE_PATH_LENGTH bytes before
  // the end of the path.
  EXPECT_EQ ((UINT8 *)Walker, (UINT8 *)Original + DpSize (Original) - END_DEVICE_PATH_LENGTH);
  EXPECT_EQ (std::vector<UINT8> ((UINT8 *)Original, (UINT8 *)Original + DpSize (Original)), Before);

  Walker = DpOfHandle (Block0);
  Names  = GetMapFromDevicePath (&Walker);
  ASSERT_NE (Names, nullptr);
  EXPECT_EQ (std::u16string (Names), u"BLK0:");
}

TEST_F (MappingsTest, MapFromDevicePathRefusesNullAndUnknownPaths) {
  EFI_DEVICE_PATH_PROTOCOL  *Null    = nullptr;
  // PathOf keeps the bytes in the fixture, so this path is never passed to PoolFree.
  EFI_DEVICE_PATH_PROTOCOL  *Unknown = PathOf (u"VenHw(8B897B6F-1915-4239-ABF7-490BE57F977F)");
  EFI_DEVICE_PATH_PROTOCOL  *Walker  = Unknown;

  EXPECT_EQ (GetMapFromDevicePath (nullptr), nullptr);
  EXPECT_EQ (GetMapFromDevicePath (&Null), nullptr);
  EXPECT_EQ (GetMapFromDevicePath (&Walker), nullptr);
  // On failure the walker stays where it was; it moves only when a mapping matched.
  EXPECT_EQ (Walker, Unknown);
}

TEST_F (MappingsTest, MapFromDevicePathOverTheInitialMappings) {
  ASSERT_EQ (BuildInitialMappings (), EFI_SUCCESS);
  EFI_DEVICE_PATH_PROTOCOL  *Walker = DpOfHandle (Volume1);
  CONST CHAR16              *Names  = GetMapFromDevicePath (&Walker);

  ASSERT_NE (Names, nullptr);
  // Five characters cover "FS1:" and the separator, which proves that a second name follows
  // without fixing what that name is.
  EXPECT_EQ (std::u16string (Names).substr (0, 5), u"FS1:;") << "the default name, then the consistent one";
}

//
// Shell paths to device paths and back.
//
struct FILE_PATH_CASE {
  const char16_t    *Path;
  int               Volume;      // 0, 1, or -1 for no device path
  const char16_t    *NodeText;   // the one file-path node's text
  const char16_t    *Back;       // GetFilePathFromDevicePath of the result
};

// All cases run with FS0:\dir as the current directory. A path without a mapping name goes to
// FS0:, where "a.txt" is joined to \dir but "\top.txt" starts at the root. A path with a mapping
// name is not joined to the current directory: "FS0:a" gives the node text "a" and comes back as
// "FS0:\a". Slashes turn into backslashes, and BLK0: gives no path although it is mapped.
constexpr FILE_PATH_CASE  kFilePathCases[] = {
  { u"FS0:\\a\\b",   0,  u"\\a\\b",            u"FS0:\\a\\b"            },
  { u"fs0:",         0,  u"",                  u"FS0:"                  },
  { u"FS0:\\",       0,  u"\\",                u"FS0:\\"                },
  { u"FS0:/",        0,  u"\\",                u"FS0:\\"                },
  { u"FS0:a",        0,  u"a",                 u"FS0:\\a"               },
  { u"FS1:/x/y.txt", 1,  u"\\x\\y.txt",        u"FS1:\\x\\y.txt"        },
  { u"a.txt",        0,  u"\\dir\\a.txt",      u"FS0:\\dir\\a.txt"      },
  { u"sub/b.txt",    0,  u"\\dir\\sub\\b.txt", u"FS0:\\dir\\sub\\b.txt" },
  { u"\\top.txt",    0,  u"\\top.txt",         u"FS0:\\top.txt"         },
  { u"/top.txt",     0,  u"\\top.txt",         u"FS0:\\top.txt"         },
  { u"FS9:\\x",      -1, nullptr,              nullptr                  },
  { u"BLK0:\\x",     -1, nullptr,              nullptr                  },
};

TEST_F (MappingsTest, FilePathsToDevicePathsAndBack) {
  // Cases without a mapping name need a current mapping, and the relative ones its directory as
  // well.
  ASSERT_EQ (SetCurDir (nullptr, u"FS0:\\dir"), EFI_SUCCESS);
  for (const FILE_PATH_CASE &Case : kFilePathCases) {
    SCOPED_TRACE (std::string (Case.Path, Case.Path + std::char_traits<char16_t>::length (Case.Path)));
    EFI_DEVICE_PATH_PROTOCOL  *Result = GetDevicePathFromFilePath (Case.Path);

    if (Case.Volume < 0) {
      EXPECT_EQ (Result, nullptr);
      continue;
    }

    ASSERT_NE (Result, nullptr);
    EFI_DEVICE_PATH_PROTOCOL  *Volume     = DpOfHandle ((Case.Volume == 0) ? Volume0 : Volume1);
    // Leaves out the volume's end node, because in the result the file node stands in its place.
    UINTN                     VolumeBytes = DpSize (Volume) - END_DEVICE_PATH_LENGTH;
    EXPECT_EQ (CompareBytes (Result, Volume, VolumeBytes), 0);

    EFI_DEVICE_PATH_PROTOCOL  *Node = (EFI_DEVICE_PATH_PROTOCOL *)((UINT8 *)Result + VolumeBytes);
    ASSERT_EQ (DevicePathType (Node), MEDIA_DEVICE_PATH);
    ASSERT_EQ (DevicePathSubType (Node), MEDIA_FILEPATH_DP);
    // A node is a 4-byte header followed by UCS-2 text with its terminator. For "\a\b" the length
    // is 4 + 5 * 2 = 14, which gives (14 - 4) / 2 = 5 characters, the last one being the
    // terminator.
    std::u16string  Text ((DpNodeLength (Node) - 4) / 2, u'\0');
    // Copied as bytes, since device-path nodes are packed and the text may not be aligned for
    // 16-bit access.
    CopyBytes (Text.data (), (UINT8 *)Node + 4, Text.size () * 2);
    EXPECT_EQ (Text, std::u16string (Case.NodeText) + u'\0');
    // The whole path text sits in a single file node, with nothing between it and the end.
    EXPECT_TRUE (IsDevicePathEnd (DpNodeNext (Node)));

    // The name comes from the mapping list and not from the input, so "fs0:" returns as "FS0:".
    EXPECT_EQ (TakeString (GetFilePathFromDevicePath (Result)), std::u16string (Case.Back));
    PoolFree (Result);
  }
}

// No test step calls SetCurDir here, so no mapping is current and even a path from the root has no
// volume to belong to.
TEST_F (MappingsTest, RelativePathsNeedACurrentDirectory) {
  EXPECT_EQ (GetDevicePathFromFilePath (u"a.txt"), nullptr);
  EXPECT_EQ (GetDevicePathFromFilePath (u"\\a.txt"), nullptr);
  EXPECT_EQ (GetDevicePathFromFilePath (nullptr), nullptr);
}

TEST_F (MappingsTest, FilePathFromDevicePathJoinsFileNodes) {
  EFI_DEVICE_PATH_PROTOCOL  *Dir   = DpAppendFileName (Volume1, u"\\dir");
  // With no handle the path consists of the file node alone, so appending it to Dir gives two file
  // nodes in a row, which must be joined with a backslash between them.
  EFI_DEVICE_PATH_PROTOCOL  *File  = DpAppendFileName (nullptr, u"file.txt");
  EFI_DEVICE_PATH_PROTOCOL  *Whole = DpAppend (Dir, File);

  EXPECT_EQ (TakeString (GetFilePathFromDevicePath (Whole)), u"FS1:\\dir\\file.txt");
  PoolFree (Whole);
  PoolFree (File);
  PoolFree (Dir);
}

TEST_F (MappingsTest, FilePathFromDevicePathRefusesOtherPaths) {
  EFI_DEVICE_PATH_PROTOCOL  *Vendor    = PathOf (u"VenHw(8B897B6F-1915-4239-ABF7-490BE57F977F)");
  // The volume in front is mapped, so only the vendor node behind it can be the cause of the
  // refusal.
  EFI_DEVICE_PATH_PROTOCOL  *NotAFile  = DpAppend (DpOfHandle (Volume0), Vendor);
  // Added after SetUp made its mappings, so this volume has a file system but no name.
  EFI_HANDLE                Unmapped   = AddVolume (3);

  EXPECT_EQ (GetFilePathFromDevicePath (NotAFile), nullptr) << "a node that is no file path";
  EXPECT_EQ (GetFilePathFromDevicePath (DpOfHandle (Unmapped)), nullptr) << "a volume without a mapping";
  EXPECT_EQ (GetFilePathFromDevicePath (DpOfHandle (Block0)), nullptr) << "no file system";
  EXPECT_EQ (GetFilePathFromDevicePath (nullptr), nullptr);
  PoolFree (NotAFile);
}

//
// SetMap.
//
TEST_F (MappingsTest, SetMapRefusesBadNamesAndUnknownDeletes) {
  EXPECT_EQ (SetMap (DpOfHandle (Volume0), nullptr), EFI_INVALID_PARAMETER);
  // A name has to end in a colon, which "FS5" and the empty string both lack.
  EXPECT_EQ (SetMap (DpOfHandle (Volume0), u"FS5"), EFI_INVALID_PARAMETER);
  EXPECT_EQ (SetMap (DpOfHandle (Volume0), u""), EFI_INVALID_PARAMETER);
  // A null path asks for deletion, so a name that is not in the list is not found rather than
  // invalid.
  EXPECT_EQ (SetMap (nullptr, u"FS5:"), EFI_NOT_FOUND);
  EXPECT_EQ (SetMap (PathOf (u"VenHw(8B897B6F-1915-4239-ABF7-490BE57F977F)"), u"FS5:"), EFI_INVALID_PARAMETER)
    << "neither a file system nor a block device";
  EXPECT_EQ (MapNames (), u"FS0: FS1: BLK0:");
}

TEST_F (MappingsTest, SetMapAddsReplacesAndDeletes) {
  EXPECT_EQ (SetMap (DpOfHandle (Block0), u"Raw:"), EFI_SUCCESS) << "a block device is enough";
  // Names match without regard to case. The old FS0: entry goes away and the new one is added at
  // the end with the caller's spelling, hence "fs0:" last in the list below.
  EXPECT_EQ (SetMap (DpOfHandle (Volume1), u"fs0:"), EFI_SUCCESS);
  EXPECT_EQ (MapNames (), u"FS1: BLK0: Raw: fs0:");
  EXPECT_EQ (TextOf (GetDevicePathFromMap (u"FS0")), TextOf (DpOfHandle (Volume1)));
  EXPECT_EQ (SetMap (nullptr, u"RAW:"), EFI_SUCCESS);
  EXPECT_EQ (GetDevicePathFromMap (u"Raw"), nullptr);
  EXPECT_EQ (MapNames (), u"FS1: BLK0: fs0:");

  while (!IsListEmpty (MapListHead ())) {
    // The name passed in belongs to the node being deleted, so SetMap may not read it once that
    // node is freed. The first node is fetched afresh on each turn for the same reason.
    ASSERT_EQ (SetMap (nullptr, BASE_CR (GetFirstNode (MapListHead ()), SHELL_MAP_NODE, Link)->Name), EFI_SUCCESS);
  }

  EXPECT_EQ (SetMap (nullptr, u"FS1:"), EFI_NOT_FOUND) << "an empty list";
}

TEST_F (MappingsTest, RemovingTheCurrentMappingLeavesNoDanglingCurrentMap) {
  // Makes FS1: the current mapping, so the calls below replace and then delete the very node that
  // GetCurrentMap refers to.
  ASSERT_EQ (SetCurDir (nullptr, u"FS1:\\x"), EFI_SUCCESS);
  EXPECT_EQ (SetMap (DpOfHandle (Volume0), u"FS1:"), EFI_SUCCESS);
  ASSERT_NE (GetCurrentMap (), nullptr);
  EXPECT_EQ (GetCurrentMap (), FindMapByName (u"FS1:")) << "the replacement takes over";
  EXPECT_EQ (SetMap (nullptr, u"FS1:"), EFI_SUCCESS);
  EXPECT_EQ (GetCurrentMap (), nullptr);
  // Without a current mapping a path that names no volume cannot be placed.
  EXPECT_EQ (SetCurDir (nullptr, u"\\y"), EFI_NOT_FOUND);
}

//
// Current directories.  The steps run in order; each sees what the ones
// before it left.
//
struct CUR_DIR_STEP {
  // Null takes the mapping from Dir, or the current one if Dir names none. Otherwise it names the
  // mapping to change, and Dir may not name one too.
  const char16_t    *FileSystem;
  const char16_t    *Dir;
  EFI_STATUS        Status;
  const char16_t    *Cwd;        // "cwd" afterwards
  const char16_t    *Fs1;        // GetCurDir ("fs1:") afterwards
};

// Each mapping remembers its own directory. Giving FS1: as the file system changes only that
// memory: after "\y" the cwd is still FS0:\sub. A null file system with "FS1:" in the directory
// also makes FS1: current, and the bare name returns to the directory stored there, \z. Trailing
// slashes are dropped, the root is stored as the bare name, and "\a\.\b\..\c" is reduced to
// "\a\c".
constexpr CUR_DIR_STEP  kCurDirSteps[] = {
  { nullptr, u"\\x",              EFI_NOT_FOUND,         u"(none)",     u"FS1:"    },
  { nullptr, u"FS9:",             EFI_NOT_FOUND,         u"(none)",     u"FS1:"    },
  { nullptr, u"fs0:",             EFI_SUCCESS,           u"FS0:",       u"FS1:"    },
  { nullptr, u"FS0:\\dir\\",      EFI_SUCCESS,           u"FS0:\\dir",  u"FS1:"    },
  { nullptr, u"\\other",          EFI_SUCCESS,           u"FS0:\\other", u"FS1:"   },
  { nullptr, u"sub",              EFI_SUCCESS,           u"FS0:\\sub",  u"FS1:"    },
  { u"FS1:", u"\\y",              EFI_SUCCESS,           u"FS0:\\sub",  u"FS1:\\y" },
  { u"fs1:", u"z\\",              EFI_SUCCESS,           u"FS0:\\sub",  u"FS1:\\z" },
  { u"FS1:", u"FS1:\\q",          EFI_INVALID_PARAMETER, u"FS0:\\sub",  u"FS1:\\z" },
  { u"FS9:", u"\\q",              EFI_INVALID_PARAMETER, u"FS0:\\sub",  u"FS1:\\z" },
  { nullptr, u"FS1:",             EFI_SUCCESS,           u"FS1:\\z",    u"FS1:\\z" },
  { nullptr, u"FS0:",             EFI_SUCCESS,           u"FS0:\\sub",  u"FS1:\\z" },
  { nullptr, u"FS1:\\x\\",        EFI_SUCCESS,           u"FS1:\\x",    u"FS1:\\x" },
  { nullptr, u"FS0:\\",           EFI_SUCCESS,           u"FS0:",       u"FS1:\\x" },
  { nullptr, u"FS0:\\a\\.\\b\\..\\c", EFI_SUCCESS,       u"FS0:\\a\\c", u"FS1:\\x" },
  { nullptr, u"FS0:/p//q/",       EFI_SUCCESS,           u"FS0:\\p\\q", u"FS1:\\x" },
};

TEST_F (MappingsTest, SetCurDirSteps) {
  for (const CUR_DIR_STEP &Step : kCurDirSteps) {
    SCOPED_TRACE (std::string (Step.Dir, Step.Dir + std::char_traits<char16_t>::length (Step.Dir)));
    EXPECT_EQ (SetCurDir (Step.FileSystem, Step.Dir), Step.Status);
    EXPECT_EQ (Cwd (), Step.Cwd);
    // Ends the test on null, because the next line builds a string from the pointer.
    ASSERT_NE (GetCurDir (u"fs1:"), nullptr);
    EXPECT_EQ (std::u16string (GetCurDir (u"fs1:")), Step.Fs1);
    // A successful step leaves a mapping current, whose directory must then agree with "cwd". The
    // first two steps fail before any mapping is current.
    if (Step.Status == EFI_SUCCESS) {
      EXPECT_EQ (std::u16string (GetCurDir (nullptr)), Step.Cwd);
    }
  }
}

TEST_F (MappingsTest, CurDirRefusals) {
  EXPECT_EQ (SetCurDir (nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (GetCurDir (u"FS9:"), nullptr);
  // Empties the mapping list. TearDown calls it again, so it has to cope with having nothing left
  // to free.
  FreeCommandLibState ();
  EXPECT_EQ (GetCurDir (nullptr), nullptr) << "no mappings at all";
  EXPECT_EQ (SetCurDir (nullptr, u"FS0:"), EFI_NOT_FOUND);
}

//
// Volume roots.
//
TEST_F (MappingsTest, OpenRootRegistersTheRootUnderItsFirstMapName) {
  SHELL_FILE_HANDLE         Root = nullptr;
  EFI_DEVICE_PATH_PROTOCOL  *InFile;

  ASSERT_EQ (SetMap (DpOfHandle (Volume0), u"DISK:"), EFI_SUCCESS);
  // The path points at a file below the volume, yet OpenRoot gives the volume's root and does not
  // need the file to exist.
  InFile = DpAppendFileName (Volume0, u"\\some\\file");
  ASSERT_EQ (OpenRoot (InFile, &Root), EFI_SUCCESS);
  ASSERT_NE (Root, nullptr);
  ASSERT_NE (OpenFileListPath (Root), nullptr);
  // DISK: names the same volume but was added later, so FS0: is the name registered.
  EXPECT_EQ (std::u16string (OpenFileListPath (Root)), u"FS0:");
  // The list entry is found by the handle, so it is removed while the handle is still valid; Close
  // ends the handle's life.
  OpenFileListRemove (Root);
  Root->Close (Root);
  PoolFree (InFile);

  ASSERT_EQ (OpenRootByHandle (Volume1, &Root), EFI_SUCCESS);
  EXPECT_EQ (std::u16string (OpenFileListPath (Root)), u"FS1:");
  OpenFileListRemove (Root);
  Root->Close (Root);
}

TEST_F (MappingsTest, OpenRootRefusals) {
  SHELL_FILE_HANDLE  Root = nullptr;

  EXPECT_EQ (OpenRoot (DpOfHandle (Volume0), nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (OpenRoot (DpOfHandle (Block0), &Root), EFI_NOT_FOUND);
  EXPECT_EQ (OpenRoot (nullptr, &Root), EFI_NOT_FOUND);
  EXPECT_EQ (OpenRootByHandle (Block0, &Root), EFI_NOT_FOUND);
  EXPECT_EQ (OpenRootByHandle (Volume0, nullptr), EFI_INVALID_PARAMETER);
  // None of the refused calls has stored anything in the caller's handle.
  EXPECT_EQ (Root, nullptr);
}

//
// Device names.
//
TEST_F (MappingsTest, DeviceNameFromTheDevicePath) {
  CHAR16  *Name = nullptr;

  // At least one source of names has to be chosen; flags of 0 choose none.
  EXPECT_EQ (GetDeviceName (Volume0, 0, nullptr, &Name), EFI_INVALID_PARAMETER);
  EXPECT_EQ (GetDeviceName (nullptr, EFI_DEVICE_NAME_USE_DEVICE_PATH, nullptr, &Name), EFI_INVALID_PARAMETER);
  EXPECT_EQ (GetDeviceName (Volume0, EFI_DEVICE_NAME_USE_DEVICE_PATH, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (GetDeviceName (Volume0, EFI_DEVICE_NAME_USE_COMPONENT_NAME, nullptr, &Name), EFI_NOT_FOUND)
    << "no driver names the volume";
  EXPECT_EQ (Name, nullptr);

  // With both flags set, the missing driver name is no error and the device path's text is used
  // instead.
  ASSERT_EQ (GetDeviceName (Volume0, EFI_DEVICE_NAME_USE_COMPONENT_NAME | EFI_DEVICE_NAME_USE_DEVICE_PATH, nullptr, &Name),
             EFI_SUCCESS);
  CHAR16  *Expected = DpToText (DpOfHandle (Volume0), TRUE, TRUE);
  EXPECT_EQ (TakeString (Name), std::u16string (Expected));
  PoolFree (Expected);
}

//
// Two drivers: the first names its controller (the first volume) through
// component name 2; the second manages the block device and names its
// child (the second volume) through the older component name protocol.
//
EFI_HANDLE  mNamedController = nullptr;
// The callbacks below get no context of their own, so the handles they accept are kept here and
// set by the test before any name is asked for.
EFI_HANDLE  mNamingParent    = nullptr;
EFI_HANDLE  mNamedChild      = nullptr;

// Answers only for the controller itself, with no child. Any other pair is unsupported, so a wrong
// pairing in the search shows up as a missing name.
EFI_STATUS
EFIAPI
ControllerName2 (
  IN  EFI_COMPONENT_NAME2_PROTOCOL  *This,
  IN  EFI_HANDLE                    ControllerHandle,
  IN  EFI_HANDLE                    ChildHandle OPTIONAL,
  IN  CONST CHAR8                   *Language,
  OUT CHAR16                        **ControllerName
  )
{
  // Static, because the caller reads the text after the function has returned.
  static CHAR16  kName[] = u"Volume Zero";

  if ((ControllerHandle != mNamedController) || (ChildHandle != nullptr)) {
    return EFI_UNSUPPORTED;
  }

  *ControllerName = kName;
  return EFI_SUCCESS;
}

// Answers only when asked about the parent together with its child, which is how a bus driver
// names the devices it creates.
EFI_STATUS
EFIAPI
ControllerName1 (
  IN  EFI_COMPONENT_NAME_PROTOCOL  *This,
  IN  EFI_HANDLE                   ControllerHandle,
  IN  EFI_HANDLE                   ChildHandle OPTIONAL,
  IN  CONST CHAR8                  *Language,
  OUT CHAR16                       **ControllerName
  )
{
  static CHAR16  kName[] = u"Partition One";

  // The older protocol uses three-letter language codes while component name 2 uses tags such as
  // "en-US", so the language has to suit the protocol being called.
  EXPECT_STREQ (reinterpret_cast<const char *> (Language), "eng");
  if ((ControllerHandle != mNamingParent) || (ChildHandle != mNamedChild)) {
    return EFI_UNSUPPORTED;
  }

  *ControllerName = kName;
  return EFI_SUCCESS;
}

TEST_F (MappingsTest, DeviceNameFromTheDriversOfTheDeviceOrItsParent) {
  // Marks both handles as drivers. Its function pointers are null, so nothing in the test may call
  // through it.
  EFI_DRIVER_BINDING_PROTOCOL   Binding {};
  EFI_COMPONENT_NAME2_PROTOCOL  Name2 { nullptr, ControllerName2, (CHAR8 *)"en-US" };
  EFI_COMPONENT_NAME_PROTOCOL   Name1 { nullptr, ControllerName1, (CHAR8 *)"eng" };
  EFI_HANDLE                    Driver1;
  EFI_HANDLE                    Driver2;
  VOID                          *Interface;
  CHAR16                        *Name = nullptr;

  mNamedController = Volume0;
  mNamingParent    = Block0;
  mNamedChild      = Volume1;
  Driver1 = Install ({ { &gEfiDriverBindingProtocolGuid, &Binding }, { &gEfiComponentName2ProtocolGuid, &Name2 } });
  Driver2 = Install ({ { &gEfiDriverBindingProtocolGuid, &Binding }, { &gEfiComponentNameProtocolGuid, &Name1 } });
  // Opening by driver records Driver1 as the manager of Volume0, which links the volume to the
  // driver that can name it.
  ASSERT_EQ (gBS->OpenProtocol (Volume0, &gEfiSimpleFileSystemProtocolGuid, &Interface, Driver1, Volume0, EFI_OPEN_PROTOCOL_BY_DRIVER),
             EFI_SUCCESS);
  ASSERT_EQ (gBS->OpenProtocol (Block0, &gEfiBlockIoProtocolGuid, &Interface, Driver2, Block0, EFI_OPEN_PROTOCOL_BY_DRIVER), EFI_SUCCESS);
  // Records Volume1 as a child of Block0 under Driver2. No driver has opened Volume1 itself, so
  // its name can only be reached through this record.
  ASSERT_EQ (gBS->OpenProtocol (Block0, &gEfiBlockIoProtocolGuid, &Interface, Driver2, Volume1, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER),
             EFI_SUCCESS);

  ASSERT_EQ (GetDeviceName (Volume0, EFI_DEVICE_NAME_USE_COMPONENT_NAME | EFI_DEVICE_NAME_USE_DEVICE_PATH, nullptr, &Name), EFI_SUCCESS);
  // TakeString frees what it gets, which works only on a pool copy; the driver's own text is a
  // static array.
  EXPECT_EQ (TakeString (Name), u"Volume Zero") << "a copy of the driver's name";
  ASSERT_EQ (GetDeviceName (Volume1, EFI_DEVICE_NAME_USE_COMPONENT_NAME, nullptr, &Name), EFI_SUCCESS);
  EXPECT_EQ (TakeString (Name), u"Partition One");

  // Takes back the three opens, the child's before its parent's.
  gBS->CloseProtocol (Block0, &gEfiBlockIoProtocolGuid, Driver2, Volume1);
  gBS->CloseProtocol (Block0, &gEfiBlockIoProtocolGuid, Driver2, Block0);
  gBS->CloseProtocol (Volume0, &gEfiSimpleFileSystemProtocolGuid, Driver1, Volume0);
}

} // namespace
} // namespace Kov::Test
