/** @file
  Texts for the platform's messages: numbers, GUIDs, statuses, UTF-8.
**/

#include "BootServicesInternal.h"

#include <cstdio>

namespace Kov::Host {

namespace {

// Turns values into text for messages: integers and GUIDs through snprintf into fixed buffers, EFI
// statuses through a table of names, and UTF-16 through a decoder that hands code points to a
// UTF-8 encoder. StatusText falls back to HexText for a value outside the table. The functions
// keep no state between calls, and the public ones return a std::string of their own, so no result
// points into a local buffer.
struct STATUS_NAME {
  EFI_STATUS      Status;
  const char      *Name;
};

// The # operator takes the argument unexpanded, so the text is the constant's name and not its
// numeric definition.
#define STATUS_ENTRY(Status)  { Status, #Status }

constexpr STATUS_NAME  kStatusNames[] = {
  STATUS_ENTRY (EFI_SUCCESS),
  STATUS_ENTRY (EFI_LOAD_ERROR),
  STATUS_ENTRY (EFI_INVALID_PARAMETER),
  STATUS_ENTRY (EFI_UNSUPPORTED),
  STATUS_ENTRY (EFI_BAD_BUFFER_SIZE),
  STATUS_ENTRY (EFI_BUFFER_TOO_SMALL),
  STATUS_ENTRY (EFI_NOT_READY),
  STATUS_ENTRY (EFI_DEVICE_ERROR),
  STATUS_ENTRY (EFI_WRITE_PROTECTED),
  STATUS_ENTRY (EFI_OUT_OF_RESOURCES),
  STATUS_ENTRY (EFI_VOLUME_CORRUPTED),
  STATUS_ENTRY (EFI_VOLUME_FULL),
  STATUS_ENTRY (EFI_NO_MEDIA),
  STATUS_ENTRY (EFI_MEDIA_CHANGED),
  STATUS_ENTRY (EFI_NOT_FOUND),
  STATUS_ENTRY (EFI_ACCESS_DENIED),
  STATUS_ENTRY (EFI_NO_RESPONSE),
  STATUS_ENTRY (EFI_NO_MAPPING),
  STATUS_ENTRY (EFI_TIMEOUT),
  STATUS_ENTRY (EFI_NOT_STARTED),
  STATUS_ENTRY (EFI_ALREADY_STARTED),
  STATUS_ENTRY (EFI_ABORTED),
  STATUS_ENTRY (EFI_ICMP_ERROR),
  STATUS_ENTRY (EFI_TFTP_ERROR),
  STATUS_ENTRY (EFI_PROTOCOL_ERROR),
  STATUS_ENTRY (EFI_INCOMPATIBLE_VERSION),
  STATUS_ENTRY (EFI_SECURITY_VIOLATION),
  STATUS_ENTRY (EFI_CRC_ERROR),
  STATUS_ENTRY (EFI_END_OF_MEDIA),
  STATUS_ENTRY (EFI_END_OF_FILE),
  STATUS_ENTRY (EFI_INVALID_LANGUAGE),
  STATUS_ENTRY (EFI_COMPROMISED_DATA),
  STATUS_ENTRY (EFI_WARN_UNKNOWN_GLYPH),
  STATUS_ENTRY (EFI_WARN_DELETE_FAILURE),
  STATUS_ENTRY (EFI_WARN_WRITE_FAILURE),
  STATUS_ENTRY (EFI_WARN_BUFFER_TOO_SMALL),
  STATUS_ENTRY (EFI_WARN_STALE_DATA),
};

#undef STATUS_ENTRY

// Does no range check itself: its caller passes at most 0x10FFFF and replaces lone surrogates
// first.
VOID
AppendUtf8 (
  std::string  &Output,
  UINT32       CodePoint
  )
{
  if (CodePoint < 0x80) {
    Output.push_back (static_cast<char> (CodePoint));
  } else if (CodePoint < 0x800) {
    Output.push_back (static_cast<char> (0xC0 | (CodePoint >> 6)));
    Output.push_back (static_cast<char> (0x80 | (CodePoint & 0x3F)));
  } else if (CodePoint < 0x10000) {
    // U+20AC gives E2 82 AC: the top 4 bits go in the lead byte, then 6 bits in each continuation
    // byte.
    Output.push_back (static_cast<char> (0xE0 | (CodePoint >> 12)));
    Output.push_back (static_cast<char> (0x80 | ((CodePoint >> 6) & 0x3F)));
    Output.push_back (static_cast<char> (0x80 | (CodePoint & 0x3F)));
  } else {
    Output.push_back (static_cast<char> (0xF0 | (CodePoint >> 18)));
    Output.push_back (static_cast<char> (0x80 | ((CodePoint >> 12) & 0x3F)));
    Output.push_back (static_cast<char> (0x80 | ((CodePoint >> 6) & 0x3F)));
    Output.push_back (static_cast<char> (0x80 | (CodePoint & 0x3F)));
  }
}

} // namespace

std::string
HexText (
  UINT64  Value
  )
{
  // The longest result is "0x", 16 digits and the NUL, 19 bytes.
  char  Text[24];

  std::snprintf (Text, sizeof (Text), "0x%llX", static_cast<unsigned long long> (Value));
  return Text;
}

std::string
GuidText (
  const EFI_GUID  &Guid
  )
{
  // The text is 36 characters, so 37 bytes with the NUL.
  char  Text[40];

  std::snprintf (Text, sizeof (Text), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", Guid.Data1, Guid.Data2,
                 Guid.Data3, Guid.Data4[0], Guid.Data4[1], Guid.Data4[2], Guid.Data4[3], Guid.Data4[4], Guid.Data4[5],
                 Guid.Data4[6], Guid.Data4[7]);
  return Text;
}

std::string
StatusText (
  EFI_STATUS  Status
  )
{
  for (const STATUS_NAME &Entry : kStatusNames) {
    if (Entry.Status == Status) {
      return Entry.Name;
    }
  }

  return HexText (Status);
}

std::string
Utf8FromUtf16 (
  std::u16string_view  Text
  )
{
  std::string  Output;

  for (size_t Index = 0; Index < Text.size (); Index++) {
    UINT32  Unit = Text[Index];

    // The bound on Index + 1 comes before the read of the next unit, so a high surrogate at the
    // end counts as unpaired.
    if ((Unit >= 0xD800) && (Unit < 0xDC00) && (Index + 1 < Text.size ()) && (Text[Index + 1] >= 0xDC00) &&
        (Text[Index + 1] < 0xE000))
    {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra Index++ then skips the low
      // half.
      AppendUtf8 (Output, 0x10000 + ((Unit - 0xD800) << 10) + (Text[Index + 1] - 0xDC00));
      Index++;
    } else if ((Unit >= 0xD800) && (Unit < 0xE000)) {
      // An unpaired surrogate has no valid UTF-8 form, so U+FFFD takes its place.
      AppendUtf8 (Output, 0xFFFD);
    } else {
      AppendUtf8 (Output, Unit);
    }
  }

  return Output;
}

} // namespace Kov::Host
