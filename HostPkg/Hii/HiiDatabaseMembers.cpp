/** @file
  The HII database members: registering, updating, removing, listing and
  exporting package lists, package notifications, keyboard layouts and the
  driver handle of a list.

  What the database does not do: it adds no device-path package for the
  driver handle of a list (it does not see the handle database), it keeps
  keyboard-layout packages without reading them (so no layout is ever
  found or current), and it registers a list whose GUID is already
  registered, because a nested shell registers the same lists as the shell
  that started it while those are still registered.
**/

#include "HiiStore.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace Kov::Host {

namespace {

/// The caller's list as a span: its header says how long it is.
std::span<const UINT8>
ListBytes (
  CONST EFI_HII_PACKAGE_LIST_HEADER  *PackageList
  )
{
  UINT32  Length;

  std::memcpy (&Length, &PackageList->PackageLength, sizeof (Length));
  return { reinterpret_cast<const UINT8 *>(PackageList), Length };
}

/// A package type as the update replaces them: the type, and for GUID
/// packages the GUID too.
bool
SameKind (
  const StoredPackage  &Left,
  const StoredPackage  &Right
  )
{
  return (Left.Type == Right.Type) &&
         ((Left.Type != EFI_HII_PACKAGE_TYPE_GUID) || (std::memcmp (&Left.Guid, &Right.Guid, sizeof (EFI_GUID)) == 0));
}

bool
PackageMatches (
  const StoredPackage  &Package,
  UINT8                PackageType,
  CONST EFI_GUID       *PackageGuid
  )
{
  if (Package.Type != PackageType) {
    return false;
  }

  return (PackageType != EFI_HII_PACKAGE_TYPE_GUID) ||
         (std::memcmp (&Package.Guid, PackageGuid, sizeof (EFI_GUID)) == 0);
}

/// A GUID is given exactly when the type is the GUID package type.
bool
GuidFitsType (
  UINT8           PackageType,
  CONST EFI_GUID  *PackageGuid
  )
{
  return (PackageType == EFI_HII_PACKAGE_TYPE_GUID) == (PackageGuid != nullptr);
}

} // namespace

EFI_STATUS
HiiStore::NewPackageList (
  CONST EFI_HII_PACKAGE_LIST_HEADER  *PackageList,
  EFI_HANDLE                         DriverHandle,
  EFI_HII_HANDLE                     *Handle
  )
{
  if ((PackageList == nullptr) || (Handle == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  auto  Packages = ParsePackageList (ListBytes (PackageList));
  if (!Packages.has_value ()) {
    return EFI_INVALID_PARAMETER;
  }

  EFI_HII_HANDLE     NewHandle = NewOpaqueHandle ();
  PackageListRecord  &List     = mLists[NewHandle];
  std::memcpy (&List.Guid, &PackageList->PackageListGuid, sizeof (EFI_GUID));
  List.DriverHandle = DriverHandle;
  List.Packages     = std::move (*Packages);
  *Handle           = NewHandle;

  Notify (EFI_HII_DATABASE_NOTIFY_NEW_PACK, NewHandle, List.Packages);
  return EFI_SUCCESS;
}

EFI_STATUS
HiiStore::RemovePackageList (
  EFI_HII_HANDLE  Handle
  )
{
  PackageListRecord  *List = FindList (Handle);

  //
  // Notified before the removal, while the strings can still be read.  A
  // notification that removes or updates the same list meanwhile finds it
  // gone, so that removals do not recurse.
  //
  if ((List == nullptr) || List->Removing) {
    return EFI_NOT_FOUND;
  }

  List->Removing = true;
  std::vector<PackagePointer>  Packages = List->Packages;
  Notify (EFI_HII_DATABASE_NOTIFY_REMOVE_PACK, Handle, Packages);
  mLists.erase (Handle);
  return EFI_SUCCESS;
}

EFI_STATUS
HiiStore::UpdatePackageList (
  EFI_HII_HANDLE                     Handle,
  CONST EFI_HII_PACKAGE_LIST_HEADER  *PackageList
  )
{
  if (PackageList == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  if ((FindList (Handle) == nullptr) || FindList (Handle)->Removing) {
    return EFI_NOT_FOUND;
  }

  auto  NewPackages = ParsePackageList (ListBytes (PackageList));
  if (!NewPackages.has_value ()) {
    return EFI_INVALID_PARAMETER;
  }

  //
  // Every package of a kind that the new list carries is replaced: the old
  // ones go (notified first), the new ones are appended (notified after).
  //
  auto  IsReplaced = [&NewPackages] (const PackagePointer &Old) {
                       for (const PackagePointer &New : *NewPackages) {
                         if (SameKind (*Old, *New)) {
                           return true;
                         }
                       }

                       return false;
                     };

  std::vector<PackagePointer>  Removed;
  std::ranges::copy_if (FindList (Handle)->Packages, std::back_inserter (Removed), IsReplaced);
  Notify (EFI_HII_DATABASE_NOTIFY_REMOVE_PACK, Handle, Removed);

  PackageListRecord  *List = FindList (Handle);
  if ((List == nullptr) || List->Removing) {
    return EFI_NOT_FOUND;
  }

  std::erase_if (List->Packages, IsReplaced);
  List->Packages.insert (List->Packages.end (), NewPackages->begin (), NewPackages->end ());
  Notify (EFI_HII_DATABASE_NOTIFY_ADD_PACK, Handle, *NewPackages);
  return EFI_SUCCESS;
}

EFI_STATUS
HiiStore::ListPackageLists (
  UINT8           PackageType,
  CONST EFI_GUID  *PackageGuid,
  UINTN           *HandleBufferLength,
  EFI_HII_HANDLE  *Handle
  )
{
  if ((HandleBufferLength == nullptr) || ((*HandleBufferLength != 0) && (Handle == nullptr)) ||
      !GuidFitsType (PackageType, PackageGuid))
  {
    return EFI_INVALID_PARAMETER;
  }

  std::vector<EFI_HII_HANDLE>  Matching;
  for (const auto &[ListHandle, List] : mLists) {
    if ((PackageType == EFI_HII_PACKAGE_TYPE_ALL) ||
        std::ranges::any_of (List.Packages, [&] (const PackagePointer &Package) {
          return PackageMatches (*Package, PackageType, PackageGuid);
        }))
    {
      Matching.push_back (ListHandle);
    }
  }

  if (Matching.empty ()) {
    return EFI_NOT_FOUND;
  }

  return CopyToCaller (Matching.data (), Matching.size () * sizeof (EFI_HII_HANDLE), Handle, HandleBufferLength);
}

EFI_STATUS
HiiStore::ExportPackageLists (
  EFI_HII_HANDLE               Handle,
  UINTN                        *BufferSize,
  EFI_HII_PACKAGE_LIST_HEADER  *Buffer
  )
{
  if ((BufferSize == nullptr) || ((*BufferSize != 0) && (Buffer == nullptr))) {
    return EFI_INVALID_PARAMETER;
  }

  if ((Handle != nullptr) && (FindList (Handle) == nullptr)) {
    return EFI_NOT_FOUND;
  }

  auto  IsExported = [Handle] (EFI_HII_HANDLE ListHandle) {
                       return (Handle == nullptr) || (ListHandle == Handle);
                     };
  auto  ExportSize = [this, &IsExported] () {
                       size_t  Size = 0;
                       for (const auto &[ListHandle, List] : mLists) {
                         Size += IsExported (ListHandle) ? ExportedListSize (List.Packages) : 0;
                       }

                       return Size;
                     };

  if (*BufferSize < ExportSize ()) {
    *BufferSize = ExportSize ();
    return EFI_BUFFER_TOO_SMALL;
  }

  //
  // The export notifications run before the copy and may change what is
  // copied, so the lists are measured again after them.
  //
  std::vector<std::pair<EFI_HII_HANDLE, std::vector<PackagePointer>>>  Notified;
  for (const auto &[ListHandle, List] : mLists) {
    if (IsExported (ListHandle)) {
      Notified.emplace_back (ListHandle, List.Packages);
    }
  }

  for (const auto &[ListHandle, Packages] : Notified) {
    Notify (EFI_HII_DATABASE_NOTIFY_EXPORT_PACK, ListHandle, Packages);
  }

  if ((Handle != nullptr) && (FindList (Handle) == nullptr)) {
    return EFI_NOT_FOUND;
  }

  size_t  Size = ExportSize ();
  if (*BufferSize < Size) {
    *BufferSize = Size;
    return EFI_BUFFER_TOO_SMALL;
  }

  UINT8  *Output = reinterpret_cast<UINT8 *>(Buffer);
  for (const auto &[ListHandle, List] : mLists) {
    if (IsExported (ListHandle)) {
      Output = ExportList (List.Guid, List.Packages, Output);
    }
  }

  *BufferSize = Size;
  return EFI_SUCCESS;
}

EFI_STATUS
HiiStore::RegisterPackageNotify (
  UINT8                         PackageType,
  CONST EFI_GUID                *PackageGuid,
  EFI_HII_DATABASE_NOTIFY       PackageNotifyFn,
  EFI_HII_DATABASE_NOTIFY_TYPE  NotifyType,
  EFI_HANDLE                    *NotifyHandle
  )
{
  if ((NotifyHandle == nullptr) || (PackageNotifyFn == nullptr) || !GuidFitsType (PackageType, PackageGuid)) {
    return EFI_INVALID_PARAMETER;
  }

  NotifyRecord  Record = { PackageType, {}, PackageNotifyFn, NotifyType };
  if (PackageGuid != nullptr) {
    std::memcpy (&Record.PackageGuid, PackageGuid, sizeof (EFI_GUID));
  }

  EFI_HANDLE  NewHandle = NewOpaqueHandle ();
  mNotifications[NewHandle] = Record;
  *NotifyHandle             = NewHandle;
  return EFI_SUCCESS;
}

EFI_STATUS
HiiStore::UnregisterPackageNotify (
  EFI_HANDLE  NotificationHandle
  )
{
  return (mNotifications.erase (NotificationHandle) == 0) ? EFI_NOT_FOUND : EFI_SUCCESS;
}

EFI_STATUS
HiiStore::FindKeyboardLayouts (
  UINT16    *KeyGuidBufferLength,
  EFI_GUID  *KeyGuidBuffer
  )
{
  if ((KeyGuidBufferLength == nullptr) || ((*KeyGuidBufferLength != 0) && (KeyGuidBuffer == nullptr))) {
    return EFI_INVALID_PARAMETER;
  }

  return EFI_NOT_FOUND;
}

EFI_STATUS
HiiStore::GetKeyboardLayout (
  CONST EFI_GUID           *KeyGuid,
  UINT16                   *KeyboardLayoutLength,
  EFI_HII_KEYBOARD_LAYOUT  *KeyboardLayout
  )
{
  if ((KeyboardLayoutLength == nullptr) || ((*KeyboardLayoutLength != 0) && (KeyboardLayout == nullptr))) {
    return EFI_INVALID_PARAMETER;
  }

  return EFI_NOT_FOUND;
}

EFI_STATUS
HiiStore::SetKeyboardLayout (
  CONST EFI_GUID  *KeyGuid
  )
{
  return (KeyGuid == nullptr) ? EFI_INVALID_PARAMETER : EFI_NOT_FOUND;
}

EFI_STATUS
HiiStore::GetPackageListHandle (
  EFI_HII_HANDLE  PackageListHandle,
  EFI_HANDLE      *DriverHandle
  )
{
  if ((PackageListHandle == nullptr) || (DriverHandle == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  PackageListRecord  *List = FindList (PackageListHandle);
  if (List == nullptr) {
    return EFI_NOT_FOUND;
  }

  *DriverHandle = List->DriverHandle;
  return EFI_SUCCESS;
}

} // namespace Kov::Host
