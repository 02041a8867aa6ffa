/** @file
  Loading x86-64 PE/COFF images into the arena.

  An image is checked thoroughly before anything is placed (headers,
  sections, data directories, the entry point), then copied into pages of
  its code type, its uninitialised parts zeroed, its base relocations
  applied and its entry point resolved.  Every rejection comes with a reason
  in words, for the platform's messages.  Each load gets its own pages, so
  several images, and several copies of one image, live side by side with
  their own globals.

  Statuses follow LoadImage:
    EFI_LOAD_ERROR         the file is not a well-formed PE32+ image
    EFI_UNSUPPORTED        well formed, but not something this platform runs
                           (another machine or subsystem, imports, no
                           relocations and a base it cannot have)
    EFI_OUT_OF_RESOURCES   no room in the arena
**/

#ifndef HOST_CORE_PE_COFF_LOADER_H_
#define HOST_CORE_PE_COFF_LOADER_H_

#include <Core/PageAllocator.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kov::Host {

/// Images larger than this are refused before anything is allocated.
inline constexpr UINT32  kPeCoffMaxImageSize = 256 * SIZE_1MB;

struct PE_COFF_SECTION {
  std::string    Name;
  UINT32         VirtualAddress;
  UINT32         VirtualSize;        // the extent in memory
  UINT32         PointerToRawData;
  UINT32         CopySize;           // bytes copied from the file; the rest is zeroed
  UINT32         Characteristics;
};

/// What the headers of an image say, once they have been checked.
struct PE_COFF_IMAGE_INFO {
  UINT16                          Machine;
  UINT16                          Subsystem;
  UINT64                          ImageBase;            // the preferred base
  UINT32                          SizeOfImage;
  UINT32                          SizeOfHeaders;
  UINT32                          SectionAlignment;
  UINT32                          AddressOfEntryPoint;
  UINT32                          RelocationRva;
  UINT32                          RelocationSize;
  bool                            RelocationsStripped;
  EFI_MEMORY_TYPE                 ImageCodeType;
  EFI_MEMORY_TYPE                 ImageDataType;
  std::vector<PE_COFF_SECTION>    Sections;
};

/// Checks the headers of File without loading it.
EFI_STATUS
PeCoffInspectImage (
  IN  std::span<const UINT8>  File,
  OUT PE_COFF_IMAGE_INFO      &Info,
  OUT std::string             &Reason
  );

/// Applies the base relocations of an image already copied to Image
/// (SizeOfImage bytes), adding Delta to every 64-bit fix-up.  Every block
/// and every target is checked before the first one is written, so a
/// rejected table leaves the image untouched.  Types other than absolute
/// (0) and 64-bit (10) are refused.
EFI_STATUS
PeCoffRelocateImage (
  IN OUT UINT8        *Image,
  IN     UINT32       SizeOfImage,
  IN     UINT32       DirectoryRva,
  IN     UINT32       DirectorySize,
  IN     UINT64       Delta,
  OUT    std::string  &Reason
  );

/// An image in the arena.  Destroying the record unloads the image: it
/// leaves the table of loaded images and its pages are freed.
class LoadedImage {
public:
  ~LoadedImage ();
  LoadedImage (const LoadedImage &)            = delete;
  LoadedImage &operator= (const LoadedImage &) = delete;

  EFI_PHYSICAL_ADDRESS
  ImageBase () const
  {
    return mImageBase;
  }

  /// SizeOfImage: the bytes of the image in memory.
  UINT64
  ImageSize () const
  {
    return mImageSize;
  }

  EFI_PHYSICAL_ADDRESS
  EntryPoint () const
  {
    return mEntryPoint;
  }

  UINT16
  Subsystem () const
  {
    return mSubsystem;
  }

  EFI_MEMORY_TYPE
  ImageCodeType () const
  {
    return mImageCodeType;
  }

  EFI_MEMORY_TYPE
  ImageDataType () const
  {
    return mImageDataType;
  }

  /// The path the image was loaded from, as given.
  const std::string &
  FilePath () const
  {
    return mFilePath;
  }

  /// The last component of the path, for messages.
  const std::string &
  Name () const
  {
    return mName;
  }

  bool
  Contains (
    UINT64  Address
    ) const
  {
    return Address >= mImageBase && Address - mImageBase < mImageSize;
  }

  /// The entry point as something to call.
  EFI_IMAGE_ENTRY_POINT
  EntryPointFunction () const
  {
    return reinterpret_cast<EFI_IMAGE_ENTRY_POINT> (static_cast<UINTN> (mEntryPoint));
  }

private:
  friend EFI_STATUS PeCoffLoadImage (PageAllocator &, std::span<const UINT8>, std::string_view, OWNER_TAG,
                                     std::unique_ptr<LoadedImage> &, std::string &);

  LoadedImage (
    PageAllocator  &Pages
    ) : mPages (Pages)
  {
  }

  PageAllocator           &mPages;
  EFI_PHYSICAL_ADDRESS    mImageBase     = 0;
  UINT64                  mImageSize     = 0;
  UINT64                  mPageCount     = 0;
  EFI_PHYSICAL_ADDRESS    mEntryPoint    = 0;
  UINT16                  mSubsystem     = 0;
  EFI_MEMORY_TYPE         mImageCodeType = EfiReservedMemoryType;
  EFI_MEMORY_TYPE         mImageDataType = EfiReservedMemoryType;
  bool                    mRegistered    = false;
  std::string             mFilePath;
  std::string             mName;
};

/// Loads File (read from FilePath, which is kept for messages) into pages of
/// the image's code type tagged with Owner, and enters it in the table of
/// loaded images.
EFI_STATUS
PeCoffLoadImage (
  IN  PageAllocator                 &Pages,
  IN  std::span<const UINT8>        File,
  IN  std::string_view              FilePath,
  IN  OWNER_TAG                     Owner,
  OUT std::unique_ptr<LoadedImage>  &Image,
  OUT std::string                   &Reason
  );

} // namespace Kov::Host

#endif // HOST_CORE_PE_COFF_LOADER_H_
