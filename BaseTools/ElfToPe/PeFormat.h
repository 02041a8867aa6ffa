/** @file
  The PE/COFF constants and record sizes ElfToPe writes.

  Headers are written field by field (PeImage.cpp), so only sizes and values
  live here.
**/

#ifndef ELF_TO_PE_PE_FORMAT_H_
#define ELF_TO_PE_PE_FORMAT_H_

#include <cstdint>

namespace ElfToPe {

inline constexpr uint32_t  kDosHeaderSize       = 64;
inline constexpr uint32_t  kDosNewHeaderField   = 60;     // offset of e_lfanew
inline constexpr uint32_t  kPeSignatureSize     = 4;
inline constexpr uint32_t  kFileHeaderSize      = 20;
inline constexpr uint32_t  kSectionHeaderSize   = 40;
inline constexpr uint32_t  kDataDirectoryCount  = 16;
inline constexpr uint32_t  kOptionalHeader32Size = 96 + 8 * kDataDirectoryCount;
inline constexpr uint32_t  kOptionalHeader64Size = 112 + 8 * kDataDirectoryCount;

inline constexpr uint16_t  kMachineI386  = 0x014C;
inline constexpr uint16_t  kMachineAmd64 = 0x8664;

inline constexpr uint16_t  kMagicPe32     = 0x010B;
inline constexpr uint16_t  kMagicPe32Plus = 0x020B;

// File header characteristics.
inline constexpr uint16_t  kFileExecutableImage   = 0x0002;
inline constexpr uint16_t  kFileLargeAddressAware = 0x0020;
inline constexpr uint16_t  kFile32BitMachine      = 0x0100;

// Subsystems a UEFI image may carry.
inline constexpr uint16_t  kSubsystemEfiApplication    = 10;
inline constexpr uint16_t  kSubsystemEfiBootDriver     = 11;
inline constexpr uint16_t  kSubsystemEfiRuntimeDriver  = 12;
inline constexpr uint16_t  kSubsystemEfiRom            = 13;

// Data directory indices.
inline constexpr uint32_t  kDirectoryBaseRelocation = 5;
inline constexpr uint32_t  kDirectoryDebug          = 6;

// Section characteristics.
inline constexpr uint32_t  kScnCode             = 0x00000020;
inline constexpr uint32_t  kScnInitializedData  = 0x00000040;
inline constexpr uint32_t  kScnDiscardable      = 0x02000000;
inline constexpr uint32_t  kScnExecute          = 0x20000000;
inline constexpr uint32_t  kScnRead             = 0x40000000;
inline constexpr uint32_t  kScnWrite            = 0x80000000;

// Base relocation types.
inline constexpr uint16_t  kRelBasedAbsolute = 0;
inline constexpr uint16_t  kRelBasedHighLow  = 3;
inline constexpr uint16_t  kRelBasedDir64    = 10;
inline constexpr uint32_t  kRelocationPageSize = 0x1000;

// Debug directory entry and the CodeView record it points to.
inline constexpr uint32_t  kDebugDirectoryEntrySize = 28;
inline constexpr uint32_t  kDebugTypeCodeView       = 2;
inline constexpr uint32_t  kCodeViewRsdsHeaderSize  = 24;   // signature, GUID, age
inline constexpr uint32_t  kCodeViewRsdsSignature   = 0x53445352;   // "RSDS"

} // namespace ElfToPe

#endif // ELF_TO_PE_PE_FORMAT_H_
