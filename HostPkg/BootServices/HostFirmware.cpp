/** @file
  Creating the firmware core and wiring its pieces to each other.
**/

#include "BootServicesInternal.h"

#include <Protocol/DevicePath.h>

#include "HostDevicePath.h"

#include <algorithm>
#include <cstdio>

namespace Kov::Host {

namespace {

// The chain of living firmwares starts here and goes on through mPrevious. Each constructor puts
// its object in front and each destructor puts the predecessor back, so firmwares that overlap
// must be destroyed in the reverse order of their creation.
HostFirmware  *mCurrentFirmware = nullptr;

} // namespace

HostFirmware::HostFirmware (
  HostFirmwareOptions  Options
  )
  : mOptions (std::move (Options)),
    mPrevious (mCurrentFirmware)
{
  // Registered before Initialize runs, so Current () already finds this object while the tables
  // and the first handle are being made.
  mCurrentFirmware = this;
}

// Tears the pieces down from users to providers: image records before the page allocator their
// images were loaded with, the handle database before the event service its TPL hooks call, the
// pool before the pages and the pages before the arena. A firmware whose Initialize stopped early
// passes through here too; resetting a null pointer does nothing.
HostFirmware::~HostFirmware ()
{
  //
  // The event service outlives the handle database; events that close
  // from now on have no database to tell.
  //
  if (mEvents != nullptr) {
    mEvents->Hooks ().EventClosed = {};
  }

  mImages.clear ();
  mStranded.clear ();
  mHandles.reset ();
  mRuntime.reset ();
  mEvents.reset ();
  mPool.reset ();
  mPages.reset ();
  mArena.reset ();
  mCurrentFirmware = mPrevious;
}

HostFirmware &
HostFirmware::Current ()
{
  // A reference cannot say "none", so a call without a firmware ends the process.
  if (mCurrentFirmware == nullptr) {
    std::fprintf (stderr, "a boot service was called before the platform made its firmware\n");
    std::abort ();
  }

  return *mCurrentFirmware;
}

std::unique_ptr<HostFirmware>
HostFirmware::Create (
  HostFirmwareOptions  Options,
  std::string          &Error
  )
{
  std::unique_ptr<HostFirmware>  Firmware (new HostFirmware (std::move (Options)));

  // Returning null destroys the partly built object, and its destructor makes the previous
  // firmware current again.
  if (EFI_ERROR (Firmware->Initialize (Error))) {
    return nullptr;
  }

  return Firmware;
}

EFI_STATUS
HostFirmware::Initialize (
  std::string  &Error
  )
{
  // The length counts UTF-16 units without a terminator: 255 pass, 256 are refused. The check
  // comes before the arena is mapped, so a refusal has nothing to undo.
  if (mOptions.FirmwareVendor.size () > kMaxFirmwareVendorLength) {
    Error = "the firmware vendor text is longer than " + std::to_string (kMaxFirmwareVendorLength) + " characters";
    return EFI_INVALID_PARAMETER;
  }

  mArena = MemoryArena::Create (mOptions.ArenaBase, mOptions.ArenaSize, Error);
  if (mArena == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }

  // The allocators stack up: pages come out of the arena, pool comes out of the pages.
  mPages = std::make_unique<PageAllocator> (*mArena);
  mPool  = std::make_unique<PoolAllocator> (*mPages);
  if (mOptions.RealClock) {
    mClock = std::make_unique<RealEventClock> ();
  } else {
    mClock = std::make_unique<VirtualEventClock> ();
  }

  mTimeOfDay = std::make_unique<EventTimeOfDayClock> (*mClock);
  mEvents    = std::make_unique<EventService> (*mClock);
  mRuntime   = std::make_unique<HostRuntime> (mOptions.VariableFile, *mTimeOfDay,
                                              [this] (const HostResetRecord &Reset) {
                                                // The option may be empty, and calling an empty
                                                // std::function throws.
                                                if (mOptions.Reset) {
                                                  mOptions.Reset (Reset);
                                                }
                                              },
                                              [this] (std::string_view Message) { Tell (Message); });

  //
  // The tables come first: the handle database hands out pool buffers
  // through the boot services table.
  //
  EFI_STATUS  Status = BuildTables ();
  if (EFI_ERROR (Status)) {
    Error = "the arena has no room for the system tables";
    return Status;
  }

  HandleDatabaseHooks  HandleHooks;
  // The database gets the table's address here, while FillBootServices runs further down. It must
  // still run before CreateFirmwareImage, which makes the first call into the database.
  HandleHooks.PoolServices = mBootServices;
  // RaiseTpl must not be asked for a lower level than the current one. With the current level at
  // TPL_NOTIFY (16), a request for TPL_CALLBACK (8) becomes max (16, 8) = 16 and the level stays
  // where it is.
  HandleHooks.RaiseTpl     = [this] (EFI_TPL Tpl) { return mEvents->RaiseTpl (std::max (mEvents->CurrentTpl (), Tpl)); };
  HandleHooks.RestoreTpl   = [this] (EFI_TPL Tpl) { mEvents->RestoreTpl (Tpl); };
  HandleHooks.SignalEvent  = [this] (EFI_EVENT Event) { mEvents->SignalEvent (Event); };
  HandleHooks.CurrentImage = [this] { return CurrentImage (); };
  mHandles = std::make_unique<HandleDatabase> (std::move (HandleHooks));

  WireHooks ();
  FillBootServices ();
  Status = CreateFirmwareImage ();
  if (EFI_ERROR (Status)) {
    Error = "the firmware image handle cannot be made";
    return Status;
  }

  // Only possible now: the agent is the handle that CreateFirmwareImage has just made.
  mHandles->SetFirmwareAgent (mFirmwareImage);
  return EFI_SUCCESS;
}

VOID
HostFirmware::WireHooks ()
{
  EventHooks  &Hooks = mEvents->Hooks ();

  Hooks.CurrentImage = [this] { return CurrentImage (); };
  Hooks.ImageName    = [this] (EFI_HANDLE Image) { return ImageName (Image); };
  Hooks.Report       = [this] (std::string_view Line) { Tell (Line); };
  Hooks.EventClosed  = [this] (EFI_EVENT Event) {
                         if (mHandles != nullptr) {
                           mHandles->ForgetEvent (Event);
                         }
                       };
}

VOID
HostFirmware::Tell (
  std::string_view  Line
  ) const
{
  if (mOptions.Report) {
    mOptions.Report (Line);
  } else {
    // A string_view need not end in a null character, so the length goes along as the precision.
    std::fprintf (stderr, "%.*s\n", static_cast<int> (Line.size ()), Line.data ());
  }
}

VOID *
HostFirmware::PlatformAllocate (
  UINT32  MemoryType,
  UINTN   Size
  )
{
  VOID  *Buffer = nullptr;

  // The null owner keeps the block out of any image's account, whichever image is running.
  if (EFI_ERROR (mPool->AllocatePool (MemoryType, Size, &Buffer, nullptr))) {
    return nullptr;
  }

  return Buffer;
}

VOID
HostFirmware::PlatformFree (
  VOID  *Buffer
  )
{
  // Null is accepted so that failure paths can hand over copies that were never made, as LoadImage
  // does.
  if (Buffer != nullptr) {
    mPool->FreePool (Buffer);
  }
}

EFI_DEVICE_PATH_PROTOCOL *
HostFirmware::CopyDevicePath (
  const EFI_DEVICE_PATH_PROTOCOL  *Path
  )
{
  size_t  Size = DevicePathSize (Path);

  // Null stands both for a path without a usable size and for a full pool. A caller for whom no
  // path is a valid case must test its source as well as the result.
  if (Size == 0) {
    return nullptr;
  }

  VOID  *Copy = PlatformAllocate (EfiBootServicesData, Size);
  if (Copy != nullptr) {
    std::memcpy (Copy, Path, Size);
  }

  return static_cast<EFI_DEVICE_PATH_PROTOCOL *> (Copy);
}

EFI_HANDLE
HostFirmware::CurrentImage () const
{
  // The top entry decides. When image A calls LoadImage, the PlatformScope there pushes a null
  // entry and the answer is null; when the scope ends it is A again.
  return mRunning.empty () ? nullptr : mRunning.back ().Image;
}

bool
HostFirmware::IsImage (
  EFI_HANDLE  Handle
  ) const
{
  return FindImage (Handle) != nullptr;
}

HostFirmware::IMAGE_RECORD *
HostFirmware::FindImage (
  EFI_HANDLE  Handle
  ) const
{
  // The handle serves only as a key and is not dereferenced, so callers may pass any value, stale
  // handles included.
  auto  Found = mImages.find (Handle);

  return (Found == mImages.end ()) ? nullptr : Found->second.get ();
}

std::string
HostFirmware::ImageName (
  EFI_HANDLE  Handle
  ) const
{
  // Looks in mImageNames and not in mImages, so that messages can still name an image after it was
  // unloaded.
  auto  Found = mImageNames.find (Handle);

  if (Found != mImageNames.end ()) {
    return Found->second;
  }

  return HexText (reinterpret_cast<UINTN> (Handle));
}

EFI_LOADED_IMAGE_PROTOCOL *
HostFirmware::LoadedImageOf (
  EFI_HANDLE  Handle
  )
{
  IMAGE_RECORD  *Record = FindImage (Handle);

  return (Record == nullptr) ? nullptr : &Record->Info;
}

PlatformScope::PlatformScope (
  HostFirmware  &Firmware
  )
  : mFirmware (Firmware),
    mDepth (Firmware.mRunning.size ())
{
  // The null Start marks an entry with no StartImage frame to return to.
  mFirmware.mRunning.push_back ({ nullptr, nullptr });
}

PlatformScope::~PlatformScope ()
{
  // Cuts back to the depth recorded at construction instead of popping one entry, so entries still
  // lying above this scope's own go with it. Scopes must therefore end in reverse order.
  mFirmware.mRunning.resize (mDepth);
}

} // namespace Kov::Host
