/** @file
  Driver and controller relations over a small handle database: a bus
  driver that manages a controller and made two children on it, a second
  bus driver that made one of the same children, and a device driver that
  manages the first child.
**/

#include <Library/MemoryAllocationLib.h>
#include <Protocol/ComponentName2.h>
#include <Protocol/DevicePath.h>
#include <Protocol/DriverBinding.h>
#include <Protocol/LoadedImage.h>

#include "HandleDatabaseFixture.h"

#include <map>

namespace HandleParsingTest {
namespace {

// Checks the relation, child and protocol queries against one small set of handles that is built
// anew for each test. The constructor first installs protocols, which settle what a handle is
// (image, driver, device), and then opens some of them, which settles how the handles relate. The
// tests query the library and compare masks, counts and lists, and the expected lists also depend
// on the order in which the handles were made. Returned lists are pool arrays, freed by the test
// or by TakeList. The short-memory test limits the allocations of the shared fake and has to lift
// that limit again.
constexpr HANDLE_RELATION  kDriverImage = HANDLE_RELATION_IMAGE | HANDLE_RELATION_DRIVER_BINDING;

class HandleRelationsTest : public HandleDatabaseTest {
protected:
  // The first Install of a handle creates it and later ones pass it in, so the handles come up in
  // the order BusDriver, OtherBusDriver, ChildDriver, Controller, FirstChild, SecondChild. Moving
  // a line here changes the order that the list checks expect.
  HandleRelationsTest ()
  {
    BusDriver = Install (gEfiLoadedImageProtocolGuid);
    Install (gEfiDriverBindingProtocolGuid, BusDriver);
    Install (gEfiComponentName2ProtocolGuid, BusDriver);
    OtherBusDriver = Install (gEfiDriverBindingProtocolGuid);
    ChildDriver    = Install (gEfiDriverBindingProtocolGuid);

    Controller = Install (gEfiDevicePathProtocolGuid);
    Install (kTestProtocolGuid, Controller);
    FirstChild  = Install (gEfiDevicePathProtocolGuid);
    SecondChild = Install (gEfiDevicePathProtocolGuid);
    Install (kOtherProtocolGuid, FirstChild);

    // An open BY_DRIVER names the managed controller itself as ControllerHandle. An open
    // BY_CHILD_CONTROLLER names the child there, and that record is what ties the child to
    // Controller.
    Open (Controller, kTestProtocolGuid, BusDriver, Controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
    Open (Controller, kTestProtocolGuid, BusDriver, FirstChild, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
    Open (Controller, kTestProtocolGuid, BusDriver, SecondChild, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
    // This goes through the device path instead of the test protocol, so FirstChild is recorded
    // twice on Controller, under two protocols and two agents. ChildControllersAreListedOnce
    // relies on this double record.
    Open (Controller, gEfiDevicePathProtocolGuid, OtherBusDriver, FirstChild, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
    Open (FirstChild, kOtherProtocolGuid, ChildDriver, FirstChild, EFI_OPEN_PROTOCOL_BY_DRIVER);
  }

  // ASSERT_EQ returns from a void function and cannot stand in a constructor, hence this helper. A
  // failed open ends this call alone, and the constructor goes on with the next one.
  void
  Open (
    EFI_HANDLE      Handle,
    const EFI_GUID  &Guid,
    EFI_HANDLE      Agent,
    EFI_HANDLE      ControllerHandle,
    UINT32          Attributes
    )
  {
    VOID  *Interface = nullptr;

    ASSERT_EQ (Handles.OpenProtocol (Handle, &Guid, &Interface, Agent, ControllerHandle, Attributes), EFI_SUCCESS);
  }

  // Turns the two parallel arrays into a map, Masks[Index] belonging to Buffer[Index]. The count
  // must equal the size of the database, since unrelated handles are reported too, with the bits
  // of their own protocols.
  std::map<EFI_HANDLE, HANDLE_RELATION>
  Relations (
    EFI_HANDLE  Driver,
    EFI_HANDLE  ControllerHandle
    )
  {
    UINTN                                  Count      = 0;
    EFI_HANDLE                             *Buffer    = nullptr;
    HANDLE_RELATION                        *Masks     = nullptr;
    std::map<EFI_HANDLE, HANDLE_RELATION>  Result;

    EXPECT_EQ (RelationsOfHandles (Driver, ControllerHandle, &Count, &Buffer, &Masks), EFI_SUCCESS);
    EXPECT_EQ (Count, Handles.HandleCount ());
    for (UINTN Index = 0; Index < Count; Index++) {
      Result[Buffer[Index]] = Masks[Index];
    }

    PoolFree (Buffer);
    PoolFree (Masks);
    return Result;
  }

  EFI_HANDLE  BusDriver      = nullptr;
  EFI_HANDLE  OtherBusDriver = nullptr;
  EFI_HANDLE  ChildDriver    = nullptr;
  EFI_HANDLE  Controller     = nullptr;
  EFI_HANDLE  FirstChild     = nullptr;
  EFI_HANDLE  SecondChild    = nullptr;
};

TEST_F (HandleRelationsTest, RelationsOfEveryHandle) {
  constexpr HANDLE_RELATION  kDevice     = HANDLE_RELATION_DEVICE;
  constexpr HANDLE_RELATION  kManaged    = HANDLE_RELATION_DEVICE | HANDLE_RELATION_CONTROLLER;
  constexpr HANDLE_RELATION  kChild      = HANDLE_RELATION_DEVICE | HANDLE_RELATION_CHILD;
  constexpr HANDLE_RELATION  kParent     = HANDLE_RELATION_DEVICE | HANDLE_RELATION_PARENT;
  // Making a child is enough for both bits: OtherBusDriver has no BY_DRIVER open, yet it is
  // expected as bus driver and device driver of Controller.
  constexpr HANDLE_RELATION  kBus        = HANDLE_RELATION_BUS_DRIVER | HANDLE_RELATION_DEVICE_DRIVER;
  constexpr HANDLE_RELATION  kBusImage   = kDriverImage | HANDLE_RELATION_COMPONENT_NAME;
  constexpr HANDLE_RELATION  kBinding    = HANDLE_RELATION_DRIVER_BINDING;

  struct Case {
    const char                                      *Query;
    EFI_HANDLE                                      Driver;
    EFI_HANDLE                                      Controller;
    std::vector<std::pair<EFI_HANDLE, HANDLE_RELATION>>  Expected;
  };

  // The query narrows what is related. With OtherBusDriver and Controller, SecondChild is a plain
  // device because the other driver did not make it. Controller is a parent when FirstChild is the
  // queried controller, but a plain device when just ChildDriver is given.
  const Case  Cases[] = {
    { "controller only", nullptr, Controller, {
        { BusDriver, kBusImage | kBus }, { OtherBusDriver, kBinding | kBus }, { ChildDriver, kBinding },
        { Controller, kManaged }, { FirstChild, kChild }, { SecondChild, kChild } } },
    { "bus driver only", BusDriver, nullptr, {
        { BusDriver, kBusImage | kBus }, { OtherBusDriver, kBinding }, { ChildDriver, kBinding },
        { Controller, kManaged }, { FirstChild, kChild }, { SecondChild, kChild } } },
    { "bus driver and controller", BusDriver, Controller, {
        { BusDriver, kBusImage | kBus }, { OtherBusDriver, kBinding | kBus }, { ChildDriver, kBinding },
        { Controller, kManaged }, { FirstChild, kChild }, { SecondChild, kChild } } },
    { "other bus driver and controller", OtherBusDriver, Controller, {
        { BusDriver, kBusImage | kBus }, { OtherBusDriver, kBinding | kBus }, { ChildDriver, kBinding },
        { Controller, kManaged }, { FirstChild, kChild }, { SecondChild, kDevice } } },
    { "child only", nullptr, FirstChild, {
        { BusDriver, kBusImage }, { OtherBusDriver, kBinding }, { ChildDriver, kBinding | HANDLE_RELATION_DEVICE_DRIVER },
        { Controller, kParent }, { FirstChild, kManaged }, { SecondChild, kDevice } } },
    { "child driver only", ChildDriver, nullptr, {
        { BusDriver, kBusImage }, { OtherBusDriver, kBinding }, { ChildDriver, kBinding | HANDLE_RELATION_DEVICE_DRIVER },
        { Controller, kDevice }, { FirstChild, kManaged }, { SecondChild, kDevice } } },
  };

  for (const Case &Query : Cases) {
    auto  Masks = Relations (Query.Driver, Query.Controller);
    for (const auto &[Handle, Mask] : Query.Expected) {
      // A handle absent from the result gets mask 0 from operator[], so it fails the comparison
      // instead of being skipped.
      EXPECT_EQ (Masks[Handle], Mask) << Query.Query << ", handle " << HandleToIndex (Handle);
    }
  }
}

TEST_F (HandleRelationsTest, HandlesByRelationMatchesEveryBitOfTheMask) {
  UINTN       Count  = 99;
  EFI_HANDLE  *Found = nullptr;

  // ChildDriver has the driver binding bit but is no device driver of Controller, so one matching
  // bit is not enough and two handles remain.
  ASSERT_EQ (HandlesByRelation (nullptr, Controller, HANDLE_RELATION_DRIVER_BINDING | HANDLE_RELATION_DEVICE_DRIVER,
               &Count, &Found), EFI_SUCCESS);
  EXPECT_EQ (Count, 2U);
  EXPECT_EQ (TakeList (Found), (std::vector<EFI_HANDLE>{ BusDriver, OtherBusDriver }));

  // A null list pointer asks for the count alone. Controller has the device bit but not the child
  // bit and is left out.
  ASSERT_EQ (HandlesByRelation (BusDriver, Controller, HANDLE_RELATION_DEVICE | HANDLE_RELATION_CHILD, &Count, nullptr),
             EFI_SUCCESS);
  EXPECT_EQ (Count, 2U);

  // A non-null starting value shows that the call itself clears the list pointer when nothing
  // matches.
  Found = reinterpret_cast<EFI_HANDLE *>(&Count);
  EXPECT_EQ (HandlesByRelation (ChildDriver, Controller, HANDLE_RELATION_CHILD, &Count, &Found), EFI_NOT_FOUND);
  EXPECT_EQ (Count, 0U);
  EXPECT_EQ (Found, nullptr);

  // The child relation needs a driver to be named, while other relations accept a controller
  // alone. Leaving out both handles is an assertion, not a status.
  EXPECT_EQ (HandlesByRelation (nullptr, Controller, HANDLE_RELATION_CHILD, &Count, &Found), EFI_INVALID_PARAMETER);
  EXPECT_ASSERTION (HandlesByRelation (nullptr, nullptr, HANDLE_RELATION_DEVICE, &Count, &Found),
                    "DriverBindingHandle != ((void *) 0) || ControllerHandle != ((void *) 0)");
}

TEST_F (HandleRelationsTest, ChildControllersAreListedOnce) {
  UINTN       Count     = 0;
  EFI_HANDLE  *Children = nullptr;

  ASSERT_EQ (ChildControllersOf (Controller, &Count, &Children), EFI_SUCCESS);
  ASSERT_EQ (Count, 2U);
  EXPECT_EQ (Children[0], FirstChild);
  EXPECT_EQ (Children[1], SecondChild);
  PoolFree (Children);

  ASSERT_EQ (ChildControllersOf (Controller, &Count, nullptr), EFI_SUCCESS);
  EXPECT_EQ (Count, 2U);

  // The child's own driver made no children.
  Children = reinterpret_cast<EFI_HANDLE *>(&Count);
  // A managed controller without children gives success, 0 and a null list, unlike a controller
  // with no driver, which gives EFI_NOT_FOUND.
  ASSERT_EQ (ChildControllersOf (FirstChild, &Count, &Children), EFI_SUCCESS);
  EXPECT_EQ (Count, 0U);
  EXPECT_EQ (Children, nullptr);

  // No driver manages the second child.
  EXPECT_EQ (ChildControllersOf (SecondChild, &Count, &Children), EFI_NOT_FOUND);
}

TEST_F (HandleRelationsTest, HandlesWithProtocols) {
  EXPECT_EQ (TakeList (HandlesWithProtocol (&kTestProtocolGuid)), (std::vector<EFI_HANDLE>{ Controller }));
  EXPECT_EQ (TakeList (HandlesWithProtocol (nullptr)).size (), Handles.HandleCount ());
  EXPECT_EQ (HandlesWithProtocol (&gEfiLoadedImageDevicePathProtocolGuid), nullptr);

  // Results follow the order of the GUID list and then the database, without repeats. In the first
  // row Controller has both protocols but appears once; in the second FirstChild comes before
  // Controller.
  struct {
    std::vector<const EFI_GUID *>  Guids;
    std::vector<EFI_HANDLE>        Expected;
  } const  Cases[] = {
    { { &gEfiDevicePathProtocolGuid, &kTestProtocolGuid },
      { Controller, FirstChild, SecondChild } },
    { { &kOtherProtocolGuid, &gEfiLoadedImageDevicePathProtocolGuid, &kOtherProtocolGuid, &kTestProtocolGuid },
      { FirstChild, Controller } },
    { { &gEfiLoadedImageDevicePathProtocolGuid }, {} },
    { {}, {} },
  };

  for (const auto &Case : Cases) {
    std::vector<const EFI_GUID *>  Guids = Case.Guids;
    // The list ends with a null pointer, so the empty row still passes a valid list whose first
    // entry is the terminator.
    Guids.push_back (nullptr);
    EXPECT_EQ (TakeList (HandlesWithAnyProtocol (Guids.data ())), Case.Expected);
  }
}

TEST_F (HandleRelationsTest, ShortMemoryIsReported) {
  UINTN       Count  = 0;
  EFI_HANDLE  *Found = nullptr;

  // The relation array is the second allocation, after the handle buffer.
  Fake.FailAllocationsAfter (1);
  EXPECT_EQ (HandlesByRelation (nullptr, Controller, HANDLE_RELATION_DEVICE, &Count, &Found), EFI_OUT_OF_RESOURCES);
  Fake.AllowAllAllocations ();
  EXPECT_EQ (Count, 0U);
  EXPECT_EQ (Found, nullptr);

  // Now even the first allocation fails, and both functions answer null, the same value that
  // HandlesWithProtocol gives when no handle matches.
  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (HandlesWithProtocol (nullptr), nullptr);
  EXPECT_EQ (HandlesWithAnyProtocol (std::vector<const EFI_GUID *>{ &kTestProtocolGuid, nullptr }.data ()), nullptr);
  Fake.AllowAllAllocations ();
}

} // namespace
} // namespace HandleParsingTest
