/** @file
  Byte input and output on file descriptors for the consoles: reads that
  never block, writes that complete.
**/

#ifndef KOV_HOST_CONSOLE_FD_STREAM_H_
#define KOV_HOST_CONSOLE_FD_STREAM_H_

#include <Uefi.h>

#include <string_view>

namespace Kov::Host {

/// Reads what Fd has now: the count read, 0 at the end of the stream (or
/// when the device went away), -1 when no byte is waiting.
INTN
ReadAvailable (
  int    Fd,
  UINT8  *Buffer,
  UINTN  Size
  );

/// Waits until Fd has a byte or the stream ended, at most TimeoutNs
/// (MAX_UINT64: without limit).
void
WaitReadable (
  int     Fd,
  UINT64  TimeoutNs
  );

/// Writes every byte (retrying interrupted and partial writes); FALSE when
/// the descriptor refuses them.
bool
WriteAll (
  int               Fd,
  std::string_view  Bytes
  );

} // namespace Kov::Host

#endif // KOV_HOST_CONSOLE_FD_STREAM_H_
