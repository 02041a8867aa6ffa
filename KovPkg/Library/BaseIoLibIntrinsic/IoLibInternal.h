/** @file
  Hooks of the I/O library that only host tests use.
**/

#ifndef KOV_IO_LIB_INTERNAL_H_
#define KOV_IO_LIB_INTERNAL_H_

#include <Base.h>

#if defined (VORL_HOST_BUILD)
/// Makes the next StringIoNeedsUnrolling call probe the machine again, so
/// that one test program can model several machines.
VOID
IoLibForgetUnrollingDecision (
  VOID
  );

#endif

#endif // KOV_IO_LIB_INTERNAL_H_
