/** @file
  Putting the platform together: the firmware core, the outside protocols,
  the storage, the consoles and the language variables.
**/

#include "RunnerPlatform.h"

#include <Guid/GlobalVariable.h>
#include <Protocol/BlockIo.h>
#include <Protocol/DevicePath.h>
#include <Protocol/SimpleFileSystem.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace Kov::Host {

namespace {

//
// The device a host file that lies on no volume is loaded from: a vendor
// hardware node of the platform's, so that every image has a device with a
// device path.
//
constexpr EFI_GUID  kLaunchDeviceGuid = {
  0x6A1F3C2E, 0x54B8, 0x4D07, { 0x9C, 0x2A, 0x81, 0x3E, 0x77, 0x0B, 0xD5, 0x41 }
};

//
// What a platform of this kind offers and chooses at first boot.
//
struct LANGUAGE_VARIABLE {
  const CHAR16    *Name;
  const char      *Value;
  UINT32          Attributes;
  bool            KeepExisting;     // a choice the user may have changed
};

// The UEFI rules allow runtime access only together with boot-service access, so both sets carry
// the pair. The second set adds storage that outlives the run.
constexpr UINT32  kVolatileAttributes    = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32  kNonVolatileAttributes = EFI_VARIABLE_NON_VOLATILE | kVolatileAttributes;

// The lists of supported codes are written at every start, while the two chosen languages are
// written only when the store does not hold them yet. Each setting stands in two forms, the newer
// language tag ("en-US") and the older three-letter code ("eng"), because images may look for
// either.
constexpr LANGUAGE_VARIABLE  kLanguageVariables[] = {
  { u"PlatformLangCodes", "en-US", kVolatileAttributes, false },
  { u"LangCodes", "eng", kVolatileAttributes, false },
  { u"PlatformLang", "en-US", kNonVolatileAttributes, true },
  { u"Lang", "eng", kNonVolatileAttributes, true },
};

// Builds a new device path by cutting off the final end node, appending a media file-path node for
// Name and closing the path again. DevicePath must end in an end-entire node, since that many
// bytes are dropped without looking at them. The result owns its bytes, so the input path stays as
// it was.
std::vector<UINT8>
WithFileNode (
  const VOID            *DevicePath,
  const std::u16string  &Name
  )
{
  const auto          *Start = static_cast<const UINT8 *> (DevicePath);
  std::vector<UINT8>  Path (Start, Start + DevicePathSize (DevicePath) - END_DEVICE_PATH_LENGTH);
  // The node's length covers its 4-byte header and the name with its terminating NUL. For
  // "\A.EFI", 6 characters, that is 4 + 7 * 2 = 18 bytes, stored low byte first as 18, 0.
  size_t              Length = sizeof (EFI_DEVICE_PATH_PROTOCOL) + (Name.size () + 1) * sizeof (CHAR16);

  Path.insert (Path.end (), { MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, static_cast<UINT8> (Length),
                              static_cast<UINT8> (Length >> 8) });
  for (CHAR16 Character : Name) {
    Path.push_back (static_cast<UINT8> (Character));
    Path.push_back (static_cast<UINT8> (Character >> 8));
  }

  // The first two zeros are the name's terminating NUL, already counted in Length; the other four
  // bytes are the new end node.
  Path.insert (Path.end (), { 0, 0, END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, END_DEVICE_PATH_LENGTH, 0 });
  return Path;
}

/// The path of File below Folder with '\' separators and a leading '\',
/// or nothing when File does not lie below Folder.
std::optional<std::u16string>
PathBelow (
  const std::filesystem::path  &Folder,
  const std::filesystem::path  &File
  )
{
  // The comparison is purely textual and does not touch the disk, so links and ".." must be
  // resolved beforehand. That is why both the volume folders and the file are made canonical
  // before they get here. With folder /a/b, the file /a/b/EFI/x.efi gives EFI/x.efi, and from that
  // "\EFI\x.efi".
  std::filesystem::path  Relative = File.lexically_relative (Folder);

  // A file outside the folder starts with "..", the folder itself gives ".", and two paths that
  // cannot be related give an empty result.
  if (Relative.empty () || (*Relative.begin () == "..") || (*Relative.begin () == ".")) {
    return std::nullopt;
  }

  std::u16string  Path;
  for (const std::filesystem::path &Part : Relative) {
    Path += u"\\" + Utf16FromUtf8 (Part.string ());
  }

  return Path;
}

// The notification of the periodic poll timer. Context is a plain pointer to the console, so the
// timer has to be closed before the console is destroyed.
VOID EFIAPI
PollConsole (
  EFI_EVENT  Event,
  VOID       *Context
  )
{
  static_cast<HostConsole *> (Context)->Poll ();
}

} // namespace

// On failure the half-built platform is destroyed on the way out and the caller gets null with the
// reason in Error. The destructor must therefore cope with members that were never set.
std::unique_ptr<RunnerPlatform>
RunnerPlatform::Create (
  const RUNNER_OPTIONS  &Options,
  std::string           &Error
  )
{
  // The constructor is private, which rules out std::make_unique here.
  std::unique_ptr<RunnerPlatform>  Platform (new RunnerPlatform (Options));

  if (EFI_ERROR (Platform->Initialize (Error))) {
    return nullptr;
  }

  return Platform;
}

RunnerPlatform::~RunnerPlatform ()
{
  // The timer goes first because its notification still points at the console. Both pointers can
  // be null when Initialize stopped early.
  if ((mPollTimer != nullptr) && (mFirmware != nullptr)) {
    mFirmware->Events ().CloseEvent (mPollTimer);
  }

  // The firmware goes last: the hooks given to the console refer to its event service, the volumes
  // signal events through it, and the services were created on its boot services.
  mConsole.reset ();
  mBlockImages.clear ();
  mVolumes.clear ();
  mDevicePaths.reset ();
  mCollation.reset ();
  mConfigRouting.reset ();
  mHii.reset ();
  mFirmware.reset ();
}

VOID
RunnerPlatform::Say (
  std::string_view  Line
  )
{
  // A string_view need not end in a NUL, so the length is passed as the precision.
  std::fprintf (stderr, "%s%.*s\n", kRunnerLogPrefix, static_cast<int> (Line.size ()), Line.data ());
}

// Builds the platform in order of dependence: the firmware core first, then the protocols, the
// storage and the consoles, which are all installed through it, and last the language variables.
// The first failure ends it with a reason in Error.
EFI_STATUS
RunnerPlatform::Initialize (
  std::string  &Error
  )
{
  // Automatic needs both ends to be terminals, so piping either standard input or standard output
  // makes the run headless. The decision is written back to mOptions, and InstallConsole then sees
  // only Terminal or Headless.
  bool  Terminal = (mOptions.Console == CONSOLE_CHOICE::Terminal) ||
                   ((mOptions.Console == CONSOLE_CHOICE::Automatic) && isatty (STDIN_FILENO) && isatty (STDOUT_FILENO));

  mOptions.Console = Terminal ? CONSOLE_CHOICE::Terminal : CONSOLE_CHOICE::Headless;

  HostFirmwareOptions  FirmwareOptions;
  // Only a terminal run asks for the real clock, as a person is there to wait.
  FirmwareOptions.RealClock    = Terminal;
  FirmwareOptions.VariableFile = mOptions.VariableStore;
  FirmwareOptions.Report       = Say;
  FirmwareOptions.Reset        = [this] (const HostResetRecord &Reset) {
                                   static constexpr const char  *kTypes[] = { "cold", "warm", "shutdown",
                                                                              "platform specific" };
                                   UINT32  Type;
                                   static_assert (sizeof (Type) == sizeof (Reset.Type));
                                   // An image can pass a reset type outside the enumeration, so
                                   // the raw value is copied into an integer and checked against
                                   // the table before use. Type 2 reads "shutdown"; type 7 reads
                                   // "unknown type".
                                   std::memcpy (&Type, &Reset.Type, sizeof (Type));
                                   std::string  Line = std::string ("reset (") +
                                                       (Type < ARRAY_SIZE (kTypes) ? kTypes[Type] : "unknown type") +
                                                       "), status " + StatusText (Reset.Status);
                                   if (!Reset.Text ().empty ()) {
                                     Line += ": " + Utf8FromUtf16 (Reset.Text ());
                                   }

                                   // EndRun does not come back, so the image that asked for the
                                   // reset never continues after its call.
                                   EndRun (RUN_END::Reset, Line);
                                 };
  if (mOptions.FirmwareVendor.has_value ()) {
    FirmwareOptions.FirmwareVendor = *mOptions.FirmwareVendor;
  }

  if (mOptions.FirmwareRevision.has_value ()) {
    FirmwareOptions.FirmwareRevision = *mOptions.FirmwareRevision;
  }

  mFirmware = HostFirmware::Create (std::move (FirmwareOptions), Error);
  if (mFirmware == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }

  if (!mOptions.DebugLog.empty () && EFI_ERROR (mFirmware->Hardware ().Log ().OpenFile (mOptions.DebugLog, Error))) {
    return EFI_DEVICE_ERROR;
  }

  EFI_STATUS  Status = InstallServices ();
  if (EFI_ERROR (Status)) {
    // InstallServices reports only a status, so the text is made here. The storage and console
    // steps fill in Error themselves.
    Error = "the platform's protocols cannot be installed (" + StatusText (Status) + ")";
    return Status;
  }

  Status = InstallStorage (Error);
  if (!EFI_ERROR (Status)) {
    Status = InstallConsole (Error);
  }

  if (EFI_ERROR (Status)) {
    return Status;
  }

  // A variable that cannot be set is logged and does not stop the platform from starting.
  SetLanguageVariables ();
  return EFI_SUCCESS;
}

// Puts all Pairs on one fresh handle. The null handle is what asks the boot service to create one,
// so a caller may reuse the same variable and still get a new handle each time. The handle
// database keeps the interface pointers, so the objects behind them must stay where they are while
// installed.
EFI_STATUS
RunnerPlatform::InstallOnNewHandle (
  EFI_HANDLE                           &Handle,
  std::initializer_list<ProtocolPair>  Pairs
  )
{
  PlatformScope  Scope (*mFirmware);

  Handle = nullptr;
  return mFirmware->Handles ().InstallMultipleProtocolInterfaces (&Handle, std::span<const ProtocolPair> (Pairs));
}

EFI_STATUS
RunnerPlatform::InstallServices ()
{
  // The protocols installed below point into these objects, which is why they are members and not
  // locals.
  mHii           = std::make_unique<HiiDatabase> ();
  mConfigRouting = std::make_unique<HiiConfigRouting> (mFirmware->BootServices ());
  mCollation     = std::make_unique<UnicodeCollation> ();
  mDevicePaths   = std::make_unique<DevicePathServices> (mFirmware->BootServices ());

  EFI_HANDLE  Handle = nullptr;
  // The database, the strings and the configuration routing share one handle; the two collation
  // versions get a handle each, and the device-path protocols share another. After a failure the
  // remaining steps are skipped and the first bad status is returned.
  EFI_STATUS  Status = InstallOnNewHandle (Handle, {
                                             { &gEfiHiiDatabaseProtocolGuid, mHii->DatabaseProtocol () },
                                             { &gEfiHiiStringProtocolGuid, mHii->StringProtocol () },
                                             { &gEfiHiiConfigRoutingProtocolGuid, mConfigRouting->Protocol () },
                                           });
  if (!EFI_ERROR (Status)) {
    Status = InstallOnNewHandle (Handle, { { &gEfiUnicodeCollationProtocolGuid, &mCollation->Original } });
  }

  if (!EFI_ERROR (Status)) {
    Status = InstallOnNewHandle (Handle, { { &gEfiUnicodeCollation2ProtocolGuid, &mCollation->Version2 } });
  }

  if (!EFI_ERROR (Status)) {
    Status = InstallOnNewHandle (Handle, {
                                   { &gEfiDevicePathUtilitiesProtocolGuid, &mDevicePaths->Utilities },
                                   { &gEfiDevicePathToTextProtocolGuid, &mDevicePaths->ToText },
                                   { &gEfiDevicePathFromTextProtocolGuid, &mDevicePaths->FromText },
                                 });
  }

  if (EFI_ERROR (Status)) {
    return Status;
  }

  //
  // VenHw(launch GUID): the device of images loaded from outside every
  // volume.
  //
  mLaunchPath = { HARDWARE_DEVICE_PATH, HW_VENDOR_DP, sizeof (VENDOR_DEVICE_PATH), 0 };
  // The GUID is appended in its memory layout, as a vendor node stores it. Header and GUID make 4
  // + 16 = 20 bytes, and the end node brings the path to 24.
  mLaunchPath.insert (mLaunchPath.end (), reinterpret_cast<const UINT8 *> (&kLaunchDeviceGuid),
                      reinterpret_cast<const UINT8 *> (&kLaunchDeviceGuid) + sizeof (EFI_GUID));
  mLaunchPath.insert (mLaunchPath.end (), { END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE,
                                            END_DEVICE_PATH_LENGTH, 0 });
  // The handle refers to the vector's own buffer, so mLaunchPath must not be changed or resized
  // from here on.
  return InstallOnNewHandle (mLaunchDevice, { { &gEfiDevicePathProtocolGuid, mLaunchPath.data () } });
}

// Folders and images share one port count, taken from their position in the options: "--fs A --blk
// B --fs C" gives ports 0, 1 and 2. The first device that cannot be opened or installed ends the
// loop.
EFI_STATUS
RunnerPlatform::InstallStorage (
  std::string  &Error
  )
{
  for (size_t Port = 0; Port < mOptions.Storage.size (); Port++) {
    const STORAGE_OPTION  &Storage = mOptions.Storage[Port];
    EFI_HANDLE            Handle   = nullptr;
    EFI_STATUS            Status;

    if (Storage.Kind == STORAGE_KIND::Folder) {
      FolderVolumeOptions  Options;
      Options.Folder      = Storage.Path;
      Options.Port        = static_cast<UINT16> (Port);
      Options.SignalEvent = [this] (EFI_EVENT Event) { mFirmware->Events ().SignalEvent (Event); };

      std::unique_ptr<FolderVolume>  Volume = FolderVolume::Open (std::move (Options), Error);
      if (Volume == nullptr) {
        Error = "--fs " + Storage.Path + ": " + Error;
        return EFI_NOT_FOUND;
      }

      // The interface pointers stay valid when Volume is moved into mVolumes below, because only
      // the ownership moves and the object keeps its address, even when the vector grows.
      Status = InstallOnNewHandle (Handle, {
                                     { &gEfiSimpleFileSystemProtocolGuid, Volume->FileSystem () },
                                     { &gEfiDevicePathProtocolGuid, Volume->DevicePath () },
                                   });
      // The volume is stored before Status is looked at, so the platform owns it whether or not
      // the installation worked. The canonical folder is what LoadHostImage compares files with.
      mVolumes.push_back ({ std::filesystem::canonical (Storage.Path), std::move (Volume) });
    } else {
      BlockImageOptions  Options;
      Options.Path = Storage.Path;
      Options.Port = static_cast<UINT16> (Port);

      std::unique_ptr<BlockImage>  Image = BlockImage::Open (std::move (Options), Error);
      if (Image == nullptr) {
        Error = "--blk " + Storage.Path + ": " + Error;
        return EFI_NOT_FOUND;
      }

      // An image file offers only block access here, with no file system of its own, and
      // LoadHostImage does not search it.
      Status = InstallOnNewHandle (Handle, {
                                     { &gEfiBlockIoProtocolGuid, Image->BlockIo () },
                                     { &gEfiDevicePathProtocolGuid, Image->DevicePath () },
                                   });
      mBlockImages.push_back (std::move (Image));
    }

    if (EFI_ERROR (Status)) {
      Error = Storage.Path + ": the device cannot be installed (" + StatusText (Status) + ")";
      return Status;
    }
  }

  return EFI_SUCCESS;
}

// Creates the console with its event hooks, connects the waiting hooks, starts the poll timer,
// installs the protocols and finally enters the consoles in the system table. The console must
// exist before the timer is created, which takes its pointer as context.
EFI_STATUS
RunnerPlatform::InstallConsole (
  std::string  &Error
  )
{
  EventService        &Events = mFirmware->Events ();
  HOST_CONSOLE_HOOKS  Hooks;

  Hooks.CreateWaitEvent = [&Events] (EFI_EVENT_NOTIFY Notify, VOID *Context) {
                            EFI_EVENT  Event = nullptr;
                            // The status is dropped because Event stays null when creation fails,
                            // and that null is what the console receives.
                            Events.CreatePlatformEvent (EVT_NOTIFY_WAIT, TPL_NOTIFY, Notify, Context, nullptr, &Event);
                            return Event;
                          };
  Hooks.SignalEvent   = [&Events] (EFI_EVENT Event) { Events.SignalEvent (Event); };
  Hooks.CloseEvent    = [&Events] (EFI_EVENT Event) { Events.CloseEvent (Event); };
  Hooks.AtNotifyLevel = [&Events] (const std::function<void ()> &Call) {
                          // RaiseTpl must not be asked for a lower level, hence the maximum. A
                          // caller at level 4 runs Call at TPL_NOTIFY, 16; a caller already at 31
                          // stays there. The old level is restored in both cases.
                          EFI_TPL  Old = Events.RaiseTpl (std::max<EFI_TPL> (Events.CurrentTpl (), TPL_NOTIFY));
                          Call ();
                          Events.RestoreTpl (Old);
                        };

  HOST_CONSOLE_OPTIONS  Options;
  if (mOptions.Console == CONSOLE_CHOICE::Terminal) {
    Options.InputFd  = STDIN_FILENO;
    Options.OutputFd = STDOUT_FILENO;
    mConsole         = HostConsole::CreateTerminal (std::move (Hooks), std::move (Options), Error);
    if (mConsole == nullptr) {
      Error = "the terminal cannot be used: " + Error;
      return EFI_DEVICE_ERROR;
    }
  } else {
    // The key script belongs to headless runs; a terminal run does not read it. Binary mode hands
    // its bytes over unchanged.
    if (!mOptions.KeyScript.empty ()) {
      std::ifstream  Script (mOptions.KeyScript, std::ios::binary);
      if (!Script) {
        Error = "--keys " + mOptions.KeyScript + ": the file cannot be read";
        return EFI_NOT_FOUND;
      }

      Options.KeyScript.assign (std::istreambuf_iterator<char> (Script), std::istreambuf_iterator<char> ());
    }

    Options.InputFd  = STDIN_FILENO;
    Options.OutputFd = STDOUT_FILENO;
    mConsole         = HostConsole::CreateHeadless (std::move (Hooks), std::move (Options));
  }

  Events.Hooks ().WaitForInput = [this] (UINT64 Timeout) {
                                   bool  Arrived = mConsole->WaitForInput (Timeout);
                                   // The question is asked only after the wait brought nothing, so
                                   // a key that did arrive is delivered first. When no end is
                                   // possible, EndRun leaves from here and the image's wait never
                                   // returns.
                                   if (!Arrived && WaitCanNeverEnd ()) {
                                     EndRun (RUN_END::InputExhausted, mFirmware->ImageName (mFirmware->CurrentImage ()) +
                                                                      " waits for a key, and no more keys will come");
                                   }

                                   return Arrived;
                                 };

  //
  // On the virtual clock an image that polls for a break key lets no time
  // pass for the poll timer; its polling lets the keys arrive instead.
  //
  Events.Hooks ().Polling       = [this] {
                                    // The null check covers calls outside the console's lifetime.
                                    // On the real clock the periodic timer does this work.
                                    if ((mConsole != nullptr) && mFirmware->Clock ().IsVirtual ()) {
                                      mConsole->Poll ();
                                    }
                                  };
  Events.Hooks ().WaitNeverEnds = [this] {
                                    EndRun (RUN_END::InputExhausted, mFirmware->ImageName (mFirmware->CurrentImage ()) +
                                                                     " waits for an event that nothing will signal");
                                  };

  //
  // Keys, and the notifications they trigger, arrive while images run
  // without reading them.
  //
  EFI_STATUS  Status = Events.CreatePlatformEvent (EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, PollConsole,
                                                   mConsole.get (), nullptr, &mPollTimer);
  if (!EFI_ERROR (Status)) {
    // With a period of ten timer ticks, keys arrive even when the running image never reads them.
    Status = Events.SetTimer (mPollTimer, TimerPeriodic, kConsolePollPeriod);
  }

  EFI_HANDLE  InHandle  = nullptr;
  EFI_HANDLE  OutHandle = nullptr;
  if (!EFI_ERROR (Status)) {
    Status = InstallOnNewHandle (InHandle, {
                                   { &gEfiSimpleTextInProtocolGuid, mConsole->TextIn () },
                                   { &gEfiSimpleTextInputExProtocolGuid, mConsole->TextInEx () },
                                 });
  }

  if (!EFI_ERROR (Status)) {
    // Output gets a handle of its own, separate from the two input protocols.
    Status = InstallOnNewHandle (OutHandle, { { &gEfiSimpleTextOutProtocolGuid, mConsole->TextOut () } });
  }

  if (EFI_ERROR (Status)) {
    Error = "the consoles cannot be installed (" + StatusText (Status) + ")";
    return Status;
  }

  // The output handle and interface appear twice because standard error shares the screen with
  // normal output.
  mConsoles = { InHandle, mConsole->TextIn (), OutHandle, mConsole->TextOut (), OutHandle, mConsole->TextOut () };
  mFirmware->SetConsoles (mConsoles);
  return EFI_SUCCESS;
}

bool
RunnerPlatform::WaitCanNeverEnd ()
{
  // On the real clock a person may still type, and unread input may still arrive, so neither case
  // counts as endless.
  if (!mFirmware->Clock ().IsVirtual () || !mConsole->InputExhausted ()) {
    return false;
  }

  for (const OPEN_EVENT &Event : mFirmware->Events ().OpenEvents ()) {
    // Only timers with an owner count, since one of those could still wake an image. The
    // platform's poll timer is periodic and stays armed; if it counted, this method could never
    // return true.
    if ((Event.Owner != nullptr) && Event.TimerArmed) {
      return false;
    }
  }

  return true;
}

VOID
RunnerPlatform::SetLanguageVariables ()
{
  VariableStore  &Variables = mFirmware->Runtime ().Variables ();

  for (const LANGUAGE_VARIABLE &Variable : kLanguageVariables) {
    UINTN  Size = 0;
    // Asking with a size of 0 and no buffer is a test for existence: a stored value answers
    // EFI_BUFFER_TOO_SMALL and is kept. Any other answer leads to the default being written.
    if (Variable.KeepExisting &&
        (Variables.GetVariable (Variable.Name, &gEfiGlobalVariableGuid, nullptr, &Size, nullptr) == EFI_BUFFER_TOO_SMALL))
    {
      continue;
    }

    std::string  Value (Variable.Value);
    // The size includes the terminating NUL, so "en-US" is stored as 6 bytes and "eng" as 4.
    EFI_STATUS   Status = Variables.SetVariable (Variable.Name, &gEfiGlobalVariableGuid, Variable.Attributes,
                                                 Value.size () + 1, Value.c_str ());
    if (EFI_ERROR (Status)) {
      Say ("the variable " + Utf8FromUtf16 (Variable.Name) + " cannot be set (" + StatusText (Status) + ")");
    }
  }
}

EFI_STATUS
RunnerPlatform::LoadHostImage (
  const std::string  &Path,
  EFI_HANDLE         &Image,
  std::string        &Error
  )
{
  std::error_code        Problem;
  // Links are resolved here, so a link inside a volume folder that points elsewhere counts as
  // lying outside. The form with an error code reports a missing file without throwing.
  std::filesystem::path  File = std::filesystem::canonical (Path, Problem);

  if (Problem) {
    Error = Path + ": " + Problem.message ();
    return EFI_NOT_FOUND;
  }

  EFI_STATUS  Status  = EFI_NOT_FOUND;
  bool        OnVolume = false;

  Image = nullptr;
  // The folders are tried in command-line order and the first that contains the file wins, even
  // when a later one lies deeper.
  for (const VOLUME &Volume : mVolumes) {
    std::optional<std::u16string>  Below = PathBelow (Volume.Folder, File);
    if (Below.has_value ()) {
      std::vector<UINT8>  DevicePath = WithFileNode (Volume.Volume->DevicePath (), *Below);
      // No buffer is passed, so the image is read through the volume's file system by its device
      // path.
      Status = mFirmware->LoadImage (FALSE, mFirmware->FirmwareImage (),
                                     reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *> (DevicePath.data ()), nullptr, 0,
                                     &Image);
      OnVolume = true;
      break;
    }
  }

  // The test is OnVolume and not Status: a file that lies on a volume but fails to load there
  // keeps that error and is not tried again from a buffer.
  if (!OnVolume) {
    std::ifstream  Stream (File, std::ios::binary);
    if (!Stream) {
      Error = Path + ": the file cannot be read";
      return EFI_NOT_FOUND;
    }

    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<UINT8>  Bytes ((std::istreambuf_iterator<char> (Stream)), std::istreambuf_iterator<char> ());
    // Only the file name goes into the path, so /tmp/x/a.efi appears as "\a.efi" on the launch
    // device, without its host folders.
    std::vector<UINT8>  DevicePath = WithFileNode (mLaunchPath.data (), u"\\" + Utf16FromUtf8 (File.filename ().string ()));
    Status = mFirmware->LoadImage (FALSE, mFirmware->FirmwareImage (),
                                   reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *> (DevicePath.data ()), Bytes.data (),
                                   Bytes.size (), &Image);
  }

  if (EFI_ERROR (Status)) {
    Error = Path + ": LoadImage: " + StatusText (Status);
  }

  return Status;
}

} // namespace Kov::Host
