/** @file
  Return to the state of a freshly loaded image.
**/

#include "HandleParsingInternal.h"

namespace HandleParsing {

VOID
HandleParsingLibReset (
  VOID
  )
{
  GuidNamesReset ();
  HandleNumbersReset ();
}

} // namespace HandleParsing
