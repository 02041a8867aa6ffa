/** @file
  The number form that exit, stall and if accept.
**/

#include "UefiShellLevel1CommandsLib.h"

BOOLEAN
ArgumentToNumber (
  IN  CONST CHAR16  *Text,
  OUT UINT64        *Value
  )
{
  // The shell library's conversion takes a text that is no decimal number
  // for hexadecimal ("abc" would be 0xABC); these commands read hexadecimal
  // only after "0x", so the text is tested first.
  if ((Text[0] == u'-') || !TextIsNumber (Text, FALSE, FALSE, FALSE)) {
    return FALSE;
  }

  return (BOOLEAN)!EFI_ERROR (TextToUint64 (Text, Value, FALSE, FALSE));
}
