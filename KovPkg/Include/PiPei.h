/** @file
  Everything an early-phase module sees of the platform interfaces: the base
  types and the PI records (boot modes, HOBs, firmware volumes and files,
  dependency expressions, the services table).
**/

#ifndef KOV_PI_PEI_H_
#define KOV_PI_PEI_H_

#include <Uefi.h>

#include <Pi/PiBootMode.h>
#include <Pi/PiDependency.h>
#include <Pi/PiFirmwareFile.h>
#include <Pi/PiFirmwareVolume.h>
#include <Pi/PiHob.h>
#include <Pi/PiPeiCis.h>

#endif // KOV_PI_PEI_H_
