/** @file
  What the loader's steps share: the headers of the image read into one
  record, and the translation of image addresses (RVAs) to offsets of the
  loaded image.
**/

#ifndef KOV_PE_COFF_INTERNAL_H_
#define KOV_PE_COFF_INTERNAL_H_

#include <IndustryStandard/PeImage.h>
#include <Library/PeCoffLib.h>

typedef union {
  EFI_TE_IMAGE_HEADER       Te;
  EFI_IMAGE_NT_HEADERS32    Pe32;
  EFI_IMAGE_NT_HEADERS64    Pe32Plus;
  UINT8                     Bytes[sizeof (EFI_IMAGE_NT_HEADERS64)];
} IMAGE_HEADERS;

/// The fields of the headers the steps use, whatever the image's form.
typedef struct {
  UINT64                      LinkedBase;        ///< ImageBase of the headers
  UINT32                      Adjustment;        ///< TE: StrippedSize - 40; PE: 0
  UINT32                      AddressOfEntryPoint;
  UINT32                      NumberOfSections;
  UINTN                       SectionTableOffset;
  EFI_IMAGE_DATA_DIRECTORY    Relocations;
  EFI_IMAGE_DATA_DIRECTORY    Debug;
  EFI_IMAGE_DATA_DIRECTORY    Resources;
  UINTN                       ImageBaseFieldOffset;  ///< where the header's base lies, from the header start
  UINTN                       ImageBaseFieldSize;
} IMAGE_LAYOUT;

/// Reads Size bytes at Offset through the context's read function; a
/// failed or short read is IMAGE_ERROR_IMAGE_READ.
RETURN_STATUS
ImageReadBytes (
  IN OUT IMAGE_LOAD_CONTEXT  *Context,
  IN     UINTN               Offset,
  IN     UINTN               Size,
  OUT    VOID                *Buffer
  );

/// The headers at Context->PeHeaderOffset and their layout; the headers
/// must have passed ImageInfoRead.
RETURN_STATUS
ImageReadLayout (
  IN OUT IMAGE_LOAD_CONTEXT  *Context,
  OUT    IMAGE_HEADERS       *Headers,
  OUT    IMAGE_LAYOUT        *Layout
  );

/// The layout of headers that have passed ImageInfoRead.
VOID
ImageLayoutOf (
  IN  CONST IMAGE_LOAD_CONTEXT  *Context,
  IN  CONST IMAGE_HEADERS       *Headers,
  OUT IMAGE_LAYOUT              *Layout
  );

/// The offset in the loaded image of the Size bytes at Rva, or FALSE when
/// they do not all lie inside it.
BOOLEAN
ImageRvaToOffset (
  IN  CONST IMAGE_LOAD_CONTEXT  *Context,
  IN  CONST IMAGE_LAYOUT        *Layout,
  IN  UINT64                    Rva,
  IN  UINT64                    Size,
  OUT UINTN                     *Offset
  );

/// Records Error in the context and returns Status.
RETURN_STATUS
ImageFail (
  IN OUT IMAGE_LOAD_CONTEXT  *Context,
  IN     UINT32              Error,
  IN     RETURN_STATUS       Status
  );

#endif // KOV_PE_COFF_INTERNAL_H_
