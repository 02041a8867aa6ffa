/** @file
  Showing mappings: selecting a device's names by kind, type or name, and
  printing them as a table, verbosely, or as standard-format records.
**/

#include <Library/DevicePathLib.h>
#include <Library/HandleParsingLib.h>
#include <Library/HiiLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>
#include <Protocol/BlockIo.h>
#include <Protocol/DevicePath.h>
#include <Protocol/SimpleFileSystem.h>
#include <Protocol/UnicodeCollation.h>

#include "MapInternal.h"

namespace {

/// The patterns of consistent names, in the order a name is chosen to be
/// shown first; the platform's default names.
constexpr CONST CHAR16  *kConsistentPatterns[] = { u"HD*", u"CD*", u"FP*", u"F*" };
// These are compared exactly after the digits and ':' are cut, so "FS0:" becomes "FS" and matches,
// while "FSX0:" becomes "FSX" and does not.
constexpr CONST CHAR16  *kDefaultNames[]       = { u"FS", u"BLK" };

/// The ACPI product number of a floppy controller.
constexpr UINT32  kFloppyProductNumber = 0x0604;

/// TRUE when a name of List matches one of Patterns.
BOOLEAN
MapListMatchesAny (
  IN CONST CHAR16        *List,
  IN CONST CHAR16 *CONST *Patterns,
  IN UINTN               Count,
  IN BOOLEAN             Wildcards
  )
{
  UINTN  Index;

  for (Index = 0; Index < Count; Index++) {
    // Stripping is on, so patterns see the bare kind: "BLK12:" is tried as "BLK". The caller picks
    // Wildcards to suit its table: TRUE for the patterns ending in '*', FALSE for the plain names.
    if (SearchMapList (List, Patterns[Index], NULL, Wildcards, TRUE)) {
      return TRUE;
    }
  }

  return FALSE;
}

/// The media text of DevicePath (its last media or floppy node decides)
/// and whether its first messaging node is a removable bus.
VOID
MapDescribeMedia (
  IN  CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  OUT EFI_STRING_ID                   *MediaText,
  OUT BOOLEAN                         *Removable
  )
{
  CONST EFI_DEVICE_PATH_PROTOCOL  *Node;
  BOOLEAN                         SeenMessaging;
  UINT32                          Hid;

  *MediaText    = STR_MAP_MEDIA_UNKNOWN;
  *Removable    = FALSE;
  SeenMessaging = FALSE;
  // The walk does not stop at a hit, so a later node overrides an earlier one: a path with a
  // hard-drive node followed by a CD-ROM node is described as a CD-ROM. DevicePath must be
  // properly terminated, because the end node is the sole exit.
  for (Node = DevicePath; !IsDevicePathEnd (Node); Node = DpNodeNext (Node)) {
    if ((DevicePathType (Node) == MEDIA_DEVICE_PATH) && (DevicePathSubType (Node) == MEDIA_HARDDRIVE_DP)) {
      *MediaText = STR_MAP_MEDIA_HARD_DISK;
    } else if ((DevicePathType (Node) == MEDIA_DEVICE_PATH) && (DevicePathSubType (Node) == MEDIA_CDROM_DP)) {
      *MediaText = STR_MAP_MEDIA_CD_ROM;
    } else if ((DevicePathType (Node) == ACPI_DEVICE_PATH) && (DevicePathSubType (Node) == ACPI_DP)) {
      // Device path nodes are packed at byte granularity, so the HID may be unaligned and is
      // copied out rather than read through the pointer.
      CopyBytes (&Hid, &reinterpret_cast<CONST ACPI_HID_DEVICE_PATH *>(Node)->HID, sizeof (Hid));
      // The macro takes the upper 16 bits of the HID: 0x060441D0 gives 0x0604. The vendor half is
      // not compared.
      if (EISA_ID_TO_NUM (Hid) == kFloppyProductNumber) {
        *MediaText = STR_MAP_MEDIA_FLOPPY;
      }
    } else if ((DevicePathType (Node) == MESSAGING_DEVICE_PATH) && !SeenMessaging) {
      // Set for the first messaging node whatever its subtype, so a USB node behind another
      // messaging node does not make the device removable.
      SeenMessaging = TRUE;
      *Removable    = (DevicePathSubType (Node) == MSG_SCSI_DP) || (DevicePathSubType (Node) == MSG_USB_DP);
    }
  }
}

/// Prints the verbose lines of the device of Handle shown as Name.
VOID
MapPrintVerbose (
  IN EFI_HANDLE                      Handle,
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN CONST CHAR16                    *Name,
  IN CONST CHAR16                    *TypeString OPTIONAL
  )
{
  EFI_STRING_ID  MediaId;
  BOOLEAN        Removable;
  CHAR16         *Media;
  CHAR16         *RemovableText;
  CONST CHAR16   *CurrentDirectory;

  MapDescribeMedia (DevicePath, &MediaId, &Removable);
  Media         = HiiFetchString (gShellLevel2HiiHandle, MediaId, NULL);
  RemovableText = HiiFetchString (gShellLevel2HiiHandle, Removable ? STR_MAP_REMOVABLE_YES : STR_MAP_REMOVABLE_NO, NULL);
  // Either string fetch may fail. Nothing is printed then, and the string that was obtained is
  // still freed below.
  if ((Media != NULL) && (RemovableText != NULL) && ((TypeString == NULL) || (StrStr (TypeString, Media) != NULL))) {
    CurrentDirectory = gEfiShellProtocol->GetCurDir (Name);
    LEVEL2_PRINT (STR_MAP_VERBOSE, (UINT32)HandleToIndex (Handle), Media, RemovableText,
                  (CurrentDirectory == NULL) ? u"" : CurrentDirectory);
  }

  if (Media != NULL) {
    PoolFree (Media);
  }

  if (RemovableText != NULL) {
    PoolFree (RemovableText);
  }
}

/// Splits Names into the one to show (*Shown, a new string) and the others
/// (*Others, a new string): in consist-only mode the first consistent name
/// after the first entry, else the first entry.
EFI_STATUS
MapChooseShownName (
  IN  CONST CHAR16  *Names,
  IN  BOOLEAN       ConsistOnly,
  OUT CHAR16        **Shown,
  OUT CHAR16        **Others
  )
{
  CONST CHAR16  *Rest;
  CONST CHAR16  *Found;
  UINTN         Index;
  UINTN         Length;

  *Shown  = NULL;
  *Others = NULL;
  // Rest points at the ';' itself, hence the later Rest + 1. It is null when the device has a
  // single name, which then has to be the one shown.
  Rest    = StrStr (Names, u";");
  if (ConsistOnly && (Rest != NULL)) {
    // The pattern order outranks the list order: in "FS0:;CD0:;HD0a1:" the name "HD0a1:" is
    // chosen, because "HD*" is tried before "CD*". *Shown must be null beforehand, since
    // SearchMapList leaves it alone when nothing matches.
    for (Index = 0; (Index < ARRAY_SIZE (kConsistentPatterns)) && (*Shown == NULL); Index++) {
      SearchMapList (Rest + 1, kConsistentPatterns[Index], Shown, TRUE, FALSE);
    }
  }

  if (*Shown != NULL) {
    //
    // The others: the list without the shown name and its ';'.
    //
    Length = StrLen (*Shown);
    // A plain substring hit is not enough, as the name may also occur inside a longer one. The
    // loop goes on until the hit is bounded by ';' or an end of the list on both sides. Such a hit
    // exists because *Shown was copied from this list.
    for (Found = StrStr (Names, *Shown); Found != NULL; Found = StrStr (Found + 1, *Shown)) {
      if (((Found == Names) || (Found[-1] == u';')) && ((Found[Length] == u';') || (Found[Length] == u'\0'))) {
        break;
      }
    }

    *Others = AppendFormatted (NULL, u"%.*s%s", (UINTN)(Found - Names), Names,
                               (Found[Length] == u';') ? &Found[Length + 1] : &Found[Length]);
  } else {
    // For "FS0:;BLK0:" Rest is at offset 4, so "FS0:" is shown and "BLK0:" is left over. Without a
    // ';' the whole text is shown and the others are an empty string, not null.
    Length  = (Rest != NULL) ? (UINTN)(Rest - Names) : StrLen (Names);
    *Shown  = AppendFormatted (NULL, u"%.*s", Length, Names);
    *Others = AppendFormatted (NULL, u"%s", (Rest != NULL) ? Rest + 1 : u"");
  }

  // Removing the last name leaves its separator behind: "FS0:;HD0a1:" without "HD0a1:" is "FS0:;",
  // which is cut to "FS0:".
  if ((*Others != NULL) && (**Others != u'\0') && ((*Others)[StrLen (*Others) - 1] == u';')) {
    (*Others)[StrLen (*Others) - 1] = u'\0';
  }

  // On failure one of the two strings may still have been allocated, so the caller frees whichever
  // is not null, whatever the status.
  return ((*Shown != NULL) && (*Others != NULL)) ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

/// TRUE when the names of a device select it for showing.
BOOLEAN
MapIsSelected (
  IN CONST CHAR16  *Names,
  IN BOOLEAN       Consist,
  IN BOOLEAN       Normal,
  IN CONST CHAR16  *TypeString OPTIONAL,
  IN CONST CHAR16  *Specific OPTIONAL
  )
{
  BOOLEAN  Selected;
  CHAR16   *Wanted;

  Selected = FALSE;
  if (Specific != NULL) {
    // The names in the list carry their ':', so one is added when the user left it out. It also
    // anchors the end of the match: "fs1" becomes "fs1:" and does not select "FS10:".
    Wanted = AppendFormatted (NULL, u"%s%s", Specific,
                              ((*Specific != u'\0') && (Specific[StrLen (Specific) - 1] == u':')) ? u"" : u":");
    Selected = (Wanted != NULL) && SearchMapList (Names, Wanted, NULL, TRUE, FALSE);
    if (Wanted != NULL) {
      PoolFree (Wanted);
    }
  } else {
    // The kinds count when no specific name was asked for; Specific takes their place instead of
    // narrowing them.
    Selected = (Consist && MapListMatchesAny (Names, kConsistentPatterns, ARRAY_SIZE (kConsistentPatterns), TRUE)) ||
               (Normal && MapListMatchesAny (Names, kDefaultNames, ARRAY_SIZE (kDefaultNames), FALSE));
  }

  // The type is a further way to be selected, not a filter: a device that already matched above is
  // shown even when its names do not fit TypeString.
  return Selected || ((TypeString != NULL) && SearchMapList (Names, TypeString, NULL, TRUE, TRUE));
}

/// Shows the selected devices among Handles; *Shown counts them.
VOID
MapDisplayHandles (
  IN     EFI_HANDLE    *Handles,
  IN     UINTN         Count,
  IN     BOOLEAN       SkipFileSystems,
  IN     BOOLEAN       Verbose,
  IN     BOOLEAN       Consist,
  IN     BOOLEAN       Normal,
  IN     CONST CHAR16  *TypeString OPTIONAL,
  IN     BOOLEAN       Sfo,
  IN     CONST CHAR16  *Specific OPTIONAL,
  IN OUT UINTN         *Shown
  )
{
  UINTN  Index;
  VOID   *FileSystem;

  for (Index = 0; Index < Count; Index++) {
    // A block device that also carries a file system belongs to the file system run and would be
    // listed twice. The interface obtained here serves as the test alone.
    if (SkipFileSystems &&
        !EFI_ERROR (gBS->HandleProtocol (Handles[Index], &gEfiSimpleFileSystemProtocolGuid, &FileSystem)))
    {
      continue;
    }

    // A device that was not selected and one whose strings could not be allocated both come back
    // as errors, and neither is counted.
    if (!EFI_ERROR (DisplayOneMapping (Verbose, Consist, Normal, TypeString, Sfo, Specific, Handles[Index]))) {
      (*Shown)++;
    }
  }
}

} // namespace

// Walks the list item by item and compares a terminated copy of each. *Match is written on a hit
// alone, so callers set it beforehand; it can be null even with TRUE when the copy fails. An
// allocation failure during the search looks the same as no match.
BOOLEAN
SearchMapList (
  IN  CONST CHAR16  *List,
  IN  CONST CHAR16  *Target,
  OUT CHAR16        **Match OPTIONAL,
  IN  BOOLEAN       Wildcards,
  IN  BOOLEAN       Strip
  )
{
  CONST CHAR16  *End;
  CHAR16        *Item;
  UINTN         Length;
  BOOLEAN       Matched;

  // The step passes over a ';' but stays on the terminating null, which ends the loop instead of
  // reading beyond it.
  for ( ; *List != u'\0'; List = (*End == u';') ? End + 1 : End) {
    for (End = List; (*End != u'\0') && (*End != u';'); End++) {
    }

    // Empty items, as in "FS0:;;BLK0:", are passed over, so not even the pattern "*" can match
    // one.
    if (End == List) {
      continue;
    }

    Item = AppendFormatted (NULL, u"%.*s", (UINTN)(End - List), List);
    if (Item == NULL) {
      return FALSE;
    }

    if (Strip) {
      // Digits and colons are cut from the end until another character is met: "FS0:" gives "FS",
      // but "HD0a1:" gives "HD0a" since the 'a' stops it.
      for (Length = StrLen (Item); (Length > 0) && ((Item[Length - 1] == u':') ||
                                                    ((Item[Length - 1] >= u'0') && (Item[Length - 1] <= u'9'))); Length--)
      {
        Item[Length - 1] = u'\0';
      }
    }

    // The collation match ignores case, the exact comparison does not: "fs*" finds "FS0:", while
    // the plain target "fs" would not find "FS".
    Matched = Wildcards ? CommandLibCollation ()->MetaiMatch (CommandLibCollation (), Item, (CHAR16 *)Target)
                        : (WideStrCompare (Item, Target) == 0);
    PoolFree (Item);
    if (Matched) {
      // The copy is made from List again, because Item may have lost its digits and ':' to
      // stripping.
      if (Match != NULL) {
        *Match = AppendFormatted (NULL, u"%.*s", (UINTN)(End - List), List);
      }

      return TRUE;
    }
  }

  return FALSE;
}

// With "fs0:" a Length of 3 gives TRUE, and 4 gives FALSE because of the ':'. An empty name or a
// Length of 0 is accepted, so a caller that needs a name must check for that itself.
BOOLEAN
IsValidMapName (
  IN UINTN         Length,
  IN CONST CHAR16  *Name
  )
{
  for ( ; (Length > 0) && (*Name != u'\0'); Length--, Name++) {
    if (!(((*Name >= u'0') && (*Name <= u'9')) || ((*Name >= u'a') && (*Name <= u'z')) ||
          ((*Name >= u'A') && (*Name <= u'Z'))))
    {
      return FALSE;
    }
  }

  return TRUE;
}

EFI_STATUS
DisplayOneMapping (
  IN BOOLEAN       Verbose,
  IN BOOLEAN       Consist,
  IN BOOLEAN       Normal,
  IN CONST CHAR16  *TypeString OPTIONAL,
  IN BOOLEAN       Sfo,
  IN CONST CHAR16  *Specific OPTIONAL,
  IN EFI_HANDLE    Handle
  )
{
  EFI_DEVICE_PATH_PROTOCOL  *DevicePath;
  EFI_DEVICE_PATH_PROTOCOL  *Walker;
  CONST CHAR16              *Names;
  CHAR16                    *Shown;
  CHAR16                    *Others;
  CHAR16                    *PathText;
  BOOLEAN                   ConsistOnly;
  EFI_STATUS                Status;

  DevicePath = DpOfHandle (Handle);
  if (DevicePath == NULL) {
    return EFI_NOT_FOUND;
  }

  // The shell protocol moves the pointer it is given along the path. A separate variable keeps
  // DevicePath at the start for the text and the verbose lines.
  Walker = DevicePath;
  Names  = gEfiShellProtocol->GetMapFromDevicePath (&Walker);
  if ((Names == NULL) || !MapIsSelected (Names, Consist, Normal, TypeString, Specific)) {
    return EFI_NOT_FOUND;
  }

  // With both kinds requested the first name in the list is shown, as for normal names; the
  // consistent name takes its place when consistent names alone are wanted.
  ConsistOnly = Consist && !Normal;
  PathText    = NULL;
  Status      = MapChooseShownName (Names, ConsistOnly, &Shown, &Others);
  if (!EFI_ERROR (Status)) {
    // A path text that cannot be made is no failure: the mapping is still printed with an empty
    // path.
    PathText = DpToText (DevicePath, TRUE, FALSE);
    if (Sfo) {
      LEVEL2_PRINT (STR_MAP_SFO, Shown, (PathText == NULL) ? u"" : PathText, ConsistOnly ? u"" : Others);
    } else {
      LEVEL2_PRINT (STR_MAP_ENTRY, Shown, Others, (PathText == NULL) ? u"" : PathText);
      if (Verbose) {
        MapPrintVerbose (Handle, DevicePath, Shown, TypeString);
      }
    }
  }

  if (Shown != NULL) {
    PoolFree (Shown);
  }

  if (Others != NULL) {
    PoolFree (Others);
  }

  if (PathText != NULL) {
    PoolFree (PathText);
  }

  return Status;
}

SHELL_STATUS
DisplayMappings (
  IN BOOLEAN       Verbose,
  IN BOOLEAN       Consist,
  IN BOOLEAN       Normal,
  IN CONST CHAR16  *TypeString OPTIONAL,
  IN BOOLEAN       Sfo,
  IN CONST CHAR16  *Specific OPTIONAL,
  IN BOOLEAN       Header
  )
{
  CHAR16        *Pattern;
  EFI_HANDLE    *FileSystems;
  EFI_HANDLE    *BlockDevices;
  UINTN         FileSystemCount;
  UINTN         BlockDeviceCount;
  UINTN         Shown;
  INT32         Row;
  SHELL_STATUS  Status;

  if (!Consist && !Normal && (Specific == NULL) && (TypeString == NULL)) {
    LEVEL2_PRINT (STR_LEVEL2_TOO_FEW, u"map");
    return SHELL_INVALID_PARAMETER;
  }

  Pattern = NULL;
  if (TypeString != NULL) {
    // The bounded length check comes first so that a one-character type is refused. The comparison
    // is case-sensitive and looks at two characters, so "hd1" is accepted and "HD" is not.
    if ((StrnLenS (TypeString, 3) < 2) ||
        ((WideStrCompareN (TypeString, u"cd", 2) != 0) && (WideStrCompareN (TypeString, u"hd", 2) != 0) &&
         (WideStrCompareN (TypeString, u"fp", 2) != 0)))
    {
      LEVEL2_PRINT (STR_LEVEL2_INVALID_ARGUMENT, u"map", TypeString);
      return SHELL_INVALID_PARAMETER;
    }

    // Whatever follows the first two characters is dropped: "hd1" becomes the pattern "hd*".
    Pattern = AppendFormatted (NULL, u"%.2s*", TypeString);
    if (Pattern == NULL) {
      return SHELL_OUT_OF_RESOURCES;
    }
  }

  if (Header) {
    if (Sfo) {
      LEVEL2_PRINT (STR_LEVEL2_SFO_HEADER, u"map");
    } else {
      LEVEL2_PRINT (STR_MAP_HEADER);
    }
  }

  FileSystems      = NULL;
  BlockDevices     = NULL;
  FileSystemCount  = 0;
  BlockDeviceCount = 0;
  Shown            = 0;
  Status           = SHELL_SUCCESS;
  //
  // No handle of a kind is no error; a buffer that cannot be had is.
  //
  if ((gBS->LocateHandleBuffer (ByProtocol, &gEfiSimpleFileSystemProtocolGuid, NULL, &FileSystemCount,
                                &FileSystems) == EFI_OUT_OF_RESOURCES) ||
      (gBS->LocateHandleBuffer (ByProtocol, &gEfiBlockIoProtocolGuid, NULL, &BlockDeviceCount,
                                &BlockDevices) == EFI_OUT_OF_RESOURCES))
  {
    // The first buffer may already be allocated when the second search fails, so the exit goes
    // through the common cleanup.
    Status = SHELL_OUT_OF_RESOURCES;
    goto Done;
  }

  // Both runs add to the same counter, so the message below appears when neither showed a device.
  // Pattern is passed on, not the raw TypeString, as the selection expects wildcards.
  MapDisplayHandles (FileSystems, FileSystemCount, FALSE, Verbose, Consist, Normal, Pattern, Sfo, Specific, &Shown);
  MapDisplayHandles (BlockDevices, BlockDeviceCount, TRUE, Verbose, Consist, Normal, Pattern, Sfo, Specific, &Shown);
  if (Shown == 0) {
    //
    // The message takes the place of the header line; without a header of
    // its own it goes below what the earlier runs showed.
    //
    Row = gST->ConOut->Mode->CursorRow;
    if (Header && (Row > 0)) {
      Row--;
    }

    PrintHiiAt (gST->ConOut->Mode->CursorColumn, Row, NULL,
                (Specific != NULL) ? STR_MAP_CANNOT_FIND : STR_LEVEL2_NO_MAPPING, gShellLevel2HiiHandle, u"map",
                Specific);
  }

Done:
  if (FileSystems != NULL) {
    PoolFree (FileSystems);
  }

  if (BlockDevices != NULL) {
    PoolFree (BlockDevices);
  }

  if (Pattern != NULL) {
    PoolFree (Pattern);
  }

  return Status;
}
