/** @file
  The assertion routine of every fuzz target: an assertion an input reaches
  is a finding, so it prints its text and aborts, which libFuzzer reports
  with the input that led there.
**/

#include <Library/DebugLib.h>

#include <cstdio>
#include <cstdlib>

VOID
DebugAssert (
  IN CONST CHAR8  *FileName,
  IN UINTN        LineNumber,
  IN CONST CHAR8  *Description
  )
{
  std::fprintf (stderr, "assertion reached from input: %s(%lu): %s\n", FileName, (unsigned long)LineNumber, Description);
  std::abort ();
}
