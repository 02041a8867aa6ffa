/** @file
  What the files of the "map" command share: searching a device's
  ';'-separated name list and showing mappings.
**/

#ifndef MAP_INTERNAL_H_
#define MAP_INTERNAL_H_

#include "UefiShellLevel2CommandsLib.h"

/// TRUE when an item of List (names separated by ';') matches Target:
/// with Wildcards by the collation's pattern match (Target is the
/// pattern), else exactly; with Strip each item is first cut before its
/// trailing digits and ':'.  *Match (when given) receives a new copy of
/// the item as listed.
BOOLEAN
SearchMapList (
  IN  CONST CHAR16  *List,
  IN  CONST CHAR16  *Target,
  OUT CHAR16        **Match OPTIONAL,
  IN  BOOLEAN       Wildcards,
  IN  BOOLEAN       Strip
  );

/// TRUE when the first Length characters of Name (or all of it, when it
/// is shorter) are letters or decimal digits.
BOOLEAN
IsValidMapName (
  IN UINTN         Length,
  IN CONST CHAR16  *Name
  );

/// Shows the device of Handle when one of its names is selected (by
/// Specific, by the consistent or default kinds Consist and Normal, or by
/// the type pattern TypeString); EFI_NOT_FOUND when it is not shown.
EFI_STATUS
DisplayOneMapping (
  IN BOOLEAN       Verbose,
  IN BOOLEAN       Consist,
  IN BOOLEAN       Normal,
  IN CONST CHAR16  *TypeString OPTIONAL,
  IN BOOLEAN       Sfo,
  IN CONST CHAR16  *Specific OPTIONAL,
  IN EFI_HANDLE    Handle
  );

/// Shows the selected mappings of every file system, then of every raw
/// block device, under a header when Header is set.
SHELL_STATUS
DisplayMappings (
  IN BOOLEAN       Verbose,
  IN BOOLEAN       Consist,
  IN BOOLEAN       Normal,
  IN CONST CHAR16  *TypeString OPTIONAL,
  IN BOOLEAN       Sfo,
  IN CONST CHAR16  *Specific OPTIONAL,
  IN BOOLEAN       Header
  );

#endif // MAP_INTERNAL_H_
