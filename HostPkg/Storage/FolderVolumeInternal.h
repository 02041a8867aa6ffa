/** @file
  The insides of a folder volume: the tree of open entries, the open file
  handles, and the volume that owns them.

  Every handle refers to a node of the tree.  A node knows only its parent
  and its host name, so that renaming or moving a directory moves every
  open entry below it along; the path of a node on the host is found by
  walking up to the root.  Nodes live while a handle or a child node refers
  to them.

  Host paths are never handed to the host as one string: every step opens
  one component relative to the directory before it, never following a
  symbolic link, starting from the descriptor of the volume's root.  So a
  name from an image cannot reach anything outside the folder, whatever the
  folder holds.
**/

#ifndef KOV_HOST_STORAGE_FOLDER_VOLUME_INTERNAL_H_
#define KOV_HOST_STORAGE_FOLDER_VOLUME_INTERNAL_H_

#include "HostStorage.h"
#include "HostFiles.h"
#include "MetadataStore.h"
#include "NameIndex.h"

#include <Guid/FileInfo.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kov::Host {

class FolderVolumeImpl;

/// An entry of the volume that is open, or lies on the way to one.
class FileNode : public std::enable_shared_from_this<FileNode> {
public:
  static std::shared_ptr<FileNode>
  MakeRoot ();

  FileNode (
    std::shared_ptr<FileNode>  Parent,
    std::string                Name
    );

  ~FileNode ();
  FileNode (const FileNode &)            = delete;
  FileNode &operator= (const FileNode &) = delete;

  /// The node of the entry Name inside this directory, made when missing.
  std::shared_ptr<FileNode>
  Child (
    const std::string  &Name
    );

  /// Host names from the root down to this entry (empty for the root).
  std::vector<std::string>
  Path () const;

  bool
  IsRoot () const
  {
    return mParent == nullptr;
  }

  bool
  IsDeleted () const
  {
    return mDeleted;
  }

  const std::string &
  Name () const
  {
    return mName;
  }

  const std::shared_ptr<FileNode> &
  Parent () const
  {
    return mParent;
  }

  /// The entry is gone from the host: the node leaves its directory.
  void
  MarkDeleted ();

  /// The entry was renamed on the host to NewName inside NewParent.
  void
  MoveTo (
    const std::shared_ptr<FileNode>  &NewParent,
    std::string                      NewName
    );

private:
  void
  Detach ();

  std::shared_ptr<FileNode>                          mParent;
  std::string                                        mName;
  bool                                               mDeleted = false;
  std::map<std::string, std::weak_ptr<FileNode> >    mChildren;
};

/// A visible entry of a host directory.
struct DirectoryEntry {
  std::string       HostName;
  std::u16string    Name;
};

/// Where a path leads.
struct ResolvedName {
  /// Host names from the root to the target (empty for the root).  When
  /// the target does not exist, the last one is the caller's name in UTF-8.
  std::vector<std::string>    Path;

  /// The directory that holds the target; not valid for the root.
  UniqueFd                    ParentFd;

  bool                        Exists      = false;
  bool                        IsDirectory = false;
};

/// One open file handle.  The image holds the address of Protocol.
class OpenFile {
public:
  OpenFile (
    FolderVolumeImpl           &Volume,
    std::shared_ptr<FileNode>  Node,
    UniqueFd                   Fd,
    bool                       IsDirectory,
    bool                       Writable
    );

  ~OpenFile ();
  OpenFile (const OpenFile &)            = delete;
  OpenFile &operator= (const OpenFile &) = delete;

  /// The open file whose protocol This is, or null when This is not a live
  /// handle (closed, or never one of ours).
  static OpenFile *
  FromProtocol (
    EFI_FILE_PROTOCOL  *This
    );

  EFI_FILE_PROTOCOL *
  Protocol ()
  {
    return &mProtocol;
  }

  //
  // The file protocol's members.  Close and Delete destroy the object.
  //
  EFI_STATUS
  Open (
    EFI_FILE_PROTOCOL  **NewHandle,
    CONST CHAR16       *FileName,
    UINT64             OpenMode,
    UINT64             Attributes
    );

  EFI_STATUS
  Close ();

  EFI_STATUS
  Delete ();

  EFI_STATUS
  Read (
    UINTN  *BufferSize,
    VOID   *Buffer
    );

  EFI_STATUS
  Write (
    UINTN  *BufferSize,
    VOID   *Buffer
    );

  EFI_STATUS
  GetPosition (
    UINT64  *Position
    );

  EFI_STATUS
  SetPosition (
    UINT64  Position
    );

  EFI_STATUS
  GetInfo (
    CONST EFI_GUID  *InformationType,
    UINTN           *BufferSize,
    VOID            *Buffer
    );

  EFI_STATUS
  SetInfo (
    CONST EFI_GUID  *InformationType,
    UINTN           BufferSize,
    VOID            *Buffer
    );

  EFI_STATUS
  Flush ();

  EFI_STATUS
  OpenEx (
    EFI_FILE_PROTOCOL  **NewHandle,
    CONST CHAR16       *FileName,
    UINT64             OpenMode,
    UINT64             Attributes,
    EFI_FILE_IO_TOKEN  *Token
    );

  EFI_STATUS
  ReadEx (
    EFI_FILE_IO_TOKEN  *Token
    );

  EFI_STATUS
  WriteEx (
    EFI_FILE_IO_TOKEN  *Token
    );

  EFI_STATUS
  FlushEx (
    EFI_FILE_IO_TOKEN  *Token
    );

private:
  struct RenamePlan;

  EFI_STATUS
  ReadDirectory (
    UINTN  *BufferSize,
    VOID   *Buffer
    );

  /// The information record of the directory entry at Index, or nothing
  /// when the entry has gone since the listing was taken.
  std::optional<std::vector<UINT8> >
  DirectoryEntryInfo (
    size_t  Index
    );

  EFI_STATUS
  SetFileInformation (
    UINTN       BufferSize,
    const VOID  *Buffer
    );

  EFI_STATUS
  PlanRename (
    std::u16string_view  NewName,
    RenamePlan           &Plan
    );

  EFI_STATUS
  Rename (
    RenamePlan  &Plan
    );

  EFI_STATUS
  SetLabel (
    std::u16string_view  Label
    );

  /// Removes the entry from the host for Delete; FALSE when it cannot.
  bool
  RemoveEntry ();

  /// EFI_SUCCESS when the request of Token can be served.
  EFI_STATUS
  CheckToken (
    const EFI_FILE_IO_TOKEN  *Token
    ) const;

  /// Finishes a token-based request that Status ended.
  EFI_STATUS
  Complete (
    EFI_FILE_IO_TOKEN  *Token,
    EFI_STATUS         Status
    );

  EFI_FILE_PROTOCOL                  mProtocol;
  FolderVolumeImpl                   &mVolume;
  std::shared_ptr<FileNode>          mNode;
  UniqueFd                           mFd;
  bool                               mIsDirectory;
  bool                               mWritable;
  UINT64                             mPosition = 0;
  bool                               mArchiveMarked = false;

  //
  // A directory's entries, listed when a read starts at position 0.
  //
  std::optional<std::vector<DirectoryEntry> >    mEntries;
};

class FolderVolumeImpl final : public FolderVolume {
public:
  FolderVolumeImpl (
    FolderVolumeOptions  Options,
    UniqueFd             Root
    );

  ~FolderVolumeImpl () override;

  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *
  FileSystem () override
  {
    return &mFileSystem.Protocol;
  }

  EFI_DEVICE_PATH_PROTOCOL *
  DevicePath () override
  {
    return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(mDevicePath.data ());
  }

  size_t
  OpenFileCount () const override
  {
    return mFiles.size ();
  }

  bool
  AttributesInMemory () const override
  {
    return mMetadata.InMemory ();
  }

  EFI_STATUS
  OpenVolume (
    EFI_FILE_PROTOCOL  **Root
    );

  //
  // For the open files.
  //
  const FolderVolumeOptions &
  Options () const
  {
    return mOptions;
  }

  bool
  IsReadOnly () const
  {
    return mOptions.ReadOnly;
  }

  int
  RootFd () const
  {
    return mRoot.Get ();
  }

  MetadataStore &
  Metadata ()
  {
    return mMetadata;
  }

  const std::u16string &
  Label () const
  {
    return mLabel;
  }

  EFI_STATUS
  SaveLabel (
    std::u16string_view  Label
    );

  /// Hands File to the volume; returns the protocol the image gets.
  EFI_FILE_PROTOCOL *
  AddFile (
    std::unique_ptr<OpenFile>  File
    );

  /// Closes File: the object is gone when this returns.
  void
  DestroyFile (
    OpenFile  *File
    );

  /// The node at Path (host names from the root), made when missing.
  std::shared_ptr<FileNode>
  NodeAt (
    const std::vector<std::string>  &Path
    );

  //
  // The host side (PathResolution.cpp).
  //

  /// Opens the directory at Path, one component after the other; an
  /// invalid descriptor (errno set) when it cannot.
  UniqueFd
  OpenDirectory (
    const std::vector<std::string>  &Path
    );

  /// The visible entry of DirFd named Name without regard to case: the
  /// entry of exactly that name when there is one, else the first match
  /// in byte order of the host names.
  std::optional<std::string>
  FindEntry (
    int                  DirFd,
    std::u16string_view  Name,
    bool                 &IsDirectory
    );

  /// The visible entries of DirFd, in the order a directory read gives.
  std::vector<DirectoryEntry>
  ListDirectory (
    int  DirFd
    );

  /// Follows Name from the directory Base (or from the root, for a name
  /// that starts with '\').  EFI_INVALID_PARAMETER for a name FAT could not
  /// hold, EFI_NOT_FOUND when a directory on the way is missing or the
  /// path climbs above the root; a missing last component is not an error
  /// (Exists is FALSE).
  EFI_STATUS
  Resolve (
    const FileNode       &Base,
    std::u16string_view  Name,
    ResolvedName         &Result
    );

  //
  // Attributes and information (FileAttributes.cpp).  Fd reaches the
  // entry (any kind of descriptor) and Stat is its status.
  //

  /// The EFI_FILE_* attributes of the entry.
  UINT64
  AttributesOf (
    int             Fd,
    const HostStat  &Stat
    );

  /// Gives the entry the attributes Attributes (the directory bit is
  /// ignored).  Fd must be an open descriptor, not an O_PATH one.
  EFI_STATUS
  SetAttributes (
    int             Fd,
    const HostStat  &Stat,
    UINT64          Attributes
    );

  /// The creation time of the entry, in seconds since 1970.
  INT64
  CreateTimeOf (
    int             Fd,
    const HostStat  &Stat
    );

  /// The EFI_FILE_INFO record of the entry under the name Name.
  std::vector<UINT8>
  FileInfoRecord (
    std::u16string_view  Name,
    int                  Fd,
    const HostStat       &Stat
    );

  /// The EFI_FILE_SYSTEM_INFO record of the volume, or nothing when the
  /// host cannot tell its size.
  std::optional<std::vector<UINT8> >
  FileSystemInfoRecord ();

  void
  SignalEvent (
    EFI_EVENT  Event
    ) const
  {
    mOptions.SignalEvent (Event);
  }

  bool
  CanSignalEvents () const
  {
    return static_cast<bool>(mOptions.SignalEvent);
  }

private:
  struct FileSystemRecord {
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL    Protocol;
    FolderVolumeImpl                   *Owner;
  };

  static EFI_STATUS EFIAPI
  OpenVolumeThunk (
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL  *This,
    EFI_FILE_PROTOCOL                **Root
    );

  FolderVolumeOptions                                mOptions;
  UniqueFd                                           mRoot;
  MetadataStore                                      mMetadata;
  std::u16string                                     mLabel;
  std::shared_ptr<FileNode>                          mRootNode;
  std::vector<UINT8>                                 mDevicePath;
  FileSystemRecord                                   mFileSystem;
  std::map<OpenFile *, std::unique_ptr<OpenFile> >   mFiles;
  NameIndex                                          mNames;
};

/// Copies Record to the caller's buffer with the file protocol's size
/// probe: EFI_BUFFER_TOO_SMALL and the needed size in *BufferSize when it
/// does not fit.
EFI_STATUS
CopyRecordOut (
  const std::vector<UINT8>  &Record,
  UINTN                     *BufferSize,
  VOID                      *Buffer
  );

} // namespace Kov::Host

#endif // KOV_HOST_STORAGE_FOLDER_VOLUME_INTERNAL_H_
