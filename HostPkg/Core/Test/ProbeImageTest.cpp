/** @file
  A real image, compiled and converted by the build as every image is,
  loaded and run on the test platform: relocations of compiler-made tables,
  the compact section layout, the Microsoft calling convention, SSE code on
  the host's stack under the sanitizers, port and MSR emulation, and an
  assertion stop.
**/

#include <Core/ImageEntry.h>
#include <Core/PeCoffLoader.h>
#include <Core/TrapHandler.h>

#include "ArenaFixture.h"

#include <fstream>
#include <iterator>

namespace Kov::Host::Test {

namespace {

class ProbeImageTest : public ArenaFixture {
protected:
  void
  SetUp () override
  {
    ArenaFixture::SetUp ();
    std::ifstream  Stream (TRAP_PROBE_IMAGE, std::ios::binary);
    ASSERT_TRUE (Stream) << "cannot read " << TRAP_PROBE_IMAGE;
    File.assign (std::istreambuf_iterator<char> (Stream), std::istreambuf_iterator<char> ());
    ASSERT_EQ (TrapHandler::Install (Hardware), EFI_SUCCESS);
  }

  void
  TearDown () override
  {
    TrapHandler::Remove ();
    ArenaFixture::TearDown ();
  }

  std::unique_ptr<LoadedImage>
  Load ()
  {
    std::unique_ptr<LoadedImage>  Image;
    std::string                   Reason;

    EXPECT_EQ (PeCoffLoadImage (*Pages, File, TRAP_PROBE_IMAGE, nullptr, Image, Reason), EFI_SUCCESS) << Reason;
    return Image;
  }

  std::vector<UINT8>    File;
  EmulatedHardware      Hardware;
};

TEST_F (ProbeImageTest, RunsAndKeepsItsGlobalsPerCopy)
{
  std::unique_ptr<LoadedImage>  First  = Load ();
  std::unique_ptr<LoadedImage>  Second = Load ();
  ASSERT_NE (First, nullptr);
  ASSERT_NE (Second, nullptr);
  EXPECT_EQ (First->Name (), "TrapProbe.efi");
  EXPECT_EQ (First->ImageCodeType (), EfiBootServicesCode);

  Hardware.Msrs ().Set (0x10, 0x1000);

  //
  // 2.5 * calls * 2 from SSE arithmetic, plus the MSR, plus all ones from
  // the unclaimed port 0x80.
  //
  EFI_STATUS                Status[3] = {};
  std::optional<TRAP_STOP>  Stop      = RunUntilStop ([&] {
    Status[0] = CallImageEntryPoint (*First, reinterpret_cast<EFI_HANDLE> (1), nullptr);
    Status[1] = CallImageEntryPoint (*First, reinterpret_cast<EFI_HANDLE> (1), nullptr);
    Status[2] = CallImageEntryPoint (*Second, reinterpret_cast<EFI_HANDLE> (1), nullptr);
  });

  ASSERT_FALSE (Stop.has_value ()) << DescribeTrapStop (*Stop);
  EXPECT_EQ (Status[0], 5U + 0x1000 + 0xFF);
  EXPECT_EQ (Status[1], 10U + 0x1000 + 0xFF);
  EXPECT_EQ (Status[2], 5U + 0x1000 + 0xFF);
  EXPECT_EQ (Hardware.Log ().Text (), "probe: debug port present\nprobe: debug port present\nprobe: debug port present\n");

  //
  // A port that does not answer 0xE9 makes the image take the other line of
  // its table.
  //
  Hardware.Ports ().Unregister (kDebugPort);
  Hardware.Ports ().Register ({ "silent debug port", kDebugPort, kDebugPort, [] (UINT16, UINTN) -> UINT32 { return 0; },
                                [this] (UINT16, UINTN, UINT32 Value) { Hardware.Log ().Append (static_cast<CHAR8> (Value)); } });
  Hardware.Log ().Clear ();
  CallImageEntryPoint (*First, reinterpret_cast<EFI_HANDLE> (1), nullptr);
  EXPECT_EQ (Hardware.Log ().Text (), "probe: no debug port\n");
}

TEST_F (ProbeImageTest, AnAssertionStopsTheRunWithItsLine)
{
  std::unique_ptr<LoadedImage>  Image = Load ();
  ASSERT_NE (Image, nullptr);
  Hardware.StopOnAssertionLine = false;

  std::optional<TRAP_STOP>  Stop = RunUntilStop ([&] {
    CallImageEntryPoint (*Image, reinterpret_cast<EFI_HANDLE> (3), nullptr);
  });

  ASSERT_TRUE (Stop.has_value ());
  EXPECT_EQ (Stop->Kind, TRAP_STOP_KIND::AssertionStop);
  EXPECT_EQ (Stop->Report, "ASSERT HostPkg/Core/Test/TrapProbeImage.cpp(73): ImageHandle != 3");
  EXPECT_EQ (reinterpret_cast<const UINT8 *> (ArenaPointer (Stop->Rip))[0], 0xCC);
  EXPECT_TRUE (Image->Contains (Stop->Rip));
}

} // namespace

} // namespace Kov::Host::Test
