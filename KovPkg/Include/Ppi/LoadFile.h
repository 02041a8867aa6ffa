/** @file
  The load-file PPI: loads the image of a firmware file and tells where it
  runs.  The foundation installs one for PE32 and TE images.
**/

#ifndef KOV_PPI_LOAD_FILE_H_
#define KOV_PPI_LOAD_FILE_H_

#include <PiPei.h>

inline constexpr EFI_GUID  gEfiPeiLoadFilePpiGuid = {
  0xB9E0ABFE, 0x5979, 0x4914, { 0x97, 0x7F, 0x6D, 0xEE, 0x78, 0xC2, 0x78, 0xA6 }
};

typedef struct _EFI_PEI_LOAD_FILE_PPI  EFI_PEI_LOAD_FILE_PPI;

typedef
EFI_STATUS
(EFIAPI *EFI_PEI_LOAD_FILE)(
  IN  CONST EFI_PEI_LOAD_FILE_PPI  *This,
  IN  EFI_PEI_FILE_HANDLE          FileHandle,
  OUT EFI_PHYSICAL_ADDRESS         *ImageAddress,
  OUT UINT64                       *ImageSize,
  OUT EFI_PHYSICAL_ADDRESS         *EntryPoint,
  OUT UINT32                       *AuthenticationState
  );

struct _EFI_PEI_LOAD_FILE_PPI {
  EFI_PEI_LOAD_FILE    LoadFile;
};

#endif // KOV_PPI_LOAD_FILE_H_
