/** @file
  Shortening and normalising shell paths in place.

  Shell paths use '\' as separator and begin with a map name and ':'
  ("fs0:\dir\file").  Both routines only ever shorten the text, so they work
  inside the caller's buffer without allocating.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>

namespace {

constexpr CHAR16  mPathSeparator    = u'\\';
constexpr CHAR16  mForeignSeparator = u'/';
constexpr CHAR16  mMapNameEnd       = u':';

//
// Moves the text from Source (terminator included) down to Destination,
// which lies before it in the same string.
//
VOID
InternalPathMoveDown (
  OUT CHAR16        *Destination,
  IN  CONST CHAR16  *Source
  )
{
  do {
    *Destination++ = *Source;
  } while (*Source++ != u'\0');
}

//
// Removes the first Count characters at Position, repeatedly, for as long
// as Pattern occurs in Path.  Each removal shortens the path, so this ends.
//
VOID
InternalPathRemoveWhileFound (
  IN OUT CHAR16        *Path,
  IN     CONST CHAR16  *Pattern,
  IN     UINTN         Count
  )
{
  CHAR16  *Position;

  while ((Position = StrStr (Path, Pattern)) != NULL) {
    InternalPathMoveDown (Position, Position + Count);
  }
}

} // namespace

BOOLEAN
PathDropLastElement (
  IN OUT CHAR16  *Path
  )
{
  CHAR16  *Cut;

  if (Path == NULL) {
    return FALSE;
  }

  //
  // The cut goes after the last separator that still has an element behind
  // it, or after a map name that is followed by a relative element
  // ("fs0:a" becomes "fs0:").
  //
  Cut = NULL;
  for (CHAR16 *Walker = Path; *Walker != u'\0'; Walker++) {
    if ((Walker[1] == u'\0') || ((*Walker == mMapNameEnd) && (Walker[1] == mPathSeparator))) {
      continue;
    }

    if ((*Walker == mPathSeparator) || (*Walker == mMapNameEnd)) {
      Cut = Walker + 1;
    }
  }

  if (Cut == NULL) {
    return FALSE;
  }

  *Cut = u'\0';
  return TRUE;
}

CHAR16 *
PathNormalize (
  IN OUT CHAR16  *Path
  )
{
  CHAR16  *DotDot;
  CHAR16  *Rest;
  UINTN   Length;

  if (Path == NULL) {
    return Path;
  }

  for (CHAR16 *Walker = Path; *Walker != u'\0'; Walker++) {
    if (*Walker == mForeignSeparator) {
      *Walker = mPathSeparator;
    }
  }

  InternalPathRemoveWhileFound (Path, u"\\\\", 1);
  InternalPathRemoveWhileFound (Path, u"\\.\\", 2);

  Length = StrLen (Path);
  if ((Length >= 2) && (Path[Length - 2] == mPathSeparator) && (Path[Length - 1] == u'.')) {
    Path[Length - 1] = u'\0';
  }

  //
  // Each "\.." that is a whole element takes the element before it away.
  // A "\.." that begins a longer name ("\..x") ends the walk, even when a
  // later one would qualify.
  //
  while ((DotDot = StrStr (Path, u"\\..")) != NULL) {
    if ((DotDot[3] != mPathSeparator) && (DotDot[3] != u'\0')) {
      break;
    }

    //
    // The text after "\..\" stays where it is while the front is cut; it is
    // then moved down behind the shortened front.
    //
    Rest      = (DotDot[3] == mPathSeparator) ? DotDot + 4 : NULL;
    DotDot[1] = u'\0';
    PathDropLastElement (Path);
    if (Rest != NULL) {
      InternalPathMoveDown (Path + StrLen (Path), Rest);
    }
  }

  return Path;
}
