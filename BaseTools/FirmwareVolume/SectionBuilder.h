/** @file
  Building the sections of one file at the address where they will lie.

  Sections are built at their run-time address so that a PE image can be
  rebased to the address of its first byte and aligned there as its section
  alignment asks; a raw section pads the space before an aligned section.
**/

#ifndef FIRMWARE_VOLUME_SECTION_BUILDER_H_
#define FIRMWARE_VOLUME_SECTION_BUILDER_H_

#include "Description.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace FirmwareVolume {

/// Returns the bytes of the file at Path (as the description writes it);
/// throws FvBuildError when it cannot be read.
using FILE_READER = std::function<std::vector<uint8_t> (const std::string &Path)>;

class SECTION_BUILDER {
public:
  SECTION_BUILDER (
    const FILE_READER  &Read,
    bool               Ffs3
    ) : mRead (Read), mFfs3 (Ffs3)
  {
  }

  /// The largest alignment any section of Sections needs for its data
  /// (at least 1).
  uint64_t
  RequiredAlignment (
    const std::vector<SECTION_DESCRIPTION>  &Sections
    );

  /// Appends Sections to Data, whose first byte lies at DataAddress at run
  /// time (a multiple of 4, and of RequiredAlignment (Sections)).
  void
  AppendSections (
    std::vector<uint8_t>                    &Data,
    uint64_t                                DataAddress,
    const std::vector<SECTION_DESCRIPTION>  &Sections
    );

private:
  const std::vector<uint8_t> &
  Contents (
    const std::string  &Path
    );

  uint64_t
  SectionAlignment (
    const SECTION_DESCRIPTION  &Section
    );

  uint64_t
  SectionResidue (
    const SECTION_DESCRIPTION  &Section,
    uint64_t                   Alignment
    );

  void
  AppendSection (
    std::vector<uint8_t>       &Data,
    uint64_t                   DataAddress,
    const SECTION_DESCRIPTION  &Section,
    bool                       LargeHeader
    );

  const FILE_READER                                 &mRead;
  bool                                              mFfs3;
  std::map<std::string, std::vector<uint8_t>>       mContents;
};

/// Writes a section header (4 bytes, or 8 with the extended size) at
/// Offset of Data for a section of Size bytes.
void
StoreSectionHeader (
  std::vector<uint8_t>  &Data,
  size_t                Offset,
  uint8_t               Type,
  uint64_t              Size,
  bool                  LargeHeader
  );

} // namespace FirmwareVolume

#endif // FIRMWARE_VOLUME_SECTION_BUILDER_H_
