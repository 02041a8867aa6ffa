/** @file
  A fake file protocol over an in-memory directory or file, for the
  file-handle library's tests.

  A directory's Read hands out one EFI_FILE_INFO entry per call and a size
  of 0 at the end; an entry larger than the caller's buffer gives
  EFI_BUFFER_TOO_SMALL with the size it needs and does not move on, as the
  file protocol requires.  Every member records its name in Calls, and a
  member listed in Fail answers that status instead of working.
**/

#ifndef KOV_TEST_FAKE_FILE_H_
#define KOV_TEST_FAKE_FILE_H_

#include <Library/FileHandleLib.h>

#include "FakeCallLog.h"

#include <map>
#include <string>
#include <vector>

namespace Kov::Test {

using Bytes = std::vector<UINT8>;

/// An information record for a file of that name, attribute and size.
Bytes
FileInfoRecord (
  const std::u16string  &Name,
  UINT64                Attribute,
  UINT64                FileSize
  );

class FakeFile : public FakeCallLog {
public:
  struct Entry {
    std::u16string    Name;
    UINT64            Attribute;
    UINT64            FileSize;
  };

  /// A directory holding Entries.
  explicit FakeFile (
    std::vector<Entry>  Entries
    );

  /// A plain file of FileSize bytes.
  explicit FakeFile (
    UINT64  FileSize
    );

  FakeFile (const FakeFile &)            = delete;
  FakeFile &operator= (const FakeFile &) = delete;

  SHELL_FILE_HANDLE
  Handle ()
  {
    return &mWrapper.Protocol;
  }

  std::vector<Entry>                   Entries;
  bool                                 IsDirectory;
  UINT64                               FileSize;
  UINT64                               Position = 0;

  //
  // What SetInfo received.
  //
  EFI_GUID    SetInfoType     = {};
  UINTN       SetInfoSize     = 0;
  VOID        *SetInfoBuffer  = nullptr;

private:
  //
  // The protocol and a way back to its fake, in a record of standard
  // layout so that the members can recover it from This.
  //
  struct Wrapper {
    EFI_FILE_PROTOCOL    Protocol;
    FakeFile             *Owner;
  };

  static FakeFile &
  Of (
    EFI_FILE_PROTOCOL  *This
    );

  void
  Bind ();

  Wrapper    mWrapper;
};

} // namespace Kov::Test

#endif // KOV_TEST_FAKE_FILE_H_
