/** @file
  Reads a built volume back the way the early phase walks it.
**/

#include "VolumeReader.h"

#include "TestPeImage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace FirmwareVolume::FvTest {

namespace {

// Parses a finished volume from its raw bytes and reports what breaks the format as test failures.
// ReadVolume checks the volume header and block map, finds the first file behind the header or
// extended header, then steps from file to file until it meets erased space, and finally scans the
// rest for stray bytes. ReadSections splits the body of a file, and can be called again by a test
// for the contents of an enclosing section. Both return what they had read when a bad size stopped
// them.
uint64_t
AlignUp (
  uint64_t  Value,
  uint64_t  Alignment
  )
{
  return (Value + Alignment - 1) & ~(Alignment - 1);
}

} // namespace

// Padding is counted from Offset, not from the start of the volume. Enclosed sections are not
// opened.
std::vector<READ_SECTION>
ReadSections (
  const std::vector<uint8_t>  &Volume,
  uint64_t                    Offset,
  uint64_t                    Count
  )
{
  std::vector<READ_SECTION>  Sections;
  uint64_t                   Parsed = 0;

  while (Parsed < Count) {
    READ_SECTION  Section{};
    Section.Offset     = Offset + Parsed;
    Section.Size       = Peek (Volume, Section.Offset, 3);
    Section.Type       = static_cast<uint8_t> (Peek (Volume, Section.Offset + 3, 1));
    Section.HeaderSize = 4;
    // The value 0xFFFFFF in the 24-bit field means that the real size follows in 32 bits, which
    // lengthens the header to 8 bytes.
    if (Section.Size == 0xFFFFFF) {
      Section.Size       = Peek (Volume, Section.Offset + 4, 4);
      Section.HeaderSize = 8;
    }

    // A size below the header's must stop the walk, because a size of zero would never advance it.
    if (Section.Size < Section.HeaderSize || Parsed + Section.Size > Count) {
      ADD_FAILURE () << "bad section size " << Section.Size << " at " << Section.Offset;
      break;
    }

    Sections.push_back (Section);
    Parsed = AlignUp (Parsed + Section.Size, 4);
  }

  return Sections;
}

// Pad files (type 0xF0) are returned too, without sections, so callers that count files may have
// to filter them.
std::vector<READ_FILE>
ReadVolume (
  const std::vector<uint8_t>  &Volume
  )
{
  std::vector<READ_FILE>  Files;

  EXPECT_EQ (Peek (Volume, 40, 4), 0x4856465Fu) << "signature";
  uint64_t  Length       = Peek (Volume, 32, 8);
  uint64_t  HeaderLength = Peek (Volume, 48, 2);
  uint64_t  ExtOffset    = Peek (Volume, 52, 2);
  // With this bit set, erased flash reads as ones and the state bits of a file are stored
  // inverted.
  bool      Inverted     = (Peek (Volume, 44, 4) & 0x800) != 0;
  EXPECT_EQ (Length, Volume.size ());

  uint16_t  Sum = 0;
  // The stored checksum is part of the sum, so the 16-bit words of a correct header add up to
  // zero.
  for (uint64_t Offset = 0; Offset < HeaderLength; Offset += 2) {
    Sum = static_cast<uint16_t> (Sum + Peek (Volume, Offset, 2));
  }

  EXPECT_EQ (Sum, 0) << "volume header checksum";

  uint64_t  Covered = 0;
  uint64_t  Entry   = 56;
  // Entries are pairs of block count and block length, closed by a zero pair: 16 blocks of 0x1000
  // cover 0x10000.
  for (; Peek (Volume, Entry, 4) != 0 || Peek (Volume, Entry + 4, 4) != 0; Entry += 8) {
    Covered += Peek (Volume, Entry, 4) * Peek (Volume, Entry + 4, 4);
  }

  EXPECT_EQ (Covered, Length) << "block map";
  EXPECT_EQ (Entry + 8, HeaderLength) << "the block map ends the header";

  uint64_t  Offset = ExtOffset != 0 ? ExtOffset + Peek (Volume, ExtOffset + 16, 4) : HeaderLength;
  // The comparison is strict: a header that would end exactly at the end of the volume is not
  // looked at.
  for (Offset = AlignUp (Offset, 8); Offset + 24 < Length; ) {
    uint8_t  State = static_cast<uint8_t> (Peek (Volume, Offset + 23, 1));
    if (Inverted) {
      State = static_cast<uint8_t> (~State);
    }

    // An erased state byte, 0xFF or 0x00 by polarity, comes out as zero here and marks the start
    // of free space.
    if (State == 0) {
      break;
    }

    // The three bits say that the header was begun, the header is valid and the data is valid.
    EXPECT_EQ (State, 0x07) << "state of the file at " << Offset;

    READ_FILE  File{};
    File.Offset     = Offset;
    File.Type       = static_cast<uint8_t> (Peek (Volume, Offset + 18, 1));
    File.Attributes = static_cast<uint8_t> (Peek (Volume, Offset + 19, 1));
    File.Size       = Peek (Volume, Offset + 20, 3);
    File.HeaderSize = 24;
    std::memcpy (File.Name.data (), &Volume[Offset], 16);
    if ((File.Attributes & 0x01) != 0) {
      File.Size       = Peek (Volume, Offset + 24, 4);
      File.HeaderSize = 32;
    }

    uint8_t  HeaderSum = 0;
    for (uint64_t Index = 0; Index < File.HeaderSize; Index++) {
      // The data checksum at 17 and the state at 23 count as zero in the header sum.
      HeaderSum = static_cast<uint8_t> (HeaderSum + (Index == 17 || Index == 23 ? 0 : Volume[Offset + Index]));
    }

    EXPECT_EQ (HeaderSum, 0) << "header checksum of the file at " << Offset;

    // Files without the checksum attribute carry this fixed value.
    uint8_t  DataChecksum = 0xAA;
    if ((File.Attributes & 0x40) != 0) {
      uint8_t  DataSum = 0;
      for (uint64_t Index = File.HeaderSize; Index < File.Size; Index++) {
        DataSum = static_cast<uint8_t> (DataSum + Volume[Offset + Index]);
      }

      // Section bytes 09 00 00 19 10 20 30 40 50 sum to 0x12 modulo 256, so 0xEE is expected.
      DataChecksum = static_cast<uint8_t> (0x100 - DataSum);
    }

    EXPECT_EQ (Volume[Offset + 17], DataChecksum) << "data checksum of the file at " << Offset;
    if (File.Size < File.HeaderSize || Offset + File.Size > Length) {
      ADD_FAILURE () << "bad file size at " << Offset;
      break;
    }

    if (File.Type != 0xF0) {
      File.Sections = ReadSections (Volume, Offset + File.HeaderSize, File.Size - File.HeaderSize);
    }

    Files.push_back (File);
    Offset = AlignUp (Offset + File.Size, 8);
  }

  //
  // Everything after the last file is erased.
  //
  uint8_t  Erased = Inverted ? 0xFF : 0x00;
  for (uint64_t Index = Offset; Index < Length; Index++) {
    if (Volume[Index] != Erased) {
      ADD_FAILURE () << "free space at " << Index << " is not erased";
      break;
    }
  }

  return Files;
}

} // namespace FirmwareVolume::FvTest
