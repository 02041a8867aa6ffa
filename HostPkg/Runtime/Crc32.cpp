/** @file
  CRC-32 of the boot services and of the table headers.
**/

#include "HostRuntime.h"

#include <array>

namespace Kov::Host {

namespace {

constexpr UINT32  kCrc32Polynomial = 0xEDB88320;

constexpr std::array<UINT32, 256>
BuildCrc32Table ()
{
  std::array<UINT32, 256>  Table {};

  for (UINT32 Index = 0; Index < Table.size (); Index++) {
    UINT32  Value = Index;
    for (int Bit = 0; Bit < 8; Bit++) {
      Value = (Value & 1) != 0 ? (Value >> 1) ^ kCrc32Polynomial : Value >> 1;
    }

    Table[Index] = Value;
  }

  return Table;
}

constexpr std::array<UINT32, 256>  kCrc32Table = BuildCrc32Table ();

static_assert (kCrc32Table[1] == 0x77073096 && kCrc32Table[255] == 0x2D02EF8D, "CRC-32 table");

/// Runs the CRC register over Size bytes; the initial value and the final
/// XOR stay with the callers, so that one CRC can cover several pieces.
UINT32
Crc32Continue (
  UINT32      Register,
  const void  *Data,
  size_t      Size
  )
{
  const UINT8  *Bytes = static_cast<const UINT8 *> (Data);

  for (size_t Index = 0; Index < Size; Index++) {
    Register = kCrc32Table[(Register ^ Bytes[Index]) & 0xFF] ^ (Register >> 8);
  }

  return Register;
}

/// The CRC of the table that Header begins, with its CRC32 field taken as
/// zero.  The table is not changed: a zeroed copy of the header stands in
/// for the real one, and the rest of the table is read in place.
UINT32
TableHeaderCrc (
  const EFI_TABLE_HEADER  *Header
  )
{
  EFI_TABLE_HEADER  Zeroed = *Header;

  Zeroed.CRC32 = 0;
  size_t  HeaderBytes = Header->HeaderSize < sizeof (Zeroed) ? Header->HeaderSize : sizeof (Zeroed);
  UINT32  Register    = Crc32Continue (0xFFFFFFFF, &Zeroed, HeaderBytes);
  Register = Crc32Continue (Register, reinterpret_cast<const UINT8 *> (Header) + HeaderBytes,
                            Header->HeaderSize - HeaderBytes);
  return Register ^ 0xFFFFFFFF;
}

} // namespace

UINT32
Crc32 (
  const void  *Data,
  size_t      Size
  )
{
  return Crc32Continue (0xFFFFFFFF, Data, Size) ^ 0xFFFFFFFF;
}

EFI_STATUS EFIAPI
CalculateCrc32Service (
  IN  CONST VOID  *Data,
  IN  UINTN       DataSize,
  OUT UINT32      *Crc32Out
  )
{
  if ((Data == nullptr) || (Crc32Out == nullptr) || (DataSize == 0)) {
    return EFI_INVALID_PARAMETER;
  }

  *Crc32Out = Crc32 (Data, DataSize);
  return EFI_SUCCESS;
}

void
UpdateTableHeaderCrc (
  EFI_TABLE_HEADER  *Header
  )
{
  Header->CRC32 = TableHeaderCrc (Header);
}

bool
TableHeaderCrcIsValid (
  const EFI_TABLE_HEADER  *Header
  )
{
  return Header->CRC32 == TableHeaderCrc (Header);
}

} // namespace Kov::Host
