/** @file
  The device paths of the platform's storage: the nodes a machine would
  have, stable for a port, distinct between ports.
**/

#include "VolumeFixture.h"

#include <cstring>

namespace Kov::Test {
namespace {

/// The nodes of a device path, each as its bytes.
std::vector<std::vector<UINT8> >
Nodes (
  const UINT8  *Path
  )
{
  std::vector<std::vector<UINT8> >  Result;
  while (true) {
    // Bytes 2 and 3 of a node hold its length, low byte first and header included: 4, 0 is a node
    // of just its four header bytes.
    UINT16  Length = (UINT16)(Path[2] | (Path[3] << 8));
    Result.emplace_back (Path, Path + Length);
    // The node is stored before this check, so the end node is the last element of the result. A
    // length below 4 cannot be a node, and 0 would keep the loop in place forever. The limit ends
    // the walk after 17 nodes if no end node turns up.
    if ((Path[0] == END_DEVICE_PATH_TYPE) || (Length < 4) || (Result.size () > 16)) {
      return Result;
    }

    Path += Length;
  }
}

template <typename NODE>
NODE
NodeAs (
  const std::vector<UINT8>  &Bytes,
  UINT8                     Type,
  UINT8                     SubType
  )
{
  NODE  Node = {};
  EXPECT_EQ (Bytes.size (), sizeof (NODE));
  EXPECT_EQ (Bytes[0], Type);
  EXPECT_EQ (Bytes[1], SubType);
  // The EXPECT on the size does not stop the function, so the copy is limited to the smaller of
  // the two sizes. After a short node the rest of Node stays zero.
  std::memcpy (&Node, Bytes.data (), std::min (Bytes.size (), sizeof (NODE)));
  return Node;
}

void
ExpectDiskNodes (
  const std::vector<std::vector<UINT8> >  &Path,
  UINT16                                  Port
  )
{
  // The nodes are indexed below, so the three of the disk and at least one after them must exist.
  // A failure leaves only this helper, not the calling test.
  ASSERT_GE (Path.size (), 4u);
  auto  Root = NodeAs<ACPI_HID_DEVICE_PATH>(Path[0], ACPI_DEVICE_PATH, ACPI_DP);
  EXPECT_EQ (Root.HID, EISA_PNP_ID (0x0A03)) << "PciRoot";
  EXPECT_EQ (Root.UID, 0u);
  auto  Pci = NodeAs<PCI_DEVICE_PATH>(Path[1], HARDWARE_DEVICE_PATH, HW_PCI_DP);
  // Written as numbers and not with the constants the paths are built from, so a change of those
  // constants fails here.
  EXPECT_EQ (Pci.Device, 0x1F);
  EXPECT_EQ (Pci.Function, 0x02);
  auto  Sata = NodeAs<SATA_DEVICE_PATH>(Path[2], MESSAGING_DEVICE_PATH, MSG_SATA_DP);
  EXPECT_EQ (Sata.HBAPortNumber, Port);
  EXPECT_EQ (Sata.PortMultiplierPortNumber, 0xFFFF);
  EXPECT_EQ (Sata.Lun, 0);
}

TEST (StorageDevicePathTest, ADiskIsASataPortOfThePchController) {
  std::vector<UINT8>                Bytes = Kov::Host::StorageDiskDevicePath (3);
  std::vector<std::vector<UINT8> >  Path  = Nodes (Bytes.data ());
  ASSERT_EQ (Path.size (), 4u);
  ExpectDiskNodes (Path, 3);
  // The end node is a bare header, so its length is 4.
  EXPECT_EQ (Path[3], (std::vector<UINT8> { END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0 }));
}

TEST (StorageDevicePathTest, AVolumeIsTheFirstGptPartitionOfItsDisk) {
  EFI_GUID                          Guid  = Kov::Host::StoragePartitionGuid (1);
  std::vector<UINT8>                Bytes = Kov::Host::StoragePartitionDevicePath (1, Guid, 0x20000);
  std::vector<std::vector<UINT8> >  Path  = Nodes (Bytes.data ());
  ASSERT_EQ (Path.size (), 5u);
  ExpectDiskNodes (Path, 1);

  auto  Partition = NodeAs<HARDDRIVE_DEVICE_PATH>(Path[3], MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP);
  EXPECT_EQ (Partition.PartitionNumber, 1u);
  // Block 0x800 is 2048, which is 1 MiB into a disk with blocks of 512 bytes.
  EXPECT_EQ (Partition.PartitionStart, 0x800u);
  EXPECT_EQ (Partition.PartitionSize, 0x20000u);
  EXPECT_EQ (Partition.MBRType, MBR_TYPE_EFI_PARTITION_TABLE_HEADER);
  EXPECT_EQ (Partition.SignatureType, SIGNATURE_TYPE_GUID);
  // Signature is a plain array of 16 bytes and must hold the GUID just as it lies in memory.
  EXPECT_EQ (std::memcmp (Partition.Signature, &Guid, sizeof (Guid)), 0);
  EXPECT_EQ (Path[4][0], END_DEVICE_PATH_TYPE);
}

TEST (StorageDevicePathTest, PartitionGuidsAreStablePerPortAndDistinct) {
  EFI_GUID  First  = Kov::Host::StoragePartitionGuid (0);
  EFI_GUID  Again  = Kov::Host::StoragePartitionGuid (0);
  EFI_GUID  Second = Kov::Host::StoragePartitionGuid (1);
  EXPECT_EQ (std::memcmp (&First, &Again, sizeof (First)), 0);
  EXPECT_NE (std::memcmp (&First, &Second, sizeof (First)), 0);
  for (const EFI_GUID &Guid : { First, Second }) {
    // The top four bits of Data3 were forced to 0100 and the top two of Data4[0] to 10, so the
    // shifts give 4 and 2 whatever the hash was.
    EXPECT_EQ (Guid.Data3 >> 12, 4) << "version 4";
    EXPECT_EQ (Guid.Data4[0] >> 6, 2) << "the standard variant";
  }
}

using VolumeDevicePathTest = VolumeTest;

TEST_F (VolumeDevicePathTest, TheVolumeCarriesThePathOfItsOptions) {
  Kov::Host::FolderVolumeOptions  Options;
  // PartitionGuid is left alone here, so the volume must derive the GUID from its port.
  Options.Port            = 2;
  Options.PartitionBlocks = 0x4000;
  OpenVolume (Options);
  std::vector<UINT8>  Expected = Kov::Host::StoragePartitionDevicePath (2, Kov::Host::StoragePartitionGuid (2), 0x4000);
  // The size of Expected includes the end node, so equal bytes also mean that both paths end at
  // the same place.
  EXPECT_EQ (std::memcmp (mVolume->DevicePath (), Expected.data (), Expected.size ()), 0);

  constexpr EFI_GUID  kChosen = { 0x0B1A2C3D, 0x4E5F, 0x4A6B, { 0x8C, 0x7D, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB } };
  Options.PartitionGuid = kChosen;
  // The options are handed over on opening, so the chosen GUID needs a new volume. It must appear
  // unchanged in place of the one derived from port 2.
  OpenVolume (Options);
  Expected = Kov::Host::StoragePartitionDevicePath (2, kChosen, 0x4000);
  EXPECT_EQ (std::memcmp (mVolume->DevicePath (), Expected.data (), Expected.size ()), 0);
}

} // namespace
} // namespace Kov::Test
