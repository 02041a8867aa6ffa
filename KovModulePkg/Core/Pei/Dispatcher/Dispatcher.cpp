/** @file
  The dispatcher: passes over every known volume that start the files
  whose dependency expressions hold, until a pass starts nothing or nothing
  waits.  Volumes announced during a pass are visited in the same pass;
  the migration to permanent memory interrupts a pass, which the next
  foundation pass resumes after the file that installed memory.

  The volume array may move while a module runs (a module can announce
  volumes), so it is read anew after every call out of the dispatcher.
**/

#include "../FwVol/FwVolInternal.h"

#include <Library/BaseMemoryLib.h>
#include <Library/PeiMemoryAllocationLib.h>
#include <Library/PeiServicesTablePointerLib.h>
#include <Library/ReportStatusCodeLib.h>

namespace {

// Names the file whose first raw section lists GUIDs in the order in which their files are to come
// first in a volume.
constexpr EFI_GUID  kAprioriFileName = {
  0x1B45CC0A, 0x156A, 0x428A, { 0xAF, 0x62, 0x49, 0x86, 0x4D, 0xA0, 0xE6, 0xE6 }
};

// StartFile reports this with the file's handle before the authentication check, so a file the
// check refuses still gets both the begin and the end code.
constexpr EFI_STATUS_CODE_VALUE  kPeimBegin = 0x03020002;
constexpr EFI_STATUS_CODE_VALUE  kPeimEnd   = 0x03020003;
// Counted in array entries, not bytes.
constexpr UINTN                  kTempFileGrowth = 32;

// Yields the address of the Services field inside the private data. That address changes when the
// private data moves to the new stack, so callers compute it at each use instead of keeping it.
CONST EFI_PEI_SERVICES **
ServicesOf (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData
  )
{
  return (CONST EFI_PEI_SERVICES **)&PrivateData->Services;
}

// Read from the HOB list at each call, so a boot mode changed while a module runs counts at the
// next test.
BOOLEAN
IsS3Resume (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData
  )
{
  return PrivateData->HobList->BootMode == BOOT_ON_S3_RESUME;
}

// The module's return status is dropped: a file counts as dispatched once it was called, whatever
// it returned.
VOID
CallPeim (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN EFI_PEI_FILE_HANDLE     FileHandle,
  IN EFI_PHYSICAL_ADDRESS    EntryPoint
  )
{
  ((EFI_PEIM_ENTRY_POINT2)(UINTN)EntryPoint)(FileHandle, ServicesOf (PrivateData));
}

// Grows the scratch arrays of collected handles and names by 32 entries.
VOID
GrowTempFiles (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData
  )
{
  UINTN                Capacity = PrivateData->TempFileCapacity;
  EFI_PEI_FILE_HANDLE  *TempFileHandles;
  EFI_GUID             *TempFileGuid;

  TempFileHandles = (EFI_PEI_FILE_HANDLE *)PoolAllocateZeroed ((Capacity + kTempFileGrowth) * sizeof (EFI_PEI_FILE_HANDLE));
  ASSERT (TempFileHandles != NULL);
  TempFileGuid = (EFI_GUID *)PoolAllocateZeroed ((Capacity + kTempFileGrowth) * sizeof (EFI_GUID));
  ASSERT (TempFileGuid != NULL);
  // A capacity of 0 marks the first call, when there are no old arrays to copy from. Later calls
  // keep what was collected: the 33rd file finds a capacity of 32 and gets arrays of 64.
  if (Capacity != 0) {
    CopyBytes (TempFileHandles, PrivateData->TempFileHandles, Capacity * sizeof (EFI_PEI_FILE_HANDLE));
    CopyBytes (TempFileGuid, PrivateData->TempFileGuid, Capacity * sizeof (EFI_GUID));
  }

  PrivateData->TempFileHandles   = TempFileHandles;
  PrivateData->TempFileGuid      = TempFileGuid;
  PrivateData->TempFileCapacity += kTempFileGrowth;
}

// Puts the files the a-priori file names first, in its order; returns how
// many it placed.  Each collected file is placed once, however often the
// a-priori file names it.
UINTN
PlaceAprioriFiles (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN PEI_FV_RECORD           *CoreFileHandle,
  IN UINTN                   PeimCount
  )
{
  EFI_PEI_FILE_HANDLE  AprioriFile;
  EFI_PEI_FV_HANDLE    Volume = CoreFileHandle->FvHandle;
  EFI_GUID             *Apriori;
  UINTN                AprioriSize;
  UINT32               Authentication;
  UINTN                Placed = 0;

  // The section is looked up only when the file was found. Without either, 0 is returned, the
  // collected handles stay as they are, and the volume keeps its order of discovery.
  if (EFI_ERROR (CoreFileHandle->VolumePpi->FindFileByName (CoreFileHandle->VolumePpi, &kAprioriFileName, &Volume, &AprioriFile)) ||
      EFI_ERROR (FindFileSection (PrivateData, AprioriFile, EFI_SECTION_RAW, 0, (VOID **)&Apriori, &AprioriSize, &Authentication)))
  {
    return 0;
  }

  // Fills the names in parallel with the handles, so one index serves both arrays below.
  for (UINTN Index = 0; Index < PeimCount; Index++) {
    EFI_FV_FILE_INFO  FileInfo;
    EFI_STATUS        Status;

    Status = CoreFileHandle->VolumePpi->GetFileInfo (CoreFileHandle->VolumePpi, PrivateData->TempFileHandles[Index], &FileInfo);
    ASSERT_EFI_ERROR (Status);
    CopyBytes (&PrivateData->TempFileGuid[Index], &FileInfo.FileName, sizeof (EFI_GUID));
  }

  // The division drops an incomplete last name: 40 bytes give two GUIDs of 16. A name that no
  // collected file bears is passed over.
  for (UINTN Entry = 0; Entry < AprioriSize / sizeof (EFI_GUID); Entry++) {
    EFI_GUID  Name;

    //
    // The names follow a section header: copied out, they are read with
    // the alignment a GUID comparison wants.
    //
    CopyBytes (&Name, &Apriori[Entry], sizeof (Name));
    for (UINTN Index = 0; Index < PeimCount; Index++) {
      if ((PrivateData->TempFileHandles[Index] != NULL) && CompareGuid (&PrivateData->TempFileGuid[Index], &Name)) {
        CoreFileHandle->FvFileHandles[Placed++] = PrivateData->TempFileHandles[Index];
        // The cleared handle keeps a repeated name from matching this file again and tells the
        // caller that the file is placed. With A, B, C collected and the names C, X, A, C, the
        // list starts C, A, the result is 2, and only B is left. Placed therefore cannot exceed
        // PeimCount, the size of the list.
        PrivateData->TempFileHandles[Index]     = NULL;
        break;
      }
    }
  }

  return Placed;
}

} // namespace

// Collects the volume's files in the scratch arrays, then writes the a-priori files and after them
// the rest to the volume's own list. The order is fixed at the first visit because PeimState is
// indexed like that list: sorting again would attach states to the wrong files.
VOID
DiscoverPeimsAndOrderWithApriori (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN PEI_FV_RECORD           *CoreFileHandle
  )
{
  EFI_PEI_FILE_HANDLE  File      = NULL;
  UINTN                PeimCount = 0;
  UINTN                Index;

  //
  // The a-priori count is kept per volume: the foundation's own count
  // belongs to the volume being dispatched, and a later pass may visit
  // the volumes in another order of discovery.
  //
  if (CoreFileHandle->Scanned) {
    PrivateData->CurrentFileList  = CoreFileHandle->FvFileHandles;
    PrivateData->AprioriFileCount = CoreFileHandle->AprioriFileCount;
    return;
  }

  // A null File starts the search, and each call goes on from the file found last. The scratch
  // arrays are shared by the volumes and overwritten from index 0.
  while (!EFI_ERROR (CoreFileHandle->VolumePpi->FindFileByType (CoreFileHandle->VolumePpi, PEI_DISPATCHABLE_FILE_TYPES, CoreFileHandle->FvHandle, &File))) {
    if (PeimCount == PrivateData->TempFileCapacity) {
      GrowTempFiles (PrivateData);
    }

    PrivateData->TempFileHandles[PeimCount++] = File;
  }

  PrivateData->AprioriFileCount = 0;
  DEBUG ((
    DEBUG_INFO,
    "%a(): Found 0x%x PEI FFS files in the %dth FV\n",
    "DiscoverPeimsAndOrderWithApriori",
    PeimCount,
    (UINTN)(CoreFileHandle - PrivateData->Fv)
    ));
  // An empty volume is marked as scanned too, so later passes do not search it again.
  if (PeimCount == 0) {
    CoreFileHandle->Scanned = TRUE;
    return;
  }

  CoreFileHandle->FileCount = PeimCount;
  // One state byte for each file; the dispatcher relies on zero being PEIM_STATE_NOT_DISPATCHED.
  CoreFileHandle->PeimState = (UINT8 *)PoolAllocateZeroed (PeimCount);
  ASSERT (CoreFileHandle->PeimState != NULL);
  CoreFileHandle->FvFileHandles = (EFI_PEI_FILE_HANDLE *)PoolAllocateZeroed (PeimCount * sizeof (EFI_PEI_FILE_HANDLE));
  ASSERT (CoreFileHandle->FvFileHandles != NULL);

  PrivateData->AprioriFileCount    = PlaceAprioriFiles (PrivateData, CoreFileHandle, PeimCount);
  CoreFileHandle->AprioriFileCount = PrivateData->AprioriFileCount;
  // The remaining files follow in the order they were found. With five collected and two placed,
  // Index runs from 2 to 5, which the assertion below checks: each handle was either placed or
  // copied here.
  Index                         = PrivateData->AprioriFileCount;
  for (UINTN Collected = 0; Collected < PeimCount; Collected++) {
    if (PrivateData->TempFileHandles[Collected] != NULL) {
      CoreFileHandle->FvFileHandles[Index++] = PrivateData->TempFileHandles[Collected];
    }
  }

  ASSERT (Index == PeimCount);
  CoreFileHandle->Scanned      = TRUE;
  PrivateData->CurrentFileList = CoreFileHandle->FvFileHandles;
}

// Decides without evaluating anything for a-priori files and for files that carry no dependency
// section. The file information serves the trace alone; failing to get it does not affect the
// result.
BOOLEAN
FileMayRun (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN EFI_PEI_FILE_HANDLE     FileHandle,
  IN UINTN                   FileIndex
  )
{
  EFI_FV_FILE_INFO  FileInfo;
  VOID              *Depex;
  UINTN             DepexSize;
  UINT32            Authentication;

  if (!EFI_ERROR ((*ServicesOf (PrivateData))->FfsGetFileInfo (FileHandle, &FileInfo))) {
    DEBUG ((DEBUG_DISPATCH, "Evaluate PEI DEPEX for FFS(%g)\n", &FileInfo.FileName));
  } else {
    DEBUG ((DEBUG_DISPATCH, "Evaluate PEI DEPEX for FFS(Unknown)\n"));
  }

  // A-priori files hold the first places of the list, so with a count of 2 the indexes 0 and 1
  // pass. The count must be that of the volume being dispatched, which RunDispatcher sees to
  // before it walks the files.
  if (FileIndex < PrivateData->AprioriFileCount) {
    DEBUG ((DEBUG_DISPATCH, "  RESULT = TRUE (Apriori)\n"));
    return TRUE;
  }

  if (EFI_ERROR (FindFileSection (PrivateData, FileHandle, EFI_SECTION_PEI_DEPEX, 0, &Depex, &DepexSize, &Authentication))) {
    DEBUG ((DEBUG_DISPATCH, "  RESULT = TRUE (No DEPEX)\n"));
    return TRUE;
  }

  return EvaluateDependency (ServicesOf (PrivateData), Depex, DepexSize);
}

// Lets the running module ask for a second call from permanent memory. The state set here is
// picked up by StartFile when memory is already installed, otherwise by RunShadowedFiles after the
// migration.
EFI_STATUS
EFIAPI
PeiRegisterForShadow (
  IN EFI_PEI_FILE_HANDLE  FileHandle
  )
{
  PEI_FOUNDATION_PRIVATE  *PrivateData = PEI_FOUNDATION_PRIVATE_FROM_SERVICES (FetchPeiServicesPointer ());
  UINT8                   *State;

  // Only the file being dispatched can register, since its state is found through the current
  // indexes. CurrentFile is null between volumes, so a null handle needs its own test to keep it
  // from matching.
  if ((FileHandle == NULL) || (FileHandle != PrivateData->CurrentFile)) {
    return EFI_NOT_FOUND;
  }

  State = &PrivateData->Fv[PrivateData->CurrentFvIndex].PeimState[PrivateData->CurrentFileIndex];
  // States grow in order, so this catches a file that is registered as well as one already called
  // for the second time.
  if (*State >= PEIM_STATE_REGISTER_FOR_SHADOW) {
    return EFI_ALREADY_STARTED;
  }

  *State = PEIM_STATE_REGISTER_FOR_SHADOW;
  return EFI_SUCCESS;
}

// Calls again, from their copies in permanent memory, the modules that
// registered for it.
static
VOID
RunShadowedFiles (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData
  )
{
  // The position belongs to the interrupted pass, which RunDispatcher resumes from these fields;
  // the loops below overwrite them.
  EFI_PEI_FILE_HANDLE  SavedFile      = PrivateData->CurrentFile;
  UINTN                SavedFvIndex   = PrivateData->CurrentFvIndex;
  UINTN                SavedFileIndex = PrivateData->CurrentFileIndex;

  for (UINTN FvIndex = 0; FvIndex < PrivateData->FvCount; FvIndex++) {
    for (UINTN FileIndex = 0; FileIndex < PrivateData->Fv[FvIndex].FileCount; FileIndex++) {
      // Fetched for each file, because the module called in the previous step may have moved the
      // array.
      PEI_FV_RECORD         *Volume = &PrivateData->Fv[FvIndex];
      EFI_PEI_FILE_HANDLE   File    = Volume->FvFileHandles[FileIndex];
      EFI_PHYSICAL_ADDRESS  EntryPoint;
      UINT32                Authentication;

      if (Volume->PeimState[FileIndex] != PEIM_STATE_REGISTER_FOR_SHADOW) {
        continue;
      }

      PrivateData->CurrentFile      = File;
      PrivateData->CurrentFvIndex   = FvIndex;
      PrivateData->CurrentFileIndex = FileIndex;
      if (LoadFileImage (ServicesOf (PrivateData), File, PEIM_STATE_REGISTER_FOR_SHADOW, &EntryPoint, &Authentication) == EFI_SUCCESS) {
        // Raised before the call, so the module, which usually registers again when it runs, gets
        // EFI_ALREADY_STARTED and is not called a third time. A file that fails to load keeps its
        // registered state.
        Volume->PeimState[FileIndex]++;
        CallPeim (PrivateData, File, EntryPoint);
      }

      RunDispatchNotifications (PrivateData);
    }
  }

  PrivateData->CurrentFile      = SavedFile;
  PrivateData->CurrentFvIndex   = SavedFvIndex;
  PrivateData->CurrentFileIndex = SavedFileIndex;
}

// Starts one file whose expression holds: a volume image is opened, any
// other file loaded, checked and called.
static
VOID
StartFile (
  IN CONST EFI_SEC_PEI_HAND_OFF  *SecCoreData,
  IN PEI_FOUNDATION_PRIVATE      *PrivateData,
  IN UINTN                       FvIndex,
  IN UINTN                       FileIndex
  )
{
  // Used only until the module is called or the volume image processed; after that the state is
  // reached through PrivateData->Fv again.
  PEI_FV_RECORD         *Volume     = &PrivateData->Fv[FvIndex];
  EFI_PEI_FILE_HANDLE   File        = Volume->FvFileHandles[FileIndex];
  EFI_PHYSICAL_ADDRESS  EntryPoint  = 0;
  UINT32                Authentication = 0;
  EFI_FV_FILE_INFO      FileInfo;
  EFI_STATUS            Status;

  Status = Volume->VolumePpi->GetFileInfo (Volume->VolumePpi, File, &FileInfo);
  ASSERT_EFI_ERROR (Status);

  if (FileInfo.FileType == EFI_FV_FILETYPE_FIRMWARE_VOLUME_IMAGE) {
    if (!EFI_ERROR (ProcessFvFile (PrivateData, Volume, File))) {
      PrivateData->Fv[FvIndex].PeimState[FileIndex] = PEIM_STATE_DISPATCHED;
      PrivateData->DispatchedThisPass               = TRUE;
    } else {
      // The state stays not dispatched, so a later pass tries the image again.
      PrivateData->FileLeftUndispatched = TRUE;
    }
  } else {
    Status = LoadFileImage (ServicesOf (PrivateData), File, PEIM_STATE_NOT_DISPATCHED, &EntryPoint, &Authentication);
    // A file that fails to load keeps its state and sets neither flag, so it does not cause
    // another pass by itself.
    if (Status != EFI_SUCCESS) {
      return;
    }

    ReportStatusCodeWithHandle (kPeimBegin, File);
    if (CheckFileAuthentication (PrivateData, Volume->FvHandle, File, Authentication) != EFI_SECURITY_VIOLATION) {
      // Raised before the call because the module may register for shadow while it runs: an
      // increment afterwards would carry the state past PEIM_STATE_REGISTER_FOR_SHADOW, and the
      // second call would be missed.
      Volume->PeimState[FileIndex]++;
      CallPeim (PrivateData, File, EntryPoint);
      PrivateData->DispatchedThisPass = TRUE;
    } else {
      PrivateData->FileLeftUndispatched = TRUE;
    }

    ReportStatusCodeWithHandle (kPeimEnd, File);
  }

  //
  // The module may have installed memory, and so may a dispatch-level
  // notification it caused.
  //
  CheckForStackSwitch (SecCoreData, PrivateData);
  // Reached only when no switch was pending, as a pending one enters the foundation anew on the
  // new stack.
  RunDispatchNotifications (PrivateData);
  CheckForStackSwitch (SecCoreData, PrivateData);

  // Covers a module that registered with memory already installed: it is called a second time at
  // once, at the same entry point. On S3 resume there is no second call.
  if (PrivateData->PeiMemoryInstalled && !IsS3Resume (PrivateData) &&
      (PrivateData->Fv[FvIndex].PeimState[FileIndex] == PEIM_STATE_REGISTER_FOR_SHADOW))
  {
    VOID  *PeimEntryPoint = (VOID *)(UINTN)EntryPoint;

    ASSERT (PeimEntryPoint != NULL);
    CallPeim (PrivateData, File, EntryPoint);
    PrivateData->Fv[FvIndex].PeimState[FileIndex]++;
    RunDispatchNotifications (PrivateData);
  }
}

VOID
RunDispatcher (
  IN CONST EFI_SEC_PEI_HAND_OFF  *SecCoreData,
  IN PEI_FOUNDATION_PRIVATE      *PrivateData
  )
{
  // Serves the modules that registered before memory was there, ahead of any file still waiting.
  if (PrivateData->PeiMemoryInstalled && !IsS3Resume (PrivateData)) {
    RunShadowedFiles (PrivateData);
  }

  do {
    // A resumed pass keeps its flags. Clearing them would forget files that were left waiting
    // before the interruption, and the loop could end without trying them again.
    if (!PrivateData->Reentered) {
      PrivateData->FileLeftUndispatched = FALSE;
      PrivateData->DispatchedThisPass   = FALSE;
    } else {
      PrivateData->Reentered = FALSE;
    }

    // Starts past 0 only when resuming. FvCount is read at each step, which brings volumes
    // announced meanwhile into this pass.
    for (UINTN FvIndex = PrivateData->CurrentFvIndex; FvIndex < PrivateData->FvCount; FvIndex++) {
      PEI_FV_RECORD  *CoreFvHandle = &PrivateData->Fv[FvIndex];

      ASSERT (CoreFvHandle != NULL);
      if (CoreFvHandle->VolumePpi == NULL) {
        continue;
      }

      PrivateData->CurrentFvIndex = FvIndex;
      // A non-zero index means the pass resumes inside a volume whose list exists, so only its
      // a-priori count is restored. If file 0 was the interrupted one, discovery runs but returns
      // early on Scanned.
      if (PrivateData->CurrentFileIndex == 0) {
        DiscoverPeimsAndOrderWithApriori (PrivateData, CoreFvHandle);
      } else {
        PrivateData->AprioriFileCount = CoreFvHandle->AprioriFileCount;
      }

      for (UINTN FileIndex = PrivateData->CurrentFileIndex; FileIndex < PrivateData->Fv[FvIndex].FileCount; FileIndex++) {
        EFI_PEI_FILE_HANDLE  File = PrivateData->Fv[FvIndex].FvFileHandles[FileIndex];

        PrivateData->CurrentFileIndex = FileIndex;
        PrivateData->CurrentFile      = File;
        // On resuming, the first file met is the one that was interrupted; its state was raised
        // before its call, so it is skipped here.
        if (PrivateData->Fv[FvIndex].PeimState[FileIndex] != PEIM_STATE_NOT_DISPATCHED) {
          continue;
        }

        if (!FileMayRun (PrivateData, File, FileIndex)) {
          PrivateData->FileLeftUndispatched = TRUE;
          continue;
        }

        StartFile (SecCoreData, PrivateData, FvIndex, FileIndex);
      }

      PrivateData->CurrentFile      = NULL;
      // Without this reset the next volume would start at the last index of this one, skipping its
      // first files and its discovery.
      PrivateData->CurrentFileIndex = 0;
      PrivateData->CurrentFileList  = NULL;
    }

    // Another pass needs both a waiting file and a started one, as nothing new can be expected
    // after a pass that started nothing. If A waits for a PPI that B installs, pass one runs B and
    // pass two runs A; if the PPI never comes, pass two starts nothing and the loop ends.
    PrivateData->CurrentFvIndex = 0;
  } while (PrivateData->FileLeftUndispatched && PrivateData->DispatchedThisPass);
}
