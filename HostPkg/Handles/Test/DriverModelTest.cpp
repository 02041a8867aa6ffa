/** @file
  ConnectController and DisconnectController with fake driver-binding
  drivers: a bus driver on a root controller that makes children, a
  device driver for the children; order, recursion, children first, one
  child, and what uninstalls and reinstalls do to the drivers.
**/

#include "FakeDriver.h"
#include "HandleTestFixture.h"

namespace Kov::Host::Test {
namespace {

class DriverModelTest : public HandleTest {
protected:
  DriverModelTest ()
  {
    Bus.ChildCount = 2;
    Bus.Produces   = kBetaGuid;
    Bus.Install ();
    Device.Install ();
    Root = Install (kAlphaGuid, &mRootInterface);
  }

  std::vector<EFI_HANDLE>
  ChildrenOfRoot ()
  {
    return Bus.Children[Root];
  }

  std::vector<std::string>  Log;
  FakeDriver                Bus{ Services, Log, "Bus", kAlphaGuid };
  FakeDriver                Device{ Services, Log, "Device", kBetaGuid };
  EFI_HANDLE                Root = nullptr;
  UINT8                     mRootInterface = 0;
};

TEST_F (DriverModelTest, ConnectStartsChildrensDriversOnlyWhenRecursive) {
  struct {
    BOOLEAN                     Recursive;
    std::vector<std::string>    Expected;
  } const  Cases[] = {
    { FALSE, { "Bus.Start" } },
    { TRUE,  { "Bus.Start", "Device.Start", "Device.Start" } },
  };

  for (const auto &Case : Cases) {
    SCOPED_TRACE (Case.Recursive ? "recursive" : "not recursive");
    Log.clear ();
    EXPECT_EQ (Services.ConnectController (Root, nullptr, nullptr, Case.Recursive), EFI_SUCCESS);
    EXPECT_EQ (Log, Case.Expected);
    ASSERT_EQ (ChildrenOfRoot ().size (), 2u);
    EXPECT_EQ (Device.Started.size (), Case.Recursive ? 2u : 0u);
    EXPECT_EQ (Services.DisconnectController (Root, nullptr, nullptr), EFI_SUCCESS);
    EXPECT_TRUE (ChildrenOfRoot ().empty ());
  }
}

TEST_F (DriverModelTest, ConnectingAgainStartsOnlyWhatIsNotStarted) {
  ASSERT_EQ (Services.ConnectController (Root, nullptr, nullptr, FALSE), EFI_SUCCESS);
  Log.clear ();

  //
  // The bus driver is busy on the root; its children still get their
  // drivers.
  //
  EXPECT_EQ (Services.ConnectController (Root, nullptr, nullptr, FALSE), EFI_NOT_FOUND);
  EXPECT_EQ (Services.ConnectController (Root, nullptr, nullptr, TRUE), EFI_NOT_FOUND);
  EXPECT_EQ (Log, (std::vector<std::string>{ "Device.Start", "Device.Start" }));
}

TEST_F (DriverModelTest, OpenRecordsShowTheDriversAndChildren) {
  ASSERT_EQ (Services.ConnectController (Root, nullptr, nullptr, TRUE), EFI_SUCCESS);

  std::vector<EFI_HANDLE>                           Children = ChildrenOfRoot ();
  std::vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY>  OnRoot   = OpenInfo (Root, kAlphaGuid);

  ASSERT_EQ (OnRoot.size (), 3u);
  EXPECT_EQ (OnRoot[0].AgentHandle, Bus.Handle ());
  EXPECT_EQ (OnRoot[0].ControllerHandle, Root);
  EXPECT_EQ (OnRoot[0].Attributes, static_cast<UINT32> (EFI_OPEN_PROTOCOL_BY_DRIVER));
  for (size_t Index = 0; Index < 2; Index++) {
    EXPECT_EQ (OnRoot[1 + Index].AgentHandle, Bus.Handle ());
    EXPECT_EQ (OnRoot[1 + Index].ControllerHandle, Children[Index]);
    EXPECT_EQ (OnRoot[1 + Index].Attributes, static_cast<UINT32> (EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER));
  }

  std::vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY>  OnChild = OpenInfo (Children[0], kBetaGuid);

  ASSERT_EQ (OnChild.size (), 1u);
  EXPECT_EQ (OnChild[0].AgentHandle, Device.Handle ());
  EXPECT_EQ (OnChild[0].Attributes, static_cast<UINT32> (EFI_OPEN_PROTOCOL_BY_DRIVER));
}

TEST_F (DriverModelTest, DisconnectStopsChildrenFirst) {
  ASSERT_EQ (Services.ConnectController (Root, nullptr, nullptr, TRUE), EFI_SUCCESS);

  std::vector<EFI_HANDLE>  Children = ChildrenOfRoot ();

  Log.clear ();
  EXPECT_EQ (Services.DisconnectController (Root, nullptr, nullptr), EFI_SUCCESS);

  //
  // Taking a child's protocol off disconnects the child's own driver, so
  // the grandchildren's drivers stop before the bus lets go of the root.
  //
  EXPECT_EQ (Log, (std::vector<std::string>{ "Device.Stop", "Device.Stop", "Bus.StopChildren 2", "Bus.Stop" }));
  EXPECT_FALSE (Database.IsHandle (Children[0]));
  EXPECT_FALSE (Database.IsHandle (Children[1]));
  EXPECT_TRUE (OpenInfo (Root, kAlphaGuid).empty ());

  //
  // Nothing manages the root now: that is success too.
  //
  EXPECT_EQ (Services.DisconnectController (Root, nullptr, nullptr), EFI_SUCCESS);
}

TEST_F (DriverModelTest, DisconnectOneChild) {
  ASSERT_EQ (Services.ConnectController (Root, nullptr, nullptr, TRUE), EFI_SUCCESS);

  std::vector<EFI_HANDLE>  Children = ChildrenOfRoot ();

  Log.clear ();
  EXPECT_EQ (Services.DisconnectController (Root, Bus.Handle (), Children[1]), EFI_SUCCESS);
  EXPECT_EQ (Log, (std::vector<std::string>{ "Device.Stop", "Bus.StopChildren 1" }));
  EXPECT_TRUE (Database.IsHandle (Children[0]));
  EXPECT_FALSE (Database.IsHandle (Children[1]));

  //
  // The bus driver still manages the root, with the other child.
  //
  std::vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY>  OnRoot = OpenInfo (Root, kAlphaGuid);

  ASSERT_EQ (OnRoot.size (), 2u);
  EXPECT_EQ (OnRoot[1].ControllerHandle, Children[0]);
}

TEST_F (DriverModelTest, DisconnectStatuses) {
  ASSERT_EQ (Services.ConnectController (Root, nullptr, nullptr, FALSE), EFI_SUCCESS);

  EFI_HANDLE  Stranger = Install (kGammaGuid, nullptr);
  EFI_HANDLE  Child    = ChildrenOfRoot ()[0];

  struct {
    const char    *Name;
    EFI_HANDLE    Controller;
    EFI_HANDLE    Driver;
    EFI_HANDLE    ChildHandle;
    EFI_STATUS    Expected;
  } const  Cases[] = {
    { "a driver that does not manage the controller", Root,  Device.Handle (), nullptr,  EFI_SUCCESS           },
    { "a handle without a driver binding",            Root,  Stranger,         nullptr,  EFI_INVALID_PARAMETER },
    { "a child that is not the driver's",             Root,  Bus.Handle (),    Stranger, EFI_NOT_FOUND         },
    { "a child of a controller nobody manages",       Child, nullptr,          Stranger, EFI_SUCCESS           },
  };

  for (const auto &Case : Cases) {
    SCOPED_TRACE (Case.Name);
    Log.clear ();
    EXPECT_EQ (Services.DisconnectController (Case.Controller, Case.Driver, Case.ChildHandle), Case.Expected);
    EXPECT_TRUE (Log.empty ());
  }

  //
  // A driver whose Stop fails leaves the controller managed.
  //
  Bus.StopStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ (Services.DisconnectController (Root, nullptr, nullptr), EFI_DEVICE_ERROR);
  EXPECT_EQ (Bus.Started.size (), 1u);
  Bus.StopStatus = EFI_SUCCESS;
}

TEST_F (DriverModelTest, DriversAreTriedByListThenVersion) {
  EFI_HANDLE  Controller = Install (kGammaGuid, &mRootInterface);
  FakeDriver  Low{ Services, Log, "Low", kGammaGuid, 0x10 };
  FakeDriver  High{ Services, Log, "High", kGammaGuid, 0x20 };
  FakeDriver  Equal{ Services, Log, "Equal", kGammaGuid, 0x20 };

  Low.Install ();
  High.Install ();
  Equal.Install ();

  //
  // Each driver wants the controller BY_DRIVER, so the first started
  // keeps the others out: who comes first shows who was tried first.
  //
  struct {
    const char                 *Name;
    std::vector<EFI_HANDLE>    List;
    const char                 *Expected;
  } const  Cases[] = {
    { "by version",                     {},                                      "High.Start"  },
    { "the list first",                 { Low.Handle (), nullptr },              "Low.Start"   },
    { "the list's order",               { Equal.Handle (), Low.Handle (), nullptr }, "Equal.Start" },
    { "non-drivers in the list ignored", { Root, nullptr },                      "High.Start"  },
  };

  for (const auto &Case : Cases) {
    SCOPED_TRACE (Case.Name);
    std::vector<EFI_HANDLE>  List = Case.List;

    Log.clear ();
    EXPECT_EQ (Services.ConnectController (Controller, List.empty () ? nullptr : List.data (), nullptr, FALSE), EFI_SUCCESS);
    EXPECT_EQ (Log, (std::vector<std::string>{ Case.Expected }));
    EXPECT_EQ (Services.DisconnectController (Controller, nullptr, nullptr), EFI_SUCCESS);
  }
}

TEST_F (DriverModelTest, ConnectWithoutADriverToStart) {
  EFI_HANDLE  Lonely = Install (kGammaGuid, nullptr);
  PathBytes   End    = MakePath ({});
  PathBytes   More   = MakePath ({ PciNode (1, 0) });

  //
  // Nothing to start is NOT_FOUND, unless the caller asked for nothing
  // more than the controller itself (the remaining path is an end node).
  //
  EXPECT_EQ (Services.ConnectController (Lonely, nullptr, nullptr, TRUE), EFI_NOT_FOUND);
  EXPECT_EQ (Services.ConnectController (Lonely, nullptr, AsPath (More), FALSE), EFI_NOT_FOUND);
  EXPECT_EQ (Services.ConnectController (Lonely, nullptr, AsPath (End), FALSE), EFI_SUCCESS);
  EXPECT_TRUE (Log.empty ());

  //
  // The remaining path reaches the drivers as given.
  //
  ASSERT_EQ (Services.ConnectController (Root, nullptr, AsPath (More), FALSE), EFI_SUCCESS);
  ASSERT_EQ (Bus.RemainingPaths.size (), 1u);
  EXPECT_EQ (Bus.RemainingPaths[0], AsPath (More));
}

TEST_F (DriverModelTest, RecursionVisitsEachControllerOnce) {
  //
  // Two controllers that name each other as children: the recursion
  // connects each once and ends.
  //
  EFI_HANDLE  Left  = Install (kGammaGuid, nullptr);
  EFI_HANDLE  Right = Install (kGammaGuid, nullptr);
  EFI_HANDLE  Agent = Install (kDeltaGuid, nullptr);
  FakeDriver  Counter{ Services, Log, "Counter", kDeltaGuid };
  VOID        *Interface = nullptr;

  ASSERT_EQ (Services.OpenProtocol (Left, &kGammaGuid, &Interface, Agent, Right, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER),
             EFI_SUCCESS);
  ASSERT_EQ (Services.OpenProtocol (Right, &kGammaGuid, &Interface, Agent, Left, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER),
             EFI_SUCCESS);
  Install (kDeltaGuid, nullptr, Left);
  Install (kDeltaGuid, nullptr, Right);
  Counter.Install ();

  EXPECT_EQ (Services.ConnectController (Left, nullptr, nullptr, TRUE), EFI_SUCCESS);
  EXPECT_EQ (Log, (std::vector<std::string>{ "Counter.Start", "Counter.Start" }));
  EXPECT_EQ (Counter.Started.size (), 2u);
}

TEST_F (DriverModelTest, UninstallDisconnectsTheDriversOrIsRefused) {
  ASSERT_EQ (Services.ConnectController (Root, nullptr, nullptr, TRUE), EFI_SUCCESS);

  EFI_HANDLE  Child          = ChildrenOfRoot ()[0];
  EFI_HANDLE  AppHandle      = Install (kGammaGuid, nullptr);
  VOID        *ChildInterface = nullptr;
  VOID        *Interface      = nullptr;

  ASSERT_EQ (Services.HandleProtocol (Child, &kBetaGuid, &ChildInterface), EFI_SUCCESS);

  //
  // A driver that will not stop keeps its controller's protocol on, and
  // with it the bus driver's children.
  //
  Device.StopStatus = EFI_DEVICE_ERROR;
  Log.clear ();
  EXPECT_EQ (Services.UninstallProtocolInterface (Child, &kBetaGuid, ChildInterface), EFI_ACCESS_DENIED);
  EXPECT_EQ (Services.DisconnectController (Root, nullptr, nullptr), EFI_DEVICE_ERROR);
  EXPECT_EQ (Log, (std::vector<std::string>{ "Device.Stop", "Device.Stop", "Device.Stop", "Bus.StopChildren 2" }));
  EXPECT_EQ (ChildrenOfRoot ().size (), 2u);
  Device.StopStatus = EFI_SUCCESS;

  //
  // An application's exclusive hold cannot be broken.
  //
  ASSERT_EQ (Services.DisconnectController (Child, nullptr, nullptr), EFI_SUCCESS);
  ASSERT_EQ (Services.OpenProtocol (Child, &kBetaGuid, &Interface, AppHandle, nullptr, EFI_OPEN_PROTOCOL_EXCLUSIVE),
             EFI_SUCCESS);
  EXPECT_EQ (Services.UninstallProtocolInterface (Child, &kBetaGuid, ChildInterface), EFI_ACCESS_DENIED);
  EXPECT_EQ (Services.DisconnectController (Root, nullptr, Child), EFI_DEVICE_ERROR);
  EXPECT_TRUE (Database.IsHandle (Child));
  ASSERT_EQ (Services.CloseProtocol (Child, &kBetaGuid, AppHandle, nullptr), EFI_SUCCESS);

  //
  // A driver that stops lets the uninstall through.
  //
  ASSERT_EQ (Services.ConnectController (Child, nullptr, nullptr, FALSE), EFI_SUCCESS);
  Log.clear ();
  EXPECT_EQ (Services.DisconnectController (Root, nullptr, Child), EFI_SUCCESS);
  EXPECT_EQ (Log, (std::vector<std::string>{ "Device.Stop", "Bus.StopChildren 1" }));
  EXPECT_FALSE (Database.IsHandle (Child));
}

TEST_F (DriverModelTest, RefusedUninstallReconnectsWhatItDisconnected) {
  //
  // The controller's protocol is held by a driver and, as the parent of a
  // child, by another agent: the driver is stopped, the uninstall refused
  // for the child's hold, and the driver started again.
  //
  EFI_HANDLE  Controller = Install (kGammaGuid, &mRootInterface);
  EFI_HANDLE  Holder     = Install (kDeltaGuid, nullptr);
  EFI_HANDLE  Kid        = Install (kDeltaGuid, nullptr);
  FakeDriver  Willing{ Services, Log, "Willing", kGammaGuid, 0x20 };
  VOID        *Interface = nullptr;

  Willing.Install ();
  ASSERT_EQ (Services.ConnectController (Controller, nullptr, nullptr, FALSE), EFI_SUCCESS);
  ASSERT_EQ (Services.OpenProtocol (Controller, &kGammaGuid, &Interface, Holder, Kid, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER),
             EFI_SUCCESS);

  Log.clear ();
  EXPECT_EQ (Services.UninstallProtocolInterface (Controller, &kGammaGuid, &mRootInterface), EFI_ACCESS_DENIED);
  EXPECT_EQ (Log, (std::vector<std::string>{ "Willing.Stop", "Willing.Start" }));
  EXPECT_EQ (Willing.Started.size (), 1u);

  ASSERT_EQ (Services.CloseProtocol (Controller, &kGammaGuid, Holder, Kid), EFI_SUCCESS);
  EXPECT_EQ (Services.UninstallProtocolInterface (Controller, &kGammaGuid, &mRootInterface), EFI_SUCCESS);
  EXPECT_FALSE (Database.IsHandle (Controller));
  EXPECT_TRUE (Willing.Started.empty ());
}

TEST_F (DriverModelTest, ReinstallStopsAndStartsTheDrivers) {
  ASSERT_EQ (Services.ConnectController (Root, nullptr, nullptr, TRUE), EFI_SUCCESS);

  UINT8  Replacement;

  Log.clear ();
  ASSERT_EQ (Services.ReinstallProtocolInterface (Root, &kAlphaGuid, &mRootInterface, &Replacement), EFI_SUCCESS);

  //
  // The bus driver let go of the old interface with its children, and
  // took the new one with new children, which got their drivers again.
  //
  EXPECT_EQ (Log, (std::vector<std::string>{ "Device.Stop", "Device.Stop", "Bus.StopChildren 2", "Bus.Stop", "Bus.Start",
                                             "Device.Start", "Device.Start" }));
  EXPECT_EQ (Bus.Started[Root], &Replacement);
  EXPECT_EQ (Device.Started.size (), 2u);
}

TEST_F (DriverModelTest, ExclusiveOpenTakesTheControllerFromItsDriver) {
  ASSERT_EQ (Services.ConnectController (Root, nullptr, nullptr, TRUE), EFI_SUCCESS);

  EFI_HANDLE  Child     = ChildrenOfRoot ()[0];
  EFI_HANDLE  AppHandle = Install (kGammaGuid, nullptr);
  VOID        *Interface = nullptr;

  Log.clear ();
  EXPECT_EQ (Services.OpenProtocol (Child, &kBetaGuid, &Interface, AppHandle, nullptr, EFI_OPEN_PROTOCOL_EXCLUSIVE),
             EFI_SUCCESS);
  EXPECT_EQ (Log, (std::vector<std::string>{ "Device.Stop" }));

  //
  // While the application holds it, the driver cannot come back.
  //
  EXPECT_EQ (Services.ConnectController (Child, nullptr, nullptr, FALSE), EFI_NOT_FOUND);
}

} // namespace
} // namespace Kov::Host::Test
