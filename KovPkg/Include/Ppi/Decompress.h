/** @file
  The decompression PPI: expands a compression section.  Provided outside
  the foundation.
**/

#ifndef KOV_PPI_DECOMPRESS_H_
#define KOV_PPI_DECOMPRESS_H_

#include <PiPei.h>

// Identifies and declares a one-call service that takes a whole compression section and hands back
// the expanded data with its size.
inline constexpr EFI_GUID  gEfiPeiDecompressPpiGuid = {
  0x1A36E4E7, 0xFAB6, 0x476A, { 0x8E, 0x75, 0x69, 0x5A, 0x05, 0x76, 0xFD, 0xD7 }
};

typedef struct _EFI_PEI_DECOMPRESS_PPI  EFI_PEI_DECOMPRESS_PPI;

// InputSection points to the section header, not the compressed bytes. The output buffer is
// returned, not supplied by the caller.
typedef
EFI_STATUS
(EFIAPI *EFI_PEI_DECOMPRESS_DECOMPRESS)(
  IN  CONST EFI_PEI_DECOMPRESS_PPI   *This,
  IN  CONST EFI_COMPRESSION_SECTION  *InputSection,
  OUT VOID                           **OutputBuffer,
  OUT UINTN                          *OutputSize
  );

struct _EFI_PEI_DECOMPRESS_PPI {
  EFI_PEI_DECOMPRESS_DECOMPRESS    Decompress;
};

#endif // KOV_PPI_DECOMPRESS_H_
