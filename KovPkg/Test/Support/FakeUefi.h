/** @file
  A fake UEFI firmware for host unit tests of the UEFI libraries.

  Constructing a FakeUefi installs its image handle, system table, boot
  services and runtime services into gImageHandle, gST, gBS and gRT;
  destroying it puts back what was there.  One fake per test, usually a
  member of the test fixture.

  Every service answers EFI_UNSUPPORTED (or does nothing, for the services
  without a status) except these, which work:

    AllocatePool, FreePool     pool memory from the host heap; the fake
                               tracks live allocations, FreePool of a
                               pointer it does not know fails with
                               EFI_INVALID_PARAMETER, FailAllocationsAfter
                               makes later allocations fail
    InstallProtocolInterface, UninstallProtocolInterface, HandleProtocol,
    OpenProtocol, CloseProtocol, LocateProtocol, LocateHandle,
    LocateHandleBuffer         a registry of (handle, GUID, interface)
                               entries, filled by tests with
                               InstallProtocol or by the code under test
    InstallConfigurationTable  the system table's configuration table
    RaiseTPL, RestoreTPL, CopyMem, SetMem
    GetVariable, SetVariable, GetNextVariableName
                               variables kept in a map, with the UEFI size
                               probe (EFI_BUFFER_TOO_SMALL and the needed
                               size)
    ConOut->OutputString       appends the text to ConsoleOutput, or fails
                               with OutputStringStatus (StdErr is the same
                               console)

  A test overrides any service by storing its own EFIAPI function in the
  table, for example a capture-less lambda:

    Fake.RuntimeServices.GetVariable =
      [] (CONST CHAR16 *Name, CONST EFI_GUID *Guid, UINT32 *Attributes,
          UINTN *Size, VOID *Data) EFIAPI -> EFI_STATUS {
        ...
        return FakeUefi::Current ().GetVariable (Name, Guid, Attributes, Size, Data);
      };

  FakeUefi::Current () reaches the installed fake, and the working
  defaults are public members of the same name, so an override can forward
  to them.

  When CheckLeaksAtEnd is set (the default), the destructor fails the test
  if pool allocations are still live.
**/

#ifndef KOV_TEST_FAKE_UEFI_H_
#define KOV_TEST_FAKE_UEFI_H_

#include <Uefi.h>

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kov::Test {

class FakeUefi {
public:
  FakeUefi ();
  ~FakeUefi ();
  FakeUefi (const FakeUefi &)            = delete;
  FakeUefi &operator= (const FakeUefi &) = delete;

  /// The fake installed last (and still alive).
  static FakeUefi &
  Current ();

  //
  // The tables.  Tests may change any member.
  //
  EFI_HANDLE                         ImageHandle;
  EFI_SYSTEM_TABLE                   SystemTable;
  EFI_BOOT_SERVICES                  BootServices;
  EFI_RUNTIME_SERVICES               RuntimeServices;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL     ConIn;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL    ConOut;
  SIMPLE_TEXT_OUTPUT_MODE            ConOutMode;

  //
  // Pool.
  //

  /// After Successes more successful AllocatePool calls, every further call
  /// fails with EFI_OUT_OF_RESOURCES (0: the next call fails).
  void
  FailAllocationsAfter (
    size_t  Successes
    );

  /// Allocations succeed again.
  void
  AllowAllAllocations ();

  /// Number of pool buffers allocated and not yet freed.
  size_t
  LiveAllocations () const;

  /// TRUE when Buffer is a live pool buffer.
  bool
  IsLiveAllocation (
    const void  *Buffer
    ) const;

  size_t             PoolAllocateCalls = 0;     // every AllocatePool call, failed ones included
  UINTN              LastPoolSize      = 0;
  EFI_MEMORY_TYPE    LastPoolType      = EfiMaxMemoryType;
  bool               CheckLeaksAtEnd   = true;

  //
  // Handles and protocols.
  //

  /// A new handle, distinct from every other; it holds no protocol yet.
  EFI_HANDLE
  CreateHandle ();

  /// Adds an interface to the registry (Handle must come from CreateHandle).
  void
  InstallProtocol (
    EFI_HANDLE      Handle,
    const EFI_GUID  &Guid,
    void            *Interface
    );

  template <typename PROTOCOL>
  void
  InstallProtocol (
    EFI_HANDLE  Handle,
    PROTOCOL    *Interface
    )
  {
    InstallProtocol (Handle, kProtocolGuid<PROTOCOL>, Interface);
  }

  //
  // Configuration table.
  //

  /// Appends an entry, even when the GUID is already listed.
  void
  AddConfigurationTable (
    const EFI_GUID  &Guid,
    void            *Table
    );

  //
  // Variables.
  //
  static constexpr UINT32  kDefaultVariableAttributes = EFI_VARIABLE_NON_VOLATILE |
                                                        EFI_VARIABLE_BOOTSERVICE_ACCESS |
                                                        EFI_VARIABLE_RUNTIME_ACCESS;

  struct Variable {
    UINT32                  Attributes;
    std::vector<UINT8>      Data;
  };

  /// Creates or replaces a variable.
  void
  PutVariable (
    std::u16string_view  Name,
    const EFI_GUID       &Guid,
    const void           *Data,
    size_t               Size,
    UINT32               Attributes = kDefaultVariableAttributes
    );

  /// The variable, or null when it does not exist.
  const Variable *
  FindVariable (
    std::u16string_view  Name,
    const EFI_GUID       &Guid
    ) const;

  //
  // Console output.
  //
  std::u16string    ConsoleOutput;
  EFI_STATUS        OutputStringStatus = EFI_SUCCESS;

  //
  // The working services (what the tables call unless a test replaced
  // them).
  //
  EFI_TPL
  RaiseTPL (
    EFI_TPL  NewTpl
    );

  VOID
  RestoreTPL (
    EFI_TPL  OldTpl
    );

  EFI_STATUS
  AllocatePool (
    EFI_MEMORY_TYPE  PoolType,
    UINTN            Size,
    VOID             **Buffer
    );

  EFI_STATUS
  FreePool (
    VOID  *Buffer
    );

  EFI_STATUS
  InstallProtocolInterface (
    EFI_HANDLE          *Handle,
    CONST EFI_GUID      *Protocol,
    EFI_INTERFACE_TYPE  InterfaceType,
    VOID                *Interface
    );

  EFI_STATUS
  UninstallProtocolInterface (
    EFI_HANDLE      Handle,
    CONST EFI_GUID  *Protocol,
    VOID            *Interface
    );

  EFI_STATUS
  HandleProtocol (
    EFI_HANDLE      Handle,
    CONST EFI_GUID  *Protocol,
    VOID            **Interface
    );

  EFI_STATUS
  OpenProtocol (
    EFI_HANDLE      Handle,
    CONST EFI_GUID  *Protocol,
    VOID            **Interface,
    EFI_HANDLE      AgentHandle,
    EFI_HANDLE      ControllerHandle,
    UINT32          Attributes
    );

  EFI_STATUS
  CloseProtocol (
    EFI_HANDLE      Handle,
    CONST EFI_GUID  *Protocol,
    EFI_HANDLE      AgentHandle,
    EFI_HANDLE      ControllerHandle
    );

  EFI_STATUS
  LocateProtocol (
    CONST EFI_GUID  *Protocol,
    VOID            *Registration,
    VOID            **Interface
    );

  EFI_STATUS
  LocateHandle (
    EFI_LOCATE_SEARCH_TYPE  SearchType,
    CONST EFI_GUID          *Protocol,
    VOID                    *SearchKey,
    UINTN                   *BufferSize,
    EFI_HANDLE              *Buffer
    );

  EFI_STATUS
  LocateHandleBuffer (
    EFI_LOCATE_SEARCH_TYPE  SearchType,
    CONST EFI_GUID          *Protocol,
    VOID                    *SearchKey,
    UINTN                   *NoHandles,
    EFI_HANDLE              **Buffer
    );

  EFI_STATUS
  InstallConfigurationTable (
    CONST EFI_GUID  *Guid,
    VOID            *Table
    );

  EFI_STATUS
  GetVariable (
    CONST CHAR16    *VariableName,
    CONST EFI_GUID  *VendorGuid,
    UINT32          *Attributes,
    UINTN           *DataSize,
    VOID            *Data
    );

  EFI_STATUS
  GetNextVariableName (
    UINTN     *VariableNameSize,
    CHAR16    *VariableName,
    EFI_GUID  *VendorGuid
    );

  EFI_STATUS
  SetVariable (
    CONST CHAR16    *VariableName,
    CONST EFI_GUID  *VendorGuid,
    UINT32          Attributes,
    UINTN           DataSize,
    CONST VOID      *Data
    );

  EFI_STATUS
  OutputString (
    CONST CHAR16  *String
    );

private:
  using GuidBytes   = std::array<UINT8, sizeof (EFI_GUID)>;
  using VariableKey = std::pair<std::u16string, GuidBytes>;

  struct ProtocolEntry {
    EFI_HANDLE    Handle;
    EFI_GUID      Guid;
    VOID          *Interface;
  };

  static GuidBytes
  KeyOf (
    const EFI_GUID  &Guid
    );

  bool
  IsKnownHandle (
    EFI_HANDLE  Handle
    ) const;

  const ProtocolEntry *
  FindProtocol (
    EFI_HANDLE      Handle,
    const EFI_GUID  &Guid
    ) const;

  std::vector<EFI_HANDLE>
  MatchingHandles (
    EFI_LOCATE_SEARCH_TYPE  SearchType,
    CONST EFI_GUID          *Protocol
    ) const;

  void
  PublishConfigurationTable ();

  FakeUefi                              *mPrevious;
  EFI_HANDLE                            mSavedImageHandle;
  EFI_SYSTEM_TABLE                      *mSavedSystemTable;
  EFI_BOOT_SERVICES                     *mSavedBootServices;
  EFI_RUNTIME_SERVICES                  *mSavedRuntimeServices;

  EFI_TPL                               mTpl = TPL_APPLICATION;
  std::map<const void *, UINTN>         mAllocations;
  std::optional<size_t>                 mAllocationsLeft;
  std::vector<std::unique_ptr<UINT8>>   mHandles;
  std::vector<ProtocolEntry>            mProtocols;
  std::vector<EFI_CONFIGURATION_TABLE>  mConfigurationTable;
  std::map<VariableKey, Variable>       mVariables;
};

} // namespace Kov::Test

#endif // KOV_TEST_FAKE_UEFI_H_
