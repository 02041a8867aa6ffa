/** @file
  The in-memory script file and the shell-protocol stand-in that reaches it.
**/

#include "ScriptFileFixture.h"

#include <Guid/FileInfo.h>
#include <Library/FileHandleLib.h>
#include <Library/ShellLib.h>

#include <cstring>

namespace Kov::Test {

// A byte string is served as a UEFI file, and the global shell protocol is pointed at a table able
// to work on such files. The protocol callbacks receive only the protocol pointer, so each finds
// its file through the owner stored next to it; reads and seeks then share one position. A
// ScriptFileShell must be alive while code reaches the file through the shell protocol, and its
// destructor puts the former protocol back.
MemoryScriptFile::MemoryScriptFile (
  std::string_view  Bytes
  ) : mBytes (Bytes)
{
  mLink.Owner                = this;
  mLink.Protocol.Revision    = 0x00010000;
  mLink.Protocol.Read        = Read;
  mLink.Protocol.GetPosition = GetPosition;
  mLink.Protocol.SetPosition = SetPosition;
  mLink.Protocol.GetInfo     = GetInfo;
}

std::string
MemoryScriptFile::Ucs2Bytes (
  std::u16string_view  Text
  )
{
  std::string  Bytes ("\xFF\xFE", 2);

  for (char16_t Character : Text) {
    // The low byte goes first, so u'A' (0x0041) becomes 0x41, 0x00.
    Bytes.push_back ((char)(Character & 0xFF));
    Bytes.push_back ((char)(Character >> 8));
  }

  return Bytes;
}

MemoryScriptFile &
MemoryScriptFile::Of (
  EFI_FILE_PROTOCOL  *This
  )
{
  // The cast relies on Protocol being the first member of FileLink, which gives both the same
  // address. Moving it would break every callback.
  return *reinterpret_cast<FileLink *>(This)->Owner;
}

EFI_STATUS EFIAPI
MemoryScriptFile::Read (
  EFI_FILE_PROTOCOL  *This,
  UINTN              *BufferSize,
  VOID               *Buffer
  )
{
  MemoryScriptFile  &File = Of (This);
  UINT64            Left  = (File.mPosition < File.mBytes.size ()) ? File.mBytes.size () - File.mPosition : 0;

  // With 10 bytes, position 8 and a request for 4, Left is 2, so two bytes are returned and the
  // position becomes 10. At the end the size is zero and the status still success.
  if (*BufferSize > Left) {
    *BufferSize = (UINTN)Left;
  }

  std::memcpy (Buffer, File.mBytes.data () + File.mPosition, *BufferSize);
  File.mPosition += *BufferSize;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI
MemoryScriptFile::GetPosition (
  EFI_FILE_PROTOCOL  *This,
  UINT64             *Position
  )
{
  *Position = Of (This).mPosition;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI
MemoryScriptFile::SetPosition (
  EFI_FILE_PROTOCOL  *This,
  UINT64             Position
  )
{
  MemoryScriptFile  &File = Of (This);

  // In the UEFI file protocol the largest position value means the end of the file.
  File.mPosition = (Position == MAX_UINT64) ? File.mBytes.size () : Position;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI
MemoryScriptFile::GetInfo (
  EFI_FILE_PROTOCOL  *This,
  CONST EFI_GUID     *InformationType,
  UINTN              *BufferSize,
  VOID               *Buffer
  )
{
  // Room for the fixed part plus the terminator of an empty file name.
  constexpr UINTN  kSize = SIZE_OF_EFI_FILE_INFO + sizeof (CHAR16);

  // A caller may pass too small a buffer first to learn the size it has to allocate.
  if (*BufferSize < kSize) {
    *BufferSize = kSize;
    return EFI_BUFFER_TOO_SMALL;
  }

  EFI_FILE_INFO  *Info = static_cast<EFI_FILE_INFO *>(Buffer);

  // Zeroing also terminates the empty name and leaves the attributes clear, so the file is not
  // marked as a directory.
  std::memset (Info, 0, kSize);
  Info->Size         = kSize;
  Info->FileSize     = Of (This).mBytes.size ();
  Info->PhysicalSize = Info->FileSize;
  *BufferSize        = kSize;
  return EFI_SUCCESS;
}

ScriptFileShell::ScriptFileShell ()
  : mSaved (gEfiShellProtocol)
{
  mProtocol.GetFileInfo     = GetFileInfo;
  mProtocol.GetFilePosition = GetFilePosition;
  mProtocol.SetFilePosition = SetFilePosition;
  mProtocol.ReadFile        = ReadFile;
  // The pointer refers to a member of this object, so nested objects must be destroyed in reverse
  // order for each to restore the right one.
  gEfiShellProtocol         = &mProtocol;
}

ScriptFileShell::~ScriptFileShell ()
{
  gEfiShellProtocol = mSaved;
}

} // namespace Kov::Test
