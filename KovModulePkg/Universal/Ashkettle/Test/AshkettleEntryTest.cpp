/** @file
  The router's entry: its first table, its two PPIs, and a status-code PPI
  of another module that it takes the place of.
**/

#include "RouterFixture.h"

#include <FakeMachine.h>
#include <Library/BaseMemoryLib.h>

namespace Kov::Test {
namespace {

// Runs AshkettleEntry itself on a freshly set up foundation and then judges it from outside,
// through the PPI database and the HOB list. Whatever the entry should meet, such as an earlier
// PPI, exhausted memory or a misleading HOB, has to be put in place before the call. Registrations
// then go through the located PPI and reports through the services table, the way modules use
// them.
constexpr UINTN  kSinglePpi = EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST;

UINTN  mForeignReports;

EFI_STATUS EFIAPI
ForeignReportStatusCode (
  CONST EFI_PEI_SERVICES **, EFI_STATUS_CODE_TYPE, EFI_STATUS_CODE_VALUE, UINT32, CONST EFI_GUID *,
  CONST EFI_STATUS_CODE_DATA *
  )
{
  mForeignReports++;
  return EFI_SUCCESS;
}

// Built on StatusCodeFixture because RouterFixture already runs the entry in its SetUp, which
// would leave no chance to prepare the foundation first.
class AshkettleEntryTest : public StatusCodeFixture {
protected:
  // Finds the descriptor rather than the interface, so that its flags can be checked. The tests
  // dereference the result directly, so the PPI must already be known to be installed.
  EFI_PEI_PPI_DESCRIPTOR *
  Descriptor (
    const EFI_GUID  &Guid
    )
  {
    EFI_PEI_PPI_DESCRIPTOR  *Found = nullptr;

    EXPECT_EQ (PeiLocatePpi (Services (), &Guid, 0, &Found, nullptr), EFI_SUCCESS);
    return Found;
  }
};

TEST_F (AshkettleEntryTest, CreatesOneEmptyTableAndInstallsBothPpis)
{
  ASSERT_EQ (AshkettleEntry (nullptr, Services ()), EFI_SUCCESS);

  auto  Tables = HandlerTables ();

  ASSERT_EQ (Tables.size (), 1U);
  // With 4-byte pointers: 24 bytes of GUID HOB header, 4 of count and 64 * 4 = 256 of slots make
  // 284.
  EXPECT_EQ (Tables[0]->Header.Header.HobLength, 288U) << "284 bytes, rounded up to the HOB list's 8-byte rule";
  EXPECT_EQ (Tables[0]->NumberOfEntries, 0U);

  auto  *RscHandler = Located<EFI_PEI_RSC_HANDLER_PPI>(gEfiPeiRscHandlerPpiGuid);
  auto  *StatusCode = Located<EFI_PEI_PROGRESS_CODE_PPI>(gEfiPeiStatusCodePpiGuid);

  ASSERT_NE (RscHandler, nullptr);
  ASSERT_NE (StatusCode, nullptr);
  EXPECT_EQ (RscHandler->Register, RscHandlerRegister);
  EXPECT_EQ (RscHandler->Unregister, RscHandlerUnregister);
  EXPECT_EQ (StatusCode->ReportStatusCode, RouterReportStatusCode);
  EXPECT_EQ (Descriptor (gEfiPeiRscHandlerPpiGuid)->Flags, kSinglePpi);
  EXPECT_EQ (Descriptor (gEfiPeiStatusCodePpiGuid)->Flags, kSinglePpi);

  EXPECT_EQ (Report (0x01020304), EFI_SUCCESS) << "a report with nobody registered";
  EXPECT_EQ (HandlerTables ().size (), 1U);
}

TEST_F (AshkettleEntryTest, ReplacesTheStatusCodePpiAnotherModuleInstalled)
{
  static CONST EFI_PEI_PROGRESS_CODE_PPI  Foreign = { ForeignReportStatusCode };
  EFI_PEI_PPI_DESCRIPTOR                  ForeignDescriptor = {
    kSinglePpi, const_cast<EFI_GUID *>(&gEfiPeiStatusCodePpiGuid), const_cast<EFI_PEI_PROGRESS_CODE_PPI *>(&Foreign)
  };

  mForeignReports = 0;
  ASSERT_EQ (PeiInstallPpi (Services (), &ForeignDescriptor), EFI_SUCCESS);
  ASSERT_EQ (AshkettleEntry (nullptr, Services ()), EFI_SUCCESS);

  auto  *StatusCode = Located<EFI_PEI_PROGRESS_CODE_PPI>(gEfiPeiStatusCodePpiGuid);

  ASSERT_NE (StatusCode, nullptr);
  EXPECT_EQ (StatusCode->ReportStatusCode, RouterReportStatusCode);
  // Installing beside the other PPI instead of replacing it would leave a second instance here,
  // and instance 0, the one reports go to, could still be the foreign one.
  EXPECT_EQ (Located<EFI_PEI_PROGRESS_CODE_PPI>(gEfiPeiStatusCodePpiGuid, 1), nullptr) << "exactly one is visible";

  // The log is a global that only RouterFixture's SetUp clears, so this test has to empty it
  // itself.
  gHandlerCalls.clear ();
  ASSERT_EQ (Located<EFI_PEI_RSC_HANDLER_PPI>(gEfiPeiRscHandlerPpiGuid)->Register (kHandlers[0]), EFI_SUCCESS);
  EXPECT_EQ (Report (0x01020304), EFI_SUCCESS);
  EXPECT_EQ (gHandlerCalls.size (), 1U);
  EXPECT_EQ (mForeignReports, 0U);
}

TEST_F (AshkettleEntryTest, NoRoomForTheTableIsAnAssertion)
{
  // The HOB list grows into the free memory range; closing that range makes the entry's first
  // step, creating the table, fail.
  Phit ()->EfiFreeMemoryTop = Phit ()->EfiFreeMemoryBottom;
  EXPECT_ASSERTION (AshkettleEntry (nullptr, Services ()), "Hob != ((void *) 0)");
}

TEST_F (AshkettleEntryTest, HobOfTheTableNameTooShortForTheSlotsIsNotATable)
{
  constexpr UINT8  kPattern = 0xC3;
  auto             *Short   = (EFI_HOB_GUID_TYPE *)HobCreate (EFI_HOB_TYPE_GUID_EXTENSION, sizeof (EFI_HOB_GUID_TYPE) + 8);
  auto             *After   = (UINT8 *)HobCreate (EFI_HOB_TYPE_MEMORY_POOL, 64);

  // The short HOB is 24 + 8 = 32 bytes and claims three used slots. Taken for a table, it would
  // offer slot 3 at offset 24 + 4 + 3 * 4 = 40 with 4-byte pointers, which is 8 bytes into the
  // next HOB, right where the pattern starts.
  Short->Name                 = gStatusCodeHandlerTableHobGuid;
  *(UINTN *)(Short + 1)       = 3;
  FillBytes (After + sizeof (EFI_HOB_GENERIC_HEADER), 64 - sizeof (EFI_HOB_GENERIC_HEADER), kPattern);
  ASSERT_EQ (AshkettleEntry (nullptr, Services ()), EFI_SUCCESS);
  ASSERT_EQ (Located<EFI_PEI_RSC_HANDLER_PPI>(gEfiPeiRscHandlerPpiGuid)->Register (kHandlers[0]), EFI_SUCCESS);

  auto  Tables = HandlerTables ();

  // The fixture's HandlerTables matches by name alone, so the short HOB is entry 0 and the
  // router's real table entry 1.
  ASSERT_EQ (Tables.size (), 2U);
  EXPECT_EQ (Tables[1]->Handlers[0], kHandlers[0]);
  EXPECT_EQ (Tables[1]->NumberOfEntries, 1U);
  for (UINTN Offset = sizeof (EFI_HOB_GENERIC_HEADER); Offset < 64; Offset++) {
    ASSERT_EQ (After[Offset], kPattern) << "the HOB after the short one was written at " << Offset;
  }
}

} // namespace
} // namespace Kov::Test
