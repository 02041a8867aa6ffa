/** @file
  What each handle is with respect to a driver or a controller, read from
  the protocols on the handles and the open-protocol records of the
  handle database.
**/

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/ComponentName.h>
#include <Protocol/ComponentName2.h>
#include <Protocol/DevicePath.h>
#include <Protocol/DriverBinding.h>
#include <Protocol/LoadedImage.h>

#include "HandleParsingInternal.h"

namespace {

using HandleParsing::GuidOfText;

// Classifies the handles in the database by their part in relation to a driver, a controller or
// both. RelationsOfHandles takes a snapshot of the handles with a zeroed mask array beside it;
// ApplyHandle then adds bits for the protocols on a handle and, through ApplyOpenRecord, for the
// agents that opened them. A record on one handle can set bits on another, so a mask is final only
// after the whole pass. HandlesByRelation filters the masks, and ChildControllersOf uses that
// filter first to find the drivers of a controller, then once per driver to collect children.
struct PROTOCOL_RELATION {
  EFI_GUID           Guid;
  HANDLE_RELATION    Relation;
};

//
// The relation a protocol gives the handle that carries it; the first
// match counts.
//
constexpr PROTOCOL_RELATION  mProtocolRelations[] = {
  { gEfiLoadedImageProtocolGuid,                            HANDLE_RELATION_IMAGE                },
  { gEfiDriverBindingProtocolGuid,                          HANDLE_RELATION_DRIVER_BINDING       },
  { GuidOfText ("BFD7DC1D-24F1-40D9-82E7-2E09BB6B4EBE"),    HANDLE_RELATION_DRIVER_CONFIGURATION },
  { GuidOfText ("107A772B-D5E1-11D4-9A46-0090273FC14D"),    HANDLE_RELATION_DRIVER_CONFIGURATION },
  { GuidOfText ("4D330321-025F-4AAC-90D8-5ED900173B63"),    HANDLE_RELATION_DRIVER_DIAGNOSTICS   },
  { GuidOfText ("0784924F-E296-11D4-9A49-0090273FC14D"),    HANDLE_RELATION_DRIVER_DIAGNOSTICS   },
  { gEfiComponentName2ProtocolGuid,                         HANDLE_RELATION_COMPONENT_NAME       },
  { gEfiComponentNameProtocolGuid,                          HANDLE_RELATION_COMPONENT_NAME       },
  { gEfiDevicePathProtocolGuid,                             HANDLE_RELATION_DEVICE               },
};

// Cannot clash with a real position, since no handle array can have that many elements.
constexpr UINTN  kNoIndex = MAX_UINTN;

UINTN
IndexOfHandle (
  IN CONST EFI_HANDLE  *Handles,
  IN UINTN             Count,
  IN CONST EFI_HANDLE  Handle
  )
{
  // Open records can carry a null agent or controller; such a handle matches nothing.
  if (Handle == NULL) {
    return kNoIndex;
  }

  for (UINTN Index = 0; Index < Count; Index++) {
    if (Handles[Index] == Handle) {
      return Index;
    }
  }

  return kNoIndex;
}

/// The relation data of one query: every handle and its mask.
struct RELATION_QUERY {
  // Either this or Controller may be null, but not both; which one is null selects the rules in
  // ApplyOpenRecord.
  EFI_HANDLE         Driver;
  EFI_HANDLE         Controller;
  EFI_HANDLE         *Handles;
  UINTN              Count;
  // Runs parallel to Handles: the mask at an index belongs to the handle at that index.
  HANDLE_RELATION    *Relations;

  // Bits are only added, so the order of records does not matter. A handle missing from the
  // snapshot, such as one created after it was taken, is ignored.
  VOID
  Mark (
    IN EFI_HANDLE       Handle,
    IN HANDLE_RELATION  Relation
    )
  {
    UINTN  Index = IndexOfHandle (Handles, Count, Handle);

    if (Index != kNoIndex) {
      Relations[Index] |= Relation;
    }
  }
};

/// Applies one open-protocol record of a protocol on Handle.
VOID
ApplyOpenRecord (
  IN OUT RELATION_QUERY                         &Query,
  IN     EFI_HANDLE                             Handle,
  IN     CONST EFI_OPEN_PROTOCOL_INFORMATION_ENTRY  &Entry
  )
{
  // Attributes is a bit mask, so an open that is both by driver and exclusive still counts here.
  BOOLEAN  ByDriver = (Entry.Attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) != 0;
  BOOLEAN  ByChild  = (Entry.Attributes & EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER) != 0;

  // Only a driver was given: records of other agents say nothing about it.
  if (Query.Controller == NULL) {
    if (Entry.AgentHandle != Query.Driver) {
      return;
    }

    if (ByDriver) {
      Query.Mark (Handle, HANDLE_RELATION_DEVICE | HANDLE_RELATION_CONTROLLER);
      Query.Mark (Query.Driver, HANDLE_RELATION_DEVICE_DRIVER);
    }

    // A bus driver's record lies on the parent and names the child in ControllerHandle, so one
    // record marks three handles: parent, driver and child.
    if (ByChild) {
      Query.Mark (Handle, HANDLE_RELATION_DEVICE | HANDLE_RELATION_CONTROLLER);
      Query.Mark (Query.Driver, HANDLE_RELATION_BUS_DRIVER | HANDLE_RELATION_DEVICE_DRIVER);
      Query.Mark (Entry.ControllerHandle, HANDLE_RELATION_DEVICE | HANDLE_RELATION_CHILD);
    }

    return;
  }

  // On any other handle, the one record of interest is an open on behalf of the queried controller
  // as a child, which makes that handle its parent. The driver plays no part in this test.
  if (Handle != Query.Controller) {
    if (ByChild && (Entry.ControllerHandle == Query.Controller)) {
      Query.Mark (Handle, HANDLE_RELATION_DEVICE | HANDLE_RELATION_PARENT);
    }

    return;
  }

  // Any open record on the controller sets these bits, whatever its attributes.
  Query.Mark (Handle, HANDLE_RELATION_DEVICE | HANDLE_RELATION_CONTROLLER);
  // Only a controller was given, so every driver that manages it and every child made from it is
  // marked.
  if (Query.Driver == NULL) {
    if (ByDriver) {
      Query.Mark (Entry.AgentHandle, HANDLE_RELATION_DEVICE_DRIVER);
    }

    if (ByChild) {
      Query.Mark (Entry.AgentHandle, HANDLE_RELATION_BUS_DRIVER | HANDLE_RELATION_DEVICE_DRIVER);
      Query.Mark (Entry.ControllerHandle, HANDLE_RELATION_DEVICE | HANDLE_RELATION_CHILD);
    }

    return;
  }

  if (ByDriver && (Entry.AgentHandle == Query.Driver)) {
    Query.Mark (Query.Driver, HANDLE_RELATION_DEVICE_DRIVER);
  }

  // Both were given. If driver D opened a protocol on the controller for child K, K becomes a
  // child and D a bus driver. If another driver opened it, that driver is marked but its child is
  // not.
  if (ByChild) {
    if (Entry.AgentHandle == Query.Driver) {
      Query.Mark (Entry.ControllerHandle, HANDLE_RELATION_DEVICE | HANDLE_RELATION_CHILD);
    }

    Query.Mark (Entry.AgentHandle, HANDLE_RELATION_BUS_DRIVER | HANDLE_RELATION_DEVICE_DRIVER);
  }
}

/// Applies the protocols of the handle at Index and their open records.
VOID
ApplyHandle (
  IN OUT RELATION_QUERY  &Query,
  IN     UINTN           Index
  )
{
  EFI_HANDLE  Handle         = Query.Handles[Index];
  EFI_GUID    **Protocols    = NULL;
  UINTN       ProtocolCount  = 0;

  // A handle may have vanished since the snapshot; it keeps its place in the array.
  if (EFI_ERROR (gBS->ProtocolsPerHandle (Handle, &Protocols, &ProtocolCount))) {
    return;
  }

  for (UINTN ProtocolIndex = 0; ProtocolIndex < ProtocolCount; ProtocolIndex++) {
    for (CONST PROTOCOL_RELATION &Known : mProtocolRelations) {
      if (CompareGuid (&Known.Guid, Protocols[ProtocolIndex])) {
        Query.Relations[Index] |= Known.Relation;
        // Ends the table search for this protocol only. A handle with both a loaded image and a
        // driver binding protocol collects both bits.
        break;
      }
    }

    EFI_OPEN_PROTOCOL_INFORMATION_ENTRY  *Entries   = NULL;
    UINTN                                EntryCount = 0;
    // The bit from the table is kept even when the open records cannot be read.
    if (EFI_ERROR (gBS->OpenProtocolInformation (Handle, Protocols[ProtocolIndex], &Entries, &EntryCount))) {
      continue;
    }

    for (UINTN EntryIndex = 0; EntryIndex < EntryCount; EntryIndex++) {
      ApplyOpenRecord (Query, Handle, Entries[EntryIndex]);
    }

    if (Entries != NULL) {
      gBS->FreePool (Entries);
    }
  }

  if (Protocols != NULL) {
    gBS->FreePool (Protocols);
  }
}

} // namespace

// On success the caller owns both arrays and frees them as HandlesByRelation does: the handles
// with the boot service, the masks with PoolFree. On failure the outputs stay empty.
EFI_STATUS
RelationsOfHandles (
  IN  CONST EFI_HANDLE  DriverBindingHandle OPTIONAL,
  IN  CONST EFI_HANDLE  ControllerHandle OPTIONAL,
  OUT UINTN             *HandleCount,
  OUT EFI_HANDLE        **HandleBuffer,
  OUT HANDLE_RELATION   **HandleType
  )
{
  ASSERT (DriverBindingHandle != NULL || ControllerHandle != NULL);
  if (((DriverBindingHandle == NULL) && (ControllerHandle == NULL)) ||
      (HandleCount == NULL) || (HandleBuffer == NULL) || (HandleType == NULL))
  {
    return EFI_INVALID_PARAMETER;
  }

  *HandleCount  = 0;
  *HandleBuffer = NULL;
  *HandleType   = NULL;

  RELATION_QUERY  Query = { DriverBindingHandle, ControllerHandle, NULL, 0, NULL };

  EFI_STATUS  Status = gBS->LocateHandleBuffer (AllHandles, NULL, NULL, &Query.Count, &Query.Handles);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  // Must start zeroed, because masks are only ever ORed into.
  Query.Relations = static_cast<HANDLE_RELATION *>(PoolAllocZeroed (Query.Count * sizeof (HANDLE_RELATION)));
  if (Query.Relations == NULL) {
    gBS->FreePool (Query.Handles);
    return EFI_OUT_OF_RESOURCES;
  }

  for (UINTN Index = 0; Index < Query.Count; Index++) {
    ApplyHandle (Query, Index);
  }

  *HandleCount  = Query.Count;
  *HandleBuffer = Query.Handles;
  *HandleType   = Query.Relations;
  return EFI_SUCCESS;
}

EFI_STATUS
HandlesByRelation (
  IN  CONST EFI_HANDLE       DriverBindingHandle OPTIONAL,
  IN  CONST EFI_HANDLE       ControllerHandle OPTIONAL,
  IN  CONST HANDLE_RELATION  Mask,
  OUT UINTN                  *MatchingHandleCount,
  OUT EFI_HANDLE             **MatchingHandleBuffer OPTIONAL
  )
{
  if (MatchingHandleCount == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  // Without a driver, the children of all drivers would be marked alike, so a child query has to
  // name one.
  if (((Mask & HANDLE_RELATION_CHILD) != 0) && (DriverBindingHandle == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  *MatchingHandleCount = 0;
  if (MatchingHandleBuffer != NULL) {
    *MatchingHandleBuffer = NULL;
  }

  UINTN            HandleCount = 0;
  EFI_HANDLE       *Handles    = NULL;
  HANDLE_RELATION  *Relations  = NULL;

  EFI_STATUS  Status = RelationsOfHandles (DriverBindingHandle, ControllerHandle, &HandleCount, &Handles, &Relations);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  UINTN  Matches = 0;
  for (UINTN Index = 0; Index < HandleCount; Index++) {
    // All bits of Mask must be set, not just one: a handle with only the driver binding bit fails
    // a mask that also asks for a device driver. A Mask of 0 matches every handle.
    if ((Relations[Index] & Mask) == Mask) {
      Matches++;
    }
  }

  if (Matches == 0) {
    Status = EFI_NOT_FOUND;
    // C++ forbids a jump past an initialized variable in the same scope, so new locals between
    // here and Done need their own block.
    goto Done;
  }

  if (MatchingHandleBuffer != NULL) {
    // The extra zeroed slot ends the list with a null: 3 matches take 4 slots.
    EFI_HANDLE  *Matching = static_cast<EFI_HANDLE *>(PoolAllocZeroed ((Matches + 1) * sizeof (EFI_HANDLE)));
    if (Matching == NULL) {
      Status = EFI_OUT_OF_RESOURCES;
      goto Done;
    }

    UINTN  Out = 0;
    for (UINTN Index = 0; Index < HandleCount; Index++) {
      if ((Relations[Index] & Mask) == Mask) {
        Matching[Out++] = Handles[Index];
      }
    }

    *MatchingHandleBuffer = Matching;
  }

  *MatchingHandleCount = Matches;

// Success and failure both pass here. The outputs are set only after the allocation has succeeded,
// so count and buffer always agree.
Done:
  gBS->FreePool (Handles);
  PoolFree (Relations);
  ASSERT ((MatchingHandleBuffer == NULL) || (*MatchingHandleCount == 0 && *MatchingHandleBuffer == NULL) || (*MatchingHandleCount != 0 && *MatchingHandleBuffer != NULL));
  return Status;
}

EFI_STATUS
ChildControllersOf (
  IN  CONST EFI_HANDLE  ControllerHandle,
  OUT UINTN             *MatchingHandleCount,
  OUT EFI_HANDLE        **MatchingHandleBuffer OPTIONAL
  )
{
  if (MatchingHandleCount == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  *MatchingHandleCount = 0;
  if (MatchingHandleBuffer != NULL) {
    *MatchingHandleBuffer = NULL;
  }

  UINTN       DriverCount = 0;
  EFI_HANDLE  *Drivers    = NULL;

  // Finds handles that carry a driver binding and also manage this controller; if there are none,
  // EFI_NOT_FOUND goes back to the caller.
  EFI_STATUS  Status = HandlesByRelation (NULL, ControllerHandle,
                         HANDLE_RELATION_DRIVER_BINDING | HANDLE_RELATION_DEVICE_DRIVER,
                         &DriverCount, &Drivers);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  //
  // The list of all handles holds any set of children; its capacity is
  // still checked, because handles may have appeared since it was read.
  //
  EFI_HANDLE  *Children = HandlesWithProtocol (NULL);
  if (Children == NULL) {
    PoolFree (Drivers);
    return EFI_NOT_FOUND;
  }

  // The list serves only as storage: its length is measured here, then it is overwritten from the
  // front with the children.
  UINTN  Capacity = 0;
  while (Children[Capacity] != NULL) {
    Capacity++;
  }

  UINTN  Count = 0;
  for (UINTN DriverIndex = 0; DriverIndex < DriverCount; DriverIndex++) {
    UINTN       ChildCount = 0;
    EFI_HANDLE  *Found     = NULL;

    if (EFI_ERROR (HandlesByRelation (Drivers[DriverIndex], ControllerHandle,
                     HANDLE_RELATION_DEVICE | HANDLE_RELATION_CHILD, &ChildCount, &Found)))
    {
      // A driver without children reports EFI_NOT_FOUND, which must not end the search through the
      // others.
      continue;
    }

    for (UINTN ChildIndex = 0; (ChildIndex < ChildCount) && (Count < Capacity); ChildIndex++) {
      // Two drivers can share a child, so duplicates are dropped. Only the first Count entries are
      // searched, because those after them are still left over from the list of all handles.
      if (IndexOfHandle (Children, Count, Found[ChildIndex]) == kNoIndex) {
        Children[Count++] = Found[ChildIndex];
      }
    }

    PoolFree (Found);
  }

  PoolFree (Drivers);

  *MatchingHandleCount = Count;
  // Callers must go by the count, since the entries after it are leftovers and not a terminator.
  // Drivers without any children give success with a count of 0 and no buffer.
  if ((MatchingHandleBuffer != NULL) && (Count != 0)) {
    *MatchingHandleBuffer = Children;
  } else {
    PoolFree (Children);
  }

  ASSERT ((MatchingHandleBuffer == NULL) || (*MatchingHandleCount == 0 && *MatchingHandleBuffer == NULL) || (*MatchingHandleCount != 0 && *MatchingHandleBuffer != NULL));
  return EFI_SUCCESS;
}
