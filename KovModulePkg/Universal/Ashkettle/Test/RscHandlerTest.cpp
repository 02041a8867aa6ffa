/** @file
  Register and Unregister: their refusals, where a new callback goes among
  full tables, free ends and cleared slots, and tables that are damaged.
**/

#include "RouterFixture.h"

#include <Library/BaseMemoryLib.h>

namespace Kov::Test {
namespace {

// Drives Register and Unregister through the located PPI and then reads the tables straight from
// the HOB list to see where each callback landed. RouterFixture gives every test a router with one
// empty table. Since registrations fill slots in order, handler numbers translate directly into
// tables and slots, and the placement cases rely on that.
constexpr UINTN  kSlots      = STATUS_CODE_HANDLER_TABLE_SLOTS;
// The last logging callback, number 191; the largest placement case registers only 0 to 128, so it
// is new in each of them.
constexpr UINTN  kNewHandler = 3 * kSlots - 1;

class RscHandlerTest : public RouterFixture {};

TEST_F (RscHandlerTest, RefusesNullDuplicatesAndUnknownCallbacks)
{
  EXPECT_EQ (RscHandler->Register (nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (RscHandler->Unregister (nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Unregister (0), EFI_NOT_FOUND);

  EXPECT_EQ (Register (0), EFI_SUCCESS);
  EXPECT_EQ (Register (0), EFI_ALREADY_STARTED);
  EXPECT_EQ (Unregister (0), EFI_SUCCESS);
  EXPECT_EQ (Unregister (0), EFI_NOT_FOUND);
  EXPECT_EQ (Register (0), EFI_SUCCESS) << "a cleared callback may register again";
  // The second registration went to slot 1, because room at the end is preferred to the cleared
  // slot 0.
  EXPECT_EQ (HandlerTables ()[0]->NumberOfEntries, 2U) << "its cleared slot stays counted";
}

TEST_F (RscHandlerTest, SixtyFourFillTheFirstTableAndTheNextStartsASecond)
{
  RegisterRange (0, kSlots);
  ASSERT_EQ (HandlerTables ().size (), 1U);
  EXPECT_EQ (HandlerTables ()[0]->NumberOfEntries, kSlots);

  ASSERT_EQ (Register (kSlots), EFI_SUCCESS);

  auto  Tables = HandlerTables ();

  ASSERT_EQ (Tables.size (), 2U);
  EXPECT_EQ (Tables[0]->NumberOfEntries, kSlots);
  EXPECT_EQ (Tables[1]->NumberOfEntries, 1U);
  EXPECT_EQ (Tables[1]->Handlers[0], kHandlers[kSlots]);

  EXPECT_EQ (Register (3), EFI_ALREADY_STARTED) << "found in the first table";
  // The second table has room, so slot 1 is already chosen when slot 0 turns out to hold the
  // callback; the refusal comes before anything is stored.
  EXPECT_EQ (Register (kSlots), EFI_ALREADY_STARTED) << "found in the second table";
  EXPECT_EQ (Unregister (kSlots), EFI_SUCCESS);
  EXPECT_EQ (Tables[1]->Handlers[0], nullptr);
  EXPECT_EQ (Tables[1]->NumberOfEntries, 1U);
}

struct PLACEMENT_CASE {
  const char            *Name;
  UINTN                 Registered;   // handlers 0 .. Registered - 1, in order
  std::vector<UINTN>    Cleared;      // then unregistered, in order
  UINTN                 Table;        // where the next callback must go
  UINTN                 Slot;
  UINTN                 CountAfter;   // that table's NumberOfEntries afterwards
  UINTN                 TablesAfter;
};

// The walk takes the first table that offers a place, and within it the free end before a cleared
// slot. In the last case 129 callbacks fill two tables and start a third; handler 70 leaves a hole
// at table 1, slot 70 - 64 = 6, which is met before the third table's free end. With { 40, 7 }
// slot 7 wins although it was cleared second: slot order counts, not the order of clearing.
const PLACEMENT_CASE  kPlacementCases[] = {
  { "RoomAtTheEndBeatsACleared",        3,              { 1 },      0, 3, 4,      1 },
  { "FullTableReusesItsClearedSlot",    kSlots,         { 5 },      0, 5, kSlots, 1 },
  { "FullTableBeforeRoomReusesItsSlot", kSlots + 1,     { 5 },      0, 5, kSlots, 2 },
  { "FirstClearedSlotOfTheFullTable",   kSlots + 1,     { 40, 7 },  0, 7, kSlots, 2 },
  { "ClearedSlotBeforeRoomStaysEmpty",  kSlots + 1,     { kSlots }, 1, 1, 2,      2 },
  { "FullWithoutClearedSlotMakesTable", kSlots,         {},         1, 0, 1,      2 },
  { "SecondFullTableBeforeTheThird",    2 * kSlots + 1, { 70 },     1, 6, kSlots, 3 },
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void
PrintTo (
  const PLACEMENT_CASE  &Case,
  std::ostream          *Stream
  )
{
  *Stream << Case.Name;
}

class RscHandlerPlacementTest : public RouterFixture, public ::testing::WithParamInterface<PLACEMENT_CASE> {};

TEST_P (RscHandlerPlacementTest, NewCallbackGoesWhereTheWalkChoosesIt)
{
  const PLACEMENT_CASE  &Case = GetParam ();

  RegisterRange (0, Case.Registered);
  for (UINTN Handler : Case.Cleared) {
    ASSERT_EQ (Unregister (Handler), EFI_SUCCESS);
  }

  ASSERT_EQ (Register (kNewHandler), EFI_SUCCESS);

  auto  Tables = HandlerTables ();

  ASSERT_EQ (Tables.size (), Case.TablesAfter);
  EXPECT_EQ (Tables[Case.Table]->Handlers[Case.Slot], kHandlers[kNewHandler]);
  EXPECT_EQ (Tables[Case.Table]->NumberOfEntries, Case.CountAfter);
  for (UINTN Handler : Case.Cleared) {
    // Holds because RegisterRange filled the tables in order from handler 0.
    UINTN  Table = Handler / kSlots;
    UINTN  Slot  = Handler % kSlots;

    if ((Table != Case.Table) || (Slot != Case.Slot)) {
      EXPECT_EQ (Tables[Table]->Handlers[Slot], nullptr) << "cleared slot " << Handler << " stays empty";
    }
  }
}

INSTANTIATE_TEST_SUITE_P (
  Cases,
  RscHandlerPlacementTest,
  ::testing::ValuesIn (kPlacementCases),
  [](const ::testing::TestParamInfo<PLACEMENT_CASE> &Info) {
  // The name becomes part of the test's name, so it may hold only letters, digits and underscores.
  return std::string (Info.param.Name);
}
  );

TEST_F (RscHandlerTest, CountBeyondTheSlotsIsReadAsAFullTable)
{
  RegisterRange (0, 2);

  auto  *First = HandlerTables ()[0];

  // A new table has only its count set, not its slots. Once the count claims them all, slots 2 to
  // 63 are read, so they must be null to pass for cleared ones.
  ZeroBytes (&First->Handlers[2], (kSlots - 2) * sizeof (First->Handlers[0]));
  First->NumberOfEntries = 1000;

  ASSERT_EQ (Register (5), EFI_SUCCESS);
  ASSERT_EQ (HandlerTables ().size (), 1U);
  // The count of 1000 is read as 64, so there is no free end and the first null slot is reused.
  EXPECT_EQ (First->Handlers[2], kHandlers[5]) << "a full table's first cleared slot";

  //
  // Unbounded, the walk would take the HOB after the table for slots and
  // call what it holds.
  //
  EXPECT_EQ (Report (1), EFI_SUCCESS);
  EXPECT_EQ (CalledHandlers (), (std::vector<UINTN>{ 0, 1, 5 }));
}

} // namespace
} // namespace Kov::Test
