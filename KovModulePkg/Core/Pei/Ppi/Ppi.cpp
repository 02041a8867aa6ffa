/** @file
  The PPI database: installation, reinstallation and location of PPIs, and
  the registration and matching of notifications.

  The database keeps pointers to the callers' descriptors.  Descriptors of
  early modules and the arrays themselves live in temporary RAM, so the
  migration to permanent memory rewrites these pointers; nothing here may
  keep a pointer to an entry across a call that can install memory.
**/

#include "../PeiMain.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/PeiMemoryAllocationLib.h>
#include <Library/PeiServicesTablePointerLib.h>

//
// GUIDs are compared as four 32-bit words, stopping at the first word
// that differs: PPI lookups are the foundation's most frequent operation.
//
static
BOOLEAN
PpiGuidMatches (
  IN CONST EFI_GUID  *Left,
  IN CONST EFI_GUID  *Right
  )
{
  // A GUID is 16 bytes, so the loop runs at most four times; two GUIDs that differ in their second
  // word are told apart after two.
  for (UINTN Word = 0; Word < sizeof (EFI_GUID) / sizeof (UINT32); Word++) {
    if (LoadU32 ((CONST UINT8 *)Left + Word * sizeof (UINT32)) !=
        LoadU32 ((CONST UINT8 *)Right + Word * sizeof (UINT32)))
    {
      return FALSE;
    }
  }

  return TRUE;
}

//
// Switches Entries to a zeroed pool array Growth pointers larger, with the
// old pointers copied.  The old array stays allocated: pool memory of the
// early phase is never freed.
//
static
VOID
GrowDescriptorArray (
  IN OUT VOID   ***Entries,
  IN OUT UINTN  *Capacity,
  IN     UINTN  Growth
  )
{
  VOID  **TempPtr;

  // With Capacity 4 and Growth 4, for instance, the new array has 8 slots: the first 4 take the
  // old pointers and the rest are NULL. Only pointers are copied, never the descriptors behind
  // them.
  TempPtr = (VOID **)PoolAllocateZeroed ((*Capacity + Growth) * sizeof (VOID *));
  ASSERT (TempPtr != NULL);
  // On the first growth there is no old array to copy from: the zeroed private data starts with no
  // entries and a capacity of 0.
  if (*Capacity != 0) {
    CopyBytes (TempPtr, *Entries, *Capacity * sizeof (VOID *));
  }

  *Entries   = TempPtr;
  *Capacity += Growth;
}

// Records a whole list first and runs callbacks afterwards, so a notify function can already
// locate every PPI of the list. Single takes just the descriptor given, whatever its terminate
// flag says; TakeInSecPpis needs this because it steps through SEC's mixed list itself.
EFI_STATUS
InstallPpiInternal (
  IN CONST EFI_PEI_SERVICES        **PeiServices,
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *PpiList,
  IN BOOLEAN                       Single
  )
{
  PEI_FOUNDATION_PRIVATE  *PrivateData;
  PEI_INSTALLED_PPI_LIST  *Installed;
  UINTN                   FirstNew;

  if (PpiList == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  PrivateData = PEI_FOUNDATION_PRIVATE_FROM_SERVICES (PeiServices);
  Installed   = &PrivateData->InstalledPpis;
  // FirstNew marks both the point to fall back to and the start of the range to match. With 5 PPIs
  // present and a list of 3, the new ones take slots 5 to 7 and the range is [5, 8); if the third
  // is invalid, Count returns to 5.
  FirstNew    = Installed->Count;

  for ( ; ; PpiList++) {
    if ((PpiList->Flags & EFI_PEI_PPI_DESCRIPTOR_PPI) == 0) {
      // No callback has run yet, so lowering Count is enough to undo the list: slots beyond Count
      // are not read, and later installs overwrite them. An array that has grown stays grown.
      Installed->Count = FirstNew;
      DEBUG ((DEBUG_ERROR, "ERROR -> InstallPpi: %g %p\n", PpiList->Guid, PpiList->Ppi));
      return EFI_INVALID_PARAMETER;
    }

    if (Installed->Count == Installed->Capacity) {
      GrowDescriptorArray ((VOID ***)&Installed->Entries, &Installed->Capacity, PEI_INSTALLED_PPI_GROWTH);
    }

    DEBUG ((DEBUG_INFO, "Install PPI: %g\n", PpiList->Guid));
    Installed->Entries[Installed->Count++] = (EFI_PEI_PPI_DESCRIPTOR *)PpiList;
    // The flag is tested after the descriptor is stored, because the terminating descriptor is
    // itself a valid entry of the list.
    if (Single || ((PpiList->Flags & EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST) != 0)) {
      break;
    }
  }

  MatchNotifies (
    PrivateData,
    EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK,
    FirstNew,
    Installed->Count,
    0,
    PrivateData->CallbackNotifies.Count
    );
  // Dispatch-level notifies have not seen the new PPIs at this point; they are matched when
  // RunDispatchNotifications finds Count ahead of DispatchedCount.
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
PeiInstallPpi (
  IN CONST EFI_PEI_SERVICES        **PeiServices,
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *PpiList
  )
{
  return InstallPpiInternal (PeiServices, PpiList, FALSE);
}

EFI_STATUS
EFIAPI
PeiReInstallPpi (
  IN CONST EFI_PEI_SERVICES        **PeiServices,
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *OldPpi,
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *NewPpi
  )
{
  PEI_FOUNDATION_PRIVATE  *PrivateData;
  PEI_INSTALLED_PPI_LIST  *Installed;

  if ((OldPpi == NULL) || (NewPpi == NULL) || ((NewPpi->Flags & EFI_PEI_PPI_DESCRIPTOR_PPI) == 0)) {
    return EFI_INVALID_PARAMETER;
  }

  PrivateData = PEI_FOUNDATION_PRIVATE_FROM_SERVICES (PeiServices);
  Installed   = &PrivateData->InstalledPpis;
  for (UINTN Index = 0; Index < Installed->Count; Index++) {
    // The old entry is found by the address of its descriptor, not by GUID, so the caller must
    // pass the very pointer the database holds, such as the one PeiLocatePpi gives back.
    if (Installed->Entries[Index] != OldPpi) {
      continue;
    }

    DEBUG ((DEBUG_INFO, "Reinstall PPI: %g\n", NewPpi->Guid));
    // Replacing in place keeps Count and the instance numbers as they were. The slot also keeps
    // its position relative to DispatchedCount, so RunDispatchNotifications does not match a slot
    // it has already handled again; only callback notifies hear of the replacement here.
    Installed->Entries[Index] = (EFI_PEI_PPI_DESCRIPTOR *)NewPpi;
    MatchNotifies (
      PrivateData,
      EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK,
      Index,
      Index + 1,
      0,
      PrivateData->CallbackNotifies.Count
      );
    return EFI_SUCCESS;
  }

  return EFI_NOT_FOUND;
}

// Instances are counted from 0 in slot order among the PPIs with the same GUID. Asking for more
// instances than exist gives EFI_NOT_FOUND, and the output pointers are written only on success.
EFI_STATUS
EFIAPI
PeiLocatePpi (
  IN CONST EFI_PEI_SERVICES      **PeiServices,
  IN CONST EFI_GUID              *Guid,
  IN UINTN                       Instance,
  IN OUT EFI_PEI_PPI_DESCRIPTOR  **PpiDescriptor OPTIONAL,
  IN OUT VOID                    **Ppi OPTIONAL
  )
{
  PEI_FOUNDATION_PRIVATE  *PrivateData;
  PEI_INSTALLED_PPI_LIST  *Installed;

  PrivateData = PEI_FOUNDATION_PRIVATE_FROM_SERVICES (PeiServices);
  Installed   = &PrivateData->InstalledPpis;
  for (UINTN Index = 0; Index < Installed->Count; Index++) {
    EFI_PEI_PPI_DESCRIPTOR  *Descriptor = Installed->Entries[Index];

    if (!PpiGuidMatches (Descriptor->Guid, Guid)) {
      continue;
    }

    // Only entries whose GUID matches count down. With slots A, B, A and Instance 1, slot 0 lowers
    // it to 0, B is passed over, and slot 2 is returned. The wrap below 0 on the match does no
    // harm, since the function returns in the same round.
    if (Instance-- != 0) {
      continue;
    }

    if (PpiDescriptor != NULL) {
      *PpiDescriptor = Descriptor;
    }

    if (Ppi != NULL) {
      *Ppi = Descriptor->Ppi;
    }

    return EFI_SUCCESS;
  }

  return EFI_NOT_FOUND;
}

EFI_STATUS
NotifyPpiInternal (
  IN CONST EFI_PEI_SERVICES           **PeiServices,
  IN CONST EFI_PEI_NOTIFY_DESCRIPTOR  *NotifyList,
  IN BOOLEAN                          Single
  )
{
  PEI_FOUNDATION_PRIVATE    *PrivateData;
  PEI_CALLBACK_NOTIFY_LIST  *Callbacks;
  PEI_DISPATCH_NOTIFY_LIST  *Dispatches;
  UINTN                     FirstCallback;
  UINTN                     FirstDispatch;

  if (NotifyList == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  PrivateData   = PEI_FOUNDATION_PRIVATE_FROM_SERVICES (PeiServices);
  Callbacks     = &PrivateData->CallbackNotifies;
  Dispatches    = &PrivateData->DispatchNotifies;
  // The two old counts serve as fallback points, and FirstCallback also begins the range matched
  // below. New callbacks are checked against all PPIs already installed, so registering after the
  // PPI still leads to a call.
  FirstCallback = Callbacks->Count;
  FirstDispatch = Dispatches->Count;

  for ( ; ; NotifyList++) {
    if ((NotifyList->Flags & EFI_PEI_PPI_DESCRIPTOR_NOTIFY_TYPES) == 0) {
      // One list may mix both kinds of notify, so an invalid descriptor has to roll back both
      // arrays, including the entries accepted before it.
      Callbacks->Count  = FirstCallback;
      Dispatches->Count = FirstDispatch;
      DEBUG ((DEBUG_ERROR, "ERROR -> NotifyPpi: %g %p\n", NotifyList->Guid, (VOID *)(UINTN)NotifyList->Notify));
      return EFI_INVALID_PARAMETER;
    }

    // The callback flag is tested first, so a descriptor that carries both flags is registered as
    // a callback only.
    if ((NotifyList->Flags & EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK) != 0) {
      if (Callbacks->Count == Callbacks->Capacity) {
        GrowDescriptorArray ((VOID ***)&Callbacks->Entries, &Callbacks->Capacity, PEI_CALLBACK_NOTIFY_GROWTH);
      }

      Callbacks->Entries[Callbacks->Count++] = (EFI_PEI_NOTIFY_DESCRIPTOR *)NotifyList;
    } else {
      if (Dispatches->Count == Dispatches->Capacity) {
        GrowDescriptorArray ((VOID ***)&Dispatches->Entries, &Dispatches->Capacity, PEI_DISPATCH_NOTIFY_GROWTH);
      }

      Dispatches->Entries[Dispatches->Count++] = (EFI_PEI_NOTIFY_DESCRIPTOR *)NotifyList;
    }

    DEBUG ((DEBUG_INFO, "Register PPI Notify: %g\n", NotifyList->Guid));
    if (Single || ((NotifyList->Flags & EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST) != 0)) {
      break;
    }
  }

  //
  // New dispatch-level notifies wait for RunDispatchNotifications.
  //
  MatchNotifies (
    PrivateData,
    EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK,
    0,
    PrivateData->InstalledPpis.Count,
    FirstCallback,
    Callbacks->Count
    );
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
PeiNotifyPpi (
  IN CONST EFI_PEI_SERVICES           **PeiServices,
  IN CONST EFI_PEI_NOTIFY_DESCRIPTOR  *NotifyList
  )
{
  return NotifyPpiInternal (PeiServices, NotifyList, FALSE);
}

// Both ranges are half-open, and an empty one makes no calls. The bounds are passed by value, so
// entries added by a notify function stay outside this walk; the install or notify call that adds
// them does its own callback matching, and dispatch-level pairs wait for RunDispatchNotifications.
// Indexes stay usable when an array is replaced by a larger one, where a saved entry address would
// not.
VOID
MatchNotifies (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN UINTN                   NotifyType,
  IN UINTN                   PpiStart,
  IN UINTN                   PpiEnd,
  IN UINTN                   NotifyStart,
  IN UINTN                   NotifyEnd
  )
{
  //
  // The arrays are read anew for every pair: a notify function may grow
  // them (installing PPIs or registering notifies) while the walk runs.
  //
  for (UINTN NotifyIndex = NotifyStart; NotifyIndex < NotifyEnd; NotifyIndex++) {
    for (UINTN PpiIndex = PpiStart; PpiIndex < PpiEnd; PpiIndex++) {
      EFI_PEI_NOTIFY_DESCRIPTOR  *Notify;
      EFI_PEI_PPI_DESCRIPTOR     *Ppi;

      Notify = (NotifyType == EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK)
               ? PrivateData->CallbackNotifies.Entries[NotifyIndex]
               : PrivateData->DispatchNotifies.Entries[NotifyIndex];
      Ppi = PrivateData->InstalledPpis.Entries[PpiIndex];
      if (!PpiGuidMatches (Ppi->Guid, Notify->Guid)) {
        continue;
      }

      DEBUG ((
        DEBUG_INFO,
        "Notify: PPI Guid: %g, Peim notify entry point: %p\n",
        Notify->Guid,
        (VOID *)(UINTN)Notify->Notify
        ));
      // The status the notify function returns is dropped, so one failure neither stops the walk
      // nor reaches whoever installed the PPI.
      Notify->Notify ((EFI_PEI_SERVICES **)FetchPeiServicesPointer (), Notify, Ppi->Ppi);
    }
  }
}

// Repeats until neither list has unhandled entries. From zero with 2 PPIs and 1 notify, the first
// loop has no handled PPIs to match and just marks the notify; the second matches PPIs [0, 2)
// against it. If that call installs a third PPI, the second loop runs again for [2, 3); if it
// registers a notify, the outer loop goes round once more.
VOID
RunDispatchNotifications (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData
  )
{
  PEI_INSTALLED_PPI_LIST    *Installed  = &PrivateData->InstalledPpis;
  PEI_DISPATCH_NOTIFY_LIST  *Dispatches = &PrivateData->DispatchNotifies;
  UINTN                     Target;

  do {
    //
    // New notifies against the PPIs already handled, then new PPIs against
    // every notify handled so far: each pair is matched exactly once.
    //
    while (Dispatches->DispatchedCount != Dispatches->Count) {
      // Target is fixed before the calls because they may raise Count. Storing the later Count as
      // handled would skip entries that were added meanwhile and never matched.
      Target = Dispatches->Count;
      MatchNotifies (
        PrivateData,
        EFI_PEI_PPI_DESCRIPTOR_NOTIFY_DISPATCH,
        0,
        Installed->DispatchedCount,
        Dispatches->DispatchedCount,
        Target
        );
      Dispatches->DispatchedCount = Target;
    }

    while (Installed->DispatchedCount != Installed->Count) {
      Target = Installed->Count;
      MatchNotifies (
        PrivateData,
        EFI_PEI_PPI_DESCRIPTOR_NOTIFY_DISPATCH,
        Installed->DispatchedCount,
        Target,
        0,
        Dispatches->DispatchedCount
        );
      // Only now do these PPIs count as handled, so a notify registered during the calls meets
      // them in the next round of the outer loop.
      Installed->DispatchedCount = Target;
    }
  } while (Dispatches->DispatchedCount != Dispatches->Count);
}
