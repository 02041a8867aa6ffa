/** @file
  The test platform's runtime services: variables kept in a file across
  runs, the clock, reset as a recorded end of the run, the monotonic
  counter, and the CRC-32 that the boot services and the table headers use.

  How the platform uses it:

    Kov::Host::VirtualClock  Clock;                // or RealClock on a terminal
    Kov::Host::HostRuntime   Runtime (VariableFile, Clock,
                                      [&] (const Kov::Host::HostResetRecord &Reset) {
                                        ...end the run with the reset's exit code...
                                      });
    SystemTable.RuntimeServices     = Runtime.Table ();
    BootServices.GetNextMonotonicCount = Kov::Host::HostRuntime::GetNextMonotonicCountService;
    BootServices.CalculateCrc32        = Kov::Host::CalculateCrc32Service;
    Kov::Host::UpdateTableHeaderCrc (&SystemTable.Hdr);

  The runtime services receive no pointer to their table, so the services
  reach the object through HostRuntime::Current (): the runtime constructed
  last and still alive.  One runtime serves a run; a second one constructed
  while the first lives (a unit test's second "run") takes over until it is
  destroyed.  The table may be copied elsewhere (into the platform's arena,
  say): its members do not depend on where the table lies, but a copy needs
  its header CRC recomputed with UpdateTableHeaderCrc.

  Variables.  The store keeps every variable in the order it was created
  (an update keeps the variable's place, a deletion and re-creation moves it
  to the end); GetNextVariableName walks that order.  Non-volatile variables
  live in the variable file as well: after each change of a non-volatile
  variable the whole file is rewritten atomically (a temporary file beside
  it, written, flushed to the disk and renamed over the old one), so a crash
  leaves either the old or the new file, never half of one.  When the file
  cannot be written the change is refused with EFI_DEVICE_ERROR and the
  store stays as it was.  A missing file is an empty store; a file that
  cannot be read, or is truncated or corrupt, is reported through the
  report hook and also gives an empty store.  An empty file path keeps the
  store in memory only.

  Limits (QueryVariableInfo reports them per class, non-volatile and
  volatile alike):
    storage per class        1 MiB, each variable counting its name with
                             terminator, its data and 28 bytes of record
    one variable             64 KiB of name with terminator and data

  Attributes.  NV, BS and RT (which needs BS) are kept with each variable;
  there is no ExitBootServices, so BS-only variables stay readable.  The
  hardware-error-record and the authenticated-write attributes answer
  EFI_UNSUPPORTED; APPEND_WRITE appends to the value (or creates the
  variable).  A size of 0 without APPEND_WRITE, or attributes without BS and
  RT, delete the variable whatever attributes it has; any other write with
  attributes other than the variable's own is EFI_INVALID_PARAMETER.

  Time.  GetTime shows the clock source plus an offset that SetTime sets,
  so the time goes on from the value set; the time zone and daylight fields
  are kept as set (initially 0 and 0: the clocks count UTC).  The offset
  lasts for the run.  Capabilities: resolution 1 Hz, accuracy 50 ppm, not
  set to zero on reset.

  Reset.  ResetSystem records the reset (type, status and a copy of the
  data) and calls the platform's end-of-run hook.  An image does not expect
  ResetSystem to return, so in the platform the hook must not return: it
  ends the run.  Should a hook return (a unit test that only records),
  ResetSystem returns to its caller.

  Monotonic counter.  The high 32 bits are kept in the variable file; each
  run (each HostRuntime) starts by raising them by one.  The low 32 bits
  count the calls of the run; their overflow raises the high part.
  GetNextHighMonotonicCount raises the high part by one.  When the high part
  can no longer rise (0xFFFFFFFF), both services answer EFI_DEVICE_ERROR.
**/

#ifndef HOST_RUNTIME_H_
#define HOST_RUNTIME_H_

#include <Uefi.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kov::Host {

//
// CRC-32: the reflected polynomial 0xEDB88320 with initial value and final
// XOR 0xFFFFFFFF, as zlib computes it.
//

UINT32
Crc32 (
  const void  *Data,
  size_t      Size
  );

/// The boot service CalculateCrc32: EFI_INVALID_PARAMETER for a null
/// pointer or a size of 0.
EFI_STATUS EFIAPI
CalculateCrc32Service (
  IN  CONST VOID  *Data,
  IN  UINTN       DataSize,
  OUT UINT32      *Crc32
  );

/// Sets Header->CRC32 to the CRC-32 of Header->HeaderSize bytes from
/// Header, computed with the CRC32 field zero.
void
UpdateTableHeaderCrc (
  EFI_TABLE_HEADER  *Header
  );

/// TRUE when Header->CRC32 is the CRC that UpdateTableHeaderCrc would
/// store.  The header is not changed.
bool
TableHeaderCrcIsValid (
  const EFI_TABLE_HEADER  *Header
  );

//
// Clock sources.
//

/// Where the time comes from: nanoseconds since 1970-01-01 00:00:00 UTC.
class HostClock {
public:
  virtual ~HostClock () = default;

  virtual UINT64
  NowNanoseconds () const = 0;
};

/// The host's real-time clock (CLOCK_REALTIME), for runs on a terminal.
class RealClock final : public HostClock {
public:
  UINT64
  NowNanoseconds () const override;
};

/// A clock that stands still until the platform advances it, so that
/// headless runs see the same times and waits take no real time.
class VirtualClock final : public HostClock {
public:
  /// 2026-01-01 00:00:00.
  static constexpr UINT64  kDefaultStartNanoseconds = 1767225600ULL * 1000000000ULL;

  explicit VirtualClock (
    UINT64  StartNanoseconds = kDefaultStartNanoseconds
    );

  UINT64
  NowNanoseconds () const override;

  void
  Advance (
    UINT64  Nanoseconds
    );

private:
  std::atomic<UINT64>  mNow;
};

/// Where problems that the services cannot return as a status go (a
/// corrupt variable file, a failed write).  An empty hook writes them to
/// standard error.
using HostReport = std::function<void (std::string_view Message)>;

//
// The variable store.
//

class VariableStore {
public:
  static constexpr UINT64  kStorageSize     = 1024 * 1024;
  static constexpr UINT64  kMaxVariableSize = 64 * 1024;
  static constexpr UINT64  kRecordOverhead  = 28;

  struct VARIABLE {
    EFI_GUID               VendorGuid;
    std::u16string         Name;          // without terminator, never empty
    UINT32                 Attributes;    // NV, BS and RT bits only
    std::vector<UINT8>     Data;          // never empty
  };

  /// Loads the non-volatile variables and the monotonic counter's high
  /// part from File (nothing when File is empty or absent).
  VariableStore (
    std::filesystem::path  File,
    HostReport             Report
    );

  //
  // The runtime services, with their UEFI arguments and statuses.
  //

  EFI_STATUS
  GetVariable (
    IN     CONST CHAR16    *VariableName,
    IN     CONST EFI_GUID  *VendorGuid,
    OUT    UINT32          *Attributes OPTIONAL,
    IN OUT UINTN           *DataSize,
    OUT    VOID            *Data OPTIONAL
    ) const;

  EFI_STATUS
  GetNextVariableName (
    IN OUT UINTN     *VariableNameSize,
    IN OUT CHAR16    *VariableName,
    IN OUT EFI_GUID  *VendorGuid
    ) const;

  EFI_STATUS
  SetVariable (
    IN CONST CHAR16    *VariableName,
    IN CONST EFI_GUID  *VendorGuid,
    IN UINT32          Attributes,
    IN UINTN           DataSize,
    IN CONST VOID      *Data
    );

  EFI_STATUS
  QueryVariableInfo (
    IN  UINT32  Attributes,
    OUT UINT64  *MaximumVariableStorageSize,
    OUT UINT64  *RemainingVariableStorageSize,
    OUT UINT64  *MaximumVariableSize
    ) const;

  //
  // For the platform and its tests.
  //

  /// Every variable, in walk order.
  const std::vector<VARIABLE> &
  Variables () const
  {
    return mVariables;
  }

  /// The monotonic counter's high part as stored.
  UINT32
  MonotonicHigh () const
  {
    return mMonotonicHigh;
  }

  /// Takes a new high part and writes it to the file; EFI_DEVICE_ERROR
  /// when the file cannot be written (the new value is kept all the same,
  /// and the next successful write of the file carries it).
  EFI_STATUS
  StoreMonotonicHigh (
    UINT32  High
    );

private:
  void
  Load ();

  /// Writes Variables' non-volatile members and High to the file.
  bool
  Save (
    const std::vector<VARIABLE>  &Variables,
    UINT32                       High
    );

  void
  Tell (
    std::string_view  Message
    ) const;

  std::filesystem::path  mFile;
  HostReport             mReport;
  std::vector<VARIABLE>  mVariables;
  UINT32                 mMonotonicHigh = 0;
};

//
// The monotonic counter.
//

class MonotonicCounter {
public:
  /// Begins a run: raises the stored high part by one.  The low part
  /// starts at FirstLow (0 in the platform; a test starts near the wrap).
  explicit MonotonicCounter (
    VariableStore  &Store,
    UINT32         FirstLow = 0
    );

  /// The boot service: the count, then the low part rises by one.
  /// EFI_DEVICE_ERROR once the counter is spent.
  EFI_STATUS
  GetNextMonotonicCount (
    OUT UINT64  *Count
    );

  /// The runtime service: raises the high part and returns it;
  /// EFI_DEVICE_ERROR when it cannot rise or cannot be written.
  EFI_STATUS
  GetNextHighMonotonicCount (
    OUT UINT32  *HighCount
    );

private:
  VariableStore  &mStore;
  UINT32         mLow   = 0;
  bool           mSpent = false;   // no count is left above the last one given
};

//
// The time of day.
//

class TimeOfDay {
public:
  explicit TimeOfDay (
    const HostClock  &Clock
    );

  EFI_STATUS
  GetTime (
    OUT EFI_TIME               *Time,
    OUT EFI_TIME_CAPABILITIES  *Capabilities OPTIONAL
    ) const;

  /// EFI_INVALID_PARAMETER unless every field is in range: year 1900 to
  /// 9999, a day that the month has, TimeZone -1440 to 1440 or
  /// EFI_UNSPECIFIED_TIMEZONE, Daylight of the two defined bits only.
  EFI_STATUS
  SetTime (
    IN CONST EFI_TIME  *Time
    );

private:
  const HostClock  &mClock;
  INT64            mOffsetSeconds     = 0;
  INT64            mOffsetNanoseconds = 0;   // 0 to 999,999,999
  INT16            mTimeZone          = 0;
  UINT8            mDaylight          = 0;
};

//
// Reset.
//

struct HostResetRecord {
  EFI_RESET_TYPE        Type;
  EFI_STATUS            Status;
  UINTN                 DataSize;   // as the image gave it
  std::vector<UINT8>    Data;       // a copy of the data, at most kMaxResetData bytes

  static constexpr UINTN  kMaxResetData = 64 * 1024;

  /// The text at the start of the data (reset data begins with a
  /// NUL-terminated string), empty without data.
  std::u16string
  Text () const;
};

/// Ends the run after a reset.  In the platform it must not return.
using HostEndOfRun = std::function<void (const HostResetRecord &Reset)>;

//
// The runtime services table and its owner.
//

class HostRuntime {
public:
  HostRuntime (
    std::filesystem::path  VariableFile,
    const HostClock        &Clock,
    HostEndOfRun           EndOfRun,
    HostReport             Report = {}
    );

  ~HostRuntime ();
  HostRuntime (const HostRuntime &)            = delete;
  HostRuntime &operator= (const HostRuntime &) = delete;

  /// The runtime constructed last and still alive.
  static HostRuntime &
  Current ();

  /// The table an image receives; its header has revision 2.70 and a
  /// valid CRC.
  EFI_RUNTIME_SERVICES *
  Table ()
  {
    return &mTable;
  }

  /// The boot service GetNextMonotonicCount of the current runtime.
  static EFI_STATUS EFIAPI
  GetNextMonotonicCountService (
    OUT UINT64  *Count
    );

  VariableStore &
  Variables ()
  {
    return mVariables;
  }

  TimeOfDay &
  Time ()
  {
    return mTime;
  }

  MonotonicCounter &
  Counter ()
  {
    return mCounter;
  }

  /// The last reset an image asked for, if any.
  const std::optional<HostResetRecord> &
  LastReset () const
  {
    return mLastReset;
  }

  void
  ResetSystem (
    EFI_RESET_TYPE  ResetType,
    EFI_STATUS      ResetStatus,
    UINTN           DataSize,
    const VOID      *ResetData
    );

private:
  static EFI_STATUS EFIAPI ThunkGetTime (EFI_TIME *Time, EFI_TIME_CAPABILITIES *Capabilities);
  static EFI_STATUS EFIAPI ThunkSetTime (EFI_TIME *Time);
  static EFI_STATUS EFIAPI ThunkGetVariable (CONST CHAR16 *Name, CONST EFI_GUID *Guid, UINT32 *Attributes,
                                             UINTN *DataSize, VOID *Data);
  static EFI_STATUS EFIAPI ThunkGetNextVariableName (UINTN *NameSize, CHAR16 *Name, EFI_GUID *Guid);
  static EFI_STATUS EFIAPI ThunkSetVariable (CONST CHAR16 *Name, CONST EFI_GUID *Guid, UINT32 Attributes,
                                             UINTN DataSize, CONST VOID *Data);
  static EFI_STATUS EFIAPI ThunkQueryVariableInfo (UINT32 Attributes, UINT64 *MaximumStorage,
                                                   UINT64 *RemainingStorage, UINT64 *MaximumSize);
  static EFI_STATUS EFIAPI ThunkGetNextHighMonotonicCount (UINT32 *HighCount);
  static VOID EFIAPI ThunkResetSystem (EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize,
                                       VOID *ResetData);

  VariableStore                   mVariables;
  MonotonicCounter                mCounter;
  TimeOfDay                       mTime;
  HostEndOfRun                    mEndOfRun;
  std::optional<HostResetRecord>  mLastReset;
  EFI_RUNTIME_SERVICES            mTable;
  HostRuntime                     *mPrevious;
};

} // namespace Kov::Host

#endif // HOST_RUNTIME_H_
