/** @file
  What the sources of the handle-parsing library share.
**/

#ifndef HANDLE_PARSING_INTERNAL_H_
#define HANDLE_PARSING_INTERNAL_H_

#include <Library/HandleParsingLib.h>

namespace HandleParsing {

/// The value of a GUID written as its registry text
/// ("5B1B31A1-9562-11D2-8E3F-00A0C969723B"), for the constant tables.  A
/// malformed text stops the compilation.
void
GuidTextIsMalformed ();

consteval UINT64
HexField (
  CONST CHAR8  *Text,
  UINTN        Digits
  )
{
  UINT64  Value = 0;

  for (UINTN Index = 0; Index < Digits; Index++) {
    CHAR8  Digit = Text[Index];
    if ((Digit >= '0') && (Digit <= '9')) {
      Value = Value * 16 + static_cast<UINT64>(Digit - '0');
    } else if ((Digit >= 'A') && (Digit <= 'F')) {
      Value = Value * 16 + static_cast<UINT64>(Digit - 'A' + 10);
    } else {
      GuidTextIsMalformed ();
    }
  }

  return Value;
}

consteval EFI_GUID
GuidOfText (
  CONST CHAR8  (&Text)[37]
  )
{
  if ((Text[8] != '-') || (Text[13] != '-') || (Text[18] != '-') || (Text[23] != '-')) {
    GuidTextIsMalformed ();
  }

  EFI_GUID  Guid{};

  Guid.Data1    = static_cast<UINT32>(HexField (Text, 8));
  Guid.Data2    = static_cast<UINT16>(HexField (Text + 9, 4));
  Guid.Data3    = static_cast<UINT16>(HexField (Text + 14, 4));
  Guid.Data4[0] = static_cast<UINT8>(HexField (Text + 19, 2));
  Guid.Data4[1] = static_cast<UINT8>(HexField (Text + 21, 2));
  for (UINTN Index = 0; Index < 6; Index++) {
    Guid.Data4[2 + Index] = static_cast<UINT8>(HexField (Text + 24 + 2 * Index, 2));
  }

  return Guid;
}

/// The fixed tables: the three names of the emulation platform's
/// protocols, searched before the main table, and the main table.
struct FIXED_GUID_TABLES {
  CONST GUID_NAME_ROW    *Extra;
  UINTN                  ExtraCount;
  CONST GUID_NAME_ROW    *Main;
  UINTN                  MainCount;
};

extern const FIXED_GUID_TABLES  gFixedGuidTables;

/// The library's string package blob, for HiiRegisterPackages.
extern const UINT8  *const  gHandleParsingStringsBlob;

/// Frees what the library keeps for the image's lifetime (the run-time
/// names, the handle numbers) and forgets the string package, so that each
/// host test starts from the state of a freshly loaded image.
VOID
HandleParsingLibReset (
  VOID
  );

VOID
GuidNamesReset (
  VOID
  );

VOID
HandleNumbersReset (
  VOID
  );

} // namespace HandleParsing

#endif // HANDLE_PARSING_INTERNAL_H_
