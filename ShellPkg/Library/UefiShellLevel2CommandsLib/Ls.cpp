/** @file
  The "ls" command: turns its argument into a directory and a search
  pattern, and lets the listing worker show them.
**/

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

#include "UefiShellLevel2CommandsLib.h"

namespace {

constexpr SHELL_OPTION_SPEC  kLsOptions[] = {
  { u"-r",   OptionKindFlag        },
  { u"-a",   OptionKindJoinedValue },
  { u"-sfo", OptionKindFlag        },
  { NULL,    OptionKindEnd         }
};

/// An attribute letter of "-a" and its bit.
struct LS_ATTRIBUTE_LETTER {
  CHAR16    Letter;
  UINT64    Bit;
};

constexpr LS_ATTRIBUTE_LETTER  kLsAttributeLetters[] = {
  { u'a', EFI_FILE_ARCHIVE   },
  { u'd', EFI_FILE_DIRECTORY },
  { u'h', EFI_FILE_HIDDEN    },
  { u'r', EFI_FILE_READ_ONLY },
  { u's', EFI_FILE_SYSTEM    },
};

/// The mask of Letters into *Mask and the number of letters into *Count;
/// FALSE at the first letter that names no attribute.
BOOLEAN
LsParseAttributeLetters (
  IN  CONST CHAR16  *Letters,
  OUT UINT64        *Mask,
  OUT UINTN         *Count
  )
{
  UINTN  Index;

  *Mask  = 0;
  *Count = 0;
  for ( ; *Letters != u'\0'; Letters++) {
    for (Index = 0; Index < ARRAY_SIZE (kLsAttributeLetters); Index++) {
      if (kLsAttributeLetters[Index].Letter == (*Letters | 0x20)) {
        break;
      }
    }

    if (Index == ARRAY_SIZE (kLsAttributeLetters)) {
      return FALSE;
    }

    *Mask |= kLsAttributeLetters[Index].Bit;
    (*Count)++;
  }

  if (*Mask == 0) {
    *Mask = kLevel2KnownAttributes;
  }

  return TRUE;
}

/// The directory to list (*FullPath) and the pattern inside it
/// (*SearchString), both new strings, from the argument Path (null for
/// none).
SHELL_STATUS
LsResolvePath (
  IN  CONST CHAR16  *Path OPTIONAL,
  OUT CHAR16        **FullPath,
  OUT CHAR16        **SearchString,
  OUT BOOLEAN       *WholeDirectory
  )
{
  CONST CHAR16  *CurrentDirectory;
  CHAR16        *Whole;

  *FullPath     = NULL;
  *SearchString = NULL;
  if ((Path == NULL) || (Level2MapNameLength (Path) == MAX_UINTN)) {
    CurrentDirectory = CurrentDirOfMap (NULL);
    if (CurrentDirectory == NULL) {
      LEVEL2_PRINT (STR_LEVEL2_NO_CWD, u"ls");
      return SHELL_NOT_FOUND;
    }

    *FullPath = AppendFormatted (NULL, u"%s\\%s", CurrentDirectory, (Path == NULL) ? u"" : Path);
  } else {
    *FullPath = AppendFormatted (NULL, u"%s", Path);
  }

  if (*FullPath == NULL) {
    return SHELL_OUT_OF_RESOURCES;
  }

  PathNormalize (*FullPath);
  *WholeDirectory = (Path == NULL) || !EFI_ERROR (NameIsDirectory (*FullPath));
  if (*WholeDirectory) {
    *SearchString = AppendFormatted (NULL, u"*");
  } else {
    //
    // The cut ends the directory part where the pattern began, so the
    // pattern is taken from a copy of the whole path.
    //
    Whole = AppendFormatted (NULL, u"%s", *FullPath);
    if (Whole != NULL) {
      PathDropLastElement (*FullPath);
      *SearchString = AppendFormatted (NULL, u"%s", Whole + StrLen (*FullPath));
      PoolFree (Whole);
    }
  }

  return (*SearchString == NULL) ? SHELL_OUT_OF_RESOURCES : SHELL_SUCCESS;
}

} // namespace

SHELL_STATUS
EFIAPI
RunCommandLs (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK     *Arguments;
  CONST CHAR16  *Letters;
  UINT64        Mask;
  UINTN         LetterCount;
  CHAR16        *FullPath;
  CHAR16        *SearchString;
  BOOLEAN       WholeDirectory;
  EFI_TIME      Now;
  EFI_STATUS    TimeStatus;
  SHELL_STATUS  Status;

  CommandHandlerSetUp ();
  Status = Level2ParseArguments (kLsOptions, u"ls", &Arguments);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  FullPath     = NULL;
  SearchString = NULL;
  Mask         = 0;
  LetterCount  = 0;
  if (ParamListCountPositional (Arguments) > 2) {
    LEVEL2_PRINT (STR_LEVEL2_TOO_MANY, u"ls");
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  }

  if (ParamListHasFlag (Arguments, u"-a")) {
    Letters = ParamListGetValue (Arguments, u"-a");
    if (Letters == NULL) {
      Letters = u"";
    }

    if (!LsParseAttributeLetters (Letters, &Mask, &LetterCount)) {
      LEVEL2_PRINT (STR_LS_INVALID_ATTRIBUTES, u"ls", Letters);
      Status = SHELL_INVALID_PARAMETER;
      goto Done;
    }
  }

  Status = LsResolvePath (ParamListGetPositional (Arguments, 1), &FullPath, &SearchString, &WholeDirectory);
  if (Status != SHELL_SUCCESS) {
    goto Done;
  }

  TimeStatus = gRT->GetTime (&Now, NULL);
  if (EFI_ERROR (TimeStatus)) {
    LEVEL2_PRINT (STR_LEVEL2_UEFI_FUNCTION_ERROR, u"ls", u"gRT->GetTime", TimeStatus);
  }

  Status = LsListDirectory (
             ParamListHasFlag (Arguments, u"-r"),
             Mask,
             ParamListHasFlag (Arguments, u"-sfo"),
             FullPath,
             SearchString,
             NULL,
             LetterCount,
             WholeDirectory
             );
  if (Status == SHELL_NOT_FOUND) {
    LEVEL2_PRINT (STR_LS_FILE_NOT_FOUND, u"ls", FullPath);
  } else if ((Status != SHELL_SUCCESS) && (Status != SHELL_ABORTED)) {
    LEVEL2_PRINT (STR_LEVEL2_INVALID_ARGUMENT, u"ls", FullPath);
  }

Done:
  if (FullPath != NULL) {
    PoolFree (FullPath);
  }

  if (SearchString != NULL) {
    PoolFree (SearchString);
  }

  ParamListFree (Arguments);
  return Status;
}
