/** @file
  The table of port devices.
**/

#include <Core/PortDevices.h>

#include <iterator>

namespace Kov::Host {

UINT32
PortWidthMask (
  UINTN  Width
  )
{
  return (Width >= 4) ? MAX_UINT32 : ((1U << (8 * Width)) - 1);
}

EFI_STATUS
PortDeviceTable::Register (
  PORT_DEVICE  Device
  )
{
  if (Device.First > Device.Last) {
    return EFI_INVALID_PARAMETER;
  }

  //
  // The device with the highest start at or below Last is the only one
  // that can reach into the new range from below or sit inside it.
  //
  auto  Next = mDevices.upper_bound (Device.Last);
  if (Next != mDevices.begin () && std::prev (Next)->second.Last >= Device.First) {
    return EFI_ALREADY_STARTED;
  }

  UINT16  First = Device.First;
  mDevices.emplace (First, std::move (Device));
  return EFI_SUCCESS;
}

EFI_STATUS
PortDeviceTable::Unregister (
  UINT16  First
  )
{
  return (mDevices.erase (First) != 0) ? EFI_SUCCESS : EFI_NOT_FOUND;
}

const PORT_DEVICE *
PortDeviceTable::Find (
  UINT16  Port
  ) const
{
  auto  Next = mDevices.upper_bound (Port);
  if (Next == mDevices.begin ()) {
    return nullptr;
  }

  const PORT_DEVICE  &Device = std::prev (Next)->second;
  return (Port <= Device.Last) ? &Device : nullptr;
}

UINT32
PortDeviceTable::Read (
  UINT16  Port,
  UINTN   Width
  ) const
{
  const PORT_DEVICE  *Device = Find (Port);

  if (Device == nullptr || !Device->Read) {
    return PortWidthMask (Width);
  }

  return Device->Read (Port, Width) & PortWidthMask (Width);
}

VOID
PortDeviceTable::Write (
  UINT16  Port,
  UINTN   Width,
  UINT32  Value
  ) const
{
  const PORT_DEVICE  *Device = Find (Port);

  if (Device != nullptr && Device->Write) {
    Device->Write (Port, Width, Value & PortWidthMask (Width));
  }
}

} // namespace Kov::Host
