/** @file
  Fuzz target of the variable file's reader.  A file the reader accepts
  must be exactly the file the writer makes of what was read: the reader
  is strict, so nothing may be accepted that the writer would not produce.

  Each input is read twice: as it is, and with its last four bytes replaced
  by the right CRC, so that the fuzzer reaches the checks of the records
  behind the CRC.
**/

#include "../VariableFile.h"

#include <cstdlib>
#include <cstring>

namespace {

void
CheckRoundTrip (
  const std::vector<UINT8>  &Bytes
  )
{
  std::string  Problem;
  auto         Content = Kov::Host::DecodeVariableFile (Bytes, Problem);

  if (Content && (Kov::Host::EncodeVariableFile (Content->Variables, Content->MonotonicHigh) != Bytes)) {
    std::abort ();
  }
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput (
  const uint8_t  *Data,
  size_t         Size
  )
{
  if (Size > Kov::Host::kMaxVariableFileSize) {
    return -1;
  }

  std::vector<UINT8>  Bytes (Data, Data + Size);
  CheckRoundTrip (Bytes);
  if (Size >= sizeof (UINT32)) {
    UINT32  Crc = Kov::Host::Crc32 (Bytes.data (), Size - sizeof (Crc));
    std::memcpy (Bytes.data () + Size - sizeof (Crc), &Crc, sizeof (Crc));
    CheckRoundTrip (Bytes);
  }

  return 0;
}
