/** @file
  Searching sections: instances, GUID-defined sections searched in place
  or skipped, corrupt section lengths, and the cache of extracted
  sections.
**/

#include "FwVolFixture.h"

#include <Ppi/Decompress.h>

namespace Kov::Test {
namespace {

// Checks the section search at two levels. Some tests build a volume and ask through its file
// handle, with OnlyFile and SectionByte reducing the answer to one byte; others give hand-written
// bytes straight to SearchSections. The cache test puts FakeDecompress behind the decompress PPI
// and counts its calls, so a cached answer shows as a count that does not grow. The count and the
// output buffer are globals shared by all calls, so the count is reset before each measurement.
class FwVolSectionsTest : public FwVolFixture {
protected:
  EFI_PEI_FILE_HANDLE
  OnlyFile (
    UINT8  *Volume
    )
  {
    EFI_PEI_FILE_HANDLE  File = nullptr;

    EXPECT_EQ (PeiFfsFindNextFile (Services (), EFI_FV_FILETYPE_ALL, Volume, &File), EFI_SUCCESS);
    return File;
  }

  // The first data byte of the Instance-th section of Type, or -1.
  int
  SectionByte (
    EFI_PEI_FILE_HANDLE  File,
    EFI_SECTION_TYPE     Type,
    UINTN                Instance = 0,
    UINT32               *AuthenticationStatus = nullptr
    )
  {
    VOID    *Data = nullptr;
    UINT32  Authentication = 0;

    if (PeiFfsFindSectionData3 (Services (), Type, Instance, File, &Data, &Authentication) != EFI_SUCCESS) {
      // No data byte can equal -1, because bytes come back as 0 to 255.
      return -1;
    }

    if (AuthenticationStatus != nullptr) {
      *AuthenticationStatus = Authentication;
    }

    return *static_cast<UINT8 *>(Data);
  }
};

TEST_F (FwVolSectionsTest, InstancesCountAcrossGuidedSections)
{
  UINT8                *Volume = AddVolume (
                                   "file gFirst freeform\n"
                                   "  raw-hex 11\n"
                                   "  guided gSecond auth-status-valid\n    raw-hex 22\n  end\n"
                                   "  raw-hex 33\n"
                                   "  depex TRUE\n"
                                   "end\n"
                                   );
  EFI_PEI_FILE_HANDLE  File   = OnlyFile (Volume);
  UINT32               Authentication = 0;
  VOID                 *Data;

  // The numbering follows the data through the nesting: 0x11 is instance 0, 0x22 inside the guided
  // section is 1, and 0x33 after it is 2.
  EXPECT_EQ (SectionByte (File, EFI_SECTION_RAW, 0), 0x11);
  EXPECT_EQ (SectionByte (File, EFI_SECTION_RAW, 1, &Authentication), 0x22);
  // The section declares a valid authentication status, but this test installs nothing that
  // verifies it, so the data counts as signed and not tested.
  EXPECT_EQ (Authentication, (UINT32)(EFI_AUTH_STATUS_IMAGE_SIGNED | EFI_AUTH_STATUS_NOT_TESTED));
  EXPECT_EQ (SectionByte (File, EFI_SECTION_RAW, 2), 0x33);
  EXPECT_EQ (SectionByte (File, EFI_SECTION_RAW, 3), -1);
  // 0x06 is the dependency opcode for TRUE, the first byte of the expression.
  EXPECT_EQ (SectionByte (File, EFI_SECTION_PEI_DEPEX), 0x06);
  ASSERT_EQ (PeiFfsFindSectionData (Services (), EFI_SECTION_RAW, File, &Data), EFI_SUCCESS);
  EXPECT_EQ (*static_cast<UINT8 *>(Data), 0x11);
}

TEST_F (FwVolSectionsTest, SectionThatNeedsProcessingIsSkippedWithoutItsPpi)
{
  UINT8  *Volume = AddVolume (
                     "file gFirst freeform\n"
                     "  guided gSecond processing-required\n    raw-hex 22\n  end\n"
                     "  raw-hex 33\n"
                     "end\n"
                     );

  // The guided content takes up no instance number, so 0x33 is already instance 0.
  EXPECT_EQ (SectionByte (OnlyFile (Volume), EFI_SECTION_RAW), 0x33);
}

// Sections written by hand, searched directly: each case's bytes and the
// raw section data expected first, or -1.
struct SECTION_CASE {
  const char            *Name;
  std::vector<UINT8>    Bytes;
  int                   Expected;
};

TEST_F (FwVolSectionsTest, SectionLengthsAreCheckedAgainstTheirContainer)
{
  // A section starts with its three size bytes, lowest first, and its type; the sound case is a
  // four-byte header and one data byte, five in all. Where a sound raw section follows a bad one,
  // -1 shows that the search does not go on to it.
  const SECTION_CASE  Cases[] = {
    { "sound",                { 0x05, 0x00, 0x00, 0x19, 0x44 },                              0x44 },
    { "zero size",            { 0x00, 0x00, 0x00, 0x15, 0x05, 0x00, 0x00, 0x19, 0x44 },      -1 },
    { "shorter than header",  { 0x02, 0x00, 0x00, 0x15, 0x05, 0x00, 0x00, 0x19, 0x44 },      -1 },
    { "past the end",         { 0x09, 0x00, 0x00, 0x19, 0x44 },                              -1 },
    { "truncated header",     { 0x05, 0x00 },                                                -1 },
    { "large size too small", { 0xFF, 0xFF, 0xFF, 0x19, 0x10, 0x00, 0x00, 0x00, 0x44 },      -1 },
    // A GUID-defined section whose data would start inside its own header
    // held itself: searching it in place never ended.
    { "guided data inside its header", { 0x18, 0x00, 0x00, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                         0x00, 0x00, 0x00, 0x00 },                              -1 },
  };

  for (const auto &Case : Cases) {
    // Remaining counts the wanted match itself, so 1 asks for the first and Instance + 1 for a
    // later one.
    UINTN   Remaining = 1;
    VOID    *Data     = nullptr;
    UINT32  Authentication = 0;
    auto    Status    = SearchSections (Services (), EFI_SECTION_RAW, &Remaining, Case.Bytes.data (),
                                        Case.Bytes.size (), &Data, nullptr, &Authentication, TRUE);

    // Data is read only on success, since a failed search may leave it null.
    EXPECT_EQ (Status == EFI_SUCCESS ? *static_cast<UINT8 *>(Data) : -1, Case.Expected) << Case.Name;
  }
}

// A decompression that "expands" a compression section into a raw section
// holding the section's first data byte, counting its calls.
UINTN  mDecompressCalls;
// Static storage, because the search returns a pointer into this buffer after the call has ended.
// Each decompression overwrites it.
UINT8  mExpanded[8];

EFI_STATUS
EFIAPI
FakeDecompress (
  CONST EFI_PEI_DECOMPRESS_PPI *, CONST EFI_COMPRESSION_SECTION *Section, VOID **Output, UINTN *OutputSize
  )
{
  mDecompressCalls++;
  // Only the lowest size byte is written; the two above it stay zero from static initialization,
  // which gives a size of 5.
  mExpanded[0] = 5;
  mExpanded[3] = EFI_SECTION_RAW;
  // Section + 1 skips the nine-byte compression header and lands on the data byte.
  mExpanded[4] = reinterpret_cast<const UINT8 *>(Section + 1)[0];
  *Output      = mExpanded;
  *OutputSize  = 5;
  return EFI_SUCCESS;
}

EFI_PEI_DECOMPRESS_PPI  mDecompress = { FakeDecompress };

TEST_F (FwVolSectionsTest, ExtractedSectionsAreCachedUntilOverwritten)
{
  EFI_PEI_PPI_DESCRIPTOR  Descriptor = {
    EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
    const_cast<EFI_GUID *>(&gEfiPeiDecompressPpiGuid), &mDecompress
  };
  // Seventeen compression sections (9-byte header, one data byte), each
  // padded to 12 bytes.
  std::vector<UINT8>      Bytes;

  // Section Index starts at offset 12 * Index and carries 0x60 + Index, so the bytes run from 0x60
  // to 0x70. The size of 0x0A leaves out the two padding bytes.
  for (UINT8 Index = 0; Index < 17; Index++) {
    Bytes.insert (Bytes.end (), { 0x0A, 0x00, 0x00, EFI_SECTION_COMPRESSION, 1, 0, 0, 0, 1, (UINT8)(0x60 + Index), 0, 0 });
  }

  ASSERT_EQ (PeiInstallPpi (Services (), &Descriptor), EFI_SUCCESS);
  mDecompressCalls = 0;

  auto  Search = [&] (UINTN Instance) {
                   UINTN   Remaining = Instance + 1;
                   VOID    *Data     = nullptr;
                   UINT32  Authentication = 0;

                   // The length of 12 confines the search to the first section.
                   EXPECT_EQ (SearchSections (Services (), EFI_SECTION_RAW, &Remaining, Bytes.data (), 12, &Data,
                                              nullptr, &Authentication, FALSE), EFI_SUCCESS);
                   return Data == nullptr ? -1 : *static_cast<UINT8 *>(Data);
                 };

  EXPECT_EQ (Search (0), 0x60);
  EXPECT_EQ (Search (0), 0x60);
  // The second search gave the same byte without another decompression.
  EXPECT_EQ (mDecompressCalls, 1U);

  // Sixteen other sections overwrite the slot round robin.
  for (UINTN Index = 1; Index < 17; Index++) {
    UINTN   Remaining = 1;
    VOID    *Data     = nullptr;
    UINT32  Authentication = 0;

    // Each pass gives a different address within Bytes, so it brings a section the cache has not
    // seen.
    ASSERT_EQ (SearchSections (Services (), EFI_SECTION_RAW, &Remaining, Bytes.data () + 12 * Index, 12, &Data,
                               nullptr, &Authentication, FALSE), EFI_SUCCESS);
  }

  // Seventeen sections went through, but the count stops at the number of slots.
  EXPECT_EQ (Private.SectionCache.Count, (UINTN)PEI_SECTION_CACHE_SLOTS);
  mDecompressCalls = 0;
  // The shared buffer now holds 0x70 from the last section, so reading 0x60 needs a new
  // decompression, which the count confirms.
  EXPECT_EQ (Search (0), 0x60);
  EXPECT_EQ (mDecompressCalls, 1U);
}

} // namespace
} // namespace Kov::Test
