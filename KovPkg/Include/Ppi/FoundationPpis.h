/** @file
  The PPIs the foundation looks for or installs without calling more than
  one member: their GUIDs and their small interfaces.
**/

#ifndef KOV_PPI_FOUNDATION_PPIS_H_
#define KOV_PPI_FOUNDATION_PPIS_H_

#include <PiPei.h>

/// The status-code router's PPI.
inline constexpr EFI_GUID  gEfiPeiStatusCodePpiGuid = {
  0x229832D3, 0x7A30, 0x4B36, { 0xB8, 0x27, 0xF4, 0x0C, 0xB7, 0xD4, 0x54, 0x36 }
};

// The member has the type of the table's ReportStatusCode, so a report can be forwarded with its
// arguments unchanged.
typedef struct {
  EFI_PEI_REPORT_STATUS_CODE    ReportStatusCode;
} EFI_PEI_PROGRESS_CODE_PPI;

inline constexpr EFI_GUID  gEfiPeiReset2PpiGuid = {
  0x6CC45765, 0xCCE4, 0x42FD, { 0xBC, 0x56, 0x01, 0x1A, 0xAA, 0xC6, 0xC9, 0xA8 }
};

// Matches the table's ResetSystem2: no services pointer and no status, so a caller cannot learn
// from a return value that the reset failed.
typedef struct {
  EFI_PEI_RESET2_SYSTEM    ResetSystem;
} EFI_PEI_RESET2_PPI;

inline constexpr EFI_GUID  gEfiPeiResetPpiGuid = {
  0xEF398D58, 0x9DFD, 0x4103, { 0xBF, 0x94, 0x78, 0xC6, 0xF4, 0xFE, 0x71, 0x2F }
};

// The older form returns a status, so a failed reset can be noticed and another way tried.
typedef struct {
  EFI_PEI_RESET_SYSTEM    ResetSystem;
} EFI_PEI_RESET_PPI;

inline constexpr EFI_GUID  gEfiSecHobDataPpiGuid = {
  0x3EBDAF20, 0x6667, 0x40D8, { 0xB4, 0xEE, 0xF5, 0x99, 0x9A, 0xC1, 0xB7, 0x1F }
};

typedef struct _EFI_SEC_HOB_DATA_PPI  EFI_SEC_HOB_DATA_PPI;

// Hands over HOBs that SEC built, as a pointer to the first header. The list is walked by each
// header's length.
struct _EFI_SEC_HOB_DATA_PPI {
  EFI_STATUS    (EFIAPI *GetHobs)(IN CONST EFI_SEC_HOB_DATA_PPI *This, OUT EFI_HOB_GENERIC_HEADER **HobList);
};

inline constexpr EFI_GUID  gEfiPeiCoreFvLocationPpiGuid = {
  0x52888EAE, 0x5B10, 0x47D0, { 0xA8, 0x7F, 0xB8, 0x22, 0xAB, 0xA0, 0xCA, 0xF4 }
};

typedef struct {
  VOID    *PeiCoreFvLocation;
} EFI_PEI_CORE_FV_LOCATION_PPI;

inline constexpr EFI_GUID  gEfiTemporaryRamDonePpiGuid = {
  0xCEAB683C, 0xEC56, 0x4A2D, { 0xA9, 0x06, 0x40, 0x53, 0xFA, 0x4E, 0x9C, 0x16 }
};

// Takes no This pointer, unlike the HOB and IPL interfaces here.
typedef struct {
  EFI_STATUS    (EFIAPI *TemporaryRamDone)(VOID);
} EFI_PEI_TEMPORARY_RAM_DONE_PPI;

// Has no interface structure here: its installation is itself the signal.
inline constexpr EFI_GUID  gEfiPeiMemoryDiscoveredPpiGuid = {
  0xF894643D, 0xC449, 0x42D1, { 0x8E, 0xA8, 0x85, 0xBD, 0xD8, 0xC6, 0x5B, 0xDE }
};

/// The end of the early phase: Entry loads the next phase and does not
/// return.
inline constexpr EFI_GUID  gEfiDxeIplPpiGuid = {
  0x0AE8CE5D, 0xE448, 0x4437, { 0xA8, 0xD7, 0xEB, 0xF5, 0xF1, 0x94, 0xF7, 0x31 }
};

typedef struct _EFI_DXE_IPL_PPI  EFI_DXE_IPL_PPI;

// HobList is a union of pointers passed by value, so the callee gets the list's address, not a
// copy of the HOBs.
struct _EFI_DXE_IPL_PPI {
  EFI_STATUS    (EFIAPI *Entry)(IN CONST EFI_DXE_IPL_PPI *This, IN EFI_PEI_SERVICES **PeiServices, IN EFI_PEI_HOB_POINTERS HobList);
};

#endif // KOV_PPI_FOUNDATION_PPIS_H_
