/** @file
  Building small PE32+ images in memory for the loader and trap tests.

  The layout is the conventional one (sections on 4 KiB, file data on 512
  bytes), unlike the compact layout of our own images, so the loader is
  tested on both.  A base relocation section is added when Relocations or
  RawRelocations is not empty.  Tests that need a malformed image build a
  good one and then break one field at its file offset.
**/

#ifndef HOST_CORE_TEST_TEST_PE_IMAGE_H_
#define HOST_CORE_TEST_TEST_PE_IMAGE_H_

#include "PeCoffFormat.h"

#include <cstring>
#include <string>
#include <vector>

namespace Kov::Host::Test {

inline constexpr UINT32  kTestScnCode = 0x60000020;   // code, execute, read
inline constexpr UINT32  kTestScnData = 0xC0000040;   // initialised data, read, write

struct TEST_SECTION {
  std::string           Name;
  UINT32                Characteristics;
  std::vector<UINT8>    Data;
  UINT32                VirtualSize = 0;     // 0: the size of Data
};

struct TEST_RELOCATION {
  UINT32    Rva;
  UINT16    Type;
};

//
// File offsets of the headers in every built image.
//
inline constexpr UINT32  kTestNtOffset         = 0x40;
inline constexpr UINT32  kTestFileHeaderOffset = kTestNtOffset + 4;
inline constexpr UINT32  kTestOptionalOffset   = kTestNtOffset + kImageNtHeadersSize;
inline constexpr UINT32  kTestSectionTableOffset = kTestOptionalOffset + sizeof (IMAGE_OPTIONAL_HEADER64);

class TestPeImage {
public:
  UINT16    Machine          = kImageFileMachineX64;
  UINT16    Subsystem        = kImageSubsystemEfiBootServiceDriver;
  UINT16    Characteristics  = kImageFileExecutableImage;
  UINT64    ImageBase        = 0;
  UINT32    SectionAlignment = 0x1000;
  UINT32    FileAlignment    = 0x200;
  UINT32    EntryOffset      = 0;             // from the first section

  std::vector<TEST_SECTION>       Sections;
  std::vector<TEST_RELOCATION>    Relocations;
  std::vector<UINT8>              RawRelocations;   // used as the table when not empty

  /// The RVA section Index will have (the relocation section comes last).
  UINT32
  SectionRva (
    UINTN  Index
    ) const;

  /// The RVA of the base relocation section, when there is one.
  UINT32
  RelocationSectionRva () const
  {
    return SectionRva (Sections.size ());
  }

  std::vector<UINT8>
  Build () const;
};

template <typename VALUE>
void
PutValue (
  std::vector<UINT8>  &File,
  UINTN               Offset,
  VALUE               Value
  )
{
  std::memcpy (File.data () + Offset, &Value, sizeof (Value));
}

template <typename VALUE>
VALUE
GetValue (
  const VOID  *Memory
  )
{
  VALUE  Value;

  std::memcpy (&Value, Memory, sizeof (Value));
  return Value;
}

/// Appends an instruction whose last four bytes are a RIP-relative
/// displacement to TargetRva; Code lies at CodeRva.
void
AppendRipRelative (
  std::vector<UINT8>            &Code,
  std::initializer_list<UINT8>  Opcode,
  UINT32                        CodeRva,
  UINT32                        TargetRva
  );

void
AppendBytes (
  std::vector<UINT8>            &Code,
  std::initializer_list<UINT8>  Bytes
  );

void
Append32 (
  std::vector<UINT8>  &Code,
  UINT32              Value
  );

} // namespace Kov::Host::Test

#endif // HOST_CORE_TEST_TEST_PE_IMAGE_H_
