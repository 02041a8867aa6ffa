/** @file
  The descriptions of device paths and block devices, reached through the
  GUID-name table.
**/

#include <Protocol/AdapterInformation.h>
#include <Protocol/BlockIo.h>
#include <Protocol/DevicePath.h>
#include <Protocol/DevicePathToText.h>
#include <Protocol/LoadedImage.h>
#include <Protocol/SimpleTextOut.h>

#include "StringPackageFixture.h"

#include <cstdio>
#include <cstring>
#include <vector>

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

/// Modes 0 and 1 are 80 x 25 and 100 x 31; any other mode cannot be asked.
EFI_STATUS
EFIAPI
QueryTwoModes (
  IN  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *This,
  IN  UINTN                            ModeNumber,
  OUT UINTN                            *Columns,
  OUT UINTN                            *Rows
  )
{
  if (ModeNumber > 1) {
    return EFI_UNSUPPORTED;
  }

  *Columns = (ModeNumber == 0) ? 80 : 100;
  *Rows    = (ModeNumber == 0) ? 25 : 31;
  return EFI_SUCCESS;
}

constexpr EFI_GUID  kNetworkBootGuid = HandleParsing::GuidOfText ("1FBD2960-4130-41E5-94AC-D2CF037FB37C");
constexpr EFI_GUID  kSanMacGuid      = HandleParsing::GuidOfText ("114DA5EF-2CF1-4E12-9BBB-C470B55205D9");
constexpr EFI_GUID  kUndiIpv6Guid    = HandleParsing::GuidOfText ("4BD56BE3-4975-4D8A-A0AD-C491204B5D4D");
constexpr EFI_GUID  kNamelessGuid    = HandleParsing::GuidOfText ("7A6B5C4D-3E2F-4A1B-9C8D-7E6F5A4B3C2D");

// What the fake adapter offers: each type and its block (empty: the
// adapter cannot give it).
struct ADAPTER_BLOCK {
  EFI_GUID              Type;
  std::vector<UINT8>    Block;
};

std::vector<ADAPTER_BLOCK>  gAdapterBlocks;
EFI_STATUS                  gSupportedTypesStatus = EFI_SUCCESS;

EFI_STATUS
EFIAPI
FakeGetSupportedTypes (
  IN  EFI_ADAPTER_INFORMATION_PROTOCOL  *This,
  OUT EFI_GUID                          **InfoTypesBuffer,
  OUT UINTN                             *InfoTypesBufferCount
  )
{
  if (EFI_ERROR (gSupportedTypesStatus)) {
    return gSupportedTypesStatus;
  }

  *InfoTypesBuffer      = static_cast<EFI_GUID *>(PoolAlloc (gAdapterBlocks.size () * sizeof (EFI_GUID)));
  *InfoTypesBufferCount = gAdapterBlocks.size ();
  for (size_t Index = 0; Index < gAdapterBlocks.size (); Index++) {
    (*InfoTypesBuffer)[Index] = gAdapterBlocks[Index].Type;
  }

  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
FakeGetInformation (
  IN  EFI_ADAPTER_INFORMATION_PROTOCOL  *This,
  IN  CONST EFI_GUID                    *InformationType,
  OUT VOID                              **InformationBlock,
  OUT UINTN                             *InformationBlockSize
  )
{
  for (const ADAPTER_BLOCK &Entry : gAdapterBlocks) {
    if (std::memcmp (&Entry.Type, InformationType, sizeof (EFI_GUID)) == 0) {
      if (Entry.Block.empty ()) {
        return EFI_UNSUPPORTED;
      }

      *InformationBlock     = PoolAllocCopy (Entry.Block.size (), Entry.Block.data ());
      *InformationBlockSize = Entry.Block.size ();
      return EFI_SUCCESS;
    }
  }

  ADD_FAILURE () << "information asked for a type that was not offered";
  return EFI_UNSUPPORTED;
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

TEST_F (ProtocolDumpsTest, TextConsolesListEveryMode) {
  SIMPLE_TEXT_OUTPUT_MODE          Mode    = { 3, 1, 0x1F, 0, 0, FALSE };
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  TextOut = {};

  TextOut.QueryMode = QueryTwoModes;
  TextOut.Mode      = &Mode;
  Fake.InstallProtocol (Device, &TextOut);

  char  Address[16];
  std::snprintf (Address, sizeof (Address), "%X", static_cast<unsigned>(reinterpret_cast<UINTN>(&TextOut)));
  std::u16string  Expected = u"  Address: %H" + std::u16string (Address, Address + std::strlen (Address)) +
                             u"%N Attrib 1F"
                             u"\r\n     mode 0: Col 80 Row 25"
                             u"\r\n  *  mode 1: Col 100 Row 31"
                             u"\r\n     mode 2: Col -1 Row -1";

  EXPECT_EQ (Dump (gEfiSimpleTextOutProtocolGuid, TRUE), Expected);
  EXPECT_EQ (Dump (gEfiSimpleTextOutProtocolGuid, FALSE), u"(null)");

  Device = Fake.CreateHandle ();
  EXPECT_ASSERTION (Dump (gEfiSimpleTextOutProtocolGuid, TRUE), "!EFI_ERROR (Status)");
}

TEST_F (ProtocolDumpsTest, AdapterInformationTypesAreNamedAndShown) {
  EFI_ADAPTER_INFORMATION_PROTOCOL  Adapter = { FakeGetInformation, nullptr, FakeGetSupportedTypes };
  Fake.InstallProtocol (Device, &Adapter);

  std::vector<UINT8>  MediaState (sizeof (EFI_ADAPTER_INFO_MEDIA_STATE));
  EFI_STATUS          NoMedia = EFI_NO_MEDIA;
  std::memcpy (MediaState.data (), &NoMedia, sizeof (NoMedia));
  std::vector<UINT8>  SanMac (sizeof (EFI_MAC_ADDRESS));
  const UINT8         Mac[] = { 0x00, 0x1B, 0x21, 0xAA, 0xBB, 0xCC };
  std::memcpy (SanMac.data (), Mac, sizeof (Mac));

  gAdapterBlocks = {
    { gEfiAdapterInfoMediaStateGuid, MediaState },
    { kNetworkBootGuid, { 1, 0, 1, 0, 1, 0, 0, 1 } },
    { kSanMacGuid, SanMac },
    { kUndiIpv6Guid, { 1 } },
    { gEfiBlockIoProtocolGuid, { 1, 2, 3, 4 } },
    { gEfiDevicePathProtocolGuid, {} },
    { kNamelessGuid, { 1 } },
  };

  std::u16string  Expected =
    u"  Supported Information Types: \r\n"
    u"    Guid[%H1%N] : D7C74207-A831-4A26-B1F5-D193065CE8B6 - %BgEfiAdapterInfoMediaStateGuid%N\r\n"
    u"    MediaState: %H0x0000000C - No Media%N\r\n"
    u"    Guid[%H2%N] : 1FBD2960-4130-41E5-94AC-D2CF037FB37C - %BgEfiAdapterInfoNetworkBootGuid%N\r\n"
    u"    iSsciIpv4BootCapablity : %H1%N\r\n"
    u"    iScsiIpv6BootCapablity : %H0%N\r\n"
    u"    FCoeBootCapablity      : %H1%N\r\n"
    u"    OffloadCapability      : %H0%N\r\n"
    u"    iScsiMpioCapability    : %H1%N\r\n"
    u"    iScsiIpv4Boot          : %H0%N\r\n"
    u"    iScsiIpv6Boot          : %H0%N\r\n"
    u"    FCoeBoot               : %H1%N\r\n"
    u"    Guid[%H3%N] : 114DA5EF-2CF1-4E12-9BBB-C470B55205D9 - %BgEfiAdapterInfoSanMacAddressGuid%N\r\n"
    u"    SanMacAddress: %H00-1B-21-AA-BB-CC%N \r\n"
    u"    Guid[%H4%N] : 4BD56BE3-4975-4D8A-A0AD-C491204B5D4D - %BgEfiAdapterInfoUndiIpv6SupportGuid%N\r\n"
    u"    UNDI IPv6 Supported: %H1%N \r\n"
    u"    Guid[%H5%N] : 964E5B21-6459-11D2-8E39-00A0C969723B - %BBlockIO%N\r\n"
    u"    The 'InformationType' - %H964E5B21-6459-11D2-8E39-00A0C969723B%N can't be recongnized\r\n"
    u"    Guid[%H6%N] : 09576E91-6D3F-11D2-8E39-00A0C969723B - %BDevicePath%N\r\n"
    u"      Unable to get information - %HUnsupported%N\r\n"
    u"    Guid[%H7%N] : 7A6B5C4D-3E2F-4A1B-9C8D-7E6F5A4B3C2D - %BUnknownInfoType%N\r\n";

  EXPECT_EQ (Dump (gEfiAdapterInformationProtocolGuid, TRUE), Expected);
  EXPECT_EQ (Dump (gEfiAdapterInformationProtocolGuid, FALSE), u"AdapterInfo");

  // A block shorter than its type is not read.
  gAdapterBlocks = { { kSanMacGuid, { 1, 2 } } };
  EXPECT_EQ (Dump (gEfiAdapterInformationProtocolGuid, TRUE),
             u"  Supported Information Types: \r\n"
             u"    Guid[%H1%N] : 114DA5EF-2CF1-4E12-9BBB-C470B55205D9 - %BgEfiAdapterInfoSanMacAddressGuid%N\r\n"
             u"      Unable to get information - %HBad Buffer Size%N\r\n");

  gSupportedTypesStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ (Dump (gEfiAdapterInformationProtocolGuid, TRUE), u"Unable to get supported types - %HDevice Error%N\r\n");
  gSupportedTypesStatus = EFI_SUCCESS;
  gAdapterBlocks.clear ();
}

} // namespace
} // namespace HandleParsingTest
