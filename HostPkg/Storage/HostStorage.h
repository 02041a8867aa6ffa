/** @file
  The test platform's storage: volumes over host folders (the simple file
  system and file protocols, FS0:, FS1:, ... one folder each) and block
  devices over image files (block I/O), each with the device path it would
  have on a machine.

  The platform creates one object per configured device and installs, on a
  handle of its own,
    - for a folder volume: FileSystem () under
      gEfiSimpleFileSystemProtocolGuid and DevicePath () under
      gEfiDevicePathProtocolGuid;
    - for a block image: BlockIo () under gEfiBlockIoProtocolGuid and
      DevicePath () under gEfiDevicePathProtocolGuid.
  The object must outlive the handle: images call through its tables.
  Destroying a volume closes every file still open on it; an image that
  calls through such a handle afterwards gets EFI_INVALID_PARAMETER.

  Device paths.  All devices hang off one SATA controller of a PC chipset,
  the storage is numbered by its place in the platform's configuration
  (Port), and nothing in a path depends on where the folder or image lies on
  the host, so mapping names and device-path texts are the same on every
  run and every machine:
    folder volume  PciRoot(0x0)/Pci(0x1F,0x2)/Sata(Port,0xFFFF,0x0)/
                   HD(1,GPT,<partition GUID>,0x800,<PartitionBlocks>)
    block image    PciRoot(0x0)/Pci(0x1F,0x2)/Sata(Port,0xFFFF,0x0)
  A volume is the first GPT partition of its disk, starting at 1 MiB; its
  partition GUID is derived from Port unless the options name one.  Two
  devices must not share a port.

  Folder volumes behave like FAT:
    - names are looked up without regard to case and keep the case they
      were created with; a name has at most 255 characters, none of them a
      control character or one of \ / : * ? " < > |;
    - paths use '\' and may hold "." and ".."; a leading '\' starts at the
      root; relative to a file, "." is the file and ".." its directory;
      nothing can reach above the root, and symbolic links are never
      followed: they do not appear in the volume at all, nor do host entries
      that are neither files nor directories or whose names FAT could not
      hold;
    - a subdirectory lists "." and ".." first, the root does not; the other
      entries come sorted by name without regard to case (FAT's order would
      be creation order, which the host does not keep);
    - the read-only attribute of a file is its owner's write permission on
      the host; hidden, system and archive, and the read-only attribute of a
      directory (which, as on FAT, protects only the entry itself), are kept
      in the extended attribute user.vorl.attributes of the host entry, or,
      where the host file system has no extended attributes or the options
      say AttributesInMemory, in a table in memory for the run; a file
      without a kept value has the archive attribute, a directory none;
      new files get the archive attribute, and so does a file when it is
      written;
    - times are the host's, to the second, in UTC with an unspecified time
      zone; the creation time is the host's birth time where it records one
      (else the modification time); a directory's size is 0;
      a file's physical size is its size rounded up to ClusterSize;
    - the volume label has at most 11 characters; it is kept like the
      attributes (user.vorl.label on the root), and a kept label wins over
      the configured one;
    - a creation time set through SetInfo is kept the same way
      (user.vorl.createtime); a time of all zero bytes in SetInfo leaves
      that time as it is;
    - SetInfo renames or moves an entry within the volume when FileName
      differs (a path from the entry's directory, or from the root with a
      leading '\'); a handle opened for reading may change the attributes
      only;
    - the token-based members complete at once; when the token names an
      event, SignalEvent signals it and the member returns EFI_SUCCESS, the
      result being in the token (without a SignalEvent such a request is
      EFI_UNSUPPORTED).
**/

#ifndef KOV_HOST_STORAGE_H_
#define KOV_HOST_STORAGE_H_

#include <Uefi.h>

#include <Protocol/BlockIo.h>
#include <Protocol/DevicePath.h>
#include <Protocol/SimpleFileSystem.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kov::Host {

/// Signals an event (the platform's SignalEvent).
using StorageSignalEvent = std::function<void (EFI_EVENT Event)>;

//
// Device paths.
//
inline constexpr UINT8   kStoragePciDevice              = 0x1F;
inline constexpr UINT8   kStoragePciFunction            = 0x02;
inline constexpr UINT64  kVolumePartitionStart          = 0x800;
inline constexpr UINT64  kDefaultVolumePartitionBlocks  = 0x100000;

/// The GUID of the partition that a volume on Port stands for, when the
/// options name none: the same for the same port on every run.
EFI_GUID
StoragePartitionGuid (
  UINT16  Port
  );

/// PciRoot(0x0)/Pci(0x1F,0x2)/Sata(Port,0xFFFF,0x0): the disk on Port.
std::vector<UINT8>
StorageDiskDevicePath (
  UINT16  Port
  );

/// The disk's path followed by HD(1,GPT,PartitionGuid,0x800,
/// PartitionBlocks): its first partition.
std::vector<UINT8>
StoragePartitionDevicePath (
  UINT16          Port,
  const EFI_GUID  &PartitionGuid,
  UINT64          PartitionBlocks
  );

//
// Folder volumes.
//
struct FolderVolumeOptions {
  std::string                Folder;                 // the host folder that is the volume's root
  UINT16                     Port = 0;               // place in the platform's storage configuration
  bool                       ReadOnly = false;       // a write-protected medium
  std::u16string             Label;                  // used when the folder keeps no label of its own
  bool                       AttributesInMemory = false;  // never write extended attributes on the host
  UINT32                     ClusterSize = 4096;     // BlockSize of EFI_FILE_SYSTEM_INFO, a power of two
  UINT64                     PartitionBlocks = kDefaultVolumePartitionBlocks;
  std::optional<EFI_GUID>    PartitionGuid;          // else StoragePartitionGuid (Port)
  StorageSignalEvent         SignalEvent;            // for the token-based file members
};

class FolderVolume {
public:
  /// A volume over Options.Folder, or null with a message in Error when
  /// the folder cannot be opened or an option is wrong.
  static std::unique_ptr<FolderVolume>
  Open (
    FolderVolumeOptions  Options,
    std::string          &Error
    );

  virtual
  ~FolderVolume () = default;

  virtual EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *
  FileSystem () = 0;

  virtual EFI_DEVICE_PATH_PROTOCOL *
  DevicePath () = 0;

  /// Number of file handles open on the volume (tests check for leaks).
  virtual size_t
  OpenFileCount () const = 0;

  /// TRUE when attributes and the label are kept in memory for this run.
  virtual bool
  AttributesInMemory () const = 0;
};

//
// Block images.
//
struct BlockImageOptions {
  std::string    Path;                   // the image file; its size gives the number of blocks
  UINT16         Port = 0;               // place in the platform's storage configuration
  bool           ReadOnly = false;       // a write-protected medium
  UINT32         BlockSize = 512;        // a power of two, at least 512
  UINT32         IoAlign = 0;            // 0 or a power of two
  bool           RemovableMedia = false;
};

class BlockImage {
public:
  /// A block device over Options.Path, or null with a message in Error
  /// when the image cannot be opened, holds not even one block, or an
  /// option is wrong.  Bytes after the last whole block are not used.
  static std::unique_ptr<BlockImage>
  Open (
    BlockImageOptions  Options,
    std::string        &Error
    );

  virtual
  ~BlockImage () = default;

  virtual EFI_BLOCK_IO_PROTOCOL *
  BlockIo () = 0;

  virtual EFI_DEVICE_PATH_PROTOCOL *
  DevicePath () = 0;

  /// Another medium was put in: the medium gets a new MediaId (callers
  /// holding the old one get EFI_MEDIA_CHANGED) and its size is read again
  /// from the image file.
  virtual void
  ChangeMedia () = 0;
};

} // namespace Kov::Host

#endif // KOV_HOST_STORAGE_H_
