/** @file
  Tiny PE images built in memory for the volume builder's tests: a header,
  a .text section holding the relocated slots, and a .reloc section.
**/

#ifndef FIRMWARE_VOLUME_TEST_PE_IMAGE_H_
#define FIRMWARE_VOLUME_TEST_PE_IMAGE_H_

#include <cstdint>
#include <vector>

namespace FirmwareVolume::FvTest {

struct TEST_RELOCATION {
  uint32_t    TextOffset;     // of the slot inside .text
  uint16_t    Type;           // 3 HIGHLOW, 10 DIR64, or any other to test refusals
  uint64_t    Value;          // the slot's value at the linked base
};

struct TEST_PE_IMAGE {
  bool                             Pe32Plus = false;
  uint32_t                         SectionAlignment = 0x40;
  uint64_t                         ImageBase = 0;
  bool                             RelocationsStripped = false;
  std::vector<TEST_RELOCATION>     Relocations;

  /// The image, a memory image (file offset = relative address).
  std::vector<uint8_t>
  Build () const;

  /// Where .text starts (its relative address).
  uint32_t
  TextRva () const;

  /// Where the ImageBase field lies in the file.
  uint32_t
  ImageBaseOffset () const;
};

/// Little-endian value of Width bytes at Offset.
uint64_t
Peek (
  const std::vector<uint8_t>  &Bytes,
  uint64_t                    Offset,
  unsigned                    Width
  );

void
Poke (
  std::vector<uint8_t>  &Bytes,
  uint64_t              Offset,
  unsigned              Width,
  uint64_t              Value
  );

} // namespace FirmwareVolume::FvTest

#endif // FIRMWARE_VOLUME_TEST_PE_IMAGE_H_
