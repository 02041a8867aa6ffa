/** @file
  The "vol" command: shows a volume's label, size, free space and block
  size, and sets or deletes its label.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>

#include "UefiShellLevel2CommandsLib.h"

namespace {

constexpr SHELL_OPTION_SPEC  kVolOptions[] = {
  { u"-d", OptionKindFlag  },
  { u"-n", OptionKindValue },
  { NULL,  OptionKindEnd   }
};

constexpr UINTN  kVolMaximumLabelLength = 11;

/// Characters a label may not hold.
constexpr CHAR16  kVolForbiddenCharacters[] = u"%^*+=[]|:;<>?/\" ";

/// TRUE when Label holds none of the forbidden characters.
BOOLEAN
VolLabelCharactersValid (
  IN CONST CHAR16  *Label
  )
{
  CONST CHAR16  *Forbidden;

  for ( ; *Label != u'\0'; Label++) {
    for (Forbidden = kVolForbiddenCharacters; *Forbidden != u'\0'; Forbidden++) {
      if (*Label == *Forbidden) {
        return FALSE;
      }
    }
  }

  return TRUE;
}

/// The root ("FS0:\") of the volume that Name (a map name or a path on it)
/// names, as a new string.
CHAR16 *
VolRootOf (
  IN CONST CHAR16  *Name
  )
{
  UINTN  Length;

  for (Length = 0; (Name[Length] != u'\0') && (Name[Length] != u':') && (Name[Length] != u'\\'); Length++) {
  }

  return AppendFormatted (NULL, u"%.*s:\\", Length, Name);
}

/// Writes the label change to the volume through Root: Label, or the empty
/// label when Label is null.
SHELL_STATUS
VolWriteLabel (
  IN SHELL_FILE_HANDLE  Root,
  IN CONST CHAR16       *RootName,
  IN CONST CHAR16       *Label OPTIONAL
  )
{
  EFI_FILE_SYSTEM_INFO  *Info;
  EFI_FILE_SYSTEM_INFO  *Grown;
  UINTN                 OldSize;
  UINTN                 NewSize;
  SHELL_STATUS          Status;

  Info = Level2ReadFileSystemInfo (Root);
  if (Info == NULL) {
    LEVEL2_PRINT (STR_LEVEL2_FILE_ACCESS_ERROR, u"vol", RootName);
    return SHELL_ACCESS_DENIED;
  }

  if (Label == NULL) {
    Label = u"";
  }

  OldSize = (UINTN)Info->Size;
  NewSize = SIZE_OF_EFI_FILE_SYSTEM_INFO + StrSize (Label);
  if (NewSize > OldSize) {
    Grown = static_cast<EFI_FILE_SYSTEM_INFO *>(PoolRealloc (OldSize, NewSize, Info));
    if (Grown == NULL) {
      //
      // The label does not fit the old record; nothing is written.
      //
      LEVEL2_PRINT (STR_LEVEL2_NO_MEMORY, u"vol");
      PoolFree (Info);
      return SHELL_OUT_OF_RESOURCES;
    }

    Info = Grown;
  }

  CopyBytes (Info->VolumeLabel, Label, StrSize (Label));
  Info->Size = NewSize;
  Status     = SHELL_SUCCESS;
  if (EFI_ERROR (Root->SetInfo (Root, &gEfiFileSystemInfoGuid, NewSize, Info))) {
    LEVEL2_PRINT (STR_LEVEL2_FILE_ACCESS_ERROR, u"vol", RootName);
    Status = SHELL_ACCESS_DENIED;
  }

  PoolFree (Info);
  return Status;
}

/// Checks the flags; prints the problem and returns FALSE when they are
/// not valid.
BOOLEAN
VolFlagsValid (
  IN LIST_LINK  *Arguments
  )
{
  CONST CHAR16  *Label;

  if (!ParamListHasFlag (Arguments, u"-n")) {
    return TRUE;
  }

  Label = ParamListGetValue (Arguments, u"-n");
  if (Label == NULL) {
    LEVEL2_PRINT (STR_VOL_MISSING_VALUE, u"vol", u"-n");
  } else if (StrLen (Label) > kVolMaximumLabelLength) {
    LEVEL2_PRINT (STR_VOL_BAD_VALUE, u"vol", Label, u"-n");
  } else if (!VolLabelCharactersValid (Label)) {
    LEVEL2_PRINT (STR_LEVEL2_INVALID_ARGUMENT, u"vol", Label);
  } else {
    return TRUE;
  }

  return FALSE;
}

} // namespace

SHELL_STATUS
EFIAPI
RunCommandVol (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK             *Arguments;
  CONST CHAR16          *Volume;
  CHAR16                *RootName;
  SHELL_FILE_HANDLE     Root;
  EFI_FILE_SYSTEM_INFO  *Info;
  BOOLEAN               Change;
  SHELL_STATUS          Status;

  CommandHandlerSetUp ();
  Status = Level2ParseArguments (kVolOptions, u"vol", &Arguments);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  RootName = NULL;
  if (ParamListCountPositional (Arguments) > 2) {
    LEVEL2_PRINT (STR_LEVEL2_TOO_MANY, u"vol");
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  }

  Volume = ParamListGetPositional (Arguments, 1);
  if (Volume == NULL) {
    Volume = CurrentDirOfMap (NULL);
    if (Volume == NULL) {
      LEVEL2_PRINT (STR_LEVEL2_NO_CWD, u"vol");
      Status = SHELL_NOT_FOUND;
      goto Done;
    }
  }

  RootName = VolRootOf (Volume);
  if (RootName == NULL) {
    Status = SHELL_OUT_OF_RESOURCES;
    goto Done;
  }

  if (ParamListHasFlag (Arguments, u"-d") && ParamListHasFlag (Arguments, u"-n")) {
    LEVEL2_PRINT (STR_VOL_FLAG_CONFLICT, u"vol", u"-d", u"-n");
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  }

  if (!VolFlagsValid (Arguments)) {
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  }

  Change = ParamListHasFlag (Arguments, u"-d") || ParamListHasFlag (Arguments, u"-n");
  if (EFI_ERROR (gEfiShellProtocol->OpenFileByName (RootName, &Root, Change ? EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE : EFI_FILE_MODE_READ)) ||
      (Root == NULL))
  {
    LEVEL2_PRINT (STR_LEVEL2_CANNOT_OPEN, u"vol", RootName);
    Status = SHELL_ACCESS_DENIED;
    goto Done;
  }

  if (Change) {
    Status = VolWriteLabel (Root, RootName, ParamListGetValue (Arguments, u"-n"));
  }

  //
  // The volume is shown after a change too, failed or not, as it now is.
  //
  Info = Level2ReadFileSystemInfo (Root);
  gEfiShellProtocol->CloseFile (Root);
  if (Info == NULL) {
    LEVEL2_PRINT (STR_LEVEL2_FILE_ACCESS_ERROR, u"vol", RootName);
    if (Status == SHELL_SUCCESS) {
      Status = SHELL_ACCESS_DENIED;
    }

    goto Done;
  }

  LEVEL2_PRINT_AT_ROW_START (
    STR_VOL_INFORMATION,
    Info->VolumeLabel,
    Info->ReadOnly ? u"r" : u"rw",
    Info->VolumeSize,
    Info->FreeSpace,
    Info->BlockSize
    );
  PoolFree (Info);

Done:
  if (RootName != NULL) {
    PoolFree (RootName);
  }

  ParamListFree (Arguments);
  return Status;
}
