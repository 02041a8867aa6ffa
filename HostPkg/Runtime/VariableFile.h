/** @file
  The variable file: the non-volatile variables and the monotonic counter's
  high part, kept across runs.

  Layout (little-endian):
    VARIABLE_FILE_HEADER                      magic, version, counter, count
    RecordCount times:
      VARIABLE_FILE_RECORD                    GUID, attributes, sizes
      Name                                    NameSize bytes, UCS-2 with its NUL
      Data                                    DataSize bytes
    UINT32 Crc32                              CRC-32 of every byte before it
**/

#ifndef HOST_RUNTIME_VARIABLE_FILE_H_
#define HOST_RUNTIME_VARIABLE_FILE_H_

#include "HostRuntime.h"

#include <bit>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Kov::Host {

static_assert (std::endian::native == std::endian::little, "the variable file is written in host order");

struct VARIABLE_FILE_HEADER {
  UINT8     Magic[8];
  UINT32    Version;
  UINT32    MonotonicHigh;
  UINT32    RecordCount;
};

static_assert (sizeof (VARIABLE_FILE_HEADER) == 20, "VARIABLE_FILE_HEADER layout");
static_assert (OFFSET_OF (VARIABLE_FILE_HEADER, MonotonicHigh) == 12, "VARIABLE_FILE_HEADER layout");

struct VARIABLE_FILE_RECORD {
  EFI_GUID    VendorGuid;
  UINT32      Attributes;
  UINT32      NameSize;
  UINT32      DataSize;
};

static_assert (sizeof (VARIABLE_FILE_RECORD) == VariableStore::kRecordOverhead, "VARIABLE_FILE_RECORD layout");
static_assert (OFFSET_OF (VARIABLE_FILE_RECORD, NameSize) == 20, "VARIABLE_FILE_RECORD layout");

inline constexpr UINT8   kVariableFileMagic[8] = { 'V', 'O', 'R', 'L', 'V', 'A', 'R', 'S' };
inline constexpr UINT32  kVariableFileVersion  = 1;

/// No sound variable file is larger: a full non-volatile store, the header
/// and the CRC.
inline constexpr size_t  kMaxVariableFileSize = sizeof (VARIABLE_FILE_HEADER) + VariableStore::kStorageSize +
                                                sizeof (UINT32);

struct VARIABLE_FILE_CONTENT {
  UINT32                                MonotonicHigh = 0;
  std::vector<VariableStore::VARIABLE>  Variables;
};

/// The file holding High and the non-volatile members of Variables.
std::vector<UINT8>
EncodeVariableFile (
  const std::vector<VariableStore::VARIABLE>  &Variables,
  UINT32                                      High
  );

/// The content of a sound file; nothing, and what is wrong in Problem,
/// otherwise.  Every size and name in Bytes is checked before use.
std::optional<VARIABLE_FILE_CONTENT>
DecodeVariableFile (
  std::span<const UINT8>  Bytes,
  std::string             &Problem
  );

enum class FILE_READ_RESULT {
  Read,
  Absent,
  Failed
};

/// Reads a whole regular file of at most MaxSize bytes.
FILE_READ_RESULT
ReadWholeFile (
  const std::filesystem::path  &File,
  size_t                       MaxSize,
  std::vector<UINT8>           &Bytes,
  std::string                  &Problem
  );

/// Replaces File by Bytes so that File is at every moment either the old
/// or the new content: a temporary file beside it (File with ".tmp"
/// appended) is written, flushed to the disk and renamed over File.  On
/// failure File is untouched, the temporary file is removed and Problem
/// says what failed.
bool
WriteFileAtomically (
  const std::filesystem::path  &File,
  std::span<const UINT8>       Bytes,
  std::string                  &Problem
  );

} // namespace Kov::Host

#endif // HOST_RUNTIME_VARIABLE_FILE_H_
