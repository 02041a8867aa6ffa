/** @file
  The firmware fixture and its trampoline images.
**/

#include "FirmwareFixture.h"

#include "TestPeImage.h"

namespace Kov::Host::Test {

// Gives each test its own HostFirmware and builds PE images whose code is a single jump into a
// host function. LoadTrampoline passes such a file to the firmware from memory, so it needs the
// firmware that SetUp creates.
void
FirmwareFixture::SetUp ()
{
  HostFirmwareOptions  Options;
  std::string          Error;

  Options.ArenaSize = kTestArenaSize;
  Options.Report    = [this] (std::string_view Line) { Reports.emplace_back (Line); };
  Firmware          = HostFirmware::Create (std::move (Options), Error);
  ASSERT_NE (Firmware, nullptr) << Error;
}

void
FirmwareFixture::TearDown ()
{
  // Reports is declared after Firmware and would be destroyed first; the reset here keeps it alive
  // for any line the firmware still reports while it goes.
  Firmware.reset ();
}

std::vector<UINT8>
FirmwareFixture::TrampolineImage (
  EFI_IMAGE_ENTRY_POINT  Entry,
  UINT16                 Subsystem
  )
{
  //
  // jmp [rip + 0] followed by the host function's address: the image's
  // entry point is the host function, wherever the image lands.
  //
  std::vector<UINT8>  Code = { 0xFF, 0x25, 0x00, 0x00, 0x00, 0x00 };
  UINT64              Target = reinterpret_cast<UINTN> (Entry);

  // Low byte first, as the jump reads its 64-bit target: 0x1234 becomes 34 12 and six zero bytes.
  for (UINTN Index = 0; Index < sizeof (Target); Index++) {
    Code.push_back (static_cast<UINT8> (Target >> (8 * Index)));
  }

  TestPeImage  Builder;
  Builder.Subsystem = Subsystem;
  Builder.Sections.push_back ({ ".text", kTestScnCode, Code });
  Builder.Sections.push_back ({ ".data", kTestScnData, { 0 } });
  return Builder.Build ();
}

EFI_HANDLE
FirmwareFixture::LoadTrampoline (
  EFI_IMAGE_ENTRY_POINT  Entry,
  UINT16                 Subsystem
  )
{
  std::vector<UINT8>  File   = TrampolineImage (Entry, Subsystem);
  EFI_HANDLE          Handle = nullptr;

  EXPECT_EQ (Firmware->LoadImage (FALSE, Firmware->FirmwareImage (), nullptr, File.data (), File.size (), &Handle),
             EFI_SUCCESS);
  return Handle;
}

} // namespace Kov::Host::Test
