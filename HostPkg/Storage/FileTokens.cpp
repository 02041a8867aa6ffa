/** @file
  The token-based members of a folder volume's file handles.
**/

#include "FolderVolumeInternal.h"

namespace Kov::Host {

//
// The token-based members finish at once.  A request whose token names an
// event needs a way to signal it; without one it is refused before
// anything is done.
//

EFI_STATUS
OpenFile::CheckToken (
  const EFI_FILE_IO_TOKEN  *Token
  ) const
{
  if (Token == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  return ((Token->Event != nullptr) && !mVolume.CanSignalEvents ()) ? EFI_UNSUPPORTED : EFI_SUCCESS;
}

EFI_STATUS
OpenFile::Complete (
  EFI_FILE_IO_TOKEN  *Token,
  EFI_STATUS         Status
  )
{
  Token->Status = Status;
  if (Token->Event == nullptr) {
    return Status;
  }

  mVolume.SignalEvent (Token->Event);
  return EFI_SUCCESS;
}

EFI_STATUS
OpenFile::OpenEx (
  EFI_FILE_PROTOCOL  **NewHandle,
  CONST CHAR16       *FileName,
  UINT64             OpenMode,
  UINT64             Attributes,
  EFI_FILE_IO_TOKEN  *Token
  )
{
  EFI_STATUS  Status = CheckToken (Token);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  return Complete (Token, Open (NewHandle, FileName, OpenMode, Attributes));
}

EFI_STATUS
OpenFile::ReadEx (
  EFI_FILE_IO_TOKEN  *Token
  )
{
  EFI_STATUS  Status = CheckToken (Token);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  return Complete (Token, Read (&Token->BufferSize, Token->Buffer));
}

EFI_STATUS
OpenFile::WriteEx (
  EFI_FILE_IO_TOKEN  *Token
  )
{
  EFI_STATUS  Status = CheckToken (Token);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  return Complete (Token, Write (&Token->BufferSize, Token->Buffer));
}

EFI_STATUS
OpenFile::FlushEx (
  EFI_FILE_IO_TOKEN  *Token
  )
{
  EFI_STATUS  Status = CheckToken (Token);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  return Complete (Token, Flush ());
}

} // namespace Kov::Host
