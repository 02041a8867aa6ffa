/** @file
  The "touch" command: sets files' modification and last-access times to
  now, with -r through whole directory trees.
**/

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

#include "UefiShellLevel3CommandsLib.h"

namespace {

// Stamps each named file with the current time and, with -r, walks down through directories by
// mutual recursion. RunCommandTouch opens every argument as a pattern and hands each file to
// TouchHandleTimes, which writes the times and then passes a directory to TouchDirectoryEntries;
// that opens each entry and calls TouchHandleTimes again. The map prefix is worked out once from
// the top file's name and lent to all deeper calls. EFI_ACCESS_DENIED travels up as a failure
// already reported, so the handler prints no second message for it.
constexpr SHELL_OPTION_SPEC  kTouchOptions[] = {
  { u"-r", OptionKindFlag },
  { NULL,  OptionKindEnd  }
};

/// Touches every entry of the directory Handle but "." and "..", stopping
/// at the first failure.
EFI_STATUS
TouchDirectoryEntries (
  IN CONST CHAR16       *MapPrefix,
  IN SHELL_FILE_HANDLE  Handle
  )
{
  EFI_SHELL_FILE_INFO  *Entries;
  LIST_LINK            *Link;
  SHELL_FILE_HANDLE    EntryHandle;
  CHAR16               *FullName;
  UINTN                FullNameSize;
  EFI_STATUS           Status;

  Entries = NULL;
  if (EFI_ERROR (gEfiShellProtocol->FindFilesInDir (Handle, &Entries))) {
    return EFI_INVALID_PARAMETER;
  }

  // A successful listing may still yield no list; there is then nothing to touch or free.
  if (Entries == NULL) {
    return EFI_SUCCESS;
  }

  Status = EFI_SUCCESS;
  for (Link = GetFirstNode (&Entries->Link); !EFI_ERROR (Status) && !ListIsHead (&Entries->Link, Link);
       Link = ListNext (&Entries->Link, Link))
  {
    EFI_SHELL_FILE_INFO  *Entry = BASE_CR (Link, EFI_SHELL_FILE_INFO, Link);

    // Following "." would recurse into the same directory without end, and ".." would climb out of
    // the tree that was asked for.
    if ((WideStrCompare (Entry->FileName, u".") == 0) || (WideStrCompare (Entry->FileName, u"..") == 0)) {
      continue;
    }

    // The listing names its entries from the volume's root when it does
    // not know the directory's map.
    FullName     = NULL;
    FullNameSize = 0;
    // With prefix "fs0:", an entry "\dir\a.txt" becomes "fs0:\dir\a.txt", while a name that
    // already has a colon is taken as it is. If adding the prefix fails, the second append is not
    // tried.
    if (((StrStr (Entry->FullName, u":") == NULL) && (GrowAppend (&FullName, &FullNameSize, MapPrefix, 0) == NULL)) ||
        (GrowAppend (&FullName, &FullNameSize, Entry->FullName, 0) == NULL))
    {
      Status = EFI_OUT_OF_RESOURCES;
    } else if (EFI_ERROR (OpenNamedFile (FullName, &EntryHandle, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0))) {
      LEVEL3_PRINT (STR_LEVEL3_CANNOT_OPEN, u"touch", FullName);
      Status = EFI_ACCESS_DENIED;
    } else {
      // The prefix is passed on so that deeper levels need not derive it again. The entry's handle
      // stays open until its whole subtree is done, so a deep tree holds one open handle per
      // level.
      Status = TouchHandleTimes (FullName, MapPrefix, EntryHandle, TRUE);
      LibFileClose (&EntryHandle);
    }

    // FullName is still null when the very first append failed.
    if (FullName != NULL) {
      PoolFree (FullName);
    }
  }

  // The list is freed after a failed entry too, and a failure to free it replaces the status of
  // the walk.
  if (EFI_ERROR (gEfiShellProtocol->FreeFileList (&Entries))) {
    return EFI_INVALID_PARAMETER;
  }

  return Status;
}

/// The map of FileName: its text up to the first backslash, as a new
/// string.
CHAR16 *
MapPrefixOf (
  IN CONST CHAR16  *FileName
  )
{
  UINTN   Length;
  CHAR16  *Prefix;

  // A name without a backslash is taken whole; "fs0:\dir\a.txt" stops at 4 and gives "fs0:".
  for (Length = 0; (FileName[Length] != u'\0') && (FileName[Length] != u'\\'); Length++) {
  }

  Prefix = static_cast<CHAR16 *>(PoolAllocZeroed ((Length + 1) * sizeof (CHAR16)));
  if (Prefix != NULL) {
    StrnCpyS (Prefix, Length + 1, FileName, Length);
  }

  return Prefix;
}

} // namespace

// The file's present information is read, only its two times are replaced, and the whole record is
// written back, so the other fields keep their values.
EFI_STATUS
TouchHandleTimes (
  IN CONST CHAR16       *FileName,
  IN CONST CHAR16       *MapPrefix OPTIONAL,
  IN SHELL_FILE_HANDLE  Handle,
  IN BOOLEAN            Recursive
  )
{
  EFI_FILE_INFO  *Info;
  CHAR16         *OwnPrefix;
  EFI_STATUS     Status;

  // OwnPrefix stays null when the caller lent a prefix, so the exit frees only a string made here.
  OwnPrefix = NULL;
  if (MapPrefix == NULL) {
    OwnPrefix = MapPrefixOf (FileName);
    if (OwnPrefix == NULL) {
      return EFI_OUT_OF_RESOURCES;
    }

    MapPrefix = OwnPrefix;
  }

  Info = LibFileGetInfo (Handle);
  if (Info == NULL) {
    Status = EFI_DEVICE_ERROR;
    goto Done;
  }

  // This test comes before any write and before the descent, so a read-only directory is neither
  // stamped nor entered.
  if ((Info->Attribute & EFI_FILE_READ_ONLY) != 0) {
    LEVEL3_PRINT (STR_LEVEL3_CANNOT_OPEN, u"touch", FileName);
    Status = EFI_ACCESS_DENIED;
    goto Done;
  }

  // The time goes straight into the copy in memory; nothing reaches the file until SetFileInfo.
  Status = gRT->GetTime (&Info->ModificationTime, NULL);
  if (EFI_ERROR (Status)) {
    // The file keeps its times; touch reports it as not touched.
    LEVEL3_PRINT (STR_LEVEL3_GET_TIME_FAILED, u"touch", Status);
    goto Done;
  }

  Info->LastAccessTime = Info->ModificationTime;
  Status               = gEfiShellProtocol->SetFileInfo (Handle, Info);
  if (EFI_ERROR (Status)) {
    LEVEL3_PRINT (STR_LEVEL3_CANNOT_OPEN, u"touch", FileName);
    goto Done;
  }

  // The directory itself is stamped before its entries, and a failure below does not undo that.
  if (Recursive && ((Info->Attribute & EFI_FILE_DIRECTORY) != 0)) {
    Status = TouchDirectoryEntries (MapPrefix, Handle);
  }

// All paths after the prefix is settled end here; Info is null only when it could not be read.
Done:
  if (Info != NULL) {
    PoolFree (Info);
  }

  if (OwnPrefix != NULL) {
    PoolFree (OwnPrefix);
  }

  return Status;
}

SHELL_STATUS
EFIAPI
RunCommandTouch (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK            *Arguments;
  EFI_SHELL_FILE_INFO  *Files;
  LIST_LINK            *Link;
  EFI_STATUS           OpenStatus;
  EFI_STATUS           TouchStatus;
  SHELL_STATUS         Status;
  BOOLEAN              Recursive;
  BOOLEAN              Stop;
  BOOLEAN              Touching;
  UINTN                Position;

  CommandHandlerSetUp ();
  Status = Level3ParseArguments (kTouchOptions, FALSE, u"touch", &Arguments);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  // Position 0 is the command's own name, so one file argument makes a count of 2.
  if (ParamListCountPositional (Arguments) < 2) {
    LEVEL3_PRINT (STR_LEVEL3_TOO_FEW, u"touch");
    ParamListFree (Arguments);
    return SHELL_INVALID_PARAMETER;
  }

  Recursive = ParamListHasFlag (Arguments, u"-r");
  Stop      = FALSE;
  for (Position = 1; !Stop && (Position < ParamListCountPositional (Arguments)); Position++) {
    OpenStatus = Level3OpenPattern (u"touch", ParamListGetPositional (Arguments, Position),
                                    EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, STR_LEVEL3_INVALID_ARGUMENT, &Files);
    // The lookup has already printed its message; Status is left alone and the next argument is
    // tried. Other failures end the loop. Neither path has a list to free.
    if (OpenStatus == EFI_NOT_FOUND) {
      continue;
    }

    if (EFI_ERROR (OpenStatus)) {
      Status = SHELL_NOT_FOUND;
      Stop   = TRUE;
      continue;
    }

    // After a failure the later arguments are only looked up.
    Touching = (BOOLEAN)(Status == SHELL_SUCCESS);
    // Touching is set once per argument, so a failure on the second of three matches still lets
    // the third be touched; only later arguments are held back.
    for (Link = GetFirstNode (&Files->Link);
         Touching && !ListIsHead (&Files->Link, Link) && !LibExecutionBreakPending ();
         Link = ListNext (&Files->Link, Link))
    {
      EFI_SHELL_FILE_INFO  *File = BASE_CR (Link, EFI_SHELL_FILE_INFO, Link);

      // A file that failed to open keeps its own error and is not touched. The null prefix makes
      // TouchHandleTimes derive one from this file's full name.
      TouchStatus = EFI_ERROR (File->Status) ? File->Status
                                             : TouchHandleTimes (File->FullName, NULL, File->Handle, Recursive);
      // TouchHandleTimes prints its own message before it returns EFI_ACCESS_DENIED. That result
      // also leaves Status unchanged, so later arguments are still touched.
      if (EFI_ERROR (TouchStatus) && (TouchStatus != EFI_ACCESS_DENIED)) {
        LEVEL3_PRINT (STR_LEVEL3_CANNOT_OPEN, u"touch", File->FullName);
        Status = SHELL_NOT_FOUND;
      }
    }

    LibFreeFileList (&Files);
  }

  ParamListFree (Arguments);
  // A pending break outranks any earlier failure in the returned status.
  return LibExecutionBreakPending () ? SHELL_ABORTED : Status;
}
