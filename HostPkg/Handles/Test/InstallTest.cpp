/** @file
  Installing, reinstalling and uninstalling interfaces: statuses, handle
  lifetime, all-or-nothing multiple installs, notifications and owners.
**/

#include "HandleTestFixture.h"

#include <functional>
#include <string>

namespace Kov::Host::Test {
namespace {

using InstallTest = HandleTest;

// Exercises the install, reinstall and uninstall services through the fixture's boot-services
// table, then checks the database behind it for what they left. A table of single calls covers the
// statuses, and the tests after it follow handle lifetime, rollback, notifications and ownership
// over several calls. The fixture gives each test a new database, while the cases inside one test
// share it. These two bytes serve as interfaces by address alone; their contents do not matter.
UINT8  mFirst;
UINT8  mSecond;

struct ServiceCase {
  const char                                                        *Name;
  // Takes the handle by value, so a case that passes its address to an install cannot change the
  // test's own copy.
  std::function<EFI_STATUS (EFI_BOOT_SERVICES &, EFI_HANDLE Handle)>   Call;
  EFI_STATUS                                                        Expected;
};

//
// Each call on a handle that carries Alpha (interface mFirst) and nothing
// else.
//
const ServiceCase  kInstallCases[] = {
  { "install on a new handle",         [] (EFI_BOOT_SERVICES &Bs, EFI_HANDLE) {
      // Starts from a null handle of its own, which asks the service to create one; the prepared
      // handle is left out of it.
      EFI_HANDLE  Handle = nullptr;
      return Bs.InstallProtocolInterface (&Handle, &kBetaGuid, EFI_NATIVE_INTERFACE, &mSecond);
    }, EFI_SUCCESS },
  { "install a second protocol",       [] (EFI_BOOT_SERVICES &Bs, EFI_HANDLE Handle) {
      // A null interface is accepted: a protocol may be installed as a mere marker.
      return Bs.InstallProtocolInterface (&Handle, &kBetaGuid, EFI_NATIVE_INTERFACE, nullptr);
    }, EFI_SUCCESS },
  { "install the same protocol again", [] (EFI_BOOT_SERVICES &Bs, EFI_HANDLE Handle) {
      // The different interface does not help: a handle carries a protocol at most once.
      return Bs.InstallProtocolInterface (&Handle, &kAlphaGuid, EFI_NATIVE_INTERFACE, &mSecond);
    }, EFI_INVALID_PARAMETER },
  { "install without handle pointer",  [] (EFI_BOOT_SERVICES &Bs, EFI_HANDLE) {
      return Bs.InstallProtocolInterface (nullptr, &kBetaGuid, EFI_NATIVE_INTERFACE, &mSecond);
    }, EFI_INVALID_PARAMETER },
  { "install without protocol",        [] (EFI_BOOT_SERVICES &Bs, EFI_HANDLE Handle) {
      return Bs.InstallProtocolInterface (&Handle, nullptr, EFI_NATIVE_INTERFACE, &mSecond);
    }, EFI_INVALID_PARAMETER },
  { "install with an interface type of 5", [] (EFI_BOOT_SERVICES &Bs, EFI_HANDLE Handle) {
      // The other arguments are valid, so the refusal can only come from the type.
      return Bs.InstallProtocolInterface (&Handle, &kBetaGuid, RawEnum<EFI_INTERFACE_TYPE> (5), &mSecond);
    }, EFI_INVALID_PARAMETER },
  { "uninstall the installed one",     [] (EFI_BOOT_SERVICES &Bs, EFI_HANDLE Handle) {
      return Bs.UninstallProtocolInterface (Handle, &kAlphaGuid, &mFirst);
    }, EFI_SUCCESS },
  { "uninstall another interface",     [] (EFI_BOOT_SERVICES &Bs, EFI_HANDLE Handle) {
      // The protocol is there, but the interface must match as well; a wrong pointer counts as not
      // found, not as a bad parameter.
      return Bs.UninstallProtocolInterface (Handle, &kAlphaGuid, &mSecond);
    }, EFI_NOT_FOUND },
  { "uninstall an absent protocol",    [] (EFI_BOOT_SERVICES &Bs, EFI_HANDLE Handle) {
      return Bs.UninstallProtocolInterface (Handle, &kBetaGuid, &mFirst);
    }, EFI_NOT_FOUND },
  { "uninstall without protocol",      [] (EFI_BOOT_SERVICES &Bs, EFI_HANDLE Handle) {
      return Bs.UninstallProtocolInterface (Handle, nullptr, &mFirst);
    }, EFI_INVALID_PARAMETER },
  { "reinstall",                       [] (EFI_BOOT_SERVICES &Bs, EFI_HANDLE Handle) {
      return Bs.ReinstallProtocolInterface (Handle, &kAlphaGuid, &mFirst, &mSecond);
    }, EFI_SUCCESS },
  { "reinstall from another interface", [] (EFI_BOOT_SERVICES &Bs, EFI_HANDLE Handle) {
      // Old and new are swapped: mSecond is named as the old interface, but mFirst is the one
      // installed.
      return Bs.ReinstallProtocolInterface (Handle, &kAlphaGuid, &mSecond, &mFirst);
    }, EFI_NOT_FOUND },
  { "reinstall an absent protocol",    [] (EFI_BOOT_SERVICES &Bs, EFI_HANDLE Handle) {
      return Bs.ReinstallProtocolInterface (Handle, &kBetaGuid, &mFirst, &mSecond);
    }, EFI_NOT_FOUND },
  { "reinstall without protocol",      [] (EFI_BOOT_SERVICES &Bs, EFI_HANDLE Handle) {
      return Bs.ReinstallProtocolInterface (Handle, nullptr, &mFirst, &mSecond);
    }, EFI_INVALID_PARAMETER },
};

TEST_F (InstallTest, ServiceStatuses) {
  for (const ServiceCase &Case : kInstallCases) {
    SCOPED_TRACE (Case.Name);
    // A new handle for each case, because some cases strip or change it. Handles of earlier cases
    // stay in the database, so a case must not rely on the handle count.
    EFI_HANDLE  Handle = Install (kAlphaGuid, &mFirst);

    EXPECT_EQ (Case.Call (Services, Handle), Case.Expected);
  }
}

TEST_F (InstallTest, InterfacesAreFoundWhereInstalled) {
  EFI_HANDLE  Handle    = Install (kAlphaGuid, &mFirst);
  VOID        *Interface = nullptr;

  // Installing on an existing handle must add to it and hand the same value back.
  EXPECT_EQ (Install (kBetaGuid, &mSecond, Handle), Handle);
  EXPECT_EQ (Services.HandleProtocol (Handle, &kBetaGuid, &Interface), EFI_SUCCESS);
  EXPECT_EQ (Interface, &mSecond);
  EXPECT_EQ (Services.ReinstallProtocolInterface (Handle, &kAlphaGuid, &mFirst, &mSecond), EFI_SUCCESS);
  EXPECT_EQ (Services.HandleProtocol (Handle, &kAlphaGuid, &Interface), EFI_SUCCESS);
  EXPECT_EQ (Interface, &mSecond);
  // Interface still holds &mSecond from the call before, so the null below shows that the failed
  // lookup cleared it.
  EXPECT_EQ (Services.HandleProtocol (Handle, &kGammaGuid, &Interface), EFI_UNSUPPORTED);
  EXPECT_EQ (Interface, nullptr);
}

TEST_F (InstallTest, HandleGoesWithItsLastProtocolAndItsValueIsNeverGivenAgain) {
  EFI_HANDLE  First = Install (kAlphaGuid, &mFirst);

  // The second protocol keeps the handle alive when Alpha is taken off first.
  Install (kBetaGuid, &mSecond, First);
  ASSERT_EQ (Services.UninstallProtocolInterface (First, &kAlphaGuid, &mFirst), EFI_SUCCESS);
  EXPECT_TRUE (Database.IsHandle (First));
  ASSERT_EQ (Services.UninstallProtocolInterface (First, &kBetaGuid, &mSecond), EFI_SUCCESS);
  EXPECT_FALSE (Database.IsHandle (First));
  EXPECT_EQ (Database.HandleCount (), 0u);

  //
  // The old value stays unknown: a protocol cannot be put on it, and new
  // handles get values of their own.
  //
  EFI_HANDLE  Stale = First;

  // Works on a copy, so that First keeps the old value for the comparisons below whatever the call
  // does to its argument.
  EXPECT_EQ (Services.InstallProtocolInterface (&Stale, &kAlphaGuid, EFI_NATIVE_INTERFACE, &mFirst), EFI_INVALID_PARAMETER);
  // Each round empties the database again and compares with the value just before it: round 0 with
  // the original handle, round 1 with that of round 0. Values further back are not compared.
  for (int Round = 0; Round < 3; Round++) {
    EFI_HANDLE  Next = Install (kAlphaGuid, &mFirst);

    EXPECT_NE (Next, First);
    EXPECT_EQ (Services.UninstallProtocolInterface (Next, &kAlphaGuid, &mFirst), EFI_SUCCESS);
    First = Next;
  }
}

TEST_F (InstallTest, HandlesAreNotAddresses) {
  EFI_HANDLE  Handle = Install (kAlphaGuid, &mFirst);
  UINT64      Value  = reinterpret_cast<UINTN> (Handle);

  //
  // Bits 63..47 of a canonical address are all equal.
  //
  UINT64  Top = Value >> 47;

  // The shift leaves 17 bits. A canonical address gives 0 in the lower half (0x00007FFFFFFFFFFF >>
  // 47) and 0x1FFFF in the upper half (0xFFFF800000000000 >> 47); a handle must give neither, so
  // it cannot equal a host pointer.
  EXPECT_NE (Top, 0u);
  EXPECT_NE (Top, 0x1FFFFu);
}

//
// Values that are not handles of the database: a host address, a handle
// that has gone, a value just beside a handle.  Every service refuses
// them.
//
TEST_F (InstallTest, UnknownHandlesAreRefusedByEveryService) {
  // Live is the valid partner in the calls below, so that the bad handle is the only thing wrong
  // with each of them.
  EFI_HANDLE  Live = Install (kAlphaGuid, &mFirst);
  EFI_HANDLE  Gone = Install (kAlphaGuid, &mFirst);
  UINT8       Local;

  ASSERT_EQ (Services.UninstallProtocolInterface (Gone, &kAlphaGuid, &mFirst), EFI_SUCCESS);

  // Live + 1 catches a lookup that rounds or masks the value instead of matching it exactly.
  EFI_HANDLE  Unknown[] = {
    &Local,
    Gone,
    reinterpret_cast<EFI_HANDLE> (reinterpret_cast<UINTN> (Live) + 1),
  };

  for (EFI_HANDLE Bad : Unknown) {
    SCOPED_TRACE (testing::Message () << "handle " << Bad);
    EFI_HANDLE                           Handle    = Bad;
    // Starts non-null, so that the null check after HandleProtocol proves the service wrote it.
    VOID                                 *Interface = &Local;
    EFI_OPEN_PROTOCOL_INFORMATION_ENTRY  *Entries   = nullptr;
    EFI_GUID                             **Guids    = nullptr;
    UINTN                                Count      = 0;

    EXPECT_EQ (Services.InstallProtocolInterface (&Handle, &kBetaGuid, EFI_NATIVE_INTERFACE, &mFirst), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Services.UninstallProtocolInterface (Bad, &kAlphaGuid, &mFirst), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Services.ReinstallProtocolInterface (Bad, &kAlphaGuid, &mFirst, &mSecond), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Services.HandleProtocol (Bad, &kAlphaGuid, &Interface), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Interface, nullptr);
    // The bad value takes each handle position in turn: the handle opened, then the agent, then
    // the controller. CloseProtocol gets the same treatment below.
    EXPECT_EQ (Services.OpenProtocol (Bad, &kAlphaGuid, &Interface, Live, nullptr, EFI_OPEN_PROTOCOL_GET_PROTOCOL),
               EFI_INVALID_PARAMETER);
    EXPECT_EQ (Services.OpenProtocol (Live, &kAlphaGuid, &Interface, Bad, nullptr, EFI_OPEN_PROTOCOL_GET_PROTOCOL),
               EFI_INVALID_PARAMETER);
    EXPECT_EQ (Services.OpenProtocol (Live, &kAlphaGuid, &Interface, Live, Bad, EFI_OPEN_PROTOCOL_GET_PROTOCOL),
               EFI_INVALID_PARAMETER);
    EXPECT_EQ (Services.CloseProtocol (Bad, &kAlphaGuid, Live, nullptr), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Services.CloseProtocol (Live, &kAlphaGuid, Bad, nullptr), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Services.CloseProtocol (Live, &kAlphaGuid, Live, Bad), EFI_INVALID_PARAMETER);
    // The exception among the statuses: this service reports an unknown handle as not found.
    EXPECT_EQ (Services.OpenProtocolInformation (Bad, &kAlphaGuid, &Entries, &Count), EFI_NOT_FOUND);
    EXPECT_EQ (Services.ProtocolsPerHandle (Bad, &Guids, &Count), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Services.ConnectController (Bad, nullptr, nullptr, TRUE), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Services.DisconnectController (Bad, nullptr, nullptr), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Services.DisconnectController (Live, Bad, nullptr), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Services.DisconnectController (Live, nullptr, Bad), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Services.UninstallMultipleProtocolInterfaces (Bad, &kAlphaGuid, &mFirst, nullptr), EFI_INVALID_PARAMETER);
    EXPECT_EQ (Services.InstallMultipleProtocolInterfaces (&Handle, &kBetaGuid, &mFirst, nullptr), EFI_INVALID_PARAMETER);
    // Neither failed install may replace the caller's handle, for instance with a newly created
    // one.
    EXPECT_EQ (Handle, Bad);
  }

  // Only Live is left: no refused call created a handle or removed the good one.
  EXPECT_EQ (Database.HandleCount (), 1u);
}

TEST_F (InstallTest, MultipleInstallIsAllOrNothing) {
  EFI_HANDLE  Handle = nullptr;
  UINT8       Third;

  //
  // Alpha twice in one call: the first Alpha and Beta come off again, and
  // no handle is left behind.
  //
  EXPECT_EQ (Services.InstallMultipleProtocolInterfaces (&Handle, &kAlphaGuid, &mFirst, &kBetaGuid, &mSecond,
                                                         &kAlphaGuid, &Third, nullptr),
             EFI_INVALID_PARAMETER);
  // The handle created for the first Alpha is gone, so the caller must not be left holding its
  // value.
  EXPECT_EQ (Handle, nullptr);
  EXPECT_EQ (Database.HandleCount (), 0u);
  EXPECT_TRUE (Signalled.empty ());

  // The same protocols go in without trouble now, which also shows that the failed call left
  // nothing in their way.
  ASSERT_EQ (Services.InstallMultipleProtocolInterfaces (&Handle, &kAlphaGuid, &mFirst, &kBetaGuid, &mSecond, nullptr),
             EFI_SUCCESS);
  ASSERT_NE (Handle, nullptr);

  //
  // On an existing handle a failure leaves its interfaces as they were.
  //
  EFI_HANDLE  Same = Handle;

  // Gamma is new and goes on first; Beta is the duplicate that fails. Gamma must therefore come
  // off again, while the Beta that was there before stays.
  EXPECT_EQ (Services.InstallMultipleProtocolInterfaces (&Same, &kGammaGuid, &Third, &kBetaGuid, &Third, nullptr),
             EFI_INVALID_PARAMETER);
  EXPECT_EQ (Same, Handle);

  std::vector<EFI_GUID>  Protocols = ProtocolsOn (Handle);

  ASSERT_EQ (Protocols.size (), 2u);
  EXPECT_TRUE (SameGuid (Protocols[0], kAlphaGuid));
  EXPECT_TRUE (SameGuid (Protocols[1], kBetaGuid));
}

TEST_F (InstallTest, MultipleInstallRefusesADevicePathAlreadyInstalled) {
  PathBytes   Path  = MakePath ({ PciNode (1, 0) });
  // Same bytes at another address, so the refusal below has to come from comparing contents, not
  // pointers.
  PathBytes   Copy  = Path;
  PathBytes   Longer = MakePath ({ PciNode (1, 0), PciNode (2, 0) });
  EFI_HANDLE  First  = nullptr;
  EFI_HANDLE  Second = nullptr;

  ASSERT_EQ (Services.InstallMultipleProtocolInterfaces (&First, &gEfiDevicePathProtocolGuid, AsPath (Path), nullptr),
             EFI_SUCCESS);
  // Alpha stands ahead of the path in the list, yet the refusal must leave no handle carrying it.
  EXPECT_EQ (Services.InstallMultipleProtocolInterfaces (&Second, &kAlphaGuid, &mFirst, &gEfiDevicePathProtocolGuid,
                                                         AsPath (Copy), nullptr),
             EFI_ALREADY_STARTED);
  EXPECT_EQ (Second, nullptr);
  EXPECT_EQ (Database.HandleCount (), 1u);

  //
  // A path that only begins with an installed one is a new device.
  //
  EXPECT_EQ (Services.InstallMultipleProtocolInterfaces (&Second, &gEfiDevicePathProtocolGuid, AsPath (Longer), nullptr),
             EFI_SUCCESS);
}

TEST_F (InstallTest, MultipleUninstallIsAllOrNothing) {
  EFI_HANDLE  Handle = nullptr;
  UINT8       Third;

  ASSERT_EQ (Services.InstallMultipleProtocolInterfaces (&Handle, &kAlphaGuid, &mFirst, &kBetaGuid, &mSecond,
                                                         &kGammaGuid, &Third, nullptr),
             EFI_SUCCESS);

  //
  // Beta's interface is wrong: Alpha, already off, comes back in its old
  // place and keeps its place among the Alpha interfaces.
  //
  EFI_HANDLE  Later = Install (kAlphaGuid, &Third);

  // A wrong interface is an invalid parameter here, whereas the single uninstall in the case table
  // answers not found.
  EXPECT_EQ (Services.UninstallMultipleProtocolInterfaces (Handle, &kAlphaGuid, &mFirst, &kBetaGuid, &Third, nullptr),
             EFI_INVALID_PARAMETER);

  std::vector<EFI_GUID>  Protocols = ProtocolsOn (Handle);

  ASSERT_EQ (Protocols.size (), 3u);
  EXPECT_TRUE (SameGuid (Protocols[0], kAlphaGuid));
  EXPECT_TRUE (SameGuid (Protocols[1], kBetaGuid));
  EXPECT_TRUE (SameGuid (Protocols[2], kGammaGuid));
  // Had Alpha merely been installed anew, Handle would now be listed behind Later.
  EXPECT_EQ (Located (ByProtocol, &kAlphaGuid), (std::vector<EFI_HANDLE>{ Handle, Later }));

  //
  // The last protocols leaving take the handle.
  //
  EXPECT_EQ (Services.UninstallMultipleProtocolInterfaces (Handle, &kAlphaGuid, &mFirst, &kBetaGuid, &mSecond,
                                                           &kGammaGuid, &Third, nullptr),
             EFI_SUCCESS);
  EXPECT_FALSE (Database.IsHandle (Handle));
}

TEST_F (InstallTest, InstallAndReinstallSignalTheProtocolsNotifications) {
  // Events are only addresses here: the fixture's signal hook records them and never looks inside.
  UINT8  EventA;
  UINT8  EventB;
  UINT8  EventG;
  VOID   *KeyA = nullptr;
  VOID   *KeyB = nullptr;
  VOID   *KeyG = nullptr;

  ASSERT_EQ (Services.RegisterProtocolNotify (&kAlphaGuid, &EventA, &KeyA), EFI_SUCCESS);
  ASSERT_EQ (Services.RegisterProtocolNotify (&kAlphaGuid, &EventB, &KeyB), EFI_SUCCESS);
  ASSERT_EQ (Services.RegisterProtocolNotify (&kGammaGuid, &EventG, &KeyG), EFI_SUCCESS);
  EXPECT_NE (KeyA, KeyB);

  EFI_HANDLE  Handle = Install (kAlphaGuid, &mFirst);

  // Both Alpha events fire in the order they were registered; the Gamma event stays silent.
  EXPECT_EQ (Signalled, (std::vector<EFI_EVENT>{ &EventA, &EventB }));

  //
  // Notifications are signalled with the level raised, so that they run
  // once the database is whole again.
  //
  EXPECT_EQ (SignalledAtTpl, (std::vector<EFI_TPL>{ TPL_NOTIFY, TPL_NOTIFY }));
  // Each raise must be paired with a restore, or the level would stay at TPL_NOTIFY after the
  // install.
  EXPECT_EQ (CurrentTpl, TPL_APPLICATION);

  Signalled.clear ();
  // Beta has no registration, so nothing may fire, although the handle also carries Alpha.
  Install (kBetaGuid, &mSecond, Handle);
  EXPECT_TRUE (Signalled.empty ());
  ASSERT_EQ (Services.ReinstallProtocolInterface (Handle, &kAlphaGuid, &mFirst, &mSecond), EFI_SUCCESS);
  EXPECT_EQ (Signalled, (std::vector<EFI_EVENT>{ &EventA, &EventB }));

  Signalled.clear ();
  // Names mSecond, the interface the reinstall put in place. Removal is not an arrival and signals
  // nothing.
  ASSERT_EQ (Services.UninstallProtocolInterface (Handle, &kAlphaGuid, &mSecond), EFI_SUCCESS);
  EXPECT_TRUE (Signalled.empty ());

  //
  // A closed event is signalled no more.
  //
  Database.ForgetEvent (&EventA);
  Install (kAlphaGuid, &mFirst);
  EXPECT_EQ (Signalled, (std::vector<EFI_EVENT>{ &EventB }));
}

TEST_F (InstallTest, MultipleInstallSignalsOnceEverythingIsInstalled) {
  UINT8       Event;
  VOID        *Key    = nullptr;
  EFI_HANDLE  Handle  = nullptr;
  size_t      Visible = 0;

  //
  // Without TPL hooks a signal runs at once: the notification must see
  // both interfaces already.
  //
  HandleDatabaseHooks  Hooks = this->Hooks ();

  // These null hooks must be tolerated by the database, which then has no level to raise.
  Hooks.RaiseTpl    = nullptr;
  Hooks.RestoreTpl  = nullptr;
  // Handle is captured by reference and read during the install, so the service must also have
  // stored the new handle before it signals. Otherwise ProtocolsOn fails, returns an empty list,
  // and Visible stays 0.
  Hooks.SignalEvent = [&] (EFI_EVENT) {
                        Visible = ProtocolsOn (Handle).size ();
                      };

  HandleDatabase     Immediate (Hooks);
  EFI_BOOT_SERVICES  Table{};

  HandleDatabase::FillBootServices (&Table);
  ASSERT_EQ (Table.RegisterProtocolNotify (&kAlphaGuid, &Event, &Key), EFI_SUCCESS);
  ASSERT_EQ (Table.InstallMultipleProtocolInterfaces (&Handle, &kAlphaGuid, &mFirst, &kBetaGuid, &mSecond, nullptr),
             EFI_SUCCESS);
  // The event is registered for Alpha, the first of the pair; a signal sent right after Alpha went
  // on would have seen 1.
  EXPECT_EQ (Visible, 2u);
}

TEST_F (InstallTest, ReportsTheProtocolsEachImageLeft) {
  UINT8       ImageA;
  UINT8       ImageB;
  EFI_HANDLE  First;
  EFI_HANDLE  Second;

  // The fixture's CurrentImage hook returns RunningImage, so setting it decides who owns the
  // installs that follow.
  RunningImage = &ImageA;
  First        = Install (kAlphaGuid, &mFirst);
  RunningImage = &ImageB;
  Second       = Install (kBetaGuid, &mSecond);
  // Still image B, on a handle that image A created: ownership goes by protocol, not by handle.
  Install (kGammaGuid, nullptr, First);
  RunningImage = &ImageA;
  // Image A replaces an interface that image B installed, to see whether the owner changes with
  // it.
  ASSERT_EQ (Services.ReinstallProtocolInterface (Second, &kBetaGuid, &mSecond, &mFirst), EFI_SUCCESS);

  std::vector<InstalledProtocol>  LeftByA = Database.ProtocolsInstalledBy (&ImageA);
  std::vector<InstalledProtocol>  LeftByB = Database.ProtocolsInstalledBy (&ImageB);

  ASSERT_EQ (LeftByA.size (), 1u);
  EXPECT_EQ (LeftByA[0].Handle, First);
  EXPECT_TRUE (SameGuid (LeftByA[0].Protocol, kAlphaGuid));
  EXPECT_EQ (LeftByA[0].Interface, &mFirst);

  //
  // A reinstall changes the interface, not who installed it.
  //
  ASSERT_EQ (LeftByB.size (), 2u);
  // Listed by handle, not by time of install: Gamma on First comes before Beta on Second, although
  // Beta was installed earlier.
  EXPECT_EQ (LeftByB[0].Handle, First);
  EXPECT_TRUE (SameGuid (LeftByB[0].Protocol, kGammaGuid));
  EXPECT_EQ (LeftByB[1].Handle, Second);
  EXPECT_EQ (LeftByB[1].Interface, &mFirst);
  // One left by A and two by B; the reinstall replaced an entry rather than adding a fourth.
  EXPECT_EQ (Database.InstalledProtocols ().size (), 3u);
}

} // namespace
} // namespace Kov::Host::Test
