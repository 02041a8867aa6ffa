/** @file
  CRC-32 against known values (zlib's), the boot service's argument checks
  and the table-header CRC.
**/

#include "HostRuntime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace Kov::Host {
namespace {

// Checks the CRC-32 code at three levels: the plain Crc32 function, the boot service wrapped
// around it, and the CRC field of a table header. One table of inputs runs through both function
// and service, so the two must agree. The header test fills in a small table by hand, then
// alternates updating its CRC with changing its bytes, so each step relies on the state left by
// the one before.
std::vector<UINT8>
AllByteValues ()
{
  std::vector<UINT8>  Bytes (256);

  std::iota (Bytes.begin (), Bytes.end (), 0);
  return Bytes;
}

TEST (Crc32Test, MatchesZlib)
{
  struct CASE {
    std::vector<UINT8>    Data;
    UINT32                Expected;   // python3: zlib.crc32 (Data)
  };
  // The length comes from strlen, so the terminating zero is not part of the checked bytes.
  auto  Text = [] (const char *Value) { return std::vector<UINT8> (Value, Value + std::strlen (Value)); };
  // The last two rows pin the start value and final inversion: four 0xFF bytes cancel a start
  // value of 0xFFFFFFFF to 0, which inverts to 0xFFFFFFFF, while 32 zero bytes must not give 0.
  const CASE  Cases[] = {
    { Text ("123456789"),                                   0xCBF43926 },
    { Text ("a"),                                           0xE8B7BE43 },
    { Text ("The quick brown fox jumps over the lazy dog"), 0x414FA339 },
    { AllByteValues (),                                     0x29058C73 },
    { std::vector<UINT8> (32, 0x00),                        0x190A55AD },
    { std::vector<UINT8> (4, 0xFF),                         0xFFFFFFFF },
  };

  for (const CASE &Case : Cases) {
    EXPECT_EQ (Crc32 (Case.Data.data (), Case.Data.size ()), Case.Expected);

    UINT32  Crc = 0;
    EXPECT_EQ (CalculateCrc32Service (Case.Data.data (), Case.Data.size (), &Crc), EFI_SUCCESS);
    EXPECT_EQ (Crc, Case.Expected);
  }

  // The plain function takes an empty input and gives 0; the service refuses a size of 0, as the
  // next test shows.
  EXPECT_EQ (Crc32 (nullptr, 0), 0u);
}

TEST (Crc32Test, BootServiceRefusesMissingArguments)
{
  // A nonzero start value lets the last check show that refused calls leave the output alone.
  UINT32  Crc  = 0x12345678;
  UINT8   Byte = 0;

  EXPECT_EQ (CalculateCrc32Service (nullptr, 1, &Crc), EFI_INVALID_PARAMETER);
  EXPECT_EQ (CalculateCrc32Service (&Byte, 1, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ (CalculateCrc32Service (&Byte, 0, &Crc), EFI_INVALID_PARAMETER);
  EXPECT_EQ (Crc, 0x12345678u);
}

TEST (Crc32Test, TableHeaderCrcCoversTheTableWithItsFieldZero)
{
  struct {
    EFI_TABLE_HEADER    Hdr;
    UINT8               Body[8];
  } Table;
  // The CRC runs over raw bytes, so 24 of header and 8 of body must meet without a gap for the
  // constants below to hold.
  static_assert (sizeof (Table) == 32, "no padding");

  std::memcpy (&Table.Hdr.Signature, "IBI SYST", 8);
  Table.Hdr.Revision   = EFI_2_70_SYSTEM_TABLE_REVISION;
  Table.Hdr.HeaderSize = sizeof (Table);
  Table.Hdr.CRC32      = 0xDEADBEEF;
  Table.Hdr.Reserved   = 0;
  for (UINT8 Index = 0; Index < 8; Index++) {
    Table.Body[Index] = Index + 1;
  }

  //
  // python3: zlib.crc32 (b'IBI SYST' + struct.pack ('<IIII', 0x20046, 32, 0, 0) + bytes (range (1, 9)))
  //
  EXPECT_FALSE (TableHeaderCrcIsValid (&Table.Hdr));
  UpdateTableHeaderCrc (&Table.Hdr);
  EXPECT_EQ (Table.Hdr.CRC32, 0xFE9B3CADu);
  EXPECT_TRUE (TableHeaderCrcIsValid (&Table.Hdr));
  UpdateTableHeaderCrc (&Table.Hdr);
  EXPECT_EQ (Table.Hdr.CRC32, 0xFE9B3CADu) << "the old CRC does not enter the new one";

  // Flips the last covered byte from 8 to 9 and leaves the stored CRC stale.
  Table.Body[7] ^= 1;
  EXPECT_FALSE (TableHeaderCrcIsValid (&Table.Hdr)) << "the body past the header is covered";

  // HeaderSize drops from 32 to 24. It is itself covered, so the new value enters the CRC while
  // the body drops out.
  Table.Hdr.HeaderSize = sizeof (EFI_TABLE_HEADER);
  UpdateTableHeaderCrc (&Table.Hdr);
  EXPECT_EQ (Table.Hdr.CRC32, 0xE63801E1u) << "only HeaderSize bytes count";
}

} // namespace
} // namespace Kov::Host
