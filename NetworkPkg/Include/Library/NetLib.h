/** @file
  Network library routines: IPv6 address tests, the simple network
  protocol behind a controller, and whether an interface has media.
**/

#ifndef KOV_NET_LIB_H_
#define KOV_NET_LIB_H_

#include <Uefi.h>

#include <Protocol/SimpleNetwork.h>

/// TRUE when all 16 bytes of the address are 0 (::).
BOOLEAN
Ip6AddrAllZero (
  IN CONST EFI_IPv6_ADDRESS  *Address
  );

/// TRUE for an address of the link-local prefix fe80::/64.
BOOLEAN
Ip6AddrLinkLocal (
  IN CONST EFI_IPv6_ADDRESS  *Address
  );

/// The handle that carries the simple network protocol for the controller:
/// the controller itself, or the handle its device path leads to.  *Snp
/// (when given) receives the protocol.  Null when there is none.
EFI_HANDLE
NetLocateSnpForController (
  IN  EFI_HANDLE                   ControllerHandle,
  OUT EFI_SIMPLE_NETWORK_PROTOCOL  **Snp OPTIONAL
  );

/// Whether the controller's interface has media, through its simple network
/// protocol.  When the interface does not report media at once it is taken
/// through initialisation, so that the driver reads the link again, and left
/// in the state it had (stopped, started, or initialised with its receive
/// filters restored).  EFI_INVALID_PARAMETER without a simple network
/// protocol, EFI_UNSUPPORTED when the interface cannot report media, the
/// interface's error otherwise.
EFI_STATUS
NetProbeMediaBySnp (
  IN     EFI_HANDLE  ControllerHandle,
  IN OUT BOOLEAN     *MediaPresent
  );

/// The controller's media state in *MediaState: EFI_SUCCESS for media
/// present, EFI_NO_MEDIA for none.  The adapter-information protocol is
/// asked first; without it, or when it does not know the media-state type,
/// the simple network probe answers.  Timeout is not used.
EFI_STATUS
NetQueryMediaState (
  IN  EFI_HANDLE  ControllerHandle,
  IN  UINT64      Timeout,
  OUT EFI_STATUS  *MediaState
  );

#endif // KOV_NET_LIB_H_
