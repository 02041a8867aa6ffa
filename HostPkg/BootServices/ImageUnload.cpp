/** @file
  UnloadImage, and the withdrawal of everything the platform did for an
  image that goes.
**/

#include "BootServicesInternal.h"

namespace Kov::Host {

namespace {

//
// The unload function is image code: UndefinedBehaviorSanitizer's
// function-type check would read a signature in front of it that the
// image does not have.
//
__attribute__ ((no_sanitize ("function")))
EFI_STATUS
CallUnload (
  EFI_IMAGE_UNLOAD  Unload,
  EFI_HANDLE        ImageHandle
  )
{
  return Unload (ImageHandle);
}

} // namespace

EFI_STATUS
HostFirmware::UnloadImage (
  IN EFI_HANDLE  ImageHandle
  )
{
  IMAGE_RECORD  *Record = FindImage (ImageHandle);

  if (Record == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  //
  // The firmware image stays, and so does an image whose code is on the
  // stack now.
  //
  if ((Record->Image == nullptr) || IsRunning (ImageHandle)) {
    return EFI_UNSUPPORTED;
  }

  if (Record->Started) {
    if (Record->Info.Unload == nullptr) {
      return EFI_UNSUPPORTED;
    }

    const size_t  Depth = mRunning.size ();
    mRunning.push_back ({ ImageHandle, nullptr });
    EFI_STATUS  Status = CallUnload (Record->Info.Unload, ImageHandle);
    mRunning.resize (Depth);
    if (EFI_ERROR (Status)) {
      return Status;
    }
  }

  UnloadRecord (ImageHandle);
  return EFI_SUCCESS;
}

VOID
HostFirmware::UnloadRecord (
  EFI_HANDLE  Handle
  )
{
  auto  Found = mImages.find (Handle);

  if (Found == mImages.end ()) {
    return;
  }

  PlatformScope                  Scope (*this);
  std::unique_ptr<IMAGE_RECORD>  Record = std::move (Found->second);
  mImages.erase (Found);

  //
  // The image's code goes with it: no timer or notification may call into
  // it any more, and no open of its may keep a protocol from going.
  //
  size_t  EventsLeftOpen = mEvents->CloseEventsOwnedBy (Handle);
  mHandles->CloseProtocolsOpenedBy (Handle);

  EFI_STATUS  PathStatus  = mHandles->UninstallProtocolInterface (Handle, &gEfiLoadedImageDevicePathProtocolGuid,
                                                                  Record->LoadedImagePath);
  EFI_STATUS  ImageStatus = mHandles->UninstallProtocolInterface (Handle, &gEfiLoadedImageProtocolGuid, &Record->Info);

  mUnloaded.push_back ({ Handle, Record->Name, EventsLeftOpen });
  Record->Image.reset ();
  if (EFI_ERROR (PathStatus) || EFI_ERROR (ImageStatus)) {
    //
    // Someone holds the protocols open in a way that keeps them; their
    // records must outlive the run, since images may still read them.
    //
    Tell ("UnloadImage: the loaded-image protocols of " + Record->Name + " stay installed (" +
          StatusText (EFI_ERROR (ImageStatus) ? ImageStatus : PathStatus) + ")");
    mStranded.push_back (std::move (Record));
    return;
  }

  PlatformFree (Record->Info.FilePath);
  PlatformFree (Record->LoadedImagePath);
}

} // namespace Kov::Host
