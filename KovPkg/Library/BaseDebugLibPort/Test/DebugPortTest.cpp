/** @file
  Unit tests of debug messages and assertion reports on the debug port.

  The print engine writes every line feed as carriage return and line feed,
  so the port sees "\r\n" where the formats say "\n".
**/

#include <Library/DebugLib.h>
#include <Uefi/UefiBaseType.h>

#include <FakeMachine.h>

#include <string>

namespace {

using Kov::Test::AssertionTrap;
using Kov::Test::Machine;

// Must equal the path that the assertion macros report for this file, so moving or renaming the
// file means changing it here.
constexpr const char  *kThisFile = "KovPkg/Library/BaseDebugLibPort/Test/DebugPortTest.cpp";

// Builds the text the port should receive for one report. For "File.cpp", 1 and "FALSE" it gives
// "ASSERT File.cpp(1): FALSE" and the line end. Line is unsigned, so large numbers never turn
// negative.
std::string
AssertionLine (
  const char   *File,
  unsigned     Line,
  const char   *Text
  )
{
  return std::string ("ASSERT ") + File + "(" + std::to_string (Line) + "): " + Text + "\r\n";
}

struct LEVEL_CASE {
  UINTN    Level;
  bool     Written;
};

// Checks the filter in DebugPrintToPort through the macro. DEBUG_VERBOSE alone is dropped, but
// combined with DEBUG_WARN it is written, since any bit in common with the mask suffices. Level 0
// shares no bit and can never be written.
TEST (DebugPortTest, OnlyLevelsInTheMaskAreWritten) {
  const LEVEL_CASE  Cases[] = {
    { DEBUG_ERROR,                 true  },
    { DEBUG_WARN,                  true  },
    { DEBUG_INIT,                  true  },
    { DEBUG_INFO,                  true  },
    { DEBUG_VERBOSE | DEBUG_WARN,  true  },
    { DEBUG_VERBOSE,               false },
    { DEBUG_DISPATCH,              false },
    { 0,                           false },
  };

  for (const LEVEL_CASE &Case : Cases) {
    SCOPED_TRACE (::testing::Message () << "level 0x" << std::hex << Case.Level);
    // Each case needs an empty log and zero counters, or the output of the case before it would
    // spoil both comparisons.
    Machine ().Reset ();

    DEBUG ((Case.Level, "level %x\n", 0x2A));
    if (Case.Written) {
      EXPECT_EQ (Machine ().DebugLog (), "level 2A\r\n");
    } else {
      EXPECT_EQ (Machine ().DebugLog (), "");
      EXPECT_EQ (Machine ().DebugPortReads, 0u) << "a filtered message must not touch the port";
    }
  }
}

TEST (DebugPortTest, PortIsProbedOnce) {
  DEBUG ((DEBUG_ERROR, "one\n"));
  DEBUG ((DEBUG_WARN, "two\n"));
  DEBUG ((DEBUG_INFO, "three\n"));

  EXPECT_EQ (Machine ().DebugLog (), "one\r\ntwo\r\nthree\r\n");
  // All three messages pass the filter, but only the first finds no stored answer. The count
  // relies on the test starting with the probe forgotten.
  EXPECT_EQ (Machine ().DebugPortReads, 1u);
}

// A negative answer is kept just like a positive one: four attempts to write, one of them an
// assertion, cost a single port read. AssertionStop must still trap although its report goes
// nowhere.
TEST (DebugPortTest, WithoutPortNothingIsWrittenAndAssertionsStillStop) {
  Machine ().SetDebugPortPresent (false);

  DEBUG ((DEBUG_ERROR, "lost\n"));
  DEBUG ((DEBUG_WARN, "lost too\n"));
  EXPECT_THROW (AssertionStop ("File.cpp", 1, "FALSE"), AssertionTrap);
  DEBUG ((DEBUG_ERROR, "still lost\n"));

  EXPECT_EQ (Machine ().DebugPortReads, 1u);
  EXPECT_EQ (Machine ().SinglePortWrites + Machine ().StringPortWrites, 0u);
  EXPECT_EQ (Machine ().DebugLog (), "");
}

TEST (DebugPortTest, LongMessagesAreCutTo255Characters) {
  std::string  Long (300, 'x');

  // Index 254 is the last of the 255 characters kept. Cutting one character earlier or later would
  // leave an 'x' at the end instead of the marker.
  Long[254] = 'L';
  DEBUG ((DEBUG_ERROR, "%a", Long.c_str ()));
  EXPECT_EQ (Machine ().DebugLog (), Long.substr (0, 255));
  EXPECT_EQ (Machine ().DebugLog ().back (), 'L');
}

TEST (DebugPortTest, EncryptionTurnsTheMessageIntoSingleWrites) {
  Machine ().SetMemoryEncryption (true);
  DEBUG ((DEBUG_ERROR, "%a", "twenty characters!!!"));

  EXPECT_EQ (Machine ().SinglePortWrites, 20u);
  EXPECT_EQ (Machine ().StringPortWrites, 0u);
  EXPECT_EQ (Machine ().DebugLog (), "twenty characters!!!");

  // Reset also turns encryption off again, so the same 20 characters now go out as one string
  // transfer.
  Machine ().Reset ();
  DEBUG ((DEBUG_ERROR, "%a", "twenty characters!!!"));
  EXPECT_EQ (Machine ().SinglePortWrites, 0u);
  EXPECT_EQ (Machine ().StringPortWrites, 1u);
}

TEST (DebugPortTest, AssertionReportNamesFileLineAndExpression) {
  // The largest 32-bit line number must print as 4294967295; a signed conversion would show -1.
  EXPECT_THROW (AssertionStop ("KovPkg/Library/BaseLib/String.cpp", 0xFFFFFFFF, "Length <= 5"), AssertionTrap);
  EXPECT_EQ (Machine ().DebugLog (), AssertionLine ("KovPkg/Library/BaseLib/String.cpp", 0xFFFFFFFF, "Length <= 5"));

  //
  // Through the macro: this file's own path relative to the tree, the line
  // of the check, and the expression in its traditional spelling.  (Test
  // code includes the C library, whose NULL is not the firmware's, so the
  // expression says nullptr.)
  //
  Machine ().ClearDebugLog ();
  const char  *Pointer = nullptr;
  unsigned    Line     = 0;
  try {
    // Both statements share one line so that __LINE__ here equals the line number recorded inside
    // ASSERT.
    Line = __LINE__; ASSERT (Pointer != nullptr);
  } catch (const AssertionTrap &Trap) {
    // Skipped if ASSERT does not trap, but the log comparison after the block would then fail on
    // an empty log.
    EXPECT_EQ (Trap.Report, "Pointer != ((void *) 0)");
  }

  EXPECT_EQ (Machine ().DebugLog (), AssertionLine (kThisFile, Line, "Pointer != ((void *) 0)"));
}

TEST (DebugPortTest, FailedStatusWritesStatusThenAsserts) {
  EFI_STATUS  Status = EFI_NOT_FOUND;
  unsigned    Line   = 0;

  try {
    Line = __LINE__; ASSERT_EFI_ERROR (Status);
    ADD_FAILURE () << "a failed status did not stop";
  } catch (const AssertionTrap &) {
  }

  // Two reports are expected in order: the status by name, preceded by an empty line, and then the
  // ordinary assertion line.
  EXPECT_EQ (
    Machine ().DebugLog (),
    "\r\nASSERT_EFI_ERROR (Status = Not Found)\r\n" + AssertionLine (kThisFile, Line, "!EFI_ERROR (Status)")
    );

  Machine ().ClearDebugLog ();
  // Warnings do not have the high bit that marks an EFI error, so they must pass silently like
  // EFI_SUCCESS.
  for (EFI_STATUS Passing : { EFI_SUCCESS, EFI_WARN_UNKNOWN_GLYPH }) {
    ASSERT_EFI_ERROR (Passing);
  }

  EXPECT_EQ (Machine ().DebugLog (), "");
}

#define TEST_RECORD_SIGNATURE  SIGNATURE_32 ('t', 'r', 'e', 'c')

// Link is deliberately not the first member: CR has to subtract its offset to get back to the
// start of the record.
struct TEST_RECORD {
  UINTN        Signature;
  LIST_LINK    Link;
  UINT32       Value;
};

TEST (DebugPortTest, RecordLookupChecksTheSignature) {
  TEST_RECORD  Record = { TEST_RECORD_SIGNATURE, {}, 7 };

  EXPECT_EQ (CR (&Record.Link, TEST_RECORD, Link, TEST_RECORD_SIGNATURE), &Record);
  EXPECT_EQ (Machine ().DebugLog (), "");

  // The link address stays correct, so the trap can come only from the signature comparison.
  Record.Signature = SIGNATURE_32 ('f', 'r', 'e', 'e');
  EXPECT_ASSERTION (CR (&Record.Link, TEST_RECORD, Link, TEST_RECORD_SIGNATURE), "CR has Bad Signature");
}

} // namespace
