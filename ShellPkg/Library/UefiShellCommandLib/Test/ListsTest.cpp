/** @file
  The mappings and "path", the open-file list and end-of-file test, the hex
  dump and the duplicate-aware file-list sort.
**/

#include "CommandLibFixture.h"

#include <Library/BaseLib.h>
#include <Library/SortLib.h>

namespace Kov::Test {
namespace {

// Exercises the library's list code: drive mappings with the "path" variable, remembered open
// files, tracked buffers, the hex dump and the file-list sort. Each test runs on a new fixture
// whose destructor has the library free its state, so mappings and default numbers are expected to
// start from nothing. The mapping tests add devices, build the mappings and read the names back in
// list order. Several tests limit the number of allocations that succeed, to check that a failed
// call leaves no partial result.
class MapListTest : public CommandLibTest {
protected:
  static std::vector<std::u16string>
  MapNames ()
  {
    std::vector<std::u16string>  Names;

    // The list is circular and its head is a bare link outside any SHELL_MAP_NODE, so the walk
    // must stop there before BASE_CR is applied.
    for (LIST_LINK *Link = MapListHead ()->ForwardLink; Link != MapListHead (); Link = Link->ForwardLink) {
      Names.push_back (BASE_CR (Link, SHELL_MAP_NODE, Link)->Name);
    }

    return Names;
  }

  // The PCI device number makes DiskA sort before DiskB. Tests that add DiskB first thus tell path
  // order from handle order.
  const std::u16string  DiskA = u"PciRoot(0x0)/Pci(0x1,0x0)/Sata(0x0,0xFFFF,0x0)/HD(1,MBR,0x12345678,0x800,0x1000)";
  const std::u16string  DiskB = u"PciRoot(0x0)/Pci(0x2,0x0)/Sata(0x0,0xFFFF,0x0)/HD(1,MBR,0x12345678,0x800,0x1000)";
};

TEST_F (MapListTest, InitialMappingsNameFileSystemsInPathOrder) {
  Shell.Variables[u"path"] = u"old";
  AddDevice (DiskB, true, true);
  AddDevice (DiskA, true, true);

  ASSERT_EQ (BuildInitialMappings (), EFI_SUCCESS);
  // Each file system gets its default name followed by its consistent name. The block names come
  // after all of these, for the same two devices, since both carry block I/O as well.
  EXPECT_EQ (MapNames (), (std::vector<std::u16string> { u"FS0:", u"HD0a65535a1:", u"FS1:", u"HD1a65535a1:", u"BLK0:", u"BLK1:" }));
  // The old value is gone, not extended. Each file system adds three directories under its FS
  // name, and the HD and BLK names add none.
  EXPECT_EQ (Shell.Variables[u"path"], u"FS0:\\efi\\tools\\;FS0:\\efi\\boot\\;FS0:\\;FS1:\\efi\\tools\\;FS1:\\efi\\boot\\;FS1:\\");

  // The lookup ignores case: "fs1:" finds "FS1:", which belongs to DiskB, second in path order.
  ASSERT_NE (FindMapByName (u"fs1:"), nullptr);
  EFI_DEVICE_PATH_PROTOCOL  *Mapped   = FindMapByName (u"fs1:")->TargetPath;
  EFI_DEVICE_PATH_PROTOCOL  *Expected = PathOf (DiskB);
  EXPECT_EQ (CompareDevicePathsByText (&Mapped, &Expected), 0);
  EXPECT_EQ (FindMapByName (u"BLK0:")->MapFlags, 0u);
  EXPECT_EQ (FindMapByName (u"BLK0:")->CurrentDirectory, nullptr);
  EXPECT_EQ (FindMapByName (u"FS2:"), nullptr);

  // A rebuild starts the numbering again and replaces every mapping.
  ASSERT_EQ (BuildInitialMappings (), EFI_SUCCESS);
  // The count stays at 6, where a build that kept the old mappings would give 12.
  EXPECT_EQ (MapNames ().size (), 6u);
  EXPECT_EQ (MapNames ().front (), u"FS0:");
}

TEST_F (MapListTest, RebuildFindsTheCurrentMapAgainFromTheWorkingDirectory) {
  AddDevice (DiskA, false, true);
  AddDevice (DiskB, false, true);
  ASSERT_EQ (BuildInitialMappings (), EFI_SUCCESS);
  EXPECT_EQ (GetCurrentMap (), nullptr) << "no current map unless one was set";

  // A rebuild replaces the mappings, so the current one has to be found anew. It is looked up by
  // the drive part of "cwd", here fs1, which is why FS1 and not the earlier FS0 becomes current.
  SetCurrentMap (FindMapByName (u"FS0:"));
  Shell.Variables[u"cwd"] = u"fs1:\\efi\\boot";
  ASSERT_EQ (BuildInitialMappings (), EFI_SUCCESS);
  ASSERT_NE (GetCurrentMap (), nullptr);
  EXPECT_EQ (std::u16string (GetCurrentMap ()->Name), u"FS1:");

  // Without a colon no drive can be taken from the directory, so the rebuild fails and no map
  // stays current.
  Shell.Variables[u"cwd"] = u"nocolon";
  EXPECT_EQ (BuildInitialMappings (), EFI_UNSUPPORTED);
  EXPECT_EQ (GetCurrentMap (), nullptr);
}

TEST_F (MapListTest, BlockDevicesAloneGetOnlyDefaultNames) {
  AddDevice (DiskA, true, false);
  ASSERT_EQ (BuildInitialMappings (), EFI_SUCCESS);
  // DiskA has a partition node but no file system here, so it gets no consistent name.
  EXPECT_EQ (MapNames (), (std::vector<std::u16string> { u"BLK0:" }));
  EXPECT_EQ (Shell.Variables.count (u"path"), 0u) << "an emptied path is deleted";
}

TEST_F (MapListTest, NoDeviceIsNotFound) {
  EXPECT_EQ (BuildInitialMappings (), EFI_NOT_FOUND);
  EXPECT_TRUE (MapNames ().empty ());
}

TEST_F (MapListTest, AddedMapsKeepCopiesAndExtendAnExistingPath) {
  std::u16string  Name = u"FS7:";

  Shell.Variables[u"path"] = u".\\";
  // The last argument decides about "path": TRUE appends the three directories of FS7 behind a
  // semicolon, while FALSE for BLK3 leaves the variable alone.
  ASSERT_EQ (MapListAdd (Name.c_str (), PathOf (DiskA), 0x55, TRUE), EFI_SUCCESS);
  ASSERT_EQ (MapListAdd (u"BLK3:", PathOf (DiskA), 0, FALSE), EFI_SUCCESS);
  // Changing the caller's buffer after the call shows that the list holds its own copy of the
  // name.
  Name[0] = u'X';
  EXPECT_EQ (MapNames (), (std::vector<std::u16string> { u"FS7:", u"BLK3:" }));
  EXPECT_EQ (FindMapByName (u"fs7:")->MapFlags, 0u) << "the flags are not stored";
  EXPECT_EQ (Shell.Variables[u"path"], u".\\;FS7:\\efi\\tools\\;FS7:\\efi\\boot\\;FS7:\\");
}

TEST_F (MapListTest, AddFailsWholeWhenMemoryIsShort) {
  // The counts make the first, second and third allocation fail in turn. After none of them may a
  // half-built mapping be in the list.
  for (size_t Successes : { 0u, 1u, 2u }) {
    Fake.FailAllocationsAfter (Successes);
    EXPECT_EQ (MapListAdd (u"FS0:", PathOf (DiskA), 0, FALSE), EFI_OUT_OF_RESOURCES) << Successes;
    Fake.AllowAllAllocations ();
  }

  EXPECT_TRUE (MapNames ().empty ());
}

TEST_F (MapListTest, DefaultNamesCountPerKind) {
  // File systems and block devices count separately, so the BLK0 between FS0 and FS1 does not use
  // up an FS number.
  const struct {
    BOOLEAN           BlockDevice;
    std::u16string    Expected;
  } Steps[] = {
    { FALSE, u"FS0:" }, { TRUE, u"BLK0:" }, { FALSE, u"FS1:" }, { FALSE, u"FS2:" }, { TRUE, u"BLK1:" },
  };

  for (const auto &Step : Steps) {
    CHAR16  *Name = NextDefaultMapName (Step.BlockDevice);

    ASSERT_NE (Name, nullptr);
    EXPECT_EQ (std::u16string (Name), Step.Expected);
    // The caller owns the returned name and has to free it.
    PoolFree (Name);
  }
}

class OpenFileListTest : public CommandLibTest {};

TEST_F (OpenFileListTest, PathsAreRememberedPerHandle) {
  // The list only compares handles, so made-up addresses serve as keys.
  auto  *First  = reinterpret_cast<SHELL_FILE_HANDLE>(0x1000);
  auto  *Second = reinterpret_cast<SHELL_FILE_HANDLE>(0x2000);

  EXPECT_EQ (OpenFileListAdd (First, u"FS0:\\a.txt"), First);
  EXPECT_EQ (OpenFileListAdd (Second, u"FS0:\\b.txt"), Second);
  EXPECT_EQ (std::u16string (OpenFileListPath (First)), u"FS0:\\a.txt");
  EXPECT_EQ (std::u16string (OpenFileListPath (Second)), u"FS0:\\b.txt");
  EXPECT_TRUE (OpenFileListRemove (First));
  EXPECT_FALSE (OpenFileListRemove (First));
  EXPECT_EQ (OpenFileListPath (First), nullptr);
  EXPECT_TRUE (OpenFileListRemove (Second));

  // One allocation succeeds and the next fails, so the add stops midway. It returns null instead
  // of the handle, and the path must not be found afterwards.
  Fake.FailAllocationsAfter (1);
  EXPECT_EQ (OpenFileListAdd (First, u"FS0:\\a.txt"), nullptr);
  Fake.AllowAllAllocations ();
  EXPECT_EQ (OpenFileListPath (First), nullptr);
}

TEST_F (OpenFileListTest, FileAtEndComparesThePositionWithTheSize) {
  auto  *Handle = reinterpret_cast<SHELL_FILE_HANDLE>(0x1000);
  // An empty file is at its end from position 0. Without a size the file information is missing
  // and the answer is false, even at position 10.
  const struct {
    UINT64                   Position;
    std::optional<UINT64>    Size;
    bool                     AtEnd;
  } Cases[] = {
    { 0, 0, true }, { 0, 10, false }, { 10, 10, true }, { 9, 10, false }, { 10, std::nullopt, false },
  };

  for (const auto &Case : Cases) {
    Shell.FilePosition = Case.Position;
    Shell.FileSize     = Case.Size;
    EXPECT_EQ (FileAtEnd (Handle) != FALSE, Case.AtEnd) << Case.Position;
    EXPECT_EQ (Shell.FilePosition, Case.Position) << "the position is put back";
  }

  // The expected text holds NULL in expanded form, so it depends on how the toolchain defines
  // NULL.
  EXPECT_ASSERTION (FileAtEnd (nullptr), "Handle != ((void *) 0)");
}

TEST_F (OpenFileListTest, TrackedBuffersAreFreedWithTheirNodes) {
  LIST_LINK  List;

  ListInit (&List);
  for (int Index = 0; Index < 3; Index++) {
    auto  *Node = static_cast<SHELL_PENDING_FREE_NODE *>(PoolAllocZeroed (sizeof (SHELL_PENDING_FREE_NODE)));
    // The middle node has no buffer, which the function must accept. That makes five pool blocks,
    // three nodes and two buffers, and the live count of 0 below shows that all are gone. The list
    // head is on the stack and is not freed.
    Node->Buffer = (Index == 1) ? nullptr : PoolAllocZeroed (8);
    ListPushBack (&List, &Node->Link);
  }

  FreeTrackedBuffers (&List);
  EXPECT_TRUE (IsListEmpty (&List));
  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

class HexDumpTest : public CommandLibTest {};

TEST_F (HexDumpTest, SixteenBytesPerLineWithCharacters) {
  std::vector<UINT8>  Data;

  for (int Index = 0; Index < 20; Index++) {
    // The first 16 bytes run from 0x3E to 0x4D and are printable. The last four are 0x10 to 0x13,
    // control codes that the dump shows as dots.
    Data.push_back (static_cast<UINT8>((Index < 16) ? 0x3E + Index : Index));
  }

  // The indent is 2 and the offset starts at 0x100, so the second line reads 00000110. It has only
  // four bytes and is padded to keep the character column aligned.
  HexDumpLines (2, 0x100, Data.size (), Data.data ());
  EXPECT_EQ (Shell.StdOut,
             u"  00000100: 3E 3F 40 41 42 43 44 45-46 47 48 49 4A 4B 4C 4D  *>?@ABCDEFGHIJKLM*\r\n"
             u"  00000110: 10 11 12 13                                      *....*\r\n");
}

TEST_F (HexDumpTest, NothingForNoData) {
  HexDumpLines (0, 0, 0, nullptr);
  EXPECT_EQ (Shell.StdOut, u"");
}

class SortFileListTest : public CommandLibTest {
protected:
  // Runs before the base fixture is destroyed, so the fake machine is still there when the pool
  // blocks are freed. Both members must be null or a valid list by then.
  ~SortFileListTest () override
  {
    FreeList (mList);
    FreeList (mDuplicates);
  }

  /// A list of entries named Names (FullName is "FS0:\" + the name).
  EFI_SHELL_FILE_INFO *
  MakeList (
    std::initializer_list<std::u16string>  Names
    )
  {
    // The previous list is not freed here, so a caller that builds a second one has to free the
    // first.
    mList = static_cast<EFI_SHELL_FILE_INFO *>(PoolAllocZeroed (sizeof (EFI_SHELL_FILE_INFO)));
    ListInit (&mList->Link);
    for (const std::u16string &Name : Names) {
      // Entries only borrow their names. Each string sits behind its own pointer, because a short
      // string keeps its characters inside the object and would move with them when the vector
      // grows.
      mNames.push_back (std::make_unique<std::u16string>(Name));
      mNames.push_back (std::make_unique<std::u16string>(u"FS0:\\" + Name));
      auto  *Entry = static_cast<EFI_SHELL_FILE_INFO *>(PoolAllocZeroed (sizeof (EFI_SHELL_FILE_INFO)));
      // Two strings were just added, so the plain name is second from the end and the full name
      // last.
      Entry->FileName = mNames[mNames.size () - 2]->c_str ();
      Entry->FullName = mNames.back ()->c_str ();
      ListPushBack (&mList->Link, &Entry->Link);
    }

    return mList;
  }

  static std::vector<std::u16string>
  FileNames (
    EFI_SHELL_FILE_INFO  *Head
    )
  {
    std::vector<std::u16string>  Names;

    for (LIST_LINK *Link = Head->Link.ForwardLink; Link != &Head->Link; Link = Link->ForwardLink) {
      Names.push_back (BASE_CR (Link, EFI_SHELL_FILE_INFO, Link)->FileName);
    }

    return Names;
  }

  static void
  FreeList (
    EFI_SHELL_FILE_INFO  *Head
    )
  {
    // The duplicates list stays null when there are none. The head is passed by value, so the
    // caller's pointer is stale after the call and must be replaced or reset.
    if (Head == nullptr) {
      return;
    }

    while (!IsListEmpty (&Head->Link)) {
      LIST_LINK  *Link = Head->Link.ForwardLink;
      ListUnlink (Link);
      PoolFree (BASE_CR (Link, EFI_SHELL_FILE_INFO, Link));
    }

    PoolFree (Head);
  }

  EFI_SHELL_FILE_INFO                            *mList       = nullptr;
  EFI_SHELL_FILE_INFO                            *mDuplicates = nullptr;
  std::vector<std::unique_ptr<std::u16string> >  mNames;
};

TEST_F (SortFileListTest, DuplicatesStayAfterTheirFirstOrMoveAside) {
  // In the last case the names x, X and x share a bucket in list order. The first x stays in the
  // sorted list behind a, and X and x move aside in that order. Without a duplicates list they
  // stay behind their first, as in A, a, b. Order 1 sorts by full name, which gives the same order
  // here since the prefix is the same.
  const struct {
    std::initializer_list<std::u16string>    Names;
    bool                                     WithDuplicates;
    UINT32                                   Order;
    std::vector<std::u16string>              Sorted;
    std::vector<std::u16string>              Duplicates;
  } Cases[] = {
    { { u"b", u"A", u"a" }, false, 0, { u"A", u"a", u"b" }, {} },
    { { u"b", u"A", u"a" }, true,  0, { u"A", u"b" }, { u"a" } },
    { { u"b", u"A", u"a" }, true,  1, { u"A", u"b" }, { u"a" } },
    { { u"c", u"b", u"a" }, true,  0, { u"a", u"b", u"c" }, {} },
    { { u"x", u"X", u"x", u"a" }, true, 0, { u"a", u"x" }, { u"X", u"x" } },
  };

  for (const auto &Case : Cases) {
    FreeList (mList);
    FreeList (mDuplicates);
    // With WithDuplicates false the sort never touches this pointer, so the list freed above would
    // otherwise be freed again later.
    mDuplicates = nullptr;
    MakeList (Case.Names);
    ASSERT_EQ (SortFileListUnique (&mList, Case.WithDuplicates ? &mDuplicates : nullptr, Case.Order), EFI_SUCCESS);
    EXPECT_EQ (FileNames (mList), Case.Sorted);
    if (Case.Duplicates.empty ()) {
      EXPECT_EQ (mDuplicates, nullptr) << "no duplicates list without duplicates";
    } else {
      ASSERT_NE (mDuplicates, nullptr);
      EXPECT_EQ (FileNames (mDuplicates), Case.Duplicates);
    }
  }
}

TEST_F (SortFileListTest, NullListsAndShortMemory) {
  EFI_SHELL_FILE_INFO  *Empty = nullptr;

  // The bogus value shows that the output is set to null even when there is no list to sort. It
  // has to be gone before the destructor frees the member.
  mDuplicates = reinterpret_cast<EFI_SHELL_FILE_INFO *>(0x1);
  EXPECT_EQ (SortFileListUnique (nullptr, &mDuplicates, 0), EFI_SUCCESS);
  EXPECT_EQ (mDuplicates, nullptr);
  EXPECT_EQ (SortFileListUnique (&Empty, nullptr, 0), EFI_INVALID_PARAMETER);

  for (size_t Successes : { 0u, 1u, 2u, 4u }) {
    FreeList (mList);
    // The list comes from the same pool, so it has to be built before the limit is set.
    MakeList ({ u"b", u"a", u"c" });
    Fake.FailAllocationsAfter (Successes);
    EXPECT_EQ (SortFileListUnique (&mList, &mDuplicates, 0), EFI_OUT_OF_RESOURCES) << Successes;
    Fake.AllowAllAllocations ();
    // The sort makes all its allocations before it moves the first link, so wherever memory runs
    // out the order is still b, a, c.
    EXPECT_EQ (FileNames (mList), (std::vector<std::u16string> { u"b", u"a", u"c" })) << "the list is left as it was";
  }
}

} // namespace
} // namespace Kov::Test
