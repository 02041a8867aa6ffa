/** @file
  Lookup in the system table's configuration table.
**/

#include <Library/BaseMemoryLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>

// Walks the system table's configuration entries in order and returns the VendorTable pointer of
// the first one whose GUID matches; without a match *Table is NULL.
EFI_STATUS
FindConfigTable (
  IN  CONST EFI_GUID  *TableGuid,
  OUT VOID            **Table
  )
{
  UINTN  Index;

  *Table = NULL;
  for (Index = 0; Index < gST->NumberOfTableEntries; Index++) {
    if (CompareGuid (TableGuid, &gST->ConfigurationTable[Index].VendorGuid)) {
      *Table = gST->ConfigurationTable[Index].VendorTable;
      return EFI_SUCCESS;
    }
  }

  return EFI_NOT_FOUND;
}
