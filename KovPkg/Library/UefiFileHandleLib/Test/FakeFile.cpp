/** @file
  The fake file protocol.
**/

#include "FakeFile.h"

#include <Library/BaseMemoryLib.h>

#include <algorithm>
#include <cstring>

namespace Kov::Test {

// Puts an in-memory file or directory behind an EFI_FILE_PROTOCOL record. Bind fills the protocol
// with captureless lambdas that find their FakeFile again through Of, so calls on one handle share
// its Position and its Fail list. Each lambda asks Failing first, and most of them stop there when
// a failure is set. GetInfo and Read both build their answers with FileInfoRecord, whose Size
// counts the fixed part, the name and the name's terminator.
Bytes
FileInfoRecord (
  const std::u16string  &Name,
  UINT64                Attribute,
  UINT64                FileSize
  )
{
  // For u"self" the name part is (4 + 1) * 2 = 10 bytes.
  size_t  Size = SIZE_OF_EFI_FILE_INFO + (Name.size () + 1) * sizeof (CHAR16);
  Bytes   Record (Size, 0);
  auto    *Info = reinterpret_cast<EFI_FILE_INFO *>(Record.data ());

  Info->Size         = Size;
  Info->FileSize     = FileSize;
  Info->PhysicalSize = FileSize;
  Info->Attribute    = Attribute;
  std::memcpy (Info->FileName, Name.c_str (), (Name.size () + 1) * sizeof (CHAR16));
  return Record;
}

FakeFile::FakeFile (
  std::vector<Entry>  DirectoryEntries
  ) : Entries (std::move (DirectoryEntries)), IsDirectory (true), FileSize (0)
{
  Bind ();
}

FakeFile::FakeFile (
  UINT64  Size
  ) : IsDirectory (false), FileSize (Size)
{
  Bind ();
}

// The cast holds only while Protocol is the first member of Wrapper, because then both share one
// address.
FakeFile &
FakeFile::Of (
  EFI_FILE_PROTOCOL  *This
  )
{
  return *reinterpret_cast<Wrapper *>(This)->Owner;
}

void
FakeFile::Bind ()
{
  // Members that are not assigned below, such as Open, stay null and must not be called.
  mWrapper       = {};
  // The wrapper points back at this very object, so a copy would lead to the wrong fake; the class
  // deletes copying.
  mWrapper.Owner = this;

  EFI_FILE_PROTOCOL  &File = mWrapper.Protocol;
  File.Revision = EFI_FILE_PROTOCOL_REVISION2;
  File.Close    = [] (EFI_FILE_PROTOCOL *This) EFIAPI -> EFI_STATUS {
    EFI_STATUS  Status = EFI_SUCCESS;
    // Failing's result can be dropped, since there is no other work to skip: Status stays
    // EFI_SUCCESS unless a failure replaces it.
    Of (This).Failing ("Close", &Status);
    return Status;
  };
  File.Delete = [] (EFI_FILE_PROTOCOL *This) EFIAPI -> EFI_STATUS {
    EFI_STATUS  Status = EFI_SUCCESS;
    Of (This).Failing ("Delete", &Status);
    return Status;
  };
  File.Flush = [] (EFI_FILE_PROTOCOL *This) EFIAPI -> EFI_STATUS {
    EFI_STATUS  Status = EFI_SUCCESS;
    Of (This).Failing ("Flush", &Status);
    return Status;
  };
  // The size and data are ignored and Position does not move, so a write cannot be read back.
  File.Write = [] (EFI_FILE_PROTOCOL *This, UINTN *, VOID *) EFIAPI -> EFI_STATUS {
    EFI_STATUS  Status = EFI_SUCCESS;
    Of (This).Failing ("Write", &Status);
    return Status;
  };
  File.GetPosition = [] (EFI_FILE_PROTOCOL *This, UINT64 *Position) EFIAPI -> EFI_STATUS {
    EFI_STATUS  Status = EFI_SUCCESS;
    if (!Of (This).Failing ("GetPosition", &Status)) {
      *Position = Of (This).Position;
    }

    return Status;
  };
  File.SetPosition = [] (EFI_FILE_PROTOCOL *This, UINT64 Position) EFIAPI -> EFI_STATUS {
    FakeFile    &Fake  = Of (This);
    EFI_STATUS  Status = EFI_SUCCESS;
    if (Fake.Failing ("SetPosition", &Status)) {
      return Status;
    }

    //
    // A directory can only be rewound.
    //
    if (Fake.IsDirectory && (Position != 0)) {
      return EFI_UNSUPPORTED;
    }

    Fake.Position = Position;
    return EFI_SUCCESS;
  };
  File.GetInfo = [] (EFI_FILE_PROTOCOL *This, CONST EFI_GUID *Type, UINTN *BufferSize, VOID *Buffer) EFIAPI -> EFI_STATUS {
    FakeFile    &Fake  = Of (This);
    EFI_STATUS  Status = EFI_SUCCESS;
    if (Fake.Failing ("GetInfo", &Status)) {
      return Status;
    }

    if (!CompareGuid (Type, &gEfiFileInfoGuid)) {
      return EFI_UNSUPPORTED;
    }

    Bytes  Record = FileInfoRecord (u"self", Fake.IsDirectory ? EFI_FILE_DIRECTORY : EFI_FILE_ARCHIVE, Fake.FileSize);
    // A size probe with *BufferSize 0 and a null Buffer returns here, before the copy; GetFileInfo
    // relies on that.
    if (*BufferSize < Record.size ()) {
      *BufferSize = Record.size ();
      return EFI_BUFFER_TOO_SMALL;
    }

    std::memcpy (Buffer, Record.data (), Record.size ());
    *BufferSize = Record.size ();
    return EFI_SUCCESS;
  };
  File.SetInfo = [] (EFI_FILE_PROTOCOL *This, CONST EFI_GUID *Type, UINTN BufferSize, VOID *Buffer) EFIAPI -> EFI_STATUS {
    FakeFile    &Fake  = Of (This);
    EFI_STATUS  Status = EFI_SUCCESS;
    Fake.Failing ("SetInfo", &Status);
    // The arguments are recorded even when the call is set to fail. SetInfoBuffer keeps the
    // caller's pointer, not a copy, so it is good only while that buffer lives.
    Fake.SetInfoType   = *Type;
    Fake.SetInfoSize   = BufferSize;
    Fake.SetInfoBuffer = Buffer;
    return Status;
  };
  File.Read = [] (EFI_FILE_PROTOCOL *This, UINTN *BufferSize, VOID *Buffer) EFIAPI -> EFI_STATUS {
    FakeFile    &Fake  = Of (This);
    EFI_STATUS  Status = EFI_SUCCESS;
    if (Fake.Failing ("Read", &Status)) {
      return Status;
    }

    if (!Fake.IsDirectory) {
      // Without the comparison, a Position past the end would wrap the unsigned subtraction. Size
      // 10 at position 7 leaves 3; at position 12 it leaves 0.
      UINT64  Left = (Fake.Position < Fake.FileSize) ? Fake.FileSize - Fake.Position : 0;
      *BufferSize    = static_cast<UINTN>(std::min<UINT64> (*BufferSize, Left));
      Fake.Position += *BufferSize;
      std::memset (Buffer, 'x', *BufferSize);
      return EFI_SUCCESS;
    }

    if (Fake.Position >= Fake.Entries.size ()) {
      *BufferSize = 0;
      return EFI_SUCCESS;
    }

    // For a directory Position counts entries, while for a plain file it counts bytes.
    const Entry  &Next  = Fake.Entries[static_cast<size_t>(Fake.Position)];
    Bytes        Record = FileInfoRecord (Next.Name, Next.Attribute, Next.FileSize);
    if (*BufferSize < Record.size ()) {
      *BufferSize = Record.size ();
      return EFI_BUFFER_TOO_SMALL;
    }

    std::memcpy (Buffer, Record.data (), Record.size ());
    *BufferSize = Record.size ();
    Fake.Position++;
    return EFI_SUCCESS;
  };
}

} // namespace Kov::Test
