/** @file
  The NUL file: what is written to it is discarded, and as input it is an
  empty file, so a reader sees its end at once.
**/

#include "ShellStreams.h"

namespace {

EFI_STATUS
EFIAPI
NulFileRead (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  OUT    VOID               *Buffer
  )
{
  (VOID)This;
  (VOID)Buffer;
  *Size = 0;
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
NulFileWrite (
  IN     EFI_FILE_PROTOCOL  *This,
  IN OUT UINTN              *Size,
  IN     VOID               *Buffer
  )
{
  (VOID)This;
  (VOID)Size;
  (VOID)Buffer;
  return EFI_SUCCESS;
}

} // namespace

constinit EFI_FILE_PROTOCOL  ShellNulFile = StreamStaticFile (NulFileRead, NulFileWrite);
