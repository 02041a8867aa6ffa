/** @file
  What the memory tests share: assertion texts of the word size under test
  and a table type for assertion cases.
**/

#ifndef KOV_MEMORY_TEST_SUPPORT_H_
#define KOV_MEMORY_TEST_SUPPORT_H_

#include <Base.h>

#include <functional>

namespace Kov::Test {

//
// The top of the address space as the assertion texts spell it.
//
#if defined (MDE_CPU_X64)
#define KOV_TEST_MAX_ADDRESS_TEXT  "0xFFFFFFFFFFFFFFFFULL"
#else
#define KOV_TEST_MAX_ADDRESS_TEXT  "0xFFFFFFFF"
#endif

struct MEMORY_ASSERTION_CASE {
  const char                  *Name;
  std::function<void (void)>  Run;
  const char                  *Expression;
};

/// An address a few bytes below the top of the address space: a range
/// starting there wraps, and no routine may touch it before its checks.
inline VOID *
NearTopOfAddressSpace (
  UINTN  BytesLeft
  )
{
  return reinterpret_cast<VOID *>(MAX_ADDRESS - (BytesLeft - 1));
}

} // namespace Kov::Test

#endif // KOV_MEMORY_TEST_SUPPORT_H_
