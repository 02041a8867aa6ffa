/** @file
  Building the sections of one file at the address where they will lie.
**/

#include "SectionBuilder.h"

#include "FvError.h"
#include "PeRebase.h"

#include <Pi/PiFirmwareFile.h>
#include <Pi/PiFirmwareVolume.h>

#include <algorithm>

namespace FirmwareVolume {

namespace {

//
// A 24-bit section size of 0xFFFFFF announces the extended size, so the
// short header holds sizes up to one less.
//
constexpr uint64_t  kMaxShortSectionSize = 0xFFFFFE;

/// Thrown by a section that outgrows the short header, so that the caller
/// builds it again with the extended one.
struct SECTION_TOO_LARGE {};

struct SECTION_TYPE_OF_KIND {
  SECTION_KIND    Kind;
  uint8_t         Type;
};

constexpr SECTION_TYPE_OF_KIND  kSectionTypes[] = {
  { SECTION_KIND::Pe32,                EFI_SECTION_PE32                  },
  { SECTION_KIND::Te,                  EFI_SECTION_TE                    },
  { SECTION_KIND::PeiDepex,            EFI_SECTION_PEI_DEPEX             },
  { SECTION_KIND::UserInterface,       EFI_SECTION_USER_INTERFACE        },
  { SECTION_KIND::Raw,                 EFI_SECTION_RAW                   },
  { SECTION_KIND::FirmwareVolumeImage, EFI_SECTION_FIRMWARE_VOLUME_IMAGE },
  { SECTION_KIND::GuidDefined,         EFI_SECTION_GUID_DEFINED          },
};

uint8_t
SectionTypeOf (
  SECTION_KIND  Kind
  )
{
  for (const SECTION_TYPE_OF_KIND &Entry : kSectionTypes) {
    if (Entry.Kind == Kind) {
      return Entry.Type;
    }
  }

  throw FvBuildError ("internal error: a section kind without a type");
}

/// The alignment a volume image asks for in its attributes (at least 8,
/// the file alignment inside it).
uint64_t
VolumeImageAlignment (
  const std::vector<uint8_t>  &Volume,
  const std::string           &Path
  )
{
  if (ReadLittleEndian (Volume, OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, Signature), 4, "volume signature") != EFI_FVH_SIGNATURE) {
    throw FvBuildError (Path + ": not a firmware volume (no _FVH signature)");
  }

  uint64_t  Attributes = ReadLittleEndian (Volume, OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, Attributes), 4, "volume attributes");
  if ((Attributes & EFI_FVB2_WEAK_ALIGNMENT) != 0) {
    return 8;
  }

  return std::max<uint64_t> (8, 1ull << ((Attributes & EFI_FVB2_ALIGNMENT) >> EFI_FVB2_ALIGNMENT_SHIFT));
}

} // namespace

void
StoreSectionHeader (
  std::vector<uint8_t>  &Data,
  size_t                Offset,
  uint8_t               Type,
  uint64_t              Size,
  bool                  LargeHeader
  )
{
  StoreLittleEndian (Data, Offset, 3, LargeHeader ? 0xFFFFFF : Size);
  StoreLittleEndian (Data, Offset + 3, 1, Type);
  if (LargeHeader) {
    StoreLittleEndian (Data, Offset + 4, 4, Size);
  }
}

const std::vector<uint8_t> &
SECTION_BUILDER::Contents (
  const std::string  &Path
  )
{
  auto  Found = mContents.find (Path);

  if (Found == mContents.end ()) {
    Found = mContents.emplace (Path, mRead (Path)).first;
  }

  return Found->second;
}

uint64_t
SECTION_BUILDER::SectionAlignment (
  const SECTION_DESCRIPTION  &Section
  )
{
  switch (Section.Kind) {
    case SECTION_KIND::Pe32:
    case SECTION_KIND::Te:
      return ReadPeImageInfo (Contents (Section.Path), Section.Path).SectionAlignment;
    case SECTION_KIND::FirmwareVolumeImage:
      return VolumeImageAlignment (Contents (Section.Path), Section.Path);
    case SECTION_KIND::GuidDefined:
      return RequiredAlignment (Section.Children);
    default:
      return 1;
  }
}

/// Where a section's data must lie relative to its alignment: at the
/// alignment itself, except for a TE image, whose header lies before its
/// (aligned) linked base by the headers it replaced.
uint64_t
SECTION_BUILDER::SectionResidue (
  const SECTION_DESCRIPTION  &Section,
  uint64_t                   Alignment
  )
{
  if (Section.Kind != SECTION_KIND::Te) {
    return 0;
  }

  uint64_t  Residue = TeHeaderDisplacement (ReadPeImageInfo (Contents (Section.Path), Section.Path)) % Alignment;
  if (Residue % 4 != 0) {
    throw FvBuildError (Section.Path + ": its TE header cannot lie on a section boundary");
  }

  return Residue;
}

uint64_t
SECTION_BUILDER::RequiredAlignment (
  const std::vector<SECTION_DESCRIPTION>  &Sections
  )
{
  uint64_t  Alignment = 1;

  for (const SECTION_DESCRIPTION &Section : Sections) {
    Alignment = std::max (Alignment, SectionAlignment (Section));
  }

  return Alignment;
}

void
SECTION_BUILDER::AppendSections (
  std::vector<uint8_t>                    &Data,
  uint64_t                                DataAddress,
  const std::vector<SECTION_DESCRIPTION>  &Sections
  )
{
  for (const SECTION_DESCRIPTION &Section : Sections) {
    size_t  Mark = Data.size ();

    try {
      AppendSection (Data, DataAddress, Section, false);
    } catch (const SECTION_TOO_LARGE &) {
      //
      // Too large for the short header: build it again with the extended
      // size, which moves its contents (and rebases its images anew).
      //
      if (!mFfs3) {
        throw FvBuildError (
                "the section on line " + std::to_string (Section.Line) +
                " is larger than 16 MiB, which only a file-system ffs3 volume can hold"
                );
      }

      Data.resize (Mark);
      AppendSection (Data, DataAddress, Section, true);
    }
  }
}

void
SECTION_BUILDER::AppendSection (
  std::vector<uint8_t>       &Data,
  uint64_t                   DataAddress,
  const SECTION_DESCRIPTION  &Section,
  bool                       LargeHeader
  )
{
  uint64_t  HeaderSize = LargeHeader ? sizeof (EFI_COMMON_SECTION_HEADER2) : sizeof (EFI_COMMON_SECTION_HEADER);
  uint64_t  Alignment  = std::max<uint64_t> (SectionAlignment (Section), 4);
  uint64_t  Residue    = SectionResidue (Section, Alignment);
  uint64_t  Start      = AlignUp (Data.size (), 4);

  Data.resize (Start, 0);

  //
  // An aligned section's data must begin on its alignment at run time; a
  // raw section fills the space before it (at least its own header).
  //
  if (Section.Kind != SECTION_KIND::GuidDefined && (DataAddress + Start + HeaderSize) % Alignment != Residue) {
    uint64_t  Lead   = Alignment - Residue;
    uint64_t  Padded = AlignUp (DataAddress + Start + sizeof (EFI_COMMON_SECTION_HEADER) + HeaderSize + Lead, Alignment) -
                       Lead - HeaderSize - DataAddress;

    if (Padded - Start > kMaxShortSectionSize) {
      throw FvBuildError ("the alignment " + Hex (Alignment) + " of the section on line " + std::to_string (Section.Line) + " is too large to pad");
    }

    Data.resize (Padded, 0);
    StoreSectionHeader (Data, Start, EFI_SECTION_RAW, Padded - Start, false);
    Start = Padded;
  }

  Data.resize (Start + HeaderSize, 0);
  switch (Section.Kind) {
    case SECTION_KIND::Pe32: {
      std::vector<uint8_t>  Image = Contents (Section.Path);
      RebasePeImage (Image, DataAddress + Data.size (), Section.Path);
      Data.insert (Data.end (), Image.begin (), Image.end ());
      break;
    }
    case SECTION_KIND::Te: {
      std::vector<uint8_t>  Image = BuildTeImage (Contents (Section.Path), DataAddress + Data.size (), Section.Path);
      Data.insert (Data.end (), Image.begin (), Image.end ());
      break;
    }
    case SECTION_KIND::Raw:
    case SECTION_KIND::FirmwareVolumeImage: {
      const std::vector<uint8_t>  &Bytes = Section.Path.empty () ? Section.Data : Contents (Section.Path);
      Data.insert (Data.end (), Bytes.begin (), Bytes.end ());
      break;
    }
    case SECTION_KIND::GuidDefined:
      Data.insert (Data.end (), Section.Guid.begin (), Section.Guid.end ());
      AppendLittleEndian (Data, 2, HeaderSize + sizeof (EFI_GUID) + 4);
      AppendLittleEndian (Data, 2, Section.GuidedAttributes);
      AppendSections (Data, DataAddress, Section.Children);
      break;
    default:
      Data.insert (Data.end (), Section.Data.begin (), Section.Data.end ());
      break;
  }

  uint64_t  Size = Data.size () - Start;
  if (!LargeHeader && Size > kMaxShortSectionSize) {
    throw SECTION_TOO_LARGE ();
  }

  StoreSectionHeader (Data, Start, SectionTypeOf (Section.Kind), Size, LargeHeader);
}

} // namespace FirmwareVolume
