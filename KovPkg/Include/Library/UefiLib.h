/** @file
  Helpers of the UEFI library: variables read into pool buffers, the
  configuration table, firmware-volume file nodes, language choice, and
  formatted text appended to a pool string or written to the console.

  Every buffer returned here is pool memory that the caller frees with
  PoolFree.
**/

#ifndef KOV_UEFI_LIB_H_
#define KOV_UEFI_LIB_H_

#include <Uefi.h>

/// Reads a variable into a new pool buffer.  *Value is null and *Size 0
/// unless the read succeeds.  Returns the status of GetVariable:
/// EFI_NOT_FOUND for an absent variable, EFI_OUT_OF_RESOURCES when the
/// buffer cannot be allocated.  Null Name, Guid or Value is an assertion.
EFI_STATUS
ReadVariableAlloc (
  IN  CONST CHAR16    *Name,
  IN  CONST EFI_GUID  *Guid,
  OUT VOID            **Value,
  OUT UINTN           *Size OPTIONAL
  );

/// TRUE when an ASCII NUL lies within the first Size bytes of Value, so
/// that the value can be read as a string without running past its end.
BOOLEAN
IsTerminatedAsciiValue (
  IN CONST VOID  *Value,
  IN UINTN       Size
  );

/// TRUE when a CHAR16 NUL lies within the first Size / 2 characters of
/// Value (which is 2-byte aligned).
BOOLEAN
IsTerminatedWideValue (
  IN CONST VOID  *Value,
  IN UINTN       Size
  );

/// Reads a variable whose value is an ASCII string (such as "PlatformLang")
/// into a new pool string.  A value without a NUL within its size is
/// untrustworthy and reads as the empty string.  On failure *Value is null
/// and the status is that of ReadVariableAlloc (EFI_NOT_FOUND for an absent
/// variable).
EFI_STATUS
ReadVariableAsciiString (
  IN  CONST CHAR16    *Name,
  IN  CONST EFI_GUID  *Guid,
  OUT CHAR8           **Value
  );

/// The same for a variable whose value is a CHAR16 string.
EFI_STATUS
ReadVariableWideString (
  IN  CONST CHAR16    *Name,
  IN  CONST EFI_GUID  *Guid,
  OUT CHAR16          **Value
  );

/// The table of the first configuration-table entry whose vendor GUID is
/// TableGuid: EFI_SUCCESS, or EFI_NOT_FOUND with *Table null.
EFI_STATUS
FindConfigTable (
  IN  CONST EFI_GUID  *TableGuid,
  OUT VOID            **Table
  );

/// The file-name GUID of a firmware-volume file node (media type 4,
/// subtype 6), null for any other node.  A null node is an assertion.
CONST EFI_GUID *
FvFileNodeName (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *FvDevicePathNode
  );

/// The best code of SupportedLanguages for the requested languages that
/// follow (in order of preference, ended by a null pointer), as a new pool
/// string, or null when none matches.  Iso639Language non-zero: the list
/// is 3-letter ISO 639-2 codes written one after another; zero: RFC 4646
/// codes separated by ';', and a request is shortened at its last '-'
/// until it matches.
CHAR8 *
ChooseLanguage (
  IN CONST CHAR8  *SupportedLanguages,
  IN UINTN        Iso639Language,
  ...
  );

/// A new pool string: String (which may be null and is neither changed nor
/// freed) followed by the formatted text; null when the pool has no room.
CHAR16 *
AppendFormattedV (
  IN CONST CHAR16  *String OPTIONAL,
  IN CONST CHAR16  *FormatString,
  IN VA_LIST       Marker
  );

CHAR16 *
AppendFormatted (
  IN CONST CHAR16  *String OPTIONAL,
  IN CONST CHAR16  *FormatString,
  ...
  );

/// Formats at most 8,000 characters and writes them to the system table's
/// console output.  Returns the number of characters, or 0 when the console
/// refuses the text.
UINTN
ConsolePrintF (
  IN CONST CHAR16  *Format,
  ...
  );

#endif // KOV_UEFI_LIB_H_
