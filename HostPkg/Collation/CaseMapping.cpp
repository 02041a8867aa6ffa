/** @file
  The collation's case mapping: ASCII, Latin-1 and Latin Extended-A, the
  letters that English text and FAT names on this platform meet.

  Characters outside these blocks have no case here, so a comparison of
  such text is exact; that keeps the order total and stable.
**/

#include <HostUnicodeCollation.h>

namespace Kov::Host {
namespace {

//
// A block of letters whose two cases sit at a fixed distance
// (Lower = Upper + Delta), or a block where upper and lower case alternate
// (upper on every other code point from First, its lower case right after).
//
enum CASE_BLOCK_KIND : UINT8 {
  CaseBlockShifted,
  CaseBlockAlternating
};

struct CASE_BLOCK {
  CHAR16             First;    // first upper-case letter
  CHAR16             Last;     // last upper-case letter (shifted) or last letter (alternating)
  INT32              Delta;    // lower minus upper, shifted blocks only
  CASE_BLOCK_KIND    Kind;
};

constexpr CASE_BLOCK  kCaseBlocks[] = {
  { 0x0041, 0x005A, 32,   CaseBlockShifted     },  // A-Z
  { 0x00C0, 0x00D6, 32,   CaseBlockShifted     },  // Latin-1 letters before the multiplication sign
  { 0x00D8, 0x00DE, 32,   CaseBlockShifted     },  // and after it, up to thorn
  { 0x0178, 0x0178, -121, CaseBlockShifted     },  // Y with diaeresis, whose lower case is in Latin-1
  { 0x0100, 0x012F, 0,    CaseBlockAlternating },
  { 0x0132, 0x0137, 0,    CaseBlockAlternating },
  { 0x0139, 0x0148, 0,    CaseBlockAlternating },
  { 0x014A, 0x0177, 0,    CaseBlockAlternating },
  { 0x0179, 0x017E, 0,    CaseBlockAlternating },
};

} // namespace

CHAR16
CollationToUpper (
  CHAR16  Char
  )
{
  for (const CASE_BLOCK &Block : kCaseBlocks) {
    if (Block.Kind == CaseBlockShifted) {
      INT32  Lower = Char;
      if ((Lower >= Block.First + Block.Delta) && (Lower <= Block.Last + Block.Delta)) {
        return (CHAR16)(Lower - Block.Delta);
      }
    } else if ((Char >= Block.First) && (Char <= Block.Last) && (((Char - Block.First) & 1) != 0)) {
      return (CHAR16)(Char - 1);
    }
  }

  return Char;
}

CHAR16
CollationToLower (
  CHAR16  Char
  )
{
  for (const CASE_BLOCK &Block : kCaseBlocks) {
    if ((Char < Block.First) || (Char > Block.Last)) {
      continue;
    }

    if (Block.Kind == CaseBlockShifted) {
      return (CHAR16)(Char + Block.Delta);
    }

    if (((Char - Block.First) & 1) == 0) {
      return (CHAR16)(Char + 1);
    }
  }

  return Char;
}

} // namespace Kov::Host
