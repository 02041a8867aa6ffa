/** @file
  The fake UEFI firmware of the host unit tests.
**/

#include "FakeUefi.h"

#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace Kov::Test {

namespace {

// Provides in-memory boot services, runtime services and a text console, and points the global
// table variables at them while a FakeUefi object lives. Code under test calls through the tables;
// the thunks of stateful services find the active object with Current and call its method of the
// same name, which works on that object's pool, handle, protocol, configuration table and variable
// records. Services without an implementation answer EFI_UNSUPPORTED, or do nothing where they
// return no value. Objects may be nested but must end in reverse order, because each one restores
// the globals it found.
FakeUefi  *mCurrent;

constexpr CHAR16  kFirmwareVendor[] = u"Vorl unit-test firmware";

//
// Services without a working default.  The template arguments are deduced
// from the table member the function is stored in.
//
template <typename... ARGS>
EFI_STATUS EFIAPI
UnsupportedService (
  ARGS...
  )
{
  return EFI_UNSUPPORTED;
}

template <typename... ARGS>
VOID EFIAPI
IgnoredService (
  ARGS...
  )
{
}

// A parameter pack cannot be deduced from a C variadic signature, so the two services that take
// "..." need functions of their own instead of UnsupportedService.
EFI_STATUS EFIAPI
UnsupportedMultipleInterfaces (
  EFI_HANDLE  *,
  ...
  )
{
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI
UnsupportedUninstallMultipleInterfaces (
  EFI_HANDLE,
  ...
  )
{
  return EFI_UNSUPPORTED;
}

//
// Thunks from the tables to the fake's working services.
//
EFI_TPL EFIAPI
ThunkRaiseTpl (
  EFI_TPL  NewTpl
  )
{
  return FakeUefi::Current ().RaiseTPL (NewTpl);
}

VOID EFIAPI
ThunkRestoreTpl (
  EFI_TPL  OldTpl
  )
{
  FakeUefi::Current ().RestoreTPL (OldTpl);
}

EFI_STATUS EFIAPI
ThunkAllocatePool (
  EFI_MEMORY_TYPE  PoolType,
  UINTN            Size,
  VOID             **Buffer
  )
{
  return FakeUefi::Current ().AllocatePool (PoolType, Size, Buffer);
}

EFI_STATUS EFIAPI
ThunkFreePool (
  VOID  *Buffer
  )
{
  return FakeUefi::Current ().FreePool (Buffer);
}

EFI_STATUS EFIAPI
ThunkInstallProtocolInterface (
  EFI_HANDLE          *Handle,
  CONST EFI_GUID      *Protocol,
  EFI_INTERFACE_TYPE  InterfaceType,
  VOID                *Interface
  )
{
  return FakeUefi::Current ().InstallProtocolInterface (Handle, Protocol, InterfaceType, Interface);
}

EFI_STATUS EFIAPI
ThunkUninstallProtocolInterface (
  EFI_HANDLE      Handle,
  CONST EFI_GUID  *Protocol,
  VOID            *Interface
  )
{
  return FakeUefi::Current ().UninstallProtocolInterface (Handle, Protocol, Interface);
}

EFI_STATUS EFIAPI
ThunkHandleProtocol (
  EFI_HANDLE      Handle,
  CONST EFI_GUID  *Protocol,
  VOID            **Interface
  )
{
  return FakeUefi::Current ().HandleProtocol (Handle, Protocol, Interface);
}

EFI_STATUS EFIAPI
ThunkOpenProtocol (
  EFI_HANDLE      Handle,
  CONST EFI_GUID  *Protocol,
  VOID            **Interface,
  EFI_HANDLE      AgentHandle,
  EFI_HANDLE      ControllerHandle,
  UINT32          Attributes
  )
{
  return FakeUefi::Current ().OpenProtocol (Handle, Protocol, Interface, AgentHandle, ControllerHandle, Attributes);
}

EFI_STATUS EFIAPI
ThunkCloseProtocol (
  EFI_HANDLE      Handle,
  CONST EFI_GUID  *Protocol,
  EFI_HANDLE      AgentHandle,
  EFI_HANDLE      ControllerHandle
  )
{
  return FakeUefi::Current ().CloseProtocol (Handle, Protocol, AgentHandle, ControllerHandle);
}

EFI_STATUS EFIAPI
ThunkLocateProtocol (
  CONST EFI_GUID  *Protocol,
  VOID            *Registration,
  VOID            **Interface
  )
{
  return FakeUefi::Current ().LocateProtocol (Protocol, Registration, Interface);
}

EFI_STATUS EFIAPI
ThunkLocateHandle (
  EFI_LOCATE_SEARCH_TYPE  SearchType,
  CONST EFI_GUID          *Protocol,
  VOID                    *SearchKey,
  UINTN                   *BufferSize,
  EFI_HANDLE              *Buffer
  )
{
  return FakeUefi::Current ().LocateHandle (SearchType, Protocol, SearchKey, BufferSize, Buffer);
}

EFI_STATUS EFIAPI
ThunkLocateHandleBuffer (
  EFI_LOCATE_SEARCH_TYPE  SearchType,
  CONST EFI_GUID          *Protocol,
  VOID                    *SearchKey,
  UINTN                   *NoHandles,
  EFI_HANDLE              **Buffer
  )
{
  return FakeUefi::Current ().LocateHandleBuffer (SearchType, Protocol, SearchKey, NoHandles, Buffer);
}

EFI_STATUS EFIAPI
ThunkInstallConfigurationTable (
  CONST EFI_GUID  *Guid,
  VOID            *Table
  )
{
  return FakeUefi::Current ().InstallConfigurationTable (Guid, Table);
}

VOID EFIAPI
ThunkCopyMem (
  VOID        *Destination,
  CONST VOID  *Source,
  UINTN       Length
  )
{
  // CopyMem allows the source and destination to overlap, which memmove handles and memcpy would
  // not.
  std::memmove (Destination, Source, Length);
}

VOID EFIAPI
ThunkSetMem (
  VOID   *Buffer,
  UINTN  Size,
  UINT8  Value
  )
{
  // The last two arguments change places: SetMem takes the size before the value, memset the value
  // before the size.
  std::memset (Buffer, Value, Size);
}

EFI_STATUS EFIAPI
ThunkGetVariable (
  CONST CHAR16    *VariableName,
  CONST EFI_GUID  *VendorGuid,
  UINT32          *Attributes,
  UINTN           *DataSize,
  VOID            *Data
  )
{
  return FakeUefi::Current ().GetVariable (VariableName, VendorGuid, Attributes, DataSize, Data);
}

EFI_STATUS EFIAPI
ThunkGetNextVariableName (
  UINTN     *VariableNameSize,
  CHAR16    *VariableName,
  EFI_GUID  *VendorGuid
  )
{
  return FakeUefi::Current ().GetNextVariableName (VariableNameSize, VariableName, VendorGuid);
}

EFI_STATUS EFIAPI
ThunkSetVariable (
  CONST CHAR16    *VariableName,
  CONST EFI_GUID  *VendorGuid,
  UINT32          Attributes,
  UINTN           DataSize,
  CONST VOID      *Data
  )
{
  return FakeUefi::Current ().SetVariable (VariableName, VendorGuid, Attributes, DataSize, Data);
}

EFI_STATUS EFIAPI
ThunkOutputString (
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL  *,
  CONST CHAR16                     *String
  )
{
  return FakeUefi::Current ().OutputString (String);
}

bool
SameGuid (
  const EFI_GUID  &First,
  const EFI_GUID  &Second
  )
{
  // Compares the GUIDs as raw bytes, which works because EFI_GUID has no padding between its
  // fields. KeyOf relies on the same layout.
  return std::memcmp (&First, &Second, sizeof (EFI_GUID)) == 0;
}

} // namespace

// Saves the current globals in the initializer list, before the body replaces them, so that the
// destructor can put them back. The tables hold pointers into this object, so it must keep its
// address for as long as it is installed.
FakeUefi::FakeUefi ()
  : ImageHandle (nullptr),
    SystemTable {},
    BootServices {},
    RuntimeServices {},
    ConIn {},
    ConOut {},
    ConOutMode {},
    mPrevious (mCurrent),
    mSavedImageHandle (gImageHandle),
    mSavedSystemTable (gST),
    mSavedBootServices (gBS),
    mSavedRuntimeServices (gRT)
{
  EFI_BOOT_SERVICES     &Boot    = BootServices;
  EFI_RUNTIME_SERVICES  &Runtime = RuntimeServices;

  Boot.Hdr.Signature                       = EFI_BOOT_SERVICES_SIGNATURE;
  Boot.Hdr.Revision                        = EFI_BOOT_SERVICES_REVISION;
  Boot.Hdr.HeaderSize                      = sizeof (EFI_BOOT_SERVICES);
  Boot.RaiseTPL                            = ThunkRaiseTpl;
  Boot.RestoreTPL                          = ThunkRestoreTpl;
  // Each assignment picks its own instance of the template, with the parameter types of the member
  // on the left. To give a service a working default, add a method and a thunk and store the thunk
  // here.
  Boot.AllocatePages                       = UnsupportedService;
  Boot.FreePages                           = UnsupportedService;
  Boot.GetMemoryMap                        = UnsupportedService;
  Boot.AllocatePool                        = ThunkAllocatePool;
  Boot.FreePool                            = ThunkFreePool;
  Boot.CreateEvent                         = UnsupportedService;
  Boot.SetTimer                            = UnsupportedService;
  Boot.WaitForEvent                        = UnsupportedService;
  Boot.SignalEvent                         = UnsupportedService;
  Boot.CloseEvent                          = UnsupportedService;
  Boot.CheckEvent                          = UnsupportedService;
  Boot.InstallProtocolInterface            = ThunkInstallProtocolInterface;
  Boot.ReinstallProtocolInterface          = UnsupportedService;
  Boot.UninstallProtocolInterface          = ThunkUninstallProtocolInterface;
  Boot.HandleProtocol                      = ThunkHandleProtocol;
  Boot.RegisterProtocolNotify              = UnsupportedService;
  Boot.LocateHandle                        = ThunkLocateHandle;
  Boot.LocateDevicePath                    = UnsupportedService;
  Boot.InstallConfigurationTable           = ThunkInstallConfigurationTable;
  Boot.LoadImage                           = UnsupportedService;
  Boot.StartImage                          = UnsupportedService;
  Boot.Exit                                = UnsupportedService;
  Boot.UnloadImage                         = UnsupportedService;
  Boot.ExitBootServices                    = UnsupportedService;
  Boot.GetNextMonotonicCount               = UnsupportedService;
  Boot.Stall                               = UnsupportedService;
  Boot.SetWatchdogTimer                    = UnsupportedService;
  Boot.ConnectController                   = UnsupportedService;
  Boot.DisconnectController                = UnsupportedService;
  Boot.OpenProtocol                        = ThunkOpenProtocol;
  Boot.CloseProtocol                       = ThunkCloseProtocol;
  Boot.OpenProtocolInformation             = UnsupportedService;
  Boot.ProtocolsPerHandle                  = UnsupportedService;
  Boot.LocateHandleBuffer                  = ThunkLocateHandleBuffer;
  Boot.LocateProtocol                      = ThunkLocateProtocol;
  Boot.InstallMultipleProtocolInterfaces   = UnsupportedMultipleInterfaces;
  Boot.UninstallMultipleProtocolInterfaces = UnsupportedUninstallMultipleInterfaces;
  Boot.CalculateCrc32                      = UnsupportedService;
  Boot.CopyMem                             = ThunkCopyMem;
  Boot.SetMem                              = ThunkSetMem;
  Boot.CreateEventEx                       = UnsupportedService;

  Runtime.Hdr.Signature             = EFI_RUNTIME_SERVICES_SIGNATURE;
  Runtime.Hdr.Revision              = EFI_RUNTIME_SERVICES_REVISION;
  Runtime.Hdr.HeaderSize            = sizeof (EFI_RUNTIME_SERVICES);
  Runtime.GetTime                   = UnsupportedService;
  Runtime.SetTime                   = UnsupportedService;
  Runtime.GetWakeupTime             = UnsupportedService;
  Runtime.SetWakeupTime             = UnsupportedService;
  Runtime.SetVirtualAddressMap      = UnsupportedService;
  Runtime.ConvertPointer            = UnsupportedService;
  Runtime.GetVariable               = ThunkGetVariable;
  Runtime.GetNextVariableName       = ThunkGetNextVariableName;
  Runtime.SetVariable               = ThunkSetVariable;
  Runtime.GetNextHighMonotonicCount = UnsupportedService;
  // ResetSystem returns no status, so UnsupportedService does not fit its type. The call simply
  // returns here, and code after a reset request goes on running in a test.
  Runtime.ResetSystem               = IgnoredService;
  Runtime.UpdateCapsule             = UnsupportedService;
  Runtime.QueryCapsuleCapabilities  = UnsupportedService;
  Runtime.QueryVariableInfo         = UnsupportedService;

  ConIn.Reset         = UnsupportedService;
  ConIn.ReadKeyStroke = UnsupportedService;

  ConOutMode.MaxMode       = 1;
  ConOutMode.Attribute     = EFI_TEXT_ATTR (EFI_LIGHTGRAY, EFI_BLACK);
  ConOutMode.CursorVisible = TRUE;

  ConOut.Reset             = UnsupportedService;
  ConOut.OutputString      = ThunkOutputString;
  ConOut.TestString        = UnsupportedService;
  ConOut.QueryMode         = UnsupportedService;
  ConOut.SetMode           = UnsupportedService;
  ConOut.SetAttribute      = UnsupportedService;
  ConOut.ClearScreen       = UnsupportedService;
  ConOut.SetCursorPosition = UnsupportedService;
  ConOut.EnableCursor      = UnsupportedService;
  // Mode is a pointer in the protocol, so the state it shows must live as long as ConOut does;
  // both are members of this object.
  ConOut.Mode              = &ConOutMode;

  // Handles are made with CreateHandle so that IsKnownHandle accepts them and a test can install
  // protocols on the image or console handle.
  ImageHandle = CreateHandle ();

  SystemTable.Hdr.Signature         = EFI_SYSTEM_TABLE_SIGNATURE;
  SystemTable.Hdr.Revision          = EFI_SYSTEM_TABLE_REVISION;
  SystemTable.Hdr.HeaderSize        = sizeof (EFI_SYSTEM_TABLE);
  SystemTable.FirmwareVendor        = kFirmwareVendor;
  SystemTable.FirmwareRevision      = 0x00010000;
  SystemTable.ConsoleInHandle       = CreateHandle ();
  SystemTable.ConIn                 = &ConIn;
  SystemTable.ConsoleOutHandle      = CreateHandle ();
  SystemTable.ConOut                = &ConOut;
  SystemTable.StandardErrorHandle   = SystemTable.ConsoleOutHandle;
  // Standard error shares the handle and the protocol of the console output, so text written to
  // either one ends up in ConsoleOutput.
  SystemTable.StdErr                = &ConOut;
  SystemTable.RuntimeServices       = &RuntimeServices;
  SystemTable.BootServices          = &BootServices;
  // The table is still empty at this point, so this publishes a count of 0 and a null pointer.
  PublishConfigurationTable ();

  // The globals change last, when the tables are complete.
  mCurrent     = this;
  gImageHandle = ImageHandle;
  gST          = &SystemTable;
  gBS          = &BootServices;
  gRT          = &RuntimeServices;
}

// Reports leaked pool blocks as a test failure unless CheckLeaksAtEnd is off, then releases them
// and restores the globals saved by the constructor.
FakeUefi::~FakeUefi ()
{
  if (CheckLeaksAtEnd && !mAllocations.empty ()) {
    ADD_FAILURE () << mAllocations.size () << " pool allocation(s) still live when the fake firmware ends";
  }

  // Blocks left over are released even when the leak check is off. The map's keys are const
  // pointers, while free takes a plain one, hence the cast.
  for (const auto &[Buffer, Size] : mAllocations) {
    std::free (const_cast<void *>(Buffer));
  }

  gImageHandle = mSavedImageHandle;
  gST          = mSavedSystemTable;
  gBS          = mSavedBootServices;
  gRT          = mSavedRuntimeServices;
  mCurrent     = mPrevious;
}

FakeUefi &
FakeUefi::Current ()
{
  if (mCurrent == nullptr) {
    // There is no object to return a reference to, so the process ends after the failure is
    // recorded. A service pointer kept from a destroyed fake, with no outer one, leads here.
    ADD_FAILURE () << "a UEFI service was called without a FakeUefi";
    std::abort ();
  }

  return *mCurrent;
}

//
// Pool.
//
void
FakeUefi::FailAllocationsAfter (
  size_t  Successes
  )
{
  mAllocationsLeft = Successes;
}

void
FakeUefi::AllowAllAllocations ()
{
  // An empty optional means no limit, which differs from a stored 0, where each request fails.
  mAllocationsLeft.reset ();
}

size_t
FakeUefi::LiveAllocations () const
{
  return mAllocations.size ();
}

bool
FakeUefi::IsLiveAllocation (
  const void  *Buffer
  ) const
{
  return mAllocations.count (Buffer) != 0;
}

// Serves a request from malloc and records it in mAllocations, the record that FreePool, the leak
// check and IsLiveAllocation work from.
EFI_STATUS
FakeUefi::AllocatePool (
  EFI_MEMORY_TYPE  PoolType,
  UINTN            Size,
  VOID             **Buffer
  )
{
  // Counted and recorded before the checks, so refused requests show up in these fields as well.
  PoolAllocateCalls++;
  LastPoolSize = Size;
  LastPoolType = PoolType;
  if (Buffer == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  *Buffer = nullptr;
  if (mAllocationsLeft.has_value ()) {
    if (*mAllocationsLeft == 0) {
      return EFI_OUT_OF_RESOURCES;
    }

    // The allowance is used up before malloc is tried. At 0 it is no longer decremented, so the
    // unsigned count cannot wrap.
    --*mAllocationsLeft;
  }

  //
  // A zero-size request still gets its own address, as a firmware pool's
  // does, so that it can be freed.
  //
  void  *Memory = std::malloc (Size == 0 ? 1 : Size);
  if (Memory == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }

  // Keeps the requested size, so a zero-size block is recorded with 0 although one byte was
  // allocated.
  mAllocations[Memory] = Size;
  *Buffer              = Memory;
  return EFI_SUCCESS;
}

// Frees a block only if AllocatePool handed it out and it is still live. A null pointer, a foreign
// pointer or a second free of the same block finds no record and returns EFI_INVALID_PARAMETER
// without touching the heap.
EFI_STATUS
FakeUefi::FreePool (
  VOID  *Buffer
  )
{
  auto  Found = mAllocations.find (Buffer);

  if (Found == mAllocations.end ()) {
    return EFI_INVALID_PARAMETER;
  }

  mAllocations.erase (Found);
  std::free (Buffer);
  return EFI_SUCCESS;
}

// Stores the new level and returns the one before it, which the caller hands back to RestoreTPL.
// The level is just a number here: neither method compares it with the current one or holds back
// any work.
EFI_TPL
FakeUefi::RaiseTPL (
  EFI_TPL  NewTpl
  )
{
  EFI_TPL  OldTpl = mTpl;

  mTpl = NewTpl;
  return OldTpl;
}

VOID
FakeUefi::RestoreTPL (
  EFI_TPL  OldTpl
  )
{
  mTpl = OldTpl;
}

//
// Handles and protocols.
//
EFI_HANDLE
FakeUefi::CreateHandle ()
{
  // The address of a separately allocated byte serves as the handle. It is unique among live
  // handles and does not move when mHandles grows, which the address of an element inside the
  // container might.
  mHandles.push_back (std::make_unique<UINT8>(0));
  return mHandles.back ().get ();
}

// Compares addresses and never dereferences Handle, so an arbitrary value can be tested.
bool
FakeUefi::IsKnownHandle (
  EFI_HANDLE  Handle
  ) const
{
  return std::any_of (mHandles.begin (), mHandles.end (), [Handle] (const auto &Owned) {
                        return Owned.get () == Handle;
                      });
}

// Returns the entry for this pair of handle and GUID, or nullptr. InstallProtocolInterface refuses
// duplicates, so at most one entry can match. The pointer refers into mProtocols: use it before a
// protocol is installed or uninstalled.
const FakeUefi::ProtocolEntry *
FakeUefi::FindProtocol (
  EFI_HANDLE      Handle,
  const EFI_GUID  &Guid
  ) const
{
  for (const ProtocolEntry &Entry : mProtocols) {
    if ((Entry.Handle == Handle) && SameGuid (Entry.Guid, Guid)) {
      return &Entry;
    }
  }

  return nullptr;
}

void
FakeUefi::InstallProtocol (
  EFI_HANDLE      Handle,
  const EFI_GUID  &Guid,
  void            *Interface
  )
{
  // Goes through the same path as the service, so a test's setup obeys the same rules as the code
  // under test. Handle is a local copy here, and a change to it does not reach the caller.
  EFI_STATUS  Status = InstallProtocolInterface (&Handle, &Guid, EFI_NATIVE_INTERFACE, Interface);

  EXPECT_EQ (Status, EFI_SUCCESS) << "InstallProtocol needs a handle from CreateHandle and a GUID not yet on it";
}

// Adds a protocol to an existing handle, or to a new one when *Handle is null; the new handle is
// then returned through Handle. The interface pointer is stored as given and may be null.
EFI_STATUS
FakeUefi::InstallProtocolInterface (
  EFI_HANDLE          *Handle,
  CONST EFI_GUID      *Protocol,
  EFI_INTERFACE_TYPE  InterfaceType,
  VOID                *Interface
  )
{
  if ((Handle == nullptr) || (Protocol == nullptr) || (InterfaceType != EFI_NATIVE_INTERFACE)) {
    return EFI_INVALID_PARAMETER;
  }

  if (*Handle == nullptr) {
    *Handle = CreateHandle ();
  } else if (!IsKnownHandle (*Handle) || (FindProtocol (*Handle, *Protocol) != nullptr)) {
    // Refuses a handle that CreateHandle did not make, and a GUID already on the handle. The
    // second check keeps lookups by handle and GUID unambiguous.
    return EFI_INVALID_PARAMETER;
  }

  // Entries are appended, so mProtocols keeps the installation order that LocateProtocol and
  // MatchingHandles depend on.
  mProtocols.push_back ({ *Handle, *Protocol, Interface });
  return EFI_SUCCESS;
}

EFI_STATUS
FakeUefi::UninstallProtocolInterface (
  EFI_HANDLE      Handle,
  CONST EFI_GUID  *Protocol,
  VOID            *Interface
  )
{
  if (Protocol == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  for (auto Entry = mProtocols.begin (); Entry != mProtocols.end (); ++Entry) {
    // The interface must match as well, so a caller that passes a different pointer gets
    // EFI_NOT_FOUND and the entry stays.
    if ((Entry->Handle == Handle) && SameGuid (Entry->Guid, *Protocol) && (Entry->Interface == Interface)) {
      // Erasing invalidates the iterator, so the method returns at once instead of going on with
      // the loop. The handle remains known even if this was its last protocol.
      mProtocols.erase (Entry);
      return EFI_SUCCESS;
    }
  }

  return EFI_NOT_FOUND;
}

// Looks up one protocol on one handle. *Interface is cleared before the search, so a caller that
// ignores the status sees null and not a stale pointer.
EFI_STATUS
FakeUefi::HandleProtocol (
  EFI_HANDLE      Handle,
  CONST EFI_GUID  *Protocol,
  VOID            **Interface
  )
{
  if ((Protocol == nullptr) || (Interface == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  *Interface = nullptr;
  const ProtocolEntry  *Entry = FindProtocol (Handle, *Protocol);
  if (Entry == nullptr) {
    return EFI_UNSUPPORTED;
  }

  *Interface = Entry->Interface;
  return EFI_SUCCESS;
}

// Works like HandleProtocol, but accepts a null Interface when the caller just tests for the
// protocol. Agent, controller and the other attributes are not recorded, so opening twice or
// exclusively succeeds as well.
EFI_STATUS
FakeUefi::OpenProtocol (
  EFI_HANDLE      Handle,
  CONST EFI_GUID  *Protocol,
  VOID            **Interface,
  EFI_HANDLE      AgentHandle,
  EFI_HANDLE      ControllerHandle,
  UINT32          Attributes
  )
{
  if ((Protocol == nullptr) || ((Interface == nullptr) && (Attributes != EFI_OPEN_PROTOCOL_TEST_PROTOCOL))) {
    return EFI_INVALID_PARAMETER;
  }

  const ProtocolEntry  *Entry = FindProtocol (Handle, *Protocol);
  if (Interface != nullptr) {
    *Interface = (Entry != nullptr) ? Entry->Interface : nullptr;
  }

  return (Entry != nullptr) ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

// Since OpenProtocol keeps no record, success means that the protocol is on the handle, not that
// it had been opened.
EFI_STATUS
FakeUefi::CloseProtocol (
  EFI_HANDLE      Handle,
  CONST EFI_GUID  *Protocol,
  EFI_HANDLE      AgentHandle,
  EFI_HANDLE      ControllerHandle
  )
{
  if (Protocol == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  return (FindProtocol (Handle, *Protocol) != nullptr) ? EFI_SUCCESS : EFI_NOT_FOUND;
}

// Returns the interface of the entry installed first among those with this GUID, whichever handle
// it is on. Registration is ignored.
EFI_STATUS
FakeUefi::LocateProtocol (
  CONST EFI_GUID  *Protocol,
  VOID            *Registration,
  VOID            **Interface
  )
{
  if ((Protocol == nullptr) || (Interface == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  for (const ProtocolEntry &Entry : mProtocols) {
    if (SameGuid (Entry.Guid, *Protocol)) {
      *Interface = Entry.Interface;
      return EFI_SUCCESS;
    }
  }

  *Interface = nullptr;
  return EFI_NOT_FOUND;
}

//
// Handles in the order their first protocol was installed.
//
std::vector<EFI_HANDLE>
FakeUefi::MatchingHandles (
  EFI_LOCATE_SEARCH_TYPE  SearchType,
  CONST EFI_GUID          *Protocol
  ) const
{
  std::vector<EFI_HANDLE>  Handles;

  for (const ProtocolEntry &Entry : mProtocols) {
    // Protocol is dereferenced for ByProtocol alone, so AllHandles may pass null; the callers
    // check this beforehand.
    if ((SearchType == ByProtocol) && !SameGuid (Entry.Guid, *Protocol)) {
      continue;
    }

    // A handle with several protocols appears once. With protocols installed on H1, H2 and H1
    // again, AllHandles yields H1, H2. A handle that carries no protocol is not listed, because
    // the search runs over protocol entries.
    if (std::find (Handles.begin (), Handles.end (), Entry.Handle) == Handles.end ()) {
      Handles.push_back (Entry.Handle);
    }
  }

  return Handles;
}

// Fills a buffer supplied by the caller. The usual sequence is a first call with size 0, which
// returns EFI_BUFFER_TOO_SMALL and the size needed, and a second one with a buffer of that size.
EFI_STATUS
FakeUefi::LocateHandle (
  EFI_LOCATE_SEARCH_TYPE  SearchType,
  CONST EFI_GUID          *Protocol,
  VOID                    *SearchKey,
  UINTN                   *BufferSize,
  EFI_HANDLE              *Buffer
  )
{
  if ((BufferSize == nullptr) || ((SearchType == ByProtocol) && (Protocol == nullptr))) {
    return EFI_INVALID_PARAMETER;
  }

  if ((SearchType != AllHandles) && (SearchType != ByProtocol)) {
    return EFI_UNSUPPORTED;
  }

  std::vector<EFI_HANDLE>  Handles = MatchingHandles (SearchType, Protocol);
  if (Handles.empty ()) {
    return EFI_NOT_FOUND;
  }

  // Sizes are in bytes, not handles: two handles of 8 bytes each need 16.
  UINTN  Needed = Handles.size () * sizeof (EFI_HANDLE);
  if (*BufferSize < Needed) {
    *BufferSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }

  // Checked after the size, so that a null buffer is fine for a size query and an error only when
  // the size claims there is room.
  if (Buffer == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  std::copy (Handles.begin (), Handles.end (), Buffer);
  *BufferSize = Needed;
  return EFI_SUCCESS;
}

// Does the same search as LocateHandle but allocates the result itself and returns a count of
// handles instead of bytes. Both outputs are cleared first, so they read 0 and null on each
// failure after the parameter check.
EFI_STATUS
FakeUefi::LocateHandleBuffer (
  EFI_LOCATE_SEARCH_TYPE  SearchType,
  CONST EFI_GUID          *Protocol,
  VOID                    *SearchKey,
  UINTN                   *NoHandles,
  EFI_HANDLE              **Buffer
  )
{
  if ((NoHandles == nullptr) || (Buffer == nullptr) || ((SearchType == ByProtocol) && (Protocol == nullptr))) {
    return EFI_INVALID_PARAMETER;
  }

  *NoHandles = 0;
  *Buffer    = nullptr;
  if ((SearchType != AllHandles) && (SearchType != ByProtocol)) {
    return EFI_UNSUPPORTED;
  }

  std::vector<EFI_HANDLE>  Handles = MatchingHandles (SearchType, Protocol);
  if (Handles.empty ()) {
    return EFI_NOT_FOUND;
  }

  //
  // The caller frees the buffer with FreePool, so it comes from the pool
  // (and fails when the test makes allocations fail).
  //
  VOID        *Memory;
  // This calls the method directly, but it still raises PoolAllocateCalls and overwrites
  // LastPoolSize and LastPoolType, which matters to tests that check them.
  EFI_STATUS  Status = AllocatePool (EfiBootServicesData, Handles.size () * sizeof (EFI_HANDLE), &Memory);
  if (EFI_ERROR (Status)) {
    return EFI_OUT_OF_RESOURCES;
  }

  std::copy (Handles.begin (), Handles.end (), static_cast<EFI_HANDLE *>(Memory));
  *NoHandles = Handles.size ();
  *Buffer    = static_cast<EFI_HANDLE *>(Memory);
  return EFI_SUCCESS;
}

//
// Configuration table.
//
void
FakeUefi::PublishConfigurationTable ()
{
  SystemTable.NumberOfTableEntries = mConfigurationTable.size ();
  SystemTable.ConfigurationTable   = mConfigurationTable.empty () ? nullptr : mConfigurationTable.data ();
}

void
FakeUefi::AddConfigurationTable (
  const EFI_GUID  &Guid,
  void            *Table
  )
{
  // Appends without looking for the GUID, so a test can set up duplicate entries, which
  // InstallConfigurationTable would replace.
  mConfigurationTable.push_back ({ Guid, Table });
  PublishConfigurationTable ();
}

// Adds, replaces or removes an entry, depending on whether Table is null and the GUID is present.
// A null Table removes the entry, or returns EFI_NOT_FOUND when there is none.
EFI_STATUS
FakeUefi::InstallConfigurationTable (
  CONST EFI_GUID  *Guid,
  VOID            *Table
  )
{
  if (Guid == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  auto  Found = std::find_if (mConfigurationTable.begin (), mConfigurationTable.end (), [Guid] (const auto &Entry) {
                                return SameGuid (Entry.VendorGuid, *Guid);
                              });
  if (Table == nullptr) {
    if (Found == mConfigurationTable.end ()) {
      return EFI_NOT_FOUND;
    }

    mConfigurationTable.erase (Found);
  } else if (Found != mConfigurationTable.end ()) {
    // Replaces the pointer in place, so the entry keeps its position and the count stays the same.
    Found->VendorTable = Table;
  } else {
    mConfigurationTable.push_back ({ *Guid, Table });
  }

  PublishConfigurationTable ();
  return EFI_SUCCESS;
}

//
// Variables.
//
FakeUefi::GuidBytes
FakeUefi::KeyOf (
  const EFI_GUID  &Guid
  )
{
  GuidBytes  Bytes;

  std::memcpy (Bytes.data (), &Guid, sizeof (Guid));
  return Bytes;
}

// Stores a variable without the checks of SetVariable, replacing data and attributes of an
// existing one. A test can thus create attribute combinations that the service refuses. Data may
// be null when Size is 0.
void
FakeUefi::PutVariable (
  std::u16string_view  Name,
  const EFI_GUID       &Guid,
  const void           *Data,
  size_t               Size,
  UINT32               Attributes
  )
{
  const UINT8  *Bytes = static_cast<const UINT8 *>(Data);

  mVariables[{ std::u16string (Name), KeyOf (Guid) }] = { Attributes, std::vector<UINT8>(Bytes, Bytes + Size) };
}

// Gives the stored variable, or nullptr when there is none. Name and GUID must both match, so the
// same name under two GUIDs means two variables.
const FakeUefi::Variable *
FakeUefi::FindVariable (
  std::u16string_view  Name,
  const EFI_GUID       &Guid
  ) const
{
  auto  Found = mVariables.find ({ std::u16string (Name), KeyOf (Guid) });

  return (Found == mVariables.end ()) ? nullptr : &Found->second;
}

// Copies a variable out, with the same two-step size query as LocateHandle: a DataSize of 0 yields
// EFI_BUFFER_TOO_SMALL and the real size for a variable with data.
EFI_STATUS
FakeUefi::GetVariable (
  CONST CHAR16    *VariableName,
  CONST EFI_GUID  *VendorGuid,
  UINT32          *Attributes,
  UINTN           *DataSize,
  VOID            *Data
  )
{
  if ((VariableName == nullptr) || (VendorGuid == nullptr) || (DataSize == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  const Variable  *Found = FindVariable (VariableName, *VendorGuid);
  if (Found == nullptr) {
    return EFI_NOT_FOUND;
  }

  // Set before the size check, so a caller learns the attributes even when its buffer is too
  // small.
  if (Attributes != nullptr) {
    *Attributes = Found->Attributes;
  }

  if (*DataSize < Found->Data.size ()) {
    *DataSize = Found->Data.size ();
    return EFI_BUFFER_TOO_SMALL;
  }

  // Reached when the declared size suffices, so a null Data is an error here but not in a size
  // query.
  if (Data == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  std::copy (Found->Data.begin (), Found->Data.end (), static_cast<UINT8 *>(Data));
  *DataSize = Found->Data.size ();
  return EFI_SUCCESS;
}

// Steps through the variables one per call. The caller starts with an empty name and passes back
// the name and GUID it received last, and EFI_NOT_FOUND ends the walk. No position is kept between
// calls; it is found again from the name and GUID each time.
EFI_STATUS
FakeUefi::GetNextVariableName (
  UINTN     *VariableNameSize,
  CHAR16    *VariableName,
  EFI_GUID  *VendorGuid
  )
{
  if ((VariableNameSize == nullptr) || (VariableName == nullptr) || (VendorGuid == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }

  //
  // The name passed in must be terminated within the buffer the caller
  // declares; anything else is a caller error, as in the firmware.
  //
  UINTN  Characters = *VariableNameSize / sizeof (CHAR16);
  UINTN  Length     = 0;
  while ((Length < Characters) && (VariableName[Length] != 0)) {
    Length++;
  }

  if (Length == Characters) {
    return EFI_INVALID_PARAMETER;
  }

  auto  Next = mVariables.begin ();
  if (Length != 0) {
    auto  Current = mVariables.find ({ std::u16string (VariableName, Length), KeyOf (*VendorGuid) });
    // A name that does not exist gives no place to continue from. This also happens when the
    // caller deletes the variable it was last given and then asks for the next one.
    if (Current == mVariables.end ()) {
      return EFI_INVALID_PARAMETER;
    }

    Next = std::next (Current);
  }

  if (Next == mVariables.end ()) {
    return EFI_NOT_FOUND;
  }

  const std::u16string  &Name  = Next->first.first;
  // Includes the terminator: a name of two characters needs (2 + 1) * 2 = 6 bytes.
  UINTN                 Needed = (Name.size () + 1) * sizeof (CHAR16);
  // Name and GUID are left alone when the buffer is too small, so the caller can repeat the same
  // step with a larger buffer that holds the old name.
  if (*VariableNameSize < Needed) {
    *VariableNameSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }

  std::copy (Name.begin (), Name.end (), VariableName);
  VariableName[Name.size ()] = 0;
  std::memcpy (VendorGuid, Next->first.second.data (), sizeof (EFI_GUID));
  *VariableNameSize = Needed;
  return EFI_SUCCESS;
}

// Creates, replaces, extends or deletes a variable. The parameters are checked first, then
// deletion is decided, and only a write to an existing variable compares attributes, so a delete
// need not repeat the stored ones.
EFI_STATUS
FakeUefi::SetVariable (
  CONST CHAR16    *VariableName,
  CONST EFI_GUID  *VendorGuid,
  UINT32          Attributes,
  UINTN           DataSize,
  CONST VOID      *Data
  )
{
  constexpr UINT32  kAccess = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

  if ((VariableName == nullptr) || (VariableName[0] == 0) || (VendorGuid == nullptr) ||
      ((DataSize != 0) && (Data == nullptr)))
  {
    return EFI_INVALID_PARAMETER;
  }

  // Runtime access requires boot service access too: attributes of 0x4 are refused, 0x6 pass.
  if (((Attributes & EFI_VARIABLE_RUNTIME_ACCESS) != 0) && ((Attributes & EFI_VARIABLE_BOOTSERVICE_ACCESS) == 0)) {
    return EFI_INVALID_PARAMETER;
  }

  VariableKey  Key (VariableName, KeyOf (*VendorGuid));
  auto         Found  = mVariables.find (Key);
  bool         Append = (Attributes & EFI_VARIABLE_APPEND_WRITE) != 0;

  //
  // No access attributes, or no data without append, deletes the variable.
  //
  if (((Attributes & kAccess) == 0) || ((DataSize == 0) && !Append)) {
    if (Found == mVariables.end ()) {
      return EFI_NOT_FOUND;
    }

    mVariables.erase (Found);
    return EFI_SUCCESS;
  }

  // Append describes this one write and not the variable, so it is not stored. A request with 0x43
  // is kept and compared as 0x03, and an append therefore matches a variable created without the
  // flag.
  UINT32       Stored = Attributes & ~EFI_VARIABLE_APPEND_WRITE;
  const UINT8  *Bytes = static_cast<const UINT8 *>(Data);
  if (Found == mVariables.end ()) {
    mVariables[Key] = { Stored, std::vector<UINT8>(Bytes, Bytes + DataSize) };
    return EFI_SUCCESS;
  }

  // Attributes cannot be changed by writing; the caller has to delete the variable and create it
  // again. The check comes before the data is touched, so a refused write leaves the old contents
  // whole.
  if (Found->second.Attributes != Stored) {
    return EFI_INVALID_PARAMETER;
  }

  if (!Append) {
    Found->second.Data.clear ();
  }

  // After the clear above this is a plain replacement. With append the old bytes stay in front: 2
  // stored and 3 new bytes make 5.
  Found->second.Data.insert (Found->second.Data.end (), Bytes, Bytes + DataSize);
  return EFI_SUCCESS;
}

//
// Console.
//
EFI_STATUS
FakeUefi::OutputString (
  CONST CHAR16  *String
  )
{
  if (EFI_ERROR (OutputStringStatus)) {
    return OutputStringStatus;
  }

  ConsoleOutput += String;
  return OutputStringStatus;
}

} // namespace Kov::Test
