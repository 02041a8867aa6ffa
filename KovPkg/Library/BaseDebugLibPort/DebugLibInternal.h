/** @file
  Hooks of the debug library that only host tests use.
**/

#ifndef KOV_DEBUG_LIB_INTERNAL_H_
#define KOV_DEBUG_LIB_INTERNAL_H_

#include <Base.h>

#if defined (VORL_HOST_BUILD)
/// Makes the next DebugPortPresent call read the port again.
VOID
DebugLibForgetPortProbe (
  VOID
  );

#endif

#endif // KOV_DEBUG_LIB_INTERNAL_H_
