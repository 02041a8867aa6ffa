/** @file
  The memory status-code log: a GUID HOB of fixed size into which the
  memory status-code handler writes every reported code, overwriting the
  oldest once it is full.  It travels with the HOB list to the next phase.

  A reader finds the oldest record at index 0 while WrapCount is 0 (then
  NextRecord records are valid), otherwise at NextRecord (all
  RecordCapacity records are valid).
**/

#ifndef KOV_GUID_MEMORY_STATUS_CODE_RECORD_H_
#define KOV_GUID_MEMORY_STATUS_CODE_RECORD_H_

#include <PiPei.h>

inline constexpr EFI_GUID  gMemoryStatusCodeRecordGuid = {
  0x060CC026, 0x4C0D, 0x4DDA, { 0x8F, 0x41, 0x59, 0x5F, 0xEF, 0x00, 0xA5, 0x02 }
};

/// Caller ID and extended data are not kept.
typedef struct {
  UINT32    CodeType;
  UINT32    Value;
  UINT32    Instance;
} STATUS_CODE_LOG_ENTRY;

typedef struct {
  UINT16    WrapCount;       ///< how many times the log wrapped (modulo 65536)
  UINT16    NextRecord;      ///< slot the next record goes to
  UINT32    RecordCapacity;
} STATUS_CODE_LOG_HEADER;

/// 1024 bytes of record space after the header hold 85 whole records.
#define STATUS_CODE_LOG_SPACE     1024
#define STATUS_CODE_LOG_CAPACITY  (STATUS_CODE_LOG_SPACE / sizeof (STATUS_CODE_LOG_ENTRY))

typedef struct {
  EFI_HOB_GUID_TYPE         Header;
  STATUS_CODE_LOG_HEADER    PacketHeader;
  STATUS_CODE_LOG_ENTRY     Records[STATUS_CODE_LOG_CAPACITY];
  UINT8                     Unused[STATUS_CODE_LOG_SPACE - sizeof (STATUS_CODE_LOG_ENTRY) * STATUS_CODE_LOG_CAPACITY];
} STATUS_CODE_LOG_HOB;

static_assert (sizeof (STATUS_CODE_LOG_ENTRY) == 12, "STATUS_CODE_LOG_ENTRY layout");
static_assert (sizeof (STATUS_CODE_LOG_HEADER) == 8, "STATUS_CODE_LOG_HEADER layout");
static_assert (OFFSET_OF (STATUS_CODE_LOG_HEADER, NextRecord) == 2, "STATUS_CODE_LOG_HEADER layout");
static_assert (OFFSET_OF (STATUS_CODE_LOG_HEADER, RecordCapacity) == 4, "STATUS_CODE_LOG_HEADER layout");
static_assert (STATUS_CODE_LOG_CAPACITY == 85, "STATUS_CODE_LOG_CAPACITY");
static_assert (OFFSET_OF (STATUS_CODE_LOG_HOB, PacketHeader) == 24, "STATUS_CODE_LOG_HOB layout");
static_assert (OFFSET_OF (STATUS_CODE_LOG_HOB, Records) == 32, "STATUS_CODE_LOG_HOB layout");
static_assert (OFFSET_OF (STATUS_CODE_LOG_HOB, Unused) == 1052, "STATUS_CODE_LOG_HOB layout");
static_assert (sizeof (STATUS_CODE_LOG_HOB) == 1056, "STATUS_CODE_LOG_HOB layout");

#endif // KOV_GUID_MEMORY_STATUS_CODE_RECORD_H_
