/** @file
  Reports: who is called, in which order and with what, and callbacks that
  register, unregister or report while a report is under way.
**/

#include "RouterFixture.h"

namespace Kov::Test {
namespace {

// Sends reports through the foundation's service and checks the log that the callbacks write. For
// changes during a report, gHandlerHook acts from inside a chosen callback, after that call is
// logged, while the router's walk stands at its slot. What counts is whether the change lies ahead
// of the walk or behind it.
constexpr UINTN  kSlots = STATUS_CODE_HANDLER_TABLE_SLOTS;

class StatusCodeRouterTest : public RouterFixture {};

TEST_F (StatusCodeRouterTest, EveryCallbackGetsTheReportUnchangedInTableAndSlotOrder)
{
  static CONST EFI_GUID              Caller = { 0x9D1B2A3C, 0x4E5F, 0x4A6B, { 0x8C, 0x9D, 0xAE, 0xBF, 0xC0, 0xD1, 0xE2, 0xF3 } };
  static CONST EFI_STATUS_CODE_DATA  Data   = { sizeof (EFI_STATUS_CODE_DATA), 0, {} };
  std::vector<UINTN>                 Expected;

  // 66 callbacks put 64 in the first table and two in the second; the two removals then leave a
  // hole in each, so 64 calls are expected.
  RegisterRange (0, kSlots + 2);
  ASSERT_EQ (Unregister (3), EFI_SUCCESS);
  ASSERT_EQ (Unregister (kSlots), EFI_SUCCESS);
  for (UINTN Handler = 0; Handler < kSlots + 2; Handler++) {
    if ((Handler != 3) && (Handler != kSlots)) {
      Expected.push_back (Handler);
    }
  }

  EXPECT_EQ (Report (0x03051001, EFI_ERROR_CODE | EFI_ERROR_MAJOR, 7, &Caller, &Data), EFI_SUCCESS)
    << "the callbacks' errors are ignored";
  EXPECT_EQ (CalledHandlers (), Expected);
  for (const HANDLER_CALL &Call : gHandlerCalls) {
    // The caller ID and data are compared as pointers, so a router that passed on copies would
    // fail here.
    EXPECT_EQ (Call, (HANDLER_CALL{ Call.Handler, Services (), EFI_ERROR_CODE | EFI_ERROR_MAJOR, 0x03051001, 7, &Caller,
                                    &Data }));
  }
}

TEST_F (StatusCodeRouterTest, CallbackRegisteredLaterInTheWalkIsCalledInTheSameReport)
{
  RegisterRange (0, kSlots);
  gHandlerHook = [this](UINTN Handler) {
                   if (Handler == 1) {
                     EXPECT_EQ (Register (100), EFI_SUCCESS);
                   }
                 };

  ASSERT_EQ (Report (1), EFI_SUCCESS);
  ASSERT_EQ (HandlerTables ().size (), 2U) << "the first table was full";
  // The new callback opens a second table while the walk is at slot 1 of the first, and the walk
  // reaches it last: 64 + 1 calls.
  ASSERT_EQ (gHandlerCalls.size (), kSlots + 1);
  EXPECT_EQ (gHandlerCalls.back ().Handler, 100U);
}

TEST_F (StatusCodeRouterTest, CallbackRegisteredIntoAnEarlierSlotWaitsForTheNextReport)
{
  RegisterRange (0, kSlots);
  ASSERT_EQ (Unregister (0), EFI_SUCCESS);
  gHandlerHook = [this](UINTN Handler) {
                   if (Handler == 10) {
                     EXPECT_EQ (Register (100), EFI_SUCCESS);
                   }
                 };

  ASSERT_EQ (Report (1), EFI_SUCCESS);
  // Handler 100 takes the cleared slot 0 while the walk is at slot 10, so this report makes only
  // the 63 calls left after the removal.
  EXPECT_EQ (gHandlerCalls.size (), kSlots - 1);
  EXPECT_EQ (HandlerTables ()[0]->Handlers[0], kHandlers[100]);

  // Left in place, the hook would register handler 100 again and be refused as a duplicate.
  gHandlerHook = nullptr;
  gHandlerCalls.clear ();
  ASSERT_EQ (Report (2), EFI_SUCCESS);
  ASSERT_EQ (gHandlerCalls.size (), kSlots);
  EXPECT_EQ (gHandlerCalls.front ().Handler, 100U);
}

TEST_F (StatusCodeRouterTest, CallbackUnregisteredDuringAReportIsNotCalled)
{
  RegisterRange (0, 3);
  // The count stays 3, so the walk still visits slot 2, finds it null and passes over it.
  gHandlerHook = [this](UINTN Handler) {
                   if (Handler == 0) {
                     EXPECT_EQ (Unregister (2), EFI_SUCCESS);
                   }
                 };

  ASSERT_EQ (Report (1), EFI_SUCCESS);
  EXPECT_EQ (CalledHandlers (), (std::vector<UINTN>{ 0, 1 }));
}

TEST_F (StatusCodeRouterTest, ReportFromACallbackReentersTheRouter)
{
  RegisterRange (0, 2);
  gHandlerHook = [this](UINTN Handler) {
                   // The log size limits this to the first call. The nested report calls handler 0
                   // again with two entries logged, and without the check it would recurse
                   // endlessly.
                   if ((Handler == 0) && (gHandlerCalls.size () == 1)) {
                     EXPECT_EQ (Report (2), EFI_SUCCESS);
                   }
                 };

  ASSERT_EQ (Report (1), EFI_SUCCESS);
  // The nested report runs to its end inside handler 0's first call, so the values arrive as 1, 2,
  // 2, 1.
  ASSERT_EQ (CalledHandlers (), (std::vector<UINTN>{ 0, 0, 1, 1 }));
  EXPECT_EQ (gHandlerCalls[1].Value, 2U);
  EXPECT_EQ (gHandlerCalls[3].Value, 1U);
}

} // namespace
} // namespace Kov::Test
