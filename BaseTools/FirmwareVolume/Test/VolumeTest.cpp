/** @file
  Building volumes from descriptions: the volume header bytes, the files
  and their checksums as the early phase reads them, the alignment and
  rebasing of images where they will run, the a-priori file, the extended
  header, GUID-defined sections, and what must be refused.
**/

#include "Description.h"
#include "FvError.h"
#include "TestPeImage.h"
#include "VolumeBuilder.h"
#include "VolumeReader.h"

#include <Pi/PiFirmwareFile.h>

#include <gtest/gtest.h>

#include <map>

namespace FirmwareVolume {
namespace {

using FvTest::Peek;
using FvTest::READ_FILE;
using FvTest::READ_SECTION;
using FvTest::ReadVolume;
using FvTest::TEST_PE_IMAGE;

// Turns short text descriptions into volumes and compares the result with exact bytes, with the
// structure that ReadVolume recovers, or with an expected error text. Build puts this common
// header and an attributes line before the body of a test, parses the whole and serves input files
// from a map. BuildError wraps it and turns the outcome into a string for the refusal table.
// ExpectImageInPlace holds the checks shared by the tests that store a PE image. All of this
// assumes the volume base 0x820000 given here, from which the tests compute run-time addresses.
constexpr const char  *kHeader =
  "guid gFirst  11111111-2222-3333-4444-555555555555\n"
  "guid gSecond 66666666-7777-8888-9999-AAAAAAAAAAAA\n"
  "guid gPpi    F894643D-C449-42D1-8EA8-85BDD8C65BDE\n"
  "base 0x820000\n"
  "size 0x10000\n"
  "block-size 0x1000\n";

// GUIDs are kept in memory order, with the first three fields little-endian. The repeated digits
// hide this; gPpi shows it, since F894643D is stored as 3D 64 94 F8.
constexpr GUID_BYTES  kFirst  = { 0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55 };
constexpr GUID_BYTES  kSecond = { 0x66, 0x66, 0x66, 0x66, 0x77, 0x77, 0x88, 0x88, 0x99, 0x99, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA };

/// Builds a volume from the header above, Attributes and Body; the reader
/// serves Files by name.
std::vector<uint8_t>
Build (
  const std::string                                   &Attributes,
  const std::string                                   &Body,
  const std::map<std::string, std::vector<uint8_t>>   &Files = {}
  )
{
  VOLUME_DESCRIPTION  Volume = ParseVolumeDescription (std::string (kHeader) + "attributes " + Attributes + "\n" + Body, "Test.fv");

  return BuildVolume (Volume, [&Files] (const std::string &Path) {
                        auto  Found = Files.find (Path);
                        if (Found == Files.end ()) {
                          // Throwing the builder's own error type lets BuildError catch a missing
                          // input like any other refusal.
                          throw FvBuildError (Path + ": no such file");
                        }

                        return Found->second;
                      });
}

// Success is a string as well, so a table row can expect acceptance through the same substring
// search. Exceptions other than FvBuildError pass through.
std::string
BuildError (
  const std::string                                   &Body,
  const std::map<std::string, std::vector<uint8_t>>   &Files = {},
  const std::string                                   &Attributes = "0x00040C07"
  )
{
  try {
    Build (Attributes, Body, Files);
  } catch (const FvBuildError &Error) {
    return Error.what ();
  }

  return "(accepted)";
}

TEST (Volume, HeaderBytes) {
  std::vector<uint8_t>  Volume = Build ("0x00040C07", "");

  static constexpr uint8_t  kExpected[72] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x78, 0xE5, 0x8C, 0x8C, 0x3D, 0x8A, 0x1C, 0x4F, 0x99, 0x35, 0x89, 0x61, 0x85, 0xC3, 0x2D, 0xD3,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,       // FvLength 0x10000
    '_', 'F', 'V', 'H',
    0x07, 0x0C, 0x04, 0x00,                               // attributes
    72, 0,                                                // HeaderLength
    0x00, 0x00,                                           // checksum (patched below)
    0, 0,                                                 // ExtHeaderOffset
    0, 2,                                                 // reserved, revision
    16, 0, 0, 0, 0x00, 0x10, 0, 0,                        // 16 blocks of 0x1000
    0, 0, 0, 0, 0, 0, 0, 0,                               // block map end
  };
  std::vector<uint8_t>  Expected (std::begin (kExpected), std::end (kExpected));
  // The checksum is copied from the output to keep it out of this comparison. ReadVolume verifies
  // it below by summing the header.
  Expected[50] = Volume[50];
  Expected[51] = Volume[51];
  EXPECT_EQ (std::vector<uint8_t> (Volume.begin (), Volume.begin () + 72), Expected);

  EXPECT_TRUE (ReadVolume (Volume).empty ());
  EXPECT_EQ (Volume.size (), 0x10000u);
}

TEST (Volume, ThirdFileSystemGuid) {
  VOLUME_DESCRIPTION  Description = ParseVolumeDescription (std::string (kHeader) + "file-system ffs3\n", "Test.fv");
  // The description names no input file, so there is nothing for a reader to serve and none is
  // passed.
  std::vector<uint8_t>  Volume = BuildVolume (Description, nullptr);

  EXPECT_EQ (Peek (Volume, 16, 4), 0x5473C07Au);
  // The last eight GUID bytes are read as one little-endian number, so they appear reversed: BD 6F
  // 1E 96 89 E7 34 9A.
  EXPECT_EQ (Peek (Volume, 24, 8), 0x9A34E789961E6FBDull);
}

// Erased is the expected filler byte and State the state byte as stored, before the reader undoes
// any inversion.
struct POLARITY_CASE {
  const char    *Attributes;
  uint8_t       Erased;
  uint8_t       State;
};

// The rows differ in attribute bit 0x800, the erase polarity. With it set, the state 0x07 is
// stored as its complement 0xF8.
constexpr POLARITY_CASE  kPolarityCases[] = {
  { "0x00040C07", 0xFF, 0xF8 },
  { "0x00040407", 0x00, 0x07 },
};

TEST (Volume, FileHeadersAndChecksumsForBothErasePolarities) {
  for (const POLARITY_CASE &Case : kPolarityCases) {
    std::vector<uint8_t>  Volume = Build (
                                     Case.Attributes,
                                     "file gFirst raw\n  raw-hex 01 02 03\nend\n"
                                     "file gSecond freeform checksum\n  raw-hex 10 20 30 40 50\nend\n"
                                     );
    std::vector<READ_FILE>  Files = ReadVolume (Volume);

    ASSERT_EQ (Files.size (), 2u) << Case.Attributes;
    EXPECT_EQ (Files[0].Offset, 72u);
    EXPECT_EQ (Files[0].Name, kFirst);
    EXPECT_EQ (Files[0].Type, 0x01);
    EXPECT_EQ (Files[0].Attributes, 0x00);
    // File header, section header and three data bytes make 31, so the file ends at 103 and one
    // filler byte precedes the next file at 104.
    EXPECT_EQ (Files[0].Size, 24u + 4 + 3);
    EXPECT_EQ (Volume[72 + 17], 0xAA);
    EXPECT_EQ (Volume[72 + 23], Case.State);
    // The second file starts at the next 8-byte boundary; the gap is erased.
    EXPECT_EQ (Files[1].Offset, 72u + 32);
    EXPECT_EQ (Volume[72 + 31], Case.Erased);
    // The word "checksum" in the description sets attribute 0x40, which makes ReadVolume compare
    // the real data sum instead of 0xAA.
    EXPECT_EQ (Files[1].Attributes, 0x40);
    EXPECT_EQ (Files[1].Type, 0x02);
    ASSERT_EQ (Files[1].Sections.size (), 1u);
    EXPECT_EQ (Files[1].Sections[0].Type, 0x19);
    EXPECT_EQ (Files[1].Sections[0].Size, 9u);
    EXPECT_EQ (Volume[Files[1].Sections[0].Offset + 4], 0x10);
  }
}

TEST (Volume, SectionBytesOfDepexAndUserInterface) {
  std::vector<uint8_t>    Volume = Build (
                                     "0x00040C07",
                                     "file gFirst peim\n  depex gPpi AND NOT gSecond\n  ui \"Ab\"\nend\n"
                                     );
  std::vector<READ_FILE>  Files = ReadVolume (Volume);

  ASSERT_EQ (Files.size (), 1u);
  ASSERT_EQ (Files[0].Sections.size (), 2u);
  const READ_SECTION  &Depex = Files[0].Sections[0];
  EXPECT_EQ (Depex.Type, 0x1B);
  // The expression is stored in postfix order: push (0x02) gPpi, push gSecond, NOT (0x05), AND
  // (0x03), END (0x08). NOT comes before AND because it applies to the GUID pushed last.
  std::vector<uint8_t>  Expected = {
    0x02, 0x3D, 0x64, 0x94, 0xF8, 0x49, 0xC4, 0xD1, 0x42, 0x8E, 0xA8, 0x85, 0xBD, 0xD8, 0xC6, 0x5B, 0xDE,
    0x02, 0x66, 0x66, 0x66, 0x66, 0x77, 0x77, 0x88, 0x88, 0x99, 0x99, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
    0x05, 0x03, 0x08
  };
  EXPECT_EQ (std::vector<uint8_t> (Volume.begin () + Depex.Offset + 4, Volume.begin () + Depex.Offset + Depex.Size), Expected);

  const READ_SECTION  &Name = Files[0].Sections[1];
  // The dependency section is 4 + 34 + 3 = 41 bytes long, so three padding bytes must precede this
  // one.
  EXPECT_EQ (Name.Offset % 4, 0u);
  EXPECT_EQ (Name.Type, 0x15);
  // The size 10 is the 4-byte header plus three UTF-16 characters, counting the terminating null.
  EXPECT_EQ (std::vector<uint8_t> (Volume.begin () + Name.Offset, Volume.begin () + Name.Offset + Name.Size),
             (std::vector<uint8_t>{ 10, 0, 0, 0x15, 'A', 0, 'b', 0, 0, 0 }));
}

/// Finds the image section of a file and checks that the image lies
/// aligned at its run-time address, rebased to it.
void
ExpectImageInPlace (
  const std::vector<uint8_t>  &Volume,
  const READ_FILE             &File,
  const TEST_PE_IMAGE         &Pe,
  uint64_t                    VolumeBase
  )
{
  const READ_SECTION  *Image = nullptr;
  // If a file held several PE32 sections (type 0x10), the last would be checked.
  for (const READ_SECTION &Section : File.Sections) {
    if (Section.Type == 0x10) {
      Image = &Section;
    }
  }

  // A failed assertion leaves this helper but not the calling test, which goes on with its next
  // statement.
  ASSERT_NE (Image, nullptr);
  uint64_t  Offset  = Image->Offset + Image->HeaderSize;
  // The image runs in place, so its address is the volume base plus its offset, and the rebase
  // must have aimed at exactly that.
  uint64_t  Address = VolumeBase + Offset;
  EXPECT_EQ (Address % Pe.SectionAlignment, 0u) << "image at " << std::hex << Address;
  // Four bytes are enough because the callers pass PE32 images.
  EXPECT_EQ (Peek (Volume, Offset + Pe.ImageBaseOffset (), 4), Address);
  for (const FvTest::TEST_RELOCATION &Relocation : Pe.Relocations) {
    // Value + Address is right only for an image linked at zero. The stripped image, which has
    // another base, lists no relocations and skips this loop.
    EXPECT_EQ (Peek (Volume, Offset + Pe.TextRva () + Relocation.TextOffset, 4), Relocation.Value + Address);
  }

  // Attribute bits 3 to 5 index the alignment table, and bit 0x02 selects its upper eight entries.
  // The result is an exponent: index 2 stands for 0x80.
  uint64_t  DataAlignment = 1ull << kFfsDataAlignmentExponent[((File.Attributes >> 3) & 7) | ((File.Attributes & 2) != 0 ? 8 : 0)];
  EXPECT_GE (DataAlignment, Pe.SectionAlignment);
  // The stated alignment applies to the first byte after the file header, not to the header, and
  // is measured here as a run-time address.
  EXPECT_EQ ((VolumeBase + File.Offset + File.HeaderSize) % DataAlignment, 0u);
}

TEST (Volume, ImagesAreAlignedAndRebasedWhereTheyRun) {
  // The larger alignment equals a page, so the image cannot satisfy it by accident of the small
  // header sizes.
  for (uint32_t Alignment : { 0x40u, 0x1000u }) {
    TEST_PE_IMAGE  Pe;
    Pe.SectionAlignment = Alignment;
    Pe.Relocations      = { { 0x08, 3, 0x1100 }, { 0x0C, 3, 0x44 } };

    // The second file puts a dependency and a name before its image, so the image must still be
    // aligned after sections of odd length. Volume attribute bits 16 to 20 hold 0x10 here, an
    // alignment of 0x10000 that the base meets.
    std::vector<uint8_t>    Volume = Build (
                                       "0x00100C07",
                                       "file gFirst pei-core\n  pe32 Core.efi\nend\n"
                                       "file gSecond peim checksum\n  depex TRUE\n  ui \"Module\"\n  pe32 Module.efi\nend\n",
                                       { { "Core.efi", Pe.Build () }, { "Module.efi", Pe.Build () } }
                                       );
    std::vector<READ_FILE>  Files = ReadVolume (Volume);
    std::vector<READ_FILE>  Modules;
    for (const READ_FILE &File : Files) {
      // Pad files may be inserted to reach an alignment, so they are dropped before counting.
      if (File.Type != 0xF0) {
        Modules.push_back (File);
      }
    }

    ASSERT_EQ (Modules.size (), 2u) << Alignment;
    EXPECT_EQ (Modules[0].Type, 0x04);
    EXPECT_EQ (Modules[1].Type, 0x06);
    ExpectImageInPlace (Volume, Modules[0], Pe, 0x820000);
    ExpectImageInPlace (Volume, Modules[1], Pe, 0x820000);
    // Alignment 0x40 is stated as 0x80 (index 2), 0x1000 as index 5.
    EXPECT_EQ ((Modules[0].Attributes >> 3) & 7, Alignment == 0x40 ? 2 : 5);
  }
}

TEST (Volume, AprioriFileComesFirstAndListsTheNames) {
  // The list is the last statement and names the files in the opposite order, so neither the place
  // of the statement nor the order of the files can produce the expected result by chance.
  std::vector<uint8_t>    Volume = Build (
                                     "0x00040C07",
                                     "file gFirst peim\n  depex TRUE\nend\n"
                                     "file gSecond peim\n  depex TRUE\nend\n"
                                     "apriori gSecond gFirst\n"
                                     );
  std::vector<READ_FILE>  Files = ReadVolume (Volume);

  ASSERT_EQ (Files.size (), 3u);
  EXPECT_EQ (Files[0].Name, kAprioriFileName);
  EXPECT_EQ (Files[0].Type, 0x02);
  ASSERT_EQ (Files[0].Sections.size (), 1u);
  const READ_SECTION  &List = Files[0].Sections[0];
  EXPECT_EQ (List.Type, 0x19);
  // Two 16-byte names follow the section header, without a count or terminator.
  EXPECT_EQ (List.Size, 4u + 32);
  std::vector<uint8_t>  Expected (kSecond.begin (), kSecond.end ());
  Expected.insert (Expected.end (), kFirst.begin (), kFirst.end ());
  EXPECT_EQ (std::vector<uint8_t> (Volume.begin () + List.Offset + 4, Volume.begin () + List.Offset + List.Size), Expected);
  EXPECT_EQ (Files[1].Name, kFirst);
  EXPECT_EQ (Files[2].Name, kSecond);
}

TEST (Volume, ExtendedHeaderInsideAPadFileWithTheUsedSize) {
  std::vector<uint8_t>    Volume = Build (
                                     "0x00040C07",
                                     "name 01020304-0506-0708-090A-0B0C0D0E0F10\n"
                                     "file gFirst raw\n  raw-hex AA\nend\n"
                                     );
  std::vector<READ_FILE>  Files = ReadVolume (Volume);

  // The pad file's header occupies 72 to 95, so the extended header starts at 96.
  EXPECT_EQ (Peek (Volume, 52, 2), 96u);
  EXPECT_EQ (Volume[72 + 18], 0xF0) << "a pad file holds the extended header";
  EXPECT_EQ (Peek (Volume, 72 + 20, 3), 24u + 28);
  EXPECT_EQ (Peek (Volume, 96, 4), 0x01020304u);
  // The 28 bytes are a 20-byte extended header and one 8-byte entry of type 3, which carries the
  // used size.
  EXPECT_EQ (Peek (Volume, 96 + 16, 4), 28u);
  EXPECT_EQ (Peek (Volume, 96 + 20, 2), 8u);
  EXPECT_EQ (Peek (Volume, 96 + 22, 2), 3u);
  // ReadVolume starts behind the extended header, so the pad file that holds it is not in the
  // list.
  ASSERT_EQ (Files.size (), 1u);
  // The extended header ends at 124, and the next 8-byte boundary is 128.
  EXPECT_EQ (Files[0].Offset, 128u);
  // The file takes 24 + 4 + 1 = 29 bytes, and the used size counts it rounded up to 32, giving
  // 160.
  EXPECT_EQ (Peek (Volume, 96 + 24, 4), 128u + 32) << "used size";
}

TEST (Volume, GuidDefinedSectionWrapsAlignedImage) {
  TEST_PE_IMAGE  Pe;
  Pe.Relocations = { { 0x08, 3, 0x1C0 } };

  std::vector<uint8_t>    Volume = Build (
                                     "0x00040C07",
                                     "file gFirst peim\n"
                                     "  guided gSecond auth-status-valid\n    depex TRUE\n    pe32 M.efi\n  end\n"
                                     "end\n",
                                     { { "M.efi", Pe.Build () } }
                                     );
  std::vector<READ_FILE>  Files = ReadVolume (Volume);
  ASSERT_FALSE (Files.empty ());
  // The module is taken from the back because a pad file may precede it.
  const READ_FILE  &File = Files.back ();
  ASSERT_EQ (File.Sections.size (), 1u);
  const READ_SECTION  &Guided = File.Sections[0];
  EXPECT_EQ (Guided.Type, 0x02);
  EXPECT_EQ (std::vector<uint8_t> (Volume.begin () + Guided.Offset + 4, Volume.begin () + Guided.Offset + 20),
             std::vector<uint8_t> (kSecond.begin (), kSecond.end ()));
  // The data offset of 24 covers the 4-byte common header, the 16-byte GUID and two 2-byte fields.
  // The attribute value 2 checked next is the "auth-status-valid" of the description.
  EXPECT_EQ (Peek (Volume, Guided.Offset + 20, 2), 24u);
  EXPECT_EQ (Peek (Volume, Guided.Offset + 22, 2), 2u);

  // The copy keeps the outer file's offset and alignment but lists the enclosed sections, so the
  // shared helper can find the image one level down.
  READ_FILE  Inner = File;
  Inner.Sections   = FvTest::ReadSections (Volume, Guided.Offset + 24, Guided.Size - 24);
  // More than two are allowed, since a pad section may stand between the dependency and the image
  // to align it.
  ASSERT_GE (Inner.Sections.size (), 2u);
  EXPECT_EQ (Inner.Sections[0].Type, 0x1B);
  ExpectImageInPlace (Volume, Inner, Pe, 0x820000);
}

// Message may be any part of the error, and Attributes lets a row choose the volume alignment that
// it tests.
struct REFUSAL_CASE {
  const char    *Name;
  const char    *Body;
  const char    *Attributes;
  const char    *Message;
};

constexpr REFUSAL_CASE  kRefusalCases[] = {
  { "TooSmall", "file gFirst raw\n  raw M.bin\nend\n", "0x00040C07",
    "file 11111111-2222-3333-4444-555555555555 (line 8): the volume is too small: the file needs 0x1001C bytes at 0x48" },
  { "BaseBelowVolumeAlignment", "", "0x00180C07",
    "the volume base 0x820000 does not meet the volume's alignment 0x1000000" },
  // The second file's header would start 24 bytes before the end, where
  // the early phase no longer looks.
  { "FileInTheLastHeaderBytes", "size 0x1000\nfile gFirst raw\n  raw Fill.bin\nend\nfile gSecond raw\nend\n", "0x00040C07",
    "the volume is too small: the file needs 0x18 bytes at 0xFE8" },
  { "WeakAlignmentAccepted", "", "0x80180C07", "(accepted)" },
  { "DuplicateName", "file gFirst raw\nend\nfile gFirst raw\nend\n", "0x00040C07",
    "the file 11111111-2222-3333-4444-555555555555 (line 10) is named twice in the volume" },
  { "AprioriUnknown", "file gFirst raw\nend\napriori gSecond\n", "0x00040C07",
    "the a-priori list names 66666666-7777-8888-9999-AAAAAAAAAAAA, which is no file of the volume" },
  { "AprioriTwice", "file gFirst raw\nend\napriori gFirst gFirst\n", "0x00040C07",
    "the a-priori list names 11111111-2222-3333-4444-555555555555 twice" },
  { "StrippedImageAway", "file gFirst peim\n  pe32 Stripped.efi\nend\n", "0x00040C07",
    "Stripped.efi: its relocations are stripped" },
  { "AlignmentAboveBase", "file gFirst peim\n  pe32 Huge.efi\nend\n", "0x00040C07",
    "its data alignment 0x40000 is larger than the alignment of the volume base 0x820000" },
  { "MissingFile", "file gFirst raw\n  raw Absent.bin\nend\n", "0x00040C07", "Absent.bin: no such file" },
  { "NotAVolume", "file gFirst fv-image\n  fv-image M.bin\nend\n", "0x00040C07", "M.bin: not a firmware volume" },
  { "TeWithoutCode", "file gFirst peim\n  te NoCode.efi\nend\n", "0x00040C07", "NoCode.efi: a TE header cannot describe this image" },
  { "Ffs2LargeFile", "file gFirst raw\n  raw Big.bin\nend\n", "0x00040C07", "which only a file-system ffs3 volume can hold" },
};

TEST (Volume, RefusesWhatItCannotLayOut) {
  TEST_PE_IMAGE  Stripped;
  TEST_PE_IMAGE  Huge;
  Stripped.RelocationsStripped = true;
  Huge.SectionAlignment        = 0x40000;

  std::vector<uint8_t>  NoCode = TEST_PE_IMAGE ().Build ();
  // Offset 20 of the optional header is BaseOfCode, one of the fields a TE header carries over.
  // Zero would place the code at the start of the headers.
  FvTest::Poke (NoCode, 0x58 + 20, 4, 0);

  // Fill.bin is sized so that its file, with the 72-byte volume header and its own 24 + 4 header
  // bytes, ends at 0xFE8, leaving exactly one file header. Big.bin has one byte more than a 24-bit
  // size can express. The 0x5A filler in M.bin gives it no volume signature.
  const std::map<std::string, std::vector<uint8_t>>  Files = {
    { "M.bin",          std::vector<uint8_t> (0x10000, 0x5A) },
    { "Big.bin",        std::vector<uint8_t> (0x1000000, 0x5A) },
    { "Fill.bin",       std::vector<uint8_t> (0x1000 - 24 - 72 - 24 - 4, 0x5A) },
    { "NoCode.efi",     NoCode },
    { "Stripped.efi",   Stripped.Build () },
    { "Huge.efi",       Huge.Build () },
  };

  // The check does not end the loop, so a failing row does not hide the later ones, and its name
  // is in the output.
  for (const REFUSAL_CASE &Case : kRefusalCases) {
    std::string  Message = BuildError (Case.Body, Files, Case.Attributes);
    EXPECT_NE (Message.find (Case.Message), std::string::npos) << Case.Name << ": " << Message;
  }
}

// The linked base has to match the address that the layout arrives at. If a change in padding
// moved the image, the builder would have to refuse it, as it has no relocations to follow with.
TEST (Volume, StrippedImageAtItsOwnAddressIsKept) {
  TEST_PE_IMAGE  Pe;
  Pe.RelocationsStripped = true;
  // A pad file brings the first file's data to 0x820080 (its stated
  // alignment 0x80); a pad section then brings the image after its 4-byte
  // section header to the next 0x40 boundary, 0x8200C0.
  Pe.ImageBase = 0x8200C0;

  std::vector<uint8_t>    Volume = Build ("0x00040C07", "file gFirst peim\n  pe32 Fixed.efi\nend\n", { { "Fixed.efi", Pe.Build () } });
  std::vector<READ_FILE>  Files  = ReadVolume (Volume);
  ASSERT_FALSE (Files.empty ());
  ExpectImageInPlace (Volume, Files.back (), Pe, 0x820000);
}

TEST (Volume, TeImageRunsAlignedWhereItLies) {
  for (bool Pe32Plus : { false, true }) {
    TEST_PE_IMAGE  Pe;
    Pe.Pe32Plus    = Pe32Plus;
    // The slot width follows the format: type 10 adjusts eight bytes, type 3 four.
    Pe.Relocations = { { 0x08, Pe32Plus ? uint16_t (10) : uint16_t (3), 0x1C4 } };
    std::vector<uint8_t>  Original = Pe.Build ();

    std::vector<uint8_t>    Volume = Build ("0x00040C07", "file gFirst peim\n  te M.efi\nend\n", { { "M.efi", Original } });
    std::vector<READ_FILE>  Files  = ReadVolume (Volume);
    ASSERT_FALSE (Files.empty ());
    const READ_FILE  &File = Files.back ();
    ASSERT_FALSE (File.Sections.empty ());
    // The image is the last section, as a pad section may have been put before it.
    const READ_SECTION  &Te = File.Sections.back ();
    ASSERT_EQ (Te.Type, 0x12);

    uint64_t  Offset   = Te.Offset + Te.HeaderSize;
    uint64_t  Address  = 0x820000 + Offset;
    // This counts the bytes from the start of the file up to the section table: 0x138 for PE32 and
    // 0x148 for PE32+. A 40-byte TE header takes their place.
    uint64_t  Stripped = 0x58 + (Pe32Plus ? 240 : 224);
    EXPECT_EQ (Peek (Volume, Offset, 2), 0x5A56u) << "VZ";
    EXPECT_EQ (Peek (Volume, Offset + 2, 2), Pe32Plus ? 0x8664u : 0x014Cu);
    EXPECT_EQ (Peek (Volume, Offset + 4, 1), 2u) << "sections";
    EXPECT_EQ (Peek (Volume, Offset + 5, 1), 11u) << "subsystem";
    EXPECT_EQ (Peek (Volume, Offset + 6, 2), Stripped);
    // Addresses in the TE header stay those of the original image; they are not reduced by the
    // stripped bytes.
    EXPECT_EQ (Peek (Volume, Offset + 8, 4), Pe.TextRva ()) << "entry point";
    EXPECT_EQ (Peek (Volume, Offset + 12, 4), Pe.TextRva ()) << "BaseOfCode";

    // The linked base the TE header names is where RVA 0 would lie: aligned,
    // and the relocated slot points into the image there.
    uint64_t  Base = Peek (Volume, Offset + 16, 8);
    // An address R of the original image now lies at Offset + 40 + R - Stripped, so address 0
    // falls Stripped - 40 bytes before the TE header. For PE32 that is 0x110, which puts the TE
    // header itself 0x10 past a 0x40 boundary.
    EXPECT_EQ (Base, Address - (Stripped - 40));
    EXPECT_EQ (Base % Pe.SectionAlignment, 0u);
    EXPECT_EQ (Peek (Volume, Offset + 24, 4), Peek (Original, 0x58 + (Pe32Plus ? 112 : 96) + 40, 4)) << "relocation directory";
    // The image was linked at zero, so the slot must hold its old value 0x1C4 plus the new base.
    EXPECT_EQ (Peek (Volume, Offset + 40 + Pe.TextRva () + 0x08 - Stripped, Pe32Plus ? 8 : 4), Base + 0x1C4);
    // After the TE header come the original bytes from the section table on.
    EXPECT_EQ (std::vector<uint8_t> (Volume.begin () + Offset + 40, Volume.begin () + Offset + 40 + 8),
               std::vector<uint8_t> (Original.begin () + Stripped, Original.begin () + Stripped + 8));
  }
}

// The data of 0x1000000 bytes exceeds the 24-bit limit of 0xFFFFFF by one, so both the file and
// its section need their extended headers. The body raises the volume size to make room.
TEST (Volume, LargeFileInThirdFileSystem) {
  std::vector<uint8_t>    Volume = Build (
                                     "0x00040C07",
                                     "size 0x1100000\nfile-system ffs3\nfile gFirst raw checksum\n  raw Big.bin\nend\n",
                                     { { "Big.bin", std::vector<uint8_t> (0x1000000, 0x5A) } }
                                     );
  std::vector<READ_FILE>  Files = ReadVolume (Volume);

  ASSERT_EQ (Files.size (), 1u);
  EXPECT_EQ (Files[0].Attributes & 0x01, 0x01) << "large file";
  EXPECT_EQ (Files[0].HeaderSize, 32u);
  EXPECT_EQ (Peek (Volume, Files[0].Offset + 20, 3), 0u) << "the 24-bit size is zero";
  // The total counts the 32-byte file header and the 8-byte section header. ReadVolume has already
  // checked the data sum, which starts after the longer file header.
  EXPECT_EQ (Files[0].Size, 32u + 8 + 0x1000000);
  ASSERT_EQ (Files[0].Sections.size (), 1u);
  EXPECT_EQ (Files[0].Sections[0].HeaderSize, 8u);
  EXPECT_EQ (Peek (Volume, Files[0].Sections[0].Offset, 3), 0xFFFFFFu);
}

} // namespace
} // namespace FirmwareVolume
