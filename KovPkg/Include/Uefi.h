/** @file
  Everything a UEFI image needs to talk to the firmware: the base types and
  the system table with its services.
**/

#ifndef KOV_UEFI_H_
#define KOV_UEFI_H_

#include <Uefi/UefiBaseType.h>
#include <Uefi/UefiSpec.h>

#endif // KOV_UEFI_H_
