/** @file
  The "mkdir" command: creates directories together with their missing
  parents.
**/

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>

#include "UefiShellLevel2CommandsLib.h"

namespace {

constexpr SHELL_OPTION_SPEC  kMkdirOptions[] = {
  { NULL, OptionKindEnd }
};

/// Opens Path, or creates it as a directory when it does not open.
EFI_STATUS
MkdirEnsureDirectory (
  IN CONST CHAR16  *Path
  )
{
  SHELL_FILE_HANDLE  Handle;
  EFI_STATUS         Status;

  Status = OpenNamedFile (Path, &Handle, EFI_FILE_MODE_READ, EFI_FILE_DIRECTORY);
  if (EFI_ERROR (Status)) {
    Status = MakeDirectory (Path, &Handle);
  }

  if (!EFI_ERROR (Status)) {
    LibFileClose (&Handle);
  }

  return Status;
}

/// Creates Path (normalised in place) and every missing parent, outermost
/// first.  A parent is taken without its trailing '\', which a volume
/// refuses in the name of a directory to create; only a root ("fs0:\")
/// keeps it.
EFI_STATUS
MkdirCreateWithParents (
  IN OUT CHAR16  *Path
  )
{
  CHAR16      *Separator;
  CHAR16      *End;
  CHAR16      Saved;
  EFI_STATUS  Status;

  for (Separator = (Path[0] == u'\0') ? Path : Path + 1; *Separator != u'\0'; Separator++) {
    if (*Separator != u'\\') {
      continue;
    }

    End    = (Separator[-1] == u':') ? Separator + 1 : Separator;
    Saved  = *End;
    *End   = u'\0';
    Status = MkdirEnsureDirectory (Path);
    *End   = Saved;
    if (EFI_ERROR (Status)) {
      return Status;
    }
  }

  return MkdirEnsureDirectory (Path);
}

} // namespace

SHELL_STATUS
EFIAPI
RunCommandMkdir (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK          *Arguments;
  CONST CHAR16       *Argument;
  CHAR16             *Path;
  SHELL_FILE_HANDLE  Handle;
  UINTN              Position;
  SHELL_STATUS       Status;

  CommandHandlerSetUp ();
  Status = Level2ParseArguments (kMkdirOptions, u"mkdir", &Arguments);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  if (ParamListCountPositional (Arguments) < 2) {
    LEVEL2_PRINT (STR_LEVEL2_TOO_FEW, u"mkdir");
    Status = SHELL_INVALID_PARAMETER;
  }

  for (Position = 1; (Argument = ParamListGetPositional (Arguments, Position)) != NULL; Position++) {
    if (!EFI_ERROR (OpenNamedFile (Argument, &Handle, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0))) {
      LibFileClose (&Handle);
      LEVEL2_PRINT (STR_MKDIR_ALREADY_EXISTS, Argument);
      Status = SHELL_INVALID_PARAMETER;
      continue;
    }

    Path = AppendFormatted (NULL, u"%s", Argument);
    if (Path == NULL) {
      Status = SHELL_OUT_OF_RESOURCES;
      break;
    }

    PathNormalize (Path);
    if (EFI_ERROR (MkdirCreateWithParents (Path))) {
      LEVEL2_PRINT (STR_MKDIR_CREATE_FAILED, Argument);
      PoolFree (Path);
      Status = SHELL_ACCESS_DENIED;
      break;
    }

    PoolFree (Path);
  }

  ParamListFree (Arguments);
  return Status;
}
