/** @file
  A linked ELF file as ElfToPe sees it: its class and machine, its entry
  point, its section headers and the relocations left for a dynamic loader.

  The constructor checks everything it reads against the file (header and
  table sizes, every section's range, names, relocation and symbol records)
  and throws ConversionError on the first inconsistency, so later stages work
  only on ranges known to lie inside the file.
**/

#ifndef ELF_TO_PE_ELF_FILE_H_
#define ELF_TO_PE_ELF_FILE_H_

#include "ByteIo.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ElfToPe {

struct ELF_SECTION {
  std::string    Name;
  uint32_t       Type;
  uint64_t       Flags;
  uint64_t       Address;
  uint64_t       Offset;
  uint64_t       Size;
  uint64_t       Alignment;
  uint32_t       Link;
  uint64_t       EntrySize;
};

/// A relocation from an allocated (dynamic) relocation section.  Addend is
/// the explicit addend of a RELA record; REL records keep theirs in place.
struct ELF_RELOCATION {
  uint64_t       Offset;
  uint32_t       Type;
  bool           HasAddend;
  int64_t        Addend;
  std::string    SymbolName;          // empty for symbol index 0
  bool           SymbolUndefined;
};

class ElfFile {
public:
  /// Parses Bytes; throws ConversionError when the file is malformed or is
  /// not a little-endian IA-32 or x86-64 position-independent executable.
  explicit ElfFile (
    std::vector<uint8_t>  Bytes
    );

  bool
  Is64Bit () const
  {
    return mIs64Bit;
  }

  uint16_t
  Machine () const
  {
    return mMachine;
  }

  uint64_t
  Entry () const
  {
    return mEntry;
  }

  const std::vector<ELF_SECTION> &
  Sections () const
  {
    return mSections;
  }

  /// The file bytes of a section; empty for a section without file data
  /// (SHT_NOBITS), whose memory is zero.
  std::span<const uint8_t>
  Contents (
    const ELF_SECTION  &Section
    ) const;

  const std::vector<ELF_RELOCATION> &
  DynamicRelocations () const
  {
    return mDynamicRelocations;
  }

private:
  ByteReader
  Reader () const
  {
    return ByteReader (mBytes);
  }

  uint64_t
  ReadWord (
    uint64_t    Offset,
    const char  *What
    ) const;

  void
  ReadHeader ();

  void
  ReadSections ();

  void
  ReadRelocations (
    const ELF_SECTION  &Table
    );

  std::vector<uint8_t>           mBytes;
  bool                           mIs64Bit  = false;
  uint16_t                       mMachine  = 0;
  uint64_t                       mEntry    = 0;
  uint64_t                       mSectionTableOffset = 0;
  uint16_t                       mSectionEntrySize   = 0;
  uint16_t                       mSectionCount       = 0;
  uint16_t                       mNameTableIndex     = 0;
  std::vector<ELF_SECTION>       mSections;
  std::vector<ELF_RELOCATION>    mDynamicRelocations;
};

} // namespace ElfToPe

#endif // ELF_TO_PE_ELF_FILE_H_
