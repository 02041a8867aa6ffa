/** @file
  The handler registration PPI: Register and Unregister over the handler
  tables.
**/

#include "Ashkettle.h"

EFI_STATUS
EFIAPI
RscHandlerRegister (
  IN EFI_PEI_RSC_HANDLER_CALLBACK  Callback
  )
{
  STATUS_CODE_HANDLER_TABLE_HOB  *Table;
  STATUS_CODE_HANDLER_TABLE_HOB  *ChosenTable;
  UINTN                          ChosenSlot;

  if (Callback == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  //
  // Every table is searched for the callback, so the place is only chosen
  // along the way: the end of the first table with room there, or a
  // cleared slot of a full table met before it.
  //
  ChosenTable = NULL;
  ChosenSlot  = 0;
  for (Table = NextHandlerTable (NULL); Table != NULL; Table = NextHandlerTable (Table)) {
    UINTN  UsedSlots = HandlerTableUsedSlots (Table);

    if ((ChosenTable == NULL) && (UsedSlots < STATUS_CODE_HANDLER_TABLE_SLOTS)) {
      ChosenTable = Table;
      ChosenSlot  = UsedSlots;
    }

    for (UINTN Slot = 0; Slot < UsedSlots; Slot++) {
      if (Table->Handlers[Slot] == Callback) {
        return EFI_ALREADY_STARTED;
      }

      if ((ChosenTable == NULL) && (Table->Handlers[Slot] == NULL)) {
        ChosenTable = Table;
        ChosenSlot  = Slot;
      }
    }
  }

  if (ChosenTable == NULL) {
    ChosenTable = HandlerTableCreate ();
    if (ChosenTable == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }
  }

  ChosenTable->Handlers[ChosenSlot] = Callback;
  if (ChosenSlot == HandlerTableUsedSlots (ChosenTable)) {
    ChosenTable->NumberOfEntries = ChosenSlot + 1;
  }

  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
RscHandlerUnregister (
  IN EFI_PEI_RSC_HANDLER_CALLBACK  Callback
  )
{
  STATUS_CODE_HANDLER_TABLE_HOB  *Table;

  if (Callback == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  //
  // The slot is only emptied: the count stays, so the slots of the
  // callbacks behind it do not move during a report that is walking them.
  //
  for (Table = NextHandlerTable (NULL); Table != NULL; Table = NextHandlerTable (Table)) {
    UINTN  UsedSlots = HandlerTableUsedSlots (Table);

    for (UINTN Slot = 0; Slot < UsedSlots; Slot++) {
      if (Table->Handlers[Slot] == Callback) {
        Table->Handlers[Slot] = NULL;
        return EFI_SUCCESS;
      }
    }
  }

  return EFI_NOT_FOUND;
}
