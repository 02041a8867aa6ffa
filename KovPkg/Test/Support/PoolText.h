/** @file
  Tests compare the pool strings that routines hand back; this takes one
  over: a copy of its text (or "(null)"), and the string freed.
**/

#ifndef KOV_TEST_POOL_TEXT_H_
#define KOV_TEST_POOL_TEXT_H_

#include <Library/MemoryAllocationLib.h>

#include <string>

namespace Kov::Test {

inline std::u16string
TakePoolText (
  CHAR16  *Text
  )
{
  if (Text == nullptr) {
    return u"(null)";
  }

  std::u16string  Result (Text);
  PoolFree (Text);
  return Result;
}

} // namespace Kov::Test

#endif // KOV_TEST_POOL_TEXT_H_
