/** @file
  A script file in memory for the script tests and the script fuzzer: an
  EFI_FILE_PROTOCOL over a byte string (read, position, information), and
  the few shell-protocol file members the script reader reaches through
  the shell library.  Free of the test framework, so the fuzzer links it.
**/

#ifndef SCRIPT_FILE_FIXTURE_H_
#define SCRIPT_FILE_FIXTURE_H_

#include <Uefi.h>
#include <Protocol/Shell.h>
#include <Protocol/SimpleFileSystem.h>

#include <string>
#include <string_view>

namespace Kov::Test {

class MemoryScriptFile {
public:
  explicit MemoryScriptFile (
    std::string_view  Bytes
    );
  MemoryScriptFile (const MemoryScriptFile &)            = delete;
  MemoryScriptFile &operator= (const MemoryScriptFile &) = delete;

  /// The file as UCS-2 text with the byte-order mark.
  static std::string
  Ucs2Bytes (
    std::u16string_view  Text
    );

  SHELL_FILE_HANDLE
  Handle ()
  {
    return &mLink.Protocol;
  }

private:
  static MemoryScriptFile &
  Of (
    EFI_FILE_PROTOCOL  *This
    );

  static EFI_STATUS EFIAPI
  Read (
    EFI_FILE_PROTOCOL  *This,
    UINTN              *BufferSize,
    VOID               *Buffer
    );

  static EFI_STATUS EFIAPI
  GetPosition (
    EFI_FILE_PROTOCOL  *This,
    UINT64             *Position
    );

  static EFI_STATUS EFIAPI
  SetPosition (
    EFI_FILE_PROTOCOL  *This,
    UINT64             Position
    );

  static EFI_STATUS EFIAPI
  GetInfo (
    EFI_FILE_PROTOCOL  *This,
    CONST EFI_GUID     *InformationType,
    UINTN              *BufferSize,
    VOID               *Buffer
    );

  /// The protocol the code under test calls, and the way back to the file.
  struct FileLink {
    EFI_FILE_PROTOCOL    Protocol;
    MemoryScriptFile     *Owner;
  };

  FileLink             mLink {};
  std::string          mBytes;
  UINT64               mPosition = 0;
};

/// Points the shell library's shell protocol at a table whose file members
/// work on plain file handles, for as long as the object lives.
class ScriptFileShell {
public:
  ScriptFileShell ();
  ~ScriptFileShell ();
  ScriptFileShell (const ScriptFileShell &)            = delete;
  ScriptFileShell &operator= (const ScriptFileShell &) = delete;

private:
  EFI_SHELL_PROTOCOL    mProtocol {};
  EFI_SHELL_PROTOCOL    *mSaved;
};

} // namespace Kov::Test

#endif // SCRIPT_FILE_FIXTURE_H_
