/** @file
  Reading a PE/COFF image's layout and moving it to the address where it
  will run.

  The early phase runs its images where they lie in the volume, without
  copying or relocating them first, so an image placed in a volume must be
  its own memory image (each section at its relative address in the file)
  and must be rebased to the address of its first byte at run time.
**/

#ifndef FIRMWARE_VOLUME_PE_REBASE_H_
#define FIRMWARE_VOLUME_PE_REBASE_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace FirmwareVolume {

struct PE_IMAGE_INFO {
  uint16_t    Machine;
  bool        Pe32Plus;
  uint64_t    ImageBase;
  uint32_t    SectionAlignment;
  uint32_t    SizeOfImage;
  bool        RelocationsStripped;
  uint32_t    RelocationRva;
  uint32_t    RelocationSize;
  uint32_t    ImageBaseOffset;      // file offset of the ImageBase field
  uint16_t    Subsystem;
  uint32_t    AddressOfEntryPoint;
  uint32_t    BaseOfCode;
  uint32_t    SectionTableOffset;   // file offset of the first section header
  uint32_t    SectionCount;
  uint32_t    DebugRva;
  uint32_t    DebugSize;
};

/// Size of the header that replaces a PE image's headers in a TE image.
inline constexpr uint32_t  kTeHeaderSize = 40;

/// The layout of the PE image in Image; Name names it in messages.  Throws
/// FvBuildError when it is no PE image or not a memory image that can run
/// in place.
PE_IMAGE_INFO
ReadPeImageInfo (
  std::span<const uint8_t>  Image,
  const std::string         &Name
  );

/// Moves Image to NewBase: applies its base relocations (HIGHLOW and
/// DIR64) for the difference and rewrites ImageBase.  Throws FvBuildError
/// for an image that cannot be moved (relocations stripped, an unknown
/// relocation type, a relocation outside the image, a base a PE32 image
/// cannot hold).
void
RebasePeImage (
  std::span<uint8_t>  Image,
  uint64_t            NewBase,
  const std::string   &Name
  );

/// How far a TE image's header lies past its linked base: the PE headers
/// it replaces (up to the section table) less its own size.  An aligned TE
/// image has its header at this remainder of its section alignment.
uint64_t
TeHeaderDisplacement (
  const PE_IMAGE_INFO  &Info
  );

/// The TE image of the PE image in Image, rebased so that its TE header
/// runs at TeAddress.  Throws FvBuildError for an image a TE header cannot
/// describe, or one that cannot be rebased.
std::vector<uint8_t>
BuildTeImage (
  std::span<const uint8_t>  Image,
  uint64_t                  TeAddress,
  const std::string         &Name
  );

} // namespace FirmwareVolume

#endif // FIRMWARE_VOLUME_PE_REBASE_H_
