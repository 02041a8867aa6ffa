/** @file
  The emulated hardware: the port device table, the debug port and its
  log.
**/

#include <Core/EmulatedHardware.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

namespace Kov::Host::Test {

namespace {

// Exercises the port table, the debug log and the hardware object that holds both. The table tests
// register ranges and then look ports up through Find, Read and Write. The log tests append
// characters one at a time and check the text, the last line and the assertion lines. The last
// test writes to the debug port and finds the characters in the log. Each test builds its own
// objects, but the order of calls inside a test counts, since later checks rely on what earlier
// calls left.
TEST (PortDeviceTableTest, RangesMayNotOverlap)
{
  PortDeviceTable  Ports;

  ASSERT_EQ (Ports.Register ({ "cmos", 0x70, 0x71, nullptr, nullptr }), EFI_SUCCESS);
  ASSERT_EQ (Ports.Register ({ "pci", 0xCF8, 0xCFF, nullptr, nullptr }), EFI_SUCCESS);

  struct {
    UINT16        First;
    UINT16        Last;
    EFI_STATUS    Status;
  } const  kCases[] = {
    { 0x71,  0x71,  EFI_ALREADY_STARTED },
    { 0x60,  0x70,  EFI_ALREADY_STARTED },
    { 0x00,  0xFFFF, EFI_ALREADY_STARTED },
    { 0xCFC, 0xD00, EFI_ALREADY_STARTED },
    { 0x72,  0x71,  EFI_INVALID_PARAMETER },
    { 0x72,  0xCF7, EFI_SUCCESS },           // exactly the gap between them
    { 0xFFFF, 0xFFFF, EFI_SUCCESS },
  };

  // The rows share one table and accepted ranges stay in it, so 0x72-0xCF7 is the device found at
  // 0xCF7 below. For 0xCFC-0xD00 the nearest start at or below 0xD00 is 0xCF8, whose range ends at
  // 0xCFF and so reaches into the new one.
  for (const auto &Case : kCases) {
    EXPECT_EQ (Ports.Register ({ "other", Case.First, Case.Last, nullptr, nullptr }), Case.Status)
      << std::hex << Case.First << "-" << Case.Last;
  }

  // Stops the test on a null result, because the next line dereferences it.
  ASSERT_NE (Ports.Find (0x71), nullptr);
  EXPECT_EQ (Ports.Find (0x71)->Name, "cmos");
  EXPECT_EQ (Ports.Find (0xCF7)->Name, "other");
  EXPECT_EQ (Ports.Find (0xCFF)->Name, "pci");
  EXPECT_EQ (Ports.Find (0xD00), nullptr);

  // Unregister goes by a range's first port. With 0x70 gone no range starts at or below that port,
  // so Find returns null.
  EXPECT_EQ (Ports.Unregister (0x70), EFI_SUCCESS);
  EXPECT_EQ (Ports.Unregister (0x70), EFI_NOT_FOUND);
  EXPECT_EQ (Ports.Find (0x70), nullptr);
}

TEST (PortDeviceTableTest, AnswersAreCutToTheAccessWidth)
{
  PortDeviceTable  Ports;
  UINT32           Written = 0;

  Ports.Register ({ "wide", 0x510, 0x511, [] (UINT16, UINTN) -> UINT32 { return 0xAABBCCDD; },
                    [&Written] (UINT16, UINTN, UINT32 Value) { Written = Value; } });
  Ports.Register ({ "write only", 0x92, 0x92, nullptr, [] (UINT16, UINTN, UINT32) {} });

  EXPECT_EQ (Ports.Read (0x510, 1), 0xDDU);
  // The lookup uses only the first port, so a two-byte read at 0x511 still reaches the device
  // although it runs past the range's end.
  EXPECT_EQ (Ports.Read (0x511, 2), 0xCCDDU);
  EXPECT_EQ (Ports.Read (0x510, 4), 0xAABBCCDDU);
  // A device without a read handler answers like an empty port, with all ones of the width.
  EXPECT_EQ (Ports.Read (0x92, 1), 0xFFU);
  EXPECT_EQ (Ports.Read (0x1234, 2), 0xFFFFU);
  Ports.Write (0x510, 2, 0x12345678);
  EXPECT_EQ (Written, 0x5678U);
}

TEST (DebugLogTest, RecognisesAssertionLines)
{
  struct {
    const char    *Line;
    bool          Assertion;
  } const  kCases[] = {
    { "ASSERT KovPkg/Library/BaseLib/String.cpp(120): String != ((void *) 0)", true },
    { "ASSERT a(b)(7): (x) == (y)",                                             true },
    { "ASSERT f(0): ",                                                          true },
    { "ASSERT_EFI_ERROR (Status = Not Found)",                                  false },
    { "ASSERT f(12a): x",                                                       false },
    { "ASSERT f(): x",                                                          false },
    { "ASSERT (12): x",                                                         false },   // no file name
    { "ASSERT(12): x",                                                          false },
    { "ASSERT f(12) x",                                                         false },
    { " ASSERT f(1): x",                                                        false },
    { "",                                                                       false },
  };

  for (const auto &Case : kCases) {
    EXPECT_EQ (IsAssertionLine (Case.Line), Case.Assertion) << Case.Line;
  }
}

TEST (DebugLogTest, KeepsTextLastLineAndAssertions)
{
  DebugLog  Log;

  // The final "second" has no line end, yet LastLine must already report it.
  for (char Character : std::string ("first\r\n\nASSERT f.c(3): x\nsecond")) {
    Log.Append (Character);
  }

  EXPECT_EQ (Log.LastLine (), "second");
  EXPECT_EQ (Log.TakeAssertionLine (), "ASSERT f.c(3): x");
  EXPECT_EQ (Log.TakeAssertionLine (), std::nullopt);

  // The first newline ends "second" and the next makes an empty line, which must not replace it as
  // the last line.
  Log.Append ('\n');
  Log.Append ('\n');
  EXPECT_EQ (Log.LastLine (), "second");

  //
  // The line end of an assertion may be CR LF; a line only half written is
  // not an assertion yet.
  //
  for (char Character : std::string ("ASSERT g.c(4): y\r\nASSERT h.c(5): z")) {
    Log.Append (Character);
  }

  EXPECT_EQ (Log.TakeAssertionLine (), "ASSERT g.c(4): y");
  EXPECT_EQ (Log.TakeAssertionLine (), std::nullopt);

  Log.Clear ();
  EXPECT_EQ (Log.Text (), "");
  EXPECT_EQ (Log.LastLine (), "");
}

TEST (DebugLogTest, CopiesToAFile)
{
  std::string  Path  = ::testing::TempDir () + "HostCoreDebugLog.txt";
  std::string  Error;
  {
    DebugLog  Log;
    ASSERT_EQ (Log.OpenFile (Path, Error), EFI_SUCCESS) << Error;
    for (char Character : std::string ("line one\nline")) {
      Log.Append (Character);
    }

    //
    // Each character is in the file at once, before the log goes away.
    //
    std::ifstream  Early (Path);
    EXPECT_EQ (std::string (std::istreambuf_iterator<char> (Early), {}), "line one\nline");
  }

  // The parent folder does not exist, so opening fails and the message must name the path.
  DebugLog  Other;
  EXPECT_EQ (Other.OpenFile ("/nonexistent-folder/log.txt", Error), EFI_DEVICE_ERROR);
  EXPECT_NE (Error.find ("/nonexistent-folder/log.txt"), std::string::npos);
  unlink (Path.c_str ());
}

TEST (EmulatedHardwareTest, TheDebugPortIsPresent)
{
  EmulatedHardware  Hardware;

  EXPECT_EQ (Hardware.Ports ().Read (kDebugPort, 1), kDebugPortAnswer);
  Hardware.Ports ().Write (kDebugPort, 1, 'A');
  // Only the low byte of a wider write is logged: 0x12345642 gives 0x42, which is 'B'.
  Hardware.Ports ().Write (kDebugPort, 4, 0x12345642);
  EXPECT_EQ (Hardware.Log ().Text (), "AB");
  EXPECT_EQ (Hardware.Ports ().Register ({ "again", kDebugPort, kDebugPort, nullptr, nullptr }), EFI_ALREADY_STARTED);
  EXPECT_TRUE (Hardware.StopOnAssertionLine);
}

} // namespace

} // namespace Kov::Host::Test
