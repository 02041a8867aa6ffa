/** @file
  The readable description of a firmware volume, and its parser.

  One statement per line; '#' starts a comment outside a quoted string.
  Numbers are decimal or 0x-prefixed hexadecimal.  A GUID is written in its
  registry form or by a name given to it earlier with "guid".

    guid         NAME GUID              names a GUID for later statements
    base         ADDRESS                where the volume's first byte lies
                                        when its images run (they are
                                        rebased to their place there)
    size         BYTES                  FvLength, a multiple of the block size
    block-size   BYTES
    attributes   VALUE                  the volume attributes; the erase
                                        polarity and alignment bits in it
                                        are honoured
    file-system  ffs2 | ffs3
    name         GUID                   adds the extended header with this
                                        volume name and the used size
    apriori      GUID ...               files dispatched first, in order
    file         GUID TYPE [checksum] [fixed]
      SECTION ...
    end

  TYPE is one of raw, freeform, sec-core, pei-core, dxe-core, peim, driver,
  combined-peim-driver, application, fv-image.  SECTION is one of

    pe32       PATH                     a PE image, rebased to where it lies
    te         PATH                     the PE image made a TE image, rebased
                                        to where it lies
    depex      EXPRESSION               an early-phase dependency expression:
                                        GUIDs, TRUE, FALSE, NOT, AND, OR and
                                        parentheses (NOT binds tightest, then
                                        AND, then OR)
    ui         "TEXT"                   the user-interface name
    raw        PATH
    raw-hex    BYTE ...                 a raw section of the bytes written
    fv-image   PATH                     a volume, aligned as its attributes ask
    guided     GUID [processing-required] [auth-status-valid]
      SECTION ...
    end

  Relative paths are taken from the folder of the description.
**/

#ifndef FIRMWARE_VOLUME_DESCRIPTION_H_
#define FIRMWARE_VOLUME_DESCRIPTION_H_

#include "GuidText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace FirmwareVolume {

enum class SECTION_KIND {
  Pe32,
  Te,
  PeiDepex,
  UserInterface,
  Raw,
  FirmwareVolumeImage,
  GuidDefined,
};

struct SECTION_DESCRIPTION {
  SECTION_KIND                        Kind;
  unsigned                            Line;        // for messages
  std::string                         Path;        // Pe32, Te, Raw (from a file), FirmwareVolumeImage
  std::vector<uint8_t>                Data;        // PeiDepex (compiled), UserInterface (UTF-16 with NUL), Raw (inline)
  GUID_BYTES                          Guid{};      // GuidDefined
  uint16_t                            GuidedAttributes = 0;
  std::vector<SECTION_DESCRIPTION>    Children;    // GuidDefined
};

struct FILE_DESCRIPTION {
  GUID_BYTES                          Name{};
  uint8_t                             Type = 0;
  bool                                DataChecksum = false;
  bool                                Fixed = false;
  unsigned                            Line = 0;
  std::vector<SECTION_DESCRIPTION>    Sections;
};

struct VOLUME_DESCRIPTION {
  uint64_t                            Base = 0;
  uint64_t                            Size = 0;
  uint32_t                            BlockSize = 0;
  uint32_t                            Attributes = 0;
  bool                                Ffs3 = false;
  std::optional<GUID_BYTES>           VolumeName;
  std::vector<GUID_BYTES>             Apriori;
  std::vector<FILE_DESCRIPTION>       Files;
};

/// Largest volume the tool builds; the bound keeps a mistyped size from
/// making it write gigabytes.
inline constexpr uint64_t  kMaxVolumeSize = 64u << 20;

/// The description in Text.  Source names the description in messages
/// ("Pei.fv:12: ..."); relative paths are kept as written.  Throws
/// FvBuildError for anything it cannot accept.
VOLUME_DESCRIPTION
ParseVolumeDescription (
  std::string_view  Text,
  const std::string &Source
  );

} // namespace FirmwareVolume

#endif // FIRMWARE_VOLUME_DESCRIPTION_H_
