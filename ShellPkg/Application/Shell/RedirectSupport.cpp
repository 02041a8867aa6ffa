/** @file
  What redirection needs beside the splitting: the UCS-2 mark at the start
  of a text file and the system table's checksum.
**/

#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include "ArgumentSplitting.h"
#include "Shell.h"

/// The UCS-2 byte-order mark as it is stored, little-endian.
static constexpr UINT16  kUcs2Mark = 0xFEFF;

// Must run after any swap of the table's console pointers or handles, as the sum covers them;
// RedirectionApply calls it once OpenTargets is through, even when that failed.
VOID
RefreshSystemTableCrc (
  IN OUT EFI_SYSTEM_TABLE  *SystemTable
  )
{
  UINT32  Crc;

  // The sum covers its own field, which has to be zero while it is computed.
  SystemTable->Hdr.CRC32 = 0;
  Crc                    = 0;
  gBS->CalculateCrc32 (SystemTable, SystemTable->Hdr.HeaderSize, &Crc);
  SystemTable->Hdr.CRC32 = Crc;
}

// Writes two bytes at the current position, so the caller must be at offset 0, as OpenOutputFile
// is with a new or empty file.
EFI_STATUS
RedirectBomWrite (
  IN SHELL_FILE_HANDLE  File
  )
{
  EFI_STATUS  Status;
  UINT16      Mark;
  UINTN       Size;

  Mark   = kUcs2Mark;
  Size   = sizeof (Mark);
  Status = ShellInfoObject.NewEfiShellProtocol->WriteFile (File, &Size, &Mark);
  ASSERT (EFI_ERROR (Status) || (Size == sizeof (Mark)));
  return Status;
}

// CheckAppendEncoding takes any error, even a failed open, as "no mark".
EFI_STATUS
FileStartsWithUcs2Mark (
  IN CONST CHAR16  *FileName
  )
{
  EFI_SHELL_PROTOCOL  *Shell;
  SHELL_FILE_HANDLE   Handle;
  EFI_STATUS          Status;
  UINT64              Position;
  UINT16              Mark;
  UINTN               Size;

  Shell  = ShellInfoObject.NewEfiShellProtocol;
  Status = Shell->OpenFileByName (FileName, &Handle, EFI_FILE_MODE_READ);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Mark     = 0;
  Size     = sizeof (Mark);
  Position = 0;
  Status   = Shell->GetFilePosition (Handle, &Position);
  if (!EFI_ERROR (Status)) {
    Status = Shell->SetFilePosition (Handle, 0);
  }

  if (!EFI_ERROR (Status)) {
    Status = Shell->ReadFile (Handle, &Size, &Mark);
    Shell->SetFilePosition (Handle, Position);
  }

  Shell->CloseFile (Handle);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  // A file holding the single byte 0xFF gives Size 1 and is unmarked; bytes FF FE give 0xFEFF and
  // succeed.
  return ((Size == sizeof (Mark)) && (Mark == kUcs2Mark)) ? EFI_SUCCESS : EFI_BUFFER_TOO_SMALL;
}
