/** @file
  Placing a checked PE/COFF image in the arena.
**/

#include <Core/LoadedImageTable.h>
#include <Core/PeCoffLoader.h>

#include "PeCoffFormat.h"
#include "StringFormat.h"

#include <cstring>
#include <filesystem>

namespace Kov::Host {

namespace {

/// Pages for the image: at its preferred base when it cannot be moved,
/// anywhere suitably aligned otherwise.
EFI_STATUS
PlaceImage (
  PageAllocator             &Pages,
  const PE_COFF_IMAGE_INFO  &Info,
  OWNER_TAG                 Owner,
  EFI_PHYSICAL_ADDRESS      &Base,
  std::string               &Reason
  )
{
  // The size is rounded up to whole pages, so an image of 0x1220 bytes takes two. A section
  // alignment below a page, such as 0x20, is raised to a page because Allocate refuses less.
  PAGE_REQUEST  Request = { AllocateAnyPages, Info.ImageCodeType, EFI_SIZE_TO_PAGES (UINT64 (Info.SizeOfImage)),
                            std::max<UINT64> (Info.SectionAlignment, EFI_PAGE_SIZE), PAGE_USE::Image, Owner };

  // Without relocations the addresses inside the image cannot be adjusted, so only its preferred
  // base will do. Base carries that address into Allocate.
  if (Info.RelocationsStripped) {
    Request.Type = AllocateAddress;
    Base         = Info.ImageBase;
    if (EFI_ERROR (Pages.Allocate (Request, &Base))) {
      Reason = "the image has no base relocations and its preferred base " + Hex (Info.ImageBase) +
             " is not free arena memory";
      return EFI_UNSUPPORTED;
    }

    return EFI_SUCCESS;
  }

  if (EFI_ERROR (Pages.Allocate (Request, &Base))) {
    Reason = "no room in the arena for " + std::to_string (Request.Pages) + " pages";
    return EFI_OUT_OF_RESOURCES;
  }

  return EFI_SUCCESS;
}

/// The loaded copy of the headers records where the image now lies, as the
/// image would find it if it read its own ImageBase.
VOID
RecordImageBase (
  UINT8                 *Image,
  EFI_PHYSICAL_ADDRESS  Base
  )
{
  IMAGE_DOS_HEADER  Dos;

  std::memcpy (&Dos, Image, sizeof (Dos));
  std::memcpy (Image + Dos.e_lfanew + kImageNtHeadersSize + OFFSET_OF (IMAGE_OPTIONAL_HEADER64, ImageBase), &Base,
               sizeof (Base));
}

} // namespace

LoadedImage::~LoadedImage ()
{
  // A record whose load failed before registration is not in the table and must not be removed
  // from it. A registered one leaves the table before its pages are freed, so the table never
  // lists an image whose memory is gone.
  if (mRegistered) {
    LoadedImageTableRemove (this);
  }

  mPages.Release (mImageBase, mPageCount, PAGE_USE::Image);
}

// Checks the file, places the image, copies headers and sections, relocates, and registers the
// result. Image is assigned only at the very end, so a failed load leaves the caller's pointer as
// it was.
EFI_STATUS
PeCoffLoadImage (
  IN  PageAllocator                 &Pages,
  IN  std::span<const UINT8>        File,
  IN  std::string_view              FilePath,
  IN  OWNER_TAG                     Owner,
  OUT std::unique_ptr<LoadedImage>  &Image,
  OUT std::string                   &Reason
  )
{
  PE_COFF_IMAGE_INFO  Info;

  EFI_STATUS  Status = PeCoffInspectImage (File, Info, Reason);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  EFI_PHYSICAL_ADDRESS  Base = 0;

  Status = PlaceImage (Pages, Info, Owner, Base, Reason);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  //
  // From here the record owns the pages: every failure below frees them
  // when the record goes.
  //
  std::unique_ptr<LoadedImage>  Loaded (new LoadedImage (Pages));
  UINT8                         *Memory = static_cast<UINT8 *> (ArenaPointer (Base));

  // The destructor releases pages by mImageBase and mPageCount, so both must be set before any
  // return below.
  Loaded->mImageBase     = Base;
  Loaded->mImageSize     = Info.SizeOfImage;
  Loaded->mPageCount     = EFI_SIZE_TO_PAGES (UINT64 (Info.SizeOfImage));
  Loaded->mEntryPoint    = Base + Info.AddressOfEntryPoint;
  Loaded->mSubsystem     = Info.Subsystem;
  Loaded->mImageCodeType = Info.ImageCodeType;
  Loaded->mImageDataType = Info.ImageDataType;
  Loaded->mFilePath      = FilePath;
  Loaded->mName          = std::filesystem::path (FilePath).filename ().string ();

  // Clearing all pages first makes the gaps between sections, and the part of a section beyond its
  // file data, read as zero.
  std::memset (Memory, 0, Loaded->mPageCount << EFI_PAGE_SHIFT);
  std::memcpy (Memory, File.data (), Info.SizeOfHeaders);
  for (const PE_COFF_SECTION &Section : Info.Sections) {
    // CopySize is zero when the section has no file data, and its file pointer was then never
    // checked, so no source address may be formed from it.
    if (Section.CopySize == 0) {
      continue;
    }

    std::memcpy (Memory + Section.VirtualAddress, File.data () + Section.PointerToRawData, Section.CopySize);
  }

  if (Info.RelocationSize != 0) {
    // The difference is taken modulo 2^64, so a base below the preferred one works as well: adding
    // the wrapped value has the effect of subtracting.
    Status = PeCoffRelocateImage (Memory, Info.SizeOfImage, Info.RelocationRva, Info.RelocationSize, Base - Info.ImageBase,
                                  Reason);
    if (EFI_ERROR (Status)) {
      return Status;
    }
  }

  RecordImageBase (Memory, Base);

  // Registration is the last step that can fail, so the table receives only images that are fully
  // copied and relocated.
  Status = LoadedImageTableAdd (Loaded.get ());
  if (EFI_ERROR (Status)) {
    Reason = "too many images are loaded";
    return Status;
  }

  Loaded->mRegistered = true;
  Image               = std::move (Loaded);
  return EFI_SUCCESS;
}

} // namespace Kov::Host
