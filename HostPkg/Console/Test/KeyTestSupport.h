/** @file
  Helpers of the key tests: keys written as {scan, char, modifiers} and
  printed readably when a comparison fails.
**/

#ifndef KOV_HOST_CONSOLE_KEY_TEST_SUPPORT_H_
#define KOV_HOST_CONSOLE_KEY_TEST_SUPPORT_H_

#include <KeyDecoder.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace Kov::Host::Test {

//
// A key as the decoder makes it, in the form the tables write it.
//
struct KEY {
  UINT16    ScanCode;
  CHAR16    UnicodeChar;
  UINT32    Modifiers;

  bool
  operator== (
    const KEY  &Other
    ) const = default;
};

inline std::ostream &
operator<< (
  std::ostream  &Stream,
  const KEY     &Key
  )
{
  char  Text[64];

  std::snprintf (Text, sizeof (Text), "{scan 0x%X, char 0x%X, modifiers 0x%X}", Key.ScanCode, Key.UnicodeChar,
                 Key.Modifiers);
  return Stream << Text;
}

/// The keys without the valid bit, for comparison with a table.  A key
/// that lacks the valid bit keeps its whole state, so the comparison fails.
inline std::vector<KEY>
Simplified (
  const std::vector<EFI_KEY_DATA>  &Keys
  )
{
  std::vector<KEY>  Result;

  for (const EFI_KEY_DATA &Key : Keys) {
    UINT32  State = Key.KeyState.KeyShiftState;
    if ((State & EFI_SHIFT_STATE_VALID) != 0) {
      State &= ~EFI_SHIFT_STATE_VALID;
    } else {
      State |= 0x40000000;
    }

    Result.push_back ({ Key.Key.ScanCode, Key.Key.UnicodeChar, State });
  }

  return Result;
}

} // namespace Kov::Host::Test

#endif // KOV_HOST_CONSOLE_KEY_TEST_SUPPORT_H_
