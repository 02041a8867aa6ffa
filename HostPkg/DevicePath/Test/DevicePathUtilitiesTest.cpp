/** @file
  Unit tests of the device-path utilities protocol, called through its
  table.
**/

#include "DevicePathTestSupport.h"

#include <cstring>

namespace Kov::Host::Test {
namespace {

// Builds device paths as plain byte vectors, hands them to the utilities as protocol pointers, and
// compares what comes back byte for byte. Most tests are tables of named cases: PathOrNull turns
// an input into a pointer, the utility runs, and TakePath turns the result into an optional vector
// in which no value means that the utility returned null. The constants are shared by all tests,
// so the instance walks, which need a writable path, work on local copies. Null, malformed and
// multi-instance inputs recur throughout, and the last test repeats the allocating calls with a
// fake allocator that fails.
const BYTES  kPciRoot   = Node (2, 1, Hex ("D041030A 00000000"));
const BYTES  kPci1      = Node (1, 1, Hex ("00 01"));
const BYTES  kPci2      = Node (1, 1, Hex ("00 02"));
const BYTES  kFile      = Node (4, 4, Utf16 (u"a.efi"));
// An empty node list still yields the four-byte end node, so this constant serves both as the
// shortest valid path and as a single end node.
const BYTES  kEnd       = PathOf ({});
// 22 bytes in all: a 12-byte node, a 6-byte node and the 4-byte end node that PathOf adds.
const BYTES  kSingle    = PathOf ({ kPciRoot, kPci1 });
const BYTES  kOther     = PathOf ({ kPci2, kFile });
// Three instances. The last one is closed by the end node of the whole path, so there are only two
// separators.
const BYTES  kMulti     = PathOf ({ kPciRoot, kPci1, EndInstance (), kPciRoot, kPci2, EndInstance (), kFile });

//
// Paths that the utilities must refuse: a node shorter than its header
// (length 0 would otherwise loop for ever), and an end node cut short.
//
const BYTES  kZeroLength  = kPci1 + Hex ("01 01 00 00") + kEnd;
// The length field is little-endian, so 03 00 means 3, one byte less than the four-byte header.
// The walk has to refuse it even though the length is not zero.
const BYTES  kShortNode   = kPci1 + Hex ("01 01 03 00 00") + kEnd;
// The end node has the right type and subtype but claims a length of 2, so recognising an end node
// by type alone is not enough.
const BYTES  kShortEnd    = kPci1 + Hex ("7F FF 02 00");

class DevicePathUtilitiesTest : public DevicePathTest {
protected:
  // GoogleTest builds a new fixture object for each test, so this reference is bound again every
  // time.
  EFI_DEVICE_PATH_UTILITIES_PROTOCOL  &Utilities = Services.Utilities;

  /// A null test path stands for a null pointer.
  const EFI_DEVICE_PATH_PROTOCOL *
  PathOrNull (
    const BYTES  *Path
    )
  {
    return (Path == nullptr) ? nullptr : AsPath (*Path);
  }
};

// The size includes the final end node, which is why an end-only path gives 4 and kSingle gives
// its full 22 bytes. Null and malformed paths both give 0, so a caller cannot tell them apart by
// the size.
TEST_F (DevicePathUtilitiesTest, GetDevicePathSize) {
  struct CASE {
    const char     *Name;
    const BYTES    *Path;
    UINTN          Size;
  };
  const CASE  Cases[] = {
    { "null",            nullptr,       0                    },
    { "end only",        &kEnd,         4                    },
    { "single instance", &kSingle,      kSingle.size ()      },
    { "multi-instance",  &kMulti,       kMulti.size ()       },
    { "length 0",        &kZeroLength,  0                    },
    { "length 3",        &kShortNode,   0                    },
    { "short end",       &kShortEnd,    0                    },
  };
  for (const CASE &Case : Cases) {
    EXPECT_EQ (Utilities.GetDevicePathSize (PathOrNull (Case.Path)), Case.Size) << Case.Name;
  }
}

// The path has no end node and is longer than the limit, so only the bound can stop the walk. The
// 0x2000 spare bytes keep the nodes around the limit inside the vector.
TEST_F (DevicePathUtilitiesTest, GetDevicePathSizeStopsAtTheBound) {
  BYTES  Path;
  while (Path.size () < kMaxDevicePathSize + 0x2000) {
    // The payload is 0x1000 less the four header bytes, so each node takes exactly 0x1000 bytes.
    Path = Path + Node (1, 0x99, BYTES (0x1000 - 4, 0));
  }

  EXPECT_EQ (Utilities.GetDevicePathSize (AsPath (Path)), 0u);
  EXPECT_EQ (Utilities.DuplicateDevicePath (AsPath (Path)), nullptr);
}

// The pointer must differ from the source, which shows a separate copy, and the bytes must match
// through all three instances, so copying may not stop at the first end-of-instance node.
TEST_F (DevicePathUtilitiesTest, DuplicateDevicePath) {
  EFI_DEVICE_PATH_PROTOCOL  *Copy = Utilities.DuplicateDevicePath (AsPath (kMulti));
  EXPECT_NE (Copy, AsPath (kMulti));
  EXPECT_EQ (TakePath (Copy), kMulti);

  EXPECT_EQ (Utilities.DuplicateDevicePath (nullptr), nullptr);
  EXPECT_EQ (Utilities.DuplicateDevicePath (AsPath (kZeroLength)), nullptr);
}

// A null argument counts as an empty path, so two nulls give an end-only path rather than null.
// Only the final end node of the first path is dropped: after kMulti, the nodes of kOther join its
// last instance instead of starting a new one.
TEST_F (DevicePathUtilitiesTest, AppendDevicePath) {
  struct CASE {
    const char             *Name;
    const BYTES            *First;
    const BYTES            *Second;
    // No value means that the call must return null, which differs from kEnd, a valid but empty
    // path.
    std::optional<BYTES>   Result;
  };
  const CASE  Cases[] = {
    { "both null",        nullptr,      nullptr,      kEnd                                                 },
    { "first null",       nullptr,      &kOther,      kOther                                               },
    { "second null",      &kSingle,     nullptr,      kSingle                                              },
    { "both",             &kSingle,     &kOther,      PathOf ({ kPciRoot, kPci1, kPci2, kFile })           },
    { "end and path",     &kEnd,        &kOther,      kOther                                               },
    { "multi and path",   &kMulti,      &kOther,      PathOf ({ kPciRoot, kPci1, EndInstance (), kPciRoot, kPci2,
                                                                EndInstance (), kFile, kPci2, kFile })       },
    { "path and multi",   &kOther,      &kMulti,      PathOf ({ kPci2, kFile, kPciRoot, kPci1, EndInstance (),
                                                                kPciRoot, kPci2, EndInstance (), kFile })   },
    { "first malformed",  &kZeroLength, &kOther,      std::nullopt                                         },
    { "second malformed", &kOther,      &kShortNode,  std::nullopt                                         },
  };
  for (const CASE &Case : Cases) {
    EXPECT_EQ (TakePath (Utilities.AppendDevicePath (PathOrNull (Case.First), PathOrNull (Case.Second))), Case.Result)
      << Case.Name;
  }
}

// An appended end node leaves the path as it was, since the result may not end twice. An
// end-of-instance node is kept like any other node, which leaves an empty instance at the end.
TEST_F (DevicePathUtilitiesTest, AppendDeviceNode) {
  // The table holds pointers, so these two nodes need names and must outlive the loop.
  const BYTES  kEndInstanceNode = EndInstance ();
  // The length is 2, less than the four-byte header.
  const BYTES  kBadNode         = Hex ("01 01 02 00");
  struct CASE {
    const char             *Name;
    const BYTES            *Path;
    const BYTES            *Node;
    std::optional<BYTES>   Result;
  };
  const CASE  Cases[] = {
    { "both null",          nullptr,      nullptr,           kEnd                                        },
    { "node null",          &kSingle,     nullptr,           kSingle                                     },
    { "path null",          nullptr,      &kPci2,            PathOf ({ kPci2 })                          },
    { "both",               &kSingle,     &kPci2,            PathOf ({ kPciRoot, kPci1, kPci2 })         },
    { "file node",          &kSingle,     &kFile,            PathOf ({ kPciRoot, kPci1, kFile })         },
    { "end node",           &kSingle,     &kEnd,             kSingle                                     },
    { "end-of-instance",    &kSingle,     &kEndInstanceNode, PathOf ({ kPciRoot, kPci1, EndInstance () }) },
    { "node too short",     &kSingle,     &kBadNode,         std::nullopt                                },
    { "path malformed",     &kShortEnd,   &kPci2,            std::nullopt                                },
  };
  for (const CASE &Case : Cases) {
    EXPECT_EQ (TakePath (Utilities.AppendDeviceNode (PathOrNull (Case.Path), PathOrNull (Case.Node))), Case.Result)
      << Case.Name;
  }
}

// A null instance is refused even when the path is null too, unlike in AppendDevicePath, where two
// nulls give an empty path. A null path yields the instance with no separator in front; otherwise
// an end-of-instance node takes the place of the path's end node.
TEST_F (DevicePathUtilitiesTest, AppendDevicePathInstance) {
  struct CASE {
    const char             *Name;
    const BYTES            *Path;
    const BYTES            *Instance;
    std::optional<BYTES>   Result;
  };
  const CASE  Cases[] = {
    { "instance null",      &kSingle,     nullptr,      std::nullopt                                                },
    { "both null",          nullptr,      nullptr,      std::nullopt                                                },
    { "path null",          nullptr,      &kOther,      kOther                                                      },
    { "both",               &kSingle,     &kOther,      PathOf ({ kPciRoot, kPci1, EndInstance (), kPci2, kFile })  },
    { "to a multi-instance", &kMulti,     &kOther,      PathOf ({ kPciRoot, kPci1, EndInstance (), kPciRoot, kPci2,
                                                                  EndInstance (), kFile, EndInstance (), kPci2, kFile }) },
    { "path malformed",     &kZeroLength, &kOther,      std::nullopt                                                },
    { "instance malformed", &kSingle,     &kShortEnd,   std::nullopt                                                },
  };
  for (const CASE &Case : Cases) {
    EXPECT_EQ (TakePath (Utilities.AppendDevicePathInstance (PathOrNull (Case.Path), PathOrNull (Case.Instance))),
      Case.Result) << Case.Name;
  }
}

TEST_F (DevicePathUtilitiesTest, GetNextDevicePathInstanceWalksEveryInstance) {
  struct CASE {
    const char                 *Name;
    const BYTES                *Path;
    // Each expected instance is a complete path with its own end node, not a slice that ends in an
    // end-of-instance node.
    std::vector<BYTES>         Instances;
  };
  const CASE  Cases[] = {
    { "single",         &kSingle, { kSingle } },
    { "end only",       &kEnd,    { kEnd } },
    { "three",          &kMulti,  { PathOf ({ kPciRoot, kPci1 }), PathOf ({ kPciRoot, kPci2 }), PathOf ({ kFile }) } },
    { "empty instance", nullptr,  {} },
  };
  // Two separators in a row enclose an instance without nodes, which must come back as an end-only
  // path and not be skipped. The row with the null path stands for this case.
  const BYTES  kEmptyMiddle = PathOf ({ kPci1, EndInstance (), EndInstance (), kPci2 });
  for (const CASE &Case : Cases) {
    SCOPED_TRACE (Case.Name);
    const BYTES               &Path     = (Case.Path != nullptr) ? *Case.Path : kEmptyMiddle;
    std::vector<BYTES>        Expected  = (Case.Path != nullptr) ? Case.Instances
                                                                 : std::vector<BYTES> { PathOf ({ kPci1 }), kEnd,
                                                                                        PathOf ({ kPci2 }) };
    // The cursor is a non-const pointer into these bytes, so the walk gets its own copy, which has
    // to live until the loop ends.
    BYTES                     Copy      = Path;
    EFI_DEVICE_PATH_PROTOCOL  *Cursor   = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Copy.data ());
    std::vector<BYTES>        Found;
    // No case has more than three instances, so the limit of 8 matters only if the cursor never
    // becomes null; the test then fails instead of hanging.
    while (Cursor != nullptr && Found.size () < 8) {
      UINTN                 Size     = 0;
      std::optional<BYTES>  Instance = TakePath (Utilities.GetNextDevicePathInstance (&Cursor, &Size));
      // This has to be an ASSERT, because the next lines dereference the optional.
      ASSERT_TRUE (Instance.has_value ());
      // For the first instance of kMulti that is 12 + 6 + 4 = 22 bytes.
      EXPECT_EQ (Size, Instance->size ()) << "the size counts the end node";
      Found.push_back (*Instance);
    }

    EXPECT_EQ (Found, Expected);
  }
}

TEST_F (DevicePathUtilitiesTest, GetNextDevicePathInstanceRefusals) {
  // The start value 99 makes it visible that a refusal writes 0 to the size.
  UINTN                     Size   = 99;
  EFI_DEVICE_PATH_PROTOCOL  *Cursor = nullptr;
  EXPECT_EQ (Utilities.GetNextDevicePathInstance (&Cursor, &Size), nullptr);
  EXPECT_EQ (Size, 0u);
  EXPECT_EQ (Utilities.GetNextDevicePathInstance (nullptr, &Size), nullptr);

  //
  // A malformed path ends the walk: the cursor becomes null, so a caller
  // looping until then stops.
  //
  BYTES  Malformed = kZeroLength;
  Cursor = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Malformed.data ());
  // The earlier call left 0 here, so the marker is set again; otherwise the check below would
  // prove nothing.
  Size   = 99;
  EXPECT_EQ (Utilities.GetNextDevicePathInstance (&Cursor, &Size), nullptr);
  EXPECT_EQ (Cursor, nullptr);
  EXPECT_EQ (Size, 0u);

  BYTES  Path = kMulti;
  Cursor = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Path.data ());
  EXPECT_EQ (TakePath (Utilities.GetNextDevicePathInstance (&Cursor, nullptr)), PathOf ({ kPciRoot, kPci1 }))
    << "the size is optional";
}

// A separator is enough to make a path multi-instance, even with no node after it. A malformed
// path reports false, just as a single one does.
TEST_F (DevicePathUtilitiesTest, IsDevicePathMultiInstance) {
  const BYTES  kTrailingInstance = PathOf ({ kPci1, EndInstance () });
  struct CASE {
    const char     *Name;
    const BYTES    *Path;
    bool           Multi;
  };
  const CASE  Cases[] = {
    { "null",              nullptr,             false },
    { "end only",          &kEnd,               false },
    { "single",            &kSingle,            false },
    { "multi",             &kMulti,             true  },
    { "trailing instance", &kTrailingInstance,  true  },
    { "malformed",         &kShortNode,         false },
  };
  for (const CASE &Case : Cases) {
    // BOOLEAN is an integer type in UEFI, so the cast makes this a comparison of two bools.
    EXPECT_EQ ((bool)Utilities.IsDevicePathMultiInstance (PathOrNull (Case.Path)), Case.Multi) << Case.Name;
  }
}

// The length argument counts the four-byte header, so 0 and 3 are refused and 4 is the smallest
// node. A length of 12 leaves eight payload bytes, which must be zero.
TEST_F (DevicePathUtilitiesTest, CreateDeviceNode) {
  EXPECT_EQ (Utilities.CreateDeviceNode (1, 1, 3), nullptr);
  EXPECT_EQ (Utilities.CreateDeviceNode (1, 1, 0), nullptr);

  EFI_DEVICE_PATH_PROTOCOL  *Created = Utilities.CreateDeviceNode (4, 4, 12);
  ASSERT_NE (Created, nullptr);
  EXPECT_TRUE (Fake.IsLiveAllocation (Created));
  // The new node has no end node after it, so its 12 bytes are read directly and not as a path.
  const UINT8  *Bytes = reinterpret_cast<const UINT8 *>(Created);
  EXPECT_EQ (BYTES (Bytes, Bytes + 12), Node (4, 4, BYTES (8, 0)));
  // Appending copies the node, so the test still owns Created and frees it afterwards.
  EXPECT_EQ (TakePath (Utilities.AppendDeviceNode (nullptr, Created)), PathOf ({ Node (4, 4, BYTES (8, 0)) }));
  Fake.FreePool (Created);

  // This type and subtype with length 4 form an end node, so the result can be read as a complete
  // path.
  Created = Utilities.CreateDeviceNode (0x7F, 0xFF, 4);
  EXPECT_EQ (TakePath (Created), kEnd) << "the header alone is a node too";
}

TEST_F (DevicePathUtilitiesTest, AllocationFailureGivesNull) {
  BYTES                     Path   = kMulti;
  EFI_DEVICE_PATH_PROTOCOL  *Cursor = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Path.data ());
  UINTN                     Size   = 99;

  // From here no allocation succeeds. The checks below are EXPECTs, which carry on after a
  // failure, so the call that restores allocations is reached.
  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (Utilities.DuplicateDevicePath (AsPath (kSingle)), nullptr);
  EXPECT_EQ (Utilities.AppendDevicePath (AsPath (kSingle), AsPath (kOther)), nullptr);
  // Even the empty path for two nulls is allocated, so it fails as well.
  EXPECT_EQ (Utilities.AppendDevicePath (nullptr, nullptr), nullptr);
  EXPECT_EQ (Utilities.AppendDeviceNode (AsPath (kSingle), AsPath (kPci2)), nullptr);
  EXPECT_EQ (Utilities.AppendDevicePathInstance (AsPath (kSingle), AsPath (kOther)), nullptr);
  EXPECT_EQ (Utilities.CreateDeviceNode (1, 1, 6), nullptr);
  // Unlike a malformed path, a failed allocation does not end the walk: the result is null and the
  // size 0, but the cursor still advances. A null result alone therefore does not mean that the
  // walk is over.
  EXPECT_EQ (Utilities.GetNextDevicePathInstance (&Cursor, &Size), nullptr);
  EXPECT_EQ (Size, 0u);
  EXPECT_NE (Cursor, nullptr) << "the walk still moves on to the next instance";
  Fake.AllowAllAllocations ();
}

} // namespace
} // namespace Kov::Host::Test
