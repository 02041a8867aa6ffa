/** @file
  The I/O port space the images see: a table of devices, each answering a
  range of ports.

  Reads of a port no device claims give all ones, as an empty ISA bus does;
  writes to it are dropped.  Widths are in bytes (1, 2 or 4).  Devices are
  called from the trap handler while an image is stopped at its port
  instruction, on the signal stack: they should do what the device does and
  return, without waiting for anything.
**/

#ifndef HOST_CORE_PORT_DEVICES_H_
#define HOST_CORE_PORT_DEVICES_H_

#include <Uefi.h>

#include <functional>
#include <map>
#include <string>

namespace Kov::Host {

using PORT_READ  = std::function<UINT32 (UINT16 Port, UINTN Width)>;
using PORT_WRITE = std::function<VOID (UINT16 Port, UINTN Width, UINT32 Value)>;

struct PORT_DEVICE {
  std::string    Name;
  UINT16         First;
  UINT16         Last;       // inclusive
  PORT_READ      Read;       // null: reads give all ones
  PORT_WRITE     Write;      // null: writes are dropped
};

/// All ones in the low Width bytes.
UINT32
PortWidthMask (
  UINTN  Width
  );

class PortDeviceTable {
public:
  ///   EFI_INVALID_PARAMETER  First > Last
  ///   EFI_ALREADY_STARTED    the range overlaps a device already there
  EFI_STATUS
  Register (
    PORT_DEVICE  Device
    );

  /// Removes the device whose range starts at First; EFI_NOT_FOUND if none.
  EFI_STATUS
  Unregister (
    UINT16  First
    );

  /// The device that answers Port, or null.
  const PORT_DEVICE *
  Find (
    UINT16  Port
    ) const;

  /// A read as the image sees it: the device's answer cut to Width bytes.
  UINT32
  Read (
    UINT16  Port,
    UINTN   Width
    ) const;

  VOID
  Write (
    UINT16  Port,
    UINTN   Width,
    UINT32  Value
    ) const;

private:
  std::map<UINT16, PORT_DEVICE>    mDevices;     // by first port
};

} // namespace Kov::Host

#endif // HOST_CORE_PORT_DEVICES_H_
