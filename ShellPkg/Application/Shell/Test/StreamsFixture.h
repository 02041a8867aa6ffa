/** @file
  What the stream, file-console and console-logger tests stand on: a fake
  firmware with working events, a file over a byte vector, a screen that
  lays text out as a console does, and a keyboard of queued keys.
**/

#ifndef STREAMS_FIXTURE_H_
#define STREAMS_FIXTURE_H_

#include <FakeUefi.h>

#include <Protocol/SimpleFileSystem.h>
#include <Protocol/SimpleTextIn.h>
#include <Protocol/SimpleTextOut.h>

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Kov::Test {

/// Events for the fake firmware: CreateEvent, SignalEvent, CheckEvent,
/// WaitForEvent and CloseEvent.  A wait never blocks: it runs the wait
/// notifications, then reports the first signalled event (an event it did
/// not create counts as signalled), else EFI_NOT_READY.  Leaked events
/// fail the test at destruction.
class StreamsEvents {
public:
  explicit StreamsEvents (FakeUefi &Fake);
  ~StreamsEvents ();

  size_t
  LiveEvents () const;
};

/// A file over Data, with a position.  Revision 2 with Ex members that
/// fail the test when called; Close and Delete are counted.
struct StreamsByteFile : EFI_FILE_PROTOCOL {
  StreamsByteFile ();
  explicit StreamsByteFile (std::vector<UINT8> Initial);

  std::vector<UINT8>    Data;
  UINT64                Position    = 0;
  int                   CloseCalls  = 0;
  int                   DeleteCalls = 0;
  EFI_STATUS            ReadStatus  = EFI_SUCCESS;

  std::string
  Text () const
  {
    return std::string (Data.begin (), Data.end ());
  }
};

/// Bytes of a UCS-2 text as stored, little-endian.
std::vector<UINT8>
Ucs2Bytes (
  std::u16string_view  Text
  );

/// Writes the UCS-2 text (without a terminator) to File through its Write.
EFI_STATUS
StreamsWriteText (
  EFI_FILE_PROTOCOL    *File,
  std::u16string_view  Text
  );

/// A console screen of Columns x Rows cells that wraps after the last
/// column and scrolls at the bottom, like the real consoles.  Every
/// OutputString call is recorded.
struct StreamsScreen : EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
  StreamsScreen (UINTN Columns, UINTN Rows);

  struct Cell {
    CHAR16    Char;
    INT32     Attribute;
  };

  UINTN                          Columns;
  UINTN                          Rows;
  std::vector<Cell>              Cells;
  SIMPLE_TEXT_OUTPUT_MODE        ModeRecord;
  std::vector<std::u16string>    Writes;       ///< every OutputString text
  int                            ClearCalls = 0;

  /// The text of screen row Row, trailing blanks removed.
  std::u16string
  RowText (
    UINTN  Row
    ) const;

  /// Every row of the screen, joined with '|'; trailing empty rows left out.
  std::u16string
  ScreenText () const;

  void
  Put (
    const CHAR16  *String
    );

  void
  Clear ();
};

/// A keyboard of queued keys; ReadKeyStroke answers EFI_NOT_READY when the
/// queue is empty.  Its WaitForKey is no event of StreamsEvents, which
/// therefore counts it as signalled.
struct StreamsKeyboard : EFI_SIMPLE_TEXT_INPUT_PROTOCOL {
  StreamsKeyboard ();

  std::deque<EFI_INPUT_KEY>    Keys;

  void
  Queue (
    std::u16string_view  Characters
    );
};

} // namespace Kov::Test

#endif // STREAMS_FIXTURE_H_
