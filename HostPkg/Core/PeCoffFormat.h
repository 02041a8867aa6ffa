/** @file
  The PE/COFF records the loader reads, with the names of the published
  PE/COFF format.  Headers are copied out of the file with memcpy before any
  field is read, so a header at any file offset is read safely.
**/

#ifndef HOST_CORE_PE_COFF_FORMAT_H_
#define HOST_CORE_PE_COFF_FORMAT_H_

#include <Base.h>
#include <IndustryStandard/PeImage.h>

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

//
// The records are the firmware's own (IndustryStandard/PeImage.h), under
// the names this loader has always used.
//
using IMAGE_DOS_HEADER        = EFI_IMAGE_DOS_HEADER;
using IMAGE_FILE_HEADER       = EFI_IMAGE_FILE_HEADER;
using IMAGE_DATA_DIRECTORY    = EFI_IMAGE_DATA_DIRECTORY;
using IMAGE_OPTIONAL_HEADER64 = EFI_IMAGE_OPTIONAL_HEADER64;
using IMAGE_SECTION_HEADER    = EFI_IMAGE_SECTION_HEADER;
using IMAGE_BASE_RELOCATION   = EFI_IMAGE_BASE_RELOCATION;

/// The PE signature and file header that follow the DOS header.
inline constexpr UINT32  kImageNtHeadersSize = 4 + sizeof (IMAGE_FILE_HEADER);

/// The optional header up to (not including) its data directories.
inline constexpr UINT32  kImageOptionalHeader64FixedSize = OFFSET_OF (IMAGE_OPTIONAL_HEADER64, DataDirectory);

} // namespace Kov::Host

#endif // HOST_CORE_PE_COFF_FORMAT_H_
