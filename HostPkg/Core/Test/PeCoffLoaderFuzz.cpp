/** @file
  Fuzz target of the PE/COFF loader: any file offered as an image.

  A file the loader accepts must lie wholly in the arena, be found by its
  entry point in the table of loaded images, and give back every page when
  it is unloaded; a file it refuses must leave nothing allocated.
**/

#include <Core/LoadedImageTable.h>
#include <Core/PeCoffLoader.h>

#include <cstdlib>
#include <cstdio>

namespace {

constexpr size_t  kMaxInput = SIZE_1MB;

Kov::Host::PageAllocator &
Pages ()
{
  static std::unique_ptr<Kov::Host::MemoryArena>    Arena;
  static std::unique_ptr<Kov::Host::PageAllocator>  Allocator;

  if (Allocator == nullptr) {
    std::string  Error;
    Arena = Kov::Host::MemoryArena::Create (Kov::Host::kArenaDefaultBase, 64 * SIZE_1MB, Error);
    if (Arena == nullptr) {
      std::fprintf (stderr, "%s\n", Error.c_str ());
      std::abort ();
    }

    Allocator = std::make_unique<Kov::Host::PageAllocator> (*Arena);
  }

  return *Allocator;
}

} // namespace

extern "C"
int
LLVMFuzzerTestOneInput (
  const uint8_t  *Data,
  size_t         Size
  )
{
  if (Size > kMaxInput) {
    return 0;
  }

  Kov::Host::PageAllocator                 &Allocator = Pages ();
  UINT64                              FreePages  = Allocator.FreePageCount ();
  std::unique_ptr<Kov::Host::LoadedImage>  Image;
  std::string                         Reason;

  EFI_STATUS  Status = Kov::Host::PeCoffLoadImage (Allocator, std::span<const UINT8> (Data, Size), "Fuzz.efi", nullptr, Image,
                                              Reason);
  if (EFI_ERROR (Status)) {
    if (Image != nullptr || Reason.empty () || Allocator.FreePageCount () != FreePages) {
      __builtin_trap ();
    }

    return 0;
  }

  if (!Allocator.Arena ().Contains (Image->ImageBase (), Image->ImageSize ()) || !Image->Contains (Image->EntryPoint ()) ||
      Kov::Host::LoadedImageTableFind (Image->EntryPoint ()) != Image.get ())
  {
    __builtin_trap ();
  }

  Image.reset ();
  if (Allocator.FreePageCount () != FreePages) {
    __builtin_trap ();
  }

  return 0;
}
