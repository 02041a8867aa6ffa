/** @file
  The handle database's records: handles, protocol entries, lookups, and
  what the platform reads or changes directly.
**/

#include "HandleDatabaseInternal.h"

#include <algorithm>
#include <cstring>

namespace Kov::Host {

namespace {

// Keeps handles, protocol entries and registrations in maps, and resolves an opaque value by
// turning it back into its count and looking that up, so an unknown value gives null and is not
// followed. A handle's list owns its interface records, while the protocol entry holds plain
// pointers to them by sequence, so an interface that goes must leave both. Databases chain through
// mPrevious, and this pointer is the head of that chain.
HandleDatabase  *mCurrentDatabase = nullptr;

} // namespace

HandleDatabase::HandleDatabase (
  HandleDatabaseHooks  Hooks
  )
  : mHooks (std::move (Hooks)),
    mPrevious (mCurrentDatabase)
{
  // mPrevious took the old pointer in the initializer list, before this line overwrites it; the
  // destructor needs it to make the earlier database current again.
  mCurrentDatabase = this;
}

HandleDatabase::~HandleDatabase ()
{
  if (mCurrentDatabase == this) {
    mCurrentDatabase = mPrevious;
  }
}

HandleDatabase *
HandleDatabase::Current ()
{
  return mCurrentDatabase;
}

void
HandleDatabase::SetFirmwareAgent (
  EFI_HANDLE  Agent
  )
{
  mFirmwareAgent = Agent;
}

HandleDatabase::GuidKey
HandleDatabase::KeyOf (
  const EFI_GUID  &Guid
  )
{
  GuidKey  Key;

  // The raw bytes serve as the key because std::array has the ordering that std::map needs and
  // EFI_GUID has none.
  std::memcpy (Key.data (), &Guid, sizeof (Guid));
  return Key;
}

HandleDatabase::HandleRecord *
HandleDatabase::FindHandle (
  EFI_HANDLE  Handle
  ) const
{
  // Handle number 3 is 0x4844000000000030 and gives 3 here; null fails the tag test, and a value
  // ending in 0x38 fails the stride test.
  std::optional<UINT64>  Number = OpaqueNumber (kHandleTag, Handle);

  if (!Number.has_value ()) {
    return nullptr;
  }

  auto  Found = mHandles.find (*Number);

  return (Found == mHandles.end ()) ? nullptr : Found->second.get ();
}

HandleDatabase::ProtocolEntry *
HandleDatabase::FindProtocol (
  const EFI_GUID  &Guid
  ) const
{
  auto  Found = mProtocols.find (KeyOf (Guid));

  return (Found == mProtocols.end ()) ? nullptr : Found->second.get ();
}

HandleDatabase::ProtocolEntry &
HandleDatabase::ProtocolFor (
  const EFI_GUID  &Guid
  )
{
  // Indexing inserts a null pointer for a new GUID, and the reference lets it be filled in place
  // without a second lookup.
  std::unique_ptr<ProtocolEntry>  &Entry = mProtocols[KeyOf (Guid)];

  if (Entry == nullptr) {
    Entry       = std::make_unique<ProtocolEntry> ();
    Entry->Guid = Guid;
  }

  return *Entry;
}

HandleDatabase::InterfaceRecord *
HandleDatabase::FindInterface (
  EFI_HANDLE      Handle,
  const EFI_GUID  &Guid
  ) const
{
  HandleRecord  *Record = FindHandle (Handle);

  if (Record == nullptr) {
    return nullptr;
  }

  for (const std::unique_ptr<InterfaceRecord> &Interface : Record->Interfaces) {
    if (std::memcmp (&Interface->Protocol->Guid, &Guid, sizeof (Guid)) == 0) {
      return Interface.get ();
    }
  }

  return nullptr;
}

HandleDatabase::Registration *
HandleDatabase::FindRegistration (
  VOID  *Key
  ) const
{
  // Registrations have their own tag, so handle number 5 passed as a key is refused even when
  // registration number 5 exists.
  std::optional<UINT64>  Number = OpaqueNumber (kRegistrationTag, Key);

  if (!Number.has_value ()) {
    return nullptr;
  }

  auto  Found = mRegistrations.find (*Number);

  return (Found == mRegistrations.end ()) ? nullptr : Found->second.get ();
}

HandleDatabase::HandleRecord &
HandleDatabase::NewHandle ()
{
  // The count only rises, so an erased handle's value is not reused; the first, number 1, becomes
  // 0x4844000000000010.
  UINT64                         Number = mNextHandleNumber++;
  std::unique_ptr<HandleRecord>  &Record = mHandles[Number];

  Record        = std::make_unique<HandleRecord> ();
  Record->Value = OpaqueValue (kHandleTag, Number);
  return *Record;
}

void
HandleDatabase::RemoveHandleIfEmpty (
  EFI_HANDLE  Handle
  )
{
  HandleRecord  *Record = FindHandle (Handle);

  if ((Record != nullptr) && Record->Interfaces.empty ()) {
    // FindHandle succeeded, so the value is known to hold a number. The erase frees the record,
    // and pointers to it are dead afterwards.
    mHandles.erase (*OpaqueNumber (kHandleTag, Handle));
  }
}

EFI_STATUS
HandleDatabase::AllocateResult (
  UINTN  Size,
  VOID   **Buffer
  ) const
{
  *Buffer = nullptr;
  if ((mHooks.PoolServices == nullptr) || (mHooks.PoolServices->AllocatePool == nullptr)) {
    return EFI_OUT_OF_RESOURCES;
  }

  //
  // An empty result still comes in a buffer the caller frees, so a caller
  // never has to tell the cases apart.
  //
  EFI_STATUS  Status = mHooks.PoolServices->AllocatePool (EfiBootServicesData, std::max<UINTN> (Size, sizeof (VOID *)), Buffer);

  if (EFI_ERROR (Status) || (*Buffer == nullptr)) {
    *Buffer = nullptr;
    // The pool's own error status is not passed on: the caller gets this one with a null buffer.
    return EFI_OUT_OF_RESOURCES;
  }

  return EFI_SUCCESS;
}

void
HandleDatabase::SignalNotifications (
  const EFI_GUID  &Guid
  )
{
  ProtocolEntry            *Entry = FindProtocol (Guid);
  std::vector<EFI_EVENT>   Events;

  if ((Entry == nullptr) || !mHooks.SignalEvent) {
    return;
  }

  //
  // The events are collected first: signalling may run a notification
  // function (when the platform gave no TPL hooks), and that may register
  // or forget notifications.
  //
  for (const auto &[Number, Notify] : mRegistrations) {
    // One entry exists per GUID, so comparing pointers is enough. An event registered twice for
    // the protocol is signalled twice.
    if (Notify->Protocol == Entry) {
      Events.push_back (Notify->Event);
    }
  }

  for (EFI_EVENT Event : Events) {
    mHooks.SignalEvent (Event);
  }
}

void
HandleDatabase::RemoveInterface (
  InterfaceRecord  &Record
  )
{
  // This ends only the lookup by protocol. The handle's list still owns the record, so the caller
  // decides whether to free it or keep it for an undo.
  Record.Protocol->BySequence.erase (Record.Sequence);
}

bool
HandleDatabase::IsHandle (
  EFI_HANDLE  Handle
  ) const
{
  return FindHandle (Handle) != nullptr;
}

size_t
HandleDatabase::HandleCount () const
{
  return mHandles.size ();
}

void
HandleDatabase::ForgetEvent (
  EFI_EVENT  Event
  )
{
  std::erase_if (mRegistrations, [Event] (const auto &Entry) {
    return Entry.second->Event == Event;
  });
}

void
HandleDatabase::CloseProtocolsOpenedBy (
  EFI_HANDLE  Agent
  )
{
  if (Agent == nullptr) {
    return;
  }

  for (auto &[Number, Handle] : mHandles) {
    for (std::unique_ptr<InterfaceRecord> &Interface : Handle->Interfaces) {
      // Only the records go: no driver is stopped, and the interfaces stay installed.
      std::erase_if (Interface->Opens, [Agent] (const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY &Open) {
        return Open.AgentHandle == Agent;
      });
    }
  }
}

std::vector<InstalledProtocol>
HandleDatabase::InstalledProtocols () const
{
  std::vector<InstalledProtocol>  Result;

  for (const auto &[Number, Handle] : mHandles) {
    for (const std::unique_ptr<InterfaceRecord> &Interface : Handle->Interfaces) {
      Result.push_back ({ Handle->Value, Interface->Protocol->Guid, Interface->Interface, Interface->Owner });
    }
  }

  return Result;
}

std::vector<InstalledProtocol>
HandleDatabase::ProtocolsInstalledBy (
  EFI_HANDLE  Image
  ) const
{
  // Filtering the full list keeps its order; a null Image selects the interfaces that have no
  // owner.
  std::vector<InstalledProtocol>  Result = InstalledProtocols ();

  std::erase_if (Result, [Image] (const InstalledProtocol &Installed) {
    return Installed.Owner != Image;
  });
  return Result;
}

} // namespace Kov::Host
