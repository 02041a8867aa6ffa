/** @file
  Names of protocols and handles for the shell and its commands.

  The shell shows protocols by short names ("LoadedImage", "BlockIO") and
  accepts those names where a user types a protocol; the names are strings
  of the library's own string package, registered on first use.  Handles
  are shown as small numbers that the shell gives each handle the first
  time it meets it and keeps for the rest of its life.  On top of the
  numbering sit the queries of the driver-model commands: which handles
  carry a protocol, what each handle is with respect to a driver or a
  controller, the children of a controller and the name of a driver.

  Returned arrays are pool memory that the caller frees with PoolFree;
  names fetched from the string package are new pool strings too.
**/

#ifndef SHELL_HANDLE_PARSING_LIB_H_
#define SHELL_HANDLE_PARSING_LIB_H_

#include <Uefi.h>
#include <Uefi/HiiPackage.h>

/// The package list that holds the protocol names and the dump texts.
inline constexpr EFI_GUID  gHandleParsingHiiGuid = {
  0xB8969637, 0x81DE, 0x43AF, { 0xBC, 0x9A, 0x24, 0xD9, 0x89, 0x13, 0xF2, 0xF6 }
};

/// Describes the instance of a protocol on TheHandle: at most a name when
/// Verbose is FALSE, the detailed lines otherwise.  A new pool string, or
/// null.
typedef
CHAR16 *
(*DUMP_PROTOCOL_INFO)(
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST BOOLEAN     Verbose
  );

/// One known GUID: the string that names it and, for some protocols, the
/// routine that describes an instance.
typedef struct {
  EFI_STRING_ID         StringId;
  CONST EFI_GUID        *Guid;
  DUMP_PROTOCOL_INFO    DumpInfo;
} GUID_NAME_ROW;

//
// Protocol and GUID names.
//

/// Registers the library's string package unless it is registered already.
/// A failure to register it is an assertion.
VOID
HandleParsingStringsInit (
  VOID
  );

/// The row of Guid, or null: the names registered at run time (in the
/// order of registration) come first, then the fixed tables.
CONST GUID_NAME_ROW *
GuidNameRowOf (
  IN CONST EFI_GUID  *Guid
  );

/// The name of Guid in Language (the best choice when null or not
/// offered), or null when the GUID is unknown.
CHAR16 *
GuidToNameString (
  IN CONST EFI_GUID  *Guid,
  IN CONST CHAR8     *Language OPTIONAL
  );

/// The GUID whose name equals Name without regard to case: *Guid points to
/// the table's own GUID (not a copy).  EFI_NOT_FOUND when no name matches.
EFI_STATUS
NameToGuid (
  IN  CONST CHAR16    *Name,
  IN  CONST CHAR8     *Language OPTIONAL,
  OUT CONST EFI_GUID  **Guid
  );

/// Gives Guid the name TheName.  EFI_INVALID_PARAMETER for a null
/// argument, EFI_ACCESS_DENIED when the GUID already has a name,
/// EFI_OUT_OF_RESOURCES when the name cannot be stored (the names
/// registered before stay).
EFI_STATUS
RegisterGuidName (
  IN CONST EFI_GUID  *Guid,
  IN CONST CHAR16    *TheName
  );

/// Copies every known GUID into Guids: the fixed tables, then the names
/// registered at run time.  When *Count entries are too few, *Count becomes
/// the number needed and EFI_BUFFER_TOO_SMALL is returned.
EFI_STATUS
ListAllKnownGuids (
  OUT    EFI_GUID  *Guids,
  IN OUT UINTN     *Count
  );

/// The description of protocol Guid on TheHandle from the GUID's dump
/// routine, or null when it has none.
CHAR16 *
DumpProtocolOfHandle (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST EFI_GUID    *Guid,
  IN CONST BOOLEAN     Verbose
  );

//
// Handle numbers.
//

/// Numbers every handle of the handle database, 1 upwards in the order the
/// firmware lists them.
VOID
HandleListInit (
  VOID
  );

/// The shell's number of TheHandle (a handle met for the first time gets
/// the next number), or 0 for null and for a handle that is not valid.
UINTN
HandleToIndex (
  IN CONST EFI_HANDLE  TheHandle
  );

/// The handle of number TheIndex, or null when the number was never given
/// or its handle has gone.
EFI_HANDLE
IndexToHandle (
  IN CONST UINTN  TheIndex
  );

//
// Driver and controller relations.
//
typedef UINTN  HANDLE_RELATION;

#define HANDLE_RELATION_IMAGE                 0x002
#define HANDLE_RELATION_DRIVER_BINDING        0x004
#define HANDLE_RELATION_DEVICE_DRIVER         0x008
#define HANDLE_RELATION_BUS_DRIVER            0x010
#define HANDLE_RELATION_DRIVER_CONFIGURATION  0x020
#define HANDLE_RELATION_DRIVER_DIAGNOSTICS    0x040
#define HANDLE_RELATION_COMPONENT_NAME        0x080
#define HANDLE_RELATION_DEVICE                0x100
#define HANDLE_RELATION_PARENT                0x200
#define HANDLE_RELATION_CONTROLLER            0x400
#define HANDLE_RELATION_CHILD                 0x800

/// Every handle of the database and its relation to the driver, the
/// controller or both (at least one is given).  The caller frees both
/// arrays.
EFI_STATUS
RelationsOfHandles (
  IN  CONST EFI_HANDLE  DriverBindingHandle OPTIONAL,
  IN  CONST EFI_HANDLE  ControllerHandle OPTIONAL,
  OUT UINTN             *HandleCount,
  OUT EFI_HANDLE        **HandleBuffer,
  OUT HANDLE_RELATION   **HandleType
  );

/// The handles whose relation holds every bit of Mask, as a null-terminated
/// array when MatchingHandleBuffer is given.  A Mask with the child bit
/// needs a driver; EFI_NOT_FOUND when no handle matches.
EFI_STATUS
HandlesByRelation (
  IN  CONST EFI_HANDLE       DriverBindingHandle OPTIONAL,
  IN  CONST EFI_HANDLE       ControllerHandle OPTIONAL,
  IN  CONST HANDLE_RELATION  Mask,
  OUT UINTN                  *MatchingHandleCount,
  OUT EFI_HANDLE             **MatchingHandleBuffer OPTIONAL
  );

/// The distinct children that the drivers of ControllerHandle created.
/// Only *MatchingHandleCount entries of the array are meaningful (it is not
/// terminated).
EFI_STATUS
ChildControllersOf (
  IN  CONST EFI_HANDLE  ControllerHandle,
  OUT UINTN             *MatchingHandleCount,
  OUT EFI_HANDLE        **MatchingHandleBuffer OPTIONAL
  );

/// A null-terminated array of the handles carrying ProtocolGuid (every
/// handle for null), or null.
EFI_HANDLE *
HandlesWithProtocol (
  IN CONST EFI_GUID  *ProtocolGuid OPTIONAL
  );

/// A null-terminated array of the handles carrying any protocol of the
/// null-terminated ProtocolGuids, each handle once, or null when none.
EFI_HANDLE *
HandlesWithAnyProtocol (
  IN CONST EFI_GUID  **ProtocolGuids
  );

/// The name of the driver on TheHandle from its component-name-2
/// protocol, else its component-name protocol, in the best language for
/// Language; the string stays the driver's.  Null when neither answers.
CONST CHAR16 *
DriverNameOfHandle (
  IN CONST EFI_HANDLE  TheHandle,
  IN CONST CHAR8       *Language OPTIONAL
  );

/// The image's destructor of the library: removes its string package when
/// it was registered and frees the handle numbers and the names registered
/// at run time.
VOID
HandleParsingLibDestructor (
  VOID
  );

#endif // SHELL_HANDLE_PARSING_LIB_H_
