/** @file
  USB I/O: transfers to one USB interface and the descriptors of its
  device, configuration, interface and endpoints.
**/

#ifndef KOV_PROTOCOL_USB_IO_H_
#define KOV_PROTOCOL_USB_IO_H_

#include <Uefi/UefiBaseType.h>

// Gives a driver access to one USB interface of a device through a table of function pointers,
// plus the packed records and status bits those calls exchange. A caller obtains the table by its
// GUID, reads the interface and endpoint descriptors, then passes an endpoint address from them to
// the transfer call that suits that endpoint's type. Synchronous calls report through EFI_STATUS
// and the Status bits, while asynchronous ones report later through a callback. The static_asserts
// hold the records to their size on the wire and the table to pointer-sized slots, since caller
// and provider are built separately.
inline constexpr EFI_GUID  gEfiUsbIoProtocolGuid = {
  0x2B2F68D6, 0x0CD2, 0x44CF, { 0x8E, 0x8B, 0xBB, 0xA2, 0x0B, 0x1B, 0x5B, 0x75 }
};

typedef struct _EFI_USB_IO_PROTOCOL EFI_USB_IO_PROTOCOL;

// Lets templated code derive the GUID from the interface type alone, so the type and GUID of a
// lookup cannot disagree.
template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_USB_IO_PROTOCOL> = gEfiUsbIoProtocolGuid;

//
// The descriptors as the device sends them: packed, little-endian.
//
#pragma pack(push, 1)
typedef struct {
  // Bit 7 is the direction, bits 6-5 the request type and bits 4-0 the recipient: 0xA1 is
  // device-to-host, class, interface. Bit 7 has to agree with the Direction argument of the
  // control transfer.
  UINT8     RequestType;
  UINT8     Request;
  UINT16    Value;
  UINT16    Index;
  UINT16    Length;
} EFI_USB_DEVICE_REQUEST;

typedef struct {
  UINT8     Length;
  UINT8     DescriptorType;
  // Binary-coded decimal: 0x0200 means USB 2.0.
  UINT16    BcdUSB;
  UINT8     DeviceClass;
  UINT8     DeviceSubClass;
  UINT8     DeviceProtocol;
  UINT8     MaxPacketSize0;
  UINT16    IdVendor;
  UINT16    IdProduct;
  UINT16    BcdDevice;
  // This and the next two fields are string indexes, usable as StringID in UsbGetStringDescriptor;
  // 0 means the device has no such string.
  UINT8     StrManufacturer;
  UINT8     StrProduct;
  UINT8     StrSerialNumber;
  UINT8     NumConfigurations;
} EFI_USB_DEVICE_DESCRIPTOR;

typedef struct {
  UINT8     Length;
  UINT8     DescriptorType;
  // Counts this descriptor plus the interface, endpoint and class descriptors that follow it, so
  // it normally exceeds the 9 in Length.
  UINT16    TotalLength;
  UINT8     NumInterfaces;
  // The number that selects this configuration in a SET_CONFIGURATION request. It is not a
  // zero-based index.
  UINT8     ConfigurationValue;
  UINT8     Configuration;
  UINT8     Attributes;
  // Counted in 2 mA units up to high speed, so 50 stands for 100 mA.
  UINT8     MaxPower;
} EFI_USB_CONFIG_DESCRIPTOR;

typedef struct {
  UINT8    Length;
  UINT8    DescriptorType;
  UINT8    InterfaceNumber;
  UINT8    AlternateSetting;
  // Leaves out endpoint 0. With a value of 2, the valid EndpointIndex arguments are 0 and 1.
  UINT8    NumEndpoints;
  UINT8    InterfaceClass;
  UINT8    InterfaceSubClass;
  UINT8    InterfaceProtocol;
  UINT8    Interface;
} EFI_USB_INTERFACE_DESCRIPTOR;

typedef struct {
  UINT8     Length;
  UINT8     DescriptorType;
  // Bit 7 set means IN and the low four bits are the number, so 0x81 is IN endpoint 1. This whole
  // byte is what the transfers take as DeviceEndpoint.
  UINT8     EndpointAddress;
  // The low two bits choose the transfer type: 0 control, 1 isochronous, 2 bulk, 3 interrupt.
  UINT8     Attributes;
  // Bits 10-0 hold the size. High-speed periodic endpoints use bits 12-11 for extra transactions,
  // so 0x1400 is 1024 bytes with two extra per microframe.
  UINT16    MaxPacketSize;
  UINT8     Interval;
} EFI_USB_ENDPOINT_DESCRIPTOR;
#pragma pack(pop)

static_assert (sizeof (EFI_USB_DEVICE_REQUEST) == 8, "EFI_USB_DEVICE_REQUEST layout");
static_assert (sizeof (EFI_USB_DEVICE_DESCRIPTOR) == 18, "EFI_USB_DEVICE_DESCRIPTOR layout");
static_assert (sizeof (EFI_USB_CONFIG_DESCRIPTOR) == 9, "EFI_USB_CONFIG_DESCRIPTOR layout");
static_assert (sizeof (EFI_USB_INTERFACE_DESCRIPTOR) == 9, "EFI_USB_INTERFACE_DESCRIPTOR layout");
static_assert (sizeof (EFI_USB_ENDPOINT_DESCRIPTOR) == 7, "EFI_USB_ENDPOINT_DESCRIPTOR layout");

typedef enum {
  EfiUsbDataIn,
  EfiUsbDataOut,
  EfiUsbNoData
} EFI_USB_DATA_DIRECTION;

/// Transfer results, as bits of the Status output of the transfers.
#define EFI_USB_NOERROR         0x00
#define EFI_USB_ERR_NOTEXECUTE  0x01
#define EFI_USB_ERR_STALL       0x02
#define EFI_USB_ERR_BUFFER      0x04
#define EFI_USB_ERR_BABBLE      0x08
#define EFI_USB_ERR_NAK         0x10
#define EFI_USB_ERR_CRC         0x20
#define EFI_USB_ERR_TIMEOUT     0x40
#define EFI_USB_ERR_BITSTUFF    0x80
// The ninth bit, which is why Status is a UINT32 and not a byte.
#define EFI_USB_ERR_SYSTEM      0x100

typedef
EFI_STATUS
(EFIAPI *EFI_ASYNC_USB_TRANSFER_CALLBACK)(
  IN VOID    *Data,
  IN UINTN   DataLength,
  IN VOID    *Context,
  IN UINT32  Status
  );

typedef
EFI_STATUS
(EFIAPI *EFI_USB_IO_CONTROL_TRANSFER)(
  IN     EFI_USB_IO_PROTOCOL     *This,
  IN     EFI_USB_DEVICE_REQUEST  *Request,
  IN     EFI_USB_DATA_DIRECTION  Direction,
  IN     UINT32                  Timeout,
  IN OUT VOID                    *Data OPTIONAL,
  IN     UINTN                   DataLength OPTIONAL,
  OUT    UINT32                  *Status
  );

// DataLength holds the buffer size on entry and the bytes actually moved on return, so it must be
// set again before a repeated call.
typedef
EFI_STATUS
(EFIAPI *EFI_USB_IO_BULK_TRANSFER)(
  IN     EFI_USB_IO_PROTOCOL  *This,
  IN     UINT8                DeviceEndpoint,
  IN OUT VOID                 *Data,
  IN OUT UINTN                *DataLength,
  IN     UINTN                Timeout,
  OUT    UINT32               *Status
  );

// IsNewTransfer TRUE starts periodic polling; FALSE cancels it for that endpoint, which is why the
// later arguments are optional.
typedef
EFI_STATUS
(EFIAPI *EFI_USB_IO_ASYNC_INTERRUPT_TRANSFER)(
  IN EFI_USB_IO_PROTOCOL              *This,
  IN UINT8                            DeviceEndpoint,
  IN BOOLEAN                          IsNewTransfer,
  IN UINTN                            PollingInterval OPTIONAL,
  IN UINTN                            DataLength OPTIONAL,
  IN EFI_ASYNC_USB_TRANSFER_CALLBACK  InterruptCallBack OPTIONAL,
  IN VOID                             *Context OPTIONAL
  );

typedef
EFI_STATUS
(EFIAPI *EFI_USB_IO_SYNC_INTERRUPT_TRANSFER)(
  IN     EFI_USB_IO_PROTOCOL  *This,
  IN     UINT8                DeviceEndpoint,
  IN OUT VOID                 *Data,
  IN OUT UINTN                *DataLength,
  IN     UINTN                Timeout,
  OUT    UINT32               *Status
  );

typedef
EFI_STATUS
(EFIAPI *EFI_USB_IO_ISOCHRONOUS_TRANSFER)(
  IN     EFI_USB_IO_PROTOCOL  *This,
  IN     UINT8                DeviceEndpoint,
  IN OUT VOID                 *Data,
  IN     UINTN                DataLength,
  OUT    UINT32               *Status
  );

typedef
EFI_STATUS
(EFIAPI *EFI_USB_IO_ASYNC_ISOCHRONOUS_TRANSFER)(
  IN     EFI_USB_IO_PROTOCOL              *This,
  IN     UINT8                            DeviceEndpoint,
  IN OUT VOID                             *Data,
  IN     UINTN                            DataLength,
  IN     EFI_ASYNC_USB_TRANSFER_CALLBACK  IsochronousCallBack,
  IN     VOID                             *Context OPTIONAL
  );

typedef
EFI_STATUS
(EFIAPI *EFI_USB_IO_GET_DEVICE_DESCRIPTOR)(
  IN  EFI_USB_IO_PROTOCOL        *This,
  OUT EFI_USB_DEVICE_DESCRIPTOR  *DeviceDescriptor
  );

typedef
EFI_STATUS
(EFIAPI *EFI_USB_IO_GET_CONFIG_DESCRIPTOR)(
  IN  EFI_USB_IO_PROTOCOL        *This,
  OUT EFI_USB_CONFIG_DESCRIPTOR  *ConfigurationDescriptor
  );

typedef
EFI_STATUS
(EFIAPI *EFI_USB_IO_GET_INTERFACE_DESCRIPTOR)(
  IN  EFI_USB_IO_PROTOCOL           *This,
  OUT EFI_USB_INTERFACE_DESCRIPTOR  *InterfaceDescriptor
  );

// EndpointIndex is a zero-based position, not an address such as 0x81; the address comes back in
// the descriptor.
typedef
EFI_STATUS
(EFIAPI *EFI_USB_IO_GET_ENDPOINT_DESCRIPTOR)(
  IN  EFI_USB_IO_PROTOCOL          *This,
  IN  UINT8                        EndpointIndex,
  OUT EFI_USB_ENDPOINT_DESCRIPTOR  *EndpointDescriptor
  );

//
// *String is allocated from pool by the callee; the caller frees it.
//
typedef
EFI_STATUS
(EFIAPI *EFI_USB_IO_GET_STRING_DESCRIPTOR)(
  IN  EFI_USB_IO_PROTOCOL  *This,
  IN  UINT16               LangID,
  IN  UINT8                StringID,
  OUT CHAR16               **String
  );

// TableSize is in bytes, so two language ids give 4.
typedef
EFI_STATUS
(EFIAPI *EFI_USB_IO_GET_SUPPORTED_LANGUAGE)(
  IN  EFI_USB_IO_PROTOCOL  *This,
  OUT UINT16               **LangIDTable,
  OUT UINT16               *TableSize
  );

typedef
EFI_STATUS
(EFIAPI *EFI_USB_IO_PORT_RESET)(
  IN EFI_USB_IO_PROTOCOL  *This
  );

struct _EFI_USB_IO_PROTOCOL {
  EFI_USB_IO_CONTROL_TRANSFER              UsbControlTransfer;
  EFI_USB_IO_BULK_TRANSFER                 UsbBulkTransfer;
  EFI_USB_IO_ASYNC_INTERRUPT_TRANSFER      UsbAsyncInterruptTransfer;
  EFI_USB_IO_SYNC_INTERRUPT_TRANSFER       UsbSyncInterruptTransfer;
  EFI_USB_IO_ISOCHRONOUS_TRANSFER          UsbIsochronousTransfer;
  EFI_USB_IO_ASYNC_ISOCHRONOUS_TRANSFER    UsbAsyncIsochronousTransfer;
  EFI_USB_IO_GET_DEVICE_DESCRIPTOR         UsbGetDeviceDescriptor;
  EFI_USB_IO_GET_CONFIG_DESCRIPTOR         UsbGetConfigDescriptor;
  EFI_USB_IO_GET_INTERFACE_DESCRIPTOR      UsbGetInterfaceDescriptor;
  EFI_USB_IO_GET_ENDPOINT_DESCRIPTOR       UsbGetEndpointDescriptor;
  EFI_USB_IO_GET_STRING_DESCRIPTOR         UsbGetStringDescriptor;
  EFI_USB_IO_GET_SUPPORTED_LANGUAGE        UsbGetSupportedLanguages;
  EFI_USB_IO_PORT_RESET                    UsbPortReset;
};

// Slots count from zero: eight pointers come before this member. Swapping or inserting an earlier
// member of another count would send callers to the wrong function.
static_assert (OFFSET_OF (EFI_USB_IO_PROTOCOL, UsbGetInterfaceDescriptor) == 8 * sizeof (VOID *),
               "EFI_USB_IO_PROTOCOL layout");
static_assert (sizeof (EFI_USB_IO_PROTOCOL) == 13 * sizeof (VOID *), "EFI_USB_IO_PROTOCOL layout");

#endif // KOV_PROTOCOL_USB_IO_H_
