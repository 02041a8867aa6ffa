/** @file
  The security PPI that judges whether a file may run, from the
  authentication status its volume and sections gave it.  Provided outside
  the foundation.
**/

#ifndef KOV_PPI_SECURITY2_H_
#define KOV_PPI_SECURITY2_H_

#include <PiPei.h>

inline constexpr EFI_GUID  gEfiPeiSecurity2PpiGuid = {
  0xDCD0BE23, 0x9586, 0x40F4, { 0xB6, 0x43, 0x06, 0x52, 0x2C, 0xED, 0x4E, 0xDE }
};

typedef struct _EFI_PEI_SECURITY2_PPI  EFI_PEI_SECURITY2_PPI;

typedef
EFI_STATUS
(EFIAPI *EFI_PEI_SECURITY_AUTHENTICATION_STATE)(
  IN CONST EFI_PEI_SERVICES       **PeiServices,
  IN CONST EFI_PEI_SECURITY2_PPI  *This,
  IN UINT32                       AuthenticationStatus,
  IN EFI_PEI_FV_HANDLE            FvHandle,
  IN EFI_PEI_FILE_HANDLE          FileHandle,
  IN OUT BOOLEAN                  *DeferExecution
  );

struct _EFI_PEI_SECURITY2_PPI {
  EFI_PEI_SECURITY_AUTHENTICATION_STATE    AuthenticationState;
};

#endif // KOV_PPI_SECURITY2_H_
