/** @file
  GetDeviceName: a name to show for a device, asked of the drivers that
  manage it (or its parent) through their component-name protocols, or
  made from its device path.
**/

#include <Library/BaseLib.h>
#include <Library/DevicePathLib.h>
#include <Library/HandleParsingLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/ComponentName.h>
#include <Protocol/ComponentName2.h>

#include "ShellMappings.h"

namespace {

constexpr HANDLE_RELATION  kManagingDrivers = HANDLE_RELATION_DRIVER_BINDING | HANDLE_RELATION_DEVICE_DRIVER;

/// The interface of Protocol on Handle (get-protocol mode), or null.
VOID *
ProtocolOfHandle (
  IN EFI_HANDLE      Handle,
  IN CONST EFI_GUID  *Protocol
  )
{
  VOID  *Interface;

  if (EFI_ERROR (gBS->OpenProtocol (Handle, Protocol, &Interface, gImageHandle, NULL, EFI_OPEN_PROTOCOL_GET_PROTOCOL))) {
    return NULL;
  }

  return Interface;
}

/// The name Driver gives Controller (its child Child, when not null), as
/// the driver's own string, or null.
CHAR16 *
ControllerNameFromDriver (
  IN EFI_HANDLE   Driver,
  IN EFI_HANDLE   Controller,
  IN EFI_HANDLE   Child OPTIONAL,
  IN CONST CHAR8  *Language OPTIONAL
  )
{
  EFI_COMPONENT_NAME2_PROTOCOL  *Name2;
  EFI_COMPONENT_NAME_PROTOCOL   *Name1;
  CHAR8                         *BestLanguage;
  CHAR16                        *Name;
  EFI_STATUS                    Status;

  Name   = NULL;
  Status = EFI_UNSUPPORTED;
  Name2  = (EFI_COMPONENT_NAME2_PROTOCOL *)ProtocolOfHandle (Driver, &gEfiComponentName2ProtocolGuid);
  if (Name2 != NULL) {
    BestLanguage = BestLanguageWithPlatformDefault (Name2->SupportedLanguages, Language);
    if (BestLanguage != NULL) {
      Status = Name2->GetControllerName (Name2, Controller, Child, BestLanguage, &Name);
      PoolFree (BestLanguage);
    }
  } else {
    Name1 = (EFI_COMPONENT_NAME_PROTOCOL *)ProtocolOfHandle (Driver, &gEfiComponentNameProtocolGuid);
    if (Name1 != NULL) {
      BestLanguage = BestLanguageWithPlatformDefault (Name1->SupportedLanguages, Language);
      if (BestLanguage != NULL) {
        Status = Name1->GetControllerName (Name1, Controller, Child, BestLanguage, &Name);
        PoolFree (BestLanguage);
      }
    }
  }

  return EFI_ERROR (Status) ? NULL : Name;
}

/// The first name that a driver managing Controller gives it (or its child
/// Child), or null.
CHAR16 *
NameFromManagingDrivers (
  IN EFI_HANDLE   Controller,
  IN EFI_HANDLE   Child OPTIONAL,
  IN CONST CHAR8  *Language OPTIONAL
  )
{
  EFI_HANDLE  *Drivers;
  UINTN       DriverCount;
  UINTN       Index;
  CHAR16      *Name;

  Drivers = NULL;
  if (EFI_ERROR (HandlesByRelation (NULL, Controller, kManagingDrivers, &DriverCount, &Drivers))) {
    return NULL;
  }

  Name = NULL;
  for (Index = 0; (Index < DriverCount) && (Name == NULL); Index++) {
    Name = ControllerNameFromDriver (Drivers[Index], Controller, Child, Language);
  }

  if (Drivers != NULL) {
    PoolFree (Drivers);
  }

  return Name;
}

/// The first name of DeviceHandle from its own drivers, else from the
/// drivers of its parents (naming it as their child), or null.
CHAR16 *
ComponentNameOfDevice (
  IN EFI_HANDLE   DeviceHandle,
  IN CONST CHAR8  *Language OPTIONAL
  )
{
  EFI_HANDLE  *Parents;
  UINTN       ParentCount;
  UINTN       Index;
  CHAR16      *Name;

  Name = NameFromManagingDrivers (DeviceHandle, NULL, Language);
  if (Name != NULL) {
    return Name;
  }

  Parents = NULL;
  if (EFI_ERROR (HandlesByRelation (NULL, DeviceHandle, HANDLE_RELATION_PARENT, &ParentCount, &Parents))) {
    return NULL;
  }

  for (Index = 0; (Index < ParentCount) && (Name == NULL); Index++) {
    Name = NameFromManagingDrivers (Parents[Index], DeviceHandle, Language);
  }

  if (Parents != NULL) {
    PoolFree (Parents);
  }

  return Name;
}

} // namespace

EFI_STATUS
EFIAPI
GetDeviceName (
  IN  EFI_HANDLE                   DeviceHandle,
  IN  EFI_SHELL_DEVICE_NAME_FLAGS  Flags,
  IN  CHAR8                        *Language,
  OUT CHAR16                       **BestDeviceName
  )
{
  CHAR16                    *Name;
  EFI_DEVICE_PATH_PROTOCOL  *DevicePath;

  if ((BestDeviceName == NULL) || (DeviceHandle == NULL) ||
      ((Flags & (EFI_DEVICE_NAME_USE_COMPONENT_NAME | EFI_DEVICE_NAME_USE_DEVICE_PATH)) == 0))
  {
    return EFI_INVALID_PARAMETER;
  }

  *BestDeviceName = NULL;
  if ((Flags & EFI_DEVICE_NAME_USE_COMPONENT_NAME) != 0) {
    //
    // The driver's string stays the driver's; the caller gets a copy.
    //
    Name = ComponentNameOfDevice (DeviceHandle, Language);
    if (Name != NULL) {
      *BestDeviceName = (CHAR16 *)PoolAllocCopy (StrSize (Name), Name);
      return (*BestDeviceName == NULL) ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
    }
  }

  if ((Flags & EFI_DEVICE_NAME_USE_DEVICE_PATH) != 0) {
    DevicePath = (EFI_DEVICE_PATH_PROTOCOL *)ProtocolOfHandle (DeviceHandle, &gEfiDevicePathProtocolGuid);
    if (DevicePath != NULL) {
      *BestDeviceName = DpToText (DevicePath, TRUE, TRUE);
      if (*BestDeviceName != NULL) {
        return EFI_SUCCESS;
      }
    }
  }

  return EFI_NOT_FOUND;
}
