/** @file
  A fake simple network protocol with the interface's state machine, and a
  fake adapter-information protocol, for the network library's tests.

  Start, Stop, Initialize and Shutdown move between stopped, started and
  initialised and refuse the moves the protocol does not allow.
  Initialize reads the link (LinkUp) into Mode.MediaPresent and, like real
  drivers, puts the receive filters back to the driver's default (broadcast
  only, no multicast groups).  GetStatus works in every state but
  leaves Mode.MediaPresent as it was, so a stale value stays stale until
  the interface is initialised again.  Every member records its name in
  Calls; a member listed in Fail answers that status instead.
**/

#ifndef KOV_TEST_FAKE_SNP_H_
#define KOV_TEST_FAKE_SNP_H_

#include <Protocol/AdapterInformation.h>
#include <Protocol/SimpleNetwork.h>

#include "FakeCallLog.h"

#include <map>
#include <string>
#include <vector>

namespace Kov::Test {

class FakeSnp : public FakeCallLog {
public:
  FakeSnp ();
  FakeSnp (const FakeSnp &)            = delete;
  FakeSnp &operator= (const FakeSnp &) = delete;

  EFI_SIMPLE_NETWORK_PROTOCOL *
  Protocol ()
  {
    return &mWrapper.Protocol;
  }

  EFI_SIMPLE_NETWORK_MODE              Mode;
  bool                                 LinkUp = false;

private:
  struct Wrapper {
    EFI_SIMPLE_NETWORK_PROTOCOL    Protocol;
    FakeSnp                        *Owner;
  };

  static FakeSnp &
  Of (
    EFI_SIMPLE_NETWORK_PROTOCOL  *This
    );

  /// Moves From -> To, or gives the error of a move from another state.
  EFI_STATUS
  Move (
    const char  *Member,
    UINT32      From,
    UINT32      To
    );

  Wrapper    mWrapper;
};

/// Adapter information that answers the media-state type with MediaState,
/// or with GetStatus when that is an error.
class FakeAdapterInformation {
public:
  FakeAdapterInformation ();

  EFI_ADAPTER_INFORMATION_PROTOCOL    Protocol;
  EFI_STATUS                          GetStatus  = EFI_SUCCESS;
  EFI_STATUS                          MediaState = EFI_SUCCESS;
  UINTN                               BlockSize  = sizeof (EFI_ADAPTER_INFO_MEDIA_STATE);
  size_t                              Calls      = 0;
};

} // namespace Kov::Test

#endif // KOV_TEST_FAKE_SNP_H_
