/** @file
  Reading and writing the parts of HII configuration strings.
**/

#include "ConfigStrings.h"

#include <algorithm>

namespace Kov::Host::HiiConfig {

namespace {

constexpr size_t  kGuidDigits = 32;

/// The largest <Number> that fits in 64 bits has this many significant digits.
constexpr size_t  kMaxNumberDigits = 16;

std::optional<UINT8>
DigitValue (
  char16_t  Character
  )
{
  if ((Character >= u'0') && (Character <= u'9')) {
    return static_cast<UINT8> (Character - u'0');
  }

  if ((Character >= u'a') && (Character <= u'f')) {
    return static_cast<UINT8> (Character - u'a' + 10);
  }

  if ((Character >= u'A') && (Character <= u'F')) {
    return static_cast<UINT8> (Character - u'A' + 10);
  }

  return std::nullopt;
}

/// The number of hexadecimal digits from Start.
size_t
DigitRun (
  std::u16string_view  Text,
  size_t               Start
  )
{
  size_t  End = Start;

  while ((End < Text.size ()) && DigitValue (Text[End]).has_value ()) {
    End++;
  }

  return End - Start;
}

/// TRUE when Text continues with Word at Position; Position then lies past it.
bool
Take (
  std::u16string_view  Text,
  size_t               &Position,
  std::u16string_view  Word
  )
{
  if (Text.substr (Position, Word.size ()) != Word) {
    return false;
  }

  Position += Word.size ();
  return true;
}

/// A <Number> at Position (Position then lies past it), or no value.
std::optional<UINT64>
TakeNumber (
  std::u16string_view  Text,
  size_t               &Position
  )
{
  size_t  Digits = DigitRun (Text, Position);
  size_t  First  = Position;

  if (Digits == 0) {
    return std::nullopt;
  }

  while ((First < Position + Digits - 1) && (Text[First] == u'0')) {
    First++;
  }

  if (Position + Digits - First > kMaxNumberDigits) {
    return std::nullopt;
  }

  UINT64  Value = 0;
  for (size_t Index = First; Index < Position + Digits; Index++) {
    Value = (Value << 4) | *DigitValue (Text[Index]);
  }

  Position += Digits;
  return Value;
}

/// "&NAME=" or "&PATH=" followed by a run of digits that is a multiple of
/// Unit long.
bool
TakeHexField (
  std::u16string_view  Text,
  size_t               &Position,
  std::u16string_view  Word,
  size_t               Unit
  )
{
  if (!Take (Text, Position, Word)) {
    return false;
  }

  size_t  Digits = DigitRun (Text, Position);
  Position += Digits;
  return (Digits % Unit) == 0;
}

} // namespace

std::optional<size_t>
HeaderEnd (
  std::u16string_view  Text,
  size_t               Start
  )
{
  size_t  Position = Start;

  if (!Take (Text, Position, u"GUID=") || (DigitRun (Text, Position) != kGuidDigits)) {
    return std::nullopt;
  }

  Position += kGuidDigits;
  if (!TakeHexField (Text, Position, u"&NAME=", 4) || !TakeHexField (Text, Position, u"&PATH=", 2)) {
    return std::nullopt;
  }

  return Position;
}

BLOCK_ELEMENTS
ReadBlockElements (
  std::u16string_view  Text,
  size_t               Start,
  bool                 WithValues
  )
{
  BLOCK_ELEMENTS  Result = { true, Start, {} };
  size_t          Position = Start;

  while ((Position < Text.size ()) && (Text.substr (Position, 6) != u"&GUID=")) {
    BLOCK_ELEMENT          Element = { Position, Position, 0, 0, {} };
    std::optional<UINT64>  Offset;
    std::optional<UINT64>  Width;

    if (Take (Text, Position, u"&OFFSET=")) {
      Offset = TakeNumber (Text, Position);
    }

    if (Offset.has_value () && Take (Text, Position, u"&WIDTH=")) {
      Width = TakeNumber (Text, Position);
    }

    bool  Valid = Width.has_value () && (*Width != 0) && (*Width <= MAX_UINT64 - *Offset);
    if (Valid && WithValues) {
      size_t  Digits = Take (Text, Position, u"&VALUE=") ? DigitRun (Text, Position) : 0;
      Valid = (Digits != 0) && ((Digits + 1) / 2 <= *Width);
      //
      // From the last digit pair back: the first byte of the value.
      //
      for (size_t Low = Position + Digits; Valid && (Low > Position);) {
        size_t  High = Low - std::min<size_t> (Low - Position, 2);
        UINT8   Byte = 0;
        for (size_t Index = High; Index < Low; Index++) {
          Byte = static_cast<UINT8> ((Byte << 4) | *DigitValue (Text[Index]));
        }

        Element.Value.push_back (Byte);
        Low = High;
      }

      Position += Digits;
    }

    //
    // An element ends where the next one starts, or with the text.
    //
    Valid = Valid && ((Position == Text.size ()) || (Text[Position] == u'&'));
    if (!Valid) {
      Result.Valid = false;
      Result.Stop  = Element.Start;
      return Result;
    }

    Element.End    = Position;
    Element.Offset = *Offset;
    Element.Width  = *Width;
    Result.Elements.push_back (std::move (Element));
  }

  Result.Stop = Position;
  return Result;
}

std::u16string
ValueDigits (
  const UINT8  *Bytes,
  size_t       Width
  )
{
  static constexpr char16_t  kDigits[] = u"0123456789abcdef";
  std::u16string             Digits;

  for (size_t Index = Width; Index > 0; Index--) {
    Digits.push_back (kDigits[Bytes[Index - 1] >> 4]);
    Digits.push_back (kDigits[Bytes[Index - 1] & 0x0F]);
  }

  return Digits;
}

} // namespace Kov::Host::HiiConfig
