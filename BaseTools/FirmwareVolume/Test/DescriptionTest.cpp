/** @file
  Parsing volume descriptions: the statements and their values, and the
  mistakes reported with their line.
**/

#include "Description.h"
#include "FvError.h"

#include <gtest/gtest.h>

namespace FirmwareVolume {
namespace {

// Feeds description text to ParseVolumeDescription and checks either the parsed volume or the
// error it throws. One sample text carries the statements that must be accepted, and its test
// walks the result from the volume's own values through files and sections down to nested
// children. Two tables pair faulty texts with a fragment of the expected FvBuildError message. The
// first table runs behind a fixed two-line prefix that supplies size and block size; the second
// passes its texts alone, because there the size, block size and base are themselves under test.
constexpr const char  *kVolume =
  "# The early-phase volume.\n"
  "guid gCore 52C05B14-0B98-496C-BC3B-04B50211D680\n"
  "guid gPpi  F894643D-C449-42D1-8EA8-85BDD8C65BDE   # memory discovered\n"
  "base 0x820000\n"
  "size 0xE0000\n"
  "block-size 4096\n"
  "attributes 0x0004FEFF\n"
  "file-system ffs3\n"
  "file gCore pei-core fixed checksum\n"
  "  ui \"Core # not a comment\"\n"
  "  pe32 Core.efi\n"
  "end\n"
  "file 01020304-0506-0708-090A-0B0C0D0E0F10 peim\n"
  "  depex gPpi AND (TRUE OR NOT gPpi)\n"
  "  guided gCore processing-required\n"
  "    raw-hex 0A 0b\n"
  "  end\n"
  "end\n"
  "apriori gCore\n";

// The ASSERT_EQ checks on the counts end the test before a missing element is indexed; the EXPECT
// checks let it go on and report further differences. The indexes rely on files, sections and
// children keeping the order of the text.
TEST (Description, ParsesEveryStatement) {
  VOLUME_DESCRIPTION  Volume = ParseVolumeDescription (kVolume, "Pei.fv");

  EXPECT_EQ (Volume.Base, 0x820000u);
  EXPECT_EQ (Volume.Size, 0xE0000u);
  EXPECT_EQ (Volume.BlockSize, 4096u);
  EXPECT_EQ (Volume.Attributes, 0x0004FEFFu);
  EXPECT_TRUE (Volume.Ffs3);
  ASSERT_EQ (Volume.Files.size (), 2u);

  const FILE_DESCRIPTION  &Core = Volume.Files[0];
  EXPECT_EQ (FormatGuid (Core.Name), "52C05B14-0B98-496C-BC3B-04B50211D680");
  EXPECT_EQ (Core.Type, 0x04);
  EXPECT_TRUE (Core.Fixed);
  EXPECT_TRUE (Core.DataChecksum);
  ASSERT_EQ (Core.Sections.size (), 2u);
  EXPECT_EQ (Core.Sections[0].Kind, SECTION_KIND::UserInterface);
  // The name has 20 characters; with the terminator that makes 21 of two bytes each, 42 in all.
  // Cutting the line at the '#' would give a shorter name.
  EXPECT_EQ (Core.Sections[0].Data.size (), 2u * (20 + 1)) << "the quoted '#' is part of the name";
  EXPECT_EQ (Core.Sections[1].Kind, SECTION_KIND::Pe32);
  EXPECT_EQ (Core.Sections[1].Path, "Core.efi");

  const FILE_DESCRIPTION  &Peim = Volume.Files[1];
  EXPECT_EQ (Peim.Type, 0x06);
  ASSERT_EQ (Peim.Sections.size (), 2u);
  EXPECT_EQ (Peim.Sections[0].Kind, SECTION_KIND::PeiDepex);
  // The expression becomes postfix: push gPpi (one op-code and 16 GUID bytes, 17), TRUE, push gPpi
  // (17), NOT, OR, AND, END, so 39 bytes.
  EXPECT_EQ (Peim.Sections[0].Data.size (), 17u + 1 + 17 + 1 + 1 + 1 + 1);
  EXPECT_EQ (Peim.Sections[1].Kind, SECTION_KIND::GuidDefined);
  EXPECT_EQ (Peim.Sections[1].GuidedAttributes, 0x01);
  ASSERT_EQ (Peim.Sections[1].Children.size (), 1u);
  EXPECT_EQ (Peim.Sections[1].Children[0].Data, (std::vector<uint8_t>{ 0x0A, 0x0B }));

  ASSERT_EQ (Volume.Apriori.size (), 1u);
  // The apriori entry is written as gCore, as is the first file's name, so both must resolve to
  // the same GUID bytes.
  EXPECT_EQ (Volume.Apriori[0], Core.Name);
}

//
// Each text follows two lines that make the volume complete, so its own
// first line is line 3.
//
struct MISTAKE_CASE {
  const char    *Text;
  // A fragment to be found anywhere in the error text; where it starts with "V.fv:" it also pins
  // the line number.
  const char    *Message;
};

constexpr MISTAKE_CASE  kMistakes[] = {
  { "size 0x1000\nbase 12x\n",                     "V.fv:4: '12x' is not a number for base" },
  { "sizes 4\n",                                   "V.fv:3: 'sizes' is not a volume statement" },
  { "size\n",                                      "V.fv:3: 'size' takes 1 argument(s)" },
  { "block-size 0\n",                              "V.fv:3: block-size must be between 1 and 0xFFFFFFFF" },
  { "file-system ffs4\n",                          "V.fv:3: file-system is ffs2 or ffs3" },
  { "guid g 1234\n",                               "V.fv:3: guid takes a name and a GUID in registry form" },
  { "guid g 52C05B14-0B98-496C-BC3B-04B50211D680\nguid g 52C05B14-0B98-496C-BC3B-04B50211D680\n",
                                                   "V.fv:4: the GUID name 'g' is given twice" },
  { "file gUnknown peim\n",                        "V.fv:3: 'gUnknown' is neither a GUID nor a GUID name given earlier" },
  { "file 52C05B14-0B98-496C-BC3B-04B50211D68G peim\n", "is neither a GUID" },
  { "file 52C05B14-0B98-496C-BC3B-04B50211D680 module\n", "V.fv:3: 'module' is not a file type" },
  { "file 52C05B14-0B98-496C-BC3B-04B50211D680 peim compressed\n", "'compressed' is not a file attribute" },
  { "file 52C05B14-0B98-496C-BC3B-04B50211D680 peim\n  depex A AND\nend\n", "V.fv:4: 'A' in the dependency expression names no GUID" },
  { "file 52C05B14-0B98-496C-BC3B-04B50211D680 peim\n  pe32\nend\n", "V.fv:4: 'pe32' takes 1 argument(s)" },
  { "file 52C05B14-0B98-496C-BC3B-04B50211D680 peim\n  ui \"open\nend\n", "V.fv:4: a quoted string is not closed" },
  { "file 52C05B14-0B98-496C-BC3B-04B50211D680 peim\n  ui bare\nend\n", "V.fv:4: ui takes a quoted name" },
  { "file 52C05B14-0B98-496C-BC3B-04B50211D680 peim\n  raw-hex 123\nend\n", "raw-hex takes bytes of two hex digits" },
  { "file 52C05B14-0B98-496C-BC3B-04B50211D680 peim\n  size 4\nend\n", "V.fv:4: 'size' is not a section statement" },
  { "file 52C05B14-0B98-496C-BC3B-04B50211D680 peim\n  guided 52C05B14-0B98-496C-BC3B-04B50211D680 zipped\nend\n",
                                                   "'zipped' is not a guided attribute" },
  { "file 52C05B14-0B98-496C-BC3B-04B50211D680 peim\n", "the file begun on line 3 has no 'end'" },
  { "end\n",                                       "V.fv:3: 'end' is not a volume statement" },
};

TEST (Description, ReportsMistakesWithTheirLine) {
  for (const MISTAKE_CASE &Case : kMistakes) {
    try {
      ParseVolumeDescription (std::string ("block-size 0x1000\nsize 0x1000\n") + Case.Text, "V.fv");
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining rows still run.
      ADD_FAILURE () << "accepted: " << Case.Text;
    } catch (const FvBuildError &Error) {
      EXPECT_NE (std::string (Error.what ()).find (Case.Message), std::string::npos) << Case.Text << "\n-> " << Error.what ();
    }
  }
}

// A missing size must give the same range message as one above the limit. The base
// 0xFFFFFFFFFFFFF008 plus 0x1000 passes 2^64 by 8, and 0x1800 is one and a half blocks of 0x1000.
TEST (Description, VolumeSizeAndBlocks) {
  struct {
    const char    *Text;
    const char    *Message;
  } const kCases[] = {
    { "block-size 0x1000\n",                     "the volume size must be between 1 and 0x4000000" },
    { "size 0x1000\n",                           "the volume has no block-size" },
    { "block-size 0x1000\nsize 0x8000000\n",     "the volume size must be between 1 and 0x4000000" },
    { "block-size 0x1000\nsize 0x1000\nbase 0xFFFFFFFFFFFFF008\n", "would end past the top of the address space" },
    { "block-size 0x1000\nsize 0x1800\n",        "the volume size 0x1800 is not a multiple of the block size 0x1000" },
  };

  for (const auto &Case : kCases) {
    try {
      ParseVolumeDescription (Case.Text, "V.fv");
      ADD_FAILURE () << "accepted: " << Case.Text;
    } catch (const FvBuildError &Error) {
      EXPECT_NE (std::string (Error.what ()).find (Case.Message), std::string::npos) << Error.what ();
    }
  }
}

} // namespace
} // namespace FirmwareVolume
