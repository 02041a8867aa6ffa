/** @file
  The foundation's private data.  It lives in the main routine's frame, and
  every service finds it from the services pointer it receives, which is
  the address of the Services field.

  The record holds, in their final order, the fields that the services
  written so far use; the PPI database, firmware-volume, dispatcher and
  migration fields join it with the services that need them.
**/

#ifndef KOV_PEI_MAIN_H_
#define KOV_PEI_MAIN_H_

#include <PiPei.h>

#include <Library/DebugLib.h>

#define PEI_FOUNDATION_SIGNATURE  SIGNATURE_32 ('P', 'e', 'i', 'C')

//
// The PPI database: growable arrays of pointers to the callers' own
// descriptors.  Old arrays are never freed and entries never removed.
// DispatchedCount counts the entries that dispatch-level notifications
// have already been matched against.
//
#define PEI_INSTALLED_PPI_GROWTH      64
#define PEI_CALLBACK_NOTIFY_GROWTH    32
#define PEI_DISPATCH_NOTIFY_GROWTH    8

typedef struct {
  UINTN                     Count;
  UINTN                     Capacity;
  UINTN                     DispatchedCount;
  EFI_PEI_PPI_DESCRIPTOR    **Entries;
} PEI_INSTALLED_PPI_LIST;

typedef struct {
  UINTN                        Count;
  UINTN                        Capacity;
  EFI_PEI_NOTIFY_DESCRIPTOR    **Entries;
} PEI_CALLBACK_NOTIFY_LIST;

typedef struct {
  UINTN                        Count;
  UINTN                        Capacity;
  UINTN                        DispatchedCount;
  EFI_PEI_NOTIFY_DESCRIPTOR    **Entries;
} PEI_DISPATCH_NOTIFY_LIST;

typedef struct _EFI_PEI_FIRMWARE_VOLUME_PPI  EFI_PEI_FIRMWARE_VOLUME_PPI;
typedef struct _EFI_PEI_SECURITY2_PPI        EFI_PEI_SECURITY2_PPI;

///
/// A firmware volume the foundation knows.
///
typedef struct {
  EFI_FIRMWARE_VOLUME_HEADER     *VolumeHeader;
  EFI_PEI_FIRMWARE_VOLUME_PPI    *VolumePpi;   ///< the PPI that serves it, or null
  EFI_PEI_FV_HANDLE              FvHandle;
  UINTN                          FileCount;
  UINT8                          *PeimState;   ///< one state per dispatchable file
  EFI_PEI_FILE_HANDLE            *FvFileHandles;
  BOOLEAN                        Scanned;
  UINT32                         AuthenticationStatus;
  UINTN                          AprioriFileCount;  ///< files placed first by the a-priori file
} PEI_FV_RECORD;

#define PEI_FV_RECORD_GROWTH  8

//
// States of a dispatchable file.
//
#define PEIM_STATE_NOT_DISPATCHED           0
#define PEIM_STATE_DISPATCHED               1
#define PEIM_STATE_REGISTER_FOR_SHADOW      2
#define PEIM_STATE_DONE                     3

///
/// A volume announced in a format for which no firmware-volume PPI exists
/// yet; its notify descriptor waits for that PPI.
///
typedef struct {
  EFI_GUID                     FvFormat;
  VOID                         *FvInfo;
  UINT32                       FvInfoSize;
  UINT32                       AuthenticationStatus;
  EFI_PEI_NOTIFY_DESCRIPTOR    NotifyDescriptor;
} PEI_PENDING_FV_RECORD;

static_assert ((sizeof (VOID *) != 4) || (sizeof (PEI_PENDING_FV_RECORD) == 40), "PEI_PENDING_FV_RECORD layout");

#define PEI_PENDING_FV_GROWTH  8

//
// Sections that an extraction produced, kept so that a second search of
// the same section does not extract it again; overwritten round robin.
//
#define PEI_SECTION_CACHE_SLOTS  16

typedef struct {
  EFI_COMMON_SECTION_HEADER    *Section;
  VOID                         *Data;
  UINTN                        DataSize;
  UINT32                       AuthenticationStatus;
} PEI_SECTION_CACHE_SLOT;

typedef struct {
  PEI_SECTION_CACHE_SLOT    Slots[PEI_SECTION_CACHE_SLOTS];
  UINTN                     Count;
  UINTN                     NextSlot;
} PEI_SECTION_CACHE;

///
/// Bytes of [Base, Base + Size) that now live Offset bytes higher
/// (MovedUp) or lower.
///
typedef struct {
  UINT64     Base;
  UINTN      Size;
  UINTN      Offset;
  BOOLEAN    MovedUp;
} MEMORY_RANGE_MOVE;

typedef struct _PEI_FOUNDATION_PRIVATE  PEI_FOUNDATION_PRIVATE;

typedef
VOID
(EFIAPI *PEI_FOUNDATION_MAIN)(
  IN CONST EFI_SEC_PEI_HAND_OFF    *SecCoreData,
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *PpiList,
  IN PEI_FOUNDATION_PRIVATE        *OldPrivate
  );

struct _PEI_FOUNDATION_PRIVATE {
  UINT32                       Signature;
  EFI_PEI_SERVICES             *Services;
  PEI_INSTALLED_PPI_LIST       InstalledPpis;
  PEI_CALLBACK_NOTIFY_LIST     CallbackNotifies;
  PEI_DISPATCH_NOTIFY_LIST     DispatchNotifies;
  UINTN                        FvCount;
  UINTN                        MaxFvCount;
  PEI_FV_RECORD                *Fv;
  PEI_PENDING_FV_RECORD        *PendingFvInfo;
  UINTN                        MaxPendingFvInfoCount;
  UINTN                        PendingFvInfoCount;
  EFI_PEI_FILE_HANDLE          *CurrentFileList;
  UINTN                        AprioriFileCount;
  UINTN                        CurrentFvIndex;
  UINTN                        CurrentFileIndex;
  EFI_PEI_FILE_HANDLE          CurrentFile;
  BOOLEAN                      FileLeftUndispatched;
  BOOLEAN                      DispatchedThisPass;
  BOOLEAN                      Reentered;
  EFI_HOB_HANDOFF_INFO_TABLE   *HobList;
  BOOLEAN                      StackSwitchPending;
  BOOLEAN                      PeiMemoryInstalled;
  EFI_PEI_SECURITY2_PPI        *Security2Ppi;
  EFI_PEI_SERVICES             ServicesTable;
  EFI_PEI_PPI_DESCRIPTOR       *LoadFileDescriptor;
  EFI_PHYSICAL_ADDRESS         PhysicalMemoryBegin;
  UINT64                       PhysicalMemoryLength;
  EFI_PHYSICAL_ADDRESS         FreePhysicalMemoryTop;
  UINTN                        HeapOffset;
  BOOLEAN                      HeapMovedUp;
  UINTN                        StackOffset;
  BOOLEAN                      StackMovedUp;
  MEMORY_RANGE_MOVE            MemoryPages;
  PEI_FOUNDATION_MAIN          ShadowedCoreEntry;
  PEI_SECTION_CACHE            SectionCache;
  UINTN                        TempFileCapacity;
  EFI_PEI_FILE_HANDLE          *TempFileHandles;
  EFI_GUID                     *TempFileGuid;
  MEMORY_RANGE_MOVE            Holes[3];
};

static_assert (PEI_FOUNDATION_SIGNATURE == 0x43696550, "PEI_FOUNDATION_SIGNATURE");

#define PEI_FOUNDATION_PRIVATE_FROM_SERVICES(PeiServices) \
  CR (PeiServices, PEI_FOUNDATION_PRIVATE, Services, PEI_FOUNDATION_SIGNATURE)

//
// The foundation's passes.
//

/// The main routine: the first pass (OldPrivate null) and the passes after
/// the move to permanent memory.  Never returns.
[[noreturn]]
VOID
EFIAPI
PeiFoundationMain (
  IN CONST EFI_SEC_PEI_HAND_OFF    *SecCoreData,
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *PpiList,
  IN PEI_FOUNDATION_PRIVATE        *OldPrivate
  );

/// The services table each pass copies into its private data.
extern const EFI_PEI_SERVICES  gPeiServicesTemplate;

/// The notification that records the first security PPI.
extern EFI_PEI_NOTIFY_DESCRIPTOR  gPeiSecurity2NotifyDescriptor;

/// Repairs the private data of the pass that moved to permanent memory:
/// its pointers, the PHIT, the allocation HOBs and the PPI lists follow the
/// move.
VOID
RepairMovedPrivateData (
  IN CONST EFI_SEC_PEI_HAND_OFF  *SecCoreData,
  IN OUT PEI_FOUNDATION_PRIVATE  *PrivateData
  );

/// Moves the pages allocated before memory to the top of free permanent
/// memory; TemporaryRamMoved says the migration copied them already.
VOID
MovePrememoryPages (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN BOOLEAN                 TemporaryRamMoved
  );

//
// HOB list and memory services.
//

/// Starts the HOB list at the base of the foundation's part of temporary
/// RAM: a PHIT describing [Base, Base + Size) and an end-of-list HOB.
VOID
InitializeMemoryServices (
  IN OUT PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN     VOID                    *PeiTemporaryRamBase,
  IN     UINTN                   PeiTemporaryRamSize
  );

EFI_STATUS
EFIAPI
PeiGetHobList (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  OUT VOID                   **HobList
  );

EFI_STATUS
EFIAPI
PeiCreateHob (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN UINT16                  Type,
  IN UINT16                  Length,
  IN OUT VOID                **Hob
  );

EFI_STATUS
EFIAPI
PeiInstallPeiMemory (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_PHYSICAL_ADDRESS    MemoryBegin,
  IN UINT64                  MemoryLength
  );

EFI_STATUS
EFIAPI
PeiAllocatePages (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_MEMORY_TYPE         MemoryType,
  IN UINTN                   Pages,
  OUT EFI_PHYSICAL_ADDRESS   *Memory
  );

EFI_STATUS
EFIAPI
PeiFreePages (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_PHYSICAL_ADDRESS    Memory,
  IN UINTN                   Pages
  );

EFI_STATUS
EFIAPI
PeiAllocatePool (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN UINTN                   Size,
  OUT VOID                   **Buffer
  );

//
// PPI database and notifications.
//

EFI_STATUS
EFIAPI
PeiInstallPpi (
  IN CONST EFI_PEI_SERVICES        **PeiServices,
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *PpiList
  );

EFI_STATUS
EFIAPI
PeiReInstallPpi (
  IN CONST EFI_PEI_SERVICES        **PeiServices,
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *OldPpi,
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *NewPpi
  );

EFI_STATUS
EFIAPI
PeiLocatePpi (
  IN CONST EFI_PEI_SERVICES      **PeiServices,
  IN CONST EFI_GUID              *Guid,
  IN UINTN                       Instance,
  IN OUT EFI_PEI_PPI_DESCRIPTOR  **PpiDescriptor OPTIONAL,
  IN OUT VOID                    **Ppi OPTIONAL
  );

EFI_STATUS
EFIAPI
PeiNotifyPpi (
  IN CONST EFI_PEI_SERVICES           **PeiServices,
  IN CONST EFI_PEI_NOTIFY_DESCRIPTOR  *NotifyList
  );

/// Installs PpiList's first descriptor when Single is TRUE, else the whole
/// list up to the descriptor that ends it.
EFI_STATUS
InstallPpiInternal (
  IN CONST EFI_PEI_SERVICES        **PeiServices,
  IN CONST EFI_PEI_PPI_DESCRIPTOR  *PpiList,
  IN BOOLEAN                       Single
  );

/// Registers NotifyList's first descriptor when Single is TRUE, else the
/// whole list.
EFI_STATUS
NotifyPpiInternal (
  IN CONST EFI_PEI_SERVICES           **PeiServices,
  IN CONST EFI_PEI_NOTIFY_DESCRIPTOR  *NotifyList,
  IN BOOLEAN                          Single
  );

/// Calls every notify of [NotifyStart, NotifyEnd) of the list of NotifyType
/// (callback or dispatch) once for each PPI of [PpiStart, PpiEnd) with its
/// GUID, notifies in registration order, PPIs in installation order.
VOID
MatchNotifies (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN UINTN                   NotifyType,
  IN UINTN                   PpiStart,
  IN UINTN                   PpiEnd,
  IN UINTN                   NotifyStart,
  IN UINTN                   NotifyEnd
  );

/// Matches every dispatch-level notify with every installed PPI exactly
/// once, including the notifies and PPIs that the notify functions add.
VOID
RunDispatchNotifications (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData
  );

//
// Firmware volumes and files.
//

/// The internal search type of dispatchable files: PEIMs, combined
/// PEIM/drivers and firmware-volume images.
#define PEI_DISPATCHABLE_FILE_TYPES  ((EFI_FV_FILETYPE)0xFF)

/// The descriptors of the foundation's firmware-volume PPIs for the second
/// and the third file system.
extern EFI_PEI_PPI_DESCRIPTOR  gPeiFfs2FvPpiDescriptor;
extern EFI_PEI_PPI_DESCRIPTOR  gPeiFfs3FvPpiDescriptor;

EFI_STATUS
EFIAPI
PeiFfsFindNextVolume (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN UINTN                   Instance,
  OUT EFI_PEI_FV_HANDLE      *VolumeHandle
  );

EFI_STATUS
EFIAPI
PeiFfsFindNextFile (
  IN CONST EFI_PEI_SERVICES   **PeiServices,
  IN EFI_FV_FILETYPE          SearchType,
  IN CONST EFI_PEI_FV_HANDLE  FvHandle,
  IN OUT EFI_PEI_FILE_HANDLE  *FileHandle
  );

EFI_STATUS
EFIAPI
PeiFfsFindSectionData (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_SECTION_TYPE        SectionType,
  IN EFI_PEI_FILE_HANDLE     FileHandle,
  OUT VOID                   **SectionData
  );

EFI_STATUS
EFIAPI
PeiFfsFindSectionData3 (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN EFI_SECTION_TYPE        SectionType,
  IN UINTN                   SectionInstance,
  IN EFI_PEI_FILE_HANDLE     FileHandle,
  OUT VOID                   **SectionData,
  OUT UINT32                 *AuthenticationStatus
  );

EFI_STATUS
EFIAPI
PeiFfsFindFileByName (
  IN CONST EFI_GUID           *FileName,
  IN CONST EFI_PEI_FV_HANDLE  VolumeHandle,
  OUT EFI_PEI_FILE_HANDLE     *FileHandle
  );

EFI_STATUS
EFIAPI
PeiFfsGetFileInfo (
  IN CONST EFI_PEI_FILE_HANDLE  FileHandle,
  OUT EFI_FV_FILE_INFO          *FileInfo
  );

EFI_STATUS
EFIAPI
PeiFfsGetFileInfo2 (
  IN CONST EFI_PEI_FILE_HANDLE  FileHandle,
  OUT EFI_FV_FILE_INFO2         *FileInfo
  );

EFI_STATUS
EFIAPI
PeiFfsGetVolumeInfo (
  IN EFI_PEI_FV_HANDLE  VolumeHandle,
  OUT EFI_FV_INFO       *VolumeInfo
  );

/// Appends a known volume, growing the array by PEI_FV_RECORD_GROWTH when
/// it is full; returns the new record's index.
UINTN
AppendFvRecord (
  IN PEI_FOUNDATION_PRIVATE       *PrivateData,
  IN EFI_FIRMWARE_VOLUME_HEADER   *VolumeHeader,
  IN EFI_PEI_FIRMWARE_VOLUME_PPI  *VolumePpi,
  IN EFI_PEI_FV_HANDLE            FvHandle,
  IN UINT32                       AuthenticationStatus
  );

/// Takes in a volume that a module announced through an FV info PPI.
EFI_STATUS
EFIAPI
FvInfoNotify (
  IN EFI_PEI_SERVICES           **PeiServices,
  IN EFI_PEI_NOTIFY_DESCRIPTOR  *NotifyDescriptor,
  IN VOID                       *Ppi
  );

/// Takes in the volumes that waited for the firmware-volume PPI of their
/// format, now installed.
EFI_STATUS
EFIAPI
PendingFvFormatNotify (
  IN EFI_PEI_SERVICES           **PeiServices,
  IN EFI_PEI_NOTIFY_DESCRIPTOR  *NotifyDescriptor,
  IN VOID                       *Ppi
  );

/// Opens the firmware-volume image sections of FileHandle in ParentFv and
/// publishes each inner volume.
EFI_STATUS
ProcessFvFile (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN PEI_FV_RECORD           *ParentFv,
  IN EFI_PEI_FILE_HANDLE     FileHandle
  );

/// The notify descriptors of the two FV info PPIs, registered by the first
/// pass.
extern EFI_PEI_NOTIFY_DESCRIPTOR  gPeiFvInfoNotifyList[2];

//
// Dispatcher.
//

//
// Images.
//

/// The descriptor of the foundation's load-file PPI.
extern EFI_PEI_PPI_DESCRIPTOR  gPeiLoadFilePpiDescriptor;

/// Loads the image of FileHandle through the first load-file PPI that
/// can; a file registered for shadowing must keep its relocations and
/// every started image must be an IA-32 one.
EFI_STATUS
LoadFileImage (
  IN  CONST EFI_PEI_SERVICES  **PeiServices,
  IN  EFI_PEI_FILE_HANDLE     FileHandle,
  IN  UINT8                   PeimState,
  OUT EFI_PHYSICAL_ADDRESS    *EntryPoint,
  OUT UINT32                  *AuthenticationStatus
  );

/// Runs the dispatch passes until one starts nothing or nothing waits.
VOID
RunDispatcher (
  IN CONST EFI_SEC_PEI_HAND_OFF  *SecCoreData,
  IN PEI_FOUNDATION_PRIVATE      *PrivateData
  );

/// Fills the volume's ordered list of dispatchable files once.
VOID
DiscoverPeimsAndOrderWithApriori (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN PEI_FV_RECORD           *CoreFileHandle
  );

/// Whether the file's dependency expression holds (or it has none, or the
/// a-priori file placed it).
BOOLEAN
FileMayRun (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN EFI_PEI_FILE_HANDLE     FileHandle,
  IN UINTN                   FileIndex
  );

EFI_STATUS
EFIAPI
PeiRegisterForShadow (
  IN EFI_PEI_FILE_HANDLE  FileHandle
  );

/// Returns at once unless a module installed permanent memory; otherwise
/// moves heap, stack and pages there and enters the foundation again.
VOID
CheckForStackSwitch (
  IN CONST EFI_SEC_PEI_HAND_OFF  *SecCoreData,
  IN PEI_FOUNDATION_PRIVATE      *PrivateData
  );

/// EFI_SECURITY_VIOLATION when the file must not run.
EFI_STATUS
CheckFileAuthentication (
  IN PEI_FOUNDATION_PRIVATE  *PrivateData,
  IN EFI_PEI_FV_HANDLE       VolumeHandle,
  IN EFI_PEI_FILE_HANDLE     FileHandle,
  IN UINT32                  AuthenticationStatus
  );

/// Evaluates a PEI dependency expression of ExpressionSize bytes: TRUE when
/// it holds.  Malformed expressions (unknown op-codes, a stack deeper than
/// 64 entries or unbalanced, an expression that runs past its section) are
/// FALSE.
BOOLEAN
EvaluateDependency (
  IN CONST EFI_PEI_SERVICES  **PeiServices,
  IN CONST VOID              *Expression,
  IN UINTN                   ExpressionSize
  );

#endif // KOV_PEI_MAIN_H_
