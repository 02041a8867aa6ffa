/** @file
  The descriptions of device paths and block devices, reached through the
  GUID-name table.
**/

#include <Protocol/BlockIo.h>
#include <Protocol/DevicePath.h>
#include <Protocol/DevicePathToText.h>
#include <Protocol/LoadedImage.h>

#include "StringPackageFixture.h"

namespace HandleParsingTest {
namespace {

// The text the fake conversion gives for any path (empty: it fails).
std::u16string  gPathText;

CHAR16 *
EFIAPI
FakePathToText (
  IN CONST EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN BOOLEAN                         DisplayOnly,
  IN BOOLEAN                         AllowShortcuts
  )
{
  if (gPathText.empty () || !DisplayOnly || !AllowShortcuts) {
    return nullptr;
  }

  return static_cast<CHAR16 *>(PoolAllocCopy ((gPathText.size () + 1) * sizeof (CHAR16), gPathText.c_str ()));
}

// The device-path library keeps the protocol it found, so one record
// serves every test.
EFI_DEVICE_PATH_TO_TEXT_PROTOCOL  gPathToText = { nullptr, FakePathToText };

UINTN  gProbeReads = 0;

EFI_STATUS
EFIAPI
CountProbeReads (
  IN  EFI_BLOCK_IO_PROTOCOL  *This,
  IN  UINT32                 MediaId,
  IN  EFI_LBA                Lba,
  IN  UINTN                  BufferSize,
  OUT VOID                   *Buffer
  )
{
  if ((Lba == 0) && (BufferSize == 0) && (MediaId == This->Media->MediaId)) {
    gProbeReads++;
  }

  return EFI_SUCCESS;
}

class ProtocolDumpsTest : public StringPackageTest {
protected:
  void
  SetUp () override
  {
    StringPackageTest::SetUp ();
    Fake.InstallProtocol (Fake.CreateHandle (), &gPathToText);
    Device = Fake.CreateHandle ();
    Fake.InstallProtocol (Device, gEfiDevicePathProtocolGuid, mPath);
    Fake.InstallProtocol (Device, gEfiLoadedImageDevicePathProtocolGuid, mPath);
    Fake.InstallProtocol (Device, &BlockIo);
    gPathText.clear ();
    gProbeReads = 0;
  }

  /// The dump of Guid on Device, or "(null)"; the string is freed.
  std::u16string
  Dump (
    const EFI_GUID  &Guid,
    BOOLEAN         Verbose
    )
  {
    CHAR16  *Text = DumpProtocolOfHandle (Device, &Guid, Verbose);

    if (Text == nullptr) {
      return u"(null)";
    }

    std::u16string  Result (Text);
    PoolFree (Text);
    return Result;
  }

  UINT8                  mPath[4]  = { END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0 };
  EFI_BLOCK_IO_MEDIA     Media     = {};
  EFI_BLOCK_IO_PROTOCOL  BlockIo   = {};
  EFI_HANDLE             Device    = nullptr;
};

TEST_F (ProtocolDumpsTest, DevicePathsAreShortenedToTheirEnd) {
  const std::u16string  Long  = u"PciRoot(0x0)/Pci(0x1,0x1)/Ata(0x0)/HD(1,MBR)/";  // 45 characters
  const std::u16string  Fits  = u"PciRoot(0x0)/Pci(0x1F,0x2)/ABC";                 // 30 characters

  ASSERT_EQ (Long.size (), 45U);
  ASSERT_EQ (Fits.size (), 30U);

  struct {
    const std::u16string  &Text;
    BOOLEAN               Verbose;
    std::u16string        Expected;
  } const  Cases[] = {
    { Long, FALSE, u".." + Long.substr (45 - 28) },
    { Fits, FALSE, Fits                          },
    { Long, TRUE,  u"  " + Long                  },
  };

  for (const auto &Case : Cases) {
    gPathText = Case.Text;
    EXPECT_EQ (Dump (gEfiDevicePathProtocolGuid, Case.Verbose), Case.Expected);
    EXPECT_EQ (Dump (gEfiLoadedImageDevicePathProtocolGuid, Case.Verbose), Case.Expected);
  }

  EXPECT_EQ (Dump (gEfiDevicePathProtocolGuid, FALSE).size (), 30U);

  // A path without a text, and a handle without a path.
  gPathText.clear ();
  EXPECT_EQ (Dump (gEfiDevicePathProtocolGuid, TRUE), u"(null)");
  gPathText = Fits;
  Device    = Fake.CreateHandle ();
  EXPECT_EQ (Dump (gEfiDevicePathProtocolGuid, FALSE), u"(null)");
}

TEST_F (ProtocolDumpsTest, BlockDevicesAreDescribedInTheLongFormOnly) {
  BlockIo.Media      = &Media;
  BlockIo.ReadBlocks = CountProbeReads;

  struct {
    EFI_BLOCK_IO_MEDIA  Media;
    const char16_t      *Expected;
  } const  Cases[] = {
    { { 0, TRUE, TRUE, FALSE, FALSE, FALSE, 512, 0, 0x3FFF, 0, 0, 0 },
      u"  Removable MId:%H0%N bsize %H200%N, lblock 3FFF (8,388,608), raw rw !cached" },
    { { 7, FALSE, FALSE, TRUE, TRUE, TRUE, 4096, 0, 0, 0, 0, 0 },
      u"  Fixed not-present MId:%H7%N bsize %H1000%N, lblock 0 (4,096), partition ro cached" },
  };

  for (const auto &Case : Cases) {
    Media = Case.Media;
    EXPECT_EQ (Dump (gEfiBlockIoProtocolGuid, TRUE), Case.Expected);
  }

  EXPECT_EQ (gProbeReads, 2U);
  EXPECT_EQ (Dump (gEfiBlockIoProtocolGuid, FALSE), u"(null)");
}

} // namespace
} // namespace HandleParsingTest
