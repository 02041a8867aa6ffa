/** @file
  StartImage and Exit.

  StartImage keeps a context on the heap and calls the entry point; Exit
  stores the image's result in the context of the StartImage that started
  the calling image and jumps back into that StartImage, abandoning the
  image's frames (and the few trivially destructible frames of the
  platform's thunks above them).  A StartImage called by a started image
  pushes a context of its own, so that an Exit returns to the innermost
  StartImage, which is the one that belongs to the exiting image.
**/

#include "BootServicesInternal.h"

#include <Core/ImageEntry.h>

namespace Kov::Host {

namespace {

constexpr UINT16  kSubsystemEfiApplication = 10;

} // namespace

HostFirmware::START_CONTEXT *
HostFirmware::InnermostStart () const
{
  for (auto Entry = mRunning.rbegin (); Entry != mRunning.rend (); ++Entry) {
    if (Entry->Start != nullptr) {
      return Entry->Start;
    }
  }

  return nullptr;
}

bool
HostFirmware::IsRunning (
  EFI_HANDLE  Handle
  ) const
{
  for (const RUNNING_IMAGE &Entry : mRunning) {
    if (Entry.Image == Handle) {
      return true;
    }
  }

  return false;
}

EFI_STATUS
HostFirmware::StartImage (
  IN  EFI_HANDLE  ImageHandle,
  OUT UINTN       *ExitDataSize OPTIONAL,
  OUT CHAR16      **ExitData OPTIONAL
  )
{
  IMAGE_RECORD  *Record = FindImage (ImageHandle);

  if ((Record == nullptr) || Record->Started) {
    return EFI_INVALID_PARAMETER;
  }

  Record->Started = true;

  //
  // Nothing below is changed between setjmp and the jump back, so every
  // local keeps its value on the second return.
  //
  const auto     Start = std::make_unique<START_CONTEXT> ();
  const EFI_TPL  Tpl   = mEvents->CurrentTpl ();
  const size_t   Depth = mRunning.size ();

  Start->Image = ImageHandle;
  mRunning.push_back ({ ImageHandle, Start.get () });
  if (setjmp (Start->Jump) == 0) {
    Start->ExitStatus = CallImageEntryPoint (*Record->Image, ImageHandle, mSystemTable);
  }

  mRunning.resize (Depth);

  //
  // An image that left from a notification, or forgot a RestoreTPL, must
  // not leave its caller at a raised level.
  //
  if (mEvents->CurrentTpl () > Tpl) {
    Tell (Record->Name + " ended at TPL " + std::to_string (mEvents->CurrentTpl ()) + "; back to TPL " +
          std::to_string (Tpl));
    mEvents->RestoreTpl (Tpl);
  }

  if (ExitDataSize != nullptr) {
    *ExitDataSize = Start->ExitDataSize;
  }

  if (ExitData != nullptr) {
    *ExitData = Start->ExitData;
  } else if (Start->ExitData != nullptr) {
    mPool->FreePool (Start->ExitData);
  }

  //
  // Applications always go when they end; drivers only when they fail.
  //
  EFI_STATUS  Status = Start->ExitStatus;
  if ((Record->Image->Subsystem () == kSubsystemEfiApplication) || EFI_ERROR (Status)) {
    UnloadRecord (ImageHandle);
  }

  return Status;
}

EFI_STATUS
HostFirmware::Exit (
  IN EFI_HANDLE  ImageHandle,
  IN EFI_STATUS  ExitStatus,
  IN UINTN       ExitDataSize,
  IN CHAR16      *ExitData OPTIONAL
  )
{
  IMAGE_RECORD  *Record = FindImage (ImageHandle);

  if ((Record == nullptr) || (Record->Image == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  if (!Record->Started) {
    UnloadRecord (ImageHandle);
    return EFI_SUCCESS;
  }

  START_CONTEXT  *Start = InnermostStart ();
  if ((Start == nullptr) || (Start->Image != ImageHandle)) {
    return EFI_INVALID_PARAMETER;
  }

  Start->ExitStatus   = ExitStatus;
  Start->ExitData     = nullptr;
  Start->ExitDataSize = 0;

  //
  // Exit data belongs to a failure only, and must be pool memory, which the
  // caller of StartImage frees: anything else is not passed on, and a size
  // beyond the block is cut to the block.
  //
  if (EFI_ERROR (ExitStatus) && (ExitData != nullptr)) {
    const POOL_BLOCK  *Block = mPool->Find (ExitData);
    if (Block == nullptr) {
      Tell ("Exit: the exit data of " + Record->Name + " is not pool memory; it is dropped");
    } else {
      if (ExitDataSize > Block->Size) {
        Tell ("Exit: the exit data of " + Record->Name + " is " + std::to_string (Block->Size) + " bytes, not " +
              std::to_string (ExitDataSize));
      }

      Start->ExitData     = ExitData;
      Start->ExitDataSize = std::min<UINT64> (ExitDataSize, Block->Size);
    }
  }

  std::longjmp (Start->Jump, 1);
}

} // namespace Kov::Host
