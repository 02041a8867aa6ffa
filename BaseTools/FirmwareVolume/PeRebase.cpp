/** @file
  Reading and rebasing PE/COFF images.
**/

#include "PeRebase.h"

#include "FvError.h"

namespace FirmwareVolume {

namespace {

// Reads the headers of a PE image, moves the image to a new base by applying its relocations, and
// builds a TE image from it. RebasePeImage and BuildTeImage both begin with ReadPeImageInfo, which
// refuses an image whose sections do not lie in the file at their relative addresses. That lets
// the relocation loop use a relative address directly as an offset into the bytes. BuildTeImage
// rebases a copy while it still has its full PE layout, and cuts the headers off afterwards.
constexpr uint16_t  kDosSignature          = 0x5A4D;       // "MZ"
constexpr uint32_t  kPeSignature           = 0x00004550;   // "PE\0\0"
constexpr uint32_t  kDosNewHeaderField     = 60;
constexpr uint32_t  kFileHeaderSize        = 20;
constexpr uint32_t  kSectionHeaderSize     = 40;
constexpr uint16_t  kMagicPe32             = 0x010B;
constexpr uint16_t  kMagicPe32Plus         = 0x020B;
constexpr uint16_t  kRelocationsStripped   = 0x0001;
constexpr uint32_t  kDirectoryBaseRelocation = 5;
constexpr uint32_t  kDirectoryDebug          = 6;
constexpr uint16_t  kTeSignature             = 0x5A56;       // "VZ"

constexpr uint16_t  kRelBasedAbsolute = 0;
constexpr uint16_t  kRelBasedHighLow  = 3;
constexpr uint16_t  kRelBasedDir64    = 10;

//
// Where the fields of the two optional-header forms lie.
//
struct OPTIONAL_HEADER_FORM {
  // The offsets in this structure count from the start of the optional header.
  uint32_t    ImageBaseOffset;
  unsigned    ImageBaseWidth;
  uint32_t    DirectoryCountOffset;
  uint32_t    DirectoriesOffset;
};

// ImageBase ends at offset 32 in both forms (28 + 4 and 24 + 8), and the fields from there to
// Subsystem line up again. This is why SectionAlignment, SizeOfImage and Subsystem are read below
// at fixed offsets.
constexpr OPTIONAL_HEADER_FORM  kPe32Form     = { 28, 4, 92, 96 };
constexpr OPTIONAL_HEADER_FORM  kPe32PlusForm = { 24, 8, 108, 112 };

} // namespace

PE_IMAGE_INFO
ReadPeImageInfo (
  std::span<const uint8_t>  Image,
  const std::string         &Name
  )
{
  PE_IMAGE_INFO  Info{};
  uint32_t       PeOffset = 0;

  try {
    // Without a DOS header PeOffset stays 0, and the PE signature is expected at the very start.
    if (ReadLittleEndian (Image, 0, 2, "DOS signature") == kDosSignature) {
      PeOffset = static_cast<uint32_t> (ReadLittleEndian (Image, kDosNewHeaderField, 4, "PE header offset"));
    }

    if (ReadLittleEndian (Image, PeOffset, 4, "PE signature") != kPeSignature) {
      throw FvBuildError ("no PE signature");
    }

    // Widened to 64 bits so that a PeOffset near the 32-bit limit cannot wrap back into the file;
    // the range check in ReadLittleEndian then refuses it.
    uint64_t  FileHeader      = static_cast<uint64_t> (PeOffset) + 4;
    Info.Machine              = static_cast<uint16_t> (ReadLittleEndian (Image, FileHeader, 2, "machine"));
    uint64_t  SectionCount    = ReadLittleEndian (Image, FileHeader + 2, 2, "section count");
    uint64_t  OptionalSize    = ReadLittleEndian (Image, FileHeader + 16, 2, "optional header size");
    Info.RelocationsStripped  = (ReadLittleEndian (Image, FileHeader + 18, 2, "characteristics") & kRelocationsStripped) != 0;

    uint64_t  Optional = FileHeader + kFileHeaderSize;
    uint64_t  Magic    = ReadLittleEndian (Image, Optional, 2, "optional header magic");
    if (Magic != kMagicPe32 && Magic != kMagicPe32Plus) {
      throw FvBuildError ("unknown optional header magic " + Hex (Magic));
    }

    Info.Pe32Plus = Magic == kMagicPe32Plus;
    const OPTIONAL_HEADER_FORM  &Form = Info.Pe32Plus ? kPe32PlusForm : kPe32Form;
    Info.ImageBaseOffset  = static_cast<uint32_t> (Optional + Form.ImageBaseOffset);
    Info.ImageBase        = ReadLittleEndian (Image, Info.ImageBaseOffset, Form.ImageBaseWidth, "ImageBase");
    Info.SectionAlignment = static_cast<uint32_t> (ReadLittleEndian (Image, Optional + 32, 4, "SectionAlignment"));
    Info.SizeOfImage      = static_cast<uint32_t> (ReadLittleEndian (Image, Optional + 56, 4, "SizeOfImage"));

    uint64_t  DirectoryCount = ReadLittleEndian (Image, Optional + Form.DirectoryCountOffset, 4, "directory count");
    // A directory entry takes 8 bytes. A PE32 header with 16 entries needs 96 + 128 = 224 bytes,
    // so an OptionalSize below that is refused.
    if (Form.DirectoriesOffset + 8 * DirectoryCount > OptionalSize) {
      throw FvBuildError ("the data directories do not fit in the optional header");
    }

    Info.Subsystem           = static_cast<uint16_t> (ReadLittleEndian (Image, Optional + 68, 2, "subsystem"));
    Info.AddressOfEntryPoint = static_cast<uint32_t> (ReadLittleEndian (Image, Optional + 16, 4, "entry point"));
    Info.BaseOfCode          = static_cast<uint32_t> (ReadLittleEndian (Image, Optional + 20, 4, "BaseOfCode"));
    // An entry exists only when the count exceeds its index. Otherwise the address and size keep
    // the zeros Info started with.
    if (DirectoryCount > kDirectoryDebug) {
      uint64_t  Directory = Optional + Form.DirectoriesOffset + 8 * kDirectoryDebug;
      Info.DebugRva  = static_cast<uint32_t> (ReadLittleEndian (Image, Directory, 4, "debug directory"));
      Info.DebugSize = static_cast<uint32_t> (ReadLittleEndian (Image, Directory + 4, 4, "debug directory"));
    }

    if (DirectoryCount > kDirectoryBaseRelocation) {
      uint64_t  Directory = Optional + Form.DirectoriesOffset + 8 * kDirectoryBaseRelocation;
      Info.RelocationRva  = static_cast<uint32_t> (ReadLittleEndian (Image, Directory, 4, "relocation directory"));
      Info.RelocationSize = static_cast<uint32_t> (ReadLittleEndian (Image, Directory + 4, 4, "relocation directory"));
    }

    // A power of two shares no bit with the number below it: 0x1000 & 0xFFF is 0, while 0x1800 &
    // 0x17FF leaves 0x1000 and is refused.
    if (Info.SectionAlignment == 0 || (Info.SectionAlignment & (Info.SectionAlignment - 1)) != 0) {
      throw FvBuildError ("the section alignment " + Hex (Info.SectionAlignment) + " is not a power of two");
    }

    //
    // The image runs where it lies: every section must sit in the file at
    // its relative address, wholly present (zero-filled tails included),
    // because nothing copies or clears it before it runs.
    //
    uint64_t  SectionTable   = Optional + OptionalSize;
    Info.SectionTableOffset  = static_cast<uint32_t> (SectionTable);
    Info.SectionCount        = static_cast<uint32_t> (SectionCount);
    for (uint64_t Index = 0; Index < SectionCount; Index++) {
      uint64_t  Header      = SectionTable + Index * kSectionHeaderSize;
      uint64_t  VirtualSize = ReadLittleEndian (Image, Header + 8, 4, "section header");
      uint64_t  Rva         = ReadLittleEndian (Image, Header + 12, 4, "section header");
      uint64_t  RawSize     = ReadLittleEndian (Image, Header + 16, 4, "section header");
      uint64_t  RawOffset   = ReadLittleEndian (Image, Header + 20, 4, "section header");

      // A section without raw data may state any file offset, but its memory range must still be
      // present. At address 0x2000 with VirtualSize 0x500, the file needs at least 0x2500 bytes.
      if ((RawSize != 0 && RawOffset != Rva) || Rva + VirtualSize > Image.size ()) {
        throw FvBuildError (
                "section " + std::to_string (Index) + " does not lie in the file at its address " + Hex (Rva) +
                ", so the image cannot run in place"
                );
      }
    }

    // RebasePeImage bounds its relocation targets by SizeOfImage, so this test also keeps them
    // inside the buffer.
    if (Info.SizeOfImage > Image.size ()) {
      throw FvBuildError ("the file is shorter than SizeOfImage, so the image cannot run in place");
    }
  } catch (const FvBuildError &Error) {
    throw FvBuildError (Name + ": " + Error.what ());
  }

  return Info;
}

// Patches Image in place. An error inside the relocation loop leaves the earlier slots already
// moved, so the bytes are unusable after a throw.
void
RebasePeImage (
  std::span<uint8_t>  Image,
  uint64_t            NewBase,
  const std::string   &Name
  )
{
  PE_IMAGE_INFO  Info  = ReadPeImageInfo (Image, Name);
  // Unsigned wrap-around makes downward moves work: from 0x400000 to 0x300000, adding Delta to a
  // slot of 0x401000 gives 0x301000 modulo 2^64.
  uint64_t       Delta = NewBase - Info.ImageBase;

  // An image already at its place needs no relocations, so this comes before the test for stripped
  // ones.
  if (Delta == 0) {
    return;
  }

  if (Info.RelocationsStripped) {
    throw FvBuildError (
            Name + ": its relocations are stripped, so it cannot move from " + Hex (Info.ImageBase) +
            " to " + Hex (NewBase) + " where it lies"
            );
  }

  if (!Info.Pe32Plus && NewBase > UINT32_MAX) {
    throw FvBuildError (Name + ": a PE32 image cannot run at " + Hex (NewBase));
  }

  std::span<const uint8_t>  Bytes = Image;
  uint64_t                  Block = Info.RelocationRva;
  uint64_t                  End   = static_cast<uint64_t> (Info.RelocationRva) + Info.RelocationSize;

  // With no relocation directory End is 0, the loop below does not run, and just ImageBase
  // changes.
  if (End > Info.SizeOfImage) {
    throw FvBuildError (Name + ": the relocation directory lies outside the image");
  }

  while (Block + 8 <= End) {
    uint64_t  PageRva   = ReadLittleEndian (Bytes, Block, 4, "relocation block");
    uint64_t  BlockSize = ReadLittleEndian (Bytes, Block + 4, 4, "relocation block");

    // A size under 8 would not cover the block's own header, and a size of 0 would keep the outer
    // loop on the same block for ever.
    if (BlockSize < 8 || BlockSize > End - Block) {
      throw FvBuildError (Name + ": the relocation block at " + Hex (Block) + " has a bad size " + Hex (BlockSize));
    }

    for (uint64_t Entry = Block + 8; Entry + 2 <= Block + BlockSize; Entry += 2) {
      // The top 4 bits hold the type and the low 12 the offset in the page. Entry 0x3010 on page
      // 0x1000 is type 3 with Target 0x1010, a 4-byte slot.
      uint64_t  Value  = ReadLittleEndian (Bytes, Entry, 2, "relocation entry");
      uint16_t  Type   = static_cast<uint16_t> (Value >> 12);
      uint64_t  Target = PageRva + (Value & 0xFFF);
      unsigned  Width  = Type == kRelBasedHighLow ? 4 : 8;

      // Absolute entries are padding that patches nothing, so they are skipped before the type and
      // range tests.
      if (Type == kRelBasedAbsolute) {
        continue;
      }

      if (Type != kRelBasedHighLow && Type != kRelBasedDir64) {
        throw FvBuildError (Name + ": relocation type " + std::to_string (Type) + " at " + Hex (Target) + " is not supported");
      }

      if (!RangeInside (Target, Width, Info.SizeOfImage)) {
        throw FvBuildError (Name + ": a relocation at " + Hex (Target) + " lies outside the image");
      }

      uint64_t  Slot = ReadLittleEndian (Bytes, Target, Width, "relocation target");
      StoreLittleEndian (Image, Target, Width, Slot + Delta);
    }

    Block += BlockSize;
  }

  // Recording the new base makes a second call with the same address stop at the zero Delta, so
  // slots are not moved twice.
  StoreLittleEndian (Image, Info.ImageBaseOffset, Info.Pe32Plus ? 8 : 4, NewBase);
}

// How far the kept bytes slide towards the start when the TE header replaces everything before the
// section table. A table at 0x200 and a 40-byte header give 0x1D8. The table must lie past
// kTeHeaderSize, which BuildTeImage checks first, or the unsigned subtraction would wrap.
uint64_t
TeHeaderDisplacement (
  const PE_IMAGE_INFO  &Info
  )
{
  return Info.SectionTableOffset - kTeHeaderSize;
}

std::vector<uint8_t>
BuildTeImage (
  std::span<const uint8_t>  Image,
  uint64_t                  TeAddress,
  const std::string         &Name
  )
{
  PE_IMAGE_INFO  Info = ReadPeImageInfo (Image, Name);

  //
  // The loader takes the code to begin after the kept part of the headers
  // and stores the stripped size, section count and subsystem in narrow
  // fields.
  //
  if (Info.SectionTableOffset <= kTeHeaderSize || Info.SectionTableOffset > UINT16_MAX ||
      Info.BaseOfCode <= Info.SectionTableOffset || Info.SectionCount > UINT8_MAX || Info.Subsystem > UINT8_MAX)
  {
    throw FvBuildError (Name + ": a TE header cannot describe this image");
  }

  std::vector<uint8_t>  Rebased (Image.begin (), Image.end ());
  // The base is where a full image would have to start for the kept bytes to fall in place. With
  // TeAddress 0x1000000 and a displacement of 0x1D8 it is 0xFFFE28, so relative address 0x1000
  // lies at 0x1000E28.
  uint64_t              NewBase = TeAddress - TeHeaderDisplacement (Info);
  RebasePeImage (Rebased, NewBase, Name);

  std::vector<uint8_t>  Te;
  // The order and widths from here on are the TE header layout, 40 bytes in all; a changed width
  // would shift what follows.
  AppendLittleEndian (Te, 2, kTeSignature);
  AppendLittleEndian (Te, 2, Info.Machine);
  AppendLittleEndian (Te, 1, Info.SectionCount);
  AppendLittleEndian (Te, 1, Info.Subsystem);
  AppendLittleEndian (Te, 2, Info.SectionTableOffset);
  AppendLittleEndian (Te, 4, Info.AddressOfEntryPoint);
  AppendLittleEndian (Te, 4, Info.BaseOfCode);
  AppendLittleEndian (Te, 8, NewBase);
  AppendLittleEndian (Te, 4, Info.RelocationsStripped ? 0 : Info.RelocationRva);
  AppendLittleEndian (Te, 4, Info.RelocationsStripped ? 0 : Info.RelocationSize);
  AppendLittleEndian (Te, 4, Info.DebugRva);
  AppendLittleEndian (Te, 4, Info.DebugSize);
  // The copy starts at the section table, whose entries keep their original relative addresses;
  // readers must allow for the displacement.
  Te.insert (Te.end (), Rebased.begin () + Info.SectionTableOffset, Rebased.end ());
  return Te;
}

} // namespace FirmwareVolume
