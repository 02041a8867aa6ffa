/** @file
  The device paths of the platform's storage: disks on the ports of one
  SATA controller of a PC chipset (device 0x1F, function 2, behind the
  first PCI root bridge), and volumes as the first GPT partition of their
  disk.
**/

#include "HostStorage.h"

#include <cstring>

namespace Kov::Host {
namespace {

/// Fills in the header of Node (a record of the node's full size) and
/// appends it to Path.
template <typename NODE>
void
AppendNode (
  std::vector<UINT8>  &Path,
  NODE                &Node,
  UINT8               Type,
  UINT8               SubType
  )
{
  static_assert (sizeof (NODE) <= 0xFFFF, "a node's length fits its header");
  Node.Header.Type      = Type;
  Node.Header.SubType   = SubType;
  Node.Header.Length[0] = (UINT8)(sizeof (NODE) & 0xFF);
  Node.Header.Length[1] = (UINT8)(sizeof (NODE) >> 8);
  const UINT8  *Bytes = reinterpret_cast<const UINT8 *>(&Node);
  Path.insert (Path.end (), Bytes, Bytes + sizeof (NODE));
}

void
AppendEnd (
  std::vector<UINT8>  &Path
  )
{
  struct {
    EFI_DEVICE_PATH_PROTOCOL    Header;
  } End = {};
  AppendNode (Path, End, END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE);
}

/// The path of the disk on Port, without its end node.
std::vector<UINT8>
DiskNodes (
  UINT16  Port
  )
{
  std::vector<UINT8>  Path;

  ACPI_HID_DEVICE_PATH  Root = {};
  Root.HID = EISA_PNP_ID (0x0A03);
  Root.UID = 0;
  AppendNode (Path, Root, ACPI_DEVICE_PATH, ACPI_DP);

  PCI_DEVICE_PATH  Pci = {};
  Pci.Device   = kStoragePciDevice;
  Pci.Function = kStoragePciFunction;
  AppendNode (Path, Pci, HARDWARE_DEVICE_PATH, HW_PCI_DP);

  //
  // Each disk sits on a port of its own, attached directly (no port
  // multiplier), as logical unit 0.
  //
  SATA_DEVICE_PATH  Sata = {};
  Sata.HBAPortNumber            = Port;
  Sata.PortMultiplierPortNumber = 0xFFFF;
  Sata.Lun                      = 0;
  AppendNode (Path, Sata, MESSAGING_DEVICE_PATH, MSG_SATA_DP);
  return Path;
}

/// 64-bit FNV-1a of Bytes, continuing from Hash.
UINT64
Fnv1a (
  UINT64       Hash,
  const void   *Bytes,
  size_t       Size
  )
{
  const UINT8  *Byte = static_cast<const UINT8 *>(Bytes);
  for (size_t Index = 0; Index < Size; Index++) {
    Hash ^= Byte[Index];
    Hash *= 0x100000001B3ULL;
  }

  return Hash;
}

} // namespace

EFI_GUID
StoragePartitionGuid (
  UINT16  Port
  )
{
  static constexpr char  kSalt[] = "Vorl storage partition";
  UINT64                 High    = Fnv1a (0xCBF29CE484222325ULL, kSalt, sizeof (kSalt));
  High = Fnv1a (High, &Port, sizeof (Port));
  UINT64  Low = Fnv1a (High ^ 0x5555555555555555ULL, &Port, sizeof (Port));

  UINT8  Bytes[16];
  std::memcpy (Bytes, &High, sizeof (High));
  std::memcpy (Bytes + 8, &Low, sizeof (Low));

  EFI_GUID  Guid;
  std::memcpy (&Guid, Bytes, sizeof (Guid));

  //
  // A random-style (version 4) GUID of the standard variant, as partition
  // tools make them.
  //
  Guid.Data3    = (UINT16)((Guid.Data3 & 0x0FFF) | 0x4000);
  Guid.Data4[0] = (UINT8)((Guid.Data4[0] & 0x3F) | 0x80);
  return Guid;
}

std::vector<UINT8>
StorageDiskDevicePath (
  UINT16  Port
  )
{
  std::vector<UINT8>  Path = DiskNodes (Port);
  AppendEnd (Path);
  return Path;
}

std::vector<UINT8>
StoragePartitionDevicePath (
  UINT16          Port,
  const EFI_GUID  &PartitionGuid,
  UINT64          PartitionBlocks
  )
{
  std::vector<UINT8>  Path = DiskNodes (Port);

  HARDDRIVE_DEVICE_PATH  Partition = {};
  Partition.PartitionNumber = 1;
  Partition.PartitionStart  = kVolumePartitionStart;
  Partition.PartitionSize   = PartitionBlocks;
  std::memcpy (Partition.Signature, &PartitionGuid, sizeof (PartitionGuid));
  Partition.MBRType       = MBR_TYPE_EFI_PARTITION_TABLE_HEADER;
  Partition.SignatureType = SIGNATURE_TYPE_GUID;
  AppendNode (Path, Partition, MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP);

  AppendEnd (Path);
  return Path;
}

} // namespace Kov::Host
