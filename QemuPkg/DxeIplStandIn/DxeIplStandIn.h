/** @file
  The DXE IPL stand-in's reports: the HOB list decoded and the modules of
  the firmware volumes the foundation knows.
**/

#ifndef QEMU_DXE_IPL_STAND_IN_H_
#define QEMU_DXE_IPL_STAND_IN_H_

#include <PiPei.h>

/// Writes every HOB of the list at HobList to the debug port.  FALSE when
/// the list is malformed (a HOB too short, not a multiple of 8 bytes, or
/// running past the end the PHIT names; a first HOB that is no PHIT; no
/// end-of-list HOB where the PHIT says), after a line naming the fault.
BOOLEAN
ReportHobList (
  IN CONST VOID  *HobList
  );

/// Writes every volume the foundation knows and its files to the debug
/// port.
VOID
ReportVolumes (
  IN CONST EFI_PEI_SERVICES  **PeiServices
  );

#endif // QEMU_DXE_IPL_STAND_IN_H_
