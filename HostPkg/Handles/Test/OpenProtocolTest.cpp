/** @file
  OpenProtocol's attribute rules, the open records and their counts,
  CloseProtocol and OpenProtocolInformation.
**/

#include "FakeDriver.h"
#include "HandleTestFixture.h"

#include <optional>

namespace Kov::Host::Test {
namespace {

// Short names that keep the case tables below readable. All are single attribute bits except
// kDriverEx, which combines two and is the one combination these tests expect to be accepted.
constexpr UINT32  kByHandle  = EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL;
constexpr UINT32  kGet       = EFI_OPEN_PROTOCOL_GET_PROTOCOL;
constexpr UINT32  kTest      = EFI_OPEN_PROTOCOL_TEST_PROTOCOL;
constexpr UINT32  kChild     = EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER;
constexpr UINT32  kDriver    = EFI_OPEN_PROTOCOL_BY_DRIVER;
constexpr UINT32  kExclusive = EFI_OPEN_PROTOCOL_EXCLUSIVE;
constexpr UINT32  kDriverEx  = EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE;

//
// Two drivers that consume Alpha, as agents of the opens.  Driver 1 is
// disconnected when an exclusive open wants it gone (its Stop closes its
// open) unless the case makes it refuse.
//
class OpenProtocolTest : public HandleTest {
protected:
  // Both drivers are installed first so that Agent has handles to return. Controller carries
  // Alpha, the protocol being opened, while Child carries only Beta and so doubles as a handle on
  // which Alpha is absent.
  OpenProtocolTest ()
  {
    First.Install ();
    Second.Install ();
    Controller = Install (kAlphaGuid, &mInterface);
    Child      = Install (kBetaGuid, nullptr);
  }

  // Maps the driver numbers of the case tables to handles. Any number other than 1 means the
  // second driver.
  EFI_HANDLE
  Agent (
    int  Number
    ) const
  {
    return (Number == 1) ? First.Handle () : Second.Handle ();
  }

  /// The controller an open with these attributes names.
  EFI_HANDLE
  ControllerFor (
    UINT32  Attributes
    ) const
  {
    // An open by child controller must name a handle other than the one being opened, since naming
    // the same one is an invalid parameter, as the parameter table shows.
    return (Attributes == kChild) ? Child : Controller;
  }

  // Declared ahead of the drivers because members are initialized in declaration order and both
  // drivers receive it when they are built.
  std::vector<std::string>  Log;
  FakeDriver                First{ Services, Log, "First", kAlphaGuid };
  FakeDriver                Second{ Services, Log, "Second", kAlphaGuid };
  EFI_HANDLE                Controller = nullptr;
  EFI_HANDLE                Child      = nullptr;
  // Its address is the Alpha interface on Controller, which a successful open has to hand back.
  UINT8                     mInterface = 0;
};

// One row describes an optional open by driver 1, a second request, and the outcome. For example,
// with driver 1 holding a kDriver open, a kDriverEx request by driver 2 succeeds and the old
// record goes. If driver 1's Stop fails, the same request ends in EFI_ACCESS_DENIED and the record
// stays.
struct AttributeCase {
  std::optional<UINT32>    Existing;          // driver 1's open of Alpha, if any
  bool                     ExistingRefuses;   // driver 1's Stop fails
  UINT32                   Request;
  int                      RequestAgent;
  EFI_STATUS               Expected;
  bool                     ExistingRemains;
};

// Grouped by the existing open. Only a plain kDriver open is stopped to make room for an exclusive
// request; kDriverEx and kExclusive opens keep their place even though Stop would succeed.
// Repeating an open as the same agent gives EFI_ALREADY_STARTED for the two driver forms, but
// EFI_ACCESS_DENIED for plain kExclusive. Get, test and child requests succeed beside a driver or
// exclusive open.
const AttributeCase  kAttributeCases[] = {
  { std::nullopt, false, kDriver,    1, EFI_SUCCESS,         false },
  { std::nullopt, false, kDriverEx,  1, EFI_SUCCESS,         false },
  { std::nullopt, false, kExclusive, 1, EFI_SUCCESS,         false },
  { kDriver,      false, kDriver,    1, EFI_ALREADY_STARTED, true  },
  { kDriver,      false, kDriver,    2, EFI_ACCESS_DENIED,   true  },
  { kDriver,      false, kDriverEx,  2, EFI_SUCCESS,         false },
  { kDriver,      true,  kDriverEx,  2, EFI_ACCESS_DENIED,   true  },
  { kDriver,      false, kExclusive, 2, EFI_SUCCESS,         false },
  { kDriver,      true,  kExclusive, 2, EFI_ACCESS_DENIED,   true  },
  { kDriver,      false, kGet,       1, EFI_SUCCESS,         true  },
  { kDriver,      false, kChild,     2, EFI_SUCCESS,         true  },
  { kDriverEx,    false, kDriverEx,  1, EFI_ALREADY_STARTED, true  },
  { kDriverEx,    false, kDriver,    1, EFI_ACCESS_DENIED,   true  },
  { kDriverEx,    false, kDriver,    2, EFI_ACCESS_DENIED,   true  },
  { kDriverEx,    false, kDriverEx,  2, EFI_ACCESS_DENIED,   true  },
  { kDriverEx,    false, kExclusive, 2, EFI_ACCESS_DENIED,   true  },
  { kDriverEx,    false, kTest,      2, EFI_SUCCESS,         true  },
  { kExclusive,   false, kExclusive, 1, EFI_ACCESS_DENIED,   true  },
  { kExclusive,   false, kDriver,    2, EFI_ACCESS_DENIED,   true  },
  { kExclusive,   false, kGet,       2, EFI_SUCCESS,         true  },
  { kGet,         false, kDriver,    2, EFI_SUCCESS,         true  },
  { kGet,         false, kExclusive, 2, EFI_SUCCESS,         true  },
  { kChild,       false, kDriver,    2, EFI_SUCCESS,         true  },
  { kChild,       false, kDriverEx,  2, EFI_SUCCESS,         true  },
  { kByHandle,    false, kDriverEx,  2, EFI_SUCCESS,         true  },
};

// Runs the table on one shared fixture. Each row sets up the existing open, makes the request,
// checks status, interface and records, and then closes everything, so no row depends on the one
// before it.
TEST_F (OpenProtocolTest, AttributeRules) {
  for (const AttributeCase &Case : kAttributeCases) {
    SCOPED_TRACE (testing::Message () << "existing " << (Case.Existing.has_value () ? *Case.Existing : 0)
                                      << (Case.ExistingRefuses ? " (refuses)" : "") << ", request " << Case.Request
                                      << " by driver " << Case.RequestAgent);
    VOID  *Interface = nullptr;

    // Set before any open, because the request itself may call driver 1's Stop. An error status
    // from Stop is how that driver refuses to give up its open.
    First.StopStatus = Case.ExistingRefuses ? EFI_DEVICE_ERROR : EFI_SUCCESS;
    if (Case.Existing.has_value ()) {
      ASSERT_EQ (Services.OpenProtocol (Controller, &kAlphaGuid, &Interface, Agent (1), ControllerFor (*Case.Existing),
                                        *Case.Existing),
                 EFI_SUCCESS);
    }

    // The setup open has already stored the interface here. Without the reset, a refused request
    // that wrote nothing would look as if it had returned the interface.
    Interface = nullptr;
    EXPECT_EQ (Services.OpenProtocol (Controller, &kAlphaGuid, &Interface, Agent (Case.RequestAgent),
                                      ControllerFor (Case.Request), Case.Request),
               Case.Expected);

    //
    // The interface comes back on success and on ALREADY_STARTED only; a
    // test open writes nothing.
    //
    bool  Returned = (Case.Request != kTest) && ((Case.Expected == EFI_SUCCESS) || (Case.Expected == EFI_ALREADY_STARTED));

    // EFI_ALREADY_STARTED counts as an error status but still delivers the interface, whereas
    // EFI_ACCESS_DENIED must leave null.
    EXPECT_EQ (Interface, Returned ? &mInterface : nullptr);

    //
    // The records: driver 1's is there or gone as the case says, and the
    // request left one of its own when it succeeded.
    //
    bool  ExistingFound = false;
    bool  RequestFound  = false;

    for (const EFI_OPEN_PROTOCOL_INFORMATION_ENTRY &Entry : OpenInfo (Controller, kAlphaGuid)) {
      // The has_value test comes before the dereference, as rows without an existing open have no
      // attributes to compare.
      ExistingFound |= (Entry.AgentHandle == Agent (1)) && Case.Existing.has_value () && (Entry.Attributes == *Case.Existing);
      // When driver 1 repeats its own attributes, the old record would match the request as well.
      // Such rows are left out, so a kDriver open repeated by driver 1 is not mistaken for a new
      // record. An empty Existing never equals a request, so rows without a first open are still
      // checked.
      RequestFound  |= (Entry.AgentHandle == Agent (Case.RequestAgent)) && (Entry.Attributes == Case.Request) &&
                       !(Case.Existing == Case.Request && Case.RequestAgent == 1);
    }

    EXPECT_EQ (ExistingFound, Case.Existing.has_value () && Case.ExistingRemains);
    EXPECT_EQ (RequestFound, (Case.Expected == EFI_SUCCESS) && !(Case.Existing == Case.Request && Case.RequestAgent == 1));

    //
    // Back to no opens for the next case.
    //
    First.StopStatus = EFI_SUCCESS;
    // The four calls cover both agents with both controllers that ControllerFor can name. Their
    // status is ignored, because a row leaves records for some of these pairs at most and the rest
    // have nothing to close.
    Services.CloseProtocol (Controller, &kAlphaGuid, Agent (1), Controller);
    Services.CloseProtocol (Controller, &kAlphaGuid, Agent (1), Child);
    Services.CloseProtocol (Controller, &kAlphaGuid, Agent (2), Controller);
    Services.CloseProtocol (Controller, &kAlphaGuid, Agent (2), Child);
    // Stops the whole test if a record is left over, since it would change the outcome of the rows
    // that follow.
    ASSERT_TRUE (OpenInfo (Controller, kAlphaGuid).empty ());
  }
}

// The two kind fields are indexes into the Agents and Controllers arrays of the test, so their
// values and the order of those arrays must be kept in step.
struct ParameterCase {
  const char    *Name;
  bool          KnownHandle;
  bool          WithProtocol;
  bool          WithInterface;
  int           AgentKind;        // 0 none, 1 a handle, 2 an unknown value
  int           ControllerKind;   // 0 none, 1 another handle, 2 the handle itself
  UINT32        Attributes;
  EFI_STATUS    Expected;
};

// The successful rows mark the limits of the rules: a test open needs no interface pointer, a get
// needs no agent, and an exclusive open needs an agent but no controller. Two attributes together
// are refused here, unlike the driver and exclusive pair in the attribute table.
const ParameterCase  kParameterCases[] = {
  { "unknown handle",                  false, true,  true,  1, 0, kGet,       EFI_INVALID_PARAMETER },
  { "no protocol",                     true,  false, true,  1, 0, kGet,       EFI_INVALID_PARAMETER },
  { "no interface pointer",            true,  true,  false, 1, 0, kGet,       EFI_INVALID_PARAMETER },
  { "test needs no interface pointer", true,  true,  false, 1, 0, kTest,      EFI_SUCCESS           },
  { "get without agent",               true,  true,  true,  0, 0, kGet,       EFI_SUCCESS           },
  { "unknown agent",                   true,  true,  true,  2, 0, kGet,       EFI_INVALID_PARAMETER },
  { "child without controller",        true,  true,  true,  1, 0, kChild,     EFI_INVALID_PARAMETER },
  { "child of itself",                 true,  true,  true,  1, 2, kChild,     EFI_INVALID_PARAMETER },
  { "child without agent",             true,  true,  true,  0, 1, kChild,     EFI_INVALID_PARAMETER },
  { "driver without controller",       true,  true,  true,  1, 0, kDriver,    EFI_INVALID_PARAMETER },
  { "driver without agent",            true,  true,  true,  0, 2, kDriver,    EFI_INVALID_PARAMETER },
  { "exclusive without agent",         true,  true,  true,  0, 0, kExclusive, EFI_INVALID_PARAMETER },
  { "exclusive without controller",    true,  true,  true,  1, 0, kExclusive, EFI_SUCCESS           },
  { "no attribute",                    true,  true,  true,  1, 0, 0,          EFI_INVALID_PARAMETER },
  { "two attributes",                  true,  true,  true,  1, 0, kGet | kTest, EFI_INVALID_PARAMETER },
  { "an undefined attribute",          true,  true,  true,  1, 0, 0x40,       EFI_INVALID_PARAMETER },
};

TEST_F (OpenProtocolTest, ParameterChecks) {
  for (const ParameterCase &Case : kParameterCases) {
    SCOPED_TRACE (Case.Name);
    // Its address plays the unknown handle and the unknown agent. It is also the starting value of
    // Interface, so a call that fails without writing null is noticed.
    UINT8       Unknown;
    VOID        *Interface = &Unknown;
    EFI_HANDLE  Agents[]      = { nullptr, First.Handle (), &Unknown };
    EFI_HANDLE  Controllers[] = { nullptr, Child, Controller };

    EXPECT_EQ (Services.OpenProtocol (Case.KnownHandle ? Controller : EFI_HANDLE (&Unknown), Case.WithProtocol ? &kAlphaGuid : nullptr,
                                      Case.WithInterface ? &Interface : nullptr, Agents[Case.AgentKind],
                                      Controllers[Case.ControllerKind], Case.Attributes),
               Case.Expected);
    // Limited to rows that pass an output pointer and name a protocol. A test open is left out
    // because it does not write the interface. In the remaining rows a failure has to clear the
    // pointer, even when the handle itself is unknown.
    if (Case.WithProtocol && Case.WithInterface && (Case.Attributes != kTest)) {
      EXPECT_EQ (Interface, (Case.Expected == EFI_SUCCESS) ? &mInterface : nullptr);
    }

    // Rows that succeed with an agent use the first driver and no controller, so this single close
    // removes what they recorded. For the other rows it finds nothing, and its status is not
    // looked at.
    Services.CloseProtocol (Controller, &kAlphaGuid, First.Handle (), nullptr);
  }
}

// Child is a valid handle without Alpha, which gives EFI_UNSUPPORTED and not
// EFI_INVALID_PARAMETER. Interface begins non-null to show that it is cleared, and the test open
// reports the same status without needing a pointer.
TEST_F (OpenProtocolTest, AbsentProtocolIsUnsupported) {
  VOID  *Interface = &mInterface;

  EXPECT_EQ (Services.OpenProtocol (Child, &kAlphaGuid, &Interface, First.Handle (), nullptr, kGet), EFI_UNSUPPORTED);
  EXPECT_EQ (Interface, nullptr);
  EXPECT_EQ (Services.OpenProtocol (Child, &kAlphaGuid, nullptr, First.Handle (), nullptr, kTest), EFI_UNSUPPORTED);
}

TEST_F (OpenProtocolTest, RecordsCountRepeatedOpensAndCloseDropsThemAll) {
  VOID  *Interface = nullptr;

  //
  // The same agent, controller and attributes count up one record; any
  // difference makes a record of its own.
  //
  for (int Round = 0; Round < 3; Round++) {
    ASSERT_EQ (Services.OpenProtocol (Controller, &kAlphaGuid, &Interface, Agent (1), nullptr, kGet), EFI_SUCCESS);
  }

  // Differs from the three opens above only in its controller, and the next one only in its
  // attributes. Each therefore gets a record of its own with a count of 1.
  ASSERT_EQ (Services.OpenProtocol (Controller, &kAlphaGuid, &Interface, Agent (1), Child, kGet), EFI_SUCCESS);
  ASSERT_EQ (Services.OpenProtocol (Controller, &kAlphaGuid, &Interface, Agent (1), nullptr, kTest), EFI_SUCCESS);
  ASSERT_EQ (Services.OpenProtocol (Controller, &kAlphaGuid, &Interface, Agent (2), Controller, kDriver), EFI_SUCCESS);
  ASSERT_EQ (Services.OpenProtocol (Controller, &kAlphaGuid, &Interface, Agent (2), Child, kChild), EFI_SUCCESS);
  // A repeat of the previous child open, which raises its count to 2. Unlike a repeated driver
  // open, it succeeds.
  ASSERT_EQ (Services.OpenProtocol (Controller, &kAlphaGuid, &Interface, Agent (2), Child, kChild), EFI_SUCCESS);

  // Eight opens have been made, and they fold into five records with counts 3, 1, 1, 1 and 2. The
  // records are expected in the order in which each was first created.
  std::vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY>  Entries = OpenInfo (Controller, kAlphaGuid);
  struct {
    EFI_HANDLE    Agent;
    EFI_HANDLE    Controller;
    UINT32        Attributes;
    UINT32        OpenCount;
  } const  Expected[] = {
    { Agent (1), nullptr,    kGet,    3 },
    { Agent (1), Child,      kGet,    1 },
    { Agent (1), nullptr,    kTest,   1 },
    { Agent (2), Controller, kDriver, 1 },
    { Agent (2), Child,      kChild,  2 },
  };

  // Must hold before the loop, which uses one index for both arrays.
  ASSERT_EQ (Entries.size (), ARRAY_SIZE (Expected));
  for (size_t Index = 0; Index < Entries.size (); Index++) {
    SCOPED_TRACE (Index);
    EXPECT_EQ (Entries[Index].AgentHandle, Expected[Index].Agent);
    EXPECT_EQ (Entries[Index].ControllerHandle, Expected[Index].Controller);
    EXPECT_EQ (Entries[Index].Attributes, Expected[Index].Attributes);
    EXPECT_EQ (Entries[Index].OpenCount, Expected[Index].OpenCount);
  }

  //
  // Close takes every record of the agent and controller at once.
  //
  EXPECT_EQ (Services.CloseProtocol (Controller, &kAlphaGuid, Agent (1), nullptr), EFI_SUCCESS);
  // One close was enough although the get record had a count of 3, so closes need not be paired
  // with opens. The next call fails for another reason: Child does not carry Alpha at all.
  EXPECT_EQ (Services.CloseProtocol (Controller, &kAlphaGuid, Agent (1), nullptr), EFI_NOT_FOUND);
  EXPECT_EQ (Services.CloseProtocol (Child, &kAlphaGuid, Agent (1), nullptr), EFI_NOT_FOUND);
  EXPECT_EQ (Services.CloseProtocol (Controller, nullptr, Agent (1), nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Services.CloseProtocol (Controller, &kAlphaGuid, nullptr, nullptr), EFI_INVALID_PARAMETER);
  // The close removed the get and test records of driver 1 without a controller. Its record that
  // names Child remains, next to the two of driver 2, because the controller has to match as well.
  EXPECT_EQ (OpenInfo (Controller, kAlphaGuid).size (), 3u);

  //
  // An unloaded image's records go all at once.
  //
  Database.CloseProtocolsOpenedBy (Agent (2));
  // Both records of driver 2 are gone although they name different controllers. What is left is
  // driver 1's get record for Child.
  EXPECT_EQ (OpenInfo (Controller, kAlphaGuid).size (), 1u);
}

// HandleProtocol names no agent of its own. Until a firmware agent is set it returns the interface
// and leaves no record; afterwards it records an open by handle protocol under that agent.
TEST_F (OpenProtocolTest, HandleProtocolRecordsUnderTheFirmwareAgent) {
  VOID  *Interface = nullptr;

  ASSERT_EQ (Services.HandleProtocol (Controller, &kAlphaGuid, &Interface), EFI_SUCCESS);
  EXPECT_EQ (Interface, &mInterface);
  EXPECT_TRUE (OpenInfo (Controller, kAlphaGuid).empty ());

  // Any handle in the database can play the firmware agent. This one is created just for that, so
  // its record cannot be confused with one of a driver.
  EFI_HANDLE  Firmware = Install (kGammaGuid, nullptr);

  Database.SetFirmwareAgent (Firmware);
  ASSERT_EQ (Services.HandleProtocol (Controller, &kAlphaGuid, &Interface), EFI_SUCCESS);
  ASSERT_EQ (Services.HandleProtocol (Controller, &kAlphaGuid, &Interface), EFI_SUCCESS);

  std::vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY>  Entries = OpenInfo (Controller, kAlphaGuid);

  // The first call, made before the agent was set, is not added afterwards. The two later calls
  // share one record with a count of 2.
  ASSERT_EQ (Entries.size (), 1u);
  EXPECT_EQ (Entries[0].AgentHandle, Firmware);
  EXPECT_EQ (Entries[0].Attributes, kByHandle);
  EXPECT_EQ (Entries[0].OpenCount, 2u);
  EXPECT_EQ (Services.HandleProtocol (Controller, nullptr, &Interface), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Services.HandleProtocol (Controller, &kAlphaGuid, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F (OpenProtocolTest, InformationOfAnUnopenedOrAbsentProtocol) {
  EFI_OPEN_PROTOCOL_INFORMATION_ENTRY  *Entries = nullptr;
  // Starts at a value that is not a valid answer here, so the zero below must have been written by
  // the service.
  UINTN                                Count    = 7;

  //
  // No opens is an empty buffer, still to be freed; an absent protocol is
  // NOT_FOUND with nothing to free.
  //
  ASSERT_EQ (Services.OpenProtocolInformation (Controller, &kAlphaGuid, &Entries, &Count), EFI_SUCCESS);
  EXPECT_EQ (Count, 0u);
  // Confirms that the empty result is a real allocation and not null, which is why it has to be
  // freed on the next line like any other result.
  EXPECT_TRUE (Fake.IsLiveAllocation (Entries));
  Services.FreePool (Entries);

  EXPECT_EQ (Services.OpenProtocolInformation (Controller, &kBetaGuid, &Entries, &Count), EFI_NOT_FOUND);
  // Entries still held the pointer freed above. The service must replace it with null, so that a
  // caller who frees on a non-null pointer does not free it twice.
  EXPECT_EQ (Entries, nullptr);
  EXPECT_EQ (Count, 0u);

  // Makes the very next allocation fail. Alpha has no opens at this point, yet the call still runs
  // out of resources, because even an empty result needs its buffer.
  Fake.FailAllocationsAfter (0);
  EXPECT_EQ (Services.OpenProtocolInformation (Controller, &kAlphaGuid, &Entries, &Count), EFI_OUT_OF_RESOURCES);
  // Lifts the failure again before the fixture is torn down.
  Fake.AllowAllAllocations ();
}

} // namespace
} // namespace Kov::Host::Test
