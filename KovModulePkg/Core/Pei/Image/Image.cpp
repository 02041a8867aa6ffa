/** @file
  The foundation's load-file PPI for PE32 and TE images, and the loading of
  a file through whichever load-file PPI can load it.

  Before permanent memory, and for early-phase modules on an S3 resume,
  images run where they lie in their volume; afterwards an image that can
  be relocated is copied to pages of its own.
**/

#include "../PeiMain.h"

#include <IndustryStandard/PeImage.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/PeCoffGetEntryPointLib.h>
#include <Library/PeCoffLib.h>
#include <Library/PeiServicesTablePointerLib.h>
#include <Ppi/LoadFile.h>

// Finds the executable section of a firmware file, decides whether it runs in place or from newly
// allocated pages, then loads and relocates it. PeiLoadFile does this work behind the load-file
// PPI, with PeiImageRead as the reader for the image library. LoadFileImage is the caller's side:
// it tries the installed load-file PPIs in turn and then checks the loaded image's relocations and
// machine type. An image can therefore load successfully and still be refused there.
#define PEI_IMAGE_MACHINE_SUPPORTED(Machine)  ((Machine) == IMAGE_FILE_MACHINE_I386)

namespace {

constexpr UINTN  kPdbNameLimit = 508;
// Either level being enabled is enough for these messages to print.
constexpr UINT8  kDebugLoadLevels = DEBUG_INFO | DEBUG_LOAD;

// The image lies in memory: the handle is its first byte.
RETURN_STATUS
EFIAPI
PeiImageRead (
  IN     VOID   *FileHandle,
  IN     UINTN  FileOffset,
  IN OUT UINTN  *ReadSize,
  OUT    VOID   *Buffer
  )
{
  CONST UINT8  *Source = (CONST UINT8 *)FileHandle + FileOffset;

  // An image loaded where it lies has parts whose destination is their source; skipping them
  // avoids writing to the volume.
  if (Source != Buffer) {
    CopyBytes (Buffer, Source, *ReadSize);
  }

  return RETURN_SUCCESS;
}

// The distance by which a TE image is shorter at its front than the PE image it came from, or 0
// for a PE32 image. With 0x200 bytes stripped and a 0x28-byte TE header in their place, the result
// is 0x1D8.
UINT32
TeAdjustment (
  IN CONST IMAGE_LOAD_CONTEXT  *Context,
  IN CONST VOID                *Image
  )
{
  EFI_TE_IMAGE_HEADER  Te;

  if (!Context->TeImage) {
    return 0;
  }

  CopyBytes (&Te, Image, sizeof (Te));
  return Te.StrippedSize - (UINT32)sizeof (EFI_TE_IMAGE_HEADER);
}

// "Loading PEIM at ... EntryPoint=... Name.efi": the debug file's last
// path component up to its first '.', at most 508 characters.
VOID
ReportLoadedImage (
  IN CONST IMAGE_LOAD_CONTEXT  *Context
  )
{
  // Room for 508 characters and the five bytes of ".efi" with its terminator.
  CHAR8        Name[kPdbNameLimit + sizeof (".efi")];
  CONST CHAR8  *Component;
  UINTN        Length;

  DEBUG ((kDebugLoadLevels, "Loading PEIM at 0x%11p EntryPoint=0x%11p ", (VOID *)(UINTN)Context->ImageAddress, (VOID *)(UINTN)Context->EntryPoint));
  if (Context->PdbName != NULL) {
    Component = Context->PdbName;
    // Both kinds of separator count, so the last one of either kind starts the name.
    for (CONST CHAR8 *Walk = Context->PdbName; *Walk != '\0'; Walk++) {
      if ((*Walk == '\\') || (*Walk == '/')) {
        Component = Walk + 1;
      }
    }

    for (Length = 0; (Length < kPdbNameLimit) && (Component[Length] != '\0') && (Component[Length] != '.'); Length++) {
      Name[Length] = Component[Length];
    }

    // "build/Foo.Bar.dll" prints as "Foo.efi". A name that fills the limit gets a terminator and
    // no suffix.
    if (Length < kPdbNameLimit) {
      CopyBytes (&Name[Length], ".efi", sizeof (".efi"));
    } else {
      Name[Length] = '\0';
    }

    DEBUG ((kDebugLoadLevels, "%a", Name));
  }

  DEBUG ((kDebugLoadLevels, "\n"));
}

// The load address and size may be passed as null, while EntryPoint and AuthenticationState are
// written in every case. The outputs are cleared first and the addresses are filled in only after
// the last check, so a failed load returns a zero entry point.
EFI_STATUS
EFIAPI
PeiLoadFile (
  IN  CONST EFI_PEI_LOAD_FILE_PPI  *This,
  IN  EFI_PEI_FILE_HANDLE          FileHandle,
  OUT EFI_PHYSICAL_ADDRESS         *ImageAddressArg,
  OUT UINT64                       *ImageSizeArg,
  OUT EFI_PHYSICAL_ADDRESS         *EntryPoint,
  OUT UINT32                       *AuthenticationState
  )
{
  CONST EFI_PEI_SERVICES  **PeiServices = FetchPeiServicesPointer ();
  PEI_FOUNDATION_PRIVATE  *PrivateData  = PEI_FOUNDATION_PRIVATE_FROM_SERVICES (PeiServices);
  VOID                    *Section;
  IMAGE_LOAD_CONTEXT      Context;
  EFI_FV_FILE_INFO        FileInfo;
  BOOLEAN                 PeiModule;
  BOOLEAN                 S3Resume;
  BOOLEAN                 Copy;
  BOOLEAN                 NoPagesLeft = FALSE;
  EFI_STATUS              Status;

  if (ImageAddressArg != NULL) {
    *ImageAddressArg = 0;
  }

  if (ImageSizeArg != NULL) {
    *ImageSizeArg = 0;
  }

  *EntryPoint          = 0;
  *AuthenticationState = 0;

  // A TE section is preferred; PE32 is looked for only when there is none, and its status is the
  // one returned if both are absent.
  Status = (*PeiServices)->FindSectionData3 (PeiServices, EFI_SECTION_TE, 0, FileHandle, &Section, AuthenticationState);
  if (EFI_ERROR (Status)) {
    Status = (*PeiServices)->FindSectionData3 (PeiServices, EFI_SECTION_PE32, 0, FileHandle, &Section, AuthenticationState);
    if (EFI_ERROR (Status)) {
      return Status;
    }
  }

  // The handle points at the file header, which begins with the name GUID, so %g can print it
  // directly.
  DEBUG ((DEBUG_INFO, "Loading PEIM %g\n", FileHandle));

  ZeroBytes (&Context, sizeof (Context));
  Context.ReadFunction = PeiImageRead;
  Context.ReadHandle   = Section;
  // Needs the reader and its handle in place, and supplies the size, alignment and relocation
  // facts that the placement below depends on.
  Status               = ImageInfoRead (&Context);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Status = (*PeiServices)->FfsGetFileInfo (FileHandle, &FileInfo);
  ASSERT_EFI_ERROR (Status);
  PeiModule = (FileInfo.FileType == EFI_FV_FILETYPE_PEI_CORE) || (FileInfo.FileType == EFI_FV_FILETYPE_PEIM) ||
              (FileInfo.FileType == EFI_FV_FILETYPE_COMBINED_PEIM_DRIVER);
  S3Resume  = PrivateData->HobList->BootMode == BOOT_ON_S3_RESUME;
  // On an S3 resume an early-phase module stays in place even with permanent memory installed,
  // while files of other types are still copied.
  Copy      = PrivateData->PeiMemoryInstalled && !(S3Resume && PeiModule);
  // Without relocations the image cannot be adjusted to a new address, so it falls back to running
  // in place.
  if (Copy && Context.NoRelocations) {
    DEBUG ((kDebugLoadLevels, "The image at 0x%08x without reloc section can't be loaded into memory\n", (UINT32)(UINTN)Section));
    Copy = FALSE;
  }

  // Kept now because the context's address is replaced below, and the failure path has to know
  // where the image was meant to run.
  UINT64  LinkedAddress = Context.ImageAddress;

  if (Copy) {
    UINT32                Adjustment = TeAdjustment (&Context, Section);
    UINT64                Size       = Context.ImageExtent + Adjustment;
    EFI_PHYSICAL_ADDRESS  Pages;

    // Pages are aligned only to the page size, so a stricter alignment needs slack to round up in.
    // With an alignment of 0x2000 and pages at 0x7F001000, the image base moves to 0x7F002000,
    // which uses 0x1000 of the extra 0x2000.
    if (Context.SectionAlignment > EFI_PAGE_SIZE) {
      Size += Context.SectionAlignment;
    }

    Status = (*PeiServices)->AllocatePages (PeiServices, EfiBootServicesCode, EFI_SIZE_TO_PAGES ((UINTN)Size), &Pages);
    if (EFI_ERROR (Status)) {
      // Without pages the image can still run if it already lies at the address it was linked for;
      // otherwise the load fails.
      if (LinkedAddress != (UINTN)Section) {
        ASSERT_EFI_ERROR (Status);
        return EFI_OUT_OF_RESOURCES;
      }

      Copy        = FALSE;
      NoPagesLeft = TRUE;
    } else {
      if (Context.SectionAlignment > EFI_PAGE_SIZE) {
        Pages = ALIGN_VALUE (Pages, (UINT64)Context.SectionAlignment);
      }

      // Puts the TE header just before the first byte that was not stripped. For 0x200 stripped
      // bytes it starts at Pages + 0x1D8 and ends at Pages + 0x200, so the sections keep their
      // linked offsets and alignment from Pages.
      Context.ImageAddress = Pages + Adjustment;
    }
  }

  if (!Copy) {
    Context.ImageAddress = (UINTN)Section;
  }

  Status = ImageLoad (&Context);
  if (EFI_ERROR (Status)) {
    if (Context.LoadError == IMAGE_ERROR_INVALID_SECTION_ALIGNMENT) {
      DEBUG ((
        DEBUG_ERROR,
        "PEIM Image Address 0x%11p doesn't meet with section alignment 0x%x.\n",
        (VOID *)(UINTN)Context.ImageAddress,
        Context.SectionAlignment
        ));
    }

    return Status;
  }

  // Must follow the load, because it patches addresses in the loaded image.
  Status = ImageRelocate (&Context);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  // The copy was written as data, so the instruction cache must be brought in line before the code
  // runs.
  if (Context.ImageAddress != (UINTN)Section) {
    InvalidateCacheRange ((VOID *)(UINTN)Context.ImageAddress, (UINTN)Context.ImageExtent);
  }

  // X64 is accepted here although LoadFileImage takes only I386, so a direct user of the PPI can
  // load an X64 image.
  if ((Context.Machine != IMAGE_FILE_MACHINE_I386) && (Context.Machine != IMAGE_FILE_MACHINE_X64)) {
    return EFI_UNSUPPORTED;
  }

  if (ImageAddressArg != NULL) {
    *ImageAddressArg = Context.ImageAddress;
  }

  if (ImageSizeArg != NULL) {
    *ImageSizeArg = Context.ImageExtent;
  }

  *EntryPoint = Context.EntryPoint;
  ReportLoadedImage (&Context);

  //
  // Running in place for lack of pages is a warning: the image works, but
  // not in permanent memory.
  //
  return NoPagesLeft ? EFI_WARN_BUFFER_TOO_SMALL : EFI_SUCCESS;
}

// Whether the loaded image still carries its relocations.
BOOLEAN
ImageKeepsRelocations (
  IN CONST VOID  *Image
  )
{
  // Headers are copied into locals before their fields are read, so the image address needs no
  // particular alignment.
  EFI_IMAGE_DOS_HEADER  Dos;
  CONST UINT8           *Header = (CONST UINT8 *)Image;
  UINT16                Signature;

  CopyBytes (&Dos, Image, sizeof (Dos));
  // A PE32 image may begin with a DOS header that gives the offset of the PE header; a TE image
  // has none and starts with its own signature.
  if (Dos.e_magic == EFI_IMAGE_DOS_SIGNATURE) {
    Header += Dos.e_lfanew;
  }

  CopyBytes (&Signature, Header, sizeof (Signature));
  if (Signature == EFI_TE_IMAGE_HEADER_SIGNATURE) {
    EFI_TE_IMAGE_HEADER  Te;

    CopyBytes (&Te, Header, sizeof (Te));
    // A nonzero address or a nonzero size is enough to count as having relocations.
    return (Te.DataDirectory[EFI_TE_IMAGE_DIRECTORY_ENTRY_BASERELOC].VirtualAddress != 0) ||
           (Te.DataDirectory[EFI_TE_IMAGE_DIRECTORY_ENTRY_BASERELOC].Size != 0);
  }

  EFI_IMAGE_FILE_HEADER  File;

  // Skips the four-byte PE signature in front of the file header.
  CopyBytes (&File, Header + sizeof (UINT32), sizeof (File));
  return (File.Characteristics & EFI_IMAGE_FILE_RELOCS_STRIPPED) == 0;
}

const EFI_PEI_LOAD_FILE_PPI  mLoadFilePpi = { PeiLoadFile };

} // namespace

EFI_PEI_PPI_DESCRIPTOR  gPeiLoadFilePpiDescriptor = {
  EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
  const_cast<EFI_GUID *>(&gEfiPeiLoadFilePpiGuid),
  const_cast<EFI_PEI_LOAD_FILE_PPI *>(&mLoadFilePpi)
};

// Asks each load-file PPI in turn until one loads the file. If none does, the caller gets the
// status of the lookup that ran out of PPIs, not the error of a loader. The load address and size
// stay local; only the entry point and authentication status go back.
EFI_STATUS
LoadFileImage (
  IN  CONST EFI_PEI_SERVICES  **PeiServices,
  IN  EFI_PEI_FILE_HANDLE     FileHandle,
  IN  UINT8                   PeimState,
  OUT EFI_PHYSICAL_ADDRESS    *EntryPoint,
  OUT UINT32                  *AuthenticationStatus
  )
{
  for (UINTN Instance = 0; ; Instance++) {
    EFI_PEI_LOAD_FILE_PPI  *LoadFile;
    EFI_PHYSICAL_ADDRESS   ImageAddress;
    UINT64                 ImageSize;
    EFI_STATUS             Status;

    Status = (*PeiServices)->LocatePpi (PeiServices, &gEfiPeiLoadFilePpiGuid, Instance, NULL, (VOID **)&LoadFile);
    if (EFI_ERROR (Status)) {
      return Status;
    }

    Status = LoadFile->LoadFile (LoadFile, FileHandle, &ImageAddress, &ImageSize, EntryPoint, AuthenticationStatus);
    // The warning for running in place is not an error, so it passes here and the caller sees
    // EFI_SUCCESS.
    if (EFI_ERROR (Status)) {
      continue;
    }

    // A module registered for shadowing is to run again from memory, which requires relocations in
    // the loaded image.
    if (PeimState == PEIM_STATE_REGISTER_FOR_SHADOW) {
      BOOLEAN  IsStrip = !ImageKeepsRelocations ((VOID *)(UINTN)ImageAddress);

      if (IsStrip) {
        ASSERT (!IsStrip);
        return EFI_UNSUPPORTED;
      }
    }

    // A machine mismatch ends the search at once; the remaining PPIs are not tried.
    if (!PEI_IMAGE_MACHINE_SUPPORTED (PeCoffLoaderGetMachineType ((VOID *) (UINTN) ImageAddress))) {
      ASSERT (PEI_IMAGE_MACHINE_SUPPORTED (PeCoffLoaderGetMachineType ((VOID *) (UINTN) ImageAddress)));
      return EFI_UNSUPPORTED;
    }

    return EFI_SUCCESS;
  }
}
