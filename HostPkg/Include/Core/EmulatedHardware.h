/** @file
  The hardware the trap handler emulates for the images: the port space,
  the MSRs and the debug port.

  The debug port (0x402) is present from the start: a read answers 0xE9,
  which is how the images detect it, and the low byte of every write goes
  to the debug log.
**/

#ifndef HOST_CORE_EMULATED_HARDWARE_H_
#define HOST_CORE_EMULATED_HARDWARE_H_

#include <Core/DebugLog.h>
#include <Core/MsrTable.h>
#include <Core/PortDevices.h>

namespace Kov::Host {

inline constexpr UINT16  kDebugPort       = 0x402;
inline constexpr UINT8   kDebugPortAnswer = 0xE9;

class EmulatedHardware {
public:
  EmulatedHardware ();
  EmulatedHardware (const EmulatedHardware &)            = delete;
  EmulatedHardware &operator= (const EmulatedHardware &) = delete;

  PortDeviceTable &
  Ports ()
  {
    return mPorts;
  }

  MsrTable &
  Msrs ()
  {
    return mMsrs;
  }

  DebugLog &
  Log ()
  {
    return mLog;
  }

  /// Whether a completed assertion line on the debug port ends the run at
  /// once.  Images other than the shell spin after writing it, so without
  /// this their assertion failures would hang the run; turn it off to see
  /// what an image does after the line (the shell's breakpoint).
  bool    StopOnAssertionLine = true;

private:
  PortDeviceTable    mPorts;
  MsrTable           mMsrs;
  DebugLog           mLog;
};

} // namespace Kov::Host

#endif // HOST_CORE_EMULATED_HARDWARE_H_
