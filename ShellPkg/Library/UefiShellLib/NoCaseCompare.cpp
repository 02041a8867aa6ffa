/** @file
  Case-insensitive compares of names and prefixes through the collation
  protocol, so that flags, map names and file names follow one rule.
**/

#include "ShellLibInternal.h"

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/SortLib.h>

BOOLEAN
ShellLibNoCaseEqual (
  IN CONST CHAR16  *First,
  IN CONST CHAR16  *Second
  )
{
  return CollationCompare (&First, &Second) == 0;
}

BOOLEAN
ShellLibNoCasePrefix (
  IN CONST CHAR16  *Text,
  IN CONST CHAR16  *Prefix
  )
{
  UINTN    PrefixLength;
  CHAR16   *Head;
  BOOLEAN  Equal;

  PrefixLength = StrLen (Prefix);
  if (StrnLenS (Text, PrefixLength + 1) < PrefixLength) {
    return FALSE;
  }

  //
  // The collation compares whole strings, so the head of Text is compared
  // as a string of its own.
  //
  Head = static_cast<CHAR16 *>(PoolAllocCopy ((PrefixLength + 1) * sizeof (CHAR16), Text));
  if (Head == NULL) {
    return FALSE;
  }

  Head[PrefixLength] = u'\0';
  Equal              = ShellLibNoCaseEqual (Head, Prefix);
  PoolFree (Head);
  return Equal;
}
