/** @file
  Fuzz target for the routines that read text from outside: numbers, bytes,
  GUIDs, IPv4 and IPv6 addresses and shell paths.

  The input bytes are taken as little-endian CHAR16 characters, copied into
  an aligned buffer and terminated.  No input may reach an assertion: this
  target binds the assertion routine to an abort with the assertion's text,
  so libFuzzer reports any that does.  Beyond not crashing, it checks that
  a refused text leaves the output as it was and that normalising a path
  never lengthens it.
**/

#include <Library/BaseLib.h>
#include <Library/DebugLib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t  kMaximumInputBytes = 4096;

template <typename VALUE>
VALUE
Marked ()
{
  VALUE  Value;

  std::memset (&Value, 0xA5, sizeof (Value));
  return Value;
}

template <typename VALUE>
void
RequireUnchangedOnFailure (
  RETURN_STATUS  Status,
  const VALUE    &Value,
  const char     *Routine
  )
{
  VALUE  Initial = Marked<VALUE> ();

  if (RETURN_ERROR (Status) && (std::memcmp (&Value, &Initial, sizeof (Value)) != 0)) {
    std::fprintf (stderr, "%s changed its output on failure\n", Routine);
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
  if (Size > kMaximumInputBytes) {
    Size = kMaximumInputBytes;
  }

  //
  // std::vector<CHAR16> storage is aligned for CHAR16, as every string
  // these routines take must be.
  //
  std::vector<CHAR16>  Text (Size / sizeof (CHAR16) + 1, u'\0');
  std::memcpy (Text.data (), Data, Size & ~(size_t)1);
  CONST CHAR16  *String = Text.data ();

  CHAR16  *End;
  UINTN   Word = 0;
  UINT64  Wide = 0;
  StrDecimalToUintnS (String, &End, &Word);
  StrHexToUintnS (String, &End, &Word);
  StrHexToUint64S (String, &Wide);

  UINT8  Bytes[64];
  UINTN  Length = MIN (StrLen (String), 2 * sizeof (Bytes) + 2) & ~(UINTN)1;
  StrHexToBytes (String, Length, Bytes, sizeof (Bytes));

  GUID  Guid = Marked<GUID> ();
  RequireUnchangedOnFailure (StrToGuid (String, &Guid), Guid, "StrToGuid");

  IPv4_ADDRESS  Ipv4 = Marked<IPv4_ADDRESS> ();
  RequireUnchangedOnFailure (StrToIpv4Address (String, &Ipv4), Ipv4, "StrToIpv4Address");

  IPv6_ADDRESS  Ipv6 = Marked<IPv6_ADDRESS> ();
  RequireUnchangedOnFailure (StrToIpv6Address (String, &Ipv6), Ipv6, "StrToIpv6Address");

  std::vector<CHAR16>  Path (Text);
  UINTN                Before = StrLen (Path.data ());
  PathNormalize (Path.data ());
  if (StrLen (Path.data ()) > Before) {
    std::fprintf (stderr, "PathNormalize lengthened the path\n");
    std::abort ();
  }

  PathDropLastElement (Path.data ());
  return 0;
}
