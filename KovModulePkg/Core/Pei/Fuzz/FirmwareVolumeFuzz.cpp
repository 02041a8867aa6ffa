/** @file
  Fuzz target for the foundation's readers of firmware volumes, which come
  from flash and from modules: the input becomes a volume (its file-system
  GUID chosen by the first byte, its length the input's own), known to a
  foundation with its PPI database and memory services.  Every file the
  walk finds has its information read and its sections searched, every
  dependency expression found is evaluated, and the input is also searched
  as bare sections and evaluated as a bare expression.  Beyond not crashing
  and not asserting, nothing may be read outside the input, which
  AddressSanitizer watches.
**/

#include "../FwVol/FwVolInternal.h"

#include <Library/BaseMemoryLib.h>
#include <Library/MachineLib.h>
#include <Library/PeiServicesTablePointerLib.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t  kMaximumInputBytes = 256 * 1024;
constexpr UINTN   kRamSize           = 0x40000;

constexpr EFI_SECTION_TYPE  kSearchedSections[] = {
  EFI_SECTION_PE32, EFI_SECTION_TE, EFI_SECTION_RAW, EFI_SECTION_PEI_DEPEX, EFI_SECTION_FIRMWARE_VOLUME_IMAGE
};

struct FOUNDATION {
  PEI_FOUNDATION_PRIVATE  Private;
  UINTN                   Idt[8];
  PEI_FV_RECORD           Records[1];
};

CONST EFI_PEI_SERVICES **
StartFoundation (
  FOUNDATION  &Foundation,
  VOID        *Ram
  )
{
  PEI_FOUNDATION_PRIVATE  &Private = Foundation.Private;

  ZeroBytes (&Foundation, sizeof (Foundation));
  Private.Signature                         = PEI_FOUNDATION_SIGNATURE;
  Private.ServicesTable.InstallPpi          = PeiInstallPpi;
  Private.ServicesTable.LocatePpi           = PeiLocatePpi;
  Private.ServicesTable.NotifyPpi           = PeiNotifyPpi;
  Private.ServicesTable.GetHobList          = PeiGetHobList;
  Private.ServicesTable.CreateHob           = PeiCreateHob;
  Private.ServicesTable.AllocatePool        = PeiAllocatePool;
  Private.ServicesTable.FfsFindNextFile     = PeiFfsFindNextFile;
  Private.ServicesTable.FfsFindSectionData  = PeiFfsFindSectionData;
  Private.ServicesTable.FfsGetFileInfo      = PeiFfsGetFileInfo;
  Private.ServicesTable.FindSectionData3    = PeiFfsFindSectionData3;
  Private.Services                          = &Private.ServicesTable;

  MACHINE_DESCRIPTOR_REGISTER  Idtr = { sizeof (Foundation.Idt) - sizeof (UINTN) - 1, (UINTN)&Foundation.Idt[1] };

  MachineWriteIdtr (&Idtr);
  StorePeiServicesPointer ((CONST EFI_PEI_SERVICES **)&Private.Services);
  InitializeMemoryServices (&Private, Ram, kRamSize);
  PeiInstallPpi ((CONST EFI_PEI_SERVICES **)&Private.Services, &gPeiFfs2FvPpiDescriptor);
  PeiInstallPpi ((CONST EFI_PEI_SERVICES **)&Private.Services, &gPeiFfs3FvPpiDescriptor);
  Private.Fv         = Foundation.Records;
  Private.MaxFvCount = 1;
  return (CONST EFI_PEI_SERVICES **)&Private.Services;
}

} // namespace


extern "C" int
LLVMFuzzerTestOneInput (
  const uint8_t  *Data,
  size_t         Size
  )
{
  static FOUNDATION  Foundation;
  static UINT8       *Ram = static_cast<UINT8 *>(std::aligned_alloc (EFI_PAGE_SIZE, kRamSize));
  UINT8              *Volume;
  UINT64             FvLength;

  if ((Size < sizeof (EFI_FIRMWARE_VOLUME_HEADER)) || (Size > kMaximumInputBytes)) {
    return 0;
  }

  CONST EFI_PEI_SERVICES  **PeiServices = StartFoundation (Foundation, Ram);

  //
  // Bare bytes first: as sections and as a dependency expression.
  //
  {
    UINTN   Remaining = 1;
    VOID    *Found;
    UINTN   FoundSize;
    UINT32  Authentication = 0;

    SearchSections (PeiServices, EFI_SECTION_RAW, &Remaining, Data, Size, &Found, &FoundSize, &Authentication, (Data[0] & 1) != 0);
    EvaluateDependency (PeiServices, Data, Size);
  }

  //
  // Then as a volume of exactly the input's length.
  //
  Volume = static_cast<UINT8 *>(std::malloc (Size));
  std::memcpy (Volume, Data, Size);
  FvLength = Size;
  std::memcpy (Volume + OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, FvLength), &FvLength, sizeof (FvLength));
  std::memcpy (
    Volume + OFFSET_OF (EFI_FIRMWARE_VOLUME_HEADER, FileSystemGuid),
    ((Data[0] & 1) != 0) ? &gEfiFirmwareFileSystem3Guid : &gEfiFirmwareFileSystem2Guid,
    sizeof (EFI_GUID)
    );
  AppendFvRecord (
    &Foundation.Private,
    (EFI_FIRMWARE_VOLUME_HEADER *)Volume,
    (EFI_PEI_FIRMWARE_VOLUME_PPI *)(((Data[0] & 1) != 0) ? gPeiFfs3FvPpiDescriptor.Ppi : gPeiFfs2FvPpiDescriptor.Ppi),
    Volume,
    0
    );

  EFI_PEI_FILE_HANDLE  File = NULL;

  for (UINTN Files = 0; (Files < 256) && !EFI_ERROR (PeiFfsFindNextFile (PeiServices, EFI_FV_FILETYPE_ALL, Volume, &File)); Files++) {
    EFI_FV_FILE_INFO  Info;
    VOID              *Section;
    UINTN             SectionSize;
    UINT32            Authentication;

    PeiFfsGetFileInfo (File, &Info);
    for (EFI_SECTION_TYPE Type : kSearchedSections) {
      PeiFfsFindSectionData3 (PeiServices, Type, 1, File, &Section, &Authentication);
    }

    if (!EFI_ERROR (FindFileSection (&Foundation.Private, File, EFI_SECTION_PEI_DEPEX, 0, &Section, &SectionSize, &Authentication))) {
      EvaluateDependency (PeiServices, Section, SectionSize);
    }
  }

  std::free (Volume);
  return 0;
}
