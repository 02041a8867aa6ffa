/** @file
  Debug support: the hooks a debugger agent uses to take the processor's
  exceptions and a periodic tick, for the instruction set it names.
**/

#ifndef KOV_PROTOCOL_DEBUG_SUPPORT_H_
#define KOV_PROTOCOL_DEBUG_SUPPORT_H_

#include <Uefi/UefiBaseType.h>

// Lets a debugger agent find the protocol by GUID and hook one processor at a time. The agent
// reads Isa to learn which context record applies, asks for the highest processor index, then
// registers its callbacks for each index. When a callback runs, it gets the processor state
// through a union of pointers. After patching code in memory, such as planting a breakpoint, the
// agent invalidates the instruction cache for that range.
inline constexpr EFI_GUID  gEfiDebugSupportProtocolGuid = {
  0x2755590C, 0x6F3C, 0x42FA, { 0x9E, 0xA4, 0xA3, 0xBA, 0x54, 0x3C, 0xDA, 0x25 }
};

typedef struct _EFI_DEBUG_SUPPORT_PROTOCOL EFI_DEBUG_SUPPORT_PROTOCOL;

template <>
inline constexpr EFI_GUID  kProtocolGuid<EFI_DEBUG_SUPPORT_PROTOCOL> = gEfiDebugSupportProtocolGuid;

/// The instruction sets, by their image machine types.
typedef enum {
  IsaIa32          = 0x014C,
  IsaX64           = 0x8664,
  IsaIpf           = 0x0200,
  IsaEbc           = 0x0EBC,
  IsaArm           = 0x01C2,
  IsaAArch64       = 0xAA64,
  IsaRiscV32       = 0x5032,
  IsaRiscV64       = 0x5064,
  IsaRiscV128      = 0x5128,
  IsaLoongArch32   = 0x6232,
  IsaLoongArch64   = 0x6264
} EFI_INSTRUCTION_SET_ARCHITECTURE;

// Signed and pointer-wide; what a number means depends on the instruction set in Isa.
typedef INTN EFI_EXCEPTION_TYPE;

//
// The saved processor state handed to the callbacks.  Only the pointer to
// the record of the running instruction set is meaningful; the records
// themselves are read by debugger agents, which define them.
//
typedef struct _EFI_SYSTEM_CONTEXT_EBC      EFI_SYSTEM_CONTEXT_EBC;
typedef struct _EFI_SYSTEM_CONTEXT_IA32     EFI_SYSTEM_CONTEXT_IA32;
typedef struct _EFI_SYSTEM_CONTEXT_X64      EFI_SYSTEM_CONTEXT_X64;
typedef struct _EFI_SYSTEM_CONTEXT_IPF      EFI_SYSTEM_CONTEXT_IPF;
typedef struct _EFI_SYSTEM_CONTEXT_ARM      EFI_SYSTEM_CONTEXT_ARM;
typedef struct _EFI_SYSTEM_CONTEXT_AARCH64  EFI_SYSTEM_CONTEXT_AARCH64;

// Nothing in the union says which member is valid, so the reader chooses by Isa. The RISC-V and
// LoongArch values have no member here.
typedef union {
  EFI_SYSTEM_CONTEXT_EBC        *SystemContextEbc;
  EFI_SYSTEM_CONTEXT_IA32       *SystemContextIa32;
  EFI_SYSTEM_CONTEXT_X64        *SystemContextX64;
  EFI_SYSTEM_CONTEXT_IPF        *SystemContextIpf;
  EFI_SYSTEM_CONTEXT_ARM        *SystemContextArm;
  EFI_SYSTEM_CONTEXT_AARCH64    *SystemContextAArch64;
} EFI_SYSTEM_CONTEXT;

static_assert (sizeof (EFI_SYSTEM_CONTEXT) == sizeof (VOID *), "EFI_SYSTEM_CONTEXT layout");

// The union arrives by value: assigning to it changes only the callback's copy, so register edits
// must be written through the pointer to the record.
typedef
VOID
(EFIAPI *EFI_EXCEPTION_CALLBACK)(
  IN     EFI_EXCEPTION_TYPE  ExceptionType,
  IN OUT EFI_SYSTEM_CONTEXT  SystemContext
  );

typedef
VOID
(EFIAPI *EFI_PERIODIC_CALLBACK)(
  IN OUT EFI_SYSTEM_CONTEXT  SystemContext
  );

// Gives the highest index, not a count: 0 means one processor, and a loop over processors must
// include the returned value.
typedef
EFI_STATUS
(EFIAPI *EFI_GET_MAXIMUM_PROCESSOR_INDEX)(
  IN  EFI_DEBUG_SUPPORT_PROTOCOL  *This,
  OUT UINTN                       *MaxProcessorIndex
  );

typedef
EFI_STATUS
(EFIAPI *EFI_REGISTER_PERIODIC_CALLBACK)(
  IN EFI_DEBUG_SUPPORT_PROTOCOL  *This,
  IN UINTN                       ProcessorIndex,
  IN EFI_PERIODIC_CALLBACK       PeriodicCallback
  );

typedef
EFI_STATUS
(EFIAPI *EFI_REGISTER_EXCEPTION_CALLBACK)(
  IN EFI_DEBUG_SUPPORT_PROTOCOL  *This,
  IN UINTN                       ProcessorIndex,
  IN EFI_EXCEPTION_CALLBACK      ExceptionCallback,
  IN EFI_EXCEPTION_TYPE          ExceptionType
  );

typedef
EFI_STATUS
(EFIAPI *EFI_INVALIDATE_INSTRUCTION_CACHE)(
  IN EFI_DEBUG_SUPPORT_PROTOCOL  *This,
  IN UINTN                       ProcessorIndex,
  IN VOID                        *Start,
  IN UINT64                      Length
  );

struct _EFI_DEBUG_SUPPORT_PROTOCOL {
  EFI_INSTRUCTION_SET_ARCHITECTURE    Isa;
  EFI_GET_MAXIMUM_PROCESSOR_INDEX     GetMaximumProcessorIndex;
  EFI_REGISTER_PERIODIC_CALLBACK      RegisterPeriodicCallback;
  EFI_REGISTER_EXCEPTION_CALLBACK     RegisterExceptionCallback;
  EFI_INVALIDATE_INSTRUCTION_CACHE    InvalidateInstructionCache;
};

// Every enumerator fits in 16 bits, so a compiler set to use short enums could shrink the type and
// break the binary interface.
static_assert (sizeof (EFI_INSTRUCTION_SET_ARCHITECTURE) == 4, "EFI_INSTRUCTION_SET_ARCHITECTURE is 32 bits");
// With 8-byte pointers, 4 bytes of padding follow the 4-byte Isa, putting this member at offset 8;
// with 4-byte pointers it sits at 4, without padding.
static_assert (OFFSET_OF (EFI_DEBUG_SUPPORT_PROTOCOL, GetMaximumProcessorIndex) == sizeof (VOID *),
               "EFI_DEBUG_SUPPORT_PROTOCOL layout");
static_assert (sizeof (EFI_DEBUG_SUPPORT_PROTOCOL) == 5 * sizeof (VOID *), "EFI_DEBUG_SUPPORT_PROTOCOL layout");

#endif // KOV_PROTOCOL_DEBUG_SUPPORT_H_
