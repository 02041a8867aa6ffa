/** @file
  The test platform's HII configuration-routing protocol.

  No driver on the test platform publishes configuration access, so the
  routing members find no storage to route to: ExtractConfig and
  RouteConfig check the syntax of their strings and answer EFI_NOT_FOUND
  with Progress at the first header (EFI_INVALID_PARAMETER with Progress
  at the faulty '&', or at the start, for a malformed string);
  ExportConfig answers an empty string; GetAltConfig finds nothing
  (EFI_NOT_FOUND).  BlockToConfig and ConfigToBlock, pure conversions
  between block responses and byte blocks, work in full (ConfigStrings.h
  gives the syntax).  Every string returned is pool memory of the given
  boot services, which the caller frees:

    Kov::Host::HiiConfigRouting  Routing (BootServices);
    InstallProtocolInterface (&Handle, &gEfiHiiConfigRoutingProtocolGuid, EFI_NATIVE_INTERFACE,
                              Routing.Protocol ());
**/

#ifndef KOV_HOST_HII_CONFIG_ROUTING_H_
#define KOV_HOST_HII_CONFIG_ROUTING_H_

#include <Uefi.h>
#include <Protocol/HiiConfigRouting.h>

namespace Kov::Host {

class HiiConfigRouting {
public:
  explicit HiiConfigRouting (
    EFI_BOOT_SERVICES  *BootServices
    );

  HiiConfigRouting (const HiiConfigRouting &)            = delete;
  HiiConfigRouting &operator= (const HiiConfigRouting &) = delete;

  /// The record to install under gEfiHiiConfigRoutingProtocolGuid.
  EFI_HII_CONFIG_ROUTING_PROTOCOL *
  Protocol ()
  {
    return &mRecord.Protocol;
  }

private:
  friend struct ConfigRoutingMembers;

  struct RECORD {
    EFI_HII_CONFIG_ROUTING_PROTOCOL    Protocol;     // first: This is the record
    EFI_BOOT_SERVICES                  *BootServices;
  };

  RECORD  mRecord;
};

} // namespace Kov::Host

#endif // KOV_HOST_HII_CONFIG_ROUTING_H_
