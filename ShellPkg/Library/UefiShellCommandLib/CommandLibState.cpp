/** @file
  Freeing the library's state when the shell image ends.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>

#include "UefiShellCommandLibInternal.h"

// Empties the command and alias lists, unlinking each record before freeing it because the link
// lies inside the record, then releases the script stack, the map list, the profile list and the
// cached collation, so both list heads are left empty and valid.
VOID
FreeCommandLibState (
  VOID
  )
{
  LIST_LINK             *Link;
  SHELL_COMMAND_RECORD  *Command;
  SHELL_ALIAS_RECORD    *Alias;

  while (!IsListEmpty (&mCommandRegistry)) {
    Link = GetFirstNode (&mCommandRegistry);
    ListUnlink (Link);
    Command = CR (Link, SHELL_COMMAND_RECORD, Link, SHELL_COMMAND_RECORD_SIGNATURE);
    PoolFree (Command->CommandString);
    PoolFree (Command);
  }

  while (!IsListEmpty (&mBuiltInAliases)) {
    Link = GetFirstNode (&mBuiltInAliases);
    ListUnlink (Link);
    Alias = BASE_CR (Link, SHELL_ALIAS_RECORD, Link);
    PoolFree (Alias->CommandString);
    PoolFree (Alias->Alias);
    PoolFree (Alias);
  }

  FreeScriptStack ();
  FreeMapList ();
  FreeProfileList ();
  ForgetCollation ();
}
