/** @file
  The pool that the ordered collection's tests link in place of the UEFI
  one: heap memory that counts live allocations and can be told to fail.
**/

#ifndef KOV_ORDERED_COLLECTION_TEST_POOL_H_
#define KOV_ORDERED_COLLECTION_TEST_POOL_H_

#include <cstddef>

namespace Kov::Test::Pool {

/// Allocations made and not yet freed.
std::size_t
LiveAllocations ();

/// Lets the next Successes allocations succeed and fails every later one,
/// until ResetFailures.
void
FailAfter (
  std::size_t  Successes
  );

void
ResetFailures ();

} // namespace Kov::Test::Pool

#endif // KOV_ORDERED_COLLECTION_TEST_POOL_H_
