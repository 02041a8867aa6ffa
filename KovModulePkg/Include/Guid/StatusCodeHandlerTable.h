/** @file
  The status-code router's table of handler callbacks.  The tables are GUID
  HOBs, so they move with the HOB list into permanent memory and on to the
  next phase; there may be several, searched in list order.
**/

#ifndef KOV_GUID_STATUS_CODE_HANDLER_TABLE_H_
#define KOV_GUID_STATUS_CODE_HANDLER_TABLE_H_

#include <PiPei.h>

#include <Ppi/ReportStatusCodeHandler.h>

inline constexpr EFI_GUID  gStatusCodeHandlerTableHobGuid = {
  0xE701458C, 0x4900, 0x4CA5, { 0xB7, 0x72, 0x3D, 0x37, 0x94, 0x9F, 0x79, 0x27 }
};

#define STATUS_CODE_HANDLER_TABLE_SLOTS  64

///
/// NumberOfEntries counts the slots in use, cleared (null) ones included:
/// slots are never given back, only emptied.
///
typedef struct {
  EFI_HOB_GUID_TYPE               Header;
  UINTN                           NumberOfEntries;
  EFI_PEI_RSC_HANDLER_CALLBACK    Handlers[STATUS_CODE_HANDLER_TABLE_SLOTS];
} STATUS_CODE_HANDLER_TABLE_HOB;

static_assert (OFFSET_OF (STATUS_CODE_HANDLER_TABLE_HOB, NumberOfEntries) == 24, "STATUS_CODE_HANDLER_TABLE_HOB layout");
static_assert (OFFSET_OF (STATUS_CODE_HANDLER_TABLE_HOB, Handlers) == 24 + sizeof (UINTN),
               "STATUS_CODE_HANDLER_TABLE_HOB layout");
static_assert ((sizeof (VOID *) != 4) || (sizeof (STATUS_CODE_HANDLER_TABLE_HOB) == 284),
               "STATUS_CODE_HANDLER_TABLE_HOB layout");

#endif // KOV_GUID_STATUS_CODE_HANDLER_TABLE_H_
