/** @file
  Protocol and GUID names: lookup in both directions, run-time
  registration and the list of every known GUID.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/HiiServicesLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/SortLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>

#include "HandleParsingInternal.h"
#include "ProtocolDumps.h"

namespace HandleParsing {
namespace {

// Translates between GUIDs and localized names, which are kept as strings in a HII package and
// reached through the string ids in the table rows. Two fixed tables and one growing run-time
// table share one row type, so the same two linear searches serve them all. The package is
// registered on first use; its handle and the run-time rows are module state that GuidNamesReset
// drops. GUID lookups read the run-time rows first and name lookups read them last, which matters
// only for names, since registration refuses a GUID that is already known.
EFI_HII_HANDLE  mHandleParsingHiiHandle = NULL;

//
// The names registered at run time: a pool array of rows, each with a
// pool copy of its GUID.
//
GUID_NAME_ROW  *mRuntimeRows     = NULL;
// Rows in use; the array holds exactly this many and grows by one with each registration.
UINTN          mRuntimeRowCount  = 0;

CONST CHAR8  mInternalLanguagePrefix[] = "x-UEFI";

/// The row of Guid among Count rows, or null.
CONST GUID_NAME_ROW *
FindGuidRow (
  IN CONST GUID_NAME_ROW  *Rows,
  IN UINTN                Count,
  IN CONST EFI_GUID       *Guid
  )
{
  for (UINTN Index = 0; Index < Count; Index++) {
    if (CompareGuid (Rows[Index].Guid, Guid)) {
      return &Rows[Index];
    }
  }

  return NULL;
}

/// The row among Count rows whose name in Language equals Name without
/// regard to case, or null.
CONST GUID_NAME_ROW *
FindNamedRow (
  IN CONST GUID_NAME_ROW  *Rows,
  IN UINTN                Count,
  IN CONST CHAR16         *Name,
  IN CONST CHAR8          *Language OPTIONAL
  )
{
  for (UINTN Index = 0; Index < Count; Index++) {
    CHAR16  *RowName = HiiFetchString (mHandleParsingHiiHandle, Rows[Index].StringId, Language);
    if (RowName == NULL) {
      continue;
    }

    // The comparison takes the addresses of the string pointers, as a sort callback does. Its
    // result is saved first because RowName is freed before either outcome is acted on.
    BOOLEAN  Equal = (CollationCompare (&Name, &RowName) == 0);
    PoolFree (RowName);
    if (Equal) {
      return &Rows[Index];
    }
  }

  return NULL;
}

/// Stores TheName as a new string of the package in every language the
/// package offers except the firmware's internal ones; *StringId receives
/// its id.
EFI_STATUS
StoreName (
  IN  CONST CHAR16   *TheName,
  OUT EFI_STRING_ID  *StringId
  )
{
  if (gHiiString == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  CHAR8  *Languages = HiiListLanguages (mHandleParsingHiiHandle);
  if (Languages == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  EFI_STATUS  Status   = EFI_SUCCESS;
  BOOLEAN     Created  = FALSE;
  CHAR8       *Language = Languages;

  // Cuts the semicolon-separated list in place. For "en;x-UEFI-ns;fr", "en" creates the string and
  // its id, "x-UEFI-ns" is skipped, and "fr" adds its text under the same id.
  while (*Language != '\0') {
    CHAR8  *Next = Language;
    while ((*Next != '\0') && (*Next != ';')) {
      Next++;
    }

    // Must be read before the separator is overwritten, or each entry would look like the last
    // one.
    BOOLEAN  Last = (*Next == '\0');
    *Next = '\0';

    // The minus one leaves out the terminating null, so this is a prefix test and matches any tag
    // that begins with "x-UEFI".
    if (AsciiCompareN (Language, mInternalLanguagePrefix, sizeof (mInternalLanguagePrefix) - 1) != 0) {
      if (!Created) {
        Status = gHiiString->NewString (gHiiString, mHandleParsingHiiHandle, StringId, Language, NULL, TheName, NULL);
      } else {
        Status = gHiiString->SetString (gHiiString, mHandleParsingHiiHandle, *StringId, Language, TheName, NULL);
      }

      if (EFI_ERROR (Status)) {
        break;
      }

      Created = TRUE;
    }

    if (Last) {
      break;
    }

    Language = Next + 1;
  }

  PoolFree (Languages);

  // A list with nothing but internal languages creates no string, so *StringId would hold no
  // usable id; that counts as a failure too.
  if (EFI_ERROR (Status) || !Created) {
    return EFI_OUT_OF_RESOURCES;
  }

  return EFI_SUCCESS;
}

} // namespace

CHAR16 *
FetchDumpText (
  IN DUMP_TEXT  Text
  )
{
  HandleParsingStringsInit ();
  if (mHandleParsingHiiHandle == NULL) {
    return NULL;
  }

  return HiiFetchString (mHandleParsingHiiHandle, DumpTextId (Text), NULL);
}

// The old *Result is freed even when the append fails, and *Result is then null, so a caller must
// not keep another pointer to it. Text is a UINTN because VA_START is undefined for a last
// parameter whose type default promotion changes, as it can for an enum.
BOOLEAN
AppendDumpText (
  IN OUT CHAR16  **Result,
  IN     UINTN   Text,
  ...
  )
{
  CHAR16  *Format = FetchDumpText (static_cast<DUMP_TEXT>(Text));
  CHAR16  *Longer = NULL;

  if (Format != NULL) {
    VA_LIST  Marker;
    VA_START (Marker, Text);
    Longer = AppendFormattedV (*Result, Format, Marker);
    VA_END (Marker);
    PoolFree (Format);
  }

  if (*Result != NULL) {
    PoolFree (*Result);
  }

  *Result = Longer;
  return Longer != NULL;
}

VOID
GuidNamesReset (
  VOID
  )
{
  // Only run-time rows own their GUIDs, hence the cast that drops CONST to free them.
  for (UINTN Index = 0; Index < mRuntimeRowCount; Index++) {
    PoolFree ((VOID *)mRuntimeRows[Index].Guid);
  }

  if (mRuntimeRows != NULL) {
    PoolFree (mRuntimeRows);
  }

  mRuntimeRows            = NULL;
  mRuntimeRowCount        = 0;
  mHandleParsingHiiHandle = NULL;
}

} // namespace HandleParsing

using namespace HandleParsing;

VOID
HandleParsingStringsInit (
  VOID
  )
{
  // A failed registration leaves the handle null, so the next call tries again. Callers still test
  // the handle, because the ASSERT may be compiled out.
  if (mHandleParsingHiiHandle != NULL) {
    return;
  }

  mHandleParsingHiiHandle = HiiRegisterPackages (&gHandleParsingHiiGuid, gImageHandle, gHandleParsingStringsBlob, NULL);
  ASSERT (mHandleParsingHiiHandle != NULL);
}

// A returned run-time row is valid only until the next RegisterGuidName, which may move the array.
CONST GUID_NAME_ROW *
GuidNameRowOf (
  IN CONST EFI_GUID  *Guid
  )
{
  ASSERT (Guid != NULL);
  if (Guid == NULL) {
    return NULL;
  }

  CONST GUID_NAME_ROW  *Row = FindGuidRow (mRuntimeRows, mRuntimeRowCount, Guid);
  if (Row == NULL) {
    Row = FindGuidRow (gFixedGuidTables.Extra, gFixedGuidTables.ExtraCount, Guid);
  }

  if (Row == NULL) {
    Row = FindGuidRow (gFixedGuidTables.Main, gFixedGuidTables.MainCount, Guid);
  }

  return Row;
}

CHAR16 *
GuidToNameString (
  IN CONST EFI_GUID  *Guid,
  IN CONST CHAR8     *Language OPTIONAL
  )
{
  HandleParsingStringsInit ();

  CONST GUID_NAME_ROW  *Row = GuidNameRowOf (Guid);
  if ((Row == NULL) || (mHandleParsingHiiHandle == NULL)) {
    return NULL;
  }

  return HiiFetchString (mHandleParsingHiiHandle, Row->StringId, Language);
}

// The GUID returned belongs to the tables and must not be freed. A run-time GUID stays valid when
// the rows move, because it is a separate allocation, but not after GuidNamesReset.
EFI_STATUS
NameToGuid (
  IN  CONST CHAR16    *Name,
  IN  CONST CHAR8     *Language OPTIONAL,
  OUT CONST EFI_GUID  **Guid
  )
{
  HandleParsingStringsInit ();

  if ((Name == NULL) || (Guid == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  *Guid = NULL;
  if (mHandleParsingHiiHandle == NULL) {
    return EFI_NOT_FOUND;
  }

  // Names are not checked for uniqueness on registration, so a run-time name that equals a fixed
  // one resolves to the fixed GUID.
  CONST GUID_NAME_ROW  *Row = FindNamedRow (gFixedGuidTables.Extra, gFixedGuidTables.ExtraCount, Name, Language);
  if (Row == NULL) {
    Row = FindNamedRow (gFixedGuidTables.Main, gFixedGuidTables.MainCount, Name, Language);
  }

  if (Row == NULL) {
    Row = FindNamedRow (mRuntimeRows, mRuntimeRowCount, Name, Language);
  }

  if (Row == NULL) {
    return EFI_NOT_FOUND;
  }

  *Guid = Row->Guid;
  return EFI_SUCCESS;
}

EFI_STATUS
RegisterGuidName (
  IN CONST EFI_GUID  *Guid,
  IN CONST CHAR16    *TheName
  )
{
  HandleParsingStringsInit ();

  if ((Guid == NULL) || (TheName == NULL)) {
    return EFI_INVALID_PARAMETER;
  }

  // Covers the fixed tables as well as earlier registrations, so a known GUID cannot be renamed.
  if (GuidNameRowOf (Guid) != NULL) {
    return EFI_ACCESS_DENIED;
  }

  if (mHandleParsingHiiHandle == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  EFI_STRING_ID  StringId = 0;
  EFI_STATUS     Status   = StoreName (TheName, &StringId);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  //
  // Both allocations happen before the list changes, so that a failure
  // leaves every earlier registration in place.
  //
  EFI_GUID  *GuidCopy = static_cast<EFI_GUID *>(PoolAllocCopy (sizeof (EFI_GUID), Guid));
  if (GuidCopy == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  GUID_NAME_ROW  *Rows = static_cast<GUID_NAME_ROW *>(
                           PoolRealloc (mRuntimeRowCount * sizeof (GUID_NAME_ROW),
                                        (mRuntimeRowCount + 1) * sizeof (GUID_NAME_ROW),
                                        mRuntimeRows)
                           );
  if (Rows == NULL) {
    PoolFree (GuidCopy);
    return EFI_OUT_OF_RESOURCES;
  }

  Rows[mRuntimeRowCount].StringId = StringId;
  Rows[mRuntimeRowCount].Guid     = GuidCopy;
  // With no dump routine, DumpProtocolOfHandle returns null for GUIDs registered here.
  Rows[mRuntimeRowCount].DumpInfo = NULL;
  mRuntimeRows                    = Rows;
  mRuntimeRowCount++;
  return EFI_SUCCESS;
}

EFI_STATUS
ListAllKnownGuids (
  OUT    EFI_GUID  *Guids,
  IN OUT UINTN     *Count
  )
{
  if (Count == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  UINTN  Required = gFixedGuidTables.ExtraCount + gFixedGuidTables.MainCount + mRuntimeRowCount;
  // The size is tested before Guids, so a call with a null buffer and a *Count of 0 learns the
  // required size. With 3 extra, 40 main and 2 run-time rows that is 45. *Count is written only on
  // this path.
  if (*Count < Required) {
    *Count = Required;
    return EFI_BUFFER_TOO_SMALL;
  }

  if (Guids == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  struct {
    CONST GUID_NAME_ROW    *Rows;
    UINTN                  Count;
  } CONST  Tables[] = {
    { gFixedGuidTables.Extra, gFixedGuidTables.ExtraCount },
    { gFixedGuidTables.Main,  gFixedGuidTables.MainCount  },
    { mRuntimeRows,           mRuntimeRowCount            },
  };

  for (CONST auto &Table : Tables) {
    for (UINTN Index = 0; Index < Table.Count; Index++) {
      GuidAssign (Guids++, Table.Rows[Index].Guid);
    }
  }

  return EFI_SUCCESS;
}

CHAR16 *
DumpProtocolOfHandle (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST EFI_GUID    *Guid,
  IN CONST BOOLEAN     Verbose
  )
{
  ASSERT (TheHandle != NULL);
  ASSERT (Guid != NULL);
  if ((TheHandle == NULL) || (Guid == NULL)) {
    return NULL;
  }

  CONST GUID_NAME_ROW  *Row = GuidNameRowOf (Guid);
  if ((Row == NULL) || (Row->DumpInfo == NULL)) {
    return NULL;
  }

  return Row->DumpInfo (TheHandle, Verbose);
}

VOID
HandleParsingLibDestructor (
  VOID
  )
{
  // The package must go first, because the reset forgets the handle needed to unregister it.
  if (mHandleParsingHiiHandle != NULL) {
    HiiUnregisterPackages (mHandleParsingHiiHandle);
  }

  HandleParsingLibReset ();
}
