/** @file
  Base relocation blocks: page grouping, order, padding and overlap.
**/

#include "BaseRelocation.h"
#include "ByteIo.h"
#include "PeFormat.h"

#include <gtest/gtest.h>

namespace ElfToPe {
namespace {

// Compares the output of BuildBaseRelocationBlocks with exact bytes and checks that overlapping
// slots are refused. A case lists fix-ups and the blocks expected for them, and Encode turns those
// blocks into bytes, so one comparison covers pages, sizes, order and padding.
constexpr uint16_t  kHighLow = kRelBasedHighLow;
constexpr uint16_t  kDir64   = kRelBasedDir64;

// A block as the loader reads it: page, then the 16-bit entries.
struct EXPECTED_BLOCK {
  uint32_t                 Page;
  std::vector<uint16_t>    Entries;
};

std::vector<uint8_t>
Encode (
  const std::vector<EXPECTED_BLOCK>  &Blocks
  )
{
  std::vector<uint8_t>  Bytes;
  ByteWriter            Writer (Bytes);

  for (const EXPECTED_BLOCK &Block : Blocks) {
    Writer.Put32 (Block.Page);
    // The block size includes its own 8-byte header, so two entries give 12. Encode adds no
    // padding, so a case must list the zero entry itself.
    Writer.Put32 (8 + 2 * Block.Entries.size ());
    for (uint16_t Entry : Block.Entries) {
      Writer.Put16 (Entry);
    }
  }

  return Bytes;
}

struct BLOCK_CASE {
  const char                     *Name;
  std::vector<BASE_FIXUP>        Fixups;
  std::vector<EXPECTED_BLOCK>    Expected;
};

// An entry holds the type in its top four bits and the offset within the page in the other twelve:
// 0x1008 with type 10 becomes 0xA008 in page 0x1000. A zero entry follows an odd number of
// fix-ups, keeping the block size a multiple of 4.
TEST (BaseRelocationBlocks, GroupsSortsAndPadsPerPage) {
  const BLOCK_CASE  Cases[] = {
    { "single 64-bit fix-up gets one padding entry",
      { { 0x1008, kDir64 } },
      { { 0x1000, { 0xA008, 0x0000 } } } },
    { "two fix-ups of one page, given out of order, need no padding",
      { { 0x2010, kHighLow }, { 0x2000, kHighLow } },
      { { 0x2000, { 0x3000, 0x3010 } } } },
    { "each page its own block, pages ascending; a slot may cross the page end",
      { { 0x3000, kDir64 }, { 0x1FF8, kDir64 }, { 0x1000, kDir64 } },
      { { 0x1000, { 0xA000, 0xAFF8 } }, { 0x3000, { 0xA000, 0x0000 } } } },
    { "adjacent slots are not an overlap",
      { { 0x40, kHighLow }, { 0x44, kHighLow }, { 0x48, kHighLow } },
      { { 0x0000, { 0x3040, 0x3044, 0x3048, 0x0000 } } } },
    { "no fix-ups: one empty block",
      {},
      { { 0x0000, {} } } },
  };

  for (const BLOCK_CASE &Case : Cases) {
    EXPECT_EQ (BuildBaseRelocationBlocks (Case.Fixups), Encode (Case.Expected)) << Case.Name;
  }
}

// The cases are an 8-byte slot at 0x1000 covering the next one at 0x1004, the same slot twice, and
// a pair given in descending order, where the slot at 0x2000 runs to 0x2004 and so over 0x2002.
TEST (BaseRelocationBlocks, RefusesOverlappingSlots) {
  const std::vector<BASE_FIXUP>  Cases[] = {
    { { 0x1000, kDir64 }, { 0x1004, kHighLow } },
    { { 0x1FFC, kHighLow }, { 0x1FFC, kHighLow } },
    { { 0x2002, kHighLow }, { 0x2000, kHighLow } },
  };

  for (const std::vector<BASE_FIXUP> &Fixups : Cases) {
    EXPECT_THROW (BuildBaseRelocationBlocks (Fixups), ConversionError) << Hex (Fixups[0].Rva);
  }
}

} // namespace
} // namespace ElfToPe
