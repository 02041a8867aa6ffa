/** @file
  The driver model: connecting driver-binding drivers to controllers and
  disconnecting them, children first.
**/

#include "HandleDatabaseInternal.h"

#include <algorithm>

namespace Kov::Host {

namespace {

//
// The driver-image list comes from an image and ends with a null handle;
// a list without its terminator is cut here instead of being read on.
//
constexpr size_t  kMaxDriverImageHandles = 1024;

// Connects driver bindings to controllers and stops them again. Who manages a controller is not
// kept in a list of its own but read from the open entries on its interfaces: an open by driver
// names the managing agent, an open by child controller names a child. Connecting offers a
// controller to the candidate drivers in order and, when recursive, goes on to the children found
// in those entries. Disconnecting asks each managing driver to stop its children before the
// controller. Supported, Start and Stop are driver code that may change the database, so handles
// and records are looked up again between drivers.
struct DriverCandidate {
  EFI_HANDLE                     Handle;
  EFI_DRIVER_BINDING_PROTOCOL    *Binding;
  // Set once Start was called or the binding has gone. A refusal by Supported leaves it false, so
  // the driver is asked again after another one has started.
  bool                           Tried;
};

// Keeps the order of first appearance. A driver that opened two protocols of one controller is
// therefore listed, and later stopped, once.
template <typename ITEM>
void
AddOnce (
  std::vector<ITEM>  &List,
  const ITEM         &Item
  )
{
  if (std::find (List.begin (), List.end (), Item) == List.end ()) {
    List.push_back (Item);
  }
}

} // namespace

// A null Agent collects the children of all agents. The result is a copy, so callers can run
// driver code that changes the open entries while they walk it; an unknown controller gives an
// empty list.
std::vector<EFI_HANDLE>
HandleDatabase::ChildrenOf (
  EFI_HANDLE  Controller,
  EFI_HANDLE  Agent
  ) const
{
  std::vector<EFI_HANDLE>  Children;
  HandleRecord             *Record = FindHandle (Controller);

  if (Record == nullptr) {
    return Children;
  }

  for (const std::unique_ptr<InterfaceRecord> &Interface : Record->Interfaces) {
    for (const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY &Open : Interface->Opens) {
      if (((Open.Attributes & EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER) != 0) &&
          ((Agent == nullptr) || (Open.AgentHandle == Agent)))
      {
        AddOnce (Children, Open.ControllerHandle);
      }
    }
  }

  return Children;
}

std::vector<EFI_HANDLE>
HandleDatabase::ManagingDrivers (
  EFI_HANDLE  Controller
  ) const
{
  std::vector<EFI_HANDLE>  Drivers;
  HandleRecord             *Record = FindHandle (Controller);

  if (Record == nullptr) {
    return Drivers;
  }

  for (const std::unique_ptr<InterfaceRecord> &Interface : Record->Interfaces) {
    for (const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY &Open : Interface->Opens) {
      // Testing the single bit also accepts opens that combine it with the exclusive attribute.
      if ((Open.Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) != 0) {
        AddOnce (Drivers, Open.AgentHandle);
      }
    }
  }

  return Drivers;
}

bool
HandleDatabase::IsManagedBy (
  EFI_HANDLE  Controller,
  EFI_HANDLE  Agent
  ) const
{
  std::vector<EFI_HANDLE>  Drivers = ManagingDrivers (Controller);

  return std::find (Drivers.begin (), Drivers.end (), Agent) != Drivers.end ();
}

// Succeeds when at least one Start succeeded, or when the remaining path is already at its end.
// With no candidate at all the answer is EFI_NOT_FOUND, whatever the path.
EFI_STATUS
HandleDatabase::ConnectSingleController (
  EFI_HANDLE                ControllerHandle,
  EFI_HANDLE                *DriverImageHandle,
  EFI_DEVICE_PATH_PROTOCOL  *RemainingDevicePath
  )
{
  std::vector<DriverCandidate>  Candidates;

  auto  Add = [&] (EFI_HANDLE Handle) {
                InterfaceRecord  *Record = FindInterface (Handle, gEfiDriverBindingProtocolGuid);

                if ((Record == nullptr) || (Record->Interface == nullptr)) {
                  return;
                }

                auto  *Binding = static_cast<EFI_DRIVER_BINDING_PROTOCOL *> (Record->Interface);

                // Duplicates are told by the binding, not the handle. A driver from the caller's
                // list thus keeps its early place when the full list is added later.
                if (std::none_of (Candidates.begin (), Candidates.end (), [Binding] (const auto &Candidate) {
                      return Candidate.Binding == Binding;
                    }))
                {
                  Candidates.push_back ({ Handle, Binding, false });
                }
              };

  //
  // The caller's drivers first, in the caller's order; then every other
  // driver by version, highest first.
  //
  if (DriverImageHandle != nullptr) {
    for (size_t Index = 0; (Index < kMaxDriverImageHandles) && (DriverImageHandle[Index] != nullptr); Index++) {
      Add (DriverImageHandle[Index]);
    }
  }

  std::vector<InterfaceRecord *>  Bindings;
  ProtocolEntry                   *Entry = FindProtocol (gEfiDriverBindingProtocolGuid);

  if (Entry != nullptr) {
    for (const auto &[Sequence, Interface] : Entry->BySequence) {
      // The sort below reads Version through this pointer, so null interfaces must be left out
      // first.
      if (Interface->Interface != nullptr) {
        Bindings.push_back (Interface);
      }
    }
  }

  //
  // Equal versions keep their installation order.
  //
  std::sort (Bindings.begin (), Bindings.end (), [] (const InterfaceRecord *Left, const InterfaceRecord *Right) {
    // std::sort is not stable, so the sequence has to decide ties: versions 16, 32, 16 with
    // sequences 1, 2, 3 come out in the order 2, 1, 3.
    UINT32  LeftVersion  = static_cast<EFI_DRIVER_BINDING_PROTOCOL *> (Left->Interface)->Version;
    UINT32  RightVersion = static_cast<EFI_DRIVER_BINDING_PROTOCOL *> (Right->Interface)->Version;

    return (LeftVersion != RightVersion) ? (LeftVersion > RightVersion) : (Left->Sequence < Right->Sequence);
  });
  for (InterfaceRecord *Binding : Bindings) {
    Add (Binding->Handle->Value);
  }

  if (Candidates.empty ()) {
    return EFI_NOT_FOUND;
  }

  //
  // After each start the search begins again at the top: the driver just
  // started may have made the controller acceptable to one that refused.
  //
  bool  Started = false;
  bool  Found   = true;

  // Each further round needs a candidate newly marked as tried, so the loop ends after at most one
  // Start per candidate. The handle is checked because a Start may have removed the controller.
  while (Found && IsHandle (ControllerHandle)) {
    Found = false;
    for (DriverCandidate &Candidate : Candidates) {
      if (Candidate.Tried) {
        continue;
      }

      //
      // A driver unloaded by an earlier Start is not called.
      //
      InterfaceRecord  *Record = FindInterface (Candidate.Handle, gEfiDriverBindingProtocolGuid);

      // Another interface now installed on the same handle also counts as gone, since the stored
      // pointer may no longer be valid.
      if ((Record == nullptr) || (Record->Interface != Candidate.Binding)) {
        Candidate.Tried = true;
        continue;
      }

      EFI_DRIVER_BINDING_PROTOCOL  *Binding = Candidate.Binding;

      if (EFI_ERROR (Binding->Supported (Binding, ControllerHandle, RemainingDevicePath))) {
        continue;
      }

      // Marked before Start and whatever its result, so a failing driver is not started again in
      // this call; the search still begins anew after it.
      Candidate.Tried = true;
      Found           = true;
      if (!EFI_ERROR (Binding->Start (Binding, ControllerHandle, RemainingDevicePath))) {
        Started = true;
      }

      break;
    }
  }

  if (Started || ((RemainingDevicePath != nullptr) && HandlePathIsEnd (RemainingDevicePath))) {
    return EFI_SUCCESS;
  }

  return EFI_NOT_FOUND;
}

// Goes depth first and notes each controller before its children, so a cycle such as A to B to A
// ends and a child with two parents is connected once. Only the status of the controller passed in
// is returned; failures below it are dropped.
EFI_STATUS
HandleDatabase::ConnectVisiting (
  EFI_HANDLE                ControllerHandle,
  EFI_HANDLE                *DriverImageHandle,
  EFI_DEVICE_PATH_PROTOCOL  *RemainingDevicePath,
  BOOLEAN                   Recursive,
  std::vector<EFI_HANDLE>   &Visited
  )
{
  if (!IsHandle (ControllerHandle)) {
    return EFI_INVALID_PARAMETER;
  }

  Visited.push_back (ControllerHandle);

  EFI_STATUS  Status = ConnectSingleController (ControllerHandle, DriverImageHandle, RemainingDevicePath);

  if (Recursive) {
    // Read after the connect above, so children that a Start has just created are included.
    for (EFI_HANDLE Child : ChildrenOf (ControllerHandle, nullptr)) {
      if (std::find (Visited.begin (), Visited.end (), Child) == Visited.end ()) {
        // The driver list and the remaining path apply to the first controller only.
        ConnectVisiting (Child, nullptr, nullptr, TRUE, Visited);
      }
    }
  }

  return Status;
}

EFI_STATUS
HandleDatabase::ConnectController (
  EFI_HANDLE                ControllerHandle,
  EFI_HANDLE                *DriverImageHandle,
  EFI_DEVICE_PATH_PROTOCOL  *RemainingDevicePath,
  BOOLEAN                   Recursive
  )
{
  std::vector<EFI_HANDLE>  Visited;

  return ConnectVisiting (ControllerHandle, DriverImageHandle, RemainingDevicePath, Recursive, Visited);
}

// One stopped driver is enough for EFI_SUCCESS, even if another failed. Otherwise the last failure
// is returned, then EFI_NOT_FOUND if the child belonged to none of the drivers. A controller that
// nobody manages gives EFI_SUCCESS.
EFI_STATUS
HandleDatabase::DisconnectController (
  EFI_HANDLE  ControllerHandle,
  EFI_HANDLE  DriverImageHandle,
  EFI_HANDLE  ChildHandle
  )
{
  if (!IsHandle (ControllerHandle) ||
      ((DriverImageHandle != nullptr) && !IsHandle (DriverImageHandle)) ||
      ((ChildHandle != nullptr) && !IsHandle (ChildHandle)))
  {
    return EFI_INVALID_PARAMETER;
  }

  std::vector<EFI_HANDLE>  Drivers;

  if (DriverImageHandle != nullptr) {
    if (FindInterface (DriverImageHandle, gEfiDriverBindingProtocolGuid) == nullptr) {
      return EFI_INVALID_PARAMETER;
    }

    Drivers.push_back (DriverImageHandle);
  } else {
    Drivers = ManagingDrivers (ControllerHandle);
  }

  size_t      Stopped      = 0;
  bool        ChildMissing = false;
  EFI_STATUS  Failure      = EFI_SUCCESS;

  for (EFI_HANDLE Agent : Drivers) {
    //
    // Each Stop runs image code: what it changed is read again before the
    // next driver.
    //
    if (!IsHandle (ControllerHandle)) {
      break;
    }

    // Passes over a named driver that does not manage the controller, and one that an earlier Stop
    // has already released.
    if (!IsManagedBy (ControllerHandle, Agent)) {
      continue;
    }

    InterfaceRecord  *Record = FindInterface (Agent, gEfiDriverBindingProtocolGuid);

    if ((Record == nullptr) || (Record->Interface == nullptr)) {
      Failure = EFI_INVALID_PARAMETER;
      continue;
    }

    auto                     *Binding = static_cast<EFI_DRIVER_BINDING_PROTOCOL *> (Record->Interface);
    std::vector<EFI_HANDLE>  Children = ChildrenOf (ControllerHandle, Agent);
    EFI_STATUS               Status   = EFI_SUCCESS;

    if (ChildHandle != nullptr) {
      if (std::find (Children.begin (), Children.end (), ChildHandle) == Children.end ()) {
        ChildMissing = true;
        continue;
      }

      // Only this child is stopped; no call with zero children follows, so the controller itself
      // is not asked for.
      Status = Binding->Stop (Binding, ControllerHandle, 1, &ChildHandle);
    } else {
      if (!Children.empty ()) {
        // With two children the driver gets Stop with 2 and then Stop with 0. If the first fails,
        // the second is left out, because children are still in place.
        Status = Binding->Stop (Binding, ControllerHandle, Children.size (), Children.data ());
      }

      if (!EFI_ERROR (Status)) {
        Status = Binding->Stop (Binding, ControllerHandle, 0, nullptr);
      }
    }

    if (EFI_ERROR (Status)) {
      Failure = EFI_DEVICE_ERROR;
    } else {
      Stopped++;
    }
  }

  if (Stopped > 0) {
    return EFI_SUCCESS;
  }

  if (EFI_ERROR (Failure)) {
    return Failure;
  }

  return ChildMissing ? EFI_NOT_FOUND : EFI_SUCCESS;
}

} // namespace Kov::Host
