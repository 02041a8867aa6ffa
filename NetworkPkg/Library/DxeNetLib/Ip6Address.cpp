/** @file
  IPv6 address tests.
**/

#include <Library/DebugLib.h>
#include <Library/NetLib.h>

BOOLEAN
Ip6AddrAllZero (
  IN CONST EFI_IPv6_ADDRESS  *Address
  )
{
  ASSERT (Address != NULL);
  for (UINT8 Byte : Address->Addr) {
    if (Byte != 0) {
      return FALSE;
    }
  }

  return TRUE;
}

BOOLEAN
Ip6AddrLinkLocal (
  IN CONST EFI_IPv6_ADDRESS  *Address
  )
{
  ASSERT (Address != NULL);
  if ((Address->Addr[0] != 0xFE) || (Address->Addr[1] != 0x80)) {
    return FALSE;
  }

  //
  // The prefix is 64 bits: the rest of the first half must be zero.
  //
  for (UINTN Index = 2; Index < 8; Index++) {
    if (Address->Addr[Index] != 0) {
      return FALSE;
    }
  }

  return TRUE;
}
