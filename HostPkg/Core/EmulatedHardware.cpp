/** @file
  The emulated hardware and its debug port.
**/

#include <Core/EmulatedHardware.h>

namespace Kov::Host {

EmulatedHardware::EmulatedHardware ()
{
  mPorts.Register ({
    "debug port",
    kDebugPort,
    kDebugPort,
    [] (UINT16, UINTN) -> UINT32 { return kDebugPortAnswer; },
    [this] (UINT16, UINTN, UINT32 Value) { mLog.Append (static_cast<CHAR8> (Value & 0xFF)); }
  });
}

} // namespace Kov::Host
