/** @file
  What the fakes of protocols share: a log of the members called, and the
  members a test tells to fail.
**/

#ifndef KOV_TEST_FAKE_CALL_LOG_H_
#define KOV_TEST_FAKE_CALL_LOG_H_

#include <Uefi/UefiBaseType.h>

#include <map>
#include <string>
#include <vector>

namespace Kov::Test {

struct FakeCallLog {
  std::vector<std::string>             Calls;
  std::map<std::string, EFI_STATUS>    Fail;

  /// Records the call; true (with *Status set) when the member must fail.
  bool
  Failing (
    const char  *Member,
    EFI_STATUS  *Status
    )
  {
    Calls.push_back (Member);
    auto  Found = Fail.find (Member);
    if (Found == Fail.end ()) {
      return false;
    }

    *Status = Found->second;
    return true;
  }
};

} // namespace Kov::Test

#endif // KOV_TEST_FAKE_CALL_LOG_H_
