/** @file
  What the first word of a command line names: a map change, a script, an
  application or nothing; and which commands only make sense in scripts.
**/

#include "CommandLineExecution.h"

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/ShellCommandLib.h>
#include <Library/ShellLib.h>

#include "ArgumentSplitting.h"

namespace {

/// The commands that move a script's current line; they fail a script
/// when they fail.
constexpr CONST CHAR16  *kFlowControlCommands[] = {
  u"for", u"endfor", u"if", u"else", u"endif", u"goto"
};

constexpr CONST CHAR16  kScriptExtension[] = u".NSH";

} // namespace

BOOLEAN
IsFlowControlCommand (
  IN CONST CHAR16  *Name
  )
{
  UINTN  Index;

  for (Index = 0; Index < ARRAY_SIZE (kFlowControlCommands); Index++) {
    if (CommandLibNameCompare (Name, kFlowControlCommands[Index]) == 0) {
      return TRUE;
    }
  }

  return FALSE;
}

SHELL_COMMAND_TYPE
ClassifyCommandWord (
  IN CONST CHAR16  *Word
  )
{
  UINTN               Length;
  CONST CHAR16        *Walker;
  CHAR16              *Found;
  UINTN               FoundLength;
  SHELL_COMMAND_TYPE  Type;

  Length = StrLen (Word);
  if ((Length > 0) && (Word[Length - 1] == u':')) {
    for (Walker = Word; (*Walker != u' ') && (*Walker != u':'); Walker++) {
    }

    return (Walker == Word + Length - 1) ? CommandTypeMapChange : CommandTypeUnknown;
  }

  Found = LibFindCommandFile (Word);
  if (Found == NULL) {
    return CommandTypeUnknown;
  }

  FoundLength = StrLen (Found);
  Type        = CommandTypeApplication;
  if ((FoundLength > 4) && (CommandLibNameCompare (Found + FoundLength - 4, kScriptExtension) == 0)) {
    Type = CommandTypeScript;
  }

  PoolFree (Found);
  return Type;
}

CHAR16 *
CommandWordOf (
  IN  CONST CHAR16        *Line,
  OUT SHELL_COMMAND_TYPE  *Type
  )
{
  CHAR16  *Word;
  CHAR16  *Walker;
  UINTN   Size;

  Size = StrSize (Line);
  Word = static_cast<CHAR16 *>(PoolAllocZeroed (Size));
  if (Word == NULL) {
    return NULL;
  }

  Walker = const_cast<CHAR16 *>(Line);
  if (EFI_ERROR (SplitNextArgument (&Walker, &Word, Size, TRUE))) {
    Word[0] = u'\0';
    *Type   = CommandTypeUnknown;
  } else {
    *Type = IsKnownCommand (Word) ? CommandTypeInternal : ClassifyCommandWord (Word);
  }

  return Word;
}
