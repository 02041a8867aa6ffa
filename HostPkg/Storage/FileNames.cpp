/** @file
  Names on a folder volume: conversions, FAT name rules, comparison and
  path splitting.
**/

#include "FileNames.h"

#include <HostUnicodeCollation.h>

namespace Kov::Host {
namespace {

//
// The characters FAT keeps out of long names, besides the control
// characters.  '\' and '/' are separators, ':' separates a map name.
//
constexpr std::u16string_view  kForbiddenNameCharacters = u"\\/:*?\"<>|";

// Surrogate halves pass, since the test sees one unit at a time; Utf16ToUtf8 is what refuses
// unpaired ones.
bool
IsNameCharacter (
  CHAR16  Char
  )
{
  return (Char >= 0x20) && (kForbiddenNameCharacters.find (Char) == std::u16string_view::npos);
}

bool
HasOnlyNameCharacters (
  std::u16string_view  Text
  )
{
  for (CHAR16 Char : Text) {
    if (!IsNameCharacter (Char)) {
      return false;
    }
  }

  return true;
}

bool
IsHighSurrogate (
  UINT32  Unit
  )
{
  return (Unit >= 0xD800) && (Unit <= 0xDBFF);
}

bool
IsLowSurrogate (
  UINT32  Unit
  )
{
  return (Unit >= 0xDC00) && (Unit <= 0xDFFF);
}

//
// The lead bytes of UTF-8: the bits that identify the form, the number of
// continuation bytes, and the smallest code point the form may carry
// (anything below is an overlong form, which would let one name have
// several spellings).
//
struct UTF8_LEAD_FORM {
  UINT8     Mask;
  UINT8     Value;
  UINT8     Continuations;
  UINT32    Minimum;
};

constexpr UTF8_LEAD_FORM  kUtf8LeadForms[] = {
  { 0x80, 0x00, 0, 0       },
  { 0xE0, 0xC0, 1, 0x80    },
  { 0xF0, 0xE0, 2, 0x800   },
  { 0xF8, 0xF0, 3, 0x10000 },
};

} // namespace

// Looks at up to MaxLength + 1 units, so a string of exactly MaxLength characters is accepted with
// its terminator behind it. The view points into the caller's memory and is valid only as long as
// that is.
std::optional<std::u16string_view>
BoundedString (
  const CHAR16  *Text,
  size_t        MaxLength
  )
{
  if (Text == nullptr) {
    return std::nullopt;
  }

  for (size_t Length = 0; Length <= MaxLength; Length++) {
    if (Text[Length] == u'\0') {
      return std::u16string_view (Text, Length);
    }
  }

  return std::nullopt;
}

std::optional<std::string>
Utf16ToUtf8 (
  std::u16string_view  Text
  )
{
  std::string  Result;
  Result.reserve (Text.size ());
  for (size_t Index = 0; Index < Text.size (); Index++) {
    UINT32  Code = Text[Index];
    // A low half is consumed together with its high half below, so one met here has no partner.
    if (IsLowSurrogate (Code)) {
      return std::nullopt;
    }

    if (IsHighSurrogate (Code)) {
      if ((Index + 1 == Text.size ()) || !IsLowSurrogate (Text[Index + 1])) {
        return std::nullopt;
      }

      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, which the
      // last branch below writes as F0 9F 98 80.
      Code = 0x10000 + ((Code - 0xD800) << 10) + (Text[Index + 1] - 0xDC00);
      Index++;
    }

    if (Code < 0x80) {
      Result += (char)Code;
    } else if (Code < 0x800) {
      Result += (char)(0xC0 | (Code >> 6));
      Result += (char)(0x80 | (Code & 0x3F));
    } else if (Code < 0x10000) {
      Result += (char)(0xE0 | (Code >> 12));
      Result += (char)(0x80 | ((Code >> 6) & 0x3F));
      Result += (char)(0x80 | (Code & 0x3F));
    } else {
      Result += (char)(0xF0 | (Code >> 18));
      Result += (char)(0x80 | ((Code >> 12) & 0x3F));
      Result += (char)(0x80 | ((Code >> 6) & 0x3F));
      Result += (char)(0x80 | (Code & 0x3F));
    }
  }

  return Result;
}

std::optional<std::u16string>
Utf8ToUtf16 (
  std::string_view  Text
  )
{
  std::u16string  Result;
  Result.reserve (Text.size ());
  for (size_t Index = 0; Index < Text.size ();) {
    UINT8                 Lead = (UINT8)Text[Index];
    const UTF8_LEAD_FORM  *Form = nullptr;
    for (const UTF8_LEAD_FORM &Candidate : kUtf8LeadForms) {
      if ((Lead & Candidate.Mask) == Candidate.Value) {
        Form = &Candidate;
        break;
      }
    }

    // Stray continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up match no form.
    if (Form == nullptr) {
      return std::nullopt;
    }

    // The inverted mask keeps the lead's payload bits, and each continuation byte adds six more:
    // E2 82 AC goes through 0x2 and 0x82 to 0x20AC. The remaining length is checked before the
    // loop so that it cannot run past Text.
    UINT32  Code          = Lead & (UINT8)~Form->Mask;
    size_t  Continuations = Form->Continuations;
    UINT32  Minimum       = Form->Minimum;
    if (Text.size () - Index - 1 < Continuations) {
      return std::nullopt;
    }

    for (size_t Next = 1; Next <= Continuations; Next++) {
      UINT8  Byte = (UINT8)Text[Index + Next];
      if ((Byte & 0xC0) != 0x80) {
        return std::nullopt;
      }

      Code = (Code << 6) | (Byte & 0x3F);
    }

    // C0 80 would decode to 0, below the two-byte minimum of 0x80, so it is refused. Encoded
    // surrogates are refused too, as they would put unpaired halves into the result.
    if ((Code < Minimum) || (Code > 0x10FFFF) || IsHighSurrogate (Code) || IsLowSurrogate (Code)) {
      return std::nullopt;
    }

    if (Code < 0x10000) {
      Result += (char16_t)Code;
    } else {
      Result += (char16_t)(0xD800 + ((Code - 0x10000) >> 10));
      Result += (char16_t)(0xDC00 + ((Code - 0x10000) & 0x3FF));
    }

    Index += 1 + Continuations;
  }

  return Result;
}

bool
IsValidFileName (
  std::u16string_view  Name
  )
{
  // The length is counted in UTF-16 units, so a character that needs a surrogate pair uses up two.
  if (Name.empty () || (Name.size () > kMaxFileNameLength) || (Name == u".") || (Name == u"..")) {
    return false;
  }

  return HasOnlyNameCharacters (Name);
}

bool
IsValidVolumeLabel (
  std::u16string_view  Label
  )
{
  return (Label.size () <= kMaxVolumeLabelLength) && HasOnlyNameCharacters (Label);
}

int
CompareNamesNoCase (
  std::u16string_view  First,
  std::u16string_view  Second
  )
{
  size_t  Common = (First.size () < Second.size ()) ? First.size () : Second.size ();
  for (size_t Index = 0; Index < Common; Index++) {
    CHAR16  Left  = CollationToUpper (First[Index]);
    CHAR16  Right = CollationToUpper (Second[Index]);
    if (Left != Right) {
      return (Left < Right) ? -1 : 1;
    }
  }

  // All shared characters match, so the shorter name sorts first: "ab" comes before "ABC".
  if (First.size () == Second.size ()) {
    return 0;
  }

  return (First.size () < Second.size ()) ? -1 : 1;
}

std::u16string
FoldedName (
  std::u16string_view  Name
  )
{
  // The mapping goes unit by unit, so the length stays the same. It has to be the one
  // CompareNamesNoCase uses, or the two would disagree on which names are equal.
  std::u16string  Folded (Name);
  for (CHAR16 &Char : Folded) {
    Char = CollationToUpper (Char);
  }

  return Folded;
}

// On success Components holds at least one item, so callers may use back(): an empty path gives
// one "", "\" gives the same with Absolute TRUE, and "a\" gives "a" and "". The items are views
// into Path's text, which must outlive them. On failure the components before the bad one remain.
EFI_STATUS
SplitFilePath (
  std::u16string_view               Path,
  bool                              &Absolute,
  std::vector<std::u16string_view>  &Components
  )
{
  Components.clear ();
  Absolute = !Path.empty () && (Path.front () == u'\\');
  if (Absolute) {
    Path.remove_prefix (1);
  }

  while (true) {
    size_t               Separator = Path.find (u'\\');
    std::u16string_view  Component = Path.substr (0, Separator);
    if (!Component.empty () && (Component != u".") && (Component != u"..") && !IsValidFileName (Component)) {
      return EFI_INVALID_PARAMETER;
    }

    Components.push_back (Component);
    if (Separator == std::u16string_view::npos) {
      return EFI_SUCCESS;
    }

    Path.remove_prefix (Separator + 1);
  }
}

} // namespace Kov::Host
