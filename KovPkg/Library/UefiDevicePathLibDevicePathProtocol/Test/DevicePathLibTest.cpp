/** @file
  Unit tests of the device-path helpers.
**/

#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>

#include <Protocol/DevicePathToText.h>
#include <Protocol/DevicePathUtilities.h>

#include <FakeMachine.h>
#include <FakeUefi.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Kov::Test::FakeUefi;

using Bytes = std::vector<UINT8>;

//
// Sizes and copies by walking the node lengths, the way the firmware's
// utilities protocol does; results come from the fake's pool so that the
// library can free them.
//
size_t
PathSize (
  const EFI_DEVICE_PATH_PROTOCOL  *Path
  )
{
  // The walk goes over raw bytes, so the path may start at any address.
  const UINT8  *Node = reinterpret_cast<const UINT8 *>(Path);
  size_t       Size  = 0;

  // Both bytes must match: 0x7F with subtype 0x01 ends one instance and the walk goes on. The path
  // needs an end node and nonzero node lengths, because nothing else stops the loop.
  while (!(Node[Size] == END_DEVICE_PATH_TYPE && Node[Size + 1] == END_ENTIRE_DEVICE_PATH_SUBTYPE)) {
    // The length is little-endian and counts the node's own header, so adding it lands on the next
    // node.
    Size += Node[Size + 2] | (Node[Size + 3] << 8);
  }

  // The loop stops in front of the end node, whose 4 bytes belong to the size: a 10-byte file node
  // and its end node give 14.
  return Size + END_DEVICE_PATH_LENGTH;
}

// Copies Data into the current fake's pool, where it counts as a live allocation until the caller
// frees it with PoolFree. A refused allocation gives null, which is how a failing append reaches
// the library.
EFI_DEVICE_PATH_PROTOCOL *
PoolCopy (
  const Bytes  &Data
  )
{
  VOID  *Buffer = nullptr;

  if (EFI_ERROR (FakeUefi::Current ().AllocatePool (EfiBootServicesData, Data.size (), &Buffer))) {
    return nullptr;
  }

  std::memcpy (Buffer, Data.data (), Data.size ());
  return static_cast<EFI_DEVICE_PATH_PROTOCOL *>(Buffer);
}

// Gives the path's bytes without its end node, so that node lists can be joined and closed once. A
// null path gives no bytes, so appending to null yields just the second path.
Bytes
NodesOf (
  const EFI_DEVICE_PATH_PROTOCOL  *Path
  )
{
  if (Path == nullptr) {
    return {};
  }

  const UINT8  *Start = reinterpret_cast<const UINT8 *>(Path);
  return Bytes (Start, Start + PathSize (Path) - END_DEVICE_PATH_LENGTH);
}

const Bytes  kEndNode = { 0x7F, 0xFF, 0x04, 0x00 };

// The initialisers follow the protocol's member order: size, duplicate, append. The remaining
// members stay null because the library calls none of them.
EFI_DEVICE_PATH_UTILITIES_PROTOCOL  mFakeUtilities = {
  [] (CONST EFI_DEVICE_PATH_PROTOCOL *Path) EFIAPI -> UINTN {
    return Path == nullptr ? 0 : PathSize (Path);
  },
  [] (CONST EFI_DEVICE_PATH_PROTOCOL *Path) EFIAPI -> EFI_DEVICE_PATH_PROTOCOL * {
    Bytes  Data = NodesOf (Path);
    Data.insert (Data.end (), kEndNode.begin (), kEndNode.end ());
    return PoolCopy (Data);
  },
  [] (CONST EFI_DEVICE_PATH_PROTOCOL *First, CONST EFI_DEVICE_PATH_PROTOCOL *Second) EFIAPI -> EFI_DEVICE_PATH_PROTOCOL * {
    // Both end nodes are dropped before joining; an end node left between the two parts would hide
    // the second one from every walk.
    Bytes  Data   = NodesOf (First);
    Bytes  Latter = NodesOf (Second);
    Data.insert (Data.end (), Latter.begin (), Latter.end ());
    Data.insert (Data.end (), kEndNode.begin (), kEndNode.end ());
    return PoolCopy (Data);
  },
  nullptr,
  nullptr,
  nullptr,
  nullptr,
  nullptr
};

// Spells the text as little-endian 16-bit units with a terminating zero unit: u"x" becomes 78 00
// 00 00.
Bytes
Utf16Bytes (
  const std::u16string  &Text
  )
{
  Bytes  Data;

  for (char16_t Character : Text) {
    Data.push_back (static_cast<UINT8>(Character));
    Data.push_back (static_cast<UINT8>(Character >> 8));
  }

  Data.push_back (0);
  Data.push_back (0);
  return Data;
}

// Builds the expected file-path node by hand, independently of the library. The length covers the
// 4-byte header and the name with its terminator, so u"x" gives 4 + 4 = 8.
Bytes
FileNode (
  const std::u16string  &Name
  )
{
  Bytes   Name16 = Utf16Bytes (Name);
  size_t  Length = 4 + Name16.size ();
  Bytes   Node   = { MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, static_cast<UINT8>(Length), static_cast<UINT8>(Length >> 8) };

  Node.insert (Node.end (), Name16.begin (), Name16.end ());
  return Node;
}

// Unlike NodesOf, this keeps the end node, so a comparison also proves that the path is closed.
// Path must not be null.
Bytes
PathBytes (
  const EFI_DEVICE_PATH_PROTOCOL  *Path
  )
{
  const UINT8  *Start = reinterpret_cast<const UINT8 *>(Path);
  return Bytes (Start, Start + PathSize (Path));
}

class DevicePathLibTest : public ::testing::Test {
protected:
  void
  SetUp () override
  {
    // The utilities protocol has to be present before DevicePathLibInit, which asserts when it
    // cannot locate it. The init call also forgets a text protocol kept from an earlier test.
    Fake.InstallProtocol (Fake.CreateHandle (), &mFakeUtilities);
    ASSERT_EQ (DevicePathLibInit (Fake.ImageHandle, &Fake.SystemTable), EFI_SUCCESS);
  }

  FakeUefi    Fake;
};

// One node header and the answers expected from DpNodeIsEndType and IsDevicePathEnd.
struct EndCase {
  const char    *Label;
  UINT8         Type;
  UINT8         SubType;
  bool          IsEndType;
  bool          IsPathEnd;
};

TEST_F (DevicePathLibTest, EndOfInstanceIsAnEndTypeButNotTheEndOfThePath) {
  // The last case has the end subtype under a non-end type: the subtype means nothing unless the
  // type matches too.
  const EndCase  Cases[] = {
    { "EndOfEntirePath", 0x7F, 0xFF, true,  true  },
    { "EndOfInstance",   0x7F, 0x01, true,  false },
    { "FilePathNode",    0x04, 0x04, false, false },
    { "SubTypeAloneIsNoEnd", 0x01, 0xFF, false, false },
  };

  for (const EndCase &Case : Cases) {
    const UINT8  Node[] = { Case.Type, Case.SubType, 4, 0 };
    EXPECT_EQ (DpNodeIsEndType (Node), Case.IsEndType) << Case.Label;
    EXPECT_EQ (IsDevicePathEnd (Node), Case.IsPathEnd) << Case.Label;
  }
}

TEST_F (DevicePathLibTest, NodeAtAnOddAddressReadsItsLengthAndNext) {
  alignas (4) UINT8  Buffer[0x40] = {};
  // One past a 4-aligned address is odd, so a plain 16-bit load of the length would be misaligned.
  UINT8              *Node = Buffer + 1;

  Node[0] = HARDWARE_DEVICE_PATH;
  Node[1] = HW_VENDOR_DP;
  Node[2] = 0x34;
  Node[3] = 0x00;

  EXPECT_EQ (DevicePathType (Node), HARDWARE_DEVICE_PATH);
  EXPECT_EQ (DevicePathSubType (Node), HW_VENDOR_DP);
  EXPECT_EQ (DpNodeLength (Node), 0x34u);
  EXPECT_EQ (reinterpret_cast<UINT8 *>(DpNodeNext (Node)), Node + 0x34);

  //
  // Both length bytes count: 0x0102 is not 0x02.
  //
  Node[2] = 0x02;
  Node[3] = 0x01;
  // Just the length is read here; the next node would lie outside the 0x40-byte buffer.
  EXPECT_EQ (DpNodeLength (Node), 0x0102u);
}

TEST_F (DevicePathLibTest, MakeEndWritesTheEndOfEntirePathNode) {
  // The first and last bytes are guards: the end node must fill the four between them and touch
  // neither.
  UINT8  Buffer[6] = { 1, 2, 3, 4, 5, 6 };

  DpNodeMakeEnd (Buffer + 1);
  EXPECT_EQ (Bytes (Buffer, Buffer + 6), (Bytes { 1, 0x7F, 0xFF, 0x04, 0x00, 6 }));
}

TEST_F (DevicePathLibTest, NullNodeIsAnAssertion) {
  EXPECT_ASSERTION (DevicePathType (nullptr), "Node != ((void *) 0)");
  EXPECT_ASSERTION (DevicePathSubType (nullptr), "Node != ((void *) 0)");
  EXPECT_ASSERTION (DpNodeLength (nullptr), "Node != ((void *) 0)");
  EXPECT_ASSERTION (DpNodeNext (nullptr), "Node != ((void *) 0)");
  EXPECT_ASSERTION (IsDevicePathEnd (nullptr), "Node != ((void *) 0)");
  EXPECT_ASSERTION (DpNodeMakeEnd (nullptr), "Node != ((void *) 0)");
}

TEST_F (DevicePathLibTest, FileNameWithoutDeviceIsFileNodeAndEndNode) {
  EFI_DEVICE_PATH_PROTOCOL  *Path = DpAppendFileName (nullptr, u"\\EFI\\a.efi");

  ASSERT_NE (Path, nullptr);
  Bytes  Expected = FileNode (u"\\EFI\\a.efi");
  Expected.insert (Expected.end (), kEndNode.begin (), kEndNode.end ());
  EXPECT_EQ (PathBytes (Path), Expected);
  // The name has 10 characters, 11 with the terminator, so the node is 4 + 22 = 26 bytes.
  EXPECT_EQ (DpNodeLength (Path), 4u + 2u * 11u);
  EXPECT_TRUE (IsDevicePathEnd (DpNodeNext (Path)));
  PoolFree (Path);
}

TEST_F (DevicePathLibTest, FileNameFollowsTheDevicePathOfTheHandle) {
  // Two nodes of 12 and 6 bytes without an end node, so that the expected path can continue with
  // the file node.
  const Bytes  DeviceNodes = { ACPI_DEVICE_PATH, ACPI_DP, 12, 0, 0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0,
                               HARDWARE_DEVICE_PATH, HW_PCI_DP, 6, 0, 0, 1 };
  Bytes        DevicePath = DeviceNodes;
  DevicePath.insert (DevicePath.end (), kEndNode.begin (), kEndNode.end ());
  EFI_HANDLE  Device = Fake.CreateHandle ();
  Fake.InstallProtocol (Device, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(DevicePath.data ()));

  EFI_DEVICE_PATH_PROTOCOL  *Path = DpAppendFileName (Device, u"x");

  ASSERT_NE (Path, nullptr);
  Bytes  Expected = DeviceNodes;
  Bytes  Node     = FileNode (u"x");
  Expected.insert (Expected.end (), Node.begin (), Node.end ());
  Expected.insert (Expected.end (), kEndNode.begin (), kEndNode.end ());
  EXPECT_EQ (PathBytes (Path), Expected);
  PoolFree (Path);
  // The device path lives in a vector and the result is already freed, so a remaining allocation
  // could only come from inside the library.
  EXPECT_EQ (Fake.LiveAllocations (), 0u) << "the temporary file node is freed";
}

TEST_F (DevicePathLibTest, FileNameTooLongForANodeGivesNoPath) {
  //
  // 32,764 characters make a node of 0xFFFE bytes, the longest there is;
  // one more would not fit the 16-bit length.
  //
  std::u16string  Longest (32764, u'a');
  EFI_DEVICE_PATH_PROTOCOL  *Path = DpAppendFileName (nullptr, Longest.c_str ());
  ASSERT_NE (Path, nullptr);
  EXPECT_EQ (DpNodeLength (Path), 0xFFFEu);
  PoolFree (Path);

  // 32,765 characters would need 4 + 2 * 32,766 = 0x10000 bytes, which cut to 16 bits is a length
  // of 0. The longer names also stop the library's scan at 32,765.
  for (size_t Length : { size_t (32765), size_t (40000), size_t (200000) }) {
    std::u16string  TooLong (Length, u'a');
    EXPECT_EQ (DpAppendFileName (nullptr, TooLong.c_str ()), nullptr) << Length;
  }

  EXPECT_EQ (DpAppendFileName (nullptr, nullptr), nullptr);
  // Refused names return before the node is allocated, so nothing is left to free.
  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

TEST_F (DevicePathLibTest, FileNameWithoutMemoryGivesNoPath) {
  // With no allocation allowed, the file node itself cannot be built.
  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (DpAppendFileName (nullptr, u"a"), nullptr);

  //
  // The node is built, but the append fails: the node is still freed.
  //
  Fake.FailAllocationsAfter (1);
  EXPECT_EQ (DpAppendFileName (nullptr, u"a"), nullptr);
  Fake.AllowAllAllocations ();
  EXPECT_EQ (Fake.LiveAllocations (), 0u);
}

TEST_F (DevicePathLibTest, HandleWithoutDevicePathHasNone) {
  EXPECT_EQ (DpOfHandle (Fake.CreateHandle ()), nullptr);
}

TEST_F (DevicePathLibTest, SizeDuplicateAndAppendUseTheUtilities) {
  Bytes  Data = FileNode (u"ab");
  Data.insert (Data.end (), kEndNode.begin (), kEndNode.end ());
  // This path lies in the vector's memory and must not go to PoolFree, unlike the two results
  // below.
  auto   *Path = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Data.data ());

  EXPECT_EQ (DpSize (Path), Data.size ());

  EFI_DEVICE_PATH_PROTOCOL  *Copy = DpDuplicate (Path);
  ASSERT_NE (Copy, nullptr);
  EXPECT_EQ (PathBytes (Copy), Data);

  EFI_DEVICE_PATH_PROTOCOL  *Twice = DpAppend (Path, Copy);
  ASSERT_NE (Twice, nullptr);
  // Each path is 10 + 4 = 14 bytes; joined they share one end node, giving 2 * 14 - 4 = 24.
  EXPECT_EQ (DpSize (Twice), 2 * Data.size () - END_DEVICE_PATH_LENGTH);
  PoolFree (Copy);
  PoolFree (Twice);
}

//
// The text protocol may appear after the image started: every call looks
// for it until it is found, then the found one is kept.
//
size_t  mLocateCalls;

// The first member, the converter for single nodes, stays null because DpToText calls the path
// converter alone.
EFI_DEVICE_PATH_TO_TEXT_PROTOCOL  mFakeToText = {
  nullptr,
  [] (CONST EFI_DEVICE_PATH_PROTOCOL *Path, BOOLEAN DisplayOnly, BOOLEAN AllowShortcuts) EFIAPI -> CHAR16 * {
    //
    // The text records the flags, so the test sees that they pass through.
    //
    VOID  *Buffer = nullptr;
    // The text comes from the pool because the caller of DpToText releases it with PoolFree.
    FakeUefi::Current ().AllocatePool (EfiBootServicesData, 3 * sizeof (CHAR16), &Buffer);
    auto  *Text = static_cast<CHAR16 *>(Buffer);
    Text[0] = DisplayOnly ? u'D' : u'd';
    Text[1] = AllowShortcuts ? u'S' : u's';
    Text[2] = 0;
    return Text;
  }
};

TEST_F (DevicePathLibTest, TextProtocolIsLookedForUntilFoundThenKept) {
  // A protocol member is a plain function pointer, so the lambda can capture nothing: the count is
  // a global and the fake is reached through Current. The hook is set after SetUp, so the init
  // call's own lookup is not counted.
  Fake.BootServices.LocateProtocol = [] (CONST EFI_GUID *Guid, VOID *Registration, VOID **Interface) EFIAPI -> EFI_STATUS {
    mLocateCalls++;
    return FakeUefi::Current ().LocateProtocol (Guid, Registration, Interface);
  };
  mLocateCalls = 0;

  const UINT8  *End = kEndNode.data ();
  auto         *Path = reinterpret_cast<CONST EFI_DEVICE_PATH_PROTOCOL *>(End);

  EXPECT_EQ (DpToText (Path, FALSE, FALSE), nullptr);
  EXPECT_EQ (DpToText (Path, FALSE, FALSE), nullptr);
  // A failed lookup is not remembered: both calls searched.
  EXPECT_EQ (mLocateCalls, 2u);

  Fake.InstallProtocol (Fake.CreateHandle (), &mFakeToText);
  // The flags differ from each other here and are reversed in the next call, so swapped or fixed
  // arguments would change the text.
  CHAR16  *Text = DpToText (Path, TRUE, FALSE);
  ASSERT_NE (Text, nullptr);
  EXPECT_EQ (std::u16string (Text), u"Ds");
  PoolFree (Text);

  Text = DpToText (Path, FALSE, TRUE);
  ASSERT_NE (Text, nullptr);
  EXPECT_EQ (std::u16string (Text), u"dS");
  PoolFree (Text);
  // The first successful call made the third lookup; the second conversion used the kept pointer.
  EXPECT_EQ (mLocateCalls, 3u);
}

// This stands outside the fixture, whose SetUp would install the very protocol that has to be
// missing.
TEST (DevicePathLibInitTest, MissingUtilitiesProtocolIsAnAssertion) {
  FakeUefi  Fake;

  EXPECT_ASSERTION (DevicePathLibInit (Fake.ImageHandle, &Fake.SystemTable), "!EFI_ERROR (Status)");
}

// LocateProtocolOrNull keeps nothing between calls and needs no DevicePathLibInit, so a protocol
// installed later is found by the next call.
TEST (LocateProtocolOrNullTest, AbsentProtocolIsNull) {
  FakeUefi  Fake;

  EXPECT_EQ (LocateProtocolOrNull (&gEfiDevicePathToTextProtocolGuid), nullptr);
  Fake.InstallProtocol (Fake.CreateHandle (), &mFakeToText);
  EXPECT_EQ (LocateProtocolOrNull (&gEfiDevicePathToTextProtocolGuid), &mFakeToText);
}

} // namespace
