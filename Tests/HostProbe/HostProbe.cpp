/** @file
  The steps of HostProbe.  Each prints one line "HostProbe: ..." with the
  status it ended with, and gives back everything it took, so that a strict
  run finds nothing left behind.
**/

#include "HostProbe.h"

#include <Guid/DxeServices.h>
#include <Guid/FileInfo.h>
#include <Guid/HobList.h>
#include <Hii/StringPackageBuilder.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/FileHandleLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Pi/PiHob.h>
#include <Protocol/LoadedImage.h>
#include <Protocol/SimpleFileSystem.h>
#include <Protocol/SimpleTextInEx.h>

namespace {

//
// The probe's strings, in two languages.  French is registered first, so
// that the English text shows that the platform language chose it, not the
// order of the packages.
//
enum : EFI_STRING_ID {
  // Both tables use the same identifiers, so a lookup names only the string and the language is
  // settled separately.
  STR_LANGUAGE_NAME = 1,
  STR_GREETING
};

inline constexpr KOV_STRING_DEFINITION  kEnglishStrings[] = {
  { STR_LANGUAGE_NAME, u"English" },
  { STR_GREETING, u"Hello from the probe's own string package" },
};

inline constexpr KOV_STRING_DEFINITION  kFrenchStrings[] = {
  { STR_LANGUAGE_NAME, u"Francais" },
  { STR_GREETING, u"Bonjour du paquet de chaines de la sonde" },
};

// Both packages are built at compile time and lie in static storage, so registering them needs no
// buffer that would have to be freed.
inline constexpr auto  kEnglishPackage = BuildStringPackage<"en-US", kEnglishStrings, STR_LANGUAGE_NAME> ();
inline constexpr auto  kFrenchPackage  = BuildStringPackage<"fr-FR", kFrenchStrings, STR_LANGUAGE_NAME> ();

constexpr EFI_GUID  gHostProbePackageListGuid = {
  0x2B7E5C14, 0x0A9D, 0x4F63, { 0xB1, 0x8E, 0x6D, 0x42, 0x0C, 0x97, 0x3A, 0x5F }
};

// A variable is found by its name and this GUID together; changing either starts the count of runs
// afresh.
constexpr EFI_GUID  gHostProbeVariableGuid = {
  0xC4D2A8E1, 0x7B36, 0x4E0F, { 0x9A, 0x51, 0x2E, 0x8C, 0x60, 0xF3, 0x14, 0xB7 }
};

#define HOST_PROBE_RUNS_VARIABLE  u"HostProbeRuns"

//
// The protocol the probe leaves installed when asked to leave things
// behind; it has no members.
//
constexpr EFI_GUID  gHostProbeLeftoverProtocolGuid = {
  0x9E0A6F3B, 0x21C4, 0x4D85, { 0xA7, 0x3D, 0x5B, 0x18, 0xE2, 0x6C, 0x90, 0x4F }
};

// Only its address matters: it serves as the interface pointer of the leftover protocol.
UINT8  mLeftoverInterface;

/// PoolFree of a buffer that a routine may have left null.
VOID
FreeIfAllocated (
  IN VOID  *Buffer
  )
{
  if (Buffer != NULL) {
    PoolFree (Buffer);
  }
}

/// The image's load options as a command line, or an empty text.
CONST CHAR16 *
LoadOptionsText (
  IN EFI_LOADED_IMAGE_PROTOCOL  *LoadedImage
  )
{
  CONST CHAR16  *Text = static_cast<CONST CHAR16 *> (LoadedImage->LoadOptions);
  // LoadOptionsSize is in bytes, so an odd last byte is dropped by the division.
  UINTN         Count = LoadedImage->LoadOptionsSize / sizeof (CHAR16);

  // StrnLenS gives Count when it meets no terminator. Ten bytes holding "abcd" and its NUL give 4
  // against a Count of 5 and are accepted; eight bytes without the NUL give 4 against 4 and count
  // as empty. The callers search and print up to a terminator, so they depend on this.
  if ((Text == NULL) || (Count == 0) || (StrnLenS (Text, Count) == Count)) {
    return u"";
  }

  return Text;
}

// Registers both packages, fetches the greeting and lists the languages, then frees the two texts
// and unregisters the packages. Only a missing greeting makes the step fail after registration; a
// missing language list is merely printed as "(none)".
EFI_STATUS
ProbeHiiString (
  IN EFI_HANDLE  ImageHandle
  )
{
  // The NULL at the end closes the variable list of packages.
  EFI_HII_HANDLE  HiiHandle = HiiRegisterPackages (&gHostProbePackageListGuid, ImageHandle, kFrenchPackage.Bytes,
                                                   kEnglishPackage.Bytes, NULL);

  if (HiiHandle == NULL) {
    ConsolePrintF (u"HostProbe: the string packages cannot be registered (%r)\r\n", EFI_OUT_OF_RESOURCES);
    return EFI_OUT_OF_RESOURCES;
  }

  // With no language given, the platform language decides which package answers.
  CHAR16  *Greeting = HiiFetchString (HiiHandle, STR_GREETING, NULL);
  CHAR8   *Languages = HiiListLanguages (HiiHandle);
  EFI_STATUS  Status = (Greeting != NULL) ? EFI_SUCCESS : EFI_NOT_FOUND;

  ConsolePrintF (u"HostProbe: HII string in the platform language (%r): %s [%a]\r\n", Status,
                 (Greeting != NULL) ? Greeting : u"(none)", (Languages != NULL) ? Languages : "(none)");
  FreeIfAllocated (Greeting);
  FreeIfAllocated (Languages);
  HiiUnregisterPackages (HiiHandle);
  return Status;
}

EFI_STATUS
ProbeVariable (
  VOID
  )
{
  UINT32  Runs   = 0;
  VOID    *Value = NULL;
  UINTN   Size   = 0;

  //
  // The count of runs lives in the variable store, so a second run with
  // the same store sees the first one's value.
  //
  if (!EFI_ERROR (ReadVariableAlloc (HOST_PROBE_RUNS_VARIABLE, &gHostProbeVariableGuid, &Value, &Size)) &&
      (Size == sizeof (Runs)))
  {
    // Reached only when the stored size fits; otherwise Runs stays 0 and this counts as run 1.
    CopyBytes (&Runs, Value, sizeof (Runs));
  }

  FreeIfAllocated (Value);
  Runs++;

  // Non-volatile storage is what lets the count outlive this run. Runtime access may only be asked
  // for together with boot service access.
  EFI_STATUS  Status = gRT->SetVariable (HOST_PROBE_RUNS_VARIABLE, &gHostProbeVariableGuid,
                                         EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS |
                                         EFI_VARIABLE_RUNTIME_ACCESS, sizeof (Runs), &Runs);
  if (!EFI_ERROR (Status)) {
    // The first buffer is already freed, so the pointer is cleared; otherwise a read that fails
    // without setting it would lead to a second free.
    Value  = NULL;
    Status = ReadVariableAlloc (HOST_PROBE_RUNS_VARIABLE, &gHostProbeVariableGuid, &Value, &Size);
    // The size is compared first, so that the byte comparison does not run past a shorter value.
    if (!EFI_ERROR (Status) && ((Size != sizeof (Runs)) || (CompareBytes (Value, &Runs, sizeof (Runs)) != 0))) {
      Status = EFI_VOLUME_CORRUPTED;
    }

    FreeIfAllocated (Value);
  }

  ConsolePrintF (u"HostProbe: variable round trip (%r): run %u\r\n", Status, Runs);
  return Status;
}

/// The simple file system of the device the probe was loaded from, else
/// the first one there is.
EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *
FindFileSystem (
  IN EFI_LOADED_IMAGE_PROTOCOL  *LoadedImage
  )
{
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL  *FileSystem = NULL;

  // The handle the image was loaded from comes first, so the file normally lands on the probe's
  // own volume.
  if (!EFI_ERROR (gBS->HandleProtocol (LoadedImage->DeviceHandle, &gEfiSimpleFileSystemProtocolGuid,
                                       reinterpret_cast<VOID **> (&FileSystem))))
  {
    return FileSystem;
  }

  EFI_HANDLE  *Handles = NULL;
  UINTN       Count    = 0;
  if (!EFI_ERROR (gBS->LocateHandleBuffer (ByProtocol, &gEfiSimpleFileSystemProtocolGuid, NULL, &Count, &Handles)) &&
      (Count > 0))
  {
    gBS->HandleProtocol (Handles[0], &gEfiSimpleFileSystemProtocolGuid, reinterpret_cast<VOID **> (&FileSystem));
  }

  // LocateHandleBuffer allocates the array of handles and leaves it to the caller to free.
  FreeIfAllocated (Handles);
  return FileSystem;
}

// Writes the text through one handle and checks it through a second one, so the comparison rests
// on what a fresh open finds. Root stays open and belongs to the caller.
EFI_STATUS
WriteAndReadBack (
  IN EFI_FILE_PROTOCOL  *Root
  )
{
  static CONST CHAR8  kText[] = HOST_PROBE_FILE_TEXT;
  SHELL_FILE_HANDLE   File    = NULL;
  CHAR8               Read[sizeof (kText)];
  // The terminator is not written: the array has 21 bytes and the file gets 20.
  UINTN               Size    = sizeof (kText) - 1;

  // The create mode also opens a file that already exists, so a second run on the same volume
  // writes over the first one's text.
  EFI_STATUS  Status = Root->Open (Root, &File, HOST_PROBE_FILE_NAME,
                                   EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, 0);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Status = WriteFile (File, &Size, const_cast<CHAR8 *> (kText));
  // Closed before the status is looked at, so that a failed write does not leave the handle open.
  FileProtocolClose (File);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  Status = Root->Open (Root, &File, HOST_PROBE_FILE_NAME, EFI_FILE_MODE_READ, 0);
  if (EFI_ERROR (Status)) {
    return Status;
  }

  UINT64  FileSize = 0;
  // Asks for 21 bytes, one more than expected, so a file that is too long shows in Size as well as
  // in FileSize.
  Size   = sizeof (Read);
  Status = GetFileSize (File, &FileSize);
  if (!EFI_ERROR (Status)) {
    Status = ReadFile (File, &Size, Read);
  }

  FileProtocolClose (File);
  // Both sizes are checked before the bytes, which keeps the comparison within the 20 bytes that
  // were read.
  if (!EFI_ERROR (Status) &&
      ((FileSize != sizeof (kText) - 1) || (Size != sizeof (kText) - 1) || (CompareBytes (Read, kText, Size) != 0)))
  {
    Status = EFI_VOLUME_CORRUPTED;
  }

  return Status;
}

EFI_STATUS
ProbeFile (
  IN EFI_LOADED_IMAGE_PROTOCOL  *LoadedImage
  )
{
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL  *FileSystem = FindFileSystem (LoadedImage);
  EFI_FILE_PROTOCOL                *Root       = NULL;
  // This status stands when no file system is found, and it also keeps the null Root from being
  // used.
  EFI_STATUS                       Status      = EFI_NOT_FOUND;

  if (FileSystem != NULL) {
    Status = FileSystem->OpenVolume (FileSystem, &Root);
  }

  if (!EFI_ERROR (Status)) {
    Status = WriteAndReadBack (Root);
    // The volume is closed whether or not the write and read worked.
    Root->Close (Root);
  }

  ConsolePrintF (u"HostProbe: file %s written and read back (%r)\r\n", HOST_PROBE_FILE_NAME, Status);
  return Status;
}

EFI_STATUS
ProbeTables (
  VOID
  )
{
  VOID        *HobList     = NULL;
  VOID        *DxeServices = NULL;
  EFI_STATUS  Status       = FindConfigTable (&gEfiHobListGuid, &HobList);

  if (!EFI_ERROR (Status)) {
    Status = FindConfigTable (&gEfiDxeServicesTableGuid, &DxeServices);
  }

  // The hand-off HOB has to come first in a HOB list, so its type shows that the table really
  // points at one. The status is tested first because HobList may be null after a failed lookup.
  if (!EFI_ERROR (Status) &&
      (static_cast<EFI_HOB_GENERIC_HEADER *> (HobList)->HobType != EFI_HOB_TYPE_HANDOFF))
  {
    Status = EFI_NOT_FOUND;
  }

  ConsolePrintF (u"HostProbe: HOB list and DXE services table (%r), firmware %s revision 0x%08x\r\n", Status,
                 gST->FirmwareVendor, gST->FirmwareRevision);
  return Status;
}

// Does nothing with the key; key registration simply needs a function to call.
EFI_STATUS EFIAPI
IgnoreKey (
  IN EFI_KEY_DATA  *KeyData
  )
{
  return EFI_SUCCESS;
}

/// Takes one of everything the platform's end-of-run report looks for and
/// gives none of it back.
VOID
LeaveThingsBehind (
  VOID
  )
{
  VOID                               *Buffer = NULL;
  EFI_EVENT                          Event   = NULL;
  EFI_HANDLE                         Handle  = NULL;
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL  *TextInEx = NULL;
  VOID                               *Notify   = NULL;
  EFI_KEY_DATA                       Key;

  // The results here are not checked, and the closing message is printed whatever they were.
  gBS->AllocatePool (EfiBootServicesData, 32, &Buffer);
  gBS->CreateEvent (0, 0, NULL, NULL, &Event);
  gBS->InstallProtocolInterface (&Handle, &gHostProbeLeftoverProtocolGuid, EFI_NATIVE_INTERFACE, &mLeftoverInterface);
  if (!EFI_ERROR (gBS->HandleProtocol (gST->ConsoleInHandle, &gEfiSimpleTextInputExProtocolGuid,
                                       reinterpret_cast<VOID **> (&TextInEx))))
  {
    // Zeroed shift and toggle states place no condition on them, so the registration asks for 'q'
    // alone.
    ZeroBytes (&Key, sizeof (Key));
    Key.Key.UnicodeChar = u'q';
    TextInEx->RegisterKeyNotify (TextInEx, &Key, IgnoreKey, &Notify);
  }

  ConsolePrintF (u"HostProbe: left a pool buffer, an event, a protocol and a key notification behind\r\n");
}

/// Echoes every key that comes, for as long as keys come: a run with this
/// step ends when the platform sees that no key will come any more.
VOID
EchoKeys (
  VOID
  )
{
  for ( ; ;) {
    UINTN          Index = 0;
    EFI_INPUT_KEY  Key;

    gBS->WaitForEvent (1, &gST->ConIn->WaitForKey, &Index);
    // A signalled event does not guarantee a key, so a failed read prints nothing and the loop
    // waits again.
    if (!EFI_ERROR (gST->ConIn->ReadKeyStroke (gST->ConIn, &Key))) {
      ConsolePrintF (u"HostProbe: key char 0x%04x scan 0x%04x\r\n", Key.UnicodeChar, Key.ScanCode);
    }
  }
}

} // namespace

// Reads the load options, runs the four steps, then acts on the words "leave", "keys" and "reset"
// in that order. The result is EFI_SUCCESS or the status of the last step that failed.
EFI_STATUS
HostProbeRun (
  IN EFI_HANDLE  ImageHandle
  )
{
  EFI_LOADED_IMAGE_PROTOCOL  *LoadedImage = NULL;
  EFI_STATUS                 Status       = gBS->HandleProtocol (ImageHandle, &gEfiLoadedImageProtocolGuid,
                                                                 reinterpret_cast<VOID **> (&LoadedImage));

  ConsolePrintF (u"HostProbe: started (%r)\r\n", Status);
  // Everything below reads LoadedImage, so without it the probe cannot go on.
  if (EFI_ERROR (Status)) {
    return Status;
  }

  CONST CHAR16  *Options = LoadOptionsText (LoadedImage);
  ConsolePrintF (u"HostProbe: load options: %s\r\n", Options);

  //
  // "assert" among the arguments stops the probe at an assertion, which
  // ends the run.
  //
  BOOLEAN  AssertionWanted = (BOOLEAN)(StrStr (Options, u" assert") != NULL);
  ASSERT (!AssertionWanted);

  DEBUG ((DEBUG_INFO, "HostProbe: debug port works, image at %p\n", LoadedImage->ImageBase));

  // The braces evaluate the calls from left to right, and each step runs even if one before it
  // failed. If the string and file steps both fail, the loop below leaves the file step's status.
  EFI_STATUS  Steps[] = {
    ProbeTables (),
    ProbeHiiString (ImageHandle),
    ProbeVariable (),
    ProbeFile (LoadedImage),
  };

  for (EFI_STATUS Step : Steps) {
    if (EFI_ERROR (Step)) {
      Status = Step;
    }
  }

  // The leading space means a word counts only after another one, so the first word of the options
  // is not matched. The rest of the word is not checked: " leaves" matches too.
  if (StrStr (Options, u" leave") != NULL) {
    LeaveThingsBehind ();
  }

  // EchoKeys has no way out of its loop, so with "keys" given neither the reset nor the final line
  // is reached.
  if (StrStr (Options, u" keys") != NULL) {
    EchoKeys ();
  }

  if (StrStr (Options, u" reset") != NULL) {
    // Reset data starts with a terminated string, and its size is in bytes: 17 characters and the
    // NUL make 36.
    static CONST CHAR16  kResetText[] = u"the probe is done";
    gRT->ResetSystem (EfiResetShutdown, Status, sizeof (kResetText), const_cast<CHAR16 *> (kResetText));
  }

  ConsolePrintF (u"HostProbe: done (%r)\r\n", Status);
  return Status;
}
