/** @file
  The listing worker of ls: one directory's entries, sorted, filtered by
  attribute, with its header and totals (or as standard-format records),
  then its subdirectories.
**/

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

#include "UefiShellLevel2CommandsLib.h"

namespace {

/// What one directory's listing counted.
struct LS_TOTALS {
  // Only the plain listing fills these counters. LsPrintEntry adds to them and LsListDirectory
  // starts each directory from zero, so a subdirectory is not summed into its parent.
  UINT64    Files;
  UINT64    Bytes;
  UINT64    Directories;
};

/// TRUE when a file name ends in Suffix (four characters, compared without
/// regard to case).
BOOLEAN
LsNameEndsWith (
  IN CONST CHAR16  *Name,
  IN CONST CHAR16  *Suffix
  )
{
  UINTN  Length;

  Length = StrLen (Name);
  // The length is tested first because Name + Length - 4 would point before the string for a
  // shorter name.
  return (Length >= 4) && (CommandLibNameCompare (Name + Length - 4, Suffix) == 0);
}

/// Path followed by a '\' unless it already ends in one (or in '/'), then
/// Tail; normalised.  Null when the pool is exhausted.
CHAR16 *
LsPathInside (
  IN CONST CHAR16  *Path,
  IN CONST CHAR16  *Tail
  )
{
  UINTN   Length;
  CHAR16  *Result;

  Length = StrLen (Path);
  // The separator goes in only where it is missing: "fs0:\dir" and "*" give "fs0:\dir\*", while
  // "fs0:\" gives "fs0:\*". The length test keeps Path[Length - 1] from being read for an empty
  // Path.
  Result = AppendFormatted (
             NULL,
             u"%s%s%s",
             Path,
             ((Length > 0) && ((Path[Length - 1] == u'\\') || (Path[Length - 1] == u'/'))) ? u"" : u"\\",
             Tail
             );
  return PathNormalize (Result);
}

/// Whether the attribute filter lets Attribute through.
BOOLEAN
LsShowsEntry (
  IN UINT64  Attribute,
  IN UINT64  Mask,
  IN UINTN   AttributeLetterCount
  )
{
  // A zero mask means that "-a" was absent, since LsParseAttributeLetters turns a bare "-a" into
  // the full mask. Hidden and system entries stay out in that case.
  if (Mask == 0) {
    return (Attribute & (EFI_FILE_HIDDEN | EFI_FILE_SYSTEM)) == 0;
  }

  // The full mask has two meanings that only the letter count tells apart. A bare "-a" arrives
  // with a count of 0 and lets every entry through; the letters "adhrs" arrive with 5 and go on to
  // the test below.
  if ((Mask == kLevel2KnownAttributes) && (AttributeLetterCount != 5)) {
    return TRUE;
  }

  // All requested bits must be set together: with the letters "rh" a file that is only read-only
  // is left out, and one that is hidden, read-only and archived is shown.
  return (Attribute & Mask) == Mask;
}

/// Shifts the entry's three times to the zone of Now (when Now has one).
VOID
LsShiftEntryTimes (
  IN OUT EFI_FILE_INFO  *Info,
  IN     CONST EFI_TIME  *Now
  )
{
  EFI_TIME  *Times[] = { &Info->CreateTime, &Info->LastAccessTime, &Info->ModificationTime };
  UINTN     Index;

  for (Index = 0; Index < ARRAY_SIZE (Times); Index++) {
    // A time without a zone cannot be converted and stays as recorded. The month check is needed
    // because LsShiftTimeToLocalZone asserts a month of 1 to 12 and indexes its table of month
    // lengths with it.
    if ((Times[Index]->TimeZone != EFI_UNSPECIFIED_TIMEZONE) && (Times[Index]->Month >= 1) &&
        (Times[Index]->Month <= 12))
    {
      // For example, 10:30 recorded in zone 0 becomes 09:30 when Now has zone 60. The TimeZone
      // field itself is not updated, so shifting the same entry twice would move its times twice.
      LsShiftTimeToLocalZone (Times[Index], Now->TimeZone);
    }
  }
}

/// The standard-format start: the command record, then the volume record
/// of the volume that holds List's entries.
VOID
LsPrintSfoStart (
  IN EFI_SHELL_FILE_INFO  *List
  )
{
  EFI_SHELL_FILE_INFO   *Entry;
  EFI_FILE_SYSTEM_INFO  *Volume;
  SHELL_FILE_HANDLE     Handle;
  CHAR16                *Directory;

  Volume = NULL;
  // The first entry with an open handle serves for the whole list, and the search ends there even
  // if the volume's information cannot be read.
  for (Entry = reinterpret_cast<EFI_SHELL_FILE_INFO *>(GetFirstNode (&List->Link));
       !ListIsHead (&List->Link, &Entry->Link);
       Entry = reinterpret_cast<EFI_SHELL_FILE_INFO *>(ListNext (&List->Link, &Entry->Link)))
  {
    if (Entry->Handle != NULL) {
      Volume = Level2ReadFileSystemInfo (Entry->Handle);
      break;
    }
  }

  // The loop ran out, so no entry had a handle and Entry now points at the list head, not at an
  // entry. The first entry is opened by name instead, which needs a list that is not empty;
  // LsListDirectory checks that before the call.
  if (ListIsHead (&List->Link, &Entry->Link)) {
    Entry     = reinterpret_cast<EFI_SHELL_FILE_INFO *>(GetFirstNode (&List->Link));
    Directory = LsFullDirectoryName (Entry->FullName);
    if ((Directory != NULL) && !EFI_ERROR (OpenNamedFile (Directory, &Handle, EFI_FILE_MODE_READ, 0))) {
      Volume = Level2ReadFileSystemInfo (Handle);
      LibFileClose (&Handle);
    }

    if (Directory != NULL) {
      PoolFree (Directory);
    }
  }

  LEVEL2_PRINT (STR_LEVEL2_SFO_HEADER, u"ls");
  //
  // Without the volume's information there is no truthful volume record;
  // the file records follow all the same.
  //
  if (Volume != NULL) {
    LEVEL2_PRINT_AT_ROW_START (
      STR_LS_SFO_VOLUME_INFO,
      Volume->VolumeLabel,
      Volume->VolumeSize,
      Volume->ReadOnly ? u"TRUE" : u"FALSE",
      Volume->FreeSpace,
      (UINT64)Volume->BlockSize
      );
    PoolFree (Volume);
  }
}

/// One entry as a standard-format record.
VOID
LsPrintSfoEntry (
  IN CONST EFI_SHELL_FILE_INFO  *Entry
  )
{
  CONST EFI_FILE_INFO  *Info;

  Info = Entry->Info;
  // The attributes go out as five separate strings, empty where the bit is clear, so the number
  // and order of the arguments are the same for each entry and keep matching the format.
  LEVEL2_PRINT_AT_ROW_START (
    STR_LS_SFO_FILE_INFO,
    Entry->FullName,
    Info->FileSize,
    Info->PhysicalSize,
    ((Info->Attribute & EFI_FILE_ARCHIVE) != 0) ? u"a" : u"",
    ((Info->Attribute & EFI_FILE_DIRECTORY) != 0) ? u"d" : u"",
    ((Info->Attribute & EFI_FILE_HIDDEN) != 0) ? u"h" : u"",
    ((Info->Attribute & EFI_FILE_READ_ONLY) != 0) ? u"r" : u"",
    ((Info->Attribute & EFI_FILE_SYSTEM) != 0) ? u"s" : u"",
    Info->CreateTime.Hour,
    Info->CreateTime.Minute,
    Info->CreateTime.Second,
    Info->CreateTime.Day,
    Info->CreateTime.Month,
    Info->CreateTime.Year,
    Info->LastAccessTime.Hour,
    Info->LastAccessTime.Minute,
    Info->LastAccessTime.Second,
    Info->LastAccessTime.Day,
    Info->LastAccessTime.Month,
    Info->LastAccessTime.Year,
    Info->ModificationTime.Hour,
    Info->ModificationTime.Minute,
    Info->ModificationTime.Second,
    Info->ModificationTime.Day,
    Info->ModificationTime.Month,
    Info->ModificationTime.Year
    );
}

/// One entry as a line of the listing, counted into Totals.
VOID
LsPrintEntry (
  IN     CONST EFI_SHELL_FILE_INFO  *Entry,
  IN OUT LS_TOTALS                  *Totals
  )
{
  CONST EFI_FILE_INFO  *Info;
  BOOLEAN              IsDirectory;
  EFI_STRING_ID        NameId;

  Info        = Entry->Info;
  IsDirectory = (Info->Attribute & EFI_FILE_DIRECTORY) != 0;
  // The directory mark is a string but the read-only mark is a single character; the format has to
  // agree with both.
  LEVEL2_PRINT (
    STR_LS_ENTRY_COLUMNS,
    &Info->ModificationTime,
    IsDirectory ? u"<DIR>" : u"",
    ((Info->Attribute & EFI_FILE_READ_ONLY) != 0) ? u'r' : u' ',
    Info->FileSize
    );
  if (IsDirectory) {
    NameId = STR_LS_DIRECTORY_NAME;
    Totals->Directories++;
  } else {
    // The name is printed separately because its string depends on the kind of entry: directory,
    // executable or script, or other file.
    NameId = (LsNameEndsWith (Entry->FileName, u".nsh") || LsNameEndsWith (Entry->FileName, u".efi"))
             ? STR_LS_EXECUTABLE_NAME : STR_LS_FILE_NAME;
    Totals->Files++;
    Totals->Bytes += Info->FileSize;
  }

  LEVEL2_PRINT (NameId, Entry->FileName);
}

// Prints the counts as they stand. LsListDirectory also calls it with zeroed totals for a whole
// directory in which nothing was shown.
VOID
LsPrintTotals (
  IN CONST LS_TOTALS  *Totals
  )
{
  LEVEL2_PRINT (STR_LS_TOTALS, Totals->Files, Totals->Bytes, Totals->Directories);
}

// Relies on Link being the first member of EFI_SHELL_FILE_INFO, as the links are cast straight to
// entries. The body must not free Entry, since the step to the next one reads its link.
#define LS_FOR_EACH_ENTRY(List, Entry)                                                     \
  for ((Entry) = reinterpret_cast<EFI_SHELL_FILE_INFO *>(GetFirstNode (&(List)->Link));    \
       !ListIsHead (&(List)->Link, &(Entry)->Link);                                        \
       (Entry) = reinterpret_cast<EFI_SHELL_FILE_INFO *>(ListNext (&(List)->Link, &(Entry)->Link)))

/// Lists the subdirectories of RootPath (in the order of the file system)
/// with the same filter and pattern.
SHELL_STATUS
LsListSubdirectories (
  IN     BOOLEAN       Recursive,
  IN     UINT64        Mask,
  IN     BOOLEAN       Sfo,
  IN     CONST CHAR16  *RootPath,
  IN     CONST CHAR16  *SearchString,
  IN OUT BOOLEAN       *Shown,
  IN     UINTN         AttributeLetterCount
  )
{
  EFI_SHELL_FILE_INFO  *List;
  EFI_SHELL_FILE_INFO  *Entry;
  CHAR16               *Pattern;
  SHELL_STATUS         Status;

  // Looks for subdirectories with "*" and not with SearchString, so that "ls -r *.efi" also enters
  // directories whose own names do not match.
  Pattern = LsPathInside (RootPath, u"*");
  if (Pattern == NULL) {
    return SHELL_OUT_OF_RESOURCES;
  }

  List   = NULL;
  Status = SHELL_SUCCESS;
  // A directory whose entries cannot be opened leaves Status at success, so its siblings are still
  // listed.
  if (!EFI_ERROR (LibOpenFileList (Pattern, EFI_FILE_MODE_READ, &List)) && (List != NULL)) {
    LS_FOR_EACH_ENTRY (List, Entry) {
      if (Status != SHELL_SUCCESS) {
        break;
      }

      if (LibExecutionBreakPending ()) {
        Status = SHELL_ABORTED;
        break;
      }

      // "." and ".." are skipped because following them would lead back to this directory or its
      // parent without end.
      if ((Entry->Info != NULL) && ((Entry->Info->Attribute & EFI_FILE_DIRECTORY) != 0) &&
          (WideStrCompare (Entry->FileName, u".") != 0) && (WideStrCompare (Entry->FileName, u"..") != 0))
      {
        // Shown is not null here, which marks the call as nested. A failure or abort it returns
        // ends the loop on the next turn and is passed up through each level.
        Status = LsListDirectory (Recursive, Mask, Sfo, Entry->FullName, SearchString, Shown, AttributeLetterCount, FALSE);
      }
    }

    LibFreeFileList (&List);
  }

  PoolFree (Pattern);
  return Status;
}

} // namespace

// Returns a new string that the caller frees, or null when there is no current directory or no
// memory. Trailing '*' characters are cut, so "fs0:\dir\*" gives "fs0:\dir\".
CHAR16 *
LsFullDirectoryName (
  IN CONST CHAR16  *Path
  )
{
  CONST CHAR16  *CurrentDirectory;
  CHAR16        *Name;
  UINTN         Length;

  if (Level2MapNameLength (Path) == MAX_UINTN) {
    CurrentDirectory = CurrentDirOfMap (NULL);
    if (CurrentDirectory == NULL) {
      return NULL;
    }

    Name = AppendFormatted (NULL, u"%s\\%s", CurrentDirectory, (Path[0] == u'\\') ? Path + 1 : Path);
  } else {
    Name = AppendFormatted (NULL, u"%s", Path);
  }

  if (Name != NULL) {
    PathNormalize (Name);
    for (Length = StrLen (Name); (Length > 0) && (Name[Length - 1] == u'*'); Length--) {
      Name[Length - 1] = u'\0';
    }
  }

  return Name;
}

// When no full name can be built, the header is left out and the listing goes on without it.
VOID
LsPrintDirectoryHeader (
  IN CONST CHAR16  *Path
  )
{
  CHAR16  *Name;

  Name = LsFullDirectoryName (Path);
  if (Name != NULL) {
    LEVEL2_PRINT_AT_ROW_START (STR_LS_DIRECTORY_HEADER, Name);
    PoolFree (Name);
  }
}

// Lists the matches in RootPath, then with Recursive comes back to itself through
// LsListSubdirectories. A null Found marks the outermost call, which prints the standard-format
// start and decides whether nothing was found. A nested call only merges its outcome into *Found,
// so one hit anywhere in the tree counts.
SHELL_STATUS
LsListDirectory (
  IN     BOOLEAN       Recursive,
  IN     UINT64        Attributes,
  IN     BOOLEAN       Sfo,
  IN     CONST CHAR16  *RootPath,
  IN     CONST CHAR16  *SearchString,
  IN OUT BOOLEAN       *Found OPTIONAL,
  IN     UINTN         AttributeLetterCount,
  IN     BOOLEAN       WholeDirectory
  )
{
  CHAR16               *CorrectedPath;
  EFI_SHELL_FILE_INFO  *List;
  EFI_SHELL_FILE_INFO  *Entry;
  LS_TOTALS            Totals;
  BOOLEAN              ShownHere;
  BOOLEAN              Shown;
  EFI_TIME             Now;
  SHELL_STATUS         Status;

  CorrectedPath = LsPathInside (RootPath, SearchString);
  if (CorrectedPath == NULL) {
    return SHELL_OUT_OF_RESOURCES;
  }

  List      = NULL;
  Totals    = {};
  ShownHere = FALSE;
  Shown     = FALSE;
  Status    = SHELL_SUCCESS;
  if (!EFI_ERROR (LibOpenFileList (CorrectedPath, EFI_FILE_MODE_READ, &List)) && (List != NULL)) {
    if (IsListEmpty (&List->Link)) {
      goto Done;
    }

    if (Sfo && (Found == NULL)) {
      LsPrintSfoStart (List);
    }

    if (!Sfo) {
      SortFileListUnique (&List, NULL, 0);
    }

    LS_FOR_EACH_ENTRY (List, Entry) {
      if (LibExecutionBreakPending ()) {
        Status = SHELL_ABORTED;
        break;
      }

      if (Entry->Info == NULL) {
        continue;
      }

      // Without a readable clock or a known local zone the times are printed as stored.
      if (!EFI_ERROR (gRT->GetTime (&Now, NULL)) && (Now.TimeZone != EFI_UNSPECIFIED_TIMEZONE)) {
        LsShiftEntryTimes (Entry->Info, &Now);
      }

      if (!LsShowsEntry (Entry->Info->Attribute, Attributes, AttributeLetterCount)) {
        continue;
      }

      if (Sfo) {
        LsPrintSfoEntry (Entry);
      } else {
        // True only for the first entry that passes the filter, so the pattern is cut from
        // CorrectedPath once; a second cut would remove a real directory. A directory with no
        // passing entry gets no header.
        if (!ShownHere) {
          //
          // The header names the directory part of the corrected path,
          // which is where the entries were found.
          //
          PathDropLastElement (CorrectedPath);
          LsPrintDirectoryHeader (CorrectedPath);
        }

        LsPrintEntry (Entry, &Totals);
      }

      ShownHere = TRUE;
    }

    // An aborted listing gets no totals, because they would cover only part of the directory.
    if ((Status == SHELL_SUCCESS) && !Sfo && ShownHere) {
      LsPrintTotals (&Totals);
    }
  }

  Shown = ShownHere;
  if (Recursive && (Status != SHELL_ABORTED)) {
    // This directory's list is released before going down, so a deep tree does not hold the
    // entries of each level at once.
    if (List != NULL) {
      LibFreeFileList (&List);
    }

    Status = LsListSubdirectories (Recursive, Attributes, Sfo, RootPath, SearchString, &Shown, AttributeLetterCount);
  }

Done:
  PoolFree (CorrectedPath);
  if (List != NULL) {
    LibFreeFileList (&List);
  }

  if (Found != NULL) {
    *Found = *Found || Shown;
    return Status;
  }

  if (Shown) {
    return Status;
  }

  // The outermost call showed nothing in the whole tree. For a pattern or file name that is an
  // error; a whole directory gets its header and zero totals instead.
  if (!WholeDirectory) {
    return SHELL_NOT_FOUND;
  }

  if (!Sfo) {
    LsPrintDirectoryHeader (RootPath);
    if (Status != SHELL_ABORTED) {
      Totals = {};
      LsPrintTotals (&Totals);
    }
  }

  return Status;
}
