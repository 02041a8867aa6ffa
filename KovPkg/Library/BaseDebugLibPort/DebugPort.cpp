/** @file
  Debug messages and assertion reports on the debug I/O port 0x402.
**/

#include <Library/DebugLib.h>
#include <Library/IoLib.h>
#include <Library/MachineLib.h>
#include <Library/PrintLib.h>

#include "DebugLibInternal.h"

namespace {

//
// The port probe is made once per image; these two bytes keep its answer.
//
BOOLEAN  mDebugPortProbed;
// Holds a valid answer only while mDebugPortProbed is TRUE, so read it through DebugPortPresent
// ().
BOOLEAN  mDebugPortPresent;

} // namespace

BOOLEAN
DebugPortPresent (
  VOID
  )
{
  if (!mDebugPortProbed) {
    mDebugPortPresent = (BOOLEAN)(MachinePortRead8 (DEBUG_PORT) == DEBUG_PORT_PRESENCE);
    mDebugPortProbed  = TRUE;
  }

  return mDebugPortPresent;
}

#if defined (VORL_HOST_BUILD)
VOID
DebugLibForgetPortProbe (
  VOID
  )
{
  // Clearing the flag alone is enough: the next DebugPortPresent call overwrites the old answer
  // before returning it.
  mDebugPortProbed = FALSE;
}

#endif

VOID
DebugPrintToPort (
  IN UINTN        ErrorLevel,
  IN CONST CHAR8  *Format,
  ...
  )
{
  CHAR8    Buffer[DEBUG_MESSAGE_SIZE];
  VA_LIST  Marker;
  UINTN    Length;

  // One shared bit is enough to pass. The filter comes before the probe so that a filtered message
  // causes no port access.
  if ((ErrorLevel & DEBUG_PRINT_MASK) == 0) {
    return;
  }

  if (!DebugPortPresent ()) {
    return;
  }

  VA_START (Marker, Format);
  // Length is the count of characters produced, and just that many go to the port, without the
  // terminator. A 300-character message leaves as its first 255.
  Length = PrintLibFormatCore (Format, 0, Marker, sizeof (Buffer), Buffer);
  VA_END (Marker);

  PortWriteBlock8 (DEBUG_PORT, Length, reinterpret_cast<UINT8 *>(Buffer));
}

VOID
DebugWriteAssertion (
  IN CONST CHAR8  *FileName,
  IN UINTN        LineNumber,
  IN CONST CHAR8  *Description
  )
{
  CHAR8  Buffer[DEBUG_MESSAGE_SIZE];
  UINTN  Length;

  //
  // %Lu takes a 64-bit argument on both processors.
  //
  Length = AsciiFormatToBuffer (Buffer, sizeof (Buffer), "ASSERT %a(%Lu): %a\n", FileName, (UINT64)LineNumber, Description);
  if (DebugPortPresent ()) {
    PortWriteBlock8 (DEBUG_PORT, Length, reinterpret_cast<UINT8 *>(Buffer));
  }
}

VOID
AssertionStop (
  IN CONST CHAR8  *FileName,
  IN UINTN        LineNumber,
  IN CONST CHAR8  *Description
  )
{
  // The report must come first, because the breakpoint may not return. If a debugger resumes from
  // it, the dead loop still keeps control from going back to the failed code.
  DebugWriteAssertion (FileName, LineNumber, Description);
  MachineBreakpoint ();
  MachineDeadLoop ();
}

BOOLEAN
DebugOutputAllowed (
  VOID
  )
{
  return TRUE;
}

BOOLEAN
DebugBlocksAllowed (
  VOID
  )
{
  return TRUE;
}
