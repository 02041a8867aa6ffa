/** @file
  Turns the bytes a terminal sends (or a key stream of a headless run) into
  keys with their shift state.

  Every key carries EFI_SHIFT_STATE_VALID; the decoder leaves the toggle
  state to the console.  The byte forms:

    printable ASCII and UTF-8      the character, no modifier (a terminal
                                   cannot tell Shift on letters, so none is
                                   reported)
    CR, LF                         CHAR_CARRIAGE_RETURN; an LF right after a
                                   CR is part of the same Enter
    BS (0x08), DEL (0x7F)          CHAR_BACKSPACE
    TAB                            CHAR_TAB
    0x01-0x1A otherwise            the lower-case letter with
                                   EFI_LEFT_CONTROL_PRESSED (Ctrl-C is 'c')
    0x1C-0x1F                      backslash, ']', '^', '_' with left Ctrl
    ESC alone                      SCAN_ESC, once no further byte came
                                   within the timeout (or the stream ended)
    ESC + ASCII key                that key with EFI_LEFT_ALT_PRESSED (ESC
                                   before ESC or a non-ASCII character is
                                   SCAN_ESC, then that key)
    ESC [ ... / ESC O ...          the xterm and VT forms of arrows, Home,
                                   End, Insert, Delete, Page Up/Down and
                                   F1-F20, with xterm's modifier parameter
                                   (1 + 1 Shift + 2 Alt + 4 Ctrl + 8 Meta,
                                   Meta reported as the left logo key):
                                   "ESC [ 1 ; 5 A" is Ctrl-Up; ESC [ Z is
                                   Shift-Tab
    NUL, unknown sequences,        nothing
    malformed UTF-8

  An ESC [ or ESC O that the timeout cuts short is Alt-[ or Alt-O; a
  longer unfinished sequence is dropped.
**/

#ifndef KOV_HOST_CONSOLE_KEY_DECODER_H_
#define KOV_HOST_CONSOLE_KEY_DECODER_H_

#include <Uefi.h>
#include <Protocol/SimpleTextInEx.h>

#include <string>
#include <vector>

namespace Kov::Host {

class KeyDecoder {
public:
  static constexpr UINT64  kDefaultEscTimeoutNs = 50'000'000;

  explicit KeyDecoder (
    UINT64  EscTimeoutNs = kDefaultEscTimeoutNs
    );

  /// A byte that arrived at NowNs (any monotonic clock); the keys it
  /// completes are appended to Keys.
  void
  Feed (
    UINT8                      Byte,
    UINT64                     NowNs,
    std::vector<EFI_KEY_DATA>  &Keys
    );

  /// No byte arrived until NowNs: a held ESC becomes a key once the
  /// timeout has passed since the last byte.
  void
  Tick (
    UINT64                     NowNs,
    std::vector<EFI_KEY_DATA>  &Keys
    );

  /// The stream ended: a held ESC becomes a key at once.
  void
  Finish (
    std::vector<EFI_KEY_DATA>  &Keys
    );

  /// TRUE while an ESC or a sequence waits for more bytes or the timeout.
  bool
  HoldingEscape () const;

  /// When Tick will complete what is held (meaningful while HoldingEscape).
  UINT64
  EscapeDeadline () const
  {
    return mLastByteNs + mEscTimeoutNs;
  }

  /// TRUE while any byte is held (an escape or a partial UTF-8 character).
  bool
  Holding () const
  {
    return mState != STATE::Ground;
  }

private:
  enum class STATE {
    Ground,
    Utf8,
    Escape,
    Csi,
    CsiLinux,
    Ss3
  };

  void
  Ground (
    UINT8                      Byte,
    UINT32                     Modifiers,
    std::vector<EFI_KEY_DATA>  &Keys
    );

  void
  Escape (
    UINT8                      Byte,
    std::vector<EFI_KEY_DATA>  &Keys
    );

  void
  Sequence (
    UINT8                      Byte,
    std::vector<EFI_KEY_DATA>  &Keys
    );

  void
  Utf8 (
    UINT8                      Byte,
    std::vector<EFI_KEY_DATA>  &Keys
    );

  void
  CompleteEscape (
    std::vector<EFI_KEY_DATA>  &Keys
    );

  void
  CompleteSequence (
    UINT8                      Final,
    std::vector<EFI_KEY_DATA>  &Keys
    );

  UINT64         mEscTimeoutNs;
  UINT64         mLastByteNs = 0;
  STATE          mState      = STATE::Ground;
  bool           mAfterCr    = false;
  std::string    mParameters;              // parameter bytes of the sequence
  bool           mOverlong   = false;      // the sequence outgrew its room: drop it
  UINT32         mUtf8Value  = 0;
  UINT32         mUtf8Min    = 0;
  UINTN          mUtf8Needed = 0;
};

/// A key as the decoder makes it: EFI_SHIFT_STATE_VALID | Modifiers, no
/// toggle state.
EFI_KEY_DATA
MakeKey (
  UINT16  ScanCode,
  CHAR16  UnicodeChar,
  UINT32  Modifiers = 0
  );

} // namespace Kov::Host

#endif // KOV_HOST_CONSOLE_KEY_DECODER_H_
