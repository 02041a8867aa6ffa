/** @file
  The EFIAPI members of the console's protocols: each finds its console
  from the record the protocol pointer belongs to and calls into it.
**/

#ifndef KOV_HOST_CONSOLE_PROTOCOLS_H_
#define KOV_HOST_CONSOLE_PROTOCOLS_H_

#include "HostConsole.h"

namespace Kov::Host {

struct HostConsoleProtocols {
  /// Fills the three protocol records of Console (the events excepted).
  static void
  FillTextOut (
    HostConsole  &Console
    );

  static void
  FillTextIn (
    HostConsole  &Console
    );

  /// The console behind This, or null when This is no record of a console
  /// (a null or foreign pointer from an image).
  template <typename RECORD, typename PROTOCOL>
  static HostConsole *
  RecordConsole (
    PROTOCOL  *This
    )
  {
    if (This == nullptr) {
      return nullptr;
    }

    RECORD  *Record = static_cast<RECORD *> (This);
    return (Record->Signature == HostConsole::kSignature) ? Record->Console : nullptr;
  }

  static HostConsole *
  ConsoleOf (
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This
    )
  {
    return RecordConsole<HostConsole::TEXT_OUT_RECORD> (This);
  }

  static HostConsole *
  ConsoleOf (
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL  *This
    )
  {
    return RecordConsole<HostConsole::TEXT_IN_RECORD> (This);
  }

  static HostConsole *
  ConsoleOf (
    EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL  *This
    )
  {
    return RecordConsole<HostConsole::TEXT_IN_EX_RECORD> (This);
  }

  /// Runs Operation (HostConsole &) on the console behind This and brings
  /// the mode record and the terminal up to date; EFI_INVALID_PARAMETER for
  /// a This that is no console.
  template <typename OPERATION>
  static EFI_STATUS
  ChangeScreen (
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
    OPERATION                        Operation
    );

  //
  // Simple text output.
  //
  static EFI_STATUS EFIAPI
  OutReset (
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
    BOOLEAN                          ExtendedVerification
    );

  static EFI_STATUS EFIAPI
  OutputString (
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
    CONST CHAR16                     *String
    );

  static EFI_STATUS EFIAPI
  TestString (
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
    CONST CHAR16                     *String
    );

  static EFI_STATUS EFIAPI
  QueryMode (
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
    UINTN                            ModeNumber,
    UINTN                            *Columns,
    UINTN                            *Rows
    );

  static EFI_STATUS EFIAPI
  SetMode (
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
    UINTN                            ModeNumber
    );

  static EFI_STATUS EFIAPI
  SetAttribute (
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
    UINTN                            Attribute
    );

  static EFI_STATUS EFIAPI
  ClearScreen (
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This
    );

  static EFI_STATUS EFIAPI
  SetCursorPosition (
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
    UINTN                            Column,
    UINTN                            Row
    );

  static EFI_STATUS EFIAPI
  EnableCursor (
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
    BOOLEAN                          Visible
    );

  //
  // Simple text input and input-ex.
  //
  /// Reset of both input protocols: they share the queue.
  template <typename PROTOCOL>
  static EFI_STATUS EFIAPI
  InReset (
    PROTOCOL  *This,
    BOOLEAN   ExtendedVerification
    );

  static EFI_STATUS EFIAPI
  ReadKeyStroke (
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL  *This,
    EFI_INPUT_KEY                   *Key
    );

  static EFI_STATUS EFIAPI
  ReadKeyStrokeEx (
    EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL  *This,
    EFI_KEY_DATA                       *KeyData
    );

  static EFI_STATUS EFIAPI
  SetState (
    EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL  *This,
    EFI_KEY_TOGGLE_STATE               *KeyToggleState
    );

  static EFI_STATUS EFIAPI
  RegisterKeyNotify (
    EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL  *This,
    EFI_KEY_DATA                       *KeyData,
    EFI_KEY_NOTIFY_FUNCTION            KeyNotificationFunction,
    VOID                               **NotifyHandle
    );

  static EFI_STATUS EFIAPI
  UnregisterKeyNotify (
    EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL  *This,
    VOID                               *NotificationHandle
    );
};

} // namespace Kov::Host

#endif // KOV_HOST_CONSOLE_PROTOCOLS_H_
