/** @file
  The accessors of a parsed-argument list.

  A joined-value flag ("-a" given as "-arh") is matched as a prefix under
  the same case rule by which the parser recognised it, so that every
  spelling the parser accepted is found again here.
**/

#include "ShellLibInternal.h"

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>

namespace {

CONST SHELL_PARSED_ARG *
NodeOf (
  IN CONST LIST_LINK  *Link
  )
{
  return BASE_CR (Link, SHELL_PARSED_ARG, Link);
}

/// The node of the last given flag Key, or null.
CONST SHELL_PARSED_ARG *
FindFlag (
  IN CONST LIST_LINK  *List,
  IN CONST CHAR16     *Key
  )
{
  CONST LIST_LINK         *Link;
  CONST SHELL_PARSED_ARG  *Node;

  if ((List == NULL) || (Key == NULL)) {
    return NULL;
  }

  for (Link = GetFirstNode (List); !ListIsHead (List, Link); Link = ListNext (List, Link)) {
    Node = NodeOf (Link);
    if (Node->FlagText == NULL) {
      continue;
    }

    if (Node->Kind == OptionKindJoinedValue) {
      if ((WideStrCompareN (Node->FlagText, Key, StrLen (Key)) == 0) ||
          ShellLibNoCasePrefix (Node->FlagText, Key))
      {
        return Node;
      }
    } else if (ShellLibNoCaseEqual (Key, Node->FlagText)) {
      return Node;
    }
  }

  return NULL;
}

} // namespace

BOOLEAN
ParamListHasFlag (
  IN CONST LIST_LINK  *List OPTIONAL,
  IN CONST CHAR16     *Key OPTIONAL
  )
{
  return FindFlag (List, Key) != NULL;
}

CONST CHAR16 *
ParamListGetValue (
  IN CONST LIST_LINK  *List OPTIONAL,
  IN CONST CHAR16     *Key OPTIONAL
  )
{
  CONST SHELL_PARSED_ARG  *Node;

  Node = FindFlag (List, Key);
  if (Node == NULL) {
    return NULL;
  }

  if (Node->Kind == OptionKindJoinedValue) {
    return Node->FlagText + StrLen (Key);
  }

  return Node->ValueText;
}

CONST CHAR16 *
ParamListGetPositional (
  IN CONST LIST_LINK  *List OPTIONAL,
  IN UINTN            Position
  )
{
  CONST LIST_LINK         *Link;
  CONST SHELL_PARSED_ARG  *Node;

  if (List == NULL) {
    return NULL;
  }

  for (Link = GetFirstNode (List); !ListIsHead (List, Link); Link = ListNext (List, Link)) {
    Node = NodeOf (Link);
    if ((Node->FlagText == NULL) && (Node->Position == Position)) {
      return Node->ValueText;
    }
  }

  return NULL;
}

UINTN
ParamListCountPositional (
  IN CONST LIST_LINK  *List OPTIONAL
  )
{
  CONST LIST_LINK  *Link;
  UINTN            Count;

  if (List == NULL) {
    return 0;
  }

  Count = 0;
  for (Link = GetFirstNode (List); !ListIsHead (List, Link); Link = ListNext (List, Link)) {
    if (NodeOf (Link)->FlagText == NULL) {
      Count++;
    }
  }

  return Count;
}
