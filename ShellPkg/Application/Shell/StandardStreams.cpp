/** @file
  The shell's standard input, output and error streams.  Input is the line
  editor; output and error go to the system table's consoles, so they
  follow whatever console redirection put there.
**/

#include <Library/BaseLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "LineEditor.h"
#include "Shell.h"
#include "ShellStreams.h"

namespace {

/// Characters handed to the console per call; the text of one write goes
/// out in as few calls as this allows.
constexpr UINTN  kConsoleChunkChars = 256;

constexpr CHAR16  kByteOrderMark = 0xFEFF;

///
/// Writes the Size bytes of Buffer to Console as text.  A writer's buffer
/// is a byte count and need not end in a NUL, so the text is copied out in
/// terminated pieces; a NUL inside it carries no text and is left out.
///
EFI_STATUS
StreamWriteToConsole (
  IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *Console,
  IN UINTN                            Size,
  IN CONST VOID                       *Buffer,
  IN BOOLEAN                          SkipMark
  )
{
  CHAR16       Chunk[kConsoleChunkChars + 1];
  CONST UINT8  *Next;
  UINTN        Remaining;
  UINTN        Used;
  CHAR16       Character;
  EFI_STATUS   Status;

  Next      = static_cast<CONST UINT8 *>(Buffer);
  Remaining = Size / sizeof (CHAR16);
  if (SkipMark && (Remaining > 0) && (LoadU16 (Next) == kByteOrderMark)) {
    Next += sizeof (CHAR16);
    Remaining--;
  }

  Status = EFI_SUCCESS;
  Used   = 0;
  while (Remaining > 0) {
    Character = LoadU16 (Next);
    Next     += sizeof (CHAR16);
    Remaining--;
    if (Character != 0) {
      Chunk[Used++] = Character;
    }

    if ((Used == kConsoleChunkChars) || ((Remaining == 0) && (Used > 0))) {
      Chunk[Used] = 0;
      Used        = 0;
      Status      = Console->OutputString (Console, Chunk);
      if (EFI_ERROR (Status)) {
        break;
      }
    }
  }

  return Status;
}

EFI_STATUS
EFIAPI
StdOutWrite (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  IN     VOID               *Buffer
  )
{
  (VOID)This;
  if ((ShellInfoObject.ShellInitSettings.Options & SHELL_OPTION_NOCONSOLEOUT) != 0) {
    return EFI_UNSUPPORTED;
  }

  return StreamWriteToConsole (gST->ConOut, *Size, Buffer, TRUE);
}

EFI_STATUS
EFIAPI
StdErrWrite (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  IN     VOID               *Buffer
  )
{
  (VOID)This;
  return StreamWriteToConsole (gST->StdErr, *Size, Buffer, FALSE);
}

} // namespace

constinit EFI_FILE_PROTOCOL  ShellStdInFile  = StreamStaticFile (StdInLineEditorRead, StreamReadWriteUnsupported);
constinit EFI_FILE_PROTOCOL  ShellStdOutFile = StreamStaticFile (StreamReadWriteUnsupported, StdOutWrite);
constinit EFI_FILE_PROTOCOL  ShellStdErrFile = StreamStaticFile (StreamReadWriteUnsupported, StdErrWrite);
