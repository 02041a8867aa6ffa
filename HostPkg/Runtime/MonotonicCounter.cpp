/** @file
  The monotonic counter: a high part kept across runs in the variable file
  and a low part counting within the run.
**/

#include "HostRuntime.h"

namespace Kov::Host {

namespace {

constexpr UINT32  kMaxPart = 0xFFFFFFFF;

} // namespace

MonotonicCounter::MonotonicCounter (
  VariableStore  &Store,
  UINT32         FirstLow
  )
  : mStore (Store),
    mLow (FirstLow)
{
  //
  // The run's counts must lie above every count of the runs before it.  A
  // high part that can no longer rise leaves nothing to count with.  A high
  // part that rises but cannot be written still serves this run (the
  // store has reported the failure).
  //
  UINT32  High = mStore.MonotonicHigh ();
  if (High == kMaxPart) {
    mSpent = true;
    return;
  }

  mStore.StoreMonotonicHigh (High + 1);
}

EFI_STATUS
MonotonicCounter::GetNextMonotonicCount (
  OUT UINT64  *Count
  )
{
  if (Count == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  if (mSpent) {
    return EFI_DEVICE_ERROR;
  }

  UINT32  High = mStore.MonotonicHigh ();
  *Count = (static_cast<UINT64> (High) << 32) | mLow;
  if (mLow != kMaxPart) {
    mLow++;
    return EFI_SUCCESS;
  }

  //
  // The low part wraps: the high part rises for the next count.  This
  // count is good whether or not the new high part reaches the file.
  //
  mLow = 0;
  if (High == kMaxPart) {
    mSpent = true;
  } else {
    mStore.StoreMonotonicHigh (High + 1);
  }

  return EFI_SUCCESS;
}

EFI_STATUS
MonotonicCounter::GetNextHighMonotonicCount (
  OUT UINT32  *HighCount
  )
{
  if (HighCount == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  UINT32  High = mStore.MonotonicHigh ();
  if ((High == kMaxPart) || EFI_ERROR (mStore.StoreMonotonicHigh (High + 1))) {
    return EFI_DEVICE_ERROR;
  }

  *HighCount = High + 1;
  return EFI_SUCCESS;
}

} // namespace Kov::Host
