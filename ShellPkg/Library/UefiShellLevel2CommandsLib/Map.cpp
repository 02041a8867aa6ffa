/** @file
  The "map" command: lists mappings, adds a name for a handle or for the
  device of an existing mapping, deletes names, resets the mappings to the
  defaults and names the file systems that have no name yet.
**/

#include <Library/DevicePathLib.h>
#include <Library/HandleParsingLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiLib.h>
#include <Protocol/BlockIo.h>
#include <Protocol/DevicePath.h>
#include <Protocol/SimpleFileSystem.h>

#include "MapInternal.h"

namespace {

// "-d" takes the name pattern to delete and "-t" a comma-separated list of types. The row with the
// NULL name ends the table.
constexpr SHELL_OPTION_SPEC  kMapOptions[] = {
  { u"-d",   OptionKindValue },
  { u"-r",   OptionKindFlag  },
  { u"-v",   OptionKindFlag  },
  { u"-c",   OptionKindFlag  },
  { u"-f",   OptionKindFlag  },
  { u"-u",   OptionKindFlag  },
  { u"-t",   OptionKindValue },
  { u"-sfo", OptionKindValue },
  { NULL,    OptionKindEnd   }
};

/// The flags that choose a listing mode other than the plain one.
constexpr CONST CHAR16  *kMapModeFlags[] = { u"-r", u"-c", u"-f", u"-u", u"-t" };

/// TRUE when any of Flags was given.
BOOLEAN
MapHasAnyFlag (
  IN CONST LIST_LINK     *Arguments,
  IN CONST CHAR16 *CONST *Flags,
  IN UINTN               Count
  )
{
  UINTN  Index;

  for (Index = 0; Index < Count; Index++) {
    if (ParamListHasFlag (Arguments, Flags[Index])) {
      return TRUE;
    }
  }

  return FALSE;
}

/// Removes the name of Handle's device that matches Pattern.
EFI_STATUS
DeleteMappingOnHandle (
  IN CONST CHAR16  *Pattern,
  IN EFI_HANDLE    Handle
  )
{
  EFI_DEVICE_PATH_PROTOCOL  *DevicePath;
  CONST CHAR16              *Names;
  CHAR16                    *Match;
  EFI_STATUS                Status;

  DevicePath = DpOfHandle (Handle);
  if (DevicePath == NULL) {
    return EFI_NOT_FOUND;
  }

  // The call advances the pointer it is given, which does no harm here because DevicePath is not
  // used afterwards. Names can hold several names of the device in one string, from which
  // SearchMapList picks the match.
  Names = gEfiShellProtocol->GetMapFromDevicePath (&DevicePath);
  Match = NULL;
  if ((Names == NULL) || !SearchMapList (Names, Pattern, &Match, TRUE, FALSE) || (Match == NULL)) {
    return EFI_NOT_FOUND;
  }

  // SetMap with a null device path removes the name. Only the one match is removed, so a device
  // with several names keeps the others.
  Status = gEfiShellProtocol->SetMap (NULL, Match);
  PoolFree (Match);
  return Status;
}

/// "map -d Pattern".
SHELL_STATUS
MapDelete (
  IN CONST CHAR16  *Pattern
  )
{
  EFI_HANDLE  *Handles;
  UINTN       Count;
  UINTN       Index;
  BOOLEAN     Deleted;
  EFI_STATUS  Status;

  Handles = NULL;
  Status  = gBS->LocateHandleBuffer (ByProtocol, &gEfiDevicePathProtocolGuid, NULL, &Count, &Handles);
  if (Status == EFI_ACCESS_DENIED) {
    LEVEL2_PRINT (STR_LEVEL2_ACCESS_DENIED, u"map");
    return SHELL_ACCESS_DENIED;
  }

  // EFI_NOT_FOUND means that no handle has a device path. It is let through, skips the loop and
  // ends in the "cannot find" message below.
  if (EFI_ERROR (Status) && (Status != EFI_NOT_FOUND)) {
    LEVEL2_PRINT (STR_LEVEL2_STATUS, u"map", Status);
    return SHELL_UNSUPPORTED;
  }

  Deleted = FALSE;
  // Status is tested first because Count is set only by a successful lookup. The pattern is tried
  // on each handle, so one command can delete names of several devices.
  for (Index = 0; !EFI_ERROR (Status) && (Index < Count); Index++) {
    if (!EFI_ERROR (DeleteMappingOnHandle (Pattern, Handles[Index]))) {
      Deleted = TRUE;
    }
  }

  if (Handles != NULL) {
    PoolFree (Handles);
  }

  // A handle without a matching name is no failure by itself; one deletion among all the handles
  // is enough for success.
  if (!Deleted) {
    LEVEL2_PRINT (STR_MAP_CANNOT_FIND, u"map", Pattern);
    return SHELL_INVALID_PARAMETER;
  }

  return SHELL_SUCCESS;
}

/// Lets the drivers of the whole disks notice a changed medium: a read of
/// no bytes makes them check it.  Partitions follow their disk.
VOID
MapProbeMedia (
  VOID
  )
{
  EFI_HANDLE             *Handles;
  EFI_BLOCK_IO_PROTOCOL  *BlockIo;
  UINTN                  Count;
  UINTN                  Index;
  UINT8                  Probe;

  Handles = NULL;
  // Probing is only a preparation, so a failed lookup is not reported and the command goes on.
  if (EFI_ERROR (gBS->LocateHandleBuffer (ByProtocol, &gEfiBlockIoProtocolGuid, NULL, &Count, &Handles))) {
    return;
  }

  for (Index = 0; Index < Count; Index++) {
    if (!EFI_ERROR (gBS->HandleProtocol (Handles[Index], &gEfiBlockIoProtocolGuid, reinterpret_cast<VOID **>(&BlockIo))) &&
        !BlockIo->Media->LogicalPartition)
    {
      // The result is ignored, since only the check of the medium matters. With a size of 0
      // nothing is stored in Probe; it just supplies a valid address.
      BlockIo->ReadBlocks (BlockIo, BlockIo->Media->MediaId, 0, 0, &Probe);
    }
  }

  PoolFree (Handles);
}

/// Gives each file system without a name the next default name and its
/// consistent name, in the order of their device paths' texts.
EFI_STATUS
MapNameUnnamed (
  VOID
  )
{
  EFI_HANDLE                *Handles;
  CHAR16                    **Texts;
  EFI_DEVICE_PATH_PROTOCOL  **Table;
  EFI_DEVICE_PATH_PROTOCOL  *DevicePath;
  EFI_DEVICE_PATH_PROTOCOL  *Walker;
  CHAR16                    *Name;
  UINTN                     Count;
  UINTN                     Index;
  UINTN                     Place;
  EFI_STATUS                Status;

  Handles = NULL;
  Texts   = NULL;
  Table   = NULL;
  Count   = 0;
  Status  = gBS->LocateHandleBuffer (ByProtocol, &gEfiSimpleFileSystemProtocolGuid, NULL, &Count, &Handles);
  // Without any file system there is nothing to name, which counts as success.
  if (Status == EFI_NOT_FOUND) {
    return EFI_SUCCESS;
  }

  if (!EFI_ERROR (Status)) {
    // The array is zeroed so that the cleanup can tell the texts that were made from empty slots,
    // for instance when building the hardware path table fails before the sort.
    Texts  = static_cast<CHAR16 **>(PoolAllocZeroed (Count * sizeof (*Texts)));
    Status = (Texts == NULL) ? EFI_OUT_OF_RESOURCES : BuildHardwarePathTable (&Table);
  }

  if (EFI_ERROR (Status)) {
    goto Done;
  }

  //
  // An insertion sort by text: the list is short and keeps handle and
  // text together.
  //
  for (Index = 0; Index < Count; Index++) {
    EFI_HANDLE  Handle = Handles[Index];
    CHAR16      *Text  = DpToText (DpOfHandle (Handle), TRUE, TRUE);

    // A missing text compares as an empty string and so sorts to the front. With B and C in place
    // and A as the next text, C and B each move up one slot with their handles and A lands in slot
    // 0.
    for (Place = Index; (Place > 0) && (CommandLibNameCompare ((Texts[Place - 1] == NULL) ? u"" : Texts[Place - 1],
                                                              (Text == NULL) ? u"" : Text) > 0); Place--)
    {
      Handles[Place] = Handles[Place - 1];
      Texts[Place]   = Texts[Place - 1];
    }

    Handles[Place] = Handle;
    Texts[Place]   = Text;
  }

  // The first failure ends the loop; names added before it stay.
  for (Index = 0; !EFI_ERROR (Status) && (Index < Count); Index++) {
    DevicePath = DpOfHandle (Handles[Index]);
    Walker     = DevicePath;
    // The lookup advances Walker, while DevicePath must still point at the start of the path for
    // the calls below. A file system that already has a name is skipped, so repeating "-u" adds
    // nothing to it.
    if ((DevicePath == NULL) || (gEfiShellProtocol->GetMapFromDevicePath (&Walker) != NULL)) {
      continue;
    }

    Name = NextDefaultMapName (FALSE);
    Status = (Name == NULL) ? EFI_OUT_OF_RESOURCES : MapListAdd (Name, DevicePath, 0, TRUE);
    if (Name != NULL) {
      PoolFree (Name);
    }

    // The consistent name is optional: when none can be made, Status stays at success and the file
    // system has just its default name. It is not tried after the default name failed.
    Name = EFI_ERROR (Status) ? NULL : MakeConsistentName (DevicePath, Table);
    if (Name != NULL) {
      Status = MapListAdd (Name, DevicePath, 0, FALSE);
      PoolFree (Name);
    }
  }

// Success and failure both end here. The pointers start as null, so only what was really obtained
// is freed.
Done:
  if (Texts != NULL) {
    for (Index = 0; Index < Count; Index++) {
      if (Texts[Index] != NULL) {
        PoolFree (Texts[Index]);
      }
    }

    PoolFree (Texts);
  }

  if (Table != NULL) {
    FreeHardwarePathTable (Table);
  }

  if (Handles != NULL) {
    PoolFree (Handles);
  }

  return Status;
}

/// The modes "-r", "-c", "-f", "-u" and "-t": refresh and show.
SHELL_STATUS
MapRefreshAndShow (
  IN CONST LIST_LINK  *Arguments
  )
{
  CONST CHAR16  *Types;
  CONST CHAR16  *Specific;
  CHAR16        *Type;
  UINTN         Length;
  BOOLEAN       Verbose;
  BOOLEAN       Sfo;
  BOOLEAN       First;
  EFI_STATUS    Status;
  SHELL_STATUS  Shown;
  SHELL_STATUS  Result;

  // Media are probed before names are rebuilt or shown, so that the steps below work with the
  // disks as they are now.
  MapProbeMedia ();
  // "-r" is handled before "-u": the rebuild comes first, and MapNameUnnamed then adds names only
  // where a file system still has none.
  if (ParamListHasFlag (Arguments, u"-r")) {
    Status = BuildInitialMappings ();
    if (EFI_ERROR (Status)) {
      LEVEL2_PRINT (STR_LEVEL2_STATUS, u"map", Status);
      return SHELL_UNSUPPORTED;
    }
  }

  if (ParamListHasFlag (Arguments, u"-u")) {
    Status = MapNameUnnamed ();
    if (EFI_ERROR (Status)) {
      LEVEL2_PRINT (STR_LEVEL2_STATUS, u"map", Status);
      return SHELL_UNSUPPORTED;
    }
  }

  Verbose  = ParamListHasFlag (Arguments, u"-v");
  Sfo      = ParamListHasFlag (Arguments, u"-sfo");
  Specific = ParamListGetPositional (Arguments, 1);
  if (!ParamListHasFlag (Arguments, u"-t")) {
    // With neither "-c" nor "-f" both kinds of names are requested, as in the plain listing;
    // otherwise each flag switches on its own kind.
    if (!ParamListHasFlag (Arguments, u"-c") && !ParamListHasFlag (Arguments, u"-f")) {
      return DisplayMappings (Verbose, TRUE, TRUE, NULL, Sfo, Specific, TRUE);
    }

    return DisplayMappings (Verbose, ParamListHasFlag (Arguments, u"-c"), ParamListHasFlag (Arguments, u"-f"), NULL,
                            Sfo, Specific, TRUE);
  }

  //
  // One run per type of the comma-separated list, under one header.
  //
  Types  = ParamListGetValue (Arguments, u"-t");
  Result = SHELL_SUCCESS;
  First  = TRUE;
  for ( ; ; ) {
    // A "-t" without a value is treated as one empty type, so the loop still runs once.
    if (Types == NULL) {
      Types = u"";
    }

    // For "hd,cd" Length stops at 2 and Type becomes "hd"; Types then moves on by 3 to "cd", where
    // the end of the string stops the loop. A trailing comma leads to one more run with an empty
    // type.
    for (Length = 0; (Types[Length] != u'\0') && (Types[Length] != u','); Length++) {
    }

    Type = AppendFormatted (NULL, u"%.*s", Length, Types);
    if (Type == NULL) {
      LEVEL2_PRINT (STR_LEVEL2_STATUS, u"map", EFI_OUT_OF_RESOURCES);
      return SHELL_OUT_OF_RESOURCES;
    }

    Shown = DisplayMappings (Verbose, ParamListHasFlag (Arguments, u"-c"), ParamListHasFlag (Arguments, u"-f"), Type,
                             Sfo, Specific, First);
    PoolFree (Type);
    if (First) {
      Result = Shown;
    }

    First = FALSE;
    if (Types[Length] == u'\0') {
      break;
    }

    Types += Length + 1;
  }

  return Result;
}

/// "map Name Target": gives the device of Target (a handle number or a
/// mapping name) the extra name Name.
SHELL_STATUS
MapAddName (
  IN CONST CHAR16  *Name,
  IN CONST CHAR16  *Target,
  IN BOOLEAN       Sfo
  )
{
  UINT64                    Index;
  EFI_HANDLE                Handle;
  EFI_DEVICE_PATH_PROTOCOL  *DevicePath;
  CONST EFI_DEVICE_PATH_PROTOCOL  *MappedPath;
  UINTN                     Length;
  CHAR16                    *NewName;
  SHELL_STATUS              Status;

  Handle = NULL;
  if (!EFI_ERROR (TextToUint64 (Target, &Index, TRUE, FALSE))) {
    Handle = IndexToHandle ((UINTN)Index);
  }

  Length = StrLen (Target);
  // Target was first read as a handle number. If that gave no handle, it must end in ':' to be
  // taken as a mapping name: "fs0:" goes on, "fs0" is refused.
  if ((Handle == NULL) && ((Length == 0) || (Target[Length - 1] != u':'))) {
    LEVEL2_PRINT (STR_LEVEL2_INVALID_ARGUMENT, u"map", Target);
    return SHELL_INVALID_PARAMETER;
  }

  Length = StrLen (Name);
  // A colon at the end of Name is left out of the validity check and put back when NewName is
  // built, so "usb" and "usb:" both become "usb:".
  if ((Length > 0) && (Name[Length - 1] == u':')) {
    Length--;
  }

  if (!IsValidMapName (Length, Name)) {
    LEVEL2_PRINT (STR_LEVEL2_INVALID_ARGUMENT, u"map", Name);
    return SHELL_INVALID_PARAMETER;
  }

  NewName = AppendFormatted (NULL, u"%.*s:", Length, Name);
  if (NewName == NULL) {
    LEVEL2_PRINT (STR_LEVEL2_STATUS, u"map", EFI_OUT_OF_RESOURCES);
    return SHELL_OUT_OF_RESOURCES;
  }

  if (Handle != NULL) {
    // EFI_OPEN_PROTOCOL_GET_PROTOCOL only fetches the interface, so no CloseProtocol call has to
    // follow.
    if (EFI_ERROR (gBS->OpenProtocol (Handle, &gEfiDevicePathProtocolGuid, reinterpret_cast<VOID **>(&DevicePath),
                                      gImageHandle, NULL, EFI_OPEN_PROTOCOL_GET_PROTOCOL)) ||
        EFI_ERROR (gEfiShellProtocol->SetMap (DevicePath, NewName)))
    {
      LEVEL2_PRINT (STR_MAP_NO_TARGET, u"map", Target);
      Status = SHELL_DEVICE_ERROR;
      goto Done;
    }
  } else {
    // The new name is set on the device path behind Target, so Target stays valid beside it. An
    // unknown mapping is reported as a bad argument, a failing SetMap as a device error.
    MappedPath = gEfiShellProtocol->GetDevicePathFromMap (Target);
    if (MappedPath == NULL) {
      LEVEL2_PRINT (STR_LEVEL2_INVALID_ARGUMENT, u"map", Target);
      Status = SHELL_INVALID_PARAMETER;
      goto Done;
    }

    if (EFI_ERROR (gEfiShellProtocol->SetMap (MappedPath, NewName))) {
      LEVEL2_PRINT (STR_MAP_NO_TARGET, u"map", Target);
      Status = SHELL_DEVICE_ERROR;
      goto Done;
    }
  }

  // Shows the mapping just made. The result of the display becomes the command's status, although
  // the name is already set by then.
  Status = DisplayMappings (FALSE, FALSE, FALSE, NULL, Sfo, NewName, TRUE);

// NewName exists on each path that leads here, because the checks made before it was built return
// directly.
Done:
  PoolFree (NewName);
  return Status;
}

} // namespace

// Chooses one action by a fixed order of tests: too many arguments, then "-d", then the mode
// flags, then the positional arguments. A mode flag therefore wins over adding a name. Without
// flags, no argument lists the mappings, one shows that mapping and two add a name. All branches
// meet at the single exit that frees the arguments.
SHELL_STATUS
EFIAPI
RunCommandMap (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK     *Arguments;
  CONST CHAR16  *Name;
  CONST CHAR16  *Target;
  BOOLEAN       Sfo;
  SHELL_STATUS  Status;

  CommandHandlerSetUp ();
  Arguments = NULL;
  Status    = Level2ParseArguments (kMapOptions, u"map", &Arguments);
  if (Status != SHELL_SUCCESS) {
    goto Done;
  }

  Name   = ParamListGetPositional (Arguments, 1);
  Target = ParamListGetPositional (Arguments, 2);
  Sfo    = ParamListHasFlag (Arguments, u"-sfo");
  if (ParamListGetPositional (Arguments, 3) != NULL) {
    LEVEL2_PRINT (STR_LEVEL2_TOO_MANY, u"map");
    Status = SHELL_INVALID_PARAMETER;
  } else if (ParamListHasFlag (Arguments, u"-d")) {
    // Deleting cannot be combined with a listing flag. This is tested before the pattern is used,
    // so a contradictory command deletes nothing.
    if (MapHasAnyFlag (Arguments, kMapModeFlags, ARRAY_SIZE (kMapModeFlags)) || ParamListHasFlag (Arguments, u"-v")) {
      LEVEL2_PRINT (STR_MAP_CONFLICT, u"map");
      Status = SHELL_INVALID_PARAMETER;
    } else if (ParamListGetValue (Arguments, u"-d") == NULL) {
      // The flag was given without a pattern, so there is nothing to match names against.
      LEVEL2_PRINT (STR_LEVEL2_TOO_FEW, u"map");
      Status = SHELL_INVALID_PARAMETER;
    } else {
      Status = MapDelete (ParamListGetValue (Arguments, u"-d"));
    }
  } else if (MapHasAnyFlag (Arguments, kMapModeFlags, ARRAY_SIZE (kMapModeFlags))) {
    Status = MapRefreshAndShow (Arguments);
  } else if (Name == NULL) {
    Status = DisplayMappings (ParamListHasFlag (Arguments, u"-v"), TRUE, TRUE, NULL, Sfo, NULL, TRUE);
  } else if (Target == NULL) {
    Status = DisplayMappings (FALSE, FALSE, FALSE, NULL, Sfo, Name, TRUE);
  } else {
    Status = MapAddName (Name, Target, Sfo);
  }

Done:
  ParamListFree (Arguments);
  return Status;
}
