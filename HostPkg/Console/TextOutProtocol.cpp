/** @file
  The simple text output protocol of the console.
**/

#include "HostConsoleProtocols.h"

namespace Kov::Host {

// Mode points into the console itself, so callers can read the cursor and attribute from it
// without a call. That pointer and the Console back pointer both require the console to keep its
// address.
void
HostConsoleProtocols::FillTextOut (
  HostConsole  &Console
  )
{
  HostConsole::TEXT_OUT_RECORD  &Record = Console.mTextOut;

  Record.Reset             = OutReset;
  Record.OutputString      = OutputString;
  Record.TestString        = TestString;
  Record.QueryMode         = QueryMode;
  Record.SetMode           = SetMode;
  Record.SetAttribute      = SetAttribute;
  Record.ClearScreen       = ClearScreen;
  Record.SetCursorPosition = SetCursorPosition;
  Record.EnableCursor      = EnableCursor;
  Record.Mode              = &Console.mMode;
  Record.Signature         = HostConsole::kSignature;
  Record.Console           = &Console;
}

// Common path of the calls that can change the screen: find the console, run the operation on it,
// then let the console know. Queries such as TestString and QueryMode bypass it.
template <typename OPERATION>
EFI_STATUS
HostConsoleProtocols::ChangeScreen (
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  OPERATION                        Operation
  )
{
  HostConsole  *Console = ConsoleOf (This);

  if (Console == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  EFI_STATUS  Status = Operation (*Console);
  // Updated runs whatever the status, because a status other than success can still come with a
  // change: text with a skipped character is drawn and returns EFI_WARN_UNKNOWN_GLYPH. It must
  // follow the operation to see the new state.
  Console->Updated ();
  return Status;
}

EFI_STATUS EFIAPI
HostConsoleProtocols::OutReset (
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  BOOLEAN                          ExtendedVerification
  )
{
  return ChangeScreen (This, [] (HostConsole &Console) { return Console.mScreen.Reset (); });
}

EFI_STATUS EFIAPI
HostConsoleProtocols::OutputString (
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  CONST CHAR16                     *String
  )
{
  // The view built below counts characters up to the terminating zero, so a null string must be
  // turned away first. A null This is caught later, in ChangeScreen.
  if (String == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  return ChangeScreen (This, [String] (HostConsole &Console) {
    std::u16string_view  Text (String);
    EFI_STATUS           Status = Console.mScreen.OutputString (Text);
    // The transcript gets the same text even when the screen skipped some of it, and applies its
    // own rules for line ends and control characters. It has to be filled before ChangeScreen
    // calls Updated.
    Console.mTranscript.Append (Text);
    return Status;
  });
}

EFI_STATUS EFIAPI
HostConsoleProtocols::TestString (
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  CONST CHAR16                     *String
  )
{
  HostConsole  *Console = ConsoleOf (This);

  if ((Console == nullptr) || (String == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  // Testing changes nothing on the screen, so there is no call to Updated.
  return Console->mScreen.TestString (String);
}

EFI_STATUS EFIAPI
HostConsoleProtocols::QueryMode (
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  UINTN                            ModeNumber,
  UINTN                            *Columns,
  UINTN                            *Rows
  )
{
  HostConsole  *Console = ConsoleOf (This);

  if (Console == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  // Columns and Rows are not checked here because the screen model does it, returning
  // EFI_INVALID_PARAMETER if either is null.
  return Console->mScreen.QueryMode (ModeNumber, Columns, Rows);
}

EFI_STATUS EFIAPI
HostConsoleProtocols::SetMode (
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  UINTN                            ModeNumber
  )
{
  // A mode that is absent or past the list is refused by the screen, which then keeps its size and
  // text.
  return ChangeScreen (This, [ModeNumber] (HostConsole &Console) { return Console.mScreen.SetMode (ModeNumber); });
}

EFI_STATUS EFIAPI
HostConsoleProtocols::SetAttribute (
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  UINTN                            Attribute
  )
{
  // The attribute is passed at full width so that the screen can refuse 0x17F; narrowed to a byte
  // it would look like the valid 0x7F.
  return ChangeScreen (This, [Attribute] (HostConsole &Console) { return Console.mScreen.SetAttribute (Attribute); });
}

EFI_STATUS EFIAPI
HostConsoleProtocols::ClearScreen (
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This
  )
{
  return ChangeScreen (This, [] (HostConsole &Console) { return Console.mScreen.ClearScreen (); });
}

EFI_STATUS EFIAPI
HostConsoleProtocols::SetCursorPosition (
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  UINTN                            Column,
  UINTN                            Row
  )
{
  // The screen checks the bounds against the current mode. In an 80x25 mode column 79 is the last
  // one accepted, and column 80 returns EFI_UNSUPPORTED with the cursor left in place.
  return ChangeScreen (This, [Column, Row] (HostConsole &Console) {
    return Console.mScreen.SetCursorPosition (Column, Row);
  });
}

EFI_STATUS EFIAPI
HostConsoleProtocols::EnableCursor (
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  BOOLEAN                          Visible
  )
{
  // Visibility is part of the screen's state and shows up in its mode record, so this goes through
  // ChangeScreen even though no cell changes.
  return ChangeScreen (This, [Visible] (HostConsole &Console) { return Console.mScreen.EnableCursor (Visible); });
}

} // namespace Kov::Host
