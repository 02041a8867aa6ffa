/** @file
  Loading PE/COFF and TE images: reading and checking their headers,
  copying their sections to where they run, and applying their base
  relocations.

  The loader reads the image only through the caller's read function, so
  the image may lie anywhere (memory, a file); the caller zeroes the
  context and sets ReadHandle and ReadFunction, runs ImageInfoRead, sets
  ImageAddress to where the image is to run, then runs ImageLoad and
  ImageRelocate.  Every failure leaves its reason in LoadError.
**/

#ifndef KOV_PE_COFF_LIB_H_
#define KOV_PE_COFF_LIB_H_

#include <Base.h>

//
// LoadError values.
//
#define IMAGE_ERROR_SUCCESS                0
#define IMAGE_ERROR_IMAGE_READ             1
#define IMAGE_ERROR_INVALID_PE_HEADER_SIGNATURE  3
#define IMAGE_ERROR_INVALID_MACHINE_TYPE   4
#define IMAGE_ERROR_INVALID_IMAGE_ADDRESS  5
#define IMAGE_ERROR_INVALID_IMAGE_SIZE     6
#define IMAGE_ERROR_INVALID_SECTION_ALIGNMENT  7
#define IMAGE_ERROR_SECTION_NOT_LOADED     8
#define IMAGE_ERROR_FAILED_RELOCATION      9
#define IMAGE_ERROR_UNSUPPORTED            11

/// Reads *ReadSize bytes at FileOffset of the image named by FileHandle
/// into Buffer; *ReadSize becomes the number of bytes read.
typedef
RETURN_STATUS
(EFIAPI *IMAGE_READ_FUNCTION)(
  IN     VOID   *FileHandle,
  IN     UINTN  FileOffset,
  IN OUT UINTN  *ReadSize,
  OUT    VOID   *Buffer
  );

typedef struct {
  UINT64                 ImageAddress;      ///< linked base after ImageInfoRead; where to load for ImageLoad
  UINT64                 ImageExtent;       ///< bytes the loaded image takes
  UINT64                 LinkTarget;        ///< where the image will finally run, or 0 for ImageAddress
  UINT64                 EntryPoint;
  IMAGE_READ_FUNCTION    ReadFunction;
  VOID                   *ReadHandle;
  VOID                   *FixupData;        ///< optional record of the values relocation wrote
  UINT32                 SectionAlignment;
  UINT32                 PeHeaderOffset;
  UINT32                 CodeViewEntryRva;  ///< address of the CodeView debug entry, or 0
  VOID                   *CodeViewData;
  CHAR8                  *PdbName;
  UINTN                  SizeOfHeaders;
  UINT32                 LoadError;
  UINTN                  FixupDataSize;
  UINT16                 Machine;
  UINT16                 SubsystemType;
  BOOLEAN                NoRelocations;
  BOOLEAN                TeImage;
  UINT64                 HiiResource;       ///< image address of the "HII" resource, or 0
} IMAGE_LOAD_CONTEXT;

/// Reads and checks the headers and fills the image's description.
RETURN_STATUS
ImageInfoRead (
  IN OUT IMAGE_LOAD_CONTEXT  *Context
  );

/// Copies the headers and sections to Context->ImageAddress and fills the
/// entry point, the fix-up size and the CodeView and HII data.
RETURN_STATUS
ImageLoad (
  IN OUT IMAGE_LOAD_CONTEXT  *Context
  );

/// Applies the base relocations for the move from the linked base to
/// LinkTarget (or ImageAddress).
RETURN_STATUS
ImageRelocate (
  IN OUT IMAGE_LOAD_CONTEXT  *Context
  );

#endif // KOV_PE_COFF_LIB_H_
