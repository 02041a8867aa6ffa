/** @file
  Images executing privileged instructions in-process: emulation through
  the trap handler, the ends of a run (assertion stops and hlt), and the
  hand-over of real crashes.

  The images are built here, a few instructions each, so that every test
  shows exactly what the image executes.
**/

#include <Core/ImageEntry.h>
#include <Core/PeCoffLoader.h>
#include <Core/TrapHandler.h>

#include "ArenaFixture.h"
#include "StringFormat.h"
#include "TestPeImage.h"

#include <signal.h>

namespace Kov::Host::Test {

namespace {

constexpr UINT32  kCodeRva = 0x1000;
constexpr UINT32  kDataRva = 0x2000;
constexpr UINT16  kRecordingPort = 0x80;

class TrapHandlerTest : public ArenaFixture {
protected:
  void
  SetUp () override
  {
    ArenaFixture::SetUp ();
    Hardware = std::make_unique<EmulatedHardware> ();
    Hardware->Ports ().Register ({ "recorder", kRecordingPort, kRecordingPort, nullptr,
                                   [this] (UINT16, UINTN Width, UINT32 Value) { Recorded.push_back (Value); } });
    ASSERT_EQ (TrapHandler::Install (*Hardware), EFI_SUCCESS);
  }

  void
  TearDown () override
  {
    Images.clear ();
    TrapHandler::Remove ();
    Hardware.reset ();
    ArenaFixture::TearDown ();
  }

  /// Loads an image whose code (at kCodeRva) and data (at kDataRva) are
  /// given; the entry point is the first byte of the code.
  const LoadedImage &
  LoadCode (
    const std::vector<UINT8>             &Code,
    const std::vector<UINT8>             &Data        = { 0 },
    const std::vector<TEST_RELOCATION>   &Relocations = {}
    )
  {
    TestPeImage  Builder;

    Builder.Sections.push_back ({ ".text", kTestScnCode, Code });
    Builder.Sections.push_back ({ ".data", kTestScnData, Data });
    Builder.Relocations = Relocations;
    EXPECT_EQ (Builder.SectionRva (0), kCodeRva);
    EXPECT_EQ (Builder.SectionRva (1), kDataRva);

    std::unique_ptr<LoadedImage>  Image;
    std::string                   Reason;
    EXPECT_EQ (PeCoffLoadImage (*Pages, Builder.Build (), "/tests/Probe.efi", nullptr, Image, Reason), EFI_SUCCESS)
      << Reason;
    Images.push_back (std::move (Image));
    return *Images.back ();
  }

  /// Code that writes Length bytes of data at DataOffset to the debug port
  /// with rep outsb.
  static std::vector<UINT8>
  DebugWriteCode (
    UINT32  DataOffset,
    UINT32  Length
    )
  {
    std::vector<UINT8>  Code;

    AppendRipRelative (Code, { 0x48, 0x8D, 0x35 }, kCodeRva, kDataRva + DataOffset);   // lea rsi, [rip + text]
    AppendBytes (Code, { 0xB9 });                                                   // mov ecx, Length
    Append32 (Code, Length);
    AppendBytes (Code, { 0xBA, 0x02, 0x04, 0x00, 0x00 });                           // mov edx, 0x402
    AppendBytes (Code, { 0xF3, 0x6E });                                             // rep outsb
    return Code;
  }

  static std::vector<UINT8>
  Text (
    const std::string  &String
    )
  {
    return std::vector<UINT8> (String.begin (), String.end ());
  }

  std::unique_ptr<EmulatedHardware>            Hardware;
  std::vector<std::unique_ptr<LoadedImage>>    Images;
  std::vector<UINT32>                          Recorded;
};

TEST_F (TrapHandlerTest, TheEntryPointGetsItsArgumentsTheMicrosoftWay)
{
  //
  // mov rax, rcx; sub rax, rdx; ret: the image handle arrives in RCX and the
  // system table in RDX.
  //
  const LoadedImage  &Image = LoadCode ({ 0x48, 0x89, 0xC8, 0x48, 0x29, 0xD0, 0xC3 });

  EXPECT_EQ (CallImageEntryPoint (Image, reinterpret_cast<EFI_HANDLE> (0x5000), reinterpret_cast<EFI_SYSTEM_TABLE *> (0x1000)),
             0x4000U);
}

TEST_F (TrapHandlerTest, PortMsrAndInterruptFlagInstructionsAreEmulated)
{
  //
  // The text is reached through a pointer in .data, so the relocation must
  // have been applied for the right bytes to come out.
  //
  std::vector<UINT8>  Data (16, 0);
  PutValue (Data, 0, UINT64 (kDataRva + 16));
  std::vector<UINT8>  Message = Text ("Hello, world\n");
  Data.insert (Data.end (), Message.begin (), Message.end ());

  std::vector<UINT8>  Code;
  AppendBytes (Code, { 0x53, 0xFA });                                   // push rbx; cli
  AppendRipRelative (Code, { 0x48, 0x8B, 0x35 }, kCodeRva, kDataRva);  // mov rsi, [rip + pointer]
  AppendBytes (Code, {
    0xB9, 0x0D, 0x00, 0x00, 0x00,      // mov ecx, 13
    0xBA, 0x02, 0x04, 0x00, 0x00,      // mov edx, 0x402
    0xF3, 0x6E,                        // rep outsb
    0xEC,                              // in al, dx
    0x0F, 0xB6, 0xD8,                  // movzx ebx, al
    0xE6, kRecordingPort,              // out 0x80, al
    0xB9, 0x1B, 0x00, 0x00, 0x00,      // mov ecx, 0x1b
    0x0F, 0x32,                        // rdmsr
    0x48, 0xC1, 0xE2, 0x20,            // shl rdx, 32
    0x48, 0x09, 0xD0,                  // or rax, rdx
    0x48, 0x01, 0xD8,                  // add rax, rbx
    0x48, 0x89, 0xC2,                  // mov rdx, rax
    0x48, 0xC1, 0xEA, 0x20,            // shr rdx, 32
    0xB9, 0x1C, 0x00, 0x00, 0x00,      // mov ecx, 0x1c
    0x0F, 0x30,                        // wrmsr
    0xFB,                              // sti
    0x5B,                              // pop rbx
    0xC3                               // ret
  });

  const LoadedImage  &Image = LoadCode (Code, Data, { { kDataRva, kImageRelBasedDir64 } });
  Hardware->Msrs ().Set (0x1B, 0x00000001FEE00900);

  std::optional<TRAP_STOP>  Stop;
  EFI_STATUS                Status = EFI_SUCCESS;
  Stop = RunUntilStop ([&] { Status = CallImageEntryPoint (Image, nullptr, nullptr); });

  EXPECT_FALSE (Stop.has_value ());
  EXPECT_EQ (Status, 0x00000001FEE00900U + 0xE9);
  EXPECT_EQ (Hardware->Log ().Text (), "Hello, world\n");
  EXPECT_EQ (Recorded, std::vector<UINT32> { 0xE9 });
  EXPECT_EQ (Hardware->Msrs ().Stored (0x1C), 0x00000001FEE00900U + 0xE9);
}

TEST_F (TrapHandlerTest, CopiesOfAnImageKeepTheirOwnGlobals)
{
  //
  // Increments a counter in .data and returns it.
  //
  std::vector<UINT8>  Code;
  AppendRipRelative (Code, { 0x48, 0x8B, 0x05 }, kCodeRva, kDataRva);   // mov rax, [rip + counter]
  AppendBytes (Code, { 0x48, 0xFF, 0xC0 });                             // inc rax
  AppendRipRelative (Code, { 0x48, 0x89, 0x05 }, kCodeRva, kDataRva);   // mov [rip + counter], rax
  AppendBytes (Code, { 0xC3 });

  std::vector<UINT8>  Counter (8, 0);
  const LoadedImage   &First  = LoadCode (Code, Counter);
  const LoadedImage   &Second = LoadCode (Code, Counter);

  EXPECT_EQ (CallImageEntryPoint (First, nullptr, nullptr), 1U);
  EXPECT_EQ (CallImageEntryPoint (First, nullptr, nullptr), 2U);
  EXPECT_EQ (CallImageEntryPoint (Second, nullptr, nullptr), 1U);
}

TEST_F (TrapHandlerTest, AssertionsAndHaltEndTheRun)
{
  const std::string  kAssertion = "ASSERT ShellPkg/Application/Shell/Shell.cpp(42): Count > 0";

  struct {
    const char                *What;
    std::string               Line;
    std::vector<UINT8>        Tail;
    bool                      StopOnAssertionLine;
    std::optional<TRAP_STOP_KIND>  Kind;
    std::string               Report;
    bool                      AtTail;         // stopped at the tail, else at the rep outsb
    HOST_EXIT_CODE            ExitCode;
  } const  kCases[] = {
    { "breakpoint after the line", kAssertion + "\n", { 0xCC }, false, TRAP_STOP_KIND::AssertionStop, kAssertion, true,
      HostExitAssertionStop },
    { "spin after the line", kAssertion + "\n", { 0xF3, 0x90, 0xEB, 0xFC }, true, TRAP_STOP_KIND::AssertionStop, kAssertion,
      false, HostExitAssertionStop },
    { "breakpoint without a line", "some message\n", { 0xCC }, true, TRAP_STOP_KIND::AssertionStop, "some message", true,
      HostExitAssertionStop },
    { "halt", "going down\n", { 0xF4 }, true, TRAP_STOP_KIND::Halt, "going down", true, HostExitHalt },
    { "an ordinary return", "done\n", { 0xC3 }, true, std::nullopt, "", false, HostExitSuccess },
  };

  for (const auto &Case : kCases) {
    SCOPED_TRACE (Case.What);
    Hardware->Log ().Clear ();
    Hardware->StopOnAssertionLine = Case.StopOnAssertionLine;

    std::vector<UINT8>  Code = DebugWriteCode (0, static_cast<UINT32> (Case.Line.size ()));
    UINT32              Tail = static_cast<UINT32> (Code.size ());
    Code.insert (Code.end (), Case.Tail.begin (), Case.Tail.end ());

    const LoadedImage         &Image = LoadCode (Code, Text (Case.Line));
    std::optional<TRAP_STOP>  Stop   = RunUntilStop ([&] { CallImageEntryPoint (Image, nullptr, nullptr); });

    ASSERT_EQ (Stop.has_value (), Case.Kind.has_value ());
    if (!Stop.has_value ()) {
      continue;
    }

    UINT32  Offset = kCodeRva + (Case.AtTail ? Tail : Tail - 2);
    EXPECT_EQ (Stop->Kind, *Case.Kind);
    EXPECT_EQ (Stop->Report, Case.Report);
    EXPECT_EQ (Stop->ImageName, "Probe.efi");
    EXPECT_EQ (Stop->ImageOffset, Offset);
    EXPECT_EQ (Stop->Rip, Image.ImageBase () + Offset);
    EXPECT_EQ (TrapStopExitCode (*Stop), Case.ExitCode);
    EXPECT_EQ (DescribeTrapStop (*Stop), "Probe.efi: " + std::string (Case.ExitCode == HostExitHalt ? "halt" : "assertion stop") +
                                         " at +" + Hex (Offset) + ": " + Case.Report);
  }

  //
  // Emulation goes on working after a run was ended from inside the
  // handler.
  //
  Hardware->Log ().Clear ();
  std::vector<UINT8>  Code = DebugWriteCode (0, 3);
  Code.push_back (0xC3);
  EXPECT_FALSE (RunUntilStop ([&] { CallImageEntryPoint (LoadCode (Code, Text ("ok\n")), nullptr, nullptr); }).has_value ());
  EXPECT_EQ (Hardware->Log ().Text (), "ok\n");
}

TEST_F (TrapHandlerTest, NestedRunsLeaveTheStopToTheOutermost)
{
  std::vector<UINT8>  Code = { 0xF4 };
  const LoadedImage   &Image = LoadCode (Code);
  bool                InnerReturned = false;

  std::optional<TRAP_STOP>  Stop = RunUntilStop ([&] {
    RunUntilStop ([&] { CallImageEntryPoint (Image, nullptr, nullptr); });
    InnerReturned = true;
  });

  ASSERT_TRUE (Stop.has_value ());
  EXPECT_EQ (Stop->Kind, TRAP_STOP_KIND::Halt);
  EXPECT_FALSE (InnerReturned);
}

using TrapHandlerDeathTest = TrapHandlerTest;

TEST_F (TrapHandlerDeathTest, AStopOutsideRunUntilStopEndsTheProcess)
{
  std::vector<UINT8>  Code = DebugWriteCode (0, 19);
  const LoadedImage   &Image = LoadCode (Code, Text ("ASSERT a.c(7): b c\n"));

  EXPECT_EXIT (CallImageEntryPoint (Image, nullptr, nullptr), ::testing::ExitedWithCode (HostExitAssertionStop),
               "vorl-host: Probe.efi: assertion stop at \\+0x10[0-9a-f]+: ASSERT a\\.c\\(7\\): b c");
  EXPECT_EXIT (CallImageEntryPoint (LoadCode ({ 0xF4 }), nullptr, nullptr), ::testing::ExitedWithCode (HostExitHalt),
               "Probe.efi: halt at \\+0x1000");
}

TEST_F (TrapHandlerDeathTest, RealCrashesAreHandedOn)
{
  //
  // Inside an image: named with its offset first, then the usual report.
  //
  struct {
    const char            *What;
    std::vector<UINT8>    Code;
    const char            *Message;
  } const  kImageCrashes[] = {
    { "a load from address 8", { 0x48, 0x8B, 0x04, 0x25, 0x08, 0x00, 0x00, 0x00 }, "crash; bytes 48 8b 04 25 08 00 00 00" },
    { "mov rax, cr0", { 0x0F, 0x20, 0xC0 }, "crash; bytes 0f 20 c0" },
    { "rep outsb from nowhere", { 0x31, 0xF6, 0xB9, 0x10, 0x00, 0x00, 0x00, 0xBA, 0x02, 0x04, 0x00, 0x00, 0xF3, 0x6E },
      "string port I/O reached memory that is not accessible" },
  };

  for (const auto &Crash : kImageCrashes) {
    const LoadedImage  &Image = LoadCode (Crash.Code);
    EXPECT_DEATH (CallImageEntryPoint (Image, nullptr, nullptr), std::string ("vorl-host: Probe.efi at \\+0x[0-9a-f]+ .*") +
                  Crash.Message + ".*AddressSanitizer: SEGV")
      << Crash.What;
  }

  //
  // Outside any image the handler stays out of the way entirely.
  //
  EXPECT_DEATH (
    {
      volatile int  *Nowhere = nullptr;
      *Nowhere = 1;
    },
    "AddressSanitizer: SEGV");
  EXPECT_EXIT (__builtin_debugtrap (), ::testing::KilledBySignal (SIGTRAP), "");
}

TEST (TrapHandlerInstallTest, InstallsOnceAndPutsBackWhatWasThere)
{
  EmulatedHardware  Hardware;
  struct sigaction  Before;
  struct sigaction  After;

  sigaction (SIGSEGV, nullptr, &Before);
  {
    ScopedTrapHandler  Handler (Hardware);
    ASSERT_EQ (Handler.Status (), EFI_SUCCESS);
    EXPECT_EQ (TrapHandler::Install (Hardware), EFI_ALREADY_STARTED);

    ScopedTrapHandler  Second (Hardware);
    EXPECT_EQ (Second.Status (), EFI_ALREADY_STARTED);
  }

  sigaction (SIGSEGV, nullptr, &After);
  EXPECT_EQ (reinterpret_cast<VOID *> (After.sa_sigaction), reinterpret_cast<VOID *> (Before.sa_sigaction));
  EXPECT_EQ (TrapHandler::Install (Hardware), EFI_SUCCESS);
  TrapHandler::Remove ();
}

} // namespace

} // namespace Kov::Host::Test
