/** @file
  Base types, status values and helpers shared by every Vorl image.

  Everything here is freestanding: only the compiler's own stdint.h, stddef.h
  and stdarg.h are used, so the same header serves the firmware images and the
  host builds that unit-test the same code.
**/

#ifndef KOV_BASE_H_
#define KOV_BASE_H_

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

//
// Processor word size.  The status values, MAX_ADDRESS and MAX_UINTN are
// macros rather than constants on purpose: assertion texts quote them in
// their expanded form (for example "((RETURN_STATUS)(0x8000000000000000ULL |
// (5)))"), which only the preprocessor can produce.
//
#if defined (__x86_64__)
#define MDE_CPU_X64 1
typedef unsigned long long UINTN;
typedef long long          INTN;
#define MAX_BIT      0x8000000000000000ULL
#define MAX_ADDRESS  0xFFFFFFFFFFFFFFFFULL
#define MAX_UINTN    0xFFFFFFFFFFFFFFFFULL
#define MAX_INTN     0x7FFFFFFFFFFFFFFFLL
#elif defined (__i386__)
#define MDE_CPU_IA32 1
typedef unsigned int UINTN;
typedef int          INTN;
#define MAX_BIT      0x80000000
#define MAX_ADDRESS  0xFFFFFFFF
#define MAX_UINTN    0xFFFFFFFF
#define MAX_INTN     0x7FFFFFFF
#else
#error "Vorl builds for IA-32 and x86-64 only"
#endif

//
// UEFI lays records out with natural alignment on both processors.  The
// IA-32 C ABI would put a 64-bit member on a 4-byte boundary, so the 64-bit
// types carry their alignment with them.
//
typedef unsigned long long UINT64 __attribute__ ((aligned (8)));
typedef long long          INT64 __attribute__ ((aligned (8)));
typedef unsigned int       UINT32;
typedef int                INT32;
typedef unsigned short     UINT16;
typedef short              INT16;
typedef unsigned char      UINT8;
typedef signed char        INT8;
typedef unsigned char      BOOLEAN;
typedef char               CHAR8;
typedef char16_t           CHAR16;
#define VOID  void
#define CONST const

static_assert (sizeof (UINTN) == sizeof (VOID *), "UINTN is the pointer width");
static_assert (sizeof (UINT64) == 8 && sizeof (UINT32) == 4 && sizeof (UINT16) == 2, "fixed widths");
static_assert (sizeof (CHAR16) == 2, "CHAR16 is UCS-2");
static_assert (alignof (UINT64) == 8, "64-bit members are naturally aligned on both processors");

#define MAX_UINT8   ((UINT8)0xFF)
#define MAX_UINT16  ((UINT16)0xFFFF)
#define MAX_UINT32  ((UINT32)0xFFFFFFFF)
#define MAX_UINT64  ((UINT64)0xFFFFFFFFFFFFFFFFULL)
#define MAX_INT32   ((INT32)0x7FFFFFFF)
#define MAX_INT64   ((INT64)0x7FFFFFFFFFFFFFFFLL)

//
// TRUE and FALSE keep the classic expansions, which assertion texts quote
// ("((BOOLEAN)(0==1))" for an unreachable branch).
//
#define TRUE   ((BOOLEAN)(1==1))
#define FALSE  ((BOOLEAN)(0==1))

//
// NULL is nullptr so that it converts to every pointer type.  Assertion texts
// still show the traditional "((void *) 0)": the ASSERT macro rewrites the
// token in its expression text at compile time (see AssertText.h).
//
#undef NULL
#define NULL  nullptr

//
// Calling conventions.  EFIAPI is the Microsoft x64 convention on x86-64 in
// every build, host builds included, so that the test platform and the images
// call each other through the same tables.  On IA-32 it is the default C
// convention.
//
#if defined (MDE_CPU_X64)
#define EFIAPI  __attribute__ ((ms_abi))
#else
#define EFIAPI
#endif

#define IN
#define OUT
#define OPTIONAL

//
// Variable argument lists of the library's own (non-EFIAPI) routines.
//
typedef va_list VA_LIST;
#define VA_START(Marker, Parameter)  va_start (Marker, Parameter)
#define VA_ARG(Marker, TYPE)         va_arg (Marker, TYPE)
#define VA_END(Marker)               va_end (Marker)
#define VA_COPY(Dest, Start)         va_copy (Dest, Start)

//
// Variable argument lists of EFIAPI routines (for example the boot services'
// InstallMultipleProtocolInterfaces) on x86-64 follow the Microsoft layout.
//
#if defined (MDE_CPU_X64)
typedef __builtin_ms_va_list EFI_VA_LIST;
#define EFI_VA_START(Marker, Parameter)  __builtin_ms_va_start (Marker, Parameter)
#define EFI_VA_ARG(Marker, TYPE)         __builtin_va_arg (Marker, TYPE)
#define EFI_VA_END(Marker)               __builtin_ms_va_end (Marker)
#else
typedef va_list EFI_VA_LIST;
#define EFI_VA_START(Marker, Parameter)  va_start (Marker, Parameter)
#define EFI_VA_ARG(Marker, TYPE)         va_arg (Marker, TYPE)
#define EFI_VA_END(Marker)               va_end (Marker)
#endif

//
// GUID: 16 bytes, may lie at any byte address.
//
typedef struct {
  UINT32    Data1;
  UINT16    Data2;
  UINT16    Data3;
  UINT8     Data4[8];
} GUID;

static_assert (sizeof (GUID) == 16, "GUID layout");

typedef UINT64 PHYSICAL_ADDRESS;

//
// The doubly linked list link.  A list head is a link of its own; an empty
// list's head points to itself both ways.
//
typedef struct _LIST_LINK LIST_LINK;
struct _LIST_LINK {
  LIST_LINK    *ForwardLink;
  LIST_LINK    *BackLink;
};

//
// Bits and sizes.
//
#define BIT0   0x00000001
#define BIT1   0x00000002
#define BIT2   0x00000004
#define BIT3   0x00000008
#define BIT4   0x00000010
#define BIT5   0x00000020
#define BIT6   0x00000040
#define BIT7   0x00000080
#define BIT8   0x00000100
#define BIT9   0x00000200
#define BIT10  0x00000400
#define BIT11  0x00000800
#define BIT12  0x00001000
#define BIT13  0x00002000
#define BIT14  0x00004000
#define BIT15  0x00008000
#define BIT16  0x00010000
#define BIT17  0x00020000
#define BIT18  0x00040000
#define BIT19  0x00080000
#define BIT20  0x00100000
#define BIT21  0x00200000
#define BIT22  0x00400000
#define BIT23  0x00800000
#define BIT24  0x01000000
#define BIT25  0x02000000
#define BIT26  0x04000000
#define BIT27  0x08000000
#define BIT28  0x10000000
#define BIT29  0x20000000
#define BIT30  0x40000000
#define BIT31  0x80000000
#define BIT32  0x0000000100000000ULL
#define BIT63  0x8000000000000000ULL

#define SIZE_1KB    0x00000400
#define SIZE_4KB    0x00001000
#define SIZE_64KB   0x00010000
#define SIZE_1MB    0x00100000
#define SIZE_16MB   0x01000000
#define SIZE_4GB    0x0000000100000000ULL
#define BASE_1MB    SIZE_1MB
#define BASE_4GB    SIZE_4GB

#define ARRAY_SIZE(Array)  (sizeof (Array) / sizeof ((Array)[0]))
#define OFFSET_OF(TYPE, Field)  ((UINTN) __builtin_offsetof (TYPE, Field))
#define ALIGN_VALUE(Value, Alignment)  ((Value) + (((Alignment) - (Value)) & ((Alignment) - 1)))
#define ALIGN_POINTER(Pointer, Alignment)  ((VOID *) (ALIGN_VALUE ((UINTN)(Pointer), (Alignment))))
#define MAX(a, b)  (((a) > (b)) ? (a) : (b))
#define MIN(a, b)  (((a) < (b)) ? (a) : (b))
#define ABS(a)     (((a) < 0) ? (-(a)) : (a))

#define SIGNATURE_16(A, B)  ((UINT16)((A) | ((B) << 8)))
#define SIGNATURE_32(A, B, C, D)  ((UINT32)(SIGNATURE_16 (A, B) | (SIGNATURE_16 (C, D) << 16)))
#define SIGNATURE_64(A, B, C, D, E, F, G, H) \
  (SIGNATURE_32 (A, B, C, D) | ((UINT64) (SIGNATURE_32 (E, F, G, H)) << 32))

//
// Status values of the natural word width: 0 success, errors with the top
// bit set, warnings small positive values.
//
typedef UINTN RETURN_STATUS;

#define ENCODE_ERROR(StatusCode)    ((RETURN_STATUS)(MAX_BIT | (StatusCode)))
#define ENCODE_WARNING(StatusCode)  ((RETURN_STATUS)(StatusCode))
#define RETURN_ERROR(StatusCode)    (((INTN)(RETURN_STATUS)(StatusCode)) < 0)

#define RETURN_SUCCESS               (RETURN_STATUS)(0)
#define RETURN_LOAD_ERROR            ENCODE_ERROR (1)
#define RETURN_INVALID_PARAMETER     ENCODE_ERROR (2)
#define RETURN_UNSUPPORTED           ENCODE_ERROR (3)
#define RETURN_BAD_BUFFER_SIZE       ENCODE_ERROR (4)
#define RETURN_BUFFER_TOO_SMALL      ENCODE_ERROR (5)
#define RETURN_NOT_READY             ENCODE_ERROR (6)
#define RETURN_DEVICE_ERROR          ENCODE_ERROR (7)
#define RETURN_WRITE_PROTECTED       ENCODE_ERROR (8)
#define RETURN_OUT_OF_RESOURCES      ENCODE_ERROR (9)
#define RETURN_VOLUME_CORRUPTED      ENCODE_ERROR (10)
#define RETURN_VOLUME_FULL           ENCODE_ERROR (11)
#define RETURN_NO_MEDIA              ENCODE_ERROR (12)
#define RETURN_MEDIA_CHANGED         ENCODE_ERROR (13)
#define RETURN_NOT_FOUND             ENCODE_ERROR (14)
#define RETURN_ACCESS_DENIED         ENCODE_ERROR (15)
#define RETURN_NO_RESPONSE           ENCODE_ERROR (16)
#define RETURN_NO_MAPPING            ENCODE_ERROR (17)
#define RETURN_TIMEOUT               ENCODE_ERROR (18)
#define RETURN_NOT_STARTED           ENCODE_ERROR (19)
#define RETURN_ALREADY_STARTED       ENCODE_ERROR (20)
#define RETURN_ABORTED               ENCODE_ERROR (21)
#define RETURN_ICMP_ERROR            ENCODE_ERROR (22)
#define RETURN_TFTP_ERROR            ENCODE_ERROR (23)
#define RETURN_PROTOCOL_ERROR        ENCODE_ERROR (24)
#define RETURN_INCOMPATIBLE_VERSION  ENCODE_ERROR (25)
#define RETURN_SECURITY_VIOLATION    ENCODE_ERROR (26)
#define RETURN_CRC_ERROR             ENCODE_ERROR (27)
#define RETURN_END_OF_MEDIA          ENCODE_ERROR (28)
#define RETURN_END_OF_FILE           ENCODE_ERROR (31)
#define RETURN_INVALID_LANGUAGE      ENCODE_ERROR (32)
#define RETURN_COMPROMISED_DATA      ENCODE_ERROR (33)

#define RETURN_WARN_UNKNOWN_GLYPH     ENCODE_WARNING (1)
#define RETURN_WARN_DELETE_FAILURE    ENCODE_WARNING (2)
#define RETURN_WARN_WRITE_FAILURE     ENCODE_WARNING (3)
#define RETURN_WARN_BUFFER_TOO_SMALL  ENCODE_WARNING (4)
#define RETURN_WARN_STALE_DATA        ENCODE_WARNING (5)

#endif // KOV_BASE_H_
