/** @file
  The PE/COFF records the loader reads, with the names of the published
  PE/COFF format.  Headers are copied out of the file with memcpy before any
  field is read, so a header at any file offset is read safely.
**/

#ifndef HOST_CORE_PE_COFF_FORMAT_H_
#define HOST_CORE_PE_COFF_FORMAT_H_

#include <Base.h>

namespace Kov::Host {

inline constexpr UINT16  kImageDosSignature = 0x5A4D;       // "MZ"
inline constexpr UINT32  kImageNtSignature  = 0x00004550;   // "PE\0\0"

inline constexpr UINT16  kImageFileMachineI386  = 0x014C;
inline constexpr UINT16  kImageFileMachineX64   = 0x8664;
inline constexpr UINT16  kImageNtOptionalHdr32Magic = 0x010B;
inline constexpr UINT16  kImageNtOptionalHdr64Magic = 0x020B;

// File header characteristics.
inline constexpr UINT16  kImageFileRelocsStripped   = 0x0001;
inline constexpr UINT16  kImageFileExecutableImage  = 0x0002;

// Subsystems of UEFI images.
inline constexpr UINT16  kImageSubsystemEfiApplication        = 10;
inline constexpr UINT16  kImageSubsystemEfiBootServiceDriver  = 11;
inline constexpr UINT16  kImageSubsystemEfiRuntimeDriver      = 12;

// Data directory entries.
inline constexpr UINT32  kImageDirectoryEntryImport    = 1;
inline constexpr UINT32  kImageDirectoryEntryBaseReloc = 5;
inline constexpr UINT32  kImageNumberOfDirectoryEntries = 16;

// Section characteristics.
inline constexpr UINT32  kImageScnCntCode     = 0x00000020;
inline constexpr UINT32  kImageScnMemExecute  = 0x20000000;

// Base relocation types.
inline constexpr UINT16  kImageRelBasedAbsolute = 0;
inline constexpr UINT16  kImageRelBasedDir64    = 10;

inline constexpr UINT32  kImageMaxSections = 96;

typedef struct {
  UINT16    e_magic;
  UINT16    e_unused[29];
  UINT32    e_lfanew;
} IMAGE_DOS_HEADER;

typedef struct {
  UINT16    Machine;
  UINT16    NumberOfSections;
  UINT32    TimeDateStamp;
  UINT32    PointerToSymbolTable;
  UINT32    NumberOfSymbols;
  UINT16    SizeOfOptionalHeader;
  UINT16    Characteristics;
} IMAGE_FILE_HEADER;

typedef struct {
  UINT32    VirtualAddress;
  UINT32    Size;
} IMAGE_DATA_DIRECTORY;

typedef struct {
  UINT16                  Magic;
  UINT8                   MajorLinkerVersion;
  UINT8                   MinorLinkerVersion;
  UINT32                  SizeOfCode;
  UINT32                  SizeOfInitializedData;
  UINT32                  SizeOfUninitializedData;
  UINT32                  AddressOfEntryPoint;
  UINT32                  BaseOfCode;
  UINT64                  ImageBase;
  UINT32                  SectionAlignment;
  UINT32                  FileAlignment;
  UINT16                  MajorOperatingSystemVersion;
  UINT16                  MinorOperatingSystemVersion;
  UINT16                  MajorImageVersion;
  UINT16                  MinorImageVersion;
  UINT16                  MajorSubsystemVersion;
  UINT16                  MinorSubsystemVersion;
  UINT32                  Win32VersionValue;
  UINT32                  SizeOfImage;
  UINT32                  SizeOfHeaders;
  UINT32                  CheckSum;
  UINT16                  Subsystem;
  UINT16                  DllCharacteristics;
  UINT64                  SizeOfStackReserve;
  UINT64                  SizeOfStackCommit;
  UINT64                  SizeOfHeapReserve;
  UINT64                  SizeOfHeapCommit;
  UINT32                  LoaderFlags;
  UINT32                  NumberOfRvaAndSizes;
  IMAGE_DATA_DIRECTORY    DataDirectory[kImageNumberOfDirectoryEntries];
} IMAGE_OPTIONAL_HEADER64;

typedef struct {
  UINT8     Name[8];
  UINT32    VirtualSize;
  UINT32    VirtualAddress;
  UINT32    SizeOfRawData;
  UINT32    PointerToRawData;
  UINT32    PointerToRelocations;
  UINT32    PointerToLinenumbers;
  UINT16    NumberOfRelocations;
  UINT16    NumberOfLinenumbers;
  UINT32    Characteristics;
} IMAGE_SECTION_HEADER;

typedef struct {
  UINT32    VirtualAddress;
  UINT32    SizeOfBlock;
} IMAGE_BASE_RELOCATION;

static_assert (sizeof (IMAGE_DOS_HEADER) == 64 && OFFSET_OF (IMAGE_DOS_HEADER, e_lfanew) == 60, "IMAGE_DOS_HEADER layout");
static_assert (sizeof (IMAGE_FILE_HEADER) == 20, "IMAGE_FILE_HEADER layout");
static_assert (OFFSET_OF (IMAGE_OPTIONAL_HEADER64, ImageBase) == 24, "IMAGE_OPTIONAL_HEADER64 layout");
static_assert (OFFSET_OF (IMAGE_OPTIONAL_HEADER64, SizeOfImage) == 56, "IMAGE_OPTIONAL_HEADER64 layout");
static_assert (OFFSET_OF (IMAGE_OPTIONAL_HEADER64, Subsystem) == 68, "IMAGE_OPTIONAL_HEADER64 layout");
static_assert (OFFSET_OF (IMAGE_OPTIONAL_HEADER64, NumberOfRvaAndSizes) == 108, "IMAGE_OPTIONAL_HEADER64 layout");
static_assert (OFFSET_OF (IMAGE_OPTIONAL_HEADER64, DataDirectory) == 112, "IMAGE_OPTIONAL_HEADER64 layout");
static_assert (sizeof (IMAGE_OPTIONAL_HEADER64) == 240, "IMAGE_OPTIONAL_HEADER64 layout");
static_assert (sizeof (IMAGE_SECTION_HEADER) == 40, "IMAGE_SECTION_HEADER layout");
static_assert (sizeof (IMAGE_BASE_RELOCATION) == 8, "IMAGE_BASE_RELOCATION layout");

/// The PE signature and file header that follow the DOS header.
inline constexpr UINT32  kImageNtHeadersSize = 4 + sizeof (IMAGE_FILE_HEADER);

/// The optional header up to (not including) its data directories.
inline constexpr UINT32  kImageOptionalHeader64FixedSize = OFFSET_OF (IMAGE_OPTIONAL_HEADER64, DataDirectory);

} // namespace Kov::Host

#endif // HOST_CORE_PE_COFF_FORMAT_H_
