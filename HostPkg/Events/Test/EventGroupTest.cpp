/** @file
  Event groups: signalling a member signals all, closing leaves the group,
  and the legacy signal types are the well-known groups.
**/

#include "EventTestFixture.h"

#include <Guid/EventGroup.h>

namespace Kov::Host::Test {
namespace {

// Exercises event groups, where one signal reaches each open member whichever member or call it
// came through. The tests put probes into groups by GUID, signal through a member with SignalEvent
// or through the group itself with SignalEventGroup, then read the resulting order from Log.
// Levels matter: higher ones run first, and raising the TPL holds notifications back so that an
// event can be closed while its own is pending.
constexpr EFI_GUID  kTestGroup = {
  0x5B1E6A93, 0x2C4D, 0x4E8F, { 0x9A, 0x10, 0x6B, 0x7C, 0x8D, 0x9E, 0xAF, 0xB0 }
};

// Differs from kTestGroup in the last byte alone, so a comparison that stopped short of the full
// GUID would wake the wrong members.
constexpr EFI_GUID  kOtherGroup = {
  0x5B1E6A93, 0x2C4D, 0x4E8F, { 0x9A, 0x10, 0x6B, 0x7C, 0x8D, 0x9E, 0xAF, 0xB1 }
};

TEST_F (EventTest, SignallingOneMemberSignalsTheWholeGroup) {
  EFI_EVENT  First  = MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "first", {}, &kTestGroup);
  // A member without a notification leaves no trace in Log; its state, read with CheckEvent below,
  // shows that the group signal reached it.
  EFI_EVENT  Plain  = MakeEvent (0, 0, "plain", {}, &kTestGroup);
  EFI_EVENT  Second = MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "second", {}, &kTestGroup);
  EFI_EVENT  Urgent = MakeEvent (EVT_NOTIFY_SIGNAL, TPL_NOTIFY, "urgent", {}, &kTestGroup);

  MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "stranger", {}, &kOtherGroup);
  MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "loner");

  ASSERT_EQ (Service.SignalEvent (Second), EFI_SUCCESS);
  // Second was the one signalled, yet first@8 comes before it: level decides first, then the order
  // in which the members were made.
  EXPECT_EQ (Joined (), "urgent@16 first@8 second@8");
  EXPECT_EQ (Service.CheckEvent (Plain), EFI_SUCCESS);

  Log.clear ();
  ASSERT_EQ (Service.CloseEvent (First), EFI_SUCCESS);
  ASSERT_EQ (Service.SignalEvent (Urgent), EFI_SUCCESS);
  EXPECT_EQ (Joined (), "urgent@16 second@8");
}

TEST_F (EventTest, SignalAndCloseOfATransientMemberReachesTheOthers) {
  //
  // The way an image announces a group: a member made only to be
  // signalled and closed at once.
  //
  MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "listener", {}, &gEfiEventReadyToBootGuid);

  EFI_EVENT  Transient = MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "transient", {}, &gEfiEventReadyToBootGuid);

  // The raised level keeps both notifications pending until after CloseEvent. Closing drops only
  // the transient's own, so the listener still runs at RestoreTpl.
  Service.RaiseTpl (TPL_NOTIFY);
  ASSERT_EQ (Service.SignalEvent (Transient), EFI_SUCCESS);
  ASSERT_EQ (Service.CloseEvent (Transient), EFI_SUCCESS);
  Service.RestoreTpl (TPL_APPLICATION);
  EXPECT_EQ (Joined (), "listener@8");
}

TEST_F (EventTest, LegacySignalTypesAreTheWellKnownGroupsAndWaitForThePlatform) {
  EFI_EVENT  LegacyExit = MakeEvent (EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_NOTIFY, "legacy-exit");
  EFI_EVENT  GroupExit  = MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "group-exit", {}, &gEfiEventExitBootServicesGuid);
  EFI_EVENT  LegacyMap  = MakeEvent (EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE, TPL_NOTIFY, "legacy-map");

  MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "group-map", {}, &gEfiEventVirtualAddressChangeGuid);

  //
  // Time passing fires nothing of these.
  //
  Service.Stall (1000000);
  // The stall covers a whole second of virtual time.
  EXPECT_TRUE (Log.empty ());

  // The platform signals by GUID and needs no member of its own. The legacy event was made without
  // a group argument and is reached all the same, while the address-change events stay silent.
  Service.SignalEventGroup (gEfiEventExitBootServicesGuid);
  EXPECT_EQ (Joined (), "legacy-exit@16 group-exit@8");

  Log.clear ();
  ASSERT_EQ (Service.SignalEvent (LegacyMap), EFI_SUCCESS);
  // It works in the other direction too: signalling the legacy event reaches the member that
  // joined by GUID.
  EXPECT_EQ (Joined (), "legacy-map@16 group-map@8");

  //
  // They are signal-type events: CheckEvent refuses them.
  //
  EXPECT_EQ (Service.CheckEvent (LegacyExit), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Service.CheckEvent (GroupExit), EFI_INVALID_PARAMETER);
}

TEST_F (EventTest, SignalEventGroupOfAnEmptyGroupDoesNothing) {
  MakeEvent (EVT_NOTIFY_SIGNAL, TPL_CALLBACK, "member", {}, &kTestGroup);
  // The only open event belongs to kTestGroup, so this GUID has no members to signal.
  Service.SignalEventGroup (kOtherGroup);
  EXPECT_TRUE (Log.empty ());
}

} // namespace
} // namespace Kov::Host::Test
