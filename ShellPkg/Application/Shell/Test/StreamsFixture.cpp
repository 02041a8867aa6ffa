/** @file
  The streams fixture: fake events, a byte file, a screen and a keyboard.
**/

#include "StreamsFixture.h"

#include <Guid/FileInfo.h>
#include <Library/BaseMemoryLib.h>
#include <Library/UefiBootServicesTableLib.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace Kov::Test {
namespace {

struct FAKE_EVENT {
  UINT32              Type;
  EFI_EVENT_NOTIFY    Notify;
  VOID                *Context;
  bool                Signalled;
};

// Keyed by the address handed out as the event. The records are at file scope because the service
// entries are plain function pointers and can carry no state of their own.
std::map<EFI_EVENT, FAKE_EVENT>  mEvents;

// Returns null for an event that was not created here. The pointer stays valid while other events
// come and go, since a std::map does not move its entries, but closing this event ends it.
FAKE_EVENT *
FindEvent (
  EFI_EVENT  Event
  )
{
  auto  Found = mEvents.find (Event);

  return (Found == mEvents.end ()) ? nullptr : &Found->second;
}

/// TRUE when Event is signalled now, after its wait notification ran.
bool
PollEvent (
  EFI_EVENT  Event
  )
{
  FAKE_EVENT  *Record = FindEvent (Event);

  // Unknown events count as ready, which lets a wait on the keyboard's WaitForKey return at once.
  if (Record == nullptr) {
    return true;
  }

  // The notification is run only when no signal is pending, and it answers by calling SignalEvent,
  // which sets the flag in this same record. That is why Signalled is tested again afterwards.
  if (!Record->Signalled && ((Record->Type & EVT_NOTIFY_WAIT) != 0) && (Record->Notify != nullptr)) {
    Record->Notify (Event, Record->Context);
  }

  if (Record->Signalled) {
    // Reporting a signal uses it up: after one SignalEvent, a first check succeeds and a second
    // gives EFI_NOT_READY unless the notification signals again.
    Record->Signalled = false;
    return true;
  }

  return false;
}

// The cast holds only for a This that really is the base of a StreamsByteFile, so these handlers
// must not be put into another kind of file.
StreamsByteFile *
ByteFileFromThis (
  EFI_FILE_PROTOCOL  *This
  )
{
  return static_cast<StreamsByteFile *>(This);
}

StreamsScreen *
ScreenFromThis (
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This
  )
{
  return static_cast<StreamsScreen *>(This);
}

} // namespace

StreamsEvents::StreamsEvents (
  FakeUefi  &Fake
  )
{
  mEvents.clear ();
  Fake.BootServices.CreateEvent =
    [] (UINT32 Type, EFI_TPL Tpl, EFI_EVENT_NOTIFY Notify, VOID *Context, EFI_EVENT *Event) EFIAPI -> EFI_STATUS {
      (VOID)Tpl;
      *Event          = new char;
      // The one-byte allocation serves only as a unique address for the event. CloseEvent frees
      // it, or else the destructor does.
      mEvents[*Event] = FAKE_EVENT { Type, Notify, Context, false };
      return EFI_SUCCESS;
    };
  Fake.BootServices.CloseEvent = [] (EFI_EVENT Event) EFIAPI -> EFI_STATUS {
      // Erasing first shows whether the handle belongs to a live event. A second close, or the
      // keyboard's static event, is refused before the delete is reached.
      if (mEvents.erase (Event) == 0) {
        return EFI_INVALID_PARAMETER;
      }

      delete static_cast<char *>(Event);
      return EFI_SUCCESS;
    };
  Fake.BootServices.SignalEvent = [] (EFI_EVENT Event) EFIAPI -> EFI_STATUS {
      FAKE_EVENT  *Record = FindEvent (Event);

      if (Record != nullptr) {
        Record->Signalled = true;
      }

      return EFI_SUCCESS;
    };
  Fake.BootServices.CheckEvent = [] (EFI_EVENT Event) EFIAPI -> EFI_STATUS {
      return PollEvent (Event) ? EFI_SUCCESS : EFI_NOT_READY;
    };
  Fake.BootServices.WaitForEvent = [] (UINTN Count, EFI_EVENT *Events, UINTN *Index) EFIAPI -> EFI_STATUS {
      // The lowest index wins and later events are not polled, so their signals stay pending. With
      // two signalled events, the first wait gives index 0 and the next gives 1, provided the
      // first is not signalled again.
      for (UINTN At = 0; At < Count; At++) {
        if (PollEvent (Events[At])) {
          *Index = At;
          return EFI_SUCCESS;
        }
      }

      return EFI_NOT_READY;
    };
}

StreamsEvents::~StreamsEvents ()
{
  // The count has to be taken before the leftovers are freed. EXPECT_EQ does not leave the
  // function, so the cleanup runs even after a failure.
  EXPECT_EQ (mEvents.size (), 0u) << "events left open";
  for (auto &Entry : mEvents) {
    delete static_cast<char *>(Entry.first);
  }

  mEvents.clear ();
}

size_t
StreamsEvents::LiveEvents () const
{
  return mEvents.size ();
}

StreamsByteFile::StreamsByteFile ()
  : StreamsByteFile (std::vector<UINT8> {})
{
}

StreamsByteFile::StreamsByteFile (
  std::vector<UINT8>  Initial
  )
  : EFI_FILE_PROTOCOL {}, Data (std::move (Initial))
{
  Revision = EFI_FILE_PROTOCOL_REVISION2;
  // The slots that refuse their work answer with different codes (here, in Delete, SetInfo and
  // Flush), so a test can tell which one a forwarded status came from.
  Open     = [] (EFI_FILE_PROTOCOL *, EFI_FILE_PROTOCOL **, CONST CHAR16 *, UINT64, UINT64) EFIAPI -> EFI_STATUS {
      return EFI_WRITE_PROTECTED;
    };
  Close = [] (EFI_FILE_PROTOCOL *This) EFIAPI -> EFI_STATUS {
      // Closing only counts. The object belongs to the test, which can still look at Data and the
      // counters afterwards.
      ByteFileFromThis (This)->CloseCalls++;
      return EFI_SUCCESS;
    };
  Delete = [] (EFI_FILE_PROTOCOL *This) EFIAPI -> EFI_STATUS {
      ByteFileFromThis (This)->DeleteCalls++;
      // This is a warning code, for which EFI_ERROR is false, so callers that test only for errors
      // take the delete as done.
      return EFI_WARN_DELETE_FAILURE;
    };
  Read = [] (EFI_FILE_PROTOCOL *This, UINTN *Size, VOID *Buffer) EFIAPI -> EFI_STATUS {
      StreamsByteFile  *File = ByteFileFromThis (This);

      // Setting ReadStatus to an error makes reads fail before the size, the buffer or the
      // position is touched.
      if (EFI_ERROR (File->ReadStatus)) {
        return File->ReadStatus;
      }

      // SetPosition accepts positions past the end, where the unsigned subtraction would wrap, so
      // those give 0. With 10 bytes and position 8, a read of 4 returns 2 bytes, and the next read
      // returns 0 bytes with EFI_SUCCESS, which is the end of the file.
      UINTN  Available = (File->Position < File->Data.size ()) ? File->Data.size () - File->Position : 0;

      *Size = std::min (*Size, Available);
      std::memcpy (Buffer, File->Data.data () + File->Position, *Size);
      File->Position += *Size;
      return EFI_SUCCESS;
    };
  Write = [] (EFI_FILE_PROTOCOL *This, UINTN *Size, VOID *Buffer) EFIAPI -> EFI_STATUS {
      StreamsByteFile  *File = ByteFileFromThis (This);

      // The file grows as needed but is not cut: writing 3 bytes at position 2 of a 4-byte file
      // makes it 5 bytes long. A gap left by a position past the end is filled with zeros.
      if (File->Data.size () < File->Position + *Size) {
        File->Data.resize (File->Position + *Size);
      }

      std::memcpy (File->Data.data () + File->Position, Buffer, *Size);
      File->Position += *Size;
      return EFI_SUCCESS;
    };
  GetPosition = [] (EFI_FILE_PROTOCOL *This, UINT64 *Position) EFIAPI -> EFI_STATUS {
      *Position = ByteFileFromThis (This)->Position;
      return EFI_SUCCESS;
    };
  SetPosition = [] (EFI_FILE_PROTOCOL *This, UINT64 Position) EFIAPI -> EFI_STATUS {
      StreamsByteFile  *File = ByteFileFromThis (This);

      // The end-of-file value is turned into the current size, so that the next write appends.
      // Other positions are stored unchecked.
      File->Position = (Position == EFI_FILE_POSITION_END_OF_FILE) ? File->Data.size () : Position;
      return EFI_SUCCESS;
    };
  GetInfo = [] (EFI_FILE_PROTOCOL *This, CONST EFI_GUID *Type, UINTN *Size, VOID *Buffer) EFIAPI -> EFI_STATUS {
      if (!CompareGuid (Type, &gEfiFileInfoGuid)) {
        return EFI_UNSUPPORTED;
      }

      if (*Size < sizeof (EFI_FILE_INFO)) {
        *Size = sizeof (EFI_FILE_INFO);
        return EFI_BUFFER_TOO_SMALL;
      }

      // Zero initialisation leaves the file name empty, so the fixed structure size is enough. The
      // record is built locally and then copied, so Buffer needs no particular alignment.
      EFI_FILE_INFO  Info {};

      Info.Size         = sizeof (EFI_FILE_INFO);
      Info.FileSize     = ByteFileFromThis (This)->Data.size ();
      Info.PhysicalSize = Info.FileSize;
      std::memcpy (Buffer, &Info, sizeof (Info));
      *Size = sizeof (Info);
      return EFI_SUCCESS;
    };
  SetInfo = [] (EFI_FILE_PROTOCOL *, CONST EFI_GUID *, UINTN, VOID *) EFIAPI -> EFI_STATUS {
      return EFI_ACCESS_DENIED;
    };
  Flush = [] (EFI_FILE_PROTOCOL *) EFIAPI -> EFI_STATUS {
      return EFI_VOLUME_FULL;
    };
  OpenEx = [] (EFI_FILE_PROTOCOL *, EFI_FILE_PROTOCOL **, CONST CHAR16 *, UINT64, UINT64, EFI_FILE_IO_TOKEN *)
           EFIAPI -> EFI_STATUS {
      // ADD_FAILURE records the failure without returning, so it can be used in a function that
      // has to return a status.
      ADD_FAILURE () << "OpenEx called";
      return EFI_UNSUPPORTED;
    };
  ReadEx = [] (EFI_FILE_PROTOCOL *, EFI_FILE_IO_TOKEN *) EFIAPI -> EFI_STATUS {
      ADD_FAILURE () << "ReadEx called";
      return EFI_UNSUPPORTED;
    };
  // These slots have the signature of ReadEx and share its handler, so a call to any of the three
  // is reported as "ReadEx called".
  WriteEx = ReadEx;
  FlushEx = ReadEx;
}

std::vector<UINT8>
Ucs2Bytes (
  std::u16string_view  Text
  )
{
  std::vector<UINT8>  Bytes;

  for (char16_t Character : Text) {
    // The low byte comes first: 0xFEFF is stored as FF FE.
    Bytes.push_back (static_cast<UINT8>(Character & 0xFF));
    Bytes.push_back (static_cast<UINT8>(Character >> 8));
  }

  return Bytes;
}

EFI_STATUS
StreamsWriteText (
  EFI_FILE_PROTOCOL    *File,
  std::u16string_view  Text
  )
{
  // The length comes from the view, which need not be terminated. An empty text still calls Write,
  // with a size of 0.
  UINTN  Size = Text.size () * sizeof (CHAR16);

  return File->Write (File, &Size, const_cast<char16_t *>(Text.data ()));
}

StreamsScreen::StreamsScreen (
  UINTN  ScreenColumns,
  UINTN  ScreenRows
  )
  : EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {}, Columns (ScreenColumns), Rows (ScreenRows),
  Cells (ScreenColumns * ScreenRows, Cell { u' ', 0x07 }), ModeRecord { 1, 0, 0x07, 0, 0, TRUE }
{
  // Mode points into this very object, so a screen must not be copied: the copy would go on
  // reporting the original's cursor and attribute.
  Mode  = &ModeRecord;
  Reset = [] (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, BOOLEAN) EFIAPI -> EFI_STATUS {
      ScreenFromThis (This)->Clear ();
      return EFI_SUCCESS;
    };
  OutputString = [] (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, CONST CHAR16 *String) EFIAPI -> EFI_STATUS {
      ScreenFromThis (This)->Put (String);
      return EFI_SUCCESS;
    };
  TestString = [] (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, CONST CHAR16 *) EFIAPI -> EFI_STATUS {
      return EFI_UNSUPPORTED;
    };
  QueryMode = [] (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, UINTN ModeNumber, UINTN *Columns, UINTN *Rows) EFIAPI
              -> EFI_STATUS {
      StreamsScreen  *Screen = ScreenFromThis (This);

      // ModeRecord announces one mode, so 0 is the only valid number, here and in SetMode.
      if (ModeNumber != 0) {
        return EFI_UNSUPPORTED;
      }

      *Columns = Screen->Columns;
      *Rows    = Screen->Rows;
      return EFI_SUCCESS;
    };
  SetMode = [] (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, UINTN ModeNumber) EFIAPI -> EFI_STATUS {
      if (ModeNumber != 0) {
        return EFI_UNSUPPORTED;
      }

      ScreenFromThis (This)->Clear ();
      return EFI_SUCCESS;
    };
  SetAttribute = [] (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, UINTN Attribute) EFIAPI -> EFI_STATUS {
      // The attribute affects cells filled from now on; those already on the screen keep theirs.
      ScreenFromThis (This)->ModeRecord.Attribute = static_cast<INT32>(Attribute);
      return EFI_SUCCESS;
    };
  ClearScreen = [] (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This) EFIAPI -> EFI_STATUS {
      ScreenFromThis (This)->Clear ();
      // Only this slot counts a clear. Reset and SetMode also blank the screen but leave
      // ClearCalls alone.
      ScreenFromThis (This)->ClearCalls++;
      return EFI_SUCCESS;
    };
  SetCursorPosition = [] (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, UINTN Column, UINTN Row) EFIAPI -> EFI_STATUS {
      StreamsScreen  *Screen = ScreenFromThis (This);

      // Positions count from zero, so 80 columns allow 0 to 79. Refusing others keeps the cursor
      // inside the grid, which Put relies on when it indexes Cells.
      if ((Column >= Screen->Columns) || (Row >= Screen->Rows)) {
        return EFI_UNSUPPORTED;
      }

      Screen->ModeRecord.CursorColumn = static_cast<INT32>(Column);
      Screen->ModeRecord.CursorRow    = static_cast<INT32>(Row);
      return EFI_SUCCESS;
    };
  EnableCursor = [] (EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, BOOLEAN Visible) EFIAPI -> EFI_STATUS {
      ScreenFromThis (This)->ModeRecord.CursorVisible = Visible;
      return EFI_SUCCESS;
    };
}

void
StreamsScreen::Clear ()
{
  std::fill (Cells.begin (), Cells.end (), Cell { u' ', ModeRecord.Attribute });
  ModeRecord.CursorColumn = 0;
  ModeRecord.CursorRow    = 0;
}

void
StreamsScreen::Put (
  const CHAR16  *String
  )
{
  // The string is recorded whole before it is laid out, so Writes keeps control characters and
  // text that later scrolls away.
  Writes.emplace_back (String);
  for (const CHAR16 *Next = String; *Next != 0; Next++) {
    UINTN  Column = static_cast<UINTN>(ModeRecord.CursorColumn);
    UINTN  Row    = static_cast<UINTN>(ModeRecord.CursorRow);

    switch (*Next) {
      case CHAR_CARRIAGE_RETURN:
        Column = 0;
        break;
      case CHAR_BACKSPACE:
        // A backspace moves the cursor without erasing the cell, and it stops at column 0 instead
        // of going back to the row above.
        Column -= (Column > 0) ? 1 : 0;
        break;
      case CHAR_LINEFEED:
        // The column is kept, so a new line at the left edge needs a carriage return as well.
        Row++;
        break;
      default:
        Cells[Row * Columns + Column] = Cell { *Next, ModeRecord.Attribute };
        // Wrapping happens as soon as the last column is filled. On an 80-column screen, 80
        // characters followed by "\r\n" therefore move down two rows and leave an empty one
        // between.
        if (++Column == Columns) {
          Column = 0;
          Row++;
        }

        break;
    }

    // A character moves down by one row at most, so scrolling a single row is enough. Moving the
    // cells forward is valid despite the overlap because the target lies before the source.
    if (Row == Rows) {
      std::move (Cells.begin () + Columns, Cells.end (), Cells.begin ());
      std::fill (Cells.end () - Columns, Cells.end (), Cell { u' ', ModeRecord.Attribute });
      Row--;
    }

    ModeRecord.CursorColumn = static_cast<INT32>(Column);
    ModeRecord.CursorRow    = static_cast<INT32>(Row);
  }
}

std::u16string
StreamsScreen::RowText (
  UINTN  Row
  ) const
{
  std::u16string  Text;

  for (UINTN Column = 0; Column < Columns; Column++) {
    Text.push_back (Cells[Row * Columns + Column].Char);
  }

  // For a blank row find_last_not_of returns npos, and adding 1 wraps it to 0, so the whole text
  // is erased.
  Text.erase (Text.find_last_not_of (u' ') + 1);
  return Text;
}

std::u16string
StreamsScreen::ScreenText () const
{
  std::u16string  Text;
  UINTN           Used = 0;

  // Looks for the last row with text first, so that empty rows above it are kept: rows "a", "",
  // "b", "" give "a||b". A blank screen gives an empty string.
  for (UINTN Row = 0; Row < Rows; Row++) {
    if (!RowText (Row).empty ()) {
      Used = Row + 1;
    }
  }

  for (UINTN Row = 0; Row < Used; Row++) {
    Text += (Row == 0) ? u"" : u"|";
    Text += RowText (Row);
  }

  return Text;
}

StreamsKeyboard::StreamsKeyboard ()
  : EFI_SIMPLE_TEXT_INPUT_PROTOCOL {}
{
  // Only the address matters. Being static, it is valid for every keyboard and is not freed with
  // one.
  static char  kAlwaysSignalled;

  WaitForKey = &kAlwaysSignalled;
  Reset      = [] (EFI_SIMPLE_TEXT_INPUT_PROTOCOL *, BOOLEAN) EFIAPI -> EFI_STATUS {
      return EFI_SUCCESS;
    };
  ReadKeyStroke = [] (EFI_SIMPLE_TEXT_INPUT_PROTOCOL *This, EFI_INPUT_KEY *Key) EFIAPI -> EFI_STATUS {
      StreamsKeyboard  *Keyboard = static_cast<StreamsKeyboard *>(This);

      if (Keyboard->Keys.empty ()) {
        return EFI_NOT_READY;
      }

      *Key = Keyboard->Keys.front ();
      Keyboard->Keys.pop_front ();
      return EFI_SUCCESS;
    };
}

void
StreamsKeyboard::Queue (
  std::u16string_view  Characters
  )
{
  for (char16_t Character : Characters) {
    // Queued characters carry no scan code, so a test that needs a cursor or function key has to
    // push it into Keys itself.
    Keys.push_back (EFI_INPUT_KEY { SCAN_NULL, Character });
  }
}

} // namespace Kov::Test
