/** @file
  The test platform's firmware core: the arena with its page and pool
  services, events, the handle database, the runtime services, image
  loading and starting, and the tables an image receives (the system
  table, the boot services table, the runtime services table, the DXE
  services table and the HOB list), all wired together.

  How the platform uses it:

    Kov::Host::HostFirmwareOptions  Options;
    Options.VariableFile = "vars.bin";
    Options.Reset        = [&] (const Kov::Host::HostResetRecord &Reset) { ...end the run... };
    auto  Firmware = Kov::Host::HostFirmware::Create (Options, Error);

    // the platform's protocols, consoles and devices, installed as the
    // platform (not as whatever image runs):
    {
      Kov::Host::PlatformScope  Scope (*Firmware);
      Firmware->Handles ().InstallProtocolInterface (&Handle, &Guid, EFI_NATIVE_INTERFACE, Interface);
    }
    Firmware->SetConsoles ({ InHandle, TextIn, OutHandle, TextOut, OutHandle, TextOut });

    EFI_HANDLE  Image;
    Firmware->LoadImage (FALSE, Firmware->FirmwareImage (), DevicePath, nullptr, 0, &Image);
    Status = Firmware->StartImage (Image, &ExitDataSize, &ExitData);

  Tables.  Every table lies in the arena, in pool memory of the platform
  (runtime-services data for the system table, the runtime services table,
  the configuration table and the firmware vendor; boot-services data for
  the rest), so that the addresses images print and follow are real.  The headers carry revision
  2.70 and a valid CRC; whatever the platform changes (consoles, firmware
  revision and vendor, configuration tables) keeps the system table's CRC
  valid.  The configuration table starts with the HOB list (a hand-off
  information table over the arena, a resource descriptor of the arena as
  tested system memory, a CPU HOB and the end of the list) and the DXE
  services table, whose Dispatch answers EFI_NOT_FOUND (there is nothing to
  dispatch) and whose other members answer EFI_UNSUPPORTED.

  Boot services.  The event members come from the event service, the
  protocol and driver-model members from the handle database, CRC-32 and
  the monotonic count from the runtime; memory, images, configuration
  tables, CopyMem/SetMem, the watchdog and ExitBootServices are served
  here.  Every member except the variadic multiple install and uninstall
  first lets due timers fire (EventService::Tick), as the timer interrupt
  would have while the image ran.
    - Memory is owned by the image that is running when it is allocated
      (the current image; none while the platform itself allocates), so
      that what an image leaves behind can be listed.  GetMemoryMap
      describes the arena with descriptors of kMemoryDescriptorSize bytes,
      larger than EFI_MEMORY_DESCRIPTOR, so that an image that steps by
      sizeof instead of DescriptorSize is caught at once.
    - SetWatchdogTimer is accepted and recorded (Watchdog ()); nothing
      fires.
    - ExitBootServices always answers EFI_INVALID_PARAMETER: no operating
      system takes over here, and a caller must treat the answer as a stale
      map key and not go on as if boot services had ended.

  Images.  LoadImage takes a buffer, or a device path that leads to a
  simple file system (LocateDevicePath) followed by file path nodes; the
  file is read through that file system.  With a buffer, a device path
  that leads to a handle with a device path names the device, and the rest
  is the image's FilePath.  Each image gets a handle with the loaded-image
  protocol and the loaded-image device-path protocol (the whole path it
  was loaded from, or null).  StartImage calls the entry point with the
  Microsoft x64 convention; Exit returns from the StartImage that started
  the calling image, from any depth of its code, with its ExitData, and
  StartImage may nest.  An application, and a driver that ends with an
  error, are unloaded when they end.  Unloading (also by UnloadImage,
  which first calls the image's Unload when it set one) closes the events
  the image still owns and the protocol opens it holds, withdraws its two
  protocols and frees its pages; pool, pages and protocols it never gave
  back stay where they are and are listed by UnloadedImages (), with the
  number of events that were still open.  BootPolicy is ignored: there is
  no load-file protocol to pass it to.

  The boot services receive no pointer to their table, so the thunks reach
  the object through HostFirmware::Current (): the firmware created last
  and still alive.
**/

#ifndef KOV_HOST_BOOT_SERVICES_H_
#define KOV_HOST_BOOT_SERVICES_H_

#include <Uefi.h>

#include <Pi/PiDxeCis.h>
#include <Pi/PiHob.h>
#include <Protocol/LoadedImage.h>

#include <Core/EmulatedHardware.h>
#include <Core/MemoryArena.h>
#include <Core/PageAllocator.h>
#include <Core/PoolAllocator.h>

#include "EventTimeSource.h"
#include "HostEvents.h"
#include "HostHandleDatabase.h"
#include "HostRuntime.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kov::Host {

inline constexpr UINT32  kDefaultFirmwareRevision = 0x00010000;

/// DescriptorSize of GetMemoryMap.
inline constexpr UINTN  kMemoryDescriptorSize = sizeof (EFI_MEMORY_DESCRIPTOR) + 8;

/// The longest FirmwareVendor text.
inline constexpr size_t  kMaxFirmwareVendorLength = 255;

struct HostFirmwareOptions {
  EFI_PHYSICAL_ADDRESS                          ArenaBase        = kArenaDefaultBase;
  UINT64                                        ArenaSize        = kArenaDefaultSize;
  bool                                          RealClock        = false;   // else the virtual clock
  std::filesystem::path                         VariableFile;               // empty: variables in memory only
  std::u16string                                FirmwareVendor   = u"VORL";
  UINT32                                        FirmwareRevision = kDefaultFirmwareRevision;

  /// The platform's log (one line each, without line end).  Empty:
  /// standard error.
  std::function<void (std::string_view Line)>   Report;

  /// Called by ResetSystem; in the platform it ends the run.  Empty: the
  /// reset is only recorded.
  HostEndOfRun                                  Reset;
};

/// The console fields of the system table.
struct HOST_CONSOLE_FIELDS {
  EFI_HANDLE                         ConsoleInHandle;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL     *ConIn;
  EFI_HANDLE                         ConsoleOutHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL    *ConOut;
  EFI_HANDLE                         StandardErrorHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL    *StdErr;
};

/// What SetWatchdogTimer was last told.
struct WATCHDOG_SETTING {
  UINTN             Timeout;
  UINT64            WatchdogCode;
  std::u16string    Data;           // the text at the start of WatchdogData
  EFI_HANDLE        Image;          // the image that set it
};

/// An image that was unloaded, for the end-of-run report.
struct UNLOADED_IMAGE {
  EFI_HANDLE     Handle;
  std::string    Name;
  size_t         EventsLeftOpen;     // the events it still owned when it was unloaded
};

//
// Texts for the platform's messages.
//

/// "0x" and the value in upper-case hexadecimal.
std::string
HexText (
  UINT64  Value
  );

/// A GUID in registry form (8-4-4-4-12 upper-case hexadecimal digits).
std::string
GuidText (
  const EFI_GUID  &Guid
  );

/// The name of a status ("EFI_NOT_FOUND"), or its value in hexadecimal.
std::string
StatusText (
  EFI_STATUS  Status
  );

/// UTF-8 of a UCS-2 or UTF-16 text; unpaired surrogates become U+FFFD.
std::string
Utf8FromUtf16 (
  std::u16string_view  Text
  );

class HostFirmware {
public:
  /// The firmware, or null with the reason in Error (the arena cannot be
  /// mapped, say).
  static std::unique_ptr<HostFirmware>
  Create (
    HostFirmwareOptions  Options,
    std::string          &Error
    );

  ~HostFirmware ();
  HostFirmware (const HostFirmware &)            = delete;
  HostFirmware &operator= (const HostFirmware &) = delete;

  /// The firmware created last and still alive.
  static HostFirmware &
  Current ();

  //
  // The pieces.
  //
  MemoryArena &
  Arena ()
  {
    return *mArena;
  }

  PageAllocator &
  Pages ()
  {
    return *mPages;
  }

  PoolAllocator &
  Pool ()
  {
    return *mPool;
  }

  EmulatedHardware &
  Hardware ()
  {
    return mHardware;
  }

  EventClock &
  Clock ()
  {
    return *mClock;
  }

  EventService &
  Events ()
  {
    return *mEvents;
  }

  HandleDatabase &
  Handles ()
  {
    return *mHandles;
  }

  HostRuntime &
  Runtime ()
  {
    return *mRuntime;
  }

  //
  // The tables.
  //
  EFI_SYSTEM_TABLE *
  SystemTable ()
  {
    return mSystemTable;
  }

  EFI_BOOT_SERVICES *
  BootServices ()
  {
    return mBootServices;
  }

  DXE_SERVICES *
  DxeServices ()
  {
    return mDxeServices;
  }

  VOID *
  HobList ()
  {
    return mHobList;
  }

  /// The platform's own image handle: the parent of what the platform
  /// loads, and the agent of the opens that HandleProtocol records.
  EFI_HANDLE
  FirmwareImage () const
  {
    return mFirmwareImage;
  }

  VOID
  SetFirmwareVendor (
    std::u16string_view  Vendor
    );

  VOID
  SetFirmwareRevision (
    UINT32  Revision
    );

  VOID
  SetConsoles (
    const HOST_CONSOLE_FIELDS  &Consoles
    );

  //
  // Boot services served here, with their UEFI arguments and statuses.
  //
  EFI_STATUS
  AllocatePages (
    IN     UINT32                Type,
    IN     UINT32                MemoryType,
    IN     UINTN                 Pages,
    IN OUT EFI_PHYSICAL_ADDRESS  *Memory
    );

  EFI_STATUS
  FreePages (
    IN EFI_PHYSICAL_ADDRESS  Memory,
    IN UINTN                 Pages
    );

  EFI_STATUS
  GetMemoryMap (
    IN OUT UINTN                  *MemoryMapSize,
    OUT    EFI_MEMORY_DESCRIPTOR  *MemoryMap,
    OUT    UINTN                  *MapKey,
    OUT    UINTN                  *DescriptorSize,
    OUT    UINT32                 *DescriptorVersion
    );

  EFI_STATUS
  AllocatePool (
    IN  UINT32  PoolType,
    IN  UINTN   Size,
    OUT VOID    **Buffer
    );

  EFI_STATUS
  FreePool (
    IN VOID  *Buffer
    );

  EFI_STATUS
  InstallConfigurationTable (
    IN CONST EFI_GUID  *Guid,
    IN VOID            *Table
    );

  EFI_STATUS
  LoadImage (
    IN  BOOLEAN                   BootPolicy,
    IN  EFI_HANDLE                ParentImageHandle,
    IN  EFI_DEVICE_PATH_PROTOCOL  *DevicePath OPTIONAL,
    IN  VOID                      *SourceBuffer OPTIONAL,
    IN  UINTN                     SourceSize,
    OUT EFI_HANDLE                *ImageHandle
    );

  EFI_STATUS
  StartImage (
    IN  EFI_HANDLE  ImageHandle,
    OUT UINTN       *ExitDataSize OPTIONAL,
    OUT CHAR16      **ExitData OPTIONAL
    );

  /// Does not return when it ends the running image.
  EFI_STATUS
  Exit (
    IN EFI_HANDLE  ImageHandle,
    IN EFI_STATUS  ExitStatus,
    IN UINTN       ExitDataSize,
    IN CHAR16      *ExitData OPTIONAL
    );

  EFI_STATUS
  UnloadImage (
    IN EFI_HANDLE  ImageHandle
    );

  EFI_STATUS
  SetWatchdogTimer (
    IN UINTN         Timeout,
    IN UINT64        WatchdogCode,
    IN UINTN         DataSize,
    IN CONST CHAR16  *WatchdogData OPTIONAL
    );

  EFI_STATUS
  ExitBootServices (
    IN EFI_HANDLE  ImageHandle,
    IN UINTN       MapKey
    );

  //
  // For the platform.
  //

  /// The image whose code runs now: the one started last and not yet
  /// ended, or null while the platform itself is at work.
  EFI_HANDLE
  CurrentImage () const;

  /// TRUE when Handle is an image loaded now (the firmware image included).
  bool
  IsImage (
    EFI_HANDLE  Handle
    ) const;

  /// The file name of an image, loaded now or earlier; the handle in hex
  /// for anything else.
  std::string
  ImageName (
    EFI_HANDLE  Handle
    ) const;

  /// The loaded-image protocol of an image loaded now, or null.
  EFI_LOADED_IMAGE_PROTOCOL *
  LoadedImageOf (
    EFI_HANDLE  Handle
    );

  /// The images unloaded so far, in the order they went.
  const std::vector<UNLOADED_IMAGE> &
  UnloadedImages () const
  {
    return mUnloaded;
  }

  const std::optional<WATCHDOG_SETTING> &
  Watchdog () const
  {
    return mWatchdog;
  }

  /// Writes a line to the platform's log.
  VOID
  Tell (
    std::string_view  Line
    ) const;

private:
  friend class PlatformScope;

  struct START_CONTEXT;
  struct IMAGE_RECORD;

  struct RUNNING_IMAGE {
    EFI_HANDLE       Image;       // null: the platform
    START_CONTEXT    *Start;      // the StartImage to return to; null outside an entry point
  };

  explicit HostFirmware (
    HostFirmwareOptions  Options
    );

  EFI_STATUS
  Initialize (
    std::string  &Error
    );

  VOID
  WireHooks ();

  EFI_STATUS
  BuildTables ();

  EFI_STATUS
  BuildHobList ();

  VOID
  FillBootServices ();

  VOID
  UpdateSystemTableCrc ();

  EFI_STATUS
  CreateFirmwareImage ();

  /// A pool block of the platform's own (no owner) or null.
  VOID *
  PlatformAllocate (
    UINT32  MemoryType,
    UINTN   Size
    );

  VOID
  PlatformFree (
    VOID  *Buffer
    );

  EFI_DEVICE_PATH_PROTOCOL *
  CopyDevicePath (
    const EFI_DEVICE_PATH_PROTOCOL  *Path
    );

  IMAGE_RECORD *
  FindImage (
    EFI_HANDLE  Handle
    ) const;

  EFI_STATUS
  ReadImageFile (
    IN  EFI_DEVICE_PATH_PROTOCOL  *DevicePath,
    OUT std::vector<UINT8>        &File,
    OUT EFI_HANDLE                &Device,
    OUT EFI_DEVICE_PATH_PROTOCOL  *&FilePath,
    OUT std::string               &Name
    );

  EFI_STATUS
  InstallImage (
    IMAGE_RECORD  &Record
    );

  /// Withdraws everything the platform did for the image and forgets it.
  VOID
  UnloadRecord (
    EFI_HANDLE  Handle
    );

  /// The innermost StartImage context on the running stack, or null.
  START_CONTEXT *
  InnermostStart () const;

  bool
  IsRunning (
    EFI_HANDLE  Handle
    ) const;

  HostFirmwareOptions                                      mOptions;
  std::unique_ptr<MemoryArena>                             mArena;
  std::unique_ptr<PageAllocator>                           mPages;
  std::unique_ptr<PoolAllocator>                           mPool;
  EmulatedHardware                                         mHardware;
  std::unique_ptr<EventClock>                              mClock;
  std::unique_ptr<EventTimeOfDayClock>                     mTimeOfDay;
  std::unique_ptr<EventService>                            mEvents;
  std::unique_ptr<HostRuntime>                             mRuntime;
  std::unique_ptr<HandleDatabase>                          mHandles;

  EFI_SYSTEM_TABLE                                         *mSystemTable  = nullptr;
  EFI_BOOT_SERVICES                                        *mBootServices = nullptr;
  EFI_RUNTIME_SERVICES                                     *mRuntimeServices = nullptr;
  DXE_SERVICES                                             *mDxeServices  = nullptr;
  VOID                                                     *mHobList      = nullptr;
  CHAR16                                                   *mVendor       = nullptr;

  EFI_HANDLE                                               mFirmwareImage = nullptr;
  std::map<EFI_HANDLE, std::unique_ptr<IMAGE_RECORD>>      mImages;
  std::map<EFI_HANDLE, std::string>                        mImageNames;     // every image ever loaded
  std::vector<RUNNING_IMAGE>                               mRunning;
  std::vector<UNLOADED_IMAGE>                              mUnloaded;
  std::vector<std::unique_ptr<IMAGE_RECORD>>               mStranded;       // records whose protocols could not be withdrawn
  std::optional<WATCHDOG_SETTING>                          mWatchdog;
  HostFirmware                                             *mPrevious = nullptr;
};

/// Makes the platform the current image for the lifetime of the object:
/// what the platform allocates or installs meanwhile belongs to nobody.
class PlatformScope {
public:
  explicit PlatformScope (
    HostFirmware  &Firmware
    );

  ~PlatformScope ();
  PlatformScope (const PlatformScope &)            = delete;
  PlatformScope &operator= (const PlatformScope &) = delete;

private:
  HostFirmware  &mFirmware;
  size_t        mDepth;
};

} // namespace Kov::Host

#endif // KOV_HOST_BOOT_SERVICES_H_
