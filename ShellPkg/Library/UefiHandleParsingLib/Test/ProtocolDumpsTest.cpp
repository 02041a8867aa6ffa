/** @file
  The descriptions of device paths and block devices, reached through the
  GUID-name table.
**/

#include <Library/ShellLib.h>
#include <Protocol/AdapterInformation.h>
#include <Protocol/BlockIo.h>
#include <Protocol/DevicePath.h>
#include <Protocol/DevicePathToText.h>
#include <Protocol/FirmwareVolume2.h>
#include <Protocol/GraphicsOutput.h>
#include <Protocol/LoadedImage.h>
#include <Protocol/SimpleTextOut.h>

#include "../ProtocolDumps.h"
#include "StringPackageFixture.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <PoolText.h>

namespace HandleParsingTest {
namespace {

// The text the fake conversion gives for any path (empty: it fails).
std::u16string  gPathText;

// Stands in for the firmware's path conversion and ignores the path itself. It answers only when
// both the display-only and the shortcut flags are set, so a dump that asks for another form gets
// null and fails its test.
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

  // The size counts one more character for the terminator. The copy comes from the pool because
  // the caller owns the returned text and frees it.
  return static_cast<CHAR16 *>(PoolAllocCopy ((gPathText.size () + 1) * sizeof (CHAR16), gPathText.c_str ()));
}

// The device-path library keeps the protocol it found, so one record
// serves every test.
EFI_DEVICE_PATH_TO_TEXT_PROTOCOL  gPathToText = { nullptr, FakePathToText };

// Survives from test to test, so SetUp puts it back to 0.
UINTN  gProbeReads = 0;

// Counts a read only if it asks for zero bytes at block 0 with the media id that the device has at
// that moment. Other reads succeed too but leave the counter alone, so a probe with a stale id
// shows up as a missing count.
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
  // The outputs stay untouched on failure. The -1 values expected for mode 2 therefore come from
  // the dump and not from this function.
  if (ModeNumber > 1) {
    return EFI_UNSUPPORTED;
  }

  *Columns = (ModeNumber == 0) ? 80 : 100;
  *Rows    = (ModeNumber == 0) ? 25 : 31;
  return EFI_SUCCESS;
}

// This type and the next two are ones whose blocks the dump can decode, each with its own layout:
// eight flag bytes, a MAC address and a single flag byte.
constexpr EFI_GUID  kNetworkBootGuid = HandleParsing::GuidOfText ("1FBD2960-4130-41E5-94AC-D2CF037FB37C");
constexpr EFI_GUID  kSanMacGuid      = HandleParsing::GuidOfText ("114DA5EF-2CF1-4E12-9BBB-C470B55205D9");
constexpr EFI_GUID  kUndiIpv6Guid    = HandleParsing::GuidOfText ("4BD56BE3-4975-4D8A-A0AD-C491204B5D4D");
// A GUID without a name in the dump's tables. It serves as the unknown adapter type and again as
// the image type of the firmware images, where just its text is shown.
constexpr EFI_GUID  kNamelessGuid    = HandleParsing::GuidOfText ("7A6B5C4D-3E2F-4A1B-9C8D-7E6F5A4B3C2D");

// What the fake adapter offers: each type and its block (empty: the
// adapter cannot give it).
struct ADAPTER_BLOCK {
  EFI_GUID              Type;
  std::vector<UINT8>    Block;
};

// The table behind both adapter functions below, in the order in which the types are offered. It
// is global, so the test that fills it also empties it.
std::vector<ADAPTER_BLOCK>  gAdapterBlocks;
EFI_STATUS                  gSupportedTypesStatus = EFI_SUCCESS;

// Hands out the types of gAdapterBlocks as a pool array that the caller frees. A forced error
// returns before the outputs are written, so the dump has nothing to print or to free in that
// case.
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

// Looks the type up by its bytes and returns a pool copy of its block. A type with an empty block
// is offered but refused here, which leads to the line with Unsupported in the dump.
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

  // The dump must ask only for types it was given, so any other request fails the running test and
  // is not just answered with an error.
  ADD_FAILURE () << "information asked for a type that was not offered";
  return EFI_UNSUPPORTED;
}

// Fixture with one device that carries two device paths and a block device. A test adds further
// protocols to Device and compares the text of Dump. The fake keeps the addresses of the installed
// records, so a test can change a field after installing and dump again, and a local record has to
// outlive the last dump. Pointing Device at a fresh handle gives the case of a missing protocol.
class ProtocolDumpsTest : public StringPackageTest {
protected:
  void
  SetUp () override
  {
    // The base fixture has to be ready before handles and protocols are added to the fake.
    StringPackageTest::SetUp ();
    // The conversion protocol sits on a handle of its own, because it is a service found by
    // searching and not a property of the dumped device.
    Fake.InstallProtocol (Fake.CreateHandle (), &gPathToText);
    Device = Fake.CreateHandle ();
    Fake.InstallProtocol (Device, gEfiDevicePathProtocolGuid, mPath);
    Fake.InstallProtocol (Device, gEfiLoadedImageDevicePathProtocolGuid, mPath);
    Fake.InstallProtocol (Device, &BlockIo);
    // Globals outlive the fixture object. Without this reset a path text or a read count from an
    // earlier test would leak into the next one.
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
    return ::Kov::Test::TakePoolText (DumpProtocolOfHandle (Device, &Guid, Verbose));
  }

  // A path that consists of the end node alone, 4 bytes long with the length stored low byte
  // first. The shown text does not depend on it, since the fake conversion returns gPathText for
  // any path.
  UINT8                  mPath[4]  = { END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0 };
  EFI_BLOCK_IO_MEDIA     Media     = {};
  // The media pointer is null until a test sets it, so a test that dumps block I/O must first
  // point it at Media.
  EFI_BLOCK_IO_PROTOCOL  BlockIo   = {};
  EFI_HANDLE             Device    = nullptr;
};

// The short form holds at most 30 characters. A longer text loses its start: from 45 characters
// the last 28 are kept, from position 17 on, and two dots go in front. A text of exactly 30 stays
// whole, and the long form is indented but not cut.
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

  // gPathText still holds the 45-character path from the last row, so this measures a shortened
  // text.
  EXPECT_EQ (Dump (gEfiDevicePathProtocolGuid, FALSE).size (), 30U);

  // A path without a text, and a handle without a path.
  gPathText.clear ();
  EXPECT_EQ (Dump (gEfiDevicePathProtocolGuid, TRUE), u"(null)");
  gPathText = Fits;
  // The text is available again but the new handle has no path, so the null result now comes from
  // the missing protocol.
  Device    = Fake.CreateHandle ();
  EXPECT_EQ (Dump (gEfiDevicePathProtocolGuid, FALSE), u"(null)");
}

TEST_F (ProtocolDumpsTest, BlockDevicesAreDescribedInTheLongFormOnly) {
  BlockIo.Media      = &Media;
  BlockIo.ReadBlocks = CountProbeReads;

  // The size in brackets is the block count times the block size, where the count is the last
  // block plus one: 0x3FFF + 1 = 16,384 blocks of 512 bytes make 8,388,608. A last block of 0 with
  // 4,096 bytes is one block, not none.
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
    // The values are copied into the fixture's Media, because BlockIo points there and not at the
    // table.
    Media = Case.Media;
    EXPECT_EQ (Dump (gEfiBlockIoProtocolGuid, TRUE), Case.Expected);
  }

  // Each long dump made one probe read, also for the row whose media is not present.
  EXPECT_EQ (gProbeReads, 2U);
  EXPECT_EQ (Dump (gEfiBlockIoProtocolGuid, FALSE), u"(null)");
}

TEST_F (ProtocolDumpsTest, TextConsolesListEveryMode) {
  // Three modes are announced and mode 1 is current, so the star belongs to the second line.
  // QueryTwoModes refuses mode 2, which must still get a line of its own.
  SIMPLE_TEXT_OUTPUT_MODE          Mode    = { 3, 1, 0x1F, 0, 0, FALSE };
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  TextOut = {};

  TextOut.QueryMode = QueryTwoModes;
  TextOut.Mode      = &Mode;
  Fake.InstallProtocol (Device, &TextOut);

  char  Address[16];
  // The cast keeps the part of the address that fits in an unsigned, so the expected text has at
  // most eight digits where that type has 32 bits.
  std::snprintf (Address, sizeof (Address), "%X", static_cast<unsigned>(reinterpret_cast<UINTN>(&TextOut)));
  std::u16string  Expected = u"  Address: %H" + std::u16string (Address, Address + std::strlen (Address)) +
                             u"%N Attrib 1F"
                             u"\r\n     mode 0: Col 80 Row 25"
                             u"\r\n  *  mode 1: Col 100 Row 31"
                             u"\r\n     mode 2: Col -1 Row -1";

  EXPECT_EQ (Dump (gEfiSimpleTextOutProtocolGuid, TRUE), Expected);
  EXPECT_EQ (Dump (gEfiSimpleTextOutProtocolGuid, FALSE), u"(null)");

  Device = Fake.CreateHandle ();
  // Unlike most dumps here, the long form for a handle without the console protocol ends in an
  // assertion and not in a null result.
  EXPECT_ASSERTION (Dump (gEfiSimpleTextOutProtocolGuid, TRUE), "!EFI_ERROR (Status)");
}

TEST_F (ProtocolDumpsTest, AdapterInformationTypesAreNamedAndShown) {
  EFI_ADAPTER_INFORMATION_PROTOCOL  Adapter = { FakeGetInformation, nullptr, FakeGetSupportedTypes };
  Fake.InstallProtocol (Device, &Adapter);

  // The block is a plain status value. The expected text shows its code as 0x0000000C, without the
  // error bit, followed by the name of the status.
  std::vector<UINT8>  MediaState (sizeof (EFI_ADAPTER_INFO_MEDIA_STATE));
  EFI_STATUS          NoMedia = EFI_NO_MEDIA;
  std::memcpy (MediaState.data (), &NoMedia, sizeof (NoMedia));
  // The block has the full size of EFI_MAC_ADDRESS, although six bytes are filled and six are
  // shown. A shorter block would be reported as having a bad size.
  std::vector<UINT8>  SanMac (sizeof (EFI_MAC_ADDRESS));
  const UINT8         Mac[] = { 0x00, 0x1B, 0x21, 0xAA, 0xBB, 0xCC };
  std::memcpy (SanMac.data (), Mac, sizeof (Mac));

  // Covers each outcome in turn: four types that are decoded, one with a known name that is no
  // information type, one whose information is refused, and one without a name. The dump numbers
  // them from 1, and a failure at one type must not stop the ones after it.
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
  // Two bytes are fewer than a MAC address record needs, so the type is still listed and named but
  // its content is replaced by an error line.
  EXPECT_EQ (Dump (gEfiAdapterInformationProtocolGuid, TRUE),
             u"  Supported Information Types: \r\n"
             u"    Guid[%H1%N] : 114DA5EF-2CF1-4E12-9BBB-C470B55205D9 - %BgEfiAdapterInfoSanMacAddressGuid%N\r\n"
             u"      Unable to get information - %HBad Buffer Size%N\r\n");

  // When the type list itself fails, the heading is left out and a single line with the status is
  // the whole dump.
  gSupportedTypesStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ (Dump (gEfiAdapterInformationProtocolGuid, TRUE), u"Unable to get supported types - %HDevice Error%N\r\n");
  // Both globals go back to their initial state, since later tests share them.
  gSupportedTypesStatus = EFI_SUCCESS;
  gAdapterBlocks.clear ();
}

// ---------------------------------------------------------------------------
// Loaded images.
// ---------------------------------------------------------------------------

std::u16string
Hex (
  UINTN  Value
  )
{
  char  Text[24];

  // The cast drops the upper half of a 64-bit address where unsigned has 32 bits: 0x7FFF12345678
  // gives 12345678. Expected handles and image bases are written this way.
  std::snprintf (Text, sizeof (Text), "%X", static_cast<unsigned>(Value));
  return std::u16string (Text, Text + std::strlen (Text));
}

template <typename T>
void
Put (
  std::vector<UINT8>  &Image,
  size_t              Offset,
  T                   Value
  )
{
  // Copies bytes because the offset need not be aligned for T. The callers name T explicitly,
  // which sets the width of the field, and Offset plus that width must lie within the image, as
  // nothing checks it here.
  std::memcpy (Image.data () + Offset, &Value, sizeof (T));
}

// The last form is a PE32 image whose header announces too few data directories to include the
// debug one.
enum IMAGE_FORM { ImagePe32Plus, ImagePe32, ImagePe32Ipf, ImageTe, ImageFewDirectories };

/// A 1 KiB image of the given form whose one CodeView entry carries the
/// name "Shell.pdb" after the signature.
std::vector<UINT8>
ImageWithDebugName (
  IMAGE_FORM  Form,
  const char  *Signature,
  size_t      NameOffset
  )
{
  std::vector<UINT8>  Image (1024);
  // Addresses in a TE image are those of the image before its headers
  // were stripped; 0x80 bytes of them are gone and 40 of TE header stand
  // in their place.
  const UINT32        Shift = (Form == ImageTe) ? 0x80 - 40 : 0;
  // Places in the buffer for the debug directory entry and for the CodeView record it points to.
  // In the PE forms an address equals its offset in the buffer, as in a loaded image.
  const size_t        Entry = 0x200;
  const size_t        Data  = 0x240;

  if (Form == ImageTe) {
    Put<UINT16> (Image, 0, 0x5A56);
    Put<UINT16> (Image, 6, 0x80);
    // The TE header holds the debug directory at offset 32. The stored address is 0x200 + 88 =
    // 0x258, from which a reader must take the 88 off again to find the entry. The size, 28 bytes,
    // is that of one entry.
    Put<UINT32> (Image, 32, Entry + Shift);
    Put<UINT32> (Image, 36, 28);
  } else {
    // The Itanium form has the PE32 magic but the PE32+ layout, so a reader has to look at the
    // machine type as well as the magic to find the directories.
    bool  Plus = (Form == ImagePe32Plus) || (Form == ImagePe32Ipf);
    Put<UINT16> (Image, 0, 0x5A4D);
    Put<UINT32> (Image, 0x3C, 0x80);
    Put<UINT32> (Image, 0x80, 0x00004550);
    Put<UINT16> (Image, 0x84, (Form == ImagePe32Ipf) ? 0x0200 : 0x8664);
    Put<UINT16> (Image, 0x98, (Form == ImagePe32Plus) ? 0x20B : 0x10B);
    // The optional header starts at 0x98, after the signature at 0x80 and the 20-byte file header.
    // The directory count is 108 bytes into it for PE32+ and 92 for PE32, giving offsets 260 and
    // 244.
    size_t  Count = 0x98 + (Plus ? 108 : 92);
    // The debug directory has index 6, so a count of 6 ends just before it. Its entry is written
    // all the same, which shows that the count is what keeps the reader away.
    Put<UINT32> (Image, Count, (Form == ImageFewDirectories) ? 6 : 16);
    // Skips the 4-byte count and six directories of 8 bytes. For PE32+ this is 260 + 4 + 48 = 312.
    Put<UINT32> (Image, Count + 4 + 6 * 8, Entry);
    Put<UINT32> (Image, Count + 4 + 6 * 8 + 4, 28);
  }

  // Type 2 marks the entry as CodeView. The size that follows includes the terminator of the name,
  // for example 24 + 10 = 34 for an RSDS record.
  Put<UINT32> (Image, Entry + 12, 2);
  Put<UINT32> (Image, Entry + 16, static_cast<UINT32>(NameOffset + sizeof ("Shell.pdb")));
  Put<UINT32> (Image, Entry + 20, Data + Shift);
  std::memcpy (Image.data () + Data, Signature, 4);
  std::memcpy (Image.data () + Data + NameOffset, "Shell.pdb", sizeof ("Shell.pdb"));
  return Image;
}

TEST_F (ProtocolDumpsTest, DebugNamesAreFoundInEveryImageForm) {
  // The signature decides where the name starts: 24 bytes in for RSDS, 16 for NB10 and 20 for
  // MTOC. An unknown signature gives no name although the text is there.
  struct {
    IMAGE_FORM   Form;
    const char   *Signature;
    size_t       NameOffset;
    const char   *Expected;
  } const  Cases[] = {
    { ImagePe32Plus,       "RSDS", 24, "Shell.pdb" },
    { ImagePe32,           "NB10", 16, "Shell.pdb" },
    { ImagePe32Ipf,        "MTOC", 20, "Shell.pdb" },
    { ImageTe,             "RSDS", 24, "Shell.pdb" },
    { ImageFewDirectories, "RSDS", 24, nullptr     },
    { ImagePe32Plus,       "XXXX", 24, nullptr     },
  };

  for (const auto &Case : Cases) {
    std::vector<UINT8>  Image = ImageWithDebugName (Case.Form, Case.Signature, Case.NameOffset);
    CONST CHAR8         *Name = HandleParsing::PdbFileNameOf (Image.data (), Image.size ());

    // EXPECT_STREQ takes two null pointers as equal, so the rows without a name need no separate
    // check. Name points into Image and is valid only within this round.
    EXPECT_STREQ (Name, Case.Expected) << Case.Signature;
  }

  // Headers that point past the end of the image are not followed.
  std::vector<UINT8>  Image = ImageWithDebugName (ImagePe32Plus, "RSDS", 24);
  // The size ends exactly where the CodeView record begins, so the headers and the directory entry
  // are readable but the record is not.
  EXPECT_EQ (HandleParsing::PdbFileNameOf (Image.data (), 0x240), nullptr);
  // Moves the offset of the PE header to almost 2 GiB in an image of 1,024 bytes, which the reader
  // must reject before it follows the offset.
  Put<UINT32> (Image, 0x3C, 0x7FFFFFF0);
  EXPECT_EQ (HandleParsing::PdbFileNameOf (Image.data (), Image.size ()), nullptr);

  EXPECT_ASSERTION (HandleParsing::PdbFileNameOf (nullptr, 0), "Pe32Data != ((void *) 0)");
}

TEST_F (ProtocolDumpsTest, MemoryTypesAreNamed) {
  // The rows lie around the edges of the name table: 14 is a gap between two named values, 15 is
  // the last name, and 16 and 0x80000000 are beyond it.
  struct {
    UINT32        Type;
    const char16_t  *Expected;
  } const  Cases[] = {
    { 0,  u"EfiReservedMemoryType"      },
    { 4,  u"EfiBootServicesData"        },
    { 12, u"EfiMemoryMappedIOPortSpace" },
    { 13, u"EfiPalCode"                 },
    { 14, nullptr                       },
    { 15, u"EfiMaxMemoryType"           },
    { 16, nullptr                       },
    { 0x80000000, nullptr               },
  };

  for (const auto &Case : Cases) {
    CONST CHAR16  *Name = HandleParsing::MemoryTypeName (static_cast<EFI_MEMORY_TYPE>(Case.Type));
    // A null name is compared as a pointer, because building a string from it would be undefined.
    if (Case.Expected == nullptr) {
      EXPECT_EQ (Name, nullptr) << Case.Type;
    } else {
      EXPECT_EQ (std::u16string (Name), Case.Expected) << Case.Type;
    }
  }
}

// The file the fake volume knows, and its user-interface name.
constexpr EFI_GUID  kShellFile = HandleParsing::GuidOfText ("7C04A583-9E3E-4F1C-AD65-E05268D0B4D1");
// Counts every call to the fake volume, refused ones included, so that a test can also prove that
// the volume was not asked at all.
UINTN               gSectionReads = 0;

EFI_STATUS
EFIAPI
FakeReadSection (
  IN     CONST EFI_FIRMWARE_VOLUME2_PROTOCOL  *This,
  IN     CONST EFI_GUID                       *NameGuid,
  IN     EFI_SECTION_TYPE                     SectionType,
  IN     UINTN                                SectionInstance,
  IN OUT VOID                                 **Buffer,
  IN OUT UINTN                                *BufferSize,
  OUT    UINT32                               *AuthenticationStatus
  )
{
  gSectionReads++;
  // Answers only for the user-interface section of the one known file. The buffer pointer must
  // come in as null, which is how a caller asks the volume to allocate the buffer.
  if ((std::memcmp (NameGuid, &kShellFile, sizeof (EFI_GUID)) != 0) || (SectionType != EFI_SECTION_USER_INTERFACE) ||
      (SectionInstance != 0) || (*Buffer != nullptr))
  {
    return EFI_NOT_FOUND;
  }

  *Buffer               = PoolAllocCopy (sizeof (u"Shell"), u"Shell");
  *BufferSize           = sizeof (u"Shell");
  *AuthenticationStatus = 0;
  return EFI_SUCCESS;
}

// Extends the device with a loaded image and adds a second handle that carries a firmware volume.
// The image's device handle leads to the volume and its file path names the file there, so
// changing either one cuts the way to the user-interface name.
class LoadedImageDumpTest : public ProtocolDumpsTest {
protected:
  void
  SetUp () override
  {
    // Must run first: it creates Device, which the image is installed on, and clears gPathText,
    // which is set again at the end.
    ProtocolDumpsTest::SetUp ();
    gSectionReads = 0;
    Volume.ReadSection = FakeReadSection;
    VolumeDevice       = Fake.CreateHandle ();
    Fake.InstallProtocol (VolumeDevice, &Volume);

    Image                 = ImageWithDebugName (ImagePe32Plus, "RSDS", 24);
    Loaded.Revision       = 0x1000;
    // An invented number, like the system table and the load options below. The dump is to print
    // such values and not follow them, as nothing is mapped there.
    Loaded.ParentHandle   = reinterpret_cast<EFI_HANDLE>(static_cast<UINTN>(0xABC0));
    Loaded.SystemTable    = reinterpret_cast<EFI_SYSTEM_TABLE *>(static_cast<UINTN>(0x7F00));
    Loaded.DeviceHandle   = VolumeDevice;
    Loaded.FilePath       = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(FilePath);
    Loaded.LoadOptionsSize = 0x2A;
    Loaded.LoadOptions    = reinterpret_cast<VOID *>(static_cast<UINTN>(0x5000));
    // Points into the vector, so Image must not be resized or assigned again while the protocol is
    // in use. Changing single bytes is fine.
    Loaded.ImageBase      = Image.data ();
    Loaded.ImageSize      = Image.size ();
    Loaded.ImageCodeType  = EfiLoaderCode;
    // A value without a name, used for the case in which the type cannot be translated.
    Loaded.ImageDataType  = static_cast<EFI_MEMORY_TYPE>(0x70000000);
    Fake.InstallProtocol (Device, &Loaded);

    // A firmware-volume file node naming the shell's file, then the end.
    FilePath[0] = MEDIA_DEVICE_PATH;
    FilePath[1] = MEDIA_PIWG_FW_FILE_DP;
    // The node is 20 bytes long, 4 of header and 16 of GUID, so the end node starts at
    // FilePath[20]. The upper length bytes stay zero from the initialisation.
    FilePath[2] = 20;
    std::memcpy (FilePath + 4, &kShellFile, sizeof (EFI_GUID));
    FilePath[20] = END_DEVICE_PATH_TYPE;
    FilePath[21] = END_ENTIRE_DEVICE_PATH_SUBTYPE;
    FilePath[22] = 4;
    gPathText    = u"Fv(0)/FvFile(7C04A583)";
  }

  // The long form without its optional name line. Handle, debug name and data type vary between
  // the tests, and the image base depends on where the vector was allocated. The size of 400 is
  // the 1,024 bytes in hexadecimal.
  std::u16string
  Block (
    const std::u16string  &Handle,
    const std::u16string  &Pdb,
    const std::u16string  &DataType
    )
  {
    return u"  Revision......: %H0x00001000%N\r\n"
           u"  ParentHandle..: %HABC0%N\r\n"
           u"  SystemTable...: %H7F00%N\r\n"
           u"  DeviceHandle..: %H" + Handle + u"%N\r\n"
           u"  FilePath......: %HFv(0)/FvFile(7C04A583)%N\r\n"
           u"  PdbFileName...: %H" + Pdb + u"%N\r\n"
           u"  OptionsSize...: %H2A%N\r\n"
           u"  LoadOptions...: %H5000%N\r\n"
           u"  ImageBase.....: %H" + Hex (reinterpret_cast<UINTN>(Image.data ())) + u"%N\r\n"
           u"  ImageSize.....: %H400%N\r\n"
           u"  CodeType......: %HEfiLoaderCode%N\r\n"
           u"  DataType......: %H" + DataType + u"%N\r\n"
           u"  Unload........: %H0%N";
  }

  EFI_FIRMWARE_VOLUME2_PROTOCOL  Volume       = {};
  EFI_HANDLE                     VolumeDevice = nullptr;
  EFI_LOADED_IMAGE_PROTOCOL      Loaded       = {};
  std::vector<UINT8>             Image;
  UINT8                          FilePath[24] = {};
};

TEST_F (LoadedImageDumpTest, ImagesFromAVolumeAreNamedByIt) {
  // The short form is just the user-interface name, without indent or colour marks.
  EXPECT_EQ (Dump (gEfiLoadedImageProtocolGuid, FALSE), u"Shell");

  // A memory type without a name is shown as the formatter's null text.
  EXPECT_EQ (Dump (gEfiLoadedImageProtocolGuid, TRUE),
             u"  Name..........: %HShell%N\r\n" + Block (Hex (reinterpret_cast<UINTN>(VolumeDevice)), u"Shell.pdb", u"<null string>"));
  // One section read for each of the two dumps, so the name is fetched anew every time.
  EXPECT_EQ (gSectionReads, 2U);
}

TEST_F (LoadedImageDumpTest, OtherImagesAreNamedByTheirPath) {
  struct {
    const char  *Why;
    bool        FileNode;
    bool        Volume;
  } const  Cases[] = {
    { "the path is not a volume file", false, true  },
    { "the device has no volume",      true,  false },
  };

  for (const auto &Case : Cases) {
    // Each row breaks one link and leaves the other whole, so both conditions for asking the
    // volume are tested apart.
    FilePath[1]         = Case.FileNode ? MEDIA_PIWG_FW_FILE_DP : MEDIA_FILEPATH_DP;
    Loaded.DeviceHandle = Case.Volume ? VolumeDevice : Device;
    // The offset of the PE header moves from 0x80 to 0xF0, where the image holds zeros and no
    // signature.
    Image[0x3C]         = 0xF0;   // the debug name cannot be found either

    // Without a volume name and a debug name the short form falls back to the path text, which
    // fits in full. The long form then has no name line at all.
    EXPECT_EQ (Dump (gEfiLoadedImageProtocolGuid, FALSE), u"Fv(0)/FvFile(7C04A583)") << Case.Why;
    EXPECT_EQ (Dump (gEfiLoadedImageProtocolGuid, TRUE), Block (Hex (reinterpret_cast<UINTN>(Loaded.DeviceHandle)), u"<null string>", u"<null string>"))
      << Case.Why;
  }

  // The volume was left alone in both rows, even in the first, where the device does have one.
  EXPECT_EQ (gSectionReads, 0U);
  Device = Fake.CreateHandle ();
  EXPECT_EQ (Dump (gEfiLoadedImageProtocolGuid, FALSE), u"(null)");
}

// ---------------------------------------------------------------------------
// Graphics output.
// ---------------------------------------------------------------------------

/// Modes 0 and 2 answer with 640 x 480 and 1920 x 1080; mode 1 does not.
EFI_STATUS
EFIAPI
FakeQueryMode (
  IN  EFI_GRAPHICS_OUTPUT_PROTOCOL          *This,
  IN  UINT32                                ModeNumber,
  OUT UINTN                                 *SizeOfInfo,
  OUT EFI_GRAPHICS_OUTPUT_MODE_INFORMATION  **Info
  )
{
  // Mode 1 fails although it is below MaxMode, which shows that the dump skips a refused mode and
  // goes on to the next.
  if ((ModeNumber == 1) || (ModeNumber >= This->Mode->MaxMode)) {
    return EFI_UNSUPPORTED;
  }

  // Built on the stack and returned as a pool copy, since the caller has to free the information.
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION  Answer = {};
  Answer.HorizontalResolution = (ModeNumber == 0) ? 640 : 1920;
  Answer.VerticalResolution   = (ModeNumber == 0) ? 480 : 1080;
  *SizeOfInfo = sizeof (Answer);
  *Info       = static_cast<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *>(PoolAllocCopy (sizeof (Answer), &Answer));
  return EFI_SUCCESS;
}

TEST_F (ProtocolDumpsTest, GraphicsOutputShowsItsModeAndResolutions) {
  // The current mode is described by this record, with 1024 x 768, while the query for the same
  // mode 2 answers 1920 x 1080. The two differ on purpose, so the text shows which source each
  // part of the dump uses.
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION  Info = { 0, 1024, 768, PixelBitMask, { 0xFF0000, 0xFF00, 0xFF, 0xFF000000 }, 1056 };
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE     Mode = { 3, 2, &Info, sizeof (Info), 0x80000000, 0x300000 };
  EFI_GRAPHICS_OUTPUT_PROTOCOL          Gop  = { FakeQueryMode, nullptr, nullptr, &Mode };
  Fake.InstallProtocol (Device, &Gop);

  // Only the name of the pixel format and the three mask lines vary. In the resolution list the
  // numbers 0 and 2 are mode numbers, so the refused mode 1 leaves a gap and the others are not
  // renumbered.
  auto  Expected = [] (const std::u16string &Format, const std::u16string &Masks) {
    return u"  Max Mode..............: %H0x00000003%N\r\n"
           u"  Current Mode..........: %H0x00000002%N\r\n"
           u"  Frame Buffer Base.....: %H0x0000000080000000%N\r\n"
           u"  Frame Buffer Size.....: %H0x0000000000300000%N\r\n"
           u"  Mode Info Size........: %H0x0000000000000024%N\r\n"
           u"  Information\r\n"
           u"    Version.............: %H0x00000000%N\r\n"
           u"    HorizontalResolution: %H1024%N\r\n"
           u"    VerticalResolution..: %H768%N\r\n"
           u"    Pixel Format........: %H" + Format + u"%N\r\n"
           u"    Pixels / Scan Line..: %H1056%N\r\n"
           u"    Pixel Info\r\n" + Masks +
           u"  Supported Resolution List"
           u"\r\n    Resolution[%H0%N]:\r\n"
           u"      Horizontal........: %H640%N\r\n"
           u"      Vertical..........: %H480%N"
           u"\r\n    Resolution[%H2%N]:\r\n"
           u"      Horizontal........: %H1920%N\r\n"
           u"      Vertical..........: %H1080%N";
  };
  // Info keeps its masks in every row, so zeros here show that the masks are taken over for
  // PixelBitMask alone.
  const std::u16string  NoMasks = u"      RedMask...........: %H0x00000000%N\r\n"
                                  u"      GreenMask.........: %H0x00000000%N\r\n"
                                  u"      BlueMask..........: %H0x00000000%N\r\n";

  struct {
    EFI_GRAPHICS_PIXEL_FORMAT  Format;
    std::u16string             Name;
    std::u16string             Masks;
  } const  Cases[] = {
    { PixelBitMask, u"PixelBitMask",
      u"      RedMask...........: %H0x00FF0000%N\r\n"
      u"      GreenMask.........: %H0x0000FF00%N\r\n"
      u"      BlueMask..........: %H0x000000FF%N\r\n" },
    { PixelBltOnly, u"PixelBltOnly", NoMasks },
    { PixelBlueGreenRedReserved8BitPerColor, u"PixelBlueGreenRedReserved8BitPerColor", NoMasks },
    { PixelFormatMax, u"<null string>", NoMasks },
  };

  for (const auto &Case : Cases) {
    // Changed in place: the protocol reaches this record through Mode, so the next dump sees the
    // new format without another install.
    Info.PixelFormat = Case.Format;
    EXPECT_EQ (Dump (gEfiGraphicsOutputProtocolGuid, TRUE), Expected (Case.Name, Case.Masks));
  }

  EXPECT_EQ (Dump (gEfiGraphicsOutputProtocolGuid, FALSE), u"GraphicsOutput");
  Device = Fake.CreateHandle ();
  EXPECT_EQ (Dump (gEfiGraphicsOutputProtocolGuid, FALSE), u"(null)");
}

// ---------------------------------------------------------------------------
// PCI.
// ---------------------------------------------------------------------------

EFI_STATUS  gBridgeAttributesStatus = EFI_SUCCESS;
// The list that the fake bridge returns, or null to make the request fail. It points into a vector
// of the test, so it must be set back to null before that vector is gone.
UINT8       *gBridgeResources       = nullptr;

EFI_STATUS
EFIAPI
FakeBridgeAttributes (
  IN  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL  *This,
  OUT UINT64                           *Supports,
  OUT UINT64                           *Attributes
  )
{
  *Supports   = 0x1F;
  *Attributes = 0x0C;
  // The outputs are filled even when the status is an error. A dump that ignored the status would
  // print them, and the last check of the test would fail.
  return gBridgeAttributesStatus;
}

EFI_STATUS
EFIAPI
FakeBridgeConfiguration (
  IN  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL  *This,
  OUT VOID                             **Resources
  )
{
  *Resources = gBridgeResources;
  // The list is handed out in place and is not a pool copy, so the caller may read it but not free
  // it.
  return (gBridgeResources != nullptr) ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

/// Appends a QWORD address-space descriptor at an odd offset, as lists
/// put them.
void
AddQword (
  std::vector<UINT8>  &List,
  UINT8               Type,
  UINT8               Flag,
  UINT64              Minimum,
  UINT64              Maximum,
  UINT64              Granularity
  )
{
  // Writes 46 bytes: a tag, a two-byte length of 43 and the 43 bytes it counts. The list starts
  // with one pad byte, so descriptors begin at 1, 47, 93 and so on, all odd.
  size_t  At = List.size ();

  List.resize (At + 46);
  List[At]     = 0x8A;
  List[At + 1] = 43;
  List[At + 3] = Type;
  List[At + 5] = Flag;
  // Copied by bytes because these 64-bit fields are not aligned in the list. Fields that are not
  // written, such as the translation offset, stay zero from the resize.
  std::memcpy (&List[At + 6], &Granularity, 8);
  std::memcpy (&List[At + 14], &Minimum, 8);
  std::memcpy (&List[At + 22], &Maximum, 8);
}

TEST_F (ProtocolDumpsTest, RootBridgesListTheirResources) {
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL  Bridge = {};
  Bridge.ParentHandle  = reinterpret_cast<EFI_HANDLE>(static_cast<UINTN>(0xBEE0));
  Bridge.GetAttributes = FakeBridgeAttributes;
  Bridge.Configuration = FakeBridgeConfiguration;
  Bridge.SegmentNumber = 1;
  Fake.InstallProtocol (Device, &Bridge);

  std::vector<UINT8>  List (1);   // a pad byte, so that the descriptors are unaligned
  AddQword (List, 2, 0, 0, 0xFF, 0);
  AddQword (List, 0, 6, 0x80000000, 0xBFFFFFFF, 32);
  AddQword (List, 1, 3, 0x6000, 0xFFFF, 0);
  AddQword (List, 0xC0, 1, 0x1000, 0x1FFF, 8);   // a vendor type: no label
  List.push_back (0x79);                          // the end tag stops the walk
  List.push_back (0);
  // Lies behind the end tag and must not show up in the expected text.
  AddQword (List, 0, 0, 1, 2, 3);
  // Taken after the last append, since a growing vector may move its storage. The added 1 skips
  // the pad byte.
  gBridgeResources = List.data () + 1;

  const std::u16string  Head = u"  ParentHandle..: %HBEE0%N\r\n"
                               u"  Segment #.....: %H1%N\r\n";
  const std::u16string  Attributes = u"  Attributes....: %HC%N\r\n"
                                     u"  Supports......: %H1F%N\r\n";
  // Numbers are in hexadecimal, so a granularity of 32 shows as 20. The vendor type brings neither
  // a label nor a line break and therefore continues the line of the I/O range.
  const std::u16string  Resources =
    u"   Type  Flag  Base              Limit             Gran\r\n"
    u"   ====  ====  ================  ================  ===="
    u"\r\n   BUS : %H00    0000000000000000  00000000000000FF  00%N"
    u"\r\n   MEM : %H06    0000000080000000  00000000BFFFFFFF  20%N"
    u"\r\n   IO  : %H03    0000000000006000  000000000000FFFF  00%N"
    u"%H01    0000000000001000  0000000000001FFF  08%N";

  EXPECT_EQ (Dump (gEfiPciRootBridgeIoProtocolGuid, TRUE), Head + Attributes + Resources);
  EXPECT_EQ (Dump (gEfiPciRootBridgeIoProtocolGuid, FALSE), u"PciRootBridgeIo");

  // With both requests failing, only the fields read straight from the protocol are left, and the
  // dump still succeeds.
  gBridgeAttributesStatus = EFI_UNSUPPORTED;
  gBridgeResources        = nullptr;
  EXPECT_EQ (Dump (gEfiPciRootBridgeIoProtocolGuid, TRUE), Head);
  gBridgeAttributesStatus = EFI_SUCCESS;
}

// The configuration space of the fake device, filled by the test and read through FakeConfigRead.
UINT8  gConfigSpace[256];

EFI_STATUS
EFIAPI
FakeConfigRead (
  IN     EFI_PCI_IO_PROTOCOL        *This,
  IN     EFI_PCI_IO_PROTOCOL_WIDTH  Width,
  IN     UINT32                     Offset,
  IN     UINTN                      Count,
  IN OUT VOID                       *Buffer
  )
{
  // Accepts byte reads that stay within the 256 bytes. A dump that read in another width or past
  // the end would get an error and not the expected text.
  if ((Width != EfiPciIoWidthUint8) || (Offset + Count > sizeof (gConfigSpace))) {
    return EFI_INVALID_PARAMETER;
  }

  std::memcpy (Buffer, gConfigSpace + Offset, Count);
  return EFI_SUCCESS;
}

EFI_STATUS
EFIAPI
FakeGetLocation (
  IN  EFI_PCI_IO_PROTOCOL  *This,
  OUT UINTN                *SegmentNumber,
  OUT UINTN                *BusNumber,
  OUT UINTN                *DeviceNumber,
  OUT UINTN                *FunctionNumber
  )
{
  *SegmentNumber  = 0;
  *BusNumber      = 2;
  *DeviceNumber   = 0x1F;
  *FunctionNumber = 3;
  return EFI_SUCCESS;
}

TEST_F (ProtocolDumpsTest, PciFunctionsShowTheirConfigurationHeader) {
  EFI_PCI_IO_PROTOCOL  PciIo = {};
  PciIo.Pci.Read   = FakeConfigRead;
  PciIo.GetLocation = FakeGetLocation;
  PciIo.RomSize    = 0x10000;
  PciIo.RomImage   = reinterpret_cast<VOID *>(static_cast<UINTN>(0xC0000));
  Fake.InstallProtocol (Device, &PciIo);

  // Gives each byte its own offset as its value, so a byte shown in the wrong place is noticed.
  // The identity and class bytes are overwritten afterwards.
  for (size_t Index = 0; Index < sizeof (gConfigSpace); Index++) {
    gConfigSpace[Index] = static_cast<UINT8>(Index);
  }

  // Vendor and device id are stored low byte first: 86 80 reads as 8086 and 18 29 as 2918. The
  // class code is different, its three bytes are shown in the order in which they are stored.
  const UINT8  Identity[] = { 0x86, 0x80, 0x18, 0x29 };
  std::memcpy (gConfigSpace, Identity, sizeof (Identity));
  gConfigSpace[9]  = 0x01;
  gConfigSpace[10] = 0x06;
  gConfigSpace[11] = 0x0C;

  std::u16string  Expected = u"  Segment #.....: 00\r\n"
                             u"  Bus #.........: 02\r\n"
                             u"  Device #......: 1F\r\n"
                             u"  Function #....: 03\r\n"
                             u"  ROM Size......: 10000\r\n"
                             u"  ROM Location..: 000C0000\r\n"
                             u"  Vendor ID.....: 8086\r\n"
                             u"  Device ID.....: 2918\r\n"
                             u"  Class Code....: 01 06 0C\r\n"
                             u"  Configuration Header :";
  // The header is the first 64 bytes, shown as four rows of 16 without spaces between the bytes.
  // The text is built from the array after the overwrites, so it includes them.
  for (size_t Index = 0; Index < 64; Index++) {
    char  Byte[3];
    std::snprintf (Byte, sizeof (Byte), "%02X", gConfigSpace[Index]);
    if ((Index % 16) == 0) {
      Expected += u"\r\n       ";
    }

    Expected += std::u16string (Byte, Byte + 2);
  }

  EXPECT_EQ (Dump (gEfiPciIoProtocolGuid, TRUE), Expected);
  EXPECT_EQ (Dump (gEfiPciIoProtocolGuid, FALSE), u"(null)");
}

// ---------------------------------------------------------------------------
// USB, debug support, partitions, the supported revision.
// ---------------------------------------------------------------------------

EFI_STATUS  gInterfaceStatus = EFI_SUCCESS;

EFI_STATUS
EFIAPI
FakeInterfaceDescriptor (
  IN  EFI_USB_IO_PROTOCOL           *This,
  OUT EFI_USB_INTERFACE_DESCRIPTOR  *InterfaceDescriptor
  )
{
  *InterfaceDescriptor = { 9, 4, 1, 0, 2, 0x08, 0x06, 0x50, 0 };
  // The descriptor is filled in on failure as well, so the null result expected for a device error
  // shows that the dump obeys the status.
  return gInterfaceStatus;
}

TEST_F (ProtocolDumpsTest, UsbInterfacesShowTheirDescriptor) {
  EFI_USB_IO_PROTOCOL  UsbIo = {};
  UsbIo.UsbGetInterfaceDescriptor = FakeInterfaceDescriptor;
  Fake.InstallProtocol (Device, &UsbIo);

  EXPECT_EQ (Dump (gEfiUsbIoProtocolGuid, TRUE),
             u"  Interface Number #.....: 01\r\n"
             u"  Interface Class #......: 08\r\n"
             u"  Interface Subclass #...: 06\r\n"
             u"  Interface Protocol #...: 50");
  EXPECT_EQ (Dump (gEfiUsbIoProtocolGuid, FALSE), u"(null)");

  // A failing descriptor request makes the whole dump null, not an empty or partial text. The
  // status is global and is put back afterwards.
  gInterfaceStatus = EFI_DEVICE_ERROR;
  EXPECT_EQ (Dump (gEfiUsbIoProtocolGuid, TRUE), u"(null)");
  gInterfaceStatus = EFI_SUCCESS;
}

TEST_F (ProtocolDumpsTest, DebugSupportNamesItsInstructionSet) {
  EFI_DEBUG_SUPPORT_PROTOCOL  Debug = {};
  Fake.InstallProtocol (Device, &Debug);

  // Three values have a name in the dump. The others, 0x8664 among them, are shown as a number
  // with four digits.
  struct {
    UINT32          Isa;
    const char16_t  *Expected;
  } const  Cases[] = {
    { 0x014C, u"  Isa = IA-32"            },
    { 0x0200, u"  Isa = IPF"              },
    { 0x0EBC, u"  Isa = EBC"              },
    { 0x8664, u"  Unknown (%H0x8664%N)"   },
    { 0x0001, u"  Unknown (%H0x0001%N)"   },
  };

  for (const auto &Case : Cases) {
    // The cast allows values outside the enumeration, which the row with 0x0001 needs.
    Debug.Isa = static_cast<EFI_INSTRUCTION_SET_ARCHITECTURE>(Case.Isa);
    EXPECT_EQ (Dump (gEfiDebugSupportProtocolGuid, TRUE), Case.Expected);
  }

  EXPECT_EQ (Dump (gEfiDebugSupportProtocolGuid, FALSE), u"(null)");
}

TEST_F (ProtocolDumpsTest, PartitionsShowTheirTypeAndSystemFlag) {
  EFI_PARTITION_INFO_PROTOCOL  Partition = {};
  Fake.InstallProtocol (Device, &Partition);

  // The system flag counts as set only when it is exactly 1, so 2 reads as No. An unknown
  // partition type drops the whole text, even with a valid flag.
  struct {
    UINT32          Type;
    UINT8           System;
    const char16_t  *Expected;
  } const  Cases[] = {
    { 0, 0, u"  Partition Type       : Other\r\n  EFI System Partition : No"  },
    { 1, 1, u"  Partition Type       : MBR\r\n  EFI System Partition : Yes"   },
    { 2, 2, u"  Partition Type       : GPT\r\n  EFI System Partition : No"    },
    { 3, 1, u"(null)"                                                          },
  };

  for (const auto &Case : Cases) {
    Partition.Type   = Case.Type;
    Partition.System = Case.System;
    EXPECT_EQ (Dump (gEfiPartitionInfoProtocolGuid, TRUE), Case.Expected);
  }

  EXPECT_EQ (Dump (gEfiPartitionInfoProtocolGuid, FALSE), u"(null)");
}

TEST_F (ProtocolDumpsTest, SupportedRevisionIsShownInBothForms) {
  EFI_SUPPORTED_EFI_SPEC_VERSION  Version = { 0x0002000A };
  Fake.InstallProtocol (Device, &Version);

  // The version is shown the same way in both forms, while other protocols here give null or a
  // fixed word in the short form.
  EXPECT_EQ (Dump (gEfiSupportedEfiSpecVersionGuid, TRUE), u"0x0002000A");
  EXPECT_EQ (Dump (gEfiSupportedEfiSpecVersionGuid, FALSE), u"0x0002000A");
}

// ---------------------------------------------------------------------------
// EDID and driver overrides.
// ---------------------------------------------------------------------------

TEST_F (ProtocolDumpsTest, EdidBlocksAreDumpedWhenTheyHaveBytes) {
  UINT8                         Bytes[20] = { 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 'A', 'B' };
  EFI_EDID_DISCOVERED_PROTOCOL  Discovered = { sizeof (Bytes), Bytes };
  // An empty block with a null data pointer: the size line is expected, but no data heading and no
  // rows, so the pointer is not touched.
  EFI_EDID_ACTIVE_PROTOCOL      Active     = { 0, nullptr };
  Fake.InstallProtocol (Device, &Discovered);
  Fake.InstallProtocol (Device, &Active);

  // The expected rows come from the shell library's own hex dump with an indent of 4. This test
  // thus checks that the dump uses that layout and does not fix the layout itself.
  CHAR16          *HexDump = HexDumpAppendToString (nullptr, 4, 0, sizeof (Bytes), Bytes);
  std::u16string  Rows (HexDump);
  PoolFree (HexDump);

  EXPECT_EQ (Dump (gEfiEdidDiscoveredProtocolGuid, TRUE),
             u"  EDID Discovered Size : %H0x00000014%N\r\n  EDID Discovered Data :\r\n" + Rows);
  EXPECT_EQ (Dump (gEfiEdidActiveProtocolGuid, TRUE), u"  EDID Active Size : %H0x00000000%N\r\n");
  EXPECT_EQ (Dump (gEfiEdidDiscoveredProtocolGuid, FALSE), u"EDIDDiscovered");
  EXPECT_EQ (Dump (gEfiEdidActiveProtocolGuid, FALSE), u"EDIDActive");
}

std::vector<EFI_HANDLE>  gOverrideDrivers;

// Steps through gOverrideDrivers by the handle passed in. Null gives the first driver, a listed
// handle gives the one after it. With two drivers, passing the second makes Next 2 and ends the
// walk. An unknown handle runs past the end and gives EFI_NOT_FOUND as well.
EFI_STATUS
EFIAPI
FakeGetDriver (
  IN     EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL  *This,
  IN OUT EFI_HANDLE                                 *DriverImageHandle
  )
{
  size_t  Next = 0;

  if (*DriverImageHandle != nullptr) {
    while ((Next < gOverrideDrivers.size ()) && (gOverrideDrivers[Next] != *DriverImageHandle)) {
      Next++;
    }

    Next++;
  }

  if (Next >= gOverrideDrivers.size ()) {
    return EFI_NOT_FOUND;
  }

  *DriverImageHandle = gOverrideDrivers[Next];
  return EFI_SUCCESS;
}

// Ignores the handle passed in and therefore never reports an end. The list must hold at least one
// driver when this is called.
EFI_STATUS
EFIAPI
RepeatFirstDriver (
  IN     EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL  *This,
  IN OUT EFI_HANDLE                                 *DriverImageHandle
  )
{
  *DriverImageHandle = gOverrideDrivers[0];
  return EFI_SUCCESS;
}

TEST_F (ProtocolDumpsTest, DriverOverridesListEachDriverOnce) {
  EFI_LOADED_IMAGE_PROTOCOL                  Loaded   = {};
  EFI_BUS_SPECIFIC_DRIVER_OVERRIDE_PROTOCOL  Override = { FakeGetDriver };
  Loaded.FilePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(mPath);
  Fake.InstallProtocol (Device, &Override);

  gOverrideDrivers = { Fake.CreateHandle (), Fake.CreateHandle () };
  // Both drivers share one loaded image record and so the same path text. The handle numbers are
  // what tells their lines apart.
  Fake.InstallProtocol (gOverrideDrivers[0], &Loaded);
  Fake.InstallProtocol (gOverrideDrivers[1], &Loaded);
  gPathText = u"\\Rom.efi";

  char  Numbers[40];
  // Asks for the numbers instead of assuming them, since other handles exist already. Cutting the
  // text at fixed places works as long as both numbers have two digits, that is, below 0x100.
  std::snprintf (Numbers, sizeof (Numbers), "%02X %02X", static_cast<unsigned>(HandleToIndex (gOverrideDrivers[0])),
                 static_cast<unsigned>(HandleToIndex (gOverrideDrivers[1])));
  const std::u16string  First (Numbers, Numbers + 2);
  const std::u16string  Second (Numbers + 3, Numbers + 5);

  EXPECT_EQ (Dump (gEfiBusSpecificDriverOverrideProtocolGuid, TRUE),
             u"     Drv[" + First + u"] File:%H\\Rom.efi%N\r\n     Drv[" + Second + u"] File:%H\\Rom.efi%N");
  EXPECT_EQ (Dump (gEfiBusSpecificDriverOverrideProtocolGuid, FALSE), u"(null)");

  // A bus that keeps giving the same driver does not hang the dump.
  Override.GetDriver = RepeatFirstDriver;
  EXPECT_EQ (Dump (gEfiBusSpecificDriverOverrideProtocolGuid, TRUE), u"     Drv[" + First + u"] File:%H\\Rom.efi%N");

  gOverrideDrivers.clear ();
  Override.GetDriver = FakeGetDriver;
  // No drivers at all gives an empty text, not null, because the protocol itself is present.
  EXPECT_EQ (Dump (gEfiBusSpecificDriverOverrideProtocolGuid, TRUE), u"");
}

// ---------------------------------------------------------------------------
// Firmware management.
// ---------------------------------------------------------------------------

struct FAKE_FIRMWARE {
  UINT32                                      Version;
  std::vector<EFI_FIRMWARE_IMAGE_DESCRIPTOR>  Images;
  // Bytes per descriptor, both as reported and as copied. It must not exceed the size of the
  // descriptor structure, since that many bytes are read from each image.
  UINTN                                       Stride;
};

FAKE_FIRMWARE  gFirmware;

EFI_STATUS
EFIAPI
FakeGetImageInfo (
  IN     EFI_FIRMWARE_MANAGEMENT_PROTOCOL  *This,
  IN OUT UINTN                             *ImageInfoSize,
  IN OUT EFI_FIRMWARE_IMAGE_DESCRIPTOR     *ImageInfo,
  OUT    UINT32                            *DescriptorVersion,
  OUT    UINT8                             *DescriptorCount,
  OUT    UINTN                             *DescriptorSize,
  OUT    UINT32                            *PackageVersion,
  OUT    CHAR16                            **PackageVersionName
  )
{
  // For two images of 88 bytes this is 176. A caller that passes a smaller size gets the needed
  // one back and has to call again with a buffer of that size.
  UINTN  Needed = gFirmware.Images.size () * gFirmware.Stride;

  if (*ImageInfoSize < Needed) {
    *ImageInfoSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }

  for (size_t Index = 0; Index < gFirmware.Images.size (); Index++) {
    // Copies just the first Stride bytes of each descriptor. Later versions add fields at the end,
    // so the prefix is a descriptor of the older version.
    std::memcpy (reinterpret_cast<UINT8 *>(ImageInfo) + Index * gFirmware.Stride, &gFirmware.Images[Index], gFirmware.Stride);
  }

  *ImageInfoSize      = Needed;
  *DescriptorVersion  = gFirmware.Version;
  *DescriptorCount    = static_cast<UINT8>(gFirmware.Images.size ());
  *DescriptorSize     = gFirmware.Stride;
  *PackageVersion     = 0x00010002;
  *PackageVersionName = static_cast<CHAR16 *>(PoolAllocCopy (sizeof (u"Pkg 1.2"), u"Pkg 1.2"));
  return EFI_SUCCESS;
}

TEST_F (ProtocolDumpsTest, FirmwareImagesAreListedByDescriptorVersion) {
  EFI_FIRMWARE_MANAGEMENT_PROTOCOL  Fmp = {};
  Fmp.GetImageInfo = FakeGetImageInfo;
  Fake.InstallProtocol (Device, &Fmp);

  EFI_FIRMWARE_IMAGE_DESCRIPTOR  Image = {};
  Image.ImageTypeId                 = kNamelessGuid;
  Image.ImageId                     = 0x1122334455667788ULL;
  Image.ImageIdName                 = const_cast<CHAR16 *>(u"Main");
  Image.Version                     = 7;
  Image.VersionName                 = const_cast<CHAR16 *>(u"v7");
  Image.Size                        = 0x200000;
  Image.AttributesSupported         = 0x1F;
  Image.Compatibilities             = 1;
  Image.LowestSupportedImageVersion = 5;
  Image.LastAttemptVersion          = 6;
  Image.LastAttemptStatus           = 1;
  Image.HardwareInstance            = 9;

  // Builds the lines before the first image. The doubled percent signs survive snprintf as single
  // ones, which the dump leaves in its text as colour marks.
  auto  Header = [] (size_t Size, UINT32 Version, UINT32 Count, size_t Stride) {
    char  Text[400];
    std::snprintf (Text, sizeof (Text),
                   "  ImageInfoSize: %%H0x%016zX%%N\r\n  DescriptorVersion: %%H%u%%N\r\n  DescriptorCount : %%H%u%%N\r\n"
                   "  DescriptorSize : %%H0x%zX%%N\r\n  PackageVersion : %%H0x00010002%%N\r\n  PackageVersionName : %%HPkg 1.2%%N\r\n",
                   Size, Version, Count, Stride);
    return std::u16string (Text, Text + std::strlen (Text));
  };
  // The lines that every descriptor version has. Index is the position in the list and counts from
  // 0, while ImageIndex is the value stored in the descriptor, and the two differ in most rows.
  auto  Block = [] (unsigned Index, unsigned ImageIndex, const std::u16string &Attributes,
                   const std::u16string &ImageId = u"1122334455667788") {
    char  Text[40];
    std::snprintf (Text, sizeof (Text), "%u%%N]:\r\n", Index);
    std::u16string  Number (Text, Text + std::strlen (Text));
    std::snprintf (Text, sizeof (Text), "%u", ImageIndex);
    return u"  ImageInfo[%H" + Number +
           u"  =============\r\n"
           u"    ImageIndex                  : %H" + std::u16string (Text, Text + std::strlen (Text)) + u"%N\r\n"
           u"    ImageTypeId                 : %H7A6B5C4D-3E2F-4A1B-9C8D-7E6F5A4B3C2D%N\r\n"
           u"    ImageId                     : %H" + ImageId + u"%N\r\n"
           u"    ImageIdName                 : %HMain%N\r\n"
           u"    Version                     : %H0x00000007%N\r\n"
           u"    VersionName                 : %Hv7%N\r\n"
           u"    Size                        : %H0x0000000000200000%N\r\n"
           u"    AttributesSupported         : %H0x000000000000001F%N\r\n"
           u"    AttributesSetting           : %H" + Attributes + u"%N\r\n"
           u"    Compatibilities             : %H0x0000000000000001%N\r\n";
  };
  const std::u16string  Lowest = u"    LowestSupportedImageVersion : %H0x00000005%N\r\n";
  const std::u16string  Last   = u"    LastAttemptVersion          : %H0x00000006%N\r\n"
                                 u"    LastAttemptStatus           : %H0x00000001%N\r\n"
                                 u"    HardwareInstance            : %H0x00000009%N\r\n";
  const std::u16string  NotUnique = u"  The ImageId value for each Firmware Image is not unique.\r\n";

  // Two images of one ImageId, addressed by indexes 1 and 2.
  EFI_FIRMWARE_IMAGE_DESCRIPTOR  Second = Image;
  Image.ImageIndex         = 1;
  Image.AttributesSetting  = 0;
  Second.ImageIndex        = 2;
  // The names of the set bits are listed inside brackets, in the order expected below. The first
  // image has no bit set and shows None.
  Second.AttributesSetting = IMAGE_ATTRIBUTE_IMAGE_UPDATABLE | IMAGE_ATTRIBUTE_IN_USE | IMAGE_ATTRIBUTE_UEFI_IMAGE;
  const std::u16string  SecondAttributes = u"( IMAGE_ATTRIBUTE_IMAGE_UPDATABLE IMAGE_ATTRIBUTE_IN_USE IMAGE_ATTRIBUTE_UEFI_IMAGE )";

  // Each version pairs with the length of its descriptor on a platform with 8-byte pointers.
  // Version 2 adds the lowest supported version, version 3 three more lines, and version 4 is
  // longer but adds nothing to the text.
  struct {
    UINT32          Version;
    UINTN           Stride;
    std::u16string  Extra;
  } const  Cases[] = {
    { 1, 88,  u""            },
    { 2, 96,  Lowest         },
    { 3, 112, Lowest + Last  },
    { 4, 120, Lowest + Last  },
  };

  for (const auto &Case : Cases) {
    gFirmware = { Case.Version, { Image, Second }, Case.Stride };
    // Both images share an ImageId while their indexes are not zero, so the closing note about ids
    // that are not unique is expected in every row.
    EXPECT_EQ (Dump (gEfiFirmwareManagementProtocolGuid, TRUE),
               Header (2 * Case.Stride, Case.Version, 2, Case.Stride) + Block (0, 1, u"None") + Case.Extra +
               Block (1, 2, SecondAttributes) + Case.Extra + NotUnique)
      << Case.Version;
  }

  // Unique ids, or ids that are not used for addressing, are not reported.
  Second.ImageId = 1;
  gFirmware      = { 4, { Image, Second }, 120 };
  EXPECT_EQ (Dump (gEfiFirmwareManagementProtocolGuid, TRUE),
             Header (240, 4, 2, 120) + Block (0, 1, u"None") + Lowest + Last + Block (1, 2, SecondAttributes, u"0000000000000001") +
             Lowest + Last);
  Image.ImageIndex  = 0;
  // Copied after the index was set to 0, so both images have the same id and no index, and the
  // note is absent.
  Second            = Image;
  gFirmware         = { 4, { Image, Second }, 120 };
  EXPECT_EQ (Dump (gEfiFirmwareManagementProtocolGuid, TRUE),
             Header (240, 4, 2, 120) + Block (0, 0, u"None") + Lowest + Last + Block (1, 0, u"None") + Lowest + Last);

  // A descriptor version above 4 is not interpreted, and the long form gives null. The short form
  // is a fixed word and does not depend on the version.
  gFirmware = { 5, { Image }, 120 };
  EXPECT_EQ (Dump (gEfiFirmwareManagementProtocolGuid, TRUE), u"(null)");
  EXPECT_EQ (Dump (gEfiFirmwareManagementProtocolGuid, FALSE), u"FirmwareManagement");
  gFirmware = {};
}

} // namespace
} // namespace HandleParsingTest
