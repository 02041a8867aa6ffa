/** @file
  The work both probe images do with the foundation library, and the marker
  tables check_images.py looks for.

  A marker table is a 16-byte magic ("Vorl-relocation" and its NUL), a UINTN
  count, then that many pointers to strings.  The pointers are the image's
  base relocations under test: after the image is rebased, each must still
  point at its string.
**/

#ifndef VORL_TESTS_FOUNDATION_PROBE_H_
#define VORL_TESTS_FOUNDATION_PROBE_H_

#include <Base.h>

#define MARKER_STRING_COUNT  3

typedef struct {
  CHAR8          Magic[16];
  UINTN          Count;
  CONST CHAR8    *Strings[MARKER_STRING_COUNT];
} MARKER_TABLE;

static_assert (OFFSET_OF (MARKER_TABLE, Strings) == 16 + sizeof (UINTN), "the layout check_images.py reads");

/// Formats a report of both marker tables and a 64-bit division into a
/// buffer, copies it and writes it to the debug port.  Seed varies the
/// division so that the compiler cannot fold it.  Returns the length of the
/// report.
UINTN
FoundationProbeRun (
  IN UINTN        Seed,
  IN CONST CHAR8  *ImageName
  );

#endif // VORL_TESTS_FOUNDATION_PROBE_H_
