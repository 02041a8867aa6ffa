/** @file
  The GUID-defined section extraction PPI: one instance per section GUID,
  installed under that GUID.  Provided outside the foundation.
**/

#ifndef KOV_PPI_GUIDED_SECTION_EXTRACTION_H_
#define KOV_PPI_GUIDED_SECTION_EXTRACTION_H_

#include <PiPei.h>

typedef struct _EFI_PEI_GUIDED_SECTION_EXTRACTION_PPI  EFI_PEI_GUIDED_SECTION_EXTRACTION_PPI;

typedef
EFI_STATUS
(EFIAPI *EFI_PEI_EXTRACT_GUIDED_SECTION)(
  IN  CONST EFI_PEI_GUIDED_SECTION_EXTRACTION_PPI  *This,
  IN  CONST VOID                                   *InputSection,
  OUT VOID                                         **OutputBuffer,
  OUT UINTN                                        *OutputSize,
  OUT UINT32                                       *AuthenticationStatus
  );

struct _EFI_PEI_GUIDED_SECTION_EXTRACTION_PPI {
  EFI_PEI_EXTRACT_GUIDED_SECTION    ExtractSection;
};

#endif // KOV_PPI_GUIDED_SECTION_EXTRACTION_H_
