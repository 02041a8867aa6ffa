/** @file
  HII configuration routing: moves configuration strings between the
  callers that read or change settings and the drivers that own them
  (through each driver's configuration-access protocol), and converts
  between configuration strings and the byte blocks drivers keep.

  Configuration strings are the UEFI "<ConfigHdr>" forms:
    GUID=...&NAME=...&PATH=...            the header of one storage
    &OFFSET=...&WIDTH=...                 a request element
    &OFFSET=...&WIDTH=...&VALUE=...       a response element
  with every number and GUID in hexadecimal digits.  Strings that a member
  returns through Results, Config or AltCfgResp are pool memory that the
  caller frees; Progress points into the caller's own string.
**/

#ifndef KOV_PROTOCOL_HII_CONFIG_ROUTING_H_
#define KOV_PROTOCOL_HII_CONFIG_ROUTING_H_

#include <Uefi/HiiPackage.h>
#include <Protocol/DevicePath.h>

inline constexpr EFI_GUID  gEfiHiiConfigRoutingProtocolGuid = {
  0x587E72D7, 0xCC50, 0x4F79, { 0x82, 0x09, 0xCA, 0x29, 0x1F, 0xC1, 0xA1, 0x0F }
};

typedef struct _EFI_HII_CONFIG_ROUTING_PROTOCOL EFI_HII_CONFIG_ROUTING_PROTOCOL;

/// Asks the drivers named in Request (one or more "<ConfigRequest>"s
/// joined by '&') for their current settings.  On failure Progress points
/// at the first request that could not be answered.
typedef
EFI_STATUS
(EFIAPI *EFI_HII_EXTRACT_CONFIG)(
  IN  CONST EFI_HII_CONFIG_ROUTING_PROTOCOL  *This,
  IN  CONST EFI_STRING                       Request,
  OUT EFI_STRING                             *Progress,
  OUT EFI_STRING                             *Results
  );

/// Every setting of every driver, as one "<MultiConfigAltResp>".
typedef
EFI_STATUS
(EFIAPI *EFI_HII_EXPORT_CONFIG)(
  IN  CONST EFI_HII_CONFIG_ROUTING_PROTOCOL  *This,
  OUT EFI_STRING                             *Results
  );

/// Hands each "<ConfigResp>" of Configuration to the driver it names.
typedef
EFI_STATUS
(EFIAPI *EFI_HII_ROUTE_CONFIG)(
  IN  CONST EFI_HII_CONFIG_ROUTING_PROTOCOL  *This,
  IN  CONST EFI_STRING                       Configuration,
  OUT EFI_STRING                             *Progress
  );

/// The response to ConfigRequest with the values read from Block.
typedef
EFI_STATUS
(EFIAPI *EFI_HII_BLOCK_TO_CONFIG)(
  IN  CONST EFI_HII_CONFIG_ROUTING_PROTOCOL  *This,
  IN  CONST EFI_STRING                       ConfigRequest,
  IN  CONST UINT8                            *Block,
  IN  CONST UINTN                            BlockSize,
  OUT EFI_STRING                             *Config,
  OUT EFI_STRING                             *Progress
  );

/// Writes the values of ConfigResp into Block; BlockSize is the size of
/// Block on entry and the size the response needs on return.
typedef
EFI_STATUS
(EFIAPI *EFI_HII_CONFIG_TO_BLOCK)(
  IN     CONST EFI_HII_CONFIG_ROUTING_PROTOCOL  *This,
  IN     CONST EFI_STRING                       ConfigResp,
  IN OUT UINT8                                  *Block,
  IN OUT UINTN                                  *BlockSize,
  OUT    EFI_STRING                             *Progress
  );

/// The alternative configuration AltCfgId (the default settings when it is
/// null) of the storage that Guid, Name and DevicePath name, taken from
/// ConfigResp.
typedef
EFI_STATUS
(EFIAPI *EFI_HII_GET_ALT_CFG)(
  IN  CONST EFI_HII_CONFIG_ROUTING_PROTOCOL  *This,
  IN  CONST EFI_STRING                       ConfigResp,
  IN  CONST EFI_GUID                         *Guid,
  IN  CONST EFI_STRING                       Name,
  IN  CONST EFI_DEVICE_PATH_PROTOCOL         *DevicePath,
  IN  CONST UINT16                           *AltCfgId,
  OUT EFI_STRING                             *AltCfgResp
  );

struct _EFI_HII_CONFIG_ROUTING_PROTOCOL {
  EFI_HII_EXTRACT_CONFIG     ExtractConfig;
  EFI_HII_EXPORT_CONFIG      ExportConfig;
  EFI_HII_ROUTE_CONFIG       RouteConfig;
  EFI_HII_BLOCK_TO_CONFIG    BlockToConfig;
  EFI_HII_CONFIG_TO_BLOCK    ConfigToBlock;
  EFI_HII_GET_ALT_CFG        GetAltConfig;
};

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_HII_CONFIG_ROUTING_PROTOCOL> = gEfiHiiConfigRoutingProtocolGuid;

static_assert (sizeof (EFI_HII_CONFIG_ROUTING_PROTOCOL) == 6 * sizeof (VOID *),
               "EFI_HII_CONFIG_ROUTING_PROTOCOL layout");
static_assert (OFFSET_OF (EFI_HII_CONFIG_ROUTING_PROTOCOL, BlockToConfig) == 3 * sizeof (VOID *),
               "EFI_HII_CONFIG_ROUTING_PROTOCOL layout");

#endif // KOV_PROTOCOL_HII_CONFIG_ROUTING_H_
