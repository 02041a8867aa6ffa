/** @file
  Cutting a command line into arguments and the shell-parameters
  bookkeeping around it.
**/

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/MemoryAllocationLib.h>

#include "ArgumentSplitting.h"
#include "CommandLineExecution.h"

/// The end of the parameter that starts at Start: the first blank or NUL
/// outside a quoted section that no '^' hides.  Null when a quote is not
/// closed.
static CHAR16 *
FindParameterEnd (
  IN CHAR16  *Start
  )
{
  CHAR16   *End;
  BOOLEAN  Quoted;

  Quoted = FALSE;
  for (End = Start; *End != u'\0'; End++) {
    if (*End == u'^') {
      //
      // A caret at the very end hides nothing.
      //
      if (End[1] != u'\0') {
        End++;
      }
    } else if (*End == u'"') {
      Quoted = (BOOLEAN) !Quoted;
    } else if ((*End == u' ') && !Quoted) {
      break;
    }
  }

  // Quotes may open and close in mid-word: "b c"d e ends before e, as the blank between b and c is
  // quoted. The quotes and carets are still in the text here; CleanParameter takes them out later.
  return Quoted ? NULL : End;
}

/// Removes each '^' (keeping the character after it as it is) and, with
/// StripQuotes, each double quote of Text, in place.
static VOID
CleanParameter (
  IN OUT CHAR16  *Text,
  IN     BOOLEAN StripQuotes
  )
{
  CONST CHAR16  *Read;
  CHAR16        *Write;

  // Write never gets ahead of Read, so the text can shrink in its own buffer without overwriting
  // characters still to be read.
  Write = Text;
  for (Read = Text; *Read != u'\0'; Read++) {
    if (*Read == u'^') {
      // A caret with nothing after it is dropped. Stepping over it as usual would carry Read past
      // the terminator.
      if (Read[1] == u'\0') {
        break;
      }

      // The character after the caret is copied without the quote test, so a^"b becomes a"b even
      // when quotes are stripped.
      Read++;
    } else if ((*Read == u'"') && StripQuotes) {
      continue;
    }

    *Write++ = *Read;
  }

  *Write = u'\0';
}

EFI_STATUS
SplitNextArgument (
  IN OUT CHAR16   **Walker,
  IN OUT CHAR16   **TempParameter,
  IN     UINTN    Length,
  IN     BOOLEAN  StripQuotes
  )
{
  CHAR16  *Start;
  CHAR16  *End;
  UINTN   Count;

  // At least one character of room is required, because the limit computed below, Length / sizeof
  // (CHAR16) - 1, would wrap around for a smaller Length.
  if ((Walker == NULL) || (*Walker == NULL) || (TempParameter == NULL) || (*TempParameter == NULL) ||
      (Length < sizeof (CHAR16)))
  {
    return EFI_INVALID_PARAMETER;
  }

  for (Start = *Walker; *Start == u' '; Start++) {
  }

  if (*Start == u'\0') {
    *Walker = NULL;
    return EFI_INVALID_PARAMETER;
  }

  End = FindParameterEnd (Start);
  if (End == NULL) {
    *Walker = NULL;
    return EFI_NOT_FOUND;
  }

  Count = (UINTN)(End - Start);
  // One character is kept back for the terminator: a Length of 8 bytes takes at most 3 characters.
  // A longer parameter is cut, yet *Walker still moves to its real end, so the rest is lost and
  // does not turn up as the next argument. The limit applies to the raw text, carets and quotes
  // included.
  if (Count > Length / sizeof (CHAR16) - 1) {
    Count = Length / sizeof (CHAR16) - 1;
  }

  CopyBytes (*TempParameter, Start, Count * sizeof (CHAR16));
  (*TempParameter)[Count] = u'\0';
  *Walker = End;

  // Cleaning works on the copy only; the caller's line stays as it was, which lets
  // SplitCommandLineToArgv walk the same line twice.
  CleanParameter (*TempParameter, StripQuotes);
  return EFI_SUCCESS;
}

VOID
FreeSplitArguments (
  IN CHAR16  **Argv OPTIONAL,
  IN UINTN   Argc
  )
{
  if (Argv == NULL) {
    return;
  }

  for (UINTN Index = 0; Index < Argc; Index++) {
    if (Argv[Index] != NULL) {
      PoolFree (Argv[Index]);
    }
  }

  PoolFree (Argv);
}

EFI_STATUS
SplitCommandLineToArgv (
  IN  CONST CHAR16  *CommandLine OPTIONAL,
  IN  BOOLEAN       StripQuotes,
  OUT CHAR16        ***Argv,
  OUT UINTN         *Argc
  )
{
  EFI_STATUS  Status;
  CHAR16      *Copy;
  CHAR16      *Line;
  CHAR16      *Scratch;
  CHAR16      *Walker;
  CHAR16      **Array;
  UINTN       Size;
  UINTN       Count;
  UINTN       Index;

  ASSERT (Argv != NULL);
  ASSERT (Argc != NULL);
  *Argv = NULL;
  *Argc = 0;
  if ((CommandLine == NULL) || (*CommandLine == u'\0')) {
    return EFI_SUCCESS;
  }

  Array   = NULL;
  Index   = 0;
  Scratch = NULL;
  // The split works on a private copy because the trim modifies its text. Copy keeps the
  // allocation's address for the final free, while Line is handed to TrimBlanks by address.
  Copy    = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (CommandLine), CommandLine));
  if (Copy == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  Line = Copy;
  TrimBlanks (&Line);
  // A line of blanks succeeds with Array still null, so the outputs keep the null Argv and zero
  // Argc set above.
  if (*Line == u'\0') {
    Status = EFI_SUCCESS;
    goto Done;
  }

  // No parameter can be longer than the whole line, so a scratch buffer of the line's size never
  // cuts one.
  Size    = StrSize (Line);
  Scratch = static_cast<CHAR16 *>(PoolAllocZeroed (Size));
  if (Scratch == NULL) {
    Status = EFI_OUT_OF_RESOURCES;
    goto Done;
  }

  //
  // The first pass only counts; it stops at an unclosed quote, which the
  // second pass then reports.
  //
  Count = 0;
  for (Walker = Line; (Walker != NULL) && (*Walker != u'\0'); Count++) {
    // StripQuotes does not matter for the count, since a parameter's end is found before its
    // quotes are removed. An empty pair of quotes counts as an argument too.
    if (EFI_ERROR (SplitNextArgument (&Walker, &Scratch, Size, TRUE))) {
      break;
    }
  }

  // The extra zeroed entry leaves a null pointer after the last argument.
  Array = static_cast<CHAR16 **>(PoolAllocZeroed ((Count + 1) * sizeof (CHAR16 *)));
  if (Array == NULL) {
    Status = EFI_OUT_OF_RESOURCES;
    goto Done;
  }

  Status = EFI_SUCCESS;
  Walker = Line;
  while ((Walker != NULL) && (*Walker != u'\0')) {
    ZeroBytes (Scratch, Size);
    // Reaching Count with text left means the first pass stopped early. For a "b the count is 1,
    // so the second round fails here and the whole line is rejected.
    if ((Index == Count) || EFI_ERROR (SplitNextArgument (&Walker, &Scratch, Size, StripQuotes))) {
      Status = EFI_INVALID_PARAMETER;
      break;
    }

    Array[Index] = static_cast<CHAR16 *>(PoolAllocCopy (StrSize (Scratch), Scratch));
    if (Array[Index] == NULL) {
      Status = EFI_OUT_OF_RESOURCES;
      break;
    }

    Index++;
  }

Done:
  if (EFI_ERROR (Status)) {
    // Index counts only the finished strings, so a failed copy is not among those freed. Array is
    // still null if the failure came before its allocation, which FreeSplitArguments accepts.
    FreeSplitArguments (Array, Index);
  } else if (Array != NULL) {
    *Argv = Array;
    *Argc = Index;
  }

  if (Scratch != NULL) {
    PoolFree (Scratch);
  }

  PoolFree (Copy);
  return Status;
}

VOID
PutBackArgv (
  IN OUT EFI_SHELL_PARAMETERS_PROTOCOL  *Parameters,
  IN OUT CHAR16                         ***OldArgv,
  IN OUT UINTN                          *OldArgc
  )
{
  ASSERT (Parameters != NULL);
  // The current strings must be freed before the fields are overwritten. Afterwards Parameters
  // owns the old array again, and clearing the caller's variables leaves it a single owner.
  FreeSplitArguments (Parameters->Argv, Parameters->Argc);
  Parameters->Argv = *OldArgv;
  Parameters->Argc = *OldArgc;
  *OldArgv         = NULL;
  *OldArgc         = 0;
}
