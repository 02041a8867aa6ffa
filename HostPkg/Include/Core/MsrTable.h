/** @file
  The model-specific registers the images see.

  An MSR holds the last value written to it (0 before that); a hook takes
  over the reads or writes of one MSR where the platform must model what
  the register does.  Unlike a real processor, unknown MSRs do not fault:
  the images probe registers that a virtual machine may or may not have.
**/

#ifndef HOST_CORE_MSR_TABLE_H_
#define HOST_CORE_MSR_TABLE_H_

#include <Uefi.h>

#include <functional>
#include <map>
#include <optional>

namespace Kov::Host {

struct MSR_HOOK {
  std::function<UINT64 (UINT32 Index)>              Read;    // null: the stored value
  std::function<VOID (UINT32 Index, UINT64 Value)>  Write;   // null: the value is stored
};

class MsrTable {
public:
  VOID
  SetHook (
    UINT32    Index,
    MSR_HOOK  Hook
    );

  VOID
  RemoveHook (
    UINT32  Index
    );

  /// Sets the stored value, as the platform's initial state of the MSR.
  VOID
  Set (
    UINT32  Index,
    UINT64  Value
    );

  /// The stored value, if the MSR was ever written or set.
  std::optional<UINT64>
  Stored (
    UINT32  Index
    ) const;

  /// rdmsr as the image sees it.
  UINT64
  Read (
    UINT32  Index
    ) const;

  /// wrmsr as the image sees it.
  VOID
  Write (
    UINT32  Index,
    UINT64  Value
    );

private:
  std::map<UINT32, UINT64>      mValues;
  std::map<UINT32, MSR_HOOK>    mHooks;
};

} // namespace Kov::Host

#endif // HOST_CORE_MSR_TABLE_H_
