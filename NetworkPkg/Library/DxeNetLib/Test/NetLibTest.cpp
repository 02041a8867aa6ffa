/** @file
  Unit tests of the network library routines.
**/

#include <Library/BaseMemoryLib.h>
#include <Library/DevicePathLib.h>
#include <Library/NetLib.h>

#include <FakeMachine.h>
#include <FakeUefi.h>

#include "FakeSnp.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using Kov::Test::FakeAdapterInformation;
using Kov::Test::FakeSnp;
using Kov::Test::FakeUefi;
using Calls = std::vector<std::string>;

// Checks the address helpers, the search for a controller's network interface, the media probe and
// the media-state query against fakes. The fixture puts a fake interface on a controller handle;
// table-driven tests build a fresh fake and handle for each case instead. A test sets Mode, LinkUp
// or Fail first, calls the library once or more, then compares the status, the interface state and
// often the recorded member calls. The media-state tests add an adapter-information fake, which
// has to be installed before it can answer.
struct Ip6Case {
  const char          *Text;
  EFI_IPv6_ADDRESS    Address;
  bool                AllZero;
  bool                LinkLocal;
};

TEST (Ip6AddressTest, AllZeroAndLinkLocalPrefix) {
  // The negative cases sit around the link-local prefix. fec0:: and ff80:: differ within its first
  // ten bits; fe80:1:: and fe80:0:0:1::1 match those but have a bit set among the remaining bits
  // of the first 64, which must be zero. Bytes left out of an initialiser are zero.
  const Ip6Case  Cases[] = {
    { "::", {}, true, false },
    { "::1", { { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 } }, false, false },
    { "fe80::1", { { 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 } }, false, true },
    { "fe80::", { { 0xFE, 0x80 } }, false, true },
    { "fe80::211:22ff:fe33:4455", { { 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0x02, 0x11, 0x22, 0xFF, 0xFE, 0x33, 0x44, 0x55 } },
      false, true },
    { "fe80:0:0:1::1", { { 0xFE, 0x80, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1 } }, false, false },
    { "fe80:1::", { { 0xFE, 0x80, 0, 1 } }, false, false },
    { "fec0::", { { 0xFE, 0xC0 } }, false, false },
    { "ff80::", { { 0xFF, 0x80 } }, false, false },
  };

  for (const Ip6Case &Case : Cases) {
    EXPECT_EQ (Ip6AddrAllZero (&Case.Address), Case.AllZero) << Case.Text;
    EXPECT_EQ (Ip6AddrLinkLocal (&Case.Address), Case.LinkLocal) << Case.Text;
  }
}

// Gives each test its own boot services and one controller handle carrying Snp, which starts out
// stopped and with its link down.
class NetLibTest : public ::testing::Test {
protected:
  void
  SetUp () override
  {
    Controller = Fake.CreateHandle ();
    Fake.InstallProtocol (Controller, Snp.Protocol ());
  }

  FakeUefi      Fake;
  FakeSnp       Snp;
  EFI_HANDLE    Controller = nullptr;
};

//
// A child handle whose device path leads to the interface's handle.
//
EFI_HANDLE  mSnpHandleOfPath;

// The LocateDevicePath replacement compares this array by address, not by content, so the library
// has to pass on the very pointer installed on the child handle.
const UINT8  kChildPath[] = { MESSAGING_DEVICE_PATH, MSG_VLAN_DP, 6, 0, 5, 0, 0x7F, 0xFF, 4, 0 };

// Covers the lookup in order: protocol on the handle itself, neither protocol nor path, path only,
// and a null handle. The same child serves the second and third steps, so its path must not be
// installed earlier.
TEST_F (NetLibTest, InterfaceIsFoundOnTheControllerOrThroughItsDevicePath) {
  EFI_SIMPLE_NETWORK_PROTOCOL  *Found = nullptr;

  EXPECT_EQ (NetLocateSnpForController (Controller, &Found), Controller);
  EXPECT_EQ (Found, Snp.Protocol ());

  EFI_HANDLE  Child = Fake.CreateHandle ();
  EXPECT_EQ (NetLocateSnpForController (Child, &Found), nullptr) << "no protocol and no device path";

  Fake.InstallProtocol (Child, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(const_cast<UINT8 *>(kChildPath)));
  // A lambda stored in the boot-services table cannot capture, so the handle it returns travels
  // through a namespace-scope variable.
  mSnpHandleOfPath = Controller;
  // Like the real service, the replacement moves the caller's path pointer past the part it
  // matched. The library therefore cannot rely on its pointer still naming the start of the path.
  Fake.BootServices.LocateDevicePath = [] (CONST EFI_GUID *Protocol, EFI_DEVICE_PATH_PROTOCOL **Path,
                                           EFI_HANDLE *Device) EFIAPI -> EFI_STATUS {
    if (!CompareGuid (Protocol, &gEfiSimpleNetworkProtocolGuid) ||
        (*Path != reinterpret_cast<CONST EFI_DEVICE_PATH_PROTOCOL *>(kChildPath)))
    {
      return EFI_NOT_FOUND;
    }

    *Device = mSnpHandleOfPath;
    *Path   = DpNodeNext (*Path);
    return EFI_SUCCESS;
  };

  // Cleared because the first lookup already stored the same pointer; without this the check below
  // would pass even if the path route never wrote it.
  Found = nullptr;
  EXPECT_EQ (NetLocateSnpForController (Child, &Found), Controller);
  EXPECT_EQ (Found, Snp.Protocol ());
  EXPECT_EQ (NetLocateSnpForController (nullptr, &Found), nullptr);
}

// LinkUp is what the next Initialize will find, while StaleMediaPresent is what Mode claims
// beforehand. The cases where the two differ show whether the probe really initialised the
// interface again.
struct ProbeCase {
  const char    *Label;
  UINT32        State;
  bool          LinkUp;
  bool          StaleMediaPresent;
  bool          ExpectedMedia;
  Calls         ExpectedCalls;
};

constexpr EFI_MAC_ADDRESS  kGroupA = { { 0x01, 0x00, 0x5E, 0x00, 0x00, 0x01 } };
constexpr EFI_MAC_ADDRESS  kGroupB = { { 0x33, 0x33, 0x00, 0x00, 0x00, 0x01 } };

TEST_F (NetLibTest, ProbeLeavesTheInterfaceInTheStateItHad) {
  // The call lists pin the order. For "Stopped", GetStatus leaves media absent, Start and
  // Initialize pick up the link, and Shutdown and Stop undo both moves. An initialised interface
  // goes down and up again and needs ReceiveFilters last, since Initialize drops its filters.
  // Media already reported present ends the probe after GetStatus.
  const ProbeCase  Cases[] = {
    { "ReportedAtOnce", EfiSimpleNetworkInitialized, true, true, true, { "GetStatus" } },
    { "Stopped", EfiSimpleNetworkStopped, true, false, true,
      { "GetStatus", "Start", "Initialize", "Shutdown", "Stop" } },
    { "StoppedWithoutLink", EfiSimpleNetworkStopped, false, false, false,
      { "GetStatus", "Start", "Initialize", "Shutdown", "Stop" } },
    { "Started", EfiSimpleNetworkStarted, true, false, true, { "GetStatus", "Initialize", "Shutdown" } },
    { "InitializedWithStaleMedia", EfiSimpleNetworkInitialized, true, false, true,
      { "GetStatus", "Shutdown", "Stop", "Start", "Initialize", "ReceiveFilters" } },
    { "InitializedWithoutLink", EfiSimpleNetworkInitialized, false, false, false,
      { "GetStatus", "Shutdown", "Stop", "Start", "Initialize", "ReceiveFilters" } },
  };

  for (const ProbeCase &Case : Cases) {
    FakeSnp  Interface;
    EFI_HANDLE  Handle = Fake.CreateHandle ();
    Fake.InstallProtocol (Handle, Interface.Protocol ());
    // Written straight into Mode, so reaching the starting state adds nothing to Calls.
    Interface.Mode.State        = Case.State;
    Interface.LinkUp            = Case.LinkUp;
    Interface.Mode.MediaPresent = Case.StaleMediaPresent;
    Interface.Mode.ReceiveFilterSetting = EFI_SIMPLE_NETWORK_RECEIVE_UNICAST | EFI_SIMPLE_NETWORK_RECEIVE_BROADCAST |
                                          EFI_SIMPLE_NETWORK_RECEIVE_MULTICAST;
    Interface.Mode.MCastFilterCount = 2;
    Interface.Mode.MCastFilter[0]   = kGroupA;
    Interface.Mode.MCastFilter[1]   = kGroupB;

    // Starts as the opposite of the expected answer, so a probe that never writes its output fails
    // the check.
    BOOLEAN  MediaPresent = !Case.ExpectedMedia;
    EXPECT_EQ (NetProbeMediaBySnp (Handle, &MediaPresent), EFI_SUCCESS) << Case.Label;
    EXPECT_EQ (MediaPresent, Case.ExpectedMedia) << Case.Label;
    EXPECT_EQ (Interface.Mode.State, Case.State) << Case.Label;
    EXPECT_EQ (Interface.Calls, Case.ExpectedCalls) << Case.Label;
    // Initialize leaves broadcast only and no groups, so after a restart these values can only
    // come from the restore. In "ReportedAtOnce" they hold because nothing was touched.
    if (Case.State == EfiSimpleNetworkInitialized) {
      EXPECT_EQ (Interface.Mode.ReceiveFilterSetting, 0x07u) << Case.Label;
      // Stops the test on a wrong count, before the entries are compared.
      ASSERT_EQ (Interface.Mode.MCastFilterCount, 2u) << Case.Label;
      EXPECT_EQ (std::memcmp (&Interface.Mode.MCastFilter[0], &kGroupA, sizeof (kGroupA)), 0) << Case.Label;
      EXPECT_EQ (std::memcmp (&Interface.Mode.MCastFilter[1], &kGroupB, sizeof (kGroupB)), 0) << Case.Label;
    }

    EXPECT_EQ (Fake.LiveAllocations (), 0u) << Case.Label;
  }
}

// With no groups to put back, the restore has to ask for a reset of the list: the fake refuses an
// empty list without one, and the probe would then return an error.
TEST_F (NetLibTest, ProbeOfAnInitialisedInterfaceWithoutGroupsResetsTheGroupList) {
  Snp.Mode.State                = EfiSimpleNetworkInitialized;
  Snp.Mode.ReceiveFilterSetting = EFI_SIMPLE_NETWORK_RECEIVE_UNICAST;
  Snp.LinkUp                    = true;

  //
  // Initialisation turns broadcast reception on; the restore turns off
  // every bit of the mask that was not set before.
  //
  BOOLEAN  MediaPresent = FALSE;
  ASSERT_EQ (NetProbeMediaBySnp (Controller, &MediaPresent), EFI_SUCCESS);
  EXPECT_TRUE (MediaPresent);
  // Unicast is 0x01 and broadcast 0x04. The fake holds 0x04 after Initialize and must end at 0x01,
  // so both enabling and disabling are needed.
  EXPECT_EQ (Snp.Mode.ReceiveFilterSetting, EFI_SIMPLE_NETWORK_RECEIVE_UNICAST);
  EXPECT_EQ (Snp.Mode.MCastFilterCount, 0u);
}

// MemberStatus is what the fake answers and Expected what the probe returns. They are separate
// because a failed Initialize is reported as EFI_DEVICE_ERROR whatever its own status, while the
// other members' errors in the table come back unchanged.
struct ProbeFailureCase {
  const char    *Label;
  UINT32        State;
  const char    *FailingMember;     // null: none
  EFI_STATUS    MemberStatus;
  EFI_STATUS    Expected;
  UINT32        FinalState;
};

TEST_F (NetLibTest, ProbeFailures) {
  // FinalState shows how far the probe got. In "InitializedRestartFails" Shutdown and Stop have
  // succeeded when Start is refused, so the interface stays stopped; in "InitializedFiltersFail"
  // it is initialised again and only the filters are missing.
  const ProbeFailureCase  Cases[] = {
    { "GetStatusError", EfiSimpleNetworkStopped, "GetStatus", EFI_DEVICE_ERROR, EFI_DEVICE_ERROR,
      EfiSimpleNetworkStopped },
    { "StateBeyondInitialized", EfiSimpleNetworkMaxState, nullptr, EFI_SUCCESS, EFI_DEVICE_ERROR,
      EfiSimpleNetworkMaxState },
    { "StartFails", EfiSimpleNetworkStopped, "Start", EFI_NOT_READY, EFI_NOT_READY, EfiSimpleNetworkStopped },
    //
    // A stopped interface whose initialisation fails is stopped again
    // rather than left started.
    //
    { "StoppedInitializeFails", EfiSimpleNetworkStopped, "Initialize", EFI_NOT_READY, EFI_DEVICE_ERROR,
      EfiSimpleNetworkStopped },
    { "StartedInitializeFails", EfiSimpleNetworkStarted, "Initialize", EFI_NOT_READY, EFI_DEVICE_ERROR,
      EfiSimpleNetworkStarted },
    { "InitializedShutdownFails", EfiSimpleNetworkInitialized, "Shutdown", EFI_TIMEOUT, EFI_TIMEOUT,
      EfiSimpleNetworkInitialized },
    { "InitializedRestartFails", EfiSimpleNetworkInitialized, "Start", EFI_TIMEOUT, EFI_TIMEOUT,
      EfiSimpleNetworkStopped },
    { "InitializedFiltersFail", EfiSimpleNetworkInitialized, "ReceiveFilters", EFI_DEVICE_ERROR, EFI_DEVICE_ERROR,
      EfiSimpleNetworkInitialized },
  };

  for (const ProbeFailureCase &Case : Cases) {
    FakeSnp     Interface;
    EFI_HANDLE  Handle = Fake.CreateHandle ();
    Fake.InstallProtocol (Handle, Interface.Protocol ());
    Interface.Mode.State            = Case.State;
    // One group makes the probe of an initialised interface allocate a copy of the list, so the
    // allocation check below also covers the error paths that must free it.
    Interface.Mode.MCastFilterCount = 1;
    if (Case.FailingMember != nullptr) {
      Interface.Fail[Case.FailingMember] = Case.MemberStatus;
    }

    BOOLEAN  MediaPresent = TRUE;
    EXPECT_EQ (NetProbeMediaBySnp (Handle, &MediaPresent), Case.Expected) << Case.Label;
    EXPECT_EQ (Interface.Mode.State, Case.FinalState) << Case.Label;
    EXPECT_EQ (Fake.LiveAllocations (), 0u) << Case.Label;
  }
}

// All three refusals come before any member is called, as the empty call log at the end shows.
// Support for media reporting is withdrawn only after the argument checks, so each status has a
// single cause.
TEST_F (NetLibTest, ProbeNeedsAnInterfaceThatReportsMedia) {
  BOOLEAN  MediaPresent = TRUE;

  EXPECT_EQ (NetProbeMediaBySnp (Fake.CreateHandle (), &MediaPresent), EFI_INVALID_PARAMETER);
  EXPECT_EQ (NetProbeMediaBySnp (Controller, nullptr), EFI_INVALID_PARAMETER);
  Snp.Mode.MediaPresentSupported = FALSE;
  EXPECT_EQ (NetProbeMediaBySnp (Controller, &MediaPresent), EFI_UNSUPPORTED);
  EXPECT_TRUE (Snp.Calls.empty ());
}

TEST_F (NetLibTest, ProbeWithoutMemoryForTheGroupListTouchesNothing) {
  Snp.Mode.State            = EfiSimpleNetworkInitialized;
  Snp.Mode.MCastFilterCount = 1;
  Fake.FailAllocationsAfter (0);

  BOOLEAN  MediaPresent = TRUE;
  EXPECT_EQ (NetProbeMediaBySnp (Controller, &MediaPresent), EFI_OUT_OF_RESOURCES);
  // The copy of the group list is obtained before Shutdown. A failed allocation thus leaves the
  // interface running with its filters intact.
  EXPECT_EQ (Snp.Calls, Calls { "GetStatus" });

  //
  // A group count beyond the mode's array is the driver's fault.
  //
  Fake.AllowAllAllocations ();
  // Memory is available again, so the error comes from the count and not from the allocation. One
  // entry more than the array holds must be refused.
  Snp.Mode.MCastFilterCount = MAX_MCAST_FILTER_CNT + 1;
  EXPECT_EQ (NetProbeMediaBySnp (Controller, &MediaPresent), EFI_DEVICE_ERROR);
  EXPECT_EQ (Snp.Mode.State, static_cast<UINT32>(EfiSimpleNetworkInitialized));
}

// Adds the adapter-information fake without installing it, so a test that leaves it out exercises
// the probe alone.
class MediaStateTest : public NetLibTest {
protected:
  FakeAdapterInformation    Aip;
};

TEST_F (MediaStateTest, AdapterInformationAnswersFirst) {
  Fake.InstallProtocol (Controller, &Aip.Protocol);
  // The adapter says there is no media while the link is up. The two sources disagree on purpose,
  // so the result shows which one was used.
  Aip.MediaState = EFI_NO_MEDIA;
  Snp.LinkUp     = true;

  EFI_STATUS  MediaState = EFI_ABORTED;
  EXPECT_EQ (NetQueryMediaState (Controller, 0, &MediaState), EFI_SUCCESS);
  EXPECT_EQ (MediaState, EFI_NO_MEDIA);
  EXPECT_TRUE (Snp.Calls.empty ());
  EXPECT_EQ (Fake.LiveAllocations (), 0u) << "the information block is freed";
}

// The probe takes over when the protocol is absent, does not know the type, or returns a block
// shorter than the structure. The query itself succeeds each time; the media's condition comes
// back through the output.
TEST_F (MediaStateTest, WithoutAnAdapterAnswerTheProbeDecides) {
  struct FallbackCase {
    const char    *Label;
    bool          WithAip;
    EFI_STATUS    AipStatus;
    UINTN         BlockSize;
    bool          LinkUp;
    EFI_STATUS    Expected;
  };

  const FallbackCase  Cases[] = {
    { "NoAdapterInformation", false, EFI_SUCCESS, sizeof (EFI_ADAPTER_INFO_MEDIA_STATE), true, EFI_SUCCESS },
    { "TypeUnsupported", true, EFI_UNSUPPORTED, sizeof (EFI_ADAPTER_INFO_MEDIA_STATE), false, EFI_NO_MEDIA },
    { "TypeUnsupportedLinkUp", true, EFI_UNSUPPORTED, sizeof (EFI_ADAPTER_INFO_MEDIA_STATE), true, EFI_SUCCESS },
    { "BlockTooShort", true, EFI_SUCCESS, 2, false, EFI_NO_MEDIA },
  };

  for (const FallbackCase &Case : Cases) {
    FakeSnp                 Interface;
    // Built anew for each case, which makes it the instance that answers and starts its call count
    // at zero.
    FakeAdapterInformation  Adapter;
    EFI_HANDLE              Handle = Fake.CreateHandle ();
    Fake.InstallProtocol (Handle, Interface.Protocol ());
    if (Case.WithAip) {
      Fake.InstallProtocol (Handle, &Adapter.Protocol);
    }

    Adapter.GetStatus  = Case.AipStatus;
    Adapter.BlockSize  = Case.BlockSize;
    // In "BlockTooShort" the block says success but the link is down, so the expected EFI_NO_MEDIA
    // proves that its content was ignored.
    Adapter.MediaState = EFI_SUCCESS;
    Interface.LinkUp   = Case.LinkUp;

    EFI_STATUS  MediaState = EFI_ABORTED;
    EXPECT_EQ (NetQueryMediaState (Handle, 0, &MediaState), EFI_SUCCESS) << Case.Label;
    EXPECT_EQ (MediaState, Case.Expected) << Case.Label;
    EXPECT_EQ (Adapter.Calls, Case.WithAip ? 1u : 0u) << Case.Label;
    EXPECT_EQ (Interface.Mode.State, static_cast<UINT32>(EfiSimpleNetworkStopped)) << Case.Label;
    // Includes the short block, which has to be freed even though it is not used.
    EXPECT_EQ (Fake.LiveAllocations (), 0u) << Case.Label;
  }
}

TEST_F (MediaStateTest, AdapterErrorsOtherThanUnsupportedAreReturned) {
  Fake.InstallProtocol (Controller, &Aip.Protocol);
  Aip.GetStatus = EFI_DEVICE_ERROR;

  EFI_STATUS  MediaState = EFI_ABORTED;
  EXPECT_EQ (NetQueryMediaState (Controller, 0, &MediaState), EFI_DEVICE_ERROR);
  // The output is set to EFI_SUCCESS even when the query fails, so a caller must look at the
  // returned status before it trusts the media state.
  EXPECT_EQ (MediaState, EFI_SUCCESS);
  EXPECT_TRUE (Snp.Calls.empty ());
}

// Without adapter information, the probe's own status becomes the result: a handle with no
// interface, then an interface that cannot report media.
TEST_F (MediaStateTest, ProbeErrorsAreReturned) {
  EFI_STATUS  MediaState = EFI_ABORTED;

  EXPECT_EQ (NetQueryMediaState (Fake.CreateHandle (), 0, &MediaState), EFI_INVALID_PARAMETER);
  EXPECT_EQ (MediaState, EFI_SUCCESS);
  EXPECT_EQ (NetQueryMediaState (Controller, 0, nullptr), EFI_INVALID_PARAMETER);

  Snp.Mode.MediaPresentSupported = FALSE;
  EXPECT_EQ (NetQueryMediaState (Controller, 0, &MediaState), EFI_UNSUPPORTED);
  EXPECT_EQ (MediaState, EFI_SUCCESS);
}

} // namespace
