/** @file
  Byte input and output on file descriptors.
**/

#include "FdStream.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace Kov::Host {

INTN
ReadAvailable (
  int    Fd,
  UINT8  *Buffer,
  UINTN  Size
  )
{
  struct pollfd  Poll = { Fd, POLLIN, 0 };

  if (::poll (&Poll, 1, 0) <= 0) {
    return -1;
  }

  if ((Poll.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) {
    return -1;
  }

  ssize_t  Count = ::read (Fd, Buffer, Size);
  if (Count > 0) {
    return Count;
  }

  if ((Count < 0) && ((errno == EINTR) || (errno == EAGAIN) || (errno == EWOULDBLOCK))) {
    return -1;
  }

  //
  // End of file, or an error such as EIO from a terminal that hung up: no
  // key will come from it again.
  //
  return 0;
}

void
WaitReadable (
  int     Fd,
  UINT64  TimeoutNs
  )
{
  struct pollfd  Poll = { Fd, POLLIN, 0 };

  if (TimeoutNs == MAX_UINT64) {
    ::poll (&Poll, 1, -1);
    return;
  }

  UINT64  Milliseconds = TimeoutNs / 1'000'000 + ((TimeoutNs % 1'000'000) != 0 ? 1 : 0);
  ::poll (&Poll, 1, (Milliseconds > 3'600'000) ? 3'600'000 : static_cast<int> (Milliseconds));
}

bool
WriteAll (
  int               Fd,
  std::string_view  Bytes
  )
{
  while (!Bytes.empty ()) {
    ssize_t  Count = ::write (Fd, Bytes.data (), Bytes.size ());
    if (Count > 0) {
      Bytes.remove_prefix (static_cast<size_t> (Count));
      continue;
    }

    if ((Count < 0) && (errno == EINTR)) {
      continue;
    }

    if ((Count < 0) && ((errno == EAGAIN) || (errno == EWOULDBLOCK))) {
      struct pollfd  Poll = { Fd, POLLOUT, 0 };
      ::poll (&Poll, 1, 1000);
      continue;
    }

    return false;
  }

  return true;
}

} // namespace Kov::Host
