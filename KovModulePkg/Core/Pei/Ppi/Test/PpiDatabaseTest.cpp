/** @file
  The PPI database: what LocatePpi sees after installations that succeed,
  fail or replace, and exactly which notify functions run, when and in
  which order.
**/

#include "../../Memory/Test/PeiMemoryFixture.h"

#include <string>
#include <vector>

namespace Kov::Test {
namespace {

// Drives the PPI services on the fixture's Private data and checks the returned status, what can
// be located afterwards and the log in mCalls. The recording notify functions append the interface
// they were handed, so comparing one vector shows which functions ran, how often and in which
// order. SetUp empties that log because it is a global that outlives each fixture object. The
// database keeps pointers to the callers' descriptors, so a test's descriptors must stay in place
// for as long as it uses the database.
EFI_GUID  mGuidA = { 0x11111111, 0x2222, 0x3333, { 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x01 } };
// Differs from mGuidA only in the last byte, so a comparison that covers less than the whole GUID
// mixes the two up and fails the tests.
EFI_GUID  mGuidB = { 0x11111111, 0x2222, 0x3333, { 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x02 } };
EFI_GUID  mGuidC = { 0x11111111, 0x2222, 0x3333, { 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x03 } };

// Only the addresses of these variables matter; their values are never read.
int  mInterfaceA1, mInterfaceA2, mInterfaceB, mInterfaceC;

// Every notify call as "<notify name>:<interface name>".
std::vector<std::string>  mCalls;

std::string
InterfaceName (
  VOID  *Ppi
  )
{
  if (Ppi == &mInterfaceA1) {
    return "A1";
  }

  if (Ppi == &mInterfaceA2) {
    return "A2";
  }

  if (Ppi == &mInterfaceB) {
    return "B";
  }

  // An unexpected pointer becomes "?", which then shows up in the failed comparison of mCalls.
  return Ppi == &mInterfaceC ? "C" : "?";
}

EFI_STATUS
EFIAPI
RecordFirst (
  EFI_PEI_SERVICES **, EFI_PEI_NOTIFY_DESCRIPTOR *, VOID *Ppi
  )
{
  mCalls.push_back ("first:" + InterfaceName (Ppi));
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
RecordSecond (
  EFI_PEI_SERVICES **, EFI_PEI_NOTIFY_DESCRIPTOR *, VOID *Ppi
  )
{
  mCalls.push_back ("second:" + InterfaceName (Ppi));
  return EFI_SUCCESS;
}

constexpr UINTN  kPpi      = EFI_PEI_PPI_DESCRIPTOR_PPI;
constexpr UINTN  kLastPpi  = EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST;
// The terminate bit makes a single descriptor a complete list. An entry that is followed by
// another must use the bare notify flag instead.
constexpr UINTN  kCallback = EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST;
constexpr UINTN  kDispatch = EFI_PEI_PPI_DESCRIPTOR_NOTIFY_DISPATCH | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST;

class PpiDatabaseTest : public PeiMemoryFixture {
protected:
  void
  SetUp (
    ) override
  {
    PeiMemoryFixture::SetUp ();
    mCalls.clear ();
  }

  // Turns every failure status into null, so a test that cares about the exact error must call
  // PeiLocatePpi itself.
  VOID *
  Locate (
    EFI_GUID  &Guid,
    UINTN     Instance = 0
    )
  {
    VOID  *Ppi = nullptr;

    return PeiLocatePpi (Services (), &Guid, Instance, nullptr, &Ppi) == EFI_SUCCESS ? Ppi : nullptr;
  }
};

TEST_F (PpiDatabaseTest, LocateFindsInstancesInInstallationOrder)
{
  EFI_PEI_PPI_DESCRIPTOR  List[] = {
    { kPpi,     &mGuidA, &mInterfaceA1 },
    { kPpi,     &mGuidB, &mInterfaceB  },
    { kLastPpi, &mGuidA, &mInterfaceA2 },
  };
  EFI_PEI_PPI_DESCRIPTOR  *Descriptor = nullptr;

  ASSERT_EQ (PeiInstallPpi (Services (), List), EFI_SUCCESS);
  EXPECT_EQ (Locate (mGuidA, 0), &mInterfaceA1);
  // Third in the list, yet instance 1: instances count only entries with the same GUID, so the
  // mGuidB entry between them is skipped.
  EXPECT_EQ (Locate (mGuidA, 1), &mInterfaceA2);
  EXPECT_EQ (Locate (mGuidA, 2), nullptr);
  EXPECT_EQ (Locate (mGuidB, 1), nullptr);
  EXPECT_EQ (Locate (mGuidC), nullptr);
  // Asks for the descriptor and passes null for the interface, the reverse of what Locate does, so
  // each output is shown to be optional.
  EXPECT_EQ (PeiLocatePpi (Services (), &mGuidB, 0, &Descriptor, nullptr), EFI_SUCCESS);
  EXPECT_EQ (Descriptor, &List[1]);
}

TEST_F (PpiDatabaseTest, RefusedListLeavesNothingInstalledAndNotifiesNobody)
{
  EFI_PEI_NOTIFY_DESCRIPTOR  Notify = { kCallback, &mGuidA, RecordFirst };
  // The first entry is valid and the second lacks the PPI flag, so the refusal comes after a good
  // entry has already been seen.
  EFI_PEI_PPI_DESCRIPTOR     List[] = {
    { kPpi, &mGuidA, &mInterfaceA1 },
    { EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST, &mGuidB, &mInterfaceB },
  };

  // Registered before the install, so that a first entry announced too early would leave
  // "first:A1" in mCalls.
  ASSERT_EQ (PeiNotifyPpi (Services (), &Notify), EFI_SUCCESS);
  EXPECT_EQ (PeiInstallPpi (Services (), List), EFI_INVALID_PARAMETER);
  EXPECT_EQ (PeiInstallPpi (Services (), nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Private.InstalledPpis.Count, 0U);
  EXPECT_EQ (Locate (mGuidA), nullptr);
  EXPECT_TRUE (mCalls.empty ());
}

TEST_F (PpiDatabaseTest, RefusedNotifyListRegistersNothing)
{
  // One valid entry of each notify kind precedes the wrong one, so a partial registration would
  // show in one of the two counts checked below.
  EFI_PEI_NOTIFY_DESCRIPTOR  List[] = {
    { EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK, &mGuidA, RecordFirst },
    { EFI_PEI_PPI_DESCRIPTOR_NOTIFY_DISPATCH, &mGuidA, RecordFirst },
    { EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST, &mGuidA, RecordFirst },
  };

  EXPECT_EQ (PeiNotifyPpi (Services (), List), EFI_INVALID_PARAMETER);
  EXPECT_EQ (PeiNotifyPpi (Services (), nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Private.CallbackNotifies.Count, 0U);
  EXPECT_EQ (Private.DispatchNotifies.Count, 0U);
}

TEST_F (PpiDatabaseTest, CallbackNotifiesRunAtOnceDispatchNotifiesWhenAsked)
{
  EFI_PEI_PPI_DESCRIPTOR     Ppis[]    = {
    { kPpi,     &mGuidA, &mInterfaceA1 },
    { kLastPpi, &mGuidA, &mInterfaceA2 },
  };
  EFI_PEI_NOTIFY_DESCRIPTOR  Callback  = { kCallback, &mGuidA, RecordFirst };
  EFI_PEI_NOTIFY_DESCRIPTOR  Dispatch  = { kDispatch, &mGuidA, RecordSecond };

  // The PPIs go in first, so registration itself finds them: the callback runs inside PeiNotifyPpi
  // for A1 and then A2, while the dispatch notify only waits.
  ASSERT_EQ (PeiInstallPpi (Services (), Ppis), EFI_SUCCESS);
  ASSERT_EQ (PeiNotifyPpi (Services (), &Callback), EFI_SUCCESS);
  ASSERT_EQ (PeiNotifyPpi (Services (), &Dispatch), EFI_SUCCESS);
  EXPECT_EQ (mCalls, (std::vector<std::string>{ "first:A1", "first:A2" }));

  RunDispatchNotifications (&Private);
  EXPECT_EQ (mCalls, (std::vector<std::string>{ "first:A1", "first:A2", "second:A1", "second:A2" }));

  // Each pair runs once: nothing new, nothing called.
  RunDispatchNotifications (&Private);
  EXPECT_EQ (mCalls.size (), 4U);
}

TEST_F (PpiDatabaseTest, ReinstallReplacesInPlaceAndRunsOnlyCallbackNotifies)
{
  EFI_PEI_PPI_DESCRIPTOR     Old       = { kLastPpi, &mGuidA, &mInterfaceA1 };
  EFI_PEI_PPI_DESCRIPTOR     New       = { kLastPpi, &mGuidA, &mInterfaceA2 };
  // Has the same flags and GUID as Old but was never installed. Finding the old entry by GUID
  // alone would wrongly accept it.
  EFI_PEI_PPI_DESCRIPTOR     Stranger  = { kLastPpi, &mGuidA, &mInterfaceA2 };
  EFI_PEI_PPI_DESCRIPTOR     NotAPpi   = { kDispatch, &mGuidA, &mInterfaceA2 };
  EFI_PEI_NOTIFY_DESCRIPTOR  Callback  = { kCallback, &mGuidA, RecordFirst };
  EFI_PEI_NOTIFY_DESCRIPTOR  Dispatch  = { kDispatch, &mGuidA, RecordSecond };

  ASSERT_EQ (PeiInstallPpi (Services (), &Old), EFI_SUCCESS);
  ASSERT_EQ (PeiNotifyPpi (Services (), &Dispatch), EFI_SUCCESS);
  // Pairs the dispatch notify with Old before the replacement, which is what lets the last run
  // below show that the pair is not repeated.
  RunDispatchNotifications (&Private);
  ASSERT_EQ (PeiNotifyPpi (Services (), &Callback), EFI_SUCCESS);
  // Drops "second:A1" and "first:A1", which the set-up steps logged, so that the checks below see
  // only what reinstalling causes.
  mCalls.clear ();

  EXPECT_EQ (PeiReInstallPpi (Services (), &Stranger, &New), EFI_NOT_FOUND);
  EXPECT_EQ (PeiReInstallPpi (Services (), &Old, &NotAPpi), EFI_INVALID_PARAMETER);
  EXPECT_EQ (PeiReInstallPpi (Services (), nullptr, &New), EFI_INVALID_PARAMETER);
  EXPECT_TRUE (mCalls.empty ());

  EXPECT_EQ (PeiReInstallPpi (Services (), &Old, &New), EFI_SUCCESS);
  EXPECT_EQ (Locate (mGuidA), &mInterfaceA2);
  EXPECT_EQ (Private.InstalledPpis.Count, 1U);
  // New took over a slot the dispatch notify had already handled, so this run adds nothing and
  // "first:A2" from the callback stays the only call.
  RunDispatchNotifications (&Private);
  EXPECT_EQ (mCalls, (std::vector<std::string>{ "first:A2" }));
}

// Notify functions that change the database while the walks run.
EFI_PEI_PPI_DESCRIPTOR     mLatePpi      = { kLastPpi, &mGuidB, &mInterfaceB };
// Global because the notify functions below cannot reach a test's locals. It waits for mGuidC,
// whose PPI is installed before this notify is registered.
EFI_PEI_NOTIFY_DESCRIPTOR  mLateDispatch = { kDispatch, &mGuidC, RecordSecond };

// Installs through the services table it was handed, so the database changes while
// RunDispatchNotifications is still walking it.
EFI_STATUS
EFIAPI
InstallLatePpi (
  EFI_PEI_SERVICES **PeiServices, EFI_PEI_NOTIFY_DESCRIPTOR *, VOID *Ppi
  )
{
  mCalls.push_back ("install-late:" + InterfaceName (Ppi));
  return (*PeiServices)->InstallPpi ((CONST EFI_PEI_SERVICES **)PeiServices, &mLatePpi);
}

EFI_STATUS
EFIAPI
RegisterLateNotify (
  EFI_PEI_SERVICES **PeiServices, EFI_PEI_NOTIFY_DESCRIPTOR *, VOID *Ppi
  )
{
  mCalls.push_back ("register-late:" + InterfaceName (Ppi));
  return (*PeiServices)->NotifyPpi ((CONST EFI_PEI_SERVICES **)PeiServices, &mLateDispatch);
}

TEST_F (PpiDatabaseTest, DispatchRunReachesWhatNotifyFunctionsAdd)
{
  EFI_PEI_PPI_DESCRIPTOR     Ppis[]    = {
    { kPpi,     &mGuidA, &mInterfaceA1 },
    { kLastPpi, &mGuidC, &mInterfaceC },
  };
  EFI_PEI_NOTIFY_DESCRIPTOR  Notifies[] = {
    { EFI_PEI_PPI_DESCRIPTOR_NOTIFY_DISPATCH, &mGuidA, InstallLatePpi },
    { kDispatch, &mGuidB, RegisterLateNotify },
  };

  UsePpiDatabase ();
  ASSERT_EQ (PeiInstallPpi (Services (), Ppis), EFI_SUCCESS);
  ASSERT_EQ (PeiNotifyPpi (Services (), Notifies), EFI_SUCCESS);

  // One call must follow the whole chain: A1 runs InstallLatePpi, which adds B; B runs
  // RegisterLateNotify, which adds a notify for mGuidC; that notify must still be matched with C,
  // an older entry.
  RunDispatchNotifications (&Private);
  EXPECT_EQ (
    mCalls,
    (std::vector<std::string>{ "install-late:A1", "register-late:B", "second:C" })
    );
  // Equal counts mean that no notify and no PPI is left waiting for a later run.
  EXPECT_EQ (Private.DispatchNotifies.DispatchedCount, Private.DispatchNotifies.Count);
  EXPECT_EQ (Private.InstalledPpis.DispatchedCount, Private.InstalledPpis.Count);
}

TEST_F (PpiDatabaseTest, ArraysGrowByTheirStepsAndKeepEntries)
{
  // Each array holds one entry more than a full step: 65 is 64 + 1, 33 is 32 + 1 and 9 is 8 + 1.
  static EFI_PEI_PPI_DESCRIPTOR     Ppis[65];
  static EFI_PEI_NOTIFY_DESCRIPTOR  Callbacks[33];
  static EFI_PEI_NOTIFY_DESCRIPTOR  Dispatches[9];

  for (auto &Ppi : Ppis) {
    Ppi = { kLastPpi, &mGuidC, &mInterfaceC };
    ASSERT_EQ (PeiInstallPpi (Services (), &Ppi), EFI_SUCCESS);
  }

  for (auto &Notify : Callbacks) {
    // No PPI with mGuidB is installed in this test, so these notifies are stored without running.
    Notify = { kCallback, &mGuidB, RecordFirst };
    ASSERT_EQ (PeiNotifyPpi (Services (), &Notify), EFI_SUCCESS);
  }

  for (auto &Notify : Dispatches) {
    Notify = { kDispatch, &mGuidB, RecordFirst };
    ASSERT_EQ (PeiNotifyPpi (Services (), &Notify), EFI_SUCCESS);
  }

  // The one extra entry forces another whole step: 64 + 64 = 128, 32 + 32 = 64 and 8 + 8 = 16.
  EXPECT_EQ (Private.InstalledPpis.Capacity, 128U);
  EXPECT_EQ (Private.CallbackNotifies.Capacity, 64U);
  EXPECT_EQ (Private.DispatchNotifies.Capacity, 16U);
  EXPECT_EQ (Private.InstalledPpis.Entries[0], &Ppis[0]);
  // Entries 0 and 64 lie on either side of the growth, so together they check that old pointers
  // were carried over and the new one landed in order.
  EXPECT_EQ (Private.InstalledPpis.Entries[64], &Ppis[64]);
  EXPECT_EQ (Locate (mGuidC, 64), &mInterfaceC);
}

} // namespace
} // namespace Kov::Test
