/** @file
  File times between the host (seconds since 1970, UTC) and EFI_TIME.

  A folder volume reports times in UTC with an unspecified time zone, the
  way FAT reports the times it stores, so that what a listing shows does not
  depend on the zone of the machine the tests run on.
**/

#ifndef KOV_HOST_STORAGE_FILE_TIME_H_
#define KOV_HOST_STORAGE_FILE_TIME_H_

#include <Uefi.h>

namespace Kov::Host {

/// The UTC calendar time of Seconds, zone unspecified, Nanosecond 0.
/// Times before 1900 or after 9999, which EFI_TIME cannot hold, are clamped
/// to the first and last second it can.
EFI_TIME
EfiTimeFromSeconds (
  INT64  Seconds
  );

/// TRUE when every byte of Time is zero: SetInfo's way of leaving a time
/// as it is.
bool
IsZeroTime (
  const EFI_TIME  &Time
  );

/// The seconds since 1970 (UTC) of Time, or FALSE when Time is not a valid
/// calendar time.  A time with a zone is moved to UTC (local time is UTC
/// minus TimeZone minutes); an unspecified zone is taken as UTC.
bool
SecondsFromEfiTime (
  const EFI_TIME  &Time,
  INT64           &Seconds
  );

} // namespace Kov::Host

#endif // KOV_HOST_STORAGE_FILE_TIME_H_
