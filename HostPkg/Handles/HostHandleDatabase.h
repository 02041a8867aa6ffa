/** @file
  The test platform's handle database: handles and their protocol
  interfaces, the open-protocol records behind OpenProtocolInformation,
  protocol notifications, the locate services and the driver model
  (ConnectController and DisconnectController over driver-binding drivers).

  How the platform uses it:

    Kov::Host::HandleDatabaseHooks  Hooks;
    Hooks.PoolServices = &BootServices;        // AllocatePool for returned buffers
    Hooks.RaiseTpl     = [&] (EFI_TPL Tpl) { return Events.RaiseTpl (Tpl); };
    Hooks.RestoreTpl   = [&] (EFI_TPL Tpl) { Events.RestoreTpl (Tpl); };
    Hooks.SignalEvent  = [&] (EFI_EVENT Event) { Events.Signal (Event); };
    Hooks.CurrentImage = [&] { return Images.Running (); };
    Kov::Host::HandleDatabase  Handles (Hooks);
    Handles.FillBootServices (&BootServices);  // the 17 protocol and driver-model members

  The boot services receive no pointer to their table, so the thunks reach
  the object through HandleDatabase::Current (): the database constructed
  last and still alive.  While none is alive they answer EFI_NOT_READY.

  Hooks.  Every hook may be left empty (unit tests): no pool means buffers
  cannot be returned (EFI_OUT_OF_RESOURCES); no TPL hooks means the level
  is not changed; no SignalEvent means notifications are dropped; no
  CurrentImage means interfaces have no owner.  RaiseTpl is called with
  TPL_NOTIFY around the changes that signal notifications (the installs and
  reinstalls), so that the notification functions run once the database is
  consistent again, when RestoreTpl lowers the level; it must raise to at
  least that level and return the previous one.  Only SignalEvent and
  CurrentImage are called with the level raised, and no image code runs
  then: driver-binding members are always called at the caller's level.

  Handles are opaque values: an increasing count, tagged so that the value
  is not a canonical x86-64 address (an image that dereferences a handle
  faults at once instead of reading memory).  A value is never given twice
  in a run, not even after its handle has gone.  Every handle an image
  passes is looked up; an unknown one is refused (EFI_INVALID_PARAMETER
  where the service has that status), never followed.  Registration keys of
  RegisterProtocolNotify are opaque values of the same kind.

  Behaviour beyond the bare service definitions, chosen where they leave
  room:
  - OpenProtocol refuses an AgentHandle or ControllerHandle that is not
    null and not a handle, whatever the attributes.  An open with a null
    agent succeeds without leaving a record.
  - BY_DRIVER meets ALREADY_STARTED when the same agent holds a BY_DRIVER
    open of the interface (for any controller); BY_DRIVER | EXCLUSIVE when
    the same agent holds a BY_DRIVER | EXCLUSIVE open.  On ALREADY_STARTED
    the interface is returned.
  - An uninstall or reinstall first disconnects every driver that holds the
    interface BY_DRIVER, then drops the BY_HANDLE_PROTOCOL, GET_PROTOCOL
    and TEST_PROTOCOL records; any open left (a driver that would not
    stop, a child controller, an application's EXCLUSIVE open) refuses the
    change with EFI_ACCESS_DENIED after reconnecting what was disconnected.
  - The multiple install and uninstall are all-or-nothing: a failed
    install removes what it installed and gives back the original handle
    value, and signals nothing; a failed uninstall puts every interface
    back on the handle in its old place and reconnects the handle.
  - ConnectController tries the drivers of the driver-image list first, in
    its order, then every other driver-binding instance by Version, highest
    first (equal versions in installation order).  Its recursion visits
    each child once, so a loop of child relations cannot recurse forever.
  - DisconnectController with a ChildHandle stops that child only.  A
    driver that is given but does not manage the controller, or a
    controller that no driver manages, is success; a ChildHandle that is no
    child of the managing drivers is EFI_NOT_FOUND; when no driver could be
    stopped, a failed Stop gives EFI_DEVICE_ERROR and an agent without a
    driver binding EFI_INVALID_PARAMETER.
  - OpenProtocolInformation of an unknown handle is EFI_NOT_FOUND (the
    service has no parameter error); ProtocolsPerHandle and
    OpenProtocolInformation return a pool buffer even for zero entries.
  - Device paths read from images are walked within kMaxHandlePathSize
    bytes with nodes of at least a header; a malformed installed path never
    matches in LocateDevicePath, and a malformed path to locate is
    EFI_INVALID_PARAMETER.
**/

#ifndef KOV_HOST_HANDLE_DATABASE_H_
#define KOV_HOST_HANDLE_DATABASE_H_

#include <Uefi.h>

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace Kov::Host {

inline constexpr size_t  kMaxHandlePathSize = 0x10000;

struct HandleDatabaseHooks {
  EFI_BOOT_SERVICES                  *PoolServices = nullptr;
  std::function<EFI_TPL (EFI_TPL)>   RaiseTpl;
  std::function<void (EFI_TPL)>      RestoreTpl;
  std::function<void (EFI_EVENT)>    SignalEvent;
  std::function<EFI_HANDLE ()>       CurrentImage;
};

/// One (GUID, interface) pair of the multiple install and uninstall.
struct ProtocolPair {
  CONST EFI_GUID    *Protocol;
  VOID              *Interface;
};

/// An installed interface, for the platform's reports.
struct InstalledProtocol {
  EFI_HANDLE    Handle;
  EFI_GUID      Protocol;
  VOID          *Interface;
  EFI_HANDLE    Owner;        // the image running when it was installed (null: none)
};

class HandleDatabase {
public:
  explicit HandleDatabase (
    HandleDatabaseHooks  Hooks
    );

  ~HandleDatabase ();
  HandleDatabase (const HandleDatabase &)            = delete;
  HandleDatabase &operator= (const HandleDatabase &) = delete;

  /// The database constructed last and still alive, or null.
  static HandleDatabase *
  Current ();

  /// Stores the thunks of the protocol handler, open/close, library and
  /// driver-model members into Table; other members are left as they are.
  static void
  FillBootServices (
    EFI_BOOT_SERVICES  *Table
    );

  /// The agent that HandleProtocol records its opens under (the platform's
  /// own image handle).  Null, the default, records nothing.
  void
  SetFirmwareAgent (
    EFI_HANDLE  Agent
    );

  //
  // The services, with the parameters of the boot services.
  //
  EFI_STATUS
  InstallProtocolInterface (
    EFI_HANDLE          *Handle,
    CONST EFI_GUID      *Protocol,
    EFI_INTERFACE_TYPE  InterfaceType,
    VOID                *Interface
    );

  EFI_STATUS
  ReinstallProtocolInterface (
    EFI_HANDLE      Handle,
    CONST EFI_GUID  *Protocol,
    VOID            *OldInterface,
    VOID            *NewInterface
    );

  EFI_STATUS
  UninstallProtocolInterface (
    EFI_HANDLE      Handle,
    CONST EFI_GUID  *Protocol,
    VOID            *Interface
    );

  EFI_STATUS
  InstallMultipleProtocolInterfaces (
    EFI_HANDLE                         *Handle,
    std::span<const ProtocolPair>      Pairs
    );

  EFI_STATUS
  UninstallMultipleProtocolInterfaces (
    EFI_HANDLE                         Handle,
    std::span<const ProtocolPair>      Pairs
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
  OpenProtocolInformation (
    EFI_HANDLE                           Handle,
    CONST EFI_GUID                       *Protocol,
    EFI_OPEN_PROTOCOL_INFORMATION_ENTRY  **EntryBuffer,
    UINTN                                *EntryCount
    );

  EFI_STATUS
  ProtocolsPerHandle (
    EFI_HANDLE  Handle,
    EFI_GUID    ***ProtocolBuffer,
    UINTN       *ProtocolBufferCount
    );

  EFI_STATUS
  RegisterProtocolNotify (
    CONST EFI_GUID  *Protocol,
    EFI_EVENT       Event,
    VOID            **Registration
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
  LocateProtocol (
    CONST EFI_GUID  *Protocol,
    VOID            *Registration,
    VOID            **Interface
    );

  EFI_STATUS
  LocateDevicePath (
    CONST EFI_GUID            *Protocol,
    EFI_DEVICE_PATH_PROTOCOL  **DevicePath,
    EFI_HANDLE                *Device
    );

  EFI_STATUS
  ConnectController (
    EFI_HANDLE                ControllerHandle,
    EFI_HANDLE                *DriverImageHandle,
    EFI_DEVICE_PATH_PROTOCOL  *RemainingDevicePath,
    BOOLEAN                   Recursive
    );

  EFI_STATUS
  DisconnectController (
    EFI_HANDLE  ControllerHandle,
    EFI_HANDLE  DriverImageHandle,
    EFI_HANDLE  ChildHandle
    );

  //
  // For the rest of the platform.
  //

  /// TRUE when Handle is a handle of the database now.
  bool
  IsHandle (
    EFI_HANDLE  Handle
    ) const;

  size_t
  HandleCount () const;

  /// Ends every notification registered with Event (CloseEvent calls it);
  /// their registration keys become unknown.
  void
  ForgetEvent (
    EFI_EVENT  Event
    );

  /// Removes every open record whose agent is Agent, on every handle
  /// (UnloadImage calls it for the image it unloads).
  void
  CloseProtocolsOpenedBy (
    EFI_HANDLE  Agent
    );

  /// Every interface installed now, handle by handle in creation order,
  /// each handle's interfaces in installation order.
  std::vector<InstalledProtocol>
  InstalledProtocols () const;

  /// The interfaces installed now whose owner is Image (the end-of-run
  /// report of what an image left behind).
  std::vector<InstalledProtocol>
  ProtocolsInstalledBy (
    EFI_HANDLE  Image
    ) const;

private:
  //
  // The records and helpers, defined in HandleDatabaseInternal.h.
  //
  struct HandleRecord;
  struct InterfaceRecord;
  struct ProtocolEntry;
  struct Registration;
  struct DetachedInterface;
  class TplRaise;

  using GuidKey = std::array<UINT8, sizeof (EFI_GUID)>;

  static GuidKey
  KeyOf (
    const EFI_GUID  &Guid
    );

  HandleRecord *
  FindHandle (
    EFI_HANDLE  Handle
    ) const;

  ProtocolEntry *
  FindProtocol (
    const EFI_GUID  &Guid
    ) const;

  ProtocolEntry &
  ProtocolFor (
    const EFI_GUID  &Guid
    );

  InterfaceRecord *
  FindInterface (
    EFI_HANDLE      Handle,
    const EFI_GUID  &Guid
    ) const;

  Registration *
  FindRegistration (
    VOID  *Key
    ) const;

  HandleRecord &
  NewHandle ();

  void
  RemoveHandleIfEmpty (
    EFI_HANDLE  Handle
    );

  EFI_STATUS
  AllocateResult (
    UINTN  Size,
    VOID   **Buffer
    ) const;

  EFI_STATUS
  InstallOne (
    EFI_HANDLE      *Handle,
    const EFI_GUID  &Guid,
    VOID            *Interface
    );

  void
  SignalNotifications (
    const EFI_GUID  &Guid
    );

  void
  RemoveInterface (
    InterfaceRecord  &Record
    );

  EFI_STATUS
  ReleaseInterface (
    EFI_HANDLE      Handle,
    const EFI_GUID  &Guid,
    VOID            *Interface
    );

  EFI_STATUS
  DetachInterface (
    EFI_HANDLE         Handle,
    const EFI_GUID     &Guid,
    VOID               *Interface,
    DetachedInterface  *Detached
    );

  void
  ReattachInterfaces (
    EFI_HANDLE                      Handle,
    std::vector<DetachedInterface>  &Detached
    );

  EFI_STATUS
  OpenInterface (
    EFI_HANDLE      Handle,
    const EFI_GUID  &Guid,
    VOID            **Interface,
    EFI_HANDLE      AgentHandle,
    EFI_HANDLE      ControllerHandle,
    UINT32          Attributes
    );

  EFI_STATUS
  DisconnectDriversFrom (
    EFI_HANDLE      Handle,
    const EFI_GUID  &Guid,
    VOID            *Interface
    );

  InterfaceRecord *
  NextNotified (
    const Registration  &Notify
    ) const;

  EFI_STATUS
  MatchingHandles (
    UINT32                   SearchType,
    CONST EFI_GUID           *Protocol,
    VOID                     *SearchKey,
    std::vector<EFI_HANDLE>  *Handles,
    Registration             **Notify
    ) const;

  void
  MarkNotified (
    Registration  *Notify
    );

  EFI_STATUS
  ConnectVisiting (
    EFI_HANDLE                ControllerHandle,
    EFI_HANDLE                *DriverImageHandle,
    EFI_DEVICE_PATH_PROTOCOL  *RemainingDevicePath,
    BOOLEAN                   Recursive,
    std::vector<EFI_HANDLE>   &Visited
    );

  EFI_STATUS
  ConnectSingleController (
    EFI_HANDLE                ControllerHandle,
    EFI_HANDLE                *DriverImageHandle,
    EFI_DEVICE_PATH_PROTOCOL  *RemainingDevicePath
    );

  std::vector<EFI_HANDLE>
  ChildrenOf (
    EFI_HANDLE  Controller,
    EFI_HANDLE  Agent
    ) const;

  std::vector<EFI_HANDLE>
  ManagingDrivers (
    EFI_HANDLE  Controller
    ) const;

  bool
  IsManagedBy (
    EFI_HANDLE  Controller,
    EFI_HANDLE  Agent
    ) const;

  HandleDatabaseHooks                                 mHooks;
  HandleDatabase                                      *mPrevious;
  EFI_HANDLE                                          mFirmwareAgent          = nullptr;
  UINT64                                              mNextHandleNumber       = 1;
  UINT64                                              mNextRegistrationNumber = 1;
  UINT64                                              mSequence               = 0;   // the last interface (re)installed
  std::map<UINT64, std::unique_ptr<HandleRecord>>     mHandles;                      // by number: creation order
  std::map<GuidKey, std::unique_ptr<ProtocolEntry>>   mProtocols;
  std::map<UINT64, std::unique_ptr<Registration>>     mRegistrations;
};

} // namespace Kov::Host

#endif // KOV_HOST_HANDLE_DATABASE_H_
