/** @file
  Evaluation of PEI dependency expressions.

  An entry of the evaluation stack names a PPI whose presence is looked up
  only when its value is needed, so that "g AND h" with h absent never
  looks g up: AND and OR pop their right operand first and decide from it
  alone when they can.
**/

#include "../PeiMain.h"

#include <Library/BaseMemoryLib.h>
#include <Pi/PiDependency.h>

namespace {

struct DEPENDENCY_STACK_ENTRY {
  CONST UINT8    *PpiGuid;   ///< the GUID's bytes in the expression, or null
  BOOLEAN        Value;      ///< the value when PpiGuid is null
};

constexpr CHAR8  kUnderflow[] = "  RESULT = FALSE (Underflow Error)\n";

BOOLEAN
PpiIsInstalled (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN CONST UINT8             *GuidBytes
  )
{
  EFI_GUID  Guid;

  //
  // The GUID follows a one-byte op-code, so it is copied to an aligned
  // place before the database compares it word by word.
  //
  CopyBytes (&Guid, GuidBytes, sizeof (Guid));
  VOID  *Ppi;

  return (*PeiServices)->LocatePpi (PeiServices, &Guid, 0, NULL, &Ppi) == EFI_SUCCESS;
}

BOOLEAN
EntryValue (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN DEPENDENCY_STACK_ENTRY  *Entry
  )
{
  if (Entry->PpiGuid == NULL) {
    return Entry->Value;
  }

  return PpiIsInstalled (PeiServices, Entry->PpiGuid);
}

BOOLEAN
DispatchTraceEnabled (
  VOID
  )
{
  return DebugOutputAllowed () && ((DEBUG_PRINT_MASK & DEBUG_DISPATCH) != 0);
}

} // namespace

BOOLEAN
EvaluateDependency (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN CONST VOID              *Expression,
  IN UINTN                   ExpressionSize
  )
{
  DEPENDENCY_STACK_ENTRY  Stack[EFI_DEP_PEI_STACK_DEPTH];
  UINTN                   Depth = 0;
  CONST UINT8             *Walk = (CONST UINT8 *)Expression;
  CONST UINT8             *End  = Walk + ExpressionSize;

  while (Walk < End) {
    UINT8  OpCode = *Walk++;

    switch (OpCode) {
      case EFI_DEP_PUSH:
        if (Depth >= EFI_DEP_PEI_STACK_DEPTH) {
          DEBUG ((DEBUG_DISPATCH, kUnderflow));
          return FALSE;
        }

        if ((UINTN)(End - Walk) < sizeof (EFI_GUID)) {
          DEBUG ((DEBUG_DISPATCH, "  RESULT = FALSE (Invalid opcode)\n"));
          return FALSE;
        }

        Stack[Depth] = { Walk, FALSE };
        if (DispatchTraceEnabled ()) {
          DEBUG ((
            DEBUG_DISPATCH,
            "  PUSH GUID(%g) = %a\n",
            Walk,
            PpiIsInstalled (PeiServices, Walk) ? "TRUE" : "FALSE"
            ));
        }

        Walk += sizeof (EFI_GUID);
        Depth++;
        break;

      case EFI_DEP_AND:
      case EFI_DEP_OR:
        DEBUG ((DEBUG_DISPATCH, OpCode == EFI_DEP_AND ? "  AND\n" : "  OR\n"));
        if (Depth < 2) {
          DEBUG ((DEBUG_DISPATCH, kUnderflow));
          return FALSE;
        }

        Depth--;
        {
          BOOLEAN  Right = EntryValue (PeiServices, &Stack[Depth]);

          if ((OpCode == EFI_DEP_AND) && !Right) {
            Stack[Depth - 1] = { NULL, FALSE };
          } else if ((OpCode == EFI_DEP_OR) && Right) {
            Stack[Depth - 1] = { NULL, TRUE };
          }
        }

        break;

      case EFI_DEP_NOT:
        DEBUG ((DEBUG_DISPATCH, "  NOT\n"));
        if (Depth < 1) {
          DEBUG ((DEBUG_DISPATCH, kUnderflow));
          return FALSE;
        }

        Stack[Depth - 1] = { NULL, (BOOLEAN) !EntryValue (PeiServices, &Stack[Depth - 1]) };
        break;

      case EFI_DEP_TRUE:
      case EFI_DEP_FALSE:
        DEBUG ((DEBUG_DISPATCH, OpCode == EFI_DEP_TRUE ? "  TRUE\n" : "  FALSE\n"));
        if (Depth >= EFI_DEP_PEI_STACK_DEPTH) {
          DEBUG ((DEBUG_DISPATCH, kUnderflow));
          return FALSE;
        }

        Stack[Depth++] = { NULL, (BOOLEAN)(OpCode == EFI_DEP_TRUE) };
        break;

      case EFI_DEP_END:
        DEBUG ((DEBUG_DISPATCH, "  END\n"));
        if (Depth != 1) {
          DEBUG ((DEBUG_DISPATCH, kUnderflow));
          return FALSE;
        }

        {
          BOOLEAN  Result = EntryValue (PeiServices, &Stack[0]);

          DEBUG ((DEBUG_DISPATCH, "  RESULT = %a\n", Result ? "TRUE" : "FALSE"));
          return Result;
        }

      default:
        DEBUG ((DEBUG_DISPATCH, "  RESULT = FALSE (Invalid opcode)\n"));
        return FALSE;
    }
  }

  //
  // The section ended without END.
  //
  DEBUG ((DEBUG_DISPATCH, "  RESULT = FALSE (Invalid opcode)\n"));
  return FALSE;
}
