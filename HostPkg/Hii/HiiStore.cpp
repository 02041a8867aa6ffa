/** @file
  What the members of both protocols share: finding a list, notifying,
  filling a caller's buffer and making handles.
**/

#include "HiiStore.h"

#include <atomic>
#include <cstring>

namespace Kov::Host {

namespace {

//
// Handles are values in a non-canonical range of x86-64 addresses: an image
// that dereferences one faults at once instead of reading someone's memory.
// One counter serves every database in the process, so that a handle of one
// database is never valid in another either.
//
constexpr UINTN       kHandleBase   = 0x4849490000000000ULL;
constexpr UINTN       kHandleStride = 0x10;
std::atomic<UINTN>    mHandleSerial = 0;

} // namespace

VOID *
NewOpaqueHandle ()
{
  return reinterpret_cast<VOID *>(kHandleBase + ++mHandleSerial * kHandleStride);
}

EFI_STATUS
CopyToCaller (
  const void  *Data,
  size_t      Size,
  void        *Buffer,
  UINTN       *BufferSize
  )
{
  if (*BufferSize < Size) {
    *BufferSize = Size;
    return EFI_BUFFER_TOO_SMALL;
  }

  if (Size != 0) {
    std::memcpy (Buffer, Data, Size);
  }

  *BufferSize = Size;
  return EFI_SUCCESS;
}

HiiStore::PackageListRecord *
HiiStore::FindList (
  EFI_HII_HANDLE  Handle
  )
{
  auto  Found = mLists.find (Handle);

  return (Found == mLists.end ()) ? nullptr : &Found->second;
}

void
HiiStore::Notify (
  EFI_HII_DATABASE_NOTIFY_TYPE        Event,
  EFI_HII_HANDLE                      Handle,
  const std::vector<PackagePointer>   &Packages
  )
{
  struct PendingCall {
    EFI_HANDLE                 NotifyHandle;
    EFI_HII_DATABASE_NOTIFY    Function;
    PackagePointer             Package;
  };

  std::vector<PendingCall>  Calls;

  for (const PackagePointer &Package : Packages) {
    for (const auto &[NotifyHandle, Record] : mNotifications) {
      if (((Record.NotifyType & Event) == 0) || (Record.PackageType != Package->Type)) {
        continue;
      }

      if ((Package->Type == EFI_HII_PACKAGE_TYPE_GUID) &&
          (std::memcmp (&Record.PackageGuid, &Package->Guid, sizeof (EFI_GUID)) != 0))
      {
        continue;
      }

      Calls.push_back ({ NotifyHandle, Record.Function, Package });
    }
  }

  //
  // A notification may unregister another one (or itself) on the way; the
  // one unregistered is not called any more.
  //
  for (const PendingCall &Call : Calls) {
    if (!mNotifications.contains (Call.NotifyHandle)) {
      continue;
    }

    const PackagePointer  &Package = Call.Package;
    Call.Function (
           Package->Type,
           (Package->Type == EFI_HII_PACKAGE_TYPE_GUID) ? &Package->Guid : nullptr,
           reinterpret_cast<const EFI_HII_PACKAGE_HEADER *>(Package->Package ().data ()),
           Handle,
           Event
           );
  }
}

HiiStringPackage *
HiiStore::FindStringPackage (
  PackageListRecord  &List,
  std::string_view   Language
  )
{
  for (const PackagePointer &Package : List.Packages) {
    if (Package->Strings.has_value () && LanguagesMatch (Package->Strings->Language (), Language)) {
      return &*Package->Strings;
    }
  }

  return nullptr;
}

bool
HiiStore::DefinesString (
  const PackageListRecord  &List,
  EFI_STRING_ID            StringId
  )
{
  for (const PackagePointer &Package : List.Packages) {
    if (Package->Strings.has_value () && (Package->Strings->Find (StringId) != nullptr)) {
      return true;
    }
  }

  return false;
}

} // namespace Kov::Host
