/** @file
  The table of model-specific registers.
**/

#include <Core/MsrTable.h>

namespace Kov::Host {

// Keeps register values by index and lets hooks stand in for them. Read and Write try the hook
// first and fall back to the stored value; Set and Stored bypass hooks.
VOID
MsrTable::SetHook (
  UINT32    Index,
  MSR_HOOK  Hook
  )
{
  mHooks[Index] = std::move (Hook);
}

VOID
MsrTable::RemoveHook (
  UINT32  Index
  )
{
  mHooks.erase (Index);
}

VOID
MsrTable::Set (
  UINT32  Index,
  UINT64  Value
  )
{
  mValues[Index] = Value;
}

std::optional<UINT64>
MsrTable::Stored (
  UINT32  Index
  ) const
{
  auto  Found = mValues.find (Index);

  return (Found == mValues.end ()) ? std::nullopt : std::optional<UINT64> (Found->second);
}

UINT64
MsrTable::Read (
  UINT32  Index
  ) const
{
  auto  Hook = mHooks.find (Index);

  // A hook may lack a read side; the stored value then answers, or 0 if none was set.
  if (Hook != mHooks.end () && Hook->second.Read) {
    return Hook->second.Read (Index);
  }

  return Stored (Index).value_or (0);
}

VOID
MsrTable::Write (
  UINT32  Index,
  UINT64  Value
  )
{
  auto  Hook = mHooks.find (Index);

  if (Hook != mHooks.end () && Hook->second.Write) {
    Hook->second.Write (Index, Value);
    // A hooked write leaves mValues alone, so Stored does not show it unless the hook calls Set.
    return;
  }

  mValues[Index] = Value;
}

} // namespace Kov::Host
