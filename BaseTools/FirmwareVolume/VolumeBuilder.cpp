/** @file
  Laying out a firmware volume from its description.
**/

#include "VolumeBuilder.h"

#include "FvError.h"

#include <Pi/PiFirmwareFile.h>
#include <Pi/PiFirmwareVolume.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace FirmwareVolume {

namespace {

// Turns a volume description into the finished bytes of a firmware volume. One VOLUME_LAYOUT
// checks the description, places the extended header, the a-priori file and the listed files in
// that order, and writes the volume header last. The buffer starts out full of the erased value,
// and files enter it through StoreFile, which also moves the cursor, so the gaps and the free
// space stay erased. Alignment is worked out on addresses (base plus cursor), while positions in
// the buffer and in the headers are offsets from the volume's start.
constexpr uint64_t  kFileAlignment      = 8;
// The short file header has a 24-bit size field, and the size counts the header too. A file of
// 0x1000000 bytes in all is the first that needs the long header.
constexpr uint64_t  kMaxShortFileSize   = 0xFFFFFF;
constexpr uint8_t   kValidFileState     = EFI_FILE_HEADER_CONSTRUCTION | EFI_FILE_HEADER_VALID | EFI_FILE_DATA_VALID;

//
// The header of a volume with one block-map run and the terminating entry.
//
constexpr uint64_t  kVolumeHeaderLength = sizeof (EFI_FIRMWARE_VOLUME_HEADER) + sizeof (EFI_FV_BLOCK_MAP_ENTRY);
// 20 bytes of extended header plus one 8-byte used-size entry make 28, the exact length of the
// data PlaceExtendedHeader appends.
constexpr uint64_t  kExtHeaderSize      = sizeof (EFI_FIRMWARE_VOLUME_EXT_HEADER) +
                                          sizeof (EFI_FIRMWARE_VOLUME_EXT_ENTRY_USED_SIZE_TYPE);

GUID_BYTES
GuidBytes (
  const EFI_GUID  &Guid
  )
{
  GUID_BYTES  Bytes;

  std::memcpy (Bytes.data (), &Guid, Bytes.size ());
  return Bytes;
}

/// The index of the smallest data alignment a file can state that is at
/// least Alignment.
unsigned
DataAlignmentIndex (
  uint64_t  Alignment
  )
{
  // The first match is the smallest alignment only as long as the exponent table ascends. The
  // result is the table index, which goes into the file attributes, and not the exponent.
  for (unsigned Index = 0; Index < ARRAY_SIZE (kFfsDataAlignmentExponent); Index++) {
    if ((1ull << kFfsDataAlignmentExponent[Index]) >= Alignment) {
      return Index;
    }
  }

  throw FvBuildError ("a data alignment of " + Hex (Alignment) + " is larger than a file can state");
}

// Holds the state of one build. Build moves the buffer out at its end, so an object serves for a
// single call, and the description must outlive it because it is kept by reference.
class VOLUME_LAYOUT {
public:
  VOLUME_LAYOUT (
    const VOLUME_DESCRIPTION  &Volume,
    const FILE_READER         &Read
    ) : mVolume (Volume),
        mSections (Read, Volume.Ffs3),
        mErased ((Volume.Attributes & EFI_FVB2_ERASE_POLARITY) != 0 ? 0xFF : 0x00),
        mBytes (Volume.Size, mErased)
  {
  }

  std::vector<uint8_t>
  Build ()
  {
    // The checks come before any placement, so the steps below can rely on an aligned base and on
    // unique file names.
    CheckVolume ();
    mCursor = kVolumeHeaderLength;
    if (mVolume.VolumeName) {
      PlaceExtendedHeader ();
    }

    if (!mVolume.Apriori.empty ()) {
      PlaceFile (AprioriFile ());
    }

    for (const FILE_DESCRIPTION &File : mVolume.Files) {
      PlaceFile (File);
    }

    // The used size is known only after the last file, so the zero that PlaceExtendedHeader left
    // is patched here. This breaks no checksum: the pad file around it is stored without the
    // checksum attribute, so its data checksum is a fixed value. The cursor counts from the
    // volume's start, so the volume header is included.
    if (mVolume.VolumeName) {
      StoreLittleEndian (mBytes, mUsedSizeOffset, 4, mCursor);
    }

    StoreVolumeHeader ();
    return std::move (mBytes);
  }

private:
  void
  CheckVolume () const
  {
    uint64_t             Alignment = 1ull << ((mVolume.Attributes & EFI_FVB2_ALIGNMENT) >> EFI_FVB2_ALIGNMENT_SHIFT);
    std::set<GUID_BYTES> Names;

    // The base must be a multiple of 8 in every case, since file positions are aligned as offsets
    // and must stay aligned as addresses. The volume's own alignment, a power of two whose
    // exponent sits in the attributes, is waived when the weak-alignment attribute is set.
    if (mVolume.Base % kFileAlignment != 0 ||
        ((mVolume.Attributes & EFI_FVB2_WEAK_ALIGNMENT) == 0 && mVolume.Base % Alignment != 0))
    {
      throw FvBuildError ("the volume base " + Hex (mVolume.Base) + " does not meet the volume's alignment " + Hex (std::max<uint64_t> (Alignment, kFileAlignment)));
    }

    for (const FILE_DESCRIPTION &File : mVolume.Files) {
      if (!Names.insert (File.Name).second) {
        throw FvBuildError ("the file " + FormatGuid (File.Name) + " (line " + std::to_string (File.Line) + ") is named twice in the volume");
      }

      // Without an a-priori list the description may supply a file of this name itself; with one,
      // the volume would hold two.
      if (File.Name == kAprioriFileName && !mVolume.Apriori.empty ()) {
        throw FvBuildError ("the file on line " + std::to_string (File.Line) + " has the a-priori file's name, which the apriori list makes");
      }
    }

    std::set<GUID_BYTES>  Listed;
    // This needs the complete set of names from the loop above, because the list may name files in
    // any order.
    for (const GUID_BYTES &Name : mVolume.Apriori) {
      if (Names.count (Name) == 0) {
        throw FvBuildError ("the a-priori list names " + FormatGuid (Name) + ", which is no file of the volume");
      }

      if (!Listed.insert (Name).second) {
        throw FvBuildError ("the a-priori list names " + FormatGuid (Name) + " twice");
      }
    }
  }

  FILE_DESCRIPTION
  AprioriFile () const
  {
    FILE_DESCRIPTION     File;
    SECTION_DESCRIPTION  Section{};

    File.Name    = kAprioriFileName;
    File.Type    = EFI_FV_FILETYPE_FREEFORM;
    Section.Kind = SECTION_KIND::Raw;
    // The data is the 16-byte names back to back, in list order and with no count, so two entries
    // give 32 bytes.
    for (const GUID_BYTES &Name : mVolume.Apriori) {
      Section.Data.insert (Section.Data.end (), Name.begin (), Name.end ());
    }

    File.Sections.push_back (std::move (Section));
    return File;
  }

  /// The extended header, inside a pad file so that a reader walking files
  /// from the end of the volume header steps over it.
  void
  PlaceExtendedHeader ()
  {
    std::vector<uint8_t>  Data;

    Data.insert (Data.end (), mVolume.VolumeName->begin (), mVolume.VolumeName->end ());
    AppendLittleEndian (Data, 4, kExtHeaderSize);
    AppendLittleEndian (Data, 2, sizeof (EFI_FIRMWARE_VOLUME_EXT_ENTRY_USED_SIZE_TYPE));
    AppendLittleEndian (Data, 2, EFI_FV_EXT_TYPE_USED_SIZE_TYPE);
    AppendLittleEndian (Data, 4, 0);

    // Without a pad-file shift these offsets are final: the cursor is 0x48 here, so the extended
    // header lies at 0x60, after the 0x18-byte file header, and the used size at 0x78. Both must
    // be taken before StoreFile moves the cursor.
    mExtHeaderOffset = mCursor + sizeof (EFI_FFS_FILE_HEADER);
    mUsedSizeOffset  = mExtHeaderOffset + sizeof (EFI_FIRMWARE_VOLUME_EXT_HEADER) + sizeof (EFI_FIRMWARE_VOLUME_EXT_ENTRY);
    StoreFile (PadFileName (), EFI_FV_FILETYPE_FFS_PAD, 0, Data, sizeof (EFI_FFS_FILE_HEADER));
  }

  static GUID_BYTES
  PadFileName ()
  {
    GUID_BYTES  Name;

    Name.fill (0xFF);
    return Name;
  }

  void
  PlaceFile (
    const FILE_DESCRIPTION  &File
    )
  {
    // Adds the file's name and line to whatever goes wrong below, including a pad file that does
    // not fit in front of it. The retry with a long header calls PlaceFileAt directly, so the
    // prefix is added once.
    try {
      PlaceFileAt (File, sizeof (EFI_FFS_FILE_HEADER));
    } catch (const FvBuildError &Error) {
      throw FvBuildError ("file " + FormatGuid (File.Name) + " (line " + std::to_string (File.Line) + "): " + Error.what ());
    }
  }

  // Chooses the data address, builds the sections for it, then stores a pad file if needed and the
  // file itself. Nothing is written until the header size is settled, which is what lets the
  // method call itself again with the long header from an unchanged cursor.
  void
  PlaceFileAt (
    const FILE_DESCRIPTION  &File,
    uint64_t                HeaderSize
    )
  {
    unsigned  AlignmentIndex = DataAlignmentIndex (mSections.RequiredAlignment (File.Sections));
    uint64_t  Alignment      = std::max<uint64_t> (1ull << kFfsDataAlignmentExponent[AlignmentIndex], kFileAlignment);
    uint64_t  FileStart      = mVolume.Base + mCursor;
    uint64_t  DataAddress    = AlignUp (FileStart + HeaderSize, Alignment);

    // An alignment stated in the file is met at the build address; a base that is a multiple of it
    // keeps offsets and addresses aligned alike.
    if (mVolume.Base % Alignment != 0) {
      throw FvBuildError ("its data alignment " + Hex (Alignment) + " is larger than the alignment of the volume base " + Hex (mVolume.Base));
    }

    //
    // A gap before the file becomes a pad file, which needs room for its
    // own header.
    //
    while (DataAddress - HeaderSize != FileStart && DataAddress - HeaderSize - FileStart < sizeof (EFI_FFS_FILE_HEADER)) {
      DataAddress += Alignment;
    }

    std::vector<uint8_t>  Data;
    mSections.AppendSections (Data, DataAddress, File.Sections);
    // The long header moves the data address, so the sections are built afresh for it. The test on
    // HeaderSize keeps the second pass from recursing again.
    if (HeaderSize + Data.size () > kMaxShortFileSize && HeaderSize == sizeof (EFI_FFS_FILE_HEADER)) {
      if (!mVolume.Ffs3) {
        throw FvBuildError ("it is larger than 16 MiB, which only a file-system ffs3 volume can hold");
      }

      PlaceFileAt (File, sizeof (EFI_FFS_FILE_HEADER2));
      return;
    }

    uint64_t  Gap = DataAddress - HeaderSize - FileStart;
    if (Gap != 0) {
      // The loop above left a gap of at least one header, so this subtraction cannot wrap.
      // StoreFile then advances the cursor by the whole gap, exactly to the file's start.
      std::vector<uint8_t>  Padding (Gap - sizeof (EFI_FFS_FILE_HEADER), mErased);
      StoreFile (PadFileName (), EFI_FV_FILETYPE_FFS_PAD, 0, Padding, sizeof (EFI_FFS_FILE_HEADER));
    }

    // The index is split: its low three bits go into the alignment field, and a separate flag
    // stands for 8 and up. Index 9 is stored as 1 with the flag set.
    uint8_t  Attributes = static_cast<uint8_t> (((AlignmentIndex & 7) << FFS_ATTRIB_DATA_ALIGNMENT_SHIFT) |
                                                (AlignmentIndex >= 8 ? FFS_ATTRIB_DATA_ALIGNMENT_2 : 0));
    Attributes |= File.DataChecksum ? FFS_ATTRIB_CHECKSUM : 0;
    Attributes |= File.Fixed ? FFS_ATTRIB_FIXED : 0;
    StoreFile (File.Name, File.Type, Attributes, Data, HeaderSize);
  }

  /// Writes a file at the cursor and moves the cursor past it.
  void
  StoreFile (
    const GUID_BYTES            &Name,
    uint8_t                     Type,
    uint8_t                     Attributes,
    const std::vector<uint8_t>  &Data,
    uint64_t                    HeaderSize
    )
  {
    uint64_t  Size = HeaderSize + Data.size ();
    bool      Large = HeaderSize == sizeof (EFI_FFS_FILE_HEADER2);

    //
    // The early phase stops looking for files once fewer than a header's
    // bytes (and one more) remain, so a file starting there would be lost.
    //
    if (!RangeInside (mCursor, Size, mVolume.Size) || mCursor + sizeof (EFI_FFS_FILE_HEADER) >= mVolume.Size) {
      throw FvBuildError (
              "the volume is too small: the file needs " + Hex (Size) + " bytes at " + Hex (mCursor) +
              " of a volume of " + Hex (mVolume.Size) + " bytes"
              );
    }

    std::span<uint8_t>  Header (mBytes.data () + mCursor, HeaderSize);
    // The buffer holds the erased value, often 0xFF, so the header is cleared first. The checksum
    // below relies on the state and both checksum bytes being zero.
    std::fill (Header.begin (), Header.end (), 0);
    std::copy (Name.begin (), Name.end (), Header.begin ());
    Attributes |= Large ? FFS_ATTRIB_LARGE_FILE : 0;
    StoreLittleEndian (Header, OFFSET_OF (EFI_FFS_FILE_HEADER, Type), 1, Type);
    StoreLittleEndian (Header, OFFSET_OF (EFI_FFS_FILE_HEADER, Attributes), 1, Attributes);
    // A large file leaves the 24-bit size at zero and carries its real size in the 64-bit field;
    // the large-file attribute tells a reader which to use.
    StoreLittleEndian (Header, OFFSET_OF (EFI_FFS_FILE_HEADER, Size), 3, Large ? 0 : Size);
    if (Large) {
      StoreLittleEndian (Header, OFFSET_OF (EFI_FFS_FILE_HEADER2, ExtendedSize), 8, Size);
    }

    //
    // The header checksum is taken with the state and the data checksum at
    // zero, since both change after the header is written.
    //
    uint8_t  HeaderChecksum = static_cast<uint8_t> (0x100 - Sum8 (Header));
    uint8_t  DataChecksum   = (Attributes & FFS_ATTRIB_CHECKSUM) != 0 ? static_cast<uint8_t> (0x100 - Sum8 (Data)) : FFS_FIXED_CHECKSUM;
    // State bits count as set when they differ from the erased value, so with erase polarity 1 the
    // state 0x07 is stored as 0xF8.
    uint8_t  State          = mErased != 0 ? static_cast<uint8_t> (~kValidFileState) : kValidFileState;

    StoreLittleEndian (Header, OFFSET_OF (EFI_FFS_FILE_HEADER, IntegrityCheck), 1, HeaderChecksum);
    StoreLittleEndian (Header, OFFSET_OF (EFI_FFS_FILE_HEADER, IntegrityCheck) + 1, 1, DataChecksum);
    StoreLittleEndian (Header, OFFSET_OF (EFI_FFS_FILE_HEADER, State), 1, State);
    std::copy (Data.begin (), Data.end (), mBytes.begin () + static_cast<ptrdiff_t> (mCursor + HeaderSize));
    mCursor = AlignUp (mCursor + Size, kFileAlignment);
  }

  void
  StoreVolumeHeader ()
  {
    std::span<uint8_t>  Header (mBytes.data (), kVolumeHeaderLength);
    GUID_BYTES          FileSystem = GuidBytes (mVolume.Ffs3 ? gEfiFirmwareFileSystem3Guid : gEfiFirmwareFileSystem2Guid);

    // The clearing also provides the terminating block-map entry and the zero checksum field that
    // the sum below needs.
    std::fill (Header.begin (), Header.end (), 0);
    std::copy (FileSystem.begin (), FileSystem.end (), Header.begin () + OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, FileSystemGuid));
    StoreLittleEndian (Header, OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, FvLength), 8, mVolume.Size);
    StoreLittleEndian (Header, OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, Signature), 4, EFI_FVH_SIGNATURE);
    StoreLittleEndian (Header, OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, Attributes), 4, mVolume.Attributes);
    StoreLittleEndian (Header, OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, HeaderLength), 2, kVolumeHeaderLength);
    // Stays 0, meaning no extended header, when the volume has no name.
    StoreLittleEndian (Header, OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, ExtHeaderOffset), 2, mExtHeaderOffset);
    StoreLittleEndian (Header, OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, Revision), 1, EFI_FVH_REVISION);
    // A single run covers the volume: 0x100000 bytes in blocks of 0x1000 give a count of 0x100.
    StoreLittleEndian (Header, OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, BlockMap), 4, mVolume.Size / mVolume.BlockSize);
    StoreLittleEndian (Header, OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, BlockMap) + 4, 4, mVolume.BlockSize);

    //
    // The 16-bit words of the header, the terminating block-map entry
    // included, sum to zero.
    //
    uint16_t  Sum = 0;
    for (uint64_t Offset = 0; Offset < kVolumeHeaderLength; Offset += 2) {
      Sum = static_cast<uint16_t> (Sum + ReadLittleEndian (Header, Offset, 2, "volume header"));
    }

    StoreLittleEndian (Header, OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, Checksum), 2, static_cast<uint16_t> (0x10000 - Sum));
  }

  const VOLUME_DESCRIPTION    &mVolume;
  SECTION_BUILDER             mSections;
  // Must stay declared ahead of mBytes: members are initialized in declaration order, and the
  // buffer is filled with this value.
  uint8_t                     mErased;
  std::vector<uint8_t>        mBytes;
  uint64_t                    mCursor = 0;
  uint64_t                    mExtHeaderOffset = 0;
  uint64_t                    mUsedSizeOffset = 0;
};

} // namespace

std::vector<uint8_t>
BuildVolume (
  const VOLUME_DESCRIPTION  &Volume,
  const FILE_READER         &Read
  )
{
  VOLUME_LAYOUT  Layout (Volume, Read);

  return Layout.Build ();
}

} // namespace FirmwareVolume
