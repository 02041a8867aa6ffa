/** @file
  The "mv" command: renames entries in place within a file system, and
  copies then deletes them across file systems.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/SortLib.h>
#include <Library/UefiLib.h>

#include "UefiShellLevel2CommandsLib.h"

namespace {

// The table holds just its terminator: the command defines no options of its own and works on
// positional arguments.
constexpr SHELL_OPTION_SPEC  kMvOptions[] = {
  { NULL, OptionKindEnd }
};

/// A rename failure and the shell status it gives.
struct MV_STATUS_MAP {
  EFI_STATUS      Status;
  SHELL_STATUS    ShellStatus;
};

// MvRename searches this table; a status that is not listed becomes SHELL_INVALID_PARAMETER there.
constexpr MV_STATUS_MAP  kMvRenameFailures[] = {
  { EFI_SECURITY_VIOLATION, SHELL_SECURITY_VIOLATION },
  { EFI_WRITE_PROTECTED,    SHELL_WRITE_PROTECTED    },
  { EFI_OUT_OF_RESOURCES,   SHELL_OUT_OF_RESOURCES   },
  { EFI_DEVICE_ERROR,       SHELL_DEVICE_ERROR       },
  { EFI_ACCESS_DENIED,      SHELL_ACCESS_DENIED      },
};

/// The destination path that Destination names for FileList: an existing
/// directory gets a trailing '\'.  *DestinationAttribute receives the
/// attribute of an existing destination (0 otherwise).
SHELL_STATUS
MvResolveDestination (
  IN  EFI_SHELL_FILE_INFO  *FileList,
  IN  CONST CHAR16         *Destination,
  OUT CHAR16               **DestPath,
  OUT UINT64               *DestinationAttribute
  )
{
  CHAR16               *Clean;
  CHAR16               *Root;
  CONST CHAR16         *CurrentDirectory;
  EFI_SHELL_FILE_INFO  *Matches;
  EFI_SHELL_FILE_INFO  *Match;
  BOOLEAN              MatchIsDirectory;
  EFI_STATUS           CopyStatus;
  SHELL_STATUS         Status;

  *DestPath             = NULL;
  *DestinationAttribute = 0;
  CopyStatus            = CopyWithoutQuotes (&Clean, Destination);
  if (EFI_ERROR (CopyStatus)) {
    return (CopyStatus == EFI_OUT_OF_RESOURCES) ? SHELL_OUT_OF_RESOURCES : SHELL_INVALID_PARAMETER;
  }

  Status           = SHELL_SUCCESS;
  Matches          = NULL;
  CurrentDirectory = CurrentDirOfMap (NULL);
  // A path from the root names no file system, so the root of the current one is put in front. It
  // is not looked up here; MvMoveEntry finds out later whether it is a directory.
  if (Clean[0] == u'\\') {
    Root = Level2CurrentRoot ();
    if (Root == NULL) {
      // Without a current directory there is no root to use, which is the caller's error;
      // otherwise the missing root means that memory ran out.
      Status = (CurrentDirectory == NULL) ? SHELL_INVALID_PARAMETER : SHELL_OUT_OF_RESOURCES;
      goto Done;
    }

    *DestPath = Level2JoinPath (Root, Clean);
    PoolFree (Root);
  } else if (!Level2AddMatches (Clean, EFI_FILE_MODE_READ, &Matches)) {
    // Nothing matched, so this is a new name. With a map name, as in "fs1:\new", it is already
    // complete; otherwise it is taken relative to the current directory.
    if (Level2MapNameLength (Clean) != MAX_UINTN) {
      *DestPath = AppendFormatted (NULL, u"%s", Clean);
    } else if (CurrentDirectory == NULL) {
      LEVEL2_PRINT (STR_LEVEL2_NO_CWD, u"mv");
      Status = SHELL_INVALID_PARAMETER;
      goto Done;
    } else {
      *DestPath = Level2JoinPath (CurrentDirectory, Clean);
    }
  } else if (Level2ListLength (Matches) > 1) {
    LEVEL2_PRINT (STR_LEVEL2_DESTINATION_AMBIGUOUS, u"mv", Clean);
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  } else {
    // The list holds exactly one match at this point. The cast works because Link is the first
    // member of the record.
    Match            = reinterpret_cast<EFI_SHELL_FILE_INFO *>(GetFirstNode (&Matches->Link));
    MatchIsDirectory = (Match->Info != NULL) && ((Match->Info->Attribute & EFI_FILE_DIRECTORY) != 0);
    // Several entries cannot all become one file, so an existing file is accepted as the target of
    // a single source only.
    if (!MatchIsDirectory && (Level2ListLength (FileList) != 1)) {
      LEVEL2_PRINT (STR_MV_DESTINATION_IS_FILE, u"mv", Clean);
      Status = SHELL_INVALID_PARAMETER;
      goto Done;
    }

    //
    // An existing file is the target itself (to be replaced after the
    // question); only a directory takes the entry inside it.
    //
    *DestPath             = AppendFormatted (NULL, MatchIsDirectory ? u"%s\\" : u"%s", Match->FullName);
    *DestinationAttribute = (Match->Info != NULL) ? Match->Info->Attribute : 0;
  }

  // Checks the allocations of all the branches above in one place.
  if (*DestPath == NULL) {
    Status = SHELL_OUT_OF_RESOURCES;
    goto Done;
  }

  PathNormalize (*DestPath);

// The exits with an error leave *DestPath null, so the caller has a string to free on success
// alone. The matches can go now because the full name was copied out of them.
Done:
  if (Matches != NULL) {
    LibFreeFileList (&Matches);
  }

  PoolFree (Clean);
  return Status;
}

/// Removes one trailing '\' of Text.
VOID
MvDropTrailingSeparator (
  IN OUT CHAR16  *Text
  )
{
  UINTN  Length;

  Length = StrLen (Text);
  if ((Length > 0) && (Text[Length - 1] == u'\\')) {
    Text[Length - 1] = u'\0';
  }
}

/// TRUE when Entry is the current directory or contains it.
BOOLEAN
MvIsCurrentDirectory (
  IN CONST EFI_SHELL_FILE_INFO  *Entry
  )
{
  CONST CHAR16  *CurrentDirectory;
  CHAR16        *Name;
  CHAR16        *Current;
  UINTN         Length;
  BOOLEAN       Result;

  CurrentDirectory = CurrentDirOfMap (NULL);
  // An entry that is not a directory can neither be nor contain the current directory.
  if ((CurrentDirectory == NULL) || (Entry->Info == NULL) || ((Entry->Info->Attribute & EFI_FILE_DIRECTORY) == 0)) {
    return FALSE;
  }

  Name    = AppendFormatted (NULL, u"%s", Entry->FullName);
  Current = AppendFormatted (NULL, u"%s\\", CurrentDirectory);
  // Stays TRUE when a copy cannot be made: without the comparison the move is refused rather than
  // risked.
  Result  = TRUE;
  if ((Name != NULL) && (Current != NULL)) {
    // Both copies are put in upper case so that the exact comparisons below ignore case.
    CommandLibCollation ()->StrUpr (CommandLibCollation (), Name);
    CommandLibCollation ()->StrUpr (CommandLibCollation (), Current);
    MvDropTrailingSeparator (Name);
    MvDropTrailingSeparator (Current);
    Length = StrLen (Name);
    // The character after the prefix must be a separator. For "FS0:\A", of length 6, the directory
    // "FS0:\A\B" has '\' at index 6 and is inside; "FS0:\AB" has 'B' there and is not. The index
    // is valid because the prefix has already matched.
    Result = (WideStrCompare (Name, Current) == 0) ||
             ((WideStrCompareN (Current, Name, Length) == 0) && (Current[Length] == u'\\'));
  }

  if (Name != NULL) {
    PoolFree (Name);
  }

  if (Current != NULL) {
    PoolFree (Current);
  }

  return Result;
}

/// TRUE when FullDestPath is Entry's own path or lies inside it.
BOOLEAN
MvIsIntoItself (
  IN CONST EFI_SHELL_FILE_INFO  *Entry,
  IN CONST CHAR16               *FullDestPath
  )
{
  CHAR16        *Trimmed;
  UINTN         Length;
  UINTN         SourceLength;
  CONST CHAR16  *Source;
  BOOLEAN       Result;

  while (*FullDestPath == u'\\') {
    FullDestPath++;
  }

  Trimmed = AppendFormatted (NULL, u"%s", FullDestPath);
  if (Trimmed == NULL) {
    // As in MvIsCurrentDirectory, lack of memory counts as a hit, so the caller refuses the move.
    return TRUE;
  }

  for (Length = StrLen (Trimmed); (Length > 0) && (Trimmed[Length - 1] == u'\\'); Length--) {
    Trimmed[Length - 1] = u'\0';
  }

  Source       = Entry->FullName;
  SourceLength = StrLen (Source);
  // Trailing separators were cut, so "fs0:\a\" equals the source "fs0:\a". The separator test
  // keeps "fs0:\ab" from counting as lying inside "fs0:\a".
  Result       = (CollationCompare (&Trimmed, &Source) == 0) ||
                 ((StrnCompareNoCase (Trimmed, Source, SourceLength) == 0) && (Trimmed[SourceLength] == u'\\'));
  PoolFree (Trimmed);
  return Result;
}

/// Asks whether an existing FullDestPath may be replaced, and removes it:
/// SHELL_SUCCESS to go on, SHELL_NOT_READY to skip the entry, SHELL_ABORTED
/// to stop.
SHELL_STATUS
MvReplaceExisting (
  IN     CONST CHAR16         *FullDestPath,
  IN OUT SHELL_PROMPT_ANSWER  **Answer
  )
{
  SHELL_PROMPT_ANSWER  *Response;

  // *Answer carries a lasting answer from entry to entry and across the source arguments. While it
  // is null, the question is asked for each existing target.
  if (*Answer == NULL) {
    Response = NULL;
    PromptForAnswerHii (ShellPromptYesNoAllCancel, STR_LEVEL2_OVERWRITE_PROMPT, gShellLevel2HiiHandle, reinterpret_cast<VOID **>(&Response));
    if (Response == NULL) {
      return SHELL_ABORTED;
    }

    // These two answers hold for the rest of the command. The allocation passes to *Answer and is
    // freed at the end of RunCommandMv.
    if ((*Response == ShellAnswerAll) || (*Response == ShellAnswerCancel)) {
      *Answer = Response;
    } else {
      // The value is taken out before the allocation is freed, because a yes or no applies to this
      // entry alone and is not kept.
      SHELL_PROMPT_ANSWER  Given = *Response;

      PoolFree (Response);
      if (Given == ShellAnswerNo) {
        return SHELL_NOT_READY;
      }

      if (Given != ShellAnswerYes) {
        return SHELL_ABORTED;
      }
    }
  }

  // Reached with a cancel given just now or kept from earlier; a single yes leaves *Answer null
  // and passes.
  if ((*Answer != NULL) && (**Answer != ShellAnswerAll)) {
    return SHELL_ABORTED;
  }

  gEfiShellProtocol->DeleteFileByName (FullDestPath);
  return SHELL_SUCCESS;
}

/// The map name's length of Path, or of the current directory when Path
/// has none; MAX_UINTN when neither has one.  *Map points to the text.
UINTN
MvMapNameOf (
  IN  CONST CHAR16  *Path,
  OUT CONST CHAR16  **Map
  )
{
  *Map = Path;
  // *Map points into Path or at the shell's own text, so the caller must not free it. It may be
  // null when MAX_UINTN is returned.
  if (Level2MapNameLength (Path) == MAX_UINTN) {
    *Map = CurrentDirOfMap (NULL);
    if (*Map == NULL) {
      return MAX_UINTN;
    }
  }

  return Level2MapNameLength (*Map);
}

/// TRUE when Entry and DestPath lie on different, known file systems.
BOOLEAN
MvCrossesFileSystems (
  IN CONST EFI_SHELL_FILE_INFO  *Entry,
  IN CONST CHAR16               *DestPath
  )
{
  CONST CHAR16  *SourceMap;
  CONST CHAR16  *DestinationMap;
  UINTN         SourceLength;
  UINTN         DestinationLength;

  SourceLength      = MvMapNameOf (Entry->FullName, &SourceMap);
  DestinationLength = MvMapNameOf (DestPath, &DestinationMap);
  // With one side unknown the entry is treated as staying on its file system, which leads
  // MvMoveEntry to MvRename.
  if ((SourceLength == MAX_UINTN) || (DestinationLength == MAX_UINTN)) {
    return FALSE;
  }

  // Names are compared, not devices: "fs0:\a" and "fs1:\b" both have length 3 and differ in the
  // text. Two different names of one volume also count as different, and the entry is then copied
  // and deleted.
  return (SourceLength != DestinationLength) || (StrnCompareNoCase (SourceMap, DestinationMap, SourceLength) != 0);
}

/// Moves Entry to another file system: a silent copy, then the delete of
/// the source.
SHELL_STATUS
MvMoveAcross (
  IN     EFI_SHELL_FILE_INFO  *Entry,
  IN     CONST CHAR16         *FullDestPath,
  IN OUT SHELL_PROMPT_ANSWER  **Answer
  )
{
  SHELL_STATUS  Status;

  // The copy must succeed completely before the source is touched; any other result returns with
  // the source still in place.
  Status = CpCopyOneItem (Entry->FullName, FullDestPath, Answer, u"mv", TRUE);
  if (Status != SHELL_SUCCESS) {
    return (Status == SHELL_ACCESS_DENIED) ? SHELL_ACCESS_DENIED : SHELL_INVALID_PARAMETER;
  }

  //
  // The copy exists now; a source that cannot be deleted is a failed move
  // all the same, and is reported as one.
  //
  if (RmCascadeDelete (Entry, TRUE) != SHELL_SUCCESS) {
    LEVEL2_PRINT (STR_LEVEL2_FILE_ERROR, u"mv", Entry->FullName, EFI_ACCESS_DENIED);
    return SHELL_ACCESS_DENIED;
  }

  LEVEL2_PRINT (STR_LEVEL2_OK);
  return SHELL_SUCCESS;
}

/// A new information record: the fixed part of Info with the name NewName
/// (a path from the volume's root).  Null when either is missing or the
/// pool is exhausted.
EFI_FILE_INFO *
MvRenameRecord (
  IN CONST EFI_FILE_INFO  *Info OPTIONAL,
  IN CONST CHAR16         *NewName OPTIONAL
  )
{
  EFI_FILE_INFO  *Record;
  UINTN          NameSize;

  if ((Info == NULL) || (NewName == NULL)) {
    return NULL;
  }

  // The record ends in a name of variable length, so it is sized for that name with its
  // terminator: "\b" takes 6 bytes after the fixed part.
  NameSize = StrSize (NewName);
  Record   = static_cast<EFI_FILE_INFO *>(PoolAllocZeroed (SIZE_OF_EFI_FILE_INFO + NameSize));
  if (Record != NULL) {
    CopyBytes (Record, Info, SIZE_OF_EFI_FILE_INFO);
    CopyBytes (Record->FileName, NewName, NameSize);
    // Must follow the copy of the fixed part, which brings along the size of the old record with
    // the old name.
    Record->Size = SIZE_OF_EFI_FILE_INFO + NameSize;
  }

  return Record;
}

/// Renames Entry in place to FullDestPath (same file system).
SHELL_STATUS
MvRename (
  IN EFI_SHELL_FILE_INFO  *Entry,
  IN CONST CHAR16         *FullDestPath
  )
{
  UINTN          MapLength;
  UINTN          Length;
  CONST CHAR16   *Path;
  CONST CHAR16   *Tail;
  CHAR16         *NewName;
  EFI_FILE_INFO  *Info;
  UINTN          Index;
  EFI_STATUS     Status;

  MapLength = Level2MapNameLength (FullDestPath);
  // The length leaves out the ':', hence the 1: for "fs0:\dir\a" it is 3, and Path starts at
  // "\dir\a".
  Path      = (MapLength == MAX_UINTN) ? FullDestPath : FullDestPath + MapLength + 1;
  Length    = StrLen (Path);
  Tail      = u"";
  // A trailing '\' means the target is a directory, so the entry keeps its own name inside it. A
  // leading '\' of that name is skipped to avoid a doubled separator.
  if ((Length > 0) && (Path[Length - 1] == u'\\')) {
    Tail = (Entry->FileName[0] == u'\\') ? Entry->FileName + 1 : Entry->FileName;
  }

  // The name has to start with '\': the file system then reads it as a path from the volume's
  // root, which lets a rename also change the directory. "fs0:\dir\" with the entry "a.txt" gives
  // "\dir\a.txt".
  NewName = AppendFormatted (NULL, u"%s%s%s", (Path[0] == u'\\') ? u"" : u"\\", Path, Tail);

  //
  // An entry that did not open for writing cannot take a new name.
  //
  Status = EFI_ERROR (Entry->Status) ? Entry->Status : EFI_INVALID_PARAMETER;
  if (Entry->Handle != NULL) {
    Info = MvRenameRecord (Entry->Info, NewName);
    if (Info == NULL) {
      LEVEL2_PRINT (STR_MV_NO_MEMORY, u"mv");
      Status = EFI_OUT_OF_RESOURCES;
    } else {
      // Setting the information with a different file name is what performs the rename; no data is
      // copied.
      Status = gEfiShellProtocol->SetFileInfo (Entry->Handle, Info);
      PoolFree (Info);
    }
  }

  if (NewName != NULL) {
    PoolFree (NewName);
  }

  if (!EFI_ERROR (Status)) {
    LEVEL2_PRINT (STR_LEVEL2_OK);
    return SHELL_SUCCESS;
  }

  LEVEL2_PRINT (STR_MV_STATUS, u"mv", Status);
  for (Index = 0; Index < ARRAY_SIZE (kMvRenameFailures); Index++) {
    if (kMvRenameFailures[Index].Status == Status) {
      return kMvRenameFailures[Index].ShellStatus;
    }
  }

  return SHELL_INVALID_PARAMETER;
}

/// Moves one entry of a source list to DestPath.
SHELL_STATUS
MvMoveEntry (
  IN     EFI_SHELL_FILE_INFO  *Entry,
  IN     CONST CHAR16         *DestPath,
  IN     UINT64               DestinationAttribute,
  IN OUT SHELL_PROMPT_ANSWER  **Answer
  )
{
  BOOLEAN       IntoDirectory;
  CHAR16        *FullDestPath;
  UINTN         Length;
  SHELL_STATUS  Status;

  // NameIsDirectory returns a status, not a BOOLEAN, so success means that DestPath is a
  // directory.
  IntoDirectory = !EFI_ERROR (NameIsDirectory (DestPath));
  if (IntoDirectory) {
    FullDestPath = Level2JoinPath (DestPath, Entry->FileName);
  } else {
    FullDestPath = AppendFormatted (NULL, u"%s", DestPath);
  }

  if (FullDestPath == NULL) {
    return SHELL_OUT_OF_RESOURCES;
  }

  if (MvIsCurrentDirectory (Entry)) {
    LEVEL2_PRINT (STR_MV_CURRENT_DIRECTORY);
    Status = SHELL_INVALID_PARAMETER;
  } else if ((Entry->Status == EFI_WRITE_PROTECTED) ||
             ((Entry->Info != NULL) && ((Entry->Info->Attribute & EFI_FILE_READ_ONLY) != 0)) ||
             ((DestinationAttribute & EFI_FILE_READ_ONLY) != 0))
  {
    LEVEL2_PRINT (STR_MV_READ_ONLY, Entry->FullName);
    Status = SHELL_INVALID_PARAMETER;
  } else if (MvIsIntoItself (Entry, FullDestPath)) {
    LEVEL2_PRINT (STR_MV_INTO_ITSELF);
    Status = SHELL_INVALID_PARAMETER;
  } else {
    LEVEL2_PRINT (STR_MV_MOVING, Entry->FullName, FullDestPath);
    Status = SHELL_SUCCESS;
    // The old target is removed before either kind of move, once the refusals above are past.
    if (Level2NameExists (FullDestPath)) {
      Status = MvReplaceExisting (FullDestPath, Answer);
    }

    // An entry the user chose to keep is no failure; it is skipped and the move goes on with the
    // next one.
    if (Status == SHELL_NOT_READY) {
      Status = SHELL_SUCCESS;
    } else if (Status == SHELL_SUCCESS) {
      if (MvCrossesFileSystems (Entry, DestPath)) {
        // The copy takes a plain target name, so trailing separators are cut. MvRename gets the
        // path unchanged because it reads a trailing '\' as a directory.
        if (!IntoDirectory) {
          for (Length = StrLen (FullDestPath); (Length > 0) && (FullDestPath[Length - 1] == u'\\'); Length--) {
            FullDestPath[Length - 1] = u'\0';
          }
        }

        Status = MvMoveAcross (Entry, FullDestPath, Answer);
      } else {
        Status = MvRename (Entry, FullDestPath);
      }
    }
  }

  PoolFree (FullDestPath);
  return Status;
}

} // namespace

// Resolves the destination once for the whole list, then moves the entries one by one. A failed
// entry does not stop the others; the status of the last failure is returned, and a later success
// does not clear it.
SHELL_STATUS
MvMoveFileList (
  IN     EFI_SHELL_FILE_INFO  *FileList,
  IN OUT SHELL_PROMPT_ANSWER  **Answer,
  IN     CONST CHAR16         *Destination
  )
{
  CHAR16        *DestPath;
  UINT64        DestinationAttribute;
  LIST_LINK     *Link;
  SHELL_STATUS  Status;
  SHELL_STATUS  EntryStatus;

  Status = MvResolveDestination (FileList, Destination, &DestPath, &DestinationAttribute);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  // FileList is the head of the list and not an entry itself, so the walk starts at the node after
  // it.
  for (Link = GetFirstNode (&FileList->Link); !ListIsHead (&FileList->Link, Link); Link = ListNext (&FileList->Link, Link)) {
    EFI_SHELL_FILE_INFO  *Entry = reinterpret_cast<EFI_SHELL_FILE_INFO *>(Link);

    if (LibExecutionBreakPending ()) {
      break;
    }

    // The directory's links to itself and to its parent can turn up among the matches of a
    // wildcard and must not be moved.
    if ((WideStrCompare (Entry->FileName, u".") == 0) || (WideStrCompare (Entry->FileName, u"..") == 0)) {
      continue;
    }

    EntryStatus = MvMoveEntry (Entry, DestPath, DestinationAttribute, Answer);
    // The user cancelled, so the remaining entries are left alone, unlike after an ordinary
    // failure.
    if (EntryStatus == SHELL_ABORTED) {
      Status = SHELL_ABORTED;
      break;
    }

    if (EntryStatus != SHELL_SUCCESS) {
      Status = EntryStatus;
    }
  }

  PoolFree (DestPath);
  return Status;
}

SHELL_STATUS
EFIAPI
RunCommandMv (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK            *Arguments;
  EFI_SHELL_FILE_INFO  *List;
  SHELL_PROMPT_ANSWER  *Answer;
  CONST CHAR16         *CurrentDirectory;
  CONST CHAR16         *Argument;
  CHAR16               *Destination;
  UINTN                Count;
  UINTN                Position;
  BOOLEAN              Failed;
  EFI_STATUS           FreeStatus;
  SHELL_STATUS         Status;
  SHELL_STATUS         MoveStatus;

  CommandHandlerSetUp ();
  Status = Level2ParseArguments (kMvOptions, u"mv", &Arguments);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  // Both are set before the first jump to Done, which frees them when they are not null.
  Answer      = NULL;
  Destination = NULL;
  Count       = ParamListCountPositional (Arguments);
  if (Count < 2) {
    LEVEL2_PRINT (STR_LEVEL2_TOO_FEW, u"mv");
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  }

  // The count includes the command name at position 0. "mv a" gives 2, so the current directory
  // becomes the destination and "a" is the one source.
  if (Count == 2) {
    CurrentDirectory = CurrentDirOfMap (NULL);
    if (CurrentDirectory == NULL) {
      LEVEL2_PRINT (STR_LEVEL2_NO_CWD, u"mv");
      Status = SHELL_INVALID_PARAMETER;
      goto Done;
    }

    Destination = AppendFormatted (NULL, u"%s\\", CurrentDirectory);
  } else {
    Destination = AppendFormatted (NULL, u"%s", ParamListGetPositional (Arguments, Count - 1));
    // Takes the destination out of the loop's range: "mv a b c" has a count of 4, "c" is the
    // destination, and the loop runs over positions 1 and 2.
    Count--;
  }

  if (Destination == NULL) {
    LEVEL2_PRINT (STR_LEVEL2_NO_MEMORY, u"mv");
    Status = SHELL_OUT_OF_RESOURCES;
    goto Done;
  }

  Failed = FALSE;
  for (Position = 1; (Position < Count) && !LibExecutionBreakPending (); Position++) {
    Argument = ParamListGetPositional (Arguments, Position);
    List     = NULL;
    // Opened for writing as well, since MvRename sets the new name through the entry's handle.
    if (!Level2AddMatches (Argument, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, &List)) {
      LEVEL2_PRINT (STR_LEVEL2_FILE_NOT_FOUND, u"mv", Argument);
      // The status of the first failure is kept for the whole command, while the remaining
      // arguments are still processed.
      if (!Failed) {
        Status = SHELL_NOT_FOUND;
        Failed = TRUE;
      }

      continue;
    }

    MoveStatus = MvMoveFileList (List, &Answer, Destination);
    if (!Failed) {
      Status = MoveStatus;
      Failed = (MoveStatus != SHELL_SUCCESS);
    }

    // Freeing the list also closes the handles of its entries; a failure there is reported unless
    // an earlier one is already recorded.
    FreeStatus = LibFreeFileList (&List);
    if (EFI_ERROR (FreeStatus) && !Failed) {
      LEVEL2_PRINT (STR_LEVEL2_FILE_ERROR, u"mv", Argument, EFI_ACCESS_DENIED);
      Status = SHELL_ACCESS_DENIED;
      Failed = TRUE;
    }
  }

Done:
  if (Answer != NULL) {
    PoolFree (Answer);
  }

  if (Destination != NULL) {
    PoolFree (Destination);
  }

  ParamListFree (Arguments);
  // A break ends the loops quietly, so it is turned into a status here, in place of whatever the
  // moves returned.
  if (LibExecutionBreakPending ()) {
    Status = SHELL_ABORTED;
  }

  return Status;
}
