/** @file
  Description of a network adapter's information blocks.
**/

#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>

#include "ProtocolDumps.h"

namespace HandleParsing {
namespace {

// Turns the information blocks of a network adapter into text, one group of lines for each
// information type. DumpAdapterInfo asks the protocol for its supported type GUIDs and walks them;
// for each one AppendInformationType writes the GUID and a name, fetches the block and passes it
// to AppendBlock. The table mAdapterInfoTypes ties a GUID to the layout that decodes its block.
// The text grows through one string pointer handed down by address, and a FALSE from a helper ends
// the walk. The type list and the blocks come from the adapter's driver and are freed here after
// use.
enum ADAPTER_INFO_KIND {
  AdapterInfoMediaState,
  AdapterInfoNetworkBoot,
  AdapterInfoSanMacAddress,
  AdapterInfoUndiIpv6,
  AdapterInfoOther
};

// A new kind needs a row in the table and a case in AppendBlock. MinimumSize must cover the last
// byte that case reads, since it is the only length check made before the read.
struct ADAPTER_INFO_TYPE {
  EFI_GUID             Guid;
  CONST CHAR16         *Name;
  ADAPTER_INFO_KIND    Kind;
  UINTN                MinimumSize;    // of the block the dump reads
};

//
// The network-boot block is eight flags; the SAN MAC block a MAC address
// of which the first six bytes are shown; the IPv6 block one flag.
//
constexpr ADAPTER_INFO_TYPE  mAdapterInfoTypes[] = {
  { gEfiAdapterInfoMediaStateGuid,                       u"gEfiAdapterInfoMediaStateGuid",      AdapterInfoMediaState,    sizeof (EFI_ADAPTER_INFO_MEDIA_STATE) },
  { GuidOfText ("1FBD2960-4130-41E5-94AC-D2CF037FB37C"), u"gEfiAdapterInfoNetworkBootGuid",     AdapterInfoNetworkBoot,   8                                     },
  { GuidOfText ("114DA5EF-2CF1-4E12-9BBB-C470B55205D9"), u"gEfiAdapterInfoSanMacAddressGuid",   AdapterInfoSanMacAddress, sizeof (EFI_MAC_ADDRESS)              },
  { GuidOfText ("4BD56BE3-4975-4D8A-A0AD-C491204B5D4D"), u"gEfiAdapterInfoUndiIpv6SupportGuid", AdapterInfoUndiIpv6,      1                                     },
};

// Linear search of the table. Null means the GUID has no row, which the callers treat as an
// unknown type and not as a failure. The result points into static data and must not be freed.
CONST ADAPTER_INFO_TYPE *
AdapterInfoTypeOf (
  IN CONST EFI_GUID  *Guid
  )
{
  for (CONST ADAPTER_INFO_TYPE &Type : mAdapterInfoTypes) {
    if (CompareGuid (&Type.Guid, Guid)) {
      return &Type;
    }
  }

  return NULL;
}

/// Appends the values of one information block.
BOOLEAN
AppendBlock (
  IN OUT CHAR16                   **Result,
  IN     CONST EFI_GUID           *Guid,
  IN     CONST ADAPTER_INFO_TYPE  *Type,
  IN     CONST UINT8              *Block,
  IN     UINTN                    BlockSize
  )
{
  // Tested before the size, because a null Type has no MinimumSize to compare with.
  if (Type == NULL) {
    return AppendDumpText (Result, DumpTextAdapterUnknownType, Guid);
  }

  // A block shorter than its type is not read past its end.
  if ((Block == NULL) || (BlockSize < Type->MinimumSize)) {
    // A network-boot block of 7 bytes, for example, misses its minimum of 8 and gets this line in
    // place of the eight flags.
    return AppendDumpText (Result, DumpTextAdapterUnableInfo, EFI_BAD_BUFFER_SIZE);
  }

  switch (Type->Kind) {
    case AdapterInfoMediaState:
    {
      // On a 64-bit build EFI_NO_MEDIA is 0x800000000000000C, so the number passed is 0xC, while
      // the whole status follows as the second value.
      EFI_STATUS  MediaState = reinterpret_cast<CONST EFI_ADAPTER_INFO_MEDIA_STATE *>(Block)->MediaState;
      // The number shows the status's low 32 bits, as the format reads them.
      return AppendDumpText (Result, DumpTextAdapterMediaState, static_cast<UINT32>(MediaState), MediaState);
    }

    case AdapterInfoNetworkBoot:
      return AppendDumpText (Result, DumpTextAdapterNetworkBoot, Block[0], Block[1], Block[2], Block[3],
                             Block[4], Block[5], Block[6], Block[7]);

    case AdapterInfoSanMacAddress:
      return AppendDumpText (Result, DumpTextAdapterSanMac, Block[0], Block[1], Block[2], Block[3], Block[4], Block[5]);

    case AdapterInfoUndiIpv6:
      return AppendDumpText (Result, DumpTextAdapterUndiIpv6, Block[0]);

    default:
      return AppendDumpText (Result, DumpTextAdapterUnknownType, Guid);
  }
}

/// Appends the lines of information type Index (counting from 1).
BOOLEAN
AppendInformationType (
  IN OUT CHAR16                            **Result,
  IN     EFI_ADAPTER_INFORMATION_PROTOCOL  *Adapter,
  IN     CONST EFI_GUID                    *Guid,
  IN     UINTN                             Index
  )
{
  if (!AppendDumpText (Result, DumpTextAdapterGuid, static_cast<UINT32>(Index), Guid)) {
    return FALSE;
  }

  CONST ADAPTER_INFO_TYPE  *Type = AdapterInfoTypeOf (Guid);
  if (Type != NULL) {
    if (!AppendDumpText (Result, DumpTextAdapterName, Type->Name)) {
      return FALSE;
    }
  } else {
    CHAR16  *Name = GuidToNameString (Guid, NULL);
    if (Name == NULL) {
      // With no name to be had, the type ends here and its block is not fetched. A successful
      // append still returns TRUE, so the walk goes on to the next type.
      return AppendDumpText (Result, DumpTextAdapterName, u"UnknownInfoType");
    }

    BOOLEAN  Appended = AppendDumpText (Result, DumpTextAdapterName, Name);
    PoolFree (Name);
    if (!Appended) {
      return FALSE;
    }
  }

  VOID   *Block    = NULL;
  UINTN  BlockSize = 0;

  EFI_STATUS  Status = Adapter->GetInformation (Adapter, Guid, &Block, &BlockSize);
  if (EFI_ERROR (Status)) {
    // A type whose block cannot be fetched costs only its own values: the status is shown and the
    // types after it are still listed.
    return AppendDumpText (Result, DumpTextAdapterUnableInfo, Status);
  }

  BOOLEAN  Appended = AppendBlock (Result, Guid, Type, static_cast<CONST UINT8 *>(Block), BlockSize);
  // The block is released whether or not its text could be appended, so the outcome is kept in
  // Appended until after the free.
  if (Block != NULL) {
    gBS->FreePool (Block);
  }

  return Appended;
}

} // namespace

CHAR16 *
DumpAdapterInfo (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  )
{
  // The short form is a fixed word and does not look at the handle.
  if (!Verbose) {
    return AppendFormatted (NULL, u"AdapterInfo");
  }

  EFI_ADAPTER_INFORMATION_PROTOCOL  *Adapter = NULL;
  if (EFI_ERROR (gBS->OpenProtocol (TheHandle, &gEfiAdapterInformationProtocolGuid, reinterpret_cast<VOID **>(&Adapter),
                                    gImageHandle, NULL, EFI_OPEN_PROTOCOL_GET_PROTOCOL)) ||
      (Adapter == NULL))
  {
    return NULL;
  }

  CHAR16    *Result   = NULL;
  EFI_GUID  *Types    = NULL;
  UINTN     TypeCount = 0;

  EFI_STATUS  Status = Adapter->GetSupportedTypes (Adapter, &Types, &TypeCount);
  if (EFI_ERROR (Status)) {
    AppendDumpText (&Result, DumpTextAdapterUnableTypes, Status);
    return Result;
  }

  // With a TypeCount of 0 the heading stands alone.
  if (AppendDumpText (&Result, DumpTextAdapterHeading)) {
    for (UINTN Index = 0; Index < TypeCount; Index++) {
      if (!AppendInformationType (&Result, Adapter, &Types[Index], Index + 1)) {
        break;
      }
    }
  }

  if (Types != NULL) {
    gBS->FreePool (Types);
  }

  return Result;
}

} // namespace HandleParsing
