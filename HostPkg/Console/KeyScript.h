/** @file
  The key script of a headless run (--keys FILE): text typed as it stands,
  with escapes in braces for the keys that have no character.

    echo hi{Enter}      a newline in the file is Enter as well
    {Up} {Down} {Left} {Right} {Home} {End} {Ins} {Del} {PgUp} {PgDn}
    {F1} ... {F24} {Esc} {Enter} {Tab} {Backspace} {Space} {Pause}
    {Ctrl-C}            modifiers Ctrl-, Alt-, Shift-, Logo- (any case, any
    {Alt-x}             order, several at once) before a key name or one
    {Shift-Tab}         character; Ctrl with a letter gives the lower-case
    {Ctrl-Alt-Del}      letter (as a terminal's Ctrl-C does), Shift with a
                        letter the upper-case one
    {{                  a literal '{'

  Text outside the escapes goes through the terminal decoder (KeyDecoder.h),
  so a raw ESC sequence in the file means what it means on a terminal.
  Braces that hold no known key stay literal text.
**/

#ifndef KOV_HOST_CONSOLE_KEY_SCRIPT_H_
#define KOV_HOST_CONSOLE_KEY_SCRIPT_H_

#include <Uefi.h>
#include <Protocol/SimpleTextInEx.h>

#include <string_view>
#include <vector>

namespace Kov::Host {

std::vector<EFI_KEY_DATA>
ParseKeyScript (
  std::string_view  Script
  );

} // namespace Kov::Host

#endif // KOV_HOST_CONSOLE_KEY_SCRIPT_H_
