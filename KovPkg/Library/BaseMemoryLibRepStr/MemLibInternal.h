/** @file
  The workers behind the memory routines, shared by the public wrappers and
  by the compiler's memcpy, memmove, memset and memcmp.

  The workers check nothing: the wrappers assert on their arguments first,
  while the compiler's calls come from the compiler's own struct copies,
  which are always sound.
**/

#ifndef KOV_MEM_LIB_INTERNAL_H_
#define KOV_MEM_LIB_INTERNAL_H_

#include <Base.h>

//
// The two entry points of the address sanitizer's interface that the range
// check below needs.  They are declared here rather than taken from the
// sanitizer's header, which brings in the C library's NULL and with it
// different assertion texts.
//
#if defined (__has_feature)
#if __has_feature (address_sanitizer)
#define KOV_MEM_LIB_ASAN  1
extern "C" {
void *
__asan_region_is_poisoned (
  void    *Begin,
  size_t  Size
  );

void
__asan_report_error (
  void    *Pc,
  void    *Bp,
  void    *Sp,
  void    *Address,
  int     IsWrite,
  size_t  AccessSize
  );
}
#endif
#endif

/// Copies forwards when that is safe, otherwise backwards.
VOID *
InternalMemCopyMem (
  OUT VOID        *DestinationBuffer,
  IN  CONST VOID  *SourceBuffer,
  IN  UINTN       Length
  );

VOID *
InternalMemSetMem (
  OUT VOID   *Buffer,
  IN  UINTN  Length,
  IN  UINT8  Value
  );

/// Fills Count 16-bit words.
VOID *
InternalMemSetMem16 (
  OUT VOID    *Buffer,
  IN  UINTN   Count,
  IN  UINT16  Value
  );

/// The difference of the first unequal bytes taken unsigned, or 0.
INTN
InternalMemCompareMem (
  IN CONST VOID  *DestinationBuffer,
  IN CONST VOID  *SourceBuffer,
  IN UINTN       Length
  );

//
// The workers move memory with string instructions in inline assembly,
// which the address sanitizer does not see.  In sanitized host builds they
// check each range themselves, so that an overrun through a copy or a fill
// is reported at its caller like any other bad access.
//
inline VOID
InternalMemCheckRange (
  CONST VOID  *Buffer,
  UINTN       Length,
  BOOLEAN     IsWrite
  )
{
 #if defined (KOV_MEM_LIB_ASAN)
  VOID  *Poisoned = __asan_region_is_poisoned (const_cast<VOID *>(Buffer), Length);

  if (Poisoned != NULL) {
    __asan_report_error (
      __builtin_return_address (0),
      __builtin_frame_address (0),
      __builtin_frame_address (0),
      Poisoned,
      IsWrite,
      Length
      );
  }

 #endif
}

#endif // KOV_MEM_LIB_INTERNAL_H_
