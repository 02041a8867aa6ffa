/** @file
  Debug output on the debug I/O port, assertions and record lookup.

  Messages are formatted into a 256-byte stack buffer and written to I/O port
  0x402 when the port is present and the message's level shares a bit with
  the build mask.  Every image routes failed assertions through DebugAssert,
  which the image's choice of assertion library binds: the shell stops at a
  breakpoint (AssertionStop), every other image spins (DebugAssertToPort).
**/

#ifndef KOV_DEBUG_LIB_H_
#define KOV_DEBUG_LIB_H_

#include <AssertText.h>
#include <Base.h>

#define DEBUG_INIT      0x00000001
#define DEBUG_WARN      0x00000002
#define DEBUG_LOAD      0x00000004
#define DEBUG_FS        0x00000008
#define DEBUG_INFO      0x00000040
#define DEBUG_DISPATCH  0x00000080
#define DEBUG_VERBOSE   0x00400000
#define DEBUG_ERROR     0x80000000

//
// Only messages whose level shares a bit with this mask are written.
//
#define DEBUG_PRINT_MASK  0x8000004F

#define DEBUG_PORT           0x402
#define DEBUG_PORT_PRESENCE  0xE9
#define DEBUG_MESSAGE_SIZE   256

/// TRUE when a byte read from the debug port is 0xE9; probed once per image.
BOOLEAN
DebugPortPresent (
  VOID
  );

/// Writes a message when its level passes the mask and the port is present.
VOID
DebugPrintToPort (
  IN UINTN        ErrorLevel,
  IN CONST CHAR8  *Format,
  ...
  );

/// Writes "ASSERT file(line): text" (formatted in a 256-byte buffer) to the
/// debug port when the port is present.
VOID
DebugWriteAssertion (
  IN CONST CHAR8  *FileName,
  IN UINTN        LineNumber,
  IN CONST CHAR8  *Description
  );

/// Writes "ASSERT file(line): text" to the debug port, then executes a
/// breakpoint.  Never returns.
[[noreturn]]
VOID
AssertionStop (
  IN CONST CHAR8  *FileName,
  IN UINTN        LineNumber,
  IN CONST CHAR8  *Description
  );

/// Writes "ASSERT file(line): text" to the debug port, then spins with a
/// pause instruction until a debugger changes the routine's local flag.
/// Provided by DebugAssertSpinLib.
VOID
DebugAssertToPort (
  IN CONST CHAR8  *FileName,
  IN UINTN        LineNumber,
  IN CONST CHAR8  *Description
  );

/// The image's assertion routine; bound by the assertion library it links.
VOID
DebugAssert (
  IN CONST CHAR8  *FileName,
  IN UINTN        LineNumber,
  IN CONST CHAR8  *Description
  );

/// Debug messages are enabled (TRUE in every image).
BOOLEAN
DebugOutputAllowed (
  VOID
  );

/// Debug-only code blocks are enabled (TRUE in every image).
BOOLEAN
DebugBlocksAllowed (
  VOID
  );

#define DEBUG(Expression)             \
  do {                                \
    if (DebugOutputAllowed ()) {      \
      DebugPrintToPort Expression;    \
    }                                 \
  } while (FALSE)

//
// ASSERT expands its argument before stringifying it, so that macros inside
// the expression (NULL, MAX_ADDRESS, FALSE, status values) appear in the
// message as their expansions.
//
#define KOV_ASSERT_REPORT(Expression) \
  DebugAssert (__FILE__, __LINE__, KOV_ASSERT_TEXT (#Expression))

#define ASSERT(Expression)            \
  do {                                \
    if (!(Expression)) {              \
      KOV_ASSERT_REPORT (Expression); \
    }                                 \
  } while (FALSE)

//
// A status that must not fail: the status text first, then the assertion
// "!EFI_ERROR (Status)" with the argument as written by the caller.
//
#define ASSERT_EFI_ERROR(StatusParameter)                                          \
  do {                                                                             \
    if (RETURN_ERROR (StatusParameter)) {                                          \
      DEBUG ((DEBUG_ERROR, "\nASSERT_EFI_ERROR (Status = %r)\n", StatusParameter)); \
      DebugAssert (__FILE__, __LINE__, "!EFI_ERROR (" #StatusParameter ")");       \
    }                                                                              \
  } while (FALSE)

#define ASSERT_RETURN_ERROR(StatusParameter)                                        \
  do {                                                                              \
    if (RETURN_ERROR (StatusParameter)) {                                           \
      DEBUG ((DEBUG_ERROR, "\nASSERT_RETURN_ERROR (Status = %r)\n", StatusParameter)); \
      DebugAssert (__FILE__, __LINE__, "!RETURN_ERROR (" #StatusParameter ")");     \
    }                                                                               \
  } while (FALSE)

#define DEBUG_CODE_BEGIN()  do { if (DebugBlocksAllowed ()) {
#define DEBUG_CODE_END()    } } while (FALSE)

//
// Containing records.  A record begins with (or contains) a field named
// Signature; CR finds the record from the address of one of its fields and
// asserts that the signature matches.
//
#define BASE_CR(Record, TYPE, Field)  \
  ((TYPE *) ((CHAR8 *) (Record) - OFFSET_OF (TYPE, Field)))

namespace Kov {

template <typename TYPE>
inline TYPE *
CheckedRecord (
  TYPE         *Record,
  UINT64       TestSignature,
  CONST CHAR8  *FileName,
  UINTN        LineNumber
  )
{
  if ((UINT64)Record->Signature != TestSignature) {
    DebugAssert (FileName, LineNumber, "CR has Bad Signature");
  }

  return Record;
}

} // namespace Kov

#define CR(Record, TYPE, Field, TestSignature) \
  (::Kov::CheckedRecord<TYPE> (BASE_CR (Record, TYPE, Field), (TestSignature), __FILE__, __LINE__))

#endif // KOV_DEBUG_LIB_H_
