/** @file
  Heap-backed pool routines with live counting and failure injection.
**/

#include <Library/MemoryAllocationLib.h>

#include <cstdlib>
#include <limits>

#include "TestPool.h"

namespace {

// Hands out zeroed heap memory and tracks it in two counters. PoolAllocZeroed spends
// mSuccessesLeft and raises mLive, PoolFree lowers mLive, and the Kov::Test::Pool functions let a
// test read or set them.
std::size_t  mLive;
std::size_t  mSuccessesLeft = std::numeric_limits<std::size_t>::max ();

} // namespace

namespace Kov::Test::Pool {

std::size_t
LiveAllocations ()
{
  return mLive;
}

void
FailAfter (
  std::size_t  Successes
  )
{
  mSuccessesLeft = Successes;
}

void
ResetFailures ()
{
  mSuccessesLeft = std::numeric_limits<std::size_t>::max ();
}

} // namespace Kov::Test::Pool

VOID *
PoolAllocZeroed (
  IN UINTN  AllocationSize
  )
{
  if (mSuccessesLeft == 0) {
    return NULL;
  }

  // Spent before calloc runs: after FailAfter (2), two calls get this far and the third returns
  // NULL.
  mSuccessesLeft--;
  VOID  *Buffer = std::calloc (1, AllocationSize);
  if (Buffer != NULL) {
    mLive++;
  }

  return Buffer;
}

VOID
PoolFree (
  IN VOID  *Buffer
  )
{
  mLive--;
  std::free (Buffer);
}
