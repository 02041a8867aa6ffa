/** @file
  Dependency expression op-codes.

  An expression is a byte string in postfix order ending with
  EFI_DEP_END; EFI_DEP_PUSH, EFI_DEP_BEFORE and EFI_DEP_AFTER are followed
  by a 16-byte GUID.  BEFORE, AFTER and SOR belong to driver expressions; the
  early phase treats them as invalid.
**/

#ifndef KOV_PI_DEPENDENCY_H_
#define KOV_PI_DEPENDENCY_H_

#include <Base.h>

#define EFI_DEP_BEFORE  0x00
#define EFI_DEP_AFTER   0x01
#define EFI_DEP_PUSH    0x02
#define EFI_DEP_AND     0x03
#define EFI_DEP_OR      0x04
#define EFI_DEP_NOT     0x05
#define EFI_DEP_TRUE    0x06
#define EFI_DEP_FALSE   0x07
#define EFI_DEP_END     0x08
#define EFI_DEP_SOR     0x09

//
// The evaluation stack of the early phase holds this many entries.
//
#define EFI_DEP_PEI_STACK_DEPTH  64

#endif // KOV_PI_DEPENDENCY_H_
