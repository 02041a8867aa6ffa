/** @file
  Text to IPv4 and IPv6 addresses.

  The text comes from users and configuration, so every malformed form is
  an INVALID_PARAMETER answer and the caller's address is written only when
  the whole text has been accepted.  A prefix length ("/24", "/64") may
  follow the address; it is checked and then dropped.
**/

#include "SafeStringInternal.h"

#define IPV4_FIELD_MAX          255
#define IPV4_PREFIX_LENGTH_MAX  32
#define IPV6_GROUP_DIGITS_MAX   4
#define IPV6_PREFIX_LENGTH_MAX  128

namespace {

constexpr CHAR16  mIpv4FieldSeparator = u'.';
constexpr CHAR16  mIpv6GroupSeparator = u':';
constexpr CHAR16  mPrefixSeparator    = u'/';

//
// A decimal number that starts right at String (no blanks: "1. 2.3.4" is
// not an address) and is at most Limit.  On success String moves past it.
//
BOOLEAN
InternalReadDecimalField (
  IN OUT CONST CHAR16  **String,
  IN     UINTN         Limit,
  OUT    UINTN         *Value
  )
{
  CHAR16  *End;

  if (!InternalIsDecimalDigitChar (**String)) {
    return FALSE;
  }

  if (RETURN_ERROR (StrDecimalToUintnS (*String, &End, Value)) || (*Value > Limit)) {
    return FALSE;
  }

  *String = End;
  return TRUE;
}

//
// The optional "/prefix-length" and the end of the text, which must follow
// an address.
//
BOOLEAN
InternalAcceptAddressTail (
  IN CONST CHAR16  *String,
  IN UINTN         PrefixLengthMax
  )
{
  UINTN  PrefixLength;

  if (*String == mPrefixSeparator) {
    String++;
    if (!InternalReadDecimalField (&String, PrefixLengthMax, &PrefixLength)) {
      return FALSE;
    }
  }

  return (BOOLEAN)(*String == u'\0');
}

//
// One IPv6 group: one to four hexadecimal digits and nothing else ("0x12"
// or " 12" would satisfy the number reader but are not groups).
//
BOOLEAN
InternalReadIpv6Group (
  IN OUT CONST CHAR16  **String,
  OUT    UINTN         *Value
  )
{
  CONST CHAR16  *Start = *String;
  CHAR16        *End;

  if (!IsHexDigitChar (*Start)) {
    return FALSE;
  }

  if (RETURN_ERROR (StrHexToUintnS (Start, &End, Value)) ||
      (End - Start > IPV6_GROUP_DIGITS_MAX))
  {
    return FALSE;
  }

  for (CONST CHAR16 *Walker = Start; Walker < End; Walker++) {
    if (!IsHexDigitChar (*Walker)) {
      return FALSE;
    }
  }

  *String = End;
  return TRUE;
}

} // namespace

RETURN_STATUS
StrToIpv4Address (
  IN  CONST CHAR16  *String,
  OUT IPv4_ADDRESS  *Address
  )
{
  IPv4_ADDRESS  LocalAddress;
  UINTN         Value;

  ASSERT (((UINTN) String & BIT0) == 0);

  SAFE_STRING_CONSTRAINT_CHECK ((String != NULL), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((Address != NULL), RETURN_INVALID_PARAMETER);

  for (UINTN AddressIndex = 0; AddressIndex < ARRAY_SIZE (LocalAddress.Addr); AddressIndex++) {
    if (AddressIndex > 0) {
      if (*String != mIpv4FieldSeparator) {
        return RETURN_INVALID_PARAMETER;
      }

      String++;
    }

    if (!InternalReadDecimalField (&String, IPV4_FIELD_MAX, &Value)) {
      return RETURN_INVALID_PARAMETER;
    }

    LocalAddress.Addr[AddressIndex] = (UINT8)Value;
  }

  if (!InternalAcceptAddressTail (String, IPV4_PREFIX_LENGTH_MAX)) {
    return RETURN_INVALID_PARAMETER;
  }

  *Address = LocalAddress;
  return RETURN_SUCCESS;
}

RETURN_STATUS
StrToIpv6Address (
  IN  CONST CHAR16  *String,
  OUT IPv6_ADDRESS  *Address
  )
{
  IPv6_ADDRESS  Groups;
  IPv6_ADDRESS  LocalAddress;
  UINTN         AddressIndex;
  UINTN         CompressIndex;
  BOOLEAN       Compressed;
  BOOLEAN       AfterCompress;
  UINTN         Value;

  ASSERT (((UINTN) String & BIT0) == 0);

  SAFE_STRING_CONSTRAINT_CHECK ((String != NULL), RETURN_INVALID_PARAMETER);
  SAFE_STRING_CONSTRAINT_CHECK ((Address != NULL), RETURN_INVALID_PARAMETER);

  //
  // AddressIndex counts the bytes of the groups read so far; CompressIndex
  // is where "::" stood among them.
  //
  AddressIndex  = 0;
  CompressIndex = 0;
  Compressed    = FALSE;
  AfterCompress = FALSE;

  if (String[0] == mIpv6GroupSeparator) {
    if (String[1] != mIpv6GroupSeparator) {
      return RETURN_INVALID_PARAMETER;
    }

    String       += 2;
    Compressed    = TRUE;
    AfterCompress = TRUE;
  }

  for ( ; ;) {
    //
    // Right after "::" the groups may end; anywhere else a separator must
    // be followed by a group.
    //
    if (AfterCompress && !IsHexDigitChar (*String)) {
      break;
    }

    //
    // A ninth group is refused here, before it could be stored: the text
    // is outside input and must never reach the store guard below.
    //
    if (AddressIndex == sizeof (Groups.Addr)) {
      return RETURN_INVALID_PARAMETER;
    }

    if (!InternalReadIpv6Group (&String, &Value)) {
      return RETURN_INVALID_PARAMETER;
    }

    ASSERT (AddressIndex + 1 < ARRAY_SIZE (Address->Addr));
    Groups.Addr[AddressIndex]     = (UINT8)(Value >> 8);
    Groups.Addr[AddressIndex + 1] = (UINT8)Value;
    AddressIndex                 += 2;

    if (*String != mIpv6GroupSeparator) {
      break;
    }

    String++;
    AfterCompress = FALSE;
    if (*String == mIpv6GroupSeparator) {
      if (Compressed) {
        return RETURN_INVALID_PARAMETER;
      }

      String++;
      Compressed    = TRUE;
      AfterCompress = TRUE;
      CompressIndex = AddressIndex;
    }
  }

  if (!InternalAcceptAddressTail (String, IPV6_PREFIX_LENGTH_MAX)) {
    return RETURN_INVALID_PARAMETER;
  }

  //
  // Without "::" all eight groups must be there; with it at least one
  // group must be left for it to stand for.
  //
  if (Compressed ? (AddressIndex == sizeof (Groups.Addr)) : (AddressIndex != sizeof (Groups.Addr))) {
    return RETURN_INVALID_PARAMETER;
  }

  //
  // The groups after "::" go to the end; the gap between is zero.
  //
  UINTN  TailSize  = Compressed ? AddressIndex - CompressIndex : 0;
  UINTN  HeadSize  = AddressIndex - TailSize;
  UINTN  TailStart = sizeof (LocalAddress.Addr) - TailSize;

  for (UINTN Index = 0; Index < sizeof (LocalAddress.Addr); Index++) {
    if (Index < HeadSize) {
      LocalAddress.Addr[Index] = Groups.Addr[Index];
    } else if (Index >= TailStart) {
      LocalAddress.Addr[Index] = Groups.Addr[HeadSize + (Index - TailStart)];
    } else {
      LocalAddress.Addr[Index] = 0;
    }
  }

  *Address = LocalAddress;
  return RETURN_SUCCESS;
}
