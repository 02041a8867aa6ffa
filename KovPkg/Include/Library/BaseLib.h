/** @file
  Strings, conversions, lists, unaligned access and small helpers of the
  foundation library.

  CHAR16 strings are UCS-2, NUL-terminated and 2-byte aligned; CHAR8 strings
  are ASCII.  Both are limited to 1,000,000 characters: a string of exactly
  that length passes the length checks.  The bounded routines (names ending
  in S) return a status for a violated constraint; a broken caller contract
  (null pointer, misalignment, over-long string) is an assertion.
**/

#ifndef KOV_BASE_LIB_H_
#define KOV_BASE_LIB_H_

#include <Base.h>

//
// Build-time limits.
//
inline constexpr UINT32  _gPcd_FixedAtBuild_PcdMaximumUnicodeStringLength = 1000000;
inline constexpr UINT32  _gPcd_FixedAtBuild_PcdMaximumAsciiStringLength   = 1000000;

#define RSIZE_MAX        (1000000)
#define ASCII_RSIZE_MAX  (1000000)

//
// Length, size, comparison and search.
//
UINTN
StrLen (
  IN CONST CHAR16  *String
  );

UINTN
StrSize (
  IN CONST CHAR16  *String
  );

UINTN
StrnLenS (
  IN CONST CHAR16  *String,
  IN UINTN         MaxSize
  );

UINTN
AsciiLength (
  IN CONST CHAR8  *String
  );

/// AsciiLength + 1.
UINTN
AsciiStrSize (
  IN CONST CHAR8  *String
  );

UINTN
AsciiStrnLenS (
  IN CONST CHAR8  *String,
  IN UINTN        MaxSize
  );

INTN
WideStrCompare (
  IN CONST CHAR16  *FirstString,
  IN CONST CHAR16  *SecondString
  );

INTN
WideStrCompareN (
  IN CONST CHAR16  *FirstString,
  IN CONST CHAR16  *SecondString,
  IN UINTN         Length
  );

INTN
AsciiCompareN (
  IN CONST CHAR8  *FirstString,
  IN CONST CHAR8  *SecondString,
  IN UINTN        Length
  );

/// First occurrence of SearchString in String, String for an empty search
/// string, null when absent.
CHAR16 *
StrStr (
  IN CONST CHAR16  *String,
  IN CONST CHAR16  *SearchString
  );

//
// Characters.
//
CHAR16
WideCharUpper (
  IN CHAR16  Char
  );

BOOLEAN
IsHexDigitChar (
  IN CHAR16  Char
  );

UINTN
HexDigitValue (
  IN CHAR16  Char
  );

//
// Bounded copy and append; DestMax and Length count characters.
//
RETURN_STATUS
StrCpyS (
  OUT CHAR16       *Destination,
  IN  UINTN        DestMax,
  IN  CONST CHAR16 *Source
  );

RETURN_STATUS
StrnCpyS (
  OUT CHAR16       *Destination,
  IN  UINTN        DestMax,
  IN  CONST CHAR16 *Source,
  IN  UINTN        Length
  );

RETURN_STATUS
StrCatS (
  IN OUT CHAR16       *Destination,
  IN     UINTN        DestMax,
  IN     CONST CHAR16 *Source
  );

RETURN_STATUS
StrnCatS (
  IN OUT CHAR16       *Destination,
  IN     UINTN        DestMax,
  IN     CONST CHAR16 *Source,
  IN     UINTN        Length
  );

//
// Conversions.
//
RETURN_STATUS
StrDecimalToUintnS (
  IN  CONST CHAR16  *String,
  OUT CHAR16        **EndPointer OPTIONAL,
  OUT UINTN         *Data
  );

RETURN_STATUS
StrHexToUint64S (
  IN  CONST CHAR16  *String,
  OUT UINT64        *Data
  );

RETURN_STATUS
StrHexToUintnS (
  IN  CONST CHAR16  *String,
  OUT CHAR16        **EndPointer OPTIONAL,
  OUT UINTN         *Data
  );

RETURN_STATUS
StrHexToBytes (
  IN  CONST CHAR16  *String,
  IN  UINTN         Length,
  OUT UINT8         *Buffer,
  IN  UINTN         MaxBufferSize
  );

RETURN_STATUS
StrToGuid (
  IN  CONST CHAR16  *String,
  OUT GUID          *Guid
  );

typedef struct {
  UINT8    Addr[4];
} IPv4_ADDRESS;

typedef struct {
  UINT8    Addr[16];
} IPv6_ADDRESS;

RETURN_STATUS
StrToIpv4Address (
  IN  CONST CHAR16  *String,
  OUT IPv4_ADDRESS  *Address
  );

RETURN_STATUS
StrToIpv6Address (
  IN  CONST CHAR16  *String,
  OUT IPv6_ADDRESS  *Address
  );

//
// Shell paths ('\' separated, beginning with a map name and ':').
//
BOOLEAN
PathDropLastElement (
  IN OUT CHAR16  *Path
  );

CHAR16 *
PathNormalize (
  IN OUT CHAR16  *Path
  );

//
// Doubly linked lists.
//
BOOLEAN
InternalBaseLibIsListValid (
  IN CONST LIST_LINK  *List
  );

LIST_LINK *
ListInit (
  IN OUT LIST_LINK  *ListHead
  );

LIST_LINK *
ListPushFront (
  IN OUT LIST_LINK  *ListHead,
  IN OUT LIST_LINK  *Entry
  );

LIST_LINK *
ListPushBack (
  IN OUT LIST_LINK  *ListHead,
  IN OUT LIST_LINK  *Entry
  );

LIST_LINK *
GetFirstNode (
  IN CONST LIST_LINK  *List
  );

LIST_LINK *
ListNext (
  IN CONST LIST_LINK  *List,
  IN CONST LIST_LINK  *Node
  );

LIST_LINK *
ListPrevious (
  IN CONST LIST_LINK  *List,
  IN CONST LIST_LINK  *Node
  );

BOOLEAN
IsListEmpty (
  IN CONST LIST_LINK  *ListHead
  );

BOOLEAN
ListIsHead (
  IN CONST LIST_LINK  *List,
  IN CONST LIST_LINK  *Node
  );

LIST_LINK *
ListUnlink (
  IN CONST LIST_LINK  *Entry
  );

LIST_LINK *
ListExchange (
  IN OUT LIST_LINK  *FirstEntry,
  IN OUT LIST_LINK  *SecondEntry
  );

//
// Unaligned access.  On this processor a plain access of the given width
// serves; the routines exist so that callers say what they mean.
//
UINT16
LoadU16 (
  IN CONST VOID  *Buffer
  );

UINT32
LoadU32 (
  IN CONST VOID  *Buffer
  );

UINT64
LoadU64 (
  IN CONST VOID  *Buffer
  );

UINT16
StoreU16 (
  OUT VOID    *Buffer,
  IN  UINT16  Value
  );

UINT64
StoreU64 (
  OUT VOID    *Buffer,
  IN  UINT64  Value
  );

UINT32
ByteSwap32 (
  IN UINT32  Value
  );

//
// Processor.
//

/// Checks that [Address, Address + Length) does not wrap and returns
/// Address; x86 instruction fetches stay coherent with stores.
VOID *
InvalidateCacheRange (
  IN VOID   *Address,
  IN UINTN  Length
  );

/// Pauses for ever.
[[noreturn]]
VOID
SpinForever (
  VOID
  );

typedef
VOID
(EFIAPI *SWITCH_STACK_ENTRY_POINT)(
  IN VOID  *Context1 OPTIONAL,
  IN VOID  *Context2 OPTIONAL
  );

/// Continues on NewStack in EntryPoint (Context1, Context2); never
/// returns.
[[noreturn]]
VOID
ChangeStack (
  IN SWITCH_STACK_ENTRY_POINT  EntryPoint,
  IN VOID                      *Context1 OPTIONAL,
  IN VOID                      *Context2 OPTIONAL,
  IN VOID                      *NewStack
  );

/// Loads the stack pointer with NewStack, places Context2 and Context1
/// above a zero return address and jumps to EntryPoint.
[[noreturn]]
VOID
EFIAPI
JumpToNewStack (
  IN SWITCH_STACK_ENTRY_POINT  EntryPoint,
  IN VOID                      *Context1 OPTIONAL,
  IN VOID                      *Context2 OPTIONAL,
  IN VOID                      *NewStack
  );

#endif // KOV_BASE_LIB_H_
