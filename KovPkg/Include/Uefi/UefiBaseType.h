/** @file
  Base types of the UEFI specification.
**/

#ifndef KOV_UEFI_BASE_TYPE_H_
#define KOV_UEFI_BASE_TYPE_H_

#include <Base.h>

typedef GUID           EFI_GUID;
typedef RETURN_STATUS  EFI_STATUS;
typedef VOID           *EFI_HANDLE;
typedef VOID           *EFI_EVENT;
typedef UINTN          EFI_TPL;
typedef UINT64         EFI_LBA;
typedef UINT64         EFI_PHYSICAL_ADDRESS;
typedef UINT64         EFI_VIRTUAL_ADDRESS;

typedef struct {
  UINT8    Addr[4];
} EFI_IPv4_ADDRESS;

typedef struct {
  UINT8    Addr[16];
} EFI_IPv6_ADDRESS;

typedef struct {
  UINT8    Addr[32];
} EFI_MAC_ADDRESS;

typedef union {
  UINT32              Addr[4];
  EFI_IPv4_ADDRESS    v4;
  EFI_IPv6_ADDRESS    v6;
} EFI_IP_ADDRESS;

static_assert (sizeof (EFI_IPv4_ADDRESS) == 4, "EFI_IPv4_ADDRESS layout");
static_assert (sizeof (EFI_IPv6_ADDRESS) == 16, "EFI_IPv6_ADDRESS layout");
static_assert (sizeof (EFI_MAC_ADDRESS) == 32, "EFI_MAC_ADDRESS layout");
static_assert (sizeof (EFI_IP_ADDRESS) == 16, "EFI_IP_ADDRESS layout");

#define EFI_ERROR(StatusCode)  RETURN_ERROR (StatusCode)

#define EFI_SUCCESS               RETURN_SUCCESS
#define EFI_LOAD_ERROR            RETURN_LOAD_ERROR
#define EFI_INVALID_PARAMETER     RETURN_INVALID_PARAMETER
#define EFI_UNSUPPORTED           RETURN_UNSUPPORTED
#define EFI_BAD_BUFFER_SIZE       RETURN_BAD_BUFFER_SIZE
#define EFI_BUFFER_TOO_SMALL      RETURN_BUFFER_TOO_SMALL
#define EFI_NOT_READY             RETURN_NOT_READY
#define EFI_DEVICE_ERROR          RETURN_DEVICE_ERROR
#define EFI_WRITE_PROTECTED       RETURN_WRITE_PROTECTED
#define EFI_OUT_OF_RESOURCES      RETURN_OUT_OF_RESOURCES
#define EFI_VOLUME_CORRUPTED      RETURN_VOLUME_CORRUPTED
#define EFI_VOLUME_FULL           RETURN_VOLUME_FULL
#define EFI_NO_MEDIA              RETURN_NO_MEDIA
#define EFI_MEDIA_CHANGED         RETURN_MEDIA_CHANGED
#define EFI_NOT_FOUND             RETURN_NOT_FOUND
#define EFI_ACCESS_DENIED         RETURN_ACCESS_DENIED
#define EFI_NO_RESPONSE           RETURN_NO_RESPONSE
#define EFI_NO_MAPPING            RETURN_NO_MAPPING
#define EFI_TIMEOUT               RETURN_TIMEOUT
#define EFI_NOT_STARTED           RETURN_NOT_STARTED
#define EFI_ALREADY_STARTED       RETURN_ALREADY_STARTED
#define EFI_ABORTED               RETURN_ABORTED
#define EFI_ICMP_ERROR            RETURN_ICMP_ERROR
#define EFI_TFTP_ERROR            RETURN_TFTP_ERROR
#define EFI_PROTOCOL_ERROR        RETURN_PROTOCOL_ERROR
#define EFI_INCOMPATIBLE_VERSION  RETURN_INCOMPATIBLE_VERSION
#define EFI_SECURITY_VIOLATION    RETURN_SECURITY_VIOLATION
#define EFI_CRC_ERROR             RETURN_CRC_ERROR
#define EFI_END_OF_MEDIA          RETURN_END_OF_MEDIA
#define EFI_END_OF_FILE           RETURN_END_OF_FILE
#define EFI_INVALID_LANGUAGE      RETURN_INVALID_LANGUAGE
#define EFI_COMPROMISED_DATA      RETURN_COMPROMISED_DATA

#define EFI_WARN_UNKNOWN_GLYPH     RETURN_WARN_UNKNOWN_GLYPH
#define EFI_WARN_DELETE_FAILURE    RETURN_WARN_DELETE_FAILURE
#define EFI_WARN_WRITE_FAILURE     RETURN_WARN_WRITE_FAILURE
#define EFI_WARN_BUFFER_TOO_SMALL  RETURN_WARN_BUFFER_TOO_SMALL
#define EFI_WARN_STALE_DATA        RETURN_WARN_STALE_DATA

#define EFI_PAGE_SIZE   0x1000
#define EFI_PAGE_MASK   0xFFF
#define EFI_PAGE_SHIFT  12
#define EFI_SIZE_TO_PAGES(Size)  (((Size) >> EFI_PAGE_SHIFT) + (((Size) & EFI_PAGE_MASK) ? 1 : 0))
#define EFI_PAGES_TO_SIZE(Pages)  ((Pages) << EFI_PAGE_SHIFT)

//
// GUIDs travel with their types: kProtocolGuid<EFI_FOO_PROTOCOL> is the
// GUID of that protocol, specialised in the protocol's own header.  The
// unspecialised form does not compile, so a protocol cannot be opened with
// the GUID of another.
//
template <typename PROTOCOL>
inline constexpr EFI_GUID  kProtocolGuid = PROTOCOL::ThereIsNoGuidForThisType;

#endif // KOV_UEFI_BASE_TYPE_H_
