/** @file
  Reading an image file through the simple file system that a device path
  leads to.
**/

#include "BootServicesInternal.h"

#include <Guid/FileInfo.h>
#include <Protocol/DevicePath.h>
#include <Protocol/SimpleFileSystem.h>

#include "HostDevicePath.h"

namespace Kov::Host {

namespace {

//
// A file handle that is closed however the read ends.
//
class FileCloser {
public:
  explicit FileCloser (
    EFI_FILE_PROTOCOL  *File
    ) : mFile (File)
  {
  }

  ~FileCloser ()
  {
    // Null is allowed and means there is nothing to close.
    if (mFile != nullptr) {
      mFile->Close (mFile);
    }
  }

  // A copy would close the same file a second time.
  FileCloser (const FileCloser &)            = delete;
  FileCloser &operator= (const FileCloser &) = delete;

private:
  EFI_FILE_PROTOCOL  *mFile;
};

// Asks for the file's size first, then reads until that many bytes have arrived. On failure
// Problem holds the rest of a sentence that ReadImageFile puts after the file's name.
EFI_STATUS
ReadWholeFile (
  EFI_FILE_PROTOCOL   *File,
  std::vector<UINT8>  &Data,
  std::string         &Problem
  )
{
  UINTN       InfoSize = 0;
  // With no buffer, the expected answer is EFI_BUFFER_TOO_SMALL with the needed size in InfoSize.
  // Success would be no use here, and a size below the fixed part of EFI_FILE_INFO would leave
  // fields read below outside the buffer.
  EFI_STATUS  Status   = File->GetInfo (File, &gEfiFileInfoGuid, &InfoSize, nullptr);

  if (Status != EFI_BUFFER_TOO_SMALL || InfoSize < SIZE_OF_EFI_FILE_INFO) {
    Problem = "its information cannot be read";
    return EFI_DEVICE_ERROR;
  }

  // UINT64 elements give EFI_FILE_INFO the alignment its 64-bit fields need. The count rounds up:
  // 90 bytes take (90 + 7) / 8 = 12 elements, or 96 bytes.
  std::vector<UINT64>  Info ((InfoSize + sizeof (UINT64) - 1) / sizeof (UINT64));
  Status = File->GetInfo (File, &gEfiFileInfoGuid, &InfoSize, Info.data ());
  if (EFI_ERROR (Status)) {
    Problem = "its information cannot be read";
    return EFI_DEVICE_ERROR;
  }

  const auto  *FileInfo = reinterpret_cast<const EFI_FILE_INFO *> (Info.data ());
  if ((FileInfo->Attribute & EFI_FILE_DIRECTORY) != 0) {
    Problem = "it is a directory";
    return EFI_NOT_FOUND;
  }

  // Tested before the resize, so a file system that reports a huge size cannot cause a huge
  // allocation.
  if (FileInfo->FileSize > kPeCoffMaxImageSize) {
    Problem = "it is larger than any image the platform loads";
    return EFI_LOAD_ERROR;
  }

  Data.resize (static_cast<size_t> (FileInfo->FileSize));
  UINTN  Done = 0;
  while (Done < Data.size ()) {
    UINTN  Size = Data.size () - Done;
    Status = File->Read (File, &Size, Data.data () + Done);
    // A read may deliver less than asked, and the loop then asks for the rest. Zero bytes before
    // the reported size is reached counts as a failure, since the loop would otherwise never end.
    // An empty file skips the loop and succeeds with empty Data.
    if (EFI_ERROR (Status) || (Size == 0)) {
      Problem = "it cannot be read";
      return EFI_DEVICE_ERROR;
    }

    Done += Size;
  }

  return EFI_SUCCESS;
}

} // namespace

bool
FilePathText (
  const EFI_DEVICE_PATH_PROTOCOL  *FilePath,
  std::u16string                  &Text
  )
{
  // After a FALSE return Text may hold the names joined so far, so callers must go by the result.
  Text.clear ();
  if (DevicePathSize (FilePath) == 0) {
    return false;
  }

  //
  // Every node is a file path node; their names join with one '\' between
  // them, as a path split over several nodes was meant.
  //
  const auto  *Node = reinterpret_cast<const UINT8 *> (FilePath);
  // The walk relies on the size check above: it needs an end node, and a node length of 0 would
  // hold it on the same node forever.
  while (Node[0] != END_DEVICE_PATH_TYPE) {
    // Put together from bytes because nodes may lie at odd addresses. Bytes 0x1A 0x00 give 26: a
    // 4-byte header and 11 characters, the terminator included.
    UINT16  Length = static_cast<UINT16> (Node[2] | (Node[3] << 8));
    if ((Node[0] != MEDIA_DEVICE_PATH) || (Node[1] != MEDIA_FILEPATH_DP)) {
      return false;
    }

    std::u16string  Name;
    // Takes whole characters only. With Length 9 the offsets are 4 and 6; at 8 the test 9 < 9
    // fails and the odd last byte is left out.
    for (UINTN Offset = sizeof (EFI_DEVICE_PATH_PROTOCOL); Offset + 1 < Length; Offset += sizeof (CHAR16)) {
      CHAR16  Character = static_cast<CHAR16> (Node[Offset] | (Node[Offset + 1] << 8));
      if (Character == u'\0') {
        break;
      }

      Name.push_back (Character);
    }

    // "\EFI" and "BOOT" become "\EFI\BOOT", while "\EFI\" and "BOOT" join as they are.
    if (!Text.empty () && !Name.empty () && (Text.back () != u'\\') && (Name.front () != u'\\')) {
      Text.push_back (u'\\');
    }

    Text += Name;
    Node += Length;
  }

  return !Text.empty ();
}

EFI_STATUS
HostFirmware::ReadImageFile (
  IN  EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  OUT std::vector<UINT8>        &File,
  OUT EFI_HANDLE                &Device,
  OUT EFI_DEVICE_PATH_PROTOCOL  *&FilePath,
  OUT std::string               &Name
  )
{
  if (DevicePathSize (DevicePath) == 0) {
    return EFI_INVALID_PARAMETER;
  }

  // LocateDevicePath moves this pointer past the part that names the device, so it works on a copy
  // and leaves DevicePath at the start.
  EFI_DEVICE_PATH_PROTOCOL  *Remaining = DevicePath;
  EFI_STATUS                Status     = mHandles->LocateDevicePath (&gEfiSimpleFileSystemProtocolGuid, &Remaining,
                                                                     &Device);
  std::u16string            Path;

  if (EFI_ERROR (Status) || !FilePathText (Remaining, Path)) {
    return EFI_NOT_FOUND;
  }

  // Points into the caller's path and is no copy; LoadImage duplicates it before keeping it.
  FilePath = Remaining;
  Name     = Utf8FromUtf16 (Path);

  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL  *FileSystem = nullptr;
  EFI_FILE_PROTOCOL                *Root       = nullptr;
  EFI_FILE_PROTOCOL                *Opened     = nullptr;

  Status = mHandles->HandleProtocol (Device, &gEfiSimpleFileSystemProtocolGuid, reinterpret_cast<VOID **> (&FileSystem));
  if (EFI_ERROR (Status) || EFI_ERROR (FileSystem->OpenVolume (FileSystem, &Root))) {
    Tell ("LoadImage: the volume of " + Name + " cannot be opened");
    return EFI_DEVICE_ERROR;
  }

  FileCloser  CloseRoot (Root);
  Status = Root->Open (Root, &Opened, Path.c_str (), EFI_FILE_MODE_READ, 0);
  if (EFI_ERROR (Status)) {
    return EFI_NOT_FOUND;
  }

  // Declared after CloseRoot and so destroyed before it: the file closes while its volume's root
  // is still open.
  FileCloser   CloseFile (Opened);
  std::string  Problem;
  Status = ReadWholeFile (Opened, File, Problem);
  if (EFI_ERROR (Status)) {
    Tell ("LoadImage: " + Name + ": " + Problem);
  }

  return Status;
}

} // namespace Kov::Host
