/** @file
  Finding files along the current directory and the "path" variable, and
  making relative paths absolute.
**/

#include "ShellLibInternal.h"

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>

namespace {

/// The extensions tried, in this order, for a command named without one.
constexpr CONST CHAR16  *kCommandExtensions[] = { u".NSH", u".EFI" };

/// A new string: Length characters of Directory, a '\' unless the
/// directory already ends in one, then Name without a leading '\'.
CHAR16 *
JoinPath (
  IN CONST CHAR16  *Directory,
  IN UINTN         Length,
  IN CONST CHAR16  *Name
  )
{
  UINTN   Size;
  CHAR16  *Path;

  if (*Name == u'\\') {
    Name++;
  }

  // Room for the directory, one separator and the name with its terminator: "fs0:" and "a.efi"
  // take (4 + 1) * 2 + 12 = 22 bytes.
  Size = (Length + 1) * sizeof (CHAR16) + StrSize (Name);
  Path = static_cast<CHAR16 *>(PoolAllocZeroed (Size));
  if (Path == NULL) {
    return NULL;
  }

  // Length bounds the copy because Directory may be one entry inside a longer ";" list and need
  // not end there. The zeroed buffer gives the append its empty string to start from.
  StrnCatS (Path, Size / sizeof (CHAR16), Directory, Length);
  if ((Length == 0) || (Directory[Length - 1] != u'\\')) {
    StrCatS (Path, Size / sizeof (CHAR16), u"\\");
  }

  StrCatS (Path, Size / sizeof (CHAR16), Name);
  return Path;
}

/// Candidate if it names a file that is no directory, else null (the
/// candidate is freed).
CHAR16 *
KeepIfPlainFile (
  IN CHAR16  *Candidate
  )
{
  if ((Candidate != NULL) && EFI_ERROR (NameIsPlainFile (Candidate))) {
    PoolFree (Candidate);
    return NULL;
  }

  return Candidate;
}

} // namespace

// Tries Name as given, then under the current directory, then under each entry of "path" from left
// to right, and returns the first hit as a new pool string that the caller frees. Null means no
// hit, but also a failed copy; a candidate that can't be allocated is passed over like a missing
// file.
CHAR16 *
LibFindInPath (
  IN CONST CHAR16  *Name
  )
{
  CHAR16        *RetVal;
  CONST CHAR16  *Directory;
  CONST CHAR16  *Entry;
  CONST CHAR16  *EntryEnd;

  if (Name == NULL) {
    return NULL;
  }

  RetVal = NULL;
  if (!EFI_ERROR (NameIsPlainFile (Name))) {
    return static_cast<CHAR16 *>(PoolAllocCopy (StrSize (Name), Name));
  }

  Directory = LibGetVariable (u"cwd");
  if (Directory != NULL) {
    ASSERT (RetVal == NULL);
    RetVal = KeepIfPlainFile (JoinPath (Directory, StrLen (Directory), Name));
    if (RetVal != NULL) {
      return RetVal;
    }
  }

  Directory = LibGetVariable (u"path");
  if (Directory == NULL) {
    return NULL;
  }

  // The step skips a ';' but stays on the terminator, so the loop ends there. For "a;;b" the
  // entries are "a", an empty one and "b".
  for (Entry = Directory; *Entry != u'\0'; Entry = (*EntryEnd == u';') ? EntryEnd + 1 : EntryEnd) {
    for (EntryEnd = Entry; (*EntryEnd != u'\0') && (*EntryEnd != u';'); EntryEnd++) {
    }

    // An empty entry would otherwise be joined into a path that starts at "\".
    if (EntryEnd == Entry) {
      continue;
    }

    ASSERT (RetVal == NULL);
    RetVal = KeepIfPlainFile (JoinPath (Entry, (UINTN)(EntryEnd - Entry), Name));
    if (RetVal != NULL) {
      return RetVal;
    }
  }

  return NULL;
}

// Runs the whole search once per spelling, so the extension order outranks the directory order:
// for "foo", a foo.NSH in the last "path" entry wins over a foo.EFI in the current directory. The
// caller frees the result.
CHAR16 *
LibFindCommandFile (
  IN CONST CHAR16  *FileName
  )
{
  CHAR16  *Found;
  CHAR16  *WithExtension;
  UINTN   Size;
  UINTN   Index;

  ASSERT (FileName != NULL);
  if (FileName == NULL) {
    return NULL;
  }

  Found = LibFindInPath (FileName);
  for (Index = 0; (Found == NULL) && (Index < ARRAY_SIZE (kCommandExtensions)); Index++) {
    Size          = StrSize (FileName) + StrSize (kCommandExtensions[Index]);
    WithExtension = static_cast<CHAR16 *>(PoolAllocZeroed (Size));
    if (WithExtension == NULL) {
      return NULL;
    }

    StrCatS (WithExtension, Size / sizeof (CHAR16), FileName);
    StrCatS (WithExtension, Size / sizeof (CHAR16), kCommandExtensions[Index]);
    Found = LibFindInPath (WithExtension);
    PoolFree (WithExtension);
  }

  return Found;
}

// Joins the working directory and the input, then passes the new string to PathNormalize. With
// "fs0:\boot" as the current directory, "x.efi" becomes "fs0:\boot\x.efi" and "\x.efi" becomes
// "fs0:\x.efi". A map name in the input selects that map's own current directory instead of "cwd".
CHAR16 *
PathMakeAbsolute (
  IN CONST CHAR16  *Path
  )
{
  CONST CHAR16  *Colon;
  CONST CHAR16  *Input;
  CONST CHAR16  *WorkingDirectory;
  CHAR16        *MapName;
  CHAR16        *Result;
  UINTN         KeepLength;
  UINTN         Size;

  ASSERT (Path != NULL);
  if (Path == NULL) {
    return NULL;
  }

  for (Colon = Path; (*Colon != u'\0') && (*Colon != u':'); Colon++) {
  }

  if (*Colon == u':') {
    MapName = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (Path), Path));
    if (MapName == NULL) {
      return NULL;
    }

    // Cuts the copy at the colon, so the lookup gets "fs0" for "fs0:x.efi"; Path itself is
    // constant and can't be cut.
    MapName[Colon - Path] = u'\0';
    WorkingDirectory      = CurrentDirOfMap (MapName);
    PoolFree (MapName);
    Input = Colon + 1;
  } else {
    WorkingDirectory = LibGetVariable (u"cwd");
    Input            = Path;
  }

  // With no directory to build on, the caller still gets a string of its own to free, but
  // unchanged and not normalized.
  if (WorkingDirectory == NULL) {
    return static_cast<CHAR16 *>(PoolAllocCopy (StrSize (Path), Path));
  }

  //
  // A rooted input replaces everything of the working directory but its
  // map name.
  //
  KeepLength = StrLen (WorkingDirectory);
  if ((*Input == u'\\') || (*Input == u'/')) {
    for (KeepLength = 0; (WorkingDirectory[KeepLength] != u'\0') && (WorkingDirectory[KeepLength] != u':'); KeepLength++) {
    }

    // The colon stays with the map name, so "fs0:\boot" keeps 4 characters.
    if (WorkingDirectory[KeepLength] == u':') {
      KeepLength++;
    }
  }

  // The 2 extra characters cover the separator and leave one to spare, as StrSize already counts a
  // terminator.
  Size   = (KeepLength + 2) * sizeof (CHAR16) + StrSize (Input);
  Result = static_cast<CHAR16 *>(PoolAllocZeroed (Size));
  if (Result == NULL) {
    Result = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (Path), Path));
    return (Result != NULL) ? PathNormalize (Result) : NULL;
  }

  StrnCatS (Result, Size / sizeof (CHAR16), WorkingDirectory, KeepLength);
  if ((*Input != u'\\') && (*Input != u'/')) {
    StrCatS (Result, Size / sizeof (CHAR16), u"\\");
  }

  StrCatS (Result, Size / sizeof (CHAR16), Input);
  return PathNormalize (Result);
}
