/** @file
  The "attrib" command: shows or changes the archive, system, hidden and
  read-only attributes of files.
**/

#include <Library/MemoryAllocationLib.h>

#include "UefiShellLevel2CommandsLib.h"

namespace {

/// A flag of the command and the bit it adds or removes.
struct ATTRIB_FLAG {
  CONST CHAR16    *Flag;
  UINT64          Bit;
  // TRUE sends Bit to the mask of added attributes, FALSE to the mask of removed ones.
  BOOLEAN         Add;
};

// Each flag here needs its twin in kAttribOptions, or the parser refuses it before this table is
// read. The directory attribute has no flag: it is shown but cannot be changed.
constexpr ATTRIB_FLAG  kAttribFlags[] = {
  { u"+a", EFI_FILE_ARCHIVE,   TRUE  },
  { u"+s", EFI_FILE_SYSTEM,    TRUE  },
  { u"+h", EFI_FILE_HIDDEN,    TRUE  },
  { u"+r", EFI_FILE_READ_ONLY, TRUE  },
  { u"-a", EFI_FILE_ARCHIVE,   FALSE },
  { u"-s", EFI_FILE_SYSTEM,    FALSE },
  { u"-h", EFI_FILE_HIDDEN,    FALSE },
  { u"-r", EFI_FILE_READ_ONLY, FALSE },
};

constexpr SHELL_OPTION_SPEC  kAttribOptions[] = {
  { u"+a", OptionKindFlag },
  { u"+s", OptionKindFlag },
  { u"+h", OptionKindFlag },
  { u"+r", OptionKindFlag },
  { u"-a", OptionKindFlag },
  { u"-s", OptionKindFlag },
  { u"-h", OptionKindFlag },
  { u"-r", OptionKindFlag },
  { NULL,  OptionKindEnd  }
};

/// The letter that shows Bit of Attribute, or a blank.
CHAR16
AttribLetter (
  IN UINT64  Attribute,
  IN UINT64  Bit,
  IN CHAR16  Letter
  )
{
  return ((Attribute & Bit) != 0) ? Letter : u' ';
}

/// Shows the attributes of every entry of List; FALSE when a break ended
/// the walk.
BOOLEAN
AttribShowList (
  IN EFI_SHELL_FILE_INFO  *List
  )
{
  LIST_LINK  *Link;
  UINT64     Attribute;

  for (Link = GetFirstNode (&List->Link); !ListIsHead (&List->Link, Link); Link = ListNext (&List->Link, Link)) {
    // The cast holds only while Link is the first member of EFI_SHELL_FILE_INFO. The list head is
    // such a record too, but the walk starts after it and stops on reaching it.
    EFI_SHELL_FILE_INFO  *Entry = reinterpret_cast<EFI_SHELL_FILE_INFO *>(Link);

    // Without information the entry is still listed, with blanks for all its letters.
    Attribute = (Entry->Info != NULL) ? Entry->Info->Attribute : 0;
    LEVEL2_PRINT (
      STR_ATTRIB_ENTRY,
      AttribLetter (Attribute, EFI_FILE_DIRECTORY, u'D'),
      AttribLetter (Attribute, EFI_FILE_ARCHIVE, u'A'),
      AttribLetter (Attribute, EFI_FILE_SYSTEM, u'S'),
      AttribLetter (Attribute, EFI_FILE_HIDDEN, u'H'),
      AttribLetter (Attribute, EFI_FILE_READ_ONLY, u'R'),
      Entry->FileName
      );
    if (LibExecutionBreakPending ()) {
      return FALSE;
    }
  }

  return TRUE;
}

/// Writes the changed attributes of every entry of List; Argument names
/// the list in messages.
SHELL_STATUS
AttribChangeList (
  IN EFI_SHELL_FILE_INFO  *List,
  IN CONST CHAR16         *Argument,
  IN UINT64               AddAttributes,
  IN UINT64               RemoveAttributes
  )
{
  LIST_LINK      *Link;
  EFI_FILE_INFO  *Info;
  SHELL_STATUS   Status;
  EFI_STATUS     WriteStatus;

  // One failed entry settles the result, while the walk still goes on with the rest.
  Status = SHELL_SUCCESS;
  for (Link = GetFirstNode (&List->Link); !ListIsHead (&List->Link, Link); Link = ListNext (&List->Link, Link)) {
    EFI_SHELL_FILE_INFO  *Entry = reinterpret_cast<EFI_SHELL_FILE_INFO *>(Link);

    // A pattern such as * can also bring in the directory itself and its parent, which a change
    // must leave alone.
    if ((WideStrCompare (Entry->FileName, u".") == 0) || (WideStrCompare (Entry->FileName, u"..") == 0)) {
      continue;
    }

    //
    // An entry whose information cannot be read cannot be changed either;
    // it counts as a failed write.
    //
    Info = (Entry->Handle != NULL) ? gEfiShellProtocol->GetFileInfo (Entry->Handle) : NULL;
    if (Info == NULL) {
      LEVEL2_PRINT (STR_LEVEL2_FILE_ACCESS_ERROR, u"attrib", Argument);
      Status = SHELL_ACCESS_DENIED;
      continue;
    }

    //
    // A read-only file takes no other change, so its read-only bit goes
    // first, on its own.
    //
    if ((RemoveAttributes & EFI_FILE_READ_ONLY) != 0) {
      Info->Attribute &= ~EFI_FILE_READ_ONLY;
      WriteStatus = gEfiShellProtocol->SetFileInfo (Entry->Handle, Info);
      if (EFI_ERROR (WriteStatus)) {
        LEVEL2_PRINT (STR_LEVEL2_FILE_ACCESS_ERROR, u"attrib", Argument);
        Status = SHELL_ACCESS_DENIED;
      }
    }

    // For "-r +h" on a file with 0x21 (read-only 0x01, archive 0x20), the write above stores 0x20
    // and this one stores 0x22, with hidden as 0x02.
    Info->Attribute = (Info->Attribute & ~RemoveAttributes) | AddAttributes;
    WriteStatus     = gEfiShellProtocol->SetFileInfo (Entry->Handle, Info);
    if (EFI_ERROR (WriteStatus)) {
      LEVEL2_PRINT (STR_LEVEL2_FILE_ACCESS_ERROR, u"attrib", Argument);
      Status = SHELL_ACCESS_DENIED;
    }

    // GetFileInfo leaves its buffer to the caller. The two continue paths above hold none, so this
    // is the one place that frees it.
    PoolFree (Info);
  }

  return Status;
}

} // namespace

// Turns the flags into two masks, then takes the names one by one: opens the list, shows or
// changes its entries and frees the list before the next name. A name that fails does not stop the
// ones after it, and its status stays when later ones succeed.
SHELL_STATUS
EFIAPI
RunCommandAttrib (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK            *Arguments;
  EFI_SHELL_FILE_INFO  *List;
  CONST CHAR16         *Argument;
  UINT64               AddAttributes;
  UINT64               RemoveAttributes;
  UINTN                Index;
  UINTN                Position;
  BOOLEAN              Change;
  SHELL_STATUS         Status;
  SHELL_STATUS         ChangeStatus;

  CommandHandlerSetUp ();
  Status = Level2ParseArguments (kAttribOptions, u"attrib", &Arguments);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  AddAttributes    = 0;
  RemoveAttributes = 0;
  // "+a +h -r" gives 0x22 to add and 0x01 to remove.
  for (Index = 0; Index < ARRAY_SIZE (kAttribFlags); Index++) {
    if (ParamListHasFlag (Arguments, kAttribFlags[Index].Flag)) {
      if (kAttribFlags[Index].Add) {
        AddAttributes |= kAttribFlags[Index].Bit;
      } else {
        RemoveAttributes |= kAttribFlags[Index].Bit;
      }
    }
  }

  Change = (AddAttributes != 0) || (RemoveAttributes != 0);
  // +r with -r puts the same bit in both masks and is refused, while +a with -r is accepted.
  if (Change && ((AddAttributes & RemoveAttributes) != 0)) {
    LEVEL2_PRINT (STR_ATTRIB_CONFLICT, u"attrib");
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  }

  // Position 0 is the command's own name, so a count of 2 means one file name. The check also
  // keeps a change from reaching the * below, which would touch the whole directory.
  if (Change && (ParamListCountPositional (Arguments) < 2)) {
    LEVEL2_PRINT (STR_LEVEL2_TOO_FEW, u"attrib");
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  }

  for (Position = 1; ; Position++) {
    Argument = ParamListGetPositional (Arguments, Position);
    if (Argument == NULL) {
      if (Position > 1) {
        break;
      }

      // Without a name, every entry of the current directory is shown.
      Argument = u"*";
    }

    List = NULL;
    // A call that succeeds but yields no list counts as not found too.
    if (EFI_ERROR (LibOpenFileList (Argument, EFI_FILE_MODE_READ, &List)) || (List == NULL)) {
      LEVEL2_PRINT (STR_LEVEL2_CANNOT_OPEN, u"attrib", Argument);
      Status = SHELL_NOT_FOUND;
    } else {
      if (!Change) {
        if (!AttribShowList (List)) {
          Status = SHELL_ABORTED;
        }
      } else {
        ChangeStatus = AttribChangeList (List, Argument, AddAttributes, RemoveAttributes);
        if (ChangeStatus != SHELL_SUCCESS) {
          Status = ChangeStatus;
        }
      }

      if (EFI_ERROR (LibFreeFileList (&List))) {
        LEVEL2_PRINT (STR_ATTRIB_CANNOT_CLOSE, u"attrib", Argument);
        Status = SHELL_NOT_FOUND;
      }
    }

    // No name at this position means that the pass for * has just run, so nothing is left to do.
    if (ParamListGetPositional (Arguments, Position) == NULL) {
      break;
    }
  }

Done:
  ParamListFree (Arguments);
  return Status;
}
