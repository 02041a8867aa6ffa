/** @file
  The handler's entry: the log it creates, its registration, and what it
  does without the router.
**/

#include "LogFixture.h"

#include <FakeMachine.h>
#include <Library/ReportStatusCodeLib.h>

// Checks the handler's entry against a router that is present, absent or started late. The fixture
// starts no module by itself, so each test picks the order: the router has to run before the
// handler, whose entry looks up the registration PPI. The caller ID defined here serves this test
// program in place of the image's own.
CONST EFI_GUID  gEfiCallerIdGuid = {
  0x7B0E35A2, 0x91C4, 0x4D2F, { 0xA6, 0x58, 0x13, 0xE7, 0x2C, 0x90, 0x4B, 0x6D }
};

namespace Kov::Test {
namespace {

class TrevanthEntryTest : public LogFixture {};

TEST_F (TrevanthEntryTest, CreatesAnEmptyLogAndRegistersItsCallback)
{
  StartModules ();

  EXPECT_EQ (Log ()->Header.Header.HobType, EFI_HOB_TYPE_GUID_EXTENSION);
  // 85 records of three 32-bit words take 1020 bytes; the other 36 hold the GUID HOB header, the
  // log header and the unused tail.
  EXPECT_EQ (Log ()->Header.Header.HobLength, 1056U);
  EXPECT_EQ (Header ().WrapCount, 0U);
  EXPECT_EQ (Header ().NextRecord, 0U);
  EXPECT_EQ (Header ().RecordCapacity, 85U);
  // The router refuses a callback it already holds, so this answer proves that the entry
  // registered it.
  EXPECT_EQ (Located<EFI_PEI_RSC_HANDLER_PPI>(gEfiPeiRscHandlerPpiGuid)->Register (MemoryStatusCodeReportWorker),
             EFI_ALREADY_STARTED);
}

TEST_F (TrevanthEntryTest, WithoutTheRouterIsAnAssertion)
{
  EXPECT_ASSERTION (TrevanthEntry (nullptr, Services ()), "!EFI_ERROR (Status)");
}

TEST_F (TrevanthEntryTest, OnlyCodesReportedAfterTheEntryAreLogged)
{
  UINT32  Handle = 0x1234;

  EXPECT_EQ (ReportCoreStatusCode (EFI_PROGRESS_CODE, 0x03020000), EFI_SUCCESS) << "no router yet";
  ASSERT_EQ (AshkettleEntry (nullptr, Services ()), EFI_SUCCESS);
  EXPECT_EQ (ReportCoreStatusCode (EFI_PROGRESS_CODE, 0x03020001), EFI_SUCCESS) << "no handler yet";
  ASSERT_EQ (TrevanthEntry (nullptr, Services ()), EFI_SUCCESS);
  // The fill needs the log to exist and must precede the reports it is to expose.
  FillBytes (Log ()->Records, sizeof (Log ()->Records), kUnwritten);

  //
  // A report with a caller ID and data: neither is kept, only the three
  // words of the record are written.
  //
  EXPECT_EQ (ReportStatusCodeWithHandle (0x03020002, &Handle), EFI_SUCCESS);
  EXPECT_EQ (ReportStatusCodeFiltered (EFI_ERROR_CODE | EFI_ERROR_MINOR, 0x03021000, &gEfiCallerIdGuid, NULL),
             EFI_SUCCESS);

  // Two, not four: the codes reported before the registration are not delivered later.
  EXPECT_EQ (Header ().NextRecord, 2U);
  EXPECT_EQ (Header ().WrapCount, 0U);
  EXPECT_EQ (Log ()->Records[0].CodeType, EFI_PROGRESS_CODE);
  EXPECT_EQ (Log ()->Records[0].Value, 0x03020002U);
  EXPECT_EQ (Log ()->Records[0].Instance, 0U);
  EXPECT_EQ (Log ()->Records[1].CodeType, EFI_ERROR_CODE | EFI_ERROR_MINOR);
  EXPECT_EQ (Log ()->Records[1].Value, 0x03021000U);
  EXPECT_TRUE (Unwritten (&Log ()->Records[2], sizeof (Log ()->Records) - 2 * sizeof (STATUS_CODE_LOG_ENTRY)));
}

} // namespace
} // namespace Kov::Test
