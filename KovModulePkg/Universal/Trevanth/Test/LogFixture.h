/** @file
  The router and the memory status-code handler started over the
  status-code fixture, and access to the log they keep.
**/

#ifndef KOV_LOG_FIXTURE_H_
#define KOV_LOG_FIXTURE_H_

#include "../../Ashkettle/Test/StatusCodeFixture.h"

#include "../../Ashkettle/Ashkettle.h"
#include "../Trevanth.h"

#include <Library/BaseMemoryLib.h>

namespace Kov::Test {

class LogFixture : public StatusCodeFixture {
protected:
  static constexpr UINT8  kUnwritten = 0x5A;

  /// Starts both modules and marks the record space, so that a test sees
  /// exactly which bytes the handler wrote.
  void
  StartModules (
    )
  {
    ASSERT_EQ (AshkettleEntry (nullptr, Services ()), EFI_SUCCESS);
    ASSERT_EQ (TrevanthEntry (nullptr, Services ()), EFI_SUCCESS);
    ASSERT_NE (Log (), nullptr);
    FillBytes (Log ()->Records, sizeof (Log ()->Records) + sizeof (Log ()->Unused), kUnwritten);
  }

  STATUS_CODE_LOG_HOB *
  Log (
    )
  {
    return StatusCodeLogFind ();
  }

  STATUS_CODE_LOG_HEADER &
  Header (
    )
  {
    return Log ()->PacketHeader;
  }

  /// Whether every byte of [Buffer, Buffer + Length) still holds kUnwritten.
  static bool
  Unwritten (
    const VOID  *Buffer,
    UINTN       Length
    )
  {
    for (UINTN Index = 0; Index < Length; Index++) {
      if (((const UINT8 *)Buffer)[Index] != kUnwritten) {
        return false;
      }
    }

    return true;
  }
};

} // namespace Kov::Test

#endif // KOV_LOG_FIXTURE_H_
