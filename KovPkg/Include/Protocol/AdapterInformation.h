/** @file
  Adapter information: typed information blocks that a network adapter
  offers, each named by a GUID, and the media-state block.
**/

#ifndef KOV_PROTOCOL_ADAPTER_INFORMATION_H_
#define KOV_PROTOCOL_ADAPTER_INFORMATION_H_

#include <Uefi.h>

inline constexpr EFI_GUID  gEfiAdapterInformationProtocolGuid = {
  0xE5DD1403, 0xD622, 0xC24E, { 0x84, 0x88, 0xC7, 0x1B, 0x17, 0xF5, 0xE8, 0x02 }
};

//
// The media-state information type: an EFI_ADAPTER_INFO_MEDIA_STATE block
// whose MediaState is EFI_SUCCESS when media is present, EFI_NO_MEDIA when
// it is not, and EFI_NOT_READY while the adapter is still finding out.
//
inline constexpr EFI_GUID  gEfiAdapterInfoMediaStateGuid = {
  0xD7C74207, 0xA831, 0x4A26, { 0xB1, 0xF5, 0xD1, 0x93, 0x06, 0x5C, 0xE8, 0xB6 }
};

typedef struct {
  EFI_STATUS    MediaState;
} EFI_ADAPTER_INFO_MEDIA_STATE;

static_assert (sizeof (EFI_ADAPTER_INFO_MEDIA_STATE) == sizeof (VOID *), "EFI_ADAPTER_INFO_MEDIA_STATE layout");

typedef struct _EFI_ADAPTER_INFORMATION_PROTOCOL EFI_ADAPTER_INFORMATION_PROTOCOL;

/// Returns a new pool block of the given type, which the caller frees;
/// EFI_UNSUPPORTED when the adapter does not offer that type.
typedef
EFI_STATUS
(EFIAPI *EFI_ADAPTER_INFO_GET_INFO)(
  IN  EFI_ADAPTER_INFORMATION_PROTOCOL  *This,
  IN  CONST EFI_GUID                    *InformationType,
  OUT VOID                              **InformationBlock,
  OUT UINTN                             *InformationBlockSize
  );

typedef
EFI_STATUS
(EFIAPI *EFI_ADAPTER_INFO_SET_INFO)(
  IN EFI_ADAPTER_INFORMATION_PROTOCOL  *This,
  IN CONST EFI_GUID                    *InformationType,
  IN VOID                              *InformationBlock,
  IN UINTN                             InformationBlockSize
  );

/// Returns a new pool array of the supported information types.
typedef
EFI_STATUS
(EFIAPI *EFI_ADAPTER_INFO_GET_SUPPORTED_TYPES)(
  IN  EFI_ADAPTER_INFORMATION_PROTOCOL  *This,
  OUT EFI_GUID                          **InfoTypesBuffer,
  OUT UINTN                             *InfoTypesBufferCount
  );

struct _EFI_ADAPTER_INFORMATION_PROTOCOL {
  EFI_ADAPTER_INFO_GET_INFO               GetInformation;
  EFI_ADAPTER_INFO_SET_INFO               SetInformation;
  EFI_ADAPTER_INFO_GET_SUPPORTED_TYPES    GetSupportedTypes;
};

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_ADAPTER_INFORMATION_PROTOCOL> = gEfiAdapterInformationProtocolGuid;

static_assert (sizeof (EFI_ADAPTER_INFORMATION_PROTOCOL) == 3 * sizeof (VOID *),
               "EFI_ADAPTER_INFORMATION_PROTOCOL layout");

#endif // KOV_PROTOCOL_ADAPTER_INFORMATION_H_
