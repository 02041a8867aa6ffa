/** @file
  The argument parser: a command's argument vector against its option
  table into a list of flags, values and positional arguments.
**/

#include "ShellLibInternal.h"

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>

namespace {

/// The parse in progress: the list, the flag waiting for its values, how
/// many it still takes, and the size of its value buffer.
struct PARSE_STATE {
  // Filled from the front, so it runs from newest to oldest and a search from the head meets the
  // last given flag first.
  LIST_LINK           *List;
  // Belongs to the parse until InsertPending puts it into List, so the error path has to free it
  // separately.
  SHELL_PARSED_ARG    *Pending;
  UINTN               ValuesExpected;
  // Bytes allocated for the pending value, not the length of its text; PoolRealloc needs it as the
  // old size.
  UINTN               ValueSize;
  // Advances only for positionals; flags and their values do not use up a number.
  UINTN               NextPosition;
};

/// A rest-of-line flag takes every value up to the next flag.
constexpr UINTN  kUnlimitedValues = MAX_UINTN;

CHAR16 *
CopyText (
  IN CONST CHAR16  *Text
  )
{
  return static_cast<CHAR16 *>(PoolAllocCopy (StrSize (Text), Text));
}

VOID
FreeNode (
  IN SHELL_PARSED_ARG  *Node
  )
{
  if (Node->FlagText != NULL) {
    PoolFree (Node->FlagText);
  }

  if (Node->ValueText != NULL) {
    PoolFree (Node->ValueText);
  }

  PoolFree (Node);
}

// Runs when a new flag arrives, when the last expected value is in, and at the end of the
// arguments. Clearing Pending records that the list now owns the node, which keeps the error path
// from freeing it twice.
VOID
InsertPending (
  IN OUT PARSE_STATE  *State
  )
{
  if (State->Pending != NULL) {
    ListPushFront (State->List, &State->Pending->Link);
    State->Pending = NULL;
  }
}

/// The kind the table (or the two fixed flags) gives Argument, or
/// OptionKindEnd when it is not an option of the command.
UINT32
OptionKindOf (
  IN CONST SHELL_OPTION_SPEC  *Table,
  IN CONST CHAR16             *Argument
  )
{
  CONST SHELL_OPTION_SPEC  *Row;

  //
  // Help and page break are options of every command, and only in exactly
  // this spelling.
  //
  if ((WideStrCompare (Argument, u"-?") == 0) || (WideStrCompare (Argument, u"-b") == 0)) {
    return OptionKindFlag;
  }

  // Rows are tried in table order and the first match wins. A joined-value row matches by prefix,
  // so a row "-a" placed before a row "-all" also takes the argument "-all".
  for (Row = Table; (Row != NULL) && (Row->Flag != NULL); Row++) {
    if (Row->Kind == OptionKindJoinedValue) {
      if ((WideStrCompareN (Argument, Row->Flag, StrLen (Row->Flag)) == 0) ||
          ShellLibNoCasePrefix (Argument, Row->Flag))
      {
        return Row->Kind;
      }
    } else if (ShellLibNoCaseEqual (Argument, Row->Flag)) {
      return Row->Kind;
    }
  }

  return OptionKindEnd;
}

EFI_STATUS
AddFlag (
  IN OUT PARSE_STATE   *State,
  IN     CONST CHAR16  *Argument,
  IN     UINT32        Kind
  )
{
  SHELL_PARSED_ARG  *Node;

  // A new flag ends the one before it, even if that one took fewer values than its kind allows.
  // This has to happen before Pending is overwritten below, or the earlier node would be lost.
  InsertPending (State);
  Node = static_cast<SHELL_PARSED_ARG *>(PoolAllocZeroed (sizeof (SHELL_PARSED_ARG)));
  if (Node == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Node->FlagText = CopyText (Argument);
  Node->Kind     = Kind;
  Node->Position = SHELL_ARG_NO_POSITION;
  if (Node->FlagText == NULL) {
    FreeNode (Node);
    return EFI_OUT_OF_RESOURCES;
  }

  switch (Kind) {
    case OptionKindValue:
    case OptionKindTimeOffset:
      State->ValuesExpected = 1;
      break;
    case OptionKindTwoValues:
      State->ValuesExpected = 2;
      break;
    case OptionKindRestOfLine:
      State->ValuesExpected = kUnlimitedValues;
      break;
    default:
      // Other kinds wait for no further argument, so the node is complete. A joined value stays
      // inside FlagText, and ParamListGetValue finds it behind the key.
      ListPushFront (State->List, &Node->Link);
      return EFI_SUCCESS;
  }

  State->Pending   = Node;
  State->ValueSize = 0;
  return EFI_SUCCESS;
}

EFI_STATUS
AppendValue (
  IN OUT PARSE_STATE   *State,
  IN     CONST CHAR16  *Argument
  )
{
  SHELL_PARSED_ARG  *Node;
  UINTN             NewSize;
  CHAR16            *Value;

  Node    = State->Pending;
  // Each round adds the argument with its terminator and room for a separating blank. "ab" takes 0
  // + 6 + 2 = 8 bytes, and a following "c" makes 8 + 4 + 2 = 14, where "ab c" needs 10.
  NewSize = State->ValueSize + StrSize (Argument) + sizeof (CHAR16);
  Value   = static_cast<CHAR16 *>(PoolRealloc (State->ValueSize, NewSize, Node->ValueText));
  // ValueText is not touched before the allocation has succeeded, so on failure the pending node
  // still holds its old buffer and the error path frees both.
  if (Value == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  // The first value is copied, since a new buffer holds no terminated string for StrCatS to
  // extend. Later values are joined to it with one blank.
  if (Node->ValueText == NULL) {
    StrCpyS (Value, NewSize / sizeof (CHAR16), Argument);
  } else {
    StrCatS (Value, NewSize / sizeof (CHAR16), u" ");
    StrCatS (Value, NewSize / sizeof (CHAR16), Argument);
  }

  Node->ValueText  = Value;
  State->ValueSize = NewSize;
  // A rest-of-line flag is not counted down and stays pending until the next flag or the end. For
  // the other kinds, reaching zero closes the flag, and the plain arguments that follow become
  // positionals.
  if (State->ValuesExpected != kUnlimitedValues) {
    State->ValuesExpected--;
    if (State->ValuesExpected == 0) {
      InsertPending (State);
    }
  }

  return EFI_SUCCESS;
}

EFI_STATUS
AddPositional (
  IN OUT PARSE_STATE   *State,
  IN     CONST CHAR16  *Argument
  )
{
  SHELL_PARSED_ARG  *Node;

  //
  // "^-x" is how a positional that begins like a flag is written.
  //
  if ((Argument[0] == u'^') && ((Argument[1] == u'+') || (Argument[1] == u'-') || (Argument[1] == u'/'))) {
    Argument++;
  }

  Node = static_cast<SHELL_PARSED_ARG *>(PoolAllocZeroed (sizeof (SHELL_PARSED_ARG)));
  if (Node == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Node->Kind      = OptionKindPositional;
  Node->ValueText = CopyText (Argument);
  // Positions count from 0 in argument order, so lookups by number are not affected by the list's
  // reversed order. The parse starts at Argv[0], so the command name normally takes position 0.
  Node->Position  = State->NextPosition;
  if (Node->ValueText == NULL) {
    FreeNode (Node);
    return EFI_OUT_OF_RESOURCES;
  }

  State->NextPosition++;
  ListPushFront (State->List, &Node->Link);
  return EFI_SUCCESS;
}

} // namespace

// Frees the nodes, their texts and the head itself, so List is invalid afterwards. Null is
// accepted because ShellLibParseArguments yields a null list when there are no arguments.
VOID
ParamListFree (
  IN LIST_LINK  *List OPTIONAL
  )
{
  LIST_LINK  *Link;

  if (List == NULL) {
    return;
  }

  while (!IsListEmpty (List)) {
    Link = GetFirstNode (List);
    ListUnlink (Link);
    FreeNode (BASE_CR (Link, SHELL_PARSED_ARG, Link));
  }

  PoolFree (List);
}

// *List is null on every failure. *Problem is written only when an argument looks like a flag but
// the table does not know it, which returns EFI_VOLUME_CORRUPTED; the caller owns that copy, and
// it is null if it could not be allocated. On other returns *Problem keeps what the caller put
// there.
EFI_STATUS
ParseArgvToParamList (
  IN  CONST SHELL_OPTION_SPEC  *Table,
  OUT LIST_LINK                **List,
  OUT CHAR16                   **Problem OPTIONAL,
  IN  BOOLEAN                  AutoPageBreak,
  IN  CONST CHAR16             **Argv,
  IN  UINTN                    Argc,
  IN  BOOLEAN                  AllowNumbers
  )
{
  PARSE_STATE   State;
  EFI_STATUS    Status;
  UINTN         Index;
  CONST CHAR16  *Argument;
  UINT32        Kind;

  ASSERT (Argv != NULL);
  *List = NULL;
  if (Argv == NULL) {
    return EFI_INVALID_PARAMETER;
  }

  State = {};
  State.List = static_cast<LIST_LINK *>(PoolAlloc (sizeof (LIST_LINK)));
  if (State.List == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  ListInit (State.List);
  Status = EFI_SUCCESS;
  for (Index = 0; Index < Argc; Index++) {
    Argument = Argv[Index];
    if (Argument == NULL) {
      continue;
    }

    // The order of these tests settles what an argument is. A known option is a flag even while
    // the pending flag still wants a value; after that the pending flag has first claim. For a
    // time-offset flag "-5:30" is such a value if AllowNumbers is set.
    Kind = OptionKindOf (Table, Argument);
    if (Kind != OptionKindEnd) {
      Status = AddFlag (&State, Argument, Kind);
    } else if ((State.Pending != NULL) &&
               !ArgLooksLikeFlag (Argument, State.Pending->Kind == OptionKindTimeOffset, AllowNumbers))
    {
      Status = AppendValue (&State, Argument);
    } else if (ArgLooksLikeFlag (Argument, FALSE, AllowNumbers)) {
      if (Problem != NULL) {
        *Problem = CopyText (Argument);
      }

      Status = EFI_VOLUME_CORRUPTED;
    } else {
      Status = AddPositional (&State, Argument);
    }

    if (EFI_ERROR (Status)) {
      goto Done;
    }
  }

  // The last flag may still be waiting for values. It enters the list with those it has, and with
  // a null ValueText if there were none.
  InsertPending (&State);
  if (AutoPageBreak && ParamListHasFlag (State.List, u"-b")) {
    if (gEfiShellProtocol != NULL) {
      gEfiShellProtocol->EnablePageBreak ();
    } else if (mEfiShellEnvironment2 != NULL) {
      mEfiShellEnvironment2->EnablePageBreak (1, FALSE);
    }
  }

Done:
  if (EFI_ERROR (Status)) {
    if (State.Pending != NULL) {
      FreeNode (State.Pending);
    }

    ParamListFree (State.List);
    return Status;
  }

  *List = State.List;
  return EFI_SUCCESS;
}

EFI_STATUS
ShellLibParseArguments (
  IN  CONST SHELL_OPTION_SPEC  *Table,
  OUT LIST_LINK                **List,
  OUT CHAR16                   **Problem OPTIONAL,
  IN  BOOLEAN                  AutoPageBreak,
  IN  BOOLEAN                  AllowNumbers
  )
{
  CONST CHAR16  **Argv;
  UINTN         Argc;

  //
  // Every command wants "-b" to work, so page break on request is always
  // enabled whatever the caller passes.
  //
  (VOID)AutoPageBreak;
  if (gEfiShellParametersProtocol != NULL) {
    Argv = const_cast<CONST CHAR16 **>(gEfiShellParametersProtocol->Argv);
    Argc = gEfiShellParametersProtocol->Argc;
  } else {
    ASSERT (mEfiShellInterface != NULL);
    if (mEfiShellInterface == NULL) {
      *List = NULL;
      return EFI_NOT_FOUND;
    }

    Argv = const_cast<CONST CHAR16 **>(mEfiShellInterface->Argv);
    Argc = mEfiShellInterface->Argc;
  }

  // No arguments at all is a success with a null list, which the ParamList accessors treat as
  // empty.
  if (Argc == 0) {
    *List = NULL;
    return EFI_SUCCESS;
  }

  return ParseArgvToParamList (Table, List, Problem, TRUE, Argv, Argc, AllowNumbers);
}
