/** @file
  Opening and closing protocol interfaces, and the records of who holds
  them open.
**/

#include "HandleDatabaseInternal.h"

#include <algorithm>

namespace Kov::Host {

// Hands out interfaces and keeps, on each interface record, a list of which agent opened it, for
// which controller, how and how often. OpenProtocol validates its arguments and HandleProtocol
// supplies fixed ones; both end in OpenInterface, which settles conflicts with the opens already
// listed. An exclusive open may first remove drivers through DisconnectDriversFrom, and because
// that can change the database, the record is looked up again afterwards. CloseProtocol takes
// entries off the list, and the remaining two methods copy information out for the caller.
EFI_STATUS
HandleDatabase::OpenProtocol (
  EFI_HANDLE      Handle,
  CONST EFI_GUID  *Protocol,
  VOID            **Interface,
  EFI_HANDLE      AgentHandle,
  EFI_HANDLE      ControllerHandle,
  UINT32          Attributes
  )
{
  if (Protocol == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  // A test open reports its answer by status alone: Interface may be null and is never written.
  if (Attributes != EFI_OPEN_PROTOCOL_TEST_PROTOCOL) {
    if (Interface == nullptr) {
      return EFI_INVALID_PARAMETER;
    }

    *Interface = nullptr;
  }

  // Agent and controller are optional at this point, but a non-null one must be a live handle. The
  // switch below then demands those that the kind of open needs.
  if (!IsHandle (Handle) ||
      ((AgentHandle != nullptr) && !IsHandle (AgentHandle)) ||
      ((ControllerHandle != nullptr) && !IsHandle (ControllerHandle)))
  {
    return EFI_INVALID_PARAMETER;
  }

  // The value is compared whole, not bit by bit, so a combination without its own case is refused.
  switch (Attributes) {
    case EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER:
      // A handle cannot be recorded as its own child controller.
      if ((AgentHandle == nullptr) || (ControllerHandle == nullptr) || (ControllerHandle == Handle)) {
        return EFI_INVALID_PARAMETER;
      }

      break;

    case EFI_OPEN_PROTOCOL_BY_DRIVER:
    case kOpenByDriverExclusive:
      if ((AgentHandle == nullptr) || (ControllerHandle == nullptr)) {
        return EFI_INVALID_PARAMETER;
      }

      break;

    // The controller may stay null here, unlike in the driver cases.
    case EFI_OPEN_PROTOCOL_EXCLUSIVE:
      if (AgentHandle == nullptr) {
        return EFI_INVALID_PARAMETER;
      }

      break;

    case EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL:
    case EFI_OPEN_PROTOCOL_GET_PROTOCOL:
    case EFI_OPEN_PROTOCOL_TEST_PROTOCOL:
      break;

    default:
      return EFI_INVALID_PARAMETER;
  }

  return OpenInterface (Handle, *Protocol, Interface, AgentHandle, ControllerHandle, Attributes);
}

//
// Takes every driver that holds the interface BY_DRIVER off the handle, for
// an exclusive open: EFI_ACCESS_DENIED when one of them would not let go.
//
EFI_STATUS
HandleDatabase::DisconnectDriversFrom (
  EFI_HANDLE      Handle,
  const EFI_GUID  &Guid,
  VOID            *Interface
  )
{
  // Each agent is asked at most once, which guarantees that the loop ends.
  std::vector<EFI_HANDLE>  Tried;

  for (;;) {
    // Looked up in every round, because a disconnect can remove the record. Comparing the
    // interface pointer also catches a different interface installed under the same GUID.
    InterfaceRecord  *Record = FindInterface (Handle, Guid);

    if ((Record == nullptr) || (Record->Interface != Interface)) {
      return EFI_ACCESS_DENIED;
    }

    auto  Open = std::find_if (Record->Opens.begin (), Record->Opens.end (), [] (const auto &Entry) {
                   return (Entry.Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) != 0;
                 });

    if (Open == Record->Opens.end ()) {
      return EFI_SUCCESS;
    }

    //
    // A driver asked before and still holding the interface did not let
    // go, even if its Stop said it did.
    //
    EFI_HANDLE  Agent = Open->AgentHandle;

    // Agent was copied out of the list because the disconnect may erase the entry that Open points
    // to.
    if ((std::find (Tried.begin (), Tried.end (), Agent) != Tried.end ()) ||
        EFI_ERROR (DisconnectController (Handle, Agent, nullptr)))
    {
      return EFI_ACCESS_DENIED;
    }

    Tried.push_back (Agent);
  }
}

// Expects arguments that OpenProtocol or HandleProtocol has checked. A handle without the protocol
// gives EFI_UNSUPPORTED.
EFI_STATUS
HandleDatabase::OpenInterface (
  EFI_HANDLE      Handle,
  const EFI_GUID  &Guid,
  VOID            **Interface,
  EFI_HANDLE      AgentHandle,
  EFI_HANDLE      ControllerHandle,
  UINT32          Attributes
  )
{
  InterfaceRecord  *Record = FindInterface (Handle, Guid);
  bool             ByDriver  = false;
  bool             Exclusive = false;

  if (Record == nullptr) {
    return EFI_UNSUPPORTED;
  }

  // Record is captured by reference, so after the second lookup below this stores the interface of
  // the record found then. EFI_ALREADY_STARTED also passes through here and therefore still
  // delivers the interface.
  auto  Opened = [&] (EFI_STATUS Status) {
                   if ((Attributes != EFI_OPEN_PROTOCOL_TEST_PROTOCOL) && (Interface != nullptr)) {
                     *Interface = Record->Interface;
                   }

                   return Status;
                 };

  for (EFI_OPEN_PROTOCOL_INFORMATION_ENTRY &Open : Record->Opens) {
    if ((Open.AgentHandle == AgentHandle) && (Open.Attributes == Attributes)) {
      //
      // A driver that holds the interface already is told so, whatever
      // controller it names.
      //
      if ((Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) != 0) {
        return Opened (EFI_ALREADY_STARTED);
      }

      // The same agent, controller and attributes share one entry: two identical get opens leave a
      // single entry with OpenCount 2, and another controller gets its own. A repeated exclusive
      // open is kept out, so its earlier entry sets Exclusive below and the request is denied.
      if (((Attributes & EFI_OPEN_PROTOCOL_EXCLUSIVE) == 0) && (Open.ControllerHandle == ControllerHandle) &&
          (AgentHandle != nullptr))
      {
        Open.OpenCount++;
        return Opened (EFI_SUCCESS);
      }
    }

    // Entries of all agents count, including those of the caller itself.
    ByDriver  |= (Open.Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) != 0;
    Exclusive |= (Open.Attributes & EFI_OPEN_PROTOCOL_EXCLUSIVE) != 0;
  }

  switch (Attributes) {
    case EFI_OPEN_PROTOCOL_BY_DRIVER:
      if (ByDriver || Exclusive) {
        return EFI_ACCESS_DENIED;
      }

      break;

    case kOpenByDriverExclusive:
    case EFI_OPEN_PROTOCOL_EXCLUSIVE:
      // An exclusive holder is never asked to give way; only BY_DRIVER holders are.
      if (Exclusive) {
        return EFI_ACCESS_DENIED;
      }

      if (ByDriver) {
        // Remembered so that a replacement made while the drivers stop can be told from the
        // original.
        VOID  *Held = Record->Interface;

        if (EFI_ERROR (DisconnectDriversFrom (Handle, Guid, Held))) {
          return EFI_ACCESS_DENIED;
        }

        //
        // The drivers' Stop ran image code: the record is looked up again,
        // and an exclusive open made meanwhile still wins.
        //
        Record = FindInterface (Handle, Guid);
        if ((Record == nullptr) || (Record->Interface != Held) ||
            std::any_of (Record->Opens.begin (), Record->Opens.end (), [] (const auto &Entry) {
                  return (Entry.Attributes & EFI_OPEN_PROTOCOL_EXCLUSIVE) != 0;
                }))
        {
          return EFI_ACCESS_DENIED;
        }
      }

      break;

    // The other kinds of open are granted even while a driver or an exclusive agent holds the
    // interface.
    default:
      break;
  }

  // An open without an agent leaves no trace, so nothing can be closed for it later.
  if (AgentHandle != nullptr) {
    Record->Opens.push_back ({ AgentHandle, ControllerHandle, Attributes, 1 });
  }

  return Opened (EFI_SUCCESS);
}

// Opens in the name of mFirmwareAgent with no controller, so callers share that one identity. Such
// opens do not block an uninstall, because ReleaseInterface drops them.
EFI_STATUS
HandleDatabase::HandleProtocol (
  EFI_HANDLE      Handle,
  CONST EFI_GUID  *Protocol,
  VOID            **Interface
  )
{
  if ((Protocol == nullptr) || (Interface == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  *Interface = nullptr;
  if (!IsHandle (Handle)) {
    return EFI_INVALID_PARAMETER;
  }

  return OpenInterface (Handle, *Protocol, Interface, mFirmwareAgent, nullptr, EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL);
}

// The agent is mandatory, since entries without one are never recorded.
EFI_STATUS
HandleDatabase::CloseProtocol (
  EFI_HANDLE      Handle,
  CONST EFI_GUID  *Protocol,
  EFI_HANDLE      AgentHandle,
  EFI_HANDLE      ControllerHandle
  )
{
  if ((Protocol == nullptr) || !IsHandle (Handle) || !IsHandle (AgentHandle) ||
      ((ControllerHandle != nullptr) && !IsHandle (ControllerHandle)))
  {
    return EFI_INVALID_PARAMETER;
  }

  InterfaceRecord  *Record = FindInterface (Handle, *Protocol);

  if (Record == nullptr) {
    return EFI_NOT_FOUND;
  }

  // Attributes and OpenCount play no part: one close removes an entry opened three times, along
  // with entries of other kinds for the same pair. A null controller matches only entries recorded
  // with a null controller.
  size_t  Closed = std::erase_if (Record->Opens, [&] (const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY &Open) {
                     return (Open.AgentHandle == AgentHandle) && (Open.ControllerHandle == ControllerHandle);
                   });

  return (Closed != 0) ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS
HandleDatabase::OpenProtocolInformation (
  EFI_HANDLE                           Handle,
  CONST EFI_GUID                       *Protocol,
  EFI_OPEN_PROTOCOL_INFORMATION_ENTRY  **EntryBuffer,
  UINTN                                *EntryCount
  )
{
  if ((Protocol == nullptr) || (EntryBuffer == nullptr) || (EntryCount == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  *EntryBuffer = nullptr;
  *EntryCount  = 0;

  InterfaceRecord  *Record = FindInterface (Handle, *Protocol);

  if (Record == nullptr) {
    return EFI_NOT_FOUND;
  }

  VOID        *Buffer = nullptr;
  EFI_STATUS  Status  = AllocateResult (Record->Opens.size () * sizeof (EFI_OPEN_PROTOCOL_INFORMATION_ENTRY), &Buffer);

  if (EFI_ERROR (Status)) {
    return Status;
  }

  // The caller receives a snapshot, which later opens and closes do not alter.
  std::copy (Record->Opens.begin (), Record->Opens.end (), static_cast<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *> (Buffer));
  *EntryBuffer = static_cast<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *> (Buffer);
  *EntryCount  = Record->Opens.size ();
  return EFI_SUCCESS;
}

// The outputs are written only on success, unlike in OpenProtocolInformation, which clears them
// first.
EFI_STATUS
HandleDatabase::ProtocolsPerHandle (
  EFI_HANDLE  Handle,
  EFI_GUID    ***ProtocolBuffer,
  UINTN       *ProtocolBufferCount
  )
{
  HandleRecord  *Record = FindHandle (Handle);

  if ((Record == nullptr) || (ProtocolBuffer == nullptr) || (ProtocolBufferCount == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  VOID        *Buffer = nullptr;
  EFI_STATUS  Status  = AllocateResult (Record->Interfaces.size () * sizeof (EFI_GUID *), &Buffer);

  if (EFI_ERROR (Status)) {
    return Status;
  }

  EFI_GUID  **Guids = static_cast<EFI_GUID **> (Buffer);

  for (size_t Index = 0; Index < Record->Interfaces.size (); Index++) {
    // The array is new, but its elements point at the GUIDs inside the database's protocol
    // entries. They must therefore not be changed or freed by the caller.
    Guids[Index] = &Record->Interfaces[Index]->Protocol->Guid;
  }

  *ProtocolBuffer      = Guids;
  *ProtocolBufferCount = Record->Interfaces.size ();
  return EFI_SUCCESS;
}

} // namespace Kov::Host
