/** @file
  Block transfers to and from I/O ports.

  Under first-generation memory encryption (encryption active, encrypted
  register state not active) the processor's string I/O instructions cannot
  be used; the block routines then perform one port access per element.
**/

#ifndef KOV_IO_LIB_H_
#define KOV_IO_LIB_H_

#include <Base.h>

/// TRUE when string port I/O must be unrolled into single accesses.
/// Decided on the first call and kept for the image's lifetime.
BOOLEAN
StringIoNeedsUnrolling (
  VOID
  );

VOID
PortReadBlock8 (
  IN  UINTN  Port,
  IN  UINTN  Count,
  OUT UINT8  *Buffer
  );

VOID
PortReadBlock16 (
  IN  UINTN   Port,
  IN  UINTN   Count,
  OUT UINT16  *Buffer
  );

VOID
PortReadBlock32 (
  IN  UINTN   Port,
  IN  UINTN   Count,
  OUT UINT32  *Buffer
  );

VOID
PortWriteBlock8 (
  IN UINTN        Port,
  IN UINTN        Count,
  IN CONST UINT8  *Buffer
  );

VOID
PortWriteBlock16 (
  IN UINTN         Port,
  IN UINTN         Count,
  IN CONST UINT16  *Buffer
  );

VOID
PortWriteBlock32 (
  IN UINTN         Port,
  IN UINTN         Count,
  IN CONST UINT32  *Buffer
  );

#endif // KOV_IO_LIB_H_
