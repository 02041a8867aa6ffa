/** @file
  The test platform's device-path services: the device-path utilities,
  device path to text and device path from text protocols, and the same
  conversions as host routines for the platform's own use (building the
  paths of its fake devices, printing paths in its logs).

  The protocol members take no instance pointer, so the paths and strings
  they return come from the pool of the one live DevicePathServices
  object: only one exists at a time (a second aborts the platform).  The
  platform creates it with its boot services table and keeps it alive
  while images run:

    Kov::Host::DevicePathServices  DevicePaths (&BootServices);

    InstallProtocolInterface (&Handle, &gEfiDevicePathUtilitiesProtocolGuid, EFI_NATIVE_INTERFACE,
      &DevicePaths.Utilities);
    InstallProtocolInterface (&Handle, &gEfiDevicePathToTextProtocolGuid, EFI_NATIVE_INTERFACE,
      &DevicePaths.ToText);
    InstallProtocolInterface (&Handle, &gEfiDevicePathFromTextProtocolGuid, EFI_NATIVE_INTERFACE,
      &DevicePaths.FromText);

  Text follows the device-path text syntax: numbers in hexadecimal with
  "0x" (decimal where the syntax says so), GUIDs and hex data in upper
  case, nodes joined by '/' and instances by ','.  DisplayOnly gives the
  shorter forms of Ata, IPv4, IPv6, HD, CDROM and AcpiEx; AllowShortcuts
  lets USB class nodes print as UsbHID, UsbMassStorage and the other class
  forms.  Names such as PciRoot, Floppy and VenVt100 are always used where
  a node has them.  Parsing accepts every form printed here, the generic
  Path, HardwarePath, AcpiPath, Msg, MediaPath and BbsPath forms, and
  numbers in decimal or "0x" hexadecimal.

  Paths read from images carry no size, so a path is valid only when it
  ends within kMaxDevicePathSize bytes and every node is at least a
  header long; anything else is malformed, and the services answer it with
  a size of 0 or a null result instead of walking on.
**/

#ifndef KOV_HOST_DEVICE_PATH_H_
#define KOV_HOST_DEVICE_PATH_H_

#include <Uefi.h>

#include <Protocol/DevicePathFromText.h>
#include <Protocol/DevicePathToText.h>
#include <Protocol/DevicePathUtilities.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kov::Host {

inline constexpr size_t  kMaxDevicePathSize = 0x10000;

class DevicePathServices {
public:
  /// BootServices->AllocatePool supplies every path and string returned.
  explicit DevicePathServices (
    EFI_BOOT_SERVICES  *BootServices
    );

  ~DevicePathServices ();
  DevicePathServices (const DevicePathServices &)            = delete;
  DevicePathServices &operator= (const DevicePathServices &) = delete;

  EFI_DEVICE_PATH_UTILITIES_PROTOCOL    Utilities;
  EFI_DEVICE_PATH_TO_TEXT_PROTOCOL      ToText;
  EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL    FromText;
};

/// Size of Path in bytes, its end node included, or 0 when Path is null or
/// malformed within MaxSize bytes.
size_t
DevicePathSize (
  const void  *Path,
  size_t      MaxSize = kMaxDevicePathSize
  );

/// The text of a whole path: nodes joined by '/', instances by ','.  No
/// value for a null or malformed path.
std::optional<std::u16string>
DevicePathToText (
  const void  *Path,
  size_t      MaxSize,
  bool        DisplayOnly,
  bool        AllowShortcuts
  );

/// The text of one node, read up to its own length.  No value for a null
/// node or one shorter than its header.
std::optional<std::u16string>
DeviceNodeToText (
  const void  *Node,
  bool        DisplayOnly,
  bool        AllowShortcuts
  );

/// The path a text describes, end node included; no value when the text is
/// not valid.
std::optional<std::vector<UINT8> >
DevicePathFromText (
  std::u16string_view  Text
  );

/// The one node a text describes (no end node); no value when the text is
/// not valid.
std::optional<std::vector<UINT8> >
DeviceNodeFromText (
  std::u16string_view  Text
  );

} // namespace Kov::Host

#endif // KOV_HOST_DEVICE_PATH_H_
