/** @file
  The "cp" command: collects the sources, resolves the destination and
  walks the sources, copying each with CpCopyOneItem.
**/

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/SortLib.h>
#include <Library/UefiLib.h>

#include "UefiShellLevel2CommandsLib.h"

namespace {

// Copies files and directory trees in three layers. RunCommandCp turns the arguments into a source
// list and a destination, CpCopyToDestination settles which existing entry the destination means,
// and CpCopyFileList checks the whole list before it hands the entries one by one to
// CpCopyOneItem. For a directory, CpCopyOneItem comes back to CpCopyFileList with the contents, so
// that function runs once per directory level. The overwrite answer passes down through these
// levels by pointer, and a null pointer marks the outermost walk.
constexpr SHELL_OPTION_SPEC  kCpOptions[] = {
  { u"-r", OptionKindFlag },
  { u"-q", OptionKindFlag },
  { NULL,  OptionKindEnd  }
};

/// TRUE for the "." and ".." entries of a directory list.
BOOLEAN
CpIsDotEntry (
  IN CONST EFI_SHELL_FILE_INFO  *Entry
  )
{
  return (WideStrCompare (Entry->FileName, u".") == 0) || (WideStrCompare (Entry->FileName, u"..") == 0);
}

// An entry without Info counts as no directory, so it passes the checks for -r and goes on to
// CpCopyOneItem, which asks NameIsDirectory about the path itself.
BOOLEAN
CpIsDirectoryEntry (
  IN CONST EFI_SHELL_FILE_INFO  *Entry
  )
{
  return (Entry->Info != NULL) && ((Entry->Info->Attribute & EFI_FILE_DIRECTORY) != 0);
}

/// The path that Entry is copied to when the destination is Clean: Clean
/// itself when it names the target, else the entry's name inside Clean.
/// Null (after the message) when a relative Clean has no current
/// directory to start from, or when the pool is exhausted.
CHAR16 *
CpTargetPath (
  IN CONST CHAR16               *Clean,
  IN BOOLEAN                    CleanNamesTarget,
  IN CONST EFI_SHELL_FILE_INFO  *Entry
  )
{
  CONST CHAR16  *CurrentDirectory;
  CHAR16        *Directory;
  CHAR16        *Target;

  CurrentDirectory = CurrentDirOfMap (NULL);
  // A path with a map name, such as fs0:\b.txt, is complete as it stands and needs no current
  // directory.
  if (CleanNamesTarget && (Level2MapNameLength (Clean) != MAX_UINTN)) {
    return AppendFormatted (NULL, u"%s", Clean);
  }

  // This comes before the joins below because Level2JoinPath measures its left side without a null
  // test.
  if ((Level2MapNameLength (Clean) == MAX_UINTN) && (CurrentDirectory == NULL)) {
    LEVEL2_PRINT (STR_LEVEL2_DIRECTORY_NOT_FOUND, u"cp", Clean);
    return NULL;
  }

  if (CleanNamesTarget) {
    return Level2JoinPath (CurrentDirectory, Clean);
  }

  // A path from the root without a map name takes the root of the current file system. With fs0:\a
  // current, \dir gives fs0:\dir, and the entry f.txt then goes to fs0:\dir\f.txt. Target holds
  // the root only until the join is done.
  if (Clean[0] == u'\\') {
    Target = Level2CurrentRoot ();
    if (Target == NULL) {
      return NULL;
    }

    Directory = Level2JoinPath (Target, Clean);
    PoolFree (Target);
  } else if (Level2MapNameLength (Clean) == MAX_UINTN) {
    Directory = Level2JoinPath (CurrentDirectory, Clean);
  } else {
    Directory = AppendFormatted (NULL, u"%s", Clean);
  }

  if (Directory == NULL) {
    return NULL;
  }

  Target = Level2JoinPath (Directory, Entry->FileName);
  PoolFree (Directory);
  return Target;
}

/// The refusals of a copy of Source to Target, each printed: a directory
/// onto its parent, or onto or into itself.
SHELL_STATUS
CpCheckPair (
  IN CONST EFI_SHELL_FILE_INFO  *Entry,
  IN CONST CHAR16               *Target
  )
{
  CONST CHAR16  *Source;
  UINTN         SourceLength;

  Source = Entry->FullName;
  // The first Target-length characters are compared without regard to case. Source fs0:\a\b begins
  // with the existing directory fs0:\a, so that copy is refused. Plain files skip this test.
  if (CpIsDirectoryEntry (Entry) && !EFI_ERROR (NameIsDirectory (Target)) &&
      ((Target[0] == u'\0') || (StrnCompareNoCase (Source, Target, StrLen (Target)) == 0)))
  {
    LEVEL2_PRINT (STR_CP_DESTINATION_IS_PARENT, u"cp");
    return SHELL_INVALID_PARAMETER;
  }

  SourceLength = StrLen (Source);
  // CpCopyDirectory creates its target before it lists the source, so a copy of fs0:\a into
  // fs0:\a\b would find its own output among the sources. The character after the prefix must end
  // the name or be a backslash, which lets fs0:\a go to fs0:\ab. The length test keeps that index
  // inside Target.
  if ((CollationCompare (&Source, &Target) == 0) ||
      ((StrnCompareNoCase (Target, Source, SourceLength) == 0) && (StrLen (Target) >= SourceLength) &&
       ((Target[SourceLength] == u'\0') || (Target[SourceLength] == u'\\'))))
  {
    LEVEL2_PRINT (STR_CP_SAME_SOURCE_AND_DESTINATION, u"cp");
    return SHELL_INVALID_PARAMETER;
  }

  return SHELL_SUCCESS;
}

} // namespace

// Works in two passes: the first refuses unsuitable directories before anything is written, the
// second copies and stops at the first failure, leaving earlier copies in place. FileList must not
// be null, since its link is used without a test. RunCommandCp's path passes a null Answer, while
// CpCopyDirectory passes its caller's.
SHELL_STATUS
CpCopyFileList (
  IN     EFI_SHELL_FILE_INFO  *FileList,
  IN     CONST CHAR16         *Destination,
  IN     BOOLEAN              SilentMode,
  IN     BOOLEAN              RecursiveMode,
  IN OUT SHELL_PROMPT_ANSWER  **Answer OPTIONAL
  )
{
  CHAR16               *Clean;
  BOOLEAN              CleanIsDirectory;
  UINTN                Count;
  LIST_LINK            *Link;
  EFI_SHELL_FILE_INFO  *Entry;
  CHAR16               *Target;
  SHELL_PROMPT_ANSWER  *WalkAnswer;
  EFI_STATUS           CopyStatus;
  SHELL_STATUS         Status;

  // Clean is a separate string that this function owns, so the exits after this point have to free
  // it.
  CopyStatus = CopyWithoutQuotes (&Clean, Destination);
  if (EFI_ERROR (CopyStatus)) {
    return (CopyStatus == EFI_OUT_OF_RESOURCES) ? SHELL_OUT_OF_RESOURCES : SHELL_INVALID_PARAMETER;
  }

  //
  // The walk's own answer starts as the one its parent walk had: an All or
  // Cancel holds beneath the walk that got it, and never back up.
  //
  WalkAnswer = NULL;
  // The answer is duplicated because Done frees WalkAnswer while the caller still holds its own.
  if ((Answer != NULL) && (*Answer != NULL)) {
    WalkAnswer = static_cast<SHELL_PROMPT_ANSWER *>(PoolAllocCopy (sizeof (**Answer), *Answer));
    if (WalkAnswer == NULL) {
      PoolFree (Clean);
      return SHELL_OUT_OF_RESOURCES;
    }
  }

  // The count takes in "." and ".." entries too, although both passes skip them.
  Count = Level2ListLength (FileList);

  Status           = SHELL_SUCCESS;
  CleanIsDirectory = !EFI_ERROR (NameIsDirectory (Clean));
  // Several sources cannot share one file name, so they need an existing directory.
  if (!CleanIsDirectory && (Count > 1)) {
    LEVEL2_PRINT (STR_LEVEL2_NOT_A_DIRECTORY, u"cp", Clean);
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  }

  for (Link = GetFirstNode (&FileList->Link); !ListIsHead (&FileList->Link, Link); Link = ListNext (&FileList->Link, Link)) {
    // The cast relies on Link being the first member of EFI_SHELL_FILE_INFO.
    Entry = reinterpret_cast<EFI_SHELL_FILE_INFO *>(Link);
    if (CpIsDotEntry (Entry) || !CpIsDirectoryEntry (Entry)) {
      continue;
    }

    if (!RecursiveMode) {
      LEVEL2_PRINT (STR_CP_DIRECTORY_NEEDS_R, u"cp");
      Status = SHELL_INVALID_PARAMETER;
      goto Done;
    }

    // A directory source needs a destination directory that already exists; with -r, copying dir
    // to a new name is refused, not taken as a rename.
    if (!CleanIsDirectory) {
      LEVEL2_PRINT (STR_LEVEL2_NOT_A_DIRECTORY, u"cp", Clean);
      Status = SHELL_INVALID_PARAMETER;
      goto Done;
    }
  }

  for (Link = GetFirstNode (&FileList->Link); !ListIsHead (&FileList->Link, Link); Link = ListNext (&FileList->Link, Link)) {
    Entry = reinterpret_cast<EFI_SHELL_FILE_INFO *>(Link);
    if (CpIsDotEntry (Entry)) {
      continue;
    }

    if (LibExecutionBreakPending ()) {
      break;
    }

    // Clean is the target's own name just for a single source and no such directory: a.txt to
    // b.txt writes b.txt, but if b.txt is a directory the target is b.txt\a.txt.
    Target = CpTargetPath (Clean, (Count == 1) && !CleanIsDirectory, Entry);
    if (Target == NULL) {
      Status = SHELL_INVALID_PARAMETER;
      break;
    }

    // Missing parent directories are not created; they end the walk.
    if (EFI_ERROR (CpCheckAncestorsExist (Target))) {
      LEVEL2_PRINT (STR_CP_PATH_DOES_NOT_EXIST, u"cp", Target);
      PoolFree (Target);
      Status = SHELL_DEVICE_ERROR;
      break;
    }

    Status = CpCheckPair (Entry, Target);
    if (Status != SHELL_SUCCESS) {
      PoolFree (Target);
      break;
    }

    PathNormalize (Target);
    if (!SilentMode) {
      LEVEL2_PRINT (STR_CP_COPYING, Entry->FullName, Target);
    }

    // A No at the overwrite prompt comes back as SHELL_SUCCESS, so the walk goes on with the next
    // entry, while Cancel comes back as SHELL_ABORTED and ends it. An All stays in WalkAnswer for
    // the later entries.
    Status = CpCopyOneItem (Entry->FullName, Target, &WalkAnswer, u"cp", SilentMode);
    PoolFree (Target);
    if (Status != SHELL_SUCCESS) {
      break;
    }
  }

  // Nested walks have an Answer pointer, so the closing message is printed once and not per
  // directory.
  if ((Status == SHELL_SUCCESS) && (Answer == NULL)) {
    LEVEL2_PRINT (STR_LEVEL2_OK);
  }

Done:
  if (WalkAnswer != NULL) {
    PoolFree (WalkAnswer);
  }

  PoolFree (Clean);
  return Status;
}

// Expands Destination as a pattern. No match means a new name, which is used as given; one match
// is replaced by its full name; several are refused, since the sources can go to one place only.
SHELL_STATUS
CpCopyToDestination (
  IN EFI_SHELL_FILE_INFO  *FileList,
  IN CONST CHAR16         *Destination,
  IN BOOLEAN              SilentMode,
  IN BOOLEAN              RecursiveMode
  )
{
  EFI_SHELL_FILE_INFO  *DestinationList;
  EFI_SHELL_FILE_INFO  *Match;
  EFI_FILE_INFO        *Info;
  SHELL_STATUS         Status;

  DestinationList = NULL;
  // The status is not needed, as the list itself shows whether something matched.
  LibOpenFileList (Destination, EFI_FILE_MODE_READ, &DestinationList);
  if ((DestinationList == NULL) || IsListEmpty (&DestinationList->Link)) {
    Status = CpCopyFileList (FileList, Destination, SilentMode, RecursiveMode, NULL);
  } else if (Level2ListLength (DestinationList) > 1) {
    LEVEL2_PRINT (STR_LEVEL2_DESTINATION_AMBIGUOUS, u"cp", Destination);
    Status = SHELL_INVALID_PARAMETER;
  } else {
    Match = reinterpret_cast<EFI_SHELL_FILE_INFO *>(GetFirstNode (&DestinationList->Link));
    // A matched entry that did not open has no handle, so its attributes stay unknown and the copy
    // is tried.
    Info  = (Match->Handle != NULL) ? gEfiShellProtocol->GetFileInfo (Match->Handle) : NULL;
    if ((Info != NULL) && ((Info->Attribute & EFI_FILE_READ_ONLY) != 0)) {
      LEVEL2_PRINT (STR_CP_DESTINATION_READ_ONLY, u"cp");
      Status = SHELL_ACCESS_DENIED;
    } else {
      Status = CpCopyFileList (FileList, Match->FullName, SilentMode, RecursiveMode, NULL);
    }

    if (Info != NULL) {
      PoolFree (Info);
    }
  }

  // The list is freed after the copy because Match->FullName, used as the destination, belongs to
  // it.
  if (DestinationList != NULL) {
    LibFreeFileList (&DestinationList);
  }

  return Status;
}

SHELL_STATUS
EFIAPI
RunCommandCp (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK            *Arguments;
  EFI_SHELL_FILE_INFO  *FileList;
  CONST CHAR16         *CurrentDirectory;
  CONST CHAR16         *Argument;
  CHAR16               *Destination;
  UINTN                Count;
  UINTN                Position;
  BOOLEAN              SilentMode;
  BOOLEAN              RecursiveMode;
  EFI_STATUS           FreeStatus;
  SHELL_STATUS         Status;

  CommandHandlerSetUp ();
  Status = Level2ParseArguments (kCpOptions, u"cp", &Arguments);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  FileList      = NULL;
  Destination   = NULL;
  // Arguments start at position 1, so a count of 2 means one source and no destination.
  Count         = ParamListCountPositional (Arguments);
  // A running batch script is treated like -q, so it never stops at an overwrite prompt.
  SilentMode    = gEfiShellProtocol->BatchIsActive () || ParamListHasFlag (Arguments, u"-q");
  RecursiveMode = ParamListHasFlag (Arguments, u"-r");
  if (Count < 2) {
    LEVEL2_PRINT (STR_LEVEL2_TOO_FEW, u"cp");
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  }

  //
  // The sources are only read, so a read-only source copies like any
  // other.
  //
  if (Count == 2) {
    CurrentDirectory = CurrentDirOfMap (NULL);
    if (CurrentDirectory == NULL) {
      LEVEL2_PRINT (STR_LEVEL2_NO_CWD, u"cp");
      Status = SHELL_INVALID_PARAMETER;
      goto Done;
    }

    Argument = ParamListGetPositional (Arguments, 1);
    if (!Level2AddMatches (Argument, EFI_FILE_MODE_READ, &FileList)) {
      LEVEL2_PRINT (STR_LEVEL2_FILE_NOT_FOUND, u"cp", Argument);
      Status = SHELL_NOT_FOUND;
      goto Done;
    }

    // Done frees Destination, so it must be a copy and not the current directory string itself.
    Destination = AppendFormatted (NULL, u"%s", CurrentDirectory);
    if (Destination == NULL) {
      LEVEL2_PRINT (STR_LEVEL2_NO_MEMORY, u"cp");
      Status = SHELL_OUT_OF_RESOURCES;
      goto Done;
    }

    Status = CpCopyToDestination (FileList, Destination, SilentMode, RecursiveMode);
    goto Done;
  }

  // The last argument is the destination. For "cp a b dst" Count is 4, so positions 1 and 2 are
  // sources and 3 is left for below.
  for (Position = 1; (Position < Count - 1) && !LibExecutionBreakPending (); Position++) {
    Argument = ParamListGetPositional (Arguments, Position);
    if (!Level2AddMatches (Argument, EFI_FILE_MODE_READ, &FileList)) {
      LEVEL2_PRINT (STR_LEVEL2_FILE_NOT_FOUND, u"cp", Argument);
      Status = SHELL_NOT_FOUND;
      goto Done;
    }
  }

  // The list is still empty only when a break came before the first source was matched, as a
  // source without matches has already left through Done.
  if (FileList == NULL) {
    goto Done;
  }

  Destination = AppendFormatted (NULL, u"%s", ParamListGetPositional (Arguments, Count - 1));
  if (Destination == NULL) {
    Status = SHELL_OUT_OF_RESOURCES;
    goto Done;
  }

  PathNormalize (Destination);
  Status     = CpCopyToDestination (FileList, Destination, SilentMode, RecursiveMode);
  // Freeing here rather than at Done lets a failure to release the sources change a successful
  // result; an earlier copy error is kept.
  FreeStatus = LibFreeFileList (&FileList);
  if (EFI_ERROR (FreeStatus) && (Status == SHELL_SUCCESS)) {
    LEVEL2_PRINT (STR_LEVEL2_FILE_ERROR, u"cp", Destination, FreeStatus);
    Status = SHELL_ACCESS_DENIED;
  }

Done:
  if (FileList != NULL) {
    LibFreeFileList (&FileList);
  }

  if (Destination != NULL) {
    PoolFree (Destination);
  }

  ParamListFree (Arguments);
  // A pending break overrides whatever status the steps above left.
  if (LibExecutionBreakPending ()) {
    Status = SHELL_ABORTED;
  }

  return Status;
}
