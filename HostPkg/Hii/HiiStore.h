/** @file
  The state behind the test platform's HII database and HII string
  protocols: the registered package lists and the package notifications,
  with one C++ member per protocol member.  HiiProtocols.cpp bounces the
  EFIAPI members into these.
**/

#ifndef KOV_HOST_HII_STORE_H_
#define KOV_HOST_HII_STORE_H_

#include "HiiStringPackage.h"
#include "HostHiiDatabase.h"

#include <Protocol/HiiDatabase.h>
#include <Protocol/HiiString.h>

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Kov::Host {

/// One package of a registered list.
struct StoredPackage {
  UINT8                             Type = 0;
  EFI_GUID                          Guid{};     // the GUID of a GUID package; zero for the others
  std::vector<UINT8>                Bytes;      // every package but a string package
  std::optional<HiiStringPackage>   Strings;    // a string package

  /// The package as exported.
  const std::vector<UINT8> &
  Package () const
  {
    return Strings.has_value () ? Strings->Bytes () : Bytes;
  }
};

// Shared, so that a notification keeps its package alive while it runs even
// when the notified code removes the list.
using PackagePointer = std::shared_ptr<StoredPackage>;

/// The packages of a package list (its header included), checked: the
/// header's length covers the header and an end package, every package's
/// length is at least its header and stays inside the list, the packages
/// end with the end package exactly at the list's end, GUID packages hold
/// their GUID and string packages parse.  No value for a list that breaks
/// any of these.
std::optional<std::vector<PackagePointer>>
ParsePackageList (
  std::span<const UINT8>  List
  );

/// Size of the exported form of a list of these packages (header, packages,
/// end package).
size_t
ExportedListSize (
  const std::vector<PackagePointer>  &Packages
  );

/// Writes that form to Output.
UINT8 *
ExportList (
  const EFI_GUID                     &Guid,
  const std::vector<PackagePointer>  &Packages,
  UINT8                              *Output
  );

/// The UEFI way of filling a caller's buffer: too small (the needed size
/// reported in BufferSize) or filled (BufferSize set to the size used).
EFI_STATUS
CopyToCaller (
  const void  *Data,
  size_t      Size,
  void        *Buffer,
  UINTN       *BufferSize
  );

class HiiStore {
public:
  //
  // HII database members.
  //
  EFI_STATUS
  NewPackageList (
    CONST EFI_HII_PACKAGE_LIST_HEADER  *PackageList,
    EFI_HANDLE                         DriverHandle,
    EFI_HII_HANDLE                     *Handle
    );

  EFI_STATUS
  RemovePackageList (
    EFI_HII_HANDLE  Handle
    );

  EFI_STATUS
  UpdatePackageList (
    EFI_HII_HANDLE                     Handle,
    CONST EFI_HII_PACKAGE_LIST_HEADER  *PackageList
    );

  EFI_STATUS
  ListPackageLists (
    UINT8           PackageType,
    CONST EFI_GUID  *PackageGuid,
    UINTN           *HandleBufferLength,
    EFI_HII_HANDLE  *Handle
    );

  EFI_STATUS
  ExportPackageLists (
    EFI_HII_HANDLE               Handle,
    UINTN                        *BufferSize,
    EFI_HII_PACKAGE_LIST_HEADER  *Buffer
    );

  EFI_STATUS
  RegisterPackageNotify (
    UINT8                         PackageType,
    CONST EFI_GUID                *PackageGuid,
    EFI_HII_DATABASE_NOTIFY       PackageNotifyFn,
    EFI_HII_DATABASE_NOTIFY_TYPE  NotifyType,
    EFI_HANDLE                    *NotifyHandle
    );

  EFI_STATUS
  UnregisterPackageNotify (
    EFI_HANDLE  NotificationHandle
    );

  EFI_STATUS
  FindKeyboardLayouts (
    UINT16    *KeyGuidBufferLength,
    EFI_GUID  *KeyGuidBuffer
    );

  EFI_STATUS
  GetKeyboardLayout (
    CONST EFI_GUID           *KeyGuid,
    UINT16                   *KeyboardLayoutLength,
    EFI_HII_KEYBOARD_LAYOUT  *KeyboardLayout
    );

  EFI_STATUS
  SetKeyboardLayout (
    CONST EFI_GUID  *KeyGuid
    );

  EFI_STATUS
  GetPackageListHandle (
    EFI_HII_HANDLE  PackageListHandle,
    EFI_HANDLE      *DriverHandle
    );

  //
  // HII string members.
  //
  EFI_STATUS
  NewString (
    EFI_HII_HANDLE         PackageList,
    EFI_STRING_ID          *StringId,
    CONST CHAR8            *Language,
    CONST CHAR16           *LanguageName,
    CONST CHAR16           *String,
    CONST EFI_FONT_INFO    *StringFontInfo
    );

  EFI_STATUS
  GetString (
    CONST CHAR8      *Language,
    EFI_HII_HANDLE   PackageList,
    EFI_STRING_ID    StringId,
    EFI_STRING       String,
    UINTN            *StringSize,
    EFI_FONT_INFO    **StringFontInfo
    );

  EFI_STATUS
  SetString (
    EFI_HII_HANDLE         PackageList,
    EFI_STRING_ID          StringId,
    CONST CHAR8            *Language,
    CONST CHAR16           *String,
    CONST EFI_FONT_INFO    *StringFontInfo
    );

  EFI_STATUS
  GetLanguages (
    EFI_HII_HANDLE  PackageList,
    CHAR8           *Languages,
    UINTN           *LanguagesSize
    );

  EFI_STATUS
  GetSecondaryLanguages (
    EFI_HII_HANDLE  PackageList,
    CONST CHAR8     *PrimaryLanguage,
    CHAR8           *SecondaryLanguages,
    UINTN           *SecondaryLanguagesSize
    );

  size_t
  PackageListCount () const
  {
    return mLists.size ();
  }

  std::vector<HII_PACKAGE_LIST_ENTRY>
  PackageLists () const
  {
    std::vector<HII_PACKAGE_LIST_ENTRY>  Lists;

    for (const auto &[Handle, List] : mLists) {
      Lists.push_back ({ List.Guid, List.DriverHandle });
    }

    return Lists;
  }

private:
  struct PackageListRecord {
    EFI_GUID                       Guid;
    EFI_HANDLE                     DriverHandle;
    std::vector<PackagePointer>    Packages;
    bool                           Removing = false;   // its removal notifications are running
  };

  struct NotifyRecord {
    UINT8                           PackageType;
    EFI_GUID                        PackageGuid;   // for GUID packages
    EFI_HII_DATABASE_NOTIFY         Function;
    EFI_HII_DATABASE_NOTIFY_TYPE    NotifyType;
  };

  PackageListRecord *
  FindList (
    EFI_HII_HANDLE  Handle
    );

  /// Calls every notification registered for Event and one of the
  /// packages' types.  The calls run after the matching is done, so a
  /// notification may change the database.
  void
  Notify (
    EFI_HII_DATABASE_NOTIFY_TYPE        Event,
    EFI_HII_HANDLE                      Handle,
    const std::vector<PackagePointer>   &Packages
    );

  /// The list's string package for Language, or null.
  static HiiStringPackage *
  FindStringPackage (
    PackageListRecord  &List,
    std::string_view   Language
    );

  /// TRUE when a string package of the list defines StringId.
  static bool
  DefinesString (
    const PackageListRecord  &List,
    EFI_STRING_ID            StringId
    );

  // Ordered by handle, and handles increase: registration order.
  std::map<EFI_HII_HANDLE, PackageListRecord>  mLists;
  std::map<EFI_HANDLE, NotifyRecord>           mNotifications;
};

/// A handle no other call has returned in this process.  Handles are
/// opaque values that point to no memory, so that an image cannot mistake
/// one for a record, and they are never reused.
VOID *
NewOpaqueHandle ();

} // namespace Kov::Host

#endif // KOV_HOST_HII_STORE_H_
