/** @file
  The "cd" command: shows the current directory, or changes it within the
  current file system.
**/

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>

#include "UefiShellLevel2CommandsLib.h"

namespace {

constexpr SHELL_OPTION_SPEC  kCdOptions[] = {
  { NULL, OptionKindEnd }
};

/// TRUE when Argument names no other file system than the current
/// directory's: it holds no map name, or the same one in any letter case.
BOOLEAN
CdOnCurrentFileSystem (
  IN CONST CHAR16  *Argument,
  IN CONST CHAR16  *CurrentDirectory
  )
{
  UINTN  Length;

  Length = Level2MapNameLength (Argument);
  if (Length == MAX_UINTN) {
    return TRUE;
  }

  if (Length != Level2MapNameLength (CurrentDirectory)) {
    return FALSE;
  }

  return (Length == 0) || (StrnCompareNoCase (Argument, CurrentDirectory, Length) == 0);
}

/// The normalised path that Argument names, as a new string.
CHAR16 *
CdTargetPath (
  IN CONST CHAR16  *Argument,
  IN CONST CHAR16  *CurrentDirectory
  )
{
  UINTN   MapLength;
  CHAR16  *Target;

  MapLength = Level2MapNameLength (Argument);
  if ((MapLength != MAX_UINTN) && (Argument[MapLength + 1] != u'\\') && (Argument[MapLength + 1] != u'/')) {
    Target = AppendFormatted (NULL, u"%s\\%s", CurrentDirectory, Argument + MapLength + 1);
  } else if (Argument[0] == u'\\') {
    Target = AppendFormatted (NULL, u"%.*s%s", Level2MapNameLength (CurrentDirectory) + 1, CurrentDirectory, Argument);
  } else if (MapLength == MAX_UINTN) {
    Target = AppendFormatted (NULL, u"%s\\%s", CurrentDirectory, Argument);
  } else {
    Target = AppendFormatted (NULL, u"%s", Argument);
  }

  return PathNormalize (Target);
}

/// Makes Path (a normalised path with a map name) the current directory.
SHELL_STATUS
CdEnter (
  IN CHAR16  *Path
  )
{
  UINTN       MapLength;
  CHAR16      *FileSystem;
  CHAR16      *Directory;
  EFI_STATUS  Status;

  MapLength = Level2MapNameLength (Path);
  if ((MapLength == MAX_UINTN) || (Path[MapLength + 1] == u'\0')) {
    return SHELL_SUCCESS;
  }

  if (EFI_ERROR (NameIsDirectory (Path))) {
    LEVEL2_PRINT (STR_LEVEL2_NOT_A_DIRECTORY, u"cd", Path);
    return SHELL_NOT_FOUND;
  }

  //
  // The file-system part keeps its ':'; the directory part goes without
  // the '\' that starts it.
  //
  FileSystem = AppendFormatted (NULL, u"%.*s", MapLength + 1, Path);
  if (FileSystem == NULL) {
    return SHELL_OUT_OF_RESOURCES;
  }

  Directory = &Path[MapLength + 1];
  Status    = gEfiShellProtocol->SetCurDir (FileSystem, (*Directory == u'\\') ? Directory + 1 : Directory);
  PoolFree (FileSystem);
  if (EFI_ERROR (Status)) {
    LEVEL2_PRINT (STR_LEVEL2_DIRECTORY_NOT_FOUND, u"cd", Path);
    return SHELL_NOT_FOUND;
  }

  return SHELL_SUCCESS;
}

} // namespace

SHELL_STATUS
EFIAPI
RunCommandCd (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK     *Arguments;
  CONST CHAR16  *CurrentDirectory;
  CHAR16        *Argument;
  CHAR16        *Target;
  SHELL_STATUS  Status;

  CommandHandlerSetUp ();
  //
  // An unknown flag is reported and the command goes on without
  // arguments: it still shows the current directory.
  //
  Arguments = NULL;
  Status    = Level2ParseArguments (kCdOptions, u"cd", &Arguments);
  if (Status != SHELL_SUCCESS) {
    if (Arguments != NULL) {
      ParamListFree (Arguments);
      Arguments = NULL;
    }
  }

  Argument = NULL;
  Target   = NULL;
  if (ParamListCountPositional (Arguments) > 2) {
    LEVEL2_PRINT (STR_LEVEL2_TOO_MANY, u"cd");
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  }

  CurrentDirectory = CurrentDirOfMap (NULL);
  if (CurrentDirectory == NULL) {
    LEVEL2_PRINT (STR_LEVEL2_NO_CWD, u"cd");
    Status = SHELL_NOT_FOUND;
    goto Done;
  }

  if (ParamListGetPositional (Arguments, 1) == NULL) {
    LEVEL2_PRINT (STR_CD_CURRENT_DIRECTORY, CurrentDirectory);
    goto Done;
  }

  if (EFI_ERROR (CopyWithoutQuotes (&Argument, ParamListGetPositional (Arguments, 1))) ||
      !CdOnCurrentFileSystem (Argument, CurrentDirectory))
  {
    LEVEL2_PRINT (STR_LEVEL2_NO_MAPPING, u"cd");
    goto Done;
  }

  Target = CdTargetPath (Argument, CurrentDirectory);
  if (Target == NULL) {
    Status = SHELL_OUT_OF_RESOURCES;
    goto Done;
  }

  Status = CdEnter (Target);

Done:
  if (Argument != NULL) {
    PoolFree (Argument);
  }

  if (Target != NULL) {
    PoolFree (Target);
  }

  ParamListFree (Arguments);
  return Status;
}
