/** @file
  The part of the USB I/O protocol that the consistent names read: the
  interface descriptor of a USB device.  The members before it keep their
  slots as plain pointers so that the table layout stays exact.
**/

#ifndef SHELL_COMMAND_LIB_USB_IO_INTERFACE_H_
#define SHELL_COMMAND_LIB_USB_IO_INTERFACE_H_

#include <Uefi.h>

// Declares just enough of the USB I/O protocol to find it by GUID and call one function through
// its table. A caller passes the protocol pointer as This along with a descriptor for the function
// to fill. The compile-time checks stop the build if a layout changes.
typedef struct _EFI_USB_IO_PROTOCOL EFI_USB_IO_PROTOCOL;

inline constexpr EFI_GUID  gEfiUsbIoProtocolGuid = {
  0x2B2F68D6, 0x0CD2, 0x44CF, { 0x8E, 0x8B, 0xBB, 0xA2, 0x0B, 0x1B, 0x5B, 0x75 }
};

// Ties the GUID to the interface type, so that templates can get it from the type alone.
template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_USB_IO_PROTOCOL> = gEfiUsbIoProtocolGuid;

#pragma pack(push, 1)
// Nine single bytes without padding; the order of the members is the binary format.
typedef struct {
  UINT8    Length;
  UINT8    DescriptorType;
  UINT8    InterfaceNumber;
  UINT8    AlternateSetting;
  UINT8    NumEndpoints;
  UINT8    InterfaceClass;
  UINT8    InterfaceSubClass;
  UINT8    InterfaceProtocol;
  UINT8    Interface;
} EFI_USB_INTERFACE_DESCRIPTOR;
#pragma pack(pop)

static_assert (sizeof (EFI_USB_INTERFACE_DESCRIPTOR) == 9, "EFI_USB_INTERFACE_DESCRIPTOR layout");

typedef
EFI_STATUS
(EFIAPI *EFI_USB_IO_GET_INTERFACE_DESCRIPTOR)(
  IN  EFI_USB_IO_PROTOCOL           *This,
  OUT EFI_USB_INTERFACE_DESCRIPTOR  *InterfaceDescriptor
  );

// The position of a member decides which firmware function is called, so members must not be
// removed or reordered. A slot kept as a plain pointer needs its real function type before it can
// be called.
struct _EFI_USB_IO_PROTOCOL {
  VOID                                   *UsbControlTransfer;
  VOID                                   *UsbBulkTransfer;
  VOID                                   *UsbAsyncInterruptTransfer;
  VOID                                   *UsbSyncInterruptTransfer;
  VOID                                   *UsbIsochronousTransfer;
  VOID                                   *UsbAsyncIsochronousTransfer;
  VOID                                   *UsbGetDeviceDescriptor;
  VOID                                   *UsbGetConfigDescriptor;
  EFI_USB_IO_GET_INTERFACE_DESCRIPTOR    UsbGetInterfaceDescriptor;
  VOID                                   *UsbGetEndpointDescriptor;
  VOID                                   *UsbGetStringDescriptor;
  VOID                                   *UsbGetSupportedLanguages;
  VOID                                   *UsbPortReset;
};

static_assert (sizeof (EFI_USB_IO_PROTOCOL) == 13 * sizeof (VOID *), "EFI_USB_IO_PROTOCOL layout");
// The size check alone would miss two swapped members. Eight pointers come before this one, which
// puts it at byte 64 with 8-byte pointers.
static_assert (OFFSET_OF (EFI_USB_IO_PROTOCOL, UsbGetInterfaceDescriptor) == 8 * sizeof (VOID *),
               "EFI_USB_IO_PROTOCOL layout");

#endif // SHELL_COMMAND_LIB_USB_IO_INTERFACE_H_
