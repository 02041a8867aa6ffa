/** @file
  The table of loaded images.
**/

#include <Core/LoadedImageTable.h>

#include <atomic>

namespace Kov::Host {

namespace {

//
// A slot's bounds are written before its image pointer is published and
// cleared after it is withdrawn, so a reader that sees the pointer sees the
// bounds that belong to it.
//
struct IMAGE_SLOT {
  std::atomic<const LoadedImage *>    Image;
  std::atomic<UINT64>                 Start;
  std::atomic<UINT64>                 End;
};

IMAGE_SLOT  mSlots[kMaxLoadedImages];

} // namespace

EFI_STATUS
LoadedImageTableAdd (
  const LoadedImage  *Image
  )
{
  for (IMAGE_SLOT &Slot : mSlots) {
    const LoadedImage  *Empty = nullptr;
    if (Slot.Image.load () != nullptr) {
      continue;
    }

    Slot.Start.store (Image->ImageBase ());
    Slot.End.store (Image->ImageBase () + Image->ImageSize ());
    if (Slot.Image.compare_exchange_strong (Empty, Image)) {
      return EFI_SUCCESS;
    }
  }

  return EFI_OUT_OF_RESOURCES;
}

VOID
LoadedImageTableRemove (
  const LoadedImage  *Image
  )
{
  for (IMAGE_SLOT &Slot : mSlots) {
    const LoadedImage  *Expected = Image;
    if (Slot.Image.compare_exchange_strong (Expected, nullptr)) {
      Slot.Start.store (0);
      Slot.End.store (0);
      return;
    }
  }
}

const LoadedImage *
LoadedImageTableFind (
  UINT64  Address
  )
{
  for (IMAGE_SLOT &Slot : mSlots) {
    const LoadedImage  *Image = Slot.Image.load ();
    if (Image != nullptr && Address >= Slot.Start.load () && Address < Slot.End.load ()) {
      return Image;
    }
  }

  return nullptr;
}

} // namespace Kov::Host
