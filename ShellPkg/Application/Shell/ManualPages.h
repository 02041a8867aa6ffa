/** @file
  Manual pages: a title line ".TH name" followed by sections, each opened
  by ".SH name".  The pages come from the command sets' string packages, a
  dynamic command's help, a ".man" file, or an application's own string
  package.
**/

#ifndef MANUAL_PAGES_H_
#define MANUAL_PAGES_H_

#include <Uefi.h>

#include <Library/FileHandleLib.h>

/// Finds the page of Command (its file is ManFileName) and returns in
/// *HelpText a new string with the lines of the requested Sections (a
/// comma-separated list; every section when null), each followed by
/// "\r\n".  EFI_NOT_FOUND when there is no page or no requested section.
EFI_STATUS
FindManualSections (
  IN CONST CHAR16  *ManFileName,
  IN CONST CHAR16  *Command,
  IN CONST CHAR16  *Sections OPTIONAL,
  OUT CHAR16       **HelpText
  );

/// Positions Handle after the page's title line when the first title line
/// of the file names Command (its part after the last '/', ':' or '\');
/// *Ascii tells whether the file is ASCII text.  EFI_NOT_FOUND otherwise.
EFI_STATUS
ManualFindTitle (
  IN     SHELL_FILE_HANDLE  Handle,
  IN     CONST CHAR16       *Command,
  IN OUT BOOLEAN            *Ascii
  );

/// Appends the requested sections of the page at Handle's position to
/// *HelpText (a pool string of *HelpSize bytes, grown as needed).
/// EFI_NOT_FOUND when no line was taken.
EFI_STATUS
ManualCollectSections (
  IN     SHELL_FILE_HANDLE  Handle,
  IN     CONST CHAR16       *Sections OPTIONAL,
  IN OUT CHAR16             **HelpText,
  IN OUT UINTN              *HelpSize,
  IN     BOOLEAN            Ascii
  );

#endif // MANUAL_PAGES_H_
