/** @file
  Installing, reinstalling and uninstalling protocol interfaces, one at a
  time and several at once.
**/

#include "HandleDatabaseInternal.h"

#include <algorithm>
#include <cstring>

namespace Kov::Host {

EFI_STATUS
HandleDatabase::InstallOne (
  EFI_HANDLE      *Handle,
  const EFI_GUID  &Guid,
  VOID            *Interface
  )
{
  HandleRecord  *Record = nullptr;

  if (*Handle != nullptr) {
    Record = FindHandle (*Handle);
    if ((Record == nullptr) || (FindInterface (*Handle, Guid) != nullptr)) {
      return EFI_INVALID_PARAMETER;
    }
  } else {
    Record = &NewHandle ();
  }

  ProtocolEntry                     &Entry = ProtocolFor (Guid);
  std::unique_ptr<InterfaceRecord>  Installed = std::make_unique<InterfaceRecord> ();

  Installed->Handle    = Record;
  Installed->Protocol  = &Entry;
  Installed->Interface = Interface;
  Installed->Owner     = mHooks.CurrentImage ? mHooks.CurrentImage () : nullptr;
  Installed->Sequence  = ++mSequence;

  Entry.BySequence[Installed->Sequence] = Installed.get ();
  Record->Interfaces.push_back (std::move (Installed));
  *Handle = Record->Value;
  return EFI_SUCCESS;
}

EFI_STATUS
HandleDatabase::InstallProtocolInterface (
  EFI_HANDLE          *Handle,
  CONST EFI_GUID      *Protocol,
  EFI_INTERFACE_TYPE  InterfaceType,
  VOID                *Interface
  )
{
  if ((Handle == nullptr) || (Protocol == nullptr) || (InterfaceType != EFI_NATIVE_INTERFACE)) {
    return EFI_INVALID_PARAMETER;
  }

  //
  // The GUID is copied: the caller's copy may live in memory that a
  // notification function frees.
  //
  const EFI_GUID  Guid = *Protocol;
  TplRaise        Raise (mHooks);
  EFI_STATUS      Status = InstallOne (Handle, Guid, Interface);

  if (!EFI_ERROR (Status)) {
    SignalNotifications (Guid);
  }

  return Status;
}

//
// Makes the interface free of users: every driver that holds it BY_DRIVER
// is disconnected from the handle, then the records that hold nothing
// (by-handle, get and test opens) are dropped.  Any other open left means
// the interface is still in use: what was disconnected is connected again
// and the answer is EFI_ACCESS_DENIED.
//
EFI_STATUS
HandleDatabase::ReleaseInterface (
  EFI_HANDLE      Handle,
  const EFI_GUID  &Guid,
  VOID            *Interface
  )
{
  std::vector<EFI_HANDLE>  Tried;
  bool                     Disconnected = false;
  InterfaceRecord          *Record      = nullptr;

  for (;;) {
    Record = FindInterface (Handle, Guid);
    if ((Record == nullptr) || (Record->Interface != Interface)) {
      return EFI_NOT_FOUND;
    }

    //
    // Each agent is asked once: a driver whose Stop succeeds without
    // closing its open would otherwise be asked forever.
    //
    auto  Open = std::find_if (Record->Opens.begin (), Record->Opens.end (), [&Tried] (const auto &Entry) {
                   return ((Entry.Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) != 0) &&
                          (std::find (Tried.begin (), Tried.end (), Entry.AgentHandle) == Tried.end ());
                 });

    if (Open == Record->Opens.end ()) {
      break;
    }

    EFI_HANDLE  Agent = Open->AgentHandle;

    Tried.push_back (Agent);
    if (EFI_ERROR (DisconnectController (Handle, Agent, nullptr))) {
      continue;
    }

    Disconnected = true;
  }

  bool  InUse = std::any_of (Record->Opens.begin (), Record->Opens.end (), [] (const auto &Entry) {
                  return !IsInformationalOpen (Entry.Attributes);
                });

  if (InUse) {
    if (Disconnected) {
      ConnectController (Handle, nullptr, nullptr, TRUE);
    }

    return EFI_ACCESS_DENIED;
  }

  Record->Opens.clear ();
  return EFI_SUCCESS;
}

EFI_STATUS
HandleDatabase::DetachInterface (
  EFI_HANDLE         Handle,
  const EFI_GUID     &Guid,
  VOID               *Interface,
  DetachedInterface  *Detached
  )
{
  EFI_STATUS  Status = ReleaseInterface (Handle, Guid, Interface);

  if (EFI_ERROR (Status)) {
    return Status;
  }

  InterfaceRecord  *Record = FindInterface (Handle, Guid);
  HandleRecord     &Owner  = *Record->Handle;
  auto             Place   = std::find_if (Owner.Interfaces.begin (), Owner.Interfaces.end (), [Record] (const auto &Entry) {
                               return Entry.get () == Record;
                             });

  RemoveInterface (*Record);
  Detached->Index  = static_cast<size_t> (Place - Owner.Interfaces.begin ());
  Detached->Record = std::move (*Place);
  Owner.Interfaces.erase (Place);
  return EFI_SUCCESS;
}

void
HandleDatabase::ReattachInterfaces (
  EFI_HANDLE                      Handle,
  std::vector<DetachedInterface>  &Detached
  )
{
  //
  // A driver stopped on the way may have taken the handle's last other
  // interface, and the handle with it: it comes back under its own value,
  // which no other handle can have taken.
  //
  std::unique_ptr<HandleRecord>  &Slot = mHandles[*OpaqueNumber (kHandleTag, Handle)];

  if (Slot == nullptr) {
    Slot        = std::make_unique<HandleRecord> ();
    Slot->Value = Handle;
  }

  for (auto One = Detached.rbegin (); One != Detached.rend (); ++One) {
    InterfaceRecord  *Record = One->Record.get ();

    if (FindInterface (Handle, Record->Protocol->Guid) != nullptr) {
      continue;
    }

    size_t  Index = std::min (One->Index, Slot->Interfaces.size ());

    Record->Handle                                = Slot.get ();
    Record->Protocol->BySequence[Record->Sequence] = Record;
    Slot->Interfaces.insert (Slot->Interfaces.begin () + static_cast<std::ptrdiff_t> (Index), std::move (One->Record));
  }

  Detached.clear ();
  RemoveHandleIfEmpty (Handle);
}

EFI_STATUS
HandleDatabase::UninstallProtocolInterface (
  EFI_HANDLE      Handle,
  CONST EFI_GUID  *Protocol,
  VOID            *Interface
  )
{
  if ((Protocol == nullptr) || !IsHandle (Handle)) {
    return EFI_INVALID_PARAMETER;
  }

  const EFI_GUID     Guid = *Protocol;
  DetachedInterface  Detached;
  EFI_STATUS         Status = DetachInterface (Handle, Guid, Interface, &Detached);

  if (EFI_ERROR (Status)) {
    return Status;
  }

  RemoveHandleIfEmpty (Handle);
  return EFI_SUCCESS;
}

EFI_STATUS
HandleDatabase::ReinstallProtocolInterface (
  EFI_HANDLE      Handle,
  CONST EFI_GUID  *Protocol,
  VOID            *OldInterface,
  VOID            *NewInterface
  )
{
  if ((Protocol == nullptr) || !IsHandle (Handle)) {
    return EFI_INVALID_PARAMETER;
  }

  const EFI_GUID  Guid   = *Protocol;
  EFI_STATUS      Status = ReleaseInterface (Handle, Guid, OldInterface);

  if (EFI_ERROR (Status)) {
    return Status;
  }

  {
    TplRaise         Raise (mHooks);
    InterfaceRecord  *Record = FindInterface (Handle, Guid);

    //
    // A new sequence puts the interface after every registration's
    // position, so each notification reports it again.
    //
    RemoveInterface (*Record);
    Record->Interface                              = NewInterface;
    Record->Sequence                               = ++mSequence;
    Record->Protocol->BySequence[Record->Sequence] = Record;
    SignalNotifications (Guid);
  }

  ConnectController (Handle, nullptr, nullptr, TRUE);
  return EFI_SUCCESS;
}

EFI_STATUS
HandleDatabase::InstallMultipleProtocolInterfaces (
  EFI_HANDLE                     *Handle,
  std::span<const ProtocolPair>  Pairs
  )
{
  if (Handle == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  TplRaise               Raise (mHooks);
  const EFI_HANDLE       Original = *Handle;
  std::vector<EFI_GUID>  Installed;
  EFI_STATUS             Status = EFI_SUCCESS;

  for (const ProtocolPair &Pair : Pairs) {
    if (Pair.Protocol == nullptr) {
      Status = EFI_INVALID_PARAMETER;
      break;
    }

    const EFI_GUID  Guid = *Pair.Protocol;

    if (std::memcmp (&Guid, &gEfiDevicePathProtocolGuid, sizeof (Guid)) == 0) {
      EFI_DEVICE_PATH_PROTOCOL  *Remaining = static_cast<EFI_DEVICE_PATH_PROTOCOL *> (Pair.Interface);
      EFI_HANDLE                Device     = nullptr;

      if (!EFI_ERROR (LocateDevicePath (&gEfiDevicePathProtocolGuid, &Remaining, &Device)) &&
          HandlePathIsEnd (Remaining))
      {
        Status = EFI_ALREADY_STARTED;
        break;
      }
    }

    Status = InstallOne (Handle, Guid, Pair.Interface);
    if (EFI_ERROR (Status)) {
      break;
    }

    Installed.push_back (Guid);
  }

  //
  // Nothing outside the database ran since the first install (the
  // notifications wait for the end), so undoing is only taking the new
  // interfaces off again.
  //
  if (EFI_ERROR (Status)) {
    for (auto Guid = Installed.rbegin (); Guid != Installed.rend (); ++Guid) {
      InterfaceRecord  *Record = FindInterface (*Handle, *Guid);
      HandleRecord     &Owner  = *Record->Handle;

      RemoveInterface (*Record);
      std::erase_if (Owner.Interfaces, [Record] (const auto &Entry) {
        return Entry.get () == Record;
      });
    }

    if (Original == nullptr) {
      RemoveHandleIfEmpty (*Handle);
    }

    *Handle = Original;
    return Status;
  }

  for (const EFI_GUID &Guid : Installed) {
    SignalNotifications (Guid);
  }

  return EFI_SUCCESS;
}

EFI_STATUS
HandleDatabase::UninstallMultipleProtocolInterfaces (
  EFI_HANDLE                     Handle,
  std::span<const ProtocolPair>  Pairs
  )
{
  if (!IsHandle (Handle)) {
    return EFI_INVALID_PARAMETER;
  }

  std::vector<DetachedInterface>  Detached;
  EFI_STATUS                      Status = EFI_SUCCESS;

  for (const ProtocolPair &Pair : Pairs) {
    DetachedInterface  One;

    if (Pair.Protocol == nullptr) {
      Status = EFI_INVALID_PARAMETER;
      break;
    }

    const EFI_GUID  Guid = *Pair.Protocol;

    Status = DetachInterface (Handle, Guid, Pair.Interface, &One);
    if (EFI_ERROR (Status)) {
      break;
    }

    Detached.push_back (std::move (One));
  }

  if (EFI_ERROR (Status)) {
    bool  Undone = !Detached.empty ();

    ReattachInterfaces (Handle, Detached);
    if (Undone) {
      ConnectController (Handle, nullptr, nullptr, TRUE);
    }

    return EFI_INVALID_PARAMETER;
  }

  RemoveHandleIfEmpty (Handle);
  return EFI_SUCCESS;
}

} // namespace Kov::Host
