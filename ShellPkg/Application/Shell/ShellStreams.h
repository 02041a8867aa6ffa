/** @file
  The shell's file objects that are not files on a file system: the
  standard streams, the NUL file, growable memory files (pipes, rendered
  help text), files whose content is one shell variable, and a wrapper that
  turns a real file into ASCII text.  Each begins with an EFI_FILE_PROTOCOL
  whose slots are the shell's own routines, so whoever holds a
  SHELL_FILE_HANDLE reaches them only through the slots and cannot tell them
  from a real file.

  The shell's own objects carry revision 1: their Ex slots are null.

  As standard input, every object here ends: a read at the end answers
  success with a size of 0.  A variable file yields its whole value on the
  first read and is at its end afterwards.
**/

#ifndef SHELL_STREAMS_H_
#define SHELL_STREAMS_H_

#include <Uefi.h>
#include <Protocol/SimpleFileSystem.h>

//
// The static stream objects.  Close, Delete and Flush do nothing; Open
// answers EFI_NOT_FOUND.
//
// ShellStdInFile reads lines with the line editor.  ShellStdOutFile writes
// to the system table's ConOut (a leading byte-order mark is dropped; under
// -noconsoleout EFI_UNSUPPORTED), ShellStdErrFile to its StdErr; both write
// exactly the Size bytes given, which need not end in a NUL.  ShellNulFile
// discards what is written and reads as an empty file.
//
extern EFI_FILE_PROTOCOL  ShellStdInFile;
extern EFI_FILE_PROTOCOL  ShellStdOutFile;
extern EFI_FILE_PROTOCOL  ShellStdErrFile;
extern EFI_FILE_PROTOCOL  ShellNulFile;

///
/// A growable in-memory file.  Reads stop at DataSize.
///
typedef struct {
  EFI_FILE_PROTOCOL    File;
  VOID                 *Buffer;     ///< the data, owned
  UINT64               Position;    ///< byte offset of the next read or write
  UINT64               BufferSize;  ///< bytes allocated for Buffer
  BOOLEAN              WideChars;   ///< UCS-2 text; FALSE narrows what is written to ASCII
  UINT64               DataSize;    ///< end of the data written so far
} SHELL_MEM_FILE;

///
/// A file whose content is the shell variable VariableName.  The record is
/// allocated with room for the whole name behind it.
///
typedef struct {
  EFI_FILE_PROTOCOL    File;
  BOOLEAN              ValueRead;        ///< the value was read whole; reads are at the end
  CHAR16               VariableName[1];  ///< NUL-terminated, inline
} SHELL_VAR_FILE;

///
/// A real file seen as ASCII text: UCS-2 written to it is narrowed, its
/// bytes are widened when read.  The wrapped file is owned: closing or
/// deleting the wrapper closes or deletes it.
///
typedef struct {
  EFI_FILE_PROTOCOL    File;
  BOOLEAN              WideChars;  ///< TRUE forwards reads and writes unchanged
  BOOLEAN              MarkRead;   ///< the byte-order mark was handed out at position 0
  EFI_FILE_PROTOCOL    *Wrapped;
} SHELL_WRAPPED_FILE;

static_assert (OFFSET_OF (SHELL_MEM_FILE, File) == 0, "SHELL_MEM_FILE begins with its file protocol");
static_assert (OFFSET_OF (SHELL_VAR_FILE, File) == 0, "SHELL_VAR_FILE begins with its file protocol");
static_assert (OFFSET_OF (SHELL_WRAPPED_FILE, File) == 0, "SHELL_WRAPPED_FILE begins with its file protocol");

/// A new empty memory file, or NULL.  A UCS-2 one holds the byte-order mark
/// 0xFEFF and stands behind it, so the mark is part of the data once
/// something is written.
SHELL_MEM_FILE *
CreateMemStream (
  IN BOOLEAN  WideChars
  );

/// A new file over the shell variable Name, or NULL for a NULL name or
/// when the variable's volatility cannot be read.  Writes append to the
/// variable and keep its volatility (an absent variable becomes volatile).
SHELL_VAR_FILE *
CreateVarStream (
  IN CONST CHAR16  *Name
  );

/// A new ASCII wrapper around File, or NULL.  The wrapper takes File's
/// head, so it answers File's Revision for the revision-1 members; it has
/// no Ex members of its own and reports revision 1 when File has them.
SHELL_WRAPPED_FILE *
FileWrapperCreateFromTemplate (
  IN EFI_FILE_PROTOCOL  *File
  );

//
// The slots of the memory file.
//
EFI_STATUS
EFIAPI
MemStreamClose (
  IN EFI_FILE_PROTOCOL  *This
  );

EFI_STATUS
EFIAPI
MemStreamRead (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  OUT    VOID               *Buffer
  );

EFI_STATUS
EFIAPI
MemStreamWrite (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  IN     VOID               *Buffer
  );

EFI_STATUS
EFIAPI
MemStreamGetPosition (
  IN  EFI_FILE_PROTOCOL  *This,
  OUT UINT64             *Position
  );

EFI_STATUS
EFIAPI
MemStreamSetPosition (
  IN EFI_FILE_PROTOCOL  *This,
  IN UINT64             Position
  );

EFI_STATUS
EFIAPI
MemStreamGetInfo (
  IN     EFI_FILE_PROTOCOL  *This,
  IN     CONST EFI_GUID     *InformationType,
  IN OUT UINTN              *Size,
  OUT    VOID               *Buffer
  );

//
// The slots of the variable file.
//
EFI_STATUS
EFIAPI
VarStreamClose (
  IN EFI_FILE_PROTOCOL  *This
  );

EFI_STATUS
EFIAPI
VarStreamDelete (
  IN EFI_FILE_PROTOCOL  *This
  );

EFI_STATUS
EFIAPI
VarStreamRead (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  OUT    VOID               *Buffer
  );

EFI_STATUS
EFIAPI
VarStreamAppendVolatile (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  IN     VOID               *Buffer
  );

EFI_STATUS
EFIAPI
VarStreamAppendNonVolatile (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  IN     VOID               *Buffer
  );

//
// The slots of the ASCII wrapper that do more than forward.
//
EFI_STATUS
EFIAPI
WrappedFileClose (
  IN EFI_FILE_PROTOCOL  *This
  );

EFI_STATUS
EFIAPI
WrappedFileDelete (
  IN EFI_FILE_PROTOCOL  *This
  );

EFI_STATUS
EFIAPI
WrappedFileRead (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  OUT    VOID               *Buffer
  );

EFI_STATUS
EFIAPI
WrappedFileWrite (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  IN     VOID               *Buffer
  );

//
// Slots that several kinds share: the answers of a slot a kind does not
// support, and the ones that succeed doing nothing.
//
EFI_STATUS
EFIAPI
StreamOpenNotFound (
  IN  EFI_FILE_PROTOCOL  *This,
  OUT EFI_FILE_PROTOCOL  **NewHandle,
  IN  CONST CHAR16       *FileName,
  IN  UINT64             OpenMode,
  IN  UINT64             Attributes
  );

EFI_STATUS
EFIAPI
StreamNothingToDo (
  IN EFI_FILE_PROTOCOL  *This
  );

EFI_STATUS
EFIAPI
StreamReadWriteUnsupported (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  IN OUT VOID               *Buffer
  );

EFI_STATUS
EFIAPI
StreamGetPositionUnsupported (
  IN  EFI_FILE_PROTOCOL  *This,
  OUT UINT64             *Position
  );

EFI_STATUS
EFIAPI
StreamSetPositionUnsupported (
  IN EFI_FILE_PROTOCOL  *This,
  IN UINT64             Position
  );

EFI_STATUS
EFIAPI
StreamGetInfoUnsupported (
  IN     EFI_FILE_PROTOCOL  *This,
  IN     CONST EFI_GUID     *InformationType,
  IN OUT UINTN              *Size,
  OUT    VOID               *Buffer
  );

EFI_STATUS
EFIAPI
StreamSetInfoUnsupported (
  IN EFI_FILE_PROTOCOL  *This,
  IN CONST EFI_GUID     *InformationType,
  IN UINTN              Size,
  IN VOID               *Buffer
  );

/// The head of a static stream object: revision 1, the shared slots, and
/// the kind's own Read and Write.
constexpr EFI_FILE_PROTOCOL
StreamStaticFile (
  IN EFI_FILE_READ   Read,
  IN EFI_FILE_WRITE  Write
  )
{
  return EFI_FILE_PROTOCOL {
           EFI_FILE_PROTOCOL_REVISION,
           StreamOpenNotFound,
           StreamNothingToDo,
           StreamNothingToDo,
           Read,
           Write,
           StreamGetPositionUnsupported,
           StreamSetPositionUnsupported,
           StreamGetInfoUnsupported,
           StreamSetInfoUnsupported,
           StreamNothingToDo,
           NULL,
           NULL,
           NULL,
           NULL
  };
}

/// Narrows the UCS-2 text at Source (not necessarily aligned) into
/// Destination, one byte per character, until a NUL or MaxChars
/// characters, and terminates it.  Destination holds MaxChars + 1 bytes.
/// Returns the number of characters narrowed.
UINTN
StreamNarrowText (
  IN  CONST VOID  *Source,
  IN  UINTN       MaxChars,
  OUT CHAR8       *Destination
  );

#endif // SHELL_STREAMS_H_
