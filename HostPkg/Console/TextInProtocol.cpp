/** @file
  The simple text input and input-ex protocols of the console.  Both read
  the same key queue.
**/

#include "HostConsoleProtocols.h"

namespace Kov::Host {

// One template serves the Reset member of both protocols, which differ here only in the type of
// This. ConsoleOf leads from the protocol pointer back to its console, and a null result ends the
// call before anything is touched.
template <typename PROTOCOL>
EFI_STATUS EFIAPI
HostConsoleProtocols::InReset (
  PROTOCOL  *This,
  BOOLEAN   ExtendedVerification
  )
{
  HostConsole  *Console = ConsoleOf (This);

  if (Console == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  // The input state is shared, so a reset through one protocol also affects readers of the other.
  Console->mInput.Reset ();
  return EFI_SUCCESS;
}

// Both records are members of the console and hold a plain pointer back to it, so the console must
// stay at the same address while callers use them. Signature and Console are additions to the
// members that UEFI defines.
void
HostConsoleProtocols::FillTextIn (
  HostConsole  &Console
  )
{
  HostConsole::TEXT_IN_RECORD     &In   = Console.mTextIn;
  HostConsole::TEXT_IN_EX_RECORD  &InEx = Console.mTextInEx;

  In.Reset          = InReset<EFI_SIMPLE_TEXT_INPUT_PROTOCOL>;
  In.ReadKeyStroke  = ReadKeyStroke;
  // Neither protocol gets an event here; callers poll the read functions, which return at once.
  In.WaitForKey     = nullptr;
  In.Signature      = HostConsole::kSignature;
  In.Console        = &Console;

  InEx.Reset               = InReset<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL>;
  InEx.ReadKeyStrokeEx     = ReadKeyStrokeEx;
  InEx.WaitForKeyEx        = nullptr;
  InEx.SetState            = SetState;
  InEx.RegisterKeyNotify   = RegisterKeyNotify;
  InEx.UnregisterKeyNotify = UnregisterKeyNotify;
  InEx.Signature           = HostConsole::kSignature;
  InEx.Console             = &Console;
}

// Reads the full key data and reduces it to scan code and character, because the simple protocol
// has no room for modifiers. With no key waiting, *Key is left unwritten.
EFI_STATUS EFIAPI
HostConsoleProtocols::ReadKeyStroke (
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL  *This,
  EFI_INPUT_KEY                   *Key
  )
{
  HostConsole   *Console = ConsoleOf (This);
  EFI_KEY_DATA  KeyData;

  // Checking before the read means that a call with a null pointer cannot use up a key.
  if ((Console == nullptr) || (Key == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  if (!Console->mInput.ReadKey (KeyData)) {
    return EFI_NOT_READY;
  }

  *Key = KeyInput::SimpleKey (KeyData);
  return EFI_SUCCESS;
}

// ReadKey fills the caller's structure directly, so the shift and toggle state that ReadKeyStroke
// drops is available here.
EFI_STATUS EFIAPI
HostConsoleProtocols::ReadKeyStrokeEx (
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL  *This,
  EFI_KEY_DATA                       *KeyData
  )
{
  HostConsole  *Console = ConsoleOf (This);

  if ((Console == nullptr) || (KeyData == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  return Console->mInput.ReadKey (*KeyData) ? EFI_SUCCESS : EFI_NOT_READY;
}

EFI_STATUS EFIAPI
HostConsoleProtocols::SetState (
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL  *This,
  EFI_KEY_TOGGLE_STATE               *KeyToggleState
  )
{
  HostConsole  *Console = ConsoleOf (This);

  if ((Console == nullptr) || (KeyToggleState == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  return Console->mInput.SetToggleState (*KeyToggleState);
}

// KeyData is checked here because the call dereferences it. The function and the handle pointer go
// on as given, and the status of RegisterNotify is returned unchanged.
EFI_STATUS EFIAPI
HostConsoleProtocols::RegisterKeyNotify (
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL  *This,
  EFI_KEY_DATA                       *KeyData,
  EFI_KEY_NOTIFY_FUNCTION            KeyNotificationFunction,
  VOID                               **NotifyHandle
  )
{
  HostConsole  *Console = ConsoleOf (This);

  if ((Console == nullptr) || (KeyData == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  return Console->mInput.RegisterNotify (*KeyData, KeyNotificationFunction, NotifyHandle);
}

EFI_STATUS EFIAPI
HostConsoleProtocols::UnregisterKeyNotify (
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL  *This,
  VOID                               *NotificationHandle
  )
{
  HostConsole  *Console = ConsoleOf (This);

  if (Console == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  // The handle is passed on as it came, so the key input alone decides whether it is known.
  return Console->mInput.UnregisterNotify (NotificationHandle);
}

} // namespace Kov::Host
