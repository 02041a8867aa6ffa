/** @file
  LoadImage: an image from a buffer or a file, placed in the arena, with
  its loaded-image protocols on a new handle; and the platform's own image
  handle.
**/

#include "BootServicesInternal.h"

#include <Protocol/DevicePath.h>

#include "HostDevicePath.h"

#include <algorithm>

namespace Kov::Host {

namespace {

constexpr char  kFirmwareImageName[] = "vorl-host";

/// The last component of a path that uses '\'.
std::string
LastComponent (
  const std::string  &Path
  )
{
  // "\EFI\BOOT\A.EFI" gives "A.EFI"; a text without '\' comes back whole.
  size_t  Separator = Path.find_last_of ('\\');

  return (Separator == std::string::npos) ? Path : Path.substr (Separator + 1);
}

} // namespace

// Makes the record by hand, since no file stands behind it: Image stays null, and so do the
// parent, the device and the paths. Once it is in mImages, IsImage accepts its handle, which lets
// the platform name it as the parent in LoadImage.
EFI_STATUS
HostFirmware::CreateFirmwareImage ()
{
  auto  Record = std::make_unique<IMAGE_RECORD> ();

  Record->Name               = kFirmwareImageName;
  Record->Started            = true;
  Record->Info.Revision      = EFI_LOADED_IMAGE_PROTOCOL_REVISION;
  Record->Info.SystemTable   = mSystemTable;
  Record->Info.ImageCodeType = EfiBootServicesCode;
  Record->Info.ImageDataType = EfiBootServicesData;

  PlatformScope  Scope (*this);
  // The null handle in the record asks for a new one. The database keeps the address of Info,
  // which stays valid because the record lives on the heap and only its unique_ptr moves into
  // mImages.
  EFI_STATUS     Status = mHandles->InstallProtocolInterface (&Record->Handle, &gEfiLoadedImageProtocolGuid,
                                                              EFI_NATIVE_INTERFACE, &Record->Info);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  mFirmwareImage              = Record->Handle;
  mImageNames[mFirmwareImage] = Record->Name;
  mImages[mFirmwareImage]     = std::move (Record);
  return EFI_SUCCESS;
}

EFI_STATUS
HostFirmware::LoadImage (
  IN  BOOLEAN                   BootPolicy,
  IN  EFI_HANDLE                ParentImageHandle,
  IN  EFI_DEVICE_PATH_PROTOCOL  *DevicePath OPTIONAL,
  IN  VOID                      *SourceBuffer OPTIONAL,
  IN  UINTN                     SourceSize,
  OUT EFI_HANDLE                *ImageHandle
  )
{
  // The parent must be loaded now; the handle of an unloaded image is refused.
  if ((ImageHandle == nullptr) || !IsImage (ParentImageHandle)) {
    return EFI_INVALID_PARAMETER;
  }

  if ((SourceBuffer == nullptr) && (DevicePath == nullptr)) {
    return EFI_NOT_FOUND;
  }

  if ((DevicePath != nullptr) && (DevicePathSize (DevicePath) == 0)) {
    return EFI_INVALID_PARAMETER;
  }

  // From here on the platform is the current image, so the new image's handle and protocols are
  // not charged to the image that called LoadImage.
  PlatformScope              Scope (*this);
  std::vector<UINT8>         FileData;
  std::span<const UINT8>     File;
  EFI_HANDLE                 Device   = nullptr;
  // Stays the whole path unless a device is found for its first part.
  EFI_DEVICE_PATH_PROTOCOL   *FilePath = DevicePath;
  std::string                Path;
  EFI_STATUS                 Status;

  if (SourceBuffer != nullptr) {
    //
    // A buffer in the arena must lie wholly inside it; one elsewhere is
    // the platform's own.
    //
    EFI_PHYSICAL_ADDRESS  Source = ArenaAddress (SourceBuffer);
    // Only a buffer that starts in the arena is measured. One that starts 0x100 bytes before the
    // arena's end with a SourceSize of 0x200 is refused, as the loader would read past the end.
    if (mArena->Contains (Source, 1) && !mArena->Contains (Source, SourceSize)) {
      return EFI_LOAD_ERROR;
    }

    File = std::span<const UINT8> (static_cast<const UINT8 *> (SourceBuffer), SourceSize);
    if (DevicePath != nullptr) {
      EFI_DEVICE_PATH_PROTOCOL  *Remaining = DevicePath;
      // Finding no device is no error for a buffer: Device stays null and the path serves only as
      // a description.
      if (!EFI_ERROR (mHandles->LocateDevicePath (&gEfiDevicePathProtocolGuid, &Remaining, &Device))) {
        FilePath = Remaining;
      }

      std::u16string  Text;
      if (FilePathText (FilePath, Text)) {
        Path = Utf8FromUtf16 (Text);
      }
    }

    // Without a path, or with one that holds other nodes than file path nodes, the buffer's
    // address has to serve as the name.
    if (Path.empty ()) {
      Path = "image at " + HexText (Source);
    }
  } else {
    Status = ReadImageFile (DevicePath, FileData, Device, FilePath, Path);
    if (EFI_ERROR (Status)) {
      return Status;
    }

    // The span only refers to FileData, which must stay unchanged until the loader is done with
    // it.
    File = FileData;
  }

  //
  // The loader names the image by the last component of a host path.
  //
  std::string  HostPath = Path;
  // "\EFI\BOOT\A.EFI" becomes "/EFI/BOOT/A.EFI", from which the loader takes "A.EFI". Path keeps
  // its '\' for LastComponent in the message below.
  std::replace (HostPath.begin (), HostPath.end (), '\\', '/');

  auto         Record = std::make_unique<IMAGE_RECORD> ();
  std::string  Reason;
  // The record owns the loaded image from here, so each failure return below gives it up together
  // with the record.
  Status = PeCoffLoadImage (*mPages, File, HostPath, nullptr, Record->Image, Reason);
  if (EFI_ERROR (Status)) {
    Tell ("LoadImage: " + LastComponent (Path) + ": " + Reason);
    return Status;
  }

  const LoadedImage  &Image = *Record->Image;
  Record->Name               = Image.Name ();
  Record->Info.Revision      = EFI_LOADED_IMAGE_PROTOCOL_REVISION;
  Record->Info.ParentHandle  = ParentImageHandle;
  Record->Info.SystemTable   = mSystemTable;
  Record->Info.DeviceHandle  = Device;
  // Copied because the caller may free or change its path once LoadImage has returned.
  Record->Info.FilePath      = (FilePath != nullptr) ? CopyDevicePath (FilePath) : nullptr;
  Record->Info.ImageBase     = ArenaPointer (Image.ImageBase ());
  Record->Info.ImageSize     = Image.ImageSize ();
  Record->Info.ImageCodeType = Image.ImageCodeType ();
  Record->Info.ImageDataType = Image.ImageDataType ();
  Record->LoadedImagePath    = (DevicePath != nullptr) ? CopyDevicePath (DevicePath) : nullptr;
  // A null copy is a failure only where there was a path to copy. One copy may have succeeded, so
  // both are handed to PlatformFree.
  if (((FilePath != nullptr) && (Record->Info.FilePath == nullptr)) ||
      ((DevicePath != nullptr) && (Record->LoadedImagePath == nullptr)))
  {
    PlatformFree (Record->Info.FilePath);
    PlatformFree (Record->LoadedImagePath);
    return EFI_OUT_OF_RESOURCES;
  }

  // The copies may be freed after a failure because InstallImage withdraws what it had installed,
  // and no handle refers to them any more.
  Status = InstallImage (*Record);
  if (EFI_ERROR (Status)) {
    PlatformFree (Record->Info.FilePath);
    PlatformFree (Record->LoadedImagePath);
    return Status;
  }

  *ImageHandle                 = Record->Handle;
  mImageNames[Record->Handle] = Record->Name;
  // Record is emptied by the assignment itself, after its handle has been read as the key; it must
  // not be used below this line.
  mImages[Record->Handle]     = std::move (Record);
  return EFI_SUCCESS;
}

EFI_STATUS
HostFirmware::InstallImage (
  IMAGE_RECORD  &Record
  )
{
  // A local handle, so that Record.Handle is set only once both protocols are in place. The first
  // install creates the handle and the second adds to it.
  EFI_HANDLE  Handle = nullptr;
  EFI_STATUS  Status = mHandles->InstallProtocolInterface (&Handle, &gEfiLoadedImageProtocolGuid, EFI_NATIVE_INTERFACE,
                                                           &Record.Info);

  if (EFI_ERROR (Status)) {
    return Status;
  }

  // The interface is null for an image loaded without a device path; the protocol is installed all
  // the same.
  Status = mHandles->InstallProtocolInterface (&Handle, &gEfiLoadedImageDevicePathProtocolGuid, EFI_NATIVE_INTERFACE,
                                               Record.LoadedImagePath);
  if (EFI_ERROR (Status)) {
    // Takes back the first protocol, and with its last protocol the handle goes too. Otherwise the
    // database would keep a pointer into a record that LoadImage is about to destroy.
    mHandles->UninstallProtocolInterface (Handle, &gEfiLoadedImageProtocolGuid, &Record.Info);
    return Status;
  }

  Record.Handle = Handle;
  return EFI_SUCCESS;
}

} // namespace Kov::Host
