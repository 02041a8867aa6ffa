/** @file
  The boot services table: the EFIAPI members served here, the members of
  the event service, the handle database and the runtime, and the timer
  tick in front of every member that is not an event service.
**/

#include "BootServicesInternal.h"

#include <type_traits>

namespace Kov::Host {

namespace {

// Table members are plain functions without an object, so each service here that needs the
// platform finds it through HostFirmware::Current (). RawValue turns the enumerations into the
// integers the member function takes, so that a number outside the enumeration can still travel on
// as a number.
EFI_STATUS EFIAPI
AllocatePagesService (
  IN     EFI_ALLOCATE_TYPE     Type,
  IN     EFI_MEMORY_TYPE       MemoryType,
  IN     UINTN                 Pages,
  IN OUT EFI_PHYSICAL_ADDRESS  *Memory
  )
{
  return HostFirmware::Current ().AllocatePages (RawValue (Type), RawValue (MemoryType), Pages, Memory);
}

EFI_STATUS EFIAPI
FreePagesService (
  IN EFI_PHYSICAL_ADDRESS  Memory,
  IN UINTN                 Pages
  )
{
  return HostFirmware::Current ().FreePages (Memory, Pages);
}

EFI_STATUS EFIAPI
GetMemoryMapService (
  IN OUT UINTN                  *MemoryMapSize,
  OUT    EFI_MEMORY_DESCRIPTOR  *MemoryMap,
  OUT    UINTN                  *MapKey,
  OUT    UINTN                  *DescriptorSize,
  OUT    UINT32                 *DescriptorVersion
  )
{
  return HostFirmware::Current ().GetMemoryMap (MemoryMapSize, MemoryMap, MapKey, DescriptorSize, DescriptorVersion);
}

EFI_STATUS EFIAPI
AllocatePoolService (
  IN  EFI_MEMORY_TYPE  PoolType,
  IN  UINTN            Size,
  OUT VOID             **Buffer
  )
{
  return HostFirmware::Current ().AllocatePool (RawValue (PoolType), Size, Buffer);
}

EFI_STATUS EFIAPI
FreePoolService (
  IN VOID  *Buffer
  )
{
  return HostFirmware::Current ().FreePool (Buffer);
}

EFI_STATUS EFIAPI
InstallConfigurationTableService (
  IN CONST EFI_GUID  *Guid,
  IN VOID            *Table
  )
{
  return HostFirmware::Current ().InstallConfigurationTable (Guid, Table);
}

EFI_STATUS EFIAPI
LoadImageService (
  IN  BOOLEAN                   BootPolicy,
  IN  EFI_HANDLE                ParentImageHandle,
  IN  EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
  IN  VOID                      *SourceBuffer OPTIONAL,
  IN  UINTN                     SourceSize,
  OUT EFI_HANDLE                *ImageHandle
  )
{
  return HostFirmware::Current ().LoadImage (BootPolicy, ParentImageHandle, DevicePath, SourceBuffer, SourceSize,
                                             ImageHandle);
}

EFI_STATUS EFIAPI
StartImageService (
  IN  EFI_HANDLE  ImageHandle,
  OUT UINTN       *ExitDataSize,
  OUT CHAR16      **ExitData OPTIONAL
  )
{
  return HostFirmware::Current ().StartImage (ImageHandle, ExitDataSize, ExitData);
}

// For a started image that exits successfully this call does not return: HostFirmware::Exit jumps
// to the setjmp in StartImage. The frames of this function and of the tick thunk above it are
// dropped without unwinding, so neither may hold a local that needs a destructor.
EFI_STATUS EFIAPI
ExitService (
  IN EFI_HANDLE  ImageHandle,
  IN EFI_STATUS  ExitStatus,
  IN UINTN       ExitDataSize,
  IN CHAR16      *ExitData OPTIONAL
  )
{
  return HostFirmware::Current ().Exit (ImageHandle, ExitStatus, ExitDataSize, ExitData);
}

EFI_STATUS EFIAPI
UnloadImageService (
  IN EFI_HANDLE  ImageHandle
  )
{
  return HostFirmware::Current ().UnloadImage (ImageHandle);
}

EFI_STATUS EFIAPI
ExitBootServicesService (
  IN EFI_HANDLE  ImageHandle,
  IN UINTN       MapKey
  )
{
  return HostFirmware::Current ().ExitBootServices (ImageHandle, MapKey);
}

EFI_STATUS EFIAPI
SetWatchdogTimerService (
  IN UINTN         Timeout,
  IN UINT64        WatchdogCode,
  IN UINTN         DataSize,
  IN CONST CHAR16  *WatchdogData OPTIONAL
  )
{
  return HostFirmware::Current ().SetWatchdogTimer (Timeout, WatchdogCode, DataSize, WatchdogData);
}

VOID EFIAPI
CopyMemService (
  IN VOID        *Destination,
  IN CONST VOID  *Source,
  IN UINTN       Length
  )
{
  // Zero length is let through without touching the pointers, since the C library requires valid
  // ones even then. The copy is a memmove because CopyMem must handle overlapping buffers.
  if (Length != 0) {
    std::memmove (Destination, Source, Length);
  }
}

VOID EFIAPI
SetMemService (
  IN VOID   *Buffer,
  IN UINTN  Size,
  IN UINT8  Value
  )
{
  if (Size != 0) {
    std::memset (Buffer, Value, Size);
  }
}

//
// The timer tick before a member: the member in the table is replaced by a
// thunk that ticks and then calls what was there.  Parameters pass through
// untouched, enumerations included, whatever value an image gave them.
//
template <auto MEMBER>
struct TickingService;

// The specialization takes the result and parameter types from the member pointer, so Call has
// exactly the signature of the member it replaces. Each member gets a class of its own, and with
// it a separate Call and mOriginal, even where two members share a function type.
template <typename RESULT, typename... ARGS, RESULT (EFIAPI *EFI_BOOT_SERVICES::*MEMBER)(ARGS...)>
struct TickingService<MEMBER> {
  using FUNCTION = RESULT (EFIAPI *)(ARGS...);

  // There is one saved function for each member, not for each table. A second table that is
  // wrapped overwrites it for both, so all tables must hold the same function in that member
  // before wrapping.
  static inline FUNCTION  mOriginal = nullptr;

  // Reading an enumeration argument with a value outside its range would trip
  // UndefinedBehaviorSanitizer's enum check here, before the service could answer the call.
  __attribute__ ((no_sanitize ("enum")))
  static RESULT EFIAPI
  Call (
    ARGS...  Args
    )
  {
    // The tick has to come first: Exit may leave by a jump, and a tick placed after the call would
    // then be skipped.
    HostFirmware::Current ().Events ().Tick ();
    return mOriginal (Args...);
  }

  static VOID
  Wrap (
    EFI_BOOT_SERVICES  &Table
    )
  {
    // A member that is already wrapped is left alone. Saving it again would make mOriginal point
    // to Call itself, and the next call would recurse without end.
    if (Table.*MEMBER != Call) {
      mOriginal     = Table.*MEMBER;
      Table.*MEMBER = Call;
    }
  }
};

// The fold expression wraps the listed members from left to right. A member missing from the list
// still works, but does not tick.
template <auto... MEMBERS>
VOID
WrapWithTick (
  EFI_BOOT_SERVICES  &Table
  )
{
  (TickingService<MEMBERS>::Wrap (Table), ...);
}

} // namespace

// BuildTables must have allocated the table and written its header. The order here matters: all
// members are filled in first, then wrapped, then the CRC is computed. A member assigned after the
// wrapping would lose its tick, and one still empty at that point would become a thunk that calls
// a null pointer.
VOID
HostFirmware::FillBootServices ()
{
  EFI_BOOT_SERVICES  &Table = *mBootServices;

  // These two calls supply the members that are not assigned below, among them the protocol
  // services that WrapWithTick lists, so they too must precede the wrapping.
  EventService::FillBootServices (Table);
  HandleDatabase::FillBootServices (&Table);

  Table.AllocatePages             = AllocatePagesService;
  Table.FreePages                 = FreePagesService;
  Table.GetMemoryMap              = GetMemoryMapService;
  Table.AllocatePool              = AllocatePoolService;
  Table.FreePool                  = FreePoolService;
  Table.InstallConfigurationTable = InstallConfigurationTableService;
  Table.LoadImage                 = LoadImageService;
  Table.StartImage                = StartImageService;
  Table.Exit                      = ExitService;
  Table.UnloadImage               = UnloadImageService;
  Table.ExitBootServices          = ExitBootServicesService;
  Table.GetNextMonotonicCount     = HostRuntime::GetNextMonotonicCountService;
  Table.SetWatchdogTimer          = SetWatchdogTimerService;
  Table.CalculateCrc32            = CalculateCrc32Service;
  Table.CopyMem                   = CopyMemService;
  Table.SetMem                    = SetMemService;

  //
  // The event services tick on their own; the variadic members cannot be
  // forwarded, and go without.
  //
  WrapWithTick<&EFI_BOOT_SERVICES::AllocatePages, &EFI_BOOT_SERVICES::FreePages, &EFI_BOOT_SERVICES::GetMemoryMap,
               &EFI_BOOT_SERVICES::AllocatePool, &EFI_BOOT_SERVICES::FreePool,
               &EFI_BOOT_SERVICES::InstallProtocolInterface, &EFI_BOOT_SERVICES::ReinstallProtocolInterface,
               &EFI_BOOT_SERVICES::UninstallProtocolInterface, &EFI_BOOT_SERVICES::HandleProtocol,
               &EFI_BOOT_SERVICES::RegisterProtocolNotify, &EFI_BOOT_SERVICES::LocateHandle,
               &EFI_BOOT_SERVICES::LocateDevicePath, &EFI_BOOT_SERVICES::InstallConfigurationTable,
               &EFI_BOOT_SERVICES::LoadImage, &EFI_BOOT_SERVICES::StartImage, &EFI_BOOT_SERVICES::Exit,
               &EFI_BOOT_SERVICES::UnloadImage, &EFI_BOOT_SERVICES::ExitBootServices,
               &EFI_BOOT_SERVICES::GetNextMonotonicCount, &EFI_BOOT_SERVICES::SetWatchdogTimer,
               &EFI_BOOT_SERVICES::ConnectController, &EFI_BOOT_SERVICES::DisconnectController,
               &EFI_BOOT_SERVICES::OpenProtocol, &EFI_BOOT_SERVICES::CloseProtocol,
               &EFI_BOOT_SERVICES::OpenProtocolInformation, &EFI_BOOT_SERVICES::ProtocolsPerHandle,
               &EFI_BOOT_SERVICES::LocateHandleBuffer, &EFI_BOOT_SERVICES::LocateProtocol,
               &EFI_BOOT_SERVICES::CalculateCrc32, &EFI_BOOT_SERVICES::CopyMem, &EFI_BOOT_SERVICES::SetMem> (Table);

  // The CRC covers the function pointers, so it has to follow the last write to the table, the
  // thunks included.
  UpdateTableHeaderCrc (&Table.Hdr);
}

} // namespace Kov::Host
