/** @file
  The "type" command: prints files as text, ASCII or UCS-2 (chosen by the
  byte-order mark unless -a or -u forces it), with control characters
  shown as dots.
**/

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>

#include "UefiShellLevel3CommandsLib.h"

namespace {

// Prints each named file to standard output in chunks of fixed size. RunCommandType settles
// whether an encoding is forced and opens each argument as a pattern, TypeFileList turns away
// directories and files that did not open, and TypeOneFile reads, renders and writes the rest. The
// encoding is fixed at a file's first chunk and kept to its end. A failure inside one list does
// not stop the other files of that list, but files of later arguments are then no longer printed.
constexpr SHELL_OPTION_SPEC  kTypeOptions[] = {
  { u"-a", OptionKindFlag },
  { u"-u", OptionKindFlag },
  { NULL,  OptionKindEnd  }
};

/// What type reads at a time.
constexpr UINTN  kTypeChunkSize = 0x20000;

/// Prints one open file.  Encoding is the forced one, or null to let the
/// first chunk decide.
SHELL_STATUS
TypeOneFile (
  IN SHELL_FILE_HANDLE    Handle,
  IN CONST CHAR16         *FileName,
  IN CONST TYPE_ENCODING  *Forced OPTIONAL
  )
{
  UINT8          *Chunk;
  CHAR16         *Text;
  UINTN          Size;
  TYPE_ENCODING  Encoding;
  BOOLEAN        First;
  SHELL_STATUS   Status;

  Chunk  = static_cast<UINT8 *>(PoolAllocZeroed (kTypeChunkSize));
  // Rendering can double the length when every byte is a line feed, so the 131072 bytes of a chunk
  // need 262144 characters and a terminator.
  Text   = static_cast<CHAR16 *>(PoolAlloc ((2 * kTypeChunkSize + 1) * sizeof (CHAR16)));
  Status = SHELL_SUCCESS;
  // The seek makes printing start at the beginning wherever the handle stood. Both buffers are
  // checked together, and the exit frees whichever one was allocated.
  if ((Chunk == NULL) || (Text == NULL) || EFI_ERROR (ShellFileSeekStart (Handle))) {
    LEVEL3_PRINT (STR_LEVEL3_OPERATION_FAILED, u"type", FileName);
    Status = SHELL_INVALID_PARAMETER;
    goto Done;
  }

  Encoding = TypeEncodingAscii;
  First    = TRUE;
  // A read shorter than the chunk size marks the end of the file. A file of exactly 131072 bytes
  // therefore takes a second pass that reads 0 bytes and prints nothing, and an empty file takes a
  // single pass.
  do {
    // The read replaces Size with the number of bytes it got, so the full size must be set again
    // on each pass.
    Size = kTypeChunkSize;
    if (EFI_ERROR (LibFileRead (Handle, &Size, Chunk))) {
      LEVEL3_PRINT (STR_LEVEL3_OPERATION_FAILED, u"type", FileName);
      Status = SHELL_INVALID_PARAMETER;
      break;
    }

    // The mark stands only at the start of a file, so testing later chunks could switch the
    // encoding midway. A forced encoding skips the test: with -a, the two bytes of a mark print as
    // dots.
    if (First) {
      Encoding = (Forced != NULL) ? *Forced : TypeDetectEncoding (Chunk, Size);
      First    = FALSE;
    }

    // The chunk size is even, so a full chunk read from the start never splits a UCS-2 character.
    TypeRenderChunk (Chunk, Size, Encoding, Text);
    WriteToStdOut (Text);
  } while ((Size == kTypeChunkSize) && !LibExecutionBreakPending ());

  // This also runs after a failed read, so what follows starts on a new line.
  WriteToStdOut (u"\r\n");

Done:
  if (Chunk != NULL) {
    PoolFree (Chunk);
  }

  if (Text != NULL) {
    PoolFree (Text);
  }

  return Status;
}

/// Prints every file of the list that is no directory.
SHELL_STATUS
TypeFileList (
  IN EFI_SHELL_FILE_INFO  *Files,
  IN CONST TYPE_ENCODING  *Forced OPTIONAL
  )
{
  LIST_LINK     *Link;
  SHELL_STATUS  Status;
  SHELL_STATUS  FileStatus;

  Status = SHELL_SUCCESS;
  for (Link = GetFirstNode (&Files->Link); !ListIsHead (&Files->Link, Link) && !LibExecutionBreakPending ();
       Link = ListNext (&Files->Link, Link))
  {
    EFI_SHELL_FILE_INFO  *File = BASE_CR (Link, EFI_SHELL_FILE_INFO, Link);

    // The handle is checked before the file is used. A file without Info cannot be recognised as a
    // directory and is printed as a file.
    if (EFI_ERROR (File->Status) || (File->Handle == NULL)) {
      LEVEL3_PRINT (STR_LEVEL3_CANNOT_OPEN, u"type", File->FullName);
      Status = SHELL_NOT_FOUND;
    } else if ((File->Info != NULL) && ((File->Info->Attribute & EFI_FILE_DIRECTORY) != 0)) {
      LEVEL3_PRINT (STR_LEVEL3_IS_DIRECTORY, u"type", File->FullName);
      Status = SHELL_NOT_FOUND;
    } else {
      FileStatus = TypeOneFile (File->Handle, File->FullName, Forced);
      // The latest failure is kept, and a later file that prints well does not clear it.
      if (FileStatus != SHELL_SUCCESS) {
        Status = FileStatus;
      }
    }
  }

  return Status;
}

} // namespace

SHELL_STATUS
EFIAPI
RunCommandType (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  LIST_LINK            *Arguments;
  EFI_SHELL_FILE_INFO  *Files;
  TYPE_ENCODING        Forced;
  CONST TYPE_ENCODING  *ForcedOrNull;
  EFI_STATUS           OpenStatus;
  SHELL_STATUS         Status;
  SHELL_STATUS         ListStatus;
  UINTN                Position;
  UINTN                Count;
  BOOLEAN              Stop;

  CommandHandlerSetUp ();
  Status = Level3ParseArguments (kTypeOptions, FALSE, u"type", &Arguments);
  if (Status != SHELL_SUCCESS) {
    return Status;
  }

  Count = ParamListCountPositional (Arguments);
  Stop  = FALSE;
  // The conflict needs Stop because there may be files to open; with too few arguments Count is
  // below 2 and the loop does not run anyway.
  if (ParamListHasFlag (Arguments, u"-a") && ParamListHasFlag (Arguments, u"-u")) {
    LEVEL3_PRINT (STR_LEVEL3_INVALID_ARGUMENT, u"type", u"-a & -u");
    Stop   = TRUE;
    Status = SHELL_INVALID_PARAMETER;
  } else if (Count < 2) {
    LEVEL3_PRINT (STR_LEVEL3_TOO_FEW, u"type");
    Status = SHELL_INVALID_PARAMETER;
  }

  // Forced falls back to ASCII when neither flag is given, but the pointer is then null and the
  // value is not used. The pointer refers to this function's local, which outlives every call that
  // gets it.
  Forced       = ParamListHasFlag (Arguments, u"-u") ? TypeEncodingUcs2 : TypeEncodingAscii;
  ForcedOrNull = (ParamListHasFlag (Arguments, u"-a") || ParamListHasFlag (Arguments, u"-u")) ? &Forced : NULL;

  // After a failure the later files are still looked up, so that each
  // missing one is reported, but no longer printed.
  for (Position = 1; !Stop && (Position < Count); Position++) {
    OpenStatus = Level3OpenPattern (u"type", ParamListGetPositional (Arguments, Position), EFI_FILE_MODE_READ,
                                    STR_LEVEL3_CANNOT_OPEN, &Files);
    if (OpenStatus == EFI_NOT_FOUND) {
      continue;
    }

    // Any failure but a missing file ends the whole command, with no list left to free.
    if (EFI_ERROR (OpenStatus)) {
      Status = SHELL_NOT_FOUND;
      Stop   = TRUE;
      continue;
    }

    if (Status == SHELL_SUCCESS) {
      ListStatus = TypeFileList (Files, ForcedOrNull);
      if (ListStatus != SHELL_SUCCESS) {
        Status = ListStatus;
      }
    }

    // The list is freed even when its files were opened but not printed.
    LibFreeFileList (&Files);
  }

  ParamListFree (Arguments);
  // A pending break is reported as aborted, even if a file failed before it.
  return LibExecutionBreakPending () ? SHELL_ABORTED : Status;
}
