/** @file
  Consistent mapping names: the letter and digit encodings, the hardware
  path table, and the names of a table of devices.
**/

#include "CommandLibFixture.h"

#include "../ConsistMappingInternal.h"
#include <Protocol/UsbIo.h>

#include <Library/SortLib.h>

namespace Kov::Test {
namespace {

// Checks consistent mapping names from the smallest piece up: first the text encodings of single
// values, then names worked out over a table of installed devices. A table test adds devices, and
// NameOver then builds a new hardware path table, names one path and frees both results, so an
// expected name depends on the devices added before it. TakeText copies a pool string and frees
// it, turning a null result into "<null>" so that a failure compares as text. The USB test steers
// its fake callbacks through two file-level variables.
std::u16string
TakeText (
  CHAR16  *Text
  )
{
  std::u16string  Copy = (Text == nullptr) ? u"<null>" : Text;

  if (Text != nullptr) {
    PoolFree (Text);
  }

  return Copy;
}

// Hex selects the function under test and with it the input: HexText when true, Value when false.
// NextIsNumber is the mode before the call.
struct ENCODING_CASE {
  BOOLEAN           NextIsNumber;
  bool              Hex;
  UINT64            Value;
  CONST CHAR16      *HexText;
  std::u16string    Expected;
};

class ConsistTextTest : public CommandLibTest {};

TEST_F (ConsistTextTest, ValuesAndHexTextsAlternateBetweenLettersAndDigits) {
  // Letters count in base 25, from a for 0 to y for 24, so 25 is 1 * 25 + 0, "ba", and 625 is
  // "baa". A hex text is encoded digit by digit instead: in letter mode 1 gives b and a, which is
  // 10, gives k. The hyphen in "09-Ff" adds nothing and the case of a digit does not matter, hence
  // "ajpp", or "091515" in number mode.
  const ENCODING_CASE  Cases[] = {
    { FALSE, false, 0,                  nullptr,  u"a"                    },
    { FALSE, false, 24,                 nullptr,  u"y"                    },
    { FALSE, false, 25,                 nullptr,  u"ba"                   },
    { FALSE, false, 25 * 25,            nullptr,  u"baa"                  },
    { TRUE,  false, 65535,              nullptr,  u"65535"                },
    { FALSE, true,  0,                  u"1a",    u"bk"                   },
    { TRUE,  true,  0,                  u"1a",    u"1610"                 },
    { TRUE,  true,  0,                  u"09-Ff", u"091515"               },
    { FALSE, true,  0,                  u"09-Ff", u"ajpp"                  },
  };

  for (const ENCODING_CASE &Case : Cases) {
    // A new item for each case keeps the text and the mode of one case out of the next.
    CONSIST_MAPPING_ITEM  Item = { 0, MediaTypeUnknown, { nullptr, 0 }, Case.NextIsNumber };
    EFI_STATUS            Status;

    Status = Case.Hex ? AppendHexText (&Item, Case.HexText) : AppendValue (&Item, Case.Value);
    EXPECT_EQ (Status, EFI_SUCCESS);
    EXPECT_EQ (TakeText (Item.SerialText.Text), Case.Expected) << Case.Value;
    EXPECT_EQ (Item.NextIsNumber, !Case.NextIsNumber) << "the mode flips once per value";
  }
}

TEST_F (ConsistTextTest, AppendedTextsGrowOneString) {
  CONSIST_TEXT  Text = { nullptr, 0 };

  ASSERT_EQ (AppendPrintedText (&Text, u"%s", u"HD"), EFI_SUCCESS);
  ASSERT_EQ (AppendPrintedText (&Text, u"%d", 12), EFI_SUCCESS);
  // The two long texts bring the string to 4 + 1500 + 1500 = 3004 characters, so a cut or an
  // overwritten start would show in the comparison.
  ASSERT_EQ (AppendPrintedText (&Text, u"%s", std::u16string (1500, u'x').c_str ()), EFI_SUCCESS);
  ASSERT_EQ (AppendPrintedText (&Text, u"%s", std::u16string (1500, u'y').c_str ()), EFI_SUCCESS);
  EXPECT_EQ (TakeText (Text.Text), u"HD12" + std::u16string (1500, u'x') + std::u16string (1500, u'y'));
}

TEST_F (ConsistTextTest, AllocationFailureIsReported) {
  CONSIST_TEXT  Text = { nullptr, 0 };

  // With 0 allowed allocations the very first one fails. The text must then still be null, which
  // leaves the test nothing to free.
  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (AppendPrintedText (&Text, u"%s", u"HD"), EFI_OUT_OF_RESOURCES);
  Fake.AllowAllAllocations ();
  EXPECT_EQ (Text.Text, nullptr);
}

struct NAME_CASE {
  const char        *What;
  std::u16string    Path;
  std::u16string    Expected;
};

/// Builds the table over the devices installed so far and names Path.
std::u16string
NameOver (
  EFI_DEVICE_PATH_PROTOCOL  *Path
  )
{
  EFI_DEVICE_PATH_PROTOCOL  **Table = nullptr;
  std::u16string            Name;

  EXPECT_EQ (BuildHardwarePathTable (&Table), EFI_SUCCESS);
  // EXPECT_EQ does not end the function, so a missing table has to be caught here. Its own text
  // keeps this case apart from a name that is "<null>".
  if (Table == nullptr) {
    return u"<no table>";
  }

  Name = TakeText (MakeConsistentName (Path, Table));
  FreeHardwarePathTable (Table);
  return Name;
}

// Counts the entries up to the null pointer that ends the table, so it shows whether devices share
// an entry.
size_t
TableSize (
  VOID
  )
{
  EFI_DEVICE_PATH_PROTOCOL  **Table = nullptr;
  size_t                    Count   = 0;

  EXPECT_EQ (BuildHardwarePathTable (&Table), EFI_SUCCESS);
  while (Table != nullptr && Table[Count] != nullptr) {
    Count++;
  }

  if (Table != nullptr) {
    FreeHardwarePathTable (Table);
  }

  return Count;
}

class ConsistSingleDeviceTest : public CommandLibTest, public ::testing::WithParamInterface<NAME_CASE> {};

TEST_P (ConsistSingleDeviceTest, NameOfTheOnlyStorageDevice) {
  AddDevice (GetParam ().Path, true, false);
  // PathOf makes a second copy of the path, so the device is found by the content of its path and
  // not by its address.
  EXPECT_EQ (NameOver (PathOf (GetParam ().Path)), GetParam ().Expected);
}

// In "HD0a65535a1:" HD is the media kind and the first 0 the hardware number. The SATA values 0,
// 0xFFFF and 0 follow as a, 65535 and a, and partition 1 as a digit, since letters and digits
// alternate. After the two SCSI values the partition falls in letter mode, so 25 becomes "ba" and
// 0 becomes "a". Secondary and Master together give the one value 2, written c. The MAC address is
// encoded digit by digit: 5, 2, 5, 4 give "fcfe".
INSTANTIATE_TEST_SUITE_P (
  Devices,
  ConsistSingleDeviceTest,
  ::testing::Values (
    NAME_CASE { "SataPartition", u"PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)/HD(1,MBR,0x12345678,0x800,0x1000)",
                u"HD0a65535a1:" },
    NAME_CASE { "Partition25InLetterMode", u"PciRoot(0x0)/Pci(0x1,0x1)/Scsi(0x0,0x0)/HD(25,MBR,0x12345678,0x800,0x1000)",
                u"HD0a0ba:" },
    NAME_CASE { "Partition0InLetterMode", u"PciRoot(0x0)/Pci(0x1,0x1)/Scsi(0x0,0x0)/HD(0,MBR,0x12345678,0x800,0x1000)",
                u"HD0a0a:" },
    NAME_CASE { "CdRomOnSecondaryChannel", u"PciRoot(0x0)/Pci(0x1,0x1)/Ata(Secondary,Master,0x0)/CDROM(0x0,0x10,0x20)",
                u"CD0c0:" },
    NAME_CASE { "Floppy", u"PciRoot(0x0)/Pci(0x1,0x0)/Floppy(0x1)", u"FP0b:" },
    NAME_CASE { "MacAddress", u"PciRoot(0x0)/Pci(0x3,0x0)/MAC(525400123456,0x1)", u"F0fcfeaabcdefg:" },
    NAME_CASE { "UnknownNodesAddNothing", u"PciRoot(0x0)/Pci(0x3,0x0)/VenHw(11111111-2222-3333-4444-555555555555)",
                u"F0:" }),
  [] (const ::testing::TestParamInfo<NAME_CASE> &Info) {
    // The test framework accepts only letters, digits and underscores in this name, and it must be
    // unique within the suite.
    return std::string (Info.param.What);
  });

class ConsistTableTest : public CommandLibTest {};

TEST_F (ConsistTableTest, HardwareNumbersFollowTheSortedPathsNotTheHandleOrder) {
  const std::u16string  Second = u"PciRoot(0x0)/Pci(0x2,0x0)/Sata(0x0,0x0,0x0)";
  const std::u16string  First  = u"PciRoot(0x0)/Pci(0x1,0x0)/Sata(0x0,0x0,0x0)";

  // The path that sorts last is added first, so numbering by handle order would swap the two
  // results. One device has only block I/O and the other only a file system, as either is enough
  // for an entry.
  AddDevice (Second, true, false);
  AddDevice (First, false, true);
  EXPECT_EQ (NameOver (PathOf (First)), u"F0a0a:");
  EXPECT_EQ (NameOver (PathOf (Second)), u"F1a0a:");
}

TEST_F (ConsistTableTest, DiskAndItsPartitionShareOneEntry) {
  const std::u16string  Disk      = u"PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)";
  const std::u16string  Partition = Disk + u"/HD(1,MBR,0x12345678,0x800,0x1000)";

  AddDevice (Disk, true, false);
  AddDevice (Partition, true, true);
  // The HD node is no part of the hardware path, so both devices reduce to the same entry and
  // share number 0. Only the partition's own name gains the HD prefix and the final 1.
  EXPECT_EQ (TableSize (), 1u);
  EXPECT_EQ (NameOver (PathOf (Disk)), u"F0a65535a:");
  EXPECT_EQ (NameOver (PathOf (Partition)), u"HD0a65535a1:");
}

TEST_F (ConsistTableTest, DeviceWithoutStorageGetsNoName) {
  const std::u16string  Storage = u"PciRoot(0x0)/Pci(0x1,0x0)/Sata(0x0,0x0,0x0)";
  const std::u16string  Other   = u"PciRoot(0x0)/Pci(0x5,0x0)/Sata(0x0,0x0,0x0)";

  AddDevice (Storage, true, false);
  // Without block I/O or a file system the device adds no entry, so its hardware path is not found
  // in the table and no name results.
  AddDevice (Other, false, false);
  EXPECT_EQ (TableSize (), 1u);
  EXPECT_EQ (NameOver (PathOf (Other)), u"<null>");
}

// What a skipped node says does not count, so another SATA port or floppy unit compares equal. How
// many nodes were skipped before a kept one does count: one before Ctrl differs from two. The PCI
// root is kept, so another root differs.
TEST_F (ConsistTableTest, SkippedNodesShapeTheHardwarePath) {
  struct {
    std::u16string    First;
    std::u16string    Second;
    bool              Equal;
  } const  Cases[] = {
    { u"PciRoot(0x0)/Pci(0x1,0x0)/Sata(0x0,0x0,0x0)/Ctrl(0x2)",
      u"PciRoot(0x0)/Pci(0x1,0x0)/Sata(0x1,0x0,0x0)/Ctrl(0x2)",                 true  },
    { u"PciRoot(0x0)/Pci(0x1,0x0)/Sata(0x0,0x0,0x0)/Ctrl(0x2)",
      u"PciRoot(0x0)/Pci(0x1,0x0)/Sata(0x0,0x0,0x0)/Scsi(0x0,0x0)/Ctrl(0x2)",   false },
    { u"PciRoot(0x0)/Pci(0x1,0x0)/Floppy(0x0)",
      u"PciRoot(0x0)/Pci(0x1,0x0)/Floppy(0x1)",                                 true  },
    { u"PciRoot(0x0)/Pci(0x1,0x0)",
      u"PciRoot(0x1)/Pci(0x1,0x0)",                                             false },
  };

  for (const auto &Case : Cases) {
    EFI_DEVICE_PATH_PROTOCOL  *First  = GetHardwarePath (PathOf (Case.First));
    EFI_DEVICE_PATH_PROTOCOL  *Second = GetHardwarePath (PathOf (Case.Second));

    ASSERT_NE (First, nullptr);
    ASSERT_NE (Second, nullptr);
    EXPECT_EQ (CompareDevicePathsByText (&First, &Second) == 0, Case.Equal)
      << std::string (Case.First.begin (), Case.First.end ());
    // These paths are pool blocks that the test must free, unlike those from PathOf, which the
    // fixture owns.
    PoolFree (First);
    PoolFree (Second);
  }
}

//
// USB devices: the media kind comes from the interface descriptor of the
// USB I/O protocol found along the path.
//
UINT8       mUsbSubClass;
// The fake callbacks below get no test context, so the test has to set this handle and the
// subclass before a name is made.
EFI_HANDLE  mUsbHandle;

EFI_STATUS
EFIAPI
FakeGetInterfaceDescriptor (
  EFI_USB_IO_PROTOCOL           *This,
  EFI_USB_INTERFACE_DESCRIPTOR  *Descriptor
  )
{
  *Descriptor                   = {};
  // Class 8 is mass storage in the USB standard, so only the subclass varies between the cases.
  Descriptor->InterfaceClass    = 8;
  Descriptor->InterfaceSubClass = mUsbSubClass;
  return EFI_SUCCESS;
}

// Answers with the one USB handle for whatever path is asked, and leaves *DevicePath where it was.
EFI_STATUS
EFIAPI
FakeLocateDevicePath (
  CONST EFI_GUID            *Protocol,
  EFI_DEVICE_PATH_PROTOCOL  **DevicePath,
  EFI_HANDLE                *Device
  )
{
  *Device = mUsbHandle;
  return EFI_SUCCESS;
}

TEST_F (ConsistTableTest, UsbMassStorageSubclassGivesTheMediaKind) {
  const std::u16string  Path = u"PciRoot(0x0)/Pci(0x1D,0x0)/USB(0x1,0x0)";
  EFI_USB_IO_PROTOCOL   UsbIo {};
  const struct {
    UINT8             SubClass;
    std::u16string    Expected;
  } Cases[] = {
    { 2, u"CD0b0:" }, { 4, u"FP0b0:" }, { 5, u"FP0b0:" }, { 6, u"HD0b0:" }, { 1, u"F0b0:" },
  };

  UsbIo.UsbGetInterfaceDescriptor = FakeGetInterfaceDescriptor;
  mUsbHandle                      = AddDevice (Path, true, false);
  // This check has to come before the protocol is installed on the handle.
  EXPECT_EQ (NameOver (PathOf (Path)), u"<null>") << "without USB I/O the name fails";

  Fake.InstallProtocol (mUsbHandle, gEfiUsbIoProtocolGuid, &UsbIo);
  Fake.BootServices.LocateDevicePath = FakeLocateDevicePath;
  for (const auto &Case : Cases) {
    // The descriptor fake reads the variable on each call, so the same device changes its kind
    // from case to case. The rest of the name stays "0b0": hardware number 0, then port 1 as b and
    // interface 0 as a digit.
    mUsbSubClass = Case.SubClass;
    EXPECT_EQ (NameOver (PathOf (Path)), Case.Expected) << int (Case.SubClass);
  }
}

TEST_F (ConsistTableTest, MalformedNodesGiveNoNameAndEndTheWalk) {
  const std::u16string  Path = u"PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)";
  EFI_DEVICE_PATH_PROTOCOL  *Full;
  std::vector<UINT8>        Short;

  AddDevice (Path, true, false);
  Full = PathOf (Path);

  // The same path with the SATA node cut to a bare header.
  const UINT8  *Bytes = reinterpret_cast<const UINT8 *>(Full);
  size_t       Offset = 0;
  for (int Node = 0; Node < 2; Node++) {
    // Bytes 2 and 3 of a node hold its length, low byte first. Two rounds step over the 12 bytes
    // of PciRoot and the 6 of Pci, so Offset ends at 18, the start of the SATA node.
    Offset += Bytes[Offset + 2] | (Bytes[Offset + 3] << 8);
  }

  Short.assign (Bytes, Bytes + Offset);
  // The SATA node claims a length of 4, its header alone, so the values that the name needs are
  // absent. The end node behind it keeps the path itself well formed.
  Short.insert (Short.end (), { MESSAGING_DEVICE_PATH, MSG_SATA_DP, 4, 0, END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0 });
  EXPECT_EQ (NameOver (reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Short.data ())), u"<null>");

  // A node of length 0 ends the walk instead of holding it in place.
  Short[Offset + 2] = 0;
  // The walk stops before the SATA node adds its text, so only the unknown kind F and the hardware
  // number 0 remain.
  EXPECT_EQ (NameOver (reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Short.data ())), u"F0:");
}

} // namespace
} // namespace Kov::Test
