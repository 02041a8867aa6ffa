/** @file
  The collation protocol the sort library caches, and the hook host tests
  use to make it look the protocol up again.
**/

#ifndef KOV_SORT_LIB_INTERNAL_H_
#define KOV_SORT_LIB_INTERNAL_H_

#include <Uefi.h>
#include <Protocol/UnicodeCollation.h>

/// The Unicode collation 2 protocol, located on the first call and kept for
/// the image's lifetime.  A failed lookup is an assertion; should the
/// assertion return, the result is null and the next call looks again.
EFI_UNICODE_COLLATION_PROTOCOL *
SortLibCollation (
  VOID
  );

#if defined (VORL_HOST_BUILD)
/// Forgets the cached protocol, so that the next compare locates it again.
VOID
SortLibForgetCollation (
  VOID
  );

#endif

#endif // KOV_SORT_LIB_INTERNAL_H_
