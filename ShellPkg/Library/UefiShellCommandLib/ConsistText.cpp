/** @file
  The text building blocks of the consistent mapping names: printed text,
  values as letters or digits, and hexadecimal texts re-encoded so that a
  name never holds two values that read as one.
**/

#include <Library/BaseLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>

#include "ConsistMappingInternal.h"

namespace {

// Builds a mapping name piece by piece in a pool buffer that grows as needed. AppendValue and
// AppendHexText write a piece as letters or as digits, depending on the item's NextIsNumber, and
// flip that flag once the piece is complete, so neighbouring pieces differ in kind and need no
// separator. All text goes through AppendPrintedText, which alone allocates and grows the buffer;
// its failures are passed up and leave the flag unflipped.
constexpr UINTN  kScratchSize = 4096;

} // namespace

EFI_STATUS
AppendPrintedText (
  IN OUT CONSIST_TEXT  *Text,
  IN     CONST CHAR16  *Format,
  ...
  )
{
  CHAR16   *Scratch;
  CHAR16   *Grown;
  UINTN    OldLength;
  UINTN    AddedLength;
  UINTN    Needed;
  VA_LIST  Marker;

  Scratch = (CHAR16 *)PoolAlloc (kScratchSize);
  if (Scratch == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }

  VA_START (Marker, Format);
  WideFormatToBufferV (Scratch, kScratchSize, Format, Marker);
  VA_END (Marker);

  OldLength   = (Text->Text == NULL) ? 0 : StrLen (Text->Text);
  AddedLength = StrLen (Scratch);
  // Size counts bytes, the lengths count characters: adding "c" to "ab" needs (2 + 1 + 1) * 2 = 8
  // bytes.
  Needed      = (OldLength + AddedLength + 1) * sizeof (CHAR16);
  if (Needed > Text->Size) {
    Grown = (CHAR16 *)PoolRealloc (Text->Size, Needed, Text->Text);
    if (Grown == NULL) {
      PoolFree (Scratch);
      return EFI_OUT_OF_RESOURCES;
    }

    // A first buffer has no old text to carry over, so it is made an empty string.
    if (Text->Text == NULL) {
      Grown[0] = u'\0';
    }

    Text->Text = Grown;
    Text->Size = Needed;
  }

  StrCpyS (Text->Text + OldLength, AddedLength + 1, Scratch);
  PoolFree (Scratch);
  return EFI_SUCCESS;
}

// Writes Value in base 25 with the letters a to y, highest place first through the recursion: 24
// gives "y", and 25 gives "b" for 25 / 25, then "a" for the remainder, so "ba".
EFI_STATUS
AppendLetters (
  IN OUT CONSIST_TEXT  *Text,
  IN     UINT64        Value
  )
{
  EFI_STATUS  Status;

  if (Value > 24) {
    Status = AppendLetters (Text, Value / 25);
    if (EFI_ERROR (Status)) {
      return Status;
    }
  }

  return AppendPrintedText (Text, u"%c", (CHAR16)(u'a' + Value % 25));
}

EFI_STATUS
AppendValue (
  IN OUT CONSIST_MAPPING_ITEM  *MappingItem,
  IN     UINT64                Value
  )
{
  EFI_STATUS  Status;

  if (MappingItem->NextIsNumber) {
    Status = AppendPrintedText (&MappingItem->SerialText, u"%ld", Value);
  } else {
    Status = AppendLetters (&MappingItem->SerialText, Value);
  }

  if (!EFI_ERROR (Status)) {
    MappingItem->NextIsNumber = (BOOLEAN) !MappingItem->NextIsNumber;
  }

  return Status;
}

EFI_STATUS
AppendHexText (
  IN OUT CONSIST_MAPPING_ITEM  *MappingItem,
  IN     CONST CHAR16          *HexText
  )
{
  EFI_STATUS  Status;
  CHAR16      Digit;
  UINTN       Value;

  for ( ; *HexText != u'\0'; HexText++) {
    Digit = *HexText;
    if (!IsHexDigitChar (Digit)) {
      continue;
    }

    Value = HexDigitValue (Digit);
    // The flag stays the same for the whole text: "1A" becomes "bk" as letters and "1610" as
    // digits.
    if (!MappingItem->NextIsNumber) {
      Status = AppendPrintedText (&MappingItem->SerialText, u"%c", (CHAR16)(u'a' + Value));
    } else if (Value == 1) {
      // A plain "1" could be read as the start of "10" to "15".
      Status = AppendPrintedText (&MappingItem->SerialText, u"16");
    } else {
      Status = AppendPrintedText (&MappingItem->SerialText, u"%d", (UINT32)Value);
    }

    if (EFI_ERROR (Status)) {
      return Status;
    }
  }

  MappingItem->NextIsNumber = (BOOLEAN) !MappingItem->NextIsNumber;
  return EFI_SUCCESS;
}
