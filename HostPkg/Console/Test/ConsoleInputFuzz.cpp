/** @file
  Fuzz target of what reaches the consoles from outside: key bytes from a
  terminal or standard input, key scripts, and the strings and cursor moves
  of images drawn on the screen and rendered for a terminal.

  The first byte picks the part; the rest is its input.  Besides the
  sanitizers, the target checks the promises the rest of the platform
  relies on: every key carries the valid bit and is either a scan code or a
  character (never a surrogate), and the cursor never leaves the screen.
**/

#include <AnsiRenderer.h>
#include <KeyDecoder.h>
#include <KeyScript.h>
#include <ScreenModel.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr size_t  kMaxInput = 4096;

void
CheckKeys (
  const std::vector<EFI_KEY_DATA>  &Keys
  )
{
  for (const EFI_KEY_DATA &Key : Keys) {
    bool  Valid     = (Key.KeyState.KeyShiftState & EFI_SHIFT_STATE_VALID) != 0;
    bool  OneOfBoth = (Key.Key.ScanCode == SCAN_NULL) != (Key.Key.UnicodeChar == CHAR_NULL);
    bool  Surrogate = (Key.Key.UnicodeChar >= 0xD800) && (Key.Key.UnicodeChar <= 0xDFFF);
    if (!Valid || !OneOfBoth || Surrogate) {
      std::abort ();
    }
  }
}

//
// Bytes with the top bit clear are text characters or line ends; the
// others are operations with the following byte as argument.
//
void
DrawScreen (
  const UINT8  *Data,
  size_t       Size
  )
{
  Kov::Host::ScreenModel   Screen ({ { 7, 4 }, { 0, 0 }, { 12, 3 } });
  Kov::Host::AnsiRenderer  Renderer (5 + (Size % 7), 2 + (Size % 5));

  for (size_t Index = 0; Index < Size; Index++) {
    UINT8   Byte     = Data[Index];
    UINT8   Argument = (Index + 1 < Size) ? Data[Index + 1] : 0;
    CHAR16  Text[2]  = { 0, 0 };

    switch (Byte & 0xF0) {
      case 0x80:
        Screen.SetCursorPosition (Argument & 0x0F, Argument >> 4);
        Index++;
        break;
      case 0x90:
        Screen.SetAttribute (Argument);
        Index++;
        break;
      case 0xA0:
        Screen.SetMode (Argument % 4);
        Index++;
        break;
      case 0xB0:
        Screen.ClearScreen ();
        break;
      case 0xC0:
        Screen.EnableCursor ((Argument & 1) != 0);
        Index++;
        break;
      case 0xD0:
        Renderer.Render (Screen);
        break;
      case 0xE0:
        Text[0] = static_cast<CHAR16> (0x2500 + Argument);
        Screen.OutputString (Text);
        Index++;
        break;
      case 0xF0:
        Text[0] = static_cast<CHAR16> ((Argument << 8) | (Byte & 0x0F));
        Screen.OutputString (Text);
        Index++;
        break;
      default:
        Text[0] = Byte;
        Screen.OutputString (Text);
        break;
    }

    if ((Screen.CursorColumn () >= Screen.Columns ()) || (Screen.CursorRow () >= Screen.Rows ())) {
      std::abort ();
    }
  }

  Renderer.Render (Screen);
  Screen.Dump ();
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput (
  const uint8_t  *Data,
  size_t         Size
  )
{
  if ((Size < 1) || (Size > kMaxInput)) {
    return -1;
  }

  const UINT8  *Input  = Data + 1;
  size_t       Length  = Size - 1;

  switch (Data[0] % 3) {
    case 0: {
      CheckKeys (Kov::Host::ParseKeyScript (std::string_view (reinterpret_cast<const char *> (Input), Length)));
      break;
    }

    case 1: {
      //
      // Each byte's arrival time grows by its low bits, so that the ESC
      // timeout is crossed now and then.
      //
      Kov::Host::KeyDecoder      Decoder (8);
      std::vector<EFI_KEY_DATA>  Keys;
      UINT64                     Now = 0;
      for (size_t Index = 0; Index < Length; Index++) {
        Now += Input[Index] & 0x07;
        Decoder.Feed (Input[Index], Now, Keys);
      }

      Decoder.Tick (Now + 8, Keys);
      Decoder.Finish (Keys);
      CheckKeys (Keys);
      break;
    }

    default:
      DrawScreen (Input, Length);
      break;
  }

  return 0;
}
