/** @file
  Fuzz target for the image loader, which reads images from firmware
  volumes and files: the input is an image, read through a bounded read
  function; whatever ImageInfoRead accepts is loaded into a buffer of the
  extent it reported and relocated to another address.  Beyond not
  crashing and not asserting, every write must stay inside that buffer,
  which AddressSanitizer watches.
**/

#include <Library/PeCoffGetEntryPointLib.h>
#include <Library/PeCoffLib.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t  kMaximumInputBytes = 64 * 1024;
constexpr UINT64  kLargestExtent     = 16 * 1024 * 1024;

struct FUZZ_IMAGE {
  const uint8_t    *Data;
  size_t           Size;
};

RETURN_STATUS
EFIAPI
ReadFuzzImage (
  VOID *Handle, UINTN Offset, UINTN *ReadSize, VOID *Buffer
  )
{
  auto  *Image = static_cast<FUZZ_IMAGE *>(Handle);

  if (Offset >= Image->Size) {
    *ReadSize = 0;
    return RETURN_SUCCESS;
  }

  if (*ReadSize > Image->Size - Offset) {
    *ReadSize = Image->Size - Offset;
  }

  std::memcpy (Buffer, Image->Data + Offset, *ReadSize);
  return RETURN_SUCCESS;
}

} // namespace


extern "C" int
LLVMFuzzerTestOneInput (
  const uint8_t  *Data,
  size_t         Size
  )
{
  FUZZ_IMAGE          Image = { Data, (Size > kMaximumInputBytes) ? kMaximumInputBytes : Size };
  IMAGE_LOAD_CONTEXT  Context{};

  Context.ReadFunction = ReadFuzzImage;
  Context.ReadHandle   = &Image;
  if (RETURN_ERROR (ImageInfoRead (&Context)) || (Context.ImageExtent == 0) || (Context.ImageExtent > kLargestExtent)) {
    return 0;
  }

  //
  // The buffer is exactly the extent, on the largest section alignment an
  // image may ask for: any write past it is a fault.
  //
  VOID  *Memory = nullptr;

  if (posix_memalign (&Memory, 0x10000, (size_t)Context.ImageExtent) != 0) {
    return 0;
  }

  Context.ImageAddress = (UINTN)Memory;
  if (!RETURN_ERROR (ImageLoad (&Context))) {
    Context.LinkTarget = Context.ImageAddress + 0x10000;
    ImageRelocate (&Context);
    PeCoffLoaderGetMachineType (Memory);
  }

  std::free (Memory);
  return 0;
}
