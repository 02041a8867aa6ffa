/** @file
  GUIDs in their registry text form.
**/

#include "GuidText.h"

#include <cstdio>

namespace FirmwareVolume {

namespace {

//
// Each field of the text form: where it starts, how many hex digits it has,
// and whether its bytes are stored little-endian (the three leading
// integers) or in text order (the eight bytes of Data4).
//
struct GUID_FIELD {
  unsigned    TextOffset;
  unsigned    Digits;
  unsigned    ByteOffset;
  bool        LittleEndian;
};

constexpr GUID_FIELD  kGuidFields[] = {
  { 0,  8,  0,  true  },
  { 9,  4,  4,  true  },
  { 14, 4,  6,  true  },
  { 19, 4,  8,  false },
  { 24, 12, 10, false },
};

int
HexDigitValue (
  char  Digit
  )
{
  if (Digit >= '0' && Digit <= '9') {
    return Digit - '0';
  }

  if (Digit >= 'a' && Digit <= 'f') {
    return Digit - 'a' + 10;
  }

  if (Digit >= 'A' && Digit <= 'F') {
    return Digit - 'A' + 10;
  }

  return -1;
}

} // namespace

std::optional<GUID_BYTES>
ParseGuidText (
  std::string_view  Text
  )
{
  GUID_BYTES  Guid{};

  if (Text.size () != 36 || Text[8] != '-' || Text[13] != '-' || Text[18] != '-' || Text[23] != '-') {
    return std::nullopt;
  }

  for (const GUID_FIELD &Field : kGuidFields) {
    unsigned  Bytes = Field.Digits / 2;

    for (unsigned Index = 0; Index < Bytes; Index++) {
      int  High = HexDigitValue (Text[Field.TextOffset + 2 * Index]);
      int  Low  = HexDigitValue (Text[Field.TextOffset + 2 * Index + 1]);

      if (High < 0 || Low < 0) {
        return std::nullopt;
      }

      unsigned  Target = Field.LittleEndian ? Field.ByteOffset + Bytes - 1 - Index : Field.ByteOffset + Index;
      Guid[Target] = static_cast<uint8_t> (High * 16 + Low);
    }
  }

  return Guid;
}

std::string
FormatGuid (
  const GUID_BYTES  &Guid
  )
{
  char  Text[40];

  std::snprintf (
    Text,
    sizeof (Text),
    "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
    Guid[3], Guid[2], Guid[1], Guid[0], Guid[5], Guid[4], Guid[7], Guid[6],
    Guid[8], Guid[9], Guid[10], Guid[11], Guid[12], Guid[13], Guid[14], Guid[15]
    );
  return Text;
}

} // namespace FirmwareVolume
